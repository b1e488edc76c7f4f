#include "world/tiles/cell_lists.h"
#include "world/tiles/footprint.h"
#include "world/tiles/map_object_shape.h"
#include "world/services/object_world_service.h"
#include "world/tiles/tile_queries.h"
#include "tests/world/world_fixture.h"

#include <algorithm>
#include <set>
#include <vector>

namespace worldtest {
namespace {

// A map object of any class standing where the test puts it, recording the world's calls.
class CTestObject : public CMapObject {
public:
    // Takes fine coordinates, 256 to a tile, not tile numbers. The object starts initialised and
    // alive because queries drop list entries that lack the Initialised flag.
    CTestObject(uint32_t classId, int x, int y, int layer = 0) : m_class(classId)
    {
        MoveTo(x, y, layer);
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        SetSingleTile(1);
    }
    // Changes the position only; the object stays in whatever cell list holds it, and the removal
    // tests depend on that. The layer sits above the 13 height bits, so layer 1 gives z = 2048 +
    // 8192 = 10240.
    void MoveTo(int x, int y, int layer = 0)
    {
        m_position.x = static_cast<uint16_t>(x);
        m_position.y = static_cast<uint16_t>(y);
        m_position.z = static_cast<uint16_t>(2048 | layer << 13);
    }
    uint32_t GetClassId() const override { return m_class; }
    int IsAircraft() override { return aircraft; }
    int IsLanded() override { return landed; }
    int IsSolidOccupant(int) override { return solid; }
    int IsTileObject() override { return tileObject; }
    // The layer has to match before the footprint is laid over the object's own tile.
    int CoversTile(int x, int y, int layer) override
    {
        return layer == GetPosition().Layer() &&
               FootprintCoversTile(footprint, GetPosition().TileX(), GetPosition().TileY(), x, y);
    }
    // These four recorders use the log without a null check, so an object needs its log set before
    // a world pass can reach it; Make does this.
    void ReleaseLinks(int stage) override { log->push_back({this, 'L', stage}); }
    void OnWorldRemoved(CWorld*) override { log->push_back({this, 'W', 0}); }
    void RegisterId() override { log->push_back({this, 'R', 0}); }
    void AfterLoad() override { log->push_back({this, 'A', 0}); }

    // One recorded call: L, W, R or A for the four recorders. The value is the stage for L and 0
    // for the others.
    struct SCall {
        CTestObject* object;
        char what;
        int value;
        bool operator==(const SCall&) const = default;
    };
    std::vector<SCall>* log = nullptr;
    int aircraft = 0;
    int landed = 0;
    int solid = 0;
    int tileObject = 1;
    // Only the first mask cell with no row or column offset, so by default the object covers just
    // its own tile.
    uint32_t footprint = 0x8000;

private:
    uint32_t m_class;
};

// Centre of a tile in fine units: tile 5 gives 5 * 256 + 128 = 1408.
constexpr int Fine(int tile) { return tile * 256 + 128; }

// The targeted effect a hit launches: records how it was set up.
class CTestEffect : public CMapObject {
public:
    uint32_t GetClassId() const override { return ClassId::TargetedEffect; }
    int InitFromTemplate(int32_t templateRef) override
    {
        initTemplate = templateRef;
        return 1;
    }
    int SetPosition(const SMapPosition& position, const SDirection& direction, int flags) override
    {
        placedAt = position;
        placedHeading = direction.heading;
        placeFlags = flags;
        return 1;
    }
    int32_t initTemplate = -2;
    SMapPosition placedAt;
    int placedHeading = -1;
    // Starts at a value other than the 1 the test expects, so a placement that never took place
    // would show.
    int placeFlags = -1;
    bool dirty = false;
    CGameObject* target = nullptr;
};

// Object services of the tests: suspended objects and a pool of one targeted effect.
class CFakeObjectServices : public IMapObjectServices {
public:
    uint32_t SuspendedWord(CMapObject& o) override { return suspended.count(&o) ? 1 : 0; }
    // Casts without a check, so footprints may be asked only of CTestObject instances. The
    // headings are kept so that a test can see which one the shape helpers passed.
    uint32_t FootprintWord(CMapObject& o, int heading) override
    {
        headings.push_back(heading);
        return static_cast<CTestObject&>(o).footprint;
    }
    std::vector<int> headings;
    // Adds a reference for the caller while the test keeps its own; the launcher must give its one
    // back. With no effect set, the pool counts as empty and null is returned.
    CMapObject* NewTargetedEffect() override
    {
        if (effect)
            effect->AddRef();
        return effect;
    }
    void MarkEffectDirty(CMapObject& e) override { static_cast<CTestEffect&>(e).dirty = true; }
    void SetEffectTarget(CMapObject& e, CGameObject* target) override { static_cast<CTestEffect&>(e).target = target; }
    std::set<CMapObject*> suspended;
    CTestEffect* effect = nullptr;
};

class CellTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        WorldServices().objects = &objectServices;
    }
    // The lists drop their references first, so the loop then gives up the one reference the test
    // holds on each object. The base fixture is torn down last.
    void TearDown() override
    {
        DeleteAllCellLists();
        for (CTestObject* o : objects)
            o->Release();
        WorldTest::TearDown();
    }
    // A new object with the test's own reference (released at the end).
    CTestObject* Make(uint32_t classId, int tileX, int tileY, int layer = 0)
    {
        auto* o = new CTestObject(classId, Fine(tileX), Fine(tileY), layer);
        o->log = &log;
        objects.push_back(o);
        return o;
    }
    // A cell without a list counts as 0, since a list that becomes empty is taken out of its cell.
    static int Count(int cx, int cy)
    {
        CObjectRefArray* list = CellList(cx, cy);
        return list ? list->GetCount() : 0;
    }
    // Marks the tile word only and lists no object. The queries need both: a tile without an
    // occupant yields nothing even where an object covers it.
    void Occupy(int x, int y, uint32_t kind, int layer = 0)
    {
        uint32_t& w = Planes().tileWord[TileIndex(x, y)];
        w = TileWord::WithOccupant(w, layer, kind);
    }

