// The lights and shadows of a mesh. The object a mesh is drawn for switches the mesh's four spot
// and four omni lights on one by one; switched-on lights brighten the ground under the object and,
// after the objects are drawn, show a flare (a viewer-facing square) and, for spot lights, a cone.
// Shadows are 32 x 32 one-bit masks of the mesh's base parts projected along the sun (or seen from
// above), kept as small alpha textures that the object passes lay on the ground.

#include <algorithm>
#include <cmath>

#include "core/containers/tables.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"
#include "render/camera/views.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_cache.h"
#include "scene/mesh/mesh_walk.h"
#include "scene/terrain/terrain_scene.h"

namespace {

constexpr int kSpotSlot = 12; // spot light k (0-based) has slot 12 + k, omni light k slot 16 + k
constexpr int kOmniSlot = 16;
constexpr float kFlareHalf = 1.0f / 16.0f;
constexpr int kShadowSize = 32;
// The shadow's extents map onto mask cells 2..30; texture pixels 2..29 show it.
constexpr float kShadowSpan = 28.0f;
constexpr int kShadowFirst = 2;
constexpr int kShadowLastPixel = 29;

bool SlotPresent(const CMesh& mesh, int slot) { return mesh.slots[slot].position[0] != kMissingSlot; }

// A model point (x, y) in tiles turned by a direction byte, in 1/256 tile, as slots are turned.
void TurnedOffset(float x, float y, uint8_t direction, int32_t* outX, int32_t* outY)
{
    const float c = CosTable[direction], s = SinTable[direction];
    *outX = int32_t(256.0f * y * c) + int32_t(256.0f * x * s);
    *outY = int32_t(256.0f * y * s) - int32_t(256.0f * x * c);
}

SColor3 Colour(const float c[3]) { return SColor3{c[0], c[1], c[2]}; }

// A point of modelTransform's space on the screen: the camera's view matrix, focal scale and
// screen centre, as the mesh transform slots project.
SScreenPoint Project(const float p[3])
{
    const CCameraSystem& cameras = Cameras();
    const float(&m)[4][4] = cameras.viewMatrix;
    const float d = m[0][2] * p[0] + m[1][2] * p[1] + m[2][2] * p[2] + m[3][2];
    const float s = d != 0.0f ? cameras.focalScale / d : 0.0f;
    return SScreenPoint{(m[0][0] * p[0] + m[1][0] * p[1] + m[2][0] * p[2] + m[3][0]) * s + cameras.currentView.centreX,
                        (m[0][1] * p[0] + m[1][1] * p[1] + m[2][1] * p[2] + m[3][1]) * s + cameras.currentView.centreY,
                        d};
}

SScreenPoint ProjectModel(const SMatrix44& t, float x, float y, float z)
{
    float p[3];
    for (int c = 0; c < 3; ++c)
        p[c] = x * t.m[0][c] + y * t.m[1][c] + z * t.m[2][c] + t.m[3][c];
    return Project(p);
}

void Bind(CTexture* texture)
{
    if (texture != nullptr)
        texture->Bind(0, kFullDetail);
}

// Raises modelTransform along its own z axis by the root part's translation key of animation 1.
void RaiseByRootKey(const CMesh& mesh)
{
    const SMeshKeyVector* key = MeshKeyAt<SMeshKeyVector>(mesh.Root().translationKeys, mesh.currentFrames[1]);
    if (key == nullptr)
        return;
    SMatrix44& m = RenderState().modelTransform;
    for (int c = 0; c < 4; ++c)
        m.m[3][c] += key->value[2] * m.m[2][c];
}

// A square of 1/8 tile facing the viewer at a model point, moved towards the eye, drawn twice:
// the light texture in the light's colour, then the white core.
void DrawFlare(const float at[3], const float colour[3])
{
    SRenderState& rs = RenderState();
    SRendererTable& table = RendererTable();
    if (table.DrawTriangle == nullptr || rs.modelTransformDepth >= kModelTransformStackDepth)
        return;
    rs.meshBrightness = 1.0f;
    rs.modelTransformStack[rs.modelTransformDepth++] = rs.modelTransform;
    SMatrix44& m = rs.modelTransform;
    for (int c = 0; c < 3; ++c)
        m.m[3][c] += at[0] * m.m[0][c] + at[1] * m.m[1][c] + at[2] * m.m[2][c];
    FaceViewerMatrix(m);
    const float toEye = Cameras().current.depthScale * MeshSettings().lightDistance;
    // Corners by the signs of their row 1 and row 2 offsets: (-,-), (+,-), (-,+), (+,+).
    SScreenPoint corner[4];
    for (int i = 0; i < 4; ++i) {
        const float a = (i & 1) != 0 ? kFlareHalf : -kFlareHalf, b = (i & 2) != 0 ? kFlareHalf : -kFlareHalf;
        float p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = m.m[3][c] + a * m.m[1][c] + b * m.m[2][c];
        corner[i] = Project(p);
        corner[i].z -= toEye;
    }
    rs.modelTransform = rs.modelTransformStack[--rs.modelTransformDepth];

    const float t = rs.texCoordScale, k = rs.colorScale;
    const float u[4] = {0, t, 0, t}, v[4] = {t, t, 0, 0};
    const float mul = MeshSettings().spotFlareMul * k;
    const SColor3 passes[2] = {{colour[0] * mul, colour[1] * mul, colour[2] * mul}, {k, k, k}};
    CTexture* textures[2] = {GetMeshLightTexture(kLightTexture), GetMeshLightTexture(kLight2Texture)};
    if (table.SetDepthWrite != nullptr)
        table.SetDepthWrite(0);
    for (int pass = 0; pass < 2; ++pass) {
        Bind(textures[pass]);
        const SColor3* c = &passes[pass];
        table.DrawTriangle(&corner[0], c, u[0], v[0], &corner[1], c, u[1], v[1], &corner[2], c, u[2], v[2]);
        table.DrawTriangle(&corner[2], c, u[2], v[2], &corner[1], c, u[1], v[1], &corner[3], c, u[3], v[3]);
    }
    if (table.SetDepthWrite != nullptr)
        table.SetDepthWrite(1);
}

// The light cone of a spot light: a triangle from the light to two far corners.
void DrawCone(const SMeshSpotLight& light, float length)
{
    SRenderState& rs = RenderState();
    SRendererTable& table = RendererTable();
    if (table.DrawTriangle == nullptr)
        return;
    const CCamera& camera = Cameras().current;
    const uint8_t d = uint8_t(light.direction);
    const float cd = CosTable[d], sd = SinTable[d];
    const float* p = light.position;
    float cx, cy, wx, wy, z;
    if (light.slope * light.slope < 1.0f) {
        cx = length * cd;
        cy = -length * sd;
        wx = light.halfConeTangent * length * sd;
        wy = light.halfConeTangent * length * cd;
        z = p[2] + length * light.slope;
    } else {
        const uint8_t u = uint8_t(rs.modelYaw - d - camera.alphaByte);
        cx = -length / light.slope * cd;
        cy = length / light.slope * sd;
        wx = light.halfConeTangent * length * CosTable[u];
        wy = -light.halfConeTangent * length * SinTable[u];
        z = p[2] - length;
    }
    const SMatrix44& m = rs.modelTransform;
    const SScreenPoint tip = ProjectModel(m, p[0], p[1], p[2]);
    const SScreenPoint left = ProjectModel(m, p[0] + cx + wx, p[1] + cy + wy, z);
    const SScreenPoint right = ProjectModel(m, p[0] + cx - wx, p[1] + cy - wy, z);

    const float t = rs.texCoordScale, k = rs.colorScale;
    SColor3 colour{k, k, k};
    if (rs.additiveBlendAvailable != 0) {
        const float mul = MeshSettings().spotMul * k;
        colour = SColor3{light.color[0] * mul, light.color[1] * mul, light.color[2] * mul};
        Bind(GetMeshLightTexture(kHeadLightTexture));
    } else {
        Bind(GetMeshLightTexture(kHeadLightAlphaTexture));
    }
    if (table.SetBlendAdditive != nullptr)
        table.SetBlendAdditive();
    if (table.SetDepthWrite != nullptr)
        table.SetDepthWrite(0);
    if (table.SetTextureWrap != nullptr)
        table.SetTextureWrap(0);
    table.DrawTriangle(&tip, &colour, t, 0, &left, &colour, -0.25f * t, 0.25f * t, &right, &colour, 0.75f * t,
                       1.25f * t);
    if (table.SetTextureWrap != nullptr)
        table.SetTextureWrap(1);
    if (table.SetDepthWrite != nullptr)
        table.SetDepthWrite(1);
    if (table.SetBlendOff != nullptr)
        table.SetBlendOff();
}

// --- shadow masks ---

// One mask cell coordinate of a value: the extents span cells 2..30. A part without extent along
// the axis puts everything in the first cell, and values that are not numbers stay in range.
float ShadowCell(float value, float low, float high)
{
    const float span = high - low;
    if (!(span > 1e-6f))
        return float(kShadowFirst);
    const float c = (value - low) * kShadowSpan / span + float(kShadowFirst);
    return c >= float(kShadowFirst) ? std::min(c, float(kShadowFirst) + kShadowSpan) : float(kShadowFirst);
}

// Sets the cells a triangle (in cell coordinates) covers, row by row: in each row band the span
// between the smallest and largest x of the triangle's part inside the band.
void FillShadowTriangle(uint32_t rows[kShadowSize], const float x[3], const float y[3])
{
    const float top = std::min({y[0], y[1], y[2]}), bottom = std::max({y[0], y[1], y[2]});
    const int r0 = std::max(0, int(top)), r1 = std::min(kShadowSize - 1, int(bottom));
    for (int r = r0; r <= r1; ++r) {
        const float b0 = std::max(float(r), top), b1 = std::min(float(r + 1), bottom);
        float lo = 1e9f, hi = -1e9f;
        const auto take = [&](float v) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        };
        for (int i = 0; i < 3; ++i) {
            if (y[i] >= b0 && y[i] <= b1)
                take(x[i]);
            const int j = (i + 1) % 3;
            const float ya = y[i], yb = y[j];
            if (ya == yb)
                continue;
            for (const float band : {b0, b1})
                if ((band - ya) * (band - yb) <= 0.0f)
                    take(x[i] + (x[j] - x[i]) * (band - ya) / (yb - ya));
        }
        if (hi < lo)
            continue;
        const int c0 = std::max(0, int(lo)), c1 = std::min(kShadowSize - 1, int(hi));
        for (int c = c0; c <= c1; ++c)
            rows[r] |= 1u << c;
    }
}

