// Passive objects on the tile grid: set-up, scatter and snapping, stamps, marks, visibility,
// presence, damage, wrecks, night lights and the saved form.
#include "objects_passive/passive.h"

#include <set>

#include "objects/active/active_services.h"
#include "objects/system/random_streams.h"
#include "world/game/game_record.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/map_object_tiles.h"
#include "world/services/object_world_service.h"
#include "world/world_list.h"
#include "tests/objects/object_fakes.h"
#include "tests/objects/object_round_trip.h"
#include "tests/world/world_fixture.h"

namespace {

using objtest::FakeMesh;
using objtest::FakeRecord;
using objtest::FakeServices;

// Template references that key the fake record store. SetUp registers the rock; the wreck's record
// is added in the wreck test, after the case of a piece that has no wreck to leave.
constexpr int32_t kRock = 0x10000;
constexpr int32_t kWreck = 0x10001;

// Reports the same player bit as CMarks::ViewerBit, so object code and map agree on who is
// looking, and MarkSeen(0x0002) counts as being seen by the local viewer.
class CLocalPlayer : public CActiveWorld {
public:
    uint16_t GetLocalPlayerBit() override { return 0x0002; }
};

class CMarks : public worldtest::CFakeWorldMap {
public:
    CWorld* ShownWorld() override { return shown; }
    uint16_t ViewerBit() override { return 0x0002; }
    // Keeps the kind, the tile and the add flag and drops the unnamed arguments. Calls are stored
    // as they arrive, so comparing marks with a list also checks the order in which the tiles are
    // painted.
    void MarkObject(int kind, int x, int y, int, uint16_t, int, int add) override
    {
        marks.push_back({kind, x, y, add});
    }
    struct SMark {
        int kind, x, y, add;
        bool operator==(const SMark&) const = default;
    };
    std::vector<SMark> marks;
    // Null until SetUp points it at the test world; the fixture owns that world, not this class.
    CWorld* shown = nullptr;
};

class PassiveTest : public worldtest::WorldTest {
protected:
    // The mesh is added before the record that names it, and the world enters slot 0 after its
    // land exists, so a lookup through the slot finds a world with land.
    void SetUp() override
    {
        WorldTest::SetUp();
        WorldServices().worldMap = &map;
        ProgramContext().Bind<CObjectWorld>(&service);
        ProgramContext().Bind<CActiveWorld>(&local);
        mesh = &services.AddMesh("rock");
        mesh->height = 300;
        services.AddRecord(kRock, "rock", "rock", ClassId::Passive);
        world = new CWorld();
        ASSERT_EQ(world->NewLand(64, 64, 0, 0), 1);
        SetWorldSlot(0, world);
        map.shown = world;
    }
    // Slot 0 is emptied before the world is deleted, so it does not keep a dangling pointer. The
    // bindings point at members of this fixture and are cleared before those members are
    // destroyed.
    void TearDown() override
    {
        SetWorldSlot(0, nullptr);
        delete world;
        ProgramContext().Bind<CActiveWorld>(nullptr);
        ProgramContext().Bind<CObjectWorld>(nullptr);
        WorldTest::TearDown();
    }
    FakeRecord& Rock() { return services.records[kRock]; }
    // The caller owns the returned reference and ends it with Release. The object has its template
    // but no place on the map yet. Tests write the record's numbers first, so that initialisation
    // runs with the values the case needs.
    CPassive* Make()
    {
        auto* rock = new CPassive;
        EXPECT_EQ(rock->InitFromTemplate(kRock), 1);
        return rock;
    }
    uint32_t TileWordAt(int x, int y) { return Planes().tileWord[TileIndex(x, y)]; }

