#pragma once
// Bounded reader and writer for every binary format the programs read and write: the
// settings record, stamps, the picture pack, the document archive, game and master
// datagrams, agent datagrams and demo archives. Formats are read field by field through
// these, never by casting structs onto bytes.
//
// Numbers are little-endian unless the name ends in "be" (big-endian); f32 and f64 are
// IEEE 754 in little-endian order. raw32 keeps four bytes in the order they lie in
// memory (IPv4 addresses held in network order).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The same bytes seen as unsigned bytes, and back.
inline std::span<const std::uint8_t> asBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline std::string_view asText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
// A copy for code that keeps its buffers as unsigned bytes.
inline std::vector<std::uint8_t> byteVector(std::string_view bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Reads bytes it does not own and never outside them. A read that does not fit yields
// zero (or empty text), marks the reader bad and leaves it at the end; the flag sticks,
// so a parser can read a whole record and check ok() once.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : data_(bytes) {}
    explicit ByteReader(std::span<const std::uint8_t> bytes) : data_(asText(bytes)) {}

    bool ok() const { return ok_; }
    // Marks the reader bad (a value read was out of range) and moves it to the end.
    void fail()
    {
        ok_ = false;
        pos_ = data_.size();
    }

    std::size_t size() const { return data_.size(); }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return ok_ ? data_.size() - pos_ : 0; }
    bool atEnd() const { return remaining() == 0; }

    // Moves to an offset from the start; one past the end marks the reader bad.
    void seek(std::size_t offset)
    {
        if (offset > data_.size())
            fail();
        else
            pos_ = offset;
    }
    void skip(std::size_t n) { take(n); }

    std::uint8_t u8()
    {
        const unsigned char* p = take(1);
        return p ? p[0] : 0;
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(little<2>()); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(little<4>()); }
    std::uint64_t u64() { return little<8>(); }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    float f32() { return std::bit_cast<float>(u32()); }
    double f64() { return std::bit_cast<double>(u64()); }
    std::uint16_t u16be() { return static_cast<std::uint16_t>(big<2>()); }
    std::uint32_t u32be() { return static_cast<std::uint32_t>(big<4>()); }
    std::uint64_t u64be() { return big<8>(); }
    std::uint32_t raw32()
    {
        std::uint32_t v = 0;
        if (const unsigned char* p = take(4))
            std::memcpy(&v, p, 4);
        return v;
    }

    // The next n bytes; empty when fewer remain.
    std::string_view bytes(std::size_t n)
    {
        const unsigned char* p = take(n);
        return p ? std::string_view(reinterpret_cast<const char*>(p), n) : std::string_view();
    }
    // Text up to its zero byte, which is consumed, taking at most `room` bytes. Text cut
    // by the room or by the end of the data is not an error: the field simply ends there.
    std::string_view cstring(std::size_t room = std::string_view::npos)
    {
        if (!ok_)
            return {};
        const std::string_view rest = data_.substr(pos_, room);
        const std::size_t zero = rest.find('\0');
        if (zero == std::string_view::npos) {
            pos_ += rest.size();
            return rest;
        }
        pos_ += zero + 1;
        return rest.substr(0, zero);
    }

