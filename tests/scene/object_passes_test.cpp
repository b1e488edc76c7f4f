// The object passes of a view on a test world of map objects in the cell lists, drawn through a
// recording renderer: collection (layers, visibility, dead entries, large and footprint objects),
// the order of the lists, low-resolution meshes, the object under the cursor with mounts, state
// markers, texture selectors, and the shadows with the decal list.
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/containers/tables.h"
#include "objects/map_object.h"
#include "objects/object_distance.h"
#include "recording_table.h"
#include "render/views.h"
#include "scene/day_cycle.h"
#include "scene/mesh.h"
#include "scene/object_passes.h"
#include "scene/scene_renderer.h"
#include "terrain_scene_fixture.h"
#include "world/cell_lists.h"
#include "world/object_world_service.h"
#include "world/player.h"
#include "world/world.h"
#include "world/world_services.h"

namespace {

using scenetest::CRecordingTable;

// Converts tiles to the 1/256 tile units of map positions, dropping the remainder: 20.5 gives
// 5248, and 40.1 gives 10265 rather than 10265.6.
constexpr int Fine(float tile) { return int(tile * 256.0f); }

// A map object whose virtual answers come from public fields, so a test can change them after the
// object has been placed. The constructor gives it the state the collection accepts: initialised,
// alive, on one tile and seen by the sides.
class CDrawnObject : public CMapObject {
public:
    CDrawnObject(uint32_t classId, float x, float y, int layer = 0, int height = 2048) : m_class(classId)
    {
        // The z word holds the height in its low 13 bits and the layer from bit 13 up. The default
        // 2048 is 8 tiles; on layer 1 it becomes 2048 + 8192 = 10240. A height of 8192 or more
        // would spill into the layer.
        m_position = SMapPosition{uint16_t(Fine(x)), uint16_t(Fine(y)), uint16_t(height | layer << 13)};
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        SetSingleTile(1);
        // One bit per side, so 0xFFFF covers sides 0 to 15; a test narrows the mask to hide the
        // object from the local side.
        SetSeenMask(0xFFFF);
    }
    uint32_t GetClassId() const override { return m_class; }
    int GetShadowKind() override { return shadowKind; }
    int IsSelectable() override { return selectable; }
    int IsLargeObject() override { return large; }
    uint32_t GetSideColourIndex() override { return sideColour; }
    uint8_t GetColourScheme() override { return scheme; }
    int ShowsNoPower() override { return noPower; }
    // The range check keeps a probe past the four slots from reading outside the array; an empty
    // slot also answers null.
    CGameObject* GetMountedObject(int index, int) override { return index >= 0 && index < 4 ? mounts[index] : nullptr; }
    CWorldPlayer* GetOwner() override { return owner; }
    void SetHeading(uint8_t heading) { m_direction.heading = heading; }

