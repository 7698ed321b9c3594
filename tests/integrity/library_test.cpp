// Loads the built libwendle the way an engine does (dlopen, symbols by name) and checks
// the promises its callers rely on.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

struct Wendle {
    int32_t (*SetSeed)(uint32_t, const char*) = nullptr;
    int32_t (*InitCRC)() = nullptr;
    uint32_t (*CRC)(const void*, int32_t) = nullptr;
    uint32_t (*CRC_File)(const char*) = nullptr;
    int32_t (*Encode)(const void*, void*, int32_t, uint32_t) = nullptr;
    int32_t (*Decode)(const void*, void*, int32_t, uint32_t) = nullptr;
    int32_t (*Verify)(int32_t, uint32_t) = nullptr;

    explicit Wendle(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_)
            throw std::runtime_error(dlerror());
        bind(SetSeed, "Security_SetSeed");
        bind(InitCRC, "Security_InitCRC");
        bind(CRC, "Security_CRC");
        bind(CRC_File, "Security_CRC_File");
        bind(Encode, "Security_Encode");
        bind(Decode, "Security_Decode");
        bind(Verify, "Security_Verify");
    }
    ~Wendle() { dlclose(handle_); }
    Wendle(const Wendle&) = delete;
    Wendle& operator=(const Wendle&) = delete;

    // Seeds and prepares the checksum state; the seed is given from this test program.
    void prepare(uint32_t seed, const char* exePath = nullptr)
    {
        SetSeed(seed, exePath);
        ASSERT_EQ(InitCRC(), 1);
    }

private:
    template <typename F> void bind(F& fn, const char* name)
    {
        fn = reinterpret_cast<F>(dlsym(handle_, name));
        if (!fn)
            throw std::runtime_error(std::string("missing export ") + name);
    }
    void* handle_;
};

// The library as the tests share it; tests that need untouched state load a copy.
Wendle& lib()
{
    static Wendle instance(WENDLE_LIBRARY_PATH);
    return instance;
}

// A separate instance of the library with its own global state.
struct FreshWendle {
    TempFolder dir;
    std::unique_ptr<Wendle> lib;
    FreshWendle()
    {
        const std::string copy = dir / "libwendle-copy.so";
        fs::copy_file(WENDLE_LIBRARY_PATH, copy);
        lib = std::make_unique<Wendle>(copy);
    }
};

// A module that calls Security_SetSeed from its own code.
class CallerModule {
public:
    explicit CallerModule(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_)
            throw std::runtime_error(dlerror());
        seed_ = reinterpret_cast<decltype(seed_)>(dlsym(handle_, "caller_set_seed"));
        if (!seed_)
            throw std::runtime_error("caller_set_seed missing");
    }
    ~CallerModule() { unload(); }
    CallerModule(const CallerModule&) = delete;
    CallerModule& operator=(const CallerModule&) = delete;

    int32_t setSeed(Wendle& w, uint32_t seed, const std::string& exePath)
    {
        return seed_(w.SetSeed, seed, exePath.c_str());
    }
    void unload()
    {
        if (handle_)
            dlclose(handle_);
        handle_ = nullptr;
    }

private:
    void* handle_;
    int32_t (*seed_)(int32_t (*)(uint32_t, const char*), uint32_t, const char*) = nullptr;
};

Bytes counting(size_t n)
{
    Bytes v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(i * 7 + 3);
    return v;
}

Bytes le32(uint32_t v)
{
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 24)};
}

const uint32_t kSeeds[] = {0u, 1u, 0x80000000u, 0xdeadbeefu, 0xffffffffu};

// ---------------------------------------------------------------- order of calls

TEST(WendleOrder, BeforeAnySeedOnlyTheScramblerWorks)
{
    FreshWendle fresh;
    Wendle& w = *fresh.lib;
    const Bytes data = counting(32);
    const std::string exe = WENDLE_SAMPLE_PROGRAM;

    EXPECT_EQ(w.InitCRC(), 0);
    EXPECT_EQ(w.CRC(data.data(), 32), 0u);
    EXPECT_EQ(w.CRC_File(exe.c_str()), 0u);
    for (uint32_t challenge : {0u, 1u, 0xffffffffu})
        for (int32_t answer : {0, 1, -1})
            EXPECT_EQ(w.Verify(answer, challenge), 0);

    Bytes coded(32), back(32);
    w.Encode(data.data(), coded.data(), 32, 5);
    w.Decode(coded.data(), back.data(), 32, 5);
    EXPECT_NE(coded, data);
    EXPECT_EQ(back, data);
}

