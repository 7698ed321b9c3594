#include "platform/fs.h"

#include "platform/clock.h"
#include "tests/platform/binding_permissions.h"
#include "tests/platform/temp_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

using platform::testing::TempFolder;

std::string allBytes()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s + std::string("\r\n\0tail", 7);
}

class FsTest : public ::testing::Test {
protected:
    void put(const std::string& relative, std::string_view bytes = "x")
    {
        ASSERT_EQ(writeFile(dir / relative, bytes), kSuccess) << relative;
    }
    void folder(const std::string& relative) { ASSERT_EQ(makeDir(dir / relative), kSuccess) << relative; }
    std::vector<std::string> namesIn(const std::string& relative, std::string_view patterns = "*",
                                     ListKind kind = ListKind::Both)
    {
        std::vector<std::string> names;
        for (const DirEntry& e : listFolder(dir / relative, patterns, kind))
            names.push_back(e.name);
        return names;
    }

    TempFolder dir;
};

TEST_F(FsTest, ResolvesEachComponentExactFirstThenIgnoringCase)
{
    folder("Quake");
    folder("Quake/ID1");
    folder("Quake/ID1/Maps");
    put("Quake/ID1/Maps/E1M1.bsp");
    // Names that differ only in case cannot be made through the case-blind functions.
    for (const char* name : {"Quake/Data", "Quake/data", "Quake/dATa"})
        ASSERT_EQ(::mkdir((dir / name).c_str(), 0777), 0);

    struct Case {
        std::string given, expected;
    };
    const std::vector<Case> cases = {
        {"quake/id1/maps/e1m1.bsp", "Quake/ID1/Maps/E1M1.bsp"},
        {"QUAKE/Id1/MAPS/", "Quake/ID1/Maps/"},
        {"quake/id1/NewFile.TXT", "Quake/ID1/NewFile.TXT"},      // missing last component keeps its case
        {"quake/Missing/Sub/x.cfg", "Quake/Missing/Sub/x.cfg"},  // nothing below a missing folder
        {"quake/data", "Quake/data"},                            // exact match wins
        {"quake/Data", "Quake/Data"},
        {"quake/DATA", "Quake/Data"},  // first in byte order
        {"quake//id1/./maps", "Quake/ID1/./Maps"},
        {"quake/id1/../dATa", "Quake/ID1/../dATa"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolvePath(dir / c.given), dir / c.expected) << c.given;
    EXPECT_EQ(resolvePath("/"), "/");
    EXPECT_TRUE(exists("/"));
    EXPECT_EQ(resolvePath(""), "");
}

TEST_F(FsTest, RelativePathsResolveAgainstTheWorkingFolder)
{
    folder("Game");
    put("Game/Config.CFG", "bind");
    const std::string before = currentDirectory();
    ASSERT_EQ(changeDirectory(dir / "GAME"), kSuccess);
    EXPECT_EQ(resolvePath("config.cfg"), "Config.CFG");
    EXPECT_EQ(readFile("CONFIG.cfg"), "bind");
    EXPECT_EQ(currentDirectory(), dir / "Game");
    ASSERT_EQ(changeDirectory(before), kSuccess);
    EXPECT_EQ(changeDirectory(dir / "absent"), ENOENT);
}

TEST_F(FsTest, ExistenceSizeAndKind)
{
    folder("Sub");
    put("Sub/File.bin", "12345");
    EXPECT_TRUE(exists(dir / "sub/file.BIN"));
    EXPECT_TRUE(isRegularFile(dir / "SUB/file.bin"));
    EXPECT_FALSE(isDirectory(dir / "SUB/file.bin"));
    EXPECT_TRUE(isDirectory(dir / "sub"));
    EXPECT_EQ(fileSize(dir / "sub/file.bin"), 5);
    EXPECT_EQ(fileSize(dir / "sub"), std::nullopt);
    EXPECT_EQ(fileSize(dir / "sub/none"), std::nullopt);
    EXPECT_FALSE(exists(dir / "sub/file.bin/below"));
    EXPECT_FALSE(exists(std::string("bad\0name", 8)));
}

TEST_F(FsTest, WriteReadAppendKeepEveryByte)
{
    const std::string bytes = allBytes();
    put("Data.BIN", bytes);
    EXPECT_EQ(readFile(dir / "data.bin"), bytes);
    ASSERT_EQ(appendFile(dir / "DATA.bin", "more"), kSuccess);
    EXPECT_EQ(readFile(dir / "data.bin"), bytes + "more");
    ASSERT_EQ(appendFile(dir / "New.log", "line\r\n"), kSuccess);
    EXPECT_EQ(readFile(dir / "New.log"), "line\r\n");
    // Writing through another case replaces the existing file instead of adding one.
    put("DATA.BIN", "short");
    EXPECT_EQ(namesIn(""), (std::vector<std::string>{"Data.BIN", "New.log"}));
    EXPECT_EQ(readFile(dir / "Data.BIN"), "short");
    put("Empty", "");
    EXPECT_EQ(readFile(dir / "empty"), "");
    // Overwriting rewrites the start in place and keeps the rest.
    ASSERT_EQ(overwriteFile(dir / "DATA.bin", "SH"), kSuccess);
    EXPECT_EQ(readFile(dir / "Data.BIN"), "SHort");
    ASSERT_EQ(overwriteFile(dir / "Fresh.rec", "new"), kSuccess);
    EXPECT_EQ(readFile(dir / "Fresh.rec"), "new");
}

TEST_F(FsTest, ReadFailsForMissingFoldersAndOversizedFiles)
{
    put("big", std::string(1000, 'b'));
    EXPECT_EQ(readFile(dir / "missing"), std::nullopt);
    EXPECT_EQ(readFile(dir.path()), std::nullopt);
    EXPECT_EQ(readFile(dir / "big", 999), std::nullopt);
    EXPECT_EQ(readFile(dir / "big", 1000)->size(), 1000u);
    EXPECT_EQ(writeFile(dir / "nofolder/x", "x"), ENOENT);
    EXPECT_EQ(writeFile(dir.path(), "x"), EISDIR);
}

TEST_F(FsTest, ReadInPiecesHandsOverEveryByteInOrderOrFails)
{
    std::string big;
    for (int i = 0; i < 200000; ++i)
        big += static_cast<char>(i * 7 + i / 256);
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536}, std::size_t{65537}, big.size()}) {
        put("Piece.bin", std::string_view(big).substr(0, size));
        std::string joined;
        std::size_t largest = 0;
        EXPECT_TRUE(readFileInPieces(dir / "piece.BIN", SIZE_MAX, [&](std::string_view piece) {
            joined.append(piece);
            largest = std::max(largest, piece.size());
        })) << size;
        EXPECT_EQ(joined, std::string_view(big).substr(0, size)) << size;
        EXPECT_LE(largest, std::size_t{1} << 16);
    }
    // The failures of readFile: missing, a folder, larger than allowed.
    const auto fails = [&](const std::string& path, std::size_t maxBytes) {
        return !readFileInPieces(path, maxBytes, [](std::string_view) {});
    };
    EXPECT_TRUE(fails(dir / "missing", SIZE_MAX));
    EXPECT_TRUE(fails(dir.path(), SIZE_MAX));
    EXPECT_TRUE(fails(dir / "piece.bin", big.size() - 1));
    EXPECT_FALSE(fails(dir / "piece.bin", big.size()));
}