    int shadowKind = 0;
    int selectable = 1;
    int large = 0;
    uint32_t sideColour = 0;
    uint8_t scheme = 0;
    int noPower = 0;
    // The row bits run down from bit 15, so 0x8000 is a single tile, with the top bits at 0 for an
    // object standing on that first tile.
    uint32_t footprint = 0x8000;
    // Borrowed pointers: the fixture owns the mounted objects and releases them in TearDown.
    CGameObject* mounts[4] = {};
    CWorldPlayer* owner = nullptr;

private:
    uint32_t m_class;
};

// A mounted object (not on the map itself).
class CMountedObject : public CGameObject {
public:
    explicit CMountedObject(uint8_t heading) { m_direction.heading = heading; }
    CGameObject* GetMountedObject(int index, int) override { return index == 0 ? sub : nullptr; }
    CGameObject* sub = nullptr;
};

// The footprint words of the test objects.
class CShapes final : public IMapObjectServices {
public:
    // The cast is unchecked, so the map objects that reach this service must be CDrawnObject;
    // those made by Place are.
    uint32_t FootprintWord(CMapObject& object, int) override { return static_cast<CDrawnObject&>(object).footprint; }
};

// Supplies what the passes ask of the game: local side, tick, tile class and meshes. Tests write
// the fields directly, and a change takes effect at the next call.
class CTestHost final : public IObjectPassHost {
public:
    int32_t LocalSide() override { return side; }
    int32_t WorldTick() override { return tick; }
    int32_t TileClass(int32_t, int32_t) override { return tileClass; }
    CMeshBase* MeshOf(const CGameObject& object, bool low) override
    {
        // An object without a low-resolution entry falls through to its normal mesh, so a test
        // registers low meshes just where the choice between the two matters.
        if (low)
            if (auto it = lowMeshes.find(&object); it != lowMeshes.end())
                return it->second;
        auto it = meshes.find(&object);
        return it != meshes.end() ? it->second : nullptr;
    }
    int32_t side = 0;
    int32_t tick = 0;
    int32_t tileClass = 0;
    // Keyed by object address and not owning the meshes. An object without an entry gets a null
    // mesh.
    std::map<const CGameObject*, CMeshBase*> meshes, lowMeshes;
};

// Builds a small world in the program's global state: cell lists, services, camera, day and render
// state. What SetUp replaces is saved or reset in TearDown, so that one test's scene does not leak
// into the next.
class ObjectPassesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cell lists are global; entries left from an earlier test would be collected along
        // with this test's objects.
        DeleteAllCellLists();
        ObjectServices::SetWorld(&m_objectWorld);
        InitVisitCounters();
        // This points into the fixture itself, so TearDown has to reset the services before the
        // fixture is destroyed.
        WorldServices().objects = &m_shapes;
        m_savedCamera = Cameras().current;
        m_savedView = Cameras().currentView;
        std::copy(&Cameras().viewMatrix[0][0], &Cameras().viewMatrix[0][0] + 16, &m_savedMatrix[0][0]);
        m_savedDay = DayCycle().current;
        // The eye 10 tiles above (20, 20), on the ground level of the objects (height 8 tiles).
        CCamera& c = Cameras().current;
        c.x = 20;
        c.y = 20;
        c.distance = 10;
        c.sinView = 0;
        c.cosView = 1;
        // With the view straight down the eye comes to height 10 - 2 = 8 tiles, which is 2048 in
        // map units. Objects of the default height therefore differ from the eye in x and y alone,
        // and distances can be read off their coordinates.
        c.groundHeight = -2;
        c.sinAlpha = 0;
        c.cosAlpha = 1;
        // Camera depth is the model x.
        float(&m)[4][4] = Cameras().viewMatrix;
        for (auto& row : m)
            for (float& v : row)
                v = 0;
        m[0][0] = m[1][1] = m[0][2] = 1;
        // The offset keeps depths positive even when a test turns the sign of x round: x 25 gives
        // 125, or 75 with the sign reversed.
        m[3][2] = 100;
        Cameras().focalScale = 1;
        fixture.SetWindow(0, 0, 60, 60);
        SetVisible(0, 60);
        fixture.frame->pick.enabled = 1;
        RenderState() = SRenderState{};
    }
    void TearDown() override
    {
        // The lists are emptied before the objects are released, so no cell is left with an entry
        // for an object that is gone. The object world stays installed until the releases are
        // done.
        DeleteAllCellLists();
        for (CGameObject* o : m_owned)
            o->Release();
        ObjectServices::SetWorld(nullptr);
        ResetWorldServices();
        Cameras().current = m_savedCamera;
        Cameras().currentView = m_savedView;
        std::copy(&m_savedMatrix[0][0], &m_savedMatrix[0][0] + 16, &Cameras().viewMatrix[0][0]);
        DayCycle().current = m_savedDay;
        // The marker test installs meshes that live on its own stack, so these global pointers
        // would dangle after it.
        for (CMeshBase*& marker : SceneResources().markerMeshes)
            marker = nullptr;
        // The texture has already been released by the destructor of SShadowScene when this runs;
        // clearing the pointer keeps later tests from using it.
        SceneResources().treeShadows = nullptr;
        RenderState() = SRenderState{};
    }

    // Tiles x0..x1 (both axes) seen, every other tile not.
    void SetVisible(int x0, int x1)
    {
        // The whole map is cleared first, so a call replaces the visible area instead of adding to
        // it. The index is x * 256 + y, and both ends of the range are included.
        std::fill(std::begin(fixture.frame->visibility), std::end(fixture.frame->visibility), uint8_t(0));
        for (int x = x0; x <= x1; ++x)
            for (int y = x0; y <= x1; ++y)
                fixture.frame->visibility[x * 256 + y] = kVertexVisible;
    }
    // A listed object with a mesh of its own.
    CDrawnObject& Place(uint32_t classId, float x, float y, int layer = 0, int height = 2048)
    {
        // The fixture keeps the object for release in TearDown, even when a test empties the cell
        // lists midway. The reference returned stays valid until then.
        auto* o = new CDrawnObject(classId, x, y, layer, height);
        m_owned.push_back(o);
        CWorld::AddToCell(o, -1, -1);
        host.meshes[o] = NewMesh();
        return *o;
    }
    // Makes a mounted object with a mesh but enters it in no cell, so the passes can reach it just
    // through the mount slot of a carrier.
    CMountedObject& Mount(uint8_t heading)
    {
        auto* o = new CMountedObject(heading);
        m_owned.push_back(o);
        host.meshes[o] = NewMesh();
        return *o;
    }
    CMesh* NewMesh()
    {
        // The meshes are held by pointer so that their addresses survive growth of the vector; the
        // host maps and the recorded parts refer to those addresses.
        m_meshes.push_back(std::make_unique<CMesh>());
        return m_meshes.back().get();
    }
    // For objects made by Place or Mount alone: looking up another one would insert a null mesh
    // and dereference it.
    CMesh& MeshOf(const CGameObject& o) { return *static_cast<CMesh*>(host.meshes[&o]); }
    // The objects whose mesh roots were transformed, in order.
    std::vector<const CGameObject*> Drawn()
    {
        // Matches the recorded parts against the normal meshes by address. Markers and
        // low-resolution meshes are not in that map and are left out, so tests about them compare
        // the recorded parts directly. An object drawn twice appears twice.
        std::vector<const CGameObject*> out;
        for (const CMeshPart* part : table->transformed)
            for (const auto& [object, mesh] : host.meshes)
                if (&static_cast<CMesh*>(mesh)->Root() == part)
                    out.push_back(object);
        return out;
    }
    // A snapshot of the main list in its present order. Drawing sorts the list in place, so a copy
    // taken before DrawMainObjects shows the collection order and one taken after it the drawing
    // order.
    std::vector<const CMapObject*> Main() const
    {
        std::vector<const CMapObject*> out;
        for (const SDrawnObject& d : passes.MainList())
            out.push_back(d.object);
        return out;
    }

    scenetest::SSceneFixture fixture;
    CRecordingTable table;
    CTestHost host;
    // Built from the scene and the host, so it has to be declared after both.
    CObjectPasses passes{fixture.scene, Cameras(), host};