private:
    // n bytes from the position, or nullptr (and bad) when fewer remain.
    const unsigned char* take(std::size_t n)
    {
        if (!ok_ || n > data_.size() - pos_) {
            fail();
            return nullptr;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(data_.data()) + pos_;
        pos_ += n;
        return p;
    }
    template <std::size_t N> std::uint64_t little()
    {
        std::uint64_t v = 0;
        if (const unsigned char* p = take(N))
            for (std::size_t i = N; i-- > 0;)
                v = v << 8 | p[i];
        return v;
    }
    template <std::size_t N> std::uint64_t big()
    {
        std::uint64_t v = 0;
        if (const unsigned char* p = take(N))
            for (std::size_t i = 0; i < N; ++i)
                v = v << 8 | p[i];
        return v;
    }

    std::string_view data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Appends to a std::string. Made with a size, it fills a zero-filled buffer of that size
// instead and never grows it: a write that does not fit is dropped whole. seek() moves
// where the next write goes (to lay out a fixed record, or to patch a length written
// earlier). Seeking past the end or a dropped write marks the writer bad, and once bad
// it writes nothing more.
class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(std::size_t fixedSize) : out_(fixedSize, '\0'), fixed_(true) {}

    bool ok() const { return ok_; }
    std::size_t size() const { return out_.size(); }
    std::size_t position() const { return pos_; }
    const std::string& bytes() const { return out_; }
    std::string take()
    {
        std::string out = std::move(out_);
        out_.clear();
        pos_ = 0;
        return out;
    }
    void reserve(std::size_t n) { out_.reserve(n); }

    void seek(std::size_t offset)
    {
        if (offset > out_.size())
            ok_ = false;
        else
            pos_ = offset;
    }

    void u8(std::uint8_t v) { little<1>(v); }
    void u16(std::uint16_t v) { little<2>(v); }
    void u32(std::uint32_t v) { little<4>(v); }
    void u64(std::uint64_t v) { little<8>(v); }
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
    void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
    void u16be(std::uint16_t v) { big<2>(v); }
    void u32be(std::uint32_t v) { big<4>(v); }
    void u64be(std::uint64_t v) { big<8>(v); }
    void raw32(std::uint32_t v)
    {
        char b[4];
        std::memcpy(b, &v, 4);
        put(b, 4);
    }

    void bytes(std::string_view b) { put(b.data(), b.size()); }
    void bytes(std::span<const std::uint8_t> b) { bytes(asText(b)); }
    void zeros(std::size_t n)
    {
        if (char* p = space(n))
            std::memset(p, 0, n);
    }
    // The text and its zero byte, together or not at all.
    void cstring(std::string_view text)
    {
        if (char* p = space(text.size() + 1)) {
            copy(p, text.data(), text.size());
            p[text.size()] = '\0';
        }
    }
    // Text in a field of `width` bytes: zero-padded, or cut to the width.
    void field(std::string_view text, std::size_t width)
    {
        if (char* p = space(width)) {
            const std::size_t n = text.size() < width ? text.size() : width;
            copy(p, text.data(), n);
            std::memset(p + n, 0, width - n);
        }
    }

private:
    // Room for n bytes at the position (grown at the end unless the size is fixed), or
    // nullptr when the writer is bad or the bytes do not fit.
    char* space(std::size_t n)
    {
        if (!ok_)
            return nullptr;
        if (n > out_.size() - pos_) {
            if (fixed_) {
                ok_ = false;
                return nullptr;
            }
            out_.resize(pos_ + n);
        }
        char* p = out_.data() + pos_;
        pos_ += n;
        return p;
    }
    // Inlined so that a number's append is a plain store of known size, as it would be
    // written by hand: the document archive is written a few bytes at a time.
    [[gnu::always_inline]] void put(const char* b, std::size_t n)
    {
        if (pos_ == out_.size() && ok_ && !fixed_) [[likely]] {  // appending
            out_.append(b, n);
            pos_ += n;
        } else {
            putAt(b, n);
        }
    }
    void putAt(const char* b, std::size_t n)
    {
        if (char* p = space(n))
            copy(p, b, n);
    }
    // memcpy, which must not see the null data of an empty view.
    static void copy(char* to, const char* from, std::size_t n)
    {
        if (n)
            std::memcpy(to, from, n);
    }
    template <std::size_t N> void little(std::uint64_t v)
    {
        char b[N];
        for (std::size_t i = 0; i < N; ++i)
            b[i] = static_cast<char>(v >> (8 * i));
        put(b, N);
    }
    template <std::size_t N> void big(std::uint64_t v)
    {
        char b[N];
        for (std::size_t i = 0; i < N; ++i)
            b[i] = static_cast<char>(v >> (8 * (N - 1 - i)));
        put(b, N);
    }

    std::string out_;
    std::size_t pos_ = 0;
    bool ok_ = true;
    bool fixed_ = false;
};

}  // namespace platform
