// The computer player's base-building questions and orders on the sample level, where its
// buildings, its builder and the resource field are real: what it counts near a tile, which
// builder is free, how plans are limited and reserved, which sites its searches accept, and how
// its idle units leave a planned site.
#include "ai/ai_player.h"
#include "ai/ai_services.h"
#include "buildings/building.h"
#include "objects/active/active_services.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/commands/command_numbers.h"
#include "objects/system/object_services.h"
#include "players/mission/world_mission.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/builder/builder_unit.h"
#include "units/repairer/repairer.h"
#include "units/commandable/commandable.h"
#include "world/game/game_record.h"
#include "world/game/game_step.h"
#include "world/missions/missions.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

class SampleBaseBuildingTest : public sampletest::SampleGameTest {
protected:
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
    // The sample level after a few ticks: the computer player has taken in its units (its builder
    // among them) and has not ordered anything yet.
    void Start()
    {
        ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
        for (int i = 0; i < 15; ++i)
            GameStep(0);
        worldPlayer = GetPlayerSlot(1)->GetWorldPlayer(0);
        ai = AIPlayerOf(worldPlayer);
        ASSERT_NE(ai, nullptr);
        ASSERT_EQ(ai->plannedBuildings.Count(), 0);
        ASSERT_GT(ai->builderUnits.Count(), 0);
        ai->features2 &= ~AIFeature2::RebuildMode;
        // The sample script's cautious attack scale keeps the near resource tiles within 25 tiles
        // of the start, which leaves the field out: these tests take the full start area.
        ai->attackScale = 128;
        ai->CollectNearResourceTiles();
        landingZone = FirstOfSlot(4);
        ASSERT_NE(landingZone, nullptr);
    }
    CBuilding* FirstOfSlot(int slot)
    {
        CObjectRefArray** list = worldPlayer->GetBuildingList();
        for (int32_t i = -1; NextLiveObject(list, &i);)
            if (CBuilding* b = CBuilding::From((**list)[i]); b != nullptr && int(b->Data().reservedWord >> 16) == slot)
                return b;
        return nullptr;
    }
    void Plan(int slot, int x, int y, int32_t type = -2)
    {
        const int32_t key = type == -2 ? ai->GetBuildingSlotType(slot) : type;
        ai->plannedBuildings.Append(SAISite{nullptr, SAIPoint{int16_t(x), int16_t(y), 0}, 0, slot << 16, key});
    }

    CWorldPlayer* worldPlayer = nullptr;
    CAIPlayer* ai = nullptr;
    CBuilding* landingZone = nullptr;
};

TEST_F(SampleBaseBuildingTest, ABuildingOfTheSlotStandingOnTheTileIsNotOrderedAgain)
{
    Start();
    const int x = landingZone->GetTileX(), y = landingZone->GetTileY();
    EXPECT_EQ(ai->HasBuildingOfSlotAt(x, y, 4), 1);
    EXPECT_EQ(ai->HasBuildingOfSlotAt(x, y, 5), 0);
    EXPECT_EQ(ai->PlaceBuilding(4, x, y, 0), 2);
    EXPECT_EQ(ai->plannedBuildings.Count(), 0);
}

TEST_F(SampleBaseBuildingTest, BuildingsAndPlansAreCountedNearATile)
{
    Start();
    const int x = landingZone->GetTileX(), y = landingZone->GetTileY();
    Plan(4, x, y);
    // A plan whose type fills no slot: only the counts without a slot see it.
    Plan(-1, x + 1, y, ObjectServices::FindRecordByName("GunTank"));
    EXPECT_EQ(ai->CountSlotNear(4, x, y, 0), 2) << "the building and the plan on its tile";
    EXPECT_EQ(ai->CountPlannedSitesOfSlotNear(4, x, y, 1), 1);
    EXPECT_EQ(ai->CountPlannedSitesNear(x, y, 1), 2);
    EXPECT_EQ(ai->CountPlannedSitesNear(x, y, 0), 1);
    EXPECT_EQ(ai->CountPlannedTowersNear(x, y, 5), 0);
    int fx = 0, fy = 0;
    EXPECT_EQ(ai->FindPlannedSiteOfSlotNear(4, x + 3, y - 3, 3, &fx, &fy), 1);
    EXPECT_EQ(fx, x);
    EXPECT_EQ(ai->FindPlannedSiteOfSlotNear(4, x + 4, y, 3, &fx, &fy), 0);
    EXPECT_EQ(ai->FindBuildingOfSlotNear(4, x - 2, y + 2, 2, &fx, &fy), 1);
    EXPECT_GE(ai->CountBuildingsNear(x, y, 30), 4) << "the base's buildings";
    EXPECT_EQ(ai->HasPlannedSiteOfSlotAt(x, y, 4), 1);
    EXPECT_EQ(ai->HasPlannedSiteOfSlotAt(x, y, 5), 0);
}

