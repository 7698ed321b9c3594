// The archive format's reader and writer in-process: byte order, the checks on
// header and member table, member names, and the streaming codec's bounds.
#include "platform/byte_stream.h"
#include "tests/tools/dzip/dzip_test_support.h"
#include "tools/dzip/dz_codec.h"
#include "tools/dzip/dz_format.h"
#include "tools/dzip/dz_listing.h"

#include <gtest/gtest.h>

using namespace dztest;

namespace {

// Bytes written for 0x0302 come out as 02 03, lowest byte first, so the five writes give 1 through
// 15 in order followed by 'a' and 'b'.
TEST(ByteIo, WritesAndReadsLittleEndian)
{
    platform::ByteWriter w;
    w.u8(0x01);
    w.u16(0x0302);
    w.u32(0x07060504);
    w.u64(0x0F0E0D0C0B0A0908ull);
    w.bytes("ab");
    const std::string expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 'a', 'b'};
    ASSERT_EQ(w.bytes(), expected);

    platform::ByteReader r(expected);
    EXPECT_EQ(r.u8(), 0x01);
    EXPECT_EQ(r.u16(), 0x0302);
    EXPECT_EQ(r.u32(), 0x07060504u);
    EXPECT_EQ(r.u64(), 0x0F0E0D0C0B0A0908ull);
    EXPECT_EQ(r.bytes(2), "ab");
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
}

// Three bytes cannot supply a four-byte u32, so the read yields 0 and marks the reader bad. From
// then on every read is empty and nothing counts as remaining.
TEST(ByteIo, ShortReadGivesZerosAndStaysBad)
{
    const Bytes three = {0xAA, 0xBB, 0xCC};
    platform::ByteReader r(three);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_FALSE(r.ok());
    // Once bad, even a read that would fit yields nothing.
    EXPECT_EQ(r.u8(), 0);
    EXPECT_EQ(r.bytes(1), "");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
}

// One row of the name table: the name tried and whether it should be accepted.
struct NameCase {
    const char* name;
    bool safe;
};

class MemberNames : public ::testing::TestWithParam<NameCase> {};

// memberNameProblem returns an empty string for an acceptable name and a description otherwise.
TEST_P(MemberNames, OnlyBareListableNamesAreSafe)
{
    EXPECT_EQ(dz::memberNameProblem(GetParam().name).empty(), GetParam().safe) << GetParam().name;
}

// Accepted are names with inner spaces, upper case or a leading dot. Refused are the empty name,
// names made only of dots, any "..", either slash, a drive colon, control characters, and spaces
// at either end.
INSTANTIATE_TEST_SUITE_P(Table, MemberNames,
                         ::testing::Values(NameCase{"demo.dem", true}, NameCase{"Demo 1.DEM", true},
                                           NameCase{".hidden", true}, NameCase{"readme.txt", true}, NameCase{"", false},
                                           NameCase{".", false}, NameCase{"..", false}, NameCase{"a..b", false},
                                           NameCase{"../x.dem", false}, NameCase{"a/b.dem", false},
                                           NameCase{"a\\b.dem", false}, NameCase{"/etc/passwd", false},
                                           NameCase{"c:x.dem", false}, NameCase{"a\r\nb", false},
                                           NameCase{" x.dem", false}, NameCase{"x.dem ", false},
                                           NameCase{"tab\t.dem", false}));

// 255 bytes is the longest accepted name. One more byte is refused.
TEST(MemberNames, LengthLimitIs255)
{
    EXPECT_TRUE(dz::memberNameProblem(std::string(255, 'n')).empty());
    EXPECT_FALSE(dz::memberNameProblem(std::string(256, 'n')).empty());
}

// Parses an archive held in memory into its directory, as the tool does from a file.
dz::DirectoryResult parse(const Bytes& archive)
{
    // Only the archive's size is passed as the file size, since the whole file is in memory.
    const dz::HeaderResult h = dz::parseHeader(archive, archive.size());
    if (!h.ok)
        return {false, {}, h.error};
    // The slice handed to parseTable is clamped so that subspan never reaches past the archive's
    // end.
    const std::size_t tableBytes = std::min<std::size_t>(h.header.tableSize, archive.size() - dz::kHeaderSize);
    return dz::parseTable(std::span(archive).subspan(dz::kHeaderSize, tableBytes), h.header, archive.size());
}

