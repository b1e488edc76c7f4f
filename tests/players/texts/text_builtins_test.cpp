// The text built-ins as a script calls them: which member of a family an index is, how the key
// and the extras become the text, the null key and the null receiver, and where the text goes
// for each family of the mission and the player type.
#include "tests/players/texts/text_builtins_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "core/text/translate_callback.h"

#include "players/player.h"
#include "players/texts/text_builtin_frame.h"
#include "players/texts/text_builtins.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_table.h"

namespace text_builtins_test {
namespace {

using namespace textbuiltins;
using namespace texttest;

// The extras of a member as the registered parameter types say, e.g. "is" for (int, string).
std::string Pattern(const SFamilyMember& member)
{
    std::string pattern;
    for (int i = 0; i < member.count; ++i)
        pattern += member.IsInt(i) ? 'i' : 's';
    return pattern;
}

// Starts behind the leading ints and the key, so with leadingWords 2 the first extra is params[3],
// and stops at the first None or at the end of the list. Int gives 'i' and any other type gives
// 's', which makes the result directly comparable with Pattern().
std::string RegisteredExtras(int index, int leadingWords)
{
    const SBuiltinDescriptor& d = GetBuiltinDescriptor(index);
    std::string pattern;
    // Leading ints and the key come first.
    for (size_t i = size_t(leadingWords + 1); i < d.params.size() && d.params[i] != EScriptType::None; ++i)
        pattern += d.params[i] == EScriptType::Int ? 'i' : 's';
    return pattern;
}

// The offsets run from six extras down to one, and within one count the int bits count upwards
// with the first extra as the highest bit. A count n therefore starts at 128 - 2^(n+1): 0 for six
// extras, 64 for five, 120 for two and 124 for one.
TEST(TextFamilyIndex, EveryOffsetIsOneMemberAndAgreesWithTheRegisteredTypes)
{
    std::set<std::string> seen;
    for (int offset = 0; offset < kFamilySize; ++offset) {
        const SFamilyMember member = FamilyMember(offset);
        // The bounds are asserted before count serves as a shift width below.
        ASSERT_GE(member.count, 1);
        ASSERT_LE(member.count, 6);
        // FamilyOffset has to undo FamilyMember exactly, because other tests here use it to get
        // from a pattern to an index.
        EXPECT_EQ(FamilyOffset(member.count, member.intBits), offset);
        EXPECT_TRUE(seen.insert(Pattern(member)).second) << offset;
        // The player type's rule counts the other way round (string = 1, from F + 127 - 2^n).
        const uint32_t stringBits = ((1u << member.count) - 1) & ~member.intBits;
        // Offset 121 is "si": count 2 and intBits 01, so stringBits is 10, which is 2, and 127 - 4
        // - 2 gives 121 again.
        EXPECT_EQ(127 - (1 << member.count) - int(stringBits), offset);
    }
    // 64 + 32 + 16 + 8 + 4 + 2 patterns for six down to one extra, each seen once.
    EXPECT_EQ(seen.size(), 126u);

    // Every family of both types as the table registers it.
    const std::pair<int, int> families[] = {{438, 1},  {564, 2},  {690, 1},  {816, 2},  {942, 1},  {1254, 1},
                                            {1380, 2}, {1506, 1}, {1632, 2}, {1758, 1}, {1884, 0}, {2010, 1}};
    // A family is an unbroken run of 126 indices, for example 438 to 563, with the next one
    // starting at 564. A wrong number of leading ints would shift the registered pattern by one,
    // so this checks that number too.
    for (auto [first, leading] : families)
        for (int offset = 0; offset < kFamilySize; ++offset)
            ASSERT_EQ(RegisteredExtras(first + offset, leading), Pattern(FamilyMember(offset))) << first + offset;
}

// Literal indices catch a mistake that FamilyMember and FamilyOffset might share, which the round
// trip would not show. For example 1300 - 1254 is 46, binary 101110, and read from the highest bit
// that is "isiiis".
TEST(TextFamilyIndex, NamedMembers)
{
    const struct {
        int index;
        int first;
        const char* extras;
    } cases[] = {
        {1884, 1884, "ssssss"}, {1885, 1884, "sssssi"}, {1947, 1884, "iiiiii"}, {1948, 1884, "sssss"},
        {2004, 1884, "ss"},     {2007, 1884, "ii"},     {2008, 1884, "s"},      {2009, 1884, "i"},
        {1300, 1254, "isiiis"}, {1394, 1380, "ssiiis"}, {1631, 1506, "i"},      {1063, 942, "si"},
        {811, 690, "si"},       {559, 438, "si"},       {438, 438, "ssssss"},   {563, 438, "i"},
        {689, 564, "i"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pattern(FamilyMember(c.index - c.first)), c.extras) << c.index;
}

TEST(TextFamilyIndex, DecimalTexts)
{
    const struct {
        int32_t value;
        const char16_t* text;
    } cases[] = {{0, u"0"}, {-1, u"-1"}, {250, u"250"}, {INT32_MAX, u"2147483647"}, {INT32_MIN, u"-2147483648"}};
    for (const auto& c : cases) {
        char16_t buffer[kNumberUnits];
        // The returned length leaves out the terminating zero. INT32_MIN is the longest case with
        // 11 units, so the buffer needs room for 12, and its magnitude does not fit into an
        // int32_t, so plain negation cannot produce it.
        const int length = WriteDecimal(c.value, buffer);
        EXPECT_EQ(std::u16string(buffer, size_t(length)), c.text);
        EXPECT_EQ(buffer[length], 0);
    }
}

// --- the mission type ----------------------------------------------------------------------------

struct SFamilyCase {
    // Index of the member with six strings; the member with a single int is 125 further on.
    int first;
    // Number of ints in front of the key: the slot, line or goal number, and for the coloured
    // families the colour as well.
    int leading;
    const char* nullReceiverLine; // the report of a call with key "K<%0>" and the int 7
};

// Only the briefing and goal reports carry the text, and they carry it with the placeholder filled
// ('K7'), so there the text is built before the receiver is refused. The two toolbar text families
// report the same name, with or without a colour.
const SFamilyCase kMissionFamilies[] = {
    {1254, 1, "\nError in script -> (00000000)->SetToolbarTooltip2()"},
    {1380, 2, "\nError in script -> (00000000)->SetToolbarText2()"},
    {1506, 1, "\nError in script -> (00000000)->SetToolbarText2()"},
    {1632, 2, "\nError in script -> (00000000)->SetConsoleTextCol2()"},
    {1758, 1, "\nError in script -> (00000000)->SetConsoleText2()"},
    {1884, 0, "\nError in script -> (00000000)->AddBriefing('K7')"},
    {2010, 1, "\nError in script -> (00000000)->RegisterGoal(0,'K7')"},
};

// The null key has to be looked at before the receiver: with both null the call stays silent, and
// only a real key with a null receiver gives a report.
TEST_F(TextBuiltinsTest, NullKeyIsSilentAndNullReceiverReportsOnce)
{
    CWorld* world = EnterMissionWorld(0);
    for (const SFamilyCase& family : kMissionFamilies) {
        std::vector<uint32_t> leading(size_t(family.leading), 0u);
        // The member with one int extra.
        const int index = family.first + kFamilySize - 1;
        // Leading words of 0 are valid slots, colours and goal numbers, so the null key is the
        // only reason for the call to do nothing.
        std::vector<uint32_t> args = leading;
        args.push_back(0);
        args.push_back(7);
        Call(index, world, args);
        Call(index, nullptr, args);
        EXPECT_TRUE(screen.texts.empty()) << index;

        args = leading;
        args.push_back(memory.Key("K<%0>"));
        args.push_back(7);
        Call(index, nullptr, args);
        // Each round begins by expecting an empty screen, so the loop depends on Printed()
        // clearing what it returns.
        EXPECT_EQ(Printed(), family.nullReceiverLine) << index;
    }
    // Neither the silent calls nor the reported ones may leave anything behind in the mission, the
    // dialog or the toolbar.
    EXPECT_EQ(MissionOf(world).Briefings().GetCount(), 0);
    EXPECT_EQ(MissionOf(world).Goals().GetCount(), 0);
    EXPECT_TRUE(opener.openings.empty());
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(board.Toolbar(0, slot)->text.GetLength(), 0);
        EXPECT_EQ(board.Toolbar(0, slot)->tooltip.GetLength(), 0);
    }
}

TEST_F(TextBuiltinsTest, ExtrasFillThePlaceholders)
{
    CWorld* world = EnterMissionWorld(0);
    const uint32_t name = memory.Wide(u"N\u4E2Dm");
    const uint32_t other = memory.Wide(u"x");
    // The values are raw script words: ints are passed as their 32 bits and strings as addresses.
    // A placeholder whose argument is not in the list becomes "<null>", whether its number is too
    // high or the list ended early at a null string.
    const struct {
        const char* extras;
        std::vector<uint32_t> values;
        const char* key;
        const char16_t* text;
    } cases[] = {
        // Every pattern of two extras, and arguments used twice, out of order or not at all.
        {"ss", {name, other}, "<%1><%0><%1>", u"xN\u4E2Dmx"},
        {"si", {name, uint32_t(-5)}, "a<%1>b<%0>", u"a-5bN\u4E2Dm"},
        {"is", {uint32_t(INT32_MIN), other}, "<%0>", u"-2147483648"},
        {"ii", {0, 1}, "<%2>|<%1>", u"<null>|1"},
        // A null string ends the argument list, even before a string that is there.
        {"ss", {0, other}, "<%0>,<%1>", u"<null>,<null>"},
        {"is", {3, 0x7777}, "<%0>,<%1>", u"3,<null>"},
        {"iiiiii", {1, 2, 3, 4, 5, 6}, "<%5><%4><%3><%2><%1><%0>", u"654321"},
        {"sisisi", {name, 1, other, 2, name, 3}, "<%0><%1><%2><%3><%4><%5>", u"N\u4E2Dm1x2N\u4E2Dm3"},
        // No placeholder: the key as it stands.
        {"i", {42}, "plain", u"plain"},
    };
    for (const auto& c : cases) {
        // Builds the int bits with the first extra as the highest bit, the order FamilyOffset
        // expects. "si" gives binary 01, so the offset is 121 and the index called is 1627.
        uint32_t bits = 0;
        const int count = int(std::string(c.extras).size());
        for (int i = 0; i < count; ++i)
            bits = (bits << 1) | (c.extras[i] == 'i' ? 1u : 0u);
        // The leading 1 is the toolbar slot, which is why the result is read back from Toolbar(0,
        // 1).
        std::vector<uint32_t> args{1, memory.Key(c.key)};
        args.insert(args.end(), c.values.begin(), c.values.end());
        Call(1506 + FamilyOffset(count, bits), world, args);
        EXPECT_EQ(Wide(board.Toolbar(0, 1)->text), c.text) << c.extras << " " << c.key;
        EXPECT_TRUE(screen.texts.empty());
    }
}

TEST_F(TextBuiltinsTest, LongStringExtrasAreCut)
{
    CWorld* world = EnterMissionWorld(0);
    // The key is nothing but the placeholder, so the length of the shown text is the length of the
    // cut argument: exactly kMaxStringUnits, without the 500 units beyond it.
    const std::u16string longText(kMaxStringUnits + 500, u'w');
    Call(1506 + FamilyOffset(1, 0), world, {0, memory.Key("<%0>"), memory.Wide(longText)});
    EXPECT_EQ(board.Toolbar(0, 0)->text.GetLength(), kMaxStringUnits);
}

TEST_F(TextBuiltinsTest, ToolbarTextsAndTooltips)
{
    CWorld* world = EnterMissionWorld(2);
    // Offset 125, the last member of a family, takes a single int. Added to 1506 it gives 1631.
    const int oneInt = kFamilySize - 1;
    Call(1506 + oneInt, world, {1, memory.Key("Money <%0>"), 250});
    EXPECT_EQ(Wide(board.Toolbar(2, 1)->text), u"Money 250");
    // A colour of -1 marks a text set without one.
    EXPECT_EQ(board.Toolbar(2, 1)->colour, -1);

    // The coloured family takes the slot first and the colour second, here slot 0 and colour 3.
    Call(1380 + oneInt, world, {0, 3, memory.Key("Red <%0>"), 9});
    EXPECT_EQ(Wide(board.Toolbar(2, 0)->text), u"Red 9");
    EXPECT_EQ(board.Toolbar(2, 0)->colour, 3);
    // The plain text replaces the coloured one.
    Call(1506 + oneInt, world, {0, memory.Key("Red <%0>"), 9});
    EXPECT_EQ(board.Toolbar(2, 0)->colour, -1);

    Call(1254 + oneInt, world, {1, memory.Key("Tip <%0>"), uint32_t(-25)});
    EXPECT_EQ(Wide(board.Toolbar(2, 1)->tooltip), u"Tip -25");
    // The tooltip and the text of a slot are stored apart, so setting one leaves the other.
    EXPECT_EQ(Wide(board.Toolbar(2, 1)->text), u"Money 250");

    // A slot outside 0 to 2 or a colour outside 0 to 15 changes nothing.
    const int changes = board.toolbarChanges;
    Call(1506 + oneInt, world, {3, memory.Key("x"), 1});
    Call(1506 + oneInt, world, {uint32_t(-1), memory.Key("x"), 1});
    Call(1254 + oneInt, world, {3, memory.Key("x"), 1});
    // Slot 2 is valid in this call and the next, so the colour alone, 16 and then -1, is what gets
    // them refused.
    Call(1380 + oneInt, world, {2, 16, memory.Key("x"), 1});
    Call(1380 + oneInt, world, {2, uint32_t(-1), memory.Key("x"), 1});
    // The change counter also catches a write that happens to store the value already there, and
    // refusals print no error line either.
    EXPECT_EQ(board.toolbarChanges, changes);
    EXPECT_EQ(board.Toolbar(2, 2)->text.GetLength(), 0);
    EXPECT_TRUE(screen.texts.empty());
    // The texts belong to world slot 2 and must not turn up in the toolbar of another world.
    for (int worldSlot : {0, 1, 3})
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_EQ(board.Toolbar(worldSlot, slot)->text.GetLength(), 0);
}

TEST_F(TextBuiltinsTest, ConsoleLines)
{
    EnterPlayer(0); // the game's first player, made before its mission shows texts
    CWorld* world = EnterMissionWorld(0);
    // Built-in 2154 opens a console line, here 0 and then 1. The text calls only fill lines that
    // are open, so these two come first.
    Call(2154, world, {0, 0, 10, 10});
    Call(2154, world, {1, 0, 10, 10});
    const int oneInt = kFamilySize - 1;
    Call(1758 + oneInt, world, {1, memory.Key("Wave <%0>"), uint32_t(INT32_MIN)});
    // Asserted because the checks below index into the displays.
    ASSERT_EQ(board.Displays(0).size(), 2u);
    EXPECT_EQ(Wide(board.Displays(0)[1].text), u"Wave -2147483648");
    EXPECT_EQ(board.Displays(0)[1].colour, -1);
    // The same text again is no redraw.
    const int redraws = board.displayRedraws;
    // The redraw counter is the only sign of the skipped update, as text and colour would look the
    // same either way.
    Call(1758 + oneInt, world, {1, memory.Key("Wave <%0>"), uint32_t(INT32_MIN)});
    EXPECT_EQ(board.displayRedraws, redraws);

    // Colour number 3 without a player 3 is side colour 3; with one, that player's colour.
    Call(1632 + oneInt, world, {0, 3, memory.Key("c"), 0});
    EXPECT_EQ(board.Displays(0)[0].colour, 3);
    // The same call as before now gives 0 instead of 3, because the colour number is looked up at
    // the time of the call and player 3 has side colour 0.
    CPlayer* player = EnterPlayer(3);
    player->sideColour = 0;
    Call(1632 + oneInt, world, {0, 3, memory.Key("c"), 0});
    EXPECT_EQ(board.Displays(0)[0].colour, 0);

    // Lines that are not open and colours outside 0 to 15 change nothing.
    const int before = board.displayRedraws;
    Call(1758 + oneInt, world, {2, memory.Key("x"), 0});
    Call(1758 + oneInt, world, {uint32_t(-1), memory.Key("x"), 0});
    Call(1632 + oneInt, world, {0, 16, memory.Key("x"), 0});
    Call(1632 + oneInt, world, {0, uint32_t(-3), memory.Key("x"), 0});
    EXPECT_EQ(board.displayRedraws, before);
    EXPECT_EQ(Wide(board.Displays(0)[0].text), u"c");
    EXPECT_TRUE(screen.texts.empty());
}

TEST_F(TextBuiltinsTest, GoalTexts)
{
    CWorld* world = EnterMissionWorld(0);
    CMissionScript& mission = MissionOf(world);
    const int oneInt = kFamilySize - 1;
    Call(2010 + oneInt, world, {3, memory.Key("Goal <%0>"), 7});
    // Writing goal 3 into an empty list extends it to four entries, and the three in front are
    // filled with blank goals.
    ASSERT_EQ(mission.Goals().GetCount(), 4);
    EXPECT_EQ(Wide(mission.Goals()[3].text), u"Goal 7");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mission.Goals()[i].text.GetLength(), 0);
        EXPECT_EQ(mission.Goals()[i].state, 0);
        EXPECT_EQ(mission.Goals()[i].enabled, 0);
    }
    // A new text keeps the goal's state and enabled flag.
    mission.Goals()[2].state = 1;
    // Goal 2 is one of the blank entries made on the way to goal 3, so this also shows that such
    // an entry can be given its text later.
    mission.Goals()[2].enabled = 1;
    Call(2010 + oneInt, world, {2, memory.Key("Again <%0>"), 2});
    EXPECT_EQ(Wide(mission.Goals()[2].text), u"Again 2");
    EXPECT_EQ(mission.Goals()[2].state, 1);
    EXPECT_EQ(mission.Goals()[2].enabled, 1);
    EXPECT_EQ(mission.Goals().GetCount(), 4);

