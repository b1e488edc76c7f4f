// The placement cursor on a world of 64 x 64 tiles whose cells the local player sees, with game
// answers the test sets (a fake of the building and world questions): the tile marks and their
// clipping, the power discs, the footprint over the overlays, the cache of the placement test, the
// layer rule, clicks and rotation, lines with their terrain rules and the start of tunnel lines at
// the edge of the grid.
#include "interface/placement/placement_cursor.h"
#include "interface/placement/placement_host.h"
#include "interface/placement/placement_objects.h"
#include "interface/placement/tile_marks.h"
#include "objects/game_object.h"
#include "objects/sight/fog_planes.h"
#include "players/world/world_player.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The local player's bit in a fog cell. A set bit means the cell is hidden from that player, so
// the value ~kLocalBit hides it from everyone else.
constexpr uint16_t kLocalBit = 0x2;

// Answers from public fields that a test may change between two calls. Both building tests return
// result and count in tests, so a test can tell a fresh answer from a cached one, whichever of the
// two the cursor asks.
class CFakeObjects : public IPlacementObjects {
public:
    int32_t result = 1;            // what the building tests answer
    int32_t tests = 0;             // how many building tests ran
    // Each hex digit from the top is a row, with its highest bit as column 0: C is binary 1100,
    // which sets columns 0 and 1.
    uint32_t footprint = 0xCC00;   // a 2 x 2 footprint word: rows 0-1, columns 0-1, anchor (0, 0)
    bool pendingOverlap = false;
    int32_t digStart = 1;
    std::vector<SPowerDisc> discs;

    // A negative reference yields no object, which is how a test gets a placement without a
    // preview.
    CGameObject* CreatePreview(int32_t templateRef, CWorldPlayer*) override
    {
        return templateRef >= 0 ? new CGameObject : nullptr;
    }
    int32_t UnitBuildingTemplate(CGameObject*) override { return 7; }
    void GetFootprint(CGameObject*, int32_t, int32_t, int32_t rotation, SPlacementFootprint* out) override
    {
        *out = {};
        // Stores the rotation it was asked with, so a test can read from the cursor's footprint
        // record which rotation was used last.
        out->words[0] = rotation;
    }
    void SetOwner(CGameObject*, CWorldPlayer*) override {}
    bool IsExtension(CGameObject*) override { return false; }
    int32_t CheckExtension(CGameObject*, const STilePosition&) override { return 0; }
    bool IsOrderedWithoutBuilder(CGameObject*) override { return true; }
    int32_t CheckWithBuilder(CGameObject*, const STilePosition&, int32_t, const STilePosition&) override
    {
        ++tests;
        return result;
    }
    int32_t CanPlaceAt(CGameObject*, const STilePosition&, int32_t) override
    {
        ++tests;
        return result;
    }
    // Shares result with the building tests but is not counted in tests.
    int32_t IsTilePassable(CGameObject*, CGameObject*, const STilePosition&) override { return result; }
    bool OverlapsPendingBuilding(CWorldPlayer*, int32_t, int32_t, int32_t, const SPlacementFootprint&) override
    {
        return pendingOverlap;
    }
    uint32_t FootprintWord(CGameObject*, int32_t) override { return footprint; }
    int32_t BuildingKind(CGameObject*) override { return 0; }
    CGameObject* GetOrCreatePart(CGameObject*) override { return nullptr; }
    void GetHookPosition(CGameObject*, int32_t x, int32_t y, int32_t r, int32_t* hx, int32_t* hy, int32_t* hr) override
    {
        *hx = x;
        *hy = y;
        *hr = r;
    }
    void GetMeshPointPair(CGameObject*, int32_t, int32_t, int32_t, int32_t out[4]) override
    {
        out[0] = out[1] = out[2] = out[3] = -1;
    }
    void GetFrontTiles(CGameObject*, const STilePosition&, int32_t, std::vector<STilePosition>&) override {}
    int32_t CheckNeighbourJoin(uint8_t, const STilePosition&, int32_t) override { return 0; }
    int32_t FillBridgeRow(uint8_t, const STilePosition&, const STilePosition&, int32_t, CPositionArray&) override
    {
        return 0;
    }
    int32_t CanStartDigging(const STilePosition&) override { return digStart; }
    int32_t FillTunnelLine(uint8_t, const STilePosition&, const STilePosition&, CPositionArray&) override { return 0; }
    bool ShowsPowerNetwork(CWorldPlayer*) override { return true; }
    void CollectPowerDiscs(CWorldPlayer*, std::vector<SPowerDisc>& out) override { out = discs; }
    int32_t MineLayerValue(CGameObject*) override { return -1; }
    bool IsAloft(CGameObject*) override { return false; }
};

