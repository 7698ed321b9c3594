#pragma once
// A link label: underlined text that opens its address (kept in the kHyperlinkProperty
// property) with the desktop's default handler when clicked.
#include <QLabel>

#include <functional>

namespace ost {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, const QString& address, QWidget* parent);

    QString address() const;
    // What a click does; by default it opens the address with the desktop's handler.
    static void setOpener(std::function<void(const QString&)> opener);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace ost
