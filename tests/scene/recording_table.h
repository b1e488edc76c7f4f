/*
 * Replaces the renderer with functions that write down what they are given, so a test can check
 * drawing code without a device. The guard object's constructor points slots of the global
 * renderer table at these functions, and each one either appends to a single shared recording or
 * just returns. Some calls depend on earlier ones: a triangle takes the surface bound last, and a
 * hit test answers for the part transformed last. Because table and recording are both global,
 * creating or destroying a guard wipes them for everyone, so only one guard should be alive at a
 * time.
 */
#pragma once
// A renderer table that records what the object passes and the mesh lights hand it: mesh parts
// transformed (with their hit answer), triangles with their colour and bound texture, terrain
// decals with their arguments, batches drawn, screen rectangles and the state switches, in call
// order. Install() fills the program's table; the destructor empties it again.

#include <string>
#include <vector>

#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/textures/texture.h"

namespace scenetest {

// Points are stored by value, so the caller's arrays may be gone when the test looks. Colour and
// fog come from the first corner alone; differences between corners do not show here.
struct SRecordedTriangle {
    SScreenPoint p[3];
    SColor3 colour;
    float u[3], v[3];
    float fog; // 255 for the slot without fog
    // Not owned: good for comparing addresses with GetImage() while the texture lives.
    const CTextureSurface* bound;
};

struct SRecordedDecal {
    char kind; // 'p' plain, 'c' colour, 'k' packed
    CTexture* texture;
    uint32_t frame;
    int32_t left, top, right, bottom;
    float anchorX, anchorY;
    int32_t direction;
    float e[4];
};

// The fields follow the slot's argument order, both x before both y, because ScreenRect fills them
// by position; reordering them would mix up coordinates without a compile error.
struct SRecordedRect {
    float x0, x1, y0, y1, u0, u1, v0, v1;
    uint32_t colour;
    float depth;
};

struct SRecording {
    std::vector<std::string> calls;
    // This vector, transforms and selectors grow together in Transform, so index i in all three
    // describes the same call.
    std::vector<const CMeshPart*> transformed;
    // The model transform and texture selector each transformed part was drawn with.
    std::vector<SMatrix44> transforms;
    std::vector<uint32_t> selectors;
    std::vector<SRecordedTriangle> triangles;
    std::vector<SRecordedDecal> decals;
    std::vector<int32_t> batches;
    std::vector<SRecordedRect> rects;
    // The surface last handed to Bind, null before the first bind; the triangle functions copy it
    // into their records.
    const CTextureSurface* bound = nullptr;
    // Parts whose faces the hit test reports under the pointer.
    std::vector<const CMeshPart*> hitParts;
    // The number the next decal call returns. It starts at 0 and rises with each decal, so the
    // first two decals get 0 and 1, their indexes in decals.
    int32_t nextBatch = 0;
};

// Inline with a local static, so all test files that include this header share one recording,
// created on first use.
inline SRecording& Recording()
{
    static SRecording r;
    return r;
}

namespace recorded {
// Ties HitTest to Transform, as a face list does not say which part it belongs to. It is compared
// by address and not dereferenced.
inline const CMeshPart* g_last = nullptr;
// Copies the model transform and selector out of the render state at once, since the caller may
// change both before the next part.
inline int32_t Transform(CMeshPart* part)
{
    Recording().transformed.push_back(part);
    Recording().transforms.push_back(RenderState().modelTransform);
    Recording().selectors.push_back(RenderState().textureFrameSelector);
    Recording().calls.push_back("TransformMesh");
    g_last = part;
    return 1;
}
// Ignores the face list and looks for the last transformed part in hitParts. With only part A
// listed, transforming A and testing gives 1; transforming B next and testing gives 0.
inline int32_t HitTest(const SFaceList*)
{
    for (const CMeshPart* p : Recording().hitParts)
        if (p == g_last)
            return 1;
    return 0;
}
// Leaves no trace: drawn meshes are checked through the transformed parts instead.
inline void Faces(CTexture*, const SFaceList*, int32_t) {}
// Adds nothing to calls, so a test comparing the call order sees no binds; the effect shows in the
// next triangle's bound field.
inline int32_t Bind(CTextureSurface* s)
{
    Recording().bound = s;
    return 1;
}
inline int32_t Upload(CTextureSurface*) { return 1; }
inline void Free(CTextureSurface*) {}
inline void Triangle(const SScreenPoint* a, const SColor3* ca, float ua, float va, const SScreenPoint* b,
                     const SColor3*, float ub, float vb, const SScreenPoint* c, const SColor3*, float uc, float vc)
{
    Recording().triangles.push_back({{*a, *b, *c}, *ca, {ua, ub, uc}, {va, vb, vc}, 255.0f, Recording().bound});
    Recording().calls.push_back("DrawTriangle");
}
inline void TriangleFog(const SScreenPoint* a, const SColor3* ca, float ua, float va, float fa, const SScreenPoint* b,
                        const SColor3*, float ub, float vb, float, const SScreenPoint* c, const SColor3*, float uc,
                        float vc, float)
{
    Recording().triangles.push_back({{*a, *b, *c}, *ca, {ua, ub, uc}, {va, vb, vc}, fa, Recording().bound});
    Recording().calls.push_back("DrawTriangleFog");
}
// Shared by the three decal slots. The kind is appended to the call name, so a packed decal reads
// "Decalk", and the returned batch number lets a test match later batch draws to their decals.
inline int32_t Decal(char kind, CTexture* t, uint32_t f, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float cx,
                     float cy, int32_t d, float e1, float e2, float e3, float e4)
{
    Recording().decals.push_back({kind, t, f, x1, y1, x2, y2, cx, cy, d, {e1, e2, e3, e4}});
    Recording().calls.push_back(std::string("Decal") + kind);
    return Recording().nextBatch++;
}
inline int32_t DecalPlain(CTexture* t, uint32_t f, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float cx, float cy,
                          int32_t d, float e1, float e2, float e3, float e4)
{
    return Decal('p', t, f, x1, y1, x2, y2, cx, cy, d, e1, e2, e3, e4);
}
// The colour array and the last integer are dropped; the kind 'c' is what sets this record apart
// from a plain decal.
inline int32_t DecalColour(CTexture* t, uint32_t f, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float cx, float cy,
                           int32_t d, float e1, float e2, float e3, float e4, const SColor4*, int32_t)
{
    return Decal('c', t, f, x1, y1, x2, y2, cx, cy, d, e1, e2, e3, e4);
}
inline int32_t DecalPacked(CTexture* t, uint32_t f, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float cx, float cy,
                           int32_t d, float e1, float e2, float e3, float e4, float, int32_t)
{
    return Decal('k', t, f, x1, y1, x2, y2, cx, cy, d, e1, e2, e3, e4);
}
// Recorded twice: the number for comparing lists, the text for checking its place among the state
// switches.
inline void Batches(int32_t list)
{
    Recording().batches.push_back(list);
    Recording().calls.push_back("DrawTerrainBatches " + std::to_string(list));
}
inline void DepthWrite(int32_t on) { Recording().calls.push_back("SetDepthWrite " + std::to_string(on)); }
inline void Wrap(int32_t on) { Recording().calls.push_back("SetTextureWrap " + std::to_string(on)); }
inline void Additive() { Recording().calls.push_back("SetBlendAdditive"); }
inline void BlendOff() { Recording().calls.push_back("SetBlendOff"); }
inline void Texturing(int32_t) {}
inline void ScreenRect(float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1, uint32_t c,
                       float z)
{
    Recording().rects.push_back({x0, x1, y0, y1, u0, u1, v0, v1, c, z});
    Recording().calls.push_back("DrawScreenRect");
}
inline void Filter(int32_t smooth, int32_t mipmap)
{
    Recording().calls.push_back("SetTextureFilter " + std::to_string(smooth) + " " + std::to_string(mipmap));
}
inline void AlphaBlend() { Recording().calls.push_back("SetBlendAlpha"); }
} // namespace recorded

class CRecordingTable {
public:
    // Wipes table and recording before filling the slots, so nothing from an earlier test is left.
    // A fixture may replace single slots afterwards, as a member guard is built before SetUp()
    // runs.
    CRecordingTable()
    {
        ClearRendererTable(RendererTable());
        Recording() = SRecording{};
        SRendererTable& t = RendererTable();
        t.TransformMesh = &recorded::Transform;
        t.HitTestFaces = &recorded::HitTest;
        t.DrawMeshFaces = &recorded::Faces;
        t.BindSurface = &recorded::Bind;
        t.UploadSurface = &recorded::Upload;
        t.FreeSurface = &recorded::Free;
        t.EnableTexturing = &recorded::Texturing;
        t.DrawTriangle = &recorded::Triangle;
        t.DrawTriangleFog = &recorded::TriangleFog;
        t.DrawTerrainDecal = &recorded::DecalPlain;
        t.DrawTerrainDecalColor = &recorded::DecalColour;
        t.DrawTerrainDecalPacked = &recorded::DecalPacked;
        t.DrawTerrainBatches = &recorded::Batches;
        t.SetDepthWrite = &recorded::DepthWrite;
        t.SetTextureWrap = &recorded::Wrap;
        t.SetBlendAdditive = &recorded::Additive;
        t.SetBlendOff = &recorded::BlendOff;
        t.DrawScreenRect = &recorded::ScreenRect;
        t.SetTextureFilter = &recorded::Filter;
        t.SetBlendAlpha = &recorded::AlphaBlend;
    }
    // The recorded data goes with the guard, so whatever a test wants to check must be read before
    // this point.
    ~CRecordingTable()
    {
        ClearRendererTable(RendererTable());
        Recording() = SRecording{};
    }
    // A copy's destructor would empty the table while the other guard was still in use.
    CRecordingTable(const CRecordingTable&) = delete;
    CRecordingTable& operator=(const CRecordingTable&) = delete;

    // Both operators reach the global recording, so they give the same object as Recording().
    SRecording& operator*() { return Recording(); }
    SRecording* operator->() { return &Recording(); }
};

} // namespace scenetest
