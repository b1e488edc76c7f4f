// The explosion, ground and beam kinds of effect meshes: the flat explosion in the owner's plane,
// the mapped explosion and the track laid onto the terrain through the decal slots, and the
// strips of lasers, electrical cannons and lightning. The ground kinds and the beams need an
// owner (its direction, target point or position): without one they draw nothing.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/containers/tables.h"
#include "render/camera/views.h"
#include "render/render_random.h"
#include "render/render_state.h"
#include "render/textures/texture.h"
#include "scene/mesh/effect_draw_local.h"

using namespace effectdraw;

namespace {

// The most points along one edge of a strip: the lightning's 31.
constexpr int kMaxStripPoints = 31;
// 30 segments need 31 points, exactly the size of the arrays in DrawStrip; raising this means
// raising kMaxStripPoints as well.
constexpr int kLightningSegments = 30;
// In tiles above the target, where the bolt begins.
constexpr float kLightningHeight = 12.0f;

void DepthWrite(int32_t on)
{
    if (RendererTable().SetDepthWrite != nullptr)
        RendererTable().SetDepthWrite(on);
}

// The map points of the four corners of the rectangle at phase p, laid in the model x-y plane as
// (top, left), (bottom, left), (top, right), (bottom, right), through modelTransform.
void GroundCorners(const float r[4], float out[4][2])
{
    const SMatrix44& m = RenderState().modelTransform;
    // The model x axis takes the top and bottom edges and the model y axis the left and right
    // ones. Height is left out because the decal takes its shape from the terrain.
    const float model[4][2] = {{r[1], r[0]}, {r[3], r[0]}, {r[1], r[2]}, {r[3], r[2]}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 2; ++c)
            out[i][c] = m.m[3][c] + model[i][0] * m.m[0][c] + model[i][1] * m.m[1][c];
}

// What the decal slots need to place a picture: the box of map tiles it may touch, the map point
// of its (top, left) corner and its direction as a byte angle.
struct SDecalPlace {
    int32_t x1, y1, x2, y2;
    float refX, refY;
    int32_t direction;
};

// Takes the box around all four corners, since any of them can be the outermost once the owner has
// turned.
SDecalPlace PlaceDecal(const CEffectMesh& effect, float p, const IEffectOwner& owner)
{
    float r[4];
    RectAt(effect, p, r);
    float corner[4][2];
    GroundCorners(r, corner);
    float lowX = corner[0][0], highX = lowX, lowY = corner[0][1], highY = lowY;
    for (const auto& c : corner) {
        lowX = std::min(lowX, c[0]);
        highX = std::max(highX, c[0]);
        lowY = std::min(lowY, c[1]);
        highY = std::max(highY, c[1]);
    }
    // The casts cut off the fraction, so the upper side gets 1 added to include the tile it
    // reaches into: a span from 3.2 to 5.6 becomes 3 to 6. The direction counts the other way from
    // the heading and is wrapped to a byte: heading 100 gives -36, which is 220.
    return SDecalPlace{int32_t(lowX),
                       int32_t(lowY),
                       int32_t(highX + 1),
                       int32_t(highY + 1),
                       corner[0][0],
                       corner[0][1],
                       (64 - owner.GetHeading()) & 0xFF};
}

// One strip: per point Li = Pi + offset_i + w and Ri = Pi + offset_i - w, two triangles a
// segment, each showing the whole atlas cell.
void DrawStrip(const SPoint* points, const SPoint* offsets, int count, const SPoint& w, const SColor4& colour,
               float fog, const SEffectTiming& t)
{
    SRendererTable& table = RendererTable();
    // One point makes no segment. The caller must keep count within kMaxStripPoints, as the arrays
    // below are fixed and not checked.
    if (table.DrawTriangleRGBAFog == nullptr || count < 2)
        return;
    SScreenPoint left[kMaxStripPoints], right[kMaxStripPoints];
    for (int i = 0; i < count; ++i) {
        const SPoint c{points[i].x + offsets[i].x, points[i].y + offsets[i].y, points[i].z + offsets[i].z};
        const float l[3] = {c.x + w.x, c.y + w.y, c.z + w.z};
        const float r[3] = {c.x - w.x, c.y - w.y, c.z - w.z};
        left[i] = Project(l);
        right[i] = Project(r);
    }
    // Depth writing is left off on return, so every caller has to switch it on again after its
    // strip.
    DepthWrite(0);
    // Neighbouring segments share their edge points, so a bent strip has no gaps. The texture runs
    // left to right across the strip and bottom to top along each segment.
    for (int i = 0; i + 1 < count; ++i) {
        table.DrawTriangleRGBAFog(&left[i], &colour, t.uLeft, t.vBottom, fog, &left[i + 1], &colour, t.uLeft, t.vTop,
                                  fog, &right[i], &colour, t.uRight, t.vBottom, fog);
        table.DrawTriangleRGBAFog(&right[i], &colour, t.uRight, t.vBottom, fog, &left[i + 1], &colour, t.uLeft, t.vTop,
                                  fog, &right[i + 1], &colour, t.uRight, t.vTop, fog);
    }
}

// The vector is level, so a strip keeps its width on the map whatever the slope of the beam. The
// byte direction wraps round by itself at 256.
SPoint SideVector(uint8_t direction, float halfWidth)
{
    return SPoint{CosTable[direction] * halfWidth, SinTable[direction] * halfWidth, 0.0f};
}

void TargetOf(const IEffectOwner& owner, int32_t out[3])
{
    // Cleared first, so the target is the map origin if the owner does not fill it in.
    out[0] = out[1] = out[2] = 0;
    owner.GetTargetPoint(out);
}

} // namespace

