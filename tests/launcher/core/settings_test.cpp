// The settings record: its 1000 bytes, loading, saving and the value cycles.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/core/settings.h"
#include "platform/byte_stream.h"
#include "tests/launcher/core/core_fixture.h"

namespace ost {
namespace {

using namespace std::chrono_literals;

// Fills a full record with random bytes from a fixed seed, so the same seed always gives the same
// record, then sets the last two bytes to version 200 as a little-endian 16-bit value so that
// loading accepts it.
std::string RandomRecord(unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(kSettingsRecordSize, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random() & 0xFF);
    bytes[998] = static_cast<char>(200);  // FormatVersion 200
    // Byte 999 is the high byte of the version, zero for 200.
    bytes[999] = 0;
    return bytes;
}

TEST(SettingsRecord, EveryByteSurvivesDecodeAndEncode)
{
    // Random bytes also land in padding and reserved fields, so any byte that decoding drops or
    // changes would make the re-encoded record differ.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::string bytes = RandomRecord(seed);
        EXPECT_EQ(EncodeSettings(DecodeSettings(bytes)), bytes) << "seed " << seed;
    }
}

TEST(SettingsRecord, FieldsSitAtTheirOffsetsLittleEndian)
{
    LauncherSettings s;
    s.Marker = 1;
    // 0x0102 makes the byte order visible: the low byte 0x02 must come first, at offset 10.
    s.Renderer = 0x0102;
    s.GammaStep = -3;
    s.ConnectType = 2;
    s.PlayerName.assign("Teh Play3r");
    s.HideReadOnlyNotes = -1;
    s.LastUpdateSuccess = 38931.5;  // 2006-08-02 12:00
    s.NewVersionAvailable = -1;
    s.FormatVersion = 200;
    const std::string bytes = EncodeSettings(s);
    ASSERT_EQ(bytes.size(), 1000u);
    platform::ByteReader r(bytes);
    EXPECT_EQ(r.i16(), 1);
    r.seek(10);
    EXPECT_EQ(r.u8(), 0x02);
    EXPECT_EQ(r.u8(), 0x01);
    r.seek(16);
    EXPECT_EQ(r.i16(), -3);
    r.seek(24);
    EXPECT_EQ(r.i16(), 2);
    // The name takes fifteen bytes at offset 50, padded with spaces; the 162 bytes after it, up to
    // offset 227, must stay zero.
    EXPECT_EQ(bytes.substr(50, 15), "Teh Play3r     ");
    EXPECT_EQ(bytes.substr(65, 162), std::string(162, '\0'));
    r.seek(227);
    EXPECT_EQ(r.i16(), -1);
    r.seek(237);
    // Offset 237 holds an 8-byte double that must read back exactly.
    EXPECT_EQ(r.f64(), 38931.5);
    r.seek(253);
    EXPECT_EQ(r.i16(), -1);
    r.seek(998);
    EXPECT_EQ(r.i16(), 200);
    // ok() stays true only if no read ran past the 1000 bytes.
    EXPECT_TRUE(r.ok());
}

TEST(SettingsRecord, PlayerNameIsPaddedOrCutToFifteen)
{
    LauncherSettings s;
    s.PlayerName.assign("ExactlyFifteen!");
    EXPECT_EQ(s.PlayerName.view(), "ExactlyFifteen!");
    // A sixteen-character name is cut to fifteen, and a shorter one is padded with spaces.
    s.PlayerName.assign("ExactlyFifteen!X");
    EXPECT_EQ(s.PlayerName.view(), "ExactlyFifteen!");
    s.PlayerName.assign("ab");
    EXPECT_EQ(s.PlayerName.view(), "ab             ");
}

TEST(SettingsRecord, ShortBufferReadsAsZeros)
{
    // The first two bytes give Marker 5 and the third lands in the first byte of Reserved1;
    // everything past the three bytes reads as zero, so FormatVersion is 0.
    const LauncherSettings s = DecodeSettings(std::string("\x05\x00\xff", 3));
    EXPECT_EQ(s.Marker, 5);
    EXPECT_EQ(s.Reserved1.bytes[0], '\xff');
    EXPECT_EQ(s.FormatVersion, 0);
}

TEST(OptionCycles, WrapAndClamp)
{
    struct Case {
        std::int16_t value, maximum, expected;
    };
    // Values above the maximum wrap to 0 and values below zero go to the maximum, even -32768;
    // values within range stay. For example Resolution 7 becomes 0 and ConnectType -1 becomes 2.
    for (const Case c :
         {Case{7, option_max::Resolution, 0}, Case{-1, option_max::ConnectType, 2}, Case{4, option_max::Resolution, 4},
          Case{0, option_max::Memory, 0}, Case{-32768, option_max::FieldOfVision, 3}, Case{2, option_max::Renderer, 0}})
        EXPECT_EQ(NormaliseOption(c.value, c.maximum), c.expected) << c.value << " max " << c.maximum;

    LauncherSettings s;
    s.Resolution = 7;
    // NormaliseOptionField writes the result back into the field as well as returning it.
    EXPECT_EQ(NormaliseOptionField(s.Resolution, option_max::Resolution), 0);
    EXPECT_EQ(s.Resolution, 0);
    // Gamma is clamped instead of wrapped: 25 becomes 20, -3 becomes 0, and 13 stays 13.
    for (const auto& [stored, shown] : {std::pair<std::int16_t, std::int16_t>{25, 20}, {-3, 0}, {13, 13}}) {
        s.GammaStep = stored;
        EXPECT_EQ(ClampGammaStep(s.GammaStep), shown);
        EXPECT_EQ(s.GammaStep, shown);
    }
}

class SettingsFile : public testing::CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        // The game folder is the scratch root, so the record is expected at ostrand/settings.rec
        // under it.
        SetGameFolder(root);
        platform::makeDir(root + "/ostrand");
        path = root + "/ostrand/settings.rec";
    }
    std::string path;
};

