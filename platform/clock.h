#pragma once
// Wall clock as OLE dates (days since 1899-12-30 00:00, fraction = time of day, local
// time) and a monotonic millisecond tick for time-outs.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace platform {

struct DateParts {
    int year = 1899, month = 12, day = 30;  // month 1..12
    int hour = 0, minute = 0, second = 0;
    int weekday = 7;  // 1 Sunday .. 7 Saturday
};

double nowOle();
double oleFromParts(const DateParts& parts);
DateParts partsFromOle(double oleDate);
double oleFromUnix(std::time_t t);  // local time
std::time_t unixFromOle(double oleDate);

// Formats with the classic tokens: yyyy yy mmmm mmm mm m dddd ddd dd d hh h nn n ss s;
// "m"/"mm" directly after an hour token mean minutes. Other characters are copied.
// Example: "mmmm dd, yyyy - hh:nn:ss" gives "August 02, 2006 - 14:05:09".
std::string formatOleDate(double oleDate, std::string_view format);

// Milliseconds from a monotonic clock.
std::int64_t monotonicMs();

}  // namespace platform
