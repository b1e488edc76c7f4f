// Pieces on the tile grid: joinable pieces choosing and changing their variant, line and track
// pieces stamping the surface, corner and edge pieces closing their connection and giving way to
// buildings, and bridges: choosing pieces, stamping, joining, opening their edges, banks and the
// fall of the deck.
#include "objects_passive/pieces/pieces.h"

#include "core/containers/ref_object.h"
#include "objects/active/active_services.h"
#include "objects_passive/passive.h"
#include "world/services/object_world_service.h"
#include "world/tiles/heading.h"
#include "world/world_list.h"
#include "tests/objects/object_fakes.h"
#include "tests/world/world_fixture.h"

namespace tile_grid_joins_test {

using objtest::FakeMesh;
using objtest::FakeRecord;

// Piece tables are spaced 0x10000 apart so that the low 16 bits are free for the variant:
// kWallTable | 3 is variant 3 of the wall.
constexpr int32_t kWallTable = 0x20000;
constexpr int32_t kBridgeTable = 0x30000;
constexpr int32_t kOtherBridgeTable = 0x40000;
constexpr int32_t kWide = 0x50000;
constexpr int32_t kRoad = 0x60000;
constexpr int32_t kCorner = 0x70000;
constexpr int32_t kEdge = 0x80000;
constexpr int32_t kHall = 0x90000;
constexpr int32_t kTank = 0xA0000;
// Index of the number in a unit record that holds the movement class from bit 3 upward; unitOn
// writes it.
constexpr int kUnitMovementWord = 43;

// The world finds bridges by the passive flags of the pieces.
class CPieceServices : public IMapObjectServices {
public:
    // The class is tested before the cast, because the flags can be read only from a passive
    // object. Other objects answer 0 and so are no bridges.
    int BridgeBits(CMapObject& object) override
    {
        return IsKind(object.GetClassId(), ClassId::Passive)
                   ? int(static_cast<CPassive&>(object).PassiveFlags() & PassiveFlag::BridgeBits)
                   : 0;
    }
};

// A unit that keeps the damage it took.
class CDeckUnit : public CMapObject {
public:
    uint32_t GetClassId() const override { return ClassId::Unit; }
    // Adds the damage up instead of taking hit points away, so a test can read exactly what the
    // fall of a deck dealt, including zero.
    int HitNoSource(const SMapPosition&, int, int damage, int, uint32_t) override
    {
        taken += damage;
        return 1;
    }
    int IsInMotion() override { return moving ? 1 : 0; }
    int taken = 0;
    bool moving = false;
};

// Owns the world, the fake templates and the objects that tests make. The helpers choose a variant
// first and then place it, so tests build walls and bridges from pieces that fit their neighbours.
class PiecesTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        WorldServices().objects = &pieceServices;
        ProgramContext().Bind<CObjectWorld>(&service);
        ProgramContext().Bind<CActiveWorld>(&active);
        services.AddMesh("piece").height = 40;
        FakeMesh& wide = services.AddMesh("wide");
        // 0xCC00 sets columns 0 and 1 of rows 0 and 1. The same word goes into each quarter, so
        // turning the object does not change the tiles it covers.
        for (uint32_t& word : wide.footprints)
            word = 0xCC00; // 2 x 2, anchor on the top left
        FakeMesh& hall = services.AddMesh("hall");
        for (uint32_t& word : hall.footprints)
            word = 0xCC00;
        // Variants 0 to 5 exist for walls and 0 to 6 for both bridge tables. A variant needs its
        // own record before a piece can change to it.
        for (int v = 0; v < 6; ++v)
            Piece(kWallTable | v, "wall" + std::to_string(v), PassiveFlag::Joinable);
        for (int v = 0; v < 7; ++v) {
            Piece(kBridgeTable | v, "span" + std::to_string(v), PassiveFlag::BridgePiece);
            Piece(kOtherBridgeTable | v, "deck" + std::to_string(v), PassiveFlag::DeckOnTop);
        }
        // Piece gives its records the small mesh; replacing the second text switches this one to
        // the 2 x 2 mesh.
        Piece(kWide, "ferry", PassiveFlag::WideBridge).texts[1] = "wide";
        Piece(kRoad, "road", 0x8 | PassiveFlag::TrackPiece | 0x800);
        Piece(kCorner, "post", PassiveFlag::CornerPiece | PassiveFlag::Unstamped);
        Piece(kEdge, "fence", PassiveFlag::EdgePiece | PassiveFlag::Unstamped);
        services.AddRecord(kHall, "hall", "hall", ClassId::Building);
        services.AddRecord(kTank, "tank", "piece", ClassId::Unit);
        world = new CWorld();
        ASSERT_EQ(world->NewLand(64, 64, 0, 0), 1);
        world->flags &= ~CWorld::kFlagSuspended; // terrain changes reach the terrain drawing
        SetWorldSlot(0, world);
    }
    void TearDown() override
    {
        // The references are given up while the world and the bound services still exist. Then the
        // slot is emptied before the world it points at is deleted.
        for (CGameObject* object : held)
            object->Release();
        SetWorldSlot(0, nullptr);
        delete world;
        ProgramContext().Bind<CActiveWorld>(nullptr);
        ProgramContext().Bind<CObjectWorld>(nullptr);
        WorldTest::TearDown();
    }
    FakeRecord& Piece(int32_t ref, const std::string& name, uint32_t flags)
    {
        FakeRecord& record = services.AddRecord(ref, name, "piece", ClassId::Passive);
        record.numbers[PassiveValue::Flags] = int32_t(flags);
        return record;
    }
    // The fixture keeps the reference in held and releases it in TearDown, so tests must not
    // release the piece themselves, even after taking it off the map.
    CPassive* Make(int32_t ref)
    {
        auto* piece = new CPassive;
        EXPECT_EQ(piece->InitFromTemplate(ref), 1);
        held.push_back(piece);
        return piece;
    }
    // Chooses the variant from the pieces already standing, with -1, -1 for no previous piece of
    // the line, and then places it. Placing also lets the neighbours choose again, so the order of
    // calls shapes the result.
    CPassive* Wall(int x, int y)
    {
        int variant = 0, heading = 0;
        GetJoinVariant(kWallTable, x, y, 0, -1, -1, &variant, &heading);
        CPassive* wall = Make(kWallTable | variant);
        wall->SetCellPosition(x, y, 0, heading, 1);
        return wall;
    }
    // Treats the piece as a bridge list of one tile, so its joins come from standing pieces alone.
    // The state is the build direction, with -1 for none, and goes to both the choice and the
    // placement.
    CPassive* Bridge(int32_t table, int x, int y, int z, int state = -1)
    {
        const SBridgeTile tile{uint16_t(x), uint16_t(y), 1};
        int variant = 0, heading = 0;
        ChooseBridgePiece(&tile, 1, 0, state, z, table, &variant, &heading);
        CPassive* piece = Make(table | variant);
        piece->PlaceBridge(x, y, heading, z, state);
        return piece;
    }
    // Returns a reference so that tests can change the tile word directly as well as read it.
    static uint32_t& Word(int x, int y) { return Planes().tileWord[TileIndex(x, y)]; }
    static uint16_t& Ground(int x, int y) { return Planes().groundHeight[TileIndex(x, y)]; }
    static void Water(int x, int y, int height) { Planes().waterHeight[TileIndex(x, y)] = uint16_t(height); }

    objtest::FakeServices services;
    CWorldObjectService service;
    CPieceServices pieceServices;
    CActiveWorld active;
    CWorld* world = nullptr;
    std::vector<CGameObject*> held;
};

