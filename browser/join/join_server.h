#pragma once
// Joining a game: the password check, the join script, the command line and the start.
#include <array>
#include <atomic>
#include <string>

#include "browser/join/game_command_line.h"
#include "browser/join/join_sink.h"
#include "browser/model/game_table.h"

namespace platform {
class Registry;
}

namespace pellix {

class CQServer;

// What a join reads besides the server: the store (server preferences and profiles,
// read afresh at every join) and the application's in-memory game folders and command
// lines (the Command Lines page edits them before they are saved).
struct JoinContext {
    const platform::Registry& registry;
    const std::array<GameSettings, 4>& games;  // game-table order
    bool usePlayerProfiles = false;
    JoinSink& sink;
    // Set by the user's cancel: the join stops before its next step.
    const std::atomic<bool>* cancelled = nullptr;
    bool cancelRequested() const { return cancelled && cancelled->load(); }
};

inline constexpr const char* kPrivateServerWarning =
    "You have selected a private Quake server that requires a password.\n\nEdit this server's properties and "
    "enter the private password.";
inline constexpr const char* kLaunchErrorCaption = "Launch Error";
inline constexpr const char* kAlreadyStarted = "Quake already started.";
inline constexpr const char* kLaunchingWindowTitle = "Launching Quake";

// The server's "needpass" rule read as a decimal integer; 0 when missing.
int NeedpassOf(const CQServer& server);

bool CheckPrivatePassword(const JoinContext& ctx, const CQServer& server, bool observe);
bool WriteJoinConfig(const JoinContext& ctx, const CQServer& server, bool observe);
std::string BuildGameCommandLine(const JoinContext& ctx, const CQServer& server, int index);
// The command a join starts (see BuildGameCommand), with the join script under the name
// it has on disk in the game's data folder.
GameCommand BuildJoinCommand(const JoinContext& ctx, const CQServer& server, int index);
// Starts the command's program with its arguments, without a shell, in workingFolder;
// refuses while the game's "Launching Quake" window exists, and reports a command that
// names no program.
bool LaunchGame(JoinSink& sink, const GameCommand& command, const std::string& workingFolder);
// The whole join; false when any step stops it.
bool JoinServer(const JoinContext& ctx, const CQServer& server, bool observe, int index);

}  // namespace pellix