    std::vector<CTestObject*> objects;
    std::vector<CTestObject::SCall> log;
    CFakeObjectServices objectServices;
};

TEST_F(CellTest, AddListsTheObjectInItsOwnCell)
{
    struct Case {
        int x, y, cx, cy;
    };
    // A cell is 1024 fine units, or 4 tiles, wide: 1023 falls in cell 0, 1024 in cell 1, and 65535
    // in cell 63, the last one.
    const Case cases[] = {{1023, 0, 0, 0}, {1024, 0, 1, 0}, {0, 1024, 0, 1}, {65535, 65535, 63, 63}};
    for (const Case& c : cases) {
        // Built directly because Make can only place objects at tile centres, not on cell borders.
        auto* o = new CTestObject(ClassId::Passive, c.x, c.y);
        objects.push_back(o);
        EXPECT_EQ(CWorld::AddToCell(o, -1, -1), 1);
        // New entries go to the end of the list, and -1, -1 asks for the cell of the object's
        // position.
        EXPECT_EQ(CellList(c.cx, c.cy)->IndexOf(o), Count(c.cx, c.cy) - 1) << c.x << "," << c.y;
        EXPECT_EQ(o->GetRefCount(), 2);
    }
    // An explicit cell wins over the position; cells outside the grid are refused.
    CTestObject* o = Make(ClassId::Passive, 0, 0);
    EXPECT_EQ(CWorld::AddToCell(o, 5, 6), 1);
    EXPECT_EQ(Count(5, 6), 1);
    EXPECT_EQ(CWorld::AddToCell(o, 64, 0), 0);
    EXPECT_EQ(CWorld::AddToCell(o, 0, -2), 0);
}

TEST_F(CellTest, RemovalSearchesTwoCellsAround)
{
    struct Case {
        int movedCells;
        int removed;
    };
    // Each moved cell shifts the object 4 tiles right and 4 up. At 3 it stands on tile (52, 28),
    // cell (13, 7), three cells from its list in (10, 10) and out of the search's reach.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 0}};
    for (const Case& c : cases) {
        CTestObject* o = Make(ClassId::Unit, 40, 40); // cell (10, 10)
        ASSERT_EQ(CWorld::AddToCell(o, -1, -1), 1);
        o->MoveTo(Fine(40 + 4 * c.movedCells), Fine(40 - 4 * c.movedCells));
        EXPECT_EQ(CWorld::RemoveFromCell(o, -1, -1), c.removed) << "moved " << c.movedCells;
        EXPECT_EQ(CellList(10, 10) == nullptr, c.removed == 1) << "an emptied list is deleted";
        // The failed removal leaves the object listed in (10, 10), so the grid is cleared before
        // another case uses it.
        DeleteAllCellLists();
    }
    // The search is clipped to the grid.
    CTestObject* corner = Make(ClassId::Unit, 0, 0);
    ASSERT_EQ(CWorld::AddToCell(corner, -1, -1), 1);
    // Now in cell (1, 1), so a search two cells around would begin at -1 without the clipping.
    corner->MoveTo(Fine(4), Fine(4));
    EXPECT_EQ(CWorld::RemoveFromCell(corner, -1, -1), 1);
}

