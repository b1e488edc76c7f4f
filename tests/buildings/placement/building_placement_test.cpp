// A building on the ground: the level it keeps or takes, the tunnel floor, the footprint stamped
// with the heights of its heading and the top point, the clearing a dismantling copula holds
// back; and the placement grades with the owner's start area, the power grade, claimed landing
// points and extensions next to their parent.
#include "buildings/placement/placement_rules.h"
#include "players/player.h"
#include "players/player_services.h"
#include "tests/buildings/building_fixture.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/world_slots.h"
#include "world/tiles/tile_planes.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace buildingtest::building_placement_test {
namespace {

constexpr int32_t kDepot = 0x70000;     // 2 x 2, surface and tunnel, tunnel texture 12, no power
constexpr int32_t kFactory = 0x70001;   // 2 x 2 consumer of 20
constexpr int32_t kPad = 0x70002;       // landing zone 2 x 2, entrance two rows below its anchor
constexpr int32_t kStation = 0x70003;   // power plant 2 x 2 with generators
constexpr int32_t kGenerator = 0x70004; // single tile

class BuildingPlacementTest : public BuildingTest {
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        BindPlayers(false);
        CPlayer* player = CreatePlayerObject(0, 0, 0, 16, 0, 0, nullptr);
        ASSERT_NE(player, nullptr);
        owner = player->GetWorldPlayer(0);
        ASSERT_NE(owner, nullptr);

        objtest::FakeMesh& square = services.AddMesh("square");
        for (uint32_t& word : square.footprints)
            word = 0xCC00; // 2 x 2 on its top-left tile
        for (int i = 0; i < 16; ++i)
            square.tileHeights[i] = 100 + 10 * i;
        objtest::FakeMesh& pad = services.AddMesh("pad");
        for (uint32_t& word : pad.footprints)
            word = 0xCC00;
        pad.slots[BuildingSlot::LandingEntrance] = SMapOffset{0, 2 * 256, 0};

        Shaped(kDepot, "square", 0, 0x30).numbers[BuildingValue::TunnelTexture] = 12;
        Shaped(kFactory, "square", 0, 0x10).numbers[BuildingValue::PowerNeed] = 20;
        Shaped(kPad, "pad", eBuildingLandingZone, 0x10);
        objtest::FakeRecord& station = Shaped(kStation, "square", eBuildingPowerPlant, 0x10);
        station.numbers[BuildingValue::ExtensionTemplate] = kGenerator;
        station.numbers[BuildingValue::MaxExtensions] = 1;
        Shaped(kGenerator, "blob", eBuildingGenerator, 0x10);
        for (int y = 0; y <= 64; ++y)
            for (int x = 0; x <= 64; ++x) {
                SetCorner(x, y, 2048);
                Planes().terrainKind[TileIndex(x, y)] = 0;
            }
    }
    void TearDown() override
    {
        RemovePlayer(nullptr);
        BindPlayerServices(false);
        ResetGameServices();
        BuildingTest::TearDown();
    }

    objtest::FakeRecord& Shaped(int32_t ref, const char* mesh, int32_t kind, int32_t flags)
    {
        objtest::FakeRecord& r = BuildingRecord(ref, mesh, kind);
        r.texts[1] = mesh;
        r.numbers[BuildingValue::BuildingFlags] = flags;
        r.numbers[BuildingValue::TunnelTexture] = -1;
        r.numbers[BuildingValue::ConversionCopula] = -1;
        r.numbers[BuildingValue::LevelType] = -1;
        return r;
    }
    CBuilding* Owned(int32_t ref)
    {
        CBuilding* building = Make(ref);
        building->SetOwner(owner);
        return building;
    }
    static void SetCorner(int x, int y, int altitude)
    {
        Planes().groundHeight[TileIndex(x, y)] = uint16_t(altitude);
        Planes().topHeight[0][TileIndex(x, y)] = uint16_t(altitude);
    }
    static int Corner(int x, int y) { return Planes().groundHeight[TileIndex(x, y)]; }
    static uint32_t Field(int x, int y, int layer = 0)
    {
        return TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], layer);
    }
    static SMapPosition Tile(int x, int y, int layer = 0) { return {uint16_t(x), uint16_t(y), uint16_t(layer)}; }

    CWorldPlayer* owner = nullptr;
};

