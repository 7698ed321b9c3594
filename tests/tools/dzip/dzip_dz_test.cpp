// The dz archive format against archives written by Dzip 3.2 (tests/tools/dzip/fixtures):
// reading, listing and unpacking them, the demo encoding, and hostile archives.
#include "tests/tools/dzip/dzip_test_support.h"
#include "tools/dzip/archive_format.h"
#include "tools/dzip/archive_member.h"
#include "tools/dzip/demo_decoder.h"
#include "tools/dzip/demo_encoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>

using namespace dztest;

namespace {

// Every fixture path resolves against this folder, which the build supplies through the
// DZIP_FIXTURES macro.
const fs::path kFixtures = DZIP_FIXTURES;

Bytes fixture(const std::string& name) { return readFile(kFixtures / name); }

// Writes v little-endian, lowest byte first, into b[at] to b[at+3], so `at + 3` must lie inside b.
// For example, v = 0x10000 at offset 4 writes 00 00 01 00 into bytes 4 to 7, the same order the
// archive reader expects for the header and directory fields patched below.
void setU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The demo encoding inside one.dz: its member's zlib stream inflated.
Bytes dzipEncodingOfMatch()
{
    // The member's data starts right after the 12-byte header. The header's directory offset sits
    // at byte 4 and its entry count at byte 8, and both are patched at those offsets in the tests
    // below.
    const Bytes one = fixture("one.dz");
    // The buffer is sized to the inflated size the directory records for this member, the same
    // 15809 that PackedArchivesUnpackAndMatchDzipsLayout expects from the packer. Resizing to n
    // afterwards keeps only what uncompress actually wrote.
    Bytes encoded(15809);
    uLongf n = encoded.size();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be used in a
    // function that returns a value. A failure is reported, and whatever was inflated is still
    // returned.
    EXPECT_EQ(uncompress(encoded.data(), &n, one.data() + 12, 3618), Z_OK);
    encoded.resize(n);
    return encoded;
}

// An archive held in memory around members made by packMember.
Bytes buildDz(std::vector<dz::PackedMember> members)
{
    // Members are taken by value so each entry's offset can be filled in here. Each offset is the
    // header size plus the bytes of the members laid down before it. With a 12-byte header and
    // members of 10 and 20 bytes, the offsets are 12 and 22 and the directory lands at 42.
    Bytes data;
    std::vector<dz::DzEntry> entries;
    for (dz::PackedMember& m : members) {
        m.entry.offset = static_cast<std::uint32_t>(dz::kDzHeaderSize + data.size());
        data.insert(data.end(), m.data.begin(), m.data.end());
        entries.push_back(m.entry);
    }
    // The header is written last, because it needs the directory offset, and that offset is only
    // known once all member data is counted.
    Bytes out = dz::encodeDzHeader(static_cast<std::uint32_t>(dz::kDzHeaderSize + data.size()),
                                   static_cast<std::uint32_t>(entries.size()));
    out.insert(out.end(), data.begin(), data.end());
    const Bytes dir = dz::encodeDzDirectory(entries);
    out.insert(out.end(), dir.begin(), dir.end());
    return out;
}

// A folder entry carries no data. Its sizes stay at their defaults, and only its offset is set
// later, by buildDz.
dz::PackedMember folderEntry(const std::string& name)
{
    dz::PackedMember m;
    m.entry.name = name;
    m.entry.type = dz::MemberType::Folder;
    return m;
}

dz::PackedMember fileEntry(const std::string& name, const std::string& text)
{
    const Bytes b(text.begin(), text.end());
    // The data is packed under a fixed plain name, and the entry's name is replaced afterwards.
    // This lets tests give entries names that are not usable paths, while the packed bytes stay
    // those of an ordinary text file.
    dz::PackedMember m = dz::packMember("plain.txt", b, 0);
    m.entry.name = name;
    return m;
}

// Unpacks a packed member through a minimal archive around it.
dz::UnpackResult roundTrip(const std::string& name, const Bytes& file)
{
    // A failed parse is returned as a failed UnpackResult carrying the parse error, so callers
    // check a single result for both steps.
    const Bytes archive = buildDz({dz::packMember(name, file, 0)});
    const dz::DzParse parsed = dz::parseDzArchive(archive);
    if (!parsed.ok)
        return {false, {}, parsed.error};
    return dz::unpackMember(archive, parsed.archive.entries.at(0));
}

// members lists the names in directory order, and times holds the expected modification time of
// each member at the same index. The two vectors must have equal length.
struct FixtureCase {
    const char* archive;
    std::vector<std::string> members;
    std::vector<std::time_t> times;
};

class DzFixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(DzFixtures, UnpackGivesTheOriginals)
{
    const FixtureCase& c = GetParam();
    const Bytes archive = fixture(c.archive);
    const dz::DzParse parsed = dz::parseDzArchive(archive);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.archive.major, 3);
    EXPECT_EQ(parsed.archive.minor, 2);
    // ASSERT here because the loop below indexes the parsed entries by the expected member list.
    ASSERT_EQ(parsed.archive.entries.size(), c.members.size());
    for (std::size_t i = 0; i < c.members.size(); ++i) {
        const dz::DzEntry& e = parsed.archive.entries[i];
        EXPECT_EQ(e.name, c.members[i]);
        const dz::UnpackResult u = dz::unpackMember(archive, e);
        ASSERT_TRUE(u.ok) << e.name << ": " << u.error;
        // Each member is compared with the loose fixture file of the same name, which holds the
        // original that Dzip packed.
        EXPECT_TRUE(u.data == fixture(c.members[i])) << e.name;
    }
}

