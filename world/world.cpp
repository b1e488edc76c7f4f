/*
 * Builds, rebuilds and tears down one world's land, and keeps its view flags and terrain textures
 * in step with the other worlds. Tile and cell data live in planes reached through Planes(), and a
 * world touches only the tiles inside its rect, so a valid rect comes before any grid work.
 * NewLand lays flat ground, RebuildGrids then derives the tile words and clears the working
 * planes, and Uninitialise takes the content out again. Flag changes spread from SetFlags to each
 * occupied world slot and can trigger a texture build.
 */
#include "world/world.h"

#include "world/terrain/terrain_set.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world_list.h"

#include <cstring>

namespace {
// Read once per world, in the constructor; a later change affects only worlds created afterwards.
int32_t g_worldMapInitFlags = 0x004F0F02;

const char kDefaultTerrainSet[] = "TEREN1";
// RebuildGrids writes this height on tunnel tiles, and ReleaseTunnelsAndRegions later adds 512 to
// it, giving 2560.
constexpr uint16_t kTunnelTop = 2048;
} // namespace

int32_t& WorldMapInitFlags() { return g_worldMapInitFlags; }

CWorld::CWorld(const CLevelInfo* info, CScriptModule* missionModule)
    : flags(static_cast<uint32_t>(g_worldMapInitFlags) | kConstructionFlags)
{
    if (info) {
        levelInfo.name = info->name;
        std::memcpy(levelInfo.landKey, info->landKey, sizeof levelInfo.landKey);
        levelInfo.waterKind = info->waterKind;
        levelInfo.totalResources = info->totalResources;
        levelInfo.width = info->width;
        levelInfo.height = info->height;
        levelInfo.infoFlags = info->infoFlags;
        for (int i = 0; i < 16; ++i)
            levelInfo.slots[i] = info->slots[i];
    }
    // Both factories receive this world by reference, so they run only after the flags and level
    // info are filled in.
    missionScript = WorldServices().missionScripts->Create(*this, missionModule);
    // A factory may return null; the plain base object stands in, so later calls need no null
    // check.
    if (!missionScript)
        missionScript = std::make_unique<IMissionScript>();
    weather = WorldServices().weather->Create(*this);
}

CWorld::~CWorld()
{
    // The land is released first, while the weather, the textures and the mission script still
    // exist.
    Uninitialise();
    weather.reset();
    if (terrainTextures)
        WorldServices().terrain->ReleaseTexture(terrainTextures);
    terrainTextures = nullptr;
    missionScript.reset();
    scheduledActions.RemoveAll();
    markers.Clear();
    signs.RemoveAll();
    // The loop goes through all slots without stopping at a match, so no slot keeps a pointer to
    // the dead world.
    for (int i = 0; i < kWorldSlots; ++i)
        if (GetWorldSlot(i) == this)
            SetWorldSlot(i, nullptr);
    if (CurrentWorld() == this)
        SetCurrentWorld(nullptr);
    if (ViewedWorld() == this)
        SetViewedWorld(nullptr);
}

bool CWorld::SetRect(const STileRect& r)
{
    if (!IsValidWorldRect(r))
        return false;
    rect = r;
    return true;
}

// Right and bottom are exclusive: left 8 with width 64 gives right 72. A bad size or a terrain set
// that won't load returns 0 before the rect or any tile changes.
int CWorld::NewLand(int width, int height, int left, int top)
{
    const STileRect r{left, top, left + width, top + height};
    if (width <= 0 || height <= 0 || !IsValidWorldRect(r))
        return 0;
    if (!TerrainSetLoaded() && !LoadTerrainSetNamed(kDefaultTerrainSet))
        return 0;

    rect = r;
    levelInfo.width = static_cast<uint16_t>(width);
    levelInfo.height = static_cast<uint16_t>(height);
    levelInfo.infoFlags |= CLevelInfo::kSizeKnown;

    SWorldPlanes& p = Planes();
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const int i = TileIndex(x, y);
            p.waterHeight[i] = 0;
            p.tunnelCode[i] = kNoTunnel;
            p.groundHeight[i] = kFlatGround;
            p.topHeight[0][i] = kFlatGround;
            p.topHeight[1][i] = kNoTunnelTop;
            p.terrainKind[i] = kDefaultTerrainKind;
            p.resources[i] = 0;
        }
    }
    landModified = 1;
    ReserveCellLists(r);
    return 1;
}