// The rectangle lies in the model x-y plane and turns with the owner, so there is no FaceCamera
// here. Of the kinds in these routines it is the one that also draws without an owner, using the
// default life counters.
void CEffectMesh::DrawFlatExplosion(const IEffectOwner* owner, int32_t fogOff)
{
    SRenderState& rs = RenderState();
    rs.meshBrightness = 1.0f;
    BindEffectTexture(*this, rs.textureFrameSelector);
    const SEffectTiming t = ComputeEffectFrame(*this, owner);
    if (!t.shown)
        return;
    const SColor4 colour = EffectColour(*this, owner, t.p, true);
    const float fog = EffectFog(*this, fogOff);
    float r[4];
    RectAt(*this, t.p, r);
    const SMatrix44& m = rs.modelTransform;
    // Here depthOffset lifts the picture along the third model axis, so it really moves in the
    // world; the pictures that face the camera use it as a depth bias.
    const float h = depthOffset;
    const SScreenPoint corner[4] = {ProjectModel(m, r[0], r[3], h), ProjectModel(m, r[2], r[3], h),
                                    ProjectModel(m, r[0], r[1], h), ProjectModel(m, r[2], r[1], h)};
    DepthWrite(0);
    DrawQuad(corner, colour, fog, t);
    DepthWrite(1);
    EndAdditive(*this);
}

void CEffectMesh::DrawMappedExplosion(const IEffectOwner* owner)
{
    RenderState().meshBrightness = 1.0f;
    // The decal turns with the owner's direction: without an owner there is nothing to lay.
    if (owner == nullptr)
        return;
    const SEffectTiming t = ComputeEffectFrame(*this, owner);
    // The frame is cast to an unsigned selector below, so a negative one has to stop here.
    if (!t.shown || t.frame < 0)
        return;
    // The frame is the texture's own frame selector: its frame layout picks the picture.
    BindEffectTexture(*this, uint32_t(t.frame));
    SRendererTable& table = RendererTable();
    // The decals ask for no fog value, and it is that request which switches blending for the
    // other kinds, so it is done by hand here.
    if (additive != 0 && table.SetBlendAdditive != nullptr)
        table.SetBlendAdditive();
    DepthWrite(0);
    const SDecalPlace d = PlaceDecal(*this, t.p, *owner);
    const SColor4 colour = EffectColour(*this, owner, t.p, true);
    if (table.DrawTerrainDecalColor != nullptr)
        table.DrawTerrainDecalColor(nullptr, 0, d.x1, d.y1, d.x2, d.y2, d.refX, d.refY, d.direction, startRect[3],
                                    -startRect[0], startRect[1], -startRect[2], &colour, additive == 0 ? 1 : 0);
    DepthWrite(1);
    EndAdditive(*this);
}

