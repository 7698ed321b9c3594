// OLE dates: day 0 is 1899-12-30; the fraction is the time of day. Dates before day 0
// keep a negative day number with a positive time (-1.25 is 1899-12-29 06:00), which
// is how the stored dates in our files encode them.
#include "platform/clock.h"

#include "platform/ascii.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <time.h>

namespace platform {
namespace {

constexpr double kMinOle = -657434.0;      // 0100-01-01
constexpr double kMaxOle = 2958465.99999;  // 9999-12-31 23:59:59
constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, int m, int d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

const std::int64_t kOleEpochDays = daysFromCivil(1899, 12, 30);

const std::array<const char*, 12> kMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
const std::array<const char*, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};

std::string twoDigits(int v)
{
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

}  // namespace

double oleFromParts(const DateParts& p)
{
    const std::int64_t days = daysFromCivil(p.year, p.month, p.day) - kOleEpochDays;
    const double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / kSecondsPerDay;
    return days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
}

DateParts partsFromOle(double oleDate)
{
    if (!std::isfinite(oleDate))
        oleDate = 0.0;
    oleDate = std::clamp(oleDate, kMinOle, kMaxOle);
    std::int64_t days = static_cast<std::int64_t>(std::trunc(oleDate));
    // The runtime rounds to the nearest second, halves away from zero; 23:59:59.6 becomes
    // the next midnight. Written out rather than with llround so that the command-line
    // tool needs no maths library at start.
    const double fraction = std::fabs(oleDate - static_cast<double>(days)) * kSecondsPerDay;
    const double whole = std::trunc(fraction);
    std::int64_t seconds = static_cast<std::int64_t>(whole) + (fraction - whole >= 0.5 ? 1 : 0);
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        ++days;
    }
    DateParts p;
    civilFromDays(days + kOleEpochDays, p.year, p.month, p.day);
    p.hour = static_cast<int>(seconds / 3600);
    p.minute = static_cast<int>(seconds / 60 % 60);
    p.second = static_cast<int>(seconds % 60);
    // Day 0 (1899-12-30) was a Saturday.
    p.weekday = static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
    return p;
}

double oleFromUnix(std::time_t t)
{
    struct tm local;
    if (!localtime_r(&t, &local))
        return 0.0;
    DateParts p;
    p.year = local.tm_year + 1900;
    p.month = local.tm_mon + 1;
    p.day = local.tm_mday;
    p.hour = local.tm_hour;
    p.minute = local.tm_min;
    p.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return oleFromParts(p);
}

std::time_t unixFromOle(double oleDate)
{
    const DateParts p = partsFromOle(oleDate);
    struct tm local = {};
    local.tm_year = p.year - 1900;
    local.tm_mon = p.month - 1;
    local.tm_mday = p.day;
    local.tm_hour = p.hour;
    local.tm_min = p.minute;
    local.tm_sec = p.second;
    local.tm_isdst = -1;
    return mktime(&local);
}

double nowOle()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return oleFromUnix(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9 / kSecondsPerDay;
}

std::string formatOleDate(double oleDate, std::string_view format)
{
    const DateParts p = partsFromOle(oleDate);
    const std::int64_t dayOfYear = daysFromCivil(p.year, p.month, p.day) - daysFromCivil(p.year, 1, 1) + 1;
    std::string out;
    bool afterHour = false;  // "m" right after an hour token means minutes
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        const char lc = lowerAscii(c);
        std::size_t run = 1;
        while (i + run < format.size() && lowerAscii(format[i + run]) == lc)
            ++run;

        if (c == '\\' && i + 1 < format.size()) {  // escaped literal character
            out += format[i + 1];
            i += 2;
            continue;
        }
        if (c == '"') {  // quoted literal text
            const std::size_t close = format.find('"', i + 1);
            const std::size_t end = close == std::string_view::npos ? format.size() : close;
            out.append(format.substr(i + 1, end - i - 1));
            i = end == format.size() ? end : end + 1;
            continue;
        }
        switch (lc) {
        case 'y':
            if (run >= 4) {
                out += std::to_string(p.year);
                run = 4;
            } else if (run >= 2) {
                out += twoDigits(p.year % 100);
                run = 2;
            } else {
                out += std::to_string(dayOfYear);
            }
            afterHour = false;
            break;
        case 'm':
            if (afterHour && run <= 2) {
                out += run == 2 ? twoDigits(p.minute) : std::to_string(p.minute);
            } else if (run >= 4) {
                out += kMonthNames[static_cast<std::size_t>(p.month - 1)];
                run = 4;
            } else if (run == 3) {
                out += std::string(kMonthNames[static_cast<std::size_t>(p.month - 1)]).substr(0, 3);
            } else {
                out += run == 2 ? twoDigits(p.month) : std::to_string(p.month);
            }
            afterHour = false;
            break;
        case 'd':
            if (run >= 4) {
                out += kDayNames[static_cast<std::size_t>(p.weekday - 1)];
                run = 4;
            } else if (run == 3) {
                out += std::string(kDayNames[static_cast<std::size_t>(p.weekday - 1)]).substr(0, 3);
            } else {
                out += run == 2 ? twoDigits(p.day) : std::to_string(p.day);
            }
            afterHour = false;
            break;
        case 'h':
        case 'n':
        case 's': {
            if (run > 2)
                run = 2;
            const int value = lc == 'h' ? p.hour : lc == 'n' ? p.minute : p.second;
            out += run == 2 ? twoDigits(value) : std::to_string(value);
            afterHour = lc == 'h';
            break;
        }
        default:
            // Separators keep an hour token's claim on a following "m" ("hh:mm").
            out.append(format.substr(i, run));
            if ((lc >= 'a' && lc <= 'z') || (c >= '0' && c <= '9'))
                afterHour = false;
            break;
        }
        i += run;
    }
    return out;
}

std::int64_t monotonicMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace platform