TEST_F(FsTest, ReadFileRangeGivesTheBytesAskedForUpToTheEnd)
{
    put("Pack.bin", "0123456789");
    const struct {
        std::uint64_t offset;
        std::size_t length;
        const char* expected;
    } cases[] = {{0, 4, "0123"}, {3, 4, "3456"}, {8, 10, "89"}, {10, 3, ""}, {20, 3, ""}, {5, 0, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(readFileRange(dir / "pack.BIN", c.offset, c.length), std::string(c.expected))
            << c.offset << "+" << c.length;
    EXPECT_EQ(readFileRange(dir / "missing", 0, 4), std::nullopt);
    EXPECT_EQ(readFileRange(dir.path(), 0, 4), std::nullopt);
}

TEST_F(FsTest, ReadFileInPiecesOfAGivenSizeThroughOneBuffer)
{
    std::string big;
    for (int i = 0; i < 150000; ++i)
        big += static_cast<char>(i * 13 + i / 256);
    constexpr std::size_t kPiece = 40000;
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece, big.size()}) {
        put("View.bin", std::string_view(big).substr(0, size));
        std::string seen;
        std::vector<std::size_t> pieces;
        const char* buffer = nullptr;
        bool oneBuffer = true;
        EXPECT_TRUE(readFileInPieces(
            dir / "view.BIN", SIZE_MAX,
            [&](std::string_view piece) {
                seen.append(piece);
                pieces.push_back(piece.size());
                oneBuffer = oneBuffer && (buffer == nullptr || buffer == piece.data());
                buffer = piece.data();
            },
            kPiece))
            << size;
        EXPECT_EQ(seen, std::string_view(big).substr(0, size)) << size;
        EXPECT_EQ(pieces.size(), (size + kPiece - 1) / kPiece) << size;
        for (const std::size_t piece : pieces)
            EXPECT_LE(piece, kPiece) << size;
        EXPECT_TRUE(oneBuffer) << size;
    }
    EXPECT_FALSE(readFileInPieces(
        dir / "view.bin", big.size() - 1, [](std::string_view) {}, kPiece));
    // Not a regular file: read as a stream (a pipe's bytes).
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(write(pipeEnds[1], "piped", 5), 5);
    close(pipeEnds[1]);
    std::string piped;
    EXPECT_TRUE(readFileInPieces(
        "/proc/self/fd/" + std::to_string(pipeEnds[0]), SIZE_MAX, [&](std::string_view bytes) { piped.append(bytes); },
        kPiece));
    close(pipeEnds[0]);
    EXPECT_EQ(piped, "piped");
}