void CEffectMesh::DrawTrack(const IEffectOwner* owner)
{
    RenderState().meshBrightness = 1.0f;
    if (owner == nullptr)
        return;
    const SEffectTiming t = ComputeEffectFrame(*this, owner);
    if (!t.shown || t.frame < 0)
        return;
    BindEffectTexture(*this, uint32_t(t.frame));
    SRendererTable& table = RendererTable();
    if (additive != 0 && table.SetBlendAdditive != nullptr)
        table.SetBlendAdditive();
    DepthWrite(0);
    const SDecalPlace d = PlaceDecal(*this, t.p, *owner);
    // The track passes on just the alpha of its colour; the mapped explosion hands over the full
    // colour.
    const float alpha = EffectColour(*this, owner, t.p, true).alpha;
    if (table.DrawTerrainDecalPacked != nullptr)
        table.DrawTerrainDecalPacked(nullptr, 0, d.x1, d.y1, d.x2, d.y2, d.refX, d.refY, d.direction, startRect[3],
                                     -startRect[0], startRect[1], -startRect[2], alpha, additive == 0 ? 1 : 0);
    DepthWrite(1);
    EndAdditive(*this);
}

// One segment from the owner's position to its target, widened sideways by the owner's heading.
// The laser wall is drawn by the same routine.
void CEffectMesh::DrawLaser(const IEffectOwner* owner, int32_t fogOff)
{
    RenderState().meshBrightness = 1.0f;
    if (owner == nullptr)
        return;
    BindEffectTexture(*this, RenderState().textureFrameSelector);
    const SEffectTiming t = ComputeEffectFrame(*this, owner);
    if (!t.shown)
        return;
    int32_t from[3], to[3];
    owner->GetEffectPosition(from);
    TargetOf(*owner, to);
    const SColor4 colour = EffectColour(*this, owner, t.p, true);
    // One fog value serves the whole beam. It is read at the translation of modelTransform, and
    // asking for it also switches additive blending on.
    const float fog = EffectFog(*this, fogOff);
    const SPoint points[2] = {MapPoint(from), MapPoint(to)};
    const SPoint offsets[2] = {};
    DrawStrip(points, offsets, 2, SideVector(owner->GetHeading(), halfWidth), colour, fog, t);
    EndAdditive(*this);
    // Needed because DrawStrip leaves depth writing off.
    DepthWrite(1);
}

// Draws a jagged beam: evenly stepped points on the straight line, pushed aside by a random walk
// that is mirrored at the middle so that both ends stay fixed on the owner and the target.
void CEffectMesh::DrawElectricalCannon(const IEffectOwner* owner, int32_t fogOff)
{
    RenderState().meshBrightness = 1.0f;
    if (owner == nullptr)
        return;
    BindEffectTexture(*this, RenderState().textureFrameSelector);
    const SEffectTiming t = ComputeEffectFrame(*this, owner);
    if (!t.shown)
        return;
    int32_t from[3], to[3];
    owner->GetEffectPosition(from);
    TargetOf(*owner, to);
    // Half the number of segments, one for each quarter tile of distance along x plus y.
    // Differences of 512 and 256 give 8 + 4 = 12, so 24 segments and 25 points. The upper limit of
    // 15 gives 31 points, the most DrawStrip can hold; the lower one keeps short beams jagged.
    const int32_t n = std::clamp(std::abs(from[0] - to[0]) / 64 + std::abs(from[1] - to[1]) / 64, 5, 15);
    const int32_t segments = 2 * n;
    const float parts = float(segments + 1);
    // The same path all through one game tick.
    RenderRandom().Seed(uint32_t(from[0]) * uint32_t(from[1]) * EffectFrame().gameTick);
    const SPoint o = MapPoint(from), e = MapPoint(to);
    const SPoint d{e.x - o.x, e.y - o.y, e.z - o.z};
    SPoint points[kMaxStripPoints], offsets[kMaxStripPoints];
    points[0] = o;
    points[segments] = e;
    for (int32_t k = 1; k < segments; ++k)
        points[k] = SPoint{o.x + d.x * float(k) / parts, o.y + d.y * float(k) / parts, o.z + d.z * float(k) / parts};
    offsets[0] = SPoint{0, 0, 0};
    // Each step moves at right angles to the beam on the map, along (d.y, -d.x), and adds to the
    // one before, so the beam wanders without jumping. Low bits of 48 give r = 2 and a sidestep as
    // long as one d / parts; 16 gives none.
    for (int32_t k = 1; k <= n; ++k) {
        const float r = float((RenderRandom().Next() & 63) - 16) / 16.0f;
        offsets[k] = SPoint{offsets[k - 1].x + r * d.y * 0.5f / parts, offsets[k - 1].y - r * d.x * 0.5f / parts,
                            offsets[k - 1].z};
    }
    // Runs the walk backwards over the second half: with n = 12, point 13 repeats the offset of
    // point 11 and point 23 that of point 1, which brings the beam back to the line.
    for (int32_t k = n + 1; k < segments; ++k)
        offsets[k] = offsets[segments - k];
    offsets[segments] = SPoint{0, 0, 0};
    const SColor4 colour = EffectColour(*this, owner, t.p, true);
    const float fog = EffectFog(*this, fogOff);
    DrawStrip(points, offsets, segments + 1, SideVector(owner->GetHeading(), halfWidth), colour, fog, t);
    EndAdditive(*this);
    DepthWrite(1);
}

