// Drives the built dzip.exe as a child process in temporary folders, the way the
// launcher's batch files do: pack with -o, list with -l, unpack with -x.
#include "tests/tools/dzip/dzip_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace dztest;

namespace {

class DzipCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        src_ = root_.path() / "src";
        out_ = root_.path() / "out";
        fs::create_directories(src_);
        fs::create_directories(out_);
    }

    // Packs one file from src_ into src_/name.dz and returns the archive's path.
    fs::path pack(const std::string& file, const Bytes& content)
    {
        writeFile(src_ / file, content);
        const fs::path archive = src_ / (file + ".dz");
        const RunResult r = runDzip({file, "-o", archive.string()}, src_);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return archive;
    }

    TempFolder root_;
    fs::path src_;
    fs::path out_;
};

struct RoundTripCase {
    const char* label;
    const char* file;
    std::size_t size;
};

class DzipRoundTrip : public DzipCli, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(DzipRoundTrip, PackListUnpackGivesTheSameBytes)
{
    const RoundTripCase& c = GetParam();
    const Bytes content = demoLikeBytes(c.size, 7);
    const fs::path archive = pack(c.file, content);

    const RunResult list = runDzip({"-l", archive.string()}, src_);
    EXPECT_EQ(list.exitCode, 0) << list.err;
    const ParsedListing parsed = parseListing(list.out);
    EXPECT_TRUE(parsed.valid) << list.out;
    EXPECT_FALSE(parsed.malformedLine) << list.out;
    EXPECT_EQ(parsed.names, std::vector<std::string>{c.file});

    const RunResult x = runDzip({"-x", archive.string()}, out_);
    EXPECT_EQ(x.exitCode, 0) << x.err;
    EXPECT_EQ(folderEntries(out_), std::vector<std::string>{c.file});
    EXPECT_TRUE(readFile(out_ / c.file) == content);
}

