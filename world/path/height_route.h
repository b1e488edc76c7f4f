#pragma once
// The whole-map route search of the movement step, used when the region graph gives no route:
// a least-cost search over the surface classes of the smoothed-surface plane (its top four
// bits), with a surcharge for climbing between classes and for occupied tiles.

#include "world/path/route_word.h"

#include <cstdint>

// Labels the current world's tiles (the whole planes without a current world) with their cost
// from the goal until the start is settled. Returns the start's cost, 0 when it is unreachable
// or the search ran out of room.
uint16_t SearchTilesByHeight(int x, int y, int goalX, int goalY);
// Up to 19 moves from (x, y) along the labels of the last SearchTilesByHeight; the final bit
// when the goal was reached.
SRouteWord TraceHeightRoute(int x, int y);