class CFakeHost : public IPlacementHost {
public:
    int viewLayer = 0;
    int ViewLayer() override { return viewLayer; }
};

class PlacementCursor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One copy takes both fog planes, which relies on plane 1 lying directly behind plane 0.
        // TearDown writes the two halves back separately.
        m_savedFog.assign(FogPlane(0), FogPlane(0) + 2 * kFogCellCount);
        // Every cell hidden from everyone but the local player.
        std::fill(FogPlane(0), FogPlane(0) + kFogCellCount, uint16_t(~kLocalBit));
        std::fill(FogPlane(1), FogPlane(1) + kFogCellCount, uint16_t(~kLocalBit));
        // Tile marks live in the upper bits of these words, so clearing them gives each test a
        // grid without marks, and plain grass everywhere.
        std::fill(std::begin(Planes().tileWord), std::end(Planes().tileWord), 0u);
        // The right and bottom edges are exclusive: tile 63 is the last one inside. The world
        // fills only a corner of the 256 x 256 grid, which leaves room to notice marks written
        // outside it.
        m_world.rect = STileRect{0, 0, 64, 64};
        m_world.margin = 2;
        m_worldPlayer.world = &m_world;
        m_worldPlayer.playerBit = kLocalBit;
        m_cursor.SetWorldPlayer(&m_worldPlayer);
    }
    void TearDown() override
    {
        m_cursor.SetWorldPlayer(nullptr);
        std::copy(m_savedFog.begin(), m_savedFog.begin() + kFogCellCount, FogPlane(0));
        std::copy(m_savedFog.begin() + kFogCellCount, m_savedFog.end(), FogPlane(1));
        // The words are zeroed last and not restored like the fog, so no mark a test leaves behind
        // reaches the next one.
        std::fill(std::begin(Planes().tileWord), std::end(Planes().tileWord), 0u);
    }
    static uint32_t Mark(int x, int y, int layer = 0) { return ReadTileMark(x, y, layer); }
    // Scans the whole grid and not just the world's 64 x 64 tiles, so a mark that lands outside
    // the world or wraps to the far side is counted too.
    static int CountMarks(uint32_t code, int layer = 0)
    {
        int n = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                n += Mark(x, y, layer) == code ? 1 : 0;
        return n;
    }
    // A fog cell covers 4 x 4 tiles, so hiding one tile hides its neighbours in the cell: Hide(16,
    // 10) uses cell column 4, row 2, and covers tiles 16 to 19 across and 8 to 11 down.
    void Hide(int x, int y, int layer = 0) { FogPlane(layer)[(y >> 2) * kFogGridSize + (x >> 2)] |= kLocalBit; }

    std::vector<uint16_t> m_savedFog;
    CWorld m_world;
    CWorldPlayer m_worldPlayer;
    CFakeObjects m_objects;
    CFakeHost m_host;
    // Declared after the host and the objects it points to, so it is destroyed before them.
    CPlacementCursor m_cursor{&m_host, &m_objects};
};

// --- tile marks ----------------------------------------------------------------------------------------

TEST_F(PlacementCursor, MarkWritesStayOnTheGridAndOnTheirOwnField)
{
    // Fills the low twenty bits and leaves the rest clear. The expected word then shows that the
    // layer 1 mark takes the top six bits and disturbs nothing below.
    Planes().tileWord[TileIndex(5, 5)] = 0x000FFFFF;
    WriteTileMark(5, 5, 1, 33);
    EXPECT_EQ(Planes().tileWord[TileIndex(5, 5)], (33u << 26) | 0x000FFFFFu) << "only the tunnel field changes";
    // 99 is binary 1100011; without its top bit, 35 remains.
    WriteTileMark(5, 5, 0, 99); // codes keep six bits
    EXPECT_EQ(Mark(5, 5, 0), 99u & 63u);
    // Tiles beside the grid and layers other than 0 and 1 (as a damaged order could name them)
    // are left alone, and reading them gives no mark.
    struct SCase {
        int x, y, layer;
    };
    for (const SCase c : {SCase{-1, 0, 0}, SCase{0, -1, 0}, SCase{256, 3, 0}, SCase{3, 256, 1}, SCase{4, 4, 2},
                          SCase{4, 4, -1}, SCase{65535, 65535, 0}}) {
        WriteTileMark(c.x, c.y, c.layer, 7);
        EXPECT_EQ(ReadTileMark(c.x, c.y, c.layer), 0u) << c.x << "," << c.y << " layer " << c.layer;
    }
    // Reading the bad coordinates back gives 0 even if the write went astray, so the whole grid is
    // searched for a 7 that landed on some other tile.
    EXPECT_EQ(CountMarks(7, 0) + CountMarks(7, 1), 0);
}