TEST_F(SampleBaseBuildingTest, AThirdPlanOfASlotIsRefusedOutsideRebuildModeButSlotZeroIsNeverLimited)
{
    Start();
    const int32_t mine = ai->GetBuildingSlotType(5);
    ASSERT_NE(mine, -1);
    Plan(5, 60, 60);
    Plan(5, 62, 60);
    EXPECT_EQ(ai->CountPlannedOfSlot(5), 2);
    EXPECT_EQ(ai->IssueBuildOrder(64, 60, 0, mine), 1);
    EXPECT_EQ(ai->plannedBuildings.Count(), 2);

    // Slot 0 with two plans: the free builder takes the third.
    Plan(0, 90, 80);
    Plan(0, 90, 84);
    int x = landingZone->GetTileX() - 6, y = landingZone->GetTileY();
    ASSERT_EQ(ai->FindFreePlaceNear(ai->GetTemplateSample(ai->GetBuildingSlotType(0)), &x, &y, 0), 1);
    EXPECT_EQ(ai->IssueBuildOrder(x, y, 1, ai->GetBuildingSlotType(0)), 2);
    ASSERT_EQ(ai->plannedBuildings.Count(), 5);
    const SAISite& site = ai->plannedBuildings[4];
    EXPECT_NE(site.builder, nullptr) << "a builder carries it out";
    EXPECT_EQ(site.direction, 1);
    EXPECT_EQ(site.slotWord, 0);
    EXPECT_NE(TestTileBit(ai->reservedTiles.data(), x, y), 0) << "its footprint is reserved";
    EXPECT_NE(TestTileBit(ai->buildingMap.data(), x, y), 0);
    auto* builder = dynamic_cast<CBuilderUnit*>(site.builder);
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->GetJobKind(), BuildJob::Building) << "the builder took the job";

    // The builder is busy now: no further order of a builder-built type goes out.
    EXPECT_EQ(ai->IssueBuildOrder(x, y + 6, 0, ai->GetBuildingSlotType(0)), 0);
    // Rebuild mode lifts the limit of two plans (the refusal then comes from the busy builder).
    ai->features2 |= AIFeature2::RebuildMode;
    EXPECT_EQ(ai->IssueBuildOrder(64, 60, 0, mine), 0);
}

TEST_F(SampleBaseBuildingTest, OnlyTheFirstBuilderIsAskedAndABusyOneAnswersNone)
{
    Start();
    CGameObject* builder = nullptr;
    ASSERT_EQ(ai->GetAvailableBuilder(nullptr, &builder), 1);
    ASSERT_NE(builder, nullptr);
    // A second idle unit behind a busy builder is not asked.
    CGameObject* second = ai->groundPools[0].Count() > 0 ? ai->groundPools[0][0].object : nullptr;
    if (second != nullptr) {
        second->AddRef();
        ai->builderUnits.Append(SAIObjectEntry{second});
    }
    CCommand* move = new CCommand(CommandNumber::Move);
    move->m_bytes[0] = uint8_t(builder->GetTileX() - 3);
    move->m_bytes[1] = uint8_t(builder->GetTileY());
    static_cast<CActive*>(builder)->ExecuteCommand(move);
    move->Release();
    CGameObject* none = builder;
    EXPECT_EQ(ai->GetAvailableBuilder(nullptr, &none), 0);
    EXPECT_EQ(none, nullptr);
}