int CWorld::RebuildGrids(uint32_t mode, int argument)
{
    if (!IsValidWorldRect(rect))
        return 0;
    // Stays cleared if a terrain update below fails; only a successful run can set it again.
    flags &= ~kFlagSuspended;

    if (mode & kRebuildFull) {
        SWorldPlanes& p = Planes();
        for (int y = rect.top; y < rect.bottom; ++y) {
            // With top 0, bottom 64 and margin 8, rows 0 to 7 and 56 to 63 are margin.
            const bool marginRow = y < rect.top + margin || y >= rect.bottom - margin;
            for (int x = rect.left; x < rect.right; ++x) {
                const int i = TileIndex(x, y);
                if (marginRow || x < rect.left + margin || x >= rect.right - margin) {
                    p.tileWord[i] = TileWord::kMargin;
                } else if (p.tunnelCode[i] < kNoTunnel) {
                    p.tileWord[i] = TileWord::kTunnel;
                } else {
                    p.tileWord[i] = 0;
                }
                // Tested apart from the chain above because a margin tile with a tunnel code gets
                // the margin word, yet still needs the tunnel top.
                if (p.tunnelCode[i] < kNoTunnel)
                    p.topHeight[1][i] = kTunnelTop;
                p.smoothedSurface[i] = 0;
                p.flightMask[i] = 0;
                p.tileFlags[i] = 0;
                p.effectMarks[i] = 0;
                p.textureWord[i] = 0;
                for (auto& plane : p.regions)
                    plane[i] = 0;
            }
            // Rectangle sides are even, so the height-class bytes of the row are whole.
            std::memset(&p.heightClass[TileIndex(rect.left, y) >> 1], 0,
                        static_cast<size_t>(rect.right - rect.left) / 2);
        }
        // Cells are 4 tiles wide and the far edge rounds up: right 66 gives (66 + 3) >> 2 = 17, so
        // cell 16 covers the last two tiles.
        for (int cy = rect.top >> 2; cy < (rect.bottom + 3) >> 2; ++cy) {
            for (int cx = rect.left >> 2; cx < (rect.right + 3) >> 2; ++cx) {
                const int c = CellIndex(cx, cy);
                std::memset(p.playerCounts[c], 0, sizeof p.playerCounts[c]);
                p.playerMask[c] = 0;
                p.weather[c] = 0;
            }
        }
        ReserveCellLists(rect);
    }

    if (!(mode & kRebuildQuiet)) {
        // The second call is skipped when the first fails, and only the first receives the
        // caller's argument.
        if (!OnTerrainChanged(rect, 0, argument) || !OnTerrainChanged(rect, 1, 0))
            return 0;
    }
    if (mode & kRebuildStaySuspended)
        flags |= kFlagSuspended;
    return 1;
}

void CWorld::Uninitialise()
{
    // A world that never got a valid rect has no tiles to release, but its track objects and spawn
    // sequences still go.
    if (IsValidWorldRect(rect)) {
        ReleaseCellContent();
        for (int layer = 0; layer < kWorldLayers; ++layer)
            WorldServices().pathSectors->ClearSectors(rect, layer);
        ReleaseTunnelsAndRegions();
    }
    ReleaseTrackObjects();
    spawnSequences.RemoveAll();
    CPersistent::Uninitialise();
}

