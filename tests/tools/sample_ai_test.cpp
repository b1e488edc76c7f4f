// The sample level's second player is a computer player: it runs the sample computer-player
// script, takes its units and buildings in, orders production at its factory through the
// game's own step, and comes back from a saved game.
#include "ai/ai_player.h"
#include "ai/ai_services.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "buildings/building.h"
#include "core/io/files/file_system.h"
#include "players/mission/world_mission.h"
#include "players/player.h"
#include "players/tech/design_chooser.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "script/script_instance.h"
#include "support/temp_dir.h"
#include "tests/tools/sample_game_fixture.h"
#include "world/game/game_record.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "objects/designs/unit_design.h"
#include "objects/system/object_creation.h"
#include "objects/system/object_services.h"
#include "players/builtins/nearest_place.h"
#include "world/world_list.h"
#include "world/missions/missions.h"
#include "world/save/saved_game.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace {

class SampleComputerPlayerTest : public sampletest::SampleGameTest {
protected:
    void MountMore() override { FileSystem().SetOutputPath(output.Path().string().c_str()); }
    void BindMore() override
    {
        SampleGameTest::BindMore();
        BindMissionScripts(true);
        BindComputerPlayers(true);
    }
    void TearDown() override
    {
        SampleGameTest::TearDown();
        BindComputerPlayers(false);
        BindMissionScripts(false);
    }
    static CAIPlayer* ComputerOf(int player)
    {
        CPlayer* p = GetPlayerSlot(player);
        return p != nullptr ? AIPlayerOf(p->GetWorldPlayer(0)) : nullptr;
    }
    testsupport::TempDir output;
};

TEST_F(SampleComputerPlayerTest, TheSecondPlayerRunsItsScriptAndOrdersProduction)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    // The design chooser builds the combat designs of the sample race itself: a gun tank with its
    // light cannon is the only chassis that takes a weapon.
    CPlayer* second = GetPlayerSlot(1);
    ASSERT_NE(second, nullptr);
    CAIPlayer* ai = ComputerOf(1);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->IsComputerPlayer(), 1);
    ASSERT_NE(ai->GetScriptInstance(), nullptr) << "the sample computer-player script";
    EXPECT_EQ(ComputerOf(0)->IsComputerPlayer(), 0);

    for (int i = 0; i < 200; ++i)
        GameStep(0);
    ai = ComputerOf(1);
    ASSERT_NE(ai, nullptr);
    // The script's first step switched the computer player on and gave it its settings.
    EXPECT_NE(ai->features & AIFeature::MainTick, 0u);
    EXPECT_EQ(ai->productionPeriod, 40);
    EXPECT_EQ(ai->unitTypeClasses.Count(), 3);
    EXPECT_EQ(ai->startPending, 0u);
    // The person's computer player rests.
    EXPECT_EQ(ComputerOf(0)->features, 1u);

    CWorldPlayer* computer = GetPlayerSlot(1)->GetWorldPlayer(0);
    std::map<std::string, uint32_t> words;
    CObjectRefArray** buildings = computer->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(buildings, &i);) {
        CBuilding* b = CBuilding::From((**buildings)[i]);
        if (b != nullptr)
            words[b->GetTemplateRecord()->GetName()] = b->Data().reservedWord;
    }
    EXPECT_EQ(words["Headquarters"], 0x60000u);
    EXPECT_EQ(words["Extractor"], 0x50000u);
    EXPECT_EQ(words["SupplyCenter"], 0x70000u);
    EXPECT_EQ(words["LandingZone"], 0x40000u);

    // A production order reached the landing zone through command 303.
    ASSERT_GT(ai->pendingUnits.Count(), 0);
    const SAIPendingUnit& pending = ai->pendingUnits[0];
    ASSERT_NE(pending.source, nullptr);
    EXPECT_EQ(CBuilding::From(pending.source)->GetKind(), eBuildingLandingZone);
    EXPECT_TRUE(pending.slot == 6 || pending.slot == 14) << "a combat slot, not " << pending.slot;
    const CUnitDesign* ordered = second->tech->FindDesign(pending.design);
    ASSERT_NE(ordered, nullptr);
    EXPECT_EQ(ordered->templateRef, ObjectServices::FindRecordByName("GunTank"));
    EXPECT_EQ(ordered->parts[0][0], ObjectServices::FindRecordByName("LightCannon"));
    EXPECT_NE(ordered->flags & 0x10u, 0u) << "an armed design";
    EXPECT_GT(computer->CountTypeEntries(pending.design), 0) << "the landing zone took the order";

    // The computer player comes back from a saved game with its script and its orders.
    const int32_t pendingCount = ai->pendingUnits.Count();
    ASSERT_EQ(SaveGame("Saves\\000005.sav", u"Computer", 0), 1);
    ASSERT_EQ(LoadGame("Saves\\000005.sav", 0), 1);
    ai = ComputerOf(1);
    ASSERT_NE(ai, nullptr);
    EXPECT_NE(ai->GetScriptInstance(), nullptr);
    EXPECT_EQ(ai->pendingUnits.Count(), pendingCount);
    EXPECT_EQ(ai->productionPeriod, 40);
    EXPECT_EQ(ai->worldPlayer, GetPlayerSlot(1)->GetWorldPlayer(0));
    for (int i = 0; i < 50; ++i)
        GameStep(0);
}

