// Selection marks: after the world passes of a view, the objects of the main list that are
// selected, hovered, lately damaged or repaired, or shown to other players at all times get
// bracket corners and a small block of status pieces drawn as screen rectangles from the
// selection atlas.
//
// The layout works in the projection's own vertical direction: the signed unit ys x flip is
// negative for both screen conventions, so "top" (T) is the box edge at the larger pixel row
// and the status bars stack away from it past B. On screen the bars therefore stand above the
// object, the ammunition pips hang under the bars, the experience icon and the group number sit
// along the lower edge.

#include <algorithm>
#include <cmath>

#include "objects/map_object.h"
#include "players/world/building_services.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/textures/texture.h"
#include "render/camera/views.h"
#include "scene/mesh/mesh.h"
#include "scene/objects/object_passes.h"
#include "scene/scene_renderer.h"
#include "scene/terrain/terrain_scene.h"
#include "players/player.h"
#include "players/world/world_player.h"

namespace {

namespace DisplayFlag {
constexpr int32_t SelectedBrackets = 0x100, SelectedBars = 0x200;
constexpr int32_t DamagedBrackets = 0x400, DamagedBars = 0x800;
constexpr int32_t AlwaysBrackets = 0x1000, AlwaysBars = 0x2000;
} // namespace DisplayFlag

constexpr int kAnchorSlot = 49;
constexpr int kMarkerSlot = 45;
constexpr int32_t kUnitMarkSize = 0x1000100; // one tile wide and high, in 1/256
constexpr int32_t kLinkedBuildingKind = 15;
constexpr float kDepth = 0.001f;
constexpr uint32_t kOpaque = 0xFFFFFFFFu, kHalf = 0x80FFFFFFu;
constexpr int kMaxPips = 4;

// Texture coordinate ranges of the atlas pieces.
struct SRegion {
    float u0, u1, v0, v1;
};
constexpr SRegion kPipFilled{0.796875f, 0.890625f, 0.15625f, 0.390625f};
constexpr SRegion kPipEmpty{0.890625f, 0.984375f, 0.15625f, 0.390625f};
constexpr SRegion kGaugeBack{0.65625f, 0.75f, 0.265625f, 0.3125f};
constexpr SRegion kGaugeFill{0.65625f, 0.75f, 0.1875f, 0.234375f};
constexpr SRegion kBarBack{0.015625f, 0.625f, 0.34375f, 0.390625f};
constexpr float kHitPointFillV[2] = {0.1875f, 0.234375f};
constexpr float kShieldFillV[2] = {0.265625f, 0.3125f};
constexpr float kBracketV = 0.4453125f;
constexpr float kDigitV1 = 0.16129032f;

template <class Slot, class... Args>
void Call(Slot* slot, Args... args)
{
    if (slot != nullptr)
        slot(args...);
}

float RoundAwayFromZero(float v) { return v < 0.0f ? std::floor(v) : std::ceil(v); }

// An object owned outside the controlled player and its allies, or not owned at all.
bool IsForeign(CMapObject& object, uint16_t friendly)
{
    const CWorldPlayer* owner = object.GetOwner();
    return owner == nullptr || (owner->playerBit & friendly) == 0;
}

// One mark's screen box and units (see the header comment for the directions).
struct SMarkBox {
    float L, R, T, B, W, H;
    float t; // strip thickness
    float c; // bar height
    float cw, ch;
    float s, sv; // icon unit across and along the vertical direction
};

// One edge pair of a piece cut to [lo, hi], its texture range cut with it. The edges may come in
// either order (the pieces grow away from the box edges in both directions). False when the piece
// lies wholly outside.
bool ClipSpan(float& a0, float& a1, float& t0, float& t1, float lo, float hi)
{
    if (std::max(std::min(a0, a1), lo) > std::min(std::max(a0, a1), hi))
        return false;
    const float c0 = std::clamp(a0, lo, hi), c1 = std::clamp(a1, lo, hi);
    if (a1 != a0) {
        const float du = (t1 - t0) / (a1 - a0);
        const float n0 = t0 + (c0 - a0) * du, n1 = t0 + (c1 - a0) * du;
        t0 = n0;
        t1 = n1;
    }
    a0 = c0;
    a1 = c1;
    return true;
}

// Draws the pieces of one mark, each cut to the view's rectangle so that a mark near an edge does
// not spill over what lies next to the view (the bar, the mini-map, another view).
class CMarkPainter {
public:
    CMarkPainter(const SMarkBox& box, uint32_t colour, const SViewRecord& view)
        : m_box(box), m_colour(colour), m_view(view)
    {
    }
    void Rect(float x0, float x1, float y0, float y1, const SRegion& r) const
    {
        float u0 = r.u0, u1 = r.u1, v0 = r.v0, v1 = r.v1;
        if (!ClipSpan(x0, x1, u0, u1, float(m_view.left), float(m_view.right)) ||
            !ClipSpan(y0, y1, v0, v1, float(m_view.top), float(m_view.bottom)))
            return;
        Call(RendererTable().DrawScreenRect, x0, x1, y0, y1, u0, u1, v0, v1, m_colour, kDepth);
    }
    // A bar background over the box width, then its fill to value / maximum.
    void Bar(float y, const SRegion& back, const SRegion& fill, int value, int maximum) const
    {
        const SMarkBox& b = m_box;
        Rect(b.L, b.L + b.W, y, y + b.c, back);
        Rect(b.L, b.L + float(value) / float(maximum) * b.W, y, y + b.c, fill);
    }

private:
    const SMarkBox& m_box;
    uint32_t m_colour;
    const SViewRecord& m_view;
};

SRegion BarFill(int value, int maximum, const float v[2])
{
    return SRegion{0.015625f, (float(value) / float(maximum) * 39.0f + 1.0f) / 64.0f, v[0], v[1]};
}

SRegion ExperienceIcon(int level)
{
    const int n = std::clamp(level, 1, 8) - 1;
    const float u = float(n % 4) * 0.25f, v = 0.5f + float(n / 4) * 0.25f;
    return SRegion{u, u + 0.25f, v, v + 0.25f};
}

SRegion Digit(int d)
{
    return SRegion{(6.0f * float(d) + 0.5f) / 64.0f, (6.0f * float(d) + 6.5f) / 64.0f, 0.0f, kDigitV1};
}

} // namespace

