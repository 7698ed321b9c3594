// The read-only switch of the player's deathmatch configuration, id1/config.cfg.
#include "launcher/core/dialogs.h"
#include "launcher/core/fileops.h"
#include "launcher/core/folders.h"
#include "launcher/core/settings.h"
#include "launcher/launching/boost_files.h"

namespace ost {

namespace {

// A success note with the hint tick; a tick hides these notes from now on.
void ShowNote(Dialogs& dialogs, LauncherSettings& s, const std::string& text, const std::string& title)
{
    if (s.HideReadOnlyNotes)
        return;
    if (dialogs.messageBox(text, title, MessageKind::OkCancel, true).hintTicked)
        s.HideReadOnlyNotes = -1;
}

void MakeReadOnly(Dialogs& dialogs, LauncherSettings& s, const std::string& path)
{
    if (!DetectIfAFileExistsTrueFalseAbs(path)) {
        dialogs.messageBox("You do not actually have a deathmatch config.cfg to make read-only. \\n\\n Running Quake "
                           "will generate a config.",
                           "No Deathmatch Config Exists ;)", MessageKind::OkCancel);
        s.ConfigReadOnly = 0;
        return;
    }
    if (IsReadOnly(path))
        return;
    if (SetReadOnly(path)) {
        s.ConfigReadOnly = 1;
        ShowNote(dialogs, s,
                 "Your config file has been successfully set to Read-Only. \\n\\n Quake cannot overwrite your config. "
                 "\\n\\n This is useful once you have your ideal configuration in place.",
                 "Config.cfg is now Read-Only");
    } else {
        s.ConfigReadOnly = 0;
        dialogs.messageBox("Failed to set config file to Read-Only.", "Setting Config.cfg to Read-only Failed",
                           MessageKind::OkCancel);
    }
}

void MakeWritable(Dialogs& dialogs, LauncherSettings& s, const std::string& path)
{
    if (!DetectIfAFileExistsTrueFalseAbs(path)) {
        dialogs.messageBox("You do not actually have a deathmatch config.cfg. \\n\\n Running Quake will generate a "
                           "config.",
                           "No Deathmatch Config Exists ;)", MessageKind::OkCancel);
        s.ConfigReadOnly = 0;
        return;
    }
    if (!IsReadOnly(path))
        return;
    if (ClearAttributes(path)) {
        s.ConfigReadOnly = 0;
        ShowNote(dialogs, s,
                 "Your config file has been successfully set to writable. \\n\\n Quake will save your config upon "
                 "exit as normal. \\n\\n This is useful if you are still working on getting a permanent config "
                 "established.",
                 "Config.cfg is now Writable");
    } else {
        s.ConfigReadOnly = 1;
        dialogs.messageBox("Failed to set config file to writable.", "Setting Config.cfg to Writable Failed",
                           MessageKind::OkCancel);
    }
}

}  // namespace

void ToggleConfigReadOnly(LauncherSettings& s, Dialogs& dialogs)
{
    s.ConfigReadOnly = static_cast<std::int16_t>(s.ConfigReadOnly + 1);
    NormaliseOptionField(s.ConfigReadOnly, option_max::ConfigReadOnly);
    const std::string path = Id1Folder("config.cfg");
    if (s.ConfigReadOnly == 1)
        MakeReadOnly(dialogs, s, path);
    else
        MakeWritable(dialogs, s, path);
}

}  // namespace ost
