// The statistics overlay's lines from a fake source of process numbers, the byte counts and the
// statistics list.

#include "scene/statistics_overlay.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The limits are exclusive: 1024 bytes still print as bytes, and 1000 kB still as kB. Kilobytes
// are 1024 bytes rounded down, but megabytes are 1000 of those: 5000000 / 1024 gives 4882 kB,
// printed as 4.882MB.
TEST(StatisticsOverlay, ByteCounts)
{
    struct SCase {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0B"},
        {1024, "1024B"},
        {1025, "1kB"},
        {1024000, "1000kB"},
        {1024001, "1.000MB"}, // thousands of kB are megabytes
        {5000000, "4.882MB"},
        {uint64_t(6) << 30, "6291.456MB"},
    };
    for (const SCase& c : cases) {
        CRefString text;
        FormatByteCount(c.bytes, &text);
        EXPECT_STREQ(text.GetText(), c.text) << c.bytes;
    }
}

// Hands out fixed numbers and counts the queries, so a test can tell whether the overlay asked at
// all.
struct CFakeStats : IProcessStatsSource {
    bool memory = true;
    int memoryCalls = 0;
    int timesCalls = 0;
    SProcessTimes times;
    bool Memory(SProcessMemory* out) override
    {
        // Counted before the failure check, so a refused query is seen as well.
        ++memoryCalls;
        if (!memory)
            return false;
        // Chosen to print evenly: 2048000 / 1024 = 2000 kB, which shows as 2.000MB.
        out->workingSet = 2048000;
        out->peakWorkingSet = 4096000;
        out->pageFaults = 1234;
        out->committed = 1000;
        out->peakCommitted = 2000;
        out->kernelMemory = 512;
        return true;
    }
    bool Times(SProcessTimes* out) override
    {
        ++timesCalls;
        *out = times;
        return true;
    }
    int32_t LiveObjectCount() override { return 17; }
};

// Joins an overlay to the fake source and collects its output by row number, so a later frame
// overwrites a row rather than adding one. The printer captures this, so the object must stay
// where it was built.
struct SOverlay {
    CStatisticsOverlay overlay;
    CFakeStats stats;
    std::map<int, std::string> rows;
    SOverlay()
    {
        overlay.SetSource(&stats);
        overlay.SetPrinter([this](int column, int row, const char* text) {
            EXPECT_EQ(column, 30);
            rows[row] = text;
        });
    }
};

TEST(StatisticsOverlay, NothingWhileSwitchedOff)
{
    SOverlay f;
    f.overlay.FormatProcessStats();
    EXPECT_TRUE(f.rows.empty());
    EXPECT_EQ(f.stats.memoryCalls + f.stats.timesCalls, 0) << "nothing is queried";
}

TEST(StatisticsOverlay, TheLinesOfOneFrame)
{
    SOverlay f;
    // The switch is off in a new overlay, and nothing is printed until it is set.
    f.overlay.statsMem = 1;
    // 10 s of life (1e8 units), 1.5 s of it in user code and 0.2 s in the kernel.
    f.stats.times = {200000000, 100000000, 2000000, 15000000};
    f.overlay.FormatProcessStats();
    EXPECT_EQ(f.rows[5], "CGeneric count =17     ");
    EXPECT_EQ(f.rows[6], "GetProcessMemoryInfo:");
    EXPECT_EQ(f.rows[7], "WorkingSetSize=              2.000MB     ");
    EXPECT_EQ(f.rows[8], "PeakWorkingSetSize=          4.000MB     ");
    EXPECT_EQ(f.rows[9], "PageFaultCount=              1234     ");
    EXPECT_EQ(f.rows[10], "PagefileUsage=               1000B     ");
    EXPECT_EQ(f.rows[15], "PeakQuotaNonPagedPoolUsage=  512B     ");
    EXPECT_EQ(f.rows[17], "CPU:");
    // Times are in units of 100 ns, ordered now, creation, kernel, user. The lifetime is 200000000
    // - 100000000 units, of which 15000000 is 15% and 2000000 is 2%.
    EXPECT_EQ(f.rows[18], "Average CPU usage=  15.0% User + 2.0% Kernel");
    // The first sample measures from the start of the clock: 1.5 s and 0.2 s of 20 s.
    EXPECT_EQ(f.rows[19], "Current CPU usage=  7.5% User + 1.0% Kernel");
    // Rows 5 to 15 make eleven and rows 17 to 19 three more; row 16 stays blank between the two
    // blocks.
    EXPECT_EQ(f.rows.size(), 14u);
}

