#pragma once
// frmMoreOptions: the options that do not fit the main window (memory, zone, IP log, the
// read-only switch of config.cfg, the setup lock) and shortcuts to the demos and
// screenshots folders, config.cfg and the diagnostics window.
#include "launcher/ui/borderless_window.h"

#include <functional>

namespace ost {

struct LauncherContext;
class FlatButton;
class OSTfrm;

class frmMoreOptions : public BorderlessDialog {
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 5910;
    static constexpr int kHeightTwips = 4305;

    // main gets the lock applied too; openDiagnostics shows the diagnostics window.
    frmMoreOptions(LauncherContext& context, OSTfrm& main, std::function<void(QWidget*)> openDiagnostics = {});

    // n = 7 IP log, 11 memory, 12 zone, 13 config read-only, 14 setup lock (which also
    // applies the lock to the main window and this one); other n do nothing.
    void RefreshMoreOption(int n);
    void ButtonPermissions();

private:
    FlatButton* addButton(const char* name, const QString& caption, QRect twips);
    void cycle(std::int16_t& field, int option);
    void showState(FlatButton* button, bool warning);
    void openConfig();

    LauncherContext& context_;
    OSTfrm& main_;
    FlatButton* memory_ = nullptr;
    FlatButton* zone_ = nullptr;
    FlatButton* ipLog_ = nullptr;
    FlatButton* configWriteable_ = nullptr;
    FlatButton* setupLock_ = nullptr;
};

}  // namespace ost
