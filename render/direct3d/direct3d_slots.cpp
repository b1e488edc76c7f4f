// The renderer-table slots of the Direct3D renderer: plain functions that convert the table's
// float colours to device words and forward to the renderer.

#include "render/direct3d/direct3d_renderer.h"
#include "render/direct3d/direct3d_slots.h"
#include "render/direct3d/direct3d_terrain.h"
#include "render/mesh_part.h"

#include <algorithm>

namespace {

using SCorner = CDirect3DRenderer::SCorner;

// Packs an opaque diffuse word, with alpha, red, green and blue from the top byte down. The alpha
// byte is fixed at 0xFF, so channel bytes 0x10, 0x20 and 0x30 give 0xFF102030; a caller that wants
// another top byte has to mask this one off first.
inline uint32_t Diffuse(const SColor3* c)
{
    return 0xFF000000u | (ColourByte(c->red) << 16) | (ColourByte(c->green) << 8) | ColourByte(c->blue);
}

// Same layout, but the top byte comes from the colour's own alpha. The type of the colour pointer
// picks the overload, so triangle functions with identical bodies differ in alpha only through
// their parameter types.
inline uint32_t Diffuse(const SColor4* c)
{
    return (ColourByte(c->alpha) << 24) | (ColourByte(c->red) << 16) | (ColourByte(c->green) << 8) |
           ColourByte(c->blue);
}

// Fog travels in the alpha byte of the specular word, where fixed-function Direct3D reads the
// vertex fog factor: 255 leaves a pixel unfogged and 0 gives the pure fog colour. The lower 24
// bits stay 0, so no highlight is added.
inline uint32_t Fog(float fog) { return ColourByte(fog) << 24; }

// A full fog factor over a black specular colour, for the triangle slots that take no fog value. A
// plain 0 would mean complete fog whenever fog is switched on.
constexpr uint32_t kNoFog = 0xFF000000u;

// Corners are opaque and unfogged. The false handed to DrawScreenTriangle is the same argument
// that the kCulled templates set to true for their culled slots.
void DrawTriangle(const SScreenPoint* p0, const SColor3* c0, float u0, float v0, const SScreenPoint* p1,
                  const SColor3* c1, float u1, float v1, const SScreenPoint* p2, const SColor3* c2, float u2, float v2)
{
    const SCorner c[3] = {
        {p0, Diffuse(c0), kNoFog, u0, v0}, {p1, Diffuse(c1), kNoFog, u1, v1}, {p2, Diffuse(c2), kNoFog, u2, v2}};
    Direct3D().DrawScreenTriangle(c, false);
}

// One body serves two table slots. The flag is a template argument because a slot is a plain
// function pointer with a fixed signature, which leaves no room for an extra parameter.
template <bool kCulled>
void DrawTriangleFog(const SScreenPoint* p0, const SColor3* c0, float u0, float v0, float f0, const SScreenPoint* p1,
                     const SColor3* c1, float u1, float v1, float f1, const SScreenPoint* p2, const SColor3* c2,
                     float u2, float v2, float f2)
{
    const SCorner c[3] = {
        {p0, Diffuse(c0), Fog(f0), u0, v0}, {p1, Diffuse(c1), Fog(f1), u1, v1}, {p2, Diffuse(c2), Fog(f2), u2, v2}};
    Direct3D().DrawScreenTriangle(c, kCulled);
}

void DrawTriangleFogAlpha(const SScreenPoint* p0, const SColor3* c0, float u0, float v0, float f0,
                          const SScreenPoint* p1, const SColor3* c1, float u1, float v1, float f1,
                          const SScreenPoint* p2, const SColor3* c2, float u2, float v2, float f2, float alpha)
{
    // Converted once, since the triangle has a single alpha rather than one for each corner.
    const uint32_t a = ColourByte(alpha) << 24;
    // Diffuse returns alpha 0xFF for a three-channel colour, and OR-ing onto that would leave it
    // at 0xFF, so the byte is cleared first. An alpha byte of 0x80 on 0xFF102030 gives 0x80102030.
    const SCorner c[3] = {{p0, (Diffuse(c0) & 0xFFFFFF) | a, Fog(f0), u0, v0},
                          {p1, (Diffuse(c1) & 0xFFFFFF) | a, Fog(f1), u1, v1},
                          {p2, (Diffuse(c2) & 0xFFFFFF) | a, Fog(f2), u2, v2}};
    Direct3D().DrawScreenTriangle(c, false);
}

void DrawTriangleRGBA(const SScreenPoint* p0, const SColor4* c0, float u0, float v0, const SScreenPoint* p1,
                      const SColor4* c1, float u1, float v1, const SScreenPoint* p2, const SColor4* c2, float u2,
                      float v2)
{
    // Corners keep their own alpha here, because Diffuse resolves to the four-channel overload and
    // nothing is masked.
    const SCorner c[3] = {
        {p0, Diffuse(c0), kNoFog, u0, v0}, {p1, Diffuse(c1), kNoFog, u1, v1}, {p2, Diffuse(c2), kNoFog, u2, v2}};
    Direct3D().DrawScreenTriangle(c, false);
}

// Alpha goes to the top byte of the diffuse word and fog to the top byte of the specular word, so
// a corner can be both translucent and fogged.
template <bool kCulled>
void DrawTriangleRGBAFog(const SScreenPoint* p0, const SColor4* c0, float u0, float v0, float f0,
                         const SScreenPoint* p1, const SColor4* c1, float u1, float v1, float f1,
                         const SScreenPoint* p2, const SColor4* c2, float u2, float v2, float f2)
{
    const SCorner c[3] = {
        {p0, Diffuse(c0), Fog(f0), u0, v0}, {p1, Diffuse(c1), Fog(f1), u1, v1}, {p2, Diffuse(c2), Fog(f2), u2, v2}};
    Direct3D().DrawScreenTriangle(c, kCulled);
}

void DrawTriangleSpecular(const SScreenPoint* p0, const SColor4* c0, const SColor3* s0, float u0, float v0, float f0,
                          const SScreenPoint* p1, const SColor4* c1, const SColor3* s1, float u1, float v1, float f1,
                          const SScreenPoint* p2, const SColor4* c2, const SColor3* s2, float u2, float v2, float f2)
{
    // Highlight and fog share one word. The mask drops the 0xFF that Diffuse puts in the top byte,
    // which would otherwise swallow the fog factor: fog byte 0x40 with highlight 0x102030 gives
    // 0x40102030.
    auto specular = [](const SColor3* s, float fog) { return Fog(fog) | (Diffuse(s) & 0xFFFFFF); };
    const SCorner c[3] = {{p0, Diffuse(c0), specular(s0, f0), u0, v0},
                          {p1, Diffuse(c1), specular(s1, f1), u1, v1},
                          {p2, Diffuse(c2), specular(s2, f2), u2, v2}};
    Direct3D().DrawScreenTriangle(c, false);
}

// The forwarders from here on exist because the table holds plain function pointers, which cannot
// point at member functions. They fetch the renderer through Direct3D() at the time of the call,
// so no slot keeps a pointer to it.
void SetDepthRange(float n, float f) { Direct3D().SetDepthRange(n, f); }
void DrawScreenTriangles(const float* xy, const float* uv, int32_t vc, int32_t tc, const uint16_t* i, float z)
{
    Direct3D().DrawScreenTriangles(xy, uv, vc, tc, i, z);
}
void DrawScreenRect(float x1, float x2, float y1, float y2, float u1, float u2, float v1, float v2, uint32_t c, float z)
{
    Direct3D().DrawScreenRect(x1, x2, y1, y2, u1, u2, v1, v2, c, z);
}
void DrawScreenRectLit(float x1, float x2, float y1, float y2, float u1, float u2, float v1, float v2, uint32_t c,
                       float z)
{
    Direct3D().DrawScreenRectLit(x1, x2, y1, y2, u1, u2, v1, v2, c, z);
}
int32_t HasVertexFog() { return Direct3D().HasVertexFog(); }
int32_t FlushTriangleQueue() { return Direct3D().FlushTriangleQueue(); }
void DrawMeshFaces(CTexture* t, const SFaceList* f, int32_t mask) { Direct3D().DrawMeshFaces(t, f, mask); }
int32_t HitTestFaces(const SFaceList* f) { return Direct3D().HitTestFaces(f); }
void ReserveVertices(int32_t v, int32_t q) { Direct3D().ReserveVertices(v, q); }
void WriteScreenPixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint32_t* p)
{
    Direct3D().WriteScreenPixels(x1, y1, x2, y2, p);
}
void ReadScreenPixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t* out)
{
    Direct3D().ReadScreenPixels(x1, y1, x2, y2, out);
}
void SetBlendAdditive() { Direct3D().SetBlendAdditive(); }
void SetBlendOff() { Direct3D().SetBlendOff(); }
void SetBlendAlpha() { Direct3D().SetBlendAlpha(); }
void SetDepthWrite(int32_t on) { Direct3D().SetDepthWrite(on); }
void SetDepthTest(int32_t on) { Direct3D().SetDepthTest(on); }
void SetTextureWrap(int32_t on) { Direct3D().SetTextureWrap(on); }
void SetFog(int32_t on) { Direct3D().SetFog(on); }
int32_t BeginFrame(const SColor4* colour, int32_t clear) { return Direct3D().BeginFrame(colour, clear); }
int32_t EndFrame(int32_t present) { return Direct3D().EndFrame(present); }
// The first three arguments only satisfy the slot's signature; the renderer gets just the range.
void TransformVertexRange(const void*, const void*, int32_t, int32_t first, int32_t end)
{
    Direct3D().TransformVertexRange(first, end);
}
void ClearVertexRange(int32_t first, int32_t end) { Direct3D().ClearVertexRange(first, end); }
void EnableTexturing(int32_t on) { Direct3D().EnableTexturing(on); }
int32_t BindSurface(CTextureSurface* s) { return Direct3D().BindSurface(s); }
int32_t UploadSurface(CTextureSurface* s) { return Direct3D().UploadSurface(s); }
void FreeSurface(CTextureSurface* s) { Direct3D().FreeSurface(s); }
void SetTextureFilter(int32_t smooth, int32_t mipmap) { Direct3D().SetTextureFilter(smooth, mipmap); }
void SetTextureFilterModes(int32_t mn, int32_t mg) { Direct3D().SetTextureFilterModes(mn, mg); }
void SetSpecular(int32_t on) { Direct3D().SetSpecular(on); }
void SetDither(int32_t on) { Direct3D().SetDither(on); }
void SetFogColor(const SColor3* rgb) { Direct3D().SetFogColor(rgb); }
void SetCursorPosition(float x, float y) { Direct3D().SetCursorPosition(x, y); }
void SetGamma(float r, float g, float b) { Direct3D().SetGamma(r, g, b); }
// Stands in where there is no gamma ramp, so that callers can use the slot without testing it for
// null.
void SetGammaNone(float, float, float) {}

