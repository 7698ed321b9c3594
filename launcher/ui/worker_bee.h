#pragma once
// WorkerBee: the launcher's hidden worker window, loaded first thing at start-up and kept
// for the whole run. It holds the picture boxes the other windows borrow: Picture3 keeps
// the drawn player name for the Zuvuvu Devad preview.
#include <QImage>
#include <QWidget>

namespace ost {

class WorkerBee : public QWidget {
    Q_OBJECT
public:
    explicit WorkerBee(QWidget* parent = nullptr);
    ~WorkerBee() override;

    // True while the window is loaded.
    static bool AmLoaded();

    QImage Picture1;
    QImage Picture2;
    QImage Picture3;
};

}  // namespace ost
