#pragma once
// Our Glide library: the Glide 3 programming interface of an emulated board, offered the way a
// renderer finds a system library, by file name and entry-point name. The renderer never links
// against these functions; it opens the library "glide3x.dll" with OpenGlideLibrary and looks
// each entry point up by its decorated name ("_grDrawLine@8": an underscore, the name, an at
// sign and the byte size of the arguments on the 32-bit interface the names come from).
//
// The board itself (platform/glide/glide_board.h) keeps the whole device state: texture memory
// of its texture units by byte address, the colour, alpha and texture combine units, blending,
// the depth buffer, the fog table read on the per-vertex fog coordinate, the vertex layout, and
// a 16-bit RGB 565 colour buffer for read-back. It draws through a back end: OpenGL on the main
// window (platform/gl) in the running program, or the recording back end of the tests.
//
// The numbers below (queries, formats, combine codes ...) are those the library's callers pass.
// Main thread only.

#include <cstdint>

namespace glide {

using GrContext = uintptr_t; // 0: no context

// The record of a texture in texture memory: its levels (level codes log2 of the width of a
// square level, 0..8), the aspect code (0: square), the texel format and the texels of all
// levels, largest first.
struct SGrTexInfo {
    int32_t smallLodLog2 = 0;
    int32_t largeLodLog2 = 0;
    int32_t aspectRatioLog2 = 0;
    int32_t format = 0;
    void* data = nullptr;
};
static_assert(sizeof(int32_t) * 4 + sizeof(void*) >= 20, "the texture record holds four codes and the texels");

// One entry of a resolution query: resolution code, refresh code, colour and auxiliary buffers.
struct SGrResolution {
    int32_t resolution = 0;
    int32_t refresh = 0;
    int32_t numColorBuffers = 0;
    int32_t numAuxBuffers = 0;
};
inline constexpr int32_t kQueryAny = -1; // a template field that matches every value

struct SGrLfbInfo {
    int32_t size = 0;
    void* lfbPtr = nullptr;
    uint32_t strideInBytes = 0;
    int32_t writeMode = 0;
    int32_t origin = 0;
};

// grGet queries (every answer is 4 bytes).
enum : uint32_t {
    kGetFogTableEntries = 0x04,
    kGetNumBoards = 0x0f,
    kGetNumTmu = 0x13,
    kGetPendingBufferSwaps = 0x14,
    kGetIsBusy = 0x0c,
    kGetMemoryFb = 0x0a,
    kGetMemoryTmu = 0x0b,
    kGetSupportsPassthru = 0x23,
};
// grGetString.
enum : uint32_t {
    kStringExtension = 0xA0,
    kStringHardware = 0xA1,
    kStringRenderer = 0xA2,
    kStringVendor = 0xA3,
    kStringVersion = 0xA4
};

// Resolution codes of the window open; kResolutionNone draws into the window as it is.
enum : int32_t {
    kResolution640x480 = 7,
    kResolution800x600 = 8,
    kResolution1024x768 = 12,
    kResolution1280x1024 = 13,
    kResolution1600x1200 = 14,
    kResolutionNone = 0xFF,
};
inline constexpr int32_t kRefresh60 = 0;
inline constexpr int32_t kRefreshNone = 0xFF;
inline constexpr int32_t kColorFormatArgb = 0, kColorFormatRgba = 2;
inline constexpr int32_t kOriginUpperLeft = 0, kOriginLowerLeft = 1;
// The size of a resolution code (0..15); false for any other code.
bool ResolutionSize(int32_t code, int32_t* width, int32_t* height);

// Texel formats.
enum : int32_t {
    kTexFmtRgb332 = 0,
    kTexFmtAlpha8 = 2,
    kTexFmtIntensity8 = 3,
    kTexFmtAlphaIntensity44 = 4,
    kTexFmtArgb8332 = 8,
    kTexFmtRgb565 = 10,
    kTexFmtArgb1555 = 11,
    kTexFmtArgb4444 = 12,
    kTexFmtAlphaIntensity88 = 13,
};
inline constexpr uint32_t kMipMapLevelMaskEven = 1, kMipMapLevelMaskOdd = 2, kMipMapLevelMaskBoth = 3;

// Colour and alpha combine: functions, factors, local and other sources.
enum : int32_t {
    kCombineFunctionZero = 0,
    kCombineFunctionLocal = 1,
    kCombineFunctionLocalAlpha = 2,
    kCombineFunctionScaleOther = 3,
    kCombineFunctionScaleOtherAddLocal = 4,
    kCombineFunctionScaleOtherAddLocalAlpha = 5,
    kCombineFunctionScaleOtherMinusLocal = 6,
    kCombineFactorZero = 0,
    kCombineFactorLocal = 1,
    kCombineFactorOtherAlpha = 2,
    kCombineFactorLocalAlpha = 3,
    kCombineFactorTextureAlpha = 4,
    kCombineFactorOne = 8,
    kCombineFactorOneMinusLocal = 9,
    kCombineFactorOneMinusOtherAlpha = 10,
    kCombineFactorOneMinusLocalAlpha = 11,
    kCombineFactorOneMinusTextureAlpha = 12,
    kCombineLocalIterated = 0,
    kCombineLocalConstant = 1,
    kCombineOtherIterated = 0,
    kCombineOtherTexture = 1,
    kCombineOtherConstant = 2,
};
// Blend factors: as a source factor 2 and 6 mean the destination colour, as a destination factor
// the source colour.
enum : int32_t {
    kBlendZero = 0,
    kBlendSrcAlpha = 1,
    kBlendOtherColor = 2,
    kBlendDstAlpha = 3,
    kBlendOne = 4,
    kBlendOneMinusSrcAlpha = 5,
    kBlendOneMinusOtherColor = 6,
    kBlendOneMinusDstAlpha = 7,
};
// Depth buffer modes and comparisons.
enum : int32_t { kDepthBufferDisable = 0, kDepthBufferZ = 1 };
enum : int32_t {
    kCmpNever = 0,
    kCmpLess = 1,
    kCmpEqual = 2,
    kCmpLEqual = 3,
    kCmpGreater = 4,
    kCmpNotEqual = 5,
    kCmpGEqual = 6,
    kCmpAlways = 7,
};
enum : int32_t { kCullDisable = 0, kCullNegative = 1, kCullPositive = 2 };
// Fog: off, or the fog table indexed by the vertex's fog coordinate.
enum : int32_t { kFogDisable = 0, kFogWithTableOnFogCoord = 1 };
enum : int32_t { kTextureClampWrap = 0, kTextureClampClamp = 1 };
enum : int32_t { kTextureFilterPoint = 0, kTextureFilterBilinear = 1 };
enum : int32_t { kMipMapDisable = 0, kMipMapNearest = 1, kMipMapNearestDither = 2 };
enum : int32_t { kChromakeyDisable = 0, kChromakeyEnable = 1 };
// grEnable / grDisable modes.
enum : uint32_t { kModePassthru = 3, kModeAaOrdered = 1 };
enum : uint32_t { kCoordinateWindow = 0, kCoordinateClip = 1 };
// grVertexLayout parameters and modes.
enum : uint32_t {
    kParamXY = 0x01,
    kParamZ = 0x02,
    kParamW = 0x03,
    kParamQ = 0x04,
    kParamFogExt = 0x05,
    kParamA = 0x10,
    kParamRGB = 0x20,
    kParamPargb = 0x30,
    kParamSt0 = 0x40,
    kParamSt1 = 0x41,
    kParamQ0 = 0x50,
    kParamQ1 = 0x51,
    kParamDisable = 0,
    kParamEnable = 1,
};
// Primitive modes of the vertex-array draws.
enum : uint32_t {
    kPoints = 0,
    kLineStrip = 1,
    kLines = 2,
    kPolygon = 3,
    kTriangleStrip = 4,
    kTriangleFan = 5,
    kTriangles = 6
};
// Frame buffers.
enum : int32_t { kBufferFront = 0, kBufferBack = 1, kBufferAux = 2, kBufferDepth = 3 };

// The entry points, in binding order: X(name, argument bytes, result, parameters).
#define TORVANE_GLIDE_ENTRY_POINTS(X)                                                                                  \
    X(grDrawLine, 8, void, (const void* a, const void* b))                                                             \
    X(grDrawPoint, 4, void, (const void* p))                                                                           \
    X(grDrawTriangle, 12, void, (const void* a, const void* b, const void* c))                                         \
    X(grBufferClear, 12, void, (uint32_t color, uint32_t alpha, uint32_t depth))                                       \
    X(grBufferSwap, 4, void, (uint32_t swapInterval))                                                                  \
    X(grRenderBuffer, 4, void, (int32_t buffer))                                                                       \
    X(grErrorSetCallback, 4, void, (void (*callback)(const char* text, int32_t fatal)))                                \
    X(grSstWinOpen, 28, GrContext,                                                                                     \
      (uintptr_t window, int32_t resolution, int32_t refresh, int32_t colorFormat, int32_t origin,                     \
       int32_t colorBuffers, int32_t auxBuffers))                                                                      \
    X(grSstWinClose, 4, int32_t, (GrContext context))                                                                  \
    X(grSstOrigin, 4, void, (int32_t origin))                                                                          \
    X(grSstSelect, 4, void, (int32_t board))                                                                           \
    X(grAlphaBlendFunction, 16, void, (int32_t rgbSource, int32_t rgbDest, int32_t alphaSource, int32_t alphaDest))    \
    X(grAlphaCombine, 20, void, (int32_t function, int32_t factor, int32_t local, int32_t other, int32_t invert))      \
    X(grAlphaControlsITRGBLighting, 4, void, (int32_t enable))                                                         \
    X(grAlphaTestFunction, 4, void, (int32_t function))                                                                \
    X(grAlphaTestReferenceValue, 4, void, (uint32_t value))                                                            \
    X(grChromakeyMode, 4, void, (int32_t mode))                                                                        \
    X(grChromakeyValue, 4, void, (uint32_t value))                                                                     \
    X(grClipWindow, 16, void, (uint32_t minX, uint32_t minY, uint32_t maxX, uint32_t maxY))                            \
    X(grColorCombine, 20, void, (int32_t function, int32_t factor, int32_t local, int32_t other, int32_t invert))      \
    X(grColorMask, 8, void, (int32_t rgb, int32_t alpha))                                                              \
    X(grCullMode, 4, void, (int32_t mode))                                                                             \
    X(grConstantColorValue, 4, void, (uint32_t value))                                                                 \
    X(grDepthBiasLevel, 4, void, (int32_t level))                                                                      \
    X(grDepthBufferFunction, 4, void, (int32_t function))                                                              \
    X(grDepthBufferMode, 4, void, (int32_t mode))                                                                      \
    X(grDepthMask, 4, void, (int32_t enable))                                                                          \
    X(grDisableAllEffects, 0, void, (void))                                                                            \
    X(grDitherMode, 4, void, (int32_t mode))                                                                           \
    X(grFogColorValue, 4, void, (uint32_t value))                                                                      \
    X(grFogMode, 4, void, (int32_t mode))                                                                              \
    X(grFogTable, 4, void, (const uint8_t* table))                                                                     \
    X(grSplash, 20, void, (float x, float y, float width, float height, uint32_t frame))                               \
    X(grTexCalcMemRequired, 16, uint32_t, (int32_t smallLod, int32_t largeLod, int32_t aspect, int32_t format))        \
    X(grTexTextureMemRequired, 8, uint32_t, (uint32_t evenOdd, const SGrTexInfo* info))                                \
    X(grTexMinAddress, 4, uint32_t, (int32_t tmu))                                                                     \
    X(grTexMaxAddress, 4, uint32_t, (int32_t tmu))                                                                     \
    X(grTexNCCTable, 4, void, (int32_t table))                                                                         \
    X(grTexSource, 16, void, (int32_t tmu, uint32_t address, uint32_t evenOdd, const SGrTexInfo* info))                \
    X(grTexClampMode, 12, void, (int32_t tmu, int32_t sMode, int32_t tMode))                                           \
    X(grTexCombine, 28, void,                                                                                          \
      (int32_t tmu, int32_t rgbFunction, int32_t rgbFactor, int32_t alphaFunction, int32_t alphaFactor,                \
       int32_t rgbInvert, int32_t alphaInvert))                                                                        \
    X(grTexDetailControl, 16, void, (int32_t tmu, int32_t lodBias, uint32_t detailScale, float detailMax))             \
    X(grTexFilterMode, 12, void, (int32_t tmu, int32_t minification, int32_t magnification))                           \
    X(grTexLodBiasValue, 8, void, (int32_t tmu, float bias))                                                           \
    X(grTexDownloadMipMap, 16, void, (int32_t tmu, uint32_t address, uint32_t evenOdd, const SGrTexInfo* info))        \
    X(grTexDownloadMipMapLevel, 32, void,                                                                              \
      (int32_t tmu, uint32_t address, int32_t thisLod, int32_t largeLod, int32_t aspect, int32_t format,               \
       uint32_t evenOdd, const void* data))                                                                            \
    X(grTexDownloadMipMapLevelPartial, 40, int32_t,                                                                    \
      (int32_t tmu, uint32_t address, int32_t thisLod, int32_t largeLod, int32_t aspect, int32_t format,               \
       uint32_t evenOdd, const void* data, int32_t firstRow, int32_t lastRow))                                         \
    X(grTexDownloadTable, 8, void, (int32_t type, const void* data))                                                   \
    X(grTexDownloadTablePartial, 16, void, (int32_t type, const void* data, int32_t first, int32_t last))              \
    X(grTexMipMapMode, 12, void, (int32_t tmu, int32_t mode, int32_t lodBlend))                                        \
    X(grTexMultibase, 8, void, (int32_t tmu, int32_t enable))                                                          \
    X(grTexMultibaseAddress, 20, void,                                                                                 \
      (int32_t tmu, int32_t range, uint32_t address, uint32_t evenOdd, const SGrTexInfo* info))                        \
    X(grLfbLock, 24, int32_t,                                                                                          \
      (int32_t type, int32_t buffer, int32_t writeMode, int32_t origin, int32_t pixelPipeline, SGrLfbInfo * info))     \
    X(grLfbUnlock, 8, int32_t, (int32_t type, int32_t buffer))                                                         \
    X(grLfbConstantAlpha, 4, void, (uint32_t alpha))                                                                   \
    X(grLfbConstantDepth, 4, void, (uint32_t depth))                                                                   \
    X(grLfbWriteColorSwizzle, 8, void, (int32_t swizzleBytes, int32_t swapWords))                                      \
    X(grLfbWriteColorFormat, 4, void, (int32_t format))                                                                \
    X(grLfbWriteRegion, 36, int32_t,                                                                                   \
      (int32_t buffer, uint32_t x, uint32_t y, int32_t format, uint32_t width, uint32_t height, int32_t pixelPipeline, \
       int32_t strideInBytes, const void* data))                                                                       \
    X(grLfbReadRegion, 28, int32_t,                                                                                    \
      (int32_t buffer, uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t strideInBytes, void* data))   \
    X(grAADrawTriangle, 24, void,                                                                                      \
      (const void* a, const void* b, const void* c, int32_t abEdge, int32_t bcEdge, int32_t caEdge))                   \
    X(grGlideInit, 0, void, (void))                                                                                    \
    X(grGlideShutdown, 0, void, (void))                                                                                \
    X(grGlideGetState, 4, void, (void* state))                                                                         \
    X(grGlideSetState, 4, void, (const void* state))                                                                   \
    X(grFinish, 0, void, (void))                                                                                       \
    X(grFlush, 0, void, (void))                                                                                        \
    X(grSelectContext, 4, int32_t, (GrContext context))                                                                \
    X(grVertexLayout, 12, void, (uint32_t parameter, int32_t offset, uint32_t mode))                                   \
    X(grDrawVertexArray, 12, void, (uint32_t mode, uint32_t count, const void* pointers))                              \
    X(grDrawVertexArrayContiguous, 16, void, (uint32_t mode, uint32_t count, const void* vertices, uint32_t stride))   \
    X(grLoadGammaTable, 16, void,                                                                                      \
      (uint32_t entries, const uint32_t* red, const uint32_t* green, const uint32_t* blue))                            \
    X(grGet, 12, uint32_t, (uint32_t query, uint32_t length, int32_t * answer))                                        \
    X(grGetString, 4, const char*, (uint32_t query))                                                                   \
    X(grQueryResolutions, 8, int32_t, (const SGrResolution* query, SGrResolution* list))                               \
    X(grReset, 4, int32_t, (uint32_t what))                                                                            \
    X(grGetProcAddress, 4, void*, (const char* name))                                                                  \
    X(grEnable, 4, void, (uint32_t mode))                                                                              \
    X(grDisable, 4, void, (uint32_t mode))                                                                             \
    X(grCoordinateSpace, 4, void, (uint32_t mode))                                                                     \
    X(grDepthRange, 8, void, (float nearValue, float farValue))                                                        \
    X(grViewport, 16, void, (int32_t x, int32_t y, int32_t width, int32_t height))                                     \
    X(guGammaCorrectionRGB, 12, void, (float red, float green, float blue))                                            \
    X(grSstControl, 4, int32_t, (uint32_t code))

// The function type of each entry point: glide::grDrawLineFn and so on.
#define TORVANE_GLIDE_FUNCTION_TYPE(name, bytes, result, params) using name##Fn = result params;
TORVANE_GLIDE_ENTRY_POINTS(TORVANE_GLIDE_FUNCTION_TYPE)
#undef TORVANE_GLIDE_FUNCTION_TYPE

inline constexpr int kEntryPointCount = 84;

// The decorated names in binding order ("_grDrawLine@8" first).
extern const char* const kDecoratedNames[kEntryPointCount];

// A library as the renderer sees it: entry points looked up by decorated name.
class CGlideLibrary;
// Opens the library of that file name (case ignored); null when there is none. Our board's
// library is "glide3x.dll"; tests may register others.
CGlideLibrary* OpenGlideLibrary(const char* fileName);
// The entry point of that decorated name, null when the library lacks it.
void* FindGlideEntryPoint(CGlideLibrary* library, const char* decoratedName);
void CloseGlideLibrary(CGlideLibrary* library);

// Registers a library under a file name with the given exports (decorated name, address);
// a null list removes it. For tests: libraries lacking names, or none at all.
struct SGlideExport {
    const char* name;
    void* address;
};
void RegisterGlideLibrary(const char* fileName, const SGlideExport* exports, int count);
// Our board's exports, every name of the binding table.
const SGlideExport* BoardExports(int* count);

} // namespace glide
