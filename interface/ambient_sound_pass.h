#pragma once
// The per-update pass over the world's sounds (the sound engine runs it inside every sound
// update, audio/play/ambient_sounds.h): the sounds that map objects around the current camera
// ask for and the rain and wind ambience.
//
// The pass covers the tiles from 20 left of and above the camera's point to 24 right of and below
// it (within the world), as cells of 4 x 4 tiles. Every object listed there is taken once (the
// sound visit pass); those on the level the camera looks at (the tunnels or the surface) that the
// local player sees, or all with "Sound.AllUnitsAudible", hand over their sound flags, which play
// at the two ear levels of their place; the objects mounted on them (four mounts, and one more
// level) play theirs at the same levels. While the world rains, the rain plays at the mean
// precipitation of the covered cells; the wind plays at its strength / 15. Both are continuous
// sounds of the engine (owners 1 and 2), kept while asked for in every update.
//
// The game side runs the pass (the game thread once a tick, the main thread while the game
// stands still), never two at once.

#include "audio/play/ambient_sounds.h"
#include "world/tiles/tile_rect.h"

#include <cstdint>

class CCameraSystem;
class CSoundEngine;

// What one pass reads of the game: the current view and world.
struct SAmbientView {
    float cameraX = 0; // tiles
    float cameraY = 0;
    bool tunnelLevel = false;
    STileRect worldRect;
    uint16_t visibilityMask = 0; // the local player's
    bool rain = false;           // a precipitation effect is active
    int32_t windStrength = 0;
    const uint8_t* precipitation = nullptr; // per cell of the 64 x 64 grid
};

// The cells the pass covers (right and bottom exclusive).
STileRect AmbientCellWindow(float cameraX, float cameraY, const STileRect& worldRect);
// The rain's level for an environment level E and the sum of 16 x the covered cells'
// precipitation; 0 when nothing falls.
int32_t RainLevel(int32_t environment, int64_t precipitationSum, const STileRect& cells);
int32_t WindLevel(int32_t environment, int32_t windStrength);

// One pass over the view; the ear levels come from the cameras' current camera.
void PlayAmbientSounds(CSoundEngine& engine, const SAmbientView& view, const CCameraSystem& cameras);

// The pass of the running game: while a game is shown (state below 4) with a current view and
// world, over the current camera.
class CWorldAmbientSoundPass final : public IAmbientSoundPass {
public:
    void PlayAmbientSounds(CSoundEngine& engine) override;
};
