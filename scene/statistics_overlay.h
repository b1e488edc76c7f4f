#pragma once
// The statistics overlay: while "Stats.Mem" is set, every frame prints the process's memory
// counters and processor usage into the screen text, at column 30, rows 5 to 19. The frame view
// calls FormatProcessStats once per frame before it draws. The list of named statistics that
// the console commands "Stats.Unregister" (and the inert "Stats.Register", "Stats.Clear") work
// on lives here too.
//
// The numbers come from an IProcessStatsSource (the process files of the kernel by default);
// the lines go to a printer, by default the screen text at that column and row.

#include "core/text/ref_string.h"
#include "platform/system/process_stats.h"

#include <cstdint>
#include <functional>
#include <vector>

class IProcessStatsSource {
public:
    virtual ~IProcessStatsSource() = default;
    virtual bool Memory(SProcessMemory* out) { return ReadProcessMemory(out); }
    virtual bool Times(SProcessTimes* out) { return ReadProcessTimes(out); }
    // The number of live game objects; 0 until the object model counts them.
    virtual int32_t LiveObjectCount() { return 0; }
};

struct SStatistic {
    CRefString name;
    CRefString value;
    int32_t words[3] = {};
};

// Prints a finished text (printed as it is, never used as a format) at a column and row.
using StatsPrinter = std::function<void(int column, int row, const char* text)>;

class CStatisticsOverlay {
public:
    static constexpr int kColumn = 30;
    static constexpr int kSampleFrames = 50;

    int32_t statsMem = 0; // "Stats.Mem"
    std::vector<SStatistic> statistics;

    void SetSource(IProcessStatsSource* source);
    // An empty printer restores the screen text.
    void SetPrinter(StatsPrinter printer) { m_printer = std::move(printer); }

    // The lines of one frame; nothing while "Stats.Mem" is 0.
    void FormatProcessStats();
    // "*" empties the list (1); otherwise removes the first entry of that name, ignoring case:
    // 1, or 0 when there is none.
    int32_t UnregisterStatistic(const char* name);

    // Current usage, per mille of one processor.
    int32_t CurrentUser() const { return m_currentUser; }
    int32_t CurrentKernel() const { return m_currentKernel; }

private:
    void Print(int row, const char* text);

    IProcessStatsSource* m_source = nullptr;
    StatsPrinter m_printer;
    bool m_memoryLookedUp = false;
    bool m_memoryAvailable = false;
    int32_t m_countdown = 0;
    uint64_t m_lastSample = 0, m_lastUser = 0, m_lastKernel = 0;
    int32_t m_currentUser = 0, m_currentKernel = 0;
};

// bytes <= 1024: "%dB"; up to 1,024,000: "%dkB" of bytes / 1024; larger: thousands of kB as
// "%d.%03dMB".
void FormatByteCount(uint64_t bytes, CRefString* out);

// The program's overlay.
CStatisticsOverlay& StatisticsOverlay();
void FormatProcessStats();
