// What the searches ask of units, and the tile line tracer of line, wall and road orders.

#include "objects/sight/object_search.h"

#include <cstdlib>

#include "objects/object_distance.h"

namespace {

CUnitSearchServices g_noUnits;
const TServiceSlot<CUnitSearchServices> g_unitServicesSlot{"CUnitSearchServices", &g_noUnits};

} // namespace

CUnitSearchServices& SearchServices::Get() { return g_unitServicesSlot.Get(); }

namespace {

// One tile further along an axis: +1 for a positive step, else -1.
int StepTowards(int value, int step) { return value + (step > 0 ? 1 : -1); }

} // namespace

void TraceCellLine(const SMapPosition& startTile, const SMapPosition& endTile, int mode, CDynArray<SMapPosition>& out)
{
    out.SetSize(0, -1, 1);
    const int sx = startTile.x * 256 + 128;
    const int sy = startTile.y * 256 + 128;
    const int ex = endTile.x * 256 + 128;
    const int ey = endTile.y * 256 + 128;
    const int length = Distance2D(ex - sx, ey - sy);
    const int stepX = length != 0 ? (ex - sx) * 128 / length : 0;
    const int stepY = length != 0 ? (ey - sy) * 128 / length : 0;
    const int steps = (length + 127) / 128;
    const bool majorIsX = std::abs(stepX) > std::abs(stepY);

    auto append = [&out](int x, int y) {
        SMapPosition tile;
        tile.x = uint16_t(x);
        tile.y = uint16_t(y);
        out.Add(tile);
    };
    // The position of each round is computed from the start rather than by adding the rounded
    // step again and again: added up, the rounding would leave long lines short of their end
    // tile, or passing beside it.
    auto along = [length](int from, int to, int round) {
        return length != 0 ? from + int(int64_t(to - from) * 128 * round / length) : from;
    };
    int cx = startTile.x;
    int cy = startTile.y;
    for (int round = 0;; ++round) {
        if (round >= steps) {
            const bool atEnd = cx == endTile.x && cy == endTile.y;
            if (round > steps || (atEnd && round > 0))
                break;
        }
        const int tx = along(sx, ex, round) >> 8;
        const int ty = along(sy, ey, round) >> 8;
        if (round == 0 || tx != cx || ty != cy) {
            const bool diagonal = tx != cx && ty != cy;
            if (mode == kSingleLine) {
                if (diagonal) {
                    if (majorIsX)
                        append(StepTowards(cx, stepX), cy);
                    else
                        append(cx, StepTowards(cy, stepY));
                }
                append(tx, ty);
            } else {
                const int count = out.GetCount();
                if (count == 0 || out[count - 1].x != uint16_t(tx) || out[count - 1].y != uint16_t(ty))
                    append(tx, ty);
                if (diagonal) {
                    if (majorIsX)
                        append(StepTowards(cx, stepX), cy);
                    else
                        append(cx, StepTowards(cy, stepY));
                }
                if (majorIsX)
                    append(tx, StepTowards(ty, stepY));
                else
                    append(StepTowards(tx, stepX), ty);
            }
            cx = tx;
            cy = ty;
        }
    }
    if (mode != kSingleLine && out.GetCount() > 2) {
        const int n = out.GetCount();
        auto near = [](const SMapPosition& a, const SMapPosition& b) {
            // Tiles beside the plane's edge hold -1 as 65535.
            return std::abs(int16_t(a.x) - int16_t(b.x)) <= 1 && std::abs(int16_t(a.y) - int16_t(b.y)) <= 1;
        };
        if (!near(out[n - 1], out[n - 2]) || !near(out[n - 1], out[n - 3]))
            out.RemoveAt(n - 1);
    }
}
