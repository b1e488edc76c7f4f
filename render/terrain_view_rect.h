#pragma once
// The rectangle of terrain vertices visible in the current view (inclusive bounds), chosen each
// frame before the terrain is drawn. The per-vertex terrain arrays have one entry per vertex of
// it, row after row. Empty (first column and row -1, last -2) until a frame chooses one.

#include <cstdint>

struct STerrainViewRect {
    int32_t x0 = -1, y0 = -1, x1 = -2, y1 = -2;

    int32_t Width() const { return x1 - x0 + 1; }
    int32_t Rows() const { return y1 - y0 + 1; }
    bool IsEmpty() const { return x1 < x0 || y1 < y0; }
};

STerrainViewRect& TerrainViewRect();
// Back to the empty rectangle (renderer open).
inline void ResetTerrainViewWindow() { TerrainViewRect() = STerrainViewRect{}; }