// Calls f(part) for the parts at nesting depth 0.
template <class F>
void ForBaseParts(const CMesh& mesh, F&& f)
{
    int32_t depth = 0;
    for (const CMeshPart* part = &mesh.Root(); part != nullptr; part = part->next) {
        depth += ((part->flags & kPartNested) != 0 ? 1 : 0) - int32_t(part->flags & kPartCloseMask);
        if (depth == 0)
            f(*part);
    }
}

// Fills a mask from the base parts with each vertex moved by z times (ax, ay); the bounds of the
// moved vertices go to the shadow record.
void FillShadowMask(const CMesh& mesh, float ax, float ay, SMeshShadow& shadow)
{
    std::fill(std::begin(shadow.rows), std::end(shadow.rows), 0u);
    float lowX = 1e30f, highX = -1e30f, lowY = 1e30f, highY = -1e30f;
    const auto moved = [&](const SMeshVertex& v, float* x, float* y) {
        *x = v.position[0] + v.position[2] * ax;
        *y = v.position[1] + v.position[2] * ay;
    };
    ForBaseParts(mesh, [&](const CMeshPart& part) {
        for (const SMeshVertex& v : part.vertices) {
            float x, y;
            moved(v, &x, &y);
            lowX = std::min(lowX, x);
            highX = std::max(highX, x);
            lowY = std::min(lowY, y);
            highY = std::max(highY, y);
        }
    });
    if (lowX > highX)
        lowX = highX = lowY = highY = 0.0f;
    shadow.minX = lowX;
    shadow.maxX = highX;
    shadow.minY = lowY;
    shadow.maxY = highY;
    ForBaseParts(mesh, [&](const CMeshPart& part) {
        const int32_t count = part.vertices.GetCount();
        for (const SMeshFace& face : part.faces) {
            float x[3], y[3];
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                if (face.index[i] >= count) {
                    inside = false;
                    break;
                }
                float px, py;
                moved(part.vertices[face.index[i]], &px, &py);
                x[i] = ShadowCell(px, lowX, highX);
                y[i] = ShadowCell(py, lowY, highY);
            }
            if (inside)
                FillShadowTriangle(shadow.rows, x, y);
        }
    });
}

