#include "platform/clock.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <time.h>

namespace platform {
namespace {

struct KnownDate {
    DateParts parts;
    double ole;
};

class KnownOleDates : public ::testing::TestWithParam<KnownDate> {};

TEST_P(KnownOleDates, ConvertBothWays)
{
    const KnownDate& k = GetParam();
    EXPECT_NEAR(oleFromParts(k.parts), k.ole, 1e-9);
    const DateParts p = partsFromOle(k.ole);
    EXPECT_EQ(p.year, k.parts.year);
    EXPECT_EQ(p.month, k.parts.month);
    EXPECT_EQ(p.day, k.parts.day);
    EXPECT_EQ(p.hour, k.parts.hour);
    EXPECT_EQ(p.minute, k.parts.minute);
    EXPECT_EQ(p.second, k.parts.second);
    EXPECT_EQ(p.weekday, k.parts.weekday);
}

// Reference values computed independently; weekday 1 is Sunday.
INSTANTIATE_TEST_SUITE_P(
    Table, KnownOleDates,
    ::testing::Values(KnownDate{{1899, 12, 30, 0, 0, 0, 7}, 0.0}, KnownDate{{1900, 1, 1, 0, 0, 0, 2}, 2.0},
                      KnownDate{{1900, 2, 28, 0, 0, 0, 4}, 60.0}, KnownDate{{1900, 3, 1, 0, 0, 0, 5}, 61.0},
                      KnownDate{{1970, 1, 1, 0, 0, 0, 5}, 25569.0}, KnownDate{{2000, 1, 1, 0, 0, 0, 7}, 36526.0},
                      KnownDate{{2000, 2, 29, 0, 0, 0, 3}, 36585.0},
                      KnownDate{{2006, 8, 2, 14, 5, 9, 4}, 38931.586909722224},
                      KnownDate{{2024, 2, 29, 23, 59, 59, 5}, 45351.99998842592},
                      KnownDate{{2100, 2, 28, 0, 0, 0, 1}, 73109.0}, KnownDate{{2100, 3, 1, 0, 0, 0, 2}, 73110.0},
                      KnownDate{{2100, 12, 31, 12, 0, 0, 6}, 73415.5},
                      KnownDate{{1899, 12, 29, 6, 0, 0, 6}, -1.25},  // negative days, positive time
                      KnownDate{{1800, 1, 1, 0, 0, 0, 4}, -36522.0}));

TEST(Clock, RoundsToTheNearestSecond)
{
    const double second = 1.0 / 86400;
    const double base = oleFromParts({2006, 8, 2, 14, 5, 9});
    EXPECT_EQ(partsFromOle(base + 0.4 * second).second, 9);
    EXPECT_EQ(partsFromOle(base + 0.6 * second).second, 10);
    EXPECT_EQ(partsFromOle(base - 0.4 * second).second, 9);
    // Just before midnight rounds into the next day, month and year.
    const DateParts p = partsFromOle(oleFromParts({1999, 12, 31, 23, 59, 59}) + 0.7 * second);
    EXPECT_EQ(p.year, 2000);
    EXPECT_EQ(p.month, 1);
    EXPECT_EQ(p.day, 1);
    EXPECT_EQ(p.hour, 0);
    EXPECT_EQ(p.second, 0);
}

TEST(Clock, HalfSecondsRoundAwayFromZeroLikeLlround)
{
    // Times whose seconds end in exactly .5, and values either side of them, on both
    // sides of day 0: the second of the day is the nearest one, halves going up.
    for (double days : {0.0, 1.0, 45351.0, -1.0, -36522.0}) {
        for (int half = 1; half < 2 * 86400; half += 37) {
            for (double nudge : {0.0, 1e-6, -1e-6}) {
                const double fraction = (half * 0.5 + nudge) / 86400;
                const double ole = days < 0 ? days - fraction : days + fraction;
                const double exact = std::fabs(ole - std::trunc(ole)) * 86400;
                const long long expected = std::llround(exact) % 86400;
                const DateParts p = partsFromOle(ole);
                ASSERT_EQ(p.hour * 3600 + p.minute * 60 + p.second, expected) << ole;
            }
        }
    }
}

TEST(Clock, EveryDayFrom1900To2100RoundTrips)
{
    for (double day = 0; day <= 73415; day += 1) {
        const double ole = day + 0.5;
        const DateParts p = partsFromOle(ole);
        ASSERT_EQ(p.hour, 12);
        ASSERT_DOUBLE_EQ(oleFromParts(p), ole) << day;
    }
}

TEST(Clock, OutOfRangeValuesDoNotBreak)
{
    EXPECT_EQ(partsFromOle(NAN).year, 1899);
    EXPECT_EQ(partsFromOle(1e300).year, 9999);
    EXPECT_EQ(partsFromOle(-1e300).year, 100);
}

struct FormatCase {
    const char* format;
    const char* expected;
};

class FormatOleDate : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatOleDate, UsesTheClassicTokens)
{
    const double ole = oleFromParts({2006, 8, 2, 14, 5, 9});
    EXPECT_EQ(formatOleDate(ole, GetParam().format), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FormatOleDate,
                         ::testing::Values(FormatCase{"mmmm dd, yyyy - hh:nn:ss", "August 02, 2006 - 14:05:09"},
                                           FormatCase{"yyyymmdd", "20060802"}, FormatCase{"yy-m-d", "06-8-2"},
                                           FormatCase{"dddd ddd mmm", "Wednesday Wed Aug"},
                                           FormatCase{"h:n:s", "14:5:9"},
                                           FormatCase{"hh:mm", "14:05"},  // minutes after an hour token
                                           FormatCase{"hh mm", "14 05"},
                                           FormatCase{"mm/dd/yyyy hh:mm:ss", "08/02/2006 14:05:09"},
                                           FormatCase{"YYYY-MM-DD", "2006-08-02"}, FormatCase{"y", "214"},
                                           FormatCase{"\\d\\a\\y d", "day 2"}, FormatCase{"\"at\" hh", "at 14"},
                                           FormatCase{"[x] ", "[x] "}, FormatCase{"", ""}));

TEST(Clock, FormatsSingleDigitsAndLeapDays)
{
    EXPECT_EQ(formatOleDate(oleFromParts({2024, 2, 29, 7, 3, 1}), "mmmm d yyyy hh:nn:ss dddd"),
              "February 29 2024 07:03:01 Thursday");
    EXPECT_EQ(formatOleDate(oleFromParts({1900, 1, 1, 0, 0, 0}), "mmm dd, yyyy"), "Jan 01, 1900");
}

TEST(Clock, UnixConversionUsesLocalTime)
{
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_DOUBLE_EQ(oleFromUnix(0), 25569.0);
    EXPECT_EQ(unixFromOle(38931.586909722224), 1154527509);
    setenv("TZ", "EST5", 1);  // five hours behind, no daylight saving
    tzset();
    EXPECT_DOUBLE_EQ(oleFromUnix(0), 25569.0 - 5.0 / 24);
    EXPECT_EQ(unixFromOle(25569.0 - 5.0 / 24), 0);
    unsetenv("TZ");
    tzset();
}

TEST(Clock, NowAndTicksMoveForward)
{
    const double now = nowOle();
    const double fromTime = oleFromUnix(time(nullptr));
    EXPECT_NEAR(now, fromTime, 2.0 / 86400);
    const std::int64_t a = monotonicMs();
    struct timespec pause = {0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    EXPECT_GE(monotonicMs() - a, 20);
}

}  // namespace
}  // namespace platform
