#pragma once
// The emulated Glide board behind our Glide library (platform/glide/glide_api.h): its state, its
// configuration (boards, texture units, extension words, resolutions, memory) and its back ends.
//
// The board turns every drawn vertex into screen position, device depth (0..65535, compared by
// the depth function), packed colour, texture coordinates (256 = the width of the texture) and a
// fog amount (0: none .. 1: the fog colour), read from the caller's records at the offsets of
// grVertexLayout; the fog amount comes from the fog table, indexed by the vertex's fog coordinate
// c as 16 x -log2(c) on a 0..255 scale spread over the table's entries (c = 1: the first entry;
// c = 0, which vertices without fog carry, no fog at all). Culling happens on the
// board. Texture memory is plain bytes per texture unit; a texture is decoded from the bytes at
// its address whenever the bytes or its description change, and handed to the back end with a
// version number that changes with it.
//
// The colour buffer is 16 bits (RGB 565) as far as the caller can see: read-back answers 565
// pixels. The back ends:
//   - OpenGL on the main window (the window handle of grSstWinOpen is the IWindowSystem*);
//   - the recording back end, which keeps every draw with its state and answers read-backs from
//     a 565 buffer that a test fills.
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/glide/glide_api.h"

namespace glide {

// A vertex as the back end draws it.
struct SBoardVertex {
    float x = 0, y = 0; // pixels, origin top-left
    float z = 0;        // device depth 0..65535
    float w = 1;
    uint32_t argb = 0;  // alpha in bits 24-31, red 16-23
    float s = 0, t = 0; // 0..256 across the texture
    float fog = 0;      // 0 no fog .. 1 the fog colour
};

struct SCombine {
    int32_t function = kCombineFunctionLocal;
    int32_t factor = kCombineFactorZero;
    int32_t local = kCombineLocalIterated;
    int32_t other = kCombineOtherIterated;
    int32_t invert = 0;
};

struct STextureUnit {
    // The texture of grTexSource: its address and description; no texture while sourced is false.
    bool sourced = false;
    uint32_t address = 0;
    uint32_t evenOdd = kMipMapLevelMaskBoth;
    SGrTexInfo info; // data is always null here
    int32_t clampS = kTextureClampWrap, clampT = kTextureClampWrap;
    int32_t minFilter = kTextureFilterPoint, magFilter = kTextureFilterPoint;
    int32_t mipMapMode = kMipMapDisable, lodBlend = 0;
    int32_t rgbFunction = kCombineFunctionLocal, rgbFactor = kCombineFactorZero;
    int32_t alphaFunction = kCombineFunctionLocal, alphaFactor = kCombineFactorZero;
    int32_t rgbInvert = 0, alphaInvert = 0;
};

// What the back end draws with (everything a triangle's look depends on).
struct SBoardState {
    SCombine colorCombine;
    SCombine alphaCombine{kCombineFunctionLocal, kCombineFactorZero, kCombineLocalIterated, kCombineOtherIterated, 0};
    int32_t rgbSource = kBlendOne, rgbDest = kBlendZero, alphaSource = kBlendOne, alphaDest = kBlendZero;
    int32_t depthMode = kDepthBufferDisable;
    int32_t depthFunction = kCmpLess;
    int32_t depthMask = 1;
    int32_t rgbMask = 1, alphaMask = 1;
    int32_t cullMode = kCullDisable;
    uint32_t constantColor = 0; // in the window's colour format
    uint32_t fogColor = 0;      // in the window's colour format
    int32_t fogMode = kFogDisable;
    int32_t chromakeyMode = kChromakeyDisable;
    uint32_t chromakeyValue = 0;
    int32_t ditherMode = 0;
    int32_t colorFormat = kColorFormatArgb;
    STextureUnit tmu[2];

    // Colours of the window's format as 0xAARRGGBB.
    uint32_t ConstantArgb() const { return ToArgb(constantColor); }
    uint32_t FogArgb() const { return ToArgb(fogColor); }
    uint32_t ToArgb(uint32_t value) const
    {
        return colorFormat == kColorFormatRgba ? (value >> 8) | (value << 24) : value;
    }
    // Whether the colour or alpha combine reads the texture.
    bool UsesTexture() const;
};

// A texture decoded from texture memory: levels largest first, texels 0xAABBGGRR (red in the
// low byte, as OpenGL reads RGBA bytes).
struct SBoardTexture {
    uint64_t key = 0; // unit << 32 | address
    uint32_t version = 0;
    int32_t width = 0, height = 0;
    std::vector<std::vector<uint32_t>> levels;
};

class IBoardBackEnd {
public:
    virtual ~IBoardBackEnd() = default;
    // Opens the drawing surface on the window; width and height come in as asked (0: the
    // window's size) and go out as drawn. False when there is nothing to draw on.
    virtual bool Open(uintptr_t window, int32_t* width, int32_t* height) = 0;
    virtual void Close() = 0;
    // Clears the colour buffer (when colour is set) to argb and the depth buffer to depth.
    virtual void Clear(uint32_t argb, bool colour, uint32_t depth) = 0;
    // Triangles, three vertices each, with the state and the texture (null: none).
    virtual void DrawTriangles(const SBoardVertex* vertices, int32_t count, const SBoardState& state,
                               const SBoardTexture* texture) = 0;
    virtual void Swap(uint32_t interval) = 0;
    virtual void Finish() = 0;
    // Pixels of the colour buffer as RGB 565, rows from the top; false outside the buffer.
    virtual bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint16_t* out) = 0;
    virtual void SetGamma(float red, float green, float blue) = 0;
};

