// A unit flies from the main world of the sample game to a second world: with the outpost level
// opened as a mission world in world slot 1, the first player's gunship is ordered to fly there
// through its own script; it leaves the main map, arrives in the outpost near the player's start
// point there, belongs to the player's world player of that world and keeps its state.
#include "app/torvane/program_active_world.h"
#include "core/io/files/file_system.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "tests/tools/sample_game_fixture.h"
#include "support/temp_dir.h"
#include "units/unit.h"
#include "units/unit_state.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "world/missions/mission_manager.h"
#include "world/missions/missions.h"
#include "world/save/level_files.h"
#include "world/save/saved_game.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"
#include "world/world_list.h"
#include "objects/lines/object_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace sample_world_transfer_test {
namespace {

// The tests here drive a two-world game from the start of the level to the point where a unit, a
// save or a world's removal has to leave consistent state behind. Each starts the level with the
// outpost queued, opens the queue by hand and moves time on with GameStep. Worlds, players and
// mission state are reached through global accessors, so slot 1 stays empty until OpenQueuedWorlds
// has run. The flight test compares two SUnitState snapshots, the load test compares rectangles,
// counts and money, and the closing tests compare the sum of the player's limit counts.
constexpr uint16_t kFlyToWorld = 9;

class SampleWorldTransferTest : public sampletest::SampleGameTest {
protected:
    // What the interface's frame update does with the missions the game queued.
    static void OpenQueuedWorlds() { MissionManager().RunQueuedMissionStarts(); }
    // Output goes to the fixture's own directory, so the save written by the load test does not
    // land among the sample data.
    void MountMore() override { FileSystem().SetOutputPath(output.Path().string().c_str()); }
    testsupport::TempDir output;
    void BindClasses() override
    {
        // The context is handed the address of a fixture member, so activeWorld has to live as
        // long as the binding is used.
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindWeaponClassServices();
    }
    CProgramActiveWorld activeWorld;
};

CUnit* FindGunship(CWorld& world, int player)
{
    CUnit* found = nullptr;
    // The scan does not stop at a match: with several gunships the last one visited is returned,
    // with none the result stays null. No reference is added, so a caller that keeps the unit over
    // game steps takes its own.
    ForEachLiveInRect(world.rect, [&](CGameObject& object) {
        // The rectangle also holds objects that are no units, such as trees; the cast gives null
        // for them and the later conditions are not evaluated.
        auto* unit = dynamic_cast<CUnit*>(&object);
        if (unit != nullptr && std::string(object.GetTemplateRecord()->GetName()) == "Gunship" &&
            ActiveServices::Get().GetPlayerNumber(object.GetOwner()) == player)
            found = unit;
    });
    return found;
}

void ExpectSameState(const SUnitState& before, const SUnitState& after)
{
    // Both records are flattened to arrays of the same length, so a difference is reported by its
    // index and the remaining values are still compared.
    int32_t a[SUnitState::kValueCount], b[SUnitState::kValueCount];
    before.WriteValues(a);
    after.WriteValues(b);
    for (int i = 0; i < SUnitState::kValueCount; ++i)
        EXPECT_EQ(a[i], b[i]) << "state value " << i;
    EXPECT_EQ(before.design.templateRef, after.design.templateRef);
}

TEST_F(SampleWorldTransferTest, TheGunshipFliesToTheOutpostAndArrivesWithItsState)
{
    // The sample game as the program starts it: the outpost is its mission world, queued for
    // world slot 1 and opened by the interface's next frame beside the main world.
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1, nullptr, "Outpost"), 1);
    EXPECT_EQ(GetWorldSlot(1), nullptr) << "not before the frame";
    OpenQueuedWorlds();
    AttachLocalInterface(GetPlayerSlot(0), 0);
    SetCurrentWorld(GetWorldSlot(0));
    CWorld* main = GetWorldSlot(0);
    CWorld* outpost = GetWorldSlot(1);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(outpost, nullptr);
    // Both worlds share one tile coordinate space. The main world takes columns 0 to 127 and the
    // outpost 128 to 191, so tile (130, 10) lies two columns inside the outpost.
    EXPECT_EQ(main->rect, (STileRect{0, 0, 128, 128}));
    EXPECT_EQ(outpost->rect, (STileRect{128, 0, 192, 80})) << "beside the main world, not over it";
    EXPECT_EQ(WorldAtTile(10, 10), main);
    EXPECT_EQ(WorldAtTile(130, 10), outpost);
    EXPECT_EQ(MissionManager().State().missionPerWorld[1], 0);
    CPlayer* player = GetPlayerSlot(0);
    ASSERT_NE(player, nullptr);
    CWorldPlayer* there = player->GetWorldPlayer(1);
    ASSERT_NE(there, nullptr);

    CUnit* gunship = FindGunship(*main, 0);
    ASSERT_NE(gunship, nullptr);
    // The test keeps its own reference while the gunship is taken off one map and put on another;
    // the Release at the end gives it back.
    gunship->AddRef();
    // Some wear and experience, so that the state shows.
    gunship->SetHitPoints(gunship->GetMaxHitPoints() - 150);
    gunship->SetExperiencePoints(37);
    SUnitState before;
    // The snapshot is taken after the wear is set and before the order is given, so a value the
    // flight itself changes shows up as a difference.
    FillStateRecord(*gunship, before);
    ASSERT_EQ(there->CanTransferToWorld(gunship, 0), 1) << "and back";

    CCommand* order = new CCommand(kFlyToWorld);
    // The first byte carries the number of the target world slot, here the outpost's slot 1.
    order->m_bytes[0] = 1;
    gunship->ReceiveCommand(order);
    // The creator gives up its own reference as soon as the unit has received the command.
    order->Release();
    bool left = false;
    int tick = 0;
    // The gunship is placed when the loop starts, so being placed cannot by itself mean arrival.
    // `left` remembers that it was off the map once; only then does being placed end the loop. If
    // it goes at tick 60 and is placed again at tick 90, the loop breaks with tick at 90.
    for (; tick < 400; ++tick) {
        GameStep(0);
        left = left || !gunship->HasFlags(ObjectFlag::Placed);
        if (left && gunship->HasFlags(ObjectFlag::Placed))
            break;
    }
    // This check is needed beside the next one: a gunship that never took off would still be
    // placed after 400 ticks.
    EXPECT_TRUE(left) << "it left the main map";
    ASSERT_TRUE(gunship->HasFlags(ObjectFlag::Placed)) << "it arrived within " << tick << " ticks";
    EXPECT_EQ(gunship->GetOwner(), there);
    EXPECT_TRUE(outpost->rect.Contains(gunship->GetTileX(), gunship->GetTileY()));
    EXPECT_EQ(FindGunship(*main, 0), nullptr) << "nothing of it stays behind";
    // The call yields a pointer to the list pointer, and the list itself may be null, hence the
    // check before the search.
    CObjectRefArray** units = there->GetUnitList();
    ASSERT_NE(*units, nullptr);
    EXPECT_GE((*units)->IndexOf(gunship), 0) << "listed with its new world player";
    SUnitState after;
    FillStateRecord(*gunship, after);
    ExpectSameState(before, after);

    // It flies on towards the arrival point (the player's start in the outpost).
    SMarkPosition arrival;
    there->GetArrivalPoint(&arrival);
    // The arrival point is in shared tile coordinates: the outpost starts at (128, 0), so the
    // expected tile is (172, 60).
    EXPECT_EQ(arrival.x, outpost->rect.left + 44);
    EXPECT_EQ(arrival.y, outpost->rect.top + 60);
    // The loop ends on the exact tile or after 3000 steps; the two checks after it tell which of
    // the two happened.
    for (int i = 0; i < 3000 && !(gunship->GetTileX() == arrival.x && gunship->GetTileY() == arrival.y); ++i)
        GameStep(0);
    EXPECT_EQ(gunship->GetTileX(), arrival.x);
    EXPECT_EQ(gunship->GetTileY(), arrival.y);
    gunship->Release();
}