private:
    CWorldObjectService m_objectWorld;
    CShapes m_shapes;
    std::vector<CGameObject*> m_owned;
    std::vector<std::unique_ptr<CMesh>> m_meshes;
    CCamera m_savedCamera;
    SViewRecord m_savedView;
    float m_savedMatrix[4][4];
    SDayLight m_savedDay;
};

TEST_F(ObjectPassesTest, CollectsTheSeenObjectsOfTheLayerAndDropsDeadEntriesOfVisitedCells)
{
    CDrawnObject& seen = Place(ClassId::Passive, 20.5f, 20.5f);
    CDrawnObject& tunnel = Place(ClassId::Passive, 21.5f, 20.5f, 1);
    CDrawnObject& hidden = Place(ClassId::Passive, 20.5f, 21.5f);
    hidden.SetSeenMask(0x0002); // seen by side 1 only
    CDrawnObject& dead = Place(ClassId::Passive, 20.5f, 22.5f);
    CDrawnObject& farDead = Place(ClassId::Passive, 100.5f, 100.5f);
    // The flag is cleared once the object is listed, which leaves a dead entry in the cell for the
    // collection to find.
    dead.ClearFlagBits(ObjectFlag::Initialised);
    farDead.ClearFlagBits(ObjectFlag::Initialised);
    // A cell spans 4 x 4 tiles: tiles 20 to 23 fall in cell 5, and tile 100 in cell 25. The dead
    // object still counts here, next to the seen, tunnel and hidden ones.
    ASSERT_EQ(CellList(5, 5)->GetCount(), 4);

    // The first argument is the editor switch and the second the layer, so this is the game's view
    // of the surface. The tunnel object is left out by its layer and the hidden one by its mask.
    passes.CollectViewObjects(0, 0);
    EXPECT_EQ(Main(), std::vector<const CMapObject*>{&seen});
    EXPECT_EQ(CellList(5, 5)->GetCount(), 3) << "the dead entry left the visited cell";
    EXPECT_EQ(CellList(25, 25)->GetCount(), 1) << "a cell never visited keeps its dead entry";

    passes.CollectViewObjects(1, 0); // the editor sees what the local side does not
    EXPECT_EQ(Main(), (std::vector<const CMapObject*>{&seen, &hidden}));
    passes.CollectViewObjects(0, 1);
    EXPECT_EQ(Main(), std::vector<const CMapObject*>{&tunnel});

    // An empty window keeps the lists as they were.
    fixture.frame->window.SetEmpty();
    passes.CollectViewObjects(0, 0);
    // Layer 0 was asked for, yet the tunnel object of the previous call remains: the early exit
    // comes before the lists are cleared.
    EXPECT_EQ(Main(), std::vector<const CMapObject*>{&tunnel});
}

