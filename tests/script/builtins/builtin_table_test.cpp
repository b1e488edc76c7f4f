// The built-in table: order, signatures and word counts that compiled modules rely on.

#include <cstdint>
#include <iterator>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "script/builtins/builtin_table.h"

namespace {

using enum EScriptType;

// Compares the built-in descriptors with expectations written out here, going by index because
// names repeat across overloads. Signature turns a row's parameters into a short string, so that
// whole rows can be compared as text. Sampled rows, receiver ranges, the text families' index
// rule, handler groups, receiver words and the global type's rows are each checked by a test that
// reports the index at fault. The hash at the end covers the complete table but cannot say which
// row differs, so the other tests are the place to look first when it fails.
std::string Signature(const SBuiltinDescriptor& d)
{
    // One letter per parameter: i int, s string, o any object type, w int wrapper.
    std::string s;
    for (int i = 0; i < d.ParamCount(); ++i) {
        switch (d.params[i]) {
        case Int:
            s += 'i';
            break;
        case Str:
            s += 's';
            break;
        case Wrap:
            s += 'w';
            break;
        // Object types all read as 'o' here, so a swap of one object type for another passes the
        // signature checks; the hash test feeds the parameter types themselves and does notice it.
        default:
            s += 'o';
            break;
        }
    }
    return s;
}

// One expected row. A null name, null params or negative words leaves that check out, as the row
// for 2252 does, where just index, receiver and result are compared.
struct SRowCase {
    int index;
    const char* name;
    EScriptType receiver;
    EScriptType result;
    const char* params;
    // Words the call takes from the stack, the receiver included where one is pushed:
    // FindObjectsAround has seven ints and a receiver, so 8.
    int words;
};

TEST(BuiltinTable, RowsThatModulesRelyOn)
{
    // Words are usually the parameters plus one for the receiver. Distance has no receiver, so its
    // four ints make 4 words; SelectUnit has none either, so "oi" makes 2; ScriptRetain has one
    // object parameter but still takes a single word.
    const SRowCase cases[] = {
        {0, "Distance", Root, Int, "iiii", 4},
        {1, "GetMaxPlayerNum", Root, Int, "", 0},
        {4, "GetLocationX", Root, Int, "o", 1},
        {5, "ScriptRandom", Root, Int, "i", 1},
        {6, "StoreWrapped", Root, Void, "iwi", 3},
        {8, "SerializeScriptInt", Root, Void, "i", 1},
        {9, "Nop", Root, Int, "", 0},
        {14, "MarkObject", Object, Void, "", 1},
        {16, "ScriptRetain", Object, Void, "o", 1},
        {63, "FindObjectsAround", Cmd, Void, "iiiiiii", 8},
        {165, "ScriptRelease", Cmd, Void, "o", 1},
        {352, "PlatoonNoOp", Platoon, Void, "ii", 3},
        {199, "IsBuildJob4", Type3, Int, "", 1},
        {211, "StartBuildArea", Type3, Int, "iiiiii", 7},
        {224, "CarryObject", Type4, Void, "o", 2},
        {252, "GetCellUnit", Type5, Cmd, "", 1},
        {274, "SetOrder19", Type5, Void, "", 1},
        {360, "MemberHasWeaponFlagC", Platoon, Int, "ii", 3},
        {362, "MemberHasWeaponFlagA", Platoon, Int, "ii", 3},
        {437, "SaveCamera", Campaign, Void, "", 0},
        {438, "SetToolbarTooltip2", Player, Void, "isssssss", 9},
        {563, "SetToolbarTooltip2", Player, Void, "isi", 4},
        {1067, "SetConsoleText2", Player, Void, "isi", 4},
        {1068, "SetAIParam2", Player, Void, "i", 2},
        {1127, "CreateUnitTransported", Player, Unit, "iiissssssssssii", 16},
        {1251, "SerializeScriptPlayer", Player, Void, "o", 1},
        {1394, "SetToolbarTextCol2", Mission, Void, "iisssiiis", 10},
        {1631, "SetToolbarText2", Mission, Void, "isi", 4},
        {1884, "AddBriefing", Mission, Void, "sssssss", 8},
        {1885, "AddBriefing", Mission, Void, "ssssssi", 8},
        {1947, "AddBriefing", Mission, Void, "siiiiii", 8},
        {1948, "AddBriefing", Mission, Void, "ssssss", 7},
        {2004, "AddBriefing", Mission, Void, "sss", 4},
        {2008, "AddBriefing", Mission, Void, "ss", 3},
        {2009, "AddBriefing", Mission, Void, "si", 3},
        {2160, "AddBriefing", Mission, Void, "s", 2},
        {2164, "SelectUnit", Mission, Void, "oi", 2},
        {2211, "SerializeScriptObject", Mission, Void, "o", 1},
        {2212, "SetParameterFiles", Global, Void, "sssss", 5},
        {2216, "SetParameterFiles", Global, Void, "s", 1},
        {2245, "SetMission", Global, Void, "isssiiiiii", 10},
        {2249, "SetMission", Global, Void, "isssiiiiiiiiii", 14},
        {2251, "SerializeScriptObject", Global, Void, "o", 1},
        {2252, nullptr, Unit, Void, nullptr, -1},
        {2361, "CommandMove", Unit, Void, "iii", 4},
        {2509, "CommandMove", UnitCmds, Void, "iii", 4},
        {2514, "ScriptRelease", UnitCmds, Void, "o", 1},
    };
    for (const SRowCase& c : cases) {
        const SBuiltinDescriptor& d = GetBuiltinDescriptor(c.index);
        EXPECT_EQ(d.index, c.index);
        // The guard matters because a null name here means "not checked", whereas EXPECT_STREQ
        // would take it as an expected null pointer.
        if (c.name) {
            EXPECT_STREQ(d.name, c.name) << c.index;
        }
        EXPECT_EQ(d.receiver, c.receiver) << c.index;
        EXPECT_EQ(d.result, c.result) << c.index;
        if (c.params) {
            EXPECT_EQ(Signature(d), c.params) << c.index;
        }
        if (c.words >= 0) {
            EXPECT_EQ(d.WordCount(), c.words) << c.index;
        }
    }
}

// Receiver type ranges: each type's built-ins are one run of the table.
TEST(BuiltinTable, EachTypeHoldsItsRange)
{
    // Both ends are inclusive, and the entries must stand in table order for the check of
    // contiguity below to work.
    const struct {
        EScriptType type;
        int first, last;
    } ranges[] = {
        {Root, 0, 13},           {Object, 14, 17},      {Cmd, 18, 165},        {Unarmed, 166, 168},
        {FastUnarmed, 169, 171}, {Armed, 172, 195},     {FastArmed, 196, 198}, {Type3, 199, 222},
        {Type4, 223, 251},       {Type5, 252, 277},     {Builder, 278, 301},   {Type10, 302, 322},
        {Linked, 323, 327},      {Type12, 328, 330},    {Platoon, 331, 409},   {Campaign, 410, 437},
        {Player, 438, 1253},     {Mission, 1254, 2211}, {Global, 2212, 2251},  {Unit, 2252, 2399},
        {UnitCmds, 2400, 2514},
    };
    // The first index not yet covered. Each range has to begin exactly there: Root ends at 13, so
    // Object must start at 14. A gap or an overlap stops the test, since the ranges after it would
    // no longer mean anything.
    int next = 0;
    for (const auto& r : ranges) {
        ASSERT_EQ(r.first, next);
        for (int i = r.first; i <= r.last; ++i)
            EXPECT_EQ(GetBuiltinDescriptor(i).receiver, r.type) << i;
        next = r.last + 1;
    }
    // The last range ends at 2514, so next is 2515 here and no row is left without a range.
    EXPECT_EQ(next, kBuiltinCount);
}

// Every member of the twelve text families sits at the index its argument pattern gives:
// F + 128 - 2^(n+1) + b, b the pattern of its n extras read as binary with string 0, int 1.
TEST(BuiltinTable, TextFamilyMembersFollowTheIndexRule)
{
    // baseParams is the number of fixed parameters before the extras; the key text is the last of
    // them. The extras are one to six strings or ints in any mix.
    const struct {
        int first;
        const char* name;
        int baseParams;
    } families[] = {
        {438, "SetToolbarTooltip2", 2},  {564, "SetToolbarTextCol2", 3}, {690, "SetToolbarText2", 2},
        {816, "SetConsoleTextCol2", 3},  {942, "SetConsoleText2", 2},    {1254, "SetToolbarTooltip2", 2},
        {1380, "SetToolbarTextCol2", 3}, {1506, "SetToolbarText2", 2},   {1632, "SetConsoleTextCol2", 3},
        {1758, "SetConsoleText2", 2},    {1884, "AddBriefing", 1},       {2010, "RegisterGoal", 2},
    };
    for (const auto& f : families) {
        // A family has 2 + 4 + 8 + 16 + 32 + 64 = 126 members, one for each pattern of one to six
        // extras. Those with six extras come first and those with one come last.
        for (int index = f.first; index < f.first + 126; ++index) {
            const SBuiltinDescriptor& d = GetBuiltinDescriptor(index);
            ASSERT_STREQ(d.name, f.name) << index;
            ASSERT_EQ(d.result, Void);
            ASSERT_TRUE(d.HasReceiver());
            ASSERT_EQ(d.params[f.baseParams - 1], Str) << "key is the last base parameter";
            int n = d.ParamCount() - f.baseParams;
            // Fatal checks, because n is used below both to index the parameters and as a shift
            // count.
            ASSERT_GE(n, 1);
            ASSERT_LE(n, 6);
            int b = 0;
            // The first extra becomes the highest bit. Row 1394 has the parameters "iisssiiis":
            // after the three base ones the extras are "ssiiis", which read as binary 001110, so b
            // is 14.
            for (int k = 0; k < n; ++k)
                b = b * 2 + (d.params[f.baseParams + k] == Int ? 1 : 0);
            // 2 << n is the rule's 2^(n+1). For 1394, n is 6, so 1380 + 128 - 128 + 14 = 1394. For
            // 2009, "si" with one base parameter, n is 1 and b is 1, so 1884 + 128 - 4 + 1 = 2009.
            EXPECT_EQ(index, f.first + 128 - (2 << n) + b) << index;
        }
    }
}

// Built-ins registered with one handler take the same words, or that handler would unbalance
// the stack of one of them.
TEST(BuiltinTable, SharedHandlersTakeTheSameWords)
{
    // Maps a group, known by its sharedHandler value, to the word count of the first member met.
    std::map<int, int> wordsOfGroup;
    int shared = 0;
    for (const SBuiltinDescriptor& d : BuiltinDescriptors()) {
        // A negative value marks a row that belongs to no group.
        if (d.sharedHandler < 0)
            continue;
        ++shared;
        // emplace changes nothing when the group is already there, so "it" points to the first
        // member's count and later members are compared with that.
        auto [it, inserted] = wordsOfGroup.emplace(d.sharedHandler, d.WordCount());
        EXPECT_EQ(it->second, d.WordCount()) << d.index;
        // A group is named by the index of one of its own rows, and that row must name itself. One
        // lookup therefore reaches the group's row, with no chain to follow.
        EXPECT_EQ(GetBuiltinDescriptor(d.sharedHandler).sharedHandler, d.sharedHandler);
    }
    // The unit commands repeat the unit type's rows 148 places further on: 2252 pairs with 2400,
    // and 2361 with 2509, both CommandMove.
    for (int n = 2252; n <= 2363; ++n)
        EXPECT_EQ(GetBuiltinDescriptor(n).sharedHandler, GetBuiltinDescriptor(n + 148).sharedHandler) << n;
    // Groups may cross receiver types: 36 is a Cmd row and 387 a Platoon row, 11 is a Root row and
    // 2251 a Global one.
    EXPECT_EQ(GetBuiltinDescriptor(36).sharedHandler, GetBuiltinDescriptor(387).sharedHandler);
    EXPECT_EQ(GetBuiltinDescriptor(366).sharedHandler, GetBuiltinDescriptor(407).sharedHandler);
    EXPECT_EQ(GetBuiltinDescriptor(11).sharedHandler, GetBuiltinDescriptor(2251).sharedHandler);
    EXPECT_EQ(GetBuiltinDescriptor(1155).sharedHandler, GetBuiltinDescriptor(1167).sharedHandler);
    // 1165 lies between members of a group but stands alone, so a group cannot be taken for a run
    // of indices.
    EXPECT_LT(GetBuiltinDescriptor(1165).sharedHandler, 0);
}

TEST(BuiltinTable, ReceiverlessAndHousekeepingRows)
{
    for (const SBuiltinDescriptor& d : BuiltinDescriptors()) {
        // Campaign and global calls work without a receiver, except 2251, which serialises a
        // variable whose address takes that place; 8 is the same exception among the root rows.
        bool campaignState = d.receiver == Campaign || (d.receiver == Global && d.index != 2251);
        bool rootWithoutReceiver = d.receiver == Root && d.index != 8;
        bool listed = d.index == 113 || d.index == 2162 || d.index == 2163 || d.index == 2164 || d.index == 2175 ||
                      d.index == 2209;
        // Compared as two booleans, so it fails both for a row that lacks a receiver unexpectedly
        // and for a listed row that has gained one.
        EXPECT_EQ(!d.HasReceiver(), campaignState || rootWithoutReceiver || listed) << d.index;
        // In such a row a single word serves as receiver and parameter at once. Without the flag,
        // a receiver and one parameter would make two words, and a callee that cleans the stack
        // would remove one too many.
        if (d.flags & OneWord) {
            EXPECT_TRUE(d.HasReceiver()) << d.index;
            EXPECT_EQ(d.ParamCount(), 1) << d.index;
            EXPECT_EQ(d.result, Void) << d.index;
        }
    }
}

// The global type's forty rows in table order: names, signatures, results; none takes a
// receiver but the serialiser, which takes one word, and none is marked.
TEST(BuiltinTable, GlobalTypeRowsInOrder)
{
    // The position in this list gives the index, so a row inserted or removed shifts the
    // expectations of those after it.
    const struct {
        const char* name;
        const char* params;
        EScriptType result;
    } rows[] = {
        {"SetParameterFiles", "sssss", Void},
        {"SetParameterFiles", "ssss", Void},
        {"SetParameterFiles", "sss", Void},
        {"SetParameterFiles", "ss", Void},
        {"SetParameterFiles", "s", Void},
        {"GetMissionState", "i", Int},
        {"SetMissionState", "ii", Void},
        {"SetCampaignValue", "i", Void},
        {"GetCampaignValue", "", Int},
        {"SetPlayerSideColor", "ii", Void},
        {"GetPlayerSideColor", "i", Int},
        {"CreatePlayer", "iiis", Void},
        {"SetCampaignButton", "i", Void},
        {"SetCampaignTimer", "ii", Void},
        {"SetLocalPlayer", "ii", Void},
        {"CloseScreensAfterLoading", "", Void},
        {"SetLoadingSteps", "i", Void},
        {"StartMission2", "ii", Void},
        {"StartMission", "ii", Void},
        {"GetCurrentMission", "", Int},
        {"GetMissionWord", "ii", Int},
        {"IsAnyMissionFlagAEqual", "ii", Int},
        {"IsAnyMissionFlagBEqual", "ii", Int},
        {"IsAnyMissionFlagA", "i", Int},
        {"IsAnyMissionFlagB", "i", Int},
        {"IsMissionFlagA", "i", Int},
        {"IsMissionFlagB", "i", Int},
        {"SetMissionsFlagA", "ii", Void},
        {"SetMissionsFlagAEqual", "iii", Void},
        {"SetMissionsFlagB", "ii", Void},
        {"SetMissionsFlagBEqual", "iii", Void},
        {"SetMissionFlagA", "ii", Void},
        {"SetMissionFlagB", "ii", Void},
        {"SetMission", "isssiiiiii", Void},
        {"SetMission", "isssiiiiiii", Void},
        {"SetMission", "isssiiiiiiii", Void},
        {"SetMission", "isssiiiiiiiii", Void},
        {"SetMission", "isssiiiiiiiiii", Void},
        {"GetGameTicks", "", Int},
        {"SerializeScriptObject", "o", Void},
    };
    // Matches the span of the Global range, 2251 - 2212 + 1 = 40.
    static_assert(std::size(rows) == 40);
    int index = 2212;
    for (const auto& row : rows) {
        const SBuiltinDescriptor& d = GetBuiltinDescriptor(index);
        EXPECT_STREQ(d.name, row.name) << index;
        EXPECT_EQ(Signature(d), row.params) << index;
        EXPECT_EQ(d.result, row.result) << index;
        EXPECT_EQ(d.receiver, Global) << index;
        EXPECT_EQ(d.flags & Marked, 0) << index;
        if (index == 2251) {
            EXPECT_EQ(d.flags & OneWord, OneWord);
            EXPECT_EQ(d.WordCount(), 1);
        } else {
            EXPECT_FALSE(d.HasReceiver()) << index;
            // With no receiver pushed, the words are just the parameters: "isssiiiiii" is 10 of
            // them.
            EXPECT_EQ(d.WordCount(), d.ParamCount()) << index;
        }
        ++index;
    }
}

} // namespace