    // Negative goal numbers and those past the cap are refused with the error line.
    char receiver[16];
    // The receiver is real here, so the report shows its handle as eight hex digits instead of
    // zeros.
    std::snprintf(receiver, sizeof receiver, "%08X", mission.Handle());
    // The cap itself, 1024, is already refused. INT32_MAX matters because the list grows up to the
    // goal number, and one more than that number overflows an int32_t.
    const std::pair<int32_t, std::string> refused[] = {{-1, "-1"}, {CMissionScript::kMaxGoals, "1024"},
                                                       {INT32_MAX, "2147483647"}};
    for (const auto& [goal, printed] : refused) {
        Call(2010 + oneInt, world, {uint32_t(goal), memory.Key("G<%0>"), 5});
        EXPECT_EQ(Printed(), std::string("\nError in script -> (") + receiver + ")->RegisterGoal(" + printed + ",'G5')");
    }
    // The refusal has to come before the list is extended, so the count is still four.
    EXPECT_EQ(mission.Goals().GetCount(), 4);
}

TEST_F(TextBuiltinsTest, BriefingPagesOpenTheDialogOnceAndMoveTheView)
{
    CWorld* world = EnterMissionWorld(1);
    CMissionScript& mission = MissionOf(world);
    // The view starts on another world than the mission's slot 1, so that the first page has a
    // reason to move it.
    views.shownSlot = 0;
    // The form with only a key keeps "<%0>" as it stands, while the family members 2009 (one int)
    // and 2008 (one string) fill it in.
    Call(2160, world, {memory.Key("Page <%0>")});
    Call(1884 + kFamilySize - 1, world, {memory.Key("Page <%0>"), 2});
    Call(1884 + kFamilySize - 2, world, {memory.Key("Page <%0>"), memory.Wide(u"three")});
    ASSERT_EQ(mission.Briefings().GetCount(), 3);
    EXPECT_EQ(Wide(mission.Briefings()[0]), u"Page <%0>");
    EXPECT_EQ(Wide(mission.Briefings()[1]), u"Page 2");
    EXPECT_EQ(Wide(mission.Briefings()[2]), u"Page three");
    // The first call opens the dialog on its briefing page; the others ask it to refresh.
    EXPECT_EQ(opener.openings, std::vector<int32_t>{1});
    EXPECT_NE(BriefingDialogState() & BriefingState::kRefreshPending, 0u);
    // The view moved to the mission's world once; then it showed it already.
    EXPECT_EQ(views.moves, (std::vector<std::pair<int, int>>{{0, 1}}));

    // A world that may not be shown leaves the view; without a current view nothing moves.
    views.shownSlot = 0;
    // The refused move is still recorded as an attempt, which takes the count to two. With view -1
    // not even an attempt is made.
    views.movable = false;
    Call(2160, world, {memory.Key("p")});
    EXPECT_EQ(views.moves.size(), 2u);
    views.view = -1;
    Call(2160, world, {memory.Key("p")});
    EXPECT_EQ(views.moves.size(), 2u);
    // The pages are added whether or not the view can move.
    EXPECT_EQ(mission.Briefings().GetCount(), 5);
}