TEST(DzFormat, DirectoryPlacesMembersBackToBack)
{
    // The archive holds two members whose names are both five bytes long.
    const Bytes archive = buildArchive({{"a.dem", demoLikeBytes(1000, 1)}, {"b.txt", Bytes(50, 'b')}});
    const dz::DirectoryResult d = parse(archive);
    ASSERT_TRUE(d.ok) << d.error;
    ASSERT_EQ(d.directory.members.size(), 2u);
    const dz::Member& a = d.directory.members[0];
    const dz::Member& b = d.directory.members[1];
    EXPECT_EQ(a.name, "a.dem");
    EXPECT_EQ(a.originalSize, 1000u);
    // The first member's data follows the header and two fixed-size entries plus the names' bytes.
    // "a.dem" and "b.txt" give 5 + 5 = 10.
    EXPECT_EQ(a.dataOffset, dz::kHeaderSize + 2 * dz::kEntryFixedSize + 10);
    // Each member's data starts where the previous one's ends, and the last ends exactly at the
    // end of the file.
    EXPECT_EQ(b.dataOffset, a.dataOffset + a.packedSize);
    EXPECT_EQ(b.dataOffset + b.packedSize, archive.size());
    EXPECT_EQ(dz::checkArchive(archive), "");
}

// One header field overwritten with a false value: a label for the test's name, a byte offset into
// the header, and a 32-bit value.
struct HeaderLie {
    const char* label;
    std::size_t offset;
    std::uint32_t value;
};

class HeaderLies : public ::testing::TestWithParam<HeaderLie> {};

TEST_P(HeaderLies, AreRefusedBeforeAnythingIsRead)
{
    // The archive has a single member, so a count of 2 is a lie just as 0 is.
    Bytes archive = buildArchive({{"a.dem", demoLikeBytes(700, 2)}});
    platform::ByteWriter w;
    w.u32(GetParam().value);
    // The value is laid over the four bytes at the offset in little-endian order.
    std::copy(w.bytes().begin(), w.bytes().end(), archive.begin() + static_cast<long>(GetParam().offset));
    EXPECT_FALSE(parse(archive).ok);
    EXPECT_NE(dz::checkArchive(archive), "");
}