TEST_F(SettingsFile, DefaultsWithoutAFileAndNoMessage)
{
    // Setting Renderer to 1 first shows that loading without a file resets the record to defaults
    // instead of keeping earlier values.
    settings.Renderer = 1;
    EXPECT_FALSE(SettingsFileExists());
    LoadSettings(settings, dialogs);
    EXPECT_TRUE(dialogs.boxes.empty());
    // The defaults are all zero bytes except the three fields marked below.
    std::string expected(1000, '\0');
    expected[16] = 10;                            // GammaStep
    expected.replace(50, 15, "Teh Play3r     ");  // PlayerName
    expected[998] = static_cast<char>(200);       // FormatVersion
    EXPECT_EQ(EncodeSettings(settings), expected);
}

TEST_F(SettingsFile, SaveThenLoadIsByteForByte)
{
    const std::string bytes = RandomRecord(42);
    settings = DecodeSettings(bytes);
    // The random record carries version 200, so saving and loading must keep every byte.
    SaveSettings(settings);
    EXPECT_EQ(Read(path), bytes);
    settings = LauncherSettings{};
    LoadSettings(settings, dialogs);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(EncodeSettings(settings), bytes);
}

TEST_F(SettingsFile, ANameThatWouldBreakItsConsoleLineIsCleanedOnLoad)
{
    std::string bytes = RandomRecord(3);
    // The stored name holds a quote, CR LF and zero bytes; loading removes them and pads the rest
    // with spaces.
    bytes.replace(50, 15, std::string("Ab\"c\r\nd\0e\0\0\0\0\0\0", 15));
    Write(path, bytes);
    LoadSettings(settings, dialogs);
    EXPECT_EQ(settings.PlayerName.view(), std::string_view("Abcde          ", 15));
    // CleanPlayerName on its own removes the same characters but does not pad.
    EXPECT_EQ(CleanPlayerName(std::string("x\"\0\r\ny", 6)), "xy");

    // A never-assigned name (zeros) is left alone.
    bytes.replace(50, 15, std::string(15, '\0'));
    Write(path, bytes);
    LoadSettings(settings, dialogs);
    EXPECT_EQ(settings.PlayerName.view(), std::string_view(std::string(15, '\0')));
}

TEST_F(SettingsFile, WrongFormatVersionResetsAfterTheOutOfDateBoxAndIsWrittenBack)
{
    std::string bytes = RandomRecord(7);
    // 199 in the low byte gives version 199, which is not the current 200.
    bytes[998] = static_cast<char>(199);
    Write(path, bytes);
    LoadSettings(settings, dialogs);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Updating To New Format - Resetting To Defaults");
    EXPECT_EQ(dialogs.boxes[0].text,
              "The Varnel Launcher settings are in an out-of-date format for a previous version. \\n\\n Resetting "
              "to defaults.");
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::OkCancel);
    EXPECT_EQ(settings.FormatVersion, 200);
    EXPECT_EQ(settings.GammaStep, 10);
    EXPECT_EQ(Read(path), bytes);  // the bad file stays until the next save
    SaveSettings(settings);
    // Only this save replaces the old file with the reset record.
    EXPECT_EQ(Read(path), EncodeSettings(settings));
}