// What the board reports about itself; tests change it before grGlideInit.
struct SBoardConfig {
    int32_t boards = 1;
    int32_t textureUnits = 2;
    int32_t passthru = 0; // 1: the board drives its own display (full-screen modes)
    // The answer size of grGet (bytes); a board that answers otherwise shows callers that check.
    uint32_t answerBytes = 4;
    std::string extensions = "CHROMARANGE TEXCHROMA TEXMIRROR PALETTE6666 FOGCOORD TEXTUREBUFFER";
    std::string hardware = "Torvane Glide Board";
    uint32_t textureMemory = 4u << 20; // bytes per texture unit
    int32_t fogTableEntries = 64;
    // The resolutions grQueryResolutions lists (each with refresh 0, two colour and one auxiliary
    // buffer unless a test says otherwise).
    std::vector<SGrResolution> resolutions;

    SBoardConfig();
};

// The recording back end: no drawing, every call kept.
struct SRecordedDraw {
    std::vector<SBoardVertex> corners;
    SBoardState state;
    uint64_t textureKey = 0; // 0: untextured
    uint32_t textureVersion = 0;
};

class CRecordingBackEnd final : public IBoardBackEnd {
public:
    bool openFails = false;
    int32_t windowWidth = 640, windowHeight = 480;
    bool keepDraws = true;
    uint64_t drawCalls = 0, triangles = 0;
    std::vector<SRecordedDraw> draws;
    int32_t clears = 0, swaps = 0, finishes = 0, closes = 0;
    uint32_t lastClearColour = 0, lastClearDepth = 0;
    bool lastClearHadColour = false;
    uint32_t lastSwapInterval = 0;
    float gamma[3] = {1, 1, 1};
    // The 565 colour buffer that read-backs answer from (width x height).
    int32_t width = 0, height = 0;
    std::vector<uint16_t> colourBuffer;

    bool Open(uintptr_t window, int32_t* w, int32_t* h) override;
    void Close() override { ++closes; }
    void Clear(uint32_t argb, bool colour, uint32_t depth) override;
    void DrawTriangles(const SBoardVertex* vertices, int32_t count, const SBoardState& state,
                       const SBoardTexture* texture) override;
    void Swap(uint32_t interval) override
    {
        ++swaps;
        lastSwapInterval = interval;
    }
    void Finish() override { ++finishes; }
    bool ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t* out) override;
    void SetGamma(float r, float g, float b) override
    {
        gamma[0] = r;
        gamma[1] = g;
        gamma[2] = b;
    }
};

// The board's state as the library's functions keep it.
class CBoard {
public:
    SBoardConfig config;
    SBoardState state;
    bool initialised = false;
    int32_t selectedBoard = 0;
    GrContext context = 0;
    int32_t width = 0, height = 0;
    // What the last window open asked for.
    int32_t openedResolution = -1, openedRefresh = -1;
    bool passthruOn = true;
    uint32_t coordinateSpace = kCoordinateWindow;
    float gamma[3] = {1, 1, 1};
    std::vector<uint8_t> fogTable;
    // Offsets of the vertex layout (-1: not given).
    int32_t xyOffset = -1, zOffset = -1, wOffset = -1, qOffset = -1, fogOffset = -1, argbOffset = -1, st0Offset = -1,
            st1Offset = -1, q0Offset = -1, q1Offset = -1;
    std::vector<uint8_t> textureMemory[2];
    // Counters of the calls that matter to callers and tests.
    int32_t swapCount = 0, finishCount = 0, initCount = 0, shutdownCount = 0;
    // The back end, made by the factory when a window opens; the recording back end when the
    // factory is the recording one.
    std::unique_ptr<IBoardBackEnd> backEnd;
    std::function<std::unique_ptr<IBoardBackEnd>()> makeBackEnd;

    // Drawing.
    void DrawTriangle(const void* a, const void* b, const void* c);
    void DrawArray(uint32_t mode, uint32_t count, const void* const* pointers);
    SBoardVertex ReadVertex(const void* record) const;
    // Texture memory.
    uint32_t TextureBytes(const SGrTexInfo& info) const;
    void Download(int32_t tmu, uint32_t address, const SGrTexInfo& info);
    const SBoardTexture* CurrentTexture();
    // Back to the state of a fresh board (texture memory kept, nothing decoded).
    void ResetState();
    // The board after the program's end or a test: closed, default configuration.
    void Reset();

private:
    struct STextureObject {
        SGrTexInfo info;
        uint32_t bytes = 0;
        bool dirty = true;
        SBoardTexture decoded;
    };
    std::map<uint64_t, STextureObject> m_textures;
    uint32_t m_versions = 0;
    std::vector<SBoardVertex> m_triangles;
};

// The board of the program.
CBoard& Board();
// Makes back ends for the board's next window open; null: the OpenGL back end.
void SetBoardBackEndFactory(std::function<std::unique_ptr<IBoardBackEnd>()> factory);
// The back end the board draws with while a window is open (null otherwise).
IBoardBackEnd* BoardBackEnd();
// The OpenGL back end on the main window.
std::unique_ptr<IBoardBackEnd> CreateGLBackEnd();

// The size in bytes of a texel of a format (0 for formats the board does not know).
int32_t TexelBytes(int32_t format);
// The fog amount (0..1) of a fog coordinate over a fog table.
float FogAmount(float coordinate, const std::vector<uint8_t>& table);

} // namespace glide