// A new 32 x 32 alpha texture of the mask: pixel (c, r) carries `pixel` where bit 31 - c of row r
// is set (the picture is mirrored in x against the mask); the outer two rows and columns stay 0.
CTexture* MakeShadowTexture(const uint32_t rows[kShadowSize], uint32_t pixel)
{
    CTexture* texture = CreateTexture(kShadowSize, kShadowSize, 1, kTextureSorted, nullptr, -1);
    if (texture == nullptr || texture->GetImageCount() == 0 || texture->GetImage(0)->Pixels() == nullptr)
        return texture;
    uint32_t* pixels = texture->GetImage(0)->Pixels();
    std::fill(pixels, pixels + kShadowSize * kShadowSize, 0u);
    for (int r = kShadowFirst; r <= kShadowLastPixel; ++r)
        for (int c = kShadowFirst; c <= kShadowLastPixel; ++c)
            if ((rows[r] >> (31 - c) & 1u) != 0)
                pixels[r * kShadowSize + c] = pixel;
    return texture;
}

void Replace(CTexture*& slot, CTexture* texture)
{
    if (slot != nullptr)
        slot->Release();
    slot = texture;
}

} // namespace

void CMesh::AddSpotLights(const SMeshLightSource& object, CTerrainScene& terrain) const
{
    const bool tunnel = Cameras().current.tunnelView != 0;
    for (int k = 0; k < 4; ++k) {
        if ((object.lights >> k & 1) == 0 || !SlotPresent(*this, kSpotSlot + k))
            continue;
        const SMeshSpotLight& light = spotLights[k];
        int32_t ox, oy;
        TurnedOffset(light.position[0], light.position[1], object.direction, &ox, &oy);
        const float length = light.length * 256.0f * (tunnel ? 0.5f : 1.0f);
        const uint8_t phi = uint8_t(object.direction - light.direction - 64);
        const int32_t gx = object.x + ox + int32_t(length * CosTable[phi]);
        const int32_t gy = object.y + oy + int32_t(length * SinTable[phi]);
        const float intensity = MeshSettings().lightMul * light.intensity;
        if (tunnel)
            terrain.PaintGroundLightSmall(gx, gy, Colour(light.color), intensity);
        else
            terrain.PaintGroundLight(gx, gy, Colour(light.color), intensity);
    }
}