// The two forms treat a null key differently: 2160 reports it as '(null)' even with a receiver,
// while a family member stays silent. With a null receiver both report, and only the family member
// shows the placeholder filled.
TEST_F(TextBuiltinsTest, BriefingRefusals)
{
    CWorld* world = EnterMissionWorld(0);
    const struct {
        int index;
        bool receiver;
        std::vector<uint32_t> args;
        const char* line;
    } cases[] = {
        {2160, true, {0}, "\nError in script -> (00000000)->AddBriefing('(null)')"},
        {2160, false, {memory.Key("K<%0>")}, "\nError in script -> (00000000)->AddBriefing('K<%0>')"},
        {2009, false, {memory.Key("K<%0>"), 4}, "\nError in script -> (00000000)->AddBriefing('K4')"},
        {2009, true, {0, 4}, ""},
    };
    for (const auto& c : cases) {
        // CallWords takes the receiver's handle as the first word, with 0 for a null receiver.
        std::vector<uint32_t> words{c.receiver ? MissionOf(world).Handle() : 0};
        words.insert(words.end(), c.args.begin(), c.args.end());
        // The null-key report of the key-only form names the receiver it had.
        std::string line = c.line;
        if (c.receiver && c.index == 2160) {
            char receiver[16];
            std::snprintf(receiver, sizeof receiver, "%08X", MissionOf(world).Handle());
            // The eight zeros in the table's line stand where the handle is printed, so they are
            // replaced by the real one.
            line.replace(line.find("00000000"), 8, receiver);
        }
        CallWords(c.index, words);
        EXPECT_EQ(Printed(), line) << c.index;
    }
    EXPECT_EQ(MissionOf(world).Briefings().GetCount(), 0);
    EXPECT_TRUE(opener.openings.empty());
}

