// Drives the document fuzz entry over damaged documents in the normal build: every
// prefix of a valid file and a few thousand seeded random corruptions.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "tests/fuzz/model-document/document_fuzz_entry.h"

namespace pellix {
namespace {

// Hands the string's bytes to the fuzz entry as an unsigned byte pointer and length; nothing is
// checked afterwards, so a test passes as long as every call returns.
void feed(const std::string& bytes)
{
    fuzz::fuzzDocumentInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(DocumentReplay, EveryPrefix)
{
    const std::string seed = fuzz::documentSeed();
    // Stops the test unless the seed is over 200 bytes, so the prefix loop walks a document with
    // real content.
    ASSERT_GT(seed.size(), 200u);
    // n runs up to and including seed.size(), so both the empty input and the whole seed are fed;
    // a 201-byte seed gives 202 calls.
    for (std::size_t n = 0; n <= seed.size(); ++n)
        feed(seed.substr(0, n));
}

TEST(DocumentReplay, RandomCorruptions)
{
    const std::string seed = fuzz::documentSeed();
    // A fixed seed makes the same corruptions on every run, so a failing input repeats.
    std::mt19937 rng(20240611);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int done = 0;
    // Stops at 4000 inputs or 60 seconds, whichever comes first; done counts the inputs fed.
    for (; done < 4000 && std::chrono::steady_clock::now() < deadline; ++done) {
        std::string bytes = seed;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // Taken modulo the current size, which the empty check below keeps above zero.
            const std::size_t at = rng() % bytes.size();
            switch (rng() % 4) {
            case 0:
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << (rng() % 8)));
                break;
            case 1:
                bytes[at] = static_cast<char>(0xFF);
                break;  // length escapes and -1 flags
            case 2:
                // Removes 1 to 8 bytes; erase clamps the count at the end of the string.
                bytes.erase(at, 1 + rng() % 8);
                break;
            default:
                bytes.insert(at, 1 + rng() % 4, static_cast<char>(rng()));
                break;
            }
            // An erase can empty the string, and the next modulo would then divide by zero, so one
            // NUL byte is put back.
            if (bytes.empty())
                bytes.push_back('\0');
        }
        feed(bytes);
    }
    // More than 100 inputs must run before the deadline, so a very slow parser cannot pass after
    // only a few.
    EXPECT_GT(done, 100);
}

}  // namespace
}  // namespace pellix