TEST_F(PlacementCursor, DiscsFollowTheDistanceRuleAndAreCutAtTheWorldEdge)
{
    // Against the rule itself, for centres inside, at the corner and at the edge of the world.
    struct SCase {
        int16_t x, y;
        int32_t radius;
    };
    // Radius 0 marks the centre alone. The disc at (0, 0) is cut on the left and top, the one at
    // (63, 10) on the right, and the one at (2, 61) on the left and bottom.
    for (const SCase c : {SCase{30, 30, 0}, SCase{30, 30, 5}, SCase{0, 0, 4}, SCase{63, 10, 6}, SCase{2, 61, 9}}) {
        std::fill(std::begin(Planes().tileWord), std::end(Planes().tileWord), 0u);
        m_cursor.MarkDisc(SPowerDisc{c.x, c.y, 0, 0, 0}, c.radius, MarkCode::PowerFirst);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const int dx = std::abs(x - c.x), dy = std::abs(y - c.y);
                // The longer leg plus half the shorter, rounded down: offsets 3 and 4 give 4 + 1 =
                // 5, inside radius 5, while 4 and 4 give 4 + 2 = 6, outside it.
                const int distance = dx < dy ? dy + dx / 2 : dx + dy / 2;
                const bool inside = x < 64 && y < 64 && distance <= c.radius;
                // An assertion that stops at the first wrong tile, since a wrong disc could
                // otherwise report thousands of the 65536 tiles.
                ASSERT_EQ(Mark(x, y), inside ? MarkCode::PowerFirst : 0u)
                    << "disc at " << c.x << "," << c.y << " r " << c.radius << ", tile " << x << "," << y;
            }
    }
}

TEST_F(PlacementCursor, PowerNetworkShowsTheLargerReachAsARing)
{
    // The last two numbers are the first and the second reach. Along the row of the first disc,
    // tile 24 is at distance 4, beyond 3 but within 5, and tile 26 is at distance 6, beyond both.
    m_objects.discs = {SPowerDisc{20, 20, 0, 3, 5}, SPowerDisc{40, 40, 0, 4, 4}};
    m_cursor.TogglePowerNetwork();
    EXPECT_EQ(Mark(20, 20), MarkCode::PowerFirst);
    EXPECT_EQ(Mark(24, 20), MarkCode::PowerSecond) << "between the first and the second reach";
    EXPECT_EQ(Mark(26, 20), 0u);
    EXPECT_EQ(Mark(44, 40), MarkCode::PowerFirst) << "equal reaches show only the first";
    EXPECT_EQ(Mark(45, 40), 0u);
    m_cursor.TogglePowerNetwork();
    EXPECT_EQ(CountMarks(MarkCode::PowerFirst) + CountMarks(MarkCode::PowerSecond), 0);
}

// --- the building placement --------------------------------------------------------------------------

TEST_F(PlacementCursor, AFootprintMovedOffADiscLeavesTheDiscWhole)
{
    m_objects.discs = {SPowerDisc{10, 10, 0, 4, 4}};
    m_cursor.TogglePowerNetwork();
    // Counted before any footprint is drawn, as the number the disc must come back to.
    const int discTiles = CountMarks(MarkCode::PowerFirst);
    m_cursor.StartTemplatePlacement(3, kLayerModeBoth);
    // The 2 x 2 footprint covers tiles 9 and 10 both ways, all of them inside the disc. The front
    // tile (9, 8) is inside as well, at distance 2, so footprint and front marks both hide disc
    // marks here.
    EXPECT_EQ(m_cursor.CheckPlacement(9, 9, 0, 0, -1), 1);
    EXPECT_EQ(Mark(9, 9), MarkCode::ForResult(1));
    EXPECT_EQ(Mark(10, 10), MarkCode::ForResult(1));
    EXPECT_EQ(Mark(9, 8), MarkCode::Front + 0) << "the front tile above the footprint's top row";
    // Moving away has to give the covered tiles their disc marks back; merely clearing them would
    // leave a hole and lower the count.
    m_cursor.CheckPlacement(40, 40, 0, 0, -1);
    EXPECT_EQ(CountMarks(MarkCode::PowerFirst), discTiles);
    EXPECT_EQ(Mark(40, 40), MarkCode::ForResult(1));
}