TEST(WendleOrder, EverySeedNeedsItsOwnInit)
{
    Wendle& w = lib();
    const Bytes data = counting(64);
    w.SetSeed(1, nullptr);
    EXPECT_EQ(w.CRC(data.data(), 64), 0u) << "checksum before Security_InitCRC";
    ASSERT_EQ(w.InitCRC(), 1);
    const uint32_t first = w.CRC(data.data(), 64);
    EXPECT_NE(first, 0u);

    // A new seed must not keep using the old seed's checksum state.
    w.SetSeed(2, nullptr);
    EXPECT_EQ(w.CRC(data.data(), 64), 0u);
    ASSERT_EQ(w.InitCRC(), 1);
    EXPECT_NE(w.CRC(data.data(), 64), 0u);
    EXPECT_NE(w.CRC(data.data(), 64), first);
}

// ---------------------------------------------------------------- checksum

TEST(WendleChecksum, SameBytesAndSeedGiveTheSameChecksum)
{
    FreshWendle other;
    const Bytes messages[] = {{}, {0}, {'h', 'e', 'l', 'l', 'o'}, counting(4096)};
    for (uint32_t seed : kSeeds) {
        lib().prepare(seed);
        other.lib->prepare(seed);
        for (const Bytes& m : messages) {
            const auto len = static_cast<int32_t>(m.size());
            const uint32_t c = lib().CRC(m.data(), len);
            EXPECT_EQ(lib().CRC(m.data(), len), c) << "repeat, seed " << seed << ", length " << len;
            EXPECT_EQ(other.lib->CRC(m.data(), len), c) << "other instance, seed " << seed << ", length " << len;
            // A copy at another address: the checksum is of the bytes, not of the buffer.
            const Bytes copy = m;
            EXPECT_EQ(lib().CRC(copy.data(), len), c);
        }
    }
}

TEST(WendleChecksum, DifferentSeedsOrBytesGiveDifferentChecksums)
{
    const Bytes messages[] = {{}, {0}, counting(31), counting(4096)};
    for (const Bytes& m : messages) {
        const auto len = static_cast<int32_t>(m.size());
        std::vector<uint32_t> seen;
        for (uint32_t seed : kSeeds) {
            lib().prepare(seed);
            const uint32_t c = lib().CRC(m.data(), len);
            for (uint32_t earlier : seen)
                EXPECT_NE(c, earlier) << "seed " << seed << ", length " << len;
            seen.push_back(c);

            for (size_t at = 0; at < m.size(); at += 997) {
                Bytes changed = m;
                changed[at] ^= 0x01;
                EXPECT_NE(lib().CRC(changed.data(), len), c) << "bit flipped at " << at;
            }
            if (len > 0) {
                EXPECT_NE(lib().CRC(m.data(), len - 1), c) << "shorter";
            }
        }
    }
}

TEST(WendleChecksum, BadArgumentsGiveZeroAndTouchNothing)
{
    lib().prepare(77);
    const Bytes data = counting(8);
    EXPECT_EQ(lib().CRC(nullptr, 0), lib().CRC(data.data(), 0)) << "no bytes is the empty message";
    EXPECT_EQ(lib().CRC(nullptr, 16), 0u);
    EXPECT_EQ(lib().CRC(data.data(), -1), 0u);
    EXPECT_EQ(lib().CRC(data.data(), INT32_MIN), 0u);
}

// ---------------------------------------------------------------- scrambler

