// The parsers of the kernel's process files, on fixed samples and damaged ones.

#include "platform/system/process_stats.h"

#include <gtest/gtest.h>

namespace {

const char* kStatus = "Name:\ttorvane\nVmPeak:\t  300000 kB\nVmSize:\t  250000 kB\nVmHWM:\t   90000 kB\n"
                      "VmRSS:\t   80000 kB\nVmPTE:\t     400 kB\nThreads:\t4\n";
// Field 2 holds blanks and a parenthesis; fields 10 and 12 are the faults, 14 and 15 the
// times, 22 the start.
const char* kStat = "4242 (torv (ane) x) S 1 4242 4242 0 -1 4194304 5000 0 7 0 300 120 0 0 20 0 4 0 "
                    "123456 256000000 20000 18446744073709551615\n";

// The status file counts in kB, so each figure is multiplied by 1024. Page faults are the sum of
// both kinds in the stat line: 5000 + 7 = 5007.
TEST(ProcessStats, MemoryFromStatusAndStat)
{
    SProcessMemory m;
    ASSERT_TRUE(ParseProcessMemory(kStatus, kStat, &m));
    EXPECT_EQ(m.workingSet, 80000u * 1024);
    EXPECT_EQ(m.peakWorkingSet, 90000u * 1024);
    EXPECT_EQ(m.committed, 250000u * 1024);
    EXPECT_EQ(m.peakCommitted, 300000u * 1024);
    EXPECT_EQ(m.kernelMemory, 400u * 1024);
    EXPECT_EQ(m.pageFaults, 5007u);
}

TEST(ProcessStats, TimesInHundredNanoseconds)
{
    SProcessTimes t;
    // At 100 ticks per second one tick is 100000 units of 100 ns, so 300 ticks of user time make
    // 30000000. The uptime is in seconds: 2000.50 becomes 20005000000.
    ASSERT_TRUE(ParseProcessTimes(kStat, "2000.50 7000.00\n", 100, &t));
    EXPECT_EQ(t.now, 20005000000u);
    EXPECT_EQ(t.user, 300u * 100000);
    EXPECT_EQ(t.kernel, 120u * 100000);
    EXPECT_EQ(t.creation, 123456ull * 100000);
}

TEST(ProcessStats, DamagedTextsAreRefused)
{
    SProcessMemory m;
    SProcessTimes t;
    EXPECT_FALSE(ParseProcessMemory("", kStat, &m));
    EXPECT_FALSE(ParseProcessMemory("VmRSS: many kB\nVmSize: 1 kB\n", kStat, &m));
    // The name is closed properly here, but the line ends before field 10, where the fault counts
    // begin.
    EXPECT_FALSE(ParseProcessMemory(kStatus, "4242 (cut short) S 1 2", &m));
    EXPECT_FALSE(ParseProcessMemory(kStatus, "no parenthesis at all", &m));
    EXPECT_FALSE(ParseProcessTimes(kStat, "", 100, &t));
    // With zero ticks per second a tick has no length, so the times cannot be converted and the
    // call must fail.
    EXPECT_FALSE(ParseProcessTimes(kStat, "12.0", 0, &t));
}

} // namespace
