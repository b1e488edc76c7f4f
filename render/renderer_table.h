#pragma once
// The renderer table: every picture the game draws goes through these 61 function slots. The
// open routine of the chosen renderer stores its implementations into them (OpenRenderer,
// render/renderer.h); callers call the slots directly and never know which renderer is open.
// Before any renderer is open every slot is null. Some slots stay null on some renderers (the
// cursor, the second texture unit, the skinned-mesh slots ...): a caller tests such a slot for
// null or knows which renderer is open.
//
// Units at the table:
//   - screen positions in back-buffer pixels; screen rectangles and ReadScreenPixels have y
//     downwards on every renderer, the triangle and transform slots use the open renderer's own
//     direction (projectionScaleY of the render state carries the sign);
//   - triangle depth 0 (near) .. 1 (far), mapped through SetDepthRange;
//   - float colours in the renderer's colorScale (255 or 1); packed colours with red in bits
//     0-7, green 8-15, blue 16-23, alpha 24-31;
//   - triangle and mesh texture coordinates pre-multiplied by texCoordScale, screen-rectangle
//     ones plain 0..1;
//   - fog 0..255 per vertex, 255 meaning no fog;
//   - booleans are int32, any non-zero value true.
//
// The slots are listed once, in their fixed order, in TORVANE_RENDERER_SLOTS; the table record,
// the slot names and the test renderers are all made from that list.
//
// Main thread only, inside the frame semaphore; no lock.

#include <cstdint>

#include "core/containers/dyn_array.h"

class CTexture;
class CTextureSurface;
class CMesh;
class CMeshPart;

// A colour with red in bits 16-23 (ARGB) as a packed colour (red in bits 0-7), and back: the
// red and blue bytes change places.
constexpr uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu); }

// One corner of a screen triangle: pixels and depth 0..1.
struct SScreenPoint {
    float x, y, z;
};

struct SColor3 {
    float red, green, blue;
};

struct SColor4 {
    float red, green, blue, alpha;
};

// One triangle of a mesh part: indices into the transformed-vertex buffer and the passes it
// takes part in (the face is drawn when passMask AND the caller's mask is not 0).
struct SMeshFace {
    uint16_t index[3];
    uint16_t passMask;
};

using SFaceList = CDynArray<SMeshFace>;

// The side record of each transformed vertex. A clipped vertex lies outside the view: every
// face using it is skipped by DrawMeshFaces and HitTestFaces.
struct SVertexClip {
    int32_t clipped;
    float work[5]; // lighting and view-space values private to the transform slots
    float screenX, screenY, depth;
};

// A slot's argument list and result, given as a function type.
#define TORVANE_TRIANGLE_CORNER const SScreenPoint*, const SColor3*, float, float
#define TORVANE_TRIANGLE_CORNER_FOG const SScreenPoint*, const SColor3*, float, float, float
#define TORVANE_TRIANGLE_CORNER_RGBA const SScreenPoint*, const SColor4*, float, float
#define TORVANE_TRIANGLE_CORNER_RGBA_FOG const SScreenPoint*, const SColor4*, float, float, float
#define TORVANE_SCREEN_RECT float, float, float, float, float, float, float, float, uint32_t, float