TEST_F(SampleBaseBuildingTest, SiteSearchesAcceptAndRefuseWhatTheyShould)
{
    Start();
    CWorld* world = worldPlayer->GetWorld();
    int x = 0, y = 0;
    // The resource field lies within the start area: a mine site on it.
    EXPECT_EQ(ai->FindResourceSite(&x, &y), 2);
    EXPECT_GE(x, 58);
    EXPECT_LE(x, 71);
    // A type that the player does not place itself is never found by the flood.
    CGameObject* plant = ai->GetTemplateSample(ai->GetBuildingSlotType(0));
    ASSERT_NE(plant, nullptr);
    EXPECT_EQ(ai->FindSiteByFlood(plant, 60, 60, 0, &x, &y, 0), 0);
    // A rectangle reaching one tile past the world's right edge is refused at once.
    EXPECT_EQ(ai->IsRectFree(world->rect.right - 2, 60, 3, 2, 0), 0);
    // The free-rectangle flood finds a 2 x 2 place near the base.
    ai->basePoint = SAIPoint{int16_t(landingZone->GetTileX()), int16_t(landingZone->GetTileY()), 0};
    ASSERT_EQ(ai->FloodFindFreeRect(-1, -1, 2, 2, 0, &x, &y), 1);
    EXPECT_EQ(ai->IsRectFree(x, y, 2, 2, 0), 1);
    // A free tile next to the headquarters, and none within radius 0 on an occupied tile.
    CBuilding* hq = FirstOfSlot(6);
    ASSERT_NE(hq, nullptr);
    int tx = hq->GetTileX(), ty = hq->GetTileY();
    EXPECT_EQ(ai->FindFreeTileNear(&tx, &ty, 0), 0);
    EXPECT_EQ(ai->FindFreeTileNear(&tx, &ty, 5), 1);
    EXPECT_NE(std::make_pair(tx, ty), std::make_pair(hq->GetTileX(), hq->GetTileY()));
    // Rings of radius 0 test the centre only.
    EXPECT_EQ(ai->FindSiteInRings(0, 0, hq->GetTileX(), hq->GetTileY(), 0, &x, &y, 0), 0);
}

TEST_F(SampleBaseBuildingTest, TheMapsHoldTheBuildingsAndThePlans)
{
    Start();
    ai->buildingMap.fill(0);
    ai->MarkAllBuildingSurroundings();
    CBuilding* hq = FirstOfSlot(6);
    ASSERT_NE(hq, nullptr);
    EXPECT_NE(TestTileBit(ai->buildingMap.data(), hq->GetTileX(), hq->GetTileY()), 0);
    EXPECT_EQ(TestTileBit(ai->buildingMap.data(), 20, 20), 0);

    Plan(0, 80, 80);
    ai->reservedTilesPreparedThisTick = 0;
    ai->RebuildReservedTiles();
    EXPECT_NE(TestTileBit(ai->reservedTiles.data(), 80, 80), 0);
    EXPECT_EQ(ai->reservedTilesPreparedThisTick, 1u);
    // Once a tick: a plan added later waits for the next tick's rebuild.
    Plan(0, 70, 90);
    ai->RebuildReservedTiles();
    EXPECT_EQ(TestTileBit(ai->reservedTiles.data(), 70, 90), 0);

    // The resource tiles of the world and those near the start; a cautious player looks only 25
    // tiles around its start.
    EXPECT_EQ(ai->CollectResourceTiles(), 1);
    EXPECT_GT(ai->CollectNearResourceTiles(), 0);
    ai->attackScale = 40;
    EXPECT_EQ(ai->CollectNearResourceTiles(), 0) << "the field lies farther than 25 tiles from the start";
}

TEST_F(SampleBaseBuildingTest, AnIdleUnitLeavesAPlannedSiteUnlessItMustStay)
{
    Start();
    CGameObject* unit = nullptr;
    for (const auto& pool : ai->groundPools)
        if (pool.Count() > 0 && unit == nullptr)
            unit = pool[0].object;
    ASSERT_NE(unit, nullptr);
    auto* active = static_cast<CCommandable*>(unit);
    ASSERT_EQ(active->IsBusyWithCommand(), 0);
    const int x = unit->GetTileX(), y = unit->GetTileY();

    unit->SetFlagBits(0x1000);
    ai->MoveIdleUnitOffTile(x, y);
    EXPECT_EQ(active->IsBusyWithCommand(), 0) << "a unit with state flag 0x1000 stays";
    unit->ClearFlagBits(0x1000);

    CGameObject* plant = ai->GetTemplateSample(ai->GetBuildingSlotType(0));
    ai->ClearSiteOfUnits(plant, x, y, 0);
    ASSERT_NE(active->GetRunningCommand(), nullptr);
    EXPECT_EQ(active->GetRunningCommand()->GetNumber(), CommandNumber::Move);
}

TEST_F(SampleBaseBuildingTest, BuildingsFaceAlongTheRouteToTheEnemy)
{
    Start();
    int nx = 0, ny = 0, h = 0;
    const int x = landingZone->GetTileX(), y = landingZone->GetTileY();
    EXPECT_EQ(ai->DirectionAlongRoute(x, y, x, y, &nx, &ny, &h), 0);
    // Short steps inside one path sector go straight to the target.
    const int sx = (x & ~15) + 2, sy = (y & ~15) + 8;
    EXPECT_EQ(ai->DirectionAlongRoute(sx, sy, sx + 10, sy, &nx, &ny, &h), 1);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(ai->DirectionAlongRoute(sx, sy, sx, sy - 6, &nx, &ny, &h), 0);
    // Without an enemy a building faces direction 0.
    ai->enemyPlayer = -1;
    EXPECT_EQ(ai->FaceTowardEnemy(x, y), 0);
    // With the first player as its enemy it faces the way toward it: west or north.
    ai->enemyPlayer = 0;
    const int d = ai->FaceTowardEnemy(x, y);
    EXPECT_TRUE(d == 0 || d == 3) << d;
}