TEST_F(PiecesTest, JoinVariantsFromNeighboursAndThePreviousPiece)
{
    int variant = -1, heading = -1;
    GetJoinVariant(kWallTable, 10, 10, 0, -1, -1, &variant, &heading);
    EXPECT_EQ(variant, 0) << "a lone piece";
    EXPECT_EQ(heading, 0);
    // The template decides first: the road is not joinable, so naming a previous piece at (10, 9)
    // changes nothing.
    GetJoinVariant(kRoad, 10, 10, 0, 10, 9, &variant, &heading);
    EXPECT_EQ(variant, 0) << "no joinable piece";
    EXPECT_EQ(heading, 0);

    Wall(10, 9);  // above
    Wall(11, 10); // right
    // Each neighbour adds a bit: above 1, right 2, below 4, left 8. Above and right give 1 + 2 =
    // 3.
    GetJoinVariant(kWallTable, 10, 10, 0, -1, -1, &variant, &heading);
    EXPECT_EQ(variant, 3) << "mask 3: a bend";
    EXPECT_EQ(heading, 128);
    // The variant falls back to 0 because both walls stand on layer 0 while the question is about
    // layer 1.
    GetJoinVariant(kWallTable, 10, 10, 1, -1, -1, &variant, &heading);
    EXPECT_EQ(variant, 0) << "pieces of another layer do not count";

    // The previous piece of the line adds its side: (9, 10) is on the left.
    GetJoinVariant(kWallTable, 10, 10, 0, 9, 10, &variant, &heading);
    EXPECT_EQ(variant, 4) << "mask 11: a T-junction";
    EXPECT_EQ(heading, 128);
}