TEST_F(SettingsFile, ZeroLengthFileIsAnOutOfDateFormat)
{
    // An empty file gets the out-of-date box, not the unable-to-load box.
    Write(path, "");
    LoadSettings(settings, dialogs);
    ASSERT_EQ(dialogs.titles(), std::vector<std::string>{"Updating To New Format - Resetting To Defaults"});
    EXPECT_EQ(settings.FormatVersion, 200);
}

TEST_F(SettingsFile, LongerFileReadsItsFirstRecordAndSavingRewritesOnlyThat)
{
    const std::string bytes = RandomRecord(3);
    // The 500 extra bytes after the first 1000 are ignored on load and must still be there after
    // the save.
    Write(path, bytes + std::string(500, 'x'));
    LoadSettings(settings, dialogs);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(EncodeSettings(settings), bytes);
    // Saving writes record 1 in place; the file is never cut short on the way.
    settings.Renderer = 1;
    SaveSettings(settings);
    EXPECT_EQ(Read(path), EncodeSettings(settings) + std::string(500, 'x'));
}

// Something other than a regular file where the record should be: refused without
// waiting on it (a FIFO with no writer, a device that never ends), the run log says why,
// the unable-to-load box, defaults; a save afterwards does not wait on it either.
struct NotARecordCase {
    // The name is used for the generated test's name and in the failure message; make builds
    // something other than a file at the record's path.
    const char* name;
    std::function<void(const std::string& path)> make;
};

// Derives from SettingsFile so that each case gets the fixture's folders and the record path.
class NotARecord : public SettingsFile, public ::testing::WithParamInterface<NotARecordCase> {};

TEST_P(NotARecord, ResetsAfterTheUnableToLoadBoxWithoutWaiting)
{
    GetParam().make(path);
    // Registering the run log first lets the test look up the reason line in the log afterwards.
    RegisterProject(dialogs, root, root + "/ostrand", true, "SV");
    settings.Renderer = 1;
    // Run aside with a bound, so that a wait that never ends fails the test instead of
    // holding it; a writer that opens the FIFO afterwards releases such a wait.
    auto load = std::async(std::launch::async, [this] {
        LoadSettings(settings, dialogs);
        SaveSettings(settings);
    });
    // Ten seconds is the bound on the load and the save together.
    const bool ended = load.wait_for(10s) == std::future_status::ready;
    if (!ended) {
        // Opening the FIFO read-write and non-blocking acts as the writer that releases a blocked
        // open, so the worker can finish before the test reports the failure.
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
    }
    // The worker uses the fixture's settings and dialogs, so it must have finished before the test
    // returns.
    load.wait();
    ASSERT_TRUE(ended) << "the load or the save waited on " << GetParam().name;
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Unable To Load Settings - Resetting To Defaults");
    EXPECT_EQ(dialogs.boxes[0].text,
              "An error occurred attempting to read the Varnel Launcher settings. \\n\\n Resetting to defaults.");
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::OkCancel);
    // Renderer back at 0 shows the defaults replaced the earlier value of 1.
    EXPECT_EQ(settings.Renderer, 0);
    EXPECT_EQ(settings.FormatVersion, 200);
    const auto lines = testing::LogLines(Read(RunLogPath()));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Settings not read: not a regular file."), lines.end())
        << Read(RunLogPath());
}

// The three cases are a folder, a FIFO with no writer, and a symbolic link to /dev/zero, which
// never reaches end of file.
INSTANTIATE_TEST_SUITE_P(
    Table, NotARecord,
    ::testing::Values(
        NotARecordCase{"Folder", [](const std::string& p) { ASSERT_EQ(platform::makeDir(p), platform::kSuccess); }},
        NotARecordCase{"FifoWithoutWriter", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        NotARecordCase{"EndlessDevice", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFile, SaveFailureIsSilentAndKeepsTheRecordInMemory)
{
    const std::string old = RandomRecord(5);
    Write(path, old);
    // The read-only file makes the save fail: the file keeps the old bytes, the record in memory
    // is unchanged and no box is shown.
    platform::setReadOnly(path, true);
    settings = DecodeSettings(RandomRecord(6));
    const std::string before = EncodeSettings(settings);
    SaveSettings(settings);
    EXPECT_EQ(Read(path), old);
    EXPECT_EQ(EncodeSettings(settings), before);
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
}  // namespace ost
