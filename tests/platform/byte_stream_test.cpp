// The shared bounded byte reader and writer: byte order of every number, the sticky ok
// flag when a read or write does not fit, zero-terminated text and fixed fields.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/byte_stream.h"

namespace platform {
namespace {

std::string hex(std::string_view bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// One number: how it is written, how it is read back (as 64 bits), its bytes.
struct NumberCase {
    const char* name;
    void (*write)(ByteWriter&, std::uint64_t);
    std::uint64_t (*read)(ByteReader&);
    std::uint64_t value;
    const char* bytes;
};

const NumberCase kNumbers[] = {
    {"u8", [](ByteWriter& w, std::uint64_t v) { w.u8(std::uint8_t(v)); },
     [](ByteReader& r) -> std::uint64_t { return r.u8(); }, 0xA5, "A5"},
    {"u16", [](ByteWriter& w, std::uint64_t v) { w.u16(std::uint16_t(v)); },
     [](ByteReader& r) -> std::uint64_t { return r.u16(); }, 0x1234, "34 12"},
    {"u16be", [](ByteWriter& w, std::uint64_t v) { w.u16be(std::uint16_t(v)); },
     [](ByteReader& r) -> std::uint64_t { return r.u16be(); }, 0x1234, "12 34"},
    {"u32", [](ByteWriter& w, std::uint64_t v) { w.u32(std::uint32_t(v)); },
     [](ByteReader& r) -> std::uint64_t { return r.u32(); }, 0x89ABCDEF, "EF CD AB 89"},
    {"u32be", [](ByteWriter& w, std::uint64_t v) { w.u32be(std::uint32_t(v)); },
     [](ByteReader& r) -> std::uint64_t { return r.u32be(); }, 0x89ABCDEF, "89 AB CD EF"},
    {"u64", [](ByteWriter& w, std::uint64_t v) { w.u64(v); }, [](ByteReader& r) -> std::uint64_t { return r.u64(); },
     0x0102030405060708, "08 07 06 05 04 03 02 01"},
    {"u64be", [](ByteWriter& w, std::uint64_t v) { w.u64be(v); },
     [](ByteReader& r) -> std::uint64_t { return r.u64be(); }, 0x0102030405060708, "01 02 03 04 05 06 07 08"},
    {"i16", [](ByteWriter& w, std::uint64_t v) { w.i16(std::int16_t(v)); },
     [](ByteReader& r) -> std::uint64_t { return std::uint64_t(r.i16()); }, std::uint64_t(-2), "FE FF"},
    {"i32", [](ByteWriter& w, std::uint64_t v) { w.i32(std::int32_t(v)); },
     [](ByteReader& r) -> std::uint64_t { return std::uint64_t(r.i32()); }, std::uint64_t(-50000), "B0 3C FF FF"},
    {"i64", [](ByteWriter& w, std::uint64_t v) { w.i64(std::int64_t(v)); },
     [](ByteReader& r) -> std::uint64_t { return std::uint64_t(r.i64()); }, std::uint64_t(-1),
     "FF FF FF FF FF FF FF FF"},
    // 1.5 and 2.0 in IEEE 754, least significant byte first.
    {"f32", [](ByteWriter& w, std::uint64_t) { w.f32(1.5f); },
     [](ByteReader& r) -> std::uint64_t { return r.f32() == 1.5f; }, 1, "00 00 C0 3F"},
    {"f64", [](ByteWriter& w, std::uint64_t) { w.f64(2.0); },
     [](ByteReader& r) -> std::uint64_t { return r.f64() == 2.0; }, 1, "00 00 00 00 00 00 00 40"},
    // Memory order: the first byte in memory is written first.
    {"raw32",
     [](ByteWriter& w, std::uint64_t) {
         w.raw32(std::bit_cast<std::uint32_t>(std::array<std::uint8_t, 4>{10, 0, 0, 5}));
     },
     [](ByteReader& r) -> std::uint64_t {
         return r.raw32() == std::bit_cast<std::uint32_t>(std::array<std::uint8_t, 4>{10, 0, 0, 5});
     },
     1, "0A 00 00 05"},
};

class Numbers : public testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, RoundTripInTheirByteOrder)
{
    const NumberCase& c = GetParam();
    ByteWriter w;
    c.write(w, c.value);
    EXPECT_EQ(hex(w.bytes()), c.bytes);
    EXPECT_TRUE(w.ok());

