#include "render/terrain_window.h"

void STerrainWindow::Set(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    X0 = x0;
    Y0 = y0;
    X1 = x1;
    Y1 = y1;
    Width = x1 - x0 + 1;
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
