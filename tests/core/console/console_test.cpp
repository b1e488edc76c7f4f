/*
 * Checks the console from typed line to effect, and the parsing functions beneath it. The
 * fixture's Run executes a line and returns its printed text, which the tests compare exactly,
 * along with the result code and the values that handlers and variables received. Later tests
 * serve files from the fixture's map to check nesting, long lines and the limits on files that run
 * themselves. The ConsoleParse tests call the wildcard, list and number parsers directly, without
 * a console.
 */
#include "console_fixture.h"

#include <algorithm>
#include <cfloat>

#include "core/console/console_parse.h"

namespace consoletest {
namespace {

// A null printed text means that only the result is compared, which spares the table the echo of
// very long lines.
struct SLineCase {
    const char* line;
    const char* printed;
    int result;
};

TEST_F(ConsoleTest, LineGrammarAndConversions)
{
    // "Say " takes 4 characters, so 255 more make 259, the longest line accepted, and 256 more
    // make 260, which is refused. Ten leading blanks before the 259 bring the total to 269 and
    // must still pass, so they do not count.
    const std::string exactly259 = "Say " + std::string(255, 'a');
    const std::string tooLong = "Say " + std::string(256, 'a');
    const std::string blanksThenLong = std::string(10, ' ') + exactly259;
    // The echo uses the registered spelling and the converted value: gamerate prints as GameRate,
    // 0x20 as 32 and 010, read as octal, as 8. After the arrow comes the handler's return value,
    // or nothing for a handler without one. A number too big for its type reports the range
    // message, while trailing characters such as 12x make the argument bad.
    const SLineCase cases[] = {
        {"  GameRate(25)  ", "GameRate(25) -> \n", 1},
        {"gamerate 25", "GameRate(25) -> \n", 1},
        {"GameRate\t30", "GameRate(30) -> \n", 1},
        {"GameRate( 40 )", "GameRate(40) -> \n", 1},
        {"GameRate(0x20)", "GameRate(32) -> \n", 1},
        {"GameRate(010)", "GameRate(8) -> \n", 1},
        {"GameRate", "Not enough arguments\n", 0},
        {"GameRate(abc)", "Bad arguments\n", 0},
        {"GameRate(12x)", "Bad arguments\n", 0},
        {"GameRate(161)", "Value not in range\n", 0},
        {"GameRate(0)", "Value not in range\n", 0},
        {"GameRate(99999999999)", "Value not in range\n", 0},
        {"GameRate = 5", "Bad arguments\n", 0}, // "=" belongs to variables
        {"GraphRate 25", "GraphRate(25) -> 1\n", 1},
        {"Quit", "Quit() -> \n", 1},
        {"Quit 1", "Quit() -> \n", 1}, // an argument of no type is ignored
        {"X", "X = 5\n", 1},
        {"x = 7", "X = 7\n", 1},
        {"X -0x10", "X = -16\n", 1},
        {"X(5)", "Bad arguments\n", 0}, // parentheses belong to commands
        {"X=", "X = 5\n", 1},
        {"Graph.Fog.a = 0.5", "Graph.Fog.a = 0.500000\n", 1},
        {"Graph.Fog.a 1e-1", "Graph.Fog.a = 0.100000\n", 1},
        {"Graph.Fog.a 2", "Value not in range\n", 0},
        {"Graph.Fog.a 1e", "Bad arguments\n", 0},
        {"Graph.Fog.a nan", "Bad arguments\n", 0},
        {"Say(hello world)", "Say(\"hello world\") -> \n", 1},
        {"Say", "Not enough arguments\n", 0},
        {"12345", "translateUnknownCommand\n", 0},
        {"GameRateX 5", "translateUnknownCommand\n", 0},
        {"Graph.Fog", "translateUnknownCommand\n", 0},
        {"", "", 1},
        {" \t ", "", 1},
        {exactly259.c_str(), nullptr, 1},
        {blanksThenLong.c_str(), nullptr, 1},
        {tooLong.c_str(), "Line too long\n", 0},
    };
    for (const SLineCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Accepted cases change the variables, so both are reset to keep the cases independent:
        // "X=" expects 5 although "x = 7" ran earlier.
        intValue = 5;
        floatValue = 0.25f;
        int result = -1;
        std::string printed = Run(c.line, &result);
        EXPECT_EQ(result, c.result);
        if (c.printed != nullptr) {
            EXPECT_EQ(printed, c.printed);
        }
    }
}

TEST_F(ConsoleTest, LinesChangeStateOnlyWhenAccepted)
{
    Run("GameRate(0x20)");
    EXPECT_EQ(g_recorded.gameRate, 32u);
    // 500 is outside the range 1 to 160 and abc is no number; neither may reach the handler, so
    // the recorded rate stays 32.
    Run("GameRate(500)");
    Run("GameRate(abc)");
    EXPECT_EQ(g_recorded.gameRate, 32u);
    Run("X");
    EXPECT_EQ(intValue, 5);
    Run("X 9");
    // Parentheses are refused for a variable, so X keeps the 9 from the line before.
    Run("X(1)");
    EXPECT_EQ(intValue, 9);
    Run(("Say " + std::string(255, 'b')).c_str());
    EXPECT_EQ(g_recorded.lastText, std::string(255, 'b'));
    Run(("Say " + std::string(256, 'c')).c_str());
    EXPECT_EQ(g_recorded.lastText, std::string(255, 'b'));
    EXPECT_EQ(g_recorded.quits, 0);
}

TEST_F(ConsoleTest, RegistrationRefusesDuplicatesInAnyCase)
{
    int32_t other = 1;
    const int count = console.GetEntryCount();
    // The first name clashes with a fixture entry and the second with a built-in one, in other
    // letter case. A refusal returns 0 and adds nothing to the entry count.
    EXPECT_EQ(CConsoleEntry().MakeIntVariable(&other, "GRAPH.FOG.A").Register(console), 0);
    EXPECT_EQ(CConsoleEntry().MakeIntVariable(&other, "console.help").Register(console), 0);
    EXPECT_EQ(console.GetEntryCount(), count);
    // The write lands in floatValue and not in other, so the first registration still owns the
    // name.
    EXPECT_EQ(Run("graph.fog.a 1"), "Graph.Fog.a = 1.000000\n");
    EXPECT_EQ(floatValue, 1.0f);
    EXPECT_EQ(console.FindEntry("graph.fog.A"), console.FindEntry("Graph.Fog.a"));
    // The beginning of a registered name is not a match.
    EXPECT_EQ(console.FindEntry("Graph.Fog"), -1);
}

TEST_F(ConsoleTest, DefaultsBitFlagsAndContexts)
{
    // The variable shows a single bit of the word as 0 or 1. Writing 1 sets the mask bit, 0x10 |
    // 0x4 = 0x14, and writing 0 clears it again; bit 0x10 must survive both. A value such as 7 is
    // out of range, even though it contains the mask bit.
    uint32_t word = 0x10;
    ASSERT_EQ(CConsoleEntry().MakeDwordVariable(&word, "Flag").SetBitMask(0x4).Register(console), 1);
    EXPECT_EQ(Run("Flag"), "Flag = 0\n");
    EXPECT_EQ(Run("Flag 7"), "Value not in range\n");
    EXPECT_EQ(Run("Flag = 1"), "Flag = 1\n");
    EXPECT_EQ(word, 0x14u);
    EXPECT_EQ(Run("Flag 0"), "Flag = 0\n");
    EXPECT_EQ(word, 0x10u);

    ASSERT_EQ(CConsoleEntry()
                  .MakeCommandInt([](int32_t v) { g_recorded.graphRate = v; }, "Zoom")
                  .SetDefaultArgument(3)
                  .Register(console),
              1);
    EXPECT_EQ(Run("Zoom"), "Zoom(3) -> \n");
    EXPECT_EQ(g_recorded.graphRate, 3);

    // The context goes first to the handler and is the first argument of the name format.
    static char context[] = "Anna";
    // Static, so that the handler can use it without a capture.
    static int contextCalls = 0;
    ASSERT_EQ(CConsoleEntry()
                  .MakeIntCommandStringCtx(
                      [](void* ctx, const char* text) {
                          // A wrong context adds 100, so a final count of 1 proves exactly one
                          // call, made with the right context.
                          contextCalls += std::string(static_cast<const char*>(ctx)) == "Anna" ? 1 : 100;
                          return static_cast<int32_t>(std::string(text).size());
                      },
                      context, "Player.%s.%d", 7)
                  .Register(console),
              1);
    EXPECT_EQ(Run("player.anna.7 abc"), "Player.Anna.7(\"abc\") -> 3\n");
    EXPECT_EQ(contextCalls, 1);
}

TEST_F(ConsoleTest, HelpLines)
{
    ASSERT_EQ(
        CConsoleEntry().MakeCommandInt([](int32_t) {}, "Cmd").SetDefaultArgument(3).SetHelp("sets").Register(console),
        1);
    ASSERT_EQ(CConsoleEntry().MakeIntVariable(&intValue, "Low").SetRange(0, INT32_MAX).Register(console), 1);
    // A help line gives the return type, name, argument type with its default, range and help
    // text. An upper bound of INT32_MAX is left blank, as in [0,]. One match prints its line
    // alone, several get a heading first, and none prints nothing.
    struct SHelpCase {
        const char* pattern;
        const char* printed;
    } cases[] = {
        {"GameRate", "void GameRate(DWORD) [1,160] \n"},
        {"Graph.Fog.a", "float Graph.Fog.a  [0.000000,1.000000] \n"},
        {"Cmd", "void Cmd(int=3)  - sets\n"},
        {"Low", "int Low  [0,] \n"},
        {"Quit", "void Quit(void)  \n"},
        {"GraphRate", "int GraphRate(int) [1,160] \n"},
        {"X", "int X   \n"},
        {"Console.List", "int Console.List(LPCTSTR)  \n"},
        {"Console.Help", "void Console.Help(LPCTSTR=\"\")  \n"},
        {"Graph.*", "float Graph.Fog.a  [0.000000,1.000000] \n"},
        {"g?aph*", "Possible commands are:\nint GraphRate(int) [1,160] \n"
                   "float Graph.Fog.a  [0.000000,1.000000] \n"},
        {"Nothing*", ""},
    };
    // GraphRate and Graph.Fog.a are registered in that order; the fixture's GraphRate returns int.
    for (const SHelpCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Console.Help is itself a command, so its own echo follows the help lines.
        EXPECT_EQ(Run(("Console.Help " + std::string(c.pattern)).c_str()),
                  std::string(c.printed) + "Console.Help(\"" + c.pattern + "\") -> \n");
    }
    // An empty pattern lists every entry, in registration order, built-ins first.
    std::string all = Run("Console.Help");
    // Position 0 also shows that the full list has no "Possible commands are:" heading.
    EXPECT_EQ(all.find("void Console.Help"), 0u);
    EXPECT_LT(all.find("GameRate"), all.find("Low"));
}

TEST_F(ConsoleTest, OutputCallback)
{
    EXPECT_EQ(console.SetOutput(nullptr), 0);
    std::u16string wide;
    // The second argument is a line that is run once the callback is in place, so its output is
    // already in wide when SetOutput returns.
    EXPECT_EQ(console.SetOutput([&](const char16_t* t) { wide += t; }, "X"), 1);
    EXPECT_EQ(wide, u"X = 5\n");
    // Long output is cut to the line length.
    wide.clear();
    // 400 characters are more than a line may hold; the callback receives exactly kMaxLineLength
    // of them.
    console.PrintF("%s", std::string(400, 'z').c_str());
    EXPECT_EQ(wide.size(), static_cast<size_t>(CConsole::kMaxLineLength));
    // Without a callback every message, unknown commands included, is dropped.
    console.ClearOutput();
    EXPECT_EQ(console.PrintF("lost"), 0);
    EXPECT_EQ(console.ExecuteLine("NoSuchThing", 0), 0);
    // Only the printing is lost without a callback: the line still runs and changes the variable.
    EXPECT_EQ(console.ExecuteLine("X 3", 0), 1);
    EXPECT_EQ(intValue, 3);
}

TEST_F(ConsoleTest, ConsoleFiles)
{
    // Covers CRLF line ends, an empty line, leading blanks, an unknown command, a nested file and
    // a last line without a line end. The unknown command does not stop the file or spoil its
    // result, and b.con finishes before Quit runs.
    files["a.con"] = "X = 3\r\n\r\n  GameRate(20)\r\nNoSuchThing\r\n@b.con\r\nQuit";
    files["b.con"] = "Say from b\n";
    int result = 0;
    EXPECT_EQ(Run("@a.con", &result), "X = 3\nGameRate(20) -> \ntranslateUnknownCommand\n"
                                      "Say(\"from b\") -> \nFile b.con successfully read\nQuit() -> \n"
                                      "File a.con successfully read\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(intValue, 3);
    EXPECT_EQ(g_recorded.gameRate, 20u);
    EXPECT_EQ(g_recorded.quits, 1);

    // Blanks around the file name are dropped, as the message shows.
    EXPECT_EQ(Run("@ missing.con ", &result), "Cannot open file missing.con\n");
    EXPECT_EQ(result, 0);

    // A line too long for the line buffer is refused, not cut; the lines after it still run.
    files["long.con"] = "Say " + std::string(300, 'q') + "\nX 4\n";
    EXPECT_EQ(Run("@long.con", &result), "Line too long\nX = 4\nFile long.con successfully read\n");
    // The refused line never reached the handler, so the text from b.con is still there.
    EXPECT_EQ(g_recorded.lastText, "from b");
}

TEST_F(ConsoleTest, ConsoleFilesThatRunThemselvesStop)
{
    // One file that runs itself and two that run each other: the limit must catch both kinds of
    // loop.
    files["self.con"] = "X 1\n@self.con\n";
    files["ping.con"] = "@pong.con\n";
    files["pong.con"] = "@ping.con\n";
    for (const char* line : {"@self.con", "@ping.con"}) {
        SCOPED_TRACE(line);
        int result = 0;
        std::string printed = Run(line, &result);
        EXPECT_NE(printed.find("nested too deeply"), std::string::npos);
        EXPECT_EQ(result, 1) << "the outermost file itself was read to its end";
    }
    // The limit ends only the nesting: a new line runs files again.
    EXPECT_NE(Run("@pong.con").find("nested too deeply"), std::string::npos);
}

// A file that runs itself ten times would make 10^8 runs within the nesting limit: the lines
// of one outermost "@" line are counted, and the files stop at the limit with one message.
TEST_F(ConsoleTest, ConsoleFilesStopAtTheLineLimit)
{
    // One "Mark" comes before the ten nested runs, so every run that gets started leaves a trace
    // even if the limit cuts it short.
    std::string tenfold = "Mark t\n";
    for (int i = 0; i < 10; ++i)
        tenfold += "@tenfold.con\n";
    files["tenfold.con"] = tenfold;
    files["short.con"] = "Mark s\n";
    int result = 1;
    const std::string printed = Run("@tenfold.con", &result);
    // Unlike the nesting limit, which leaves the outermost result at 1, the line limit makes the
    // outermost line fail.
    EXPECT_EQ(result, 0);
    size_t messages = 0;
    for (size_t at = printed.find("ran more than"); at != std::string::npos; at = printed.find("ran more than", at + 1))
        ++messages;
    EXPECT_EQ(messages, 1u);
    // Each run of "Mark" records "t@" and the tick, so counting '@' counts the runs. Every one of
    // them is a line from a file, so their number cannot exceed the line limit.
    const size_t marks = size_t(std::count(g_recorded.ran.begin(), g_recorded.ran.end(), '@'));
    EXPECT_GT(marks, 0u);
    EXPECT_LE(marks, size_t(CConsole::kMaxFileLines));
    // The count starts again with the next outermost line.
    EXPECT_EQ(Run("@short.con", &result), "Mark(\"s\") -> \nFile short.con successfully read\n");
    EXPECT_EQ(result, 1);
}

TEST(ConsoleParse, Wildcards)
{
    // A result of 0 means a match and 1 means none. The pattern must cover the whole name, so
    // "Game" does not match "GameRate". A star may stand for nothing, but a question mark needs
    // one character. In a*b*c against aXXbYYbc the stars can take XX and YYb. Letter case is
    // ignored.
    struct {
        const char* pattern;
        const char* name;
        int match;
    } cases[] = {
        {"Graph.*", "Graph.Fog.a", 0},
        {"graph.*", "GRAPH.X", 0},
        {"Graph.*", "Graph", 1},
        {"*", "", 0},
        {"*.a", "Graph.Fog.a", 0},
        {"*.b", "Graph.Fog.a", 1},
        {"?raph*a", "Graph.Fog.a", 0},
        {"G?", "G", 1},
        {"", "", 0},
        {"a*b*c", "aXXbYYbc", 0},
        {"*Fog*", "Graph.fog.a", 0},
        {"Game", "GameRate", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(ConsoleParse, IntLists)
{
    // The returned pointer tells how far the text was read; whole means it reached the end. A
    // fourth number, a minus sign, a trailing letter or an overflowing number stops it early.
    struct {
        const char* text;
        int32_t expect[3];
        bool whole;
    } cases[] = {
        {"5 10 3", {5, 10, 3}, true},     {"5,10,3", {5, 10, 3}, true},         {"5\t, 10 , 3 ", {5, 10, 3}, true},
        {"0x10 010 9", {16, 8, 9}, true}, {"5,,3", {5, -1, 3}, true}, // a bare comma keeps the preset
        {"", {-1, -1, -1}, true},         {"5 10 3 4", {5, 10, 3}, false},      {"5x", {-1, -1, -1}, false},
        {"-5", {-1, -1, -1}, false},      {"99999999999", {-1, -1, -1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The presets make skipped places visible: "5,,3" fills the first and third and leaves -1
        // in the second.
        int32_t values[3] = {-1, -1, -1};
        const char* stop = ParseIntList(c.text, 3, values);
        EXPECT_EQ(*stop == 0, c.whole);
        // The numbers are compared only for a text that was read whole.
        for (int i = 0; c.whole && i < 3; ++i) {
            EXPECT_EQ(values[i], c.expect[i]);
        }
    }
}

TEST(ConsoleParse, Numbers)
{
    // The parsers return 0 for a good number, 1 for malformed text and 2 for one out of range.
    // 2147483648 is one too many for int32_t but fits the unsigned parser. That parser also takes
    // a minus sign and wraps, so -1 becomes UINT32_MAX. "08" is malformed because the leading zero
    // means octal, which has no digit 8.
    struct {
        const char* text;
        int intResult;
        int32_t intValue;
        int dwordResult;
        uint32_t dwordValue;
    } cases[] = {
        {"0", 0, 0, 0, 0},
        {"-2147483648", 0, INT32_MIN, 0, 0x80000000u},
        {"2147483648", 2, 0, 0, 0x80000000u},
        {"4294967295", 2, 0, 0, UINT32_MAX},
        {"4294967296", 2, 0, 2, 0},
        {"-1", 0, -1, 0, UINT32_MAX},
        {"0x", 1, 0, 1, 0},
        {"08", 1, 0, 1, 0},
        {"+7", 0, 7, 0, 7},
        {"", 1, 0, 1, 0},
        {" 1", 1, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t i = 0;
        uint32_t u = 0;
        EXPECT_EQ(ParseConsoleInt(c.text, &i), c.intResult);
        if (c.intResult == 0) {
            EXPECT_EQ(i, c.intValue);
        }
        EXPECT_EQ(ParseConsoleDword(c.text, &u), c.dwordResult);
        if (c.dwordResult == 0) {
            EXPECT_EQ(u, c.dwordValue);
        }
    }
    float f = 0;
    // 1e39 is above the largest float, about 3.4e38, and counts as out of range, while 1e-60 is
    // too small and is accepted as 0. Hexadecimal floats, inf and a lone dot are malformed,
    // although strtof would take the first two.
    EXPECT_EQ(ParseConsoleFloat("1e39", &f), 2);
    EXPECT_EQ(ParseConsoleFloat("-.5", &f), 0);
    EXPECT_EQ(f, -0.5f);
    EXPECT_EQ(ParseConsoleFloat("1e-60", &f), 0);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(ParseConsoleFloat("0x1p3", &f), 1);
    EXPECT_EQ(ParseConsoleFloat("inf", &f), 1);
    EXPECT_EQ(ParseConsoleFloat(".", &f), 1);
}

} // namespace
} // namespace consoletest
