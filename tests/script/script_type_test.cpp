// The script type registry: types, ids, base chains, descriptor and prototype lists.

#include <string>

#include <gtest/gtest.h>

#include "script/script_type.h"

namespace {

using enum EScriptType;

// Builds the registry before each test and frees it after. The registry is shared by the whole
// program, and the lifetime test below starts by expecting it empty, so the teardown matters to
// tests outside this fixture too.
class ScriptTypeRegistry : public ::testing::Test {
protected:
    void SetUp() override { RegisterScriptTypes(); }
    void TearDown() override { FreeScriptTypes(); }
};

TEST_F(ScriptTypeRegistry, TypesHaveTheirKindsIdsAndBases)
{
    // {Cmd, 0, 1, Object} reads as kind 0, id 1, base Object. The ids from 0 to 18 occur once
    // each; the seven types with id -1 are the ones left out of ScriptTypeList().
    const struct {
        EScriptType type;
        int kind, id;
        EScriptType base;
    } cases[] = {
        {Int, 1, -1, None},        {Str, 2, -1, None},         {Void, 3, -1, None},
        {Wrap, 5, -1, Root},       {Root, 0, -1, None},        {Object, 0, -1, Root},
        {Campaign, 0, -1, Root},   {Cmd, 0, 1, Object},        {Platoon, 0, 13, Object},
        {Global, 0, 14, Campaign}, {Mission, 0, 16, Campaign}, {Player, 0, 15, Root},
        {Type18, 0, 18, Global},   {Unit, 0, 0, Cmd},          {UnitCmds, 0, 17, Cmd},
        {Unarmed, 0, 9, Cmd},      {Armed, 0, 2, Cmd},         {FastUnarmed, 0, 8, Unarmed},
        {FastArmed, 0, 7, Armed},  {Type3, 0, 3, Armed},       {Type4, 0, 4, Armed},
        {Type5, 0, 5, Armed},      {Builder, 0, 6, Armed},     {Type10, 0, 10, Armed},
        {Linked, 0, 11, Armed},    {Type12, 0, 12, Armed},
    };
    for (const auto& c : cases) {
        const CScriptType* t = GetScriptType(c.type);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->kind, c.kind) << static_cast<int>(c.type);
        EXPECT_EQ(t->id, c.id) << static_cast<int>(c.type);
        EXPECT_EQ(t->base, GetScriptType(c.base)) << static_cast<int>(c.type);
        EXPECT_EQ(t->size, 4);
        EXPECT_TRUE(t->name.empty());
        EXPECT_TRUE(t->lists[CScriptType::eUnused].empty());
    }
    EXPECT_EQ(GetScriptType(Wrap)->element, GetScriptType(Int));
}