TEST_F(PiecesTest, PlacedPiecesRejoinTheirNeighbours)
{
    // A line laid from left to right, then a branch down from its middle.
    CPassive* left = Wall(10, 10);
    CPassive* middle = Wall(11, 10);
    CPassive* right = Wall(12, 10);
    struct SExpect {
        CPassive* piece;
        int variant, heading;
    };
    // Checks template and heading together, since a piece that joins anew may keep its variant and
    // still have to turn.
    auto check = [](std::initializer_list<SExpect> expected) {
        for (const SExpect& e : expected) {
            EXPECT_EQ(e.piece->GetTemplateRef(), kWallTable | e.variant) << e.piece->GetPosition().TileX();
            EXPECT_EQ(e.piece->GetDirection().heading, e.heading) << e.piece->GetPosition().TileX();
        }
    };
    // The left end has a neighbour on its right, mask 2, and the right end one on its left, mask
    // 8: the same variant 1 with opposite headings. The middle has mask 2 + 8 = 10.
    check({{left, 1, 192}, {middle, 2, 64}, {right, 1, 64}});
    Wall(11, 11);
    // The branch below adds 4 to the middle, giving mask 14, a T-junction. The ends gained no
    // neighbour of their own and stay as they were.
    check({{left, 1, 192}, {middle, 4, 0}, {right, 1, 64}});

    // A variant record that is missing leaves the piece's variant as it was.
    services.records.erase(kWallTable | 5);
    // A fourth neighbour makes the middle's mask 15. The record just erased is the one it would
    // need, so it keeps variant 4.
    Wall(11, 9);
    EXPECT_EQ(middle->GetTemplateRef(), kWallTable | 4);
}

TEST_F(PiecesTest, LineAndTrackPiecesStampTheSurfaceAtTheirHeight)
{
    Ground(20, 20) = 300;
    Water(20, 20, 1000);
    CPassive* road = Make(kRoad);
    // The last argument 0 leaves the map untouched, so the stamps checked below come from the
    // explicit StampLayerField call, made after the height is set.
    road->SetCellPosition(20, 20, 0, 0, 0);
    road->SetHeight(1500);
    road->StampLayerField(4, -1, -1, -1, -1);
    EXPECT_EQ(TileWord::Occupant(Word(20, 20), 0), 4u);
    EXPECT_EQ(Planes().topHeight[0][TileIndex(20, 20)], 1500);
    // The class is measured from the water surface, since it lies above the ground: 1500 - 1000 =
    // 500, not 1500 - 300.
    EXPECT_EQ(GetHeightClass(20, 20), HeightClassFor(500));
    EXPECT_TRUE(Planes().tileFlags[TileIndex(20, 20)] & TileBlockedFlag(0)) << "rail marker";
    ASSERT_FALSE(terrain.changes.empty());
    // The reported change is wider than the stamped tile (20, 20), because it takes in the tiles
    // around it.
    EXPECT_EQ(terrain.changes.back().rect, (STileRect{19, 19, 22, 22}));

    // Stamping 0 takes the piece back out: the occupant, the top height, the height class and the
    // rail marker all have to return.
    road->StampLayerField(0, -1, -1, -1, -1);
    EXPECT_EQ(TileWord::Occupant(Word(20, 20), 0), 0u);
    EXPECT_EQ(Planes().topHeight[0][TileIndex(20, 20)], 300) << "back to the ground";
    EXPECT_EQ(GetHeightClass(20, 20), 0);
    EXPECT_FALSE(Planes().tileFlags[TileIndex(20, 20)] & TileBlockedFlag(0));

    // The track line's placement keeps the orientation and height it is given.
    CPassive* track = Make(kRoad);
    track->PlaceRailroad(25, 26, 0, 1700, 64, 10, 250);
    EXPECT_EQ(track->GetPosition().z, 1700);
    EXPECT_EQ(track->GetDirection(), (SDirection{64, 10, 250}));
    // PlaceRailroad stamps the surface itself; no separate call is needed as it was for the road
    // above.
    EXPECT_EQ(Planes().topHeight[0][TileIndex(25, 26)], 1700);
}