TEST(WendleScrambler, DecodeUndoesEncodeForEveryLengthUpTo4096)
{
    const uint32_t keys[] = {0u, 1u, 0x12345678u, 0xffffffffu};
    const Bytes plain = counting(4096);
    for (uint32_t key : keys) {
        for (int32_t len = 0; len <= 4096; ++len) {
            // Buffers of exactly len bytes, so that the sanitizers see any stray access.
            Bytes src(plain.begin(), plain.begin() + len), coded(len), back(len);
            const int32_t last = lib().Encode(src.data(), coded.data(), len, key);
            EXPECT_EQ(last, len ? coded.back() : 0) << "key " << key << ", length " << len;
            lib().Decode(coded.data(), back.data(), len, key);
            ASSERT_EQ(back, src) << "key " << key << ", length " << len;
            if (len >= 16) {
                ASSERT_NE(coded, src) << "key " << key << ", length " << len;
            }
        }
    }
}

TEST(WendleScrambler, KeyAloneDecidesTheOutput)
{
    const Bytes plain = counting(100);
    Bytes a(100), b(100), c(100);
    lib().prepare(1);
    lib().Encode(plain.data(), a.data(), 100, 42);
    lib().prepare(2);
    lib().Encode(plain.data(), b.data(), 100, 42);
    EXPECT_EQ(a, b) << "the seed must not matter";
    lib().Encode(plain.data(), c.data(), 100, 43);
    EXPECT_NE(a, c) << "another key";

    // Scrambling in place gives the same bytes.
    Bytes inPlace = plain;
    lib().Encode(inPlace.data(), inPlace.data(), 100, 42);
    EXPECT_EQ(inPlace, a);
    lib().Decode(inPlace.data(), inPlace.data(), 100, 42);
    EXPECT_EQ(inPlace, plain);
}

TEST(WendleScrambler, OverlappingBuffersStillRoundTrip)
{
    const Bytes plain = counting(300);
    Bytes expected(300);
    lib().Encode(plain.data(), expected.data(), 300, 9);
    for (size_t shift : {1, 63, 64, 65, 299}) {
        Bytes buf(300 + shift);
        std::copy(plain.begin(), plain.end(), buf.begin());
        lib().Encode(buf.data(), buf.data() + shift, 300, 9);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buf.begin() + shift)) << "shift " << shift;
        lib().Decode(buf.data() + shift, buf.data(), 300, 9);
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), buf.begin())) << "shift " << shift;
    }
}

TEST(WendleScrambler, BadArgumentsWriteNothing)
{
    const Bytes plain = counting(16);
    Bytes dst(16, 0xaa);
    const Bytes untouched = dst;
    EXPECT_EQ(lib().Encode(nullptr, dst.data(), 16, 1), 0);
    EXPECT_EQ(lib().Encode(plain.data(), nullptr, 16, 1), 0);
    EXPECT_EQ(lib().Encode(plain.data(), dst.data(), 0, 1), 0);
    EXPECT_EQ(lib().Encode(plain.data(), dst.data(), -5, 1), 0);
    EXPECT_EQ(lib().Decode(nullptr, dst.data(), 16, 1), 0);
    EXPECT_EQ(lib().Decode(plain.data(), dst.data(), INT32_MIN, 1), 0);
    EXPECT_EQ(dst, untouched);
}

// ---------------------------------------------------------------- challenge

TEST(WendleVerify, AcceptsOnlyTheAnswerThatBelongsToTheChallenge)
{
    const uint32_t challenges[] = {0u, 1u, 0x7fffffffu, 0x80000000u, 0xcafef00du, 0xffffffffu};
    for (uint32_t seed : kSeeds) {
        lib().prepare(seed);
        for (uint32_t challenge : challenges) {
            const Bytes message = le32(challenge);
            const auto answer = static_cast<int32_t>(lib().CRC(message.data(), 4));
            EXPECT_EQ(lib().Verify(answer, challenge), 1) << "seed " << seed << ", challenge " << challenge;
            EXPECT_EQ(lib().Verify(answer, challenge), 1) << "asked twice";
            for (uint32_t flip : {1u, 0x80u, 0x10000u, 0x80000000u})
                EXPECT_EQ(lib().Verify(static_cast<int32_t>(static_cast<uint32_t>(answer) ^ flip), challenge), 0);
            EXPECT_EQ(lib().Verify(answer, challenge ^ 1u), 0) << "answer of another challenge";
        }
    }
}