// Every key translates to itself in brackets followed by the placeholder of argument 0.
int BracketedKey(CRefWString& out, const char* key)
{
    std::u16string text = u"[";
    // The cast to uint8_t keeps bytes from 0x80 upwards from being sign-extended into units such
    // as 0xFFE9.
    for (const char* p = key; *p != 0; ++p)
        text += char16_t(uint8_t(*p));
    // The placeholder exists only in the translated text, so a number behind the bracket proves
    // that the key was translated first and the arguments were filled in afterwards.
    text += u"]<%0>";
    out = text.c_str();
    return 1;
}

// Runs the built script through the real loader and lets it call the built-ins itself. The forms
// with extras show the bracketed translation with its number,
// "[translateBriefingTrainingTime]120", while the key-only forms store the key unchanged.
TEST_F(TextBuiltinsTest, TheSampleMissionWritesItsBriefingAndGoals)
{
    const auto path = std::filesystem::path(TORVANE_BUILD_DIR) / "data/Scripts/Campaigns/TrainingMission.qso";
    std::ifstream in(path, std::ios::binary);
    const testsupport::Bytes file{std::istreambuf_iterator<char>(in), {}};
    // The first 20 bytes are taken apart below: bytes 4 to 19 are the file key and everything from
    // byte 20 on is the content. A shorter file would make those iterator ranges invalid.
    ASSERT_GE(file.size(), 20u) << path;
    FileKey key{};
    std::copy(file.begin() + 4, file.begin() + 20, key.begin());
    files.Add("Scripts\\Campaigns\\TrainingMission.qso", key, testsupport::Bytes(file.begin() + 20, file.end()));
    CScriptModule* module = LoadScriptModule("Scripts\\Campaigns\\TrainingMission.qso");
    ASSERT_NE(module, nullptr);

    CTranslateFunction bracketed(&BracketedKey);
    // Bind returns the translator bound before, which is kept so that it can be put back once the
    // world has been added.
    ITranslator* const previous = ProgramContext().Bind<ITranslator>(&bracketed);
    auto* world = new CWorld(nullptr, module);
    // Gives up the test's own reference once the world has been constructed with the module.
    module->Release();
    ASSERT_EQ(world->NewLand(16, 16, 0, 0), 1);
    ASSERT_EQ(AddWorld(world, 0, 0), 1);
    ProgramContext().Bind<ITranslator>(previous);

    CMissionScript& mission = MissionOf(world);
    ASSERT_EQ(mission.Briefings().GetCount(), 2);
    EXPECT_EQ(Wide(mission.Briefings()[0]), u"translateBriefingTraining");
    EXPECT_EQ(Wide(mission.Briefings()[1]), u"[translateBriefingTrainingTime]120");
    ASSERT_EQ(mission.Goals().GetCount(), 2);
    EXPECT_EQ(Wide(mission.Goals()[0].text), u"translateGoalTrainingRain");
    EXPECT_EQ(Wide(mission.Goals()[1].text), u"[translateGoalTrainingField]5");
    // Two briefing pages lead to a single opening of the dialog.
    EXPECT_EQ(opener.openings, std::vector<int32_t>{1});
    EXPECT_EQ(Printed().find("Error in script"), std::string::npos) << Printed();
}

