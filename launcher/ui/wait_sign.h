#pragma once
// The launcher's wait box (window "WaitSign"): one line of progress text shown without
// blocking during long start-up steps.
#include <QPointer>
#include <QWidget>

class QLabel;

namespace ost {

class WaitSign : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMarginX = 24;
    static constexpr int kMarginY = 16;

    explicit WaitSign(QWidget* owner = nullptr);

    void setText(const QString& text);
    QString text() const;
    QLabel* label() const { return label_; }

private:
    QLabel* label_;
};

// Up/Update/Down over one wait box: Up while up updates the box in place. Down hides the
// box; the next Up shows the same window again (made anew only for another owner), so the
// start-up's several waits do not each build and tear down a window.
class WaitSignController {
public:
    ~WaitSignController();
    void setOwner(QWidget* owner) { owner_ = owner; }

    void up(const QString& text);
    void update(const QString& text);
    void down();

    bool isUp() const { return up_ && !sign_.isNull(); }
    WaitSign* sign() const { return isUp() ? sign_.data() : nullptr; }

private:
    QPointer<QWidget> owner_;
    QPointer<WaitSign> sign_;
    bool up_ = false;
};

}  // namespace ost
