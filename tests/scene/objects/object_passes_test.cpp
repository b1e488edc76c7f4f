// The object passes of a view on a test world of map objects in the cell lists, drawn through a
// recording renderer: collection (layers, visibility, dead entries, large and footprint objects),
// the order of the lists, low-resolution meshes, the object under the cursor with mounts, state
// markers, texture selectors, and the shadows with the decal list.
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/containers/tables.h"
#include "objects/map_object.h"
#include "objects/object_distance.h"
#include "players/world/building_services.h"
#include "tests/scene/recording_table.h"
#include "render/camera/views.h"
#include "scene/day_cycle.h"
#include "scene/mesh/mesh.h"
#include "scene/objects/object_passes.h"
#include "scene/scene_renderer.h"
#include "tests/scene/terrain_scene_fixture.h"
#include "world/tiles/cell_lists.h"
#include "world/services/object_world_service.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/world.h"
#include "world/world_services.h"

namespace object_passes_test {

namespace {

using scenetest::CRecordingTable;

// Positions are kept in 256ths of a tile. The cast truncates: 20.5 becomes 5248, and 40.1 becomes
// 10265, not 10266. A test that needs an object exactly on a limit must use a coordinate that
// converts without a remainder, as 40 does with 10240.
constexpr int Fine(float tile) { return int(tile * 256.0f); }

// Public fields answer what the passes ask of an object, so a test changes one trait by writing
// one field. The defaults give a live, selectable, single-tile object with all sixteen seen bits
// set, so an object is left out of a collection only for the reason a test gives it.
class CDrawnObject : public CMapObject {
public:
    CDrawnObject(uint32_t classId, float x, float y, int layer = 0, int height = 2048) : m_class(classId)
    {
        // Height and layer share one word: the layer starts at bit 13, so the height has to stay
        // below 8192 or it would spill into the layer. The default 2048 is 8 tiles; on layer 1 the
        // word becomes 2048 + 8192 = 10240.
        m_position = SMapPosition{uint16_t(Fine(x)), uint16_t(Fine(y)), uint16_t(height | layer << 13)};
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        SetSingleTile(1);
        SetSeenMask(0xFFFF);
    }
    uint32_t GetClassId() const override { return m_class; }
    int GetShadowKind() override { return shadowKind; }
    int IsSelectable() override { return selectable; }
    int IsLargeObject() override { return large; }
    uint32_t GetSideColourIndex() override { return sideColour; }
    uint8_t GetColourScheme() override { return scheme; }
    int ShowsNoPower() override { return noPower; }
    // An index outside the four mounts answers null instead of reading past the array, so the
    // passes may probe mount indices freely.
    CGameObject* GetMountedObject(int index, int) override { return index >= 0 && index < 4 ? mounts[index] : nullptr; }
    CWorldPlayer* GetOwner() override { return owner; }
    // Nodes are handed over unfiltered, even those with a null mesh. Skipping a puff without a
    // mesh is therefore left to the pass, and the trail test relies on that.
    void VisitEffectNodes(IEffectNodeVisitor& visitor) override
    {
        for (const SNode& n : nodes)
            visitor.Visit(n.position, n.heading, n.mesh);
    }
    struct SNode {
        SMapPosition position;
        uint8_t heading;
        IObjectMesh* mesh;
    };
    std::vector<SNode> nodes;
    void SetHeading(uint8_t heading) { m_direction.heading = heading; }

    int shadowKind = 0;
    int selectable = 1;
    int large = 0;
    uint32_t sideColour = 0;
    uint8_t scheme = 0;
    int noPower = 0;
    // The default word is a single tile: the first of row 0, with the object standing on it. The
    // following lower bits add tiles to the right in the same row, and the two top bits choose the
    // column it stands on.
    uint32_t footprint = 0x8000;
    CGameObject* mounts[4] = {};
    CWorldPlayer* owner = nullptr;

private:
    uint32_t m_class;
};

// A mounted object (not on the map itself).
class CMountedObject : public CGameObject {
public:
    explicit CMountedObject(uint8_t heading) { m_direction.heading = heading; }
    // Only index 0 leads further, so mounts form a chain: a carrier's mount can hold one more
    // object, as the turret holds the gun in the cursor test.
    CGameObject* GetMountedObject(int index, int) override { return index == 0 ? sub : nullptr; }
    CGameObject* sub = nullptr;
};

// The footprint words of the test objects.
class CShapes final : public IMapObjectServices {
public:
    // The cast is unchecked: an object put in the cell lists of these tests must be a CDrawnObject
    // or derive from it.
    uint32_t FootprintWord(CMapObject& object, int) override { return static_cast<CDrawnObject&>(object).footprint; }
};

// The answers the passes need from the game around them, as plain fields. Meshes are looked up by
// object address, so an object that was never registered has no mesh.
class CTestHost final : public IObjectPassHost {
public:
    int32_t LocalSide() override { return side; }
    int32_t WorldTick() override { return tick; }
    int32_t TileClass(int32_t, int32_t) override { return tileClass; }
    // A low mesh is used only if one was registered for the object; otherwise the request falls
    // through to the normal mesh. Tests that register no low meshes can thus place objects at any
    // distance and still see the normal one drawn.
    CMeshBase* MeshOf(const CGameObject& object, bool low) override
    {
        if (low)
            if (auto it = lowMeshes.find(&object); it != lowMeshes.end())
                return it->second;
        auto it = meshes.find(&object);
        return it != meshes.end() ? it->second : nullptr;
    }
    int32_t side = 0;
    int32_t tick = 0;
    int32_t tileClass = 0;
    std::map<const CGameObject*, CMeshBase*> meshes, lowMeshes;
};

// The passes read global state: the cell lists, the camera, the day cycle, the render state and
// the bound services. SetUp puts known values into these, and TearDown restores or clears them, so
// one test's scene does not reach the next.
class ObjectPassesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteAllCellLists();
        ProgramContext().Bind<CObjectWorld>(&m_objectWorld);
        InitVisitCounters();
        WorldServices().objects = &m_shapes;
        // The camera, view, matrix and daylight are saved before the lines below overwrite them.
        // The matrix is a plain array that cannot be assigned, so its 16 floats are copied one
        // after another from the address of the first.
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
        // With the view straight down, the eye height is the distance plus the ground height, 10 -
        // 2 = 8 tiles. This is the default height of the objects, so the distance from the eye to
        // such an object is purely horizontal and can be read off its x and y.
        c.groundHeight = -2;
        c.sinAlpha = 0;
        c.cosAlpha = 1;
        // Camera depth is the model x.
        float(&m)[4][4] = Cameras().viewMatrix;
        for (auto& row : m)
            for (float& v : row)
                v = 0;
        // Points are multiplied as rows, so depth is x * 1 + 100 and neither y nor height changes
        // it. The offset of 100 keeps the depth positive even when a test turns the sign round: x
        // 25 gives 125 with +1 and 75 with -1.
        m[0][0] = m[1][1] = m[0][2] = 1;
        m[3][2] = 100;
        Cameras().focalScale = 1;
        fixture.SetWindow(0, 0, 60, 60);
        SetVisible(0, 60);
        fixture.frame->pick.enabled = 1;
        RenderState() = SRenderState{};
    }
    void TearDown() override
    {
        DeleteAllCellLists();
        for (CGameObject* o : m_owned)
            o->Release();
        ProgramContext().Bind<CObjectWorld>(nullptr);
        // The services still point at the footprint object inside this fixture, which is destroyed
        // after the test, so that pointer has to be dropped here.
        ResetWorldServices();
        Cameras().current = m_savedCamera;
        Cameras().currentView = m_savedView;
        std::copy(&m_savedMatrix[0][0], &m_savedMatrix[0][0] + 16, &Cameras().viewMatrix[0][0]);
        DayCycle().current = m_savedDay;
        // The marker meshes can be local variables of a test body that has already ended. Clearing
        // the pointers keeps a later test from drawing through them.
        for (CMeshBase*& marker : SceneResources().markerMeshes)
            marker = nullptr;
        SceneResources().treeShadows = nullptr;
        RenderState() = SRenderState{};
    }

