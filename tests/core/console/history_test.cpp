/*
 * Drives CConsole and the history helpers from outside: lines are typed with ExecuteLine, and the
 * result is read from GetHistory or from the settings. LoadHistory ties a console to a CSettings,
 * and destroying that console writes its history there. The settings object therefore has to
 * outlive the console.
 */
#include "console_fixture.h"

#include "platform/settings/settings.h"

namespace consoletest {
namespace {

std::string SavedHistory(CSettings& settings)
{
    std::string text;
    settings.UserRoot().OpenKey("Console").QueryString("History", &text);
    return text;
}

std::string Lines(const CStringArray& lines)
{
    std::string out;
    for (const CRefString& line : lines)
        out += std::string(line.GetText()) + "|";
    return out;
}

TEST_F(ConsoleTest, TypedLinesJoinTheHistoryOnce)
{
    console.ExecuteLine("X 1", 1);
    console.ExecuteLine("  Quit", 1);
    // "x 1" matches "X 1" when case is ignored, so the older entry goes and the new spelling joins
    // at the end, after Quit.
    console.ExecuteLine("x 1", 1);
    // The second argument 0 keeps a line out of the history, while an unknown command passed with
    // 1 still joins.
    console.ExecuteLine("GameRate(2)", 0);
    console.ExecuteLine("NoSuchCommand", 1);
    console.ExecuteLine("   ", 1);
    EXPECT_EQ(Lines(console.GetHistory()), "Quit|x 1|NoSuchCommand|");
}

TEST(ConsoleHistory, SavedHistoryKeepsTheNewestLines)
{
    CSettings settings;
    {
        CConsole console;
        console.LoadHistory(settings);
        // Ten lines are kept: 15 typed minus the 5 oldest leaves Line6 to Line15.
        for (int i = 1; i <= 15; ++i)
            console.ExecuteLine(("Line" + std::to_string(i)).c_str(), 1);
    } // saved when the console goes
    EXPECT_EQ(SavedHistory(settings), "Line6;Line7;Line8;Line9;Line10;Line11;Line12;Line13;Line14;Line15");
    CConsole again;
    again.LoadHistory(settings);
    EXPECT_EQ(again.GetHistory().GetCount(), 10);
    EXPECT_EQ(std::string(again.GetHistory()[0].GetText()), "Line6");
}

TEST(ConsoleHistory, LinesWithSeparatorsAndQuotesComeBackWhole)
{
    const char* lines[] = {"Say a;b", ";", "\"quoted\" text", "plain", "Say \"x\";\"y\"", "end;"};
    CStringArray history;
    for (const char* line : lines)
        history.Add(CRefString(line));
    CRefString joined;
    JoinHistoryLines(joined, history, 0);
    CStringArray back;
    SplitHistoryLines(back, joined.GetText());
    EXPECT_EQ(Lines(back), Lines(history)) << joined.GetText();

    // Values saved by earlier versions (plain ";" joins) read as before.
    CStringArray old;
    SplitHistoryLines(old, "a;;b;@Levels\\x.con;");
    EXPECT_EQ(Lines(old), "a|b|@Levels\\x.con|");
}

TEST(ConsoleHistory, LoadPrefersTheUserValueAndIgnoresOtherTypes)
{
    CSettings settings;
    ASSERT_TRUE(settings.MachineStore().LoadText(std::string("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\") + kSettingsRootPath +
                                                 "\\Console]\n\"History\"=\"m1;m2\"\n"));
    CConsole fromMachine;
    fromMachine.LoadHistory(settings);
    EXPECT_EQ(Lines(fromMachine.GetHistory()), "m1|m2|");

    // A user value of the wrong type still hides the machine value, so the load gives an empty
    // history instead of m1 and m2.
    settings.UserRoot().CreateKey("Console").SetDword("History", 5);
    CConsole wrongType;
    wrongType.LoadHistory(settings);
    EXPECT_TRUE(wrongType.GetHistory().IsEmpty());
}

} // namespace
} // namespace consoletest
