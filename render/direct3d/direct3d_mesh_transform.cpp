// The mesh transforms of the Direct3D renderer: a mesh part's vertices turned into lit screen
// vertices (TransformMeshLit, TransformMeshUnlit), an effect part's vertices with one colour
// (TransformEffectVertices), the weighted vertices of a skinned part (TransformSkinnedPart), and
// planar texture coordinates for overlays. The lighting is worked out here per vertex: the scene
// light's directional and constant colours, the terrain light grid under the vertex, the tint
// under water, a glint highlight, and for normal-mapped textures the light and half vectors
// encoded into the vertex colours for the device's dot-product stages.
//
// Each distinct position is transformed and sampled once, along the part's position chain, and
// shared by the vertices that carry it; vertices sharing a normal share its intensity.

#include <algorithm>
#include <cmath>

#include "render/direct3d/direct3d_renderer.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/terrain_window.h"
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"
#include "render/triangle_queue.h"
#include "render/camera/views.h"
#include "render/mesh_part.h"
#include "world/tiles/tile_planes.h"
#include "render/mesh_transform_shared.h"

namespace {

using namespace meshtransform;

// Turns model vertices into the shared vertex array and the clip marks that face drawing and
// hit-testing read by vertex index. The lit and unlit transforms begin with TransformPositions,
// which leaves per-position results in the clip entry of each vertex's positionOwner and
// per-vertex light in m_intensity; then they fill the colours with either light or encoded
// vectors, as PerPixel decides. Effect parts project each vertex on their own. The skinned path
// adds to the positions already in the array, one bone per call, while the other transforms
// overwrite them. SetPlanarTexCoords replaces texture coordinates alone, so it belongs after a
// transform.
constexpr uint32_t kOpaque = 0xFF000000u;

inline float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Normalise(float v[3])
{
    // A zero vector is left as it is instead of being divided by zero.
    const float length = std::sqrt(Dot(v, v));
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

// The camera's eye in the model's own axes.
void ObjectEye(const SMatrix44& t, float e[3])
{
    float eye[3];
    Cameras().GetEyePosition(&eye[0], &eye[1], &eye[2]);
    // Takes off the translation and then projects on the matrix rows, which undoes the transform
    // when the rows are unit axes at right angles. With no rotation and a translation of (10,0,0),
    // an eye at (15,2,0) becomes (5,2,0).
    const float d[3] = {eye[0] - t.m[3][0], eye[1] - t.m[3][1], eye[2] - t.m[3][2]};
    for (int r = 0; r < 3; ++r)
        e[r] = t.m[r][0] * d[0] + t.m[r][1] * d[1] + t.m[r][2] * d[2];
}

bool PerPixel(const CTexture* texture)
{
    return texture != nullptr && texture->GetVariantDMask() != 0 && (RenderState().rendererFeatures & 2) != 0;
}

// a x scale x k + scale / 2 as a colour byte: one component of an encoded direction.
inline uint32_t Encode(float a, float k)
{
    // Centres a signed component in a byte. At scale 255 and k 0.49609375, -1, 0 and 1 come to
    // about 1, 127.5 and 254 before rounding. The result is not masked, so a component well beyond
    // 1 would spill into the neighbouring colour.
    const float scale = RenderState().colorScale;
    return Round(a * scale * k + scale * 0.5f);
}

} // namespace

void CDirect3DRenderer::EnsureVertexRoom(int32_t count)
{
    // The arrays grow and do not shrink, so their size is room and not the number of current
    // vertices, which is in m_batchVertexCount. All three are indexed by the same vertex number.
    if (static_cast<int32_t>(vertices.size()) < count)
        vertices.resize(static_cast<size_t>(count));
    CDynArray<SVertexClip>& clips = VertexClips();
    if (clips.GetCount() < count)
        clips.SetSize(count);
    if (static_cast<int32_t>(m_intensity.size()) < count)
        m_intensity.resize(static_cast<size_t>(count));
}

void CDirect3DRenderer::ComputeIntensities(const CMeshPart& part, const float lo[3])
{
    for (int32_t i = 0; i < part.vertexCount; ++i) {
        const SMeshVertex& vertex = part.vertices[i];
        // Names an earlier vertex with the same normal: vertex 7 with share 2 copies entry 2. A
        // negative share, or one not yet reached, makes the vertex work out its own value; normals
        // turned from the light give 0.
        const int16_t share = vertex.normalShare;
        m_intensity[static_cast<size_t>(i)] =
            share >= 0 && share < i ? m_intensity[static_cast<size_t>(share)] : std::max(0.0f, Dot(vertex.normal, lo));
    }
}

// The light and half vectors of a normal-mapped texture's passes, in the vertex's tangent frame.
void CDirect3DRenderer::EncodeSurfaceVectors(const CMeshPart& part, bool lit)
{
    const SRenderState& rs = RenderState();
    const SMatrix44& t = rs.modelTransform;
    const CDynArray<SVertexClip>& clips = VertexClips();
    const SGraphicsVariables& settings = GraphicsVariables();
    float lo[3], eye[3];
    ObjectLight(t, lo);
    ObjectEye(t, eye);
    const float* light = rs.sceneLight.direction;
    // Lit parts use almost the whole byte. The smaller factor keeps unlit vectors nearer the
    // middle, with a full component at about 208 instead of 254.
    const float k = lit ? 0.49609375f : 0.3175f;
    for (int32_t i = 0; i < part.vertexCount; ++i) {
        const SMeshVertex& vertex = part.vertices[i];
        // The vertex's tangent axes turned by the model's rotation into scene axes, so that the
        // scene light can be measured along them.
        float frame[3][3];
        const float* axes[3] = {vertex.tangent, vertex.binormal, vertex.tangentNormal};
        for (int a = 0; a < 3; ++a)
            for (int c = 0; c < 3; ++c)
                frame[a][c] = axes[a][0] * t.m[0][c] + axes[a][1] * t.m[1][c] + axes[a][2] * t.m[2][c];
        float l[3] = {Dot(light, frame[0]), Dot(light, frame[1]), Dot(light, frame[2])};
        Normalise(l);
        // Shortening the light vector scales the dot product on the device, so 0.8 dims the
        // directional light to 80 percent without another stage.
        const float lightLength = lit ? settings.ppDiffuse : 1.0f;
        float v[3] = {eye[0] - vertex.position[0], eye[1] - vertex.position[1], eye[2] - vertex.position[2]};
        Normalise(v);
        float h[3] = {v[0] + lo[0], v[1] + lo[1], v[2] + lo[2]};
        Normalise(h);
        float hs[3] = {Dot(h, frame[0]), Dot(h, frame[1]), Dot(h, frame[2])};
        Normalise(hs);
        SD3DVertex& out = vertices[static_cast<size_t>(i)];
        // The fog overlay pass blends by this alpha. With colorScale 255 a fog value of 191 stays
        // 191; unlit parts get 255, which is no fog.
        const uint32_t alpha =
            lit ? Round(rs.colorScale * clips[vertex.positionOwner].work[kFog] / 255.0f) : Round(rs.colorScale);
        out.diffuse = alpha << 24 | Encode(l[0] * lightLength, k) << 16 | Encode(l[1] * lightLength, k) << 8 |
                      Encode(l[2] * lightLength, k);
        // Keeps the fog byte written by TransformPositions and replaces the three colour bytes
        // with the half vector.
        out.specular = (out.specular & kOpaque) | Encode(hs[0] * settings.ppSpecular, k) << 16 |
                       Encode(hs[1] * settings.ppSpecular, k) << 8 | Encode(hs[2] * settings.ppSpecular, k);
    }
}

// Steps shared by the lit and the unlit transform: the positions along the chain (projected and
// clip-tested once each), then every vertex's screen point, texture coordinates and intensity.
// Returns false for a part without vertices.
bool CDirect3DRenderer::TransformPositions(const CMeshPart& part, bool lit, float box[4])
{
    const int32_t n = part.vertexCount;
    m_batchVertexCount = n;
    // A part with fewer stored vertices than its count is refused as a whole; the batch count has
    // been set by then.
    if (n <= 0 || part.vertices.GetCount() < n)
        return false;
    EnsureVertexRoom(n);
    ProjectPositions(part, n, lit, box);
    const SMatrix44& t = RenderState().modelTransform;
    CDynArray<SVertexClip>& clips = VertexClips();
    const uint32_t textureFlags = part.GetTexture() != nullptr ? part.GetTexture()->GetFlags() : 0;
    const float scroll = ScrollU(textureFlags, false);
    for (int32_t i = 0; i < n; ++i) {
        const SMeshVertex& vertex = part.vertices[i];
        const SVertexClip& q = clips[vertex.positionOwner];
        SD3DVertex& out = vertices[static_cast<size_t>(i)];
        out.x = q.screenX;
        out.y = q.screenY;
        out.z = m_depthNear + q.depth * m_depthScale;
        // The points are in screen space already, so a constant 1 is stored and textures run
        // across a face without perspective correction.
        out.rhw = 1.0f;
        // The top byte is the fog factor; unlit parts get 255 and so stay clear of fog. The colour
        // bytes are zero, meaning no highlight.
        out.specular = lit ? Round(q.work[kFog]) << 24 : kOpaque;
        out.u = vertex.u + scroll;
        out.v = vertex.v;
        // FaceVisible looks up marks by vertex index, so the owner's result is copied to each
        // vertex that shares the position.
        clips[i].clipped = q.clipped;
    }
    // Normal-mapped parts take their light from the encoded vectors, so the intensities would go
    // unused.
    if (!PerPixel(part.GetTexture())) {
        float lo[3];
        ObjectLight(t, lo);
        ComputeIntensities(part, lo);
    }
    return true;
}

int32_t CDirect3DRenderer::TransformMeshLit(const CMeshPart& part)
{
    // Left, right, top and bottom start inverted, so a box that no point has widened cannot
    // contain the hit-test point.
    float box[4] = {10000, -10000, 10000, -10000};
    if (!TransformPositions(part, true, box))
        return 0;
    SRenderState& rs = RenderState();
    const SMatrix44& t = rs.modelTransform;
    const CDynArray<SVertexClip>& clips = VertexClips();
    const CTexture* texture = part.GetTexture();
    const uint32_t flags = texture != nullptr ? texture->GetFlags() : 0;
    const float water = WaterDepthAtOrigin(t);

    // A missing texture has flags 0 and fails the first test, so the pointer is not followed when
    // null.
    if ((flags & kTextureFlag02) != 0 && (rs.rendererFeatures & 1) != 0 && texture->GetImageCount() > 0) {
        const float strength = static_cast<float>(texture->GetImage(0)->extraValues[4]);
        float lo[3], eye[3];
        ObjectLight(t, lo);
        ObjectEye(t, eye);
        for (int32_t i = 0; i < part.vertexCount; ++i) {
            const SMeshVertex& vertex = part.vertices[i];
            float v[3] = {eye[0] - vertex.position[0], eye[1] - vertex.position[1], eye[2] - vertex.position[2]};
            Normalise(v);
            const float h[3] = {v[0] + lo[0], v[1] + lo[1], v[2] + lo[2]};
            const float hh = Dot(h, h), nh = Dot(vertex.normal, h);
            // The squared cosine between normal and half vector. Dividing by h's squared length
            // saves a square root; it counts on normals of unit length.
            const float s = hh > 0.0f ? nh * nh / hh : 0.0f;
            // At 0.917 the 64th power is about 0.004, or 1/256, so with a strength up to 255
            // anything below would come to less than one step and the costly power is skipped.
            const uint32_t glint = s >= 0.917f ? Round(std::pow(s, 64.0f) * strength) : 0u;
            SD3DVertex& out = vertices[static_cast<size_t>(i)];
            out.specular = (out.specular & kOpaque) | glint << 16 | glint << 8 | glint;
        }
    }

    if (PerPixel(texture)) {
        EncodeSurfaceVectors(part, true);
    } else {
        const SColor3& a = rs.sceneLight.directional;
        const SColor3& d = rs.sceneLight.constant;
        const SColor3& ua = rs.underwaterLightColor;
        const SColor3& ud = rs.underwaterColor;
        for (int32_t i = 0; i < part.vertexCount; ++i) {
            const SMeshVertex& vertex = part.vertices[i];
            const SVertexClip& q = clips[vertex.positionOwner];
            const float intensity = m_intensity[static_cast<size_t>(i)];
            const float depth = water - vertex.position[2];
            SD3DVertex& out = vertices[static_cast<size_t>(i)];
            // Full-bright surfaces ignore the lights. Under water they fade evenly to black at
            // depth 1: a brightness of 1 at depth 0.25 leaves 0.75. The multiplication by 0x010101
            // copies one byte to red, green and blue, 0x80 giving 0x808080.
            if ((flags & kTextureFullBright) != 0) {
                const float k = depth <= 0 ? rs.meshBrightness : std::max(0.0f, (1 - depth) * rs.meshBrightness);
                out.diffuse = kOpaque + Round(k * q.work[kShade]) * 0x010101u;
                continue;
            }
            // Above water this is directional * intensity + constant + grid light. Below, both
            // scene colours move towards their underwater values and reach them at depth 1: 1.0
            // going to 0.5 is 0.75 at depth 0.5. Deeper vertices go past those values, and the
            // clamp holds the sum within 0..1 before the shade brings it to byte size.
            auto channel = [&](float ac, float dc, float uac, float udc, float light) {
                const float value = depth <= 0
                                        ? ac * intensity + dc + light
                                        : ((uac - ac) * depth + ac) * intensity + (udc - dc) * depth + dc + light;
                return Round(std::clamp(value, 0.0f, 1.0f) * q.work[kShade]);
            };
            out.diffuse = kOpaque + (channel(a.red, d.red, ua.red, ud.red, q.work[kLightRed]) << 16) +
                          (channel(a.green, d.green, ua.green, ud.green, q.work[kLightGreen]) << 8) +
                          channel(a.blue, d.blue, ua.blue, ud.blue, q.work[kLightBlue]);
        }
    }
    // A coarse answer: 1 when the hit-test point lies in the part's screen box, edges included.
    // HitTestFaces gives the exact one.
    return box[0] <= rs.hitTestX && rs.hitTestX <= box[1] && box[2] <= rs.hitTestY && rs.hitTestY <= box[3] ? 1 : 0;
}

// Needs m_intensity filled for the same part first, except for full-bright textures. Terrain
// light, shade and water play no part: directional 0.8, intensity 0.5 and constant 0.2 give 0.6,
// or 153 at colorScale 255.
void CDirect3DRenderer::UnlitColours(const CMeshPart& part, int32_t count)
{
    const SRenderState& rs = RenderState();
    const CTexture* texture = part.GetTexture();
    const uint32_t flags = texture != nullptr ? texture->GetFlags() : 0;
    const SColor3& a = rs.sceneLight.directional;
    const SColor3& d = rs.sceneLight.constant;
    for (int32_t i = 0; i < count; ++i) {
        SD3DVertex& out = vertices[static_cast<size_t>(i)];
        if ((flags & kTextureFullBright) != 0) {
            out.diffuse = kOpaque + Round(rs.colorScale * rs.meshBrightness) * 0x010101u;
            continue;
        }
        const float intensity = m_intensity[static_cast<size_t>(i)];
        auto channel = [&](float ac, float dc) {
            return Round(std::clamp(ac * intensity + dc, 0.0f, 1.0f) * rs.colorScale);
        };
        out.diffuse =
            kOpaque + (channel(a.red, d.red) << 16) + (channel(a.green, d.green) << 8) + channel(a.blue, d.blue);
    }
}

// Returns 1 in every case, even for a part without vertices; the screen box is not tested as in
// the lit transform.
int32_t CDirect3DRenderer::TransformMeshUnlit(const CMeshPart& part)
{
    float box[4] = {};
    if (!TransformPositions(part, false, box))
        return 1;
    if (PerPixel(part.GetTexture()))
        EncodeSurfaceVectors(part, false);
    else
        UnlitColours(part, part.vertexCount);
    return 1;
}

int32_t CDirect3DRenderer::TransformEffectVertices(const CMeshPart& part, const SColor4& colour, float fogOverride)
{
    const int32_t n = part.vertexCount;
    m_batchVertexCount = n;
    if (n <= 0 || part.vertices.GetCount() < n)
        return 1;
    EnsureVertexRoom(n);
    const SRenderState& rs = RenderState();
    const SMatrix44& t = rs.modelTransform;
    const SProjector view;
    const STerrainFrame& frame = TerrainFrame();
    const STerrainWindow& window = frame.window;
    // The window's count may exceed the records stored, so the smaller number bounds each lookup
    // below.
    const int32_t records = std::min(window.Count, frame.state.GetCount());
    CDynArray<SVertexClip>& clips = VertexClips();
    const uint32_t flags = part.GetTexture() != nullptr ? part.GetTexture()->GetFlags() : 0;
    const float scroll = ScrollU(flags, true);
    // Components are expected on the 0..255 scale; they are rounded and shifted without scaling or
    // clamping here.
    const uint32_t diffuse =
        Round(colour.alpha) << 24 | Round(colour.red) << 16 | Round(colour.green) << 8 | Round(colour.blue);
    for (int32_t i = 0; i < n; ++i) {
        const SMeshVertex& vertex = part.vertices[i];
        float w[3], x, y, z;
        ToScene(t, vertex.position, w);
        view.Project(w, x, y, z);
        float fog = 255;
        if (records > 0 && !window.IsEmpty()) {
            // One index for the whole record, clamped to the array (not per axis).
            const int32_t ix = Floor(w[0]), iy = Floor(w[1]);
            const float fx = w[0] - static_cast<float>(ix), fy = w[1] - static_cast<float>(iy);
            // Row times width plus column, in 64 bits so that distant positions do not overflow.
            // With X0 10, Y0 20 and Width 64, cell (12,21) gives 1 * 64 - 10 + 12 = 66.
            const int64_t index = static_cast<int64_t>(iy - window.Y0) * window.Width - window.X0 + ix;
            auto at = [&](int64_t k) {
                return frame.state[static_cast<int32_t>(std::clamp<int64_t>(k, 0, records - 1))];
            };
            const SVertexState& c00 = at(index);
            const float f00 = c00.fog, f10 = at(index + 1).fog, f01 = at(index + window.Width).fog,
                        f11 = at(index + window.Width + 1).fog;
            // The flags of the cell's first corner tell how fog varies: 1 blends along y alone, 2
            // along x alone, 3 is constant, and other values blend all four corners. For flag 2,
            // corners 200 and 100 at fx 0.25 give 175.
            switch (c00.quadFlags) {
            case 1:
                fog = f00 * (1 - fy) + f01 * fy;
                break;
            case 2:
                fog = f00 * (1 - fx) + f10 * fx;
                break;
            case 3:
                fog = f00;
                break;
            default:
                fog = f00 * (1 - fx) * (1 - fy) + f10 * fx * (1 - fy) + f01 * (1 - fx) * fy + f11 * fx * fy;
                break;
            }
        }
        SD3DVertex& out = vertices[static_cast<size_t>(i)];
        out.x = x;
        out.y = y;
        out.z = m_depthNear + z * m_depthScale;
        out.rhw = 1.0f;
        // A positive override replaces the terrain fog; zero or less keeps the sampled value.
        out.specular = Round(fogOverride > 0 ? fogOverride : fog) << 24;
        out.diffuse = diffuse;
        out.u = vertex.u + scroll;
        out.v = vertex.v;
        clips[i].screenX = x;
        clips[i].screenY = y;
        clips[i].depth = z;
        clips[i].clipped = InsideScreen(x, y, z, 0.0f) ? 0 : 1;
    }
    return 1;
}

void CDirect3DRenderer::TransformSkinnedPart(const CMeshPart& root, const CMeshPart& bone)
{
    const int32_t n = root.vertexCount;
    m_batchVertexCount = n;
    if (n <= 0 || root.vertices.GetCount() < n)
        return;
    EnsureVertexRoom(n);
    // A copy, because the bind matrix is multiplied into it while the light below still needs the
    // plain modelTransform.
    SMatrix44 m = RenderState().modelTransform;
    SMatrix44 bind;
    std::copy(bone.inverseBind, bone.inverseBind + 16, &bind.m[0][0]);
    m.Multiply(bind);
    // Indices and weights are parallel lists; entries without a partner are ignored, as are
    // indices outside the root part.
    const int32_t entries = std::min(bone.skinVertexIndices.GetCount(), bone.skinWeights.GetCount());
    for (int32_t j = 0; j < entries; ++j) {
        const int32_t k = bone.skinVertexIndices[j];
        if (k < 0 || k >= n)
            continue;
        float p[3];
        ToScene(m, root.vertices[k].position, p);
        const float weight = bone.skinWeights[j];
        SD3DVertex& out = vertices[static_cast<size_t>(k)];
        out.x += weight * p[0];
        out.y += weight * p[1];
        out.z += weight * p[2];
        out.specular = kOpaque;
    }
    // Colours come from the root's own normals under the current modelTransform and are written
    // again at each call, so those of the last bone remain.
    float lo[3];
    ObjectLight(RenderState().modelTransform, lo);
    ComputeIntensities(root, lo);
    UnlitColours(root, n);
    for (int32_t i = 0; i < n; ++i) {
        vertices[static_cast<size_t>(i)].u = root.vertices[i].u;
        vertices[static_cast<size_t>(i)].v = root.vertices[i].v;
    }
}

void CDirect3DRenderer::SetPlanarTexCoords(const CMeshPart& part, float uBase, float uScale, float vBase, float vScale)
{
    const float scale = RenderState().texCoordScale;
    // The smallest of the three counts, as this may run without a transform having made room for
    // the part.
    const int32_t n = std::min({part.vertexCount, part.vertices.GetCount(), static_cast<int32_t>(vertices.size())});
    for (int32_t i = 0; i < n; ++i) {
        // Model x and y become u and v: with texCoordScale 1, uBase 0.5 and uScale 0.1, an x of 3
        // gives 0.8.
        vertices[static_cast<size_t>(i)].u = part.vertices[i].position[0] * uScale * scale + uBase * scale;
        vertices[static_cast<size_t>(i)].v = part.vertices[i].position[1] * vScale * scale + vBase * scale;
    }
}