// --- the player type -----------------------------------------------------------------------------

class PlayerTextBuiltinsTest : public TextBuiltinsTest {
protected:
    // Enters world 1 and then two players with a part in it. Only player 0 is marked local, and
    // that flag is the difference the tests rely on when they call through local and remote.
    void SetUp() override
    {
        TextBuiltinsTest::SetUp();
        EnterMissionWorld(1);
        local = EnterPlayer(0)->GetWorldPlayer(1);
        ASSERT_NE(local, nullptr);
        local->GetOwner()->isLocal = 1;
        remote = EnterPlayer(1)->GetWorldPlayer(1);
        ASSERT_NE(remote, nullptr);
    }
    // The player built-ins take a world player as receiver, passed as the handle of its
    // CRefPersistent part. A null receiver becomes the word 0, like a null in a script.
    void CallPlayer(int index, CWorldPlayer* receiver, std::vector<uint32_t> args)
    {
        std::vector<uint32_t> words{receiver != nullptr ? handles.HandleOf(static_cast<CRefPersistent*>(receiver))
                                                        : 0};
        words.insert(words.end(), args.begin(), args.end());
        CallWords(index, words);
    }

    // World player of player 0 in world slot 1, whose texts are shown.
    CWorldPlayer* local = nullptr;
    // World player of player 1 in the same world, whose texts are dropped.
    CWorldPlayer* remote = nullptr;
};

