#include "console_fixture.h"

namespace consoletest {
namespace {

// Advances the console tick by tick up to last and returns what "Mark" recorded.
std::string RunTicks(CConsole& console, uint32_t last)
{
    while (console.GetTick() < last)
        console.RunScheduled();
    return g_recorded.ran;
}

TEST_F(ConsoleTest, RelativeRepeatsAndSequences)
{
    console.RunScheduled(100);
    EXPECT_EQ(Run("+5 10 3: Mark A"), "");
    EXPECT_EQ(console.GetLastScheduledTime(), 105u);
    EXPECT_EQ(Run("++10: Mark B"), "");
    EXPECT_EQ(console.GetLastScheduledTime(), 115u);
    // Each run schedules the next, so only one record of A waits at a time; the copy of A for
    // tick 115 is scheduled after B and so runs after it.
    EXPECT_EQ(console.GetScheduled().GetCount(), 2);
    EXPECT_EQ(RunTicks(console, 140), "A@105 B@115 A@115 A@125 ");
    EXPECT_TRUE(console.GetScheduled().IsEmpty());
    // After all runs of A, "++" counts from A's last start.
    EXPECT_EQ(console.GetLastScheduledTime(), 125u);
    EXPECT_EQ(Run("++20: Mark C"), "");
    EXPECT_EQ(console.GetScheduled()[0]->m_start, 145u);
}

TEST_F(ConsoleTest, AbsoluteTicksOrderAndRefusals)
{
    console.RunScheduled(100);
    int result = 1;
    EXPECT_EQ(Run("99: Mark Z", &result), "It's too late\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Run("110: Mark B"), "");
    EXPECT_EQ(Run("110,0,1:Mark C"), "");
    EXPECT_EQ(Run("105: Mark A"), "");
    EXPECT_EQ(Run("100: Mark Now"), "") << "the current tick is not too late";
    for (const char* bad : {"+: Mark X", "+x: Mark X", "1 2 3 4: Mark X", "+-1: Mark X", "1abc: Mark X"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Run(bad, &result), "");
        EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(console.GetScheduled().GetCount(), 4);
    // The record for tick 100 is passed over: the tick had already run.
    EXPECT_EQ(RunTicks(console, 111), "A@105 B@110 C@110 ");
    // Without an end the command repeats on every period.
    Run("+1 2 0: Mark R");
    EXPECT_EQ(RunTicks(console, 118), "A@105 B@110 C@110 R@112 R@114 R@116 R@118 ");
    EXPECT_EQ(console.GetScheduled().GetCount(), 1);
}

TEST_F(ConsoleTest, ListAndDelete)
{
    Run("10 5 2: Mark A");
    Run("20: Mark B");
    Run("300: Mark C");
    struct {
        const char* line;
        const char* printed;
    } cases[] = {
        {"Console.List 0", "10 5 2: Mark A\n20 0 0: Mark B\n300 0 0: Mark C\nConsole.List(\"0\") -> 1\n"},
        {"Console.List 15, 300", "20 0 0: Mark B\n300 0 0: Mark C\nConsole.List(\"15, 300\") -> 1\n"},
        {"Console.List ,20", "10 5 2: Mark A\n20 0 0: Mark B\nConsole.List(\",20\") -> 1\n"},
        {"Console.List 200,100", "Console.List(\"200,100\") -> 0\n"},
        {"Console.List 1 2 3", "Console.List(\"1 2 3\") -> 0\n"},
        {"Console.List", "Not enough arguments\n"},
        {"Console.Delete 11 300", "Console.Delete(\"11 300\") -> 1\n"},
        {"Console.List 0", "10 5 2: Mark A\nConsole.List(\"0\") -> 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), c.printed);
    }
}

TEST_F(ConsoleTest, CommandsThatChangeTheScheduleWhileRunning)
{
    // A run that deletes every record, and one that schedules for its own tick, change the list
    // only: the batch of the tick still runs, and nothing runs twice or forever.
    Run("5: Mark A");
    Run("5: Console.Delete 0");
    Run("5: Mark B");
    Run("5: +0: Mark Again");
    Run("6: Mark Later");
    RunTicks(console, 10);
    EXPECT_EQ(g_recorded.ran, "A@5 B@5 ");
    EXPECT_TRUE(console.GetScheduled().IsEmpty());
}

} // namespace
} // namespace consoletest
