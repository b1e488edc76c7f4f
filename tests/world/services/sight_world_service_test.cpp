/*
 * Checks that the sight service gives back what the shared world state holds. A stub object world
 * is bound into the program context and supplies the world whose rectangle is read, while the
 * tests write the planes and cell lists directly and then query the service. A walk over a cell is
 * expected to change the list as well as read it.
 */
#include "objects/system/object_services.h"
#include "world/services/sight_world_service.h"
#include "tests/world/world_fixture.h"

#include <vector>

namespace worldtest {
namespace {

// Ignores the player it is given, so the tests can pass nullptr; the world is borrowed, not owned.
class CPlayerWorld : public CObjectWorld {
public:
    CWorld* world = nullptr;
    CWorld* GetPlayerWorld(CWorldPlayer*) override { return world; }
};

class SightServiceTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ProgramContext().Bind<CObjectWorld>(&objectWorld);
    }
    void TearDown() override
    {
        // Unbound here because the context holds the address of a fixture member, which is
        // destroyed after TearDown.
        ProgramContext().Bind<CObjectWorld>(nullptr);
        WorldTest::TearDown();
    }

    CPlayerWorld objectWorld;
    CWorldSightService service;
};

TEST_F(SightServiceTest, ReadsTheWorldRectangleAndThePlanes)
{
    SCellRect cells;
    EXPECT_FALSE(service.GetWorldCells(nullptr, &cells)); // no world for the player

    CWorld world;
    // A cell spans four tiles each way, so 64, 32, 128, 96 become 16, 8, 32, 24.
    world.rect = {64, 32, 128, 96};
    objectWorld.world = &world;
    ASSERT_TRUE(service.GetWorldCells(nullptr, &cells));
    EXPECT_EQ(cells.left, 16);
    EXPECT_EQ(cells.top, 8);
    EXPECT_EQ(cells.right, 32);
    EXPECT_EQ(cells.bottom, 24);
    world.rect = {64, 32, 70, 96}; // a damaged rectangle is no world
    EXPECT_FALSE(service.GetWorldCells(nullptr, &cells));

    Planes().groundHeight[TileIndex(3, 4)] = 777;
    Planes().tileWord[TileIndex(5, 6)] = TileWord::kTunnel;
    Planes().resources[TileIndex(7, 8)] = 9;
    Planes().playerMask[CellIndex(2, 3)] = 0x0102;
    Planes().weather[CellIndex(4, 4)] = kWeatherAffected;
    // One below the threshold must not count; the threshold itself does.
    Planes().weather[CellIndex(5, 4)] = kWeatherAffected - 1;
    EXPECT_EQ(service.GetGroundHeight(3, 4), 777);
    EXPECT_EQ(service.GetGroundHeight(3 + 256, 4 - 256), 777); // 16-bit line steps wrap
    EXPECT_EQ(service.GetTileWord(5, 6), kTileWordTunnel);
    EXPECT_EQ(service.GetTileWord(-1, 6), 0u);
    EXPECT_EQ(service.GetResources(7, 8), 9);
    EXPECT_EQ(service.GetResources(7, 256), 0);
    // Masks are stored row by row, 64 cells to a row: cell (2, 3) is entry 194.
    EXPECT_EQ(service.GetCellPlayerMasks()[3 * 64 + 2], 0x0102);
    EXPECT_TRUE(service.IsCellWeathered(4, 4));
    EXPECT_FALSE(service.IsCellWeathered(5, 4));
    EXPECT_FALSE(service.IsCellWeathered(-1, 4));
}

TEST_F(SightServiceTest, CellWalksDropDeadEntries)
{
    CMapObject* live = new CMapObject();
    CMapObject* dead = new CMapObject();
    // Only this object gets the flag; without it the walk treats an entry as dead.
    live->SetFlagBits(ObjectFlag::Initialised);
    CWorld::AddToCell(dead, 1, 1);
    CWorld::AddToCell(live, 1, 1);
    std::vector<CGameObject*> seen;
    auto collect = [&seen](CGameObject& entry) { seen.push_back(&entry); };
    service.ForEachInCell(1, 1, collect);
    EXPECT_EQ(seen, (std::vector<CGameObject*>{live}));
    EXPECT_EQ(CellList(1, 1)->GetCount(), 1);
    service.ForEachInCell(-1, 70, collect); // outside the grid: nothing
    // The walk already took this object out of the list, so only the live one needs RemoveFromCell
    // before its release.
    dead->Release();
    CWorld::RemoveFromCell(live, 1, 1);
    live->ClearFlagBits(ObjectFlag::Initialised);
    live->Release();
}

} // namespace
} // namespace worldtest
