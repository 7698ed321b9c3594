// File operations on real files: results are -1 or an errno value, never an exception.
#include <gtest/gtest.h>

#include <cerrno>
#include <regex>

#include "launcher/core/fileops.h"
#include "launcher/core/paths.h"
#include "launcher/core/text.h"
#include "platform/clock.h"
#include "tests/launcher/core/core_fixture.h"

namespace ost {
namespace {

// Each test gets CoreFixture's temporary root, with TMPDIR pointed at root/tmp.
class FileOps : public testing::CoreFixture {};

TEST_F(FileOps, StringToFileOnAReadOnlyFileReturnsTheDeleteErrorAndLeavesItAlone)
{
    const std::string path = root + "/config.cfg";
    Write(path, "bind x jump");
    ASSERT_TRUE(SetReadOnly(path));
    EXPECT_TRUE(IsReadOnly(path));
    // Replacing a read-only file fails with EACCES and leaves its text as it was, and removing it
    // gives the same error. AppendLineToFile's result is not checked, so only the unchanged text
    // shows that nothing was appended.
    EXPECT_EQ(StringToFile("new", path), EACCES);
    EXPECT_EQ(Read(path), "bind x jump");
    EXPECT_EQ(KillFileWithoutErrorIfNotExistTermOnFailureAbs(path), EACCES);
    AppendLineToFile(path, "more");
    EXPECT_EQ(Read(path), "bind x jump");
    // Once the attributes are cleared, the same write succeeds.
    ASSERT_TRUE(ClearAttributes(path));
    EXPECT_FALSE(IsReadOnly(path));
    EXPECT_EQ(StringToFile("new", path), kSuccess);
    EXPECT_EQ(Read(path), "new");
}

TEST_F(FileOps, StringToFileWritesBytesWithoutALineEnd)
{
    const std::string path = root + "/bytes.bin";
    // The five bytes include a NUL, a high byte and CR LF; the length is given so the string does
    // not stop at the NUL.
    const std::string bytes("a\0\xff\r\n", 5);
    EXPECT_EQ(StringToFile(bytes, path), kSuccess);
    EXPECT_EQ(StringFromFile(path), bytes);
    // A missing file reads as an empty string rather than as an error.
    EXPECT_EQ(StringFromFile(root + "/missing"), "");
    EXPECT_EQ(StringFromFile(root), "");  // a folder reads as nothing
}

TEST_F(FileOps, RenameNeverReplacesAnExistingFile)
{
    Write(root + "/opengl32.dll", "dll");
    Write(root + "/opengl32.old", "old");
    // The call returns EEXIST and leaves both files untouched, so the target is checked before
    // anything moves.
    EXPECT_EQ(RenameFile(root + "/opengl32.dll", root + "/opengl32.old"), EEXIST);
    EXPECT_EQ(Read(root + "/opengl32.old"), "old");
    EXPECT_EQ(Read(root + "/opengl32.dll"), "dll");
    EXPECT_EQ(RenameFile(root + "/missing", root + "/other"), ENOENT);
    EXPECT_EQ(RenameFile(root + "/opengl32.dll", root + "/renamed.dll"), kSuccess);
    EXPECT_EQ(Read(root + "/renamed.dll"), "dll");
}

TEST_F(FileOps, CopyOverwritesButNotAReadOnlyTarget)
{
    Write(root + "/a", "new");
    Write(root + "/b", "old");
    EXPECT_EQ(CopyFileReturnErrorCodeOnFailure(root + "/a", root + "/b"), kSuccess);
    EXPECT_EQ(Read(root + "/b"), "new");
    Write(root + "/c", "kept");
    SetReadOnly(root + "/c");
    // A read-only target is refused with EACCES, while the ordinary target above was replaced. A
    // missing source and a target folder that does not exist both give ENOENT.
    EXPECT_EQ(CopyFileReturnErrorCodeOnFailure(root + "/a", root + "/c"), EACCES);
    EXPECT_EQ(Read(root + "/c"), "kept");
    EXPECT_EQ(CopyFileReturnErrorCodeOnFailure(root + "/missing", root + "/d"), ENOENT);
    EXPECT_EQ(CopyFileReturnErrorCodeOnFailure(root + "/a", root + "/no/such/folder/d"), ENOENT);
}

TEST_F(FileOps, KillAndMakeDirReportTheStateAfterwards)
{
    // Removing a file that is not there counts as success, because the result reports whether the
    // file is gone afterwards.
    EXPECT_EQ(KillFileWithoutErrorIfNotExistTermOnFailureAbs(root + "/never"), kSuccess);
    Write(root + "/f", "x");
    EXPECT_EQ(KillFileWithoutErrorIfNotExistTermOnFailureAbs(root + "/F"), kSuccess);  // found whatever its case
    // The name written as f is gone, so the removal reached that file.
    EXPECT_FALSE(DetectIfAFileExistsTrueFalseAbs(root + "/f"));
    // A trailing slash is accepted, and a folder that already exists counts as success.
    EXPECT_EQ(MakeDirIfDoesNotExistReturnErrorCodeAbs(root + "/d/"), kSuccess);
    EXPECT_EQ(MakeDirIfDoesNotExistReturnErrorCodeAbs(root + "/d"), kSuccess);
    EXPECT_EQ(MakeDirIfDoesNotExistReturnErrorCodeAbs(root + "/x/y"), ENOENT);  // one level only
    EXPECT_TRUE(DetectIfAFileExistsTrueFalseAbs(root + "/D"));
    EXPECT_TRUE(DetectIfAFileExistsTrueFalseAbs("/"));
}

TEST_F(FileOps, AppendLineToFileEndsEveryLineInCrLf)
{
    const std::string path = root + "/log.txt";
    AppendLineToFile(path, "one");
    AppendLineToFile(path, "");
    AppendLineToFile(path, "two");
    EXPECT_EQ(Read(path), "one\r\n\r\ntwo\r\n");
}

TEST_F(FileOps, CopyFilesBetweenFoldersSkipsMissingNames)
{
    platform::makeDir(root + "/from");
    platform::makeDir(root + "/to");
    Write(root + "/from/config.cfg", "c");
    Write(root + "/from/boost.cfg", "b");
    Write(root + "/to/boost.cfg", "old");
    CopyFilesBetweenFolders(root + "/from", root + "/to/", {"config.cfg", "autoexec.cfg", "boost.cfg"});
    EXPECT_EQ(Read(root + "/to/config.cfg"), "c");
    EXPECT_EQ(Read(root + "/to/boost.cfg"), "b");
    EXPECT_FALSE(platform::exists(root + "/to/autoexec.cfg"));
}

TEST_F(FileOps, UniqueFileNameCountsBeforeTheExtension)
{
    const std::string base = LowerText(root);
    EXPECT_EQ(UniqueFileName(root + "/demo.dem"), base + "/demo.dem");
    Write(root + "/demo.dem", "1");
    Write(root + "/demo1.dem", "2");
    // With demo.dem and demo1.dem taken, counting goes on to 2, placed before the extension. The
    // result is built on the lower-cased folder name.
    EXPECT_EQ(UniqueFileName(root + "/demo.dem"), base + "/demo2.dem");
    // A name without an extension gets its number at the end.
    Write(root + "/readme", "r");
    EXPECT_EQ(UniqueFileName(root + "/readme"), base + "/readme1");
}

TEST_F(FileOps, UniqueTempFileNameIsEightDigitsInTheTemporaryFolder)
{
    // The fixture points TMPDIR at root/tmp, so the name must fall there. The name is only chosen;
    // no file is made.
    const std::string name = UniqueTempFileName(".tmp");
    EXPECT_TRUE(std::regex_match(name, std::regex(root + "/tmp/[0-9]{8}\\.tmp"))) << name;
    EXPECT_FALSE(platform::exists(name));
    EXPECT_NE(name, "/tmp/00000000.tmp");
}

TEST_F(FileOps, FileSignatureIsDateCrcAndLength)
{
    const std::string path = root + "/dep.so";
    Write(path, "123456789");
    platform::DateParts when;
    when.year = 2006, when.month = 8, when.day = 2, when.hour = 14, when.minute = 5, when.second = 9;
    ASSERT_EQ(platform::setModificationTime(path, platform::oleFromParts(when)), platform::kSuccess);
    // The signature is the modification date as eight digits, a dash, the CRC in upper-case hex, a
    // colon, a space and the byte length, here 9 for the nine bytes written.
    EXPECT_EQ(FileSignature(path), "20060802-6F91: 9");
    EXPECT_EQ(Crc16OfFile(path), 0x6F91);
    Write(path, "A");
    // Writing the file changed its modification time, so the time is set again before the second
    // signature is compared.
    platform::setModificationTime(path, platform::oleFromParts(when));
    EXPECT_EQ(FileSignature(path), "20060802-5C0A: 1");
    EXPECT_EQ(FileSignature(root + "/missing"), "");
}

TEST_F(FileOps, CrcOfAFileIsTheCrcOfItsWholeText)
{
    std::string bytes;
    for (int i = 0; i < 600000; ++i)
        bytes += static_cast<char>((i * 131) ^ (i >> 9));
    // Around the sizes in which files are read, and a file that cannot be read whole.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{2}, std::size_t{300}, std::size_t{65536}, std::size_t{65536 + 17},
          std::size_t{140000}, std::size_t{262144}, std::size_t{262144 + 1}, bytes.size()}) {
        // Each size gets its own file, holding the pattern's first size bytes.
        const std::string path = root + "/lib" + std::to_string(size);
        Write(path, bytes.substr(0, size));
        EXPECT_EQ(Crc16OfFile(path), Crc16OfText(bytes.substr(0, size))) << size;
    }
    // A folder is compared with the CRC of what StringFromFile gives for it, which reads as empty
    // text. A missing file gives 0xFFFF.
    EXPECT_EQ(Crc16OfFile(root), Crc16OfText(StringFromFile(root)));
    EXPECT_EQ(Crc16OfFile(root + "/missing"), 0xFFFF);
}

