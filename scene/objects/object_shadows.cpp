// Object shadows. By the object's shadow kind: a sun-dependent shadow of the mesh or a tree-shadow
// sprite laid on the terrain as a decal, a decal displaced along the sun for objects above the
// ground (aircraft, ships), or a shadow polygon projected from the object to where its shadow
// falls. Decals go to the renderer's terrain batches; their batch numbers are kept in the decal
// list of the view and drawn together by the second pass.

#include <algorithm>
#include <cmath>

#include "core/containers/tables.h"
#include "objects/map_object.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/textures/texture.h"
#include "scene/day_cycle.h"
#include "scene/mesh/mesh.h"
#include "scene/objects/object_passes.h"
#include "scene/scene_renderer.h"
#include "scene/terrain/terrain_scene.h"

namespace {

constexpr float kEnlargement = 1.125f;
constexpr float kTreeShadowHalf = 0.24f;
constexpr float kShadowLift = 0.05f;
constexpr uint32_t kAircraftWithMounts = 0x4300101;
// The renderer names this texture while "Graph.StrangeShadow" shows the decals' placement.
constexpr char kStrangeShadowTexture[] = "!!!!!!!!!!!!!!!";

void Call(void (*slot)(int32_t), int32_t value)
{
    if (slot != nullptr)
        slot(value);
}

// A model point (z 0) through modelTransform, x and y only.
void Transform(float x, float y, float out[2])
{
    const SMatrix44& m = RenderState().modelTransform;
    out[0] = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
    out[1] = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
}

struct SBox {
    int32_t left, top, right, bottom;
};

// The tile box of transformed corners: left and top truncated, right and bottom one past.
SBox BoxOf(const float (*corners)[2], int count, float ox, float oy)
{
    float x0 = corners[0][0], x1 = x0, y0 = corners[0][1], y1 = y0;
    for (int i = 1; i < count; ++i) {
        x0 = std::min(x0, corners[i][0]);
        x1 = std::max(x1, corners[i][0]);
        y0 = std::min(y0, corners[i][1]);
        y1 = std::max(y1, corners[i][1]);
    }
    return SBox{int32_t(x0 + ox), int32_t(y0 + oy), int32_t(x1 + ox + 1.0f), int32_t(y1 + oy + 1.0f)};
}

int32_t DamageLevel(CMapObject& object)
{
    const int32_t full = object.GetMaxHitPoints();
    return full == 0 ? 0 : (full - object.GetHitPoints()) * 16 / (full + 1);
}

CMesh* PlainMesh(CMeshBase* mesh) { return mesh != nullptr && mesh->kind == 0 ? static_cast<CMesh*>(mesh) : nullptr; }

} // namespace

void CObjectPasses::AddDecal(int32_t batch)
{
    if (batch >= 0)
        m_decals.Add(batch);
}

void CObjectPasses::DrawShadowPassOne()
{
    ClearDecals();
    if (settings.meshShadow == 0)
        return;
    const SRendererTable& table = RendererTable();
    Call(table.SetTextureWrap, 0);
    SRenderState& rs = RenderState();
    for (const SDrawnObject& d : m_main) {
        CMapObject& object = *d.object;
        CMesh* mesh = PlainMesh(d.mesh);
        if (mesh == nullptr)
            continue;
        const uint8_t heading = object.GetDirection().heading;
        switch (object.GetShadowKind()) {
        case 1:
        case 9:
            if (object.GetPosition().Layer() != 1) {
                PlaceObject(object, false, 0.0f);
                DrawSunShadowDecal(heading, *mesh);
            }
            break;
        case 2:
        case 3:
        case 4:
        case 5: {
            const SMapPosition& p = object.GetPosition();
            BuildObjectMatrix(rs.modelTransform, 0, 0, 0, float(p.x) / 256.0f, float(p.y) / 256.0f,
                              float(p.Height()) / 256.0f);
            DrawTreeShadowDecal(uint32_t(object.GetShadowKind() - 2) + uint32_t(DamageLevel(object)) * 0x1000000u);
            break;
        }
        case 7:
        case 13:
            PlaceObject(object, false, -kFlyingHeight);
            DrawProjectedShadow(2, kFlyingHeight, heading, *mesh);
            break;
        case 12:
            PlaceObject(object, false, 0.0f);
            DrawProjectedShadow(2, settings.shadowShip * 256.0f, heading, *mesh);
            break;
        default:
            break;
        }
        // What an aircraft carries in its slot 0 casts its own shadow.
        if (IsKind(object.GetClassId(), kAircraftWithMounts))
            if (CGameObject* mount = object.GetMountedObject(0, 0))
                if (CMesh* mountMesh = PlainMesh(m_host.MeshOf(*mount, false))) {
                    PlaceObject(object, false, -kFlyingHeight);
                    DrawProjectedShadow(2, 0.0f, heading, *mountMesh);
                }
    }
    Call(table.SetTextureWrap, 1);
}

