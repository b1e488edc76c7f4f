/*
 * Keeps the window and the arrays indexed by it, classifies its quads and tests points against
 * triangles. Set comes before SizeVertexArrays, which takes its length from window.Count, and
 * ClassifyTerrainQuads needs that many states.
 */
#include "render/terrain_window.h"

#include <algorithm>

#include "render/render_state.h"

void STerrainWindow::Set(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    X0 = x0;
    Y0 = y0;
    X1 = x1;
    Y1 = y1;
    Width = x1 - x0 + 1;
    // Columns 10 to 13 and rows 20 to 22 give 4 x 3 = 12; without the test, two negative extents
    // would multiply to a positive count.
    Count = IsEmpty() ? 0 : Width * (y1 - y0 + 1);
}

void STerrainFrame::SizeVertexArrays()
{
    const int32_t n = window.Count;
    light.SetSize(n);
    water.SetSize(n);
    state.SetSize(n);
    screen.SetSize(n);
}

STerrainFrame& TerrainFrame()
{
    static STerrainFrame frame;
    return frame;
}

namespace {

bool Agree(const SVertexState& a, const SVertexState& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.brightness == b.brightness;
}

} // namespace

void ClassifyTerrainQuads(const STerrainWindow& window, SVertexState* states)
{
    const int32_t w = window.Width, n = window.Count;
    if (n <= 0 || w <= 0 || states == nullptr)
        return;
    // The bound keeps v + w + 1 inside the array. Last-column vertices are paired with the next
    // row's start here, and the loops below overwrite those flags.
    for (int32_t v = 0; v <= n - w - 2; ++v) {
        const SVertexState &a = states[v], &r = states[v + 1], &d = states[v + w], &dr = states[v + w + 1];
        int32_t flags = 0;
        if (Agree(a, r)) {
            if (Agree(d, dr))
                flags = Agree(r, d) ? 3 : 1;
        } else if (Agree(a, d) && Agree(r, dr)) {
            flags = 2;
        }
        states[v].quadFlags = flags;
    }
    for (int32_t v = std::max(0, n - w); v < n; ++v)
        states[v].quadFlags = 2;
    for (int32_t v = w - 1; v < n; v += w)
        states[v].quadFlags = 1;
    states[n - 1].quadFlags = 3;
}

bool PointInTriangle2D(const float a[2], const float b[2], const float c[2], const float p[2], int32_t winding)
{
    // d is twice the signed area and e1 to e3 are the parts p cuts off: (0,0), (4,0), (0,4) with p
    // (1,1) gives 16 and 4, 8, 4. A triangle of zero area contains nothing.
    const float d = (c[1] - b[1]) * (b[0] - a[0]) - (b[1] - a[1]) * (c[0] - b[0]);
    const float e1 = (b[1] - a[1]) * (a[0] - p[0]) - (b[0] - a[0]) * (a[1] - p[1]);
    const float e2 = (c[1] - b[1]) * (b[0] - p[0]) - (c[0] - b[0]) * (b[1] - p[1]);
    const float e3 = (a[1] - c[1]) * (c[0] - p[0]) - (a[0] - c[0]) * (c[1] - p[1]);
    if (winding != 0)
        return d < 0.0f && e1 <= 0.0f && e2 <= 0.0f && e3 <= 0.0f;
    return d > 0.0f && e1 >= 0.0f && e2 >= 0.0f && e3 >= 0.0f;
}

int32_t TerrainPickWinding() { return RenderState().projectionScaleY > 0.0f ? 0 : 1; }
