#pragma once
// Planning lines of tiles: where a wall, road, trench, levelled strip, bridge or tunnel can go,
// tile by tile. The builder's jobs, the placement cursor and the immediate placement of bridges
// and tunnels (units/builder/immediate_lines.h) all plan with these.
//
// A planned line is a CBuildPointArray: each point a tile and its flag. Line jobs flag a tile 1
// when the job can use it and 0 when not; bridge plans flag 2 for an end (the start bank or the
// landing), 1 for a bridge piece and 0 for a tile that cannot be built; tunnel lines flag 1 for a
// tile to dig.
//
// Directions of bridge ends: 0 towards rising y, 1 towards falling y, 2 towards rising x, 3
// towards falling x. For a tile and a direction the forward tile is the neighbour that way and
// the back tile the one the other way.

#include <cstdint>

#include "units/builder/builder_unit.h"
#include "world/tiles/tile_rect.h"

class CGameObject;

// Who traces a line job: the tile the builder stands on (it may be allowed as a job tile) and the
// rectangle of its world.
struct SJobTileOwner {
    int ownX = -1;
    int ownY = -1;
    STileRect rect;
};

// Whether a line job of the kind (2 wall, 3 trench, 4 flat terrain, 7 road) can use the tile on
// the layer: a usable terrain kind (flat terrain also takes rock and walls), no unit or object
// on it; with allowOwnTile the owner's own tile passes too; with the trench exception a trench
// skips the terrain test. Tiles outside the owner's rectangle fail.
int IsJobTileUsable(int kind, int tileX, int tileY, int layer, const SJobTileOwner& owner, int allowOwnTile,
                    int trenchException);

// Traces the line from (x1, y1) to (x2, y2) into the array (two tiles wide for roads) and flags
// each tile with the job's tile test on the layer (no trench exception).
void TraceJobLine(int kind, CBuildPointArray& points, int x1, int y1, int x2, int y2, int layer,
                  const SJobTileOwner& owner, int allowOwnTile);

// Whether a bridge of the template (floating or fixed) can end on the tile, running in the
// direction away from it.
int CanBridgeEndAt(int tileX, int tileY, int direction, int32_t bridgeTemplate, int floating);
// For the placement cursor: 0 with the flag set or without a template; else whether a bridge can
// end on the tile in some direction (Any), or end there two tiles wide (H: also on a neighbour
// across that direction).
int CheckNeighbourJoinAny(int tileX, int tileY, int flag, int32_t bridgeTemplate);
int CheckNeighbourJoinH(int tileX, int tileY, int flag, int32_t bridgeTemplate);

// The heights where a narrow bridge end meets its bank: low the tile's edge on the land side,
// high the edge one tile further onto land ((dx, dy) points from this end along the bridge).
// Floating bridges take the water level of the first wet corner instead, and leave high alone.
void NarrowBridgeEndHeights(int tileX, int tileY, int dx, int dy, int floating, int* low, int* high);
// The same for a wide end of two tiles: the means of the three corners of each edge.
void WideBridgeEndHeights(int x1, int y1, int x2, int y2, int dx, int dy, int floating, int* low, int* high);
// Whether a bridge at deck height `deck` can land on the tile (or the pair); the level it lands
// at. startHigh is the start bank's high edge; onBridge: the plan started on a standing bridge.
int CanNarrowBridgeLandAt(int tileX, int tileY, int dx, int dy, int onBridge, int deck, int startHigh, int floating,
                          int* level);
int CanWideBridgeLandAt(int x1, int y1, int x2, int y2, int dx, int dy, int onBridge, int deck, int startHigh,
                        int floating, int* level);

// Plans a bridge of the template from one surface tile to another: the traced tiles with their
// flags, the bridge's level and its deck height. 1 when a plan was made.
int PlanNarrowBridge(int x1, int y1, int z1, int x2, int y2, int z2, int32_t bridgeTemplate, CBuildPointArray& points,
                     int* level, int* deckHeight);
int PlanWideBridge(int x1, int y1, int z1, int x2, int y2, int z2, int32_t bridgeTemplate, CBuildPointArray& points,
                   int* level, int* deckHeight);

// Plans a tunnel line on layer 1 (two tiles wide, or one): tiles already open on layer 1 are
// flagged 0, and from the first tile marked as closed to tunnels (tunnel byte 65) on every tile
// is. 0 when an end is not on layer 1.
int PlanTunnelLine(int x1, int y1, int z1, int x2, int y2, int z2, CBuildPointArray& points);
int PlanTunnelLineNarrow(int x1, int y1, int z1, int x2, int y2, int z2, CBuildPointArray& points);
// Whether a tunnel may be dug on the tile of layer 1 next to one already open.
int CanTunnelJoinAt(int tileX, int tileY, int layer);

// The cost shown on a builder's wall (31) and bridge (33, 34) command buttons: that of the piece
// its template names; 0 without one or for any other command.
int32_t GetJobPieceCost(CGameObject* builder, int command);
