// Drives the built dzip.exe as a child process in temporary folders, the way the
// launcher's batch files do: pack with -o, list with -l, unpack with -x.
#include "tests/tools/dzip/dzip_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <functional>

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
                                                                                      {"-l", "-x", "a.dz"},
                                                                                      {"-a", "a.dz"},
                                                                                      {"-d", "a.dz"},
                                                                                      {"-s"},
                                                                                      {"-s", "a.dz", "b", "c"},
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

namespace {

const fs::path kFixtures = DZIP_FIXTURES;

// One command line in a folder holding copies of the fixtures (match.dem, notes.txt,
// blob.bin with the times Dzip packed them at, and one.dz, two.dz, plain.dz).
struct CommandCase {
    const char* label;
    std::vector<std::string> args;
    int exitCode;
    std::function<void(const fs::path& dir)> prepare;
    std::function<void(const fs::path& dir, const RunResult& r)> check;
    const char* in = ".";  // the folder under dir it runs in
};

class DzipCommandLine : public ::testing::TestWithParam<CommandCase> {};

Bytes fx(const char* name) { return readFile(kFixtures / name); }

std::string listing(const fs::path& dir, const std::string& archive) { return runDzip({"-l", archive}, dir).out; }

TEST_P(DzipCommandLine, DoesWhatItSays)
{
    ::setenv("TZ", "UTC", 1);
    const CommandCase& c = GetParam();
    TempFolder work;
    const fs::path dir = work.path();
    const std::pair<const char*, const char*> timed[] = {{"match.dem", "2024-05-01 12:34:56"},
                                                         {"notes.txt", "2024-05-02 08:00:10"},
                                                         {"blob.bin", "2024-05-03 23:59:58"}};
    for (const auto& [name, when] : timed) {
        fs::copy_file(kFixtures / name, dir / name);
        std::tm t{};
        ::strptime(when, "%Y-%m-%d %H:%M:%S", &t);
        const timespec times[2] = {{::timegm(&t), 0}, {::timegm(&t), 0}};
        ::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0);
    }
    for (const char* name : {"one.dz", "two.dz", "plain.dz"}) {
        fs::copy_file(kFixtures / name, dir / name);
        fs::permissions(dir / name, fs::perms::owner_write, fs::perm_options::add);
    }
    if (c.prepare)
        c.prepare(dir);
    const RunResult r = runDzip(c.args, dir / c.in);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    c.check(dir, r);
    // No temporary file is ever left behind.
    for (const std::string& name : folderEntries(dir))
        EXPECT_FALSE(name.starts_with(".dzip-") || name.find(".dz.") != std::string::npos) << name;
}

