// The area operations of world players: which objects a circle of tiles takes (players, layer,
// distance, placed objects), the damage they get, and covering and uncovering the circle on the
// exploration grid; a player's sight cleared over a whole world.

#include "tests/players/players_fixture.h"

#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

namespace playertest {
namespace {

// An object that records the hits it takes instead of taking damage.
class HitRecorder : public RecordingActive {
public:
    int HitNoSource(const SMapPosition& /*position*/, int /*pointIndex*/, int damage, int /*electricDamage*/,
                    uint32_t hitFlags) override
    {
        hits.push_back(damage);
        lastFlags = hitFlags;
        return 0;
    }
    void OnStage(int stage) override
    {
        stages.push_back(stage);
        RecordingActive::OnStage(stage);
    }
    std::vector<int> hits;
    std::vector<int> stages;
    uint32_t lastFlags = 0;
};

// The players' answers with a local player whose newly uncovered cells are counted.
class CountingPlayers : public CPlayerActiveWorld {
public:
    uint16_t GetLocalPlayerBit() override { return localBit; }
    void RefreshCellVisibility(int cellX, int cellY, int layer) override { refreshed.push_back({cellX, cellY, layer}); }
    uint16_t localBit = 0;
    std::vector<std::array<int, 3>> refreshed;
};

class WorldPlayerAreasTest : public PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        ProgramContext().Bind<CActiveWorld>(&players);
        world = EnterWorld(0, 0, 0, 64, 64);
        me = EnterPlayer(0)->GetWorldPlayer(0);
        enemy = EnterPlayer(1)->GetWorldPlayer(0);
        ASSERT_NE(me, nullptr);
        ASSERT_NE(enemy, nullptr);
    }
    void TearDown() override
    {
        me->ReleaseLists();
        enemy->ReleaseLists();
        PlayersTest::TearDown();
    }
    // An object of the world player on a tile and layer, listed in its cell.
    HitRecorder* At(CWorldPlayer* owner, int x, int y, int layer = 0)
    {
        HitRecorder* object = MakeObject<HitRecorder>(owner);
        object->SetPosition(
            SMapPosition{uint16_t(x << 8 | 0x80), uint16_t(y << 8 | 0x80), uint16_t(layer << kLayerShift)},
            SDirection{}, 0);
        CWorld::AddToCell(object, x >> 2, y >> 2);
        Planes().playerMask[CellIndex(x >> 2, y >> 2)] |= owner->GetOwner()->playerBit;
        return object;
    }

    CountingPlayers players;
    CWorld* world = nullptr;
    CWorldPlayer* me = nullptr;
    CWorldPlayer* enemy = nullptr;
};

TEST_F(WorldPlayerAreasTest, KillAndDamageTakeThePlacedObjectsOfTheMaskedPlayersInTheCircle)
{
    const uint16_t enemyBit = enemy->GetOwner()->playerBit;
    std::map<std::string, HitRecorder*> objects = {
        {"centre", At(enemy, 20, 20)},           {"eight to the east", At(enemy, 28, 20)},
        {"nine to the east", At(enemy, 29, 20)}, {"six and six (distance 9)", At(enemy, 26, 26)},
        {"tunnel level", At(enemy, 20, 20, 1)},  {"own", At(me, 21, 21)},
        {"not placed", At(enemy, 20, 21)},
    };
    objects["not placed"]->ClearFlagBits(ObjectFlag::Placed);

    const struct {
        const char* what;
        uint16_t mask;
        int radius;
        int percent; // 100: KillArea
        std::vector<std::string> hit;
    } cases[] = {
        {"kill the enemy", enemyBit, 8, 100, {"centre", "eight to the east"}},
        {"kill everyone", 0xFFFF, 8, 100, {"centre", "eight to the east", "own"}},
        {"half of the hit points", enemyBit, 8, 50, {"centre", "eight to the east"}},
        {"radius 0 takes the centre tile only", enemyBit, 0, 100, {"centre"}},
        {"no player chosen", 0, 8, 100, {}},
    };
    for (const auto& c : cases) {
        for (auto& [name, object] : objects)
            object->hits.clear();
        if (c.percent == 100)
            CWorldPlayer::KillArea(world, c.mask, 20, 20, 0, c.radius);
        else
            CWorldPlayer::DamageArea(world, c.mask, 20, 20, 0, c.radius, c.percent);
        for (auto& [name, object] : objects) {
            const bool expected = std::find(c.hit.begin(), c.hit.end(), name) != c.hit.end();
            ASSERT_EQ(object->hits.size(), expected ? 1u : 0u) << c.what << ": " << name;
            if (expected) {
                EXPECT_EQ(object->hits[0], 100 * c.percent / 100) << c.what << ": " << name;
                EXPECT_EQ(object->lastFlags, 1u) << "armour is ignored";
            }
        }
    }
}