    FakeServices services;
    FakeMesh* mesh = nullptr;
    CMarks map;
    CWorldObjectService service;
    CLocalPlayer local;
    CWorld* world = nullptr;
};

TEST_F(PassiveTest, VisibilityAndNeutralPresence)
{
    Rock().numbers[PassiveValue::Flags] = int32_t(PassiveFlag::HiddenUntilSeen);
    CPassive* hidden = Make();
    EXPECT_EQ(hidden->GetVisibility(), 0);
    // Sets bits 0 and 1. The query for 0x0001 then succeeds, while 0x0007 fails because bit 2 is
    // still missing: the whole mask has to be covered.
    hidden->MarkSeen(0x0003);
    EXPECT_EQ(hidden->IsSeenByAll(0x0001), 1);
    EXPECT_EQ(hidden->IsSeenByAll(0x0007), 0);
    EXPECT_EQ(hidden->CountsAsNeutralPresence(), 1);
    hidden->Release();

    struct SCase {
        uint32_t flags;
        int neutral;
    };
    // Without the hidden flag an object starts out seen by all sixteen player bits. It then counts
    // as neutral presence through either of two flag bits, and not at all when both are clear.
    for (const SCase c : {SCase{0, 0}, SCase{0x20000, 1}, SCase{0x40000, 1}}) {
        Rock().numbers[PassiveValue::Flags] = int32_t(c.flags);
        CPassive* seen = Make();
        EXPECT_EQ(seen->GetVisibility(), 0xFFFF);
        EXPECT_EQ(seen->CountsAsNeutralPresence(), c.neutral) << std::hex << c.flags;
        seen->Release();
    }
}

TEST_F(PassiveTest, ScatterIsDeterministicAndBounded)
{
    const auto& table = PlacementNoiseTable();
    EXPECT_EQ(table[0], RandomByteTable[0]);
    Rock().numbers[PassiveValue::Placement] = 0x4 | 0x300; // random heading, amplitude 64
    std::set<int> headings;
    for (int y = 20; y < 30; ++y) {
        for (int x = 20; x < 30; ++x) {
            // Two separate objects on one tile must agree, which shows that the scatter depends on
            // the tile and not on the object or on how many were made before.
            CPassive* first = Make();
            CPassive* second = Make();
            first->SetCellPosition(x, y, 0, 0, 0);
            second->SetCellPosition(x, y, 0, 0, 0);
            EXPECT_EQ(first->GetPosition(), second->GetPosition());
            EXPECT_EQ(first->GetHeading(), second->GetHeading());
            // The tile picks the table entry, wrapped to 256 entries. For (20, 20) this is 21 * 20
            // + 20 = 440, and 440 & 255 = 184.
            const int n = (y + 1) * x + y;
            EXPECT_EQ(first->GetHeading(), table[n & 255]);
            // A tile is 256 units wide, so x * 256 + 128 is its centre. The table byte is scaled
            // to 0..128 and shifted by the amplitude: byte 0 gives -64, byte 255 gives +64.
            EXPECT_EQ(first->GetPosition().x, x * 256 + 128 + table[n & 255] * 128 / 255 - 64);
            EXPECT_LE(std::abs(first->GetPosition().y - (y * 256 + 128)), 64);
            EXPECT_EQ(first->GetPosition().z, 2048) << "standing on the flat new land";
            headings.insert(first->GetHeading());
            first->Release();
            second->Release();
        }
    }
    // Guards against a scatter that is repeatable merely because it hardly varies from tile to
    // tile.
    EXPECT_GT(headings.size(), 30u);
}

TEST_F(PassiveTest, SinkingBelowZeroKeepsTheGround)
{
    for (int i = 0; i < kPlaneTiles; ++i)
        Planes().groundHeight[i] = 5;
    // Half of this height is 1500, far more than the ground height of 5, so many sink amounts
    // would take the object below zero. Such an object has to stay at 5 instead.
    mesh->height = 3000;
    Rock().numbers[PassiveValue::Placement] = 0x30; // sink by up to half the height
    int kept = 0;
    int sunk = 0;
    for (int x = 20; x < 40; ++x) {
        CPassive* rock = Make();
        rock->SetCellPosition(x, 20, 0, 0, 0);
        const int z = rock->GetPosition().z;
        // A height that had wrapped round below zero would show up as a large number here and
        // fail.
        EXPECT_TRUE(z == 5 || z < 5);
        (z == 5 ? kept : sunk) += 1;
        rock->Release();
    }
    EXPECT_GT(kept, 0);
}

TEST_F(PassiveTest, CornerAndEdgePiecesSnap)
{
    Rock().numbers[PassiveValue::Flags] = int32_t(PassiveFlag::CornerPiece);
    CPassive* corner = Make();
    // With no state set beforehand, the heading picks the quarter: 200 >> 6 = 3. State 3 is the
    // bottom left corner, so the low bytes become x = 0 and y = 255 while the tile stays 10.
    corner->SetCellPosition(10, 10, 0, 200, 0);
    EXPECT_EQ(corner->GetPieceState(), 3);
    EXPECT_EQ(corner->GetPosition().x & 0xFF, 0);
    EXPECT_EQ(corner->GetPosition().y & 0xFF, 255);
    EXPECT_EQ(corner->GetPosition().x >> 8, 10);
    corner->Release();

    Rock().numbers[PassiveValue::Flags] = int32_t(PassiveFlag::EdgePiece);
    CPassive* edge = Make();
    // A state set before placement wins over the heading, whose value 0 would pick quarter 0.
    // State 1 is the middle of the right edge: x = 255, y = 128 within the tile.
    edge->SetPieceState(1);
    edge->SetCellPosition(10, 10, 0, 0, 0);
    EXPECT_EQ(edge->GetPieceState(), 1);
    EXPECT_EQ(edge->GetPosition().x & 0xFF, 255);
    EXPECT_EQ(edge->GetPosition().y & 0xFF, 128);
    edge->Release();
}

TEST_F(PassiveTest, MapMarkKinds)
{
    // For a joinable piece the high part repeats its flag bits and the low byte gives the kind, as
    // 0x800 becomes 0x840. With 0x1800 both bits stay in the high part, but the low byte is that
    // of 0x1000. With none of these bits the kind is plain 80.
    const std::pair<uint32_t, uint32_t> cases[] = {{0x400, 0x4FF},   {0x800, 0x840},   {0x1000, 0x1050},
                                                   {0x2000, 0x2060}, {0x4000, 0x4070}, {0x8000, 0x8080},
                                                   {0x1800, 0x1850}, {0, 80}};
    for (auto [flags, kind] : cases) {
        Rock().numbers[PassiveValue::Flags] = int32_t(flags | PassiveFlag::Joinable);
        CPassive* rock = Make();
        EXPECT_EQ(rock->GetMapMarkKind(), kind) << std::hex << flags;
        rock->Release();
    }
}

// A tree casts the tree shadow its template names; every other passive object, and a value
// outside the four images, the shadow of its mesh.
TEST_F(PassiveTest, ShadowKinds)
{
    // Values 1, 2 and 4 give the value plus one. 0 and the out-of-range values 5 and -1 fall back
    // to kind 1.
    const std::pair<int32_t, int> cases[] = {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {5, 1}, {-1, 1}};
    for (auto [tree, kind] : cases) {
        Rock().numbers[PassiveValue::TreeShadow] = tree;
        CPassive* rock = Make();
        EXPECT_EQ(rock->GetShadowKind(), kind) << tree;
        rock->Release();
    }
}

TEST_F(PassiveTest, PlacementStampsMarksAndCountsAndLeavingClears)
{
    // The low 16 bits are a 4 x 4 mask read from the top bit, row by row, so 0xC000 is columns 0
    // and 1 of row 0.
    mesh->footprints[0] = 0xC000; // two tiles in a row, anchor on the first
    mesh->tileHeights[3] = 500;   // quarter 0: row 0, column 0
    mesh->tileHeights[7] = 200;   // row 0, column 1
    Rock().numbers[PassiveValue::Flags] = int32_t(0x800 | PassiveFlag::HiddenUntilSeen);
    CPassive* wall = Make();
    EXPECT_EQ(wall->GetSingleTile(), 0u);
    // The last argument 1 puts the object on the map with its stamps and counts. An object placed
    // this way has to leave through OnStage(0) before it is released.
    wall->SetCellPosition(20, 20, 0, 0, 1);
    EXPECT_EQ(TileWord::Occupant(TileWordAt(20, 20), 0), 4u);
    EXPECT_EQ(TileWord::Occupant(TileWordAt(21, 20), 0), 4u);
    // The top height is the ground, 2048 on new land, plus the mesh's height for that tile, so the
    // two tiles of one object can differ.
    EXPECT_EQ(Planes().topHeight[0][TileIndex(20, 20)], 2048 + 500);
    EXPECT_EQ(Planes().topHeight[0][TileIndex(21, 20)], 2048 + 200);
    EXPECT_EQ(GetHeightClass(20, 20), 2);
    EXPECT_TRUE(map.marks.empty()) << "hidden from the viewer";
    // Presence is counted per cell of 4 x 4 tiles: tile 20 lies in cell 5. Slot 15 is the neutral
    // one.
    EXPECT_EQ(Planes().playerCounts[CellIndex(5, 5)][15], 1) << "hidden scenery is neutral presence";

    wall->MarkSeen(0x0002); // the local player sees it: its marks are painted
    EXPECT_EQ(map.marks, (std::vector<CMarks::SMark>{{64, 20, 20, 1}, {64, 21, 20, 1}}));
    // Emptied so that the next comparison sees just the marks of the removal.
    map.marks.clear();

    wall->OnStage(0);
    EXPECT_EQ(TileWord::Occupant(TileWordAt(20, 20), 0), 0u);
    EXPECT_EQ(Planes().topHeight[0][TileIndex(21, 20)], 2048);
    EXPECT_EQ(GetHeightClass(20, 20), 0);
    EXPECT_EQ(map.marks, (std::vector<CMarks::SMark>{{64, 20, 20, 0}, {64, 21, 20, 0}}));
    EXPECT_EQ(Planes().playerCounts[CellIndex(5, 5)][15], 0);
    wall->Release();
}

// A multi-tile object with a random heading is listed, stamped and later cleared with the
// footprint of the heading the scatter gives it, never with the heading it was asked for: no
// tile stays blocked after it leaves.
TEST_F(PassiveTest, ARandomHeadingIsTheOneTheFootprintIsStampedAndClearedWith)
{
    // Bits 28-29 hold the anchor's row in the mask and bits 30-31 its column. 0x3000 is columns 2
    // and 3 of row 0, so the anchor column is 2; 0x0088 is rows 2 and 3 of column 0, so the anchor
    // row is 3.
    mesh->footprints[0] = 0x3000 | 0u << 28 | 2u << 30; // two tiles east of the anchor, anchor on the first
    mesh->footprints[1] = 0xC000;                       // two tiles in a row, anchor on the first
    mesh->footprints[2] = 0x8800;                       // two tiles in a column, anchor on the first
    mesh->footprints[3] = 0x0088 | 3u << 28;            // two tiles north of the anchor
    Rock().numbers[PassiveValue::Placement] = 0x4;
    const auto& table = PlacementNoiseTable();
    std::set<int> quarters;
    for (int x = 20; x < 36; ++x) {
        const int y = 20;
        CPassive* rock = Make();
        rock->SetCellPosition(x, y, 0, 0, 1);
        const int heading = rock->GetHeading();
        EXPECT_EQ(heading, table[((y + 1) * x + y) & 255]);
        quarters.insert(heading >> 6);
        int stamped = 0;
        // A 4 x 4 mask reaches at most three tiles from its anchor in either direction, so this 7
        // x 7 window sees every tile the object can stamp.
        for (int v = y - 3; v <= y + 3; ++v)
            for (int u = x - 3; u <= x + 3; ++u)
                if (TileWord::Occupant(TileWordAt(u, v), 0) == 4) {
                    ++stamped;
                    EXPECT_TRUE(FootprintCovers(*rock, u - x, v - y)) << x << ": " << u << "," << v;
                }
        EXPECT_EQ(stamped, 2) << x;
        rock->OnStage(0);
        // Clearing with another quarter's footprint than the one stamped would leave an occupied
        // tile in this window.
        for (int v = y - 3; v <= y + 3; ++v)
            for (int u = x - 3; u <= x + 3; ++u)
                EXPECT_EQ(TileWord::Occupant(TileWordAt(u, v), 0), 0u) << x << ": " << u << "," << v;
        rock->Release();
    }
    // The check means something only if the sixteen tiles really produced different footprints.
    EXPECT_GE(quarters.size(), 3u);
}

TEST_F(PassiveTest, RegisterAfterALoadStampsAndCountsAgain)
{
    Rock().numbers[PassiveValue::Flags] = int32_t(PassiveFlag::NeutralPresence);
    CPassive* rock = Make();
    rock->SetCellPosition(30, 30, 0, 0, 1);
    EXPECT_EQ(Planes().playerCounts[CellIndex(7, 7)][15], 1);
    // A loaded world has its lists but not its stamps and counts.
    Planes().tileWord[TileIndex(30, 30)] = 0;
    Planes().playerCounts[CellIndex(7, 7)][15] = 0;
    // Has to rebuild both the tile stamp and the presence count from the object's own position,
    // since the two were just wiped while the object stayed listed.
    rock->RegisterId();
    EXPECT_EQ(TileWord::Occupant(TileWordAt(30, 30), 0), 4u);
    EXPECT_EQ(Planes().playerCounts[CellIndex(7, 7)][15], 1);
    rock->OnStage(0);
    rock->Release();
}

TEST_F(PassiveTest, HitsAndWrecks)
{
    services.records[kRock].numbers[TemplateValue::MaxHitPoints] = 100;
    CPassive* rock = Make();
    rock->SetCellPosition(12, 12, 0, 0, 1);
    GameRecord().tickCount = 77;
    // A hit of zero damage must not count as a hit, so the last hit tick stays 0 although the
    // clock reads 77.
    rock->HitNoSource(rock->GetPosition(), -1, 0, 0, 1);
    EXPECT_EQ(rock->GetLastHitTick(), 0u);
    rock->HitNoSource(rock->GetPosition(), -1, 10, 0, 1);
    EXPECT_EQ(rock->GetLastHitTick(), 77u);
    EXPECT_EQ(rock->GetHitPoints(), 90);
    rock->OnStage(0);
    rock->Release();
    GameRecord().tickCount = 0;

    // A bridge piece without a wreck template leaves nothing behind.
    Rock().numbers[PassiveValue::Flags] = int32_t(PassiveFlag::BridgePiece);
    CPassive* piece = Make();
    EXPECT_FALSE(piece->SpawnRemains(5, 0));
    piece->Release();

    // With one, the wreck lies on the piece's tile, at the piece's height, and takes the damage.
    services.AddRecord(kWreck, "wreck", "rock", ClassId::Passive).numbers[TemplateValue::MaxHitPoints] = 50;
    Rock().numbers[PassiveValue::Wreck] = kWreck;
    CPassive* bridge = Make();
    bridge->SetCellPosition(20, 21, 0, 0, 1);
    SMapPosition raised = bridge->GetPosition();
    // Lifts the piece off the ground, so that a wreck placed at ground height could not pass for
    // one placed at the piece's height.
    raised.z = uint16_t(raised.z + 200);
    bridge->SetPosition(raised, SDirection{}, 1);
    ASSERT_TRUE(bridge->SpawnRemains(5, 0));
    CPassive* wreck = nullptr;
    // SpawnRemains reports just success or failure, so the wreck is looked up by its template
    // among the live objects of the whole world.
    ForEachLiveInRect(world->rect, [&](CGameObject& object) {
        if (object.GetTemplateRef() == kWreck)
            wreck = static_cast<CPassive*>(&object);
    });
    ASSERT_NE(wreck, nullptr);
    EXPECT_EQ(wreck->GetPosition().TileX(), 20);
    EXPECT_EQ(wreck->GetPosition().TileY(), 21);
    EXPECT_EQ(wreck->GetPosition().z, raised.z);
    // The wreck starts from its own 50 hit points and loses the 5 passed to SpawnRemains.
    EXPECT_EQ(wreck->GetHitPoints(), 45);
    wreck->OnStage(0);
    bridge->OnStage(0);
    bridge->Release();
}

TEST_F(PassiveTest, NightLights)
{
    CPassive* lamp = Make();
    // Sets the clock to d steps of 64 ticks and gives the lamp a known starting state, so that
    // each call is an independent trial of one update.
    auto at = [&](int d, uint8_t lights) {
        GameRecord().tickCount = uint32_t(d) << 6;
        lamp->SetLights(lights);
        lamp->UpdateNightLights();
        return lamp->GetLights();
    };
    EXPECT_EQ(at(100, 255), 0);
    EXPECT_EQ(at(210, 0), 255);
    EXPECT_EQ(at(10, 0), 255);
    // Twilight: the generator is stepped only while a change is due.
    const uint32_t before = RandomStates().state[RandomStream::Game];
    // At 75 the lights are going off and at 200 they are going on. A lamp already in the state it
    // is heading for needs no draw, and the shared game stream must not move.
    EXPECT_EQ(at(75, 0), 0);
    EXPECT_EQ(at(200, 255), 255);
    EXPECT_EQ(RandomStates().state[RandomStream::Game], before);
    int off = 0;
    for (int i = 0; i < 1000; ++i)
        off += at(75, 255) == 0;
    // About 100 changes are expected with a spread of some 9.5, so both bounds lie more than five
    // deviations away.
    EXPECT_GT(off, 50);
    EXPECT_LT(off, 150); // about one call in ten
    GameRecord().tickCount = 0;
    lamp->Release();
}

TEST_F(PassiveTest, SavedFormRoundTrips)
{
    Rock().numbers[PassiveValue::Flags] = int32_t(PassiveFlag::CornerPiece);
    CPassive* rock = Make();
    // Heading 70 lies in quarter 70 >> 6 = 1, the piece state expected back after loading.
    rock->SetCellPosition(9, 9, 0, 70, 0);
    GameRecord().tickCount = 5;
    rock->HitNoSource(rock->GetPosition(), -1, 1, 0, 1);
    // The clock is reset before saving, so a last hit tick of 5 can come only from the saved
    // bytes.
    GameRecord().tickCount = 0;
    const std::vector<uint8_t> first = objecttest::SaveObject(rock);
    CRefPersistent* loaded = objecttest::LoadObject(first);
    ASSERT_NE(loaded, nullptr);
    auto* again = dynamic_cast<CPassive*>(loaded);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetPieceState(), 1);
    EXPECT_EQ(again->GetLastHitTick(), 5u);
    EXPECT_EQ(again->GetObjectId(), -1);
    // Saving the loaded object must reproduce the bytes, which also covers fields that have no
    // check of their own here.
    EXPECT_EQ(objecttest::SaveObject(again), first);
    loaded->Release();
    rock->Release();
}

} // namespace
