// Map objects in the world's cells: cell lists, presence counts, cell markers of large
// footprints, visits once per pass, stages and the object id registry, on the real planes.
#include "objects/active/active_services.h"
#include "objects/cell_marker.h"
#include "objects/map_object.h"
#include "objects/system/random_streams.h"
#include "world/services/object_id_registry.h"
#include "world/services/object_world_service.h"
#include "world/world.h"
#include "tests/world/world_fixture.h"

#include <map>
#include <random>
#include <set>

namespace worldtest {
namespace {

CWorldPlayer* Player(int number) { return reinterpret_cast<CWorldPlayer*>(uintptr_t(0x1000 + number)); }

class CNumberedPlayers : public CActiveWorld {
public:
    int GetPlayerNumber(CWorldPlayer* p) override { return p ? int(reinterpret_cast<uintptr_t>(p) - 0x1000) : -1; }
    uint16_t GetPlayerBit(CWorldPlayer* p) override { return uint16_t(1u << GetPlayerNumber(p)); }
};

// A map object with a footprint word per heading quarter and an owner.
class CCellObject : public CMapObject {
public:
    explicit CCellObject(uint32_t word = 0x8000)
    {
        SetWords(word);
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
    }
    void SetWords(uint32_t word)
    {
        for (uint32_t& w : words)
            w = word;
        SetSingleTile((word & 0xFFFF) == 0 || ((word & 0xFFFF) & ((word & 0xFFFF) - 1)) == 0);
    }
    CWorldPlayer* GetOwner() override { return owner; }
    void ReleaseLinks(int stage) override { stages.push_back(stage); }
    CWorldPlayer* owner = nullptr;
    uint32_t words[4] = {};
    std::vector<int> stages;
};

class CObjectWords : public IMapObjectServices {
public:
    uint32_t FootprintWord(CMapObject& o, int heading) override
    {
        return static_cast<CCellObject&>(o).words[(heading >> 6) & 3];
    }
};

SMapPosition AtTile(int x, int y, int layer = 0)
{
    return {uint16_t(x * 256 + 128), uint16_t(y * 256 + 128), uint16_t(layer << 13)};
}

int CountIn(int cx, int cy, const CGameObject* object)
{
    CObjectRefArray* list = CellList(cx, cy);
    int n = 0;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        if ((*list)[i] == object || (*list)[i]->GetHostObject() == object)
            ++n;
    return n;
}

class MapObjectCellsTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        WorldServices().objects = &words;
        ProgramContext().Bind<CObjectWorld>(&service);
        ProgramContext().Bind<CActiveWorld>(&players);
        InitVisitCounters();
    }
    void TearDown() override
    {
        ObjectIdRegistry().ReleaseObjectList();
        GameSessionFlags() = 0;
        ProgramContext().Bind<CActiveWorld>(nullptr);
        ProgramContext().Bind<CObjectWorld>(nullptr);
        WorldTest::TearDown();
    }

    CWorldObjectService service;
    CObjectWords words;
    CNumberedPlayers players;
};

TEST_F(MapObjectCellsTest, SingleTileMovesKeepListAndPresenceInStep)
{
    auto* unit = new CCellObject;
    unit->owner = Player(3);
    unit->SetPosition(AtTile(1, 1), {}, 1);
    EXPECT_EQ(CountIn(0, 0, unit), 1);
    EXPECT_EQ(Planes().playerCounts[0][3], 1);
    EXPECT_EQ(Planes().playerMask[0], 1u << 3);

    unit->SetPosition(AtTile(2, 3), {}, 3); // same cell: the entry stays
    EXPECT_EQ(CountIn(0, 0, unit), 1);
    EXPECT_EQ(Planes().playerCounts[0][3], 1);

    unit->SetPosition(AtTile(5, 1), {}, 3); // next cell
    EXPECT_EQ(CountIn(0, 0, unit), 0);
    EXPECT_EQ(CountIn(1, 0, unit), 1);
    EXPECT_EQ(Planes().playerMask[0], 0);
    EXPECT_EQ(Planes().playerMask[1], 1u << 3);

    unit->OnStage(2);
    EXPECT_EQ(CountIn(1, 0, unit), 0);
    EXPECT_EQ(Planes().playerMask[1], 0);
    EXPECT_FALSE(unit->HasFlags(ObjectFlag::Placed));
    unit->Release();
}

TEST_F(MapObjectCellsTest, ManyObjectsOfOnePlayerNeverClearTheMaskBit)
{
    std::vector<CCellObject*> crowd;
    for (int i = 0; i < 300; ++i) {
        crowd.push_back(new CCellObject);
        crowd.back()->owner = Player(2);
        crowd.back()->SetPosition(AtTile(1, 2), {}, 1);
    }
    EXPECT_EQ(Planes().playerCounts[0][2], 300);
    EXPECT_EQ(Planes().playerMask[0], 1u << 2);
    for (int i = 0; i < 299; ++i)
        crowd[i]->OnStage(0);
    EXPECT_EQ(Planes().playerMask[0], 1u << 2);
    crowd[299]->OnStage(0);
    EXPECT_EQ(Planes().playerMask[0], 0);
    for (CCellObject* o : crowd)
        o->Release();
}

