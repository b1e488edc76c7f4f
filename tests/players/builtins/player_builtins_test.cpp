// The player built-ins as scripts call them: script lists, counts and hand-overs, commands and
// research, start points and hidden cells, the game end, spying, transport settings, and the
// reports of a missing receiver.
#include "tests/players/builtins/player_builtins_fixture.h"

#include "objects/sight/fog_planes.h"
#include "players/builtins/player_game_end.h"
#include "players/builtins/player_script_lists.h"
#include "objects/designs/unit_design.h"
#include "players/tech/design_chooser.h"
#include "players/type_count_limit.h"
#include "world/missions/results_data.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <gtest/gtest.h>

namespace playerbuiltinstest {
namespace {

using playertest::RecordingActive;

// Two players share one 64 by 64 world, so a test can tell what a built-in does to its receiver
// from what it does to another owner's objects.
class PlayerListBuiltinsTest : public PlayerBuiltinsTest {
protected:
    void SetUp() override
    {
        PlayerBuiltinsTest::SetUp();
        world = EnterWorld(0, 0, 0, 64, 64);
        me = EnterWorldPlayer(0, world);
        other = EnterWorldPlayer(1, world);
    }
    FakeUnit* Unit(CWorldPlayer* owner)
    {
        FakeUnit* unit = MakeObject<FakeUnit>(owner);
        owner->AddUnit(unit, 0, nullptr);
        return unit;
    }
    // On the tile, and noted in the cell's player mask as the world's object passes note it.
    void Place(FakeUnit* unit, int x, int y)
    {
        // Positions are in 256ths of a tile, and 0x80 puts the unit in the middle: tile 10 becomes
        // 10 * 256 + 128 = 2688. Cells are four tiles wide, so tile 10 falls in cell 10 >> 2 = 2.
        unit->SetPosition(SMapPosition{uint16_t(x << 8 | 0x80), uint16_t(y << 8 | 0x80), 0}, SDirection{}, 0);
        CWorld::AddToCell(unit, x >> 2, y >> 2);
        Planes().playerMask[CellIndex(x >> 2, y >> 2)] |= unit->GetOwner()->GetOwner()->playerBit;
    }
    CWorld* world = nullptr;
    CWorldPlayer* me = nullptr;
    CWorldPlayer* other = nullptr;
};

TEST_F(PlayerListBuiltinsTest, ScriptDataGrowsWithZerosAndRefusesIndicesOutsideItsBounds)
{
    // Storing at index 5 lengthens the empty list to six entries and fills 0 to 4 with zeros. The
    // read at 6 answers 0 and leaves the length alone, which the later count of 6 confirms.
    Call(1244, me, {5, 7});
    EXPECT_EQ(me->GetOwner()->scriptData.GetCount(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Call(1243, me, {uint32_t(i)}), 0u) << i;
    EXPECT_EQ(Call(1243, me, {5}), 7u);
    EXPECT_EQ(Call(1243, me, {6}), 0u);
    // Negative and huge indices change nothing and allocate nothing.
    Call(1244, me, {uint32_t(-1), 9});
    Call(1244, me, {0x7FFFFFFF, 9});
    Call(1244, me, {uint32_t(kMaxScriptListIndex) + 1, 9});
    EXPECT_EQ(me->GetOwner()->scriptData.GetCount(), 6);
    Call(1244, me, {uint32_t(kMaxScriptListIndex), 9});
    EXPECT_EQ(Call(1243, me, {uint32_t(kMaxScriptListIndex)}), 9u);
    // The data belongs to the player: its world players in every world see the same list.
    EXPECT_EQ(GetPlayerScriptData(*me->GetOwner(), 5), 7);
}

TEST_F(PlayerListBuiltinsTest, ScriptUnitsForgetDeadUnitsUnlessKept)
{
    FakeUnit* forgotten = Unit(me);
    FakeUnit* kept = Unit(me);
    // 1242 takes a slot and a unit and behaves as keep 0; 1241 has a third word, here 1, that
    // keeps the unit in its slot after its death.
    Call(1242, me, {0, Handle(forgotten)});
    Call(1241, me, {1, Handle(kept), 1});
    EXPECT_EQ(Call(1240, me, {0}), Handle(forgotten));
    EXPECT_EQ(Call(1240, me, {1}), Handle(kept));
    forgotten->ClearFlagBits(ObjectFlag::Alive);
    kept->ClearFlagBits(ObjectFlag::Alive);
    EXPECT_EQ(Call(1240, me, {0}), 0u);
    EXPECT_EQ(me->GetOwner()->scriptUnits[0], nullptr) << "the dead unit's reference is released";
    EXPECT_EQ(Call(1240, me, {1}), Handle(kept));
    // A null unit, or an object that is no movable unit, clears the slot; a dead unit stored
    // with keep 0 is not taken.
    Call(1242, me, {1, 0});
    EXPECT_EQ(Call(1240, me, {1}), 0u);
    RecordingActive* notUnit = MakeObject(me);
    Call(1242, me, {2, Handle(notUnit)});
    EXPECT_EQ(Call(1240, me, {2}), 0u);
    Call(1242, me, {3, Handle(kept)});
    EXPECT_EQ(Call(1240, me, {3}), 0u);
    EXPECT_EQ(Call(1240, me, {uint32_t(-1)}), 0u);
    EXPECT_EQ(Call(1240, me, {99}), 0u);
}

TEST_F(PlayerListBuiltinsTest, UnitCountsAndGetUnitSkipUnitsThatAreNotAlive)
{
    FakeUnit* first = Unit(me);
    FakeUnit* dying = Unit(me);
    FakeUnit* third = Unit(me);
    Unit(other);
    // Without Alive but still Initialised, the unit is passed over yet keeps its list entry. The
    // numbering closes the gap, so n = 1 gives third and not dying.
    dying->ClearFlagBits(ObjectFlag::Alive);
    EXPECT_EQ(Call(1223, me, {}), 2u);
    EXPECT_EQ(Call(1217, me, {0}), Handle(first));
    EXPECT_EQ(Call(1217, me, {1}), Handle(third));
    EXPECT_EQ(Call(1217, me, {2}), 0u) << "n equal to the number of alive units";
    EXPECT_EQ(Call(1217, me, {uint32_t(-1)}), 0u);
    // A dead entry is dropped from the list on the walk.
    third->ClearFlagBits(ObjectFlag::Initialised);
    EXPECT_EQ(Call(1223, me, {}), 1u);
    EXPECT_EQ((*me->GetUnitList())->GetCount(), 2);
}

TEST_F(PlayerListBuiltinsTest, BuildingCountsByListAndByKind)
{
    // The value at number 33 is the kind that 1219 is asked for: 4 for a depot, 9 for a silo.
    services.AddRecord(0x00070000, "Depot", "unit", int32_t(ClassId::Building)).numbers[33] = 4;
    auto building = [&](int32_t templateRef) {
        FakeBuilding* b = MakeObject<FakeBuilding>(me);
        EXPECT_EQ(b->InitFromTemplate(templateRef), 1);
        if (*me->GetBuildingList() == nullptr)
            *me->GetBuildingList() = new CObjectRefArray;
        (*me->GetBuildingList())->Add(b);
        return b;
    };
    services.AddRecord(0x00080000, "Silo", "unit", int32_t(ClassId::Building)).numbers[33] = 9;
    building(0x00070000);
    FakeBuilding* gone = building(0x00070000);
    building(kUnitTemplate);
    // The silos a building holds are listed apart from the buildings.
    for (int i = 0; i < 2; ++i) {
        FakeBuilding* silo = MakeObject<FakeBuilding>(me);
        EXPECT_EQ(silo->InitFromTemplate(0x00080000), 1);
        me->AddSecondaryBuilding(nullptr, silo, 0, 0);
    }
    gone->ClearFlagBits(ObjectFlag::Initialised);
    // The order of these calls matters. The list holds three entries, one of them gone; the plain
    // count leaves it in and gives 3. The count of kind 4 walks the list, drops gone and finds one
    // live depot, after which the plain count gives 2.
    EXPECT_EQ(Call(1220, me, {}), 3u) << "the plain count takes the list as it stands";
    EXPECT_EQ(Call(1219, me, {4}), 1u) << "the count by kind drops dead entries";
    EXPECT_EQ(Call(1219, me, {9}), 2u) << "the parts of the buildings count by their kind";
    EXPECT_EQ(Call(1220, me, {}), 2u);
    EXPECT_EQ(Call(1220, other, {}), 0u);
}

TEST_F(PlayerListBuiltinsTest, GiveToHandsOverAnyActiveObjectAndReportsOthers)
{
    FakeUnit* unit = Unit(other);
    Call(1224, me, {Handle(me), Handle(unit)});
    EXPECT_EQ(unit->GetOwner(), me) << "an object of any owner is handed over";
    printed.lines.clear();
    Call(1224, me, {Handle(me), 0});
    EXPECT_NE(LastLine().find("->GiveTo("), std::string::npos) << "a missing object is reported";
    RecordingActive* active = MakeObject(other);
    Call(1224, me, {0, Handle(active)});
    EXPECT_EQ(active->GetOwner(), other);
}

TEST_F(PlayerListBuiltinsTest, GiveAllUnitsToTakesOnlyTheReceiversUnitsOfItsWorld)
{
    FakeUnit* mine = Unit(me);
    FakeUnit* theirs = Unit(other);
    Place(mine, 10, 10);
    Place(theirs, 12, 10);
    Call(1228, me, {Handle(other)});
    EXPECT_EQ(mine->GetOwner(), other);
    EXPECT_EQ(theirs->GetOwner(), other);
    // The disc form: only what lies in the disc.
    FakeUnit* far = Unit(me);
    FakeUnit* near = Unit(me);
    Place(far, 50, 50);
    Place(near, 20, 20);
    Call(1227, me, {Handle(other), 20, 20, 0, 3});
    EXPECT_EQ(near->GetOwner(), other);
    EXPECT_EQ(far->GetOwner(), me);
}

// --- commands, start points, hidden cells ----------------------------------------------------------

TEST_F(PlayerListBuiltinsTest, DisabledCommandsStartWith310To325AndToggleOnce)
{
    // 1175 and 1176 answer the same question in opposite senses: for a disabled command 1176 gives
    // 0 and 1175 gives 1. In 1177 the second word enables with 1 and disables with 0.
    EXPECT_EQ(Call(1176, me, {315}), 0u);
    EXPECT_EQ(Call(1175, me, {315}), 1u);
    Call(1177, me, {315, 1});
    EXPECT_EQ(Call(1176, me, {315}), 1u);
    EXPECT_EQ(Call(1175, me, {315}), 0u);
    Call(1177, me, {7, 0});
    Call(1177, me, {7, 0});
    EXPECT_EQ(me->disabledCommands.Find(7) >= 0, true);
    // Find gives one position and would not reveal a duplicate, so the entries are counted by
    // hand. A second entry could leave command 7 disabled after a single enabling call.
    int sevens = 0;
    for (int i = 0; i < me->disabledCommands.GetCount(); ++i)
        sevens += me->disabledCommands[i] == 7 ? 1 : 0;
    EXPECT_EQ(sevens, 1);
    Call(1177, me, {7, 1});
    EXPECT_EQ(Call(1175, me, {7}), 0u);
}

TEST_F(PlayerBuiltinsTest, StartPointsAreRelativeToTheMapRectangle)
{
    CWorld* world = EnterWorld(0, 16, 16, 64, 64);
    CWorldPlayer* used = EnterWorldPlayer(0, world);
    CWorldPlayer* unused = EnterWorldPlayer(1, world);
    // The start is stored relative to the map rectangle, whose corner is at 16, 16: x is 16 + 10 =
    // 26 and y is 16 + 3 = 19.
    world->levelInfo.SetPlayerStart(0, 10, 3);
    // Cleared slot flags mark the slot as unused, and both coordinates are then -1, a value no
    // start inside the map gives.
    world->levelInfo.slots[1].slotFlags = 0;
    EXPECT_EQ(Call(1213, used, {}), 26u);
    EXPECT_EQ(Call(1212, used, {}), 19u);
    EXPECT_EQ(int32_t(Call(1213, unused, {})), -1);
    EXPECT_EQ(int32_t(Call(1212, unused, {})), -1);
}

TEST_F(PlayerListBuiltinsTest, IsPointLocatedFollowsTheHiddenCellsAndRefusesPointsOffTheMap)
{
    const uint32_t me_ = Handle(me);
    EXPECT_EQ(Call(1211, me, {10, 10, 0}), 0u) << "the map starts covered";
    // The mask 0xFFFF has sixteen player bits set, so the area is uncovered for both players here;
    // the hiding call afterwards passes only the bit of me and leaves layer 1 as it is.
    for (int layer : {0, 1})
        CWorldPlayer::ShowArea(world, 0xFFFF, 10, 10, layer, 8, 0);
    EXPECT_EQ(Call(1211, me, {10, 10, 0}), 1u);
    CWorldPlayer::HideArea(world, me->GetOwner()->playerBit, 10, 10, 0, 0);
    // Hiding works on whole cells of four tiles. Tile 10 is in cell 2, which spans tiles 8 to 11,
    // so all four columns are hidden by the one call.
    for (uint32_t x : {8u, 9u, 10u, 11u})
        EXPECT_EQ(Call(1210, me, {x, 10}), 0u) << x;
    EXPECT_EQ(Call(1211, me, {10, 10, 1}), 1u) << "the other layer stays seen";
    EXPECT_EQ(Call(1210, other, {10, 10}), 1u) << "hidden for one player only";
    // The map is 64 tiles wide and high, so 63 is the last valid coordinate and 64 the first
    // refused one; layers 0 and 1 are accepted and 2 is refused. 1210 takes no layer and reports
    // layer 0.
    struct SCase {
        int index;
        std::vector<uint32_t> args;
        const char* shown;
    } cases[] = {
        {1210, {64, 10}, "(64,10,0)"},
        {1210, {10, 64}, "(10,64,0)"},
        {1210, {uint32_t(-1), 10}, "(-1,10,0)"},
        {1211, {10, 10, 2}, "(10,10,2)"},
    };
    for (const SCase& c : cases) {
        std::vector<uint32_t> words{me_};
        words.insert(words.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(CallWords(c.index, words), 0u) << c.shown;
        EXPECT_NE(LastLine().find(std::string("->IsPointLocated") + c.shown), std::string::npos) << LastLine();
    }
}

// --- the game end ----------------------------------------------------------------------------------

class GameEndTest : public PlayerBuiltinsTest {
protected:
    void SetUp() override
    {
        PlayerBuiltinsTest::SetUp();
        world = EnterWorld(0, 0, 0, 32, 32);
        // Players 1 and 3 keep the type they are created with and serve as the computer opponents;
        // player 1, the lower number, is the one that receives a defeated player's money.
        for (int i = 0; i < 4; ++i)
            players[i] = EnterWorldPlayer(i, world);
        // Player 0 is this machine's human player, player 2 another human player.
        for (int i : {0, 2}) {
            players[i]->GetOwner()->playerType = 1;
        }
        players[0]->GetOwner()->isLocal = 1;
    }
    CWorld* world = nullptr;
    CWorldPlayer* players[4] = {};
};

TEST_F(GameEndTest, DefeatHandsTheMoneyToTheFirstComputerPlayerAndIsFinal)
{
    players[0]->GetOwner()->money = 500;
    Call(1209, players[0], {});
    EXPECT_EQ(players[0]->GetOwner()->money, 0);
    EXPECT_EQ(players[1]->GetOwner()->money, 500);
    EXPECT_FALSE(IsInGame(*players[0]));
    // The host gets 0 for a defeat; the tests below also see 1 for a win and 2 for a victory that
    // does not count as won.
    EXPECT_EQ(host.statuses, std::vector<int>{0});
    EXPECT_TRUE(host.IsEndOfGameMessageShown());
    // The lines are cleared so that the report found next must come from the second call: for a
    // player who is out of the game, a further defeat or victory is an error in the script.
    printed.lines.clear();
    Call(1209, players[0], {});
    EXPECT_NE(LastLine().find("->Defeat()"), std::string::npos) << LastLine();
    Call(1208, players[0], {});
    EXPECT_NE(LastLine().find("->Victory()"), std::string::npos) << LastLine();
    EXPECT_EQ(host.statuses, std::vector<int>{0}) << "nothing more is reported";
}

TEST_F(GameEndTest, VictoryCountsAsWonOnlyAfterAHumanOpponentLeft)
{
    // No human opponent has left yet, so the victory is reported as 2 instead of 1. The first
    // result sticks: after player 2 is defeated, a second victory gives 2 again, where the next
    // test gets 1 for the opposite order.
    Call(1208, players[0], {});
    EXPECT_EQ(host.statuses, std::vector<int>{2});
    EXPECT_TRUE(IsInGame(*players[0])) << "the winner stays in the game";
    // A later result is never reported as won or lost.
    Call(1209, players[2], {});
    Call(1208, players[0], {});
    EXPECT_EQ(host.statuses, (std::vector<int>{2, 2}));
}

TEST_F(GameEndTest, VictoryAfterAHumanOpponentsDefeatReportsAWin)
{
    Call(1209, players[2], {});
    EXPECT_TRUE(host.statuses.empty()) << "another machine's player reports nothing here";
    EXPECT_EQ(host.boxes.size(), 1u) << "but this machine is told it was eliminated";
    Call(1208, players[0], {});
    EXPECT_EQ(host.statuses, std::vector<int>{1});
    // Without a computer player of another number the money stays.
    EXPECT_EQ(players[1]->GetOwner()->money, 0);
}

TEST_F(GameEndTest, CameraAndStatisticBitmapActOnlyForThisMachinesPlayer)
{
    Call(1207, players[1], {5, 6, 0, 0, 0, 0});
    EXPECT_TRUE(host.cameras.empty());
    Call(1149, players[1], {Text("Other")});
    EXPECT_STREQ(ResultsData().bitmapName.GetText(), "");
    Call(1149, players[0], {Text("Mine")});
    EXPECT_STREQ(ResultsData().bitmapName.GetText(), "Mine");
    Call(1149, players[0], {0});
    EXPECT_STREQ(ResultsData().bitmapName.GetText(), "");
}

// --- spying, transport, variants -------------------------------------------------------------------

TEST_F(GameEndTest, SpyingSharesTheWholeFriendsMask)
{
    // Player 3 spies, so its bit is 1 << 3 = 8. 1103 and 1105 name the target by player number,
    // 1102 and 1104 by handle, and both pairs work on the same state: what 1105 switches on, 1104
    // switches off.
    CWorldPlayer* spy = players[3];
    EXPECT_EQ(Call(1103, spy, {1}), 0u);
    Call(1105, spy, {1, 1, 9});
    EXPECT_EQ(Call(1103, spy, {1}), 8u) << "the bit itself";
    EXPECT_EQ(Call(1102, spy, {Handle(players[1])}), 8u);
    EXPECT_EQ(players[1]->spiedByMask, 8);
    Call(1104, spy, {Handle(players[1]), 0, 0});
    EXPECT_EQ(Call(1103, spy, {1}), 0u);
    printed.lines.clear();
    Call(1105, spy, {16, 1, 0});
    EXPECT_NE(LastLine().find("->QS_SpyPlayer()"), std::string::npos) << LastLine();
}

TEST_F(GameEndTest, TransportDirectionsWrapAndFlagsNeedBothWorlds)
{
    CWorldPlayer* p = players[0];
    // There are eight directions and the stored value wraps modulo 8, below zero too: 9 becomes 1,
    // 8 becomes 0 and -1 becomes 7.
    for (auto [set, get] : {std::pair{3, 3}, std::pair{9, 1}, std::pair{-1, 7}, std::pair{8, 0}}) {
        Call(1091, p, {uint32_t(set)});
        EXPECT_EQ(Call(1090, p, {}), uint32_t(get)) << set;
        Call(1093, p, {uint32_t(set)});
        EXPECT_EQ(Call(1092, p, {}), uint32_t(get)) << set;
    }
    EXPECT_EQ(Call(1088, p, {}), 6u);
    EXPECT_EQ(Call(1084, p, {}), 6u);
    EXPECT_EQ(Call(1076, p, {0, 0}), 1u);
    EXPECT_EQ(Call(1076, p, {0, 2}), 0u) << "world slot 2 is empty";
    Call(1079, p, {0, 0, 5});
    EXPECT_EQ(Call(1076, p, {0, 0}), 5u) << "the stored value, not 1";
    // Entries 1 and 4 are the two orders of world slots 0 and 1 in rows of four: 0 * 4 + 1 and 1 *
    // 4 + 0. The entry for 0 to 0 keeps its 5.
    Call(1078, p, {0, 1, 0});
    EXPECT_EQ(p->GetOwner()->transportAllowed[1], 0);
    EXPECT_EQ(p->GetOwner()->transportAllowed[4], 0);
    EXPECT_EQ(Call(1076, p, {0, 0}), 5u);
    Call(1079, p, {9, 0, 0});
    EXPECT_EQ(Call(1076, p, {uint32_t(-1), 0}), 0u);
    // Role 0 is a mission world and refuses the change; role 1 becomes 2, the main base.
    p->worldRole = 0;
    Call(1075, p, {1});
    EXPECT_EQ(p->worldRole, 0) << "a mission world has no main base";
    p->worldRole = 1;
    Call(1075, p, {1});
    EXPECT_EQ(p->worldRole, 2);
}

TEST_F(GameEndTest, VirtualFactoryListsGrowOnlyWithinTheirBound)
{
    CPlayer* owner = players[0]->GetOwner();
    // Unlike the script data, this list also grows on a read: asking for index 5 creates six
    // entries with the default 1. A refused index answers 0, which tells it from a default entry.
    EXPECT_EQ(Call(1082, players[0], {5}), 1u);
    EXPECT_EQ(owner->unitsFactoryMax.GetCount(), 6);
    EXPECT_EQ(Call(1082, players[0], {uint32_t(-1)}), 0u);
    EXPECT_EQ(Call(1082, players[0], {0x7FFFFFFF}), 0u);
    // The writers must refuse the huge index as well, since storing at 0x7FFFFFFF would call for a
    // list of about two billion entries.
    Call(1083, players[0], {0x7FFFFFFF, 3});
    Call(1081, players[0], {0x7FFFFFFF, 3});
    Call(1087, players[0], {0x7FFFFFFF, 3});
    EXPECT_EQ(owner->unitsFactoryMax.GetCount(), 6);
    Call(1083, players[0], {2, 4});
    EXPECT_EQ(Call(1082, players[0], {2}), 4u);
}

TEST_F(GameEndTest, ResearchVariantsOfTheDesignChooser)
{
    CWorldPlayer* p = players[1];
    CDesignChooser* chooser = p->GetOwner()->GetDesignChooser();
    ASSERT_NE(chooser, nullptr);
    // 1074 sets the number of variants. A new variant has group 4, as variant 0 still shows, while
    // 1072 gives variant 1 group 2.
    Call(1074, p, {3});
    Call(1072, p, {1, 2});
    ASSERT_TRUE(chooser->variants);
    ASSERT_EQ(chooser->variants->size(), 3u);
    EXPECT_EQ((*chooser->variants)[0]->GetGroup(), 4);
    EXPECT_EQ((*chooser->variants)[1]->GetGroup(), 2);
    const uint32_t optics = Text("Optics");
    Call(1073, p, {0, optics});
    Call(1073, p, {0, optics});
    EXPECT_EQ((*chooser->variants)[0]->GetResearches().GetCount(), 1);
    Call(1073, p, {0, Text("Nothing")});
    EXPECT_NE(LastLine().find("AddNewResearchToVariant - bad research name('Nothing')"), std::string::npos)
        << LastLine();
    Call(1071, p, {optics, 5});
    Call(1071, p, {optics, 7});
    ASSERT_EQ(chooser->researchRoles.size(), 1u) << "a research is listed once";
    EXPECT_EQ(chooser->researchRoles[0].role, 5) << "and keeps its first value";
    // A count of 0 removes the variants altogether, and adding a research afterwards must not
    // bring them back.
    Call(1074, p, {0});
    Call(1073, p, {0, optics});
    EXPECT_FALSE(chooser->variants);
}

// --- unit designs ----------------------------------------------------------------------------------

TEST_F(GameEndTest, AddObjectTemplateGivesTheSameIdForTheSameDesign)
{
    // The chassis has two mount slots with permission value 3 and the cannon's mount mask is also
    // 3, so the cannon fits both and the full form succeeds.
    objtest::FakeRecord& tank = services.AddRecord(0x00110000, "Tank", "unit", int32_t(ClassId::Unit));
    tank.numbers[CUnitDesign::kPermissionValue + 0] = 3;
    tank.numbers[CUnitDesign::kPermissionValue + 1] = 3;
    services.AddRecord(0x00210000, "Cannon", "unit", int32_t(ClassId::Weapon)).numbers[CUnitDesign::kMountMaskValue] = 3;
    CWorldPlayer* p = players[0];
    const uint32_t cannon = Text("Cannon");
    auto add = [&](const char* name) {
        // The lambda makes fresh text addresses for the name and the chassis on each call, so
        // equal ids mean the designs are compared by content. The word uint32_t(-1) is how a
        // script passes -1.
        return int32_t(Call(1113, p, {Text(name), 0, uint32_t(-1), Text("Tank"), cannon, 0, cannon, 0, 0, 0, 0, 0}));
    };
    const int32_t first = add("First");
    ASSERT_GE(first, 0);
    EXPECT_EQ(add("Second"), first) << "the name does not make another design";
    // The short form leaves mount slot 1 empty, which this chassis has: the design is refused.
    printed.lines.clear();
    EXPECT_EQ(int32_t(Call(1115, p, {Text("Short"), 0, uint32_t(-1), Text("Tank"), cannon, 0, 0, 0})), -1);
    EXPECT_NE(LastLine().find("->AddObjectTemplate - Bad template()"), std::string::npos) << LastLine();
    // A count-limit pattern with a name that is not found is reported and changes nothing.
    const size_t limits = p->GetOwner()->typeCountLimits.size();
    Call(1107, p, {0, Text("Tank"), Text("Nothing")});
    EXPECT_NE(LastLine().find("->SetObjectTemplateCountLimit - bad template()"), std::string::npos) << LastLine();
    EXPECT_EQ(p->GetOwner()->typeCountLimits.size(), limits);
    // The first word is the limit. 0 is a real limit and adds an entry, while -1 takes the entry
    // for the same pattern away again.
    Call(1107, p, {0, Text("Tank"), cannon});
    EXPECT_EQ(p->GetOwner()->typeCountLimits.size(), limits + 1);
    Call(1107, p, {uint32_t(-1), Text("Tank"), cannon});
    EXPECT_EQ(p->GetOwner()->typeCountLimits.size(), limits);
}

// --- missing receivers -----------------------------------------------------------------------------

TEST_F(PlayerBuiltinsTest, MissingReceiversWriteTheirReportsAndReturnZero)
{
    // Handle 0 as the first word is the missing receiver. The result column is needed because
    // AddObjectTemplate_1 answers -1 where the others answer 0; three built-ins return quietly
    // without a report.
    struct SCase {
        int index;
        std::vector<uint32_t> words; // receiver first
        const char* report;          // null: silent
        uint32_t result;
    } cases[] = {
        {1244, {0, 5, 7}, "\nError in script -> (00000000)->SetScriptData(5,7)", 0},
        {1243, {0, 5}, "\nError in script -> (00000000)->GetScriptData(5)", 0},
        {1240, {0, 5}, "\nError in script -> (00000000)->GetScriptUnit(5)", 0},
        {1223, {0}, "\nError in script -> (00000000)->GetNumberOfUnits()", 0},
        {1217, {0, 3}, "\nError in script -> (00000000)->GetUnit(3)", 0},
        {1177, {0, 7, 1}, "\nError in script -> (00000000)->EnableCommand(7,1)", 0},
        {1213, {0}, "\nError in script -> (00000000)->GetStartingPointX()", 0},
        {1150, {0}, "\nError in script -> (00000000)->IsEnabledStatistics()", 0},
        {1209, {0}, "\nError in script -> (00000000)->Defeat()", 0},
        {1088, {0}, "\nError in script -> (00000000)->GetMaxBuildingTransporters()", 0},
        {1115, {0, 0, 0, 0, 0, 0, 0, 0, 0}, "\nError in script -> (00000000)->AddObjectTemplate_1()", uint32_t(-1)},
        {1119, {0}, nullptr, 0},
        {1148, {0, 0}, nullptr, 0},
        {1074, {0, 3}, nullptr, 0},
    };
    for (const SCase& c : cases) {
        // The printer keeps earlier lines, so without this clearing a silent built-in would seem
        // to have written the report of the case before it.
        printed.lines.clear();
        EXPECT_EQ(CallWords(c.index, c.words), c.result) << c.index;
        if (c.report == nullptr)
            EXPECT_TRUE(printed.lines.empty()) << c.index;
        else
            EXPECT_EQ(LastLine(), c.report) << c.index;
    }
}

} // namespace
} // namespace playerbuiltinstest
