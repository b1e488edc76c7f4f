#pragma once
// What the process uses of the machine, read from the kernel's process files (/proc/self/status,
// /proc/self/stat, /proc/uptime): its memory counters and its processor times. The parsers take
// the files' text, so that they can be tested on fixed samples; the readers open the files.

#include <cstdint>
#include <string>

// Bytes, and the number of page faults.
struct SProcessMemory {
    uint64_t workingSet = 0;     // resident now (VmRSS)
    uint64_t peakWorkingSet = 0; // resident at most (VmHWM)
    uint64_t pageFaults = 0;     // minor and major faults (stat fields 10 and 12)
    uint64_t committed = 0;      // virtual size (VmSize)
    uint64_t peakCommitted = 0;  // virtual size at most (VmPeak)
    uint64_t kernelMemory = 0;   // page tables kept for the process (VmPTE)
};

// Times in 100-nanosecond units since the machine started.
struct SProcessTimes {
    uint64_t now = 0;
    uint64_t creation = 0;
    uint64_t kernel = 0; // spent in the kernel on the process's behalf
    uint64_t user = 0;
};

// From the texts of /proc/self/status and /proc/self/stat; false when a needed field is missing.
bool ParseProcessMemory(const std::string& status, const std::string& stat, SProcessMemory* out);
// From /proc/self/stat and /proc/uptime with the clock ticks per second of the stat fields.
bool ParseProcessTimes(const std::string& stat, const std::string& uptime, int64_t ticksPerSecond, SProcessTimes* out);

bool ReadProcessMemory(SProcessMemory* out);
bool ReadProcessTimes(SProcessTimes* out);