TEST_F(PlacementCursor, AFootprintAtTheWorldEdgeMarksOnlyItsInsideTiles)
{
    // Three rows of binary 1110 are three columns each, and bit 30 puts the anchor in column 1. At
    // tile x = 0 the columns fall on -1, 0 and 1, so two columns of three rows, 6 tiles, are left
    // inside.
    m_objects.footprint = 0xEEE0 | (1u << 30); // 3 x 3, anchored one column in
    m_cursor.StartTemplatePlacement(3, kLayerModeBoth);
    m_cursor.CheckPlacement(0, 30, 0, 1, -1);
    EXPECT_EQ(CountMarks(MarkCode::ForResult(1)), 6) << "the column left of the world is not marked";
    EXPECT_EQ(Mark(255, 30), 0u) << "and does not wrap";
    m_cursor.HideMarks();
    EXPECT_EQ(CountMarks(MarkCode::ForResult(1)), 0);
}

TEST_F(PlacementCursor, ARepeatedTestAtOneTileIsAnsweredFromTheCache)
{
    m_cursor.StartTemplatePlacement(3, kLayerModeBoth);
    m_objects.result = 2;
    // A fresh test that yields 2 is reported as 1, while the repeat below returns the stored 2.
    // Callers should therefore compare with zero and not with 1.
    EXPECT_EQ(m_cursor.CheckPlacement(12, 12, 0, 0, -1), 1);
    EXPECT_EQ(m_objects.tests, 1);
    // Only the fake's answer changes here; tile, layer and rotation stay the same, so the cursor
    // has no reason to ask again.
    m_objects.result = 0; // the world changed
    EXPECT_EQ(m_cursor.CheckPlacement(12, 12, 0, 0, -1), 2) << "the stored result itself";
    EXPECT_EQ(m_objects.tests, 1);
    // The fourth argument is the force flag: it goes past the stored answer, raises the count to 2
    // and redraws the marks with the new result.
    EXPECT_EQ(m_cursor.CheckPlacement(12, 12, 0, 1, -1), 0) << "force tests again";
    EXPECT_EQ(m_objects.tests, 2);
    EXPECT_EQ(Mark(12, 12), MarkCode::ForResult(0));
}

TEST_F(PlacementCursor, RefusalsLeaveNoMarkOrRefuseTheClick)
{
    // A layer the order does not allow.
    m_cursor.StartTemplatePlacement(3, kLayerModeSurface);
    EXPECT_EQ(m_cursor.CheckPlacement(12, 12, 1, 0, -1), 0);
    EXPECT_EQ(m_cursor.GetLastResult(), 0);
    // Neither the valid nor the refused mark may appear: a disallowed layer shows nothing, unlike
    // a building test that fails, which draws the mark for 0.
    EXPECT_EQ(CountMarks(MarkCode::ForResult(1), 1) + CountMarks(MarkCode::ForResult(0), 1), 0);
    // A hidden cell and a footprint over a pending building are not placeable.
    Hide(20, 20);
    EXPECT_EQ(m_cursor.CheckPlacement(20, 20, 0, 0, -1), 0);
    m_objects.pendingOverlap = true;
    EXPECT_EQ(m_cursor.CheckPlacement(30, 30, 0, 0, -1), 0);
    EXPECT_EQ(m_cursor.OnClick(30, 30, 0), 0) << "a click on a refused tile goes on";
    // The refused click keeps the preview, so the player can go on to another tile without
    // starting the order again.
    EXPECT_NE(m_cursor.GetPreview(), nullptr);
    m_objects.pendingOverlap = false;
    // Moves to a new tile, because an unforced repeat at (30, 30) could be answered from the cache
    // and miss the cleared overlap.
    EXPECT_EQ(m_cursor.CheckPlacement(31, 30, 0, 0, -1), 1);
    EXPECT_EQ(m_cursor.OnClick(31, 30, 0), 1);
    EXPECT_EQ(m_cursor.GetPreview(), nullptr);
    EXPECT_EQ(m_cursor.GetState(), ePlacementIdle);
    EXPECT_EQ(CountMarks(MarkCode::ForResult(1)), 0);
    // Without a preview every test answers 0.
    m_cursor.StartTemplatePlacement(-1, kLayerModeBoth);
    // Template -1 makes the fake return no preview, and the force flag rules out an answer left
    // over from the same tile.
    EXPECT_EQ(m_cursor.CheckPlacement(31, 30, 0, 1, -1), 0);
}