TEST_F(ObjectPassesTest, FootprintsReachIntoTheViewButLargeObjectsNeedTheirOwnTiles)
{
    // Tile 15 is the last one seen, and the objects below are set around that edge.
    SetVisible(10, 15);
    // Each stands on tile (17, 12), two tiles right of the seen area.
    CDrawnObject& single = Place(ClassId::Passive, 17.5f, 12.5f);
    CDrawnObject& wide = Place(ClassId::Passive, 17.5f, 12.5f);
    // Standing on the third tile at x 17, the object also covers x 15 and 16, and tile 15 is seen.
    // That one tile is enough to bring it in.
    wide.footprint = 0xE000u | 2u << 30; // three tiles of row 0, standing on the third
    CDrawnObject& large = Place(ClassId::Passive, 17.5f, 12.5f);
    large.footprint = wide.footprint;
    // The footprint is the same as the wide object's, but for a large object the reach to tile 15
    // does not count: its own tile 17 is unseen, so it stays out.
    large.large = 1;
    CDrawnObject& near = Place(ClassId::Passive, 16.5f, 12.5f); // its group (16..17) misses 15
    CDrawnObject& edge = Place(ClassId::Passive, 15.5f, 12.5f);
    passes.CollectViewObjects(0, 0);
    const std::vector<const CMapObject*> main = Main();
    // A count of exactly 1 also rules out an object being entered twice; the order of the list is
    // left open here.
    EXPECT_EQ(std::count(main.begin(), main.end(), &wide), 1);
    EXPECT_EQ(std::count(main.begin(), main.end(), &edge), 1);
    EXPECT_EQ(std::count(main.begin(), main.end(), &single), 0);
    EXPECT_EQ(std::count(main.begin(), main.end(), &large), 0);
    EXPECT_EQ(std::count(main.begin(), main.end(), &near), 0);
}

// Generated scenes: the main list comes out farthest first by the octagonal distance, equal
// distances in collection order, and the meshes are drawn in that order.
TEST_F(ObjectPassesTest, TheMainListIsDrawnFarthestFirstWithAFixedTieBreak)
{
    std::mt19937 random(2029);
    // The tiles, with quarter steps added, stay well inside the seen area, and the heights of
    // about 7 to 9 tiles lie on both sides of the eye at 8.
    std::uniform_int_distribution<int> tile(12, 28), step(0, 3), height(1800, 2300);
    // Every third object keeps the eye's height, which makes equal distances more frequent. The
    // order in which the arguments draw their random numbers is up to the compiler, so scenes may
    // differ between builds; the expected order is therefore worked out from the placed objects.
    for (int i = 0; i < 300; ++i)
        Place(ClassId::Passive, float(tile(random)) + float(step(random)) / 4, float(tile(random)) + 0.5f, 0,
              i % 3 == 0 ? 2048 : height(random));
    passes.CollectViewObjects(0, 0);
    ASSERT_EQ(passes.MainList().GetCount(), 300);
    std::vector<const CMapObject*> collected = Main();
    TRefPtr<CGameObject> underCursor;
    passes.DrawMainObjects(underCursor);

    float ex, ey, ez;
    Cameras().GetEyePosition(&ex, &ey, &ez);
    // Works in whole 1/256 tile units with the eye truncated first, since a tie is an equality of
    // integers; a floating-point distance would find other ties.
    const auto distance = [&](const CMapObject* o) {
        const SMapPosition& p = o->GetPosition();
        return Distance3D(p.x - int(ex * 256), p.y - int(ey * 256), p.z - int(ez * 256));
    };
    std::vector<const CMapObject*> expected = collected;
    // The stable sort with a strict comparison keeps equal distances in collection order, which is
    // the tie-break being tested.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const CMapObject* a, const CMapObject* b) { return distance(a) > distance(b); });
    EXPECT_EQ(Main(), expected);
    std::vector<const CGameObject*> drawn = Drawn();
    // The form with both end iterators compares lengths too, so a mesh that was skipped or drawn
    // twice fails the check.
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), expected.begin(), expected.end()));
    int ties = 0;
    for (size_t i = 1; i < expected.size(); ++i)
        ties += distance(expected[i]) == distance(expected[i - 1]) ? 1 : 0;
    // Guards the test itself: without enough equal neighbours in the scene, an unstable order
    // could pass unnoticed.
    EXPECT_GT(ties, 10); // the tie-break was exercised
}

