/*
 * Checks the search for low mappings on made-up texts in the form of Linux's /proc/self/maps, and
 * then the support report of the machine the test runs on. The search returns the first line whose
 * range starts below 4 GB, without its end of line, or an empty string. The report differs between
 * machines, so the second test compares its fields with its reason text and expects no fixed
 * answer.
 */
#include "platform/x86/native_guest_support.h"

#include <gtest/gtest.h>

namespace {

TEST(NativeGuestSupport, FindsTheFirstMappingBelowFourGigabytes)
{
    const std::string pie = "55d0c0a00000-55d0c0a21000 r--p 00000000 fe:01 123 /usr/bin/torvane\n"
                            "7f1e2c000000-7f1e2c021000 rw-p 00000000 00:00 0\n"
                            "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]\n";
    const std::string fixedProgram = "00400000-00452000 r-xp 00000000 fe:01 77 /opt/old\n" + pie;
    const std::string shadow = pie + "7fff8000-8fff7000 rw-p 00000000 00:00 0\n";
    // The end of a range is exclusive, so a mapping that ends exactly at 0x100000000 still lies
    // below 4 GB, while one that starts there does not.
    const std::string justBelow = "ffff0000-100000000 rw-p 00000000 00:00 0\n";
    const std::string justAbove = "100000000-100001000 rw-p 00000000 00:00 0\n";
    const struct {
        const char* what;
        std::string maps;
        std::string found;
    } cases[] = {
        {"a position-independent program", pie, ""},
        {"a program at a fixed low address", fixedProgram, "00400000-00452000 r-xp 00000000 fe:01 77 /opt/old"},
        {"a sanitizer's shadow memory", shadow, "7fff8000-8fff7000 rw-p 00000000 00:00 0"},
        {"the last page below 4 GB", justBelow, "ffff0000-100000000 rw-p 00000000 00:00 0"},
        {"the first page above 4 GB", justAbove, ""},
        {"no text", "", ""},
        {"lines that are no ranges", "garbage\n-\n12345\nzz-10 x\n", ""},
        {"a line without its end of line", "10000-11000 r--p", "10000-11000 r--p"},
        {"seventeen digits are not an address", "00000000000000001-2 r--p\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindLowMapping(c.maps), c.found) << c.what;
}

TEST(NativeGuestSupport, SaysWhatIsMissing)
{
    const SNativeGuestSupport support = CheckNativeGuestSupport();
    EXPECT_EQ(support.reason.empty(), support.Possible()) << support.reason;
    EXPECT_EQ(support.reason.find("32-bit user code segment") != std::string::npos, !support.codeSegment)
        << support.reason;
    EXPECT_EQ(support.reason.find("below 4 GB") != std::string::npos, !support.lowSpaceFree) << support.reason;
}

} // namespace