TEST_F(PlacementCursor, TheRotationTurnsOnlyABuildingAndOutlivesItsPlacement)
{
    EXPECT_EQ(m_cursor.RotatePreview(), 0) << "idle";
    m_cursor.StartLinePlacement(kLayerModeBoth, 31);
    EXPECT_EQ(m_cursor.RotatePreview(), 0) << "a line";
    m_cursor.HideMarks();
    m_cursor.StartTemplatePlacement(3, kLayerModeBoth);
    m_cursor.CheckPlacement(12, 12, 0, 0, -1);
    EXPECT_EQ(m_cursor.RotatePreview(), 1);
    EXPECT_EQ(m_cursor.RotatePreviewBack(), 1);
    EXPECT_EQ(m_cursor.RotatePreviewBack(), 1);
    // One turn forward and two back run 0, 1, 0, 3: the rotation wraps below zero to the last of
    // four.
    EXPECT_EQ(m_cursor.GetRotation(), 3);
    EXPECT_EQ(m_cursor.GetFootprintRecord().words[0], 3) << "the footprint follows the rotation";
    EXPECT_EQ(m_cursor.OnClick(12, 12, 0), 1);
    int32_t templateRef = 0, rotation = 0;
    STilePosition at;
    // The order is read after the click has already dropped the preview, so template, tile and
    // rotation must outlive it inside the cursor.
    m_cursor.TakeResult(&templateRef, &at, &rotation);
    EXPECT_EQ(templateRef, 3);
    EXPECT_EQ(at, (STilePosition{12, 12, 0}));
    EXPECT_EQ(rotation, 3);
    m_cursor.StartTemplatePlacement(3, kLayerModeBoth);
    EXPECT_EQ(m_cursor.GetRotation(), 3);
    m_cursor.HideMarks();
    // The building a unit's template names hands out rotation 0.
    CGameObject* unit = new CGameObject;
    m_cursor.StartUnitBuildingPlacement(unit, kLayerModeBoth);
    // Gives up the test's own reference right after the start, so the placement that follows
    // cannot lean on it.
    unit->Release();
    EXPECT_EQ(m_cursor.CheckPlacement(5, 5, 0, 0, -1), 1);
    EXPECT_EQ(m_cursor.OnClick(5, 5, 0), 1);
    m_cursor.TakeResult(&templateRef, &at, &rotation);
    EXPECT_EQ(templateRef, 7);
    // The cursor still held rotation 3 from the placement before, so this 0 shows that the kept
    // rotation is not passed on for a unit's building.
    EXPECT_EQ(rotation, 0);
}

// The controller reaches the cursor through its interface: the rotation shortcuts turn the
// preview, the overlay shortcuts switch the power discs and the tunnel overlay.
TEST_F(PlacementCursor, TheControllersShortcutsReachTheCursorThroughItsInterface)
{
    // Calls go through the base reference as the controller makes them, while the results are read
    // from the cursor itself.
    IPlacementCursor& seen = m_cursor;
    m_cursor.StartTemplatePlacement(3, kLayerModeBoth);
    m_cursor.CheckPlacement(12, 12, 0, 0, -1);
    EXPECT_EQ(seen.RotatePreview(), 1);
    EXPECT_EQ(seen.RotatePreviewBack(), 1);
    EXPECT_EQ(m_cursor.GetRotation(), 0);
    m_cursor.HideMarks();
    seen.TogglePowerNetwork();
    EXPECT_TRUE(m_cursor.IsPowerNetworkShown());
    seen.ToggleTunnelOverlay();
    EXPECT_TRUE(m_cursor.AreTunnelsShown());
    seen.ToggleTunnelOverlay();
    seen.TogglePowerNetwork();
    EXPECT_FALSE(m_cursor.AreTunnelsShown());
    EXPECT_FALSE(m_cursor.IsPowerNetworkShown());
}

