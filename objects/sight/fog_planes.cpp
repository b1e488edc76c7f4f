#include "objects/sight/fog_planes.h"

#include "core/app/game_session_part.h"

#include <algorithm>

namespace {
// The fog planes of the current game session; set only by the session's scope.
constinit TGameSessionPart<SFogPlanes> g_fog;

SFogPlanes& Fog() { return g_fog.Get("fog planes"); }
} // namespace

SFogPlanes::SFogPlanes()
{
    for (uint16_t* plane : planes)
        std::fill(plane, plane + kFogCellCount, kFogUnexplored);
}

uint16_t* FogPlane(int layer) { return Fog().planes[layer <= 0 ? 0 : 1]; }

uint16_t GetFogWord(int layer, int cellX, int cellY)
{
    if (cellX < 0 || cellY < 0 || cellX >= kFogGridSize || cellY >= kFogGridSize)
        return kFogUnexplored;
    return FogPlane(layer)[cellY * kFogGridSize + cellX];
}

void SetCurrentFogPlanes(SFogPlanes* fog) { g_fog.Set(fog); }
