// Bounded cursor and output for the demo encoder and decoder. Reading past the end
// or writing past the allowed size throws demo::Broken, so a hostile encoding
// stops at the first byte that does not fit.
#pragma once

#include "tools/dzip/demo_state.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace dz::demo {

class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes, std::size_t pos = 0) : bytes_(bytes), pos_(pos) {}

    std::size_t pos() const { return pos_; }
    void seek(std::size_t pos) { pos_ = pos; }
    std::size_t size() const { return bytes_.size(); }
    bool atEnd() const { return pos_ >= bytes_.size(); }

    std::uint8_t peek(std::size_t ahead = 0) const
    {
        if (ahead >= bytes_.size() || pos_ >= bytes_.size() - ahead)
            throw Broken("data ends inside a message");
        return bytes_[pos_ + ahead];
    }
    std::uint8_t u8()
    {
        const std::uint8_t b = peek();
        ++pos_;
        return b;
    }
    std::int16_t i16()
    {
        const std::uint16_t lo = u8();
        const std::uint16_t hi = u8();
        return static_cast<std::int16_t>(lo | (hi << 8));
    }
    std::int32_t i32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return static_cast<std::int32_t>(v);
    }
    void skip(std::size_t n)
    {
        if (n > bytes_.size() - std::min(pos_, bytes_.size()))
            throw Broken("data ends inside a message");
        pos_ += n;
    }
    // Moves past a zero-ended text, the zero included.
    void skipText()
    {
        while (u8() != 0) {
        }
    }
    std::span<const std::uint8_t> from(std::size_t start) const { return bytes_.subspan(start, pos_ - start); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_;
};

class Output {
public:
    Output(std::vector<std::uint8_t>& out, std::size_t limit) : out_(out), limit_(limit) {}

    std::size_t size() const { return out_.size(); }
    void room(std::size_t n) const
    {
        if (n > limit_ - out_.size())
            throw Broken("output grows past its recorded size");
    }
    void u8(std::uint8_t b)
    {
        room(1);
        out_.push_back(b);
    }
    void u16(std::uint32_t v)
    {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xffff);
        u16(v >> 16);
    }
    void bytes(std::span<const std::uint8_t> b)
    {
        room(b.size());
        out_.insert(out_.end(), b.begin(), b.end());
    }
    void patch32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void truncate(std::size_t n) { out_.resize(n); }
    void setLimit(std::size_t limit) { limit_ = limit; }

private:
    std::vector<std::uint8_t>& out_;
    std::size_t limit_;
};

}  // namespace dz::demo
