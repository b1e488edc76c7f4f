// What map objects write into the tile grid and read from it: footprint tests, layer stamps,
// closing of tile connections, the tile layer field and height classes, ground poses and the
// refresh passes after a terrain edit.
#include "objects/map_object.h"
#include "objects/system/random_streams.h"
#include "world/game/game_record.h"
#include "world/terrain/terrain_height.h"
#include "world/tiles/ground_pose.h"
#include "world/tiles/map_object_tiles.h"
#include "world/services/object_world_service.h"
#include "tests/objects/object_fakes.h"
#include "tests/world/world_fixture.h"

namespace worldtest {
namespace {

using objtest::FakeMesh;
using objtest::FakeRecord;
using objtest::FakeServices;

constexpr int32_t kTemplate = 0x10000;
constexpr uint32_t kBlock2x2 = 0xCC00; // rows 0-1, columns 0-1, anchor (0, 0)

class MapObjectTilesTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ProgramContext().Bind<CObjectWorld>(&service);
        mesh = &services.AddMesh("shape");
        services.AddRecord(kTemplate, "shape", "shape", ClassId::MapObject);
        world.rect = {0, 0, 64, 64};
    }
    void TearDown() override
    {
        ProgramContext().Bind<CObjectWorld>(nullptr);
        WorldTest::TearDown();
    }
    // An object of the test template at a tile (not listed in the cells).
    CMapObject* Make(int x, int y, int layer = 0, int heading = 0)
    {
        auto* object = new CMapObject;
        EXPECT_EQ(object->InitFromTemplate(kTemplate), 1);
        object->SetSingleTile((mesh->footprints[0] & (mesh->footprints[0] - 1) & 0xFFFF) == 0);
        object->SetPosition({uint16_t(x * 256 + 128), uint16_t(y * 256 + 128), uint16_t(layer << 13)},
                            {uint8_t(heading), 0, 0}, 0);
        return object;
    }
    uint32_t& Tile(int x, int y) { return Planes().tileWord[TileIndex(x, y)]; }

    FakeServices services;
    FakeMesh* mesh = nullptr;
    CWorldObjectService service;
    CWorld world;
};

TEST_F(MapObjectTilesTest, TileLayerFieldAndHeightClass)
{
    struct SCase {
        int value, x, layer, height;
        uint32_t field;
        int top, heightClass;
    };
    // Surface height 100 everywhere; the height class starts at 7 so that "unchanged" shows.
    const SCase cases[] = {
        {3, 10, 0, 400, 3, 500, 1},    {0, 10, 0, 400, 0, 100, 0},  {4, 10, 0, 384, 4, 484, 7},
        {0, 10, 0, 384, 0, 100, 7},    {4, 11, 0, 448, 4, 548, 1},  {4, 11, 0, 449, 4, 549, 2},
        {4, 10, 0, 5000, 4, 5100, 15}, {3, 10, 1, 400, 3, 2448, 7}, {0, 10, 1, 400, 0, 2048, 7},
    };
    for (const SCase& c : cases) {
        Planes().groundHeight[TileIndex(c.x, 6)] = 100;
        Planes().heightClass[(6 * 256 + 10) >> 1] = 0x77;
        Tile(c.x, 6) = 0x5u | (7u << 12) | (7u << 15);
        SetTileLayerField(c.value, c.x, 6, c.layer, c.height);
        EXPECT_EQ(TileWord::Occupant(Tile(c.x, 6), c.layer), c.field) << c.height;
        EXPECT_EQ(TileWord::Occupant(Tile(c.x, 6), 1 - c.layer), 7u) << "the other layer's field is kept";
        EXPECT_EQ(Tile(c.x, 6) & 0xF, 5u);
        EXPECT_EQ(Planes().topHeight[c.layer][TileIndex(c.x, 6)], c.top);
        EXPECT_EQ(GetHeightClass(c.x, 6), c.heightClass) << c.height << " on layer " << c.layer;
        EXPECT_EQ(GetHeightClass(c.x ^ 1, 6), 7) << "the neighbouring nibble never changes";
    }
    SetTileHeightClass(1, 10, 6, 2000);
    EXPECT_EQ(GetHeightClass(10, 6), 15);
    SetTileHeightClass(1, 10, 6, 300);
    EXPECT_EQ(GetHeightClass(10, 6), 15);
    SetTileHeightClass(0, 10, 6, 300);
    EXPECT_EQ(GetHeightClass(10, 6), 0);
    SetTileLayerField(4, 300, 6, 0, 500); // outside the planes: refused quietly
}

