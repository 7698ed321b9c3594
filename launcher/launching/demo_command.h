#pragma once
// The "demo|" word of the launcher's command line: a demo handed to the launcher (by
// the desktop's file association) is brought where the engine finds it and played in
// a window. Every path ends the run.
#include <string>
#include <string_view>

namespace ost {

struct LauncherContext;

// The name the engine plays path under, relative to id1, for a .dem file inside the
// game folder; empty for one outside it (which has to be copied in first).
std::string DemoPlayNameInGameFolder(std::string_view path);

// path: the argument after "demo|", lower-cased and trimmed. Ends through
// FinishAndExit, with the playback pending when there is a demo to play.
void RunDemoCommand(LauncherContext& context, std::string_view path);

}  // namespace ost