void CMesh::AddOmniLights(const SMeshLightSource& object, CTerrainScene& terrain) const
{
    for (int k = 0; k < 4; ++k) {
        if ((object.lights >> (k + 4) & 1) == 0 || !SlotPresent(*this, kOmniSlot + k))
            continue;
        const SMeshOmniLight& light = omniLights[k];
        int32_t ox, oy;
        TurnedOffset(light.position[0], light.position[1], object.direction, &ox, &oy);
        terrain.PaintGroundLight(object.x + ox, object.y + oy, Colour(light.color),
                                 MeshSettings().omniMul * light.range);
    }
}

void CMesh::DrawSpotLights(const SMeshLightSource& object)
{
    if ((object.lights & 0x0F) == 0)
        return;
    RaiseByRootKey(*this);
    const SRenderState& rs = RenderState();
    const CCamera& camera = Cameras().current;
    for (int k = 0; k < 4; ++k) {
        if ((object.lights >> k & 1) == 0 || !SlotPresent(*this, kSpotSlot + k))
            continue;
        const SMeshSpotLight& light = spotLights[k];
        DrawCone(light, light.length * (camera.tunnelView != 0 ? 0.25f : 1.0f));
        const int32_t facing = (rs.modelYaw - light.direction - camera.alphaByte - 128) & 0xFF;
        if (light.slope * light.slope < 1.0f && (facing <= 64 || facing >= 192))
            DrawFlare(light.position, light.color);
    }
}

void CMesh::DrawOmniLights(const SMeshLightSource& object)
{
    if ((object.lights & 0xF0) == 0)
        return;
    RaiseByRootKey(*this);
    for (int k = 0; k < 4; ++k)
        if ((object.lights >> (k + 4) & 1) != 0 && SlotPresent(*this, kOmniSlot + k))
            DrawFlare(omniLights[k].position, omniLights[k].color);
}

CTexture* CMesh::GetShadow(int32_t direction, int32_t key, const float sun[3], float* minX, float* maxX, float* minY,
                           float* maxY)
{
    direction &= 3;
    if (directionShadowTextures[direction] == nullptr || shadows[direction].key != key)
        BuildShadow(direction, key, sun);
    const SMeshShadow& s = shadows[direction];
    *minX = s.minX;
    *maxX = s.maxX;
    *minY = s.minY;
    *maxY = s.maxY;
    CTexture* texture = directionShadowTextures[direction];
    if (texture != nullptr)
        texture->AddRef();
    return texture;
}

void CMesh::BuildShadow(int32_t direction, int32_t key, const float sun[3])
{
    direction &= 3;
    SMeshShadow& shadow = shadows[direction];
    shadow.key = key;
    // The ground offset per unit of height; a sun whose e is about 0 would throw the shadow to
    // infinity, so it falls straight down instead.
    const float e = sun[2] + 0.5f;
    float ax = 0, ay = 0;
    if (std::fabs(e) > 1e-3f) {
        const float x = sun[0] / e, y = sun[1] / e;
        const float table[4][2] = {{y, -x}, {-x, -y}, {-y, x}, {x, y}};
        ax = table[direction][0];
        ay = table[direction][1];
    }
    FillShadowMask(*this, ax, ay, shadow);
    // Alpha only; an intensity past what the byte holds saturates instead of wrapping round.
    const double alpha = std::clamp(double(e) * double(MeshDrawSettings().shadowIntensity), 0.0, 1.0);
    const uint32_t pixel = uint32_t(alpha * 4278190080.0) & 0xFF000000u;
    Replace(directionShadowTextures[direction], MakeShadowTexture(shadow.rows, pixel));
}

void CMesh::BuildPlanShadow()
{
    SMeshShadow plan;
    FillShadowMask(*this, 0.0f, 0.0f, plan);
    Replace(planShadowTexture, MakeShadowTexture(plan.rows, 0x40000000u));
}
