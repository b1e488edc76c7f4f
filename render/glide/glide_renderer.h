#pragma once
// The Glide renderer: the renderer table's slots carried out on a Glide board. It does not link
// against the Glide library: LoadGlideLibrary opens the library by file name and binds its 84
// entry points by their decorated names into GlideEntryPoints(), through which every Glide call
// of the renderer goes (a library lacking any name is not loadable). EnumerateGlide lists the
// boards with the five display modes of the mode table, StartGlide opens one (OpenGlide) and
// CloseGlide closes it.
//
// Everything is drawn as Glide vertex records in screen space: x, y, packed colour (alpha in bits
// 24-31, red 16-23), z (device depth: offset + depth x scale, larger nearer), w (1), s and t
// (texture coordinates on the 0..256 scale) and, when the board offers per-vertex fog
// ("FOGCOORD"), a fog coordinate at byte 36. The renderer exists in two variants chosen at open
// by that support: 36-byte records without fog coordinates, 40-byte records with them; the
// slots of the other variant are never called.
//
// Texture memory: CGlideTextureMemory cuts a texture unit's memory into blocks of 2736 bytes and
// places each image in an aligned run of blocks that depends only on its width (32, 64, 128 or
// 256 texels; narrower images take one block, which holds them whole); images wider than 256
// texels or not a power of two wide, and images taller than wide, are refused (they would
// overrun their run).
//
// Module state, main thread only, inside the frame semaphore.

#include <cstdint>
#include <vector>

#include "platform/glide/glide_api.h"
#include "render/graphics_device.h"
#include "render/renderer_table.h"

class CConsole;
class CTextureSurface;
class IWindowSystem;
struct SRendererBackEnd;

// A Glide board of the device list.
struct SGlideDevice : SGraphicsDevice {
    int32_t glideVersion = 3;
};

// The bound entry points (null until bound).
struct SGlideEntryPoints {
#define TORVANE_GLIDE_POINTER(name, bytes, result, params) glide::name##Fn* name = nullptr;
    TORVANE_GLIDE_ENTRY_POINTS(TORVANE_GLIDE_POINTER)
#undef TORVANE_GLIDE_POINTER
};
SGlideEntryPoints& GlideEntryPoints();

// 1 when the library loaded and every entry point was found (all bound), else 0 (nothing kept).
int32_t LoadGlideLibrary(const char* fileName);
void FreeGlideLibrary();
bool GlideLibraryLoaded();

// Appends one device per usable board to the device list (the "Glide" switch of
// "Graphics\Enumeration" permitting).
void EnumerateGlide();
// The start routine of Glide devices: 1 when open, 0 after a full clean-up.
int32_t StartGlide(SGraphicsDevice& device, IWindowSystem& window);
int32_t OpenGlide(const char* libraryName, IWindowSystem* window, int32_t fullScreen, int32_t width, int32_t height);
int32_t CloseGlide(int32_t restoreWindow);
const SRendererBackEnd& GlideBackEnd();
// The console entries "Glide.Lights.On", "Glide.Lights.Off", "Glide.WakeUp", "Glide.FlipWait";
// 1 when all four registered.
int32_t RegisterGlideVariables(CConsole& console);

// Texture memory of one texture unit.
inline constexpr uint32_t kGlideBlockBytes = 2736;
inline constexpr uint32_t kGlideTwoMegabytes = 2097152;

class CGlideTextureMemory {
public:
    uint32_t minAddress = 0;
    uint32_t maxAddress = 0;
    int32_t usedBlocks = 0;
    int32_t unit = 0;
    // The surface occupying each block, or null.
    std::vector<const CTextureSurface*> blockOwners;

    // (Re)initialises the pool for a texture unit from the board's range ("MemoryFixed2Megs":
    // the first 2 MB); "SwitchCardIfNeeded" 0 clears the activation slots.
    void Init(int32_t textureUnit);
    // Empty: no range, no blocks.
    void Clear();
    int32_t BlockCount() const { return static_cast<int32_t>(blockOwners.size()); }
    // The first free aligned run of count blocks that does not straddle the unit's 2 MB line and
    // leaves the last count blocks unused; -1 when there is none.
    int32_t FindRun(int32_t count) const;
    int32_t UploadRGB565(CTextureSurface* surface);
    int32_t UploadARGB1555(CTextureSurface* surface);
    int32_t UploadARGB4444(CTextureSurface* surface);
    int32_t UploadSecondUnit(CTextureSurface* surface);
    void Free(CTextureSurface* surface);
    // The texture record of an uploaded surface (data null).
    glide::SGrTexInfo TextureInfo(const CTextureSurface& surface) const;

private:
    int32_t Upload(CTextureSurface* surface, int32_t format, int32_t selector);
};

// Blocks of an image of that width of its largest uploaded level: 1, 4, 16 or 64; 0 for any
// other width.
int32_t GlideBlocksForWidth(int32_t width);
// The level code of a width (log2 for 1..256, else 0).
int32_t GlideLevelCode(int32_t width);

// The renderer's state.
struct SGlideState {
    bool open = false;
    glide::GrContext context = 0;
    int32_t resolution = 0;
    int32_t textureUnits = 1;
    int32_t fogCoordinates = 0;
    float fogCoordinateTable[256] = {};
    int32_t displayActive = 0;
    float depthOffset = 49152.0f;
    float depthScale = -32768.0f;
    int32_t restartFlag = 0;
    int32_t flipWait = 0;
    // 0 not set, 1 textured, 2 untextured.
    int32_t combineState = 0;
    CGlideTextureMemory pools[2];
    // The activation routines, kept for "Glide.WakeUp".
    void (*setDisplayActive)(int32_t) = nullptr;
};
SGlideState& Glide();

// Glide vertex records.
struct SGlideVertex {
    float x, y;
    uint32_t argb;
    float z, w, s, t;
    uint32_t unused[2];
};
struct SGlideFogVertex : SGlideVertex {
    float fog;
};
static_assert(sizeof(SGlideVertex) == 36 && sizeof(SGlideFogVertex) == 40, "Glide vertex records");

// The transformed-vertex buffer and the vertex half of the triangle queue of both variants.
std::vector<SGlideVertex>& GlideVertices();
std::vector<SGlideFogVertex>& GlideFogVertices();
std::vector<SGlideVertex>& GlideQueueVertices();
std::vector<SGlideFogVertex>& GlideFogQueueVertices();

// Fills the slots of the variant (fog coordinates or not).
void FillGlidePrimitiveSlots(SRendererTable& table, bool fog);
void FillGlideMeshSlots(SRendererTable& table, bool fog);
void FillGlideTerrainSlots(SRendererTable& table, bool fog);
// Drops the terrain store's blocks when they are the Glide renderer's.
void ReleaseGlideTerrainStorage();
void FillGlideSurfaceSlots(SRendererTable& table, bool secondUnit);
void GlideEnableTexturing(int32_t on);
void GlideSetTextureWrap(int32_t on);