// --- lines -----------------------------------------------------------------------------------------------

TEST_F(PlacementCursor, TheSecondEndIsWhereTheMouseWasLastTested)
{
    m_cursor.StartLinePlacement(kLayerModeSurface, 31);
    EXPECT_EQ(m_cursor.TracksMouse(), 0) << "the first end comes from the click";
    // The first click only fixes the start and returns 0; the second one completes the line and
    // returns 1.
    EXPECT_EQ(m_cursor.OnClick(10, 10, 0), 0);
    EXPECT_EQ(m_cursor.TracksMouse(), 1);
    EXPECT_EQ(m_cursor.CheckPlacement(14, 10, 0, 0, -1), 1);
    EXPECT_EQ(Mark(12, 10), MarkCode::WallValid);
    // Clicks on (20, 20) on purpose: the line still ends at (14, 10), the tile of the last
    // CheckPlacement, so a click without a test before it does not move the end.
    EXPECT_EQ(m_cursor.OnClick(20, 20, 0), 1);
    STilePosition a, b;
    m_cursor.GetLineEnds(&a, &b);
    EXPECT_EQ(a, (STilePosition{10, 10, 0}));
    EXPECT_EQ(b, (STilePosition{14, 10, 0}));
    EXPECT_EQ(CountMarks(MarkCode::WallValid), 0) << "the finished line's marks are gone";
}

TEST_F(PlacementCursor, ALineOverInvalidTilesIsShownButStillAnswersItsVisibleEnd)
{
    for (int x = 10; x <= 14; ++x)
        Planes().tileWord[TileIndex(x, 10)] = 8; // water
    // Hides tiles 16 to 19 of this row, so the ends at 17 and 18 below are hidden while 14 and 15
    // stay visible.
    Hide(16, 10);
    m_cursor.StartLinePlacement(kLayerModeSurface, 31);
    m_cursor.OnClick(10, 10, 0);
    EXPECT_EQ(m_cursor.CheckPlacement(17, 10, 0, 0, -1), 0) << "its end lies in a hidden cell";
    // All five tiles are water, yet the answer is 1: it depends on the end being visible, and the
    // terrain shows only in the marks.
    EXPECT_EQ(m_cursor.CheckPlacement(14, 10, 0, 0, -1), 1);
    EXPECT_EQ(CountMarks(MarkCode::WallInvalid), 5);
    // A line through a hidden cell: the tile is valid but shown as invalid.
    m_cursor.CheckPlacement(18, 10, 0, 0, -1);
    const CPositionArray& cells = m_cursor.GetCells();
    const auto hidden = std::find_if(cells.begin(), cells.end(), [](const SMapPosition& c) { return c.x == 16; });
    ASSERT_NE(hidden, cells.end());
    // The cell's z holds the terrain verdict, 1 for valid, separately from the mark. Reading
    // validity off the mark would give the wrong answer for a hidden tile.
    EXPECT_EQ(hidden->z, 1);
    EXPECT_EQ(Mark(16, 10), MarkCode::WallInvalid);
    EXPECT_EQ(Mark(15, 10), MarkCode::WallValid);
}

TEST_F(PlacementCursor, TheControllersLineModesStartTheirKinds)
{
    // Mode 4 a line, 5 a road (with its command) or, without a command as the level editor
    // starts them, 5 and 6 the tunnel lines.
    struct SCase {
        int32_t mode, command;
        uint8_t kind, state;
    };
    for (const SCase c : {SCase{4, 31, ePlacementLine, ePlacementLineFirst},
                          SCase{5, 32, ePlacementDiagonalLine, ePlacementLineFirst},
                          SCase{5, 0, ePlacementDiagonalTunnel, ePlacementDiagonalTunnelFirst},
                          SCase{6, 0, ePlacementTunnel, ePlacementTunnelFirst}}) {
        IPlacementCursor& cursor = m_cursor;
        // This form takes the controller's mode first and the command last; the two-argument form
        // used in the other tests starts with the layer mode.
        cursor.StartLinePlacement(c.mode, kLayerModeBoth, c.command);
        EXPECT_EQ(m_cursor.GetKind(), c.kind) << c.mode << " " << c.command;
        EXPECT_EQ(m_cursor.GetState(), c.state) << c.mode << " " << c.command;
        m_cursor.HideMarks();
    }
}