TEST_F(MapObjectTilesTest, FootprintTestsAndNearestTile)
{
    mesh->footprints[0] = kBlock2x2 | (1u << 28) | (1u << 30); // anchor row 1, column 1
    CMapObject* object = Make(10, 10);
    EXPECT_TRUE(FootprintCovers(*object, 0, 0));
    EXPECT_TRUE(FootprintCovers(*object, -1, -1));
    EXPECT_FALSE(FootprintCovers(*object, 1, 0));
    EXPECT_EQ(object->CoversTile(9, 9, 0), 1);
    EXPECT_EQ(object->CoversTile(9, 9, 1), 0); // another layer

    const int32_t inside[] = {9, 9, 10, 10};
    const int32_t mixed[] = {20, 20, 10, 9};
    EXPECT_TRUE(FootprintCoversAllPoints(*object, 10, 10, 0, inside, 2));
    EXPECT_FALSE(FootprintCoversAllPoints(*object, 10, 10, 0, mixed, 2));
    EXPECT_TRUE(FootprintCoversAnyPoint(*object, 10, 10, 0, mixed, 2));
    EXPECT_TRUE(FootprintCoversAllPoints(*object, 10, 10, 0, nullptr, 0));
    EXPECT_FALSE(FootprintCoversAnyPoint(*object, 10, 10, 0, nullptr, 0));

    int x = 0, y = 0;
    NearestFootprintTile(*object, 9, 20, &x, &y); // (9, 10) and (10, 10) are equally near
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, 10);
    NearestFootprintTile(*object, 30, 0, &x, &y); // (10, 9): the earlier row wins the tie
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 9);
    object->Release();

    mesh->footprints[0] = 0x8000;
    CMapObject* single = Make(4, 4);
    NearestFootprintTile(*single, 30, 30, &x, &y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 4);
    single->Release();
}

TEST_F(MapObjectTilesTest, StampWritesTheLayerFieldUnderTheFootprintOnly)
{
    mesh->footprints[0] = kBlock2x2;
    mesh->footprints[1] = 0x8800; // a column of two tiles
    CMapObject* object = Make(20, 20, 1);
    Tile(22, 20) = 0xABu;
    object->StampLayerField(5, -1, 7, 0, -1); // -1: own tile and layer, whatever else is given
    for (auto [u, v] : {std::pair{20, 20}, {21, 20}, {20, 21}, {21, 21}})
        EXPECT_EQ(TileWord::Occupant(Tile(u, v), 1), 5u) << u << "," << v;
    EXPECT_EQ(Tile(22, 20), 0xABu);
    EXPECT_EQ(TileWord::Occupant(Tile(20, 20), 0), 0u);
    object->StampLayerField(0, 30, 30, 0, 64);
    EXPECT_EQ(TileWord::Occupant(Tile(30, 31), 0), 0u);
    object->StampLayerField(2, 30, 30, 0, 64);
    EXPECT_EQ(TileWord::Occupant(Tile(30, 31), 0), 2u);
    EXPECT_EQ(TileWord::Occupant(Tile(31, 30), 0), 0u);
    object->Release();
}

TEST_F(MapObjectTilesTest, ClosingEdgesKeepsDiagonalsOpenBesidePassagesAndOpenCorners)
{
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            Tile(x, y) = TileWord::kJoins;
    CMapObject* object = Make(10, 10);
    object->CloseFootprintEdges();
    EXPECT_EQ(Tile(10, 10) & TileWord::kJoins, 0u);
    EXPECT_EQ(Tile(10, 11) & TileWord::kJoinUp, 0u);
    EXPECT_EQ(Tile(11, 10) & TileWord::kJoinLeft, 0u);
    EXPECT_EQ(Tile(11, 11) & TileWord::kJoinUpLeft, 0u);
    EXPECT_EQ(Tile(9, 11) & TileWord::kJoinUpRight, 0u);
    // The diagonals past the four corners.
    EXPECT_EQ(Tile(9, 10) & TileWord::kJoinUpRight, 0u);
    EXPECT_EQ(Tile(11, 10) & TileWord::kJoinUpLeft, 0u);
    EXPECT_EQ(Tile(10, 11) & TileWord::kJoinUpRight, 0u);
    EXPECT_EQ(Tile(10, 11) & TileWord::kJoinUpLeft, 0u);
    EXPECT_EQ(Tile(12, 12) & TileWord::kJoins, TileWord::kJoins) << "tiles further away are untouched";
    object->Release();

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            Tile(x, y) = TileWord::kJoins;
    Tile(10, 4) = TileWord::WithOccupant(TileWord::kJoins, 0, TileWord::kOccupantPassage); // above (10, 5)
    mesh->cornerMasks[0] = uint64_t(1) << 62;                                              // corner 1 open
    CMapObject* beside = Make(10, 5);
    beside->CloseFootprintEdges();
    EXPECT_EQ(Tile(9, 5) & TileWord::kJoinUpRight, TileWord::kJoinUpRight) << "a passage keeps corner 0 open";
    EXPECT_EQ(Tile(11, 5) & TileWord::kJoinUpLeft, TileWord::kJoinUpLeft) << "the corner mask keeps corner 1 open";
    EXPECT_EQ(Tile(10, 6) & TileWord::kJoinUpRight, 0u);
    beside->Release();
}

