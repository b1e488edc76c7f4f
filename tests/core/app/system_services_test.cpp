/*
 * Checks small system services: version text, zeroed memory, local time, the keep-awake call and
 * the OS version. Version and time cases run from tables. Two tests change state that outlives
 * them, the TZ variable and a binding in the current context, and each undoes its change at its
 * end.
 */
#include "core/app/system_services.h"

#include "core/app/program_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "build_config.h"
#include "core/app/memory.h"
#include "core/text/ref_string.h"

TEST(SystemServices, VersionTextForms)
{
    struct Case {
        uint32_t high, low;
        const char* want;
    };
    // Each value holds two 16-bit parts, upper half first: 0x00010002 and 0x00030004 give 1.2.3.4.
    // Zero parts at the end are dropped, though the first two stay (10.0), and a zero before a
    // nonzero fourth part is kept.
    const Case cases[] = {
        {0x00010002, 0x00030000, "1.2.3"},   {0x00010002, 0x00000000, "1.2"},  {0x00010002, 0x00030004, "1.2.3.4"},
        {0x00010002, 0x00000004, "1.2.0.4"}, {0x000A0000, 0x00000000, "10.0"},
    };
    for (const Case& c : cases) {
        CRefString out("old");
        FormatVersionText(out, c.high, c.low);
        EXPECT_STREQ(out.GetText(), c.want);
    }
    CRefString version;
    EXPECT_EQ(GetVersionText(version), 1);
    // The first dot comes right after the major number, so its index equals that number's digit
    // count.
    EXPECT_EQ(version.Find('.'), static_cast<int32_t>(std::to_string(TORVANE_VERSION_MAJOR).size()));
}

TEST(SystemServices, AllocationIsZeroed)
{
    auto* p = static_cast<unsigned char*>(AllocateZeroed(4096));
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(p[i], 0) << i;
    FreeMemory(p);
    FreeMemory(nullptr);
}

TEST(SystemServices, UtcToLocalAppliesTimeZoneAndDaylightSaving)
{
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = old != nullptr ? old : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();

    struct Case {
        SSystemTime utc;
        int ok;
        uint16_t day, hour, dayOfWeek;
    };
    // The input weekday is 0 throughout, while 15 January 2024 must come back as 1, Monday: the
    // weekday is worked out from the date, not copied.
    const Case cases[] = {
        {{2024, 1, 0, 15, 12, 30, 0, 250}, 1, 15, 13, 1}, // winter: +1
        {{2024, 7, 0, 15, 12, 30, 0, 250}, 1, 15, 14, 1}, // summer: +2
        {{2024, 12, 0, 31, 23, 0, 0, 0}, 1, 1, 0, 3},     // into the next year
        {{2024, 2, 0, 30, 0, 0, 0, 0}, 0, 0, 0, 0},       // no such day
        {{2024, 13, 0, 1, 0, 0, 0, 0}, 0, 0, 0, 0},       {{2024, 1, 0, 1, 24, 0, 0, 0}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SSystemTime local{};
        ASSERT_EQ(UtcToLocalTime(c.utc, local), c.ok) << c.utc.month << "/" << c.utc.day;
        if (!c.ok)
            continue;
        EXPECT_EQ(local.day, c.day);
        EXPECT_EQ(local.hour, c.hour);
        EXPECT_EQ(local.dayOfWeek, c.dayOfWeek);
        EXPECT_EQ(local.minute, c.utc.minute);
        EXPECT_EQ(local.milliseconds, c.utc.milliseconds);
    }

    if (old != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

namespace {
struct SRecordingAwake : ISystemAwake {
    uint32_t lastFlags = 0;
    void KeepAwake(uint32_t flags) override { lastFlags = flags; }
};
} // namespace

TEST(SystemServices, KeepAwakeGoesToTheBoundServiceOnly)
{
    KeepSystemAwake(kAwakeContinuous); // nothing bound: nothing happens
    SRecordingAwake awake;
    ProgramContext().Bind<ISystemAwake>(&awake);
    KeepSystemAwake(kAwakeContinuous | kAwakeSystemRequired | kAwakeDisplayRequired);
    EXPECT_EQ(awake.lastFlags, 0x80000003u);
    ProgramContext().Bind<ISystemAwake>(nullptr);
    // A call that still reached awake would overwrite its flags, so the unchanged value below
    // shows that the binding is gone.
    KeepSystemAwake(kAwakeContinuous);
    EXPECT_EQ(awake.lastFlags, 0x80000003u);
    EXPECT_GT(GetOsVersion().major, 0u);
}