TEST_F(WorldPlayerAreasTest, ALeavingPlayersObjectsAreDestroyedOrTakenOffOnBothLayers)
{
    CCurrentWorldScope current(world);
    HitRecorder* corner = At(enemy, 1, 62);
    HitRecorder* tunnel = At(enemy, 40, 3, 1);
    HitRecorder* own = At(me, 2, 62);
    const int enemyIndex = enemy->GetOwner()->playerIndex;

    // The session destroys a player that left: a hit of its hit points, no removal.
    CWorldPlayer::RemovePlayerObjects(enemyIndex, 0);
    EXPECT_EQ(corner->hits, (std::vector<int>{100}));
    EXPECT_EQ(tunnel->hits, (std::vector<int>{100}));
    EXPECT_TRUE(corner->stages.empty());
    EXPECT_TRUE(own->hits.empty());

    // Leaving for the results takes the objects off the map without damage; the services'
    // call is the one the session and the results make.
    corner->hits.clear();
    CPlayerSubsystem subsystem;
    subsystem.RevealMapForPlayer(enemyIndex, 1);
    EXPECT_EQ(corner->stages, (std::vector<int>{0}));
    EXPECT_FALSE(corner->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(tunnel->stages, (std::vector<int>{0}));
    EXPECT_TRUE(corner->hits.empty());
    EXPECT_TRUE(own->stages.empty());

    // Nothing for an empty slot, an index past the slots, or without a current world.
    HitRecorder* late = At(enemy, 30, 30);
    CWorldPlayer::RemovePlayerObjects(9, 0);
    CWorldPlayer::RemovePlayerObjects(16, 0);
    {
        CCurrentWorldScope none(nullptr);
        CWorldPlayer::RemovePlayerObjects(enemyIndex, 0);
    }
    EXPECT_TRUE(late->hits.empty());
}

TEST_F(WorldPlayerAreasTest, TheCircleVisitsTheCellsWithinItsCellRadiusInsideTheWorld)
{
    // Radius 7 around (8, 8): cell radius 2, cells 0..3 both ways; the corner cell (0, 0) lies 3
    // cells away.
    int calls = 0;
    CWorldPlayer::ForEachObjectInArea(world, 0x8000, 8, 8, 0, 7, [&](auto& listed) {
        EXPECT_TRUE(listed.empty());
        ++calls;
    });
    EXPECT_EQ(calls, 15);
    // Without bit 15 only cells holding objects of a masked player are visited.
    At(enemy, 9, 9);
    calls = 0;
    CWorldPlayer::ForEachObjectInArea(world, enemy->GetOwner()->playerBit, 8, 8, 0, 7, [&](auto& listed) {
        EXPECT_EQ(listed.size(), 1u);
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    // A circle that reaches past the world's edge stays inside it: cells 0..2 both ways, less
    // (2, 2), three cells from the centre cell.
    calls = 0;
    CWorldPlayer::ForEachObjectInArea(world, 0x8000, 0, 0, 0, 8, [&](auto&) { ++calls; });
    EXPECT_EQ(calls, 8);
}

TEST_F(WorldPlayerAreasTest, HidingAndShowingTheSameCircleLeavesTheGridAsItWas)
{
    uint16_t* grid = FogPlane(0);
    std::fill(grid, grid + kFogCellCount, uint16_t(0));
    const uint16_t mine = me->GetOwner()->playerBit;
    players.localBit = mine;

    CWorldPlayer::HideArea(world, mine, 20, 20, 0, 8);
    EXPECT_EQ(grid[CellIndex(5, 5)], mine);
    EXPECT_EQ(grid[CellIndex(3, 5)], mine) << "two cells away";
    EXPECT_EQ(grid[CellIndex(2, 5)], 0) << "three cells away";

    CWorldPlayer::ShowArea(world, mine, 20, 20, 0, 8, 0);
    EXPECT_TRUE(std::all_of(grid, grid + kFogCellCount, [](uint16_t w) { return w == 0; }));
    EXPECT_FALSE(players.refreshed.empty()) << "the local player's cells were uncovered";

    // Uncovering for another player changes the grid but refreshes nothing.
    const uint16_t theirs = enemy->GetOwner()->playerBit;
    CWorldPlayer::HideArea(world, theirs, 20, 20, 0, 8);
    players.refreshed.clear();
    CWorldPlayer::ShowArea(world, theirs, 20, 20, 0, 8, 0);
    EXPECT_EQ(grid[CellIndex(5, 5)], 0);
    EXPECT_TRUE(players.refreshed.empty());
}

TEST_F(WorldPlayerAreasTest, ClearingSightUncoversTheWorldForThePlayerAndThoseWhoSeeWithIt)
{
    CPlayer* player = me->GetOwner();
    players.localBit = player->playerBit;
    player->ClearSightInRect(world, 0);
    // The world covers cells 0..15; the player's bit is gone there, the others' stay.
    EXPECT_EQ(GetFogWord(0, 0, 0), uint16_t(~player->playerBit));
    EXPECT_EQ(GetFogWord(0, 15, 15), uint16_t(~player->playerBit));
    EXPECT_EQ(GetFogWord(0, 16, 0), kFogUnexplored) << "outside the world";
    EXPECT_EQ(GetFogWord(1, 0, 0), kFogUnexplored) << "the other layer";
    EXPECT_EQ(players.refreshed.size(), 16u * 16u);
}

} // namespace
} // namespace playertest

namespace playertest {
namespace {

// The program's own answers: the local player is the one whose world player the game's interface
// controls, and a cell it uncovers is redrawn on the world map, tile by tile.
class ControllingInterface : public IGameInterface {
public:
    CWorldPlayer* ControlledWorldPlayer() override { return controlled; }
    CWorldPlayer* controlled = nullptr;
};

class TileCountingMap : public IWorldMapServices {
public:
    void UpdateTile(int kind, int x, int y, int layer) override { tiles.push_back({kind, x, y, layer}); }
    std::vector<std::array<int, 4>> tiles;
};

TEST_F(WorldPlayerAreasTest, TheInterfacesPlayerIsTheLocalOneAndItsUncoveredCellsAreRedrawn)
{
    CPlayerActiveWorld& program = PlayerActiveWorld();
    ProgramContext().Bind<CActiveWorld>(&program);
    ControllingInterface face;
    TileCountingMap map;
    IWorldMapServices* const oldMap = WorldServices().worldMap;
    WorldServices().worldMap = &map;
    GameRecord().interface = &face;
    struct SRestore {
        ~SRestore()
        {
            GameRecord().interface = nullptr;
            WorldServices().worldMap = oldMap;
        }
        IWorldMapServices* oldMap;
    } restore{oldMap};

    EXPECT_EQ(program.GetLocalPlayerBit(), 0) << "the interface controls no world player yet";
    face.controlled = me;
    ASSERT_EQ(program.GetLocalPlayerBit(), me->GetOwner()->playerBit);

    uint16_t* grid = FogPlane(0);
    std::fill(grid, grid + kFogCellCount, uint16_t(0));
    grid[CellIndex(5, 5)] = me->GetOwner()->playerBit | enemy->GetOwner()->playerBit;
    grid[CellIndex(6, 5)] = enemy->GetOwner()->playerBit;
    CWorldPlayer::ShowArea(world, me->GetOwner()->playerBit, 20, 20, 0, 8, 0);
    // Only the cell the local player had not explored is redrawn: its 16 tiles, every kind.
    ASSERT_EQ(map.tiles.size(), 16u);
    EXPECT_EQ(map.tiles.front(), (std::array<int, 4>{15, 20, 20, 0}));
    EXPECT_EQ(map.tiles.back(), (std::array<int, 4>{15, 23, 23, 0}));

    // On the tunnel level the tunnel kinds of that level are redrawn.
    map.tiles.clear();
    program.RefreshCellVisibility(2, 3, 1);
    ASSERT_EQ(map.tiles.size(), 16u);
    EXPECT_EQ(map.tiles.front(), (std::array<int, 4>{3, 8, 12, 1}));

    // Uncovering for the other player redraws nothing.
    map.tiles.clear();
    CWorldPlayer::ShowArea(world, enemy->GetOwner()->playerBit, 24, 20, 0, 8, 0);
    EXPECT_TRUE(map.tiles.empty());
}

TEST_F(WorldPlayerAreasTest, StartAreaOfTheWorldPlayerAndOfThoseSharingSightWithIt)
{
    // The fixture's players are computer players: they may build anywhere.
    EXPECT_EQ(me->IsInStartArea(63, 63), 1);
    me->GetOwner()->playerType = 0;
    EXPECT_EQ(me->IsInStartArea(20, 20), 0); // no start point anywhere
    world->levelInfo.SetPlayerStart(me->GetOwner()->playerIndex, 10, 10);
    world->levelInfo.SetPlayerStart(enemy->GetOwner()->playerIndex, 50, 50);
    me->startAreaRadius = 5;
    enemy->startAreaRadius = 8;
    struct SCase {
        int x, y;
        int expected;
    } cases[] = {
        {10, 10, 1}, {15, 10, 1}, {16, 10, 0}, {13, 14, 1}, {14, 14, 0}, // 3-4-5 on the edge, then past it
        {50, 50, 0},                                                     // the other player's area
    };
    for (const SCase& c : cases)
        EXPECT_EQ(me->IsInStartArea(c.x, c.y), c.expected) << c.x << "," << c.y;
    // Sharing sight with the other player lends its area; its radius is its own.
    me->sightShareMask = enemy->GetOwner()->playerBit;
    EXPECT_EQ(me->IsInStartArea(50, 58), 1);
    EXPECT_EQ(me->IsInStartArea(50, 59), 0);
    EXPECT_EQ(enemy->IsInStartArea(10, 10), 1); // a computer player
}

} // namespace
} // namespace playertest