TEST_F(MapObjectTilesTest, GroundPoseOnFlatGroundSlopesBridgesAndUpperLayers)
{
    for (int i = 0; i < kPlaneTiles; ++i)
        Planes().groundHeight[i] = 1000;
    mesh->extents[0] = mesh->extents[1] = mesh->extents[2] = mesh->extents[3] = 200;
    services.records[kTemplate].numbers[TemplateValue::MovementKind] = 1;
    CMapObject* object = Make(10, 10);
    SMapPosition p = object->GetPosition();
    SDirection d{0, 9, 9};
    EXPECT_EQ(ComputeGroundPose(*object, p, d, true, false), 1000);
    EXPECT_EQ(p.z & 0x1FFF, 1000);
    EXPECT_EQ(d.tilt, 0);
    EXPECT_EQ(d.roll, 0);

    // Ground rising toward larger y: the object facing -y pitches, it does not roll.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            Planes().groundHeight[TileIndex(x, y)] = uint16_t(1000 + 100 * y);
    p = object->GetPosition();
    d = {0, 0, 0};
    const int h = ComputeGroundPose(*object, p, d, true, false);
    EXPECT_GT(h, 2000);
    EXPECT_NE(d.tilt, 0);
    EXPECT_EQ(d.roll, 0);
    const uint8_t pitch = d.tilt;
    d = {128, 0, 0}; // facing +y tilts the other way
    p = object->GetPosition();
    ComputeGroundPose(*object, p, d, true, false);
    EXPECT_EQ(uint8_t(d.tilt + pitch), 0);

    // Height only leaves the orientation alone.
    d = {0, 5, 6};
    ComputeGroundPose(*object, p, d, true, true);
    EXPECT_EQ(d.tilt, 5);
    EXPECT_EQ(d.roll, 6);

    // A bridge tile without a bridge: the surface height grid, level.
    Tile(10, 10) = TileWord::kClassBridge;
    d = {0, 5, 6};
    p = object->GetPosition();
    EXPECT_EQ(ComputeGroundPose(*object, p, d, false, false), 0) << "special ground is left alone";
    EXPECT_EQ(d.tilt, 5);
    EXPECT_EQ(ComputeGroundPose(*object, p, d, true, false), 2000);
    EXPECT_EQ(d.tilt, 0);
    EXPECT_EQ(d.roll, 0);
    object->Release();

    services.records[kTemplate].numbers[TemplateValue::MovementKind] = 2; // hovering, upper layer
    CMapObject* hover = Make(10, 10, 1);
    p = hover->GetPosition();
    EXPECT_EQ(ComputeGroundPose(*hover, p, d, true, false), 2112);
    EXPECT_EQ(p.z, (1 << 13) | 2048);
    hover->Release();
}

