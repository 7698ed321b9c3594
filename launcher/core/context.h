#pragma once
// What the launcher's code works on during one run: the settings record, the start-up
// state, the hooks of the start-up sequence and the port to the user. main makes them
// and hands them down; code that needs one of them takes it as a parameter, so a test
// builds its own run and nothing outlives it.
#include "launcher/core/settings.h"
#include "launcher/core/startup.h"

namespace ost {

class Dialogs;

struct LauncherContext {
    LauncherSettings& settings;
    StartupState& state;
    StartupHooks& hooks;
    Dialogs& dialogs;
};

// Owns the record, the state and the hooks of one run and the context over them.
class LauncherRun {
public:
    explicit LauncherRun(Dialogs& dialogs) : context{settings, state, hooks, dialogs} {}
    LauncherRun(const LauncherRun&) = delete;
    LauncherRun& operator=(const LauncherRun&) = delete;

    LauncherSettings settings;
    StartupState state;
    StartupHooks hooks;
    LauncherContext context;
};

}  // namespace ost
