/*
 * Loads the kernel's process files as text and picks counters out of them, by name from status and
 * by field number from stat. The Read functions fetch the texts and pass them to the Parse
 * functions. These fill a local struct and copy it out at the end, so a failed call leaves the
 * caller's struct as it was.
 */
#include "platform/system/process_stats.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

bool ReadText(const char* path, std::string* out)
{
    std::ifstream file(path);
    if (!file)
        return false;
    // Read to the end of the stream, because files under /proc report a size of 0.
    std::ostringstream text;
    text << file.rdbuf();
    *out = text.str();
    return true;
}

// "Name:   1234 kB" of the status text, in bytes.
bool StatusBytes(const std::string& status, const char* name, uint64_t* out)
{
    // The added newline lets the first line match as well; with newline and colon in the key, only
    // a whole name at the start of a line is found.
    const std::string text = "\n" + status;
    const std::string key = std::string("\n") + name + ":";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return false;
    const char* value = text.c_str() + at + key.size();
    char* end = nullptr;
    // Skips the blanks before the number and stops at " kB".
    const unsigned long long number = std::strtoull(value, &end, 10);
    if (end == value)
        return false;
    *out = static_cast<uint64_t>(number) * 1024;
    return true;
}

// The fields of the stat text after the command name (which may hold blanks and parentheses):
// index 0 is field 3, the state.
bool StatFields(const std::string& stat, std::vector<std::string>* out)
{
    // The last parenthesis ends the name: in "12 (a) b) S 1" the fields start at S.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    while (fields >> field)
        out->push_back(field);
    // Index 19 is field 22, the highest one read, so Field needs no bounds check for the numbers
    // used here.
    return out->size() >= 20;
}

uint64_t Field(const std::vector<std::string>& fields, int number)
{
    return std::strtoull(fields[static_cast<size_t>(number - 3)].c_str(), nullptr, 10);
}

} // namespace

bool ParseProcessMemory(const std::string& status, const std::string& stat, SProcessMemory* out)
{
    SProcessMemory m;
    std::vector<std::string> fields;
    if (!StatusBytes(status, "VmRSS", &m.workingSet) || !StatusBytes(status, "VmSize", &m.committed) ||
        !StatFields(stat, &fields))
        return false;
    // The peaks fall back to the current values when their lines are missing.
    if (!StatusBytes(status, "VmHWM", &m.peakWorkingSet))
        m.peakWorkingSet = m.workingSet;
    if (!StatusBytes(status, "VmPeak", &m.peakCommitted))
        m.peakCommitted = m.committed;
    // Optional: without the line the counter stays 0.
    StatusBytes(status, "VmPTE", &m.kernelMemory);
    m.pageFaults = Field(fields, 10) + Field(fields, 12);
    *out = m;
    return true;
}

bool ParseProcessTimes(const std::string& stat, const std::string& uptime, int64_t ticksPerSecond, SProcessTimes* out)
{
    std::vector<std::string> fields;
    // A tick rate of 0 would divide by zero below, and sysconf answers -1 when it fails.
    if (ticksPerSecond <= 0 || !StatFields(stat, &fields))
        return false;
    char* end = nullptr;
    const double seconds = std::strtod(uptime.c_str(), &end);
    if (end == uptime.c_str() || seconds < 0)
        return false;
    // A second has 10,000,000 units. At 100 ticks per second a tick is 100,000 units, so 250 ticks
    // are 25,000,000, or 2.5 seconds.
    const uint64_t perTick = 10000000 / static_cast<uint64_t>(ticksPerSecond);
    SProcessTimes t;
    t.now = static_cast<uint64_t>(seconds * 1e7);
    t.user = Field(fields, 14) * perTick;
    t.kernel = Field(fields, 15) * perTick;
    t.creation = Field(fields, 22) * perTick;
    *out = t;
    return true;
}

bool ReadProcessMemory(SProcessMemory* out)
{
    std::string status, stat;
    return ReadText("/proc/self/status", &status) && ReadText("/proc/self/stat", &stat) &&
           ParseProcessMemory(status, stat, out);
}

bool ReadProcessTimes(SProcessTimes* out)
{
    std::string stat, uptime;
    return ReadText("/proc/self/stat", &stat) && ReadText("/proc/uptime", &uptime) &&
           ParseProcessTimes(stat, uptime, sysconf(_SC_CLK_TCK), out);
}