// Full 4 x 4 mask with its anchor on mask row 0, column 0.
constexpr uint32_t kBlock = 0xFFFF;

TEST_F(MapObjectCellsTest, LargeFootprintGetsMarkersInTheCellsItReaches)
{
    auto* building = new CCellObject(kBlock);
    building->words[1] = 0x8000; // turned a quarter it fits on its own tile
    building->SetPosition(AtTile(3, 3), {}, 1);
    EXPECT_EQ(CountIn(0, 0, building), 1);
    EXPECT_EQ(CountIn(1, 0, building), 1);
    EXPECT_EQ(CountIn(0, 1, building), 1);
    EXPECT_EQ(CountIn(1, 1, building), 1);
    for (int slot = 0; slot < 3; ++slot)
        ASSERT_NE(building->GetCellEntry(slot), nullptr);

    // One cell to the right: the cells to the left are left, the new neighbours listed.
    building->SetPosition(AtTile(7, 3), {}, 3);
    EXPECT_EQ(CountIn(0, 0, building) + CountIn(0, 1, building), 0);
    for (auto [cx, cy] : {std::pair{1, 0}, {2, 0}, {1, 1}, {2, 1}})
        EXPECT_EQ(CountIn(cx, cy, building), 1) << cx << "," << cy;

    building->SetPosition(AtTile(7, 3), {64, 0, 0}, 3); // turned: fits in its own cell
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(building->GetCellEntry(slot), nullptr);
    EXPECT_EQ(CountIn(2, 0, building) + CountIn(1, 1, building) + CountIn(2, 1, building), 0);

    building->SetPosition(AtTile(7, 3), {0, 0, 0}, 3);
    building->OnStage(0);
    for (int cy = 0; cy < 3; ++cy)
        for (int cx = 0; cx < 3; ++cx)
            EXPECT_EQ(CellList(cx, cy), nullptr);
    building->Release();
}

TEST_F(MapObjectCellsTest, MarkerInAWantedCellIsKeptOnAMove)
{
    auto* building = new CCellObject(kBlock);
    building->SetPosition(AtTile(3, 2), {}, 1); // reaches cell (1, 0) only
    ASSERT_NE(building->GetCellEntry(0), nullptr);
    CGameObject* right = building->GetCellEntry(0);
    building->SetPosition(AtTile(3, 3), {}, 3); // also (0, 1) and (1, 1)
    EXPECT_EQ(building->GetCellEntry(0), right);
    EXPECT_NE(building->GetCellEntry(1), nullptr);
    EXPECT_NE(building->GetCellEntry(2), nullptr);
    building->OnStage(0);
    building->Release();
}

TEST_F(MapObjectCellsTest, CellWalksVisitALargeObjectOncePerPass)
{
    auto* building = new CCellObject(kBlock);
    building->SetPosition(AtTile(3, 3), {}, 1);
    for (int pass = 0; pass < 2; ++pass) {
        int visits = 0;
        for (int cy = 0; cy < 2; ++cy)
            for (int cx = 0; cx < 2; ++cx)
                ForEachLiveInCell(cx, cy, [&](CGameObject& entry) { visits += entry.TakePassMark(0) == building; });
        EXPECT_EQ(visits, 1);
        AdvanceVisitPass(0);
    }
    // A marker whose holder let it go answers for nobody.
    CGameObject* marker = building->GetCellEntry(0);
    marker->AddRef();
    building->DropCellMarkers(-1);
    EXPECT_EQ(marker->GetHostObject(), nullptr);
    marker->Release();
    building->OnStage(0);
    building->Release();

    // An object that lets go of its markers without leaving (a failed load breaks its links
    // so) leaves none answering for it: a walk finds only the object itself.
    auto* other = new CCellObject(kBlock);
    other->SetPosition(AtTile(3, 3), {}, 1);
    other->DropObjectLinks();
    int hosts = 0;
    for (int cy = 0; cy < 2; ++cy)
        for (int cx = 0; cx < 2; ++cx)
            ForEachLiveInCell(cx, cy, [&](CGameObject& entry) { hosts += entry.GetHostObject() == other; });
    EXPECT_EQ(hosts, 1);
    other->OnStage(0);
    other->Release();
}

