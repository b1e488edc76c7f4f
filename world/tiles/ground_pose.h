#pragma once
// Ground placement of map objects: which height function a tile calls for, the height of an
// object sampled under its outline, its pitch and roll on the slope (kind 1 drives and tilts,
// 2 hovers, 3 floats and rocks), and its marks on the world-map picture.
//
// Height functions write the height they find into the sampled point (its layer bits kept):
// the terrain (SampleGroundHeight), the second height grid (the water plane, SampleWaterHeight)
// and the larger of the two (MixedSurfaceHeight).

#include "objects/map_position.h"

class CMapObject;

using HeightFunction = int (*)(SMapPosition&);

// The larger of the ground height and the second grid's height minus 32.
int MixedSurfaceHeight(SMapPosition& point);
// The height function an object uses on a tile class.
HeightFunction ChooseHeightFunction(CMapObject& object, int tileClass);
// The height at a tile centre whatever stands there: the bridge top on bridge tiles, the second
// grid on water classes, the mixed surface on class 6, else the ground.
int GroundHeightAt(int tileX, int tileY);
// The height an object would stand at on a tile (hover lift and surface sink applied).
int GroundHeightForObject(CMapObject& object, int tileX, int tileY, int upperLayer);
// The top of a bridge deck or other object: its z word plus, for a passive piece whose deck lies
// on top of its mesh, the mesh height.
int GetObjectTopZ(CMapObject& object);
// Height, pitch and roll of `position`/`direction` for the object; the height. Special ground
// (upper layers, bridge tiles) is handled only with handleSpecialGround; heightOnly leaves the
// orientation alone.
int ComputeGroundPose(CMapObject& object, SMapPosition& position, SDirection& direction, bool handleSpecialGround,
                      bool heightOnly);
// Adds (1) or removes (0) the object's mark of `kind` at a tile of the world-map picture, when
// the viewing player may see it there.
void MarkOnWorldMap(CMapObject& object, int kind, int tileX, int tileY, int layer, int add);
