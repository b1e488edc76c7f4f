/*
 * Works out which tiles a rectangle turned to the camera's angle covers, as one span of columns
 * per row, and reduces such spans to cells of 4 by 4 tiles. Two opposite corners are given and the
 * other two computed; all four are clamped to the world, and the traced edges widen the span of
 * each row they touch. The outline is enough, since a row's least and greatest column bound what
 * lies between.
 */
#include "interface/cursor/turned_rect_spans.h"

#include "core/containers/dyn_array.h"
#include "core/containers/tables.h"
#include "objects/map_position.h"
#include "objects/sight/object_search.h"

#include <algorithm>
#include <cmath>

namespace {

struct SPoint {
    int32_t x, y;
};

SPoint ClampTile(float x, float y, const STileRect& world)
{
    const auto tile = [](float v) { return static_cast<int32_t>(std::floor(v / 256.0f)); };
    return {std::clamp(tile(x), world.left, world.right - 1), std::clamp(tile(y), world.top, world.bottom - 1)};
}

void Widen(STileSpan& span, int32_t x)
{
    if (span.IsEmpty()) {
        span.min = span.max = x;
        return;
    }
    span.min = std::min(span.min, x);
    span.max = std::max(span.max, x);
}

} // namespace

void ComputeTurnedRectSpans(const STileRect& world, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t angle,
                            CTileRowSpans& spans)
{
    spans.fill(STileSpan{});
    // The spans are emptied before this test, so an empty world yields empty rows. Past it, left
    // <= right - 1 and top <= bottom - 1 hold, as std::clamp requires.
    if (world.right <= world.left || world.bottom <= world.top)
        return;
    const float p1x = float(x1 * 256 + 128), p1y = float(y1 * 256 + 128);
    const float p3x = float(x2 * 256 + 128), p3y = float(y2 * 256 + 128);
    const float cx = p1x + float(int32_t(p3x - p1x) / 2), cy = p1y + float(int32_t(p3y - p1y) / 2);
    // The two other corners are P1 mirrored at the lines through the centre along the camera
    // direction and across it: for the direction (-sin a, cos a) the mirror is
    // [-cos 2a, -sin 2a; -sin 2a, cos 2a], and the mirror across the other line is its negative.
    const float c2 = CosTable[static_cast<uint32_t>(angle * 2) & 255];
    const float s2 = SinTable[static_cast<uint32_t>(angle * 2) & 255];
    const float rx = p1x - cx, ry = p1y - cy;
    // At angle 0, c2 is 1 and s2 is 0: corners (2, 3) and (6, 9) give r = (-512, -768) and m =
    // (512, -768), hence the tiles (6, 3) and (2, 9).
    const float mx = -c2 * rx - s2 * ry, my = -s2 * rx + c2 * ry;
    // The corners go round the rectangle, so neighbours in the array share an edge and (edge + 1)
    // & 3 closes the outline.
    const SPoint corners[4] = {ClampTile(p1x, p1y, world), ClampTile(cx + mx, cy + my, world),
                               ClampTile(p3x, p3y, world), ClampTile(cx - mx, cy - my, world)};
    CDynArray<SMapPosition> tiles;
    for (int edge = 0; edge < 4; ++edge) {
        const SPoint a = corners[edge], b = corners[(edge + 1) & 3];
        tiles.RemoveAll();
        TraceCellLine(SMapPosition{uint16_t(a.x), uint16_t(a.y), 0}, SMapPosition{uint16_t(b.x), uint16_t(b.y), 0},
                      kSingleLine, tiles);
        for (int32_t i = 0; i < tiles.GetCount(); ++i) {
            const int32_t x = tiles[i].x, y = tiles[i].y;
            if (world.Contains(x, y))
                Widen(spans[static_cast<size_t>(y)], x);
        }
    }
}

void ReduceSpansToCells(const CTileRowSpans& spans, CCellRowSpans& cells)
{
    cells.fill(STileSpan{});
    for (size_t y = 0; y < spans.size(); ++y) {
        if (spans[y].IsEmpty())
            continue;
        // Columns 6 to 13 in row 5 widen cell row 1 to cells 1 to 3; the four tile rows of a cell
        // row merge into one span.
        Widen(cells[y / 4], spans[y].min / 4);
        Widen(cells[y / 4], spans[y].max / 4);
    }
}
