/*
 * Plays the sounds around the camera: those of nearby objects and what is mounted on them, then
 * rain and wind. The world pass copies the current camera, world and weather into a view, and the
 * free function works from that view, the camera system and the engine. It walks a window of map
 * cells once, playing object sounds and summing precipitation on the way. That sum sets the rain
 * level after the walk, whereas wind depends on a single strength value.
 */
#include "interface/ambient_sound_pass.h"

#include "audio/engine/sound_engine.h"
#include "audio/play/sound_play.h"
#include "objects/game_object.h"
#include "objects/map_object.h"
#include "render/camera/views.h"
#include "world/game/game_record.h"
#include "world/services/object_world_service.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>

namespace {

constexpr int32_t kTilesBefore = 20;
constexpr int32_t kTilesAfter = 24;
// Rain and wind have no object behind them. Objects use their address as owner id, so these small
// fixed values can't coincide with one.
constexpr uintptr_t kRainOwner = 1;
constexpr uintptr_t kWindOwner = 2;
constexpr int kMountSlots = 4;

// An object's sounds at the ear levels (each 0..1).
void PlayFlagged(CSoundEngine& engine, CGameObject& object, float a, float b)
{
    const uint8_t flags = object.TakeSoundFlags();
    if (flags != 0)
        PlayObjectSounds(engine, reinterpret_cast<uintptr_t>(&object), object.GetSoundSet(), flags,
                         static_cast<uint32_t>(a * 127.0f), static_cast<uint32_t>(b * 127.0f));
}

} // namespace

// Clamps the tiles around the camera to the world, then turns them into cells of 4 by 4 tiles.
// Camera x 100.7 in a world spanning 0 to 256 gives tiles 80 to 124, hence cells 20 to 31, with
// the right edge exclusive.
STileRect AmbientCellWindow(float cameraX, float cameraY, const STileRect& worldRect)
{
    const int32_t x = static_cast<int32_t>(cameraX);
    const int32_t y = static_cast<int32_t>(cameraY);
    const int32_t x0 = std::max(x - kTilesBefore, worldRect.left), x1 = std::min(x + kTilesAfter, worldRect.right);
    const int32_t y0 = std::max(y - kTilesBefore, worldRect.top), y1 = std::min(y + kTilesAfter, worldRect.bottom);
    return STileRect{x0 >> 2, y0 >> 2, x1 >> 2, y1 >> 2};
}

int32_t RainLevel(int32_t environment, int64_t precipitationSum, const STileRect& cells)
{
    const int64_t count = int64_t(cells.right - cells.left) * (cells.bottom - cells.top);
    if (environment <= 0 || count <= 0)
        return 0;
    // 4080 is 16 * 255, matching the factor of 16 in the caller's sum, so 255 in every cell gives
    // the full level. With environment 200, 100 cells and a sum of 204000, r is 0.5 and the level
    // 100.
    const float r = static_cast<float>(precipitationSum) / (4080.0f * static_cast<float>(count));
    return r > 0.0f ? static_cast<int32_t>(static_cast<float>(environment) * r) : 0;
}

int32_t WindLevel(int32_t environment, int32_t windStrength)
{
    // Strength 15 yields the whole environment volume.
    const float w = static_cast<float>(windStrength) * (1.0f / 15.0f);
    return w != 0.0f && environment > 0 ? static_cast<int32_t>(static_cast<float>(environment) * w) : 0;
}

void PlayAmbientSounds(CSoundEngine& engine, const SAmbientView& view, const CCameraSystem& cameras)
{
    const STileRect cells = AmbientCellWindow(view.cameraX, view.cameraY, view.worldRect);
    const int layer = view.tunnelLevel ? 1 : 0;
    const bool allAudible = engine.Variables().allUnitsAudible == 1;
    // Every object once, however many cells list it.
    AdvanceVisitPass(1);
    int64_t precipitation = 0;
    for (int32_t cx = cells.left; cx < cells.right; ++cx) {
        for (int32_t cy = cells.top; cy < cells.bottom; ++cy) {
            ForEachLiveInCell(cx, cy, [&](CGameObject& entry) {
                // An object can be listed in several cells; a null result skips it. Later steps
                // use the returned host, not the listed entry.
                CGameObject* host = entry.TakePassMark(1);
                if (host == nullptr || !IsKind(host->GetClassId(), ClassId::MapObject))
                    return;
                auto& object = static_cast<CMapObject&>(*host);
                const SMapPosition& p = object.GetPosition();
                // allAudible lifts only the visibility test; objects on the other layer stay
                // silent. Sound flags are taken only after this filter.
                if (p.Layer() != layer || (!allAudible && object.IsSeenBy(view.visibilityMask) == 0))
                    return;
                float a = 0.0f, b = 0.0f;
                // Positions count 256 to a tile, so 2560 becomes tile 10.
                cameras.GetEarVolumes(p.x / 256.0f, p.y / 256.0f, p.Height() / 256.0f, &a, &b);
                PlayFlagged(engine, object, a, b);
                // Mounted objects, and the one in slot 0 of each, reuse the host's ear levels and
                // get no visibility test of their own.
                for (int slot = 0; slot < kMountSlots; ++slot) {
                    CGameObject* mounted = object.GetMountedObject(slot, 0);
                    if (mounted == nullptr)
                        continue;
                    PlayFlagged(engine, *mounted, a, b);
                    if (CGameObject* inner = mounted->GetMountedObject(0, 0))
                        PlayFlagged(engine, *inner, a, b);
                }
            });
            // Cells outside the grid add nothing to the sum, yet RainLevel still counts them in
            // its average.
            if (view.precipitation != nullptr && cx >= 0 && cx < kCellGridSize && cy >= 0 && cy < kCellGridSize)
                precipitation += 16 * view.precipitation[CellIndex(cx, cy)];
        }
    }
    const SSoundVariables& v = engine.Variables();
    // Multiplying before dividing keeps the integer precision: 200 and 128 give 100. Object sounds
    // above don't use this product.
    const int32_t environment = v.environmentVolume * v.generalVolume / 255;
    if (view.rain && environment > 0) {
        const int32_t l = RainLevel(environment, precipitation, cells);
        if (l > 0)
            engine.PlayOwnedSound(kRainOwner, engine.GetRainSample(), l / 2, -(l / 2));
    }
    if (const int32_t l = WindLevel(environment, view.windStrength); l != 0)
        engine.PlayOwnedSound(kWindOwner, engine.GetWindSample(), l / 2, l / 2);
}

void CWorldAmbientSoundPass::PlayAmbientSounds(CSoundEngine& engine)
{
    CCameraSystem& cameras = Cameras();
    // Without a current view there is no camera to listen from, and game states from eGameFrontEnd
    // upwards play nothing.
    if (GameRecord().state >= eGameFrontEnd || cameras.currentViewIndex < 0)
        return;
    const CCamera& camera = cameras.current;
    CWorld* world = GetWorldSlot(camera.worldIndex);
    if (world == nullptr)
        return;
    SAmbientView view;
    view.cameraX = camera.x;
    view.cameraY = camera.y;
    view.tunnelLevel = camera.tunnelView != 0;
    view.worldRect = world->rect;
    view.visibilityMask = cameras.Host().LocalVisibilityMask();
    view.rain = world->HasWeatherEffect() != 0;
    view.windStrength = world->wind[5];
    view.precipitation = Planes().weather;
    ::PlayAmbientSounds(engine, view, cameras);
}