TEST(WendleVerify, DependsOnTheSeedButNotOnTheChecksumState)
{
    lib().prepare(1000);
    const Bytes message = le32(555);
    const auto answer = static_cast<int32_t>(lib().CRC(message.data(), 4));

    lib().SetSeed(1000, nullptr);  // same seed, checksum state not prepared
    EXPECT_EQ(lib().Verify(answer, 555), 1);
    lib().SetSeed(1001, nullptr);
    EXPECT_EQ(lib().Verify(answer, 555), 0);
}

// ---------------------------------------------------------------- file fingerprint

// A copy of the sample program in a temporary game folder.
struct GameFolder {
    TempFolder dir;
    std::string exe;
    explicit GameFolder(const std::string& name = "glvarn.exe") : exe(dir / name)
    {
        fs::create_directories(fs::path(exe).parent_path());
        fs::copy_file(WENDLE_SAMPLE_PROGRAM, exe);
    }
};

TEST(WendleFingerprint, ChangesWhenOneByteOfTheExecutableChanges)
{
    GameFolder game;
    Wendle& w = lib();
    ASSERT_EQ(w.SetSeed(42, game.exe.c_str()), 1);
    ASSERT_EQ(w.InitCRC(), 1);
    const uint32_t original = w.CRC_File(game.exe.c_str());
    ASSERT_NE(original, 0u);
    EXPECT_EQ(w.CRC_File(game.exe.c_str()), original) << "asked twice";

    const Bytes bytes = readFile(game.exe);
    ASSERT_GT(bytes.size(), 0u);
    for (size_t at : {size_t{0}, bytes.size() / 2, bytes.size() - 1}) {
        Bytes changed = bytes;
        changed[at] ^= 0x40;
        writeFile(game.exe, changed);
        EXPECT_NE(w.CRC_File(game.exe.c_str()), original) << "byte " << at;
    }
    Bytes longer = bytes;
    longer.push_back(0);
    writeFile(game.exe, longer);
    EXPECT_NE(w.CRC_File(game.exe.c_str()), original) << "one byte appended";

    writeFile(game.exe, bytes);
    EXPECT_EQ(w.CRC_File(game.exe.c_str()), original) << "restored";
}

TEST(WendleFingerprint, EqualForIdenticalProgramsAndSeeds)
{
    GameFolder first, second("Quake/glvarn.exe");
    Wendle& w = lib();
    w.prepare(7, first.exe.c_str());
    const uint32_t a = w.CRC_File(first.exe.c_str());
    w.prepare(7, second.exe.c_str());
    EXPECT_EQ(w.CRC_File(second.exe.c_str()), a);
    w.prepare(8, second.exe.c_str());
    EXPECT_NE(w.CRC_File(second.exe.c_str()), a) << "another seed";

    FreshWendle other;
    other.lib->prepare(7, first.exe.c_str());
    EXPECT_EQ(other.lib->CRC_File(first.exe.c_str()), a) << "another load of the library";
}

TEST(WendleFingerprint, AcceptsTheNamesTheEngineGives)
{
    GameFolder game("Quake/GLVarn.EXE");
    const std::string spellings[] = {game.dir / "Quake/GLVarn.EXE", game.dir / "Quake/GLVarn",
                                     game.dir / "quake/glvarn", game.dir / "QUAKE/glvarn.exe"};
    Wendle& w = lib();
    w.prepare(3, game.exe.c_str());
    const uint32_t expected = w.CRC_File(game.exe.c_str());
    ASSERT_NE(expected, 0u);
    for (const std::string& seeded : spellings) {
        EXPECT_EQ(w.SetSeed(3, seeded.c_str()), 1) << seeded;
        ASSERT_EQ(w.InitCRC(), 1);
        for (const std::string& asked : spellings)
            EXPECT_EQ(w.CRC_File(asked.c_str()), expected) << seeded << " / " << asked;
    }
}

