#include "launcher/launching/actions.h"

#include "launcher/core/context.h"
#include "launcher/core/dialogs.h"
#include "launcher/core/runlog.h"
#include "launcher/launching/engine_command.h"

namespace ost {

namespace {

constexpr int kSkillCancelled = 4;

void Watch(const WatchStart& watch)
{
    if (watch)
        watch();
}

}  // namespace

SinglePlayerEntry SinglePlayerEntryFor(int choice, bool mapPackPresent)
{
    switch (NormaliseOption(static_cast<std::int16_t>(choice), option_max::SinglePlayerChoice)) {
    case 1:
        if (mapPackPresent)
            return {"halvorn", "halvorn", "Halvorn: Set of 104 Custom Maps", "Various Authors", false};
        return {"cairnfell", "", "cairnfell: The Hollow Barrow", "Kestrin", true};
    case 2:
        return {"vessmoor", "vessmoor", "vessmoor: Spiral Ruin", "Ormund", true};
    default:
        return {"start", "", "Quake Episodes 1-4", "ID Software", false};
    }
}

int StartSinglePlayer(LauncherContext& context, const std::string& picture, const WatchStart& watch)
{
    Dialogs& dialogs = context.dialogs;
    LauncherSettings& s = context.settings;
    const SinglePlayerEntry entry = SinglePlayerEntryFor(s.SinglePlayerChoice, context.state.mapPackPresent);
    if (!entry.asksSkill) {
        s.SinglePlayerSkill = -1;
    } else {
        const int answer =
            dialogs.selectionBox("", "0 - Easy,1 - Normal, 2 - Hard, 3 - Nightmare,4 - Cancel!", "Select Skill Level");
        // Anything but one of the four skills (the fifth item, or no choice at all) cancels.
        if (answer < 0 || answer >= kSkillCancelled)
            return 0;
        s.SinglePlayerSkill = static_cast<std::int16_t>(answer);
    }
    const MessageAnswer confirmed =
        dialogs.messageBox("You have selected:\\n\\n " + entry.title + " by " + entry.by + ".", "Begin Single Player",
                           MessageKind::PlayNoCancel, false, picture);
    if (confirmed.button != MessageButton::Yes)
        return 0;

    const ProgramCommand command =
        BuildEngineCommand(context, LaunchKind::SinglePlayer, entry.gameFolder, s.SinglePlayerSkill, entry.map, "");
    Watch(watch);
    return StartEngine(command, dialogs);
}

int ViewDemoInWindow(LauncherContext& context, std::string_view demo)
{
    return StartEngine(BuildEngineCommand(context, LaunchKind::DemoWindowed, "", -1, "", demo), context.dialogs);
}

int PlainStart(LauncherContext& context, const WatchStart& watch)
{
    Dialogs& dialogs = context.dialogs;
    LauncherSettings& s = context.settings;
    if (s.HidePlainStartNote != 1) {
        const MessageAnswer answer = dialogs.messageBox(
            "For your convenience, the " + std::string(kDisplayName) +
                " will NOT play the regular Quake demos upon start.\\n\\nYou can type \"demos\" in the console to "
                "play them.",
            "For Your Convenience", MessageKind::Continue, true);
        if (answer.hintTicked)
            s.HidePlainStartNote = 1;
    }
    Watch(watch);
    return StartEngine(BuildEngineCommand(context, LaunchKind::Multiplayer, "", -1, "", "", {"+startdemos"}), dialogs);
}

}  // namespace ost
