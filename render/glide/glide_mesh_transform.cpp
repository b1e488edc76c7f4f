// The Glide mesh transforms: a mesh part's vertices projected into the transformed-vertex buffer
// as Glide records, lit by the scene light (unlit) or also by the terrain light grid under them
// and tinted under water (lit); an effect part's vertices in one colour; planar texture
// coordinates. Each distinct position is projected and sampled once along the part's position
// chain; vertices sharing a normal share its light factor. The buffer and the clip records grow
// to the part's vertex count, so that no part writes past them.

#include "render/glide/glide_renderer.h"

#include "render/mesh_part.h"
#include "render/mesh_transform_shared.h"
#include "render/triangle_queue.h"

#include <type_traits>

namespace {

using namespace meshtransform;

// Each transform below is built twice, once per record layout, so the choice costs no test per
// vertex. The fog field exists in one of the two layouts, which is why writes to it sit inside if
// constexpr.
template <bool kFogRecords>
using TVertex = std::conditional_t<kFogRecords, SGlideFogVertex, SGlideVertex>;

// The face drawing and hit test in glide_primitives.cpp read this same vector, so a part has to be
// transformed and drawn with the same variant.
template <bool kFogRecords>
std::vector<TVertex<kFogRecords>>& Buffer()
{
    if constexpr (kFogRecords)
        return GlideFogVertices();
    else
        return GlideVertices();
}

// Scratch shared by all parts: an entry holds good from Positions to the colour loop of the same
// call. Positions leaves old values in place when DirectionColours is true, so the colour loops
// test that before reading.
std::vector<float>& LightFactors()
{
    static std::vector<float> factors;
    return factors;
}

// On false the caller must leave before touching any vertex: the part is empty, or holds fewer
// vertices than it counts. The three arrays grow but do not shrink, so entries past the part's
// count still belong to an earlier, larger part.
template <bool kFogRecords>
bool MakeRoom(const CMeshPart& part)
{
    const int32_t n = part.vertexCount;
    if (n <= 0 || part.vertices.GetCount() < n)
        return false;
    std::vector<TVertex<kFogRecords>>& buffer = Buffer<kFogRecords>();
    if (static_cast<int32_t>(buffer.size()) < n)
        buffer.resize(static_cast<size_t>(n));
    CDynArray<SVertexClip>& clips = VertexClips();
    if (clips.GetCount() < n)
        clips.SetSize(n);
    if (static_cast<int32_t>(LightFactors().size()) < n)
        LightFactors().resize(static_cast<size_t>(n));
    return true;
}

// Truncates and clamps to the table's range: 12.9 reads entry 12, -5 entry 0 and 300 entry 255.
// The finite test comes before the cast because converting NaN or infinity to an integer is
// undefined.
inline float FogCoordinate(float fog)
{
    const int32_t index = std::isfinite(fog) ? std::clamp(static_cast<int32_t>(fog), 0, 255) : 255;
    return Glide().fogCoordinateTable[index];
}

// When true, vertices get a flat mid-grey instead of scene light. Positions and both colour loops
// must ask the same question, or factors would be read that were not computed.
bool DirectionColours(const CTexture* texture)
{
    return texture != nullptr && texture->GetVariantDMask() != 0 && (RenderState().rendererFeatures & 2) != 0;
}

// Positions along the chain, every vertex's screen point, depth, clip flag and texture
// coordinates, and the light factors. lit: the light grid sampled and the screen box kept.
template <bool kFogRecords>
void Positions(const CMeshPart& part, bool lit, float box[4])
{
    const int32_t n = part.vertexCount;
    ProjectPositions(part, n, lit, box);
    const SMatrix44& t = RenderState().modelTransform;
    CDynArray<SVertexClip>& clips = VertexClips();
    const uint32_t flags = part.GetTexture() != nullptr ? part.GetTexture()->GetFlags() : 0;
    const float scroll = ScrollU(flags, false);
    std::vector<TVertex<kFogRecords>>& buffer = Buffer<kFogRecords>();
    const SGlideState& glide = Glide();
    for (int32_t i = 0; i < n; ++i) {
        const SMeshVertex& vertex = part.vertices[i];
        // With n = 8, vertex 5 with owner 3 takes the projection of record 3; an owner of -1 or 9
        // falls back to record 5 itself.
        const int32_t owner = vertex.positionOwner >= 0 && vertex.positionOwner < n ? vertex.positionOwner : i;
        const SVertexClip& q = clips[owner];
        TVertex<kFogRecords>& out = buffer[static_cast<size_t>(i)];
        out.x = q.screenX;
        out.y = q.screenY;
        // Same mapping as DeviceDepth in glide_primitives.cpp, so that meshes and screen triangles
        // compare in one depth range.
        out.z = glide.depthOffset + q.depth * glide.depthScale;
        out.w = 1.0f;
        out.s = vertex.u + scroll;
        out.t = vertex.v;
        if constexpr (kFogRecords)
            out.fog = lit ? FogCoordinate(q.work[kFog]) : 0.0f;
        // The flag is copied to the vertex's own record because FaceVisible looks it up by face
        // index and knows nothing of owners.
        clips[i].clipped = q.clipped;
    }
    if (DirectionColours(part.GetTexture()))
        return;
    float lo[3];
    // Normals are used as stored, so the light vector is fetched once for the model transform
    // instead of turning each normal.
    ObjectLight(t, lo);
    std::vector<float>& factors = LightFactors();
    for (int32_t i = 0; i < n; ++i) {
        const SMeshVertex& vertex = part.vertices[i];
        const int16_t share = vertex.normalShare;
        const float* normal = vertex.normal;
        // A shared factor is taken only from an earlier vertex, whose entry this pass has already
        // written: share 2 at vertex 5 is copied, share 7 at vertex 5 is computed. Normals turned
        // away from the light give 0, not a negative factor.
        factors[static_cast<size_t>(i)] =
            share >= 0 && share < i ? factors[static_cast<size_t>(share)]
                                    : std::max(0.0f, normal[0] * lo[0] + normal[1] * lo[1] + normal[2] * lo[2]);
    }
}

// Returns 1 in every case, even for a null or empty part, because no hit box is kept on this path.
template <bool kFogRecords>
int32_t TransformMeshUnlit(CMeshPart* part)
{
    if (part == nullptr || !MakeRoom<kFogRecords>(*part))
        return 1;
    float box[4] = {};
    Positions<kFogRecords>(*part, false, box);
    const SRenderState& rs = RenderState();
    const CTexture* texture = part->GetTexture();
    const uint32_t flags = texture != nullptr ? texture->GetFlags() : 0;
    std::vector<TVertex<kFogRecords>>& buffer = Buffer<kFogRecords>();
    // The directional light is scaled by the vertex's factor; the constant light is added whatever
    // the normal.
    const SColor3& a = rs.sceneLight.directional;
    const SColor3& d = rs.sceneLight.constantCopy;
    const bool direction = DirectionColours(texture);
    for (int32_t i = 0; i < part->vertexCount; ++i) {
        TVertex<kFogRecords>& out = buffer[static_cast<size_t>(i)];
        // Tested before the direction case, so a full-bright texture keeps its brightness even if
        // it also has direction data. Multiplying by 0x10101 repeats one byte in all three
        // channels: 200 gives 0xC8C8C8.
        if ((flags & kTextureFullBright) != 0) {
            out.argb = 0xFF000000u + Round(rs.colorScale * rs.meshBrightness) * 0x10101u;
            continue;
        }
        if (direction) {
            out.argb = 0xFF000000u | 0x808080u;
            continue;
        }
        const float factor = LightFactors()[static_cast<size_t>(i)];
        // Constant 0.2, directional 0.5 and factor 0.8 give 0.6, which a colorScale of 255 turns
        // into 153. Clamping before the scale keeps the result at or below colorScale.
        auto channel = [&](float ac, float dc) {
            return Round(std::clamp(dc + ac * factor, 0.0f, 1.0f) * rs.colorScale);
        };
        out.argb =
            0xFF000000u + (channel(a.red, d.red) << 16) + (channel(a.green, d.green) << 8) + channel(a.blue, d.blue);
    }
    return 1;
}

// Returns 1 when the hit-test point lies in the part's screen box, borders included, and 0
// otherwise or when there is nothing to transform.
template <bool kFogRecords>
int32_t TransformMeshLit(CMeshPart* part)
{
    if (part == nullptr || !MakeRoom<kFogRecords>(*part))
        return 0;
    // Least x, greatest x, least y, greatest y. The box starts inside out so that the first point
    // sets both ends, and a box left untouched contains no point.
    float box[4] = {10000, -10000, 10000, -10000};
    Positions<kFogRecords>(*part, true, box);
    const SRenderState& rs = RenderState();
    const SMatrix44& t = rs.modelTransform;
    const CTexture* texture = part->GetTexture();
    const uint32_t flags = texture != nullptr ? texture->GetFlags() : 0;
    const float water = WaterDepthAtOrigin(t);
    std::vector<TVertex<kFogRecords>>& buffer = Buffer<kFogRecords>();
    const CDynArray<SVertexClip>& clips = VertexClips();
    const SColor3& a = rs.sceneLight.directional;
    const SColor3& d = rs.sceneLight.constantCopy;
    const SColor3& uc = rs.underwaterColor;
    const SColor3& ul = rs.underwaterLightColor;
    const bool direction = DirectionColours(texture);
    const int32_t n = part->vertexCount;
    for (int32_t i = 0; i < n; ++i) {
        const SMeshVertex& vertex = part->vertices[i];
        const int32_t owner = vertex.positionOwner >= 0 && vertex.positionOwner < n ? vertex.positionOwner : i;
        const SVertexClip& q = clips[owner];
        // Positive means below the water surface. Both terms are in the part's own space, as the
        // vertex position is not transformed here.
        const float depth = water - vertex.position[2];
        const float shade = q.work[kShade];
        TVertex<kFogRecords>& out = buffer[static_cast<size_t>(i)];
        if ((flags & kTextureFullBright) != 0) {
            // Under water the brightness fades with depth: 0.25 leaves three quarters, and from 1
            // down it is black.
            const float g =
                depth > 0.0f ? shade * std::max(0.0f, rs.meshBrightness * (1.0f - depth)) : rs.meshBrightness * shade;
            out.argb = 0xFF000000u + Round(g) * 0x10101u;
            continue;
        }
        if (direction) {
            // Here alpha carries the sampled fog instead of being opaque: with colorScale 255, a
            // fog of 128 gives alpha 128.
            out.argb = Round(rs.colorScale * q.work[kFog] / 255.0f) << 24 | 0x808080u;
            continue;
        }
        const float factor = LightFactors()[static_cast<size_t>(i)];
        // Depth is the mixing weight: at 0.5 both the constant and the directional colour stand
        // halfway to their underwater counterparts. Shade takes the place colorScale has in the
        // unlit path.
        auto channel = [&](float light, float ac, float dc, float ucc, float ulc) {
            const float value = depth > 0.0f ? light + dc + depth * (ucc - dc) + factor * (ac + depth * (ulc - ac))
                                             : light + dc + ac * factor;
            return Round(std::clamp(value, 0.0f, 1.0f) * shade);
        };
        out.argb = 0xFF000000u + (channel(q.work[kLightRed], a.red, d.red, uc.red, ul.red) << 16) +
                   (channel(q.work[kLightGreen], a.green, d.green, uc.green, ul.green) << 8) +
                   channel(q.work[kLightBlue], a.blue, d.blue, uc.blue, ul.blue);
    }
    return box[0] <= rs.hitTestX && rs.hitTestX <= box[1] && box[2] <= rs.hitTestY && rs.hitTestY <= box[3] ? 1 : 0;
}

// Projects each vertex by itself, without the position chain. A null colour means opaque white; a
// fog above zero applies to the whole part, otherwise fog is sampled at each vertex's scene x and
// y.
template <bool kFogRecords>
int32_t TransformEffectVertices(CMeshPart* part, const SColor4* colour, float fog)
{
    if (part == nullptr || !MakeRoom<kFogRecords>(*part))
        return 1;
    static const SColor4 kWhite{255, 255, 255, 255};
    const SColor4& c = colour != nullptr ? *colour : kWhite;
    const SRenderState& rs = RenderState();
    const SMatrix44& t = rs.modelTransform;
    const SProjector view;
    CDynArray<SVertexClip>& clips = VertexClips();
    const uint32_t flags = part->GetTexture() != nullptr ? part->GetTexture()->GetFlags() : 0;
    const float scroll = ScrollU(flags, true);
    const uint32_t argb = Round(c.alpha) << 24 | Round(c.red) << 16 | Round(c.green) << 8 | Round(c.blue);
    std::vector<TVertex<kFogRecords>>& buffer = Buffer<kFogRecords>();
    const SGlideState& glide = Glide();
    for (int32_t i = 0; i < part->vertexCount; ++i) {
        const SMeshVertex& vertex = part->vertices[i];
        float w[3];
        SVertexClip& r = clips[i];
        ToScene(t, vertex.position, w);
        view.Project(w, r.screenX, r.screenY, r.depth);
        r.clipped = InsideScreen(r.screenX, r.screenY, r.depth, 0.0f) ? 0 : 1;
        TVertex<kFogRecords>& out = buffer[static_cast<size_t>(i)];
        out.x = r.screenX;
        out.y = r.screenY;
        out.z = glide.depthOffset + r.depth * glide.depthScale;
        out.w = 1.0f;
        out.argb = argb;
        out.s = vertex.u + scroll;
        out.t = vertex.v;
        if constexpr (kFogRecords)
            out.fog = FogCoordinate(fog > 0.0f ? fog : SampleFog(w[0], w[1]));
    }
    return 1;
}

// Run after a transform of the same part: it reads w from the records and does not grow the
// buffer. Position x drives s and y drives t; base 0.5, scale 0.01 and x = 50 give 1.0, then times
// texCoordScale.
template <bool kFogRecords>
void SetPlanarTexCoords(CMeshPart* part, float uBase, float uScale, float vBase, float vScale)
{
    if (part == nullptr || part->vertices.GetCount() < part->vertexCount)
        return;
    std::vector<TVertex<kFogRecords>>& buffer = Buffer<kFogRecords>();
    const float s = RenderState().texCoordScale;
    const int32_t n = std::min(part->vertexCount, static_cast<int32_t>(buffer.size()));
    for (int32_t i = 0; i < n; ++i) {
        TVertex<kFogRecords>& out = buffer[static_cast<size_t>(i)];
        out.s = (uBase + uScale * part->vertices[i].position[0]) * s * out.w;
        out.t = (vBase + vScale * part->vertices[i].position[1]) * s * out.w;
    }
}

template <bool kFogRecords>
void Fill(SRendererTable& t)
{
    t.TransformMeshLit = &TransformMeshLit<kFogRecords>;
    t.TransformMeshUnlit = &TransformMeshUnlit<kFogRecords>;
    t.TransformEffectVertices = &TransformEffectVertices<kFogRecords>;
    t.SetPlanarTexCoords = &SetPlanarTexCoords<kFogRecords>;
}

} // namespace

// Pass the same fog value as to FillGlidePrimitiveSlots, or the transforms would fill one buffer
// while the face slots read the other.
void FillGlideMeshSlots(SRendererTable& table, bool fog)
{
    if (fog)
        Fill<true>(table);
    else
        Fill<false>(table);
}
