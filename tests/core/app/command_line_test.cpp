/*
 * Runs command-line texts through ApplyCommandLine on recording fakes and checks the exact calls,
 * in order, that each text leads to.
 */
#include "core/app/command_line.h"

#include "app_fakes.h"

#include <gtest/gtest.h>

using namespace apptest;

TEST(CommandLine, PlayerOptionChoosesOrCreatesTheProfile)
{
    struct SCase {
        const char* line;
        std::vector<std::string> profiles; // existing
        // Matters only when the named profile is absent: "-player Anna" with no profiles loads,
        // creates and loads again if true, but stops after the create call if false, without
        // skipping the profile screen.
        bool canCreate;
        CallLog expected;
    };
    const SCase cases[] = {
        {"", {"Anna"}, true, {}},
        {"-player", {"Anna"}, true, {}},
        {"   -player   ", {"Anna"}, true, {}},
        {"-quick Anna", {"Anna"}, true, {}},
        {"-PLAYER Anna", {"Anna"}, true, {"LoadPlayerProfile Anna", "SkipProfileScreen"}},
        {"  -Player   Anna  ", {"Anna"}, true, {"LoadPlayerProfile Anna", "SkipProfileScreen"}},
        {"-player Anna",
         {},
         true,
         {"LoadPlayerProfile Anna", "CreatePlayerProfile Anna", "LoadPlayerProfile Anna", "SkipProfileScreen"}},
        {"-player Anna", {}, false, {"LoadPlayerProfile Anna", "CreatePlayerProfile Anna"}},
        // The name word is not read as an option; a later "-player" counts again.
        {"-player -player Bob -player", {"-player"}, true, {"LoadPlayerProfile -player", "SkipProfileScreen"}},
        {"-player Anna -player Bob",
         {"Anna", "Bob"},
         true,
         {"LoadPlayerProfile Anna", "SkipProfileScreen", "LoadPlayerProfile Bob", "SkipProfileScreen"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Log and fakes are new for each row, so calls from one row cannot count in the next.
        CallLog log;
        CFakeSubsystems fakes(log);
        fakes.profiles = c.profiles;
        fakes.canCreateProfiles = c.canCreate;
        // One object serves as both arguments, so all calls land in one log and their relative
        // order is checked too.
        ApplyCommandLine(c.line, fakes, fakes);
        EXPECT_EQ(log, c.expected);
    }
}
