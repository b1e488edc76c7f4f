// Where a builder stands to raise a building: a free tile beside the site's footprint, the one
// whose ground lies closest to the level the site is levelled to first, then the nearest, never
// one of the building's entrance tiles.

#include "buildings/services/builder_site_services.h"
#include "buildings/building.h"
#include "players/world/computer_players.h"
#include "players/world/world_player.h"
#include "tests/units/builder/builder_fixture.h"
#include "world/tiles/tile_planes.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace builder_site_test {
namespace {

using buildertest::BuilderTest;

constexpr int32_t kPlant = 0x60000;
constexpr int32_t kRecycler = 0x70000;

// A computer player that notes the sites it is told failed.
class CFailedSites final : public CRefPersistent, public IComputerPlayerEvents {
public:
    int Tick(uint32_t) override { return 0; }
    void OnUnitAdded(CGameObject*, CGameObject*) override {}
    void OnUnitRemoved(CGameObject*) override {}
    void OnBuildingAdded(CGameObject*, int) override {}
    void OnBuildingRemoved(CGameObject*) override {}
    void ForgetWorldObjects(CWorld*) override {}
    void AttachScriptModule(CScriptModule*) override {}
    void OnSiteFailed(int x, int y, int layer, int heading, int32_t templateRef, CGameObject*) override
    {
        failed.push_back({x, y, layer, heading, int(templateRef)});
    }
    std::vector<std::vector<int>> failed;
};

class BuilderSiteTest : public BuilderTest {
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        Building(kPlant, eBuildingPowerPlant);
        Building(kRecycler, eBuildingRecycler);
        BindBuilderSiteServices(true);
    }
    void TearDown() override
    {
        BindBuilderSiteServices(false);
        BuilderTest::TearDown();
    }
    void Building(int32_t ref, int32_t kind)
    {
        objtest::FakeRecord& r = Record(ref, "Building", ClassId::Building);
        r.numbers[TemplateValue::MaxHitPoints] = 500;
        r.numbers[ActiveValue::VoiceSet] = -1;
        r.numbers[ActiveValue::ShieldType] = -1;
        for (int slot = 0; slot < 4; ++slot)
            r.numbers[BuildingValue::Equipment0 + 2 * slot] = -1;
        r.numbers[BuildingValue::Kind] = kind;
        for (int value : {BuildingValue::MissileTemplate, BuildingValue::ExtensionTemplate, BuildingValue::SlotEffect,
                          BuildingValue::CopulaTemplate, BuildingValue::CarriedTemplate})
            r.numbers[value] = -1;
    }
    // The work tile a builder at (23, 20) chooses for a one-tile building of the template at
    // (20, 20).
    std::pair<int, int> WorkTile(int32_t ref)
    {
        if (builder == nullptr)
            builder = Make(23, 20);
        builder->SetBuildingJob(20, 20, 0, 0, ref);
        EXPECT_NE(builder->GetSite(), nullptr);
        builder->FindWorkPoint();
        const std::pair<int, int> tile{builder->GetWorkX(), builder->GetWorkY()};
        builder->CancelBuildWork(1);
        return tile;
    }

    CBuilderUnit* builder = nullptr;
};

TEST_F(BuilderSiteTest, TheWorkTileSuitsTheLevelAndLeavesTheEntranceFree)
{
    EXPECT_EQ(WorkTile(kPlant), std::make_pair(21, 20)) << "the nearest tile beside the site";

    // The recycler's entrance lies on that tile: the builder stands on another side.
    Blob().slots[BuildingSlot::Entrance] = SMapOffset{256, 0, 0};
    const std::pair<int, int> beside = WorkTile(kRecycler);
    EXPECT_NE(beside, std::make_pair(21, 20));
    EXPECT_TRUE(beside == std::make_pair(20, 19) || beside == std::make_pair(20, 21))
        << beside.first << "," << beside.second;

    // Ground far from the level the site gets keeps the builder off, however near.
    for (int y : {20, 21})
        Planes().groundHeight[TileIndex(22, y)] = kFlatGround + 400;
    const std::pair<int, int> level = WorkTile(kPlant);
    EXPECT_TRUE(level == std::make_pair(20, 19) || level == std::make_pair(20, 21))
        << level.first << "," << level.second;
}

// A building site that no longer takes its building ends the job, and the owner's computer
// player is told, so that its build plan lets the site go.
TEST_F(BuilderSiteTest, AFailedSiteIsReportedToTheOwnersComputerPlayer)
{
    auto* owner = new CWorldPlayer;
    auto* computer = new CFailedSites;
    owner->aiPlayer = computer; // the world player holds it
    builder = Make(23, 20);
    builder->SetOwner(owner);
    builder->SetBuildingJob(20, 20, 0, 1, kPlant);
    ASSERT_NE(builder->GetSite(), nullptr);
    EXPECT_TRUE(computer->failed.empty());
    // Another building takes the site's tile.
    TileWordAt(20, 20) = TileWord::WithOccupant(TileWordAt(20, 20), 0, 4);
    EXPECT_EQ(builder->CheckBuildJob(), 0);
    EXPECT_EQ(computer->failed, (std::vector<std::vector<int>>{{20, 20, 0, 64, kPlant}}));
    EXPECT_EQ(builder->GetSite(), nullptr) << "the job's objects are let go";
    builder->SetOwner(nullptr);
    owner->Release();
}

} // namespace
} // namespace builder_site_test