    // Tiles x0..x1 (both axes) seen, every other tile not.
    void SetVisible(int x0, int x1)
    {
        // The whole map is cleared first, so a second call replaces the seen area instead of
        // adding to it. SetUp opens tiles 0 to 60, and a test can then narrow that.
        std::fill(std::begin(fixture.frame->visibility), std::end(fixture.frame->visibility), uint8_t(0));
        for (int x = x0; x <= x1; ++x)
            for (int y = x0; y <= x1; ++y)
                fixture.frame->visibility[x * 256 + y] = kVertexVisible;
    }
    // A listed object with a mesh of its own.
    CDrawnObject& Place(uint32_t classId, float x, float y, int layer = 0, int height = 2048)
    {
        // The fixture keeps the object until TearDown. A test may therefore empty the cell lists
        // in mid-test and still use the references it got from earlier calls.
        auto* o = new CDrawnObject(classId, x, y, layer, height);
        m_owned.push_back(o);
        CWorld::AddToCell(o, -1, -1);
        host.meshes[o] = NewMesh();
        return *o;
    }
    CMountedObject& Mount(uint8_t heading)
    {
        // The mount gets a mesh but goes into no cell, so it can be drawn only through the carrier
        // whose mount field points at it.
        auto* o = new CMountedObject(heading);
        m_owned.push_back(o);
        host.meshes[o] = NewMesh();
        return *o;
    }
    CMesh* NewMesh()
    {
        m_meshes.push_back(std::make_unique<CMesh>());
        return m_meshes.back().get();
    }
    // The object must have been registered through Place or Mount: the index operator would
    // otherwise add a null entry, and the result is dereferenced.
    CMesh& MeshOf(const CGameObject& o) { return *static_cast<CMesh*>(host.meshes[&o]); }
    // The objects whose mesh roots were transformed, in order.
    std::vector<const CGameObject*> Drawn()
    {
        // Each transformed part is matched with the root part of a registered normal mesh. Parts
        // of marker, puff or low-resolution meshes match nothing and drop out, so tests on those
        // compare the recorded parts directly.
        std::vector<const CGameObject*> out;
        for (const CMeshPart* part : table->transformed)
            for (const auto& [object, mesh] : host.meshes)
                if (&static_cast<CMesh*>(mesh)->Root() == part)
                    out.push_back(object);
        return out;
    }
    // A copy of the main list in its present order: collection order after CollectViewObjects,
    // drawing order once DrawMainObjects has sorted it.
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
    // The passes are built from the scene and the host, so those members have to stay declared
    // above this one.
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
    dead.ClearFlagBits(ObjectFlag::Initialised);
    farDead.ClearFlagBits(ObjectFlag::Initialised);
    // A cell covers 4 by 4 tiles, so tiles 20 to 23 on both axes fall into cell (5, 5), which
    // holds all of these objects but the far one at 100 / 4 = 25. Clearing the flag alone removes
    // nothing from a list; that happens during collection.
    ASSERT_EQ(CellList(5, 5)->GetCount(), 4);

    passes.CollectViewObjects(0, 0);
    EXPECT_EQ(Main(), std::vector<const CMapObject*>{&seen});
    EXPECT_EQ(CellList(5, 5)->GetCount(), 3) << "the dead entry left the visited cell";
    EXPECT_EQ(CellList(25, 25)->GetCount(), 1) << "a cell never visited keeps its dead entry";

    passes.CollectViewObjects(1, 0); // the editor sees what the local side does not
    EXPECT_EQ(Main(), (std::vector<const CMapObject*>{&seen, &hidden}));
    // The second argument picks the layer, which comes from the top bits of the height word. The
    // list is rebuilt by each call, so the two layer 0 objects are gone.
    passes.CollectViewObjects(0, 1);
    EXPECT_EQ(Main(), std::vector<const CMapObject*>{&tunnel});

    // An empty window keeps the lists as they were.
    fixture.frame->window.SetEmpty();
    passes.CollectViewObjects(0, 0);
    EXPECT_EQ(Main(), std::vector<const CMapObject*>{&tunnel});
}

