/*
 * Checks how high and control bytes of game text become displayable characters. Each table row
 * gives the expected single-line and multi-line result; the two differ only in that single-line
 * turns line breaks into spaces. A sweep over every non-zero byte requires printable ASCII or
 * 0xB7. The UTF-8 conversion writes 0xB7 as its two-byte form and turns an embedded NUL into a
 * space.
 */
#include <gtest/gtest.h>

#include "browser/model/quake_text.h"

using namespace pellix;

struct TextRow {
    std::string in;
    std::string single;
    std::string multi;
};

class QuakeTextTable : public testing::TestWithParam<TextRow> {};

TEST_P(QuakeTextTable, Translates)
{
    const auto& row = GetParam();
    EXPECT_EQ(translateQuakeText(row.in, QuakeTextMode::SingleLine), row.single);
    EXPECT_EQ(translateQuakeText(row.in, QuakeTextMode::MultiLine), row.multi);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QuakeTextTable,
    testing::Values(TextRow{"\xC1\xE2", "Ab", "Ab"},                                          // high letters lose 0x80
                    TextRow{"\x12\x13", "01", "01"},                                          // gold digits
                    TextRow{"\x92\x9B", "09", "09"}, TextRow{"a\nb\rc", "a b c", "a\nb\rc"},  // line breaks by mode
                    TextRow{"\x10x\x11\x90y\x91", "[x][y]", "[x][y]"}, TextRow{"\x80\x81\x82", "(=)", "(=)"},
                    TextRow{"\x8C\x8D", "->", "->"},
                    TextRow{"\x05\x85\x8E\x8F\x9C", "\xB7\xB7\xB7\xB7\xB7", "\xB7\xB7\xB7\xB7\xB7"},
                    TextRow{"\x01\x04\x06\x09\x0B\x0C\x0E\x0F\x1C\x1F", "          ", "          "},
                    TextRow{"\x83\x84\x86\x8B\x9D\x9F", "      ", "      "},
                    TextRow{"\xA2\xBC\xBE\xE0\xFF", "\\()'<", "\\()'<"}, TextRow{"\xA0\xA1\xFE", " !~", " !~"},
                    TextRow{"plain ~text", "plain ~text", "plain ~text"}));

TEST(QuakeText, EveryByteHasADisplayableResult)
{
    // The loop starts at 1 because byte 0 maps to 0, which is not printable; 0 is checked on its
    // own below.
    for (int c = 1; c < 256; ++c) {
        unsigned char t = translateQuakeChar(static_cast<unsigned char>(c));
        EXPECT_TRUE((t >= 0x20 && t < 0x80) || t == 0xB7) << c;
    }
    EXPECT_EQ(translateQuakeChar(0), 0);
}

TEST(QuakeText, Utf8OfTheMiddleDot)
{
    EXPECT_EQ(quakeTextToUtf8("a\x85z"), "a\xC2\xB7z");
    // The explicit length keeps the NUL inside the string.
    EXPECT_EQ(quakeTextToUtf8(std::string("a\0b", 3)), "a b");
}