void CObjectPasses::DrawShadowPassTwo()
{
    if (settings.meshShadow == 0)
        return;
    const SRendererTable& table = RendererTable();
    Call(table.SetTextureWrap, 0);
    if (table.DrawTerrainBatches != nullptr)
        for (int32_t batch : m_decals)
            table.DrawTerrainBatches(batch);
    for (const SDrawnObject& d : m_main) {
        CMapObject& object = *d.object;
        const int32_t kind = object.GetShadowKind();
        if (kind != 6 && kind != 11)
            continue;
        CMesh* mesh = PlainMesh(d.mesh);
        if (mesh == nullptr)
            continue;
        const SMapPosition& p = object.GetPosition();
        float lift = 0.0f;
        if (kind == 11 && p.Layer() == 0) {
            const int32_t tileClass = m_host.TileClass(p.TileX(), p.TileY());
            if (tileClass >= 8 && tileClass <= 10)
                lift = kFloatingHeight;
        }
        PlaceObject(object, false, lift);
        DrawProjectedShadow(1, 0.0f, object.GetDirection().heading, *mesh);
    }
    Call(table.SetTextureWrap, 1);
}

void CObjectPasses::DrawProjectedShadow(int32_t mode, float height, uint8_t heading, CMesh& mesh)
{
    if (settings.objectShadows == 0)
        return;
    const SRendererTable& table = RendererTable();
    SRenderState& rs = RenderState();
    // The texture coordinates stay 1/64 inside the image; kept as fractions, since on a renderer
    // whose coordinate scale is 1 whole numbers would all be 0.
    const float lo = rs.texCoordScale / 64.0f, hi = rs.texCoordScale * 63.0f / 64.0f;
    if (mesh.planShadowTexture == nullptr)
        mesh.BuildPlanShadow();
    CTexture* image = mesh.planShadowTexture;
    if (image == nullptr)
        return;
    image->AddRef();
    const SDayLight& day = DayCycle().current;
    const float e0 = mesh.extents[0] / 256.0f, e1 = mesh.extents[1] / 256.0f;
    const float e2 = mesh.extents[2] / 256.0f, e3 = mesh.extents[3] / 256.0f;

    if (mode == 2 || mode == 3) {
        image->Bind(0, kFullDetail);
        Call(table.SetDepthWrite, 0);
        const float h = height / 256.0f;
        const uint8_t e = uint8_t(day.sunDirection + 64);
        const float ox = -CosTable[e] * day.shadowStretch * h, oy = SinTable[e] * day.shadowStretch * h;
        float corners[4][2];
        Transform(-e3, -e0, corners[0]);
        Transform(e2, -e0, corners[1]);
        Transform(-e3, e1, corners[2]);
        Transform(e2, e1, corners[3]);
        const SBox box = BoxOf(corners, 4, ox, oy);
        const float k = kEnlargement / 256.0f;
        const SColor4 colour{0, 0, 0, rs.colorScale};
        if (table.DrawTerrainDecalColor != nullptr)
            AddDecal(table.DrawTerrainDecalColor(image, 0, box.left, box.top, box.right, box.bottom, corners[0][0] + ox,
                                                 corners[0][1] + oy, (64 - heading) & 0xFF, mesh.extents[2] * k,
                                                 mesh.extents[0] * k, -mesh.extents[3] * k, -mesh.extents[1] * k,
                                                 &colour, 1));
        Call(table.SetDepthWrite, 1);
        image->Release();
        return;
    }

    const float h = (float(uint16_t(mesh.boxHeights[0])) + height) / 256.0f;
    const SMatrix44& m = rs.modelTransform;
    // The fog of the vertex under the object, none outside the window.
    const STerrainFrame& frame = m_terrain.Frame();
    const int32_t tx = int32_t(m.m[3][0]), ty = int32_t(m.m[3][1]);
    const STerrainWindow& w = frame.window;
    float fog = 255.0f;
    if (tx >= w.X0 && tx <= w.X1 && ty >= w.Y0 && ty <= w.Y1 && w.Index(tx, ty) < frame.state.GetCount())
        fog = frame.state[w.Index(tx, ty)].fog;
    image->Bind(0, kFullDetail);
    Call(table.SetDepthWrite, 0);
    const uint8_t e = uint8_t(heading + day.sunDirection);
    const float ox = -CosTable[e] * day.shadowStretch * h, oy = SinTable[e] * day.shadowStretch * h;
    const float k = kEnlargement;
    // Corners 0..3: (x max, y max), (x min, y max), (x max, y min), (x min, y min); shifted then
    // unshifted.
    const float xs[2] = {e2 * k, -e3 * k}, ys[2] = {e0 * k, -e1 * k};
    SScreenPoint points[8];
    float us[8], vs[8];
    for (int i = 0; i < 8; ++i) {
        const bool shifted = i < 4;
        const int corner = i & 3;
        const float x = xs[corner & 1] + (shifted ? ox * k : 0.0f), y = ys[corner >> 1] + (shifted ? oy * k : 0.0f);
        float p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = x * m.m[0][c] + y * m.m[1][c] + kShadowLift * m.m[2][c] + m.m[3][c];
        const SScenePoint s = m_terrain.ProjectPoint(p[0], p[1], p[2]);
        points[i] = SScreenPoint{s.x, s.y, s.depth};
        us[i] = (corner & 1) != 0 ? hi : lo;
        vs[i] = (corner >> 1) == 0 ? hi : lo;
    }
    // S1..S4 are points 0..3, U1..U4 points 4..7; four triangles chosen by the offset's signs
    // cover the area swept from the object to its shadow.
    static constexpr int kTriangles[4][4][3] = {
        {{0, 2, 1}, {5, 6, 7}, {5, 1, 2}, {5, 2, 6}}, // ox > 0, oy > 0
        {{5, 4, 7}, {3, 0, 2}, {7, 4, 3}, {3, 4, 0}}, // ox > 0, oy <= 0
        {{3, 1, 0}, {7, 4, 6}, {3, 0, 4}, {3, 4, 7}}, // ox <= 0, oy > 0
        {{5, 4, 6}, {1, 2, 3}, {1, 5, 6}, {1, 6, 2}}, // ox <= 0, oy <= 0
    };
    const int row = (ox > 0.0f ? 0 : 2) + (oy > 0.0f ? 0 : 1);
    const SColor3 colour{rs.colorScale, rs.colorScale, rs.colorScale};
    if (table.DrawTriangleFog != nullptr)
        for (const auto& t : kTriangles[row])
            table.DrawTriangleFog(&points[t[0]], &colour, us[t[0]], vs[t[0]], fog, &points[t[1]], &colour, us[t[1]],
                                  vs[t[1]], fog, &points[t[2]], &colour, us[t[2]], vs[t[2]], fog);
    Call(table.SetDepthWrite, 1);
    image->Release();
}

