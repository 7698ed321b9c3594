#pragma once
// OSTfrm: the launcher's main window. Every option is a button whose caption shows the
// setting's value and whose click moves it to the next value; "?" buttons explain the
// options; the action buttons start the engine or the server browser. The window works
// on the run's settings record and persists nothing itself; closing it finishes the run.
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QTimer;

namespace ost {

struct LauncherContext;
class FlatButton;
class ScrollTable;

class OSTfrm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 9540;
    static constexpr int kHeightTwips = 7365;

    explicit OSTfrm(LauncherContext& context, QWidget* parent = nullptr);

    // Shows option n and normalises its field: 1 renderer (then ButtonPermissions), 2
    // resolution, 3 colour depth, 4 gamma, 5 DirectInput, 6 CD audio, 8 connect type,
    // 9 single-player entry, 10 Zuvuvu Devad; any other n does nothing.
    void RefreshOption(int n);
    // Applies the setup lock and the renderer's limits to the option buttons.
    void ButtonPermissions();
    // Stores the window position and starts watching the game (Timer10).
    void RememberPositionAndWatch();
    // The process the watch follows; set after the engine has started.
    void setWatchedProcess(int pid) { watchedPid_ = pid; }
    int watchedProcess() const { return watchedPid_; }
    bool watching() const;
    void centreOnScreen();

    // The windows this one opens; each runs modally and returns when closed. Unset ones
    // leave their button without effect.
    struct Openers {
        std::function<void(OSTfrm&)> moreOptions;
        std::function<void(OSTfrm&)> boostOptions;
        std::function<void(OSTfrm&)> helpLinks;
    };
    void setOpeners(Openers openers) { openers_ = std::move(openers); }

    LauncherContext& context() const { return context_; }
    ScrollTable* demoList() const { return demoList_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FlatButton* addButton(const char* name, const QString& caption, QRect twips);
    FlatButton* addActionButton(const char* name, const QString& caption, QRect twips);
    QLabel* addImage(const char* name, QRect twips);
    void cycle(std::int16_t& field, int option);
    void showHelp(int entry);
    std::string picture(int number);
    void showPicture(QLabel* label, int number);
    void listDemos();
    void startSinglePlayer();
    void playDemo();
    void plainStart();
    void tick();

    LauncherContext& context_;
    Openers openers_;
    QLabel* title_ = nullptr;
    QLabel* titleText_ = nullptr;
    FlatButton* close_ = nullptr;
    FlatButton* more_ = nullptr;
    FlatButton* renderer_ = nullptr;
    FlatButton* resolution_ = nullptr;
    FlatButton* colorDepth_ = nullptr;
    QLabel* gammaPicture_ = nullptr;
    FlatButton* gammaDown_ = nullptr;
    FlatButton* gammaValue_ = nullptr;
    FlatButton* gammaUp_ = nullptr;
    FlatButton* directInput_ = nullptr;
    FlatButton* cdAudio_ = nullptr;
    FlatButton* configBoost_ = nullptr;
    FlatButton* xtras_ = nullptr;
    FlatButton* connectType_ = nullptr;
    QLabel* singlePlayerPicture_ = nullptr;
    QLabel* marker_ = nullptr;
    std::array<FlatButton*, 3> entries_{};
    FlatButton* startSinglePlayer_ = nullptr;
    ScrollTable* demoList_ = nullptr;
    FlatButton* playDemo_ = nullptr;
    FlatButton* about_ = nullptr;
    FlatButton* connectionHelp_ = nullptr;
    FlatButton* helpForum_ = nullptr;
    FlatButton* pellix_ = nullptr;
    FlatButton* plainStart_ = nullptr;
    std::vector<std::string> demoNames_;  // the listed demos' file names, in list order
    QTimer* timer10_ = nullptr;
    QPoint storedPosition_;
    int watchedPid_ = 0;
};

}  // namespace ost
