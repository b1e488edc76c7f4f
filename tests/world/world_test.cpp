/*
 * Checks how CWorld claims a rectangle of the shared tile planes, rebuilds the planes derived from
 * it, takes them down again, and shares display flags with other worlds and the local player. The
 * planes are one global store of 256 x 256 tiles, so several tests also look at tiles just outside
 * a world's rectangle. A world gets its land first, then a rebuild fills the derived planes and
 * lifts the suspend bit set at construction. Calls to the terrain, world map, player and path
 * sector services end in the recording fakes of WorldTest, whose counters and lists the tests read
 * back.
 */
#include "tests/world/terrain_files.h"
#include "tests/world/world_fixture.h"

namespace worldtest {
namespace {

TEST_F(WorldTest, ConstructionDefaults)
{
    // Set before the world is constructed; the flags expected below, 0x80001078, contain this
    // 0x40.
    WorldMapInitFlags() = 0x40;
    CLevelInfo info;
    info.name = "Coast";
    info.width = 64;
    info.slots[3].slotFlags = 5;
    // Name, width and slots are taken over from the info, but the terrain name must come out empty
    // in the world's own copy.
    info.terrainName = "level lists only";
    CWorld w(&info, 0);
    EXPECT_EQ(w.GetClassId(), 0x4004u);
    EXPECT_EQ(w.flags, 0x80001078u);
    EXPECT_EQ(w.waterLevel, 2048);
    EXPECT_EQ(w.heightScale, 16);
    EXPECT_EQ(w.margin, 16);
    EXPECT_EQ(w.worldMapValues[1], -1);
    EXPECT_EQ(w.editorValues[0], 2);
    EXPECT_EQ(w.editorValues[1], 5);
    EXPECT_EQ(w.tailValues[0], 20);
    EXPECT_EQ(w.levelInfo.name, "Coast");
    EXPECT_EQ(w.levelInfo.width, 64);
    EXPECT_EQ(w.levelInfo.slots[3].slotFlags, 5u);
    EXPECT_EQ(w.levelInfo.terrainName, "");
    ASSERT_NE(w.missionScript, nullptr);
}

// Width and height must be positive multiples of 16, left must lie on the 16-tile grid, and the
// land must end within 256 tiles: 240 + 16 just fits, 240 + 32 = 272 does not.
TEST_F(WorldTest, NewLandBounds)
{
    struct Case {
        int width, height, left, top, result;
    };
    const Case cases[] = {
        {16, 16, 240, 240, 1}, {16, 16, 248, 0, 0}, // left not on a multiple of 16
        {24, 16, 0, 0, 0},                          // width not a multiple of 16
        {256, 256, 0, 0, 1},   {32, 16, 240, 0, 0}, // past the right edge
        {16, 32, 0, 240, 0},                        // past the bottom edge
        {0, 16, 0, 0, 0},      {16, 0, 0, 0, 0},
        {32, 16, -16, 0, 0}, // a negative side would write before the planes
        {16, 32, 0, -16, 0},
    };
    for (const Case& c : cases) {
        // A new world for each case, so a refused call is compared with the untouched defaults and
        // not with the land of an earlier case.
        CWorld w;
        EXPECT_EQ(w.NewLand(c.width, c.height, c.left, c.top), c.result)
            << c.width << "x" << c.height << " at " << c.left << "," << c.top;
        if (c.result) {
            EXPECT_EQ(w.rect, (STileRect{c.left, c.top, c.left + c.width, c.top + c.height}));
        } else {
            EXPECT_EQ(w.rect, STileRect{});
            EXPECT_EQ(w.landModified, 0);
        }
    }
}

TEST_F(WorldTest, NewLandFillsOnlyItsRectangle)
{
    SWorldPlanes& p = Planes();
    // One value lies just left of the new land and must survive; the other lies on its first tile
    // and must be replaced by 0.
    p.groundHeight[TileIndex(15, 16)] = 77;
    p.resources[TileIndex(16, 16)] = 9;
    CWorld w;
    ASSERT_EQ(w.NewLand(32, 48, 16, 16), 1);
    EXPECT_EQ(w.landModified, 1);
    EXPECT_EQ(w.levelInfo.width, 32);
    EXPECT_EQ(w.levelInfo.height, 48);
    EXPECT_EQ(w.levelInfo.infoFlags & 1, 1u);
    // The first and last tile of the land: 16 + 32 - 1 = 47 across and 16 + 48 - 1 = 63 down.
    for (const auto& [x, y] : {std::pair{16, 16}, std::pair{47, 63}}) {
        const int i = TileIndex(x, y);
        EXPECT_EQ(p.groundHeight[i], 2048);
        EXPECT_EQ(p.topHeight[0][i], 2048);
        // Without a tunnel (code 64) the second layer's top lies 512 above the ground at 2048.
        EXPECT_EQ(p.topHeight[1][i], 2560);
        EXPECT_EQ(p.tunnelCode[i], 64);
        EXPECT_EQ(p.terrainKind[i], 3);
        EXPECT_EQ(p.resources[i], 0);
        EXPECT_EQ(p.waterHeight[i], 0);
    }
    EXPECT_EQ(p.groundHeight[TileIndex(15, 16)], 77);
    // The first column and the first row past the land still hold the zeros from the fixture's
    // set-up.
    EXPECT_EQ(p.groundHeight[TileIndex(48, 16)], 0);
    EXPECT_EQ(p.groundHeight[TileIndex(16, 64)], 0);
}

TEST_F(WorldTest, NewLandLoadsTheDefaultTerrainSetOnce)
{
    worldtest::CTerrainFiles files;
    // Undoes the fixture's key, under which a terrain set counts as loaded, so that NewLand has to
    // read the default set from its file.
    ClearTerrainKey();
    CWorld w;
    // The load has to fail before anything is written: the rectangle, the planes and landModified
    // all keep their old values.
    EXPECT_EQ(w.NewLand(16, 16, 0, 0), 0); // no "Terrains\TEREN1.dat" yet
    EXPECT_EQ(w.rect, STileRect{});
    EXPECT_EQ(Planes().groundHeight[0], 0);
    EXPECT_EQ(w.landModified, 0);

    files.WriteSet("TEREN1");
    ASSERT_EQ(w.NewLand(16, 16, 0, 0), 1);
    EXPECT_EQ(std::memcmp(Planes().terrainKey, files.Key("TEREN1"), 16), 0);
    EXPECT_EQ(terrain.lightings.size(), 1u);
    CWorld second;
    // The key left by the first land matches, so the second land loads nothing and the count of
    // lighting loads stays at 1.
    ASSERT_EQ(second.NewLand(16, 16, 64, 0), 1);
    EXPECT_EQ(terrain.lightings.size(), 1u);
}

// Both sides must lie on multiples of 16, within 0 to 256 and in rising order. The rectangle from
// 8 to 72 fails although its width of 64 is a multiple of 16.
TEST_F(WorldTest, SetRectKeepsTheWorldRule)
{
    struct Case {
        STileRect rect;
        bool ok;
    };
    const Case cases[] = {
        {{0, 0, 64, 80}, true},    {{8, 0, 72, 80}, false},  {{0, 0, 256, 256}, true},
        {{-16, 0, 16, 16}, false}, {{0, 0, 272, 16}, false}, {{32, 0, 16, 16}, false}, // inverted
        {{16, 16, 16, 32}, false},                                                     // empty
    };
    for (const Case& c : cases) {
        CWorld w;
        EXPECT_EQ(w.SetRect(c.rect), c.ok)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
        // An accepted rectangle is stored unchanged; a refused one must not reach the world at
        // all.
        EXPECT_EQ(w.rect == c.rect, c.ok);
    }
}

// Starts each test with a 64 x 64 land in the planes' upper left corner. The world still has its
// default margin of 16 and is still suspended, since no rebuild has run.
class RebuildTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_EQ(world.NewLand(64, 64, 0, 0), 1);
    }
    CWorld world;
};