// Draws a bolt standing upright over the target, not a line from the owner. The owner's position
// still sets the transform and the fog, and the camera's yaw sets the side the strip widens to, so
// that it is seen broadside.
void CEffectMesh::DrawLightning(const IEffectOwner* owner, int32_t fogOff)
{
    SRenderState& rs = RenderState();
    rs.meshBrightness = 1.0f;
    // The bolt falls onto its owner's target: without an owner there is none.
    if (owner == nullptr)
        return;
    int32_t at[3];
    owner->GetEffectPosition(at);
    const SPoint origin = MapPoint(at);
    const uint8_t yaw = uint8_t(Cameras().current.alphaByte);
    // Subtracting from 256 and cutting to a byte negates the angle: a tilt of 10 becomes 246, and
    // 0 stays 0.
    const uint8_t tilt = uint8_t(256 - owner->GetTilt()), roll = owner->GetRoll();
    const float sy = SinTable[yaw], cy = CosTable[yaw], st = SinTable[tilt], ct = CosTable[tilt];
    const float sr = SinTable[roll], cr = CosTable[roll];
    // The children are drawn with this transform; the strip itself uses map points.
    const float rows[4][3] = {{ct * sy, -ct * cy, -st},
                              {cr * cy - sr * st * sy, cr * sy + sr * st * cy, -sr * ct},
                              {sr * cy + cr * st * sy, sr * sy - cr * st * cy, cr * ct},
                              {origin.x, origin.y, origin.z}};
    // The whole matrix is written, with the fourth column as 0, 0, 0, 1, so nothing of the former
    // transform remains and the owner's position becomes the translation.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            rs.modelTransform.m[r][c] = rows[r][c];
        rs.modelTransform.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
    rs.modelYaw = yaw;
    rs.modelTilt = 0;
    int32_t target[3];
    TargetOf(*owner, target);
    BindEffectTexture(*this, rs.textureFrameSelector);
    const SEffectTiming t = ComputeEffectFrame(*this, owner);
    if (!t.shown)
        return;
    // Seeded from the target and the tick, so the bolt keeps its shape through all views and
    // frames of one tick and changes with the next. The seed goes into the generator that
    // GetEffectLightStrength also draws from.
    RenderRandom().Seed(uint32_t(target[0]) * uint32_t(target[1]) * EffectFrame().gameTick);
    const SPoint e = MapPoint(target);
    SPoint points[kLightningSegments + 1], offsets[kLightningSegments + 1];
    // The points come down from 12 tiles above the target: point 0 is at the full height and point
    // 15 about 6.2 tiles up. The last point is set to the target itself, so the bolt ends there
    // exactly.
    for (int k = 0; k < kLightningSegments; ++k)
        points[k] = SPoint{e.x, e.y, e.z + kLightningHeight - kLightningHeight * float(k) / 31.0f};
    points[kLightningSegments] = e;
    const SPoint w = SideVector(yaw, halfWidth);
    offsets[0] = SPoint{0, 0, 0};
    // The walk runs along the strip's own side vector, so the jags lie in the plane of the strip
    // and grow with halfWidth: low bits of 48 shift a point by two half widths from the one
    // before.
    for (int k = 1; k <= 15; ++k) {
        const float r = float((RenderRandom().Next() & 63) - 16) / 16.0f;
        offsets[k] = SPoint{offsets[k - 1].x + r * w.x, offsets[k - 1].y + r * w.y, offsets[k - 1].z + r * w.z};
    }
    // The second half mirrors the first about point 15: point 16 takes the offset of 14 and point
    // 29 that of 1, so the bolt returns to the vertical line above the target.
    for (int k = 16; k < kLightningSegments; ++k)
        offsets[k] = offsets[kLightningSegments - k];
    offsets[kLightningSegments] = SPoint{0, 0, 0};
    const SColor4 colour = EffectColour(*this, owner, t.p, true);
    const float fog = EffectFogAt(*this, fogOff, origin.x, origin.y);
    DrawStrip(points, offsets, kLightningSegments + 1, w, colour, fog, t);
    EndAdditive(*this);
    DepthWrite(1);
}