// The computer player grows its base on its own: with money, rebuild mode switched off by its
// script and its builder beside its start, a base-building step orders a building through the
// builder, which puts up the building site; the building then stands finished in its list with
// the slot the plan gave it.
TEST_F(SampleComputerPlayerTest, TheComputerPlayerBuildsItsBase)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CPlayer* second = GetPlayerSlot(1);
    ASSERT_NE(second, nullptr);
    second->money = 1000000;
    CWorldPlayer* computer = second->GetWorldPlayer(0);
    std::set<CGameObject*> before;
    CObjectRefArray** buildings = computer->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(buildings, &i);)
        before.insert((**buildings)[i]);

    bool planned = false;
    CBuilding* finished = nullptr;
    for (int tick = 0; tick < 6000 && finished == nullptr; ++tick) {
        GameStep(0);
        CAIPlayer* ai = ComputerOf(1);
        ASSERT_NE(ai, nullptr);
        planned = planned || ai->plannedBuildings.Count() > 0;
        for (int32_t i = -1; NextLiveObject(buildings, &i);) {
            CBuilding* b = CBuilding::From((**buildings)[i]);
            if (b != nullptr && before.count(b) == 0 && !b->IsCopula())
                finished = b;
        }
    }
    CAIPlayer* ai = ComputerOf(1);
    EXPECT_EQ(ai->features2 & AIFeature2::RebuildMode, 0u) << "the script switched rebuild mode off";
    EXPECT_TRUE(planned) << "a base-building step ordered a building";
    ASSERT_NE(finished, nullptr) << "a building of the computer player was started and finished";
    EXPECT_GE(ai->FindBuildingSlot(finished->GetTemplateRef()), 0);
    EXPECT_EQ(int(finished->Data().reservedWord >> 16), ai->FindBuildingSlot(finished->GetTemplateRef()))
        << "the plan gave the building its slot";
}

// What a computer player knows and intends, as text: its scalars, switch words, tile maps, lists
// of tiles and plans, pools and requests.
std::string Fingerprint(const CAIPlayer& ai)
{
    std::ostringstream out;
    out << ai.basePoint.x << ',' << ai.basePoint.y << ' ' << ai.features << ' ' << ai.features2 << ' '
        << ai.enemyPlayer << ' ' << ai.defenceRotation << ' ' << ai.stepFlags << ' ' << ai.startPending << ' '
        << ai.resourceTilesPresent << ' ' << ai.queuedOrderCount << ' ' << ai.productionPeriod << ' '
        << ai.chooserPeriod << ' ' << ai.tacticsPeriod << ' ' << ai.attackScale << ' ' << ai.teamScale << '|';
    for (int i = 0; i < 4; ++i)
        out << ai.maxTeams[i] << ',';
    for (int32_t type : ai.buildingSlotTypes)
        out << type << ',';
    uint64_t sums[2] = {};
    for (size_t i = 0; i < ai.buildingMap.size(); ++i) {
        sums[0] = sums[0] * 31 + ai.buildingMap[i];
        sums[1] = sums[1] * 31 + ai.reservedTiles[i];
    }
    out << '|' << sums[0] << ' ' << sums[1] << '|';
    for (const auto* list : {&ai.resourceTiles, &ai.nearResourceTiles})
        for (const SAIIntEntry& e : *list)
            out << e.value << ',';
    out << '|';
    for (const SAISite& site : ai.plannedBuildings)
        out << site.tile.x << ',' << site.tile.y << ',' << site.direction << ',' << site.slotWord << ','
            << site.type << ',' << (site.builder != nullptr) << ';';
    for (const SAIRebuild& r : ai.rebuildList)
        out << r.slot << ',' << r.x << ',' << r.y << ',' << r.direction << ';';
    out << '|';
    for (const auto& pool : ai.groundPools)
        out << pool.Count() << ',';
    for (const auto& pool : ai.airPools)
        out << pool.Count() << ',';
    out << ai.builderUnits.Count() << ',' << ai.pendingUnits.Count() << ',' << ai.templateSamples.Count() << '|';
    for (const SAIRequest& r : ai.productionRequests)
        out << r.slot << ':' << r.value << ',';
    return out.str();
}

