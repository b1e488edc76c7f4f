// The script error report formats, exact text per format.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "script/script_error.h"
#include "script_test_fakes.h"

namespace {

// write holds the formatting call back until the loop has built a recording printer. Called while
// the table is being built, it would run before that printer exists.
struct SErrorCase {
    const char* label;
    std::function<int()> write;
    const char* expected;
};

TEST(ScriptErrorReport, EachFormatWritesItsExactText)
{
    // The word after the arrow prints as eight uppercase hex digits padded with zeros, so 0x10
    // gives 00000010, while integer arguments print as signed decimals. ObjectMore takes 7, 8 and
    // 9 but its text shows only the object. The last Int9 argument is written as -2147483647 - 1
    // because 2147483648 does not fit an int literal.
    const SErrorCase cases[] = {
        {"NoArgs", [] { return FormatScriptErrorNoArgs("GetMoney", 0); },
         "\nError in script -> (00000000)->GetMoney()"},
        {"Int", [] { return FormatScriptErrorInt("SetMoney", 0, 500); },
         "\nError in script -> (00000000)->SetMoney(500)"},
        {"Int2", [] { return FormatScriptErrorInt2("F", 0xabcdef12u, -1, 2); },
         "\nError in script -> (ABCDEF12)->F(-1,2)"},
        {"Int3", [] { return FormatScriptErrorInt3("F", 0, 1, 2, 3); }, "\nError in script -> (00000000)->F(1,2,3)"},
        {"Int4", [] { return FormatScriptErrorInt4("F", 0, 1, 2, 3, 4); },
         "\nError in script -> (00000000)->F(1,2,3,4)"},
        {"Int5", [] { return FormatScriptErrorInt5("F", 0, 1, 2, 3, 4, 5); },
         "\nError in script -> (00000000)->F(1,2,3,4,5)"},
        {"Int6", [] { return FormatScriptErrorInt6("F", 0, 1, 2, 3, 4, 5, 6); },
         "\nError in script -> (00000000)->F(1,2,3,4,5,6)"},
        {"Int7", [] { return FormatScriptErrorInt7("F", 0, 1, 2, 3, 4, 5, 6, 7); },
         "\nError in script -> (00000000)->F(1,2,3,4,5,6,7)"},
        {"Int8", [] { return FormatScriptErrorInt8("F", 0, 1, 2, 3, 4, 5, 6, 7, 8); },
         "\nError in script -> (00000000)->F(1,2,3,4,5,6,7,8)"},
        {"Int9", [] { return FormatScriptErrorInt9("F", 0, 1, 2, 3, 4, 5, 6, 7, 8, -2147483647 - 1); },
         "\nError in script -> (00000000)->F(1,2,3,4,5,6,7,8,-2147483648)"},
        {"Text", [] { return FormatScriptErrorText("AddBriefing", 0, "Page one"); },
         "\nError in script -> (00000000)->AddBriefing('Page one')"},
        {"TextNull", [] { return FormatScriptErrorText("AddBriefing", 0, nullptr); },
         "\nError in script -> (00000000)->AddBriefing('(null)')"},
        {"KeyNum", [] { return FormatScriptErrorKeyNum("RegisterGoal", 0, -2, "Goal"); },
         "\nError in script -> (00000000)->RegisterGoal(-2,'Goal')"},
        {"TextInt", [] { return FormatScriptErrorTextInt("F", 0x10u, "t", 7); },
         "\nError in script -> (00000010)->F('t',7)"},
        {"TextInt5", [] { return FormatScriptErrorTextInt5("CreateUnit - Bad template", 0, "tank", 1, 2, 3, 4, 5); },
         "\nError in script -> (00000000)->CreateUnit - Bad template('tank',1,2,3,4,5)"},
        {"Object", [] { return FormatScriptErrorObject("F", 0, 0x1234u); },
         "\nError in script -> (00000000)->F(00001234)"},
        {"ObjectMore", [] { return FormatScriptErrorObjectMore("F", 0, 0x1234u, 7, 8, 9); },
         "\nError in script -> (00000000)->F(00001234)"},
        {"Object2", [] { return FormatScriptErrorObject2("F", 0, 0xffffffffu, 1); },
         "\nError in script -> (00000000)->F(FFFFFFFF,00000001)"},
    };
    for (const SErrorCase& c : cases) {
        // A new printer for each case keeps the text of one case out of the comparison for the
        // next.
        CRecordingPrinter printer;
        int returned = c.write();
        EXPECT_EQ(printer.m_text, c.expected) << c.label;
        // The return value counts the characters written, including the leading newline: the Int3
        // text gives 40, which is 32 up to F and 8 for F(1,2,3).
        EXPECT_EQ(returned, static_cast<int>(printer.m_text.size())) << c.label;
    }
}

TEST(ScriptErrorReport, WithoutPrinterNothingIsWrittenAndZeroReturned)
{
    // Bind hands back the printer it replaces, which is kept so that the binding can be restored
    // for later tests.
    IScreenTextPrinter* previous = ProgramContext().Bind<IScreenTextPrinter>(nullptr);
    EXPECT_EQ(FormatScriptErrorNoArgs("GetMoney", 0), 0);
    ProgramContext().Bind<IScreenTextPrinter>(previous);
}

TEST(ScriptErrorReport, OverlongTextIsCutAtTheBuffer)
{
    CRecordingPrinter printer;
    std::string name(5000, 'n');
    FormatScriptErrorNoArgs(name.c_str(), 0);
    // The limit covers the whole text and not just the name: 32 characters of prefix leave room
    // for 4063 of the 5000 letters.
    EXPECT_EQ(printer.m_text.size(), 4095u);
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with this prefix.
    EXPECT_EQ(printer.m_text.rfind("\nError in script -> (00000000)->nnn", 0), 0u);
}

} // namespace
