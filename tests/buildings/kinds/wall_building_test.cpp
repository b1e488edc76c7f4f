// Walls and buildings: the ends of a wall building's line (the tiles just beyond its footprint
// along its axis, on its layer, except a gate's passage tiles), toward which wall pieces planned
// there join; and the area of a building, where builders lay no wall.

#include "tests/buildings/building_fixture.h"

#include "buildings/services/builder_site_services.h"
#include "buildings/services/wall_line_ends.h"
#include "objects_passive/passive.h"
#include "objects_passive/pieces/pieces.h"
#include "units/builder/builder_services.h"

#include <gtest/gtest.h>

namespace wall_building_test {
namespace {

using namespace buildingtest;

constexpr int32_t kWall = 0x70000;
constexpr int32_t kGate = 0x80000;
constexpr int32_t kPieces = 0x90000;
constexpr int32_t kOtherPieces = 0xA0000;

class WallLineEndsTest : public BuildingTest {
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        // Two tiles long: along x at quarters 0 and 2, along y at 1 and 3.
        const uint32_t alongX = 0xC000, alongY = 0x8800;
        Blob().footprints[0] = Blob().footprints[2] = alongX;
        Blob().footprints[1] = Blob().footprints[3] = alongY;
        BuildingRecord(kWall, "Wall", eBuildingInert).numbers[BuildingValue::WallPieceTemplate] = kPieces;
        BuildingRecord(kGate, "Gate", eBuildingGate).numbers[BuildingValue::WallPieceTemplate] = kPieces;
        for (int32_t table : {kPieces, kOtherPieces})
            Record(table, "Piece", ClassId::Passive).numbers[PassiveValue::Flags] = int32_t(PassiveFlag::Joinable);
        BindWallLineEnds(true);
    }
    void TearDown() override
    {
        BindWallLineEnds(false);
        BuildingTest::TearDown();
    }
    CBuilding* Stand(int32_t ref, int x, int y, int heading)
    {
        CBuilding* building = Make(ref);
        building->SetCellPosition(x, y, 0, heading, 1);
        return building;
    }
};

TEST_F(WallLineEndsTest, EndsLieBeyondTheFootprintAlongItsAxis)
{
    CBuilding* wall = Stand(kWall, 20, 20, 0);
    CBuilding* turned = Stand(kWall, 40, 40, 64);
    struct SCase {
        CBuilding* building;
        int x, y, layer;
        bool end;
    } cases[] = {
        {wall, 19, 20, 0, true},   {wall, 22, 20, 0, true},   {wall, 21, 20, 0, false}, // own tile
        {wall, 20, 19, 0, false},  {wall, 23, 20, 0, false},  {wall, 19, 20, 1, false}, // other layer
        {turned, 40, 39, 0, true}, {turned, 40, 42, 0, true}, {turned, 39, 40, 0, false}, {turned, 42, 40, 0, false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(IsWallLineEnd(*c.building, c.x, c.y, c.layer), c.end) << c.x << "," << c.y << "," << c.layer;

    // A gate's passage tile is no end, its other end is.
    Blob().slots[32] = SMapOffset{2 * 256, 0, 0};
    CBuilding* gate = Stand(kGate, 30, 10, 0);
    EXPECT_FALSE(IsWallLineEnd(*gate, 32, 10, 0));
    EXPECT_TRUE(IsWallLineEnd(*gate, 29, 10, 0));
    EXPECT_TRUE(IsWallLineEnd(*wall, 22, 20, 0)) << "only gates have passages";
}

// A piece planned at a line end joins toward the building's own tile; pieces of another type and
// tiles that are no end add nothing.
TEST_F(WallLineEndsTest, PiecesJoinTowardTheEndOfAWallBuilding)
{
    Stand(kWall, 20, 20, 0);
    Stand(kWall, 40, 40, 64);
    EXPECT_EQ(JoinNeighbourMask(kPieces, 19, 20, 0), 2u);
    EXPECT_EQ(JoinNeighbourMask(kPieces, 22, 20, 0), 8u);
    EXPECT_EQ(JoinNeighbourMask(kPieces, 40, 39, 0), 4u);
    EXPECT_EQ(JoinNeighbourMask(kPieces, 40, 42, 0), 1u);
    EXPECT_EQ(JoinNeighbourMask(kPieces, 20, 21, 0), 0u);
    EXPECT_EQ(JoinNeighbourMask(kOtherPieces, 19, 20, 0), 0u);
    EXPECT_EQ(JoinNeighbourMask(kPieces, 19, 20, 1), 0u);
}

// The area of a building is its footprint's rectangle, also where the footprint leaves a gap;
// carried buildings and other layers have none there.
TEST_F(WallLineEndsTest, TheAreaOfABuildingIsItsFootprintRectangle)
{
    BindBuilderSiteServices(true);
    Blob().footprints[0] = 0xC800; // an L of three tiles in a 2 x 2 square
    BuildingRecord(kPlant + 5, "Carried", eBuildingCarried);
    Stand(kWall, 20, 20, 0);
    Stand(kPlant + 5, 40, 40, 0);
    CBuilderBuildings& buildings = BuilderBuildings::Get();
    struct SCase {
        int x, y, layer;
        int inside;
    } cases[] = {
        {20, 20, 0, 1}, {21, 21, 0, 1},                                                 // the gap of the L
        {22, 20, 0, 0}, {19, 21, 0, 0}, {20, 22, 0, 0}, {21, 21, 1, 0}, {41, 41, 0, 0}, // carried
    };
    for (const SCase& c : cases)
        EXPECT_EQ(buildings.IsTileInBuildingArea(c.x, c.y, c.layer), c.inside) << c.x << "," << c.y << "," << c.layer;
    BindBuilderSiteServices(false);
}

} // namespace
} // namespace wall_building_test