    ByteReader r(w.bytes());
    EXPECT_EQ(c.read(r), c.value);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
}

TEST_P(Numbers, ReadPastTheEndGivesZeroAndStaysBad)
{
    const NumberCase& c = GetParam();
    ByteWriter w;
    c.write(w, c.value);
    const std::string full = w.bytes();
    const std::string shortBy1 = full.substr(0, full.size() - 1);

    ByteReader r(shortBy1);
    EXPECT_EQ(c.read(r), 0u);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_TRUE(r.atEnd());

    // Once bad, a read that would fit yields zero too.
    ByteReader again(full + full);
    again.seek(full.size() + 1);
    EXPECT_TRUE(again.ok());
    again.bytes(full.size());  // only full.size() - 1 bytes are left
    EXPECT_FALSE(again.ok());
    again.seek(0);
    EXPECT_EQ(c.read(again), 0u);
    EXPECT_FALSE(again.ok());
}

INSTANTIATE_TEST_SUITE_P(Table, Numbers, testing::ValuesIn(kNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ByteReader, RawRunsAndSeeking)
{
    ByteReader r(std::string_view("abcdef"));
    EXPECT_EQ(r.bytes(2), "ab");
    EXPECT_EQ(r.position(), 2u);
    r.skip(1);
    EXPECT_EQ(r.remaining(), 3u);
    EXPECT_EQ(r.bytes(3), "def");
    EXPECT_TRUE(r.atEnd());
    r.seek(6);  // the end itself is a place to be
    EXPECT_TRUE(r.ok());
    r.seek(1);
    EXPECT_EQ(r.u8(), 'b');
    EXPECT_EQ(r.bytes(6), "");  // five left
    EXPECT_FALSE(r.ok());

    ByteReader past(std::string_view("abc"));
    past.seek(4);
    EXPECT_FALSE(past.ok());
    EXPECT_EQ(past.u8(), 0);

    ByteReader skipped(std::string_view("abc"));
    skipped.skip(4);
    EXPECT_FALSE(skipped.ok());
    EXPECT_EQ(skipped.cstring(), "");
}

struct TextCase {
    const char* name;
    std::string_view data;
    std::size_t room;
    std::string_view text;
    std::size_t positionAfter;
};

class Texts : public testing::TestWithParam<TextCase> {};

TEST_P(Texts, EndAtTheirZeroByteTheRoomOrTheEnd)
{
    const TextCase& c = GetParam();
    ByteReader r(c.data);
    EXPECT_EQ(r.cstring(c.room), c.text);
    EXPECT_EQ(r.position(), c.positionAfter);
    EXPECT_TRUE(r.ok());
}

using namespace std::string_view_literals;
constexpr auto kNoLimit = std::string_view::npos;

INSTANTIATE_TEST_SUITE_P(Table, Texts,
                         testing::Values(TextCase{"zeroByteConsumed", "ab\0cd"sv, kNoLimit, "ab", 3},
                                         TextCase{"endWithoutZero", "abcd"sv, kNoLimit, "abcd", 4},
                                         TextCase{"emptyAtZero", "\0ab"sv, kNoLimit, "", 1},
                                         TextCase{"emptyData", ""sv, kNoLimit, "", 0},
                                         TextCase{"cutByRoom", "abcdef\0"sv, 4, "abcd", 4},
                                         TextCase{"zeroWithinRoom", "ab\0cdef"sv, 4, "ab", 3},
                                         TextCase{"roomBeyondEnd", "abc"sv, 10, "abc", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ByteReader, TextsFollowOneAnother)
{
    ByteReader r("host\0map\0"sv);
    EXPECT_EQ(r.cstring(), "host");
    EXPECT_EQ(r.cstring(), "map");
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(r.cstring(), "");
    EXPECT_TRUE(r.ok());
}

TEST(ByteReader, ReadsUnsignedByteSpans)
{
    const std::uint8_t data[] = {0xFF, 0x01, 0x80};
    ByteReader r{std::span<const std::uint8_t>(data)};
    EXPECT_EQ(r.u8(), 0xFF);
    EXPECT_EQ(r.u16be(), 0x0180);
}

TEST(ByteWriter, TextsAndFields)
{
    ByteWriter w;
    w.cstring("ab");
    w.cstring("");
    w.field("xyz", 5);
    w.field("toolong", 3);
    w.zeros(2);
    w.bytes(std::string_view("\x01\x02", 2));
    const std::uint8_t more[] = {0x03};
    w.bytes(std::span<const std::uint8_t>(more));
    EXPECT_EQ(hex(w.bytes()), "61 62 00 00 78 79 7A 00 00 74 6F 6F 00 00 01 02 03");
    EXPECT_EQ(w.size(), w.position());
}

TEST(ByteWriter, SeekPatchesEarlierBytes)
{
    ByteWriter w;
    w.u8(0x80);
    w.u16be(0);
    w.bytes("body");
    const std::size_t end = w.position();
    w.seek(1);
    w.u16be(static_cast<std::uint16_t>(end));
    w.seek(end);
    w.u8(0xEE);
    EXPECT_EQ(hex(w.bytes()), "80 00 07 62 6F 64 79 EE");
    // Writing past the end from a patch position grows the buffer.
    w.seek(7);
    w.u16(0x1122);
    EXPECT_EQ(hex(w.take()), "80 00 07 62 6F 64 79 22 11");
    EXPECT_EQ(w.size(), 0u);
}

TEST(ByteWriter, FixedSizeDropsWhatDoesNotFitAndStaysBad)
{
    ByteWriter w(6);
    w.seek(2);
    w.u32(0x04030201);
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(hex(w.bytes()), "00 00 01 02 03 04");
    w.seek(4);
    w.cstring("abc");  // needs four bytes, two are left: nothing is written
    EXPECT_FALSE(w.ok());
    w.seek(0);
    w.u8(0xFF);  // bad: no more writes
    EXPECT_EQ(hex(w.bytes()), "00 00 01 02 03 04");

    ByteWriter past(4);
    past.seek(5);
    EXPECT_FALSE(past.ok());
    past.u8(1);
    EXPECT_EQ(hex(past.bytes()), "00 00 00 00");

    ByteWriter growing;
    growing.seek(1);  // past the end of an empty buffer
    EXPECT_FALSE(growing.ok());
}

TEST(Bytes, ViewsAndCopies)
{
    const std::string text("\x01\xFF", 2);
    const auto bytes = asBytes(text);
    ASSERT_EQ(bytes.size(), 2u);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(asText(bytes), text);
    EXPECT_EQ(byteVector(text), (std::vector<std::uint8_t>{0x01, 0xFF}));
}

}  // namespace
}  // namespace platform