// The whole table, row by row (index, label, receiver, result, flags, shared handler, every
// parameter slot), is the one the compiled modules were made against: a hash of it pinned when
// the table was first written in its compact form.
TEST(BuiltinTable, EveryRowIsTheOneModulesWereCompiledAgainst)
{
    // The running value is 64-bit unsigned, so the multiplication wraps by definition. Each byte
    // is mixed in before the multiplication, which makes the result depend on the order of the
    // bytes as well as on their values.
    uint64_t hash = 1469598103934665603ull;
    const auto feed = [&](uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
    // Split by hand, low byte first, so that the hash does not depend on the host's byte order:
    // 2252 is 0x08CC and goes in as CC, 08. A negative sharedHandler goes in as its two's
    // complement.
    const auto feedWord = [&](int16_t word) {
        feed(static_cast<uint8_t>(word & 0xFF));
        feed(static_cast<uint8_t>((word >> 8) & 0xFF));
    };
    for (const SBuiltinDescriptor& d : BuiltinDescriptors()) {
        feedWord(d.index);
        for (const char* c = d.name; *c != 0; ++c)
            feed(static_cast<uint8_t>(*c));
        // Ends the name, so that its last letter and the receiver byte after it cannot be mistaken
        // for each other.
        feed(0);
        feed(static_cast<uint8_t>(d.receiver));
        feed(static_cast<uint8_t>(d.result));
        feed(d.flags);
        feedWord(d.sharedHandler);
        // Goes over the whole params array and not just the first ParamCount() entries, so the
        // values in unused slots count too.
        for (EScriptType param : d.params)
            feed(static_cast<uint8_t>(param));
    }
    EXPECT_EQ(BuiltinDescriptors().size(), 2515u);
    // A change to any fed field, or to the order of rows, is expected to show here; a new value
    // belongs only with modules compiled against the changed table.
    EXPECT_EQ(hash, 0xbba61c1978b3f494ull);
}