TEST_F(PiecesTest, CornerAndEdgePiecesCloseTheirConnectionAndGiveWayToBuildings)
{
    // A tile word holds the connections toward the row above and the left: b4 up, b5 left, b6
    // up-left, b7 up-right. The right side of a tile is therefore b5 of its right neighbour, and
    // the lower side is b4 of the tile below.
    constexpr uint32_t b4 = 0x10, b5 = 0x20, b6 = 0x40, b7 = 0x80;
    struct SClosed {
        int dx, dy;
        uint32_t bit;
    };
    struct SCase {
        int32_t ref;
        int state;
        std::vector<SClosed> closed;
    };
    // Corner states run clockwise from the top left and edge states clockwise from the top. A
    // corner cuts both diagonals that cross it, and these belong to two different tiles; an edge
    // cuts a single connection.
    const SCase cases[] = {
        {kCorner, 0, {{0, 0, b6}, {-1, 0, b7}}},
        {kCorner, 1, {{0, 0, b7}, {1, 0, b6}}},
        {kCorner, 2, {{1, 1, b6}, {0, 1, b7}}},
        {kCorner, 3, {{-1, 1, b7}, {0, 1, b6}}},
        {kEdge, 0, {{0, 0, b4}}},
        {kEdge, 1, {{1, 0, b5}}},
        {kEdge, 2, {{0, 1, b4}}},
        {kEdge, 3, {{0, 0, b5}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.ref << " state " << c.state);
        // Opens all connections on the 3 x 3 tiles first, so that each bit the piece closes stands
        // out, and so does one it closes by mistake.
        for (int y = 9; y <= 11; ++y)
            for (int x = 9; x <= 11; ++x)
                Word(x, y) |= TileWord::kJoins;
        CPassive* piece = Make(c.ref);
        piece->PlaceWithState(10, 10, 0, 0, c.state);
        piece->CloseFootprintEdges();
        for (int y = 9; y <= 11; ++y)
            for (int x = 9; x <= 11; ++x) {
                // Starts from fully open and removes just the listed bits, so the check covers
                // untouched tiles too.
                uint32_t expected = TileWord::kJoins;
                for (const SClosed& closed : c.closed)
                    if (x == 10 + closed.dx && y == 10 + closed.dy)
                        expected &= ~closed.bit;
                EXPECT_EQ(Word(x, y) & TileWord::kJoins, expected) << x << "," << y;
            }
        // Takes the piece off the map before the next case reuses the same tile; the reference
        // itself stays in held.
        piece->OnStage(0);
    }

    // A 2 x 2 building anchored on its top left tile.
    CPassive* corner = Make(kCorner);
    corner->PlaceWithState(10, 10, 0, 0, 2); // the corner shared with (11, 11)
    // This edge lies between (20, 20) and (21, 20), so a building takes its place when it covers
    // those two tiles, or one of them if the last argument is 1.
    CPassive* edge = Make(kEdge);
    edge->PlaceWithState(20, 20, 0, 0, 1); // the edge toward (21, 20)
    // The building is never placed. The displacement checks take the tile, layer and heading as
    // arguments, which lets them ask about a position before anything is built there.
    auto* hall = new CMapObject;
    ASSERT_EQ(hall->InitFromTemplate(kHall), 1);
    held.push_back(hall);
    EXPECT_TRUE(corner->IsCornerDisplacedBy(*hall, 10, 10, 0, 0, 0)) << "covers all four tiles";
    // Anchored at (11, 10) the building covers columns 11 and 12, so it has just two of the four
    // tiles around the corner. That is enough only when the last argument is 1.
    EXPECT_FALSE(corner->IsCornerDisplacedBy(*hall, 11, 10, 0, 0, 0));
    EXPECT_TRUE(corner->IsCornerDisplacedBy(*hall, 11, 10, 0, 0, 1)) << "covers two of them";
    EXPECT_FALSE(corner->IsCornerDisplacedBy(*hall, 12, 12, 0, 0, 1));
    EXPECT_FALSE(corner->IsCornerDisplacedBy(*hall, 10, 10, 1, 0, 1)) << "another layer";
    EXPECT_TRUE(edge->IsEdgeDisplacedBy(*hall, 20, 19, 0, 0, 0));
    // From (21, 19) the building covers (21, 20) but not (20, 20), one side of the edge.
    EXPECT_FALSE(edge->IsEdgeDisplacedBy(*hall, 21, 19, 0, 0, 0));
    EXPECT_TRUE(edge->IsEdgeDisplacedBy(*hall, 21, 19, 0, 0, 1));
    // State -1 means that no quarter has been chosen. The position used next covers both sides of
    // the edge, so the missing state alone makes the answer false.
    edge->SetPieceState(-1);
    EXPECT_FALSE(edge->IsEdgeDisplacedBy(*hall, 20, 19, 0, 0, 1)) << "no quarter, nothing to displace";
}

TEST_F(PiecesTest, ChoosingBridgePieces)
{
    // A straight north-south bridge; the third word 0 of an entry ends the neighbourhood there.
    const SBridgeTile line[] = {{10, 8, 1}, {10, 9, 1}, {10, 10, 1}, {10, 11, 1}, {10, 12, 1}};
    struct SCase {
        int index, direction;
        int variant, heading;
    };
    // The middle entry has neighbours above and below, mask 1 + 4 = 5, and is variant 1. Given
    // build direction 1, the same entry becomes the end piece, variant 0, turned to 128.
    for (const SCase c : {SCase{2, -1, 1, 0}, {2, 1, 0, 128}, {0, -1, 0, 0}, {4, 1, 0, 128}}) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.direction);
        int variant = -1, heading = -1;
        ChooseBridgePiece(line, 5, c.index, c.direction, 100, kBridgeTable, &variant, &heading);
        EXPECT_EQ(variant, c.variant);
        EXPECT_EQ(heading, c.heading);
    }
    const SBridgeTile cut[] = {{10, 9, 1}, {10, 10, 0}, {10, 11, 1}, {10, 12, 1}};
    int variant = -1, heading = -1;
    // Asks for the entry at (10, 11). Had the entry above it counted along with the one below,
    // mask 5 would have given variant 1 as in the straight line.
    ChooseBridgePiece(cut, 4, 2, -1, 100, kBridgeTable, &variant, &heading);
    EXPECT_EQ(variant, 0) << "the scan stopped before the entry below";
    EXPECT_EQ(heading, 0);

    // Standing pieces join by table and height; those with the deck on top join each other.
    Bridge(kBridgeTable, 20, 19, 100);
    Bridge(kBridgeTable, 21, 20, 120);
    Bridge(kOtherBridgeTable, 30, 29, 100);
    const SBridgeTile alone[] = {{20, 20, 1}};
    // The list holds no neighbour, so the mask comes from standing pieces: the one above at height
    // 100 and the one on the right at height 120. Asking at height 100 finds only the first, at
    // 120 only the second.
    ChooseBridgePiece(alone, 1, 0, -1, 100, kBridgeTable, &variant, &heading);
    EXPECT_EQ(variant, 0) << "mask 1";
    EXPECT_EQ(heading, 128);
    ChooseBridgePiece(alone, 1, 0, -1, 120, kBridgeTable, &variant, &heading);
    EXPECT_EQ(heading, 192) << "mask 2: only the piece at the same height";
    ChooseBridgePiece(alone, 1, 0, -1, 100, kOtherBridgeTable, &variant, &heading);
    EXPECT_EQ(heading, 0) << "a deck on top joins only decks on top: mask 0";
    const SBridgeTile other[] = {{30, 30, 1}};
    // A third table with a single record. It shares no table with the deck standing at (30, 29),
    // so the join found next rests on the flag and the equal height.
    Piece(0xB0000, "raft", PassiveFlag::DeckOnTop);
    ChooseBridgePiece(other, 1, 0, -1, 100, 0xB0000, &variant, &heading);
    EXPECT_EQ(heading, 128) << "decks on top join across tables";
}

