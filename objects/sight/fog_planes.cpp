#include "objects/sight/fog_planes.h"

#include <algorithm>

namespace {

struct SFogPlanes {
    uint16_t planes[2][kFogCellCount];

    SFogPlanes()
    {
        for (uint16_t* plane : planes)
            std::fill(plane, plane + kFogCellCount, kFogUnexplored);
    }
};

SFogPlanes& Fog()
{
    static SFogPlanes fog;
    return fog;
}

} // namespace

uint16_t* FogPlane(int layer)
{
    return Fog().planes[layer <= 0 ? 0 : 1];
}

uint16_t GetFogWord(int layer, int cellX, int cellY)
{
    if (cellX < 0 || cellY < 0 || cellX >= kFogGridSize || cellY >= kFogGridSize)
        return kFogUnexplored;
    return FogPlane(layer)[cellY * kFogGridSize + cellX];
}

void ResetFogPlanes()
{
    Fog() = SFogPlanes();
}