// The indices are members of the player families: 1067 is 942 + 125 (one int), 1066 is 942 + 124
// (one string), and 811 and 559 are offset 121 (string, int) of 690 and 438.
TEST_F(PlayerTextBuiltinsTest, FamiliesShowTheLocalPlayersTextsOnly)
{
    Call(2154, GetWorldSlot(1), {0, 0, 10, 10});
    CallPlayer(1067, local, {0, memory.Key("Score <%0>"), uint32_t(-5)});
    EXPECT_EQ(Wide(board.Displays(1)[0].text), u"Score -5");
    CallPlayer(1066, local, {0, memory.Key("Hi <%0>"), memory.Wide(u"\u00C5sa")});
    EXPECT_EQ(Wide(board.Displays(1)[0].text), u"Hi \u00C5sa");
    CallPlayer(811, local, {2, memory.Key("<%0>:<%1>"), memory.Wide(u"a"), 4});
    EXPECT_EQ(Wide(board.Toolbar(1, 2)->text), u"a:4");
    CallPlayer(559, local, {0, memory.Key("<%1><%0>"), memory.Wide(u"b"), 5});
    EXPECT_EQ(Wide(board.Toolbar(1, 0)->tooltip), u"5b");
    // SetToolbarTextCol2 takes the slot before the colour.
    CallPlayer(689, local, {1, 2, memory.Key("c"), 0});
    EXPECT_EQ(Wide(board.Toolbar(1, 1)->text), u"c");
    EXPECT_EQ(board.Toolbar(1, 1)->colour, 2);
    EXPECT_TRUE(screen.texts.empty());

    // Another player's calls show nothing and report nothing.
    const int redraws = board.displayRedraws, changes = board.toolbarChanges;
    // These calls have valid slots, lines and keys, so the owner is the only reason they show
    // nothing. Unlike a null receiver, a player who is not local gets no error line.
    CallPlayer(1067, remote, {0, memory.Key("Other"), 1});
    CallPlayer(689, remote, {0, 1, memory.Key("Other"), 1});
    CallPlayer(1099, remote, {0, memory.Key("Other")});
    CallPlayer(1118, remote, {0, memory.Key("Other")});
    EXPECT_EQ(board.displayRedraws, redraws);
    EXPECT_EQ(board.toolbarChanges, changes);
    EXPECT_TRUE(screen.texts.empty());
}

