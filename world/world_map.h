#pragma once
// The world-map picture: the pixel image behind the interface's map element. It shows one world
// (the shown world) from the point of view of one player (the map player) at a power-of-two
// scale, as a grid of 32 x 32-pixel images in four groups: terrain as shown (lightened inside
// the view frame), object marks, signs, and the unlightened terrain colours. There is one
// picture in the program.

#include "world/tile_rect.h"

#include <cstdint>

class CPlayer;
class CStream;
class CWorld;

// The picture's saved state.
struct SWorldMapState {
    STileRect viewFrame;       // tiles last drawn as the view frame
    uint16_t combinedMask = 0;
    uint16_t ownMask = 0;
    int32_t side = 0;          // w: the picture's side in images
    STileRect origin;          // origin (left, top) and bounds (right, bottom)
    CPlayer* mapPlayer = nullptr;
    CWorld* shownWorld = nullptr;
};

SWorldMapState& WorldMapState();

// Part of every saved game: view frame, masks, side, origin and bounds, then the map player and
// the shown world as object references. Loading a rectangle that fails marks the stream
// kStreamRefused.
void SaveWorldMapState(CStream& stream);
void LoadWorldMapState(CStream& stream);

// The "WorldMap.Scale" command: sets the scale `steps` powers of two above the fitting scale and
// returns it (-1 without a shown world or map element).
int32_t WorldMapScaleCommand(int32_t steps);