// The offsets group the fields as the labels name them: 8 version and flags, 12 member count, 16
// table size, 20 table CRC.
INSTANTIATE_TEST_SUITE_P(Table, HeaderLies,
                         ::testing::Values(HeaderLie{"versionAndFlags", 8, 0x00000002},
                                           HeaderLie{"flags", 8, 0x00010001}, HeaderLie{"zeroMembers", 12, 0},
                                           HeaderLie{"hugeCount", 12, 0xFFFFFFFF}, HeaderLie{"twoMembers", 12, 2},
                                           HeaderLie{"hugeTable", 16, 0xFFFFFFF0},
                                           HeaderLie{"tableBeyondFile", 16, 100000}, HeaderLie{"tableTooSmall", 16, 5},
                                           HeaderLie{"tableCrc", 20, 0x12345678}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DzFormat, TableLiesAreRefused)
{
    using Tweak = std::function<void(std::vector<dz::Member>&)>;
    // Each tweak alters the member records before buildArchive encodes them, so the archive is
    // written from the altered records as if they were true.
    const std::vector<std::pair<const char*, Tweak>> lies = {
        {"unknown method", [](auto& m) { m[0].method = 0; }},
        {"packed past end", [](auto& m) { m[0].packedSize = ~0ull; }},
        {"packed zero", [](auto& m) { m[1].packedSize = 0; }},
        {"packed one short", [](auto& m) { m[1].packedSize -= 1; }},
        {"impossible ratio", [](auto& m) { m[0].originalSize = (m[0].packedSize + 1) * dz::kMaxInflateRatio; }},
        {"duplicate name", [](auto& m) { m[1].name = "A.DEM"; }},
    };
    for (const auto& [label, tweak] : lies) {
        const Bytes archive = buildArchive({{"a.dem", demoLikeBytes(900, 3)}, {"b.dem", demoLikeBytes(90, 4)}}, tweak);
        EXPECT_FALSE(parse(archive).ok) << label;
        EXPECT_NE(dz::checkArchive(archive), "") << label;
    }
}

TEST(DzFormat, TrailingBytesAfterTheLastMemberAreRefused)
{
    Bytes archive = buildArchive({{"a.dem", demoLikeBytes(100, 5)}});
    // One extra byte after the last member's data is enough to fail the parse.
    archive.push_back(0);
    EXPECT_FALSE(parse(archive).ok);
}

TEST(DzCodec, InflaterStopsAtTheRecordedSize)
{
    const Bytes content = demoLikeBytes(200'000, 6);
    const Bytes archive = buildArchive({{"a.dem", content}});
    dz::Member m = parse(archive).directory.members.at(0);
    const auto packed = std::span(archive).subspan(m.dataOffset, m.packedSize);

    // The stream still unpacks to 200,000 bytes while the record claims 1000. feed must stop and
    // fail rather than pass the excess to the sink.
    m.originalSize = 1000;
    dz::MemberInflater inflater(m);
    std::size_t delivered = 0;
    const bool fed = inflater.feed(packed, [&](std::span<const std::uint8_t> c) {
        delivered += c.size();
        return true;
    });
    EXPECT_FALSE(fed);
    EXPECT_LE(delivered, 1000u) << "never more than the recorded size leaves the inflater";
    EXPECT_FALSE(inflater.finish());
}

TEST(DzCodec, InflaterWantsTheWholeStreamAndTheRightCrc)
{
    const Bytes content = demoLikeBytes(50'000, 7);
    const Bytes archive = buildArchive({{"a.dem", content}});
    const dz::Member m = parse(archive).directory.members.at(0);
    const auto packed = std::span(archive).subspan(m.dataOffset, m.packedSize);
    const auto discard = [](std::span<const std::uint8_t>) { return true; };

    dz::MemberInflater cut(m);
    // Feeding every byte but the last succeeds. The loss is found only when finish sees that the
    // stream never ended.
    EXPECT_TRUE(cut.feed(packed.first(packed.size() - 1), discard));
    EXPECT_FALSE(cut.finish());
    EXPECT_EQ(cut.error(), "packed data ends early");

    dz::Member wrongCrc = m;
    // Flipping the top bit makes the recorded CRC differ from the one the data produces.
    wrongCrc.crc32 ^= 0x80000000u;
    dz::MemberInflater crc(wrongCrc);
    EXPECT_TRUE(crc.feed(packed, discard));
    EXPECT_FALSE(crc.finish());
    EXPECT_EQ(crc.error(), "CRC mismatch");

    // Fed in one-byte pieces, the stream still unpacks to the same bytes.
    Bytes out;
    dz::MemberInflater bytewise(m);
    // Feeding single bytes checks that the inflater keeps its state across calls of any size.
    for (std::uint8_t b : packed) {
        ASSERT_TRUE(bytewise.feed(std::span(&b, 1), [&](std::span<const std::uint8_t> c) {
            out.insert(out.end(), c.begin(), c.end());
            return true;
        }));
    }
    EXPECT_TRUE(bytewise.finish()) << bytewise.error();
    EXPECT_TRUE(out == content);
}

TEST(DzCodec, DataAfterTheStreamEndIsRefused)
{
    const Bytes archive = buildArchive({{"a.dem", demoLikeBytes(300, 8)}});
    dz::Member m = parse(archive).directory.members.at(0);
    // With one member, the bytes from its dataOffset to the archive's end are exactly its packed
    // data. One more byte is then appended.
    Bytes packed(archive.begin() + static_cast<long>(m.dataOffset), archive.end());
    packed.push_back(0);
    dz::MemberInflater inflater(m);
    EXPECT_FALSE(inflater.feed(packed, [](std::span<const std::uint8_t>) { return true; }));
    EXPECT_EQ(inflater.error(), "data continues after the end of the packed stream");
}

TEST(DzListing, NamesStartThePackedColumnLate)
{
    std::vector<dz::ListedMember> members;
    // The lengths straddle the widths at which a name pushes the later columns right, up to the
    // 255-byte maximum.
    for (std::size_t len : {1u, 17u, 18u, 19u, 33u, 255u})
        members.push_back({std::string(len, 'n'), false, 34, 12, 0x5881645c});
    const std::vector<std::string> lines = dz::listingLines("x.dz", "3.2", members);
    // Expect a heading line, one line per member, and an empty last line.
    ASSERT_EQ(lines.size(), members.size() + 2);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::size_t at = lines[i].find("packed:");
        // The "packed:" column starts at or after 35 for every name length, even when a long name
        // pushes it further right.
        EXPECT_GE(at, 35u) << lines[i];
        const std::size_t size = lines[i].find("size:");
        // The text before "size:", with trailing spaces dropped, ends at index name.size(). This
        // ties the column's position to each name's length.
        EXPECT_EQ(lines[i].substr(0, size).find_last_not_of(' '), members[i - 1].name.size()) << lines[i];
        EXPECT_TRUE(lines[i].ends_with(" 01.05.2024 12:34:56")) << lines[i];
    }
    EXPECT_EQ(lines.front(), "contents of x.dz, created using version 3.2:");
    EXPECT_EQ(lines.back(), "");
}

}  // namespace