// An emptied list leaves its cell and may serve the next cell that needs one: that cell's list
// starts empty with a new list's grow step (the saved form holds it), whatever the old one held.
TEST_F(CellTest, ListsEmptiedByMovingObjectsServeOtherCellsAsNew)
{
    CTestObject* a = Make(ClassId::Unit, 40, 40);
    CTestObject* b = Make(ClassId::Unit, 41, 40);
    ASSERT_EQ(CWorld::AddToCell(a, -1, -1), 1);
    ASSERT_EQ(CWorld::AddToCell(b, -1, -1), 1);
    // Size 2 keeps both entries while the step becomes 7, so a leftover step would fail the grow
    // step check below.
    CellList(10, 10)->SetSize(2, 7, 0); // as a loaded list with its own step
    ASSERT_EQ(CWorld::RemoveFromCell(a, -1, -1), 1);
    ASSERT_EQ(CWorld::RemoveFromCell(b, -1, -1), 1);
    EXPECT_EQ(CellList(10, 10), nullptr);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
    // Fills and empties cells (20, 20), (20, 21) and (20, 22) in turn, so a list can be passed on
    // more than once.
    for (int i = 0; i < 3; ++i) {
        a->MoveTo(Fine(80), Fine(80 + 4 * i));
        ASSERT_EQ(CWorld::AddToCell(a, -1, -1), 1);
        CObjectRefArray* list = CellList(20, 20 + i);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetCount(), 1);
        EXPECT_EQ((*list)[0], a);
        EXPECT_EQ(list->GetGrowStep(), 0);
        ASSERT_EQ(CWorld::RemoveFromCell(a, -1, -1), 1);
    }
    EXPECT_EQ(a->GetRefCount(), 1);
}

TEST_F(CellTest, RemoveFromOwnCellLooksOnlyThere)
{
    CTestObject* a = Make(ClassId::Unit, 8, 8);
    CTestObject* b = Make(ClassId::Unit, 8, 8);
    CWorld::AddToCell(a, -1, -1);
    CWorld::AddToCell(b, -1, -1);
    a->MoveTo(Fine(12), Fine(8));
    // The position now gives cell (3, 2), while the entry is still in (2, 2). RemoveFromCell would
    // look in the neighbours too; this call does not.
    EXPECT_EQ(CWorld::RemoveFromOwnCell(a, -1, -1), 0);
    EXPECT_EQ(CWorld::RemoveFromOwnCell(a, 2, 2), 1);
    EXPECT_EQ(Count(2, 2), 1);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(CWorld::RemoveFromOwnCell(b, 2, 2), 1);
    EXPECT_EQ(CellList(2, 2), nullptr);
}

TEST_F(CellTest, QueriesDropDeadEntriesAndFindTheLiveObject)
{
    CTestObject* dead = Make(ClassId::Passive, 9, 9);
    CTestObject* live = Make(ClassId::Passive, 9, 9);
    // The dead object is listed first, so the search meets it before the live one on the same
    // tile.
    CWorld::AddToCell(dead, -1, -1);
    CWorld::AddToCell(live, -1, -1);
    dead->ClearFlagBits(ObjectFlag::Initialised);
    Occupy(9, 9, 3);
    CMapObject* slot = nullptr;
    ASSERT_EQ(FindTileObject(9, 9, 0, &slot), 1);
    EXPECT_EQ(slot, live);
    EXPECT_EQ(Count(2, 2), 1);
    EXPECT_EQ(dead->GetRefCount(), 1); // the list let go of it

    // No match empties the slot and releases what it held.
    EXPECT_EQ(FindTileObject(10, 9, 0, &slot), 0);
    EXPECT_EQ(slot, nullptr);
    // The test's reference and the list's remain; the one the slot held has been given back.
    EXPECT_EQ(live->GetRefCount(), 2);
}

