/*
 * Checks that raw processor leaves decode into a vendor name and feature flags, that the machine
 * running the tests reports what it must have, and that the system clock moves forward and sleeps
 * long enough. Decoding is fed hand-made leaves, so its result does not depend on the test
 * machine, while CpuInfo and SystemClock are asked about the real one.
 */
#include "platform/cpu/clock.h"
#include "platform/cpu/cpu_info.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

SCpuIdLeaves Leaves(const char* vendor, uint32_t maxLeaf, uint32_t standard, uint32_t maxExtended, uint32_t extended)
{
    SCpuIdLeaves l;
    // Exactly twelve bytes are copied and no terminator, so the vendor text passed in must have at
    // least twelve characters.
    std::memcpy(l.vendor, vendor, 12);
    l.maxLeaf = maxLeaf;
    l.standardEdx = standard;
    l.maxExtendedLeaf = maxExtended;
    l.extendedEdx = extended;
    return l;
}

TEST(CpuInfoTest, DecodesFeatureBits)
{
    // Each case passes ext31, but only the second turns it into has3DNow. The Intel case keeps the
    // bit in extendedFeatures and still expects false. The third reports 0x80000000 as its highest
    // extended leaf, one short of 0x80000001, so the word counts as absent and reads 0.
    const uint32_t mmx = 1u << 23, tsc = 1u << 4, sse = 1u << 25, sse2 = 1u << 26, ext31 = 1u << 31;
    struct {
        const char* what;
        SCpuIdLeaves leaves;
        const char* vendor;
        bool mmx, tsc, sse, sse2, threeDNow;
        uint32_t extended;
    } cases[] = {
        {"intel", Leaves("GenuineIntel", 0xd, mmx | tsc | sse | sse2, 0x80000008, ext31), "GenuineIntel", true, true,
         true, true, false, ext31},
        {"amd with 3dnow", Leaves("AuthenticAMD", 1, mmx | tsc, 0x80000001, ext31), "AuthenticAMD", true, true, false,
         false, true, ext31},
        {"amd, extended leaf missing", Leaves("AuthenticAMD", 1, mmx, 0x80000000, ext31), "AuthenticAMD", true, false,
         false, false, false, 0},
        {"no standard leaf", Leaves("GenuineIntel", 0, mmx | tsc, 0x80000001, ext31), "", false, false, false, false,
         false, 0},
    };
    for (const auto& c : cases) {
        SCpuInfo info = DecodeProcessor(c.leaves);
        EXPECT_STREQ(info.vendor, c.vendor) << c.what;
        EXPECT_EQ(info.hasMMX, c.mmx) << c.what;
        EXPECT_EQ(info.hasTSC, c.tsc) << c.what;
        EXPECT_EQ(info.hasSSE, c.sse) << c.what;
        EXPECT_EQ(info.hasSSE2, c.sse2) << c.what;
        EXPECT_EQ(info.has3DNow, c.threeDNow) << c.what;
        EXPECT_EQ(info.extendedFeatures, c.extended) << c.what;
    }
}

TEST(CpuInfoTest, ThisMachineHasWhatEveryX86_64Has)
{
    const SCpuInfo& info = CpuInfo();
    EXPECT_EQ(std::strlen(info.vendor), 12u);
    EXPECT_TRUE(info.hasMMX);
    EXPECT_TRUE(info.hasTSC);
    EXPECT_TRUE(info.hasSSE2);
}

TEST(SystemClockTest, IsMonotonicAndSleepsAtLeastTheTime)
{
    IClock& clock = SystemClock();
    uint64_t a = clock.NowNs();
    clock.SleepForMs(2);
    uint64_t b = clock.NowNs();
    // Two milliseconds are 2,000,000 nanoseconds; the sleep may run longer but not shorter.
    EXPECT_GE(b - a, 2000000u);
    clock.SleepForMs(0);   // gives the processor away and returns
    clock.SleepUntilNs(b); // a deadline in the past returns at once
    EXPECT_GE(clock.NowNs(), b);
}

} // namespace