int LiveObjectsIn(const CWorld& world)
{
    int count = 0;
    ForEachLiveInRect(world.rect, [&](CGameObject&) { ++count; });
    return count;
}

TEST_F(SampleWorldTransferTest, TheGameWithItsOutpostLoadsBackAsItWasSaved)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1, nullptr, "Outpost"), 1);
    OpenQueuedWorlds();
    ASSERT_NE(GetWorldSlot(1), nullptr);
    SetCurrentWorld(GetWorldSlot(0));
    for (int i = 0; i < 20; ++i)
        GameStep(0);
    // These are copies of values, not pointers into the worlds, so they can be compared after the
    // load, when the slots are read afresh.
    const STileRect mainRect = GetWorldSlot(0)->rect, outpostRect = GetWorldSlot(1)->rect;
    const int mainObjects = LiveObjectsIn(*GetWorldSlot(0)), outpostObjects = LiveObjectsIn(*GetWorldSlot(1));
    ASSERT_GT(outpostObjects, 0) << "its trees";
    const int32_t money = GetPlayerSlot(0)->money;
    ASSERT_EQ(SaveGame("Saves\\000003.sav", u"Outpost", 0), 1);
    // The game runs on after the save, so the load has to bring back the saved moment and not just
    // leave the current one.
    for (int i = 0; i < 20; ++i)
        GameStep(0);

    ASSERT_EQ(LoadGame("Saves\\000003.sav", 0), 1);
    ASSERT_NE(GetWorldSlot(0), nullptr);
    ASSERT_NE(GetWorldSlot(1), nullptr);
    EXPECT_EQ(GetWorldSlot(0)->rect, mainRect);
    EXPECT_EQ(GetWorldSlot(1)->rect, outpostRect);
    EXPECT_EQ(LiveObjectsIn(*GetWorldSlot(0)), mainObjects);
    EXPECT_EQ(LiveObjectsIn(*GetWorldSlot(1)), outpostObjects);
    EXPECT_EQ(MissionManager().State().missionPerWorld[1], 0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(GetPlayerSlot(i), nullptr);
        EXPECT_NE(GetPlayerSlot(i)->GetWorldPlayer(0), nullptr);
        EXPECT_NE(GetPlayerSlot(i)->GetWorldPlayer(1), nullptr);
    }
    EXPECT_EQ(GetPlayerSlot(0)->money, money);
    // And it goes on running with both worlds.
    for (int i = 0; i < 20; ++i)
        GameStep(0);
}