TEST_F(ObjectPassesTest, EffectBucketsAreDrawnBackToFrontWhateverTheCameraHeading)
{
    for (float alpha : {0.0f, 1.0f, 2.5f}) {
        CCamera& c = Cameras().current;
        // Tilting the view moves the eye away from (20, 20) in a direction that depends on alpha,
        // so the objects are placed relative to the computed eye.
        c.sinView = 0.5f;
        c.sinAlpha = std::sin(alpha);
        c.cosAlpha = std::cos(alpha);
        float ex, ey, ez;
        Cameras().GetEyePosition(&ex, &ey, &ez);
        CDrawnObject& nearer = Place(ClassId::Passive, ex + 1, ey + 1);
        // Offsets of (-4, 3) against (1, 1) make this the farther one under each heading. It is
        // placed second, so collection order alone would give the wrong result.
        CDrawnObject& farther = Place(ClassId::Passive, ex - 4, ey + 3);
        for (CDrawnObject* o : {&nearer, &farther}) {
            // Kind 1 sends the object to the bucket numbered by the mesh's layer instead of the
            // main list. Both fields have to be set before collecting.
            MeshOf(*o).kind = 1;
            MeshOf(*o).layer = 5;
        }
        passes.CollectViewObjects(0, 0);
        EXPECT_EQ(passes.MainList().GetCount(), 0);
        EXPECT_EQ(passes.Bucket(5).GetCount(), 2);
        table->transformed.clear();
        // Bucket 5 lies outside this range, so nothing may be drawn; the next call's range
        // contains it.
        passes.DrawObjectBuckets(0, 4);
        EXPECT_TRUE(Drawn().empty());
        passes.DrawObjectBuckets(4, 8);
        EXPECT_EQ(Drawn(), (std::vector<const CGameObject*>{&farther, &nearer})) << alpha;
        // The next heading must collect its own pair alone. The objects themselves live on until
        // TearDown.
        DeleteAllCellLists();
    }
}

TEST_F(ObjectPassesTest, BeyondTwentyTilesTheLowResolutionMeshIsDrawn)
{
    CDrawnObject& atTwenty = Place(ClassId::Passive, 40, 20);       // exactly 20 tiles from the eye
    // Lands at 10265, which is 5145 units from the eye's 5120, just 25 over the limit of 20 * 256
    // = 5120. The object at exactly 20 tiles keeps its full mesh.
    CDrawnObject& beyond = Place(ClassId::Passive, 40.1f, 20);
    CMountedObject& turret = Mount(0);
    beyond.mounts[0] = &turret;
    // The object at the limit gets a low mesh too, so drawing its full mesh is a decision of the
    // passes and not the host's fallback.
    for (const CGameObject* o : {static_cast<const CGameObject*>(&atTwenty), static_cast<const CGameObject*>(&beyond),
                                 static_cast<const CGameObject*>(&turret)})
        host.lowMeshes[o] = NewMesh();
    MeshOf(beyond).Root().flags = 0;
    passes.CollectViewObjects(0, 0);
    TRefPtr<CGameObject> underCursor;
    passes.DrawMainObjects(underCursor);
    // Farthest first, with the turret straight after its carrier. The turret takes its low mesh as
    // well, following the carrier.
    std::vector<const CMeshPart*> expected = {&static_cast<CMesh*>(host.lowMeshes[&beyond])->Root(),
                                              &static_cast<CMesh*>(host.lowMeshes[&turret])->Root(),
                                              &MeshOf(atTwenty).Root()};
    EXPECT_EQ(table->transformed, expected);
}

