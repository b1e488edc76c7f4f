/*
 * Fills the calendar struct from the C library's time functions and the version struct from uname.
 * ConvertUtcToLocal goes from fields to a time_t and on to local fields, while CurrentLocalTime
 * starts from the system clock. Both translate between std::tm, with years since 1900 and months
 * from 0, and the struct's full year and months from 1.
 */
#include "platform/system/local_time.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <ctime>

bool ConvertUtcToLocal(const SSystemTime& utc, SSystemTime& local)
{
    // The day of week is not checked, since the result takes it from the computed date.
    if (utc.year < 1601 || utc.year > 30827 || utc.month < 1 || utc.month > 12 || utc.day < 1 || utc.day > 31 ||
        utc.hour > 23 || utc.minute > 59 || utc.second > 59 || utc.milliseconds > 999)
        return false;
    std::tm in{};
    in.tm_year = utc.year - 1900;
    in.tm_mon = utc.month - 1;
    in.tm_mday = utc.day;
    in.tm_hour = utc.hour;
    in.tm_min = utc.minute;
    in.tm_sec = utc.second;
    // timegm writes the normalised date back: 31 April becomes 1 May, which the test below notices
    // by the changed day.
    time_t t = timegm(&in);
    // A day past the month's end (31 April) is refused rather than rolled over.
    if (in.tm_mday != utc.day)
        return false;
    // localtime_r need not load the zone itself; tzset picks up a changed TZ.
    tzset();
    std::tm out{};
    if (localtime_r(&t, &out) == nullptr)
        return false;
    local.year = static_cast<uint16_t>(out.tm_year + 1900);
    local.month = static_cast<uint16_t>(out.tm_mon + 1);
    local.dayOfWeek = static_cast<uint16_t>(out.tm_wday);
    local.day = static_cast<uint16_t>(out.tm_mday);
    local.hour = static_cast<uint16_t>(out.tm_hour);
    local.minute = static_cast<uint16_t>(out.tm_min);
    local.second = static_cast<uint16_t>(out.tm_sec);
    local.milliseconds = utc.milliseconds;
    return true;
}

SSystemTime CurrentLocalTime()
{
    SSystemTime now{};
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tzset();
    std::tm out{};
    if (localtime_r(&ts.tv_sec, &out) == nullptr)
        return now;
    now.year = static_cast<uint16_t>(out.tm_year + 1900);
    now.month = static_cast<uint16_t>(out.tm_mon + 1);
    now.dayOfWeek = static_cast<uint16_t>(out.tm_wday);
    now.day = static_cast<uint16_t>(out.tm_mday);
    now.hour = static_cast<uint16_t>(out.tm_hour);
    now.minute = static_cast<uint16_t>(out.tm_min);
    now.second = static_cast<uint16_t>(out.tm_sec);
    // Cut, not rounded, so the value stays at 999 or below.
    now.milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
    return now;
}

bool QueryOsVersion(SOsVersionInfo& info)
{
    std::memset(&info, 0, sizeof info);
    utsname names{};
    if (uname(&names) != 0)
        return false;
    unsigned major = 0, minor = 0, build = 0;
    // "6.1.0-13-amd64" gives 6, 1, 0; parts that are missing stay 0.
    std::sscanf(names.release, "%u.%u.%u", &major, &minor, &build);
    info.major = major;
    info.minor = minor;
    info.build = build;
    std::snprintf(info.name, sizeof info.name, "%.32s %u.%u.%u", names.sysname, major, minor, build);
    return true;
}