// The player's four limit groups, and a large count in each, so that what leaves them shows.
void EnableLimits(CPlayer& p)
{
    // The last number is the group's count. Four groups of 100000 make LimitCounts return 400000,
    // the figure the closing tests start from.
    for (SLimitGroup* group :
         {&p.militaryUnitsLimit, &p.civilUnitsLimit, &p.militaryBuildingsLimit, &p.civilBuildingsLimit})
        *group = {1, 1000000, 100000};
}

int32_t LimitCounts(const CPlayer& p)
{
    // A sum cannot show weight that moved from one group to another, which is why the building
    // groups are also checked one by one after the outpost closes.
    return p.militaryUnitsLimit.count + p.civilUnitsLimit.count + p.militaryBuildingsLimit.count +
           p.civilBuildingsLimit.count;
}

TEST_F(SampleWorldTransferTest, ClosingTheOutpostGivesBackTheLimitWeightsOfWhatThePlayerHadThere)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1, nullptr, "Outpost"), 1);
    OpenQueuedWorlds();
    CWorld* outpost = GetWorldSlot(1);
    ASSERT_NE(outpost, nullptr);
    for (int i = 0; i < 2; ++i)
        GetPlayerSlot(i)->keepOnWorldRemoval = 1; // the players stay for the main world
    CPlayer& p = *GetPlayerSlot(0);
    EnableLimits(p);
    const int32_t before = LimitCounts(p);
    {
        // The object lines are read while the outpost is the current world, so the objects are
        // created there; the scope ends before the game steps on.
        CCurrentWorldScope scope(outpost);
        int x = 0, y = 0, z = 0;
        ASSERT_NE(ReadMissionObjectLine("20, 40, 0, 0, 0, 100, 0, 0, -1 PowerPlant", 0, &x, &y, &z), nullptr);
        ASSERT_NE(ReadMissionObjectLine("30, 50, 0, 0, 0, 100, 0, 0, -1 Headquarters", 0, &x, &y, &z), nullptr);
        ASSERT_NE(ReadMissionObjectLine("40, 60, 0, 0, 0, 100, 0, 0, -1 ScoutRover", 0, &x, &y, &z), nullptr);
    }
    for (int i = 0; i < 5; ++i)
        GameStep(0);
    // The two building groups start at 200000 together, so a larger sum proves that at least one
    // building added its weight.
    ASSERT_GT(p.civilBuildingsLimit.count + p.militaryBuildingsLimit.count, 200000) << "the buildings count";
    ASSERT_GT(LimitCounts(p), before);

    ASSERT_EQ(RemoveWorld(outpost, 0), 1);
    EXPECT_EQ(GetWorldSlot(1), nullptr);
    EXPECT_EQ(p.GetWorldPlayer(1), nullptr);
    EXPECT_EQ(p.militaryBuildingsLimit.count, 100000);
    EXPECT_EQ(p.civilBuildingsLimit.count, 100000);
    EXPECT_EQ(LimitCounts(p), before);
    // Further steps would expose a late second release of the same weights, which would push the
    // sum below its start value.
    for (int i = 0; i < 20; ++i)
        GameStep(0);
    EXPECT_EQ(LimitCounts(p), before) << "and nothing is given back twice";
}