TEST_F(SampleBaseBuildingTest, TheTowerStepTurnsItsRotationFirstAndRespectsTheMilitaryLimit)
{
    Start();
    ai->defenceRotation = 0;
    ai->features &= ~0x20u;
    ai->BuildTowersStep();
    EXPECT_EQ(ai->defenceRotation, 1u) << "the rotation turns even with the step switched off";
    EXPECT_EQ(ai->plannedBuildings.Count(), 0);

    ai->features |= 0x20u;
    CPlayer* owner = GetPlayerSlot(1);
    owner->EnableMilitaryBuildingsLimit(1);
    owner->SetMilitaryBuildingsLimit(4999);
    for (int i = 0; i < 3; ++i)
        ai->BuildTowersStep();
    EXPECT_EQ(ai->defenceRotation, 1u);
    EXPECT_EQ(ai->plannedBuildings.Count(), 0) << "4999 free under the limit: no tower";
}

TEST_F(SampleBaseBuildingTest, TheMinesComeFirst)
{
    Start();
    int x = 0, y = 0;
    ASSERT_EQ(ai->FindResourceSite(&x, &y), 2) << "a free resource site";
    ASSERT_LT(ai->CountBuildingsInSlot(5), 9);
    // With a free resource site and fewer than nine mines the supply center's step does nothing.
    ai->BuildSlot7Step();
    EXPECT_EQ(ai->plannedBuildings.Count(), 0);
    // The mine step orders a mine on the site through the builder.
    ai->BuildMineStep();
    ASSERT_EQ(ai->plannedBuildings.Count(), 1);
    EXPECT_EQ(ai->plannedBuildings[0].slotWord, 5 << 16);
    EXPECT_EQ(std::make_pair(int(ai->plannedBuildings[0].tile.x), int(ai->plannedBuildings[0].tile.y)),
              std::make_pair(x, y));
    EXPECT_NE(ai->plannedBuildings[0].builder, nullptr);
    // The site is reserved now: the next search does not offer it again.
    int x2 = 0, y2 = 0;
    if (ai->FindResourceSite(&x2, &y2) != 0) {
        EXPECT_NE(std::make_pair(x2, y2), std::make_pair(x, y));
    }
}

TEST_F(SampleBaseBuildingTest, TheLandingZoneStepPointsItsBuildingAtTheTileAboveIt)
{
    Start();
    ai->BuildSlot4Step();
    SMapPosition point;
    landingZone->GetDestination(&point);
    EXPECT_EQ(point.x, landingZone->GetTileX());
    EXPECT_EQ(point.y, landingZone->GetTileY() - 1);
}

TEST_F(SampleBaseBuildingTest, TheRebuildStepOrdersLostBuildingsWhoseTypeIsStillThere)
{
    Start();
    ai->features2 |= AIFeature2::RebuildMode;
    // A slot the race has no building for waits; the mine is ordered again at its old tile.
    int x = 0, y = 0;
    ASSERT_EQ(ai->FindResourceSite(&x, &y), 2);
    ai->rebuildList.Append(SAIRebuild{19, 40, 40, 0});
    ai->rebuildList.Append(SAIRebuild{5, x, y, 0});
    EXPECT_EQ(ai->RebuildStep(), 1);
    ASSERT_EQ(ai->rebuildList.Count(), 1);
    EXPECT_EQ(ai->rebuildList[0].slot, 19);
    ASSERT_EQ(ai->plannedBuildings.Count(), 1);
    EXPECT_EQ(ai->plannedBuildings[0].tile.x, x);
    EXPECT_EQ(ai->plannedBuildings[0].tile.y, y);
}

TEST_F(SampleBaseBuildingTest, TheSlotZeroStepAlwaysLeavesItsMark)
{
    Start();
    ai->stepFlags = 0;
    ai->features &= ~0x400u;
    ai->ServeBuildingsWithSlot0();
    EXPECT_EQ(ai->stepFlags, 0x10u);
    EXPECT_EQ(ai->plannedBuildings.Count(), 0);
}

} // namespace