TEST_F(PiecesTest, PlacedBridgesStampJoinAndOpenTheirEdges)
{
    services.meshes["piece"]->height = 40;
    CPassive* north = Bridge(kOtherBridgeTable, 10, 10, 300, 0);
    EXPECT_EQ(Word(10, 10) & TileWord::kClassMask, TileWord::kClassBridge);
    // A piece with the deck on top is walked on at its position plus the mesh height: 300 + 40 =
    // 340.
    EXPECT_EQ(Planes().topHeight[0][TileIndex(10, 10)], 340) << "the deck on top of the mesh";
    EXPECT_EQ(TileWord::Occupant(Word(10, 10), 0), 0u) << "the layer field is not touched";

    CPassive* south = Bridge(kOtherBridgeTable, 10, 11, 300);
    // The first piece was told of its new neighbour below: 4 | 1 = 5 with direction 0.
    EXPECT_EQ(north->GetTemplateRef(), kOtherBridgeTable | 0);
    EXPECT_EQ(north->GetDirection().heading, 0);
    // With the build direction gone, the first piece no longer counts an open end of its own.
    north->SetPieceState(-1);
    Bridge(kOtherBridgeTable, 10, 12, 300);
    // The second piece was laid as an end and becomes the middle piece once (10, 12) gives it a
    // neighbour below.
    EXPECT_EQ(south->GetTemplateRef(), kOtherBridgeTable | 1) << "mask 5 without direction: the middle piece";

    // Closes both tiles first, so a connection found open afterwards was opened by the call and
    // not left over from the new land.
    Word(10, 10) &= ~TileWord::kJoins;
    Word(10, 11) &= ~TileWord::kJoins;
    south->CloseFootprintEdges();
    EXPECT_TRUE(Word(10, 11) & TileWord::kJoinUp) << "open toward the piece above";
    EXPECT_FALSE(Word(10, 11) & TileWord::kJoinLeft);
    EXPECT_FALSE(Word(10, 11) & TileWord::kJoinUpLeft);

    // The ramp end opens toward its build direction when the bank lies within 39 of the deck.
    struct SRamp {
        int bank;
        bool open;
    };
    // The deck is at 340, so banks at 301 and 379 are still joined while 300 and 380 are not: a
    // difference of 39 passes and 40 fails.
    for (const SRamp r : {SRamp{340 - 39, true}, {340 - 40, false}, {340 + 39, true}, {340 + 40, false}}) {
        SCOPED_TRACE(r.bank);
        CPassive* ramp = Bridge(kOtherBridgeTable, 40, 40, 300, 0);
        // Ground heights belong to tile corners. The top side of tile (40, 40) runs between points
        // (40, 40) and (41, 40), so both have to be set.
        Ground(40, 40) = uint16_t(r.bank);
        Ground(41, 40) = uint16_t(r.bank);
        Word(40, 40) &= ~TileWord::kJoins;
        ramp->CloseFootprintEdges();
        EXPECT_EQ((Word(40, 40) & TileWord::kJoinUp) != 0, r.open);
        // Clears the tile so that the next ramp is not placed over this one.
        ramp->OnStage(0);
    }
}