TEST_F(ObjectPassesTest, FootprintsReachIntoTheViewButLargeObjectsNeedTheirOwnTiles)
{
    SetVisible(10, 15);
    // Each stands on tile (17, 12), two tiles right of the seen area.
    CDrawnObject& single = Place(ClassId::Passive, 17.5f, 12.5f);
    // Standing on the third of three columns at tile 17, this footprint covers tiles 15 to 17 and
    // so touches the last seen column, 15. The large object below has the same footprint and
    // position, which leaves the large flag as the only difference between being collected and
    // not.
    CDrawnObject& wide = Place(ClassId::Passive, 17.5f, 12.5f);
    wide.footprint = 0xE000u | 2u << 30; // three tiles of row 0, standing on the third
    CDrawnObject& large = Place(ClassId::Passive, 17.5f, 12.5f);
    large.footprint = wide.footprint;
    large.large = 1;
    CDrawnObject& near = Place(ClassId::Passive, 16.5f, 12.5f); // its group (16..17) misses 15
    CDrawnObject& edge = Place(ClassId::Passive, 15.5f, 12.5f);
    passes.CollectViewObjects(0, 0);
    const std::vector<const CMapObject*> main = Main();
    // Counting also catches duplicates: an object whose footprint spans several tiles must enter
    // the list once, not once per tile.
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
    // The seed is fixed so that a failure can be repeated. Quarter-tile steps in x, and a third of
    // the objects at exactly the eye's height, make equal distances frequent enough to test the
    // tie-break.
    std::mt19937 random(2029);
    std::uniform_int_distribution<int> tile(12, 28), step(0, 3), height(1800, 2300);
    for (int i = 0; i < 300; ++i)
        Place(ClassId::Passive, float(tile(random)) + float(step(random)) / 4, float(tile(random)) + 0.5f, 0,
              i % 3 == 0 ? 2048 : height(random));
    passes.CollectViewObjects(0, 0);
    ASSERT_EQ(passes.MainList().GetCount(), 300);
    // The copy has to be taken before drawing, because DrawMainObjects reorders the list in place
    // and the collection order, which decides ties, would be lost.
    std::vector<const CMapObject*> collected = Main();
    TRefPtr<CGameObject> underCursor;
    passes.DrawMainObjects(underCursor);

    float ex, ey, ez;
    Cameras().GetEyePosition(&ex, &ey, &ez);
    // The same measure as the sort is meant to use, in whole 256ths of a tile. The eye is
    // converted to integers before the subtraction; rounding the difference instead could split or
    // create ties.
    const auto distance = [&](const CMapObject* o) {
        const SMapPosition& p = o->GetPosition();
        return Distance3D(p.x - int(ex * 256), p.y - int(ey * 256), p.z - int(ez * 256));
    };
    std::vector<const CMapObject*> expected = collected;
    // The stable sort keeps equal distances in collection order, and that works only because the
    // comparison is strict: with >= it would not be a valid ordering.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const CMapObject* a, const CMapObject* b) { return distance(a) > distance(b); });
    EXPECT_EQ(Main(), expected);
    std::vector<const CGameObject*> drawn = Drawn();
    // The two vectors hold different pointer types, so they cannot be compared with ==. Passing
    // both end iterators makes the check fail on differing lengths as well.
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), expected.begin(), expected.end()));
    int ties = 0;
    for (size_t i = 1; i < expected.size(); ++i)
        ties += distance(expected[i]) == distance(expected[i - 1]) ? 1 : 0;
    EXPECT_GT(ties, 10); // the tie-break was exercised
}

TEST_F(ObjectPassesTest, EffectBucketsAreDrawnBackToFrontWhateverTheCameraHeading)
{
    for (float alpha : {0.0f, 1.0f, 2.5f}) {
        CCamera& c = Cameras().current;
        c.sinView = 0.5f;
        c.sinAlpha = std::sin(alpha);
        c.cosAlpha = std::cos(alpha);
        float ex, ey, ez;
        Cameras().GetEyePosition(&ex, &ey, &ez);
        // The nearer object is placed first, so collection order alone would give the wrong
        // result. Depth from the view matrix would too: it grows with x, which makes the object at
        // ex - 4 look closer than the one at ex + 1. Only the distance from the eye yields the
        // expected order.
        CDrawnObject& nearer = Place(ClassId::Passive, ex + 1, ey + 1);
        CDrawnObject& farther = Place(ClassId::Passive, ex - 4, ey + 3);
        for (CDrawnObject* o : {&nearer, &farther}) {
            // Mesh kind 1 sends an object to the effect bucket numbered by the mesh's layer
            // instead of the main list. Hence the main list is empty, bucket 5 holds both, and
            // drawing the range 0 to 4 shows nothing.
            MeshOf(*o).kind = 1;
            MeshOf(*o).layer = 5;
        }
        passes.CollectViewObjects(0, 0);
        EXPECT_EQ(passes.MainList().GetCount(), 0);
        EXPECT_EQ(passes.Bucket(5).GetCount(), 2);
        table->transformed.clear();
        passes.DrawObjectBuckets(0, 4);
        EXPECT_TRUE(Drawn().empty());
        passes.DrawObjectBuckets(4, 8);
        EXPECT_EQ(Drawn(), (std::vector<const CGameObject*>{&farther, &nearer})) << alpha;
        // Without this the pair of this round would be collected again in the next one and the
        // bucket would hold more than two.
        DeleteAllCellLists();
    }
}

