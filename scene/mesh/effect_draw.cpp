// Effect mesh drawing: what every kind shares (timing, atlas cell, colour, alpha, fog, the
// projection and the quad), the dispatch by kind, the children, Smoke, ScaleableObject, the
// particles of trails and wakes, and the light that effects put on the ground.

#include <algorithm>
#include <cmath>

#include "core/containers/tables.h"
#include "render/camera/views.h"
#include "render/render_random.h"
#include "render/render_state.h"
#include "render/textures/texture.h"
#include "scene/mesh/effect_draw_local.h"
#include "scene/mesh/mesh_cache.h"
#include "scene/terrain/terrain_scene.h"

namespace effectdraw {

// Turns an effect's life counters into a phase, an atlas cell, a colour and a fog value, and from
// these draws blended quads or a scaled mesh. DrawEffect runs the routine of the effect's kind and
// then DrawChildren, which comes back to DrawEffect with a moved transform. The routines meet in
// the render state: modelTransform must already hold the effect's position, and the draws replace
// or scale its rotation part. Asking for the fog also switches additive blending on, so it comes
// after the visibility test and is paired with EndAdditive. Particles bring their own counters and
// skip the owner, while AddLights is a separate walk over the same tree that paints light into the
// terrain.
SLife LifeOf(const IEffectOwner* owner)
{
    SLife life;
    if (owner != nullptr) {
        life.lifetime = owner->GetLifetime();
        life.remaining = owner->GetRemainingLife();
    }
    return life;
}

// The mask keeps the low 13 bits of z, so the height stays below 32 tiles. A raw z of 0x2100
// becomes 0x100, which is 1.0 tile; a raw x of 384 is 1.5 tiles.
SPoint MapPoint(const int32_t raw[3])
{
    return SPoint{float(raw[0]) / 256.0f, float(raw[1]) / 256.0f, float(raw[2] & 0x1FFF) / 256.0f};
}

void OwnerPosition(const IEffectOwner* owner, int32_t out[3])
{
    out[0] = out[1] = out[2] = 0;
    if (owner != nullptr)
        owner->GetEffectPosition(out);
}

float GetTerrainFogAt(int32_t x, int32_t y)
{
    const CTerrainScene* terrain = EffectFrame().terrain;
    if (terrain == nullptr)
        return 255.0f;
    const STerrainFrame& frame = const_cast<CTerrainScene*>(terrain)->Frame();
    // The window must be filled and the state array must hold all of its vertices before Index may
    // be used on it; otherwise the effect counts as unfogged.
    const STerrainWindow& w = frame.window;
    if (w.IsEmpty() || w.X0 < 0 || w.Count <= 0 || frame.state.GetCount() < w.Count)
        return 255.0f;
    // A point outside the window takes the fog of the nearest edge vertex, so effects just off the
    // visible terrain still get a value and the index stays in range.
    return frame.state[w.Index(std::clamp(x, w.X0, w.X1), std::clamp(y, w.Y0, w.Y1))].fog;
}

// Has a side effect: for an additive effect it switches the blend mode, and it does so before
// looking at fogOff. A caller must therefore go on to EndAdditive and must not return in between,
// or the blend mode leaks into the next draw.
float EffectFogAt(const CEffectMesh& effect, int32_t fogOff, float x, float y)
{
    if (effect.additive != 0) {
        if (RendererTable().SetBlendAdditive != nullptr)
            RendererTable().SetBlendAdditive();
        return 255.0f;
    }
    if (fogOff != 0)
        return 255.0f;
    return GetTerrainFogAt(int32_t(x), int32_t(y));
}

float EffectFog(const CEffectMesh& effect, int32_t fogOff)
{
    const SMatrix44& m = RenderState().modelTransform;
    return EffectFogAt(effect, fogOff, m.m[3][0], m.m[3][1]);
}

SColor4 EffectColour(const CEffectMesh& effect, const IEffectOwner* owner, float p, bool lifeAlphaAllowed)
{
    const float k = RenderState().colorScale;
    const float alpha = lifeAlphaAllowed && effect.alphaByLife != 0
                            ? ComputeLifeAlpha(effect, owner)
                            : ((1.0f - p) * effect.alphaStart + p * effect.alphaEnd) * k;
    return SColor4{effect.color[0] * k, effect.color[1] * k, effect.color[2] * k, alpha};
}

// An effect without a texture is drawn in plain colour. Texturing is left as it is while
// textureBindSuppressed is set, so the flag has to be raised after this call, as DrawScaleable
// does.
void BindEffectTexture(const CEffectMesh& effect, uint32_t frameSelector)
{
    if (effect.GetTexture() != nullptr)
        effect.GetTexture()->Bind(frameSelector, kFullDetail);
    else if (RenderState().textureBindSuppressed == 0 && RendererTable().EnableTexturing != nullptr)
        RendererTable().EnableTexturing(0);
}

// Treats the point as a row vector times the view matrix and divides by the view depth, which is
// returned as z for the depth test. The x sum has no term for the point's height, so it relies on
// a camera without roll, where m[2][0] is 0.
SScreenPoint Project(const float p[3])
{
    const CCameraSystem& cameras = Cameras();
    const float(&m)[4][4] = cameras.viewMatrix;
    const float z = m[0][2] * p[0] + m[1][2] * p[1] + m[2][2] * p[2] + m[3][2];
    // A depth of exactly 0 would divide by zero; the point then lands on the view centre. Negative
    // depths are not filtered here.
    const float s = z != 0.0f ? cameras.focalScale / z : 0.0f;
    return SScreenPoint{(m[0][0] * p[0] + m[1][0] * p[1] + m[3][0]) * s + cameras.currentView.centreX,
                        (m[0][1] * p[0] + m[1][1] * p[1] + m[2][1] * p[2] + m[3][1]) * s + cameras.currentView.centreY,
                        z};
}

// Walks a, b and c along the three rotation rows from the translation in row 3, so any scale held
// in the rows carries over to the result.
SScreenPoint ProjectModel(const SMatrix44& t, float a, float b, float c)
{
    float p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = t.m[3][i] + a * t.m[0][i] + b * t.m[1][i] + c * t.m[2][i];
    return Project(p);
}

void RectAt(const CEffectMesh& effect, float p, float out[4])
{
    // The four edges move independently, so a rectangle can grow, shrink or drift: a left edge
    // going from -1 to -3 stands at -2 when p is 0.5.
    for (int i = 0; i < 4; ++i)
        out[i] = (1.0f - p) * effect.startRect[i] + p * effect.endRect[i];
}

void DrawQuad(const SScreenPoint corner[4], const SColor4& colour, float fog, const SEffectTiming& t)
{
    SRendererTable& table = RendererTable();
    if (table.DrawTriangleRGBAFog == nullptr)
        return;
    const SScreenPoint &lb = corner[0], &rb = corner[1], &lt = corner[2], &rt = corner[3];
    // Both triangles share the diagonal from right bottom to left top and run round in the same
    // direction, so a change to the corner order has to be made in both.
    table.DrawTriangleRGBAFog(&lb, &colour, t.uLeft, t.vBottom, fog, &rb, &colour, t.uRight, t.vBottom, fog, &lt,
                              &colour, t.uLeft, t.vTop, fog);
    table.DrawTriangleRGBAFog(&lt, &colour, t.uLeft, t.vTop, fog, &rb, &colour, t.uRight, t.vBottom, fog, &rt, &colour,
                              t.uRight, t.vTop, fog);
}

// Builds the rotation from the camera's two byte angles, 256 steps to a turn. Row 1 becomes the
// horizontal picture axis and row 2 the upright one, which is why DrawFacingPicture passes 0 for
// the first model coordinate. The translation row is kept, since it is what places the effect; an
// earlier rotation or scale is lost.
void FaceCamera()
{
    SRenderState& rs = RenderState();
    const CCamera& camera = Cameras().current;
    constexpr float kStep = 6.28318530718f / 256.0f, kQuarter = 1.57079632679f;
    // The quarter turn shifts the zero of the byte angle: byte 64 gives an angle of 0 here.
    const float a = float(camera.alphaByte) * kStep - kQuarter;
    const float b = float(camera.viewAngleByte) * kStep - kQuarter;
    const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
    const float rows[3][3] = {{-cb * ca, -cb * sa, -sb}, {sa, -ca, 0.0f}, {-sb * ca, -sb * sa, cb}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rs.modelTransform.m[r][c] = rows[r][c];
    rs.modelYaw = 0;
}

void EndAdditive(const CEffectMesh& effect)
{
    if (effect.additive != 0 && RendererTable().SetBlendOff != nullptr)
        RendererTable().SetBlendOff();
}

} // namespace effectdraw

using namespace effectdraw;

namespace {

void DepthWrite(int32_t on)
{
    if (RendererTable().SetDepthWrite != nullptr)
        RendererTable().SetDepthWrite(on);
}

// The atlas cell of a frame; an effect without columns or rows shows the whole texture.
void AtlasCell(const CEffectMesh& effect, SEffectTiming& t)
{
    const bool atlas = effect.frameColumns > 0 && effect.frameRows > 0;
    const int32_t columns = atlas ? effect.frameColumns : 1;
    const float w = atlas ? effect.cellWidth : 1.0f, h = atlas ? effect.cellHeight : 1.0f;
    // Frames run along a row first: with 4 columns, frame 6 is column 2 of row 1, so its left edge
    // is two cell widths in.
    const int32_t column = atlas ? t.frame % columns : 0, row = atlas ? t.frame / columns : 0;
    const float s = RenderState().texCoordScale;
    t.uLeft = float(column) * w * s;
    t.vTop = float(row) * h * s;
    t.uRight = t.uLeft + w * s;
    t.vBottom = t.vTop + h * s;
}

// The Smoke picture (Smoke, Explosion, particles): a rectangle facing the camera, pulled toward
// it by the depth offset. tint: the terrain light at the origin times lightScale.
void DrawFacingPicture(const CEffectMesh& effect, const SEffectTiming& t, SColor4 colour, float fog)
{
    const SMatrix44& m = RenderState().modelTransform;
    float r[4];
    // The rectangle is taken at the current phase, then laid out along rows 1 and 2 of the
    // transform, so FaceCamera must have run before.
    RectAt(effect, t.p, r);
    SScreenPoint corner[4] = {ProjectModel(m, 0, r[0], r[3]), ProjectModel(m, 0, r[2], r[3]),
                              ProjectModel(m, 0, r[0], r[1]), ProjectModel(m, 0, r[2], r[1])};
    // The bias is taken off after projection, so it changes the depth test but neither the size
    // nor the place of the picture. This lets smoke show in front of nearby surfaces that it would
    // otherwise cut into.
    const float bias = Cameras().current.depthScale * effect.depthOffset;
    for (SScreenPoint& c : corner)
        c.z -= bias;
    // The picture is blended, so it must not write depth, or it would hide things drawn later
    // behind its transparent parts. Depth writing is on again before the function returns.
    DepthWrite(0);
    DrawQuad(corner, colour, fog, t);
    DepthWrite(1);
    EndAdditive(effect);
}

// Multiplies the colour by the terrain light under the effect, with each factor capped at 1 so
// that strong light cannot brighten the picture beyond its own colour. With lightScale 1.5, a
// light of 0.5 gives a factor of 0.75 and a light of 0.8 gives 1. Alpha is untouched.
SColor4 Tinted(const CEffectMesh& effect, SColor4 colour)
{
    const CTerrainScene* terrain = EffectFrame().terrain;
    if (terrain == nullptr)
        return colour;
    const SMatrix44& m = RenderState().modelTransform;
    const SColor3 light = terrain->GetTerrainLightAt(int32_t(m.m[3][0]), int32_t(m.m[3][1]));
    colour.red *= std::min(light.red * effect.lightScale, 1.0f);
    colour.green *= std::min(light.green * effect.lightScale, 1.0f);
    colour.blue *= std::min(light.blue * effect.lightScale, 1.0f);
    return colour;
}

} // namespace

// Finds phase and frame from the raw counters, so that owners and particles share one rule. The
// window is the part of the life in which the effect shows, with its start and end gap in
// thousandths of the lifetime. An early return leaves the timing not shown, and callers must test
// that before using the other values.
SEffectTiming ComputeEffectFrameFrom(const CEffectMesh& effect, int32_t lifetime, int32_t remaining, bool hasOwner,
                                     int32_t loopPhase)
{
    SEffectTiming t;
    // The products are taken in 64 bits, so a long lifetime times the window's thousandths cannot
    // overflow.
    const int64_t L = lifetime, R = remaining;
    const int64_t start = int64_t(effect.windowStart) * L / 1000;
    // With a lifetime of 200 and a start and end gap of 250 each, start is 50 and the window is
    // 100 long.
    const int64_t window = L - (int64_t(effect.windowStart) + effect.windowEndGap) * L / 1000;
    // An empty window shows nothing, whatever the life.
    if (window <= 0)
        return t;
    // Without a period the frames are spread once over the window. Continuing the example, 100
    // remaining gives e = 50, so p is 0.5 and an effect of 8 frames shows the fifth, firstFrame +
    // 4.
    if (effect.framePeriod == 0) {
        int64_t e = L - start - R;
        if (e < 0)
            return t;
        // The first moment of the window counts as 1, so the phase here is always above 0.
        if (e == 0)
            e = 1;
        if (e > window)
            return t;
        t.p = float(e) / float(window);
        t.frame = int32_t(effect.firstFrame + int64_t(effect.frameCount) * e / window);
    } else {
        // Guards the modulo and the division by frameCount below.
        if (effect.frameCount < 1)
            return t;
        const uint32_t tick = EffectFrame().gameTick;
        uint32_t k = 0;
        if (hasOwner) {
            const int64_t q = R - start;
            if (q < 0 || q > window)
                return t;
            // A looping effect follows the game tick, not its age, and the owner's phase lets two
            // owners show different frames in the same tick. With period 3, 4 frames, tick 10 and
            // phase 0, k is 3; phase 2 makes it 0.
            k = ((uint32_t(loopPhase) + tick) / uint32_t(effect.framePeriod)) % uint32_t(effect.frameCount);
        } else {
            k = (tick / uint32_t(effect.framePeriod)) % uint32_t(effect.frameCount);
        }
        // In a loop the phase is the position within the cycle, so size, colour and alpha repeat
        // with the frames and p stays below 1: k = 3 of 4 frames gives 0.75.
        t.p = float(k) / float(effect.frameCount);
        t.frame = int32_t(effect.firstFrame + int64_t(k));
    }
    t.q = 1.0f - t.p;
    t.shown = true;
    AtlasCell(effect, t);
    return t;
}

SEffectTiming ComputeEffectFrame(const CEffectMesh& effect, const IEffectOwner* owner)
{
    const SLife life = LifeOf(owner);
    return ComputeEffectFrameFrom(effect, life.lifetime, life.remaining, owner != nullptr,
                                  owner != nullptr ? owner->GetLoopPhase() : 0);
}

// Measures the fraction over the whole lifetime, not over the window. With 100 of lifetime and 75
// remaining f is 0.25. Without an owner the counters are 1 and 1, the elapsed time is raised to 1,
// and the result is alphaEnd.
float ComputeLifeAlpha(const CEffectMesh& effect, const IEffectOwner* owner)
{
    const SLife life = LifeOf(owner);
    int64_t elapsed = int64_t(life.lifetime) - life.remaining;
    if (elapsed == 0)
        elapsed = 1;
    const float f = life.lifetime > 0 ? float(elapsed) / float(life.lifetime) : 1.0f;
    return ((1.0f - f) * effect.alphaStart + f * effect.alphaEnd) * RenderState().colorScale;
}

// m is the distance to the nearer end of the life. For a lifetime of 100 with 75 remaining it is
// 25, so the pyramid gives 0.5 and the trapezium 0.75; the first peaks at half life, the second
// stays at 1 through the middle third. Counters outside the range 0 to lifetime make m negative,
// and so the strength, which AddLights takes as no light.
float GetEffectLightStrength(const CEffectMesh& effect, const IEffectOwner* owner)
{
    const SLife life = LifeOf(owner);
    const int64_t L = life.lifetime, R = life.remaining;
    const int64_t m = std::min(R, L - R);
    switch (effect.lightType) {
    case kEffectLightNone:
        return 0.0f;
    case kEffectLightPyramid:
        return L > 0 ? float(std::min(2 * m, L)) / float(L) : 1.0f;
    case kEffectLightTrapezium:
        return L > 0 ? float(std::min(3 * m, L)) / float(L) : 1.0f;
    case kEffectLightRandom:
        // Flickers around full strength: a remainder of 1000 gives 0.9. Each call advances the
        // shared render generator.
        return float(RenderRandom().Next() % 4000) * 0.0001f + 0.8f;
    default:
        return 1.0f;
    }
}

int32_t CEffectMesh::Draw(IMeshInstance* instance, int32_t mode, int32_t extra)
{
    // An instance that is no effect owner casts to null and is drawn with the default counters.
    // The third argument arrives as the switch that turns fog off.
    return DrawEffect(dynamic_cast<const IEffectOwner*>(instance), mode, extra);
}

int32_t CEffectMesh::DrawEffect(const IEffectOwner* owner, int32_t passThrough, int32_t fogOff)
{
    // A hidden owner suppresses the whole tree, while a missing owner does not.
    if (owner != nullptr && !owner->IsEffectShown())
        return 0;
    switch (effectKind) {
    case kEffectExplosion:
        DrawExplosion(owner, fogOff);
        break;
    case kEffectTrack:
        DrawTrack(owner);
        break;
    case kEffectMappedExplosion:
        DrawMappedExplosion(owner);
        break;
    case kEffectFlatExplosion:
        DrawFlatExplosion(owner, fogOff);
        break;
    case kEffectLaser:
    case kEffectLaserWall:
        DrawLaser(owner, fogOff);
        break;
    case kEffectElectricalCannon:
        DrawElectricalCannon(owner, fogOff);
        break;
    case kEffectLighting:
        DrawLightning(owner, fogOff);
        break;
    case kEffectScaleableObject:
        DrawScaleable(owner);
        break;
    case kEffectSmoke:
        DrawSmoke(owner, fogOff);
        break;
    // A kind without a routine here draws nothing itself, yet its children are still drawn, so it
    // can serve as a group.
    default:
        break;
    }
    DrawChildren(owner, passThrough, fogOff);
    return 0;
}

// The parent's phase moves each child from its startPosition to its endPosition, while the child's
// own window and frame come from its own DrawEffect.
void CEffectMesh::DrawChildren(const IEffectOwner* owner, int32_t passThrough, int32_t fogOff)
{
    if (children.IsEmpty())
        return;
    // Outside the parent's window the children are not drawn either.
    const SEffectTiming t = ComputeEffectFrame(*this, owner);
    if (!t.shown)
        return;
    SRenderState& rs = RenderState();
    for (CEffectMesh* child : children) {
        // A full stack ends the loop and drops the remaining children rather than writing past the
        // array.
        if (rs.modelTransformDepth >= kModelTransformStackDepth)
            return;
        // Each child must start from the parent's transform: its draw may turn it to the camera or
        // scale it, which would otherwise displace the next sibling.
        rs.modelTransformStack[rs.modelTransformDepth++] = rs.modelTransform;
        SMatrix44& m = rs.modelTransform;
        float offset[3];
        for (int i = 0; i < 3; ++i)
            offset[i] = t.q * child->startPosition[i] + t.p * child->endPosition[i];
        // The offset goes through the rotation rows as the parent's draw left them. Below a Smoke
        // or Explosion parent it therefore follows the camera axes, and below a ScaleableObject it
        // is scaled too.
        for (int c = 0; c < 3; ++c)
            m.m[3][c] += offset[0] * m.m[0][c] + offset[1] * m.m[1][c] + offset[2] * m.m[2][c];
        child->DrawEffect(owner, passThrough, fogOff);
        rs.modelTransform = rs.modelTransformStack[--rs.modelTransformDepth];
    }
}

void CEffectMesh::DrawSmoke(const IEffectOwner* owner, int32_t fogOff)
{
    FaceCamera();
    BindEffectTexture(*this, RenderState().textureFrameSelector);
    const SEffectTiming t = ComputeEffectFrame(*this, owner);
    // The fog is asked for after this test, so an effect that is not shown leaves the blend mode
    // alone.
    if (!t.shown)
        return;
    const SColor4 colour = Tinted(*this, EffectColour(*this, owner, t.p, true));
    DrawFacingPicture(*this, t, colour, EffectFog(*this, fogOff));
}

// Differs from Smoke in that the terrain light does not tint it, so an explosion keeps its full
// colour on dark ground.
void CEffectMesh::DrawExplosion(const IEffectOwner* owner, int32_t fogOff)
{
    RenderState().meshBrightness = 1.0f;
    FaceCamera();
    BindEffectTexture(*this, RenderState().textureFrameSelector);
    const SEffectTiming t = ComputeEffectFrame(*this, owner);
    if (!t.shown)
        return;
    DrawFacingPicture(*this, t, EffectColour(*this, owner, t.p, true), EffectFog(*this, fogOff));
}

void CEffectMesh::DrawScaleable(const IEffectOwner* owner)
{
    // The mesh is looked up by name at the first draw and kept; while the lookup yields null it is
    // tried again at the next draw.
    if (sourceMesh == nullptr)
        sourceMesh = GetMesh(meshName.GetText(), -1);
    const SEffectTiming t = ComputeEffectFrame(*this, owner);
    // Only a modelled mesh has a root part to draw.
    if (!t.shown || t.frame < 0 || sourceMesh == nullptr || sourceMesh->kind != 0)
        return;
    SRenderState& rs = RenderState();
    SRendererTable& table = RendererTable();
    const uint32_t savedSelector = rs.textureFrameSelector;
    rs.textureFrameSelector = uint32_t(t.frame);
    BindEffectTexture(*this, uint32_t(t.frame));
    // With scaleStart 1, scaleEnd 3 and p = 0.25 the scale is 1.5. The rotation rows alone are
    // scaled, so the object grows about its own origin.
    const float s = t.q * scaleStart + t.p * scaleEnd;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rs.modelTransform.m[r][c] *= s;
    const SColor4 colour = EffectColour(*this, owner, t.p, true);
    float fog = -1.0f; // each vertex takes its fog from the terrain
    if (additive != 0) {
        if (table.SetBlendAdditive != nullptr)
            table.SetBlendAdditive();
        fog = 255.0f;
    }
    if (table.SetTextureWrap != nullptr)
        table.SetTextureWrap(0);
    DepthWrite(0);
    // From here to the end there must be no early return, because the suppression flag, frame
    // selector, wrap mode, depth writing and blend mode are all put back below.
    rs.textureBindSuppressed = 1;
    // The cast rests on the test above that the mesh is of kind 0.
    CMeshPart& root = static_cast<CMesh*>(sourceMesh)->Root();
    if (table.TransformEffectVertices != nullptr && table.DrawMeshFaces != nullptr &&
        table.TransformEffectVertices(&root, &colour, fog) != 0)
        table.DrawMeshFaces(texture, &root.faces, 1);
    EndAdditive(*this);
    DepthWrite(1);
    if (table.SetTextureWrap != nullptr)
        table.SetTextureWrap(1);
    rs.textureBindSuppressed = 0;
    rs.textureFrameSelector = savedSelector;
}

namespace {

// Lays the picture flat in the model x-y plane, with no turn to the camera, and replaces its
// colour with the lit water colour so that the wake matches the water around it. The effect keeps
// its own alpha.
void DrawWakeParticle(CEffectMesh& effect, uint16_t lifetime, uint16_t remaining)
{
    SRenderState& rs = RenderState();
    rs.meshBrightness = 1.0f;
    BindEffectTexture(effect, rs.textureFrameSelector);
    const SEffectTiming t = ComputeEffectFrameFrom(effect, lifetime, remaining, true, 0);
    if (!t.shown)
        return;
    SColor4 colour = EffectColour(effect, nullptr, t.p, false);
    if (const CTerrainScene* terrain = EffectFrame().terrain) {
        const SColor4& water = const_cast<CTerrainScene*>(terrain)->Frame().litWaterColor;
        colour.red = water.red;
        colour.green = water.green;
        colour.blue = water.blue;
    }
    const float fog = EffectFog(effect, 0);
    const SMatrix44& m = rs.modelTransform;
    float r[4];
    RectAt(effect, t.p, r);
    SScreenPoint corner[4] = {ProjectModel(m, r[0], r[3], 0), ProjectModel(m, r[2], r[3], 0),
                              ProjectModel(m, r[0], r[1], 0), ProjectModel(m, r[2], r[1], 0)};
    const float bias = Cameras().current.depthScale * effect.depthOffset;
    for (SScreenPoint& c : corner)
        c.z -= bias;
    DepthWrite(0);
    DrawQuad(corner, colour, fog, t);
    DepthWrite(1);
    EndAdditive(effect);
}

} // namespace

// The particle's counters stand in for an owner: it is timed as if it had one, so a looping effect
// also respects its window, with loop phase 0. The caller must have placed modelTransform at the
// particle.
int32_t DrawEffectParticle(CEffectMesh& effect, uint16_t lifetime, uint16_t remaining)
{
    if (effect.effectKind == kEffectKilwater) {
        DrawWakeParticle(effect, lifetime, remaining);
        return 0;
    }
    FaceCamera();
    BindEffectTexture(effect, RenderState().textureFrameSelector);
    const SEffectTiming t = ComputeEffectFrameFrom(effect, lifetime, remaining, true, 0);
    if (!t.shown)
        return 0;
    const SColor4 colour = Tinted(effect, EffectColour(effect, nullptr, t.p, false));
    DrawFacingPicture(effect, t, colour, EffectFog(effect, 0));
    return 0;
}

// Unlike drawing, this needs an owner, whose position the lights come from. Children are lit from
// that same position, without the offsets DrawChildren applies.
void CEffectMesh::AddLights(const IEffectOwner* owner)
{
    if (owner == nullptr || !owner->IsEffectShown())
        return;
    CTerrainScene* terrain = EffectFrame().terrain;
    if (terrain != nullptr) {
        int32_t at[3];
        owner->GetEffectPosition(at);
        const auto lineTo = [&](float s) {
            int32_t target[3] = {0, 0, 0};
            owner->GetTargetPoint(target);
            terrain->PaintLightLine(at[0], at[1], target[0], target[1], s * lightColor[0], s * lightColor[1],
                                    s * lightColor[2]);
        };
        switch (effectKind) {
        case kEffectExplosion:
        case kEffectMappedExplosion:
        case kEffectFlatExplosion:
        case kEffectScaleableObject: {
            const float s = GetEffectLightStrength(*this, owner);
            // The strength is negative when the life counters are out of range, and nothing is
            // painted then. The light sits one tile (256) above the owner's height without its
            // layer bits: a raw z of 0x2080 gives 128 + 256 = 384.
            if (s >= 0)
                terrain->PaintPointLight(at[0], at[1], (at[2] & 0x1FFF) + 256, s * lightColor[0], s * lightColor[1],
                                         s * lightColor[2]);
            break;
        }
        case kEffectLaser:
        case kEffectLighting: {
            const float s = GetEffectLightStrength(*this, owner);
            if (s >= 0)
                lineTo(s);
            break;
        }
        // A laser wall is lit at full strength whatever its lightType says.
        case kEffectLaserWall:
            lineTo(1.0f);
            break;
        default:
            break;
        }
    }
    for (CEffectMesh* child : children)
        child->AddLights(owner);
}