TEST_F(FsTest, AFileCutShortWhileReadEndsAtItsNewEnd)
{
    // Another program truncates the file in place between two pieces: the reading ends
    // cleanly where the file now ends (never a fault on bytes that are gone).
    std::string big;
    for (int i = 0; i < 100000; ++i)
        big += static_cast<char>(i * 29 + i / 512);
    constexpr std::size_t kPiece = 16384;
    const struct {
        std::size_t cutTo;
        std::size_t expected;
    } cases[] = {{0, kPiece}, {kPiece / 2, kPiece}, {kPiece, kPiece}, {kPiece + 100, kPiece + 100}, {50000, 50000}};
    for (const auto& c : cases) {
        put("Cut.bin", big);
        const std::string path = dir / "Cut.bin";
        std::string seen;
        bool cut = false;
        EXPECT_TRUE(readFileInPieces(
            path, SIZE_MAX,
            [&](std::string_view piece) {
                seen.append(piece);
                if (!cut) {
                    cut = true;
                    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.cutTo)), 0);
                }
            },
            kPiece))
            << c.cutTo;
        EXPECT_EQ(seen.size(), c.expected) << c.cutTo;
        EXPECT_TRUE(seen == std::string_view(big).substr(0, c.expected)) << c.cutTo;
    }
}

TEST_F(FsTest, FileStateChangesWithContentLengthTimesAndIdentity)
{
    put("Lib.so", "abc");
    const auto first = fileState(dir / "lib.so");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size, 3);
    EXPECT_EQ(fileState(dir / "LIB.SO"), first);
    EXPECT_EQ(fileState(dir / "missing"), std::nullopt);

    ASSERT_EQ(setModificationTime(dir / "lib.so", 40000.0), kSuccess);  // same bytes, other time
    const auto retimed = fileState(dir / "lib.so");
    EXPECT_NE(retimed, first);
    put("Other.so", "abc");
    ASSERT_EQ(setModificationTime(dir / "other.so", 40000.0), kSuccess);
    ASSERT_EQ(removeFile(dir / "lib.so"), kSuccess);
    ASSERT_EQ(renameFile(dir / "other.so", dir / "Lib.so"), kSuccess);  // another file in its place
    const auto replaced = fileState(dir / "lib.so");
    ASSERT_TRUE(replaced.has_value());
    EXPECT_NE(replaced->inode, retimed->inode);
    EXPECT_NE(replaced, retimed);
}