// Every object sets its four colour bytes (animation counter and counter bytes) as the frames of
// the shared mesh it is drawn with, in the main pass and in the buckets; a trail emitter's puffs
// are drawn after it at their own places, turned a quarter past their heading.
TEST_F(ObjectPassesTest, ColourBytesBecomeTheMeshFramesAndTrailPuffsAreDrawn)
{
    CDrawnObject& unit = Place(ClassId::Unit, 18, 20);
    CDrawnObject& effect = Place(ClassId::AnimatedEffect, 22, 20);
    MeshOf(effect).kind = 1;
    MeshOf(effect).layer = 2;
    for (int i = 0; i < 3; ++i) {
        // Counter bytes 0 to 2 become frames 1 to 3; frame 0 is the animation counter, still 0
        // here. The unit with 10, 11, 12 therefore expects 0, 10, 11, 12.
        unit.SetCounterByte(i, uint8_t(10 + i));
        effect.SetCounterByte(i, uint8_t(20 + i));
    }
    passes.CollectViewObjects(0, 0);
    TRefPtr<CGameObject> underCursor;
    passes.DrawMainObjects(underCursor);
    passes.DrawObjectBuckets(0, 12);
    const auto frames = [&](const CGameObject& o) {
        // Each object has a mesh of its own here, so the frames last written are still those of
        // its own draw. With a shared mesh the next object drawn would have replaced them.
        const uint16_t* f = MeshOf(o).currentFrames;
        return std::vector<int>{f[0], f[1], f[2], f[3]};
    };
    EXPECT_EQ(frames(unit), (std::vector<int>{0, 10, 11, 12}));
    EXPECT_EQ(frames(effect), (std::vector<int>{0, 20, 21, 22}));

    DeleteAllCellLists();
    CDrawnObject& trail = Place(ClassId::TargetedEffect, 20, 22);
    // The puff mesh is not registered with the host, so Drawn() would not report it; the checks
    // below compare root parts instead. It must outlive the draw, as the nodes hold only its
    // address.
    CMesh puff;
    trail.nodes = {{SMapPosition{uint16_t(Fine(21.5f)), uint16_t(Fine(23.0f)), 2048}, 0, &puff},
                   {SMapPosition{uint16_t(Fine(19.0f)), uint16_t(Fine(22.5f)), 2048 + 256}, 192, &puff},
                   {SMapPosition{}, 0, nullptr}};
    passes.CollectViewObjects(0, 0);
    ASSERT_EQ(passes.Bucket(0).GetCount(), 1) << "a trail emitter is an effect whatever its mesh";
    table->transformed.clear();
    // Both records are cleared together so that their indices match: transforms[1] is the matrix
    // of transformed[1], the first puff. The position sits in row 3 of each matrix.
    table->transforms.clear();
    passes.DrawObjectBuckets(0, 12);
    ASSERT_EQ(table->transformed.size(), 3u) << "the emitter, then its two puffs with a mesh";
    EXPECT_EQ(table->transformed[0], &MeshOf(trail).Root());
    EXPECT_EQ(table->transformed[1], &puff.Root());
    EXPECT_EQ(table->transformed[2], &puff.Root());
    const SMatrix44& first = table->transforms[1];
    EXPECT_FLOAT_EQ(first.m[3][0], 21.5f);
    EXPECT_FLOAT_EQ(first.m[3][1], 23.0f);
    EXPECT_FLOAT_EQ(first.m[3][2], 8.0f);
    // Heading 0 plus a quarter turn: drawn as an object of heading 64.
    SMatrix44 quarter;
    BuildObjectMatrix(quarter, 64, 0, 0, 21.5f, 23.0f, 8.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(first.m[r][c], quarter.m[r][c], 1e-6) << r << "," << c;
    // The second puff lies 256 units higher than the first, so its height is (2048 + 256) / 256 =
    // 9 tiles, which shows that each puff uses its own position.
    EXPECT_FLOAT_EQ(table->transforms[2].m[3][2], 9.0f);
}

TEST_F(ObjectPassesTest, BeyondTwentyTilesTheLowResolutionMeshIsDrawn)
{
    CDrawnObject& atTwenty = Place(ClassId::Passive, 40, 20); // exactly 20 tiles from the eye
    // Tile 40.1 converts to 10265, which is 5145 units from the eye at 5120. The limit of twenty
    // tiles is 5120 units, so this object is past it while the one at exactly 40 is not.
    CDrawnObject& beyond = Place(ClassId::Passive, 40.1f, 20);
    CMountedObject& turret = Mount(0);
    beyond.mounts[0] = &turret;
    for (const CGameObject* o : {static_cast<const CGameObject*>(&atTwenty), static_cast<const CGameObject*>(&beyond),
                                 static_cast<const CGameObject*>(&turret)})
        host.lowMeshes[o] = NewMesh();
    MeshOf(beyond).Root().flags = 0;
    passes.CollectViewObjects(0, 0);
    TRefPtr<CGameObject> underCursor;
    passes.DrawMainObjects(underCursor);
    // The farther object comes first with its turret right after it, both in low resolution: a
    // mount follows the choice made for its carrier. The low meshes are unknown to Drawn(), so
    // root parts are compared.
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
        // Both objects are 5 tiles from the eye, so the sort keeps them in collection order and
        // the left one is always drawn first. Depth is 115 for left and 125 for right with sign 1,
        // but 85 and 75 with sign -1. The first two cases thus show that depth decides, not
        // drawing order.
        CDrawnObject& left = Place(ClassId::Active, 15, 20);
        CDrawnObject& right = Place(ClassId::Active, 25, 20);
        (c.depthSign > 0 ? left : right).selectable = c.selectableNear;
        Cameras().viewMatrix[0][2] = c.depthSign;
        passes.settings.selection = c.selection;
        fixture.frame->pick.enabled = c.pickEnabled;
        // Both root parts count as hit by the cursor in each case, so the result depends only on
        // depth, selectability and the two switches.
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
    // Slot 4 is mount point 0, and 256 units are one tile. At heading 0 model +x runs towards
    // world -y, so the turret of a tank at (20, 24) must stand at (20, 23).
    MeshOf(tank).slots[4].position[0] = 256; // mount point 0 one tile along model x
    MeshOf(tank).slots[4].position[1] = MeshOf(tank).slots[4].position[2] = 0;
    // Only the gun is hit, two levels below the tank. The tank must still be reported, since a hit
    // on a mount counts for the object on the map that carries it.
    table->hitParts = {&MeshOf(gun).Root()};
    table->transformed.clear();
    table->transforms.clear();
    passes.CollectViewObjects(0, 0);
    TRefPtr<CGameObject> underCursor;
    passes.DrawMainObjects(underCursor);
    EXPECT_EQ(underCursor.Get(), &tank);
    ASSERT_EQ(Drawn(), (std::vector<const CGameObject*>{&tank, &turret, &gun}));
    // Heading 0 turns model +x to world -y: the turret stands one tile "north" of the tank.
    EXPECT_NEAR(table->transforms[1].m[3][0], 20.0f, 1e-5);
    EXPECT_NEAR(table->transforms[1].m[3][1], 23.0f, 1e-5);
}

TEST_F(ObjectPassesTest, MarkersSelectorsAndTheForcedHeading)
{
    CMesh markers[kMarkerMeshCount];
    // Giving each marker kind its own mesh lets markersDrawn tell from the transformed root part
    // which marker was drawn.
    for (int i = 0; i < kMarkerMeshCount; ++i)
        SceneResources().markerMeshes[i] = &markers[i];
    CPlayer player;
    player.playerIndex = 0;
    CWorldPlayer worldPlayer;
    worldPlayer.SetOwner(&player);
    CDrawnObject& unit = Place(ClassId::Unit, 18, 20);
    unit.SetFlagBits(ObjectFlag::Disabled);
    unit.SetMaxHitPoints(100);
    // One hit point of 100 is just short of the highest loss, and the division by maximum plus one
    // keeps the level at 15: a total loss would give 100 * 16 / 101 = 15 too, never 16.
    unit.SetHitPoints(1);
    unit.sideColour = 3;
    unit.scheme = 7;
    unit.SetHeading(40);
    CDrawnObject& building = Place(ClassId::Building, 22, 20);
    building.noPower = 1;
    // The building's marker is tied to its owner's player index 0, compared with the host's local
    // side. The unit has no owner at all and still shows its Disable marker, so that one does not
    // depend on the side.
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
    // At tick 80 the NoPower marker is still held back, and at 81 it appears. The objects are
    // collected once; the later draws reuse the same list, so only the tick, the side or the angle
    // differs between them.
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
    host.side = 1;
    passes.DrawMainObjects(underCursor);
    EXPECT_EQ(markersDrawn(), std::vector<int>{2}) << "not for another side's building";

    // "Graph.Angle" 0: every object faces heading 0 (model +x to world -y).
    table->transformed.clear();
    table->transforms.clear();
    passes.settings.angle = 0;
    passes.DrawMainObjects(underCursor);
    EXPECT_NEAR(table->transforms[0].m[0][1], -1.0f, 1e-6);
    // A setting of -1 returns to each object's own heading. The unit has heading 40, and the first
    // element of its matrix is then the table sine of 40, where the forced heading 0 gave 0.
    passes.settings.angle = -1;
    table->transforms.clear();
    passes.DrawMainObjects(underCursor);
    EXPECT_NEAR(table->transforms[0].m[0][0], SinTable[40], 1e-6);
}

struct SShadowScene {
    // The destructor gives up the texture reference when the test body ends. The resource pointer
    // is cleared afterwards in TearDown, so nothing may draw tree shadows in between.
    CTexture* trees = CreateTexture(4, 4, 8, 0);
    SShadowScene() { SceneResources().treeShadows = trees; }
    ~SShadowScene() { trees->Release(); }
};

// A box mesh of one tile's base and the given height.
void MakeBox(CMesh& mesh, float height)
{
    CMeshPart& part = mesh.Root();
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    // The lower four corners become vertices 0 to 3 and the upper four 4 to 7, so a corner's upper
    // twin is its index plus 4. The faces below rely on this order.
    for (int z = 0; z < 2; ++z)
        for (const auto& c : corners) {
            SMeshVertex v{};
            v.position[0] = c[0];
            v.position[1] = c[1];
            v.position[2] = z * height;
            part.vertices.Add(v);
        }
    // Two triangles each for the side at y -0.5 and the side at x +0.5. The box stays open
    // elsewhere; its extents come from the eight vertices, which already span the full volume.
    const uint16_t faces[4][3] = {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}};
    for (const auto& f : faces)
        part.faces.Add(SMeshFace{{f[0], f[1], f[2]}, 1});
    // The vertex count is set before the extents are computed from the mesh. The box height is
    // then stored separately in 256ths of a tile, so a height of 1.0 becomes 256.
    part.vertexCount = part.vertices.GetCount();
    mesh.ComputeMeshExtents();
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
    // Heading 32 is an eighth of a turn, where the house above faces a quarter direction. Both
    // have shadow kind 1, but only the house lays a decal, so the expected string has one \"p\"
    // and not two.
    skewed.SetHeading(32);
    CDrawnObject& tree = Place(ClassId::Passive, 16, 20);
    tree.shadowKind = 3;
    tree.SetMaxHitPoints(100);
    tree.SetHitPoints(50);
    CDrawnObject& plane = Place(ClassId::Unit, 17, 20);
    plane.shadowKind = 7;
    CDrawnObject& crate = Place(ClassId::Passive, 18, 20);
    crate.shadowKind = 6;
    for (CDrawnObject* o : {&house, &skewed, &tree, &plane, &crate})
        MakeBox(MeshOf(*o), 1.0f);
    passes.CollectViewObjects(0, 0);

    struct Case {
        const char* what;
        int meshShadow, objectShadows;
        std::string decals;  // kinds of the decals laid, in order
        size_t fogTriangles; // the projected polygon of the crate
    };
    // The letters stand for the house, the tree and the plane in drawing order. Without object
    // shadows the plane's displaced decal and the crate's polygon go; without mesh shadows
    // everything goes, even with the other switch on. The count of decals must shrink from case to
    // case, so the list is rebuilt rather than extended.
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
        // The first pass lays the decals and lists them; the second draws the listed decals, one
        // batch each, and the projected polygons. Run the other way round, the second pass would
        // draw the list of the previous case.
        passes.DrawShadowPassOne();
        std::string kinds;
        for (const auto& d : table->decals)
            kinds += d.kind;
        EXPECT_EQ(kinds, c.decals) << c.what;
        EXPECT_EQ(passes.Decals().GetCount(), int32_t(c.decals.size())) << c.what;
        passes.DrawShadowPassTwo();
        EXPECT_EQ(table->batches.size(), c.decals.size()) << c.what << ": every decal drawn once";
        EXPECT_EQ(table->triangles.size(), c.fogTriangles) << c.what;
    }
    // The last case left mesh shadows off, so the defaults are restored before the single decals
    // are examined.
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
    // The noon decal was copied by value, so clearing the record does not disturb the comparison.
    // With a stretch of 4 the anchor moves by 4 * 0.25 = 1 tile along the sun.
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
    // The first shadow pass is not needed here: the projected polygon comes straight from the
    // collected objects, and the list of decals is empty.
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