TEST_F(PiecesTest, PlacedBridgePiecesAndNoOtherPiecesAreUnderThePointer)
{
    EXPECT_EQ(Bridge(kBridgeTable, 10, 10, 300)->IsSelectable(), 1) << "a bridge piece";
    EXPECT_EQ(Bridge(kOtherBridgeTable, 20, 10, 300)->IsSelectable(), 1) << "a deck on top";
    // Shows that two things are needed: a bridge flag in the template and a place on the map. The
    // same object is asked before placement, on the map and after leaving it.
    CPassive* ferry = Make(kWide);
    EXPECT_EQ(ferry->IsSelectable(), 0) << "not placed yet";
    ferry->PlaceBridge(30, 10, 0, 300, -1);
    EXPECT_EQ(ferry->IsSelectable(), 1) << "a wide bridge";
    ferry->OnStage(0);
    EXPECT_EQ(ferry->IsSelectable(), 0) << "taken off the map";
    EXPECT_EQ(Wall(40, 10)->IsSelectable(), 0) << "a wall";
    CPassive* road = Make(kRoad);
    road->SetCellPosition(40, 20, 0, 0, 1);
    EXPECT_EQ(road->IsSelectable(), 0) << "a road";
}

TEST_F(PiecesTest, WideBridgesOpenAlongTheirAxisOnly)
{
    // The ground is level with the deck and all connections start open, so on the west and east
    // sides the piece has to close what was open.
    for (int y = 18; y <= 23; ++y)
        for (int x = 18; x <= 23; ++x) {
            Ground(x, y) = 500;
            Word(x, y) |= TileWord::kJoins;
        }
    CPassive* ferry = Make(kWide);
    ferry->PlaceBridge(20, 20, 0, 500, -1);
    ferry->CloseFootprintEdges();
    // The deck covers (20, 20) to (21, 21). A tile stores its upper and left connections, so the
    // south edge is found in row 22 and the east edge in column 22.
    EXPECT_TRUE(Word(20, 20) & TileWord::kJoinUp) << "north edge to ground at the deck's height";
    EXPECT_TRUE(Word(21, 22) & TileWord::kJoinUp) << "south edge";
    EXPECT_FALSE(Word(20, 20) & TileWord::kJoinLeft) << "west edge";
    EXPECT_FALSE(Word(22, 21) & TileWord::kJoinLeft) << "east edge";
    EXPECT_TRUE(Word(21, 20) & TileWord::kJoinLeft) << "inside the deck";
    EXPECT_TRUE(Word(21, 21) & TileWord::kJoinUpLeft) << "inner diagonal";
    EXPECT_EQ(ferry->WideBridgeEdgeOpen(1, 21, 20, 0), false);
    EXPECT_EQ(ferry->WideBridgeEdgeOpen(0, 20, 20, 0), true);
    // Point (21, 20) is the right end of the top side of tile (20, 20). Raising this one end is
    // enough to close the edge, though the other end is still level.
    Ground(21, 20) = 520;
    EXPECT_EQ(ferry->WideBridgeEdgeOpen(0, 20, 20, 0), false) << "an edge point 20 above the deck";
}