enum class Op { Write, Append, Overwrite, Replace, Remove, CopyOnto };

class ReadOnlyTarget : public FsTest, public ::testing::WithParamInterface<Op> {};

TEST_P(ReadOnlyTarget, IsRefusedAndLeftUntouched)
{
    put("Locked.cfg", "keep me");
    put("other.cfg", "replacement");
    ASSERT_EQ(setReadOnly(dir / "locked.cfg", true), kSuccess);
    ASSERT_TRUE(isReadOnly(dir / "LOCKED.CFG"));

    int result = 0;
    switch (GetParam()) {
    case Op::Write:
        result = writeFile(dir / "locked.cfg", "new");
        break;
    case Op::Append:
        result = appendFile(dir / "locked.cfg", "new");
        break;
    case Op::Overwrite:
        result = overwriteFile(dir / "locked.cfg", "new");
        break;
    case Op::Replace:
        result = replaceFile(dir / "locked.cfg", "new");
        break;
    case Op::Remove:
        result = removeFile(dir / "locked.cfg");
        break;
    case Op::CopyOnto:
        result = copyFile(dir / "other.cfg", dir / "locked.cfg");
        break;
    }
    EXPECT_EQ(result, EACCES);
    EXPECT_EQ(readFile(dir / "Locked.cfg"), "keep me");
    EXPECT_TRUE(isReadOnly(dir / "Locked.cfg"));

    ASSERT_EQ(setReadOnly(dir / "locked.cfg", false), kSuccess);
    EXPECT_FALSE(isReadOnly(dir / "Locked.cfg"));
    EXPECT_EQ(removeFile(dir / "locked.cfg"), kSuccess);
    EXPECT_FALSE(exists(dir / "Locked.cfg"));
}

INSTANTIATE_TEST_SUITE_P(AllWrites, ReadOnlyTarget,
                         ::testing::Values(Op::Write, Op::Append, Op::Overwrite, Op::Replace, Op::Remove,
                                           Op::CopyOnto));

TEST_F(FsTest, ReadOnlyFileCanBeRenamed)
{
    put("a.cfg", "a");
    ASSERT_EQ(setReadOnly(dir / "a.cfg", true), kSuccess);
    EXPECT_EQ(renameFile(dir / "A.CFG", dir / "b.cfg"), kSuccess);
    EXPECT_TRUE(isReadOnly(dir / "b.cfg"));
    EXPECT_FALSE(isReadOnly(dir / "missing.cfg"));
}

TEST_F(FsTest, RemoveSucceedsWhenGoneAfterwards)
{
    put("Demo.DEM");
    EXPECT_EQ(removeFile(dir / "demo.dem"), kSuccess);
    EXPECT_FALSE(exists(dir / "demo.dem"));
    EXPECT_EQ(removeFile(dir / "demo.dem"), kSuccess);
    EXPECT_EQ(removeFile(dir / "nofolder/demo.dem"), kSuccess);
    folder("sub");
    EXPECT_EQ(removeFile(dir / "sub"), EISDIR);
    EXPECT_TRUE(isDirectory(dir / "sub"));
}

TEST_F(FsTest, MakeDirCreatesOneLevel)
{
    folder("Game");
    EXPECT_EQ(makeDir(dir / "game/NewDir/"), kSuccess);
    EXPECT_TRUE(isDirectory(dir / "Game/NewDir"));
    EXPECT_EQ(makeDir(dir / "GAME/newdir"), kSuccess);  // already there
    EXPECT_EQ(namesIn("Game"), std::vector<std::string>{"NewDir"});
    EXPECT_EQ(makeDir(dir / "game/a/b"), ENOENT);
    EXPECT_FALSE(exists(dir / "game/a"));
    put("Game/file");
    EXPECT_EQ(makeDir(dir / "game/file"), EEXIST);
    EXPECT_EQ(makeDir("/"), kSuccess);
}

