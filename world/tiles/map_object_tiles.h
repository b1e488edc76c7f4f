#pragma once
// What map objects write into the tile grid and ask of it: the footprint tests and the nearest
// footprint tile, the stamp of the layer field under a footprint, the closing of the tile
// connections around it, the one routine that writes a tile's mark (layer field, per-layer top
// height and packed height class), and the two passes with which a terrain edit brings the
// objects of a rectangle up to date.
//
// Tiles are absolute plane coordinates; reads and writes outside the 256 x 256 planes are
// skipped.

#include "world/tiles/tile_rect.h"

#include <cstdint>

class CMapObject;
class CWorld;

// Whether the tile dx, dy away from the object's own tile lies under its footprint.
bool FootprintCovers(CMapObject& object, int dx, int dy);
// Tile points are pairs of tile coordinates; the footprint of `heading` stands with its anchor
// on (anchorX, anchorY). Any: false for no points; all: true for no points.
bool FootprintCoversAnyPoint(CMapObject& object, int anchorX, int anchorY, int heading, const int32_t* points,
                             int count);
bool FootprintCoversAllPoints(CMapObject& object, int anchorX, int anchorY, int heading, const int32_t* points,
                              int count);
// The footprint tile nearest to a point (larger + smaller / 2 of the axis distances; the first
// in row-major order wins among equals); a single-tile object answers its own tile.
void NearestFootprintTile(CMapObject& object, int pointX, int pointY, int* outX, int* outY);
// Writes value into the layer field of the tiles under the footprint (see CMapObject).
void StampFootprintLayerField(CMapObject& object, int value, int tileX, int tileY, int layer, int heading);
// Closes the connections of the tiles under the footprint at the object's tile, layer and
// heading, and the diagonals past its corners unless the corner mask or a neighbour keeps
// them open.
void CloseFootprintEdgesOf(CMapObject& object);
// The same for the object's footprint standing at another tile, layer and heading (a footprint
// reserved for an object on its way).
void CloseFootprintEdgesAt(CMapObject& object, int tileX, int tileY, int layer, int heading);

// One tile's mark: layer field := value, per-layer top := ground + height (ground when value is
// 0), and on layer 0 with height above 384 the height class.
void SetTileLayerField(int value, int tileX, int tileY, int layer, int height);
// The height class alone: set 0 clears it, set non-zero with height above 384 writes it.
void SetTileHeightClass(int set, int tileX, int tileY, int height);

// After a terrain edit of the inclusive rectangle on a layer: the objects near it that shape
// passage edges close them again / the objects near it settle on the changed ground again. True
// when at least one object was told.
bool RecloseFootprintEdgesInRect(const CWorld& world, const STileRect& rect, int layer);
bool ResettleObjectsInRect(const CWorld& world, const STileRect& rect, int layer);
