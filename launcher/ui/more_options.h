#pragma once
// frmMoreOptions: the options that do not fit the main window (memory, zone, IP log, the
// read-only switch of config.cfg, the setup lock) and shortcuts to the demos and
// screenshots folders, config.cfg and the diagnostics window.
#include "launcher/ui/borderless_window.h"

#include <functional>
#include <string>
#include <vector>

#include "launcher/launching/engine_choice.h"

class QLabel;

namespace ost {

struct LauncherContext;
class FlatButton;
class OSTfrm;

class frmMoreOptions : public BorderlessDialog {
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 5910;
    static constexpr int kHeightTwips = 5940;

    // main gets the lock applied too; openDiagnostics shows the diagnostics window.
    frmMoreOptions(LauncherContext& context, OSTfrm& main, std::function<void(QWidget*)> openDiagnostics = {});

    // n = 7 IP log, 11 memory, 12 zone, 13 config read-only, 14 setup lock (which also
    // applies the lock to the main window and this one); other n do nothing.
    void RefreshMoreOption(int n);
    void ButtonPermissions();

    // The engine the player picked by hand for OpenGL or software (an executable file;
    // anything else is refused with a box), stored at once.
    void ChooseEngine(bool openGl, const std::string& program);
    // The engines the cycle buttons offer (found on PATH and in /usr/games when the
    // window is made).
    void SetEngineCandidates(std::vector<std::string> candidates);

private:
    FlatButton* addButton(const char* name, const QString& caption, QRect twips);
    void cycle(std::int16_t& field, int option);
    void showState(FlatButton* button, bool warning);
    void openConfig();
    void cycleEngine(bool openGl);
    void pickEngine(bool openGl);
    void showEngines();

    LauncherContext& context_;
    OSTfrm& main_;
    FlatButton* memory_ = nullptr;
    FlatButton* zone_ = nullptr;
    FlatButton* ipLog_ = nullptr;
    FlatButton* configWriteable_ = nullptr;
    FlatButton* setupLock_ = nullptr;
    FlatButton* openGlEngine_ = nullptr;
    FlatButton* softwareEngine_ = nullptr;
    FlatButton* pickOpenGl_ = nullptr;
    FlatButton* pickSoftware_ = nullptr;
    QLabel* openGlProgram_ = nullptr;
    QLabel* softwareProgram_ = nullptr;
    EngineChoice engines_;
    std::vector<std::string> candidates_;
};

}  // namespace ost