TEST_F(CellTest, TileObjectQueries)
{
    CTestObject* building = Make(ClassId::Building, 21, 21);
    building->SetSingleTile(0);
    building->footprint = 0xCC00; // covers (21..22, 21..22)
    building->solid = 1;
    CTestObject* flyer = Make(ClassId::Unit, 20, 20);
    flyer->aircraft = 1;
    CTestObject* mine = Make(ClassId::Mine, 20, 21);
    mine->tileObject = 0;
    for (CTestObject* o : {building, flyer, mine})
        CWorld::AddToCell(o, -1, -1);
    // Tile (21, 21) is left without an occupant on purpose: the building covers it, yet the query
    // there must find nothing.
    Occupy(22, 22, 3);
    Occupy(20, 21, 2);
    Planes().flightMask[TileIndex(20, 20)] = 0x10;

    // Shared by all the queries, so each one must also replace or release what the previous one
    // left in it.
    CMapObject* slot = nullptr;
    struct Case {
        const char* name;
        int (*query)(int, int, int, CMapObject**);
        int x, y, layer;
        CMapObject* expected;
    };
    const Case cases[] = {
        {"footprint tile", FindTileObjectInLayer, 22, 22, 0, building},
        {"footprint tile, other layer", FindTileObjectInLayer, 22, 22, 1, nullptr},
        {"flying aircraft by flight mask", FindTileObjectInLayer, 20, 20, 0, flyer},
        {"no flight fallback", FindTileObject, 20, 20, 0, nullptr},
        {"mine is no tile object", FindTileObject, 20, 21, 0, nullptr},
        {"free tile", FindTileObject, 21, 21, 0, nullptr},
        {"unit exact tile", FindUnitOnTile, 20, 21, 0, nullptr},
    };
    for (const Case& c : cases) {
        c.query(c.x, c.y, c.layer, &slot);
        EXPECT_EQ(slot, c.expected) << c.name;
    }
    EXPECT_EQ(GetTileOccupant(22, 22, 0, &slot, nullptr), 1);
    EXPECT_EQ(slot, building);
    // The last argument names an object to ignore, and the building is the only one covering this
    // tile.
    EXPECT_EQ(GetTileOccupant(22, 22, 0, &slot, building), 0);
    Occupy(20, 20, 1);
    EXPECT_EQ(GetUnitOnTile(20, 20, 0, &slot), 0); // an aircraft counts only with bit 18 or 19
    flyer->SetFlagBits(1u << 18);
    EXPECT_EQ(GetUnitOnTile(20, 20, 0, &slot), 1);
    EXPECT_EQ(FindUnitOnTile(20, 20, 0, &slot), 1);
    EXPECT_EQ(slot, flyer);
    EXPECT_EQ(FindTileObjectInLayer(-1, 300, 0, &slot), 0);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(flyer->GetRefCount(), 2); // the test's and the cell list's
}

TEST_F(CellTest, WorldPassesSkipSuspendedAndSortUnitsLast)
{
    CWorld w;
    ASSERT_EQ(w.NewLand(64, 64, 0, 0), 1);
    CTestObject* unit = Make(ClassId::Unit, 5, 5);
    CTestObject* building = Make(ClassId::Building, 6, 5);
    CTestObject* passive = Make(ClassId::Passive, 40, 40);
    // Tile 70 lies in cell (17, 1), beyond the 64 by 64 tiles of this world.
    CTestObject* outside = Make(ClassId::Passive, 70, 5); // another world's cell
    CTestObject* suspended = Make(ClassId::Passive, 5, 6);
    objectServices.suspended.insert(suspended);
    // The listing order matters: unit, building and suspended share cell (1, 1), and the logs
    // below follow their order in that list.
    for (CTestObject* o : {unit, building, suspended, passive, outside})
        CWorld::AddToCell(o, -1, -1);

    w.RebuildAfterLoad();
    using C = CTestObject::SCall;
    // Every placed object registers (units last), then takes its after-load step once, in cell
    // order.
    EXPECT_EQ(log, (std::vector<C>{{building, 'R', 0},
                                   {passive, 'R', 0},
                                   {unit, 'R', 0},
                                   {unit, 'A', 0},
                                   {building, 'A', 0},
                                   {passive, 'A', 0}}));
    log.clear();
    CWorld::AddToCell(building, 2, 1); // a building standing over two cells
    w.RebuildAfterLoad();
    EXPECT_EQ(std::count(log.begin(), log.end(), C{building, 'A', 0}), 1);
    // Takes away the second entry so that the building is listed once again for the passes below.
    CWorld::RemoveFromCell(building, 2, 1);

    log.clear();
    w.NotifyWorldRemoved(nullptr);
    // Neither the unit nor the building gets this call, and the suspended object is passed over.
    EXPECT_EQ(log, (std::vector<C>{{passive, 'W', 0}}));

    log.clear();
    outside->SetFlagBits(0x80000000u); // untouched: not in the rectangle
    // Unlike the passes above, this one includes the suspended object. It also clears the lists
    // inside the rectangle, while cell (17, 1) keeps its entry.
    w.Uninitialise();
    EXPECT_EQ(log, (std::vector<C>{{unit, 'L', 0}, {building, 'L', 0}, {suspended, 'L', 0}, {passive, 'L', 0}}));
    EXPECT_EQ(CellList(1, 1), nullptr);
    EXPECT_EQ(Count(17, 1), 1);
    EXPECT_EQ(unit->GetRefCount(), 1);
}