void CObjectPasses::DrawSelectionMarks(CGameObject* hovered)
{
    CGameObject* hover = m_host.HoverObject();
    const uint16_t friendly = m_host.FriendlyMask();
    const uint32_t now = uint32_t(m_host.WorldTick());
    const SObjectPassSettings& s = settings;
    // The marks lie over the view without a depth of their own: what the interface draws later
    // at its own depth (the mini-map, windows over the view) covers them.
    Call(RendererTable().SetBlendAlpha);
    Call(RendererTable().SetDepthWrite, 0);
    for (const SDrawnObject& d : m_main) {
        CMapObject& object = *d.object;
        const int32_t flags = object.GetDisplayFlags();
        const int32_t foreign = IsForeign(object, friendly) ? 1 : 0;
        const int32_t selectedPair = flags & (DisplayFlag::SelectedBrackets | DisplayFlag::SelectedBars);
        if (object.IsSelected() != 0 && selectedPair != 0) {
            DrawObjectMark(object, 1, foreign, 1, flags & DisplayFlag::SelectedBrackets,
                           flags & DisplayFlag::SelectedBars);
            continue;
        }
        const bool isHovered = (hovered != nullptr && hovered == &object) || (hover != nullptr && hover == &object);
        if (isHovered && s.dynamicSelection != 0 && selectedPair != 0) {
            DrawObjectMark(object, 0, foreign, 1, flags & DisplayFlag::SelectedBrackets,
                           flags & DisplayFlag::SelectedBars);
            continue;
        }
        // A tick of 0 is the value of an object that was never hit or repaired.
        const uint32_t hit = object.GetLastHitTick(), repaired = object.GetLastRepairTick();
        const bool damaged = s.selectionShowDamaged != 0 && hit != 0 && hit + uint32_t(s.damagedSelectionTicks) > now;
        const bool repairedLately = foreign == 0 && s.selectionShowRepair != 0 && repaired != 0 &&
                                    repaired + uint32_t(s.repairSelectionTicks) > now;
        if ((flags & (DisplayFlag::DamagedBrackets | DisplayFlag::DamagedBars)) != 0 && (damaged || repairedLately)) {
            DrawObjectMark(object, 0, foreign, 1, flags & DisplayFlag::DamagedBrackets,
                           flags & DisplayFlag::DamagedBars);
            continue;
        }
        if ((flags & (DisplayFlag::AlwaysBrackets | DisplayFlag::AlwaysBars)) != 0)
            DrawObjectMark(object, 1, foreign, 0, flags & DisplayFlag::AlwaysBrackets, flags & DisplayFlag::AlwaysBars);
    }
    Call(RendererTable().SetDepthWrite, 1);
    Call(RendererTable().SetBlendOff);
}