TEST_F(FsTest, RenameNeverReplacesAnExistingTarget)
{
    put("OpenGL32.dll", "dll");
    put("opengl32.OLD", "old");
    EXPECT_EQ(renameFile(dir / "opengl32.dll", dir / "opengl32.old"), EEXIST);
    EXPECT_EQ(readFile(dir / "OpenGL32.dll"), "dll");
    EXPECT_EQ(readFile(dir / "opengl32.OLD"), "old");

    ASSERT_EQ(removeFile(dir / "opengl32.old"), kSuccess);
    EXPECT_EQ(renameFile(dir / "opengl32.dll", dir / "opengl32.old"), kSuccess);
    EXPECT_EQ(namesIn(""), std::vector<std::string>{"opengl32.old"});
    EXPECT_EQ(readFile(dir / "opengl32.old"), "dll");
    EXPECT_EQ(renameFile(dir / "missing", dir / "other"), ENOENT);
}

TEST_F(FsTest, RenameChangesCaseAndMovesBetweenFolders)
{
    put("demo.dem", "d");
    EXPECT_EQ(renameFile(dir / "demo.dem", dir / "Demo.DEM"), kSuccess);
    EXPECT_EQ(namesIn(""), std::vector<std::string>{"Demo.DEM"});
    EXPECT_EQ(renameFile(dir / "Demo.DEM", dir / "demo.dem"), kSuccess);
    EXPECT_EQ(namesIn(""), std::vector<std::string>{"demo.dem"});

    folder("Archive");
    EXPECT_EQ(renameFile(dir / "DEMO.dem", dir / "archive/Kept.dem"), kSuccess);
    EXPECT_EQ(namesIn("Archive"), std::vector<std::string>{"Kept.dem"});
    EXPECT_EQ(renameFile(dir / "archive", dir / "Moved"), kSuccess);
    EXPECT_TRUE(isRegularFile(dir / "moved/kept.dem"));
}

TEST_F(FsTest, CopyOverwritesAndKeepsTimeAndReadOnlyBit)
{
    const std::string bytes = allBytes();
    put("Source.bin", bytes);
    put("target.bin", "older and longer content");
    const double stamp = oleFromParts({2006, 8, 2, 14, 5, 9});
    ASSERT_EQ(setModificationTime(dir / "source.bin", stamp), kSuccess);

    EXPECT_EQ(copyFile(dir / "source.BIN", dir / "TARGET.bin"), kSuccess);
    EXPECT_EQ(readFile(dir / "target.bin"), bytes);
    EXPECT_DOUBLE_EQ(*modificationTime(dir / "target.bin"), stamp);
    EXPECT_FALSE(isReadOnly(dir / "target.bin"));

    ASSERT_EQ(setReadOnly(dir / "source.bin", true), kSuccess);
    EXPECT_EQ(copyFile(dir / "source.bin", dir / "Fresh.bin"), kSuccess);
    EXPECT_TRUE(isReadOnly(dir / "fresh.bin"));
    EXPECT_EQ(readFile(dir / "fresh.bin"), bytes);
    // No temporary files are left behind.
    EXPECT_EQ(namesIn(""), (std::vector<std::string>{"Fresh.bin", "Source.bin", "target.bin"}));
}

TEST_F(FsTest, FailedCopyLeavesTargetAndFolderAsTheyWere)
{
    put("target", "intact");
    put("source", "s");
    EXPECT_EQ(copyFile(dir / "missing", dir / "target"), ENOENT);
    EXPECT_EQ(readFile(dir / "target"), "intact");
    EXPECT_EQ(copyFile(dir / "source", dir / "nofolder/target"), ENOENT);
    EXPECT_EQ(copyFile(dir / "TARGET", dir / "target"), EINVAL);
    EXPECT_EQ(readFile(dir / "target"), "intact");
    EXPECT_EQ(copyFile(dir.path(), dir / "x"), EISDIR);
    EXPECT_EQ(namesIn(""), (std::vector<std::string>{"source", "target"}));
}