TEST_F(BuildingPlacementTest, LevelsItsSiteToTheAreaLevelUnlessItsOwnLevelIsClose)
{
    // A bump in the middle of the site: the area level is the mean of the nine corners.
    SetCorner(21, 21, 2048 + 90);
    CBuilding* depot = Owned(kDepot);
    depot->SetCellPosition(20, 20, 0, 0, 1);
    for (int y = 19; y <= 23; ++y)
        for (int x = 19; x <= 23; ++x) {
            const bool site = x >= 20 && x <= 22 && y >= 20 && y <= 22;
            EXPECT_EQ(Corner(x, y), site ? 2058 : 2048) << x << "," << y;
            EXPECT_EQ(Planes().terrainKind[TileIndex(x, y)] & 7, site ? 3 : 0) << x << "," << y;
        }
    EXPECT_EQ(depot->GetPosition().z, 2058);
    EXPECT_EQ(Field(20, 20), 4u);
    EXPECT_EQ(Field(21, 21), 4u);
    EXPECT_EQ(Field(22, 21), 0u);

    // A level altitude set beforehand is kept within 256 of the anchor corner, not beyond.
    struct SCase {
        int levelAltitude;
        int expected;
    } cases[] = {{2048 + 256, 2048 + 256}, {2048 - 256, 2048 - 256}, {2048 + 257, 2048}, {0, 2048}};
    int x = 30;
    for (const SCase& c : cases) {
        CBuilding* b = Owned(kFactory);
        b->SetLevelAltitude(c.levelAltitude);
        b->SetCellPosition(x, 30, 0, 0, 1);
        EXPECT_EQ(b->GetPosition().z, c.expected) << c.levelAltitude;
        EXPECT_EQ(Corner(x + 2, 32), c.expected) << c.levelAltitude;
        x += 6;
    }
}

TEST_F(BuildingPlacementTest, TunnelFloorUnderTunnelBuildingsAndUnderSurfaceBuildingsThatNameIt)
{
    // Underground: the floor opens over the footprint and one tile around it.
    CBuilding* below = Owned(kDepot);
    below->SetCellPosition(10, 10, 1, 0, 1);
    EXPECT_EQ(below->GetPosition().z, 2048 + 8192);
    for (int y = 8; y <= 13; ++y)
        for (int x = 8; x <= 13; ++x) {
            const bool dug = x >= 9 && x <= 12 && y >= 9 && y <= 12;
            EXPECT_EQ((Planes().tileWord[TileIndex(x, y)] & TileWord::kTunnel) != 0, dug) << x << "," << y;
        }
    EXPECT_EQ(Planes().tunnelCode[TileIndex(9, 9)], 12);
    EXPECT_EQ(Planes().tunnelCode[TileIndex(10, 9)], 13);
    EXPECT_EQ(Field(10, 10, 1), 4u);
    EXPECT_EQ(Field(10, 10, 0), 0u);

    // On the surface only a template with a tunnel texture digs.
    Owned(kDepot)->SetCellPosition(30, 10, 0, 0, 1);
    EXPECT_NE(Planes().tileWord[TileIndex(29, 9)] & TileWord::kTunnel, 0u);
    Owned(kFactory)->SetCellPosition(40, 10, 0, 0, 1);
    EXPECT_EQ(Planes().tileWord[TileIndex(40, 10)] & TileWord::kTunnel, 0u);
}

TEST_F(BuildingPlacementTest, StampsTheHeightsOfItsHeadingAndKeepsTheTopPointOverTheHighestTile)
{
    struct SCase {
        int heading;
        int heights[4]; // tiles (0,0), (1,0), (0,1), (1,1) of the footprint
        int topX, topY;
    } cases[] = {
        {0, {130, 170, 120, 160}, 41, 40},   // T[4c + 3 - r]
        {64, {100, 110, 140, 150}, 41, 41},  // T[4r + c]
        {128, {220, 180, 230, 190}, 40, 41}, // T[4(3 - c) + r]
        {192, {250, 240, 210, 200}, 40, 40}, // T[15 - 4r - c]
    };
    for (const SCase& c : cases) {
        CBuilding* depot = Owned(kDepot);
        depot->SetCellPosition(40, 40, 0, c.heading, 1);
        const int z = depot->GetPosition().z;
        const int tiles[4][2] = {{40, 40}, {41, 40}, {40, 41}, {41, 41}};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Planes().topHeight[0][TileIndex(tiles[i][0], tiles[i][1])], 2048 + c.heights[i])
                << c.heading << " tile " << i;
        SMapPosition top;
        depot->GetTopPosition(&top);
        EXPECT_EQ(top.TileX(), c.topX) << c.heading;
        EXPECT_EQ(top.TileY(), c.topY) << c.heading;
        EXPECT_EQ(top.z, z + std::max({c.heights[0], c.heights[1], c.heights[2], c.heights[3]}));
        depot->StampLayerField(0, -1, -1, -1, -1);
        EXPECT_EQ(Field(41, 41), 0u);
        EXPECT_EQ(Planes().topHeight[0][TileIndex(41, 41)], 2048);
    }
    // A building that its dismantling copula replaces keeps its tiles stamped.
    CBuilding* depot = Owned(kDepot);
    services.records[kDepot].numbers[BuildingValue::CopulaTemplate] = kDepot;
    depot->SetCellPosition(40, 40, 0, 0, 1);
    depot->Data().endFlags = EndFlag::Replaced;
    depot->StampLayerField(0, -1, -1, -1, -1);
    EXPECT_EQ(Field(41, 41), 4u);
}

