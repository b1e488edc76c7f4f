#pragma once
// The tiles of a rectangle dragged on the screen while the camera is turned: on the map it is a
// rectangle whose sides follow the camera's direction, given by two opposite corner tiles. It is
// described row by row as spans of tiles (and of 4 x 4-tile cells), which is what the box
// selection and the placement cursor walk.

#include "world/tiles/tile_rect.h"

#include <array>
#include <cstdint>

// The tiles (or cells) of one row, inclusive; min = max = -1 for a row without any.
struct STileSpan {
    int32_t min = -1;
    int32_t max = -1;
    bool IsEmpty() const { return min < 0; }
};

using CTileRowSpans = std::array<STileSpan, 256>;
using CCellRowSpans = std::array<STileSpan, 64>;

// The rows of the rectangle with opposite corners (x1, y1) and (x2, y2) whose sides run along
// the camera direction `angle` (256 steps a turn, as the camera turns) and across it. Corners
// are taken at tile centres and clamped into the world rectangle (right and bottom exclusive);
// the outline is traced tile by tile, so every tile the rectangle covers lies in its row's span.
void ComputeTurnedRectSpans(const STileRect& world, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t angle,
                            CTileRowSpans& spans);

// The cell rows that the tile rows touch.
void ReduceSpansToCells(const CTileRowSpans& spans, CCellRowSpans& cells);