TEST_F(FileOps, CrcOfAFileWithoutLeadingZerosIsShortened)
{
    // Find a short text whose CRC has a leading zero digit, to see it dropped.
    std::string text;
    // Tries x0, x1, x2 and so on until a CRC below 0x1000, one with fewer than four hex digits,
    // turns up.
    for (int i = 0; i < 100000; ++i) {
        text = "x" + std::to_string(i);
        if (Crc16OfText(text) < 0x1000)
            break;
    }
    ASSERT_LT(Crc16OfText(text), 0x1000);
    const std::string path = root + "/f";
    Write(path, text);
    const std::string signature = FileSignature(path);
    char expected[8];
    // %X prints no leading zeros, so a CRC of 0xABC becomes "-ABC:". The eight-byte buffer holds
    // the dash, at most three digits, the colon and the terminator.
    std::snprintf(expected, sizeof expected, "-%X:", Crc16OfText(text));
    EXPECT_NE(signature.find(expected), std::string::npos) << signature;
    EXPECT_EQ(signature.find("-0"), std::string::npos) << signature;
}

TEST_F(FileOps, RunProgramAndWaitLetsEventsRunUntilTheProgramEnds)
{
    const std::string out = root + "/out.log";
    int exitCode = 0;
    // The shell waits, writes a line and its working folder to the output file, then exits with 3.
    // The call returns kSuccess for a program that ran, and passes the program's own exit code out
    // through exitCode.
    EXPECT_EQ(
        RunProgramAndWait(dialogs, {"/bin/sh", "-c", "sleep 0.2; echo listed; pwd; exit 3"}, root, out, &exitCode),
        kSuccess);
    EXPECT_EQ(exitCode, 3);
    EXPECT_EQ(Read(out), "listed\n" + root + "\n");
    // The scripted dialogs count each time the wait lets events run, so more than two shows that
    // events ran during the wait.
    EXPECT_GT(dialogs.eventsProcessed, 2);
    // 0.2 s in passes of a few milliseconds: the loop sleeps rather than spins.
    EXPECT_LT(dialogs.eventsProcessed, 1000);
}

TEST_F(FileOps, RunProgramAndWaitReportsAProgramThatCannotStart)
{
    int exitCode = 0;
    const int result = RunProgramAndWait(dialogs, {root + "/no-such-program"}, root, "", &exitCode);
    EXPECT_NE(result, kSuccess);
    // A program that cannot start leaves exitCode at -1, and the call returns a positive error
    // value instead of kSuccess.
    EXPECT_EQ(exitCode, -1);
    EXPECT_GT(result, 0);
}

}  // namespace
}  // namespace ost