TEST_F(BuildingPlacementTest, GradesByStartAreaAndPower)
{
    struct SCase {
        int32_t ref;
        int playerType;
        int x;
        int expected;
    } cases[] = {
        {kDepot, 2, 40, kPlacementPowered},     // no power needed
        {kFactory, 2, 40, kPlacementNoNetwork}, // a consumer with no network in reach
        {kStation, 2, 40, kPlacementPowered},   // the first power plant stands anywhere
        {kGenerator, 2, 40, kPlacementPowered}, // generators always
        {kDepot, 0, 40, kPlacementRefused},     // a human player without a start area
        {kDepot, 0, 14, kPlacementPowered},     // ... within it
        {kFactory, 0, 14, kPlacementNoNetwork},
    };
    world->levelInfo.SetPlayerStart(0, 10, 20);
    owner->startAreaRadius = 6;
    for (const SCase& c : cases) {
        owner->GetOwner()->playerType = c.playerType;
        CBuilding* b = Owned(c.ref);
        EXPECT_EQ(b->CanPlaceAt(Tile(c.x, 20), 0, 0), c.expected) << c.ref << " " << c.playerType << " " << c.x;
        if (c.expected != kPlacementRefused) {
            EXPECT_EQ(b->CheckPowerForTemplate(Tile(c.x, 20)), c.expected) << c.ref;
        }
    }
    // Occupied tiles refuse, unless ignored.
    Owned(kDepot)->SetCellPosition(41, 41, 0, 0, 1);
    owner->GetOwner()->playerType = 2;
    CBuilding* depot = Owned(kDepot);
    EXPECT_EQ(depot->CanPlaceAt(Tile(40, 40), 0, 0), kPlacementRefused);
    EXPECT_EQ(depot->CanPlaceAt(Tile(40, 40), 0, 1), kPlacementPowered);
    EXPECT_EQ(depot->CheckPlacement(Tile(40, 40), 0, 0, 1, Tile(41, 41), 0, 0), kPlacementPowered);
}

TEST_F(BuildingPlacementTest, LandingPointsClaimTheirTileAndEntrancesNeedFreeGround)
{
    CBuilding* pad = Owned(kPad);
    pad->SetCellPosition(20, 20, 0, 0, 1);
    EXPECT_TRUE(CBuilding::IsTileClaimed(20, 22, 0, world->rect));
    EXPECT_FALSE(CBuilding::IsTileClaimed(21, 22, 0, world->rect));
    EXPECT_FALSE(CBuilding::IsTileClaimed(20, 22, 1, world->rect));
    CBuilding* depot = Owned(kDepot);
    EXPECT_EQ(depot->CanPlaceAt(Tile(19, 22), 0, 0), kPlacementRefused); // over the landing point
    EXPECT_EQ(depot->CanPlaceAt(Tile(21, 23), 0, 0), kPlacementPowered);

    // A second pad whose entrance would lie on the depot.
    Owned(kDepot)->SetCellPosition(30, 32, 0, 0, 1);
    CBuilding* second = Owned(kPad);
    EXPECT_EQ(second->CanPlaceAt(Tile(30, 30), 0, 0), kPlacementRefused);
    EXPECT_EQ(second->CanPlaceAt(Tile(34, 30), 0, 0), kPlacementPowered);

    // The cursor's windows: the pad's entrance is marked.
    uint64_t mask = 0, marks = 0, secondMask = 1;
    int column = -1, row = -1, secondColumn = -1, secondRow = -1, dx = -1, dy = -1;
    pad->GetFootprintMasks(20, 20, 0, &mask, &marks, &column, &row, &secondMask, &secondColumn, &secondRow, &dx, &dy);
    EXPECT_EQ(mask, FootprintWindow(0xCC00));
    EXPECT_EQ(marks, WindowBitOfTile(0xCC00, 20, 20, 20, 22));
    EXPECT_EQ(secondMask, 0u);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(dx, 0);
}