TEST_F(PiecesTest, RemovedBridgesLeaveGroundOrWaterAndHitTheUnitsOnTheDeck)
{
    Water(10, 10, 400);
    Ground(10, 10) = 300; // the water lies above the ground: class 8 after removal
    // Here the ground lies above the water, so the tile is dry; with the tile at x = 10 this gives
    // one bridge over water and one over land.
    Water(12, 10, 200);
    Ground(12, 10) = 300;
    CPassive* high = Bridge(kBridgeTable, 10, 10, 600);
    CPassive* low = Bridge(kBridgeTable, 12, 10, 600);

    FakeRecord& tank = services.records[kTank];
    // Puts a unit on a tile with the given movement class. The class goes into the shared tank
    // record, so it has to be written before InitFromTemplate. The occupant 1 is stamped by hand,
    // which marks the tile as held by a unit.
    auto unitOn = [&](int x, int y, int movementClass, int heading = 0) {
        tank.numbers[kUnitMovementWord] = movementClass << 3;
        auto* unit = new CDeckUnit;
        EXPECT_EQ(unit->InitFromTemplate(kTank), 1);
        unit->SetCellPosition(x, y, 0, heading, 1);
        Word(x, y) = TileWord::WithOccupant(Word(x, y), 0, 1);
        held.push_back(unit);
        return unit;
    };
    CDeckUnit* floater = unitOn(10, 10, 1);
    CDeckUnit* walker = unitOn(12, 10, 1);

    high->OnStage(0);
    EXPECT_EQ(Word(10, 10) & TileWord::kClassMask, TileWord::kClassShallow);
    // Although the tile is now water, its top height returns to the ground at 300 and not to the
    // water surface at 400.
    EXPECT_EQ(Planes().topHeight[0][TileIndex(10, 10)], 300);
    EXPECT_EQ(floater->taken, 0) << "a unit that floats rides out the fall over water";
    low->OnStage(0);
    EXPECT_EQ(Word(12, 10) & TileWord::kClassMask, TileWord::kClassFree);
    // This unit has the same movement class as the one that was spared, so the dry tile alone
    // makes the difference.
    EXPECT_EQ(walker->taken, 32767) << "over dry ground every unit falls";

    CPassive* again = Bridge(kBridgeTable, 14, 10, 600);
    // Movement class 0 on a tile with no water set: the unit takes the full damage as well.
    CDeckUnit* tankOnDeck = unitOn(14, 10, 0);
    again->OnStage(0);
    EXPECT_EQ(tankOnDeck->taken, 32767);

    // Without a unit on the deck's tile, the unit next to it that is stepping onto it falls; one
    // that moves past or stands still does not.
    CPassive* span = Bridge(kBridgeTable, 20, 10, 600);
    // The tile is marked as occupied but no unit is listed on it, which is the state that makes
    // the removal look at the neighbouring tiles.
    Word(20, 10) = TileWord::WithOccupant(Word(20, 10), 0, 1); // a unit steps onto the deck
    struct SNear {
        int x, y, heading;
        bool moving;
        int taken;
    };
    // A neighbour falls when it is in motion and its next tile is the deck. From (20, 9) a step of
    // (1, 0) leads to (21, 9), past the deck; from (21, 11) a step of (-1, -1) leads to (20, 10).
    const SNear near[] = {
        {20, 9, AngleOf(1, 0), true, 0},        // moving past the deck
        {21, 10, AngleOf(-1, 0), false, 0},     // facing the deck, standing
        {21, 11, AngleOf(-1, -1), true, 32767}, // moving onto the deck
    };
    std::vector<CDeckUnit*> units;
    for (const SNear& n : near) {
        CDeckUnit* unit = unitOn(n.x, n.y, 0, n.heading);
        unit->moving = n.moving;
        units.push_back(unit);
    }
    span->OnStage(0);
    for (size_t i = 0; i < units.size(); ++i)
        EXPECT_EQ(units[i]->taken, near[i].taken) << near[i].x << "," << near[i].y;
}

