#pragma once
// Puts an object on the nearest tile of a world's playable rectangle (the map rectangle less its
// margin) around a start tile: the tiles are tried ring by ring outward (the start tile first,
// then the tiles one step away, and so on, each ring row by row), each with the object's own
// placement on a tile, until the object stands placed.

#include "world/world_list.h"

class CGameObject;
class CWorld;


// True when the object was placed; `tried` (when given) counts the tiles tried.
bool PlaceOnNearestTile(CGameObject& object, const CWorld& world, int x, int y, int layer, int* tried = nullptr);