void CWorld::ReleaseTunnelsAndRegions()
{
    SWorldPlanes& p = Planes();
    const bool viewed = CurrentWorld() == ViewedWorld();
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const int i = TileIndex(x, y);
            if (p.tileWord[i] & TileWord::kTunnel) {
                // Clearing the bit along with raising the top keeps a repeated call from adding
                // 512 twice.
                p.tileWord[i] &= ~TileWord::kTunnel;
                p.topHeight[1][i] = static_cast<uint16_t>(p.topHeight[1][i] + 512);
                if (viewed)
                    WorldServices().worldMap->UpdateAt(x, y);
            }
            for (auto& plane : p.regions)
                plane[i] = 0;
        }
    }
}

// Height mode is on exactly when the height view is set and tunnels are not shown on the map.
// Turning it on clears the kinds mode; turning it off does not bring kinds back.
uint32_t CWorld::ApplyFlagRule(uint32_t value)
{
    if ((value & kFlagHeightView) && !(value & kFlagMapShowsTunnels))
        return (value | kFlagMapModeHeights) & ~kFlagMapModeKinds;
    return value & ~kFlagMapModeHeights;
}

// Only the bits in kSharedFlags reach the local player's option word and the other worlds; each
// world keeps the rest of its own flags.
void CWorld::SetFlags(uint32_t newFlags)
{
    const uint32_t before = flags;
    flags = ApplyFlagRule(newFlags);
    if (uint32_t* options = WorldServices().players->LocalPlayerOptionWord())
        *options = (*options & ~kSharedFlags) | (flags & kSharedFlags);

    for (int i = 0; i < kWorldSlots; ++i) {
        CWorld* other = GetWorldSlot(i);
        if (!other || other == this)
            continue;
        const uint32_t otherBefore = other->flags;
        // The rule runs again on the merged word, because the other world's own bits can lead to a
        // different map mode.
        other->flags = ApplyFlagRule((other->flags & ~kSharedFlags) | (flags & kSharedFlags));
        // Textures are built only when the flag goes from off to on, so repeating the same flags
        // costs no build.
        if (!(otherBefore & kFlagTerrainTextures) && (other->flags & kFlagTerrainTextures))
            other->RefreshTerrainTextures(false, false);
        if (other == ViewedWorld())
            WorldServices().worldMap->Refresh();
    }
    if (!(before & kFlagTerrainTextures) && (flags & kFlagTerrainTextures))
        RefreshTerrainTextures(false, false);
    if (this == ViewedWorld() && WorldServices().worldMap->Exists())
        WorldServices().worldMap->Rebuild(0, -1, -1);
}

// The reverse of SetFlags: here the player's option word overrides this world's shared bits, and
// other worlds are left alone.
void CWorld::SyncFlagsAndPlayers()
{
    if (const uint32_t* options = WorldServices().players->LocalPlayerOptionWord())
        flags = (flags & ~kSharedFlags) | (*options & kSharedFlags);
    flags = ApplyFlagRule(flags);
    missionScript->BindWorldPlayers();
}

bool CWorld::HoldsTexturesForLoadedTerrain() const
{
    return terrainTextures && std::memcmp(terrainTexturesKey, Planes().terrainKey, sizeof terrainTexturesKey) == 0;
}

void CWorld::RefreshTerrainTextures(bool force, bool redrawMap)
{
    if (!(flags & kFlagTerrainTextures))
        return;
    if (!force && HoldsTexturesForLoadedTerrain())
        return;
    // The key is stored before the build, but a null result is still retried next time, since
    // HoldsTexturesForLoadedTerrain also requires a texture pointer.
    std::memcpy(terrainTexturesKey, Planes().terrainKey, sizeof terrainTexturesKey);
    {
        CCurrentWorldScope current(this);
        CTexture* built = WorldServices().terrain->BuildTerrainTextureSet(*this);
        // If the builder hands back the set already held, releasing it would drop the one being
        // kept.
        if (built != terrainTextures) {
            if (terrainTextures)
                WorldServices().terrain->ReleaseTexture(terrainTextures);
            terrainTextures = built;
        }
    }
    IWorldMapServices& map = *WorldServices().worldMap;
    // Even a forced refresh leaves the map alone if it already uses this set.
    if (redrawMap && this == ViewedWorld() && terrainTextures != map.TextureSet())
        map.Rebuild(0, -1, -1);
}