TEST_F(ObjectPassesTest, TheNearestSelectableHitIsUnderTheCursorAndAMountCountsForItsCarrier)
{
    // Camera depth is the model x: the object at x 25 is nearer when the sign is turned round.
    struct Case {
        const char* what;
        float depthSign;
        int selection, pickEnabled, selectableNear;
        int expected; // 0 none, 1 the object at x 15, 2 the one at x 25
    };
    const Case cases[] = {
        {"smaller depth wins, drawn first", 1, 1, 1, 1, 1},
        {"smaller depth wins, drawn last", -1, 1, 1, 1, 2},
        {"\"Graph.Selection\" 0", 1, 0, 1, 1, 0},
        {"the mouse outside the view", 1, 1, 0, 1, 0},
        {"the nearer one is not selectable", 1, 1, 1, 0, 2},
    };
    for (const Case& c : cases) {
        DeleteAllCellLists();
        CDrawnObject& left = Place(ClassId::Active, 15, 20);
        // Selectability is set on whichever object has the smaller depth under this case's sign.
        // If that one is refused, the hit has to pass to the other.
        CDrawnObject& right = Place(ClassId::Active, 25, 20);
        (c.depthSign > 0 ? left : right).selectable = c.selectableNear;
        // The depth is 100 plus or minus x. With +1 the objects have depths 115 and 125 and the
        // left one is nearer; with -1 they have 85 and 75 and the right one is. Both stay 5 tiles
        // from the eye, so the drawing order does not change.
        Cameras().viewMatrix[0][2] = c.depthSign;
        passes.settings.selection = c.selection;
        fixture.frame->pick.enabled = c.pickEnabled;
        // Both meshes report a hit, so the outcome rests on depth, selectability and the two
        // switches.
        table->hitParts = {&MeshOf(left).Root(), &MeshOf(right).Root()};
        passes.CollectViewObjects(0, 0);
        TRefPtr<CGameObject> underCursor;
        passes.DrawMainObjects(underCursor);
        const CGameObject* expected = c.expected == 0 ? nullptr : c.expected == 1 ? &left : &right;
        EXPECT_EQ(underCursor.Get(), expected) << c.what;
    }

    // A hit on the turret of a tank, mounted at the tank's mount point 0.
    DeleteAllCellLists();
    passes.settings.selection = 1;
    fixture.frame->pick.enabled = 1;
    Cameras().viewMatrix[0][2] = 1;
    CDrawnObject& tank = Place(ClassId::Active, 20, 24);
    CMountedObject& turret = Mount(64);
    CMountedObject& gun = Mount(0);
    tank.mounts[0] = &turret;
    turret.sub = &gun;
    MeshOf(tank).slots[4].position[0] = 256; // mount point 0 one tile along model x
    MeshOf(tank).slots[4].position[1] = MeshOf(tank).slots[4].position[2] = 0;
    // Just the gun is hit, two mounts down from the tank, and the result must still be the tank,
    // the object that stands on the map.
    table->hitParts = {&MeshOf(gun).Root()};
    // The cases above left their records behind; without clearing them, index 1 would not be the
    // turret.
    table->transformed.clear();
    table->transforms.clear();
    passes.CollectViewObjects(0, 0);
    TRefPtr<CGameObject> underCursor;
    passes.DrawMainObjects(underCursor);
    EXPECT_EQ(underCursor.Get(), &tank);
    ASSERT_EQ(Drawn(), (std::vector<const CGameObject*>{&tank, &turret, &gun}));
    // Heading 0 turns model +x to world -y: the turret stands one tile "north" of the tank.
    EXPECT_NEAR(table->transforms[1].m[3][0], 20.0f, 1e-5);
    // The mount offset of 256 units is one tile, so the turret's y is 24 - 1 = 23.
    EXPECT_NEAR(table->transforms[1].m[3][1], 23.0f, 1e-5);
}