INSTANTIATE_TEST_SUITE_P(Files, DzipRoundTrip,
                         ::testing::Values(RoundTripCase{"demo", "duel1.dem", 300'000},
                                           RoundTripCase{"empty", "empty.dem", 0},
                                           RoundTripCase{"oneByte", "tiny.txt", 1},
                                           RoundTripCase{"large", "marathon.dem", 24 * 1024 * 1024 + 13}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DzipCli, ListingKeepsPackedColumnForShortAndLongNames)
{
    // Names around and far beyond the 32-character name field, in mixed case.
    const std::vector<std::string> names = {
        "a.dem",           std::string(27, 'b') + ".dem", std::string(28, 'c') + ".dem", std::string(29, 'd') + ".dem",
        "Readme File.TXT", std::string(240, 'e') + ".dem"};
    std::vector<std::string> args;
    for (std::size_t i = 0; i < names.size(); ++i) {
        writeFile(src_ / names[i], demoLikeBytes(1000 + i, static_cast<std::uint32_t>(i)));
        args.push_back(names[i]);
    }
    args.insert(args.end(), {"-o", "many.dz"});
    ASSERT_EQ(runDzip(args, src_).exitCode, 0);

    const RunResult list = runDzip({"-l", "many.dz"}, src_);
    const ParsedListing parsed = parseListing(list.out);
    ASSERT_TRUE(parsed.valid) << list.out;
    EXPECT_FALSE(parsed.malformedLine) << list.out;
    std::vector<std::string> expected;
    for (std::string n : names) {
        std::transform(n.begin(), n.end(), n.begin(), [](unsigned char ch) { return std::tolower(ch); });
        expected.push_back(n);
    }
    EXPECT_EQ(parsed.names, expected);
    EXPECT_TRUE(list.out.ends_with("\n\n")) << "the listing ends with an empty line";

    ASSERT_EQ(runDzip({"-x", (src_ / "many.dz").string()}, out_).exitCode, 0);
    for (const std::string& n : names)
        EXPECT_TRUE(readFile(out_ / n) == readFile(src_ / n)) << n;
}

TEST_F(DzipCli, AnythingButAnArchiveListsAsNotValid)
{
    writeFile(src_ / "notes.txt", Bytes{'h', 'e', 'l', 'l', 'o', '\r', '\n'});
    writeFile(src_ / "zero.dz", {});
    Bytes archive = buildArchive({{"x.dem", demoLikeBytes(500, 1)}});
    archive[0] = 'Q';
    writeFile(src_ / "badmagic.dz", archive);
    fs::create_directories(src_ / "folder.dz");

    for (const std::string name : {"notes.txt", "zero.dz", "badmagic.dz", "missing.dz", "folder.dz"}) {
        const RunResult r = runDzip({"-l", name}, src_);
        EXPECT_NE(r.exitCode, 0) << name;
        EXPECT_EQ(r.out, name + " is not a valid dz file\n");
        EXPECT_FALSE(parseListing(r.out).valid) << name;
        EXPECT_FALSE(r.err.empty()) << name;

        const RunResult x = runDzip({"-x", (src_ / name).string()}, out_);
        EXPECT_NE(x.exitCode, 0) << name;
        EXPECT_TRUE(folderEntries(out_).empty()) << name;
    }
}

TEST_F(DzipCli, UnpackSkipsMemberNamesThatLeaveTheFolder)
{
    const fs::path work = out_ / "work";
    fs::create_directories(work);
    const Bytes good = demoLikeBytes(2000, 3);
    const Bytes evil = demoLikeBytes(100, 4);
    writeFile(root_.path() / "hostile.dz", buildArchive({{"../evil.dem", evil},
                                                         {"sub/evil.dem", evil},
                                                         {"..\\evil.dem", evil},
                                                         {"", evil},
                                                         {"..", evil},
                                                         {"/tmp/evil.dem", evil},
                                                         {"good.dem", good}}));

    const RunResult x = runDzip({"-x", (root_.path() / "hostile.dz").string()}, work);
    EXPECT_NE(x.exitCode, 0);
    EXPECT_EQ(folderEntries(work), std::vector<std::string>{"good.dem"});
    EXPECT_TRUE(readFile(work / "good.dem") == good);
    EXPECT_EQ(folderEntries(out_), std::vector<std::string>{"work"});
    EXPECT_FALSE(fs::exists("/tmp/evil.dem") && readFile("/tmp/evil.dem") == evil);
    for (const char* bad : {"../evil.dem", "sub/evil.dem", "..\\evil.dem", "\"\"", "\"..\""})
        EXPECT_NE(x.err.find(bad), std::string::npos) << "no report of " << bad << " in: " << x.err;

    // The listing does not hand such names to a reader at all.
    const RunResult list = runDzip({"-l", (root_.path() / "hostile.dz").string()}, work);
    EXPECT_NE(list.exitCode, 0);
    EXPECT_FALSE(parseListing(list.out).valid);
}

TEST_F(DzipCli, CorruptMemberIsReportedAndLeavesNoFile)
{
    const Bytes good = demoLikeBytes(5000, 5);
    const Bytes before = {'o', 'l', 'd'};
    writeFile(out_ / "bad.dem", before);
    writeFile(root_.path() / "crc.dz", buildArchive({{"bad.dem", demoLikeBytes(5000, 6)}, {"good.dem", good}},
                                                    [](std::vector<dz::Member>& m) { m[0].crc32 ^= 1; }));

    const RunResult x = runDzip({"-x", (root_.path() / "crc.dz").string()}, out_);
    EXPECT_NE(x.exitCode, 0);
    EXPECT_NE(x.err.find("bad.dem: CRC mismatch"), std::string::npos) << x.err;
    EXPECT_EQ(folderEntries(out_), (std::vector<std::string>{"bad.dem", "good.dem"})) << "no temporary file left";
    EXPECT_TRUE(readFile(out_ / "bad.dem") == before) << "an existing file is not replaced by bad data";
    EXPECT_TRUE(readFile(out_ / "good.dem") == good);
}

TEST_F(DzipCli, DamagedPackedDataLeavesNoFile)
{
    Bytes archive = buildArchive({{"d.dem", demoLikeBytes(20000, 8)}});
    archive[archive.size() / 2] ^= 0x5A;
    writeFile(root_.path() / "damaged.dz", archive);

    const RunResult x = runDzip({"-x", (root_.path() / "damaged.dz").string()}, out_);
    EXPECT_NE(x.exitCode, 0);
    EXPECT_NE(x.err.find("not extracted"), std::string::npos) << x.err;
    EXPECT_TRUE(folderEntries(out_).empty());
}

TEST_F(DzipCli, EveryTruncatedArchiveIsRefused)
{
    const Bytes archive = buildArchive({{"a.dem", demoLikeBytes(300, 9)}, {"b.txt", Bytes(200, 'z')}});
    for (std::size_t n = 0; n < archive.size(); ++n) {
        writeFile(root_.path() / "cut.dz", Bytes(archive.begin(), archive.begin() + static_cast<long>(n)));
        const RunResult list = runDzip({"-l", (root_.path() / "cut.dz").string()}, out_);
        ASSERT_FALSE(parseListing(list.out).valid) << "prefix of " << n << " bytes: " << list.out;
        ASSERT_NE(list.exitCode, 0);
        const RunResult x = runDzip({"-x", (root_.path() / "cut.dz").string()}, out_);
        ASSERT_NE(x.exitCode, 0);
        ASSERT_TRUE(folderEntries(out_).empty()) << "prefix of " << n << " bytes";
    }
}

TEST_F(DzipCli, LyingSizesAreRefusedWithoutUnpacking)
{
    using Tweak = std::function<void(std::vector<dz::Member>&)>;
    const std::vector<std::pair<const char*, Tweak>> lies = {
        {"huge original", [](auto& m) { m[0].originalSize = ~0ull; }},
        {"packed past end", [](auto& m) { m[0].packedSize += 1; }},
        {"packed short", [](auto& m) { m[0].packedSize -= 1; }},
        {"original short", [](auto& m) { m[0].originalSize -= 1; }},
        {"original long", [](auto& m) { m[0].originalSize += 1; }},
    };
    for (const auto& [label, tweak] : lies) {
        writeFile(root_.path() / "lie.dz", buildArchive({{"lie.dem", demoLikeBytes(4000, 10)}}, tweak));
        const RunResult x = runDzip({"-x", (root_.path() / "lie.dz").string()}, out_);
        EXPECT_NE(x.exitCode, 0) << label;
        EXPECT_TRUE(folderEntries(out_).empty()) << label << ": " << x.err;
    }
}

TEST_F(DzipCli, FailedPackLeavesTheOldArchiveAlone)
{
    const fs::path archive = pack("keep.dem", demoLikeBytes(3000, 11));
    const Bytes before = readFile(archive);

    const RunResult missing = runDzip({"missing.dem", "-o", archive.string()}, src_);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("missing.dem"), std::string::npos) << missing.err;
    EXPECT_TRUE(readFile(archive) == before);
    EXPECT_EQ(folderEntries(src_), (std::vector<std::string>{"keep.dem", "keep.dem.dz"})) << "no temporary left";

    const RunResult noFolder = runDzip({"keep.dem", "-o", (src_ / "nowhere" / "x.dz").string()}, src_);
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_FALSE(noFolder.err.empty());
}

TEST_F(DzipCli, PackRefusesNamesTheListingCannotCarry)
{
    writeFile(src_ / "a:b.dem", {1, 2, 3});
    writeFile(src_ / "line\nbreak.dem", {1, 2, 3});
    writeFile(src_ / "Twice.dem", {1});
    fs::create_directories(src_ / "sub");
    writeFile(src_ / "sub" / "twice.dem", {2});

    for (const std::vector<std::string>& inputs : std::vector<std::vector<std::string>>{
             {"a:b.dem"}, {"line\nbreak.dem"}, {"Twice.dem", "./twice.dem"}, {"sub"}}) {
        std::vector<std::string> args = inputs;
        args.insert(args.end(), {"-o", "out.dz"});
        const RunResult r = runDzip(args, src_);
        EXPECT_EQ(r.exitCode, 1) << inputs[0];
        EXPECT_FALSE(fs::exists(src_ / "out.dz")) << inputs[0];
    }
}

TEST_F(DzipCli, BadCommandLinesAreUsageErrors)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{},
                                                                                      {"-l"},
                                                                                      {"-x"},
                                                                                      {"-l", "a.dz", "b.dz"},
                                                                                      {"file.dem"},
                                                                                      {"-o", "a.dz"},
                                                                                      {"f.dem", "-o"},
                                                                                      {"f.dem", "-q", "-o", "a.dz"}}) {
        const RunResult r = runDzip(args, src_);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("usage: dzip"), std::string::npos);
        EXPECT_TRUE(folderEntries(src_).empty());
    }
}

}  // namespace
