#pragma once
// Bridges and tunnel lines made at once, without a builder, as the level editor makes them: the
// line is planned with the builder's planners (units/builder/line_planning.h) and built in the
// same call on the current world. Pieces get no owner and nothing is paid.

#include <cstdint>

// A bridge of the template from one surface tile (x, y, layer) to another: the banks of both
// ends shaped to the deck, the pieces placed on every planned tile that holds no bridge yet. 1
// when a bridge was planned.
int EditorPlaceNarrowBridge(int x1, int y1, int z1, int x2, int y2, int z2, int32_t bridgeTemplate);
int EditorPlaceWideBridge(int x1, int y1, int z1, int x2, int y2, int z2, int32_t bridgeTemplate);

// A tunnel line on layer 1 (two tiles wide, or one): each planned tile is opened (its layer-1
// standing height lowered once) and takes the tunnel value, base + (index mod 4) for the inner
// tiles of the line. 1 when the line was planned.
int EditorDigTunnelLine(int x1, int y1, int x2, int y2, int baseValue);
int EditorDigTunnelLineNarrow(int x1, int y1, int x2, int y2, int baseValue);