TEST(StatisticsOverlay, CurrentUsageIsSampledEvery50Frames)
{
    SOverlay f;
    f.overlay.statsMem = 1;
    f.stats.times = {1000000, 0, 0, 0};
    f.overlay.FormatProcessStats(); // first sample
    // One second later (1e7 units) with 0.25 s of user time and 0.05 s in the kernel.
    f.stats.times = {11000000, 0, 500000, 2500000};
    // The first call took a sample and started the countdown. These 50 calls only count, although
    // the times have already changed; the call after them samples again.
    for (int frame = 0; frame < 50; ++frame) {
        f.overlay.FormatProcessStats();
        EXPECT_EQ(f.overlay.CurrentUser(), 0) << "counting down, frame " << frame;
    }
    f.overlay.FormatProcessStats();
    // Usage is kept in thousandths: 2500000 of 10000000 elapsed units is 250, shown as 25.0%.
    EXPECT_EQ(f.overlay.CurrentUser(), 250);
    EXPECT_EQ(f.overlay.CurrentKernel(), 50);
    EXPECT_EQ(f.rows[19], "Current CPU usage=  25.0% User + 5.0% Kernel");

    // A sample less than 1000 units after the last keeps the usage instead of dividing by zero.
    for (int frame = 0; frame < 50; ++frame)
        f.overlay.FormatProcessStats();
    // 400 of 500 units would be 80% if it were computed, so a value still at 250 proves the short
    // sample was skipped.
    f.stats.times.now += 500;
    f.stats.times.user += 400;
    f.overlay.FormatProcessStats();
    EXPECT_EQ(f.overlay.CurrentUser(), 250);
}

TEST(StatisticsOverlay, WithoutTheMemoryQueryOnlyTheOtherRowsArePrinted)
{
    SOverlay f;
    f.overlay.statsMem = 1;
    f.stats.memory = false;
    f.overlay.FormatProcessStats();
    // The query would now succeed, but the overlay remembers the first failure and does not ask
    // again, so the count stays at 1.
    f.stats.memory = true;
    f.overlay.FormatProcessStats();
    EXPECT_EQ(f.stats.memoryCalls, 1) << "looked up once for the run";
    EXPECT_EQ(f.rows.size(), 4u);
    EXPECT_TRUE(f.rows.count(5) && f.rows.count(17) && f.rows.count(18) && f.rows.count(19));
}

TEST(StatisticsOverlay, UnregisterByNameOrAll)
{
    CStatisticsOverlay overlay;
    // The star succeeds even with nothing to remove, while a name that is not found answers 0.
    EXPECT_EQ(overlay.UnregisterStatistic("*"), 1) << "an empty list";
    EXPECT_EQ(overlay.UnregisterStatistic("Frames"), 0);
    overlay.statistics.resize(3);
    overlay.statistics[0].name = "Frames";
    overlay.statistics[1].name = "Ticks";
    overlay.statistics[2].name = "frames";
    // Case is ignored, but only the first match goes: "Frames" is removed, and "Ticks" and
    // "frames" remain.
    EXPECT_EQ(overlay.UnregisterStatistic("FRAMES"), 1);
    ASSERT_EQ(overlay.statistics.size(), 2u);
    EXPECT_STREQ(overlay.statistics[0].name.GetText(), "Ticks");
    EXPECT_EQ(overlay.UnregisterStatistic("*"), 1);
    EXPECT_TRUE(overlay.statistics.empty());
}

// Uses the base class itself rather than the fake. Real numbers vary from run to run, so only
// relations that hold for a running process are checked.
TEST(StatisticsOverlay, TheKernelSourceReadsThisProcess)
{
    IProcessStatsSource source;
    SProcessMemory memory;
    SProcessTimes times;
    ASSERT_TRUE(source.Memory(&memory));
    ASSERT_TRUE(source.Times(&times));
    EXPECT_GT(memory.workingSet, 1024u * 1024u);
    EXPECT_GE(memory.peakWorkingSet, memory.workingSet);
    EXPECT_GT(times.now, times.creation);
}

} // namespace