TEST_F(SampleWorldTransferTest, AGunshipOnItsWayToTheOutpostWhenItClosesComesBackOrLeavesTheCounts)
{
    // availableWorlds is read as one bit per world slot: 0xF includes bit 0, the main world, while
    // 0x2 has only bit 1, the outpost that is being closed.
    const struct {
        const char* name;
        uint32_t availableWorlds;
        bool comesBack;
    } cases[] = {{"the main world takes it", 0xF, true}, {"no world takes it", 0x2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(StartLevelWithLocalPlayer("First", 1, nullptr, "Outpost"), 1);
        OpenQueuedWorlds();
        CWorld* main = GetWorldSlot(0);
        CWorld* outpost = GetWorldSlot(1);
        ASSERT_NE(outpost, nullptr);
        SetCurrentWorld(main);
        for (int i = 0; i < 2; ++i)
            GetPlayerSlot(i)->keepOnWorldRemoval = 1;
        CPlayer& p = *GetPlayerSlot(0);
        EnableLimits(p);
        CUnit* gunship = FindGunship(*main, 0);
        ASSERT_NE(gunship, nullptr);
        // The flags are read even after the gunship has lost its Alive flag, so the test's
        // reference must keep the object in memory.
        gunship->AddRef();
        CWorldPlayer* here = p.GetWorldPlayer(0);
        // Military and civil weight are added because LimitCounts sums both kinds too, whichever
        // group the gunship belongs to.
        const int32_t weight = here->GetMilitaryWeight(gunship) + here->GetCivilWeight(gunship);
        ASSERT_GT(weight, 0);
        CCommand* order = new CCommand(kFlyToWorld);
        order->m_bytes[0] = 1;
        gunship->ReceiveCommand(order);
        order->Release();
        // The loop stops at the first step that finds the gunship off the map, which leaves it
        // between the two worlds.
        for (int tick = 0; tick < 400 && gunship->HasFlags(ObjectFlag::Placed); ++tick)
            GameStep(0);
        ASSERT_FALSE(gunship->HasFlags(ObjectFlag::Placed)) << "on its way";

        // The mask is changed only after take-off, so it decides where the gunship can return to
        // and does not affect the order to leave.
        MissionManager().State().availableWorlds = c.availableWorlds;
        ASSERT_EQ(RemoveWorld(outpost, 0), 1);
        SetCurrentWorld(main);
        if (c.comesBack) {
            // A gunship sent back keeps its weight while it is in the air, so the sum is unchanged
            // before it lands.
            EXPECT_EQ(LimitCounts(p), 400000);
            for (int tick = 0; tick < 400 && !gunship->HasFlags(ObjectFlag::Placed); ++tick)
                GameStep(0);
            EXPECT_TRUE(gunship->HasFlags(ObjectFlag::Placed)) << "it arrives in the main world";
            EXPECT_EQ(gunship->GetOwner(), p.GetWorldPlayer(0));
            EXPECT_TRUE(main->rect.Contains(gunship->GetTileX(), gunship->GetTileY()));
        } else {
            // The counts were set to 400000 with the gunship already present, so its loss lowers
            // them by its weight: with a weight of 5 the sum would be 399995.
            EXPECT_EQ(LimitCounts(p), 400000 - weight);
            EXPECT_FALSE(gunship->HasFlags(ObjectFlag::Alive));
            for (int i = 0; i < 20; ++i)
                GameStep(0);
            EXPECT_EQ(LimitCounts(p), 400000 - weight) << "released once";
        }
        // For the returning gunship this second look comes after the landing, which must not add
        // its weight again.
        EXPECT_EQ(LimitCounts(p), c.comesBack ? 400000 : 400000 - weight);
        gunship->Release();
    }
}

} // namespace
} // namespace sample_world_transfer_test
