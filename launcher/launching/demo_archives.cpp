#include "launcher/launching/demo_archives.h"

#include "launcher/core/context.h"
#include "launcher/core/dialogs.h"
#include "launcher/core/file_listing.h"
#include "launcher/core/fileops.h"
#include "launcher/core/folders.h"
#include "launcher/core/paths.h"
#include "launcher/core/runlog.h"
#include "launcher/core/startup.h"
#include "launcher/core/text.h"
#include "launcher/launching/engine_folders.h"
#include "launcher/launching/stamps.h"
#include "platform/fs.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace ost {

namespace {

// "packed:" stands at or after the 33rd character of a member line.
constexpr std::size_t kPackedMarkerFrom = 32;
// Where dzip's own progress lines go: the launcher never reads them.
constexpr std::string_view kNoOutput = "/dev/null";

// Lines end in LF; a CR before it (listings made on Windows) is dropped.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

std::size_t FindNoCase(std::string_view text, std::string_view find, std::size_t from)
{
    const std::string lower = LowerText(text);
    return lower.find(LowerText(find), from);
}

bool IsPlainFileName(std::string_view name)
{
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

std::string DzipProgram()
{
    // An absolute path: the program is never looked up along PATH or in a working folder.
    return platform::resolvePath(LauncherFolder("dzip.exe"));
}

// Runs dzip with args in folder and waits; the run log shows the command it stands for.
// True when dzip ran and reported success.
bool RunDzip(Dialogs& dialogs, std::vector<std::string> args, std::string_view folder, std::string_view output)
{
    std::string text = "dzip";
    for (const auto& arg : args)
        text += " " + (arg.starts_with('-') ? arg : QuoteText(arg));
    if (output != kNoOutput)
        text += " >" + QuoteText(output);
    WriteLog("Running " + text + " in " + QuoteText(folder));
    args.insert(args.begin(), DzipProgram());
    int exitCode = -1;
    return RunProgramAndWait(dialogs, args, folder, output, &exitCode) == kSuccess && exitCode == 0;
}

// A folder in the launcher folder that did not exist before, for one unpacking.
std::string FreshUnpackFolder()
{
    for (int n = 0; n < 1000; ++n) {
        const std::string folder = LauncherFolder("unpack" + std::to_string(n) + "/");
        if (!platform::exists(folder) && platform::makeDir(folder) == kSuccess)
            return folder;
    }
    return {};
}

// Ends the run without a launch after a box with the one button "End Session".
void EndSession(LauncherContext& context, const std::string& text, const std::string& title)
{
    context.dialogs.messageBox(text, title, MessageKind::EndSession);
    FinishAndExit(context);
}

}  // namespace

std::string ShownDemoName(std::string_view name)
{
    std::string shown(name);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return shown;
}

std::string UnplayableDemoNameText(std::string_view name)
{
    return "The demo \"" + ShownDemoName(name) +
           "\" cannot be played: its name holds a quote, a semicolon or a control character, which the game's "
           "console would take as part of a command.\\n\\nRename the file without these characters and open it "
           "again.";
}

bool EndIfDemoNameUnplayable(LauncherContext& context, std::string_view name)
{
    if (IsConsoleSafeName(name))
        return false;
    WriteLog("Demo name not playable: " + ShownDemoName(name));
    EndSession(context, UnplayableDemoNameText(name), std::string(kUnplayableDemoNameTitle));
    return true;
}

DemoListing ReadDemoListing(std::string_view text)
{
    // dzip's listing ends in an empty line, so its footer is that line and the
    // empty text after the last line end.
    const std::vector<std::string> lines = SplitLines(text);
    DemoListing listing;
    if (lines.size() < 4 || FindNoCase(lines[0], "is not a valid dz file", 0) != std::string::npos)
        return listing;
    for (std::size_t i = 1; i + 2 < lines.size(); ++i) {
        const std::string& line = lines[i];
        const auto packed = FindNoCase(line, "packed:", kPackedMarkerFrom);
        if (packed == std::string::npos) {
            // A folder entry is listed by its name alone; it holds nothing to move.
            const std::string folder = TrimSpaces(line);
            if (folder.size() > 1 && folder.back() == '/' && folder.find("..") == std::string::npos)
                continue;
            return {};
        }
        std::string name = line.substr(0, packed);
        const auto size = FindNoCase(name, "size:", 0);
        if (size != std::string::npos)
            name.resize(size);
        name = LowerText(TrimSpaces(name));
        if (!IsPlainFileName(name))
            return {};
        listing.members.push_back(std::move(name));
    }
    listing.status = DemoListing::Status::Valid;
    return listing;
}

namespace {

// The archive a demo of id1 is packed into.
std::string DemoArchiveFor(const std::string& demoName)
{
    return DzDemosFolder(StripExtension(demoName, false) + ".dz");
}

}  // namespace

void ConvertDemos(Dialogs& dialogs)
{
    WriteLog("Converting demos ...");
    // The demos to pack, by their names as on disk, in name order. Names that differ only
    // in case share one archive and one stamp: only the first of them is looked at, or
    // the two would take turns overwriting the archive on every start.
    TextList ownQueue;
    TextList& queue = SuppliedDemoQueue() ? *SuppliedDemoQueue() : ownQueue;
    queue.Clear();
    std::unordered_set<std::string> seen;  // lower-case names
    for (const auto& name : ListFiles(Id1Folder(""), "*.dem").value_or(std::vector<std::string>{})) {
        if (!seen.insert(LowerText(name)).second)
            continue;
        if (!IsStampCurrent(Id1Folder(name), DemoArchiveFor(name), DzToolFolder("")))
            queue.AddItem(name);
    }

    dialogs.waitUp("Converting " + std::to_string(queue.ListCount()) + " demos to .dz");
    std::vector<bool> packed;
    for (const auto& name : queue.Items()) {
        // "./" keeps a name that begins with "-" from reading as an option; dzip stores
        // the bare name.
        packed.push_back(RunDzip(dialogs, {"./" + name, "-o", platform::resolvePath(DemoArchiveFor(name))},
                                 Id1Folder(""), kNoOutput));
    }
    // A demo whose archive was not made gets no stamp and is queued again next time; so
    // does one whose packing failed and left an earlier start's archive as it was.
    for (std::size_t i = 0; i < packed.size(); ++i)
        if (packed[i])
            WriteStamp(Id1Folder(queue.List(i)), DemoArchiveFor(queue.List(i)), DzToolFolder(""));
    dialogs.waitDown();
}

std::string UnpackDemoArchive(LauncherContext& context, std::string_view archivePath)
{
    Dialogs& dialogs = context.dialogs;
    std::string archive(archivePath);
    const std::string folder = FolderOf(archivePath);
    if (!IsPathUnder(folder, AcquiredFolder("")) && !IsPathUnder(folder, DzDemosFolder(""))) {
        archive = CopyIntoFolder(context, archivePath, AcquiredFolder(""));
        if (archive.empty())
            return {};  // the copy failed and the run has been finished
    }

    const std::string log = LauncherFolder("demconvert.log");
    KillFileWithoutErrorIfNotExistTermOnFailureAbs(log);  // a listing that is not made reads as invalid
    RunDzip(dialogs, {"-l", platform::resolvePath(archive)}, LauncherFolder(""), log);
    const DemoListing listing = ReadDemoListing(StringFromFile(log));
    if (listing.status != DemoListing::Status::Valid) {
        EndSession(context, "Invalid DZ file", "Invalid File!");
        return {};
    }

    std::string firstDemo;
    for (const auto& member : listing.members) {
        const std::string extension = ExtensionOf(member);
        if (extension == ".dem" && firstDemo.empty())
            firstDemo = member;
        if (extension != ".dem" && extension != ".txt") {
            EndSession(context, "Archive contains files that are neither demos, nor text files.  Aborting!",
                       "Aborting: Non-Demo files in Zip");
            return {};
        }
    }
    if (firstDemo.empty()) {
        FinishAndExit(context);
        return {};
    }
    for (const auto& member : listing.members)
        if (ExtensionOf(member) == ".dem" && EndIfDemoNameUnplayable(context, member))
            return {};

    // The members land in a fresh folder of the launcher's own, so that unpacking never
    // meets an existing file, and move on into id1 from there. A member whose name is
    // taken in id1 by other content is kept apart under the next free name, as a copied
    // demo is; the same content already there is simply used.
    const std::string unpackFolder = FreshUnpackFolder();
    if (unpackFolder.empty()) {
        EndSession(context, "Error moving file", "Could not move file");
        return {};
    }
    RunDzip(dialogs, {"-x", platform::resolvePath(archive)}, unpackFolder, kNoOutput);
    std::string playName;
    bool moved = true;
    for (const auto& member : listing.members) {
        const std::string extracted = unpackFolder + member;
        std::string target = Id1Folder(member);
        if (moved && DetectIfAFileExistsTrueFalseAbs(target) && !platform::sameContent(extracted, target))
            target = UniqueFileName(target);
        if (moved && DetectIfAFileExistsTrueFalseAbs(extracted) && !DetectIfAFileExistsTrueFalseAbs(target)) {
            if (CopyFileReturnErrorCodeOnFailure(extracted, target) != kSuccess)
                moved = false;
            else if (target != Id1Folder(member))
                WriteLog("Archive member " + member + " kept apart as " + FileNameOf(target));
        } else if (moved && !DetectIfAFileExistsTrueFalseAbs(target)) {
            moved = false;  // dzip did not unpack it
        }
        KillFileWithoutErrorIfNotExistTermOnFailureAbs(extracted);
        if (member == firstDemo && playName.empty())
            playName = FileNameOf(target);
    }
    platform::removeFolder(unpackFolder);
    if (!moved) {
        EndSession(context, "Error moving file", "Could not move file");
        return {};
    }
    firstDemo = playName;
    return firstDemo;
}

}  // namespace ost
