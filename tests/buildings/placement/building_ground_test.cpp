// The ground work under a building on the shared planes: footprint heights by heading, the
// levelled rectangle, the tunnel floor pattern, the top point and the lane bits.
#include "buildings/placement/building_ground.h"

#include "objects/system/object_services.h"
#include "world/tiles/tile_planes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

class CHeightMesh final : public IObjectMesh {
public:
    void AddRef() override {}
    void Release() override {}
    int GetFrameCount() const override { return 1; }
    int GetHeight() const override { return heights[0]; }
    bool GetSlotPositionAt(int, int, SMapOffset*) const override { return false; }
    int GetTileHeight(int index) const override { return heights[index]; }
    int heights[16] = {};
};

// The table turned a quarter: what stood at (row, column) stands at (column, 3 - row).
void TurnTable(CHeightMesh& mesh)
{
    int turned[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            turned[4 * c + 3 - r] = mesh.heights[4 * r + c];
    std::copy(turned, turned + 16, mesh.heights);
}

TEST(FootprintHeights, EachSectorReadsTheTableTurnedWithTheBuilding)
{
    CHeightMesh mesh;
    for (int i = 0; i < 16; ++i)
        mesh.heights[i] = 100 + i;
    // Row 0, column 1 of each sector.
    EXPECT_EQ(FootprintTileHeight(&mesh, 0, 0, 1), 107); // T[4c + 3 - r]
    EXPECT_EQ(FootprintTileHeight(&mesh, 1, 0, 1), 101); // T[4r + c]
    EXPECT_EQ(FootprintTileHeight(&mesh, 2, 0, 1), 108); // T[4(3 - c) + r]
    EXPECT_EQ(FootprintTileHeight(&mesh, 3, 0, 1), 114); // T[15 - 4r - c]
    EXPECT_EQ(FootprintTileHeight(nullptr, 2, 1, 1), 0);

    // Every sector reads each table entry exactly once, and a table turned k quarters reads in
    // sector s what the unturned one reads in sector s + k; four turns give the table back.
    std::mt19937 rng(3);
    for (int n = 0; n < 50; ++n) {
        CHeightMesh random;
        for (int& h : random.heights)
            h = int(rng() % 1000);
        CHeightMesh turned = random;
        for (int k = 0; k < 4; ++k) {
            for (int s = 0; s < 4; ++s) {
                std::set<int> indices;
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c) {
                        indices.insert(RotatedFootprintIndex(s, r, c));
                        EXPECT_EQ(FootprintTileHeight(&turned, s, r, c),
                                  FootprintTileHeight(&random, (s + k) & 3, r, c));
                    }
                EXPECT_EQ(indices.size(), 16u);
            }
            TurnTable(turned);
        }
        EXPECT_TRUE(std::equal(turned.heights, turned.heights + 16, random.heights));
    }
}

TEST(LevelledRectangle, LandingZoneWidensTowardItsEntrance)
{
    struct SCase {
        int ex, ey;
        SCornerRect expected;
    } cases[] = {
        {10, 8, {9, 8, 12, 10}},  // above
        {14, 12, {9, 9, 12, 11}}, // below, whatever the column
        {7, 10, {8, 9, 12, 10}},  // left on the same row
        {12, 10, {9, 9, 13, 10}}, // right on the same row
        {10, 10, {9, 9, 12, 10}}, // on the anchor: unchanged
    };
    for (const SCase& c : cases) {
        SCornerRect rect{9, 9, 12, 10};
        WidenTowardEntrance(&rect, 10, 10, c.ex, c.ey);
        EXPECT_EQ(rect, c.expected) << c.ex << "," << c.ey;
    }
    // The footprint's corner rectangle: a 3 x 1 mask anchored on its middle tile.
    EXPECT_EQ(FootprintCorners(0x4000E000, 10, 10), (SCornerRect{9, 10, 12, 11}));
    int x = 0, y = 0;
    OffsetTile(10, 10, SMapOffset{-129, 128, 0}, &x, &y);
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, 11);
}

class GroundPlanesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SWorldPlanes& p = Planes();
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int i = TileIndex(x, y);
                p.groundHeight[i] = uint16_t(2000 + x + 100 * y);
                p.topHeight[0][i] = p.groundHeight[i];
                p.topHeight[1][i] = kNoTunnelTop;
                p.tunnelCode[i] = kNoTunnel;
                p.terrainKind[i] = 0x85; // split flag, trash clear, kind 5
            }
    }
    static SWorldPlanes& P() { return Planes(); }
};

