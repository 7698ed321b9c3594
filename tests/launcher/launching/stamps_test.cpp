// Stamp files: the 224-byte record, when a demo counts as already packed, and writing.
#include <gtest/gtest.h>

#include <functional>

#include "launcher/core/paths.h"
#include "launcher/launching/stamps.h"
#include "platform/fs.h"
#include "tests/platform/temp_folder.h"

namespace ost {
namespace {

TEST(StampRecord, LayoutIsTwoHundredZeroBytesThenTimesAndSizesLittleEndian)
{
    // 2 August 2006, 12:00 is 38931.5 days after 30 December 1899.
    const std::string bytes = EncodeStamp({38931.5, 1.0, 1386496, -2});
    ASSERT_EQ(bytes.size(), 224u);
    EXPECT_EQ(bytes.substr(0, 200), std::string(200, '\0'));
    EXPECT_EQ(bytes.substr(200, 8), std::string("\x00\x00\x00\x00\x70\x02\xE3\x40", 8));
    EXPECT_EQ(bytes.substr(208, 8), std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8));
    EXPECT_EQ(bytes.substr(216, 4), std::string("\x00\x28\x15\x00", 4));
    EXPECT_EQ(bytes.substr(220, 4), std::string("\xFE\xFF\xFF\xFF", 4));
}

TEST(StampRecord, DecodesWhatItEncodesAndRefusesAShortRecord)
{
    const StampRecord stamp{38931.25, 38932.75, 1234, 567};
    EXPECT_EQ(DecodeStamp(EncodeStamp(stamp)), stamp);
    EXPECT_EQ(DecodeStamp(EncodeStamp(stamp) + "more"), stamp);  // only the first record counts
    EXPECT_EQ(DecodeStamp(EncodeStamp(stamp).substr(0, 223)), std::nullopt);
}

TEST(StampRecord, StampIsNamedAfterTheDemoWithoutItsExtension)
{
    EXPECT_EQ(StampPath("/q/id1/Duel.Final.DEM", "/q/ostrand/stamps/dz"), "/q/ostrand/stamps/dz/duel.final.stmp");
    EXPECT_EQ(StampPath("ostrand.exe", "/q/ostrand/stamps/"), "/q/ostrand/stamps/ostrand.stmp");
}

class Stamps : public ::testing::Test {
public:  // the table's changes reach into the fixture
    void SetUp() override
    {
        ASSERT_EQ(platform::makeDir(temp / "dz"), platform::kSuccess);
        Write(demo, "a demo recording");
        Write(archive, "its archive");
        platform::setModificationTime(demo, kMonday);
        platform::setModificationTime(archive, kMonday + 0.25);
    }
    void Write(const std::string& path, const std::string& bytes)
    {
        ASSERT_EQ(platform::writeFile(path, bytes), platform::kSuccess);
    }
    bool Current() { return IsStampCurrent(demo, archive, stamps); }

    static constexpr double kMonday = 45292.5;  // 1 January 2024, noon
    platform::testing::TempFolder temp;
    const std::string demo = temp / "Duel.dem";
    const std::string archive = temp / "duel.dz";
    const std::string stamps = temp / "dz";
    const std::string stampFile = StampPath(demo, stamps);
};

TEST_F(Stamps, WrittenStampHoldsBothFilesTimesAndSizes)
{
    ASSERT_TRUE(WriteStamp(demo, archive, stamps));
    const auto bytes = platform::readFile(stampFile);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(DecodeStamp(*bytes), (StampRecord{kMonday, kMonday + 0.25, 16, 11}));
    EXPECT_TRUE(Current());
}

TEST_F(Stamps, NoStampIsWrittenWhenEitherFileIsMissing)
{
    EXPECT_FALSE(WriteStamp(demo, temp / "missing.dz", stamps));
    EXPECT_FALSE(WriteStamp(temp / "missing.dem", archive, stamps));
    EXPECT_FALSE(platform::exists(stampFile));
    EXPECT_FALSE(platform::exists(StampPath("missing.dem", stamps)));
}

TEST_F(Stamps, TheLaunchersOwnStampDescribesTheProgramTwice)
{
    // Start-up names the program relative to the working folder, the game folder.
    const std::string before = platform::currentDirectory();
    ASSERT_EQ(platform::changeDirectory(temp.path()), platform::kSuccess);
    Write(temp / "ostrand.exe", std::string(600, 'x'));
    platform::setModificationTime(temp / "ostrand.exe", kMonday);
    EXPECT_TRUE(WriteStamp("ostrand.exe", "ostrand.exe", stamps));
    platform::changeDirectory(before);
    const auto bytes = platform::readFile(temp / "dz/ostrand.stmp");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(DecodeStamp(*bytes), (StampRecord{kMonday, kMonday, 600, 600}));
}

struct CurrentCase {
    const char* name;
    std::function<void(Stamps&)> change;  // applied after the stamp was written
    bool current;
};

class StampCurrency : public Stamps, public ::testing::WithParamInterface<CurrentCase> {};

TEST_P(StampCurrency, PackingIsSkippedOnlyForAnUnchangedPair)
{
    ASSERT_TRUE(WriteStamp(demo, archive, stamps));
    GetParam().change(*this);
    EXPECT_EQ(Current(), GetParam().current);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StampCurrency,
    ::testing::Values(
        CurrentCase{"Unchanged", [](Stamps&) {}, true},
        CurrentCase{"StampDeleted", [](Stamps& t) { platform::removeFile(t.stampFile); }, false},
        CurrentCase{"ArchiveDeleted", [](Stamps& t) { platform::removeFile(t.archive); }, false},
        CurrentCase{"DemoDeletedLeavesNothingToPack", [](Stamps& t) { platform::removeFile(t.demo); }, true},
        CurrentCase{"DemoTouched",
                    [](Stamps& t) { platform::setModificationTime(t.demo, Stamps::kMonday + 1.0 / 86400); }, false},
        CurrentCase{"ArchiveTouched", [](Stamps& t) { platform::setModificationTime(t.archive, Stamps::kMonday + 1); },
                    false},
        CurrentCase{"DemoRewrittenAtTheSameTime",
                    [](Stamps& t) {
                        t.Write(t.demo, "a longer demo recording");
                        platform::setModificationTime(t.demo, Stamps::kMonday);
                    },
                    false},
        CurrentCase{"ShortStamp",
                    [](Stamps& t) { t.Write(t.stampFile, platform::readFile(t.stampFile)->substr(0, 100)); }, false},
        CurrentCase{"StampWithTrailingBytes",
                    [](Stamps& t) { t.Write(t.stampFile, *platform::readFile(t.stampFile) + "junk"); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Stamps, EmptyFilesAreNeverCurrent)
{
    Write(demo, "");
    Write(archive, "");
    ASSERT_TRUE(WriteStamp(demo, archive, stamps));
    EXPECT_FALSE(Current());
}

}  // namespace
}  // namespace ost
