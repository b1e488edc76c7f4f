/*
 * Splits an OLE date into a day number and seconds, then finds year, month and day by integer
 * arithmetic, without the C library's calendar. OleDateToSystemTime checks the range, rounds the
 * time and hands CivilFromDays the day recounted from 1970.
 */
#include "platform/system/ole_date.h"

#include <cmath>
#include <cstdint>

namespace {

// The first and the last day of the range: 1 January 100 and 31 December 9999.
constexpr double kFirstDay = -657434.0;
constexpr double kLastDay = 2958465.0;
// 1 January 1970 as an OLE day.
constexpr int64_t kUnixEpochDay = 25569;

// Year, month and day of a day counted from 1 January 1970 (proleptic Gregorian calendar).
void CivilFromDays(int64_t z, int64_t* year, unsigned* month, unsigned* day)
{
    // Counts from 1 March of year 0 instead: with years starting in March, the leap day comes
    // last. Day 0 gives era 4, yoe 369, doy 306 and mp 10, so 1 January 1970.
    z += 719468;
    // 146097 days make 400 years; the adjustment rounds down for negative z.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int64_t>(yoe) + era * 400 + (*month <= 2 ? 1 : 0);
}

} // namespace

bool OleDateToSystemTime(double date, SSystemTime* out)
{
    // Written as a negation so that NaN is refused too.
    if (!(date >= kFirstDay && date < kLastDay + 1.0))
        return false;
    const double whole = std::trunc(date);
    int64_t day = static_cast<int64_t>(whole);
    // -1.25 gives day -1 and 21600 seconds, 6:00.
    int64_t seconds = std::llround(std::fabs(date - whole) * 86400.0);
    // 1.999999 rounds to 86400 seconds and becomes day 2, 0:00.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    // Rounding up on the last day would reach the year 10000.
    if (day > static_cast<int64_t>(kLastDay))
        return false;
    const int64_t unixDay = day - kUnixEpochDay;
    int64_t year = 0;
    unsigned month = 0;
    unsigned dayOfMonth = 0;
    CivilFromDays(unixDay, &year, &month, &dayOfMonth);
    SSystemTime time{};
    time.year = static_cast<uint16_t>(year);
    time.month = static_cast<uint16_t>(month);
    time.day = static_cast<uint16_t>(dayOfMonth);
    // 1 January 1970 was a Thursday.
    time.dayOfWeek = static_cast<uint16_t>(((unixDay % 7) + 7 + 4) % 7);
    time.hour = static_cast<uint16_t>(seconds / 3600);
    time.minute = static_cast<uint16_t>(seconds / 60 % 60);
    time.second = static_cast<uint16_t>(seconds % 60);
    time.milliseconds = 0;
    *out = time;
    return true;
}