TEST(WendleFingerprint, ZeroWhenTheFileCannotBeReadOrIsNotTheRememberedOne)
{
    GameFolder game, other;
    fs::create_directory(game.dir / "folder.exe");
    Wendle& w = lib();

    // Seeded with a path that names nothing readable.
    const char* unreadable[] = {nullptr, "", "/nonexistent/glvarn", "/"};
    for (const char* path : unreadable) {
        EXPECT_EQ(w.SetSeed(5, path), 0) << (path ? path : "(null)");
        ASSERT_EQ(w.InitCRC(), 1);
        EXPECT_EQ(w.CRC_File(path), 0u) << (path ? path : "(null)");
        const Bytes data = counting(10);
        EXPECT_NE(w.CRC(data.data(), 10), 0u) << "the checksum still works";
    }
    const std::string folder = game.dir / "folder";
    w.prepare(5, folder.c_str());
    EXPECT_EQ(w.CRC_File(folder.c_str()), 0u) << "a folder";

    // The remembered file is checked, not whatever the text names.
    w.prepare(5, game.exe.c_str());
    ASSERT_NE(w.CRC_File(game.exe.c_str()), 0u);
    EXPECT_EQ(w.CRC_File(other.exe.c_str()), 0u) << "an identical copy elsewhere";
    EXPECT_EQ(w.CRC_File(nullptr), 0u);
    EXPECT_EQ(w.CRC_File(""), 0u);

    if (geteuid() != 0) {  // the superuser reads every file
        fs::permissions(game.exe, fs::perms::none);
        EXPECT_EQ(w.CRC_File(game.exe.c_str()), 0u) << "no read permission";
        fs::permissions(game.exe, fs::perms::owner_all);
    }
    fs::remove(game.exe);
    EXPECT_EQ(w.CRC_File(game.exe.c_str()), 0u) << "file removed after seeding";
}

// The remembered file replaced by something that is not a regular file: 0 at once, with
// no wait on a FIFO that has no writer and no read of a device that never ends.
TEST(WendleFingerprint, ZeroAtOnceWhenTheRememberedPathIsNoLongerARegularFile)
{
    struct Case {
        const char* name;
        int (*make)(const char* path);
    };
    const Case cases[] = {
        {"FIFO without a writer", [](const char* path) { return mkfifo(path, 0600); }},
        {"endless device", [](const char* path) { return symlink("/dev/zero", path); }},
    };
    for (const Case& c : cases) {
        GameFolder game;
        Wendle& w = lib();
        w.prepare(21, game.exe.c_str());
        ASSERT_NE(w.CRC_File(game.exe.c_str()), 0u) << c.name;
        fs::remove(game.exe);
        ASSERT_EQ(c.make(game.exe.c_str()), 0) << c.name;
        auto print = std::async(std::launch::async, [&] { return w.CRC_File(game.exe.c_str()); });
        const bool ended = print.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!ended) {
            // Releases a reader that waits on the FIFO, so that the test can end.
            const int fd = open(game.exe.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
        }
        const uint32_t got = print.get();
        EXPECT_TRUE(ended) << c.name << ": the fingerprint waited";
        EXPECT_EQ(got, 0u) << c.name;
    }
}

TEST(WendleFingerprint, CoversTheCodeOfTheModuleThatGaveTheSeed)
{
    GameFolder game;
    TempFolder copies;
    const std::string copyOfA = copies / "caller-a-copy.so";
    fs::copy_file(WENDLE_CALLER_MODULE_A, copyOfA);
    CallerModule a(WENDLE_CALLER_MODULE_A), aAgain(copyOfA), b(WENDLE_CALLER_MODULE_B);
    Wendle& w = lib();

    auto fingerprintFrom = [&](CallerModule* module) {
        if (module)
            EXPECT_EQ(module->setSeed(w, 11, game.exe), 1);
        else
            EXPECT_EQ(w.SetSeed(11, game.exe.c_str()), 1);
        EXPECT_EQ(w.InitCRC(), 1);
        return w.CRC_File(game.exe.c_str());
    };
    const uint32_t fromA = fingerprintFrom(&a);
    ASSERT_NE(fromA, 0u);
    EXPECT_EQ(fingerprintFrom(&aAgain), fromA) << "the same code loaded elsewhere";
    EXPECT_NE(fingerprintFrom(&b), fromA) << "other code";
    EXPECT_NE(fingerprintFrom(nullptr), fromA) << "the test program's code";

    // Once the module that gave the seed is gone there is no code left to vouch for.
    ASSERT_NE(fingerprintFrom(&b), 0u);
    b.unload();
    EXPECT_EQ(w.CRC_File(game.exe.c_str()), 0u);
}

}  // namespace