void CObjectPasses::DrawSunShadowDecal(uint8_t heading, CMesh& mesh)
{
    // Only objects standing square to the grid have a sun shadow.
    if ((heading & 63) != 0)
        return;
    const SDayLight& day = DayCycle().current;
    float a, b, c, d;
    CTexture* texture = mesh.GetShadow(heading / 64, day.dayPhase, day.sun, &a, &b, &c, &d);
    if (texture == nullptr)
        return;
    const SRendererTable& table = RendererTable();
    if (settings.strangeShadow != 0) {
        if (CTexture* strange = GetTexture(kStrangeShadowTexture, true)) {
            strange->Bind(0, kFullDetail);
            strange->Release();
        }
    } else {
        texture->Bind(0, kFullDetail);
    }
    Call(table.SetDepthWrite, 0);
    a *= kEnlargement;
    b *= kEnlargement;
    c *= kEnlargement;
    d *= kEnlargement;
    float corners[4][2];
    Transform(b, d, corners[0]);
    Transform(a, d, corners[1]);
    Transform(b, c, corners[2]);
    Transform(a, c, corners[3]);
    const SBox box = BoxOf(corners, 4, 0.0f, 0.0f);
    const bool straight = heading == 0 || heading == 128;
    if (table.DrawTerrainDecal != nullptr)
        AddDecal(table.DrawTerrainDecal(texture, 0, box.left, box.top, box.right, box.bottom, corners[2][0],
                                        corners[2][1], (192 - heading) & 0xFF, straight ? c : b, straight ? b : c,
                                        straight ? d : a, straight ? a : d));
    Call(table.SetDepthWrite, 1);
    texture->Release();
}

void CObjectPasses::DrawTreeShadowDecal(uint32_t frame)
{
    CTexture* atlas = SceneResources().treeShadows;
    if (atlas == nullptr)
        return;
    const SRendererTable& table = RendererTable();
    atlas->Bind(frame, kFullDetail);
    Call(table.SetDepthWrite, 0);
    const float s = kTreeShadowHalf;
    float corners[4][2];
    Transform(-s, -s, corners[0]);
    Transform(s, -s, corners[1]);
    Transform(-s, s, corners[2]);
    Transform(s, s, corners[3]);
    const SBox box = BoxOf(corners, 4, 0.0f, 0.0f);
    // The decal keeps the image it was asked for: the batch binds it when it draws.
    if (table.DrawTerrainDecalPacked != nullptr)
        AddDecal(table.DrawTerrainDecalPacked(atlas, frame, box.left, box.top, box.right, box.bottom, corners[2][0],
                                              corners[2][1], 0, -s, -s, s, s, 255.0f, 1));
    Call(table.SetDepthWrite, 1);
}
