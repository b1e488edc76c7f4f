/*
 * Each frame this turns the process's memory counters and processor times into fixed rows of text.
 * The figures are pulled from a source object, formatted into one local line buffer and passed to
 * Print, which picks the printer. Between calls the overlay remembers the last processor sample
 * and whether the first memory query worked, so the current usage depends on earlier frames while
 * the average comes from a single reading. A small list of named statistics is held beside this
 * and shares no state with the printing.
 */
#include "scene/statistics_overlay.h"

#include "core/text/name_hash.h"
#include "render/screen_text.h"

#include <cinttypes>
#include <cstdio>

namespace {

IProcessStatsSource& KernelSource()
{
    // The interface's base class already reads the real process, so a plain instance of it serves
    // as the default.
    static IProcessStatsSource source;
    return source;
}

} // namespace

void FormatByteCount(uint64_t bytes, CRefString* out)
{
    char text[48];
    // The limits are inclusive: 1024 gives "1024B" and 1025 gives "1kB". A megabyte here is 1000
    // kB, so 5,000,000 bytes is 4 whole units with 4882 % 1000 as the fraction, "4.882MB".
    if (bytes <= 1024)
        std::snprintf(text, sizeof text, "%" PRIu64 "B", bytes);
    else if (bytes <= 1024000)
        std::snprintf(text, sizeof text, "%" PRIu64 "kB", bytes / 1024);
    else
        std::snprintf(text, sizeof text, "%" PRIu64 ".%03" PRIu64 "MB", bytes / 1024000, (bytes / 1024) % 1000);
    *out = text;
}

void CStatisticsOverlay::SetSource(IProcessStatsSource* source) { m_source = source; }

void CStatisticsOverlay::Print(int row, const char* text)
{
    if (m_printer)
        m_printer(kColumn, row, text);
    else
        ScreenWriteAt(kColumn, row, text);
}

void CStatisticsOverlay::FormatProcessStats()
{
    if (statsMem == 0)
        return;
    IProcessStatsSource& source = m_source != nullptr ? *m_source : KernelSource();
    char line[128];
    std::snprintf(line, sizeof line, "CGeneric count =%d     ", source.LiveObjectCount());
    Print(5, line);

    // The memory query is tried once; without it the memory rows are left out for the run.
    SProcessMemory memory;
    bool haveMemory = false;
    if (!m_memoryLookedUp || m_memoryAvailable) {
        haveMemory = source.Memory(&memory);
        // The first answer alone decides whether later frames ask again. A failure after a first
        // success drops the memory rows for that frame, and the next frame tries again.
        if (!m_memoryLookedUp)
            m_memoryAvailable = haveMemory;
        m_memoryLookedUp = true;
    }
    if (haveMemory) {
        Print(6, "GetProcessMemoryInfo:");
        // Row 9 is missing here because the page fault count is a plain number and must not go
        // through FormatByteCount.
        const struct {
            int row;
            const char* label;
            uint64_t value;
        } rows[] = {
            {7, "WorkingSetSize=              ", memory.workingSet},
            {8, "PeakWorkingSetSize=          ", memory.peakWorkingSet},
            {10, "PagefileUsage=               ", memory.committed},
            {11, "PeakPagefileUsage=           ", memory.peakCommitted},
            {12, "QuotaPagedPoolUsage=         ", 0},
            {13, "PeakQuotaPagedPoolUsage=     ", 0},
            {14, "QuotaNonPagedPoolUsage=      ", memory.kernelMemory},
            {15, "PeakQuotaNonPagedPoolUsage=  ", memory.kernelMemory},
        };
        CRefString bytes;
        for (const auto& r : rows) {
            FormatByteCount(r.value, &bytes);
            std::snprintf(line, sizeof line, "%s%s     ", r.label, bytes.GetText());
            Print(r.row, line);
        }
        std::snprintf(line, sizeof line, "PageFaultCount=              %" PRIu64 "     ", memory.pageFaults);
        Print(9, line);
    }

    SProcessTimes times;
    int32_t averageUser = 0, averageKernel = 0;
    if (source.Times(&times)) {
        // Dividing the span by 1000 first makes the quotients per mille: 500,000 units of user
        // time over 2,000,000 elapsed is 500,000 / 2000 = 250, printed as 25.0%.
        const uint64_t elapsed = (times.now - times.creation) / 1000;
        // The times are unsigned, so a creation time after now would wrap to a huge span; the
        // comparison rejects it.
        if (times.now > times.creation && elapsed > 0) {
            averageUser = static_cast<int32_t>(times.user / elapsed);
            averageKernel = static_cast<int32_t>(times.kernel / elapsed);
        }
        // The countdown starts at 0, so the first successful reading samples at once; the next 50
        // only count down.
        if (m_countdown > 0) {
            --m_countdown;
        } else {
            m_countdown = kSampleFrames;
            // Less than a thousand units since the last sample would divide by zero: the usage
            // then keeps its previous value.
            const uint64_t span = (times.now - m_lastSample) / 1000;
            if (times.now >= m_lastSample + 100 && span > 0) {
                m_currentUser = static_cast<int32_t>((times.user - m_lastUser) / span);
                m_currentKernel = static_cast<int32_t>((times.kernel - m_lastKernel) / span);
            }
            // The baseline moves even when the usage was not recomputed, so the next span starts
            // here.
            m_lastSample = times.now;
            m_lastUser = times.user;
            m_lastKernel = times.kernel;
        }
    }
    Print(17, "CPU:");
    std::snprintf(line, sizeof line, "Average CPU usage=  %d.%d%% User + %d.%d%% Kernel", averageUser / 10,
                  averageUser % 10, averageKernel / 10, averageKernel % 10);
    Print(18, line);
    std::snprintf(line, sizeof line, "Current CPU usage=  %d.%d%% User + %d.%d%% Kernel", m_currentUser / 10,
                  m_currentUser % 10, m_currentKernel / 10, m_currentKernel % 10);
    Print(19, line);
}

int32_t CStatisticsOverlay::UnregisterStatistic(const char* name)
{
    if (name != nullptr && name[0] == '*' && name[1] == '\0') {
        statistics.clear();
        return 1;
    }
    // Erasing invalidates the iterator, so the loop returns at once. A null name matches nothing
    // and ends in 0.
    for (auto it = statistics.begin(); it != statistics.end(); ++it) {
        if (name != nullptr && EqualsNoCase(it->name, name) != 0) {
            statistics.erase(it);
            return 1;
        }
    }
    return 0;
}

CStatisticsOverlay& StatisticsOverlay()
{
    static CStatisticsOverlay overlay;
    return overlay;
}

void FormatProcessStats() { StatisticsOverlay().FormatProcessStats(); }
