// Streaming deflate and inflate of one member, with its CRC-32 and sizes.
// Both work in bounded chunks, so a member of any size passes through a fixed
// amount of memory, and inflating never produces more than the recorded size.
#pragma once

#include "tools/dzip/dz_format.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace dz {

// Receives output chunks; returning false stops the work (e.g. a write failed).
using ChunkSink = std::function<bool(std::span<const std::uint8_t>)>;

class MemberDeflater {
public:
    MemberDeflater();
    ~MemberDeflater();
    MemberDeflater(const MemberDeflater&) = delete;
    MemberDeflater& operator=(const MemberDeflater&) = delete;

    bool feed(std::span<const std::uint8_t> original, const ChunkSink& sink);
    bool finish(const ChunkSink& sink);

    std::uint64_t originalSize() const { return originalSize_; }
    std::uint64_t packedSize() const { return packedSize_; }
    std::uint32_t crc32() const { return crc_; }
    const std::string& error() const { return error_; }

private:
    bool run(int flush, const ChunkSink& sink);

    struct Stream;
    std::unique_ptr<Stream> z_;
    std::uint64_t originalSize_ = 0;
    std::uint64_t packedSize_ = 0;
    std::uint32_t crc_ = 0;
    std::string error_;
};

class MemberInflater {
public:
    explicit MemberInflater(const Member& member);
    ~MemberInflater();
    MemberInflater(const MemberInflater&) = delete;
    MemberInflater& operator=(const MemberInflater&) = delete;

    // Feeds the next piece of the member's packed stream.
    bool feed(std::span<const std::uint8_t> packed, const ChunkSink& sink);
    // After the whole packed stream: checks that it ended and that size and CRC match.
    bool finish();

    const std::string& error() const { return error_; }

private:
    bool fail(std::string message);

    struct Stream;
    std::unique_ptr<Stream> z_;
    Member member_;
    std::uint64_t produced_ = 0;
    std::uint32_t crc_ = 0;
    bool ended_ = false;
    std::string error_;
};

// Parses an archive held in memory and inflates every member, checking sizes and
// CRCs; the output is discarded. Returns an empty text when the archive is sound.
std::string checkArchive(std::span<const std::uint8_t> archive);

}  // namespace dz
