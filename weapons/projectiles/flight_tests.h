#pragma once
// The tests of a flight point against the world: the tiles' surface heights and the objects in
// the cells. Projectiles run them as they fly; weapons run them for their firing solutions.
//
// Results of TestFlightPoint: 0 free, 1 near the ground (less than 96 above the surface), 2 near
// an obstacle (an occupied, bridge or flown-over tile here or beside it), 3 a hit (an object, or
// the ground when no object is named), 4 outside the world rectangle.
//
// The surface of a tile on layer L is its layer height, or the liquid level when the tile's class
// (layer 0: the tile word's class; above it 0 where the layer exists, else 15) is a liquid one (8,
// 9, 10, 14) and the level is higher. Flying objects are looked for only on tiles whose flight
// mask is non-zero (an aircraft holds a level above them), except for the tracking test.

#include <cstdint>

#include "objects/map_position.h"

class CGameObject;

namespace FlightPoint {
constexpr int Free = 0;
constexpr int NearGround = 1;
constexpr int NearObstacle = 2;
constexpr int Hit = 3;
constexpr int Outside = 4;
} // namespace FlightPoint

// The height units within which a point above the surface counts as near it.
constexpr int kNearGroundMargin = 96;
// The half-size of the box around an object's part position in which a point hits it.
constexpr int kHitBox = 128;

uint16_t GetSurfaceHeight(int tileX, int tileY, int layer);
// Whether the 13-bit height of z is below the tile's surface. With the ground flag, *near says
// whether it is below or less than 96 above; without it *near is 0. *layerFlag: the tile's
// layer field for the layer is set; *bridgeFlag: the tile class is the bridge class.
bool TestTileHeight(int tileX, int tileY, int layer, int z, int groundFlag, int* layerFlag, int* bridgeFlag, int* near);
// The point's result; *out names the object hit (no reference is added), else null. The ignored
// object is never hit in the air; with nearTest the near results look at the neighbours.
int TestFlightPoint(const SMapPosition& point, CGameObject** out, const CGameObject* ignored, int nearTest);
// The same for a projectile that tracks `target`: the target is hit within the box first, and
// the flying objects of the cell are compared whatever the flight mask says.
int TestFlightPointTarget(const SMapPosition& point, CGameObject** out, CGameObject* target, const CGameObject* ignored,
                          int nearTest);
// How many flight points were tested since the program started (a measure for the benchmarks).
uint64_t FlightPointTestCount();
// Whether an object counts as flying (an aircraft that has not landed).
bool IsFlyingObject(CGameObject& object);