TEST_F(ObjectPassesTest, MarkersSelectorsAndTheForcedHeading)
{
    CMesh markers[kMarkerMeshCount];
    for (int i = 0; i < kMarkerMeshCount; ++i)
        SceneResources().markerMeshes[i] = &markers[i];
    CPlayer player;
    // Matches the host's side 0, so the building belongs to the local player until the test
    // changes the side.
    player.playerIndex = 0;
    CWorldPlayer worldPlayer;
    worldPlayer.SetOwner(&player);
    CDrawnObject& unit = Place(ClassId::Unit, 18, 20);
    unit.SetFlagBits(ObjectFlag::Disabled);
    unit.SetMaxHitPoints(100);
    // One hit point of 100 leaves the highest damage level. Dividing by 101 instead of 100 keeps
    // even total damage at 100 * 16 / 101 = 15, so the level does not reach 16.
    unit.SetHitPoints(1);
    unit.sideColour = 3;
    unit.scheme = 7;
    unit.SetHeading(40);
    CDrawnObject& building = Place(ClassId::Building, 22, 20);
    building.noPower = 1;
    building.owner = &worldPlayer;
    passes.CollectViewObjects(0, 0);
    const auto markersDrawn = [&] {
        std::vector<int> out;
        for (const CMeshPart* part : table->transformed)
            for (int i = 0; i < kMarkerMeshCount; ++i)
                if (part == &markers[i].Root())
                    out.push_back(i);
        return out;
    };
    TRefPtr<CGameObject> underCursor;
    // At tick 80 the NoPower marker is still held back; one tick later it shows.
    host.tick = 80;
    passes.DrawMainObjects(underCursor);
    EXPECT_EQ(markersDrawn(), std::vector<int>{2}) << "only the unit's Disable marker";
    // Damage level 99 * 16 / 101 = 15, side colour 3, colour scheme 7.
    EXPECT_EQ(table->selectors[0], 15u << 24 | 3u << 12 | 7u);

    table->transformed.clear();
    host.tick = 81;
    passes.DrawMainObjects(underCursor);
    // Both stand two tiles from the eye: the unit, listed first, is drawn first.
    EXPECT_EQ(markersDrawn(), (std::vector<int>{2, 4})) << "the building's NoPower once 80 ticks passed";
    table->transformed.clear();
    // The building's owner has index 0, so its power state is now another side's affair, while the
    // unit's Disable marker is still drawn.
    host.side = 1;
    passes.DrawMainObjects(underCursor);
    EXPECT_EQ(markersDrawn(), std::vector<int>{2}) << "not for another side's building";

    // "Graph.Angle" 0: every object faces heading 0 (model +x to world -y).
    table->transformed.clear();
    table->transforms.clear();
    passes.settings.angle = 0;
    passes.DrawMainObjects(underCursor);
    EXPECT_NEAR(table->transforms[0].m[0][1], -1.0f, 1e-6);
    // A value of -1 turns the override off, and the unit shows its own heading 40 again.
    passes.settings.angle = -1;
    table->transforms.clear();
    passes.DrawMainObjects(underCursor);
    EXPECT_NEAR(table->transforms[0].m[0][0], SinTable[40], 1e-6);
}

// Holds the tree shadow texture for one test. The destructor releases the texture but leaves the
// global pointer set, which TearDown clears afterwards.
struct SShadowScene {
    CTexture* trees = CreateTexture(4, 4, 8, 0);
    SShadowScene() { SceneResources().treeShadows = trees; }
    ~SShadowScene() { trees->Release(); }
};

// A box mesh of one tile's base and the given height.
void MakeBox(CMesh& mesh, float height)
{
    CMeshPart& part = mesh.Root();
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    // Vertices 0 to 3 form the base and 4 to 7 the top, so vertex i + 4 stands above vertex i; the
    // face indices below rely on that.
    for (int z = 0; z < 2; ++z)
        for (const auto& c : corners) {
            SMeshVertex v{};
            v.position[0] = c[0];
            v.position[1] = c[1];
            v.position[2] = z * height;
            part.vertices.Add(v);
        }
    // Two walls of two triangles: the side at y -0.5 (vertices 0, 1, 5, 4) and the side at x 0.5
    // (1, 2, 6, 5). The box has no top and no other sides.
    const uint16_t faces[4][3] = {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}};
    for (const auto& f : faces)
        part.faces.Add(SMeshFace{{f[0], f[1], f[2]}, 1});
    part.vertexCount = part.vertices.GetCount();
    // The extents are worked out from the vertices, so this has to follow the loops above.
    mesh.ComputeMeshExtents();
    // Stored in 1/256 tile, so a height of 1.0 becomes 256.
    mesh.boxHeights[0] = int16_t(height * 256);
}