// --- selection marks ---------------------------------------------------------------------------

// An active object with everything the marks read.
class CMarkedObject : public CDrawnObject {
public:
    CMarkedObject(uint32_t classId, float x, float y, int height) : CDrawnObject(classId, x, y, 0, height) {}
    int32_t GetDisplayFlags() override { return displayFlags; }
    int IsSelected() override { return selected; }
    uint32_t GetLastHitTick() override { return hitTick; }
    uint32_t GetLastRepairTick() override { return repairTick; }
    uint16_t CountAmmunition() override { return uint16_t(ammo); }
    uint16_t CountMaxAmmunition() override { return uint16_t(ammoMax); }
    int GetExperienceLevel() override { return experience; }
    int GetMaxExperienceLevel() override { return 8; }
    int GetGaugeValue() override { return gauge; }
    int GetGaugeMaximum() override { return gaugeMax; }
    int GetShieldPoints() override { return shield; }
    int GetMaxShieldPoints() override { return shieldMax; }

    // The flags come in three pairs: 0x100 and 0x200 for selected or hovered objects, 0x400 and
    // 0x800 for recently hit or repaired ones, 0x1000 and 0x2000 for foreign ones. The lower bit
    // of a pair allows the brackets, the higher one the bars and icons. The default allows all
    // six.
    int32_t displayFlags = 0x3F00;
    int selected = 0;
    uint32_t hitTick = 0, repairTick = 0;
    int ammo = 0, ammoMax = 0, experience = 0, group = -1, gauge = 0, gaugeMax = 0, shield = 0, shieldMax = 0;
};

// A building service that makes one building a linked kind-15 building holding a unit.
class CLinkedBuildings final : public CPlayerBuildingServices {
public:
    int GetBuildingKind(CGameObject* b) override { return b == building ? 15 : -1; }
    CGameObject* GetHeldUnit(CGameObject* b) override { return b == building ? held : nullptr; }
    CGameObject* building = nullptr;
    CGameObject* held = nullptr;
};

class CMarkHost final : public IObjectPassHost {
public:
    int32_t LocalSide() override { return 0; }
    int32_t WorldTick() override { return tick; }
    uint16_t FriendlyMask() override { return friendly; }
    CGameObject* HoverObject() override { return hover; }
    int32_t GroupByte(CMapObject& object) override { return static_cast<CMarkedObject&>(object).group; }
    CMeshBase* MeshOf(const CGameObject& object, bool) override
    {
        auto it = meshes.find(&object);
        return it != meshes.end() ? it->second : nullptr;
    }
    int32_t tick = 0;
    uint16_t friendly = 0x1;
    CGameObject* hover = nullptr;
    std::map<const CGameObject*, CMeshBase*> meshes;
};

