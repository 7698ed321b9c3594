#pragma once
// Every way the desktop can end the launcher closes its main window like its X button
// does, so that the run finishes (and the settings are saved) exactly once: SIGTERM,
// SIGINT and SIGHUP, and the desktop session ending.
class QWidget;

namespace ost {

// Installs the signal handlers; window is closed on the interface thread.
void CloseOnTermination(QWidget* window);

}  // namespace ost
