// The scrambled credential block: its layout byte for byte, the room of its fields and
// the round trip through the agent's reading.
#include <gtest/gtest.h>

#include "browser/join/credential_block.h"
#include "platform/udp.h"

namespace pellix {
namespace {

// The constant that is mixed into every key in these tests.
constexpr std::uint32_t kConstant = 0x5EC7A1B3;

TEST(CredentialBlock, MultiplierIsTheAddressBytesReadLittleEndian)
{
    // The address bytes 127, 0, 0, 1 read little-endian give 0x0100007F.
    EXPECT_EQ(credentialMultiplier(platform::ipv4(127, 0, 0, 1)), 0x0100007Fu);
    EXPECT_EQ(credentialMultiplier(platform::ipv4(10, 20, 30, 40)), 0x281E140Au);
    // The key is the multiplier times the tick, wrapped at 32 bits, XORed with the constant.
    EXPECT_EQ(credentialKey(0x0100007F, 1000, kConstant), std::uint32_t(0x0100007Fu * 1000u) ^ kConstant);
    // The product wraps at 32 bits.
    EXPECT_EQ(credentialKey(0xFFFFFFFF, 2, 0), 0xFFFFFFFEu);
}

TEST(CredentialBlock, FieldsOverZeroFillerShowTheScrambledGroups)
{
    // The block starts as zeros because writeCredentialFields writes only the fields, so any byte
    // it does not touch stays 0.
    CredentialBlock block{};
    const std::uint32_t multiplier = 0x0100007F, tick = 0x01020304;
    ASSERT_EQ(writeCredentialFields(block, "abc", "pw", multiplier, tick, kConstant), CredentialProblem::None);
    const std::uint32_t key = credentialKey(multiplier, tick, kConstant);
    // k(i) is byte i%4 of the key, taken little-endian, the same key byte for each position in a
    // group of four.
    auto k = [&](int i) { return std::uint8_t(key >> (8 * (i % 4))); };

    // The tick is stored little-endian at 140..143 without scrambling: 0x01020304 is stored as 04
    // 03 02 01.
    EXPECT_EQ(block[140], 0x04);
    EXPECT_EQ(block[141], 0x03);
    EXPECT_EQ(block[142], 0x02);
    EXPECT_EQ(block[143], 0x01);
    // "abc" and its zero byte fill the group 105..108; the zero byte is the group's last
    // byte, so the group 109..112 that starts one byte past it is scrambled as well.
    const std::uint8_t name[] = {'a', 'b', 'c', 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(block[105 + std::size_t(i)], std::uint8_t(name[i] ^ k(i))) << i;
    // Scrambling stops after the second group, so byte 113 is still 0.
    EXPECT_EQ(block[113], 0);
    // "pw" and its zero byte end at 90; the group 88..91 is the only one.
    const std::uint8_t password[] = {'p', 'w', 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(block[88 + std::size_t(i)], std::uint8_t(password[i] ^ k(i))) << i;
    EXPECT_EQ(block[92], 0);
    // The empty text at 170: one group.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(block[170 + std::size_t(i)], k(i));
    EXPECT_EQ(block[174], 0);
}

TEST(CredentialBlock, EveryLengthThatFitsReadsBackAndLeavesTheTickAlone)
{
    // The case table in TextsWithoutRoomAreRefusedAndNothingIsWritten shows the limits are 30 name
    // characters and 14 password characters. Every pair of lengths is read back with the same
    // multiplier and constant.
    for (std::size_t n = 0; n <= kMaxCredentialName; ++n) {
        for (std::size_t p = 0; p <= kMaxCredentialPassword; ++p) {
            CredentialBlock block{};
            const std::string name(n, char('A' + n % 26)), password(p, char('a' + p % 26));
            const std::uint32_t tick = 0xDEADBEEF + std::uint32_t(n * 31 + p);
            ASSERT_EQ(makeCredentialBlock(block, name, password, 0x0100007F, tick, kConstant), CredentialProblem::None);
            // The tick is put back together from its four little-endian bytes and must be
            // unchanged.
            EXPECT_EQ(block[140] | block[141] << 8 | block[142] << 16 | std::uint32_t(block[143]) << 24, tick);
            std::string gotName, gotPassword;
            ASSERT_TRUE(readCredentialBlock(block.data(), block.size(), 0x0100007F, kConstant, gotName, gotPassword))
                << n << " " << p;
            EXPECT_EQ(gotName, name);
            EXPECT_EQ(gotPassword, password);
        }
    }
}

TEST(CredentialBlock, WrongMultiplierOrConstantDoesNotReadBack)
{
    CredentialBlock block{};
    ASSERT_EQ(makeCredentialBlock(block, "admin", "secret", 0x0100007F, 5000, kConstant), CredentialProblem::None);
    std::string name, password;
    bool read = readCredentialBlock(block.data(), block.size(), 0x0200007F, kConstant, name, password);
    // A read may still succeed and give back other texts, so only the matching of both texts is
    // ruled out.
    EXPECT_FALSE(read && name == "admin" && password == "secret");
    read = readCredentialBlock(block.data(), block.size(), 0x0100007F, kConstant + 1, name, password);
    EXPECT_FALSE(read && name == "admin" && password == "secret");
}

TEST(CredentialBlock, TextsWithoutRoomAreRefusedAndNothingIsWritten)
{
    struct Case {
        std::string name, password;
        CredentialProblem problem;
    };
    const Case cases[] = {
        {std::string(31, 'n'), "pw", CredentialProblem::NameTooLong},
        {std::string(200, 'n'), "pw", CredentialProblem::NameTooLong},
        {"admin", std::string(15, 'p'), CredentialProblem::PasswordTooLong},
        {"admin", std::string(500, 'p'), CredentialProblem::PasswordTooLong},
        {std::string("ad\0min", 6), "pw", CredentialProblem::NameTooLong},
    };
    for (const auto& c : cases) {
        CredentialBlock block;
        // The 0xAA fill shows any byte written before the refusal.
        block.fill(0xAA);
        EXPECT_EQ(makeCredentialBlock(block, c.name, c.password, 1, 2, 3), c.problem);
        for (auto b : block)
            ASSERT_EQ(b, 0xAA);
        EXPECT_FALSE(credentialProblemText(c.problem).empty());
    }
    EXPECT_EQ(credentialProblemText(CredentialProblem::PasswordTooLong),
              "The password is too long: the agent accepts at most 14 characters.");
}

TEST(CredentialBlock, FillerIsFreshForEveryBlock)
{
    // makeCredentialBlock fills the rest of the block with new filler each time, so two calls with
    // the same inputs give different blocks.
    CredentialBlock a{}, b{};
    makeCredentialBlock(a, "admin", "pw", 1, 2, 3);
    makeCredentialBlock(b, "admin", "pw", 1, 2, 3);
    EXPECT_NE(a, b);
    // The fields themselves are the same.
    EXPECT_TRUE(std::equal(a.begin() + 105, a.begin() + 111, b.begin() + 105));  // "admin" and its zero
}

}  // namespace
}  // namespace pellix