// These built-ins take no extras and leave "<%0>" in the text, in contrast to the families.
TEST_F(PlayerTextBuiltinsTest, PlainTextsKeepTheirPlaceholders)
{
    Call(2154, GetWorldSlot(1), {0, 0, 10, 10});
    CallPlayer(1099, local, {0, memory.Key("Keep <%0>")});
    EXPECT_EQ(Wide(board.Displays(1)[0].text), u"Keep <%0>");
    CallPlayer(1098, local, {0, 5, memory.Key("Col")});
    EXPECT_EQ(board.Displays(1)[0].colour, 5);
    // SetToolbarTextCol takes the colour before the slot.
    CallPlayer(1117, local, {1, 2, memory.Key("T")});
    EXPECT_EQ(Wide(board.Toolbar(1, 2)->text), u"T");
    EXPECT_EQ(board.Toolbar(1, 2)->colour, 1);
    CallPlayer(1116, local, {0, memory.Key("Tip")});
    EXPECT_EQ(Wide(board.Toolbar(1, 0)->tooltip), u"Tip");
    CallPlayer(1118, local, {1, memory.Key("Bar")});
    EXPECT_EQ(Wide(board.Toolbar(1, 1)->text), u"Bar");
}

// In the families a null key is silent even without a receiver. The plain forms do not share that
// rule: 1117 with a null key and a null receiver still reports.
TEST_F(PlayerTextBuiltinsTest, NullReceiversReportTheFamilysName)
{
    const struct {
        int index;
        std::vector<uint32_t> args;
        const char* line;
    } cases[] = {
        {689, {1, 2, 0x10000, 0}, "\nError in script -> (00000000)->SetToolbarText2()"},
        {563, {1, 0x10000, 0}, "\nError in script -> (00000000)->SetToolbarTooltip2()"},
        {941, {1, 2, 0x10000, 0}, "\nError in script -> (00000000)->SetConsoleTextCol2()"},
        {1067, {1, 0, 0}, ""}, // a null key: nothing, even without a receiver
        {1117, {1, 2, 0}, "\nError in script -> (00000000)->SetToolbarTextCol()"},
        {1099, {1, 0x10000}, "\nError in script -> (00000000)->SetConsoleText()"},
    };
    // The rows use the literal key word 0x10000, so a string is placed in memory before the first
    // of them is called.
    memory.Key("k");
    for (const auto& c : cases) {
        CallPlayer(c.index, nullptr, c.args);
        EXPECT_EQ(Printed(), c.line) << c.index;
    }
}

} // namespace
} // namespace text_builtins_test