// Runs without the fixture because the rule is a static function that reads only the tile planes.
// It must therefore clear those planes itself, before and after.
TEST(PlacementTerrainRules, EachFlagSetJudgesTheTileClasses)
{
    std::fill(std::begin(Planes().tileWord), std::end(Planes().tileWord), 0u);
    // Each name is a column in row 0 with one property set. Column 0 and undug keep a zero word:
    // grass on the surface, solid rock on layer 1.
    const int bridge = 1, shore = 2, water = 3, occupied = 4, worked = 5, tunnel = 6, undug = 7;
    Planes().tileWord[TileIndex(bridge, 0)] = TileWord::kClassBridge;
    Planes().tileWord[TileIndex(shore, 0)] = TileWord::kClassShore;
    Planes().tileWord[TileIndex(water, 0)] = 9;
    Planes().tileWord[TileIndex(occupied, 0)] = TileWord::WithOccupant(0, 0, 2);
    Planes().tileFlags[TileIndex(worked, 0)] = 0x9; // low three bits 1
    Planes().tileWord[TileIndex(tunnel, 0)] = TileWord::kTunnel;
    struct SCase {
        const char* what;
        uint8_t flags;
        int tile, layer;
        int valid;
    };
    // Pairs that differ in one thing pin down the rule: over a bridge, flags 0x11 refuse and 0x05
    // allow; on water, 0x05 refuse and 0x03 allow; on layer 1, flags 0x01 pass only where the
    // tunnel bit is set.
    const SCase cases[] = {
        {"wall on grass", 0x11, 0, 0, 1},          {"wall over a bridge", 0x11, bridge, 0, 0},
        {"wall on the shore", 0x11, shore, 0, 0},  {"mines over a bridge", 0x05, bridge, 0, 1},
        {"mines on an occupied tile", 0x05, occupied, 0, 0}, {"mines on water", 0x05, water, 0, 0},
        {"sea mines on water", 0x03, water, 0, 1}, {"trench on grass", 0x18, 0, 0, 1},
        {"trench on water", 0x18, water, 0, 0},    {"trench over a bridge", 0x18, bridge, 0, 0},
        {"trench on the shore", 0x18, shore, 0, 0}, {"trench on an occupied tile", 0x18, occupied, 0, 0},
        {"trench on a worked tile", 0x18, worked, 0, 0}, {"ground work in a dug tunnel", 0x01, tunnel, 1, 1},
        {"ground work in rock", 0x01, undug, 1, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CPlacementCursor::TileMeetsTerrainRule(c.tile, 0, c.layer, c.flags), c.valid) << c.what;
    std::fill(std::begin(Planes().tileWord), std::end(Planes().tileWord), 0u);
    // The fixture resets the tile words but not these flags, so the worked tile would otherwise
    // stay behind for later tests.
    std::fill(std::begin(Planes().tileFlags), std::end(Planes().tileFlags), uint8_t(0));
}

TEST_F(PlacementCursor, ATunnelStartAtTheGridEdgeCountsTheMissingNeighboursAsHidden)
{
    // Widens the world to the whole grid, so that row 255 lies inside it and only the grid itself
    // ends there.
    m_world.rect = STileRect{0, 0, 256, 256};
    m_cursor.StartTunnelPlacement(kLayerModeTunnels);
    // At the corner the start's own cell holds its neighbours inside the grid; those beside the
    // grid count as hidden.
    Hide(0, 255, 1);
    EXPECT_EQ(m_cursor.CheckPlacement(0, 255, 1, 1, -1), 0);
    // On the bottom row, the right neighbour lies in the next cell, which the player sees.
    EXPECT_EQ(m_cursor.CheckPlacement(3, 255, 1, 1, -1), 1);
    Hide(4, 255, 1);
    EXPECT_EQ(m_cursor.CheckPlacement(3, 255, 1, 1, -1), 0);
    // Nothing near (40, 40) is hidden, so the refusal can come only from the dig-start answer.
    m_objects.digStart = 0;
    EXPECT_EQ(m_cursor.CheckPlacement(40, 40, 1, 1, -1), 0) << "the dig-start test refuses";
}

} // namespace
