#include "browser/join/join_server.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <mutex>

#include "browser/join/game_command_line.h"
#include "browser/join/join_config.h"
#include "browser/model/cq_server.h"
#include "browser/model/server_prefs_store.h"
#include "platform/fs.h"
#include "platform/private_file.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/windows_x11.h"

namespace pellix {

namespace {

ServerPrefs prefsOf(const JoinContext& ctx, const CQServer& server)
{
    return loadServerPrefs(ctx.registry, server.ip(), server.port());
}

const GameSettings* settingsOf(const JoinContext& ctx, const GameInfo& game)
{
    return isKnownKind(game.kind) ? &ctx.games[std::size_t(game.kind)] : nullptr;
}

std::string formatText(const char* fmt, const std::string& a, const std::string& b, const std::string& c)
{
    int n = std::snprintf(nullptr, 0, fmt, a.c_str(), b.c_str(), c.c_str());
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        std::snprintf(out.data(), out.size() + 1, fmt, a.c_str(), b.c_str(), c.c_str());
    return out;
}

}  // namespace

int NeedpassOf(const CQServer& server)
{
    std::string text;
    {
        std::lock_guard guard(server.lock);
        text = server.rules.value("needpass");
    }
    // Read like atoi: leading blanks, an optional sign, then digits; anything else is 0.
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at < text.size() && text[at] == '+')
        ++at;
    int value = 0;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    (void)end;
    return error == std::errc() ? value : 0;
}

bool CheckPrivatePassword(const JoinContext& ctx, const CQServer& server, bool observe)
{
    const int needpass = NeedpassOf(server);
    if (needpass == 0)
        return true;
    const ServerPrefs prefs = prefsOf(ctx, server);
    const bool refused =
        observe ? (prefs.observerPassword.empty() && (needpass & 2)) : (prefs.playerPassword.empty() && (needpass & 1));
    if (refused)
        ctx.sink.warning(kPellixCaption, kPrivateServerWarning);
    return !refused;
}

bool WriteJoinConfig(const JoinContext& ctx, const CQServer& server, bool observe)
{
    const GameInfo* game = gameByKind(server.kind);
    const GameSettings* settings = game ? settingsOf(ctx, *game) : nullptr;
    if (!settings)
        return false;
    JoinScriptInput input;
    input.game = game;
    input.ip = server.ip();
    input.port = server.port();
    input.needpass = NeedpassOf(server);
    input.observe = observe;
    input.prefs = prefsOf(ctx, server);
    if (ctx.usePlayerProfiles)
        input.profile = DefaultProfile(ctx.registry, *game);
    if (input.profile && !IsConsoleSafeName(input.profile->cfg)) {
        ctx.sink.warning(kPellixCaption, formatText(kUnsafeProfileScript, input.profile->cfg, "", ""));
        return false;
    }

    const std::string path = JoinPath(JoinPath(settings->gameFolder, game->dataFolder), kJoinScriptName);
    const std::string text = JoinScriptText(input);
    // A script that carries a server password is for its owner's eyes only.
    const int result =
        JoinScriptHasPassword(input) ? platform::writePrivateFile(path, text) : platform::writeFile(path, text);
    if (result == platform::kSuccess)
        return true;
    const std::string question =
        formatText(kScriptCreateQuestion, settings->gameFolder, game->displayName, game->displayName);
    if (ctx.sink.askYesNo(kPellixCaption, question))
        ctx.sink.openGeneralSettings();
    return false;
}

std::string BuildGameCommandLine(const JoinContext& ctx, const CQServer& server, int index)
{
    const GameInfo* game = gameByKind(server.kind);
    const GameSettings* settings = game ? settingsOf(ctx, *game) : nullptr;
    if (!settings)
        return {};
    return BuildGameCommandLine(*settings, prefsOf(ctx, server), index);
}

GameCommand BuildJoinCommand(const JoinContext& ctx, const CQServer& server, int index)
{
    const GameInfo* game = gameByKind(server.kind);
    const GameSettings* settings = game ? settingsOf(ctx, *game) : nullptr;
    if (!settings)
        return {};
    // The script as the data folder spells it: a case-sensitive engine finds only that.
    const std::string script =
        platform::resolvePath(JoinPath(JoinPath(settings->gameFolder, game->dataFolder), kJoinScriptName));
    const std::size_t slash = script.rfind(platform::kSeparator);
    const std::string name =
        platform::isRegularFile(script) && slash != std::string::npos ? script.substr(slash + 1) : kJoinScriptName;
    return BuildGameCommand(*settings, prefsOf(ctx, server), index, name);
}

bool LaunchGame(JoinSink& sink, const GameCommand& command, const std::string& workingFolder)
{
    if (platform::topLevelWindowExists(kLaunchingWindowTitle)) {
        sink.warning(kLaunchErrorCaption, kAlreadyStarted);
        return false;
    }
    if (!command.argv.empty()) {
        platform::ProcessOptions options;
        options.workingFolder = workingFolder;
        options.detached = true;  // the browser neither waits for the game nor keeps it
        if (platform::startProcess(command.argv, options).ok())
            return true;
    }
    std::string text = "Could not launch Quake with the following command line:\n\n" + command.shown;
    if (!command.problem.empty())
        text += "\n\n" + command.problem;
    sink.warning(kLaunchErrorCaption, text);
    return false;
}

bool JoinServer(const JoinContext& ctx, const CQServer& server, bool observe, int index)
{
    if (ctx.cancelRequested() || !CheckPrivatePassword(ctx, server, observe))
        return false;
    if (ctx.cancelRequested() || !WriteJoinConfig(ctx, server, observe))
        return false;
    const GameCommand command = BuildJoinCommand(ctx, server, index);
    if (ctx.cancelRequested())
        return false;
    const GameInfo* game = gameByKind(server.kind);
    // The game starts in its own folder, where its relative paths (and the launcher's
    // "ostrand.exe pellix|") point.
    return LaunchGame(ctx.sink, command, ctx.games[std::size_t(game->kind)].gameFolder);
}

}  // namespace pellix