const CommandCase kCommandCases[] = {
    {"PackIntoTheFirstFilesName",
     {"match.dem", "notes.txt"},
     0,
     {},
     [](const fs::path& d, const RunResult&) { EXPECT_TRUE(readFile(d / "match.dz") == fx("two.dz")); }},
    {"OptionsBeforeNames",
     {"-o", "out.dz", "match.dem"},
     0,
     {},
     [](const fs::path& d, const RunResult&) { EXPECT_TRUE(readFile(d / "out.dz") == fx("one.dz")); }},
    {"AddAppends",
     {"-a", "one.dz", "notes.txt"},
     0,
     {},
     [](const fs::path& d, const RunResult&) { EXPECT_TRUE(readFile(d / "one.dz") == fx("two.dz")); }},
    {"AddReplacesAMemberOfTheSameName",
     {"-a", "two.dz", "notes.txt"},
     0,
     [](const fs::path& d) {
         writeFile(d / "notes.txt", Bytes{'n', 'e', 'w'});
     },
     [](const fs::path& d, const RunResult&) {
         const RunResult s = runDzip({"-s", "two.dz", "notes.txt"}, d);
         EXPECT_EQ(s.out, "new");
         EXPECT_EQ(parseListing(listing(d, "two.dz")).names, (std::vector<std::string>{"match.dem", "notes.txt"}));
     }},
    {"DeleteAnyCase",
     {"-d", "two.dz", "NOTES.TXT"},
     0,
     {},
     [](const fs::path& d, const RunResult&) { EXPECT_TRUE(readFile(d / "two.dz") == fx("one.dz")); }},
    {"DeleteEveryMemberDeletesTheArchive",
     {"-d", "one.dz", "match.dem"},
     0,
     {},
     [](const fs::path& d, const RunResult&) { EXPECT_FALSE(fs::exists(d / "one.dz")); }},
    {"DeleteAMissingNameChangesNothing",
     {"-d", "-e", "two.dz", "nothing.txt", "notes.txt"},
     1,
     {},
     [](const fs::path& d, const RunResult&) { EXPECT_TRUE(readFile(d / "two.dz") == fx("two.dz")); }},
    {"UnpackSeveralArchives",
     {"-x", "one.dz", "plain.dz"},
     0,
     [](const fs::path& d) { fs::remove(d / "match.dem"), fs::remove(d / "blob.bin"); },
     [](const fs::path& d, const RunResult&) {
         EXPECT_TRUE(readFile(d / "match.dem") == fx("match.dem"));
         EXPECT_TRUE(readFile(d / "blob.bin") == fx("blob.bin"));
     }},
    {"UnpackStopsAtTheFirstErrorWithE",
     {"-x", "-e", "two.dz"},
     1,
     [](const fs::path& d) { fs::remove(d / "notes.txt"); },
     [](const fs::path& d, const RunResult&) { EXPECT_FALSE(fs::exists(d / "notes.txt")); }},
    {"UnpackGoesOnWithoutE",
     {"-x", "two.dz"},
     1,
     [](const fs::path& d) { fs::remove(d / "notes.txt"); },
     [](const fs::path& d, const RunResult&) { EXPECT_TRUE(readFile(d / "notes.txt") == fx("notes.txt")); }},
    {"ListSeveral",
     {"-l", "one.dz", "plain.dz"},
     0,
     {},
     [](const fs::path&, const RunResult& r) {
         const Bytes one = fx("one.list.txt");
         const Bytes plain = fx("plain.list.txt");
         EXPECT_EQ(r.out, std::string(one.begin(), one.end()) + std::string(plain.begin(), plain.end()));
     }},
    {"Verify",
     {"-v", "two.dz"},
     0,
     {},
     [](const fs::path&, const RunResult& r) {
         EXPECT_EQ(r.out, "two.dz created using v3.2\nchecking match.dem: ok\nchecking notes.txt: ok\n\n");
     }},
    {"VerifyFindsDamage",
     {"-v", "two.dz"},
     1,
     [](const fs::path& d) {
         Bytes b = readFile(d / "two.dz");
         b[3700] ^= 0x40;  // inside notes.txt's data
         writeFile(d / "two.dz", b);
     },
     [](const fs::path&, const RunResult& r) {
         EXPECT_NE(r.out.find("checking notes.txt: damaged"), std::string::npos);
     }},
    {"ShowTheFirstText",
     {"-s", "two.dz"},
     0,
     {},
     [](const fs::path&, const RunResult& r) { EXPECT_TRUE(Bytes(r.out.begin(), r.out.end()) == fx("notes.txt")); }},
    {"ShowANamedMember",
     {"-s", "two.dz", "Match.Dem"},
     0,
     {},
     [](const fs::path&, const RunResult& r) { EXPECT_TRUE(Bytes(r.out.begin(), r.out.end()) == fx("match.dem")); }},
    {"ShowWithoutAText", {"-s", "one.dz"}, 1, {}, [](const fs::path&, const RunResult& r) { EXPECT_EQ(r.out, ""); }},
    {"LevelZeroStores",
     {"-0", "notes.txt", "-o", "n.dz"},
     0,
     {},
     [](const fs::path& d, const RunResult&) {
         EXPECT_NE(listing(d, "n.dz").find("size: 278      packed: 278 "), std::string::npos) << listing(d, "n.dz");
     }},
    {"LevelNinePacks",
     {"-9", "notes.txt", "-o", "n.dz"},
     0,
     {},
     [](const fs::path& d, const RunResult&) {
         EXPECT_EQ(runDzip({"-s", "n.dz"}, d).out.size(), 278u);
     }},
    {"KeepPathsInside",
     {"-p", "./sub/../sub/a.txt", "-o", "p.dz"},
     0,
     [](const fs::path& d) { fs::create_directories(d / "sub"), writeFile(d / "sub" / "a.txt", Bytes{'a'}); },
     [](const fs::path& d, const RunResult&) {
         EXPECT_EQ(parseListing(listing(d, "p.dz")).names, std::vector<std::string>{"sub/a.txt"});
     }},
    {"PathsOutsideKeepTheirBareName",
     {"-p", "../out/b.txt", "-o", "p.dz"},
     0,
     [](const fs::path& d) {
         fs::create_directories(d / "out"), fs::create_directories(d / "here");
         writeFile(d / "out" / "b.txt", Bytes{'b'});
     },
     [](const fs::path& d, const RunResult&) {
         EXPECT_EQ(parseListing(listing(d, "here/p.dz")).names, std::vector<std::string>{"b.txt"});
     },
     "here"},
    {"DoubleDashEndsOptions",
     {"--", "-f.txt"},
     0,
     [](const fs::path& d) { writeFile(d / "-f.txt", Bytes{'x'}); },
     [](const fs::path& d, const RunResult&) { EXPECT_TRUE(fs::exists(d / "-f.dz")); }},
    {"OutputIsAnInput",
     {"match.dem", "notes.txt", "-o", "notes.txt"},
     1,
     {},
     [](const fs::path& d, const RunResult&) {
         EXPECT_TRUE(readFile(d / "notes.txt") == fx("notes.txt"));
         EXPECT_FALSE(fs::exists(d / "match.dz"));
     }},
    {"OutputIsAnInputThroughASymlink",
     {"match.dem", "-o", "link.dz"},
     1,
     [](const fs::path& d) { fs::create_symlink(d / "match.dem", d / "link.dz"); },
     [](const fs::path& d, const RunResult&) {
         EXPECT_TRUE(readFile(d / "match.dem") == fx("match.dem"));
         EXPECT_TRUE(fs::is_symlink(d / "link.dz"));
     }},
    {"OutputIsAnInputThroughAHardLink",
     {"hard.dem", "-o", "one.dz"},
     1,
     [](const fs::path& d) { fs::create_hard_link(d / "one.dz", d / "hard.dem"); },
     [](const fs::path& d, const RunResult&) { EXPECT_TRUE(readFile(d / "one.dz") == fx("one.dz")); }},
    {"AddingTheArchiveToItself",
     {"-a", "one.dz", "./one.dz"},
     1,
     {},
     [](const fs::path& d, const RunResult&) { EXPECT_TRUE(readFile(d / "one.dz") == fx("one.dz")); }},
    {"PackOverAnArchiveReplacesIt",
     {"notes.txt", "-o", "one.dz"},
     0,
     {},
     [](const fs::path& d, const RunResult&) {
         EXPECT_EQ(parseListing(listing(d, "one.dz")).names, std::vector<std::string>{"notes.txt"});
     }},
    {"PackOverAnotherFileNeedsF",
     {"match.dem", "-o", "blob.bin"},
     1,
     {},
     [](const fs::path& d, const RunResult&) { EXPECT_TRUE(readFile(d / "blob.bin") == fx("blob.bin")); }},
    {"PackOverAnotherFileWithF",
     {"-f", "match.dem", "-o", "blob.bin"},
     0,
     {},
     [](const fs::path& d, const RunResult&) { EXPECT_TRUE(readFile(d / "blob.bin") == fx("one.dz")); }},
    {"MissingFileWritesNothing",
     {"file.dem"},
     1,
     {},
     [](const fs::path& d, const RunResult&) { EXPECT_FALSE(fs::exists(d / "file.dz")); }},
    {"MissingFileIsSkippedWithoutE",
     {"match.dem", "gone.txt", "-o", "m.dz"},
     1,
     {},
     [](const fs::path& d, const RunResult&) { EXPECT_TRUE(readFile(d / "m.dz") == fx("one.dz")); }},
    {"MissingFileStopsWithE",
     {"-e", "gone.txt", "match.dem", "-o", "m.dz"},
     1,
     {},
     [](const fs::path& d, const RunResult&) { EXPECT_FALSE(fs::exists(d / "m.dz")); }},
    {"EmptyFile",
     {"empty.txt"},
     0,
     [](const fs::path& d) { writeFile(d / "empty.txt", {}); },
     [](const fs::path& d, const RunResult&) {
         const RunResult s = runDzip({"-s", "empty.dz"}, d);
         EXPECT_EQ(s.exitCode, 0) << s.err;
         EXPECT_EQ(s.out, "");
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, DzipCommandLine, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// A run killed half way (here by a file size limit, SIGXFSZ) leaves no temporary
// file and no partial archive or member: files get their names only when complete.
TEST(DzipAborted, LeavesNothingBehind)
{
    TempFolder work;
    const fs::path src = work.path() / "src";
    const fs::path out = work.path() / "out";
    fs::create_directories(src);
    fs::create_directories(out);
    writeFile(src / "big.bin", demoLikeBytes(3 << 20, 4));
    const RunResult pack = runDzip({"big.bin", "-o", "big.dz"}, src, 64 * 1024);
    EXPECT_NE(pack.exitCode, 0);
    EXPECT_EQ(folderEntries(src), std::vector<std::string>{"big.bin"});

    ASSERT_EQ(runDzip({"big.bin", "-o", "big.dz"}, src).exitCode, 0);
    const RunResult x = runDzip({"-x", (src / "big.dz").string()}, out, 64 * 1024);
    EXPECT_NE(x.exitCode, 0);
    EXPECT_TRUE(folderEntries(out).empty());
}

}  // namespace