TEST_F(ObjectPassesTest, ShadowKindsSwitchesAndTheDecalList)
{
    SShadowScene scene;
    DayCycle().current.sunDirection = 0;
    DayCycle().current.shadowStretch = 0;
    CDrawnObject& house = Place(ClassId::Passive, 14, 20);
    house.shadowKind = 1;
    house.SetHeading(64);
    CDrawnObject& skewed = Place(ClassId::Passive, 15, 20);
    skewed.shadowKind = 1;
    // Heading 32 lies between the quarter turns, and this house lays no decal: the three expected
    // ones come from the first house, the tree and the plane.
    skewed.SetHeading(32);
    CDrawnObject& tree = Place(ClassId::Passive, 16, 20);
    tree.shadowKind = 3;
    tree.SetMaxHitPoints(100);
    tree.SetHitPoints(50);
    CDrawnObject& plane = Place(ClassId::Unit, 17, 20);
    plane.shadowKind = 7;
    CDrawnObject& crate = Place(ClassId::Passive, 18, 20);
    // Kind 6 lays no decal in the first pass; its shadow is the projected polygon drawn by the
    // second.
    crate.shadowKind = 6;
    for (CDrawnObject* o : {&house, &skewed, &tree, &plane, &crate})
        MakeBox(MeshOf(*o), 1.0f);
    passes.CollectViewObjects(0, 0);

    struct Case {
        const char* what;
        int meshShadow, objectShadows;
        std::string decals;   // kinds of the decals laid, in order
        size_t fogTriangles; // the projected polygon of the crate
    };
    const Case cases[] = {
        {"all shadows", 1, 1, "pkc", 4},
        {"no displaced decals or projected polygons", 1, 0, "pk", 0},
        {"no shadows at all", 0, 1, "", 0},
    };
    for (const Case& c : cases) {
        table->decals.clear();
        table->triangles.clear();
        table->batches.clear();
        passes.settings.meshShadow = c.meshShadow;
        passes.settings.objectShadows = c.objectShadows;
        passes.DrawShadowPassOne();
        std::string kinds;
        for (const auto& d : table->decals)
            kinds += d.kind;
        EXPECT_EQ(kinds, c.decals) << c.what;
        // The count must match this case alone, so the first pass has to start a new decal list
        // instead of adding to the last one.
        EXPECT_EQ(passes.Decals().GetCount(), int32_t(c.decals.size())) << c.what;
        // Draws the decals laid by the first pass, so it has to run after it with the same
        // settings.
        passes.DrawShadowPassTwo();
        EXPECT_EQ(table->batches.size(), c.decals.size()) << c.what << ": every decal drawn once";
        EXPECT_EQ(table->triangles.size(), c.fogTriangles) << c.what;
    }
    // The last case switched mesh shadows off; the defaults bring them back for the checks below.
    passes.settings = SObjectPassSettings{};
    table->decals.clear();
    passes.DrawShadowPassOne();
    ASSERT_EQ(table->decals.size(), 3u);
    // The sun decal of the house standing at heading 64 turns to direction 128.
    EXPECT_EQ(table->decals[0].direction, 128);
    // The tree's image: kind 3 is image 1, damage (50 * 16 / 101 = 7) in the top byte.
    EXPECT_EQ(table->decals[1].frame, 1u + 7u * 0x1000000u);
    // The plane at noon: its displaced decal lies right under it.
    const scenetest::SRecordedDecal noon = table->decals[2];
    EXPECT_NEAR((noon.left + noon.right) / 2.0f, 17.5f, 0.51f);

    // Late in the day the plane's shadow moves along the sun by stretch / 4 tiles.
    DayCycle().current.shadowStretch = 4;
    table->decals.clear();
    passes.DrawShadowPassOne();
    EXPECT_NEAR(table->decals[2].anchorX - noon.anchorX, -CosTable[64] * 4 * 0.25f, 1e-4);
    EXPECT_NEAR(table->decals[2].anchorY - noon.anchorY, SinTable[64] * 4 * 0.25f, 1e-4);
}

TEST_F(ObjectPassesTest, ProjectedShadowsTakeTheirCornersFogAndTextureCoordinates)
{
    SShadowScene scene;
    DayCycle().current.shadowStretch = 0;
    CDrawnObject& inside = Place(ClassId::Passive, 20, 20);
    inside.shadowKind = 6;
    MakeBox(MeshOf(inside), 1.0f);
    fixture.State(20, 20).fog = 77;
    passes.CollectViewObjects(0, 0);
    // The first pass is not run here: projected polygons do not depend on the decal list.
    passes.DrawShadowPassTwo();
    ASSERT_EQ(table->triangles.size(), 4u);
    // No offset: the last row of the table; its first triangle is (U2, U1, U3), and U2 (x min,
    // y max) takes the high coordinates, which are not 0 on a renderer of coordinate scale 1.
    const scenetest::SRecordedTriangle& first = table->triangles[0];
    EXPECT_FLOAT_EQ(first.u[0], 63.0f / 64.0f);
    EXPECT_FLOAT_EQ(first.v[0], 63.0f / 64.0f);
    EXPECT_FLOAT_EQ(first.u[1], 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(first.fog, 77.0f);

    // Outside the window the polygon is drawn without fog.
    fixture.frame->window.Set(30, 30, 40, 40);
    table->triangles.clear();
    passes.DrawShadowPassTwo();
    ASSERT_EQ(table->triangles.size(), 4u);
    EXPECT_FLOAT_EQ(table->triangles[0].fog, 255.0f);
}

} // namespace
