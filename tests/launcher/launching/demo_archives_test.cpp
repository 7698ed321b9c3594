// Demo archives with the real dzip: the listing the launcher reads, the start-up pass
// that packs demos once, and opening a .dz through the "demo|" command.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "launcher/core/file_listing.h"
#include "launcher/core/folders.h"
#include "launcher/launching/demo_archives.h"
#include "launcher/launching/demo_command.h"
#include "launcher/launching/install.h"
#include "launcher/launching/stamps.h"
#include "platform/process.h"
#include "tests/launcher/launching/launching_fixture.h"

namespace ost {
namespace {

// A member line as dzip prints it: a space, the name padded to 18 characters, the fields.
std::string MemberLine(const std::string& name)
{
    // Names shorter than 18 characters are padded with spaces up to 18: "duel.dem" (8 characters)
    // gets 10 spaces. A longer name is kept whole and gets no padding, so " size:" follows right
    // after it. The LongNamePushesTheMarkerOn case is built on that, with a 44-character name.
    std::string line = name;
    if (line.size() < 18)
        line.append(18 - line.size(), ' ');
    // The sizes and the date are the same in every line, so only the name differs from one case to
    // the next.
    return " " + line + " size: 34       packed: 12       01.05.2024 12:34:56";
}

// A heading, the lines, and the empty line that ends dzip's listing.
std::string Listing(const std::vector<std::string>& memberLines, const std::string& lineEnd = "\n")
{
    // The heading ends with lineEnd like every other line, so the "\r\n" case changes every line
    // ending in the text, the heading's included.
    std::string text = "contents of /q/id1/dzdemos/x.dz, created using version 3.2:" + lineEnd;
    for (const auto& line : memberLines)
        text += line + lineEnd;
    // The extra lineEnd is the empty line that ends the listing. EndingLineMissing leaves it out
    // and expects Invalid. With no member lines, the text is only the heading and that empty line,
    // which NoMembers also expects to be Invalid.
    return text + lineEnd;
}

// One row of the table. The name is turned into the test's own name by the lambda passed to
// INSTANTIATE_TEST_SUITE_P.
struct ListingCase {
    const char* name;
    std::string text;
    std::vector<std::string> members;  // empty: invalid
};

// The suite needs no fixture state: every case only parses the text held in its parameter.
class ListingReader : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListingReader, ReadsMemberNamesOrRefusesTheArchive)
{
    // ReadDemoListing gets only the text, so these cases run no dzip and touch no files.
    const DemoListing listing = ReadDemoListing(GetParam().text);
    // An empty expected list stands for Invalid. A listing that is Valid with zero members
    // therefore cannot be written as a row, and NoMembers expects Invalid.
    if (GetParam().members.empty()) {
        EXPECT_EQ(listing.status, DemoListing::Status::Invalid);
    } else {
        EXPECT_EQ(listing.status, DemoListing::Status::Valid);
        // Names are compared in order and as the reader returns them, lower-cased, as the
        // NamesAreLowerCased row shows.
        EXPECT_EQ(listing.members, GetParam().members);
    }
}

// Refused: a listing without its ending empty line, a first line saying the file is not a valid dz
// file (even when member lines follow), no members, empty text, "packed:" before "size:", and
// names holding "..", "/" or "\\", or no name at all. A folder line such as " texts/" is skipped,
// and the archive is still read.
INSTANTIATE_TEST_SUITE_P(
    Listings, ListingReader,
    ::testing::Values(
        ListingCase{
            "TwoMembers", Listing({MemberLine("duel.dem"), MemberLine("readme.txt")}), {"duel.dem", "readme.txt"}},
        ListingCase{"NamesAreLowerCased", Listing({MemberLine("Final.DEM")}), {"final.dem"}},
        ListingCase{"LongNamePushesTheMarkerOn",
                    Listing({MemberLine(std::string(40, 'a') + ".dem")}),
                    {std::string(40, 'a') + ".dem"}},
        ListingCase{"WindowsLineEnds", Listing({MemberLine("duel.dem")}, "\r\n"), {"duel.dem"}},
        ListingCase{"DzipsOwn",
                    "contents of two.dz, created using version 3.2:\n"
                    " match.dem          size: 54078    packed: 3618     01.05.2024 12:34:56\n"
                    " notes.txt          size: 278      packed: 200      02.05.2024 08:00:10\n\n",
                    {"match.dem", "notes.txt"}},
        ListingCase{"FolderEntryHoldsNothingToMove", Listing({" texts/", MemberLine("duel.dem")}), {"duel.dem"}},
        ListingCase{
            "EndingLineMissing", "contents of x.dz, created using version 3.2:\n" + MemberLine("duel.dem") + "\n", {}},
        ListingCase{"NotAValidDzFile", "/q/x.dz is not a valid dz file\n", {}},
        ListingCase{"NotValidAboveALongerText", "/q/x.dz is not a valid dz file\n" + MemberLine("a.dem") + "\n\n", {}},
        ListingCase{"NoMembers", Listing({}), {}}, ListingCase{"Nothing", "", {}},
        ListingCase{"MarkerTooEarly", Listing({"duel.dem packed: 12 size: 34"}), {}},
        ListingCase{"ParentFolder", Listing({MemberLine("../../ostrand/settings.rec")}), {}},
        ListingCase{"TwoDots", Listing({MemberLine("..dem")}), {}},
        ListingCase{"SubFolder", Listing({MemberLine("maps/e1m1.dem")}), {}},
        ListingCase{"Backslash", Listing({MemberLine("maps\\e1m1.dem")}), {}},
        ListingCase{"EmptyName", Listing({MemberLine("")}), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs against the real dzip binary found at OST_DZIP, which is copied into the launcher folder as
// dzip.exe. Tests that need dzip missing or failing remove or overwrite that copy.
class DemoArchives : public testing::GameFolderTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first: root, context, dialogs and the folder helpers are set up
        // there.
        GameFolderTest::SetUp();
        InstallEngines();
        InstallLaunching(context);
        StartRunLog();
        // The ASSERT inside InstallDzip ends only that helper, so SetUp goes on after a failed
        // copy, but the test is still marked as failed.
        InstallDzip();
        // Downloads holds archives opened from outside the game folder. pack is the working folder
        // where MakeArchive runs dzip.
        platform::makeDir(root + "/Downloads");
        platform::makeDir(root + "/pack");
    }

    void InstallDzip() { ASSERT_EQ(platform::copyFile(OST_DZIP, LauncherFolder("dzip.exe")), platform::kSuccess); }

    // Runs dzip itself and waits; its exit code.
    int Dzip(const std::vector<std::string>& args, const std::string& folder)
    {
        // argv[0] is dzip at OST_DZIP, not the launcher's dzip.exe, so MakeArchive and Unpacked
        // keep working after a test removes or replaces that copy.
        std::vector<std::string> argv = {OST_DZIP};
        argv.insert(argv.end(), args.begin(), args.end());
        // The process is not detached, so its exit code can be read once it ends. Its output goes
        // to dzip.out, which the assertions print when dzip fails.
        const auto started = platform::startProcess(
            argv, {.workingFolder = folder, .stdoutPath = root + "/dzip.out", .detached = false});
        // A failed start and an unknown exit code both come back as -1.
        if (!started.ok())
            return -1;
        // Polls every 5 ms with no time limit, so a dzip that never exits stalls the test.
        while (platform::isProcessRunning(started.pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return platform::exitCodeOf(started.pid).value_or(-1);
    }

    // An archive at path holding the members (name, bytes), in this order.
    void MakeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members)
    {
        // Each member is written into pack and named to dzip only by its plain name, with pack as
        // the working folder, so the archive stores names without any folder part.
        std::vector<std::string> args;
        for (const auto& [name, bytes] : members) {
            Write(root + "/pack/" + name, bytes);
            args.push_back(name);
        }
        // The output path is resolved because dzip runs in pack, not in the folder the test runs
        // from.
        args.insert(args.end(), {"-o", platform::resolvePath(path)});
        ASSERT_EQ(Dzip(args, root + "/pack"), 0) << Read(root + "/dzip.out");
    }

    // What an archive holds, unpacked by dzip into a fresh folder.
    std::string Unpacked(const std::string& archive, const std::string& member)
    {
        // The folder is emptied on each call, so a member the archive does not hold reads as
        // missing and not as a file left by an earlier call.
        const std::string folder = root + "/unpacked";
        std::filesystem::remove_all(folder);
        platform::makeDir(folder);
        // EXPECT rather than ASSERT, so the helper still reaches its return and gives back a
        // string.
        EXPECT_EQ(Dzip({"-x", platform::resolvePath(archive)}, folder), 0) << Read(root + "/dzip.out");
        return Read(folder + "/" + member);
    }

    // The path is lower-cased before RunDemoCommand, the same way start-up hands over the
    // command's argument.
    void Open(const std::string& path) { RunDemoCommand(context, LowerText(path)); }

    // When the number of engine runs is not exactly one, this returns a marker text instead of
    // failing, so the comparison shows what happened.
    std::string PlayedDemo()
    {
        const auto runs = EngineRuns();
        if (runs.size() != 1)
            return "<" + std::to_string(runs.size()) + " engine runs>";
        const auto* script = runs[0].script("playdem.cfg");
        if (!script)
            return "<no playdem.cfg>";
        // The playdemo command is taken as the text after the last CRLF in playdem.cfg.
        return script->content.substr(script->content.rfind("\r\n") + 2);
    }
    // Waits up to 300 ms for a recorded engine run and reports whether any appeared.
    bool EngineStarted() { return !testing::WaitForRuns(recordPath, 1, std::chrono::milliseconds(300)).empty(); }
    // A session that ends without launching still ends with exit code 0 and saves settings.rec.
    void ExpectEndWithoutLaunch()
    {
        EXPECT_FALSE(EngineStarted());
        EXPECT_EQ(exitCodes, std::vector<int>{0});
        EXPECT_TRUE(Exists(LauncherFolder("settings.rec")));
    }
    // Returns the text after "waitUp " in the first such event. Convert clears the events first,
    // so this is the wait box of the latest pass.
    std::string WaitLine() const
    {
        for (const auto& event : dialogs.events)
            if (event.starts_with("waitUp "))
                return event.substr(7);
        return "<no wait box>";
    }
    // Clearing the events lets WaitLine and events.back() see only this pass.
    void Convert()
    {
        dialogs.events.clear();
        ConvertDemos(dialogs);
    }
};

TEST_F(DemoArchives, DemoIsPackedOnceAndAgainAfterItChanges)
{
    Write(Id1Folder("duel.dem"), "first recording");
    Convert();
    // The wait box shows how many demos this pass will pack.
    EXPECT_EQ(WaitLine(), "Converting 1 demos to .dz");
    // The pass ends by taking its wait box down.
    EXPECT_EQ(dialogs.events.back(), "waitDown");
    EXPECT_EQ(Unpacked(DzDemosFolder("duel.dz"), "duel.dem"), "first recording");
    // A successful pack leaves a stamp tying this demo to its archive.
    EXPECT_TRUE(IsStampCurrent(Id1Folder("duel.dem"), DzDemosFolder("duel.dz"), DzToolFolder("")));

    // With the stamp current, the next pass finds nothing to pack.
    Convert();
    EXPECT_EQ(WaitLine(), "Converting 0 demos to .dz");

    Write(Id1Folder("duel.dem"), "second recording");
    // The modification time is moved forward by one, so the rewrite counts as a change even if it
    // lands within the same clock tick as the first write.
    platform::setModificationTime(Id1Folder("duel.dem"), *platform::modificationTime(Id1Folder("duel.dem")) + 1);
    Convert();
    EXPECT_EQ(WaitLine(), "Converting 1 demos to .dz");
    EXPECT_EQ(Unpacked(DzDemosFolder("duel.dz"), "duel.dem"), "second recording");

    // Removing only the stamp makes the demo count again, even though its archive is up to date.
    // The pass after that stamps it and finds nothing.
    platform::removeFile(DzToolFolder("duel.stmp"));
    Convert();
    EXPECT_EQ(WaitLine(), "Converting 1 demos to .dz");
    Convert();
    EXPECT_EQ(WaitLine(), "Converting 0 demos to .dz");
}

TEST_F(DemoArchives, NamesThatLookLikeOptionsOrShellTextArePackedAsNames)
{
    // One name starts with "-", one holds spaces and double quotes, and one holds shell
    // substitution and a ";".
    const std::vector<std::string> names = {"-o.dem", "My \"Best\" Duel.dem", "$(touch pwned);x.dem"};
    for (const auto& name : names)
        Write(Id1Folder(name), "recording " + name);
    Convert();
    EXPECT_EQ(WaitLine(), "Converting 3 demos to .dz");
    // The archive name is the demo's name with ".dz" in place of ".dem", so "-o.dem" is packed
    // into "-o.dz".
    EXPECT_EQ(Unpacked(DzDemosFolder("-o.dz"), "-o.dem"), "recording -o.dem");
    // The archive's name is lower-cased, while the member inside keeps its name as spelled on
    // disk.
    EXPECT_EQ(Unpacked(DzDemosFolder("my \"best\" duel.dz"), "My \"Best\" Duel.dem"), "recording My \"Best\" Duel.dem");
    EXPECT_EQ(Unpacked(DzDemosFolder("$(touch pwned);x.dz"), "$(touch pwned);x.dem"), "recording $(touch pwned);x.dem");
    // No file named pwned appears, so the shell text in the third name was never run.
    EXPECT_FALSE(Exists(Id1Folder("pwned")));
    EXPECT_FALSE(Exists(GameFolder("pwned")));
    // All three were stamped, so a second pass has nothing left to pack.
    Convert();
    EXPECT_EQ(WaitLine(), "Converting 0 demos to .dz");
}

TEST_F(DemoArchives, WithoutDzipNothingIsStampedAndTheDemoWaitsForTheNextStart)
{
    // Without dzip the demo is still counted, but no archive or stamp is made.
    platform::removeFile(LauncherFolder("dzip.exe"));
    Write(Id1Folder("duel.dem"), "recording");
    Convert();
    EXPECT_EQ(WaitLine(), "Converting 1 demos to .dz");
    EXPECT_FALSE(Exists(DzDemosFolder("duel.dz")));
    EXPECT_FALSE(Exists(DzToolFolder("duel.stmp")));
    InstallDzip();
    Convert();
    // Nothing was stamped before, so the demo is counted again and this time it is packed.
    EXPECT_EQ(WaitLine(), "Converting 1 demos to .dz");
    EXPECT_TRUE(Exists(DzDemosFolder("duel.dz")));

    // A dzip that fails leaves the earlier archive of a changed demo: that archive does
    // not hold the new recording, so it is not stamped either.
    Write(Id1Folder("duel.dem"), "a new recording");
    platform::setModificationTime(Id1Folder("duel.dem"), *platform::modificationTime(Id1Folder("duel.dem")) + 1);
    platform::removeFile(LauncherFolder("dzip.exe"));
    // A shell script that exits with 1 takes dzip's place. This needs a POSIX shell.
    Write(LauncherFolder("dzip.exe"), "#!/bin/sh\nexit 1\n");
    // The script needs the execute bit before it can be run as dzip.exe.
    ASSERT_EQ(chmod(platform::resolvePath(LauncherFolder("dzip.exe")).c_str(), 0755), 0);
    Convert();
    EXPECT_EQ(WaitLine(), "Converting 1 demos to .dz");
    EXPECT_FALSE(IsStampCurrent(Id1Folder("duel.dem"), DzDemosFolder("duel.dz"), DzToolFolder("")));
    // The unstamped demo is tried again on each pass until a pass packs it.
    Convert();
    EXPECT_EQ(WaitLine(), "Converting 1 demos to .dz");
    platform::removeFile(LauncherFolder("dzip.exe"));
    InstallDzip();
    Convert();
    EXPECT_EQ(WaitLine(), "Converting 1 demos to .dz");
    // Once the real dzip is back, the archive holds the new recording.
    EXPECT_EQ(Unpacked(DzDemosFolder("duel.dz"), "duel.dem"), "a new recording");
}

// The queue the pass fills (the worker window's List1 in the launcher): the demos to
// pack in name order, one per archive, none whose stamp is current, nothing left over
// from an earlier pass.
TEST_F(DemoArchives, QueueHoldsTheDemosToPackInNameOrderOncePerArchive)
{
    TextList queue;
    // Left in the queue on purpose: the pass must clear it before filling the queue.
    queue.AddItem("left from before.dem");
    // UseDemoQueue returns the queue in use before. It is put back before any ASSERT that might
    // return early and leave the launcher pointing at this local.
    TextList* const before = UseDemoQueue(&queue);
    Write(Id1Folder("packed.dem"), "packed on an earlier start");
    // packed.dem is packed and stamped on this first pass, so it must not appear in the queue of
    // the second pass.
    Convert();
    Write(Id1Folder("zed.dem"), "z");
    // Two files whose names differ only in case (written as named, not resolved).
    std::ofstream(game + "/id1/Duel.dem") << "capital";
    std::ofstream(game + "/id1/duel.dem") << "small";
    // If the file system treats the two names as one file, "Duel.dem" would read "small", and the
    // test stops here.
    ASSERT_EQ(Read(game + "/id1/Duel.dem"), "capital");
    Write(Id1Folder("alpha.dem"), "a");
    Convert();
    UseDemoQueue(before);

    // Three entries: alpha.dem, one of the two duel spellings, and zed.dem. The leftover item and
    // packed.dem are not there.
    ASSERT_EQ(queue.ListCount(), 3u) << ::testing::PrintToString(queue.Items());
    EXPECT_EQ(queue.List(0), "alpha.dem");
    // Both spellings map to duel.dz, and which one is taken is not fixed, so either is accepted.
    EXPECT_TRUE(queue.List(1) == "Duel.dem" || queue.List(1) == "duel.dem") << queue.List(1);
    EXPECT_EQ(queue.List(2), "zed.dem");
    EXPECT_EQ(WaitLine(), "Converting 3 demos to .dz");
    EXPECT_EQ(Unpacked(DzDemosFolder("alpha.dz"), "alpha.dem"), "a");
    EXPECT_EQ(Unpacked(DzDemosFolder("zed.dz"), "zed.dem"), "z");
    // The other of the two is never packed over it: later passes find nothing to do.
    const std::string packed = Unpacked(DzDemosFolder("duel.dz"), queue.List(1));
    EXPECT_EQ(packed, queue.List(1) == "Duel.dem" ? "capital" : "small");
    // Two passes show that the other spelling is not packed on a later pass either.
    for (int pass = 0; pass < 2; ++pass) {
        Convert();
        EXPECT_EQ(WaitLine(), "Converting 0 demos to .dz");
    }
    EXPECT_EQ(Unpacked(DzDemosFolder("duel.dz"), queue.List(1)), packed);
}

TEST_F(DemoArchives, ArchiveFromElsewhereIsAcquiredUnpackedAndItsFirstDemoPlayed)
{
    // The first member is a text file, so the first demo is "Final.dem", which is played as
    // "final.dem".
    MakeArchive(root + "/Downloads/demo[1].dz",
                {{"readme.txt", "about the match"}, {"Final.dem", "the final"}, {"semi.dem", "a semi-final"}});
    Open(root + "/Downloads/demo[1].dz");

    EXPECT_EQ(PlayedDemo(), "playdemo final.dem");
    EXPECT_TRUE(dialogs.boxes.empty());
    // The opened file "demo[1].dz" is copied into the acquired folder as "demo.dz", without the
    // "[1]".
    EXPECT_EQ(Read(AcquiredFolder("demo.dz")), Read(root + "/Downloads/demo[1].dz"));
    EXPECT_EQ(Read(Id1Folder("final.dem")), "the final");
    EXPECT_EQ(Read(Id1Folder("semi.dem")), "a semi-final");
    EXPECT_EQ(Read(Id1Folder("readme.txt")), "about the match");
    // Members are moved into id1 and no copy of them stays in the launcher folder.
    for (const char* member : {"readme.txt", "final.dem", "semi.dem"})
        EXPECT_FALSE(Exists(LauncherFolder(member)));
    // The log names semi.dem too, not only the demo that was played.
    EXPECT_NE(Read(LauncherFolder("demconvert.log")).find("semi.dem"), std::string::npos);
    EXPECT_NE(Read(Id1Folder("demos.txt")).find("final.dem"), std::string::npos);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

TEST_F(DemoArchives, ArchiveInDzdemosIsOpenedWhereItIs)
{
    MakeArchive(DzDemosFolder("mine.dz"), {{"mine.dem", "my own"}});
    Open(DzDemosFolder("mine.dz"));
    EXPECT_EQ(PlayedDemo(), "playdemo mine.dem");
    // An archive already in dzdemos is not copied into the acquired folder.
    EXPECT_FALSE(Exists(AcquiredFolder("mine.dz")));
    EXPECT_EQ(Read(Id1Folder("mine.dem")), "my own");
}

TEST_F(DemoArchives, MemberWhoseNameIsTakenByOtherContentIsKeptApart)
{
    Write(Id1Folder("duel.dem"), "an older duel");
    Write(Id1Folder("duel1.dem"), "another one");
    Write(Id1Folder("readme.txt"), "the same text");
    // duel.dem and duel1.dem are taken by other bytes, so the member goes to duel2.dem. readme.txt
    // holds the same bytes as the member, so it is kept and no readme1.txt is made.
    MakeArchive(root + "/Downloads/duel.dz", {{"duel.dem", "the archived duel"}, {"readme.txt", "the same text"}});
    Open(root + "/Downloads/duel.dz");
    EXPECT_EQ(PlayedDemo(), "playdemo duel2.dem");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(Read(Id1Folder("duel.dem")), "an older duel");
    EXPECT_EQ(Read(Id1Folder("duel1.dem")), "another one");
    EXPECT_EQ(Read(Id1Folder("duel2.dem")), "the archived duel");
    EXPECT_EQ(Read(Id1Folder("readme.txt")), "the same text");
    EXPECT_FALSE(Exists(Id1Folder("readme1.txt")));
    EXPECT_NE(Read(LauncherFolder("startup.log")).find("Archive member duel.dem kept apart as duel2.dem"),
              std::string::npos);
}

// An archive acquired on an earlier run that has the same size as the one opened now but
// other bytes is not taken for it: the opened one is acquired under the next free name
// and its own demo is played.
TEST_F(DemoArchives, StaleAcquiredArchiveOfTheSameSizeIsNotUsedForTheOneOpened)
{
    // The acquired folder is made first because MakeArchive writes the stale archive there before
    // any Open runs.
    platform::makeDir(AcquiredFolder(""));
    MakeArchive(AcquiredFolder("duel.dz"), {{"duel.dem", "the OLD duel"}});
    MakeArchive(root + "/Downloads/duel.dz", {{"duel.dem", "the new duel"}});
    const std::string stale = Read(AcquiredFolder("duel.dz"));
    const std::string opened = Read(root + "/Downloads/duel.dz");
    // Both archives must come out the same size for this test to mean anything, hence the ASSERTs.
    ASSERT_EQ(stale.size(), opened.size());
    ASSERT_NE(stale, opened);
    Open(root + "/Downloads/duel.dz");
    EXPECT_EQ(PlayedDemo(), "playdemo duel.dem");
    EXPECT_EQ(Read(Id1Folder("duel.dem")), "the new duel");
    // The opened archive takes the next free name, and the stale one is left untouched.
    EXPECT_EQ(Read(AcquiredFolder("duel1.dz")), opened);
    EXPECT_EQ(Read(AcquiredFolder("duel.dz")), stale);
}

TEST_F(DemoArchives, MemberAlreadyInId1IsPlayedAsItIs)
{
    Write(Id1Folder("duel.dem"), "the archived duel");
    MakeArchive(root + "/Downloads/duel.dz", {{"duel.dem", "the archived duel"}});
    Open(root + "/Downloads/duel.dz");
    EXPECT_EQ(PlayedDemo(), "playdemo duel.dem");
    // A member already in id1 with the same bytes is played from there, with no numbered copy.
    EXPECT_FALSE(Exists(Id1Folder("duel1.dem")));
}

TEST_F(DemoArchives, UnpackingUsesAFreshFolderAndLeavesNothingBehind)
{
    // Files in the launcher folder with the members' names are neither read nor replaced.
    Write(LauncherFolder("duel.dem"), "a stray file");
    MakeArchive(root + "/Downloads/duel.dz", {{"duel.dem", "the archived duel"}});
    Open(root + "/Downloads/duel.dz");
    EXPECT_EQ(PlayedDemo(), "playdemo duel.dem");
    EXPECT_EQ(Read(Id1Folder("duel.dem")), "the archived duel");
    EXPECT_EQ(Read(LauncherFolder("duel.dem")), "a stray file");
    // No folder matching unpack* is left in the launcher folder after the run.
    EXPECT_TRUE(platform::listFolder(LauncherFolder(""), "unpack*", platform::ListKind::Folders).empty());
}

TEST_F(DemoArchives, ArchiveHoldingAMapStartsNothing)
{
    // One member that is neither a demo nor a text file refuses the whole archive, so even
    // duel.dem is not moved.
    MakeArchive(root + "/Downloads/pack.dz", {{"duel.dem", "demo"}, {"dm7.bsp", "a map"}});
    Open(root + "/Downloads/pack.dz");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Aborting: Non-Demo files in Zip");
    EXPECT_EQ(dialogs.boxes[0].text, "Archive contains files that are neither demos, nor text files.  Aborting!");
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::EndSession);
    EXPECT_FALSE(Exists(Id1Folder("duel.dem")));
    EXPECT_FALSE(Exists(Id1Folder("dm7.bsp")));
    EXPECT_FALSE(Exists(LauncherFolder("dm7.bsp")));
    ExpectEndWithoutLaunch();
}

TEST_F(DemoArchives, MemberWhoseNameTheConsoleCannotTakeIsRefusedBeforeUnpacking)
{
    // One member name the console cannot take refuses the archive before anything is unpacked, so
    // good.dem is not moved either.
    MakeArchive(root + "/Downloads/odd.dz", {{"good.dem", "fine"}, {"x;quit.dem", "a demo"}});
    Open(root + "/Downloads/odd.dz");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Demo Name Not Playable");
    EXPECT_FALSE(Exists(Id1Folder("good.dem")));
    EXPECT_FALSE(Exists(Id1Folder("x;quit.dem")));
    ExpectEndWithoutLaunch();
}

TEST_F(DemoArchives, ArchiveThatIsNoArchiveIsInvalid)
{
    // The file holds text that dzip does not read as an archive.
    Write(root + "/Downloads/fake.dz", "PK\3\4 this is some other kind of file");
    Open(root + "/Downloads/fake.dz");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Invalid File!");
    EXPECT_EQ(dialogs.boxes[0].text, "Invalid DZ file");
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::EndSession);
    ExpectEndWithoutLaunch();
}

TEST_F(DemoArchives, StaleListingOfAnEarlierArchiveIsNotRead)
{
    MakeArchive(root + "/Downloads/good.dz", {{"good.dem", "demo"}});
    Open(root + "/Downloads/good.dz");
    ASSERT_EQ(PlayedDemo(), "playdemo good.dem");
    // Without dzip no new listing is made; the one left from the first run must not count.
    platform::removeFile(LauncherFolder("dzip.exe"));
    // State and exit codes are reset so the second Open behaves like a new run.
    context.state = StartupState{};
    exitCodes.clear();
    // MakeArchive runs dzip from OST_DZIP, so the archive can still be built.
    MakeArchive(root + "/Downloads/other.dz", {{"other.dem", "demo"}});
    Open(root + "/Downloads/other.dz");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Invalid File!");
}

TEST_F(DemoArchives, ArchiveWithoutDemosEndsQuietly)
{
    // An archive holding only text ends the session with no dialog and moves nothing.
    MakeArchive(root + "/Downloads/notes.dz", {{"readme.txt", "just text"}});
    Open(root + "/Downloads/notes.dz");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(Exists(Id1Folder("readme.txt")));
    ExpectEndWithoutLaunch();
}

TEST_F(DemoArchives, MemberThatCannotBeMovedEndsTheSession)
{
    // A dzip that lists the member but unpacks nothing: there is nothing to move.
    MakeArchive(root + "/Downloads/duel.dz", {{"duel.dem", "archived"}});
    platform::removeFile(LauncherFolder("dzip.exe"));
    // The script prints the listing for "-l" and does nothing for any other call. The listing is
    // placed between single quotes, so it must not contain one.
    Write(LauncherFolder("dzip.exe"),
          "#!/bin/sh\nif [ \"$1\" = -l ]; then printf '%s' '" + Listing({MemberLine("duel.dem")}) + "'; fi\n");
    ASSERT_EQ(chmod(platform::resolvePath(LauncherFolder("dzip.exe")).c_str(), 0755), 0);
    Open(root + "/Downloads/duel.dz");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Could not move file");
    EXPECT_EQ(dialogs.boxes[0].text, "Error moving file");
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::EndSession);
    EXPECT_FALSE(Exists(Id1Folder("duel.dem")));
    ExpectEndWithoutLaunch();
}

TEST_F(DemoArchives, MissingArchiveEndsWithTheCopyFailure)
{
    // Opening a path that does not exist ends with the same dialog as a failed copy of a .dem.
    Open(root + "/Downloads/gone.dz");
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"File copy failed"});
    ExpectEndWithoutLaunch();
}

}  // namespace
}  // namespace ost
