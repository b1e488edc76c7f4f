#pragma once
// What the effect drawing files share: the owner's counters with their defaults, colour, alpha
// and fog, the projection of points and the quad of two triangles.

#include <cstdint>

#include "render/renderer_table.h"
#include "scene/mesh/effect_mesh.h"

struct SMatrix44;

namespace effectdraw {

// The owner's life counters, the defaults without an owner.
struct SLife {
    int32_t lifetime = 1;
    int32_t remaining = 1;
};
SLife LifeOf(const IEffectOwner* owner);

// A map point in tiles from a position in 1/256 tile (z without its layer bits).
struct SPoint {
    float x, y, z;
};
SPoint MapPoint(const int32_t raw[3]);
// The owner's position, the origin without an owner.
void OwnerPosition(const IEffectOwner* owner, int32_t out[3]);

// The fog value of the terrain vertex under a point (clamped into the visible window); 255
// without a terrain or window.
float GetTerrainFogAt(int32_t x, int32_t y);
// The fog of an effect at modelTransform's translation: 255 when fog is off or the effect is
// additive (additive blending is switched on then).
float EffectFog(const CEffectMesh& effect, int32_t fogOff);
// The fog of an effect at a map point (tiles), by the same rules.
float EffectFogAt(const CEffectMesh& effect, int32_t fogOff, float x, float y);
// color x colorScale with the alpha by phase, or by life when the effect asks for it.
SColor4 EffectColour(const CEffectMesh& effect, const IEffectOwner* owner, float p, bool lifeAlphaAllowed);
// Binds the effect's texture with a frame selector (texturing off without one).
void BindEffectTexture(const CEffectMesh& effect, uint32_t frameSelector);

SScreenPoint Project(const float p[3]);
SScreenPoint ProjectModel(const SMatrix44& t, float a, float b, float c);
// The rectangle at phase p: left, top, right, bottom.
void RectAt(const CEffectMesh& effect, float p, float out[4]);
// Corners (left, bottom), (right, bottom), (left, top), (right, top) with the atlas cell.
void DrawQuad(const SScreenPoint corner[4], const SColor4& colour, float fog, const SEffectTiming& t);
// The rotation rows of modelTransform turned to face the camera; modelYaw 0.
void FaceCamera();

// The draws of one effect end with the blend mode off again when the effect was additive.
void EndAdditive(const CEffectMesh& effect);

} // namespace effectdraw
