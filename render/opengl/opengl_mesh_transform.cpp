// The OpenGL mesh transforms: a mesh part's vertices projected into the transformed-vertex buffer
// as OpenGL vertices with float colours, lit by the scene light (unlit) or also by the terrain
// light grid under them and tinted under water (lit); an effect part's vertices in one colour;
// planar texture coordinates. For textures with a normal map (when the normal-map passes are
// asked for) the colours carry the light and half vectors instead. Each distinct position is
// projected and sampled once along the part's position chain; vertices sharing a normal share
// its light factor. The buffer and the clip records grow to the part's vertex count, so that no
// part writes past them.

#include "render/opengl/opengl_renderer.h"

#include "render/mesh_part.h"
#include "render/mesh_transform_shared.h"
#include "render/triangle_queue.h"

namespace {

using namespace meshtransform;

constexpr float kFogStep = 0.003921569f; // 1 / 255

// One diffuse factor per vertex of the part now being transformed. Positions writes them and the
// unlit and lit transforms read them afterwards. The array is kept between calls, so it may be
// longer than the current part and its tail may hold factors of an earlier one.
std::vector<float>& LightFactors()
{
    static std::vector<float> factors;
    return factors;
}

// Has to succeed before anything takes a pointer into the vertex buffer, the clip records or the
// light factors, since growing can move them. It grows each array that is shorter than the part
// and leaves longer ones alone, so loops must stop at vertexCount and not at an array's size. An
// empty part, or one holding fewer vertices than it claims, gives false and changes nothing.
bool MakeRoom(const CMeshPart& part)
{
    const int32_t n = part.vertexCount;
    if (n <= 0 || part.vertices.GetCount() < n)
        return false;
    std::vector<SGLVertex>& buffer = OpenGL().vertices;
    if (static_cast<int32_t>(buffer.size()) < n)
        SizeOpenGLVertices(buffer, n);
    CDynArray<SVertexClip>& clips = VertexClips();
    if (clips.GetCount() < n)
        clips.SetSize(n);
    if (static_cast<int32_t>(LightFactors().size()) < n)
        LightFactors().resize(static_cast<size_t>(n));
    return true;
}

// Positions and both mesh transforms ask this same question. The answers must agree, because
// Positions leaves the light factors unwritten when it is true.
bool NormalMapBranch(const CTexture* texture)
{
    return texture != nullptr && texture->GetVariantDMask() != 0 && (RenderState().rendererFeatures & 2) != 0;
}

// The index of the clip record that holds this vertex's projected point. An owner outside the part
// falls back to the vertex itself: with n = 10, owner 3 gives 3, while -1 or 12 gives i.
int32_t OwnerOf(const SMeshVertex& vertex, int32_t i, int32_t n)
{
    return vertex.positionOwner >= 0 && vertex.positionOwner < n ? vertex.positionOwner : i;
}

// Positions along the chain, every vertex's window point, depth, fog, clip flag and texture
// coordinates, and the light factors. lit: the light grid sampled and the screen box kept.
void Positions(const CMeshPart& part, bool lit, float box[4])
{
    const int32_t n = part.vertexCount;
    // Fills the records read below through OwnerOf, so it has to run before the loop.
    ProjectPositions(part, n, lit, box);
    CDynArray<SVertexClip>& clips = VertexClips();
    const uint32_t flags = part.GetTexture() != nullptr ? part.GetTexture()->GetFlags() : 0;
    const float scroll = ScrollU(flags, false);
    const SOpenGLState& state = OpenGL();
    const float depthNear = state.depthNear, depthScale = state.depthScale;
    const float alpha = RenderState().colorScale;
    SGLVertex* buffer = OpenGL().vertices.data();
    SVertexClip* records = clips.GetData();
    for (int32_t i = 0; i < n; ++i) {
        const SMeshVertex& vertex = part.vertices[i];
        const SVertexClip& q = records[OwnerOf(vertex, i, n)];
        SGLVertex& out = buffer[i];
        out.x = q.screenX;
        out.y = q.screenY;
        // Moves the projected depth into the range set by SetDepthRange: with depthNear 0.1 and
        // depthScale 0.8, a depth of 0.5 becomes 0.5 and a depth of 1 becomes 0.9.
        out.z = depthNear + q.depth * depthScale;
        // The fog sample is turned round: 255 gives coordinate 0, 0 gives about 1, and 51 gives
        // 204 / 255 = 0.8. Unlit parts get 0 whatever the record holds.
        out.fog = lit ? (255.0f - q.work[kFog]) * kFogStep : 0.0f;
        out.u = vertex.u + scroll;
        out.v = vertex.v;
        out.alpha = alpha;
        // The face tests look up the clip flag by the vertex's own index, not by its owner, so it
        // has to be copied here. The loop copies nothing else into the record; later readers of
        // the point or the light samples must go through OwnerOf too.
        records[i].clipped = q.clipped;
    }
    // NormalMapColours works from the light vector itself and needs no factors.
    if (NormalMapBranch(part.GetTexture()))
        return;
    float lo[3];
    ObjectLight(RenderState().modelTransform, lo);
    float* factors = LightFactors().data();
    for (int32_t i = 0; i < n; ++i) {
        const SMeshVertex& vertex = part.vertices[i];
        const int16_t share = vertex.normalShare;
        const float* normal = vertex.normal;
        // A shared factor is taken just from an earlier vertex, which this loop has already
        // written: vertex 7 with share 3 copies factors[3], while share 7 or 9 makes it compute
        // its own. Normals turned away from the light give 0, not a negative factor.
        factors[i] = share >= 0 && share < i
                         ? factors[share]
                         : std::max(0.0f, normal[0] * lo[0] + normal[1] * lo[1] + normal[2] * lo[2]);
    }
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// v scaled to the length (unchanged when it has none).
void ScaleTo(float v[3], float length)
{
    const float have = std::sqrt(Dot(v, v));
    // Without the test a zero vector would be divided by zero. For example (3, 0, 4) scaled to
    // length 1 has length 5 and becomes (0.6, 0, 0.8).
    if (have > 0.0f)
        for (int c = 0; c < 3; ++c)
            v[c] *= length / have;
}

// A model direction turned into the scene with the rotation of the model transform.
void ToSceneDirection(const SMatrix44& t, const float d[3], float out[3])
{
    // Row 3 of the matrix, the translation, is left out because a direction has no position. Any
    // scale in the matrix stays in the result.
    for (int c = 0; c < 3; ++c)
        out[c] = d[0] * t.m[0][c] + d[1] * t.m[1][c] + d[2] * t.m[2][c];
}

// The light and half vectors in each vertex's tangent space, encoded into its colours around 0.5
// (scale 0.49609375 lit, 0.3175 unlit).
void NormalMapColours(const CMeshPart& part, bool lit)
{
    const SRenderState& rs = RenderState();
    const SMatrix44& t = rs.modelTransform;
    const float* light = rs.sceneLight.direction;
    float lo[3];
    ObjectLight(t, lo);
    float eye[3];
    Cameras().GetEyePosition(&eye[0], &eye[1], &eye[2]);
    // The eye relative to the model's origin. The loop below multiplies it by the rows, the
    // transpose of what ToSceneDirection does, which undoes the model's rotation. The eye can then
    // be compared with vertex positions as they are stored. This holds for a matrix that rotates
    // without scaling.
    const float o[3] = {eye[0] - t.m[3][0], eye[1] - t.m[3][1], eye[2] - t.m[3][2]};
    float e[3];
    for (int r = 0; r < 3; ++r)
        e[r] = t.m[r][0] * o[0] + t.m[r][1] * o[1] + t.m[r][2] * o[2];
    const float diffuse = lit ? GraphicsVariables().ppDiffuse : 1.0f;
    const float specular = GraphicsVariables().ppSpecular;
    // With colorScale 1 and a component between -1 and 1, the lit scale gives colours from
    // 0.00390625 to 0.99609375 and the unlit one from 0.1825 to 0.8175, so the encoded vector fits
    // the colour range.
    const float scale = lit ? 0.49609375f : 0.3175f;
    const float s = rs.colorScale;
    const CDynArray<SVertexClip>& clips = VertexClips();
    std::vector<SGLVertex>& buffer = OpenGL().vertices;
    const int32_t n = part.vertexCount;
    for (int32_t i = 0; i < n; ++i) {
        const SMeshVertex& vertex = part.vertices[i];
        const SVertexClip& q = clips[OwnerOf(vertex, i, n)];
        float tt[3], bb[3], nn[3];
        ToSceneDirection(t, vertex.tangent, tt);
        ToSceneDirection(t, vertex.binormal, bb);
        ToSceneDirection(t, vertex.tangentNormal, nn);
        float l[3] = {Dot(light, tt), Dot(light, bb), Dot(light, nn)};
        // The length carries the strength: a ppDiffuse of 0.5 halves how far the colours swing
        // away from their middle value.
        ScaleTo(l, diffuse);
        SGLVertex& out = buffer[static_cast<size_t>(i)];
        out.red = s * 0.5f + s * scale * l[0];
        out.green = s * 0.5f + s * scale * l[1];
        out.blue = s * 0.5f + s * scale * l[2];
        // Replaces the alpha Positions wrote. For lit parts it follows the fog sample directly,
        // 255 giving the full colorScale and 0 giving 0, the opposite sense of the fog coordinate.
        out.alpha = lit ? s * q.work[kFog] * kFogStep : s;
        float view[3] = {e[0] - vertex.position[0], e[1] - vertex.position[1], e[2] - vertex.position[2]};
        ScaleTo(view, 1.0f);
        float half[3] = {view[0] + lo[0], view[1] + lo[1], view[2] + lo[2]};
        ScaleTo(half, 1.0f);
        float h[3] = {Dot(half, tt), Dot(half, bb), Dot(half, nn)};
        ScaleTo(h, specular);
        for (int c = 0; c < 3; ++c)
            out.secondary[c] = s * 0.5f + s * scale * h[c];
    }
}

// Lights with the directional colour times the vertex's factor plus a constant colour, with no
// terrain light, water or hit box. The result is 1 on every path, even for a null or empty part,
// so it tells the caller nothing about a hit.
int32_t TransformMeshUnlit(CMeshPart* part)
{
    if (part == nullptr || !MakeRoom(*part))
        return 1;
    float box[4] = {};
    Positions(*part, false, box);
    const SRenderState& rs = RenderState();
    const CTexture* texture = part->GetTexture();
    if (NormalMapBranch(texture)) {
        NormalMapColours(*part, false);
        return 1;
    }
    const uint32_t flags = texture != nullptr ? texture->GetFlags() : 0;
    std::vector<SGLVertex>& buffer = OpenGL().vertices;
    const SColor3& a = rs.sceneLight.directional;
    const SColor3& d = rs.sceneLight.constantCopy;
    for (int32_t i = 0; i < part->vertexCount; ++i) {
        SGLVertex& out = buffer[static_cast<size_t>(i)];
        // Full-bright textures ignore the light factors. This product is not clamped, unlike the
        // lit channels below.
        if ((flags & kTextureFullBright) != 0) {
            out.red = out.green = out.blue = rs.colorScale * rs.meshBrightness;
            continue;
        }
        const float factor = LightFactors()[static_cast<size_t>(i)];
        // Clamped before the scale is applied: a directional 0.8 with factor 0.5 and a constant
        // 0.2 gives 0.6, which a colorScale of 0.5 makes 0.3.
        auto channel = [&](float ac, float dc) { return std::clamp(ac * factor + dc, 0.0f, 1.0f) * rs.colorScale; };
        out.red = channel(a.red, d.red);
        out.green = channel(a.green, d.green);
        out.blue = channel(a.blue, d.blue);
    }
    return 1;
}

// Returns 1 when the hit-test point lies in the screen box of the part, edges included, else 0.
// The box is a coarse answer; HitTestFaces tests the point against single triangles using the
// vertices written here.
int32_t TransformMeshLit(CMeshPart* part)
{
    if (part == nullptr || !MakeRoom(*part))
        return 0;
    // Lowest x, highest x, lowest y, highest y. Starting inside out means that a box no point has
    // widened contains nothing.
    float box[4] = {10000, -10000, 10000, -10000};
    Positions(*part, true, box);
    const SRenderState& rs = RenderState();
    const int32_t hit =
        box[0] <= rs.hitTestX && rs.hitTestX <= box[1] && box[2] <= rs.hitTestY && rs.hitTestY <= box[3] ? 1 : 0;
    const CTexture* texture = part->GetTexture();
    if (NormalMapBranch(texture)) {
        NormalMapColours(*part, true);
        return hit;
    }
    const bool fullBright = texture != nullptr && (texture->GetFlags() & kTextureFullBright) != 0;
    // Taken once for the whole part. Each vertex subtracts its own stored z below, and a result of
    // zero or less counts as above the water.
    const float water = WaterDepthAtOrigin(rs.modelTransform);
    SGLVertex* buffer = OpenGL().vertices.data();
    const SVertexClip* clips = VertexClips().GetData();
    const float* factors = LightFactors().data();
    const float brightness = rs.meshBrightness;
    const SColor3 a = rs.sceneLight.directional;
    const SColor3 d = rs.sceneLight.constantCopy;
    const SColor3 uc = rs.underwaterColor;
    const SColor3 ul = rs.underwaterLightColor;
    const int32_t n = part->vertexCount;
    for (int32_t i = 0; i < n; ++i) {
        const SMeshVertex& vertex = part->vertices[i];
        const SVertexClip& q = clips[OwnerOf(vertex, i, n)];
        const float depth = water - vertex.position[2];
        const float shade = q.work[kShade];
        SGLVertex& out = buffer[i];
        if (fullBright) {
            // Under water the brightness falls linearly and reaches 0 at depth 1: a depth of 0.25
            // with brightness 0.8 gives 0.6.
            const float k = depth <= 0.0f ? brightness : std::max(0.0f, (1.0f - depth) * brightness);
            out.red = out.green = out.blue = k * shade;
            continue;
        }
        const float factor = factors[i];
        auto channel = [&](float light, float ac, float dc, float ucc, float ulc) {
            // Under water the directional colour moves towards the underwater light colour and the
            // constant colour towards the underwater colour, in proportion to depth. With ac 0.8,
            // ulc 0.4, dc 0.2, ucc 0.3, depth 0.5, factor 0.5 and light 0.1 the sum is 0.6 * 0.5 +
            // 0.05 + 0.2 + 0.1 = 0.65. The terrain light is added before the clamp, the shade
            // multiplied in after it.
            const float value = depth <= 0.0f ? ac * factor + dc + light
                                              : ((ulc - ac) * depth + ac) * factor + (ucc - dc) * depth + dc + light;
            return std::clamp(value, 0.0f, 1.0f) * shade;
        };
        out.red = channel(q.work[kLightRed], a.red, d.red, uc.red, ul.red);
        out.green = channel(q.work[kLightGreen], a.green, d.green, uc.green, ul.green);
        out.blue = channel(q.work[kLightBlue], a.blue, d.blue, uc.blue, ul.blue);
    }
    return hit;
}

// Projects every vertex by itself, without the position chain or the light factors, and gives all
// of them the one colour, white when none is passed. The clip records are written at the vertex's
// own index, where the face tests look for them.
int32_t TransformEffectVertices(CMeshPart* part, const SColor4* colour, float fog)
{
    if (part == nullptr || !MakeRoom(*part))
        return 1;
    static const SColor4 kWhite{1, 1, 1, 1};
    const SColor4& c = colour != nullptr ? *colour : kWhite;
    const SMatrix44& t = RenderState().modelTransform;
    const SProjector view;
    CDynArray<SVertexClip>& clips = VertexClips();
    const uint32_t flags = part->GetTexture() != nullptr ? part->GetTexture()->GetFlags() : 0;
    const float scroll = ScrollU(flags, true);
    std::vector<SGLVertex>& buffer = OpenGL().vertices;
    for (int32_t i = 0; i < part->vertexCount; ++i) {
        const SMeshVertex& vertex = part->vertices[i];
        float w[3];
        SVertexClip& r = clips[i];
        ToScene(t, vertex.position, w);
        view.Project(w, r.screenX, r.screenY, r.depth);
        r.clipped = InsideScreen(r.screenX, r.screenY, r.depth, 0.0f) ? 0 : 1;
        SGLVertex& out = buffer[static_cast<size_t>(i)];
        out.x = r.screenX;
        out.y = r.screenY;
        out.z = OpenGLDepth(r.depth);
        out.red = c.red;
        out.green = c.green;
        out.blue = c.blue;
        out.alpha = c.alpha;
        // A fog above 0 is used for all vertices; 0 or less means that each vertex samples the fog
        // at its own scene position. A sample of 102 gives 153 / 255 = 0.6.
        out.fog = (255.0f - (fog > 0.0f ? fog : SampleFog(w[0], w[1]))) * kFogStep;
        out.u = vertex.u + scroll;
        out.v = vertex.v;
    }
    return 1;
}

// Has to run after a transform of the same part, since the transforms write u and v themselves and
// would overwrite these. It does not grow the buffer but stops at the shorter of the two counts.
void SetPlanarTexCoords(CMeshPart* part, float uBase, float uScale, float vBase, float vScale)
{
    if (part == nullptr || part->vertices.GetCount() < part->vertexCount)
        return;
    std::vector<SGLVertex>& buffer = OpenGL().vertices;
    const float s = RenderState().texCoordScale;
    const int32_t n = std::min(part->vertexCount, static_cast<int32_t>(buffer.size()));
    for (int32_t i = 0; i < n; ++i) {
        SGLVertex& out = buffer[static_cast<size_t>(i)];
        // With texCoordScale 0.5, uBase 2, uScale 0.25 and x = 8 this is 1 + 0.125 * 8 = 2.
        out.u = uBase * s + uScale * s * part->vertices[i].position[0];
        out.v = vBase * s + vScale * s * part->vertices[i].position[1];
    }
}

} // namespace

// The functions above are local to their file, so the table is how callers reach them.
void FillOpenGLMeshSlots(SRendererTable& t)
{
    t.TransformMeshLit = &TransformMeshLit;
    t.TransformMeshUnlit = &TransformMeshUnlit;
    t.TransformEffectVertices = &TransformEffectVertices;
    t.SetPlanarTexCoords = &SetPlanarTexCoords;
}