// Two computer players that have planned and built for a while come back from a saved game as
// they were, and go on from there.
TEST_F(SampleComputerPlayerTest, ASavedGameWithTwoComputerPlayersLoadsBackEqual)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    for (int p : {0, 1}) {
        GetPlayerSlot(p)->playerType = CPlayer::kComputerPlayerType;
        GetPlayerSlot(p)->money = 1000000;
    }
    for (int i = 0; i < 1300; ++i)
        GameStep(0);
    std::string before[2];
    for (int p : {0, 1}) {
        ASSERT_NE(ComputerOf(p), nullptr);
        EXPECT_EQ(ComputerOf(p)->IsComputerPlayer(), 1);
        EXPECT_EQ(ComputerOf(p)->startPending, 0u);
        before[p] = Fingerprint(*ComputerOf(p));
    }
    EXPECT_GT(ComputerOf(1)->resourceTiles.Count(), 0);

    ASSERT_EQ(SaveGame("Saves\\000006.sav", u"Two computers", 0), 1);
    ASSERT_EQ(LoadGame("Saves\\000006.sav", 0), 1);
    for (int p : {0, 1}) {
        ASSERT_NE(ComputerOf(p), nullptr);
        EXPECT_EQ(Fingerprint(*ComputerOf(p)), before[p]) << "computer player " << p;
        EXPECT_EQ(ComputerOf(p)->worldPlayer, GetPlayerSlot(p)->GetWorldPlayer(0));
    }
    for (int i = 0; i < 300; ++i)
        GameStep(0);
}

} // namespace

namespace {

TEST_F(SampleComputerPlayerTest, TheComputerPlayerSendsATeamAgainstTheFirstPlayersBase)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CPlayer* first = GetPlayerSlot(0);
    CPlayer* second = GetPlayerSlot(1);
    CWorldPlayer* computer = second->GetWorldPlayer(0);
    // Two more gun tanks beside the computer player's start, so that a team forms at the first
    // attack step instead of after the first ordered tank has come in through the landing zone.
    CUnitDesign tank;
    tank.templateRef = ObjectServices::FindRecordByName("GunTank");
    tank.parts[0][0] = ObjectServices::FindRecordByName("LightCannon");
    for (int i = 0; i < 2; ++i) {
        CCurrentWorldScope scope(computer->GetWorld());
        CGameObject* unit = CreateObjectFromDesign(tank, computer);
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(PlaceOnNearestTile(*unit, *computer->GetWorld(), 92 - 2 * i, 96, 0));
        unit->Release();
    }
    std::set<CGameObject*> ownBuildings;
    CObjectRefArray** buildings = first->GetWorldPlayer(0)->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(buildings, &i);)
        ownBuildings.insert((**buildings)[i]);
    ASSERT_FALSE(ownBuildings.empty());

    // The computer player chooses the first player as its enemy, surveys its buildings, forms a
    // team of two tanks and sends it: the team advances route waypoint by waypoint until it stands
    // near enough to order the attack, and its members' weapons take the building as target.
    CAITeam* sent = nullptr;
    bool attacking = false;
    int startDistance = 0;
    for (int step = 0; step < 2000 && !attacking; ++step) {
        GameStep(0);
        CAIPlayer* ai = ComputerOf(1);
        ASSERT_NE(ai, nullptr);
        for (const SAITeamEntry& entry : ai->teamLists[0]) {
            CAITeam* team = entry.team;
            if (team == nullptr || ownBuildings.count(team->target) == 0)
                continue;
            if (sent == nullptr) {
                sent = team;
                startDistance = AIUnit::OctagonalDistance(AIUnit::TileX(team->FirstMember()) - team->targetX,
                                                          AIUnit::TileY(team->FirstMember()) - team->targetY);
            }
            EXPECT_EQ(team->owner, ai);
            EXPECT_NE(team->stateFlags & AITeamState::Engaged, 0u);
            for (const SAIMember& m : team->members)
                if (AIUnit::WeaponTarget(m.unit) == team->target)
                    attacking = true;
        }
    }
    EXPECT_EQ(ComputerOf(1)->enemyPlayer, 0);
    ASSERT_NE(sent, nullptr) << "a ground attack team aims at a building of the first player";
    EXPECT_TRUE(attacking) << "its members attack it";
    const int distance = AIUnit::OctagonalDistance(AIUnit::TileX(sent->FirstMember()) - sent->targetX,
                                                   AIUnit::TileY(sent->FirstMember()) - sent->targetY);
    EXPECT_LT(distance, startDistance - 20) << "the team came near the first player's base";

    for (int i = 0; i < 50; ++i)
        GameStep(0);
}

} // namespace
