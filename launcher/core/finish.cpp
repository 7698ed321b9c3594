#include "launcher/core/context.h"
#include "launcher/core/dialogs.h"
#include "launcher/core/fileops.h"
#include "launcher/core/paths.h"
#include "launcher/core/runlog.h"
#include "launcher/core/settings.h"
#include "launcher/core/startup.h"
#include "launcher/core/text.h"
#include "platform/fs.h"

#include <algorithm>

namespace ost {

CommandText SplitCommandText(std::string_view argumentText)
{
    CommandText command;
    command.text = TrimSpaces(LowerText(argumentText));
    const auto bar = command.text.find('|');
    if (bar != std::string::npos) {
        command.word = TrimSpaces(std::string_view(command.text).substr(0, bar));
        command.argument = TrimSpaces(std::string_view(command.text).substr(bar + 1));
    }
    std::size_t at = 0;
    while (at < command.argument.size()) {
        const std::size_t end = std::min(command.argument.find(' ', at), command.argument.size());
        if (end > at)
            command.argumentWords.push_back(command.argument.substr(at, end - at));
        at = end + 1;
    }
    return command;
}

CommandText SplitCommandArguments(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
        text += (text.empty() ? "" : " ") + argument;
    CommandText command = SplitCommandText(text);
    command.argumentWords.clear();
    bool afterBar = false;
    for (const std::string& argument : arguments) {
        if (afterBar) {
            command.argumentWords.push_back(LowerText(argument));
            continue;
        }
        const std::size_t bar = argument.find('|');
        if (bar == std::string::npos)
            continue;
        afterBar = true;
        const CommandText rest = SplitCommandText("|" + argument.substr(bar + 1));
        command.argumentWords = rest.argumentWords;
    }
    return command;
}

void FinishAndExit(LauncherContext& context)
{
    StartupState& state = context.state;
    if (state.finishing)
        return;  // a window closed by TerminateApplication finishes again
    state.finishing = true;
    SaveSettings(context.settings);
    if (state.launchPending && context.hooks.startEngine)
        context.hooks.startEngine(state.pendingCommand);
    TerminateApplication(context.dialogs);
}

bool CheckRequiredFile(std::string_view path)
{
    const std::string quoted = "Required file " + QuoteText(path);
    if (!DetectIfAFileExistsTrueFalseAbs(path)) {
        WriteLog(quoted + " not found.");
        return false;
    }
    const auto length = platform::fileSize(path).value_or(0);
    if (length > 500) {
        WriteLog(quoted + " found. [Filesize = " + std::to_string(length) + "]");
        return true;
    }
    WriteLog(quoted + " found. [Invalid size = " + std::to_string(length) + "]");
    return false;
}

std::string CopyIntoFolder(LauncherContext& context, std::string_view path, std::string_view folder)
{
    std::string name = FileNameOf(path);
    const std::string unbracketed = RemoveBracketed(name, "[", "]");
    if (!unbracketed.empty())
        name = unbracketed;  // "[1]" alone would leave no name at all
    std::string target = PathWithSlash(folder) + name;

    bool copy = true;
    if (DetectIfAFileExistsTrueFalseAbs(target)) {
        if (platform::sameContent(target, path))
            copy = false;  // the same file (its bytes, not only its size) is already there
        else
            target = UniqueFileName(target);
    }
    if (copy && CopyFileReturnErrorCodeOnFailure(path, target) != kSuccess) {
        context.dialogs.messageBox("Error occurred while trying to copy file", "File copy failed",
                                   MessageKind::EndSession);
        FinishAndExit(context);
        return {};
    }
    return target;
}

}  // namespace ost