TEST_F(ScriptTypeRegistry, TypeListHoldsNineteenTypesInOrder)
{
    // The order is not that of the ids: Cmd (id 1) comes before Unit (id 0), and Type5 before
    // Type4.
    const EScriptType order[] = {Cmd,      Unit,    Platoon, Global, Mission, Player,    Type3,
                                 Type5,    Unarmed, Armed,   Type4,  Builder, FastArmed, FastUnarmed,
                                 UnitCmds, Type10,  Linked,  Type12, Type18};
    // Stops the test on a wrong size, so that the loop cannot index past the end of the list.
    ASSERT_EQ(ScriptTypeList().size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(ScriptTypeList()[i], GetScriptType(order[i])) << i;
}

// List 1 of every type holds the built-ins of its receiver range, last index first.
TEST_F(ScriptTypeRegistry, BuiltinListsAreDescendingAndComplete)
{
    size_t total = 0;
    for (int t = 1; t <= kScriptTypeCount; ++t) {
        const CScriptType* type = GetScriptType(static_cast<EScriptType>(t));
        const CScriptFunctionList& methods = type->lists[CScriptType::eMethods];
        total += methods.size();
        for (size_t i = 0; i < methods.size(); ++i) {
            const CScriptFunction& f = *methods[i];
            const SBuiltinDescriptor& d = GetBuiltinDescriptor(f.index);
            EXPECT_EQ(static_cast<int>(d.receiver), t) << f.index;
            EXPECT_EQ(f.noReceiver, d.HasReceiver() ? 0 : 1);
            EXPECT_EQ(f.paramTypes.size(), static_cast<size_t>(d.ParamCount()));
            EXPECT_EQ(f.resultType, GetScriptType(d.result));
            // Neighbours differ by exactly one, so each list is an unbroken run of indices. Root
            // starts at 13 and holds 14 entries, which makes it 13 down to 0.
            if (i > 0) {
                EXPECT_EQ(methods[i - 1]->index, f.index + 1);
            }
        }
    }
    // Each entry's receiver matches its list and indices fall within a list, so no built-in is
    // counted twice. The sum therefore comes up short if one is left out.
    EXPECT_EQ(total, static_cast<size_t>(kBuiltinCount));
    for (EScriptType t : {Int, Str, Void, Wrap, Type18})
        EXPECT_TRUE(GetScriptType(t)->lists[CScriptType::eMethods].empty());
    // The front of a list is the highest index of its range and the back the lowest.
    EXPECT_EQ(GetScriptType(Root)->lists[CScriptType::eMethods].front()->index, 13);
    EXPECT_EQ(GetScriptType(UnitCmds)->lists[CScriptType::eMethods].front()->index, 2514);
    EXPECT_EQ(GetScriptType(Player)->lists[CScriptType::eMethods].back()->marked, 1);
    EXPECT_EQ(GetScriptType(Player)->lists[CScriptType::eMethods].front()->marked, 0);
}

TEST_F(ScriptTypeRegistry, EntryPrototypes)
{
    // Each row gives the type, then its number of events, then its number of commands.
    const struct {
        EScriptType type;
        size_t events, commands;
    } counts[] = {{Root, 0, 2},     {Object, 0, 133}, {Cmd, 10, 0}, {Player, 0, 1},
                  {Mission, 25, 8}, {Global, 20, 3},  {Unit, 0, 0}, {Campaign, 0, 0}};
    for (const auto& c : counts) {
        EXPECT_EQ(GetScriptType(c.type)->lists[CScriptType::eEvents].size(), c.events);
        EXPECT_EQ(GetScriptType(c.type)->lists[CScriptType::eCommands].size(), c.commands);
    }
    // Object command n is list entry n - 2: the move order 7 takes a point, attack 10 a target.
    const CScriptFunctionList& orders = GetScriptType(Object)->lists[CScriptType::eCommands];
    // Entry 5 is order 7 and entry 8 is order 10. With 133 entries the last is 132, which is order
    // 134, checked below.
    EXPECT_EQ(orders[7 - 2]->paramTypes.size(), 3u);
    ASSERT_EQ(orders[10 - 2]->paramTypes.size(), 1u);
    EXPECT_EQ(orders[10 - 2]->paramTypes[0], GetScriptType(Cmd));
    EXPECT_EQ(orders[99 - 2]->paramTypes.size(), 6u);
    EXPECT_EQ(orders[134 - 2]->paramTypes.size(), 1u);
    // A command prototype carries -1 here in place of a built-in index.
    EXPECT_EQ(orders[5 - 2]->index, -1);

    const CScriptFunctionList& missionEvents = GetScriptType(Mission)->lists[CScriptType::eEvents];
    EXPECT_EQ(missionEvents[0]->resultType, GetScriptType(Void));
    // The size is asserted first because the next line reads the second parameter.
    ASSERT_EQ(missionEvents[10]->paramTypes.size(), 2u);
    EXPECT_EQ(missionEvents[10]->paramTypes[1], GetScriptType(Player));
    EXPECT_EQ(missionEvents[24]->paramTypes.size(), 4u);
    const CScriptFunctionList& globalEvents = GetScriptType(Global)->lists[CScriptType::eEvents];
    EXPECT_EQ(globalEvents[3]->paramTypes.size(), 3u);
    // Entry 19 is the last of the 20 global events, as entry 24 is the last of the 25 mission
    // events.
    EXPECT_EQ(globalEvents[19]->resultType, GetScriptType(Int));
}

// Uses plain TEST because it has to see the registry before registration, between the two builds
// and after the release.
TEST(ScriptTypeRegistryLifetime, FreeEmptiesAndRegisterBuildsAgain)
{
    EXPECT_TRUE(ScriptTypeList().empty());
    RegisterScriptTypes();
    RegisterScriptTypes(); // a second call changes nothing
    // Still 19 and not 38: the second registration must not append the types again.
    EXPECT_EQ(ScriptTypeList().size(), 19u);
    EXPECT_EQ(GetScriptType(Root)->lists[CScriptType::eMethods].size(), 14u);
    FreeScriptTypes();
    EXPECT_TRUE(ScriptTypeList().empty());
    // Lookups must give null once the registry is freed, not a pointer to a released type.
    EXPECT_EQ(GetScriptType(Root), nullptr);
    RegisterScriptTypes();
    // The rebuilt registry has to hand out the same ids as the first one, with Unit at 0 again.
    EXPECT_EQ(GetScriptType(Unit)->id, 0);
    FreeScriptTypes();
}

} // namespace