// A world that goes lets go of the objects its cell lists hold; a large object whose last holder
// is its cell list then drops its markers, and none of those removals may reach a list that is
// being destroyed (the sanitizers see it; the lists are all gone afterwards).
TEST_F(MapObjectCellsTest, ALeavingWorldReleasesLargeObjectsHeldOnlyByItsCells)
{
    CWorld world;
    world.rect = {0, 0, 64, 64};
    for (const auto& [x, y] : {std::pair{3, 3}, std::pair{7, 2}, std::pair{2, 7}, std::pair{6, 6}}) {
        auto* building = new CCellObject(kBlock);
        building->SetPosition(AtTile(x, y), {}, 1);
        building->Release(); // the cell lists hold it now
    }
    ASSERT_NE(CellList(1, 1), nullptr);
    world.Uninitialise();
    for (int cy = 0; cy < 16; ++cy)
        for (int cx = 0; cx < 16; ++cx)
            EXPECT_EQ(CellList(cx, cy), nullptr) << cx << "," << cy;
}

TEST_F(MapObjectCellsTest, StagesForwardAndLeaveTheRegistryAsTheyShould)
{
    GameSessionFlags() = 2; // a network session: ids are handed out
    CCellObject* objects[3];
    for (CCellObject*& o : objects) {
        o = new CCellObject;
        o->SetCellPosition(2, 2, 0, 0, 1);
    }
    EXPECT_EQ(objects[0]->GetObjectId(), 1);
    EXPECT_EQ(objects[2]->GetObjectId(), 3);
    EXPECT_EQ(FindObjectById(2), objects[1]);

    objects[0]->OnStage(1); // off the map for a while: no forwarding, stays registered
    EXPECT_TRUE(objects[0]->stages.empty());
    EXPECT_TRUE(objects[0]->HasFlags(ObjectFlag::Alive));
    EXPECT_EQ(FindObjectById(1), objects[0]);
    objects[2]->OnStage(2); // held elsewhere: forwarded, still alive and registered
    EXPECT_EQ(objects[2]->stages, std::vector<int>{2});
    EXPECT_EQ(FindObjectById(3), objects[2]);

    objects[1]->OnStage(0);
    EXPECT_EQ(objects[1]->stages, std::vector<int>{0});
    EXPECT_FALSE(objects[1]->HasFlags(ObjectFlag::Alive));
    EXPECT_EQ(FindObjectById(2), nullptr);
    EXPECT_EQ(objects[1]->GetObjectId(), 2); // kept, never reused

    auto* late = new CCellObject;
    late->SetCellPosition(3, 3, 0, 0, 1);
    EXPECT_EQ(late->GetObjectId(), 4);
    late->EnterIdRegistry(); // the same id again: no new entry
    EXPECT_EQ(ObjectIdRegistry().GetEntryCount(), 3u);

    for (CCellObject* o : {objects[0], objects[2], late})
        o->OnStage(0);
    EXPECT_EQ(ObjectIdRegistry().GetEntryCount(), 0u);
    EXPECT_FALSE(ObjectIdRegistry().HasBuckets()); // the last removal empties it
    EXPECT_EQ(ObjectIdRegistry().GetBucketCount(), 17u);
    for (CCellObject* o : objects)
        o->Release();
    late->Release();
}

TEST_F(MapObjectCellsTest, NoSessionNoIds)
{
    auto* object = new CCellObject;
    object->SetCellPosition(2, 2, 0, 0, 1);
    EXPECT_EQ(object->GetObjectId(), -1);
    EXPECT_EQ(ObjectIdRegistry().GetEntryCount(), 0u);
    GameSessionFlags() = 0x400 | 0x10000; // a replay with bit 16 set is no session
    object->EnterIdRegistry();
    EXPECT_EQ(object->GetObjectId(), -1);
    object->OnStage(0);
    object->Release();
}

// The neighbour cells of a footprint against an oracle that places every covered tile.
TEST(FootprintNeighbourCells, MatchesTheCellsOfTheCoveredTiles)
{
    std::mt19937 random(7);
    int reaching = 0;
    for (int round = 0; round < 4000; ++round) {
        const uint32_t word = (random() & 0xFFFF) | (random() % 16) << 28;
        const int tx = 8 + int(random() % 8);
        const int ty = 8 + int(random() % 8);
        uint32_t expected = 0;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                if (!(word & (1u << (15 - 4 * r - c))))
                    continue;
                const int u = tx - int(word >> 30 & 3) + c;
                const int v = ty - int(word >> 28 & 3) + r;
                const int dx = (u >> 2) - (tx >> 2);
                const int dy = (v >> 2) - (ty >> 2);
                const std::map<std::pair<int, int>, uint32_t> bits = {{{1, 1}, 1},   {{0, 1}, 2},    {{-1, 1}, 4},
                                                                      {{1, 0}, 8},   {{-1, 0}, 16},  {{1, -1}, 32},
                                                                      {{0, -1}, 64}, {{-1, -1}, 128}};
                if (auto it = bits.find({dx, dy}); it != bits.end())
                    expected |= it->second;
            }
        ASSERT_EQ(CMapObject::FootprintNeighbourCells(word, tx, ty), expected) << std::hex << word;
        reaching += expected != 0;
    }
    EXPECT_GT(reaching, 1000); // the property was tested on footprints that do reach out
}

} // namespace
} // namespace worldtest