int32_t CObjectPasses::DrawObjectMark(CMapObject& object, int32_t opaque, int32_t foreign, int32_t shown,
                                      int32_t brackets, int32_t bars)
{
    if (shown == 0 && foreign == 0)
        return 0;
    // A linked building that is not its type's first template is marked through the unit it
    // holds, and not at all while that unit is selected (it has its own mark then).
    CMapObject* target = &object;
    if (IsKind(object.GetClassId(), ClassId::Building) && (object.GetTemplateRef() & 0xFFFF) != 0) {
        CPlayerBuildingServices& buildings = PlayerBuildingServices::Get();
        if (buildings.GetBuildingKind(&object) == kLinkedBuildingKind)
            if (CGameObject* linked = buildings.GetHeldUnit(&object))
                if (IsKind(linked->GetClassId(), ClassId::MapObject)) {
                    CMapObject& held = static_cast<CMapObject&>(*linked);
                    if (held.IsSelected() != 0)
                        return 0;
                    target = &held;
                }
    }
    CMapObject& o = *target;
    const SRenderState& rs = RenderState();

    // Anchor: the mark point of the mesh with its size, else the marker point, else the origin.
    int32_t size = kUnitMarkSize;
    float model[3] = {0.0f, 0.0f, 0.0f};
    if (const CMeshBase* mesh = m_host.MeshOf(o, false)) {
        const SMeshSlot& anchor = mesh->slots[kAnchorSlot];
        const SMeshSlot& marker = mesh->slots[kMarkerSlot];
        const SMeshSlot* slot = anchor.position[0] != kMissingSlot   ? &anchor
                                : marker.position[0] != kMissingSlot ? &marker
                                                                     : nullptr;
        if (slot == &anchor)
            size = anchor.packedValue;
        if (slot != nullptr) {
            model[0] = float(slot->position[0]) / 256.0f;
            model[1] = float(-slot->position[1]) / 256.0f;
            model[2] = float(slot->position[2]) / 256.0f;
        }
    }
    SMatrix44& m = RenderState().modelTransform;
    const SMatrix44 saved = m;
    PlaceObject(o, true, 0.0f);
    float world[3];
    for (int c = 0; c < 3; ++c)
        world[c] = model[0] * m.m[0][c] + model[1] * m.m[1][c] + model[2] * m.m[2][c] + m.m[3][c];
    m = saved;
    const SScenePoint p = m_terrain.ProjectPoint(world[0], world[1], world[2]);
    float ex, ey, ez;
    m_cameras.GetEyePosition(&ex, &ey, &ez);
    const SMapPosition& at = o.GetPosition();
    float a[3] = {std::fabs(float(at.x) / 256.0f - ex), std::fabs(float(at.y) / 256.0f - ey),
                  std::fabs(float(at.Height()) / 256.0f - ez)};
    std::sort(a, a + 3);
    const float distance = a[2] + a[1] / 2.0f + a[0] / 4.0f;
    // Nothing to mark behind the eye or on it.
    if (!(p.depth > 0.0f) || !(distance > 0.0f))
        return 0;

    const float xs = rs.projectionScaleX, ys = rs.projectionScaleY;
    const float flip = ys > 0.0f ? -1.0f : 1.0f;
    const float sx = p.x, sy = ys > 0.0f ? rs.screenHeightF - p.y : p.y;
    const float f = 14.0f / distance;
    const float down = ys * flip < 0.0f ? -1.0f : 1.0f; // the sign of ys x flip
    const float width = float(size & 0xFFFF) / 256.0f, height = float((uint32_t(size) >> 16) & 0xFFFF) / 256.0f;
    const float hw = width * xs * f * 0.1f;
    const float hh = down * height * std::fabs(xs) * f * 0.1f;
    SMarkBox b;
    b.s = xs * f * 0.04f;
    b.sv = down * std::fabs(xs) * f * 0.04f;
    b.t = RoundAwayFromZero(ys * flip * 0.0025f);
    b.L = std::ceil(sx - hw);
    b.R = std::floor(sx + hw);
    b.T = std::ceil(sy - hh);
    b.B = std::floor(sy + hh);
    b.W = std::ceil(b.R - b.L);
    b.H = std::ceil(b.B - b.T);
    b.cw = std::ceil(b.W / 4.0f);
    b.ch = std::ceil(b.H / 4.0f);
    b.c = RoundAwayFromZero(b.ch / 4.0f);

    const uint32_t colour = opaque != 0 ? kOpaque : kHalf;
    if (CTexture* atlas = SceneResources().selection)
        atlas->Bind(0, kFullDetail);
    Call(RendererTable().SetTextureFilter, 1, 0);
    const CMarkPainter paint(b, colour, m_cameras.currentView);
    const SMarkBox& k = b;

    if (brackets != 0) {
        const float u = (float(o.GetSideColourIndex()) + 0.5f) / 64.0f;
        const SRegion side{u, u, kBracketV, kBracketV};
        const float right = k.L + k.W;
        paint.Rect(k.L, k.L + k.cw, k.T, k.T + k.t, side);
        paint.Rect(k.L, k.L + k.t, k.T, k.T + k.ch, side);
        paint.Rect(k.L, k.L + k.cw, k.T + k.H, k.T + k.H - k.t, side);
        paint.Rect(k.L, k.L + k.t, k.T + k.H, k.T + k.H - k.ch, side);
        paint.Rect(right, right - k.cw, k.T, k.T + k.t, side);
        paint.Rect(right, right - k.t, k.T, k.T + k.ch, side);
        paint.Rect(right, right - k.cw, k.T + k.H, k.T + k.H - k.t, side);
        paint.Rect(right, right - k.t, k.T + k.H, k.T + k.H - k.ch, side);
    }
    if (bars == 0)
        return 1;

    const int ammoMax = o.CountMaxAmmunition();
    if (settings.selectionShowAmmo != 0 && foreign == 0 && ammoMax > 0) {
        const int n = std::min(ammoMax, kMaxPips);
        const int filled = (n * int(o.CountAmmunition()) + ammoMax - 1) / ammoMax;
        const float pip = k.s / 3.0f;
        for (int i = 0; i < n; ++i)
            paint.Rect(k.L + float(i) * pip, k.L + float(i + 1) * pip, k.B, k.B - k.sv,
                       i < filled ? kPipFilled : kPipEmpty);
    }
    if (settings.selectionShowExperience != 0 && foreign == 0 && o.GetMaxExperienceLevel() > 0) {
        const int level = o.GetExperienceLevel();
        if (level >= 1)
            paint.Rect(k.L, k.L + k.s, k.T + k.sv, k.T, ExperienceIcon(level));
    }
    if (IsKind(o.GetClassId(), ClassId::Active)) {
        int g = m_host.GroupByte(o);
        if (g >= 0) {
            const float dw = std::trunc(k.s * 0.6f), q = k.s * 0.25f;
            float right = k.R - q;
            do {
                paint.Rect(right - dw, right, k.T + 1.25f * k.sv, k.T + 0.25f * k.sv, Digit(g % 10));
                right -= dw;
                g /= 10;
            } while (g > 0);
        }
    }
    float y = k.B + k.t + k.c;
    const float step = k.c + k.t;
    const int gaugeMax = o.GetGaugeMaximum();
    if (settings.selectionShowAmmo != 0 && foreign == 0 && gaugeMax > 0) {
        paint.Bar(y, kGaugeBack, kGaugeFill, o.GetGaugeValue(), gaugeMax);
        y += step;
    }
    const int hpMax = o.GetMaxHitPoints();
    if (settings.selectionShowHP != 0 && hpMax > 0) {
        paint.Bar(y, kBarBack, BarFill(o.GetHitPoints(), hpMax, kHitPointFillV), o.GetHitPoints(), hpMax);
        y += step;
    }
    const int shieldMax = o.GetMaxShieldPoints();
    if (settings.selectionShowShield != 0 && shieldMax > 0)
        paint.Bar(y, kBarBack, BarFill(o.GetShieldPoints(), shieldMax, kShieldFillV), o.GetShieldPoints(), shieldMax);
    return 1;
}