TEST_F(PiecesTest, LoweringTheBanks)
{
    // Direction 1 lowers the two points of the tile's top side that lie above z - 10.
    Ground(10, 10) = 95;
    Ground(11, 10) = 90;
    Ground(10, 11) = 200;
    Ground(11, 11) = 200;
    // The piece is not on the map; LowerBanks works on the tile and height it is given.
    CPassive* piece = Make(kBridgeTable);
    piece->LowerBanks(10, 10, 100, 1);
    // The limit is 100 - 10 = 90. The point at 95 lies above it and drops to 100 - 20 = 80, while
    // the one at exactly 90 is left alone.
    EXPECT_EQ(Ground(10, 10), 80);
    EXPECT_EQ(Ground(11, 10), 90);
    EXPECT_EQ(Ground(10, 11), 200);
    // Direction -1 lowers the lower side of the tile as well. The point at 90 is still not above
    // the limit and stays.
    piece->LowerBanks(10, 10, 100, -1);
    EXPECT_EQ(Ground(10, 11), 80);
    EXPECT_EQ(Ground(11, 11), 80);
    EXPECT_EQ(Ground(11, 10), 90);
}

TEST_F(PiecesTest, PiecesWriteTheirOwnLevelLines)
{
    std::string text;
    CPassive* span = Bridge(kBridgeTable, 20, 21, 1234, 2);
    // The two numbers are an origin taken off the tile, so (20, 21) is written as 4, 5. Heading,
    // height and build direction follow.
    EXPECT_EQ(span->WriteMissionLine(16, 16, &text), 1);
    EXPECT_EQ(text, "bridge span" + std::to_string(span->GetTemplateRef() & 0xFFFF) + " 4, 5, " +
                        std::to_string(span->GetDirection().heading) + ", 1234, 2");
    CPassive* post = Make(kCorner);
    // No state is given, so heading 200 chooses it: 200 >> 6 = 3, the last number of the line.
    // Writing the state keeps the chosen corner in the level text.
    post->PlaceWithState(20, 21, 1, 200, -1);
    EXPECT_EQ(post->WriteMissionLine(0, 0, &text), 1);
    EXPECT_EQ(text, "CornerOrEdge post 20, 21, 1, 200, 3");
    CPassive* track = Make(kRoad);
    track->PlaceRailroad(25, 26, 0, 1700, 64, 10, 250);
    EXPECT_EQ(track->WriteMissionLine(0, 0, &text), 1);
    // The line puts the heading before the height, the reverse of the argument order of
    // PlaceRailroad.
    EXPECT_EQ(text, "railroad road 25, 26, 0, 64, 1700, 10, 250");

    Piece(0xC0000, "rock", 0);
    CPassive* rock = Make(0xC0000);
    // A piece with no line of its own returns 0 and must leave the caller's text as it was, so the
    // old content is checked as well as the result.
    text = "kept";
    EXPECT_EQ(rock->WriteMissionLine(0, 0, &text), 0);
    EXPECT_EQ(text, "kept");
}

} // namespace tile_grid_joins_test