// X(number, name, function type). Decals: texture, frame selector, cell rectangle x1, y1, x2,
// y2 (x2, y2 exclusive), reference point, direction 0..255, extents e1..e4, then alpha or colour
// and the fog flag; they return the chain head or -1.
#define TORVANE_RENDERER_SLOTS(X)                                                                                      \
    X(1, DrawTerrainDecalPacked,                                                                                       \
      int32_t(CTexture*, uint32_t, int32_t, int32_t, int32_t, int32_t, float, float, int32_t, float, float, float,     \
              float, float, int32_t))                                                                                  \
    X(2, DrawTerrainDecalColor,                                                                                        \
      int32_t(CTexture*, uint32_t, int32_t, int32_t, int32_t, int32_t, float, float, int32_t, float, float, float,     \
              float, const SColor4*, int32_t))                                                                         \
    X(3, DrawTerrainDecal,                                                                                             \
      int32_t(CTexture*, uint32_t, int32_t, int32_t, int32_t, int32_t, float, float, int32_t, float, float, float,     \
              float))                                                                                                  \
    X(4, SetCursorPosition, void(float x, float y))                                                                    \
    X(5, SetDepthRange, void(float nearDepth, float farDepth))                                                         \
    /* xy pairs, uv pairs, vertex count (<= 32), triangle count, indices, depth */                                     \
    X(6, DrawScreenTriangles, void(const float*, const float*, int32_t, int32_t, const uint16_t*, float))              \
    X(7, DrawScreenRectLit, void(TORVANE_SCREEN_RECT))                                                                 \
    X(8, DrawTerrainBatches, void(int32_t list))                                                                       \
    X(9, DrawTerrain, void(int32_t, int32_t, int32_t, int32_t))                                                        \
    X(10, ReservedSlot, void())                                                                                        \
    /* left, right, top, bottom, uLeft, uRight, vTop, vBottom, packed colour, depth */                                 \
    X(11, DrawScreenRect, void(TORVANE_SCREEN_RECT))                                                                   \
    X(12, HasVertexFog, int32_t())                                                                                     \
    X(13, FlushTriangleQueue, int32_t())                                                                               \
    X(14, SetGamma, void(float red, float green, float blue))                                                          \
    X(15, ReserveVertices, void(int32_t vertexCount, int32_t queueVertexCount))                                        \
    /* x1, y1, x2, y2 inclusive */                                                                                     \
    X(16, WriteScreenPixels, void(int32_t, int32_t, int32_t, int32_t, const uint32_t*))                                \
    X(17, ReadScreenPixels, void(int32_t, int32_t, int32_t, int32_t, uint32_t*))                                       \
    X(18, SetBlendAdditive, void())                                                                                    \
    X(19, SetBlendOff, void())                                                                                         \
    X(20, SetBlendAlpha, void())                                                                                       \
    X(21, SetBlendModulate2x, void())                                                                                  \
    X(22, SetDepthWrite, void(int32_t on))                                                                             \
    X(23, SetDepthTest, void(int32_t on))                                                                              \
    X(24, SetTextureWrap, void(int32_t repeat))                                                                        \
    X(25, SetFog, void(int32_t on))                                                                                    \
    X(26, BeginFrame, int32_t(const SColor4* clearColor, int32_t clear))                                               \
    X(27, EndFrame, int32_t(int32_t present))                                                                          \
    X(28, DrawMeshFaces, void(CTexture*, const SFaceList*, int32_t passMask))                                          \
    X(29, TransformVertexRange, void(const void*, const void*, int32_t, int32_t first, int32_t end))                   \
    X(30, ClearVertexRange, void(int32_t first, int32_t end))                                                          \
    X(31, HitTestFaces, int32_t(const SFaceList*))                                                                     \
    X(32, EnableTexturing, void(int32_t on))                                                                           \
    X(33, BindSurface, int32_t(CTextureSurface*))                                                                      \
    X(34, UploadSurface, int32_t(CTextureSurface*))                                                                    \
    X(35, FreeSurface, void(CTextureSurface*))                                                                         \
    X(36, BindSurfaceSecondUnit, void(CTextureSurface*))                                                               \
    X(37, UploadSurfaceSecondUnit, int32_t(CTextureSurface*))                                                          \
    X(38, FreeSurfaceSecondUnit, void(CTextureSurface*))                                                               \
    X(39, SetTextureFilter, void(int32_t smooth, int32_t mipmap))                                                      \
    X(40, SetTextureFilterModes, void(int32_t minification, int32_t magnification))                                    \
    X(41, SetSpecular, void(int32_t on))                                                                               \
    X(42, SetDither, void(int32_t on))                                                                                 \
    X(43, SetFogColor, void(const SColor3*))                                                                           \
    X(44, DrawTriangle, void(TORVANE_TRIANGLE_CORNER, TORVANE_TRIANGLE_CORNER, TORVANE_TRIANGLE_CORNER))               \
    X(45, DrawTriangleFog,                                                                                             \
      void(TORVANE_TRIANGLE_CORNER_FOG, TORVANE_TRIANGLE_CORNER_FOG, TORVANE_TRIANGLE_CORNER_FOG))                     \
    X(46, DrawTriangleFogAlpha,                                                                                        \
      void(TORVANE_TRIANGLE_CORNER_FOG, TORVANE_TRIANGLE_CORNER_FOG, TORVANE_TRIANGLE_CORNER_FOG, float))              \
    X(47, DrawTriangleFogCulled,                                                                                       \
      void(TORVANE_TRIANGLE_CORNER_FOG, TORVANE_TRIANGLE_CORNER_FOG, TORVANE_TRIANGLE_CORNER_FOG))                     \
    X(48, DrawTriangleRGBA,                                                                                            \
      void(TORVANE_TRIANGLE_CORNER_RGBA, TORVANE_TRIANGLE_CORNER_RGBA, TORVANE_TRIANGLE_CORNER_RGBA))                  \
    X(49, DrawTriangleRGBAFog,                                                                                         \
      void(TORVANE_TRIANGLE_CORNER_RGBA_FOG, TORVANE_TRIANGLE_CORNER_RGBA_FOG, TORVANE_TRIANGLE_CORNER_RGBA_FOG))      \
    X(50, DrawTriangleRGBAFogCulled,                                                                                   \
      void(TORVANE_TRIANGLE_CORNER_RGBA_FOG, TORVANE_TRIANGLE_CORNER_RGBA_FOG, TORVANE_TRIANGLE_CORNER_RGBA_FOG))      \
    /* per corner: point, colour, specular colour, u, v, fog */                                                        \
    X(51, DrawTriangleSpecular,                                                                                        \
      void(const SScreenPoint*, const SColor4*, const SColor3*, float, float, float, const SScreenPoint*,              \
           const SColor4*, const SColor3*, float, float, float, const SScreenPoint*, const SColor4*, const SColor3*,   \
           float, float, float))                                                                                       \
    X(52, TransformMesh, int32_t(CMeshPart*))                                                                          \
    /* the skinned mesh's root part and one bone part */                                                               \
    X(53, TransformSkinnedPart, void(CMeshPart*, CMeshPart*))                                                          \
    /* effect parts share the mesh part's layout */                                                                    \
    X(54, TransformEffectVertices, int32_t(CMeshPart*, const SColor4*, float fog))                                     \
    X(55, TransformMeshLit, int32_t(CMeshPart*))                                                                       \
    X(56, TransformMeshUnlit, int32_t(CMeshPart*))                                                                     \
    X(57, SetPlanarTexCoords, void(CMeshPart*, float uBase, float uScale, float vBase, float vScale))                  \
    X(58, SetDisplayActive, void(int32_t on))                                                                          \
    X(59, OnWindowActivate, void())                                                                                    \
    X(60, OnWindowDeactivate, void())                                                                                  \
    X(61, D3DStageSetup, void())

struct SRendererTable {
#define TORVANE_DECLARE_SLOT(number, name, type)                                                                       \
    using name##Fn = type;                                                                                             \
    name##Fn* name = nullptr;
    TORVANE_RENDERER_SLOTS(TORVANE_DECLARE_SLOT)
#undef TORVANE_DECLARE_SLOT
};

inline constexpr int kRendererSlotCount = 61;
static_assert(sizeof(SRendererTable) == kRendererSlotCount * sizeof(void (*)()), "one pointer per slot");

// The slot names in table order (index = slot number - 1).
extern const char* const kRendererSlotNames[kRendererSlotCount];

// The program's table.
extern SRendererTable g_rendererTable;
inline SRendererTable& RendererTable() { return g_rendererTable; }

// Every slot set to null.
void ClearRendererTable(SRendererTable& table);
// The slot at table position index (0..60), as an untyped pointer; null when empty.
const void* RendererSlotAt(const SRendererTable& table, int index);