TEST_F(GroundPlanesTest, LevellingWritesCornersAndFreeTopsOnly)
{
    P().tileWord[TileIndex(5, 5)] = TileWord::WithOccupant(0, 0, 4);
    P().tileWord[TileIndex(6, 5)] = TileWord::kClassBridge;
    P().topHeight[0][TileIndex(5, 5)] = 2900;
    P().topHeight[0][TileIndex(6, 5)] = 2950;
    const SCornerRect rect{4, 4, 6, 5};
    EXPECT_EQ(LargestLevelDifference(rect, 2600, 0), 2600 - 2404);
    EXPECT_EQ(LargestLevelDifference(rect, 2300, 0), 2300 - 2506);
    EXPECT_EQ(LargestLevelDifference(rect, 2300, 1), 2300 - 2048);
    LevelCorners(rect, 2600, 0, false);
    for (int y = 3; y <= 6; ++y)
        for (int x = 3; x <= 7; ++x) {
            const bool inside = x >= 4 && x <= 6 && y >= 4 && y <= 5;
            EXPECT_EQ(P().groundHeight[TileIndex(x, y)], inside ? 2600 : 2000 + x + 100 * y) << x << "," << y;
        }
    EXPECT_EQ(P().topHeight[0][TileIndex(4, 4)], 2600);
    EXPECT_EQ(P().topHeight[0][TileIndex(5, 5)], 2900); // a stamped tile keeps its top
    EXPECT_EQ(P().topHeight[0][TileIndex(6, 5)], 2950); // a bridge keeps its deck

    PaintBuiltSurface({4, 4, 5, 4}, false);
    EXPECT_EQ(P().terrainKind[TileIndex(4, 4)], 0x83); // kind 3, the split flag kept
    EXPECT_EQ(P().terrainKind[TileIndex(5, 4)], 0x83);
    EXPECT_EQ(P().terrainKind[TileIndex(6, 4)], 0x85);
}

TEST_F(GroundPlanesTest, TunnelFloorPatternSkipsOpenAndUndiggableTiles)
{
    DigTunnelFloor({10, 10, 12, 12}, 20, false);
    const int expected[3][3] = {{20, 21, 20}, {22, 23, 21}, {20, 22, 20}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int i = TileIndex(10 + c, 10 + r);
            EXPECT_EQ(P().tunnelCode[i], expected[r][c]) << r << "," << c;
            EXPECT_NE(P().tileWord[i] & TileWord::kTunnel, 0u);
            EXPECT_EQ(P().topHeight[1][i], kNoTunnelTop - 512);
        }
    // Open and undiggable tiles are passed without advancing the counter; -1 counts as base 0.
    P().tileWord[TileIndex(21, 20)] |= TileWord::kTunnel;
    P().tunnelCode[TileIndex(21, 20)] = 7;
    P().tunnelCode[TileIndex(20, 21)] = 65;
    DigTunnelFloor({20, 20, 22, 22}, -1, false);
    const int second[3][3] = {{0, 7, 0}, {65, 1, 2}, {0, 3, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(P().tunnelCode[TileIndex(20 + c, 20 + r)], second[r][c]) << r << "," << c;
    EXPECT_EQ(P().topHeight[1][TileIndex(21, 20)], kNoTunnelTop);
    EXPECT_EQ(P().topHeight[1][TileIndex(20, 21)], kNoTunnelTop);
    EXPECT_EQ(P().tileWord[TileIndex(20, 21)] & TileWord::kTunnel, 0u);
}

TEST(TopPoint, HighestFootprintTileFirstInRowOrder)
{
    CHeightMesh mesh;
    // Sector 1 reads the table as it stands: two tiles share the largest height.
    mesh.heights[1] = 300;
    mesh.heights[4] = 300;
    mesh.heights[5] = 200;
    const uint32_t word = 0x5000EE00; // rows 0-1, columns 0-2, anchored on (1, 1)
    SMapPosition top = FootprintTopPoint(word, &mesh, 1, 20, 30, 1000);
    EXPECT_EQ(top.x, TileCentre(20));
    EXPECT_EQ(top.y, TileCentre(29));
    EXPECT_EQ(top.z, 1300);
    // An empty mask leaves the anchor tile 10 below the building.
    top = FootprintTopPoint(0x50000000, &mesh, 1, 20, 30, 1000);
    EXPECT_EQ(top.x, TileCentre(20));
    EXPECT_EQ(top.y, TileCentre(30));
    EXPECT_EQ(top.z, 990);
}

TEST(Lanes, DiagonalBitsAlongTheLaneStopAtTheExit)
{
    EXPECT_EQ(LaneDirection(225), 0);
    EXPECT_EQ(LaneDirection(32), 0);
    EXPECT_EQ(LaneDirection(33), 1);
    EXPECT_EQ(LaneDirection(96), 1);
    EXPECT_EQ(LaneDirection(97), 2);
    EXPECT_EQ(LaneDirection(160), 2);
    EXPECT_EQ(LaneDirection(161), 3);
    EXPECT_EQ(LaneDirection(224), 3);

    struct SCase {
        int heading, layer, bx, by;
        std::set<std::pair<int, int>> tiles;
        uint32_t bit;
    } cases[] = {
        {64, 0, 0, 0, {{11, 10}, {12, 10}, {13, 10}, {14, 10}}, 0x20}, // east: the tile ahead
        {128, 0, 10, 12, {{10, 11}, {10, 12}}, 0x10},                  // south, stops at the exit
        {192, 1, 0, 0, {{10, 10}, {9, 10}, {8, 10}, {7, 10}}, 0x200},  // west: the tile itself
        {0, 0, 10, 9, {{10, 10}}, 0x10},                               // north, exit one ahead
    };
    for (const SCase& c : cases) {
        for (uint32_t& w : Planes().tileWord)
            w = 0;
        CloseLaneDiagonals(10, 10, c.layer, c.heading, c.bx, c.by);
        for (int y = 5; y < 16; ++y)
            for (int x = 5; x < 16; ++x)
                EXPECT_EQ(Planes().tileWord[TileIndex(x, y)], c.tiles.count({x, y}) ? c.bit : 0u)
                    << c.heading << " at " << x << "," << y;
    }
}

} // namespace