// A tile belongs to the band when a coordinate is below the margin or at least 64 minus the
// margin. With 16, columns 15 and 48 are marked while 16 and 47 are not; with 0 there is no band.
TEST_F(RebuildTest, MarginIsMarkedOnlyInTheBand)
{
    struct Case {
        int margin, x, y;
        uint32_t word;
    };
    const Case cases[] = {
        {16, 0, 0, 0xFF},   {16, 15, 40, 0xFF}, {16, 16, 16, 0},    {16, 47, 47, 0},
        {16, 48, 20, 0xFF}, {16, 20, 63, 0xFF}, {16, 63, 63, 0xFF}, {0, 0, 0, 0},
        {0, 63, 63, 0},     {1, 0, 30, 0xFF},   {1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        world.margin = c.margin;
        // A leftover value shows that the full rebuild replaces the word, giving exactly 0xFF or
        // 0, and does not merge new bits into it.
        Planes().tileWord[TileIndex(c.x, c.y)] = 0x1234;
        ASSERT_EQ(world.RebuildGrids(CWorld::kRebuildFull, 0), 1);
        EXPECT_EQ(Planes().tileWord[TileIndex(c.x, c.y)], c.word)
            << "margin " << c.margin << " at " << c.x << "," << c.y;
    }
}

TEST_F(RebuildTest, TunnelCodesSetTheTunnelBit)
{
    // With the default margin of 16, columns 10 to 12 would lie in the band and their words would
    // also carry the margin mark.
    world.margin = 0;
    SWorldPlanes& p = Planes();
    struct Case {
        int x;
        uint8_t code;
        uint32_t word;
        uint16_t top1;
    };
    // Codes below 64 set bit 19 and bring the second layer's top down from 2560 to the ground
    // height of 2048. Code 64 leaves both alone.
    const Case cases[] = {{10, 63, 0x00080000, 2048}, {11, 64, 0, 2560}, {12, 0, 0x00080000, 2048}};
    for (const Case& c : cases)
        p.tunnelCode[TileIndex(c.x, 20)] = c.code;
    ASSERT_EQ(world.RebuildGrids(CWorld::kRebuildFull, 0), 1);
    for (const Case& c : cases) {
        EXPECT_EQ(p.tileWord[TileIndex(c.x, 20)], c.word) << "code " << int(c.code);
        EXPECT_EQ(p.topHeight[1][TileIndex(c.x, 20)], c.top1) << "code " << int(c.code);
    }
}

TEST_F(RebuildTest, FullRebuildClearsDerivedPlanesAndCells)
{
    SWorldPlanes& p = Planes();
    const int i = TileIndex(33, 21);
    // A cell covers 4 x 4 tiles, so tile (33, 21) lies in cell (8, 5).
    const int c = CellIndex(33 >> 2, 21 >> 2);
    p.smoothedSurface[i] = 1;
    p.flightMask[i] = 2;
    // Two neighbouring tiles get different classes, so a clear that reaches only one of them is
    // noticed.
    SetHeightClass(33, 21, 7);
    SetHeightClass(32, 21, 5);
    p.tileFlags[i] = 0x20;
    p.textureWord[i] = 3;
    for (auto& plane : p.regions)
        plane[i] = 4;
    // The count of player 5 and bit 5 of the mask (0x20) are set as a matching pair, and both must
    // be cleared.
    p.playerCounts[c][5] = 2;
    p.playerMask[c] = 0x20;
    p.weather[c] = 210;
    p.groundHeight[i] = 999; // land planes are not derived: kept

    // Quiet: the terrain change that follows would smooth the surface again.
    ASSERT_EQ(world.RebuildGrids(CWorld::kRebuildFull | CWorld::kRebuildQuiet, 0), 1);
    EXPECT_EQ(p.smoothedSurface[i], 0);
    EXPECT_EQ(p.flightMask[i], 0);
    EXPECT_EQ(GetHeightClass(33, 21), 0);
    EXPECT_EQ(GetHeightClass(32, 21), 0);
    EXPECT_EQ(p.tileFlags[i], 0);
    EXPECT_EQ(p.textureWord[i], 0u);
    for (auto& plane : p.regions)
        EXPECT_EQ(plane[i], 0);
    EXPECT_EQ(p.playerCounts[c][5], 0);
    EXPECT_EQ(p.playerMask[c], 0);
    EXPECT_EQ(p.weather[c], 0);
    EXPECT_EQ(p.groundHeight[i], 999);
}

TEST_F(RebuildTest, WorldsSideBySideKeepTheirTilesApart)
{
    CWorld right;
    ASSERT_EQ(right.NewLand(64, 64, 64, 0), 1);
    SWorldPlanes& p = Planes();
    // Column 64 is the first of the right-hand world, directly beside the last column of the world
    // being rebuilt; its cell is 64 / 4 = 16.
    const int inRight = TileIndex(64, 30);
    const int cellRight = CellIndex(16, 7);
    p.tileWord[inRight] = 0x1234;
    p.flightMask[inRight] = 9;
    p.weather[cellRight] = 250;
    SetHeightClass(64, 30, 3);
    ASSERT_EQ(world.RebuildGrids(CWorld::kRebuildFull, 0), 1);
    EXPECT_EQ(p.tileWord[inRight], 0x1234u);
    EXPECT_EQ(p.flightMask[inRight], 9);
    EXPECT_EQ(p.weather[cellRight], 250);
    EXPECT_EQ(GetHeightClass(64, 30), 3);
    // Column 63 carries the margin mark, which proves that the rebuild ran right up to the shared
    // border.
    EXPECT_EQ(p.tileWord[TileIndex(63, 30)], 0xFFu);
    for (const STerrainChange& change : terrain.changes)
        EXPECT_EQ(change.rect, world.rect);
}

TEST_F(RebuildTest, NotificationsAndSuspendBit)
{
    EXPECT_NE(world.flags & CWorld::kFlagSuspended, 0u); // suspended since construction

    // A rebuild without the quiet flag reports one change for each of the two layers, and without
    // the stay-suspended flag it leaves the world active.
    ASSERT_EQ(world.RebuildGrids(0, 7), 1);
    ASSERT_EQ(terrain.changes.size(), 2u);
    EXPECT_EQ(terrain.changes[0].layer, 0);
    EXPECT_EQ(terrain.changes[1].layer, 1);
    EXPECT_EQ(world.flags & CWorld::kFlagSuspended, 0u);

    terrain.changes.clear();
    ASSERT_EQ(world.RebuildGrids(CWorld::kRebuildQuiet | CWorld::kRebuildStaySuspended, 0), 1);
    EXPECT_TRUE(terrain.changes.empty());
    EXPECT_NE(world.flags & CWorld::kFlagSuspended, 0u);

    // While suspended a terrain change does no work.
    EXPECT_EQ(world.OnTerrainChanged(world.rect, 0, 0), 1);
    EXPECT_TRUE(terrain.changes.empty());

    // The world enters this call suspended, yet both layers are reported. The failure in layer 1
    // makes the result 0, and the suspend bit ends up clear although the call asked to keep it.
    terrain.failLayer = 1;
    EXPECT_EQ(world.RebuildGrids(CWorld::kRebuildStaySuspended, 0), 0);
    EXPECT_EQ(terrain.changes.size(), 2u);
    EXPECT_EQ(world.flags & CWorld::kFlagSuspended, 0u);
}

TEST_F(RebuildTest, RectangleFromOutsideIsCheckedBeforeUse)
{
    // Written directly to the member, past the check in SetRect. The sides at 8 and 72 are off the
    // 16-tile grid, so the rebuild must return 0 before it touches a tile or reports a change.
    world.rect = {8, 0, 72, 80};
    Planes().tileWord[TileIndex(8, 0)] = 0x55;
    EXPECT_EQ(world.RebuildGrids(CWorld::kRebuildFull, 0), 0);
    EXPECT_EQ(Planes().tileWord[TileIndex(8, 0)], 0x55u);
    EXPECT_TRUE(terrain.changes.empty());
}

TEST_F(RebuildTest, UninitialiseTakesTunnelsAndRegionsOut)
{
    SWorldPlanes& p = Planes();
    // Without a margin band the word of tile (5, 6) holds nothing but its tunnel bit, so it can be
    // expected to return to 0.
    world.margin = 0;
    p.tunnelCode[TileIndex(5, 6)] = 10;
    ASSERT_EQ(world.RebuildGrids(CWorld::kRebuildFull, 0), 1);
    ASSERT_EQ(p.topHeight[1][TileIndex(5, 6)], 2048);
    p.regions[2][TileIndex(7, 7)] = 3;
    p.regions[0][TileIndex(64, 7)] = 3; // outside the world
    SetCurrentWorld(&world);
    SetViewedWorld(&world);
    world.SetInitialised();

    world.Uninitialise();
    EXPECT_FALSE(world.IsInitialised());
    EXPECT_EQ(p.tileWord[TileIndex(5, 6)], 0u);
    EXPECT_EQ(p.topHeight[1][TileIndex(5, 6)], 2560);
    // The fake packs a position as x | y << 8. A single entry means that the map was told about
    // the tunnel tile and no other.
    EXPECT_EQ(worldMap.updates, std::vector<int>{5 | 6 << 8});
    EXPECT_EQ(p.regions[2][TileIndex(7, 7)], 0);
    EXPECT_EQ(p.regions[0][TileIndex(64, 7)], 3);
    // Path sectors are cleared once per layer over the world's whole rectangle; the second call is
    // the one for layer 1.
    ASSERT_EQ(pathSectors.cleared.size(), 2u);
    EXPECT_EQ(pathSectors.cleared[1].first, world.rect);
    EXPECT_EQ(pathSectors.cleared[1].second, 1);

    world.Uninitialise(); // a second pass changes nothing
    EXPECT_EQ(p.topHeight[1][TileIndex(5, 6)], 2560);
}

// Bits 1 and 2 never come out set together: 6 becomes 4. With bit 21 set, bit 1 is switched on and
// replaces bit 2, but 0x00200046, which has bit 6 as well, keeps bit 2 and loses bit 1.
TEST_F(WorldTest, FlagRule)
{
    struct Case {
        uint32_t in, out;
    };
    const Case cases[] = {
        {0x00200000, 0x00200002}, {0x00200004, 0x00200002}, {0x00200046, 0x00200044},
        {0x00000006, 0x00000004}, {0x00000000, 0x00000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWorld::ApplyFlagRule(c.in), c.out) << std::hex << c.in;
}

TEST_F(WorldTest, SetFlagsSharesBitsWithOtherWorlds)
{
    CWorld a;
    CWorld b;
    CWorld c;
    // Slot 2 stays empty, so the walk over the other worlds has to step past a null slot.
    SetWorldSlot(0, &a);
    SetWorldSlot(1, &b);
    SetWorldSlot(3, &c);
    SetViewedWorld(&b);
    b.flags = CWorld::kFlagMapShowsTunnels;
    c.flags = CWorld::kFlagTerrainTextures; // already set: no new build
    players.hasLocal = true;
    players.options = 0x1;

    a.SetFlags(CWorld::kFlagHeightView | CWorld::kFlagTerrainTextures | CWorld::kFlagMapModeKinds);

    // The requested kinds mode turns into the heights mode through the flag rule, because the
    // height view is on. World c gets the heights mode too, while b, which shows tunnels, keeps
    // its own flag and gets no mode.
    EXPECT_EQ(a.flags, CWorld::kFlagHeightView | CWorld::kFlagTerrainTextures | CWorld::kFlagMapModeHeights);
    EXPECT_EQ(b.flags, CWorld::kFlagHeightView | CWorld::kFlagTerrainTextures | CWorld::kFlagMapShowsTunnels);
    EXPECT_EQ(c.flags, CWorld::kFlagHeightView | CWorld::kFlagTerrainTextures | CWorld::kFlagMapModeHeights);
    EXPECT_EQ(players.options, 0x1 | CWorld::kSharedFlags);
    // b and a got their textures built (bit 22 became set); c's bit was already set.
    ASSERT_EQ(terrain.builtWhileCurrent.size(), 2u);
    // The fake notes the current world at each build, so each world must be made current for its
    // own build, with the called world last. The earlier current world, null here, is put back
    // afterwards.
    EXPECT_EQ(terrain.builtWhileCurrent[0], &b);
    EXPECT_EQ(terrain.builtWhileCurrent[1], &a);
    EXPECT_EQ(CurrentWorld(), nullptr);
    EXPECT_EQ(worldMap.refreshes, 1);
    EXPECT_EQ(worldMap.rebuilds, 0); // a is not viewed

    SetViewedWorld(&a);
    worldMap.exists = true;
    // Clearing takes the shared bits from b and from the player's word but leaves b's tunnel flag
    // and the player's 0x1, which are not shared.
    a.SetFlags(0);
    EXPECT_EQ(b.flags, CWorld::kFlagMapShowsTunnels);
    EXPECT_EQ(players.options, 0x1u);
    EXPECT_EQ(worldMap.rebuilds, 1);
}

TEST_F(WorldTest, SyncFlagsTakesSharedBitsFromLocalPlayer)
{
    CWorld w;
    w.flags = CWorld::kFlagTerrainTextures | 0x8;
    w.SyncFlagsAndPlayers(); // no local player: only the rule
    EXPECT_EQ(w.flags, CWorld::kFlagTerrainTextures | 0x8);
    players.hasLocal = true;
    players.options = CWorld::kFlagHeightView | 0x4;
    w.SyncFlagsAndPlayers();
    // The shared bits are replaced, not added: the texture bit goes because the player lacks it.
    // The player's 0x4 is not taken over, the world's own 0x8 stays, and the heights mode comes
    // from the flag rule.
    EXPECT_EQ(w.flags, CWorld::kFlagHeightView | CWorld::kFlagMapModeHeights | 0x8);
}

TEST_F(WorldTest, TerrainTexturesBuiltOncePerTerrainKey)
{
    CWorld w;
    w.flags = 0;
    w.RefreshTerrainTextures(true, true); // bit 22 clear: nothing
    EXPECT_EQ(terrain.built, 0);

    w.flags = CWorld::kFlagTerrainTextures;
    SetViewedWorld(&w);
    w.RefreshTerrainTextures(false, true);
    EXPECT_EQ(terrain.built, 1);
    EXPECT_EQ(worldMap.rebuilds, 1);
    w.RefreshTerrainTextures(false, true); // built for the loaded key: kept
    EXPECT_EQ(terrain.built, 1);

    Planes().terrainKey[0] = 0x42; // another terrain set was loaded
    // The fake hands out its texture addresses in turn, so the first build returned textures[0]
    // and the next returns textures[1]. Pointing the map there beforehand makes it already use the
    // coming set.
    worldMap.textureSet = reinterpret_cast<const CTexture*>(&terrain.textures[1]);
    w.RefreshTerrainTextures(false, true);
    EXPECT_EQ(terrain.built, 2);
    EXPECT_EQ(terrain.released, 1);
    EXPECT_EQ(worldMap.rebuilds, 1); // the world map already uses this set

    // The first argument forces a build even though the key has not changed since the last one.
    w.RefreshTerrainTextures(true, false);
    EXPECT_EQ(terrain.built, 3);
}

} // namespace
} // namespace worldtest