TEST_F(CellTest, ShapeOfAMapObjectAtItsPosition)
{
    // A 2 x 2 building standing on its bottom-right cell at (50, 60), heading 130.
    CTestObject* building = Make(ClassId::Building, 50, 60);
    building->SetSingleTile(0);
    // Bits 28 and 30 set the row and column offsets to 1, so the own cell is the bottom-right one
    // and the building covers (49..50, 59..60).
    building->footprint = 0xCC00 | 1u << 28 | 1u << 30;
    SDirection d;
    d.heading = 130;
    building->CMapObject::SetPosition(building->GetPosition(), d, 0);
    EXPECT_EQ(GetFootprintRect(*building), (STileRect{49, 59, 51, 61}));
    // The tile rectangle ends before its right edge, 51, but the fine one includes its last unit:
    // 51 * 256 - 1 = 13055.
    EXPECT_EQ(GetFootprintRectFine(*building).right, 51 * 256 - 1);
    // Tile (51, 60) touches the right side of the building, while (50, 60) is covered by it.
    EXPECT_TRUE(TestAtOwnPosition(*building, 51, 60, 0));
    EXPECT_FALSE(TestAtOwnPosition(*building, 50, 60, 0));
    EXPECT_EQ(HeadingToAt(*building, 51, 60), 192); // along the row of its own cell
    STilePosition out;
    SMapPosition target;
    target.x = static_cast<uint16_t>(Fine(49));
    target.y = static_cast<uint16_t>(Fine(70));
    ASSERT_EQ(FindApproachTileAt(*building, target, eMoveLand, out), 1);
    EXPECT_EQ(out.y, 61);
    // These two are the only tiles of row 61 that share an edge with the building, so excluding
    // both forces another side.
    ASSERT_EQ(FindApproachTileExcl(*building, target, eMoveLand, PackTile(49, 61), PackTile(50, 61), out), 1);
    EXPECT_NE(out.y, 61);
    // Shape questions must be asked with the object's own heading, the 130 set above.
    for (int heading : objectServices.headings)
        EXPECT_EQ(heading, 130);

    // The default covered-tile test of map objects.
    CWorldObjectService service;
    EXPECT_EQ(service.CoversTile(building, 49, 59, 0), 1);
    EXPECT_EQ(service.CoversTile(building, 51, 60, 0), 0);
    EXPECT_EQ(service.CoversTile(building, 49, 59, 1), 0);

    // A point-placed unit looks along its column.
    CTestObject* unit = Make(ClassId::Unit, 10, 10);
    EXPECT_EQ(HeadingToAt(*unit, 10, 20), 0);
}

TEST_F(CellTest, TargetedEffectOfAHit)
{
    CWorldObjectService service;
    CTestObject* unit = Make(ClassId::Unit, 5, 5);
    service.LaunchTargetedEffect(unit, -1); // no effect in the pool: nothing happens

    struct Case {
        uint32_t classId;
        int aircraft;
        bool aimed;
    };
    // The effect is aimed at the unit and at the aircraft of another class, but not at the
    // building, where it is only placed.
    const Case cases[] = {{ClassId::Unit, 0, true}, {ClassId::Building, 0, false}, {ClassId::Active, 1, true}};
    for (const Case& c : cases) {
        auto* effect = new CTestEffect();
        objectServices.effect = effect;
        CTestObject* o = Make(c.classId, 7, 9);
        o->aircraft = c.aircraft;
        o->SetSeenMask(0x0012);
        service.LaunchTargetedEffect(o, -1);
        EXPECT_EQ(effect->GetVisibility(), 0x0012);
        EXPECT_EQ(effect->placedAt, o->GetPosition());
        EXPECT_EQ(effect->placeFlags, 1);
        EXPECT_EQ(effect->dirty, c.aimed) << std::hex << c.classId;
        EXPECT_EQ(effect->target, c.aimed ? o : nullptr);
        EXPECT_EQ(effect->GetRefCount(), 1); // the launcher let go of its reference
        // Drops the test's own reference; the pool pointer is then cleared so that it doesn't
        // outlive the effect.
        effect->Release();
        objectServices.effect = nullptr;
    }
}

} // namespace
} // namespace worldtest