TEST_F(BuildingPlacementTest, ExtensionsStandBesideTheirParent)
{
    owner->GetOwner()->playerType = 2;
    CBuilding* station = Owned(kStation);
    station->SetCellPosition(30, 20, 0, 0, 1); // tiles 30-31 x 20-21
    EXPECT_EQ(station->GetSingleTile(), 0u);   // a footprint of four tiles, found on each of them
    CBuilding* generator = Owned(kGenerator);
    EXPECT_EQ(generator->FindExtensionParent(32, 20, 0), station);
    EXPECT_EQ(generator->FindExtensionParent(33, 20, 0), nullptr);
    struct SCase {
        int x, y;
        int expected;
    } cases[] = {
        {32, 20, kPlacementPowered}, {30, 22, kPlacementPowered},
        {29, 21, kPlacementPowered}, {32, 22, kPlacementRefused}, // only a corner touches
        {33, 20, kPlacementRefused},                              // no parent next to it
    };
    for (const SCase& c : cases)
        EXPECT_EQ(generator->CanPlaceExtensionHere(Tile(c.x, c.y)), c.expected) << c.x << "," << c.y;
    // Beside an ordered extension's tile, unless ordered tiles are ignored for the one asked.
    station->OrderedExtensionTiles().Add(Tile(32, 20));
    EXPECT_EQ(station->CanPlaceExtension(generator, 33, 20, 0, 0, 0), kPlacementPowered);
    EXPECT_EQ(station->CanPlaceExtension(generator, 32, 20, 0, 0, 0), kPlacementRefused);
    EXPECT_EQ(station->CanPlaceExtension(generator, 32, 20, 0, 1, 0), kPlacementPowered);
    // Not on another layer, and not within two tiles of the world's edge.
    EXPECT_EQ(station->CanPlaceExtension(generator, 32, 20, 1, 0, 0), kPlacementRefused);
    CBuilding* edge = Owned(kStation);
    edge->SetCellPosition(59, 30, 0, 0, 1);
    EXPECT_EQ(edge->CanPlaceExtension(generator, 58, 30, 0, 0, 0), kPlacementPowered);
    EXPECT_EQ(edge->CanPlaceExtension(generator, 59, 32, 0, 0, 0), kPlacementPowered);
    EXPECT_EQ(edge->CanPlaceExtension(generator, 61, 30, 0, 0, 0), kPlacementRefused);
}

// A carried copula holds the reservation of the building it brings beside its own: that
// building's footprint where the copula stands for it (its slot 44 away), marked and unmarked
// with the copula's, and the tile connections of both closed.
TEST_F(BuildingPlacementTest, ACarriedCopulaReservesTheFootprintOfTheBuildingItBrings)
{
    constexpr int32_t kCarrier = 0x70005;
    Shaped(kCarrier, "blob", eBuildingCopula, 0x10);
    services.records[kDepot].numbers[BuildingValue::CarriedTemplate] = kCarrier;
    services.meshes["square"]->slots[BuildingSlot::CopulaOffset] = SMapOffset{2 * 256, 256, 0};
    CBuilding* depot = Owned(kDepot);
    CBuilding* copula = Owned(kCarrier);
    copula->Data().kind = eBuildingCarried;
    copula->SetLinkedBuilding(depot);
    copula->Data().buildTime = 1;

    const auto reserved = [] {
        std::vector<std::pair<int, int>> tiles;
        for (int y = 25; y < 35; ++y)
            for (int x = 25; x < 35; ++x)
                if (Field(x, y) == 4)
                    tiles.emplace_back(x, y);
        return tiles;
    };
    const std::vector<std::pair<int, int>> both{{28, 29}, {29, 29}, {28, 30}, {29, 30}, {30, 30}};
    copula->MarkReservedFootprint(1, 30, 30, 0);
    EXPECT_EQ(reserved(), both);
    copula->MarkReservedFootprint(0, 30, 30, 0);
    EXPECT_TRUE(reserved().empty());
    copula->Data().buildTime = -1; // dismantling: the building is not brought
    copula->MarkReservedFootprint(1, 30, 30, 0);
    EXPECT_EQ(reserved(), (std::vector<std::pair<int, int>>{{30, 30}}));
    copula->MarkReservedFootprint(0, 30, 30, 0);

    copula->Data().buildTime = 1;
    copula->Data().reservedTile = Tile(30, 30);
    const auto edges = [](int x, int y) { return Planes().tileWord[TileIndex(x, y)] & 0xF0u; };
    for (const auto& [x, y] : both)
        Planes().tileWord[TileIndex(x, y)] |= 0xF0u;
    copula->CloseFootprintEdges();
    EXPECT_EQ(edges(30, 30), 0xF0u) << "nothing reserved yet";
    copula->SetFlagBits(BuildingObjectFlag::FootprintReserved);
    copula->CloseFootprintEdges();
    for (const auto& [x, y] : both)
        EXPECT_EQ(edges(x, y), 0u) << x << "," << y;

    // Taken off the map, it gives the whole reservation back.
    copula->MarkReservedFootprint(1, 30, 30, 0);
    copula->OnStage(0);
    EXPECT_TRUE(reserved().empty());
    EXPECT_FALSE(copula->HasFlags(BuildingObjectFlag::FootprintReserved));
}

} // namespace
} // namespace buildingtest::building_placement_test