// A unit stands on the water surface where its surface switches let it: switch A (the unit
// record's passability of shallow water) on tile classes 8 and 6, switch B (deep water) on 9 and
// 10, bit 12 of its movement word on all four; elsewhere, and without them, on the ground.
TEST_F(MapObjectTilesTest, SurfaceSwitchesChooseTheHeightFunctionOfUnits)
{
    class CUnitShape : public CMapObject {
    public:
        uint32_t GetClassId() const override { return ClassId::Unit; }
    };
    constexpr int kSwitchA = 37, kSwitchB = 38, kMovementWord = 43;
    const HeightFunction ground = &SampleGroundHeight, water = &SampleWaterHeight, mixed = &MixedSurfaceHeight;
    struct SCase {
        int32_t a, b, movement;
        HeightFunction on8, on6, on9, on10, on3;
    };
    const SCase cases[] = {
        {0, 0, 0, ground, ground, ground, ground, ground},     {12, 0, 0, water, mixed, ground, ground, ground},
        {0, 12, 0, ground, ground, water, water, ground},      {0, 0, 0x1000, water, mixed, water, water, ground},
        {0, 0, 0xF00, ground, ground, ground, ground, ground}, // other bits of the word
    };
    FakeRecord& record = services.records[kTemplate];
    record.numbers[0] = int32_t(ClassId::Unit);
    for (const SCase& c : cases) {
        record.numbers[kSwitchA] = c.a;
        record.numbers[kSwitchB] = c.b;
        record.numbers[kMovementWord] = c.movement;
        auto* unit = new CUnitShape;
        ASSERT_EQ(unit->InitFromTemplate(kTemplate), 1);
        SCOPED_TRACE(testing::Message() << c.a << "/" << c.b << "/" << c.movement);
        EXPECT_EQ(ChooseHeightFunction(*unit, 8), c.on8);
        EXPECT_EQ(ChooseHeightFunction(*unit, 6), c.on6);
        EXPECT_EQ(ChooseHeightFunction(*unit, 9), c.on9);
        EXPECT_EQ(ChooseHeightFunction(*unit, 10), c.on10);
        EXPECT_EQ(ChooseHeightFunction(*unit, 3), c.on3);
        unit->Release();
    }

    // Driving (kind 1) through deep water with switch B only: 32 below the surface.
    for (int i = 0; i < kPlaneTiles; ++i) {
        Planes().groundHeight[i] = 1000;
        Planes().waterHeight[i] = 1500;
    }
    Tile(10, 10) = 9;
    record.numbers[kSwitchA] = 0;
    record.numbers[kSwitchB] = 12;
    record.numbers[kMovementWord] = 0;
    record.numbers[TemplateValue::MovementKind] = 1;
    auto* unit = new CUnitShape;
    ASSERT_EQ(unit->InitFromTemplate(kTemplate), 1);
    unit->SetPosition({10 * 256 + 128, 10 * 256 + 128, 0}, {}, 0);
    EXPECT_EQ(GroundHeightForObject(*unit, 10, 10, 0), 1468);
    unit->SettleOnGround();
    EXPECT_EQ(unit->GetPosition().Height(), 1468);
    // A unit of an air movement class (3 to 5 in bits 3-5 of the movement word) is not settled.
    record.numbers[kMovementWord] = 3 << 3;
    unit->SetPosition({10 * 256 + 128, 10 * 256 + 128, 3000}, {}, 0);
    unit->SettleOnGround();
    EXPECT_EQ(unit->GetPosition().Height(), 3000);
    unit->Release();
}

// With no water, the mixed surface (tile class 6, for a unit with switch A) is the ground, and a
// unit stands on it as on plain ground: the same height, pitch and roll at any point of uneven
// ground, the plane's last row and column and the map's edge (where the outline wraps) included.
TEST_F(MapObjectTilesTest, DryMixedSurfaceGivesTheGroundPose)
{
    class CUnitShape : public CMapObject {
    public:
        uint32_t GetClassId() const override { return ClassId::Unit; }
    };
    FakeRecord& record = services.records[kTemplate];
    record.numbers[0] = int32_t(ClassId::Unit);
    record.numbers[37] = 12; // switch A
    record.numbers[TemplateValue::MovementKind] = 1;
    auto* unit = new CUnitShape;
    ASSERT_EQ(unit->InitFromTemplate(kTemplate), 1);
    uint32_t seed = 5;
    auto draw = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int i = 0; i < kPlaneTiles; ++i)
        Planes().groundHeight[i] = uint16_t(draw(8) == 0 ? draw(0x10000) : 3000 + draw(600));
    for (int round = 0; round < 3000; ++round) {
        for (int k = 0; k < 4; ++k)
            mesh->extents[k] = int(draw(700));
        const uint16_t x = uint16_t(round % 7 == 0 ? 0xFF00 + draw(256) : draw(0x10000));
        const uint16_t y = uint16_t(round % 5 == 0 ? draw(512) : draw(0x10000));
        const uint8_t heading = uint8_t(draw(256));
        SCOPED_TRACE(testing::Message() << x << "," << y << " heading " << int(heading));
        for (const bool heightOnly : {false, true}) {
            SMapPosition ground{x, y, 0}, mixed{x, y, 0};
            SDirection onGround{heading, 7, 7}, onMixed{heading, 7, 7};
            Tile(x >> 8, y >> 8) = 0;
            const int h = ComputeGroundPose(*unit, ground, onGround, true, heightOnly);
            Tile(x >> 8, y >> 8) = 6;
            ASSERT_EQ(ComputeGroundPose(*unit, mixed, onMixed, true, heightOnly), h);
            ASSERT_EQ(mixed.z, ground.z);
            ASSERT_EQ(onMixed, onGround);
            Tile(x >> 8, y >> 8) = 0;
        }
    }
    unit->Release();
}

