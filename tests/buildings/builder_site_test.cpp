// Where a builder stands to raise a building: a free tile beside the site's footprint, the one
// whose ground lies closest to the level the site is levelled to first, then the nearest, never
// one of the building's entrance tiles.

#include "buildings/builder_site_services.h"
#include "buildings/building.h"
#include "tests/units/builder/builder_fixture.h"
#include "world/tiles/tile_planes.h"

#include <gtest/gtest.h>

#include <utility>

namespace builder_site_test {
namespace {

using buildertest::BuilderTest;

constexpr int32_t kPlant = 0x60000;
constexpr int32_t kRecycler = 0x70000;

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

} // namespace
} // namespace builder_site_test