// The eye stands 10 tiles above (20, 20) at height 8 tiles, so a mark at (34, 20, 8) is 14 tiles
// away and the size factor is 1. The projection (Direct3D's: y scale negative) puts every point at
// screen (400, 300); with x scale 400 the box is 80 pixels wide.
class SelectionMarksTest : public ObjectPassesTest {
protected:
    void SetUp() override
    {
        ObjectPassesTest::SetUp();
        SRenderState& rs = RenderState();
        rs.projectionScaleX = 400.0f;
        rs.projectionScaleY = -400.0f;
        rs.screenHeightF = 600.0f;
        fixture.host.camera.project = [this](float x, float y, float z) {
            projected = {x, y, z};
            return SScenePoint{screenX, screenY, 5.0f};
        };
        mine.playerBit = 0x1;
        theirs.playerBit = 0x4;
        SViewRecord& view = Cameras().currentView;
        view.left = 0;
        view.top = 0;
        view.right = 800;
        view.bottom = 600;
    }
    void TearDown() override
    {
        for (CGameObject* o : m_marked)
            o->Release();
        ProgramContext().Bind<CPlayerBuildingServices>(nullptr);
        ObjectPassesTest::TearDown();
    }
    CMarkedObject& Unit(float x = 34.0f, float y = 20.0f, uint32_t classId = ClassId::Unit)
    {
        auto* o = new CMarkedObject(classId, x, y, 2048);
        m_marked.push_back(o);
        o->owner = &mine;
        o->SetMaxHitPoints(800);
        o->SetHitPoints(800);
        m_meshes.push_back(std::make_unique<CMesh>());
        markHost.meshes[o] = m_meshes.back().get();
        return *o;
    }
    CMesh& MeshOfMarked(const CGameObject& o) { return *static_cast<CMesh*>(markHost.meshes[&o]); }
    // The main list of the mark pass: the given objects, as the collection would leave them.
    void Mark(std::initializer_list<CMarkedObject*> objects, CGameObject* hovered = nullptr)
    {
        for (CMarkedObject* o : objects) {
            CWorld::AddToCell(o, -1, -1);
        }
        marks.CollectViewObjects(0, 0);
        table->rects.clear();
        table->calls.clear();
        marks.DrawSelectionMarks(hovered);
    }
    std::vector<uint32_t> Colours() const
    {
        std::vector<uint32_t> out;
        for (const auto& r : scenetest::Recording().rects)
            out.push_back(r.colour);
        return out;
    }

    CMarkHost markHost;
    CObjectPasses marks{fixture.scene, Cameras(), markHost};
    CWorldPlayer mine, theirs;
    float screenX = 400.0f, screenY = 300.0f;
    std::array<float, 3> projected{};

private:
    std::vector<CGameObject*> m_marked;
    std::vector<std::unique_ptr<CMesh>> m_meshes;
};

using Rect = std::array<float, 8>; // x0, x1, y0, y1, u0, u1, v0, v1

std::vector<Rect> Rects()
{
    std::vector<Rect> out;
    for (const auto& r : scenetest::Recording().rects)
        out.push_back({r.x0, r.x1, r.y0, r.y1, r.u0, r.u1, r.v0, r.v1});
    return out;
}