TEST_F(MapObjectTilesTest, FloatingObjectsRockWithinTheLimit)
{
    for (int i = 0; i < kPlaneTiles; ++i)
        Planes().groundHeight[i] = 1000;
    mesh->extents[0] = mesh->extents[1] = mesh->extents[2] = mesh->extents[3] = 200;
    services.records[kTemplate].numbers[TemplateValue::MovementKind] = 3;
    CMapObject* boat = Make(8, 8); // (8 x 8) XOR tick: bit 3 clear on ticks 0-7
    for (uint32_t tick = 0; tick < 64; ++tick) {
        GameRecord().tickCount = tick;
        SMapPosition p = boat->GetPosition();
        SDirection d{0, 0, 40};
        RandomStates() = SRandomStates();
        ComputeGroundPose(*boat, p, d, true, false);
        const bool rocks = (((8 * 8) ^ tick) & 8) == 0;
        if (!rocks)
            EXPECT_EQ(d.roll, 40) << tick;
        else
            EXPECT_LE(std::abs(int8_t(d.roll)), 17) << tick; // within 16 of the flat slope, one step more
    }
    boat->Release();
}

TEST_F(MapObjectTilesTest, RefreshPassesTellTheObjectsAroundTheEdit)
{
    class CTold : public CMapObject {
    public:
        int CountsAsTileOccupant(int include) override { return include; }
        void CloseFootprintEdges() override { ++closed; }
        void SettleOnGround() override { ++settled; }
        int closed = 0;
        int settled = 0;
    };
    auto place = [](CTold* o, int x, int y, bool single) {
        o->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        o->SetSingleTile(single);
        o->SetPosition({uint16_t(x * 256 + 128), uint16_t(y * 256 + 128), 0}, {}, 1);
    };
    auto* near = new CTold;
    auto* far = new CTold;   // single tile in a walked cell but outside the grown rectangle
    auto* large = new CTold; // several tiles, anchor there as well
    auto* dead = new CTold;
    place(near, 10, 10, true);
    place(far, 15, 15, true);
    place(large, 15, 14, false);
    place(dead, 14, 15, true);
    dead->ClearFlagBits(ObjectFlag::Initialised);
    const STileRect edit{9, 9, 12, 12}; // grown to 8..13
    EXPECT_TRUE(RecloseFootprintEdgesInRect(world, edit, 0));
    EXPECT_EQ(near->closed, 1);
    EXPECT_EQ(far->closed, 0);
    EXPECT_EQ(large->closed, 1);
    EXPECT_EQ(CellList(3, 3)->IndexOf(dead), -1) << "dead entries leave the walked cells";
    EXPECT_TRUE(ResettleObjectsInRect(world, edit, 0));
    EXPECT_EQ(near->settled, 1);
    EXPECT_EQ(far->settled, 0);
    EXPECT_FALSE(ResettleObjectsInRect(world, edit, 1)) << "no object on the tunnel layer";

    // A rectangle at the world's edge grows only inward: the cell row past the world is not
    // walked (an object listed there by mistake is not told).
    world.rect = {0, 0, 16, 16};
    auto* outside = new CTold;
    place(outside, 16, 10, true);
    EXPECT_EQ(outside->closed, 0);
    RecloseFootprintEdgesInRect(world, {14, 9, 15, 11}, 0);
    EXPECT_EQ(outside->closed, 0);
    EXPECT_EQ(near->closed, 1);
    for (CTold* o : {near, far, large, dead, outside}) {
        o->OnStage(0);
        o->Release();
    }
}

} // namespace
} // namespace worldtest
