#pragma once
// The ground work of a building on the shared planes (world/tiles/tile_planes.h), free of the
// building object so that every rule can be run on its own: the height of a footprint tile for
// a heading, the corner rectangle a building levels (widened toward a landing zone's entrance),
// levelling corners to one altitude, the surface kind of a built-up site, digging the tunnel
// floor under a building, the top point over the highest footprint tile, and the diagonal-passage
// bits along the lane of a recycler or an airport.
//
// Rectangles here are corner rectangles: left..right and top..bottom both inclusive. The corner
// rectangle of a footprint has the same four numbers as its tile rectangle (right and bottom
// exclusive), because the corners of tiles left..right - 1 are the columns left..right.
// Altitudes are those of the corner grid (groundHeight); layer 1 stands on the flat tunnel floor.

#include "objects/map_position.h"
#include "world/tiles/tile_rect.h"

#include <cstdint>

class IObjectMesh;

struct SCornerRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const SCornerRect&) const = default;
};

// The ground altitude of the tunnel layer (a building underground stands 2048 above its layer's
// base) and the height the tunnel floor drops by when it is dug.
constexpr int kTunnelFloorAltitude = 2048;
constexpr int kTunnelDigDepth = 512;
// A tunnel texture that never takes a tunnel floor.
constexpr int kUndiggableTunnelTexture = 65;
// The surface kind of the corners of a built-up site.
constexpr uint8_t kBuiltSurfaceKind = 3;

// The height of footprint tile (row, column) of a mesh standing in heading sector `sector`
// (heading / 64): the mesh's 4 x 4 height table is held in its own orientation and turns with
// the building.
int RotatedFootprintIndex(int sector, int row, int column);
int FootprintTileHeight(const IObjectMesh* mesh, int sector, int row, int column);

// The corner rectangle of the footprint of `word` with its anchor on tile (x, y).
SCornerRect FootprintCorners(uint32_t word, int x, int y);
// A landing zone levels one row or column more toward its entrance tile: an entrance row above
// the anchor row moves the top up, below it the bottom down; on the anchor row an entrance left
// of the anchor moves the left edge, right of it the right edge.
void WidenTowardEntrance(SCornerRect* rect, int anchorX, int anchorY, int entranceX, int entranceY);
// The tile of (tile centre of (x, y)) + offset.
void OffsetTile(int x, int y, const SMapOffset& offset, int* outX, int* outY);

// The altitude a corner counts with on a layer: the corner grid on the surface, the flat tunnel
// floor below it.
int CornerAltitude(int x, int y, int layer);
// Among the corners of `rect`, the signed difference level - corner altitude of largest
// magnitude (the first corner in row order wins among equal magnitudes); 0 for an empty rect.
int LargestLevelDifference(const SCornerRect& rect, int level, int layer);

// Every corner of `rect` inside the planes takes the altitude; where the tile's field of the
// layer is free (and, on the surface, the tile is no bridge) the layer's top height follows.
// The world map, when `tellMap`, hears of each corner (altitude change).
void LevelCorners(const SCornerRect& rect, int altitude, int layer, bool tellMap);
// Every corner of `rect` takes surface kind 3; the world map, when `tellMap`, hears of each.
void PaintBuiltSurface(const SCornerRect& rect, bool tellMap);
// Digs the tunnel floor under `rect` (corners included, rows top to bottom, columns left to
// right): each tile whose tunnel layer is still closed and whose tunnel texture is not 65 drops
// its tunnel floor by 512, opens the tunnel layer and takes texture base t on the four corner
// tiles of the rect, t + 1, t + 2, t + 3, t + 1, ... on the others in walking order. A base of
// -1 counts as 0.
void DigTunnelFloor(const SCornerRect& rect, int textureBase, bool tellMap);

// The point above the highest footprint tile: the centre of the footprint tile with the largest
// height (the first in row order among equals; the anchor tile with height -10 before any tile),
// at z + that height.
SMapPosition FootprintTopPoint(uint32_t word, const IObjectMesh* mesh, int sector, int x, int y, int z);

// The lane direction of an entry heading: 0 north (225-255, 0-32), 1 east (33-96), 2 south
// (97-160), 3 west (161-224).
int LaneDirection(int heading);
// Blocks diagonal passage along a lane from tile (ax, ay) toward tile (bx, by) on a layer: up to
// four steps in the lane direction, each setting one diagonal bit of the tile word (bit 4 + 4 x
// layer + (direction AND 1)), stopping early once the walk reaches (bx, by).
void CloseLaneDiagonals(int ax, int ay, int layer, int heading, int bx, int by);