// The mesh transforms and the face passes.
int32_t TransformMeshLit(CMeshPart* part) { return part != nullptr ? Direct3D().TransformMeshLit(*part) : 0; }
// A null part gives 1 here but 0 from TransformMeshLit; keep the two results apart when changing
// either.
int32_t TransformMeshUnlit(CMeshPart* part) { return part != nullptr ? Direct3D().TransformMeshUnlit(*part) : 1; }
void TransformSkinnedPart(CMeshPart* root, CMeshPart* bone)
{
    // The renderer takes both parts by reference, so neither may be null when it is called. If
    // either is missing, nothing is transformed.
    if (root != nullptr && bone != nullptr)
        Direct3D().TransformSkinnedPart(*root, *bone);
}
int32_t TransformEffectVertices(CMeshPart* part, const SColor4* colour, float fog)
{
    // The default for a null colour. It is static so that the reference passed on does not depend
    // on a temporary, and it is built only once.
    static const SColor4 kWhite{255, 255, 255, 255};
    return part != nullptr ? Direct3D().TransformEffectVertices(*part, colour != nullptr ? *colour : kWhite, fog) : 1;
}
void SetPlanarTexCoords(CMeshPart* part, float uBase, float uScale, float vBase, float vScale)
{
    if (part != nullptr)
        Direct3D().SetPlanarTexCoords(*part, uBase, uScale, vBase, vScale);
}
// The slot and the renderer's method have different names; this is where they are joined.
void D3DStageSetup() { Direct3D().SpecularStageSetup(); }

} // namespace