TEST_F(SelectionMarksTest, AFullMarkIsLaidOutAroundTheProjectedAnchor)
{
    CMarkedObject& unit = Unit();
    unit.selected = 1;
    unit.sideColour = 5;
    unit.ammo = 3;
    unit.ammoMax = 7;
    unit.experience = 6;
    unit.group = 12;
    unit.gauge = 1;
    unit.gaugeMax = 4;
    unit.SetHitPoints(400);
    unit.shield = 25;
    unit.shieldMax = 100;
    Mark({&unit});
    // Box: L 360, R 440, T 340, B 260 (T is the lower edge on screen), W 80, H -80; strips t -1,
    // corners 20 x -20, bars c -5; icon unit s 16, vertical -16.
    const float side = 5.5f / 64.0f, bv = 0.4453125f;
    const float pip = 16.0f / 3.0f;
    const float d1 = 1.0f * 6.0f, d2 = 2.0f * 6.0f;
    const std::vector<Rect> expected = {
        {360, 380, 340, 339, side, side, bv, bv},
        {360, 359, 340, 320, side, side, bv, bv},
        {360, 380, 260, 261, side, side, bv, bv},
        {360, 359, 260, 280, side, side, bv, bv},
        {440, 420, 340, 339, side, side, bv, bv},
        {440, 441, 340, 320, side, side, bv, bv},
        {440, 420, 260, 261, side, side, bv, bv},
        {440, 441, 260, 280, side, side, bv, bv},
        // pips: 3 of 7 rounds fill 2 of 4
        {360, 360 + pip, 260, 276, 0.796875f, 0.890625f, 0.15625f, 0.390625f},
        {360 + pip, 360 + 2 * pip, 260, 276, 0.796875f, 0.890625f, 0.15625f, 0.390625f},
        {360 + 2 * pip, 360 + 3 * pip, 260, 276, 0.890625f, 0.984375f, 0.15625f, 0.390625f},
        {360 + 3 * pip, 360 + 4 * pip, 260, 276, 0.890625f, 0.984375f, 0.15625f, 0.390625f},
        // experience level 6: second row, second column
        {360, 376, 324, 340, 0.25f, 0.5f, 0.75f, 1.0f},
        // group 12: ones digit "2" right, then "1"; digit width int(9.6) = 9, inset 4
        {427, 436, 320, 336, (d2 + 0.5f) / 64, (d2 + 6.5f) / 64, 0, 0.16129032f},
        {418, 427, 320, 336, (d1 + 0.5f) / 64, (d1 + 6.5f) / 64, 0, 0.16129032f},
        // gauge 1 of 4, hit points 400 of 800, shield 25 of 100, each 5 high, stacked away
        {360, 440, 254, 249, 0.65625f, 0.75f, 0.265625f, 0.3125f},
        {360, 380, 254, 249, 0.65625f, 0.75f, 0.1875f, 0.234375f},
        {360, 440, 248, 243, 0.015625f, 0.625f, 0.34375f, 0.390625f},
        {360, 400, 248, 243, 0.015625f, (0.5f * 39 + 1) / 64, 0.1875f, 0.234375f},
        {360, 440, 242, 237, 0.015625f, 0.625f, 0.34375f, 0.390625f},
        {360, 380, 242, 237, 0.015625f, (0.25f * 39 + 1) / 64, 0.265625f, 0.3125f},
    };
    const std::vector<Rect> drawn = Rects();
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        for (size_t k = 0; k < 8; ++k)
            EXPECT_NEAR(drawn[i][k], expected[i][k], 1e-4f) << "rectangle " << i << " value " << k;
    for (const auto& r : table->rects) {
        EXPECT_EQ(r.colour, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(r.depth, 0.001f);
    }
    // Blended, and without depth writes so that the interface drawn later covers the marks.
    const std::vector<std::string>& calls = table->calls;
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(calls[0], "SetBlendAlpha");
    EXPECT_EQ(calls[1], "SetDepthWrite 0");
    EXPECT_EQ(calls[2], "SetTextureFilter 1 0");
    EXPECT_EQ(calls[calls.size() - 2], "SetDepthWrite 1");
    EXPECT_EQ(calls.back(), "SetBlendOff");
}

TEST_F(SelectionMarksTest, WhichObjectsAreMarkedAndHow)
{
    struct SCase {
        const char* name;
        int32_t flags;
        bool selected, hoveredInFrame, hoveredByCursor, foreign;
        int dynamic;
        uint32_t hitTick, repairTick, now;
        int rects; // 0: no mark
        uint32_t colour;
    };
    // A full mark of this unit is 8 brackets and the hit-point bar (2); brackets alone 8.
    const SCase cases[] = {
        {"selected", 0x300, true, false, false, false, 1, 0, 0, 5, 10, 0xFFFFFFFF},
        {"selected, bars not allowed", 0x100, true, false, false, false, 1, 0, 0, 5, 8, 0xFFFFFFFF},
        {"selected without the first pair", 0x3C00, true, false, false, false, 1, 0, 0, 5, 0, 0},
        {"hovered in the frame", 0x300, false, true, false, false, 1, 0, 0, 5, 10, 0x80FFFFFF},
        {"hovered by the cursor rules", 0x300, false, false, true, false, 1, 0, 0, 5, 10, 0x80FFFFFF},
        {"hovered, dynamic selection off", 0x300, false, true, false, false, 0, 0, 0, 5, 0, 0},
        {"own, only the third pair", 0x3000, false, false, false, false, 1, 0, 0, 5, 0, 0},
        {"foreign, only the third pair", 0x3000, false, false, false, true, 1, 0, 0, 5, 10, 0xFFFFFFFF},
        {"hit at 1000, last tick shown", 0xC00, false, false, false, false, 1, 1000, 0, 1059, 10, 0x80FFFFFF},
        {"hit at 1000, gone at 1060", 0xC00, false, false, false, false, 1, 1000, 0, 1060, 0, 0},
        {"foreign hit shows too", 0xC00, false, false, false, true, 1, 1000, 0, 1010, 10, 0x80FFFFFF},
        {"never hit at the start", 0xC00, false, false, false, false, 1, 0, 0, 10, 0, 0},
        {"own repaired lately", 0xC00, false, false, false, false, 1, 0, 500, 519, 10, 0x80FFFFFF},
        {"own repair over", 0xC00, false, false, false, false, 1, 0, 500, 520, 0, 0},
        {"foreign repair shows nothing", 0xC00, false, false, false, true, 1, 0, 500, 510, 0, 0},
        {"foreign repaired falls to the third pair", 0x3C00, false, false, false, true, 1, 0, 500, 510, 10, 0xFFFFFFFF},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteAllCellLists();
        CMarkedObject& unit = Unit();
        unit.displayFlags = c.flags;
        unit.selected = c.selected;
        unit.hitTick = c.hitTick;
        unit.repairTick = c.repairTick;
        unit.owner = c.foreign ? &theirs : &mine;
        marks.settings.dynamicSelection = c.dynamic;
        markHost.tick = int32_t(c.now);
        markHost.hover = c.hoveredByCursor ? &unit : nullptr;
        Mark({&unit}, c.hoveredInFrame ? &unit : nullptr);
        EXPECT_EQ(int(table->rects.size()), c.rects);
        for (uint32_t colour : Colours())
            EXPECT_EQ(colour, c.colour);
    }
    // An object without an owner is foreign.
    DeleteAllCellLists();
    CMarkedObject& wild = Unit();
    wild.owner = nullptr;
    wild.displayFlags = 0x2000;
    Mark({&wild});
    EXPECT_EQ(table->rects.size(), 2u);
}

TEST_F(SelectionMarksTest, PiecesFollowTheirValuesAndSwitches)
{
    struct SCase {
        const char* name;
        int ammo, ammoMax, experience, group, hitPoints, maxHitPoints, shield, shieldMax;
        bool foreign;
        int showExperience;
        std::vector<std::array<float, 2>> expectedU; // u0 of every rectangle's piece, with x0
    };
    const float filled = 0.796875f, empty = 0.890625f, back = 0.015625f;
    const SCase cases[] = {
        {"no rounds: four empty pips",
         0,
         7,
         0,
         -1,
         0,
         0,
         0,
         0,
         false,
         1,
         {{360, empty}, {360 + 16 / 3.0f, empty}, {360 + 32 / 3.0f, empty}, {376, empty}}},
        {"two of two rounds: two full pips",
         2,
         2,
         0,
         -1,
         0,
         0,
         0,
         0,
         false,
         1,
         {{360, filled}, {360 + 16 / 3.0f, filled}}},
        {"one of nine rounds rounds up",
         1,
         9,
         0,
         -1,
         0,
         0,
         0,
         0,
         false,
         1,
         {{360, filled}, {360 + 16 / 3.0f, empty}, {360 + 32 / 3.0f, empty}, {376, empty}}},
        {"foreign: no pips, experience or gauge", 3, 7, 2, -1, 0, 0, 0, 0, true, 1, {}},
        {"experience 0 shows no icon", 0, 0, 0, -1, 0, 0, 0, 0, false, 1, {}},
        {"experience 8: last icon", 0, 0, 8, -1, 0, 0, 0, 0, false, 1, {{360, 0.75f}}},
        {"experience switched off", 0, 0, 3, -1, 0, 0, 0, 0, false, 0, {}},
        {"group byte 0 draws 0", 0, 0, 0, 0, 0, 0, 0, 0, false, 1, {{427, 0.5f / 64}}},
        {"group byte 105 draws three digits",
         0,
         0,
         0,
         105,
         0,
         0,
         0,
         0,
         false,
         1,
         {{427, 30.5f / 64}, {418, 0.5f / 64}, {409, 6.5f / 64}}},
        {"zero maxima hide the bars", 0, 0, 0, -1, 0, 0, 0, 0, false, 1, {}},
        {"an empty bar has its background", 0, 0, 0, -1, 0, 100, 0, 0, false, 1, {{360, back}, {360, back}}},
        {"shield without hit points takes the first place",
         0,
         0,
         0,
         -1,
         0,
         0,
         10,
         10,
         true,
         1,
         {{360, back}, {360, back}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteAllCellLists();
        CMarkedObject& unit = Unit();
        unit.displayFlags = 0x200; // bars only
        unit.selected = 1;
        unit.owner = c.foreign ? &theirs : &mine;
        unit.ammo = c.ammo;
        unit.ammoMax = c.ammoMax;
        unit.experience = c.experience;
        unit.group = c.group;
        unit.SetMaxHitPoints(c.maxHitPoints);
        unit.SetHitPoints(c.hitPoints);
        unit.shield = c.shield;
        unit.shieldMax = c.shieldMax;
        unit.gauge = 1;
        unit.gaugeMax = c.foreign ? 3 : 0;
        marks.settings.selectionShowExperience = c.showExperience;
        Mark({&unit});
        std::vector<std::array<float, 2>> got;
        for (const auto& r : table->rects)
            got.push_back({r.x0, r.u0});
        ASSERT_EQ(got.size(), c.expectedU.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i][0], c.expectedU[i][0], 1e-4f) << i;
            EXPECT_NEAR(got[i][1], c.expectedU[i][1], 1e-4f) << i;
        }
        if (c.shieldMax > 0) {
            EXPECT_FLOAT_EQ(table->rects[0].y0, 254.0f) << "the first bar's place";
        }
    }
}

TEST_F(SelectionMarksTest, AnchorSizeAndScreenDirection)
{
    // The mark point 49 with its size, the marker point 45 with one tile, else the position; the
    // point's y is stored mirrored. The object faces heading 64: model x runs along world x.
    struct SCase {
        const char* name;
        bool point49, point45;
        float projectionY, screenY;
        std::array<float, 3> world; // the point handed to the projection
        std::array<float, 4> box;   // L, R, T, B of the brackets' first strip and corners
    };
    const SCase cases[] = {
        {"position", false, false, -400, 300, {34, 20, 8}, {360, 440, 340, 260}},
        {"marker point", false, true, -400, 300, {34, 20, 8.5f}, {360, 440, 340, 260}},
        {"mark point and size", true, true, -400, 300, {34, 20, 9}, {320, 480, 320, 280}},
        {"y-up projection flips", false, false, 400, 200, {34, 20, 8}, {360, 440, 440, 360}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteAllCellLists();
        CMarkedObject& unit = Unit();
        unit.SetHeading(64);
        unit.displayFlags = 0x100;
        unit.selected = 1;
        CMesh& mesh = MeshOfMarked(unit);
        if (c.point45) {
            mesh.slots[45].position[0] = 0;
            mesh.slots[45].position[1] = 0;
            mesh.slots[45].position[2] = 128;
        }
        if (c.point49) {
            mesh.slots[49].position[0] = 0;
            mesh.slots[49].position[1] = 0;
            mesh.slots[49].position[2] = 256;
            mesh.slots[49].packedValue = 0x80 << 16 | 0x200; // 2 tiles wide, half a tile high
        }
        RenderState().projectionScaleY = c.projectionY;
        screenY = c.screenY;
        Mark({&unit});
        ASSERT_EQ(table->rects.size(), 8u);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(projected[k], c.world[k], 1e-4f) << k;
        const auto& first = table->rects[0];
        const auto& mirrored = table->rects[4];
        const auto& lower = table->rects[2];
        EXPECT_NEAR(first.x0, c.box[0], 1e-4f);
        EXPECT_NEAR(mirrored.x0, c.box[1], 1e-4f);
        EXPECT_NEAR(first.y0, c.box[2], 1e-4f);
        EXPECT_NEAR(lower.y0, c.box[3], 1e-4f);
    }
}

TEST_F(SelectionMarksTest, AMarkIsCutToItsView)
{
    // Brackets and the full hit-point bar around the box L 360, R 440, T 340, B 260; the pieces
    // beyond the view's edge go, the ones across it are cut with their texture range.
    const float side = 0.5f / 64.0f, bv = 0.4453125f, back = 0.015625f, full = 0.625f;
    const Rect leftBrackets[4] = {{360, 380, 340, 339, side, side, bv, bv},
                                  {360, 359, 340, 320, side, side, bv, bv},
                                  {360, 380, 260, 261, side, side, bv, bv},
                                  {360, 359, 260, 280, side, side, bv, bv}};
    struct SCase {
        const char* name;
        std::array<int32_t, 4> view; // left, top, right, bottom
        std::vector<Rect> expected;
    };
    const SCase cases[] = {
        {"the right edge halves the box",
         {0, 0, 400, 600},
         {leftBrackets[0],
          leftBrackets[1],
          leftBrackets[2],
          leftBrackets[3],
          {360, 400, 254, 249, back, (back + full) / 2, 0.34375f, 0.390625f},
          {360, 400, 254, 249, back, (back + full) / 2, 0.1875f, 0.234375f}}},
        {"the lower edge takes the lower strips and cuts the corners",
         {0, 0, 800, 330},
         {{360, 359, 330, 320, side, side, bv, bv},
          leftBrackets[2],
          leftBrackets[3],
          {440, 441, 330, 320, side, side, bv, bv},
          {440, 420, 260, 261, side, side, bv, bv},
          {440, 441, 260, 280, side, side, bv, bv},
          {360, 440, 254, 249, back, full, 0.34375f, 0.390625f},
          {360, 440, 254, 249, back, full, 0.1875f, 0.234375f}}},
        {"the upper edge cuts the bars across their height",
         {0, 251, 800, 600},
         {leftBrackets[0],
          leftBrackets[1],
          leftBrackets[2],
          leftBrackets[3],
          {440, 420, 340, 339, side, side, bv, bv},
          {440, 441, 340, 320, side, side, bv, bv},
          {440, 420, 260, 261, side, side, bv, bv},
          {440, 441, 260, 280, side, side, bv, bv},
          {360, 440, 254, 251, back, full, 0.34375f, 0.34375f + 0.6f * 0.046875f},
          {360, 440, 254, 251, back, full, 0.1875f, 0.1875f + 0.6f * 0.046875f}}},
        {"a mark beside the view draws nothing", {500, 0, 800, 600}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteAllCellLists();
        SViewRecord& view = Cameras().currentView;
        view.left = c.view[0];
        view.top = c.view[1];
        view.right = c.view[2];
        view.bottom = c.view[3];
        CMarkedObject& unit = Unit();
        unit.selected = 1;
        Mark({&unit});
        const std::vector<Rect> drawn = Rects();
        ASSERT_EQ(drawn.size(), c.expected.size());
        for (size_t i = 0; i < drawn.size(); ++i)
            for (size_t k = 0; k < 8; ++k)
                EXPECT_NEAR(drawn[i][k], c.expected[i][k], 1e-4f) << "rectangle " << i << " value " << k;
    }
}

TEST_F(SelectionMarksTest, ALinkedBuildingIsMarkedThroughTheUnitItHolds)
{
    CLinkedBuildings buildings;
    ProgramContext().Bind<CPlayerBuildingServices>(&buildings);
    // (A test object has no template: its reference -1 is not the first of a type.)
    CMarkedObject& building = Unit(30.0f, 20.0f, ClassId::Building);
    CMarkedObject& held = Unit();
    held.displayFlags = 0;
    building.selected = 1;
    buildings.building = &building;
    buildings.held = &held;
    Mark({&building});
    ASSERT_EQ(table->rects.size(), 10u);
    EXPECT_NEAR(projected[0], 34.0f, 1e-4f) << "anchored at the held unit";

    held.selected = 1;
    Mark({});
    EXPECT_TRUE(table->rects.empty()) << "a selected held unit carries its own mark";

    buildings.held = nullptr; // without a held unit the building marks itself
    Mark({});
    ASSERT_EQ(table->rects.size(), 10u);
    EXPECT_NEAR(projected[0], 30.0f, 1e-4f);
}

} // namespace

} // namespace object_passes_test
