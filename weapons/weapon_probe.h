#pragma once
// The point probe the weapon's line-of-fire marches ask at each sample: 0 free, 3 something solid
// (the object, or none for the ground), 4 outside the world; and the surface height of a tile.

#include "objects/map_position.h"

class CGameObject;

int ProbeFlightPoint(const SMapPosition& point, CGameObject** hit, CGameObject* ignored);
int ProbeSurfaceHeight(int tileX, int tileY, int layer);