// Fills the table except for SetCursorPosition and SetGamma, which SetDirect3DDeviceSlots
// supplies. The terrain slots point straight at functions of the terrain code instead of at
// forwarders in this namespace.
void FillDirect3DSlots(SRendererTable& t)
{
    t.DrawTerrainDecalPacked = &Direct3DDrawTerrainDecalPacked;
    t.DrawTerrainDecalColor = &Direct3DDrawTerrainDecalColor;
    t.DrawTerrainDecal = &Direct3DDrawTerrainDecal;
    t.SetDepthRange = &SetDepthRange;
    t.DrawScreenTriangles = &DrawScreenTriangles;
    t.DrawScreenRectLit = &DrawScreenRectLit;
    t.DrawTerrainBatches = &Direct3DDrawTerrainBatches;
    t.DrawTerrain = &Direct3DDrawTerrain;
    t.DrawScreenRect = &DrawScreenRect;
    t.HasVertexFog = &HasVertexFog;
    t.FlushTriangleQueue = &FlushTriangleQueue;
    t.ReserveVertices = &ReserveVertices;
    t.WriteScreenPixels = &WriteScreenPixels;
    t.ReadScreenPixels = &ReadScreenPixels;
    // Puts the adding version in the slot, so a choice made by SetDirect3DAdditiveSlot holds only
    // if that function runs after this one.
    t.SetBlendAdditive = &SetBlendAdditive;
    t.SetBlendOff = &SetBlendOff;
    t.SetBlendAlpha = &SetBlendAlpha;
    t.SetDepthWrite = &SetDepthWrite;
    t.SetDepthTest = &SetDepthTest;
    t.SetTextureWrap = &SetTextureWrap;
    t.SetFog = &SetFog;
    t.BeginFrame = &BeginFrame;
    t.EndFrame = &EndFrame;
    t.DrawMeshFaces = &DrawMeshFaces;
    t.TransformVertexRange = &TransformVertexRange;
    t.ClearVertexRange = &ClearVertexRange;
    t.HitTestFaces = &HitTestFaces;
    t.EnableTexturing = &EnableTexturing;
    t.BindSurface = &BindSurface;
    t.UploadSurface = &UploadSurface;
    t.FreeSurface = &FreeSurface;
    t.SetTextureFilter = &SetTextureFilter;
    t.SetTextureFilterModes = &SetTextureFilterModes;
    t.SetSpecular = &SetSpecular;
    t.SetDither = &SetDither;
    t.SetFogColor = &SetFogColor;
    t.DrawTriangle = &DrawTriangle;
    t.DrawTriangleFog = &DrawTriangleFog<false>;
    t.DrawTriangleFogAlpha = &DrawTriangleFogAlpha;
    t.DrawTriangleFogCulled = &DrawTriangleFog<true>;
    t.DrawTriangleRGBA = &DrawTriangleRGBA;
    t.DrawTriangleRGBAFog = &DrawTriangleRGBAFog<false>;
    t.DrawTriangleRGBAFogCulled = &DrawTriangleRGBAFog<true>;
    t.DrawTriangleSpecular = &DrawTriangleSpecular;
    t.TransformSkinnedPart = &TransformSkinnedPart;
    t.TransformEffectVertices = &TransformEffectVertices;
    t.TransformMeshLit = &TransformMeshLit;
    t.TransformMeshUnlit = &TransformMeshUnlit;
    t.SetPlanarTexCoords = &SetPlanarTexCoords;
    t.D3DStageSetup = &D3DStageSetup;
}

void SetDirect3DDeviceSlots(SRendererTable& t, bool gamma)
{
    t.SetCursorPosition = &SetCursorPosition;
    // Either way the slot ends up non-null, and a later call with the other flag swaps the
    // routine.
    t.SetGamma = gamma ? &SetGamma : &SetGammaNone;
}

void SetDirect3DAdditiveSlot(SRendererTable& t, bool additive)
{
    // Without additive blending the slot points at the alpha routine, so callers go on asking for
    // additive blending and need not know what the device can do.
    t.SetBlendAdditive = additive ? &SetBlendAdditive : &SetBlendAlpha;
}