TEST_F(FsTest, ReplaceWritesANewFileOverTheOldAndKeepsItsModeAndLinks)
{
    put("Doc.plx", "old document, longer than the new one");
    ASSERT_EQ(chmod((dir / "Doc.plx").c_str(), 0640), 0);
    ASSERT_EQ(replaceFile(dir / "DOC.PLX", "new"), kSuccess);
    EXPECT_EQ(readFile(dir / "doc.plx"), "new");
    struct stat st;
    ASSERT_EQ(stat((dir / "Doc.plx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A link keeps pointing at the file, which gets the new bytes.
    folder("real");
    put("real/target.plx", "linked");
    ASSERT_EQ(symlink((dir / "real/target.plx").c_str(), (dir / "link.plx").c_str()), 0);
    ASSERT_EQ(replaceFile(dir / "link.plx", "through the link"), kSuccess);
    struct stat lst;
    ASSERT_EQ(lstat((dir / "link.plx").c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    EXPECT_EQ(readFile(dir / "real/target.plx"), "through the link");

    ASSERT_EQ(replaceFile(dir / "Fresh.plx", "created"), kSuccess);
    EXPECT_EQ(readFile(dir / "fresh.plx"), "created");
    EXPECT_EQ(replaceFile(dir / "real", "x"), EISDIR);
    EXPECT_EQ(replaceFile(dir / "nofolder/x.plx", "x"), ENOENT);
    // Nothing is left beside the files.
    EXPECT_EQ(namesIn(""), (std::vector<std::string>{"Doc.plx", "Fresh.plx", "link.plx", "real"}));
    EXPECT_EQ(namesIn("real"), (std::vector<std::string>{"target.plx"}));
}

// A save that was killed leaves its temporary file beside the document; the next save
// of that document removes it. Those of other files and of running processes stay.
TEST_F(FsTest, ReplaceRemovesWhatAKilledSaveOfTheSameFileLeft)
{
    // The id of a process that has ended, as a killed save's would be.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    int status = 0;
    ASSERT_EQ(waitpid(gone, &status, 0), gone);
    const std::string deadPid = std::to_string(gone);
    const std::string big(2 << 20, 'x');
    put("Doc.plx", "old");
    put(".Doc.plx.save." + deadPid + ".0", big);
    put(".Doc.plx.save." + deadPid + ".17", "cut");
    put(".Other.plx.save." + deadPid + ".0", "another document's");
    put(".Doc.plx.save.1.3", "a running process's");  // process 1 always runs
    put(".Doc.plx.save." + std::to_string(getpid()) + ".99", "this process's");
    put(".Doc.plx.save.x.1", "not a save's name");
    ASSERT_EQ(replaceFile(dir / "Doc.plx", "new"), kSuccess);
    EXPECT_EQ(readFile(dir / "Doc.plx"), "new");
    std::vector<std::string> left;
    for (const DirEntry& e : listFolder(dir.path(), "*"))
        left.push_back(e.name);
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{".Doc.plx.save.1.3", ".Doc.plx.save." + std::to_string(getpid()) + ".99",
                                      ".Doc.plx.save.x.1", ".Other.plx.save." + deadPid + ".0", "Doc.plx"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

TEST_F(FsTest, CopyToTheLongestLegalNameWorks)
{
    // The temporary copy must not borrow the target's name: a legal 250-byte name plus
    // a prefix and a suffix would pass the file system's limit on one name.
    const std::string longName = std::string(246, 'n') + ".dem";
    put("source", "fresh");
    EXPECT_EQ(copyFile(dir / "source", dir / longName), kSuccess);
    EXPECT_EQ(readFile(dir / longName), "fresh");
    put("source", "newer");
    EXPECT_EQ(copyFile(dir / "source", dir / longName), kSuccess);
    EXPECT_EQ(readFile(dir / longName), "newer");
    EXPECT_EQ(namesIn(""), (std::vector<std::string>{longName, "source"}));
}

TEST_F(FsTest, TryListFolderTellsAFailedListingFromAnEmptyFolder)
{
    folder("Empty");
    folder("Locked");
    put("Locked/a.dem");
    put("file.dem");
    ASSERT_EQ(::chmod((dir / "Locked").c_str(), 0), 0);
    std::optional<std::vector<DirEntry>> empty, missing, file, locked;
    {
        testing::BindingPermissions binding;
        ASSERT_TRUE(binding.active());
        empty = tryListFolder(dir / "empty", "*.dem");
        missing = tryListFolder(dir / "missing", "*.dem");
        file = tryListFolder(dir / "file.dem", "*.dem");
        locked = tryListFolder(dir / "locked", "*.dem");
    }
    ::chmod((dir / "Locked").c_str(), 0755);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(missing);
    EXPECT_FALSE(file);
    EXPECT_FALSE(locked);
    EXPECT_EQ(tryListFolder(dir / "locked", "*.dem")->size(), 1u);
}

TEST_F(FsTest, ModificationTimeRoundTrips)
{
    put("f");
    for (const DateParts& p :
         {DateParts{2006, 8, 2, 14, 5, 9}, DateParts{1999, 12, 31, 23, 59, 59}, DateParts{2024, 2, 29, 0, 0, 1}}) {
        const double ole = oleFromParts(p);
        ASSERT_EQ(setModificationTime(dir / "F", ole), kSuccess);
        EXPECT_DOUBLE_EQ(*modificationTime(dir / "f"), ole);
        EXPECT_DOUBLE_EQ(listFolder(dir.path(), "f").at(0).modified, ole);
    }
    EXPECT_EQ(modificationTime(dir / "none"), std::nullopt);
    EXPECT_EQ(setModificationTime(dir / "none", 1.0), ENOENT);
}

TEST_F(FsTest, ListFolderMatchesPatternsSortedIgnoringCase)
{
    for (const char* name : {"b.tga", "Zeta.pcx", "a.PCX", "c.txt", ".hidden.pcx", "alpha.Pcx", "noext"})
        put(name);
    folder("Sub.pcx");
    folder("maps");

    EXPECT_EQ(namesIn("", "*.pcx;*.TGA", ListKind::Files),
              (std::vector<std::string>{".hidden.pcx", "a.PCX", "alpha.Pcx", "b.tga", "Zeta.pcx"}));
    EXPECT_EQ(namesIn("", " *.PCX ; ", ListKind::Folders), std::vector<std::string>{"Sub.pcx"});
    EXPECT_EQ(namesIn("", "?.pcx", ListKind::Both), (std::vector<std::string>{"a.PCX"}));
    EXPECT_EQ(namesIn("", "*.*", ListKind::Files).size(), 7u);
    EXPECT_EQ(namesIn("", "", ListKind::Both).size(), 9u);
    EXPECT_EQ(namesIn("", "*", ListKind::Folders), (std::vector<std::string>{"maps", "Sub.pcx"}));
    EXPECT_TRUE(namesIn("missing").empty());

    const auto entries = listFolder(dir.path(), "c.txt");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, 1);
    EXPECT_FALSE(entries[0].isDirectory);
}

TEST(Wildcard, MatchesDesktopPatterns)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.dem", "demo1.DEM", true},
        {"*.dem", "demo1.dem.bak", false},
        {"d?mo*", "DEMO", true},
        {"d?mo*", "dmo", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*a*a*a", "aaaa", true},
        {"?", "", false},
        {"**x", "x", true},
        {"*.tga", ".tga", true},
        {"A.B", "a.b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(TemporaryFolder, FollowsTheEnvironment)
{
    struct Case {
        const char* tmpdir;
        const char* temp;
        const char* expected;
    };
    const Case cases[] = {
        {"/var/tmp/x", "/other", "/var/tmp/x/"},
        {"/var/tmp/x//", nullptr, "/var/tmp/x/"},
        {"", "/srv/temp", "/srv/temp/"},
        {nullptr, nullptr, "/tmp/"},
        {"/", nullptr, "/"},
    };
    const char* oldTmpdir = std::getenv("TMPDIR");
    const std::string saved = oldTmpdir ? oldTmpdir : "";
    for (const Case& c : cases) {
        c.tmpdir ? setenv("TMPDIR", c.tmpdir, 1) : unsetenv("TMPDIR");
        c.temp ? setenv("TEMP", c.temp, 1) : unsetenv("TEMP");
        EXPECT_EQ(temporaryFolder(), c.expected);
    }
    oldTmpdir ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR");
    unsetenv("TEMP");
}

TEST(ExecutablePath, NamesThisTestProgram)
{
    const std::string path = executablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_NE(path.find("platform_fs_test"), std::string::npos);
    EXPECT_TRUE(isRegularFile(path));
}

}  // namespace
}  // namespace platform