// In play the computer player grows its base: its builder takes a build order and starts the
// building on the planned site, and the finished building joins its base.
TEST_F(SampleBaseBuildingTest, InPlayItsBuilderRaisesABuildingOfItsBase)
{
    Start();
    std::set<CGameObject*> before;
    CObjectRefArray** list = worldPlayer->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(list, &i);)
        before.insert((**list)[i]);
    bool planned = false, started = false;
    CGameObject* finished = nullptr;
    for (int t = 0; t < 4000 && finished == nullptr; ++t) {
        GameStep(0);
        if (ai->plannedBuildings.Count() > 0) {
            planned = true;
            if (auto* builder = static_cast<CBuilderUnit*>(ai->plannedBuildings[0].builder))
                started = started || builder->GetJobKind() == BuildJob::Building;
        }
        for (int32_t i = -1; NextLiveObject(list, &i);)
            if (CGameObject* object = (**list)[i];
                before.count(object) == 0 && CBuilding::From(object)->Data().kind != eBuildingCopula)
                finished = object;
    }
    EXPECT_TRUE(planned) << "a build order went out";
    EXPECT_TRUE(started) << "the builder took the job";
    ASSERT_NE(finished, nullptr) << "a new building of the computer player stands";
    EXPECT_EQ(finished->GetOwner(), worldPlayer);
    EXPECT_EQ(ai->plannedBuildings.Count(), 0) << "the finished building's plan is gone";
    int x = 0, y = 0;
    EXPECT_EQ(ai->FindBuildingOfSlotNear(int(CBuilding::From(finished)->Data().reservedWord >> 16), finished->GetTileX(),
                                         finished->GetTileY(), 0, &x, &y),
              1)
        << "the computer player counts it in its slot";
}

// Buildings that come to the computer player by a change of owner are blown up at once, except
// mines and power plants, which it keeps; its own buildings are left alone.
TEST_F(SampleBaseBuildingTest, ACapturedBuildingIsSelfDestructedUnlessItIsAMineOrAPowerPlant)
{
    Start();
    std::vector<TRefPtr<CBuilding>> taken;
    CObjectRefArray** theirs = GetPlayerSlot(0)->GetWorldPlayer(0)->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(theirs, &i);)
        taken.emplace_back(CBuilding::From((**theirs)[i]));
    ASSERT_GE(taken.size(), 3u);
    int kept = 0, blown = 0;
    for (TRefPtr<CBuilding>& building : taken) {
        building->ChangeOwner(worldPlayer);
        ASSERT_EQ(building->GetOwner(), worldPlayer);
        const bool keeps = building->GetKind() == eBuildingMine || building->GetKind() == eBuildingPowerPlant;
        EXPECT_EQ((building->Data().endFlags & EndFlag::Autodestruction) != 0, !keeps)
            << "kind " << building->GetKind();
        (keeps ? kept : blown)++;
    }
    EXPECT_GT(kept, 0) << "the person's base has a power plant and a mine";
    EXPECT_GT(blown, 0);
    EXPECT_EQ(landingZone->Data().endFlags & EndFlag::Autodestruction, 0) << "its own building stays";
}

// A converter is filed by what its arm can do: one that converts (the sample repairer's arm takes
// over disabled units) waits in the pools the convert orders draw from; one without an arm that
// converts waits in the list of its own.
TEST_F(SampleBaseBuildingTest, AConverterIsFiledByWhatItsArmCanDo)
{
    Start();
    CGameObject* repairer = nullptr;
    CObjectRefArray** theirs = GetPlayerSlot(0)->GetWorldPlayer(0)->GetUnitList();
    for (int32_t i = -1; repairer == nullptr && NextLiveObject(theirs, &i);)
        if (IsKind((**theirs)[i]->GetClassId(), CAIPlayer::kConverterClass))
            repairer = (**theirs)[i];
    ASSERT_NE(repairer, nullptr) << "the person's repairer";
    const int32_t pooled = ai->groundPools[12].Count();
    const int32_t apart = ai->converterUnits.Count();
    static_cast<CActive*>(repairer)->ChangeOwner(worldPlayer);
    EXPECT_EQ(ai->groundPools[12].Count(), pooled + 1);
    EXPECT_GE(IndexOfObject(ai->groundPools[12], repairer), 0);
    EXPECT_EQ(ai->converterUnits.Count(), apart);

    auto* bare = new CRepairer;
    ASSERT_EQ(bare->InitFromTemplate(repairer->GetTemplateRef()), 1);
    bare->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
    ai->OnUnitAdded(bare, nullptr);
    EXPECT_EQ(IndexOfObject(ai->converterUnits, bare), ai->converterUnits.Count() - 1) << "no arm, no conversion";
    EXPECT_EQ(ai->RemoveFromPools(bare), 1);
    bare->Release();
}