TEST_P(DzFixtures, ListingIsDzipsOwnAndReadsAsTheLauncherReadsIt)
{
    const FixtureCase& c = GetParam();
    TempFolder work;
    // The copy is made so dzip is run in a scratch folder on the bare archive name, keeping the
    // fixtures' own path off the command line.
    fs::copy_file(kFixtures / c.archive, work.path() / c.archive);
    const RunResult r = runDzip({"-l", c.archive}, work.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The expected listing file is the archive name with ".dz" replaced. For "two.dz", find
    // returns 3, and the three characters from there become ".list.txt", giving "two.list.txt".
    const Bytes expected = fixture(std::string(c.archive).replace(std::string(c.archive).find(".dz"), 3, ".list.txt"));
    EXPECT_EQ(r.out, std::string(expected.begin(), expected.end()));
    // Besides matching byte for byte, the listing must parse with the same reader the support code
    // uses for the launcher's view, yielding exactly the member names.
    const ParsedListing parsed = parseListing(r.out);
    EXPECT_TRUE(parsed.valid);
    EXPECT_FALSE(parsed.malformedLine);
    EXPECT_EQ(parsed.names, c.members);
}

TEST_P(DzFixtures, UnpackingRecreatesFilesWithTheirTimes)
{
    const FixtureCase& c = GetParam();
    ::setenv("TZ", "UTC", 1);  // the archive keeps local times; these were made in UTC
    TempFolder work;
    const RunResult r = runDzip({"-x", (kFixtures / c.archive).string()}, work.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The count check shows unpacking created the members and nothing besides them.
    EXPECT_EQ(folderEntries(work.path()).size(), c.members.size());
    for (std::size_t i = 0; i < c.members.size(); ++i) {
        EXPECT_TRUE(readFile(work.path() / c.members[i]) == fixture(c.members[i])) << c.members[i];
        struct stat st {};
        ASSERT_EQ(::stat((work.path() / c.members[i]).c_str(), &st), 0);
        // Modification times must match to the second. This relies on TZ having been set to UTC
        // above, before dzip ran.
        EXPECT_EQ(st.st_mtime, c.times[i]) << c.members[i];
    }
}

// The name generator cuts each archive name at its first dot ("one.dz" becomes "one"), because
// gtest accepts only letters, digits and underscores in parameter names.
INSTANTIATE_TEST_SUITE_P(Dzip32, DzFixtures,
                         ::testing::Values(FixtureCase{"one.dz", {"match.dem"}, {1714566896}},
                                           FixtureCase{"two.dz", {"match.dem", "notes.txt"}, {1714566896, 1714636810}},
                                           FixtureCase{"plain.dz", {"blob.bin"}, {1714780798}}),
                         [](const auto& info) {
                             std::string n = info.param.archive;
                             return n.substr(0, n.find('.'));
                         });

TEST(DemoEncoding, IsDzipsEncodingOfTheFixture)
{
    // The encoder's output must equal Dzip's own encoding byte for byte, not merely decode back to
    // the same demo.
    const std::optional<Bytes> encoded = dz::demo::encodeDemo(fixture("match.dem"));
    ASSERT_TRUE(encoded.has_value());
    EXPECT_TRUE(*encoded == dzipEncodingOfMatch());
}

TEST(DemoEncoding, PackedArchivesUnpackAndMatchDzipsLayout)
{
    ::setenv("TZ", "UTC", 1);
    TempFolder work;
    for (const char* name : {"match.dem", "notes.txt", "blob.bin"})
        fs::copy_file(kFixtures / name, work.path() / name);
    // Three files are packed into one archive. The checks below expect the demo, the text and the
    // binary blob to get three different member types.
    const RunResult pack = runDzip({"match.dem", "notes.txt", "blob.bin", "-o", "mine.dz"}, work.path());
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    const Bytes archive = readFile(work.path() / "mine.dz");
    const dz::DzParse parsed = dz::parseDzArchive(archive);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    ASSERT_EQ(parsed.archive.entries.size(), 3u);
    EXPECT_EQ(parsed.archive.entries[0].type, dz::MemberType::Demo);
    // 15809 is the same inflated size that Dzip recorded for this demo in one.dz.
    EXPECT_EQ(parsed.archive.entries[0].inflatedSize, 15809u);
    EXPECT_EQ(parsed.archive.entries[1].type, dz::MemberType::Ordinary);
    EXPECT_EQ(parsed.archive.entries[2].type, dz::MemberType::Stored);
    // The directory sits right after the last member's data.
    const dz::DzEntry& last = parsed.archive.entries.back();
    // Reads the directory offset from header bytes 4 to 6 as a 24-bit little-endian value; `<<`
    // binds tighter than `|`, so each byte is shifted before being combined. Byte 7 is left out,
    // which holds only for archives under 16 MiB like this one.
    EXPECT_EQ(archive[4] | archive[5] << 8 | archive[6] << 16, static_cast<int>(last.offset + last.packedSize));

    TempFolder out;
    // Unpacking goes into a separate empty folder, so the comparison below reads only what -x
    // produced.
    const RunResult x = runDzip({"-x", (work.path() / "mine.dz").string()}, out.path());
    ASSERT_EQ(x.exitCode, 0) << x.err;
    for (const char* name : {"match.dem", "notes.txt", "blob.bin"})
        EXPECT_TRUE(readFile(out.path() / name) == fixture(name)) << name;
}

// Damage that the encoder cannot carry: the blocks from the damage on are kept as
// they are, the blocks before it stay encoded, and the demo comes back whole.
TEST(DemoEncoding, DemosWithUnparsableMessagesArePackedWhole)
{
    const Bytes match = fixture("match.dem");
    // Block 0 starts after the CD line "-1\n" at offset 3; its messages after 16 bytes.
    const std::size_t firstMessage = 3 + 16;
    struct Case {
        const char* label;
        std::function<void(Bytes&)> damage;
        // inFirstBlock marks damage that lies in block 0. For those cases, nothing before the
        // damage can be encoded, so the raw tail must begin at block 0's header, offset 3.
        bool inFirstBlock = false;
    };
    const std::vector<Case> cases = {
        {"unknown message code", [&](Bytes& d) { d[d.size() / 2] = 0x2e; }},
        {"block length past the end", [&](Bytes& d) { setU32(d, 3, 0x7fffff00u); }, true},
        {"cut inside a block", [&](Bytes& d) { d.resize(d.size() - 7); }},
        {"unknown protocol",
         [&](Bytes& d) {
             // Searches from the first message onward for the five given bytes. The explicit count
             // 5 is needed because the literal holds zero bytes, and without a count the search
             // would stop at the first of them.
             const std::size_t info = std::string(d.begin(), d.end()).find("\x0b\x0f\0\0\0", firstMessage, 5);
             ASSERT_NE(info, std::string::npos);
             d[info + 1] = 0x10;
         },
         true},
        {"no CD line", [&](Bytes& d) { d[0] = 'x'; }},
        {"random bytes", [&](Bytes& d) { d = demoLikeBytes(40000, 7); }},
    };
    for (const Case& c : cases) {
        Bytes demo = match;
        c.damage(demo);
        // keptFrom receives the demo offset from which the encoder copies the bytes as they are.
        // It is only examined when encodeDemo returns a value.
        std::size_t keptFrom = 0;
        // The encoder may also give up entirely, as may happen for the random-bytes and no-CD-line
        // cases. Then only the round trip below is checked, and it must still give back the exact
        // demo.
        if (dz::demo::encodeDemo(demo, &keptFrom)) {
            // Kept as it is from the damaged block on; the blocks before it stay encoded.
            if (c.inFirstBlock)
                EXPECT_EQ(keptFrom, 3u) << c.label;
            else
                EXPECT_GT(keptFrom, firstMessage) << c.label;
            // Strictly less than the size, so some raw tail really was kept after the damage.
            EXPECT_LT(keptFrom, demo.size()) << c.label;
        }
        // Whatever the encoder did, packing and unpacking through an archive must return the
        // damaged demo unchanged.
        const dz::UnpackResult u = roundTrip("damaged.dem", demo);
        ASSERT_TRUE(u.ok) << c.label << ": " << u.error;
        EXPECT_TRUE(u.data == demo) << c.label;
    }
}

// A demo of the FitzQuake protocol (666): wide model and frame numbers, entities past
// 255 and past 1023, transparency, the extended client data. Every block is encoded.
TEST(DemoEncoding, FitzQuakeDemoIsEncodedThroughout)
{
    // u16 writes the low byte first, and u32 writes its low half and then its high half, so both
    // are little-endian.
    auto u16 = [](Bytes& b, int v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](Bytes& b, std::uint32_t v) {
        u16(b, static_cast<int>(v & 0xffff));
        u16(b, static_cast<int>(v >> 16));
    };
    Bytes demo = {'-', '1', '\n'};
    // Each block gets a 16-byte header before its messages: the messages' length, a zero, the
    // given yaw and another zero, each as 32 bits. This is the same layout the 16-byte offset in
    // the damage test assumes.
    auto block = [&](const Bytes& messages, std::uint32_t yaw) {
        u32(demo, static_cast<std::uint32_t>(messages.size()));
        u32(demo, 0);
        u32(demo, yaw);
        u32(demo, 0);
        demo.insert(demo.end(), messages.begin(), messages.end());
    };
    block({11, 0x9a, 0x02, 0, 0, 8, 0, 'm', 'a', 'p', 0, 'x', 0, 0, 0}, 0);
    Bytes baselines = {42};
    u16(baselines, 300);
    baselines.push_back(1);  // wide model
    u16(baselines, 300);
    baselines.insert(baselines.end(), {0, 0, 0, 10, 0, 0, 20, 0, 0, 30, 0, 0});
    baselines.push_back(22);
    u16(baselines, 5);
    baselines.insert(baselines.end(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    baselines.push_back(42);
    u16(baselines, 2000);
    baselines.push_back(6);  // wide frame, transparency
    baselines.push_back(2);
    u16(baselines, 500);
    baselines.insert(baselines.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128});
    block(baselines, 0);
    // Forty frame blocks whose values vary with k, so the encoder sees changing data across
    // blocks. From k = 21 on, the fifth 32-bit mask value also carries 0x10.
    for (int k = 0; k < 40; ++k) {
        Bytes m = {7};
        u32(m, 0x3f800000u + static_cast<std::uint32_t>(k) * 1000u);
        m.push_back(15);
        u16(m, 0x0200 | 0x0400 | 0x4000 | 0x8000);  // items, on ground, weapon, more
        m.push_back(0x01);                          // wide weapon model
        u32(m, 0x4001u | (k > 20 ? 0x10u : 0u));
        m.push_back(static_cast<std::uint8_t>(k));  // weapon model, low byte
        u16(m, 100 - k);
        m.insert(m.end(), {25, static_cast<std::uint8_t>(50 - k), 0, 0, 0, 1});
        m.push_back(1);  // weapon model, high byte
        m.insert(m.end(), {0x84, 5});
        u16(m, 16 * k);
        m.insert(m.end(), {0x83, 0xc4, 0x05});
        u16(m, 300);
        m.push_back(44);
        u16(m, 10 + 3 * k);
        m.insert(m.end(), {static_cast<std::uint8_t>(200 - k), 1});
        m.insert(m.end(), {0xc9, 0xc0, 0x02});
        u16(m, 2000);
        m.push_back(static_cast<std::uint8_t>(500 + k));
        // -40 + k*k runs from -40 up to 1481 for k below 40. The u16 lambda's cast keeps only the
        // low 16 bits, so the first values wrap to two's complement.
        u16(m, -40 + k * k);
        m.push_back(static_cast<std::uint8_t>((500 + k) >> 8));
        block(m, static_cast<std::uint32_t>(k) * 0x10000u);
    }
    std::size_t keptFrom = 0;
    const std::optional<Bytes> encoded = dz::demo::encodeDemo(demo, &keptFrom);
    ASSERT_TRUE(encoded.has_value());
    // keptFrom equal to the demo's size means no block was left raw: the whole demo is encoded.
    EXPECT_EQ(keptFrom, demo.size());
    // The decoder is given the original size as its limit, and it must rebuild the demo exactly.
    const dz::demo::DecodeResult back = dz::demo::decodeDemo(*encoded, demo.size());
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_TRUE(back.demo == demo);
    const dz::UnpackResult u = roundTrip("fitz.dem", demo);
    ASSERT_TRUE(u.ok) << u.error;
    EXPECT_TRUE(u.data == demo);
}

TEST(DemoDecoding, EveryPrefixOfAnEncodingStopsShortOrIsRefused)
{
    // 54078 is used as the size of match.dem, one more than the "shorter than recorded" value
    // below. n stops one short of the full encoding, so every cut is tested. Each cut must either
    // be refused or come back smaller than the whole demo, never as a complete demo.
    const Bytes encoded = dzipEncodingOfMatch();
    for (std::size_t n = 0; n < encoded.size(); ++n) {
        const dz::demo::DecodeResult d = dz::demo::decodeDemo(std::span(encoded).first(n), 54078);
        ASSERT_TRUE(!d.ok || d.demo.size() < 54078) << "prefix of " << n;
    }
}

TEST(DemoDecoding, MalformedEncodingsAreRefused)
{
    const Bytes good = dzipEncodingOfMatch();
    struct Case {
        const char* label;
        Bytes encoding;
        std::size_t limit;
    };
    // withTail builds a case from a good encoding with a few bytes appended, so the failure can
    // only come from the appended part.
    auto withTail = [&](std::initializer_list<std::uint8_t> tail) {
        Bytes b = good;
        b.insert(b.end(), tail);
        return b;
    };
    // A block made of a CD line, then long runs of 0xff bytes that the case below labels as
    // driving an entity number out of range.
    Bytes manyEscapes = {'-', '1', '\n', 0x00, 0x30};
    manyEscapes.insert(manyEscapes.end(), 200, 0xff);
    manyEscapes.insert(manyEscapes.end(), {0x05, 0x00, 0x00});
    const std::vector<Case> cases = {
        {"no CD line", Bytes(20, '7'), 100000},
        {"block without its end", {'-', '1', '\n', 0x00, 0x01, 0x01}, 100000},
        {"unknown code", withTail({0x00, 0x2e, 0x00}), 100000},
        {"code with no message", withTail({0x00, 39, 0x00}), 100000},
        {"entity number out of range", manyEscapes, 100000},
        {"raw piece longer than the data", withTail({0xff, 0xff, 0xff, 0xff, 0x7f, 1, 2}), 100000},
        {"unknown temporary entity", withTail({0x00, 23, 40, 0x00}), 100000},
        {"unsupported protocol", withTail({0x00, 11, 0xe7, 0x03, 0, 0, 8, 0, 0, 0, 0, 0x00}), 100000},
        {"longer than recorded", good, 54077},
        {"endless: a block repeated past the recorded size",
         [] {
             // 100000 copies of the same three-byte block, with a 1 MiB limit, check that decoding
             // stops at the limit instead of growing without bound.
             Bytes b = {'-', '1', '\n'};
             for (int i = 0; i < 100000; ++i)
                 b.insert(b.end(), {0x00, 0x01, 0x00});
             return b;
         }(),
         1u << 20},
    };
    for (const Case& c : cases) {
        const dz::demo::DecodeResult d = dz::demo::decodeDemo(c.encoding, c.limit);
        EXPECT_FALSE(d.ok) << c.label;
        EXPECT_NE(d.error, "") << c.label;
        // Even on failure, the partial output must stay within the limit.
        EXPECT_LE(d.demo.size(), c.limit) << c.label;
    }
}

TEST(DzArchiveParse, LyingFieldsAreRefused)
{
    const Bytes two = fixture("two.dz");
    const std::size_t dir = 3830;         // directory offset of two.dz
    // Offsets inside an entry, as the cases use them: 0 data offset, 4 packed size, 8 original
    // size, 12 name length, 16 check value, 20 type, 28 inflated size, and 32 the name.
    // "match.dem" plus its zero is 10 bytes, hence 42.
    const std::size_t second = dir + 42;  // its second entry (after 32 + "match.dem\0")
    struct Case {
        const char* label;
        std::function<void(Bytes&)> lie;
    };
    const std::vector<Case> cases = {
        {"not dz", [](Bytes& b) { b[1] = 'Y'; }},
        {"first version", [](Bytes& b) { b[2] = 1; }},
        {"future version", [](Bytes& b) { b[2] = 9; }},
        {"directory past the end", [&](Bytes& b) { setU32(b, 4, static_cast<std::uint32_t>(b.size() + 1)); }},
        {"directory inside the header", [](Bytes& b) { setU32(b, 4, 4); }},
        {"huge count", [](Bytes& b) { setU32(b, 8, 0x7fffffffu); }},
        {"no members", [](Bytes& b) { setU32(b, 8, 0); }},
        {"one entry too many", [](Bytes& b) { setU32(b, 8, 3); }},
        {"data past the directory", [&](Bytes& b) { setU32(b, dir + 4, 0x10000); }},
        {"data offset inside the header", [&](Bytes& b) { setU32(b, dir, 3); }},
        {"data offset past the end", [&](Bytes& b) { setU32(b, second, 0xfffffff0u); }},
        {"name length zero", [&](Bytes& b) { b[dir + 12] = 0; }},
        {"name length past the end", [&](Bytes& b) { b[second + 12] = 200; }},
        {"name without its zero", [&](Bytes& b) { b[dir + 32 + 9] = 'x'; }},
        {"unknown type", [&](Bytes& b) { setU32(b, dir + 20, 9); }},
        {"pak member", [&](Bytes& b) { setU32(b, dir + 20, 3); }},
        {"first-version demo", [&](Bytes& b) { setU32(b, dir + 20, 1); }},
        {"inflated size far beyond the packed data", [&](Bytes& b) { setU32(b, dir + 28, 0x7fffffffu); }},
        {"ordinary member inflating to another size", [&](Bytes& b) { setU32(b, second + 28, 277); }},
        {"original size beyond what is unpacked", [&](Bytes& b) { setU32(b, dir + 8, 0xfffffff0u); }},
        {"folder with data", [&](Bytes& b) { setU32(b, second + 20, 7); }},
    };
    // Each case patches a fresh copy of two.dz, so exactly one lie is present at a time.
    for (const Case& c : cases) {
        Bytes b = two;
        c.lie(b);
        const dz::DzParse p = dz::parseDzArchive(b);
        EXPECT_FALSE(p.ok) << c.label;
        EXPECT_NE(p.error, "") << c.label;
    }
    const Bytes plain = fixture("plain.dz");
    Bytes stored = plain;
    // The same original-size field offset (+8) is used on plain.dz's stored member, so its sizes
    // no longer agree and the parse must fail.
    setU32(stored, 20492 + 8, 20479);  // a stored member whose sizes differ
    EXPECT_FALSE(dz::parseDzArchive(stored).ok);
}

TEST(DzArchiveUnpack, DamagedMembersAreRefused)
{
    const Bytes two = fixture("two.dz");
    const std::size_t dir = 3830;
    const std::size_t second = dir + 42;
    struct Case {
        const char* label;
        std::size_t entry;
        std::function<void(Bytes&)> damage;
    };
    const std::vector<Case> cases = {
        {"check value", 0, [&](Bytes& b) { b[dir + 16] ^= 1; }},
        {"demo shorter than recorded", 0, [&](Bytes& b) { setU32(b, dir + 8, 54077); }},
        {"demo longer than recorded", 0, [&](Bytes& b) { setU32(b, dir + 8, 54079); }},
        {"encoding shorter than recorded", 0, [&](Bytes& b) { setU32(b, dir + 28, 15808); }},
        {"encoding longer than recorded", 0, [&](Bytes& b) { setU32(b, dir + 28, 15810); }},
        {"packed demo data", 0, [](Bytes& b) { b[400] ^= 0x55; }},
        {"packed data cut short", 0, [&](Bytes& b) { setU32(b, dir + 4, 3000); }},
        {"ordinary member longer than recorded", 1,
         [&](Bytes& b) {
             // Both original size and inflated size move together, so they stay consistent and
             // parsing passes. Only unpacking can find that the data inflates to 278, the size
             // between these two cases.
             setU32(b, second + 8, 279);
             setU32(b, second + 28, 279);
         }},
        {"ordinary member shorter than recorded", 1,
         [&](Bytes& b) {
             setU32(b, second + 8, 277);
             setU32(b, second + 28, 277);
         }},
    };
    for (const Case& c : cases) {
        Bytes b = two;
        c.damage(b);
        const dz::DzParse p = dz::parseDzArchive(b);
        // These damages must survive parsing; they can only be detected when the member is
        // unpacked.
        ASSERT_TRUE(p.ok) << c.label << ": " << p.error;
        const dz::UnpackResult u = dz::unpackMember(b, p.archive.entries.at(c.entry));
        EXPECT_FALSE(u.ok) << c.label;
        EXPECT_NE(u.error, "") << c.label;
    }
}

TEST(DzExtract, MembersLandUnderTheCurrentFolderOnly)
{
    TempFolder top;
    const fs::path work = top.path() / "work";
    fs::create_directories(work);
    fs::create_directories(top.path() / "elsewhere");
    // "link" is a symbolic link out of the work folder. A member written through it would land in
    // "elsewhere", which must stay empty.
    fs::create_symlink(top.path() / "elsewhere", work / "link");
    const Bytes archive =
        buildDz({folderEntry("sub\\"), fileEntry("sub\\readme.txt", "read me"), fileEntry("deep/er/x.txt", "deep"),
                 fileEntry("../evil.txt", "x"), fileEntry("/tmp/dzip-absolute-evil.txt", "x"),
                 fileEntry("a/../../evil2.txt", "x"), fileEntry("link/evil3.txt", "x"), fileEntry("ok.txt", "fine")});
    writeFile(top.path() / "in.dz", archive);

    const RunResult list = runDzip({"-l", (top.path() / "in.dz").string()}, work);
    EXPECT_EQ(list.exitCode, 0) << list.err;
    // Backslashes in stored names are listed as forward slashes.
    EXPECT_NE(list.out.find("\n sub/\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(" sub/readme.txt     size: 7 "), std::string::npos) << list.out;

    const RunResult x = runDzip({"-x", (top.path() / "in.dz").string()}, work);
    // Exit code 1 because some members were refused. The refused names are reported on the error
    // stream, while the acceptable members are still extracted.
    EXPECT_EQ(x.exitCode, 1);
    for (const char* skipped : {"../evil.txt", "/tmp/dzip-absolute-evil.txt", "a/../../evil2.txt", "link/evil3.txt"})
        EXPECT_NE(x.err.find(skipped), std::string::npos) << skipped << "\n" << x.err;
    EXPECT_TRUE(readFile(work / "sub" / "readme.txt") == Bytes({'r', 'e', 'a', 'd', ' ', 'm', 'e'}));
    EXPECT_TRUE(readFile(work / "deep" / "er" / "x.txt") == Bytes({'d', 'e', 'e', 'p'}));
    EXPECT_TRUE(fs::exists(work / "ok.txt"));
    // Nothing may appear next to work inside the top folder, for example from "../evil.txt".
    EXPECT_EQ(folderEntries(top.path()), (std::vector<std::string>{"elsewhere", "in.dz", "work"}));
    EXPECT_TRUE(folderEntries(top.path() / "elsewhere").empty());
    // Checked against the real /tmp, since the absolute member name points there.
    EXPECT_FALSE(fs::exists("/tmp/dzip-absolute-evil.txt"));
}

TEST(DzExtract, ExistingFilesAreKeptUnlessForced)
{
    TempFolder work;
    writeFile(work.path() / "match.dem", {'m', 'i', 'n', 'e'});
    const RunResult kept = runDzip({"-x", (kFixtures / "two.dz").string()}, work.path());
    // A member that already exists is skipped and reported, giving exit code 1. The other member
    // is still written.
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_NE(kept.err.find("match.dem exists; will not overwrite"), std::string::npos) << kept.err;
    EXPECT_TRUE(readFile(work.path() / "match.dem") == Bytes({'m', 'i', 'n', 'e'}));
    EXPECT_TRUE(readFile(work.path() / "notes.txt") == fixture("notes.txt"));
    EXPECT_EQ(folderEntries(work.path()), (std::vector<std::string>{"match.dem", "notes.txt"}));

    // With -f, the same extraction replaces the existing file and succeeds.
    const RunResult forced = runDzip({"-x", "-f", (kFixtures / "two.dz").string()}, work.path());
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_TRUE(readFile(work.path() / "match.dem") == fixture("match.dem"));
}

}  // namespace

namespace {

// A FitzQuake (666) demo: a server info block, a few ordinary frames, then the block
// under test, then more ordinary frames.
struct FitzDemo {
    // Every demo starts with the CD line "-1\n". Each block then gets a 16-byte header holding its
    // message length followed by three zero values.
    Bytes bytes = {'-', '1', '\n'};
    void block(const Bytes& messages)
    {
        for (std::uint32_t v : {static_cast<std::uint32_t>(messages.size()), 0u, 0u, 0u})
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        bytes.insert(bytes.end(), messages.begin(), messages.end());
    }
    // svc_time and an update of entity 5 moving along.
    void frame(int k)
    {
        // The frame contents change with k, so consecutive frames differ.
        block({7, static_cast<std::uint8_t>(k), 0, 0, 0x3f, 0x84, 5, static_cast<std::uint8_t>(k * 3), 0});
    }
};

}  // namespace

// An entity update carrying the extension byte (here the transparency) that comes
// after another message in its block, or out of ascending entity order, cannot be
// copied as it is: readers of the encoding take a copied update's mask as 16 bits.
// That block and the rest of the demo are kept as they are; the same updates
// without the extension byte stay encoded.
TEST(DemoEncoding, FitzQuakeUpdatesWithTheExtensionByteAreNeverCopied)
{
    const Bytes alpha6 = {0x81, 0x80, 0x01, 6, 128};  // entity 6, transparency 128
    const Bytes alpha5 = {0x81, 0x80, 0x01, 5, 128};
    const Bytes plain6 = {0x84, 6, 10, 0};  // entity 6, an origin
    const Bytes plain5 = {0x84, 5, 10, 0};
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const Bytes nop = {1};
    struct Case {
        const char* label;
        Bytes messages;
        bool keptFromThisBlock;
    };
    const std::vector<Case> cases = {
        {"after another message", join({plain5, nop, alpha6}), true},
        {"out of ascending order", join({plain6, alpha5}), true},
        {"first and in order", join({alpha5, plain6}), false},
        {"plain after another message", join({plain5, nop, plain6}), false},
        {"plain out of order", join({plain6, plain5}), false},
    };
    for (const Case& c : cases) {
        FitzDemo demo;
        demo.block({11, 0x9a, 0x02, 0, 0, 8, 0, 'm', 'a', 'p', 0, 'x', 0, 0, 0});
        for (int k = 0; k < 5; ++k)
            demo.frame(k);
        // The offset is taken before the test block is appended, so it points at the block's
        // header. That is where the encoder must start keeping raw bytes when it gives up on this
        // block.
        const std::size_t testBlock = demo.bytes.size();
        demo.block(c.messages);
        for (int k = 5; k < 10; ++k)
            demo.frame(k);
        std::size_t keptFrom = 0;
        const std::optional<Bytes> encoded = dz::demo::encodeDemo(demo.bytes, &keptFrom);
        ASSERT_TRUE(encoded.has_value()) << c.label;
        // The whole demo stays encoded unless the case says this block must be kept raw.
        EXPECT_EQ(keptFrom, c.keptFromThisBlock ? testBlock : demo.bytes.size()) << c.label;
        // Whether copied or encoded, the demo must come back unchanged.
        const dz::UnpackResult u = roundTrip("fitz.dem", demo.bytes);
        ASSERT_TRUE(u.ok) << c.label << ": " << u.error;
        EXPECT_TRUE(u.data == demo.bytes) << c.label;
    }
}

namespace {

// One file to put into a pak: its stored name and its content.
struct PakFileBytes {
    std::string name;
    Bytes data;
};

// A pak: header, the files back to back, the directory; gap puts spare bytes
// between the first two files (a layout its files alone do not rebuild).
Bytes makePak(const std::vector<PakFileBytes>& files, std::size_t gap = 0)
{
    // The header is "PACK", then the directory offset and directory size. Each directory entry is
    // 64 bytes: a name zero-padded to 56 bytes, which names must fit, then the file's offset and
    // size. Files start at 12. With sizes 100 and 50 and a gap of 7, the files sit at 12 and 119,
    // and the directory at 169.
    Bytes data;
    Bytes dir;
    std::uint32_t offset = 12;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The gap goes only before the second file, so with fewer than two files it has no effect.
        if (i == 1) {
            data.insert(data.end(), gap, 0xee);
            offset += static_cast<std::uint32_t>(gap);
        }
        Bytes name(56, 0);
        std::copy(files[i].name.begin(), files[i].name.end(), name.begin());
        dir.insert(dir.end(), name.begin(), name.end());
        for (std::uint32_t v : {offset, static_cast<std::uint32_t>(files[i].data.size())})
            for (int k = 0; k < 4; ++k)
                dir.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        data.insert(data.end(), files[i].data.begin(), files[i].data.end());
        offset += static_cast<std::uint32_t>(files[i].data.size());
    }
    Bytes pak = {'P', 'A', 'C', 'K'};
    for (std::uint32_t v : {offset, static_cast<std::uint32_t>(dir.size())})
        for (int k = 0; k < 4; ++k)
            pak.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    pak.insert(pak.end(), data.begin(), data.end());
    pak.insert(pak.end(), dir.begin(), dir.end());
    return pak;
}

// Four files: a binary map, the match demo, which packs in the demo encoding, a short text, and an
// empty file.
std::vector<PakFileBytes> pakFiles()
{
    const Bytes text = {'h', 'e', 'l', 'l', 'o', '\n'};
    return {{"maps/start.bsp", demoLikeBytes(30000, 5)},
            {"demo1.dem", fixture("match.dem")},
            {"readme.txt", text},
            {"empty.cfg", {}}};
}

}  // namespace

// A pak is packed as a pak entry (type 3, no data of its own) followed by its files
// (field 14 set, a demo in the demo encoding), listed as one line, and rebuilt byte
// for byte by -x, -v and -s; -a and -d keep it whole.
TEST(PakEntries, PackListUnpackAndChange)
{
    TempFolder work;
    const Bytes pak = makePak(pakFiles());
    writeFile(work.path() / "pak0.pak", pak);
    fs::copy_file(kFixtures / "notes.txt", work.path() / "notes.txt");
    ASSERT_EQ(runDzip({"pak0.pak", "notes.txt", "-o", "p.dz"}, work.path()).exitCode, 0);

    const Bytes archive = readFile(work.path() / "p.dz");
    const dz::DzParse parsed = dz::parseDzArchive(archive);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    // Six entries: the pak entry, its four files, then notes.txt.
    ASSERT_EQ(parsed.archive.entries.size(), 6u);
    const auto& e = parsed.archive.entries;
    EXPECT_EQ(e[0].type, dz::MemberType::Pak);
    EXPECT_EQ(e[0].name, "pak0.pak");
    EXPECT_EQ(e[0].packedSize, 0u);
    EXPECT_EQ(e[0].originalSize, pak.size());
    EXPECT_EQ(e[1].name, "maps/start.bsp");
    EXPECT_EQ(e[2].type, dz::MemberType::Demo);
    // Entries 1 to 4 belong to the pak, and notes.txt, at index 5, does not.
    for (std::size_t i = 1; i <= 4; ++i)
        EXPECT_EQ(e[i].pak, 1u) << i;
    EXPECT_EQ(e[5].pak, 0u);
    // Bytes 14-15 of each entry hold the pak field.
    EXPECT_EQ(archive[static_cast<std::size_t>(archive[4] | archive[5] << 8 | archive[6] << 16) + 14], 0);

    const RunResult list = runDzip({"-l", "p.dz"}, work.path());
    EXPECT_EQ(parseListing(list.out).names, (std::vector<std::string>{"pak0.pak", "notes.txt"})) << list.out;
    EXPECT_EQ(runDzip({"-v", "p.dz"}, work.path()).exitCode, 0);
    // The name is given in capitals, so -s finds the pak regardless of case. Its output must be
    // the rebuilt pak.
    const RunResult shown = runDzip({"-s", "p.dz", "PAK0.PAK"}, work.path());
    EXPECT_TRUE(Bytes(shown.out.begin(), shown.out.end()) == pak);

    TempFolder out;
    ASSERT_EQ(runDzip({"-x", (work.path() / "p.dz").string()}, out.path()).exitCode, 0);
    EXPECT_TRUE(readFile(out.path() / "pak0.pak") == pak);
    // The pak's inner files are not written separately; only the rebuilt pak and notes.txt appear.
    EXPECT_EQ(folderEntries(out.path()), (std::vector<std::string>{"notes.txt", "pak0.pak"}));

    ASSERT_EQ(runDzip({"-d", "p.dz", "notes.txt"}, work.path()).exitCode, 0);
    ASSERT_EQ(runDzip({"-a", "p.dz", "notes.txt"}, work.path()).exitCode, 0);
    // Deleting notes.txt and then adding it back must give a byte-identical archive.
    EXPECT_TRUE(readFile(work.path() / "p.dz") == archive) << "deleting and adding back gives the same archive";
    ASSERT_EQ(runDzip({"-d", "p.dz", "pak0.pak"}, work.path()).exitCode, 0);
    // Deleting the pak removes its four files with it, leaving only notes.txt.
    EXPECT_EQ(dz::parseDzArchive(readFile(work.path() / "p.dz")).archive.entries.size(), 1u);
}

// A pak that its files would not rebuild as it is, or that is no pak, is packed as
// an ordinary file; a pak entry whose file is damaged leaves nothing behind.
TEST(PakEntries, OtherPaksArePackedWholeAndDamageIsCaught)
{
    struct Case {
        const char* label;
        Bytes pak;
        dz::MemberType type;
    };
    Bytes badName = makePak(pakFiles());
    // The pak directory is the last 4 × 64 bytes, so this indexes the first entry's name field.
    // Byte 20 is past "maps/start.bsp", which is 14 bytes, and sits inside its zero padding.
    badName[badName.size() - 64 * 4 + 20] = 'x';  // a byte after the first name's end
    const std::vector<Case> cases = {
        {"gap between files", makePak(pakFiles(), 7), dz::MemberType::Ordinary},
        {"bytes after a name", badName, dz::MemberType::Ordinary},
        {"not a pak", demoLikeBytes(5000, 9), dz::MemberType::Ordinary},
        {"no files", makePak({}), dz::MemberType::Pak},
    };
    for (const Case& c : cases) {
        TempFolder work;
        writeFile(work.path() / "x.pak", c.pak);
        ASSERT_EQ(runDzip({"x.pak", "-o", "x.dz"}, work.path()).exitCode, 0) << c.label;
        const dz::DzParse parsed = dz::parseDzArchive(readFile(work.path() / "x.dz"));
        ASSERT_TRUE(parsed.ok) << c.label << ": " << parsed.error;
        EXPECT_EQ(parsed.archive.entries.at(0).type, c.type) << c.label;
        TempFolder out;
        ASSERT_EQ(runDzip({"-x", (work.path() / "x.dz").string()}, out.path()).exitCode, 0) << c.label;
        // Each case must still unpack to the exact input bytes, whatever type it was packed as.
        EXPECT_TRUE(readFile(out.path() / "x.pak") == c.pak) << c.label;
    }

    TempFolder work;
    writeFile(work.path() / "pak0.pak", makePak(pakFiles()));
    ASSERT_EQ(runDzip({"pak0.pak", "-o", "p.dz"}, work.path()).exitCode, 0);
    Bytes archive = readFile(work.path() / "p.dz");
    const dz::DzParse parsed = dz::parseDzArchive(archive);
    // Index 3 is readme.txt, after the pak entry, start.bsp and demo1.dem.
    const dz::DzEntry& text = parsed.archive.entries.at(3);
    ASSERT_EQ(text.name, "readme.txt");
    archive[text.offset + text.packedSize / 2] ^= 0x10;
    writeFile(work.path() / "p.dz", archive);
    TempFolder out;
    const RunResult x = runDzip({"-x", (work.path() / "p.dz").string()}, out.path());
    EXPECT_EQ(x.exitCode, 1);
    // A damaged file inside the pak must leave no partial pak in the output folder.
    EXPECT_TRUE(folderEntries(out.path()).empty());
    EXPECT_EQ(runDzip({"-v", (work.path() / "p.dz").string()}, out.path()).exitCode, 1);
}

// Pak fields that cannot be true are refused when the directory is read.
TEST(PakEntries, LyingPakFieldsAreRefused)
{
    TempFolder work;
    writeFile(work.path() / "pak0.pak", makePak(pakFiles()));
    ASSERT_EQ(runDzip({"pak0.pak", "-o", "p.dz"}, work.path()).exitCode, 0);
    const Bytes good = readFile(work.path() / "p.dz");
    // The directory offset is read from header bytes 4 to 6, as above.
    const std::size_t dir = good[4] | good[5] << 8 | good[6] << 16;
    // "pak0.pak" plus its zero is 9 bytes, so second is the entry after the pak entry, the pak's
    // first file.
    const std::size_t second = dir + 32 + 9;  // after "pak0.pak\0"
    struct Case {
        const char* label;
        std::function<void(Bytes&)> lie;
    };
    const std::vector<Case> cases = {
        {"pak file without its pak", [&](Bytes& b) { setU32(b, dir + 20, 0); }},
        {"pak size not made up by its files", [&](Bytes& b) { setU32(b, dir + 8, 1000); }},
        {"pak entry with data", [&](Bytes& b) { setU32(b, dir + 4, 10); }},
        {"unknown pak field", [&](Bytes& b) { b[second + 14] = 2; }},
        {"a pak file that is a folder", [&](Bytes& b) { setU32(b, second + 20, 7); }},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.lie(b);
        const dz::DzParse p = dz::parseDzArchive(b);
        EXPECT_FALSE(p.ok) << c.label;
        EXPECT_NE(p.error, "") << c.label;
    }
    // The unpatched archive parses, so each failure above comes from its lie alone.
    EXPECT_TRUE(dz::parseDzArchive(good).ok);
}
