#pragma once
// Calendar times and their conversion from UTC to the local time zone (daylight saving
// included), and the operating system's version.

#include <cstdint>

// A calendar time; day of week 0 = Sunday.
struct SSystemTime {
    uint16_t year;
    uint16_t month;
    uint16_t dayOfWeek;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
};

// The local time of the UTC time utc in the current time zone. Returns false (local untouched)
// for a time with a field out of range.
bool ConvertUtcToLocal(const SSystemTime& utc, SSystemTime& local);

// The wall-clock time now in the local time zone (all zero when it cannot be read).
SSystemTime CurrentLocalTime();

struct SOsVersionInfo {
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    char name[64]; // system name and release, e.g. "Linux 6.1.0"
};

// Reads the running kernel's version; false when it cannot be read (info zeroed).
bool QueryOsVersion(SOsVersionInfo& info);
