// Our Glide library: the entry points over the emulated board, the library table that finds
// them by file and decorated name, and the board's own work (vertex reading, culling, texture
// memory and its decoding, the recording back end).

#include "platform/glide/glide_board.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace glide {

namespace {

// Resolution codes 0..15 and their sizes.
constexpr int32_t kResolutionSizes[16][2] = {
    {320, 200}, {320, 240}, {400, 256}, {512, 384}, {640, 200},  {640, 350},   {640, 400},   {640, 480},
    {800, 600}, {960, 720}, {856, 480}, {512, 256}, {1024, 768}, {1280, 1024}, {1600, 1200}, {400, 300},
};

// Pastes one table entry into its decorated name: grDrawLine with 8 argument bytes becomes
// "_grDrawLine@8". The byte count is the literal written in the table, not measured from the C++
// parameters.
#define TORVANE_GLIDE_NAME(name, bytes, result, params) "_" #name "@" #bytes,
} // namespace

// Expanded from the same entry-point list as kBoardExports further down, so the same index means
// the same function in both arrays. More entries than kEntryPointCount stop the compilation; fewer
// leave null names at the end, so the constant has to change together with the list.
const char* const kDecoratedNames[kEntryPointCount] = {TORVANE_GLIDE_ENTRY_POINTS(TORVANE_GLIDE_NAME)};
#undef TORVANE_GLIDE_NAME

// Leaves both outputs untouched when the code is refused; neither pointer may be null.
// grSstWinOpen relies on the refusal and tests kResolutionNone before calling, since 0xFF is no
// table index.
bool ResolutionSize(int32_t code, int32_t* width, int32_t* height)
{
    if (code < 0 || code > 15)
        return false;
    *width = kResolutionSizes[code][0];
    *height = kResolutionSizes[code][1];
    return true;
}

// By default every resolution code of the size table is offered at 60 Hz with two colour buffers
// and one auxiliary buffer. grQueryResolutions searches this list, so a caller may shorten it to
// imitate a board with fewer modes.
SBoardConfig::SBoardConfig()
{
    for (int32_t code = 0; code <= 15; ++code)
        resolutions.push_back({code, kRefresh60, 2, 1});
}

// Decides whether a draw needs texels at all; CurrentTexture asks this before it decodes anything.
bool SBoardState::UsesTexture() const
{
    // The functions below kCombineFunctionScaleOther use neither the other source nor the factor,
    // so a texture code left in those fields does not count. With function 1 (local) and other set
    // to texture the answer is false; with function 3 it is true.
    auto reads = [](const SCombine& c) {
        const bool otherTexture = c.other == kCombineOtherTexture && c.function >= kCombineFunctionScaleOther;
        const bool factorTexture =
            c.factor == kCombineFactorTextureAlpha || c.factor == kCombineFactorOneMinusTextureAlpha;
        return otherTexture || (factorTexture && c.function >= kCombineFunctionScaleOther);
    };
    return reads(colorCombine) || reads(alphaCombine);
}

// Also serves as the test for a known format: 0 makes ValidInfo refuse the record, and with it
// every size calculation and download.
int32_t TexelBytes(int32_t format)
{
    switch (format) {
    case kTexFmtRgb332:
    case kTexFmtAlpha8:
    case kTexFmtIntensity8:
    case kTexFmtAlphaIntensity44:
        return 1;
    case kTexFmtArgb8332:
    case kTexFmtRgb565:
    case kTexFmtArgb1555:
    case kTexFmtArgb4444:
    case kTexFmtAlphaIntensity88:
        return 2;
    default:
        return 0;
    }
}

// Turns a fog coordinate into a fog share from 0 to 1 by reading the table on a logarithmic scale
// and blending two neighbouring entries. Without a table there is no fog.
float FogAmount(float coordinate, const std::vector<uint8_t>& table)
{
    if (table.empty())
        return 0.0f;
    // 16 steps of the 0..255 scale per halving of the coordinate; a coordinate of 0 (or none)
    // carries no fog.
    if (!(coordinate > 0.0f))
        return 0.0f;
    // A coordinate of 0.5 gives position 16, which in a table of 64 entries is index 16 * 64 / 256
    // = 4, so exactly entry 4. A coordinate of 1 or more ends at position 0 and takes the first
    // entry.
    float position = -16.0f * std::log2(coordinate);
    if (!(position > 0.0f))
        position = 0.0f;
    // The cap keeps very small coordinates inside the table: position 255 with 64 entries is index
    // 63.75, so i0 is 63 and i1 is held at 63 too, and the last entry is blended with itself
    // instead of reading past the end.
    position = std::min(position, 255.0f);
    const float index = position * static_cast<float>(table.size()) / 256.0f;
    const size_t i0 = std::min(static_cast<size_t>(index), table.size() - 1);
    const size_t i1 = std::min(i0 + 1, table.size() - 1);
    const float f = index - static_cast<float>(i0);
    return (static_cast<float>(table[i0]) * (1.0f - f) + static_cast<float>(table[i1]) * f) / 255.0f;
}

// ---- the recording back end ----

bool CRecordingBackEnd::Open(uintptr_t, int32_t* w, int32_t* h)
{
    // Lets a test play a window that cannot be opened; grSstWinOpen then returns no context and
    // drops this back end.
    if (openFails)
        return false;
    // A size of zero means the caller leaves the choice to the window, which is what grSstWinOpen
    // passes for kResolutionNone. The chosen size goes back through the same pointers and becomes
    // the board's size.
    if (*w <= 0 || *h <= 0) {
        *w = windowWidth;
        *h = windowHeight;
    }
    width = *w;
    height = *h;
    // One 16-bit pixel per position, row by row. ReadPixels computes its offsets from width and
    // height, so the three must change together.
    colourBuffer.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    return true;
}

void CRecordingBackEnd::Clear(uint32_t argb, bool colour, uint32_t depth)
{
    ++clears;
    lastClearColour = argb;
    lastClearHadColour = colour;
    lastClearDepth = depth;
}

// The count is in corners, three to a triangle. The counters run for every call; the full record
// is made only while keepDraws is set.
void CRecordingBackEnd::DrawTriangles(const SBoardVertex* vertices, int32_t count, const SBoardState& state,
                                      const SBoardTexture* texture)
{
    ++drawCalls;
    triangles += static_cast<uint64_t>(count / 3);
    if (!keepDraws)
        return;
    SRecordedDraw draw;
    // Corners and state are copied because the board reuses its vertex buffer and goes on changing
    // its state after the call. Of the texture only key and version are noted, enough to tell
    // which texels were in use without copying them.
    draw.corners.assign(vertices, vertices + count);
    draw.state = state;
    if (texture != nullptr) {
        draw.textureKey = texture->key;
        draw.textureVersion = texture->version;
    }
    draws.push_back(std::move(draw));
}

bool CRecordingBackEnd::ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t* out)
{
    // A region that leaves the buffer is refused as a whole, not clipped, and out stays untouched.
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height)
        return false;
    // Rows are written to out without gaps, w pixels each, whatever the width of the buffer;
    // grLfbReadRegion spreads them to the caller's stride afterwards.
    for (int32_t row = 0; row < h; ++row)
        std::memcpy(out + static_cast<size_t>(row) * static_cast<size_t>(w),
                    &colourBuffer[static_cast<size_t>(y + row) * static_cast<size_t>(width) + static_cast<size_t>(x)],
                    static_cast<size_t>(w) * 2);
    return true;
}

// ---- the board ----

namespace {

// A static inside the function exists from its first use, so a factory can be set before anything
// else here has run. While it is empty, grSstWinOpen falls back to the OpenGL back end.
std::function<std::unique_ptr<IBoardBackEnd>()>& BackEndFactory()
{
    static std::function<std::unique_ptr<IBoardBackEnd>()> factory;
    return factory;
}

// A negative offset marks a parameter that is absent from the vertex layout and yields the
// fallback. The bytes are copied rather than read through a float pointer, so the record needs no
// particular alignment.
float ReadFloat(const uint8_t* base, int32_t offset, float fallback)
{
    if (offset < 0)
        return fallback;
    float value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

// Width and height of a level of a texture description.
void LevelSize(const SGrTexInfo& info, int32_t lod, int32_t* width, int32_t* height)
{
    // The larger side follows the level code and the aspect shortens the other: level 8 with
    // aspect 1 is 256 by 128, with aspect -1 it is 128 by 256. A side never drops below one texel,
    // so level 2 with aspect 3 is 4 by 1. The clamps keep the shift counts in range for any input.
    const int32_t size = 1 << std::clamp(lod, 0, 8);
    const int32_t aspect = std::clamp(info.aspectRatioLog2, -3, 3);
    *width = aspect >= 0 ? size : std::max(1, size >> -aspect);
    *height = aspect >= 0 ? std::max(1, size >> aspect) : size;
}

// Requires 0 <= small level <= large level <= 8 and a known format. The aspect is not tested,
// because LevelSize clamps it.
bool ValidInfo(const SGrTexInfo& info)
{
    return info.largeLodLog2 >= 0 && info.largeLodLog2 <= 8 && info.smallLodLog2 >= 0 &&
           info.smallLodLog2 <= info.largeLodLog2 && TexelBytes(info.format) != 0;
}

// Scales a value of that many bits to 0..255, rounded to nearest by adding half the divisor first.
// For 5 bits, 16 gives (4080 + 15) / 31 = 132, and the largest value, 31, gives exactly 255.
uint32_t Expand(uint32_t value, int bits)
{
    return bits == 0 ? 0 : (value * 255u + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
}

// One texel of a format as 0xAABBGGRR.
uint32_t DecodeTexel(int32_t format, const uint8_t* p)
{
    auto rgba = [](uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; };
    // Texels are stored low byte first. The second byte is read only for two-byte formats, so
    // decoding the last one-byte texel of a memory block does not read past its end.
    const uint32_t v16 = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(TexelBytes(format) == 2 ? p[1] : 0) << 8;
    switch (format) {
    case kTexFmtRgb565:
        return rgba(Expand(v16 >> 11, 5), Expand((v16 >> 5) & 63, 6), Expand(v16 & 31, 5), 255);
    // The single alpha bit can only mean fully opaque or fully transparent.
    case kTexFmtArgb1555:
        return rgba(Expand((v16 >> 10) & 31, 5), Expand((v16 >> 5) & 31, 5), Expand(v16 & 31, 5),
                    (v16 & 0x8000) ? 255 : 0);
    case kTexFmtArgb4444:
        return rgba(Expand((v16 >> 8) & 15, 4), Expand((v16 >> 4) & 15, 4), Expand(v16 & 15, 4), Expand(v16 >> 12, 4));
    // Alpha sits in the high byte at full precision and needs no expansion; the low byte holds the
    // colour as 3, 3 and 2 bits, like kTexFmtRgb332.
    case kTexFmtArgb8332:
        return rgba(Expand((v16 >> 5) & 7, 3), Expand((v16 >> 2) & 7, 3), Expand(v16 & 3, 2), v16 >> 8);
    case kTexFmtAlphaIntensity88:
        return rgba(v16 & 255, v16 & 255, v16 & 255, v16 >> 8);
    case kTexFmtRgb332:
        return rgba(Expand(p[0] >> 5, 3), Expand((p[0] >> 2) & 7, 3), Expand(p[0] & 3, 2), 255);
    // Carries alpha only, so the colour is set to white and leaves a product with another colour
    // unchanged.
    case kTexFmtAlpha8:
        return rgba(255, 255, 255, p[0]);
    case kTexFmtIntensity8:
        return rgba(p[0], p[0], p[0], 255);
    // Intensity is the low half of the byte, alpha the high half: 0xF0 decodes to opaque black,
    // 0x0F to transparent white.
    case kTexFmtAlphaIntensity44: {
        const uint32_t i = Expand(p[0] & 15u, 4);
        return rgba(i, i, i, Expand(p[0] >> 4, 4));
    }
    default:
        return 0xFFFFFFFFu;
    }
}

} // namespace

// The single board shared by all entry points, built on first use. Its state outlives windows and
// contexts until a reset clears it.
CBoard& Board()
{
    static CBoard board;
    return board;
}

// Takes effect at the next grSstWinOpen; a back end that is already open stays in use. An empty
// function brings back the OpenGL back end.
void SetBoardBackEndFactory(std::function<std::unique_ptr<IBoardBackEnd>()> factory)
{
    BackEndFactory() = std::move(factory);
}

// Null while no window is open. The board owns the object, so the pointer ends with grSstWinClose,
// grGlideShutdown or Reset.
IBoardBackEnd* BoardBackEnd() { return Board().backEnd.get(); }

// Brings drawing state, fog table and vertex layout to their defaults, while window, context and
// texture memory stay. After it the caller has to give the vertex layout again, since an offset of
// -1 means absent.
void CBoard::ResetState()
{
    // The colour format belongs to the open window, set by grSstWinOpen, so it is carried across
    // the reset.
    const int32_t format = state.colorFormat;
    state = SBoardState{};
    state.colorFormat = format;
    fogTable.clear();
    xyOffset = zOffset = wOffset = qOffset = fogOffset = argbOffset = st0Offset = st1Offset = q0Offset = q1Offset = -1;
    coordinateSpace = kCoordinateWindow;
    passthruOn = true;
    // Only the decoded copies go; the texels remain in textureMemory and are decoded again on the
    // next use. The version counter runs on, so a fresh decode never repeats a version number that
    // a back end has seen under the same key.
    m_textures.clear();
}

// Puts the board back to a start without a window, with the default configuration and fresh
// counters. Texture memory becomes empty until the next grSstWinOpen sizes it.
void CBoard::Reset()
{
    if (backEnd)
        backEnd->Close();
    backEnd.reset();
    context = 0;
    initialised = false;
    config = SBoardConfig{};
    // Cleared ahead of ResetState because that method carries the colour format over; this way it
    // carries the default one.
    state = SBoardState{};
    ResetState();
    width = height = 0;
    openedResolution = openedRefresh = -1;
    swapCount = finishCount = initCount = shutdownCount = 0;
    for (auto& memory : textureMemory)
        memory.clear();
}

// Builds a board vertex from a caller's record using the offsets set by grVertexLayout. Absent
// parameters get neutral values: position 0, w 1, opaque white and texture coordinates 0.
SBoardVertex CBoard::ReadVertex(const void* record) const
{
    const uint8_t* base = static_cast<const uint8_t*>(record);
    SBoardVertex v;
    // XY is one parameter covering two floats: with offset 8, x is read at byte 8 and y at byte
    // 12. S and T below work the same way.
    v.x = ReadFloat(base, xyOffset, 0.0f);
    v.y = xyOffset >= 0 ? ReadFloat(base, xyOffset + 4, 0.0f) : 0.0f;
    v.z = ReadFloat(base, zOffset, 0.0f);
    v.w = ReadFloat(base, wOffset, 1.0f);
    if (argbOffset >= 0)
        std::memcpy(&v.argb, base + argbOffset, 4);
    else
        v.argb = 0xFFFFFFFFu;
    v.s = ReadFloat(base, st0Offset, 0.0f);
    v.t = st0Offset >= 0 ? ReadFloat(base, st0Offset + 4, 0.0f) : 0.0f;
    // The table is applied here, per corner, so the back end receives a finished fog share and
    // needs no table. A table loaded later does not change vertices already read.
    if (state.fogMode == kFogWithTableOnFogCoord && fogOffset >= 0)
        v.fog = FogAmount(ReadFloat(base, fogOffset, 1.0f), fogTable);
    return v;
}

void CBoard::DrawTriangle(const void* a, const void* b, const void* c)
{
    if (!backEnd || a == nullptr || b == nullptr || c == nullptr)
        return;
    SBoardVertex v[3] = {ReadVertex(a), ReadVertex(b), ReadVertex(c)};
    if (state.cullMode != kCullDisable) {
        // Twice the signed area of the triangle. With y downwards the corners (0,0), (1,0), (0,1)
        // turn clockwise on the screen and give +1, so kCullPositive drops them and kCullNegative
        // keeps them. An area of zero passes in both modes.
        const float area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
        // Negative: the screen area runs against the origin's turn (y downwards here).
        if ((state.cullMode == kCullNegative && area < 0.0f) || (state.cullMode == kCullPositive && area > 0.0f))
            return;
    }
    backEnd->DrawTriangles(v, 3, state, CurrentTexture());
}

// Breaks the vertex list into single triangles, drops the culled ones and hands the rest to the
// back end in one call. pointers must hold count entries.
void CBoard::DrawArray(uint32_t mode, uint32_t count, const void* const* pointers)
{
    if (!backEnd || pointers == nullptr || count < 3)
        return;
    // The member vector is reused as scratch space, so repeated draws need not allocate each time;
    // its content is valid only within this call.
    m_triangles.clear();
    auto add = [this, pointers](uint32_t i, uint32_t j, uint32_t k) {
        // A null corner drops the whole triangle. The vector therefore always holds a multiple of
        // three corners, which the culling loop below depends on.
        if (pointers[i] == nullptr || pointers[j] == nullptr || pointers[k] == nullptr)
            return;
        m_triangles.push_back(ReadVertex(pointers[i]));
        m_triangles.push_back(ReadVertex(pointers[j]));
        m_triangles.push_back(ReadVertex(pointers[k]));
    };
    switch (mode) {
    case kTriangles:
        // Corners left over at the end are ignored: a count of 7 gives (0,1,2) and (3,4,5).
        for (uint32_t i = 0; i + 2 < count; i += 3)
            add(i, i + 1, i + 2);
        break;
    case kTriangleStrip:
        // In a strip every second triangle turns the other way, so its first two corners are
        // swapped: four vertices give (0,1,2) and (2,1,3). Without the swap, culling would remove
        // every other triangle of a surface.
        for (uint32_t i = 0; i + 2 < count; ++i)
            (i & 1) ? add(i + 1, i, i + 2) : add(i, i + 1, i + 2);
        break;
    case kTriangleFan:
    case kPolygon:
        // All triangles share vertex 0: five vertices give (0,1,2), (0,2,3) and (0,3,4). For a
        // polygon this covers the right area only when it is convex.
        for (uint32_t i = 1; i + 1 < count; ++i)
            add(0, i, i + 1);
        break;
    default:
        return;
    }
    if (m_triangles.empty())
        return;
    if (state.cullMode != kCullDisable) {
        // Compacts in place: kept never runs ahead of t, so no triangle still to be tested is
        // overwritten. If the second of three triangles is culled, the third moves from corners
        // 6..8 to 3..5 and the vector shrinks to 6.
        size_t kept = 0;
        for (size_t t = 0; t < m_triangles.size(); t += 3) {
            const SBoardVertex* v = &m_triangles[t];
            const float area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
            if ((state.cullMode == kCullNegative && area < 0.0f) || (state.cullMode == kCullPositive && area > 0.0f))
                continue;
            std::copy(v, v + 3, &m_triangles[kept]);
            kept += 3;
        }
        m_triangles.resize(kept);
    }
    if (!m_triangles.empty())
        backEnd->DrawTriangles(m_triangles.data(), static_cast<int32_t>(m_triangles.size()), state, CurrentTexture());
}

// Adds up all levels from large to small. A square 565 texture with levels 8 down to 0 has 87381
// texels, so 174762 bytes. The result 0 stands for an invalid record, and callers treat it as a
// refusal.
uint32_t CBoard::TextureBytes(const SGrTexInfo& info) const
{
    if (!ValidInfo(info))
        return 0;
    uint32_t bytes = 0;
    for (int32_t lod = info.largeLodLog2; lod >= info.smallLodLog2; --lod) {
        int32_t w = 0, h = 0;
        LevelSize(info, lod, &w, &h);
        bytes += static_cast<uint32_t>(w * h * TexelBytes(info.format));
    }
    return bytes;
}

// Copies the whole level chain into the unit's memory in one piece; info.data must hold as many
// bytes as TextureBytes reports. Before a window is opened the memory is empty and the call stores
// nothing.
void CBoard::Download(int32_t tmu, uint32_t address, const SGrTexInfo& info)
{
    if (tmu < 0 || tmu > 1 || info.data == nullptr)
        return;
    std::vector<uint8_t>& memory = textureMemory[tmu];
    const uint32_t bytes = TextureBytes(info);
    // Texels beyond the unit's memory are not stored.
    if (bytes == 0 || address >= memory.size() || memory.size() - address < bytes)
        return;
    std::memcpy(&memory[address], info.data, bytes);
    // Cache keys carry the unit in the upper 32 bits and the start address in the lower 32, so
    // objects of the other unit are skipped by the upper half alone.
    const uint64_t unit = static_cast<uint64_t>(tmu) << 32;
    for (auto& [key, object] : m_textures) {
        if ((key >> 32) != static_cast<uint64_t>(tmu))
            continue;
        const uint32_t start = static_cast<uint32_t>(key - unit);
        // Tests two half-open byte ranges for overlap. A texture of 0x800 bytes at 0x1000 is
        // untouched by a download at 0x1800 but marked by one at 0x17FF. Marked textures are
        // decoded again only when next drawn with.
        if (start < address + bytes && address < start + object.bytes)
            object.dirty = true;
    }
}

// Finds the decoded texels for the source set on unit 0, decoding them if needed. Null means the
// draw goes without a texture: no source is set, the combine units read none, or the record does
// not fit in memory.
const SBoardTexture* CBoard::CurrentTexture()
{
    const STextureUnit& unit = state.tmu[0];
    if (!unit.sourced || !state.UsesTexture() || textureMemory[0].empty())
        return nullptr;
    const SGrTexInfo& info = unit.info;
    const uint32_t bytes = TextureBytes(info);
    if (bytes == 0 || unit.address >= textureMemory[0].size() || textureMemory[0].size() - unit.address < bytes)
        return nullptr;
    // For unit 0 the upper half of the key is zero, so the address alone is the key.
    const uint64_t key = unit.address;
    // Creates an empty entry the first time an address is seen; its missing levels trigger the
    // decode below. There is one entry per address, so two descriptions used in turn at the same
    // address are decoded again at each change.
    STextureObject& object = m_textures[key];
    const bool sameInfo = object.info.smallLodLog2 == info.smallLodLog2 &&
                          object.info.largeLodLog2 == info.largeLodLog2 &&
                          object.info.aspectRatioLog2 == info.aspectRatioLog2 && object.info.format == info.format;
    if (object.dirty || !sameInfo || object.decoded.levels.empty()) {
        object.info = info;
        // The caller's texel pointer is not kept; the entry describes the board's memory, which is
        // where the texels are read from.
        object.info.data = nullptr;
        // This span is what Download compares with its own range to find outdated entries.
        object.bytes = bytes;
        object.dirty = false;
        SBoardTexture& d = object.decoded;
        d.key = key;
        // Every decode gets a new number, so a back end can compare versions under the same key to
        // see whether its own copy of the texels is outdated.
        d.version = ++m_versions;
        LevelSize(info, info.largeLodLog2, &d.width, &d.height);
        d.levels.clear();
        // The pointer runs straight through all levels, largest first, without padding between
        // them. This matches the order in which Download stored them and the sum in TextureBytes,
        // whose range check above covers every read.
        const uint8_t* p = &textureMemory[0][unit.address];
        const int32_t texel = TexelBytes(info.format);
        for (int32_t lod = info.largeLodLog2; lod >= info.smallLodLog2; --lod) {
            int32_t w = 0, h = 0;
            LevelSize(info, lod, &w, &h);
            std::vector<uint32_t> level(static_cast<size_t>(w) * static_cast<size_t>(h));
            for (uint32_t& out : level) {
                out = DecodeTexel(info.format, p);
                p += texel;
            }
            d.levels.push_back(std::move(level));
        }
    }
    return &object.decoded;
}

// ---- the entry points ----

namespace {

CBoard& B() { return Board(); }

void grDrawLine(const void*, const void*) {}
void grDrawPoint(const void*) {}
void grDrawTriangle(const void* a, const void* b, const void* c) { B().DrawTriangle(a, b, c); }
void grBufferClear(uint32_t color, uint32_t alpha, uint32_t depth)
{
    CBoard& b = B();
    if (!b.backEnd)
        return;
    // The top byte of the converted colour is replaced by the separate alpha argument: 0x80 over
    // 0xFF102030 gives 0x80102030.
    const uint32_t argb = (b.state.ToArgb(color) & 0x00FFFFFFu) | (alpha & 0xFF) << 24;
    // With the colour mask off, the back end is told to leave the colour alone. Depth is limited
    // to the 16-bit range.
    b.backEnd->Clear(argb, b.state.rgbMask != 0, std::min<uint32_t>(depth, 0xFFFF));
}
void grBufferSwap(uint32_t interval)
{
    CBoard& b = B();
    // Counted even when no window is open.
    ++b.swapCount;
    if (b.backEnd)
        b.backEnd->Swap(interval);
}
void grRenderBuffer(int32_t) {}
void grErrorSetCallback(void (*)(const char*, int32_t)) {}

// Needs a preceding grGlideInit and no open context; it returns 0 otherwise. At least two colour
// buffers and at most one auxiliary buffer must be asked for.
GrContext grSstWinOpen(uintptr_t window, int32_t resolution, int32_t refresh, int32_t colorFormat, int32_t,
                       int32_t colorBuffers, int32_t auxBuffers)
{
    CBoard& b = B();
    // Noted ahead of all checks, so a failed attempt can be inspected as well.
    b.openedResolution = resolution;
    b.openedRefresh = refresh;
    if (!b.initialised || b.context != 0 || colorBuffers < 2 || auxBuffers > 1)
        return 0;
    int32_t width = 0, height = 0;
    if (resolution != kResolutionNone && !ResolutionSize(resolution, &width, &height))
        return 0;
    // The back end stays in this local pointer until Open has succeeded. A failure therefore
    // destroys it and leaves the board without a window.
    std::unique_ptr<IBoardBackEnd> backEnd = BackEndFactory() ? BackEndFactory()() : CreateGLBackEnd();
    if (!backEnd || !backEnd->Open(window, &width, &height))
        return 0;
    b.backEnd = std::move(backEnd);
    b.width = width;
    b.height = height;
    b.state.colorFormat = colorFormat;
    // Units beyond the configured number get no memory: with one unit, unit 1 holds zero bytes and
    // every download to it is refused. The memory of the others starts out zeroed.
    for (int unit = 0; unit < 2; ++unit)
        b.textureMemory[unit].assign(unit < b.config.textureUnits ? b.config.textureMemory : 0, 0);
    // The base value keeps the handle different from 0, which means no context: board 0 gives
    // 0x1000.
    b.context = 0x1000 + static_cast<GrContext>(b.selectedBoard);
    return b.context;
}

// Returns 0 and changes nothing for any handle but the current one. The board stays initialised,
// so another grSstWinOpen may follow without a new grGlideInit.
int32_t grSstWinClose(GrContext context)
{
    CBoard& b = B();
    if (context == 0 || context != b.context)
        return 0;
    if (b.backEnd)
        b.backEnd->Close();
    b.backEnd.reset();
    b.context = 0;
    return 1;
}
void grSstOrigin(int32_t) {}
void grSstSelect(int32_t board) { B().selectedBoard = board; }
// As with the other state setters, the codes are stored as passed, without a check; they reach the
// back end with the whole state at the next draw.
void grAlphaBlendFunction(int32_t rgbSource, int32_t rgbDest, int32_t alphaSource, int32_t alphaDest)
{
    SBoardState& s = B().state;
    s.rgbSource = rgbSource;
    s.rgbDest = rgbDest;
    s.alphaSource = alphaSource;
    s.alphaDest = alphaDest;
}
void grAlphaCombine(int32_t function, int32_t factor, int32_t local, int32_t other, int32_t invert)
{
    B().state.alphaCombine = {function, factor, local, other, invert};
}
void grAlphaControlsITRGBLighting(int32_t) {}
void grAlphaTestFunction(int32_t) {}
void grAlphaTestReferenceValue(uint32_t) {}
void grChromakeyMode(int32_t mode) { B().state.chromakeyMode = mode; }
void grChromakeyValue(uint32_t value) { B().state.chromakeyValue = value; }
void grClipWindow(uint32_t, uint32_t, uint32_t, uint32_t) {}
void grColorCombine(int32_t function, int32_t factor, int32_t local, int32_t other, int32_t invert)
{
    B().state.colorCombine = {function, factor, local, other, invert};
}
void grColorMask(int32_t rgb, int32_t alpha)
{
    // The colour mask governs grBufferClear as well as drawing.
    B().state.rgbMask = rgb != 0;
    B().state.alphaMask = alpha != 0;
}
void grCullMode(int32_t mode) { B().state.cullMode = mode; }
void grConstantColorValue(uint32_t value) { B().state.constantColor = value; }
void grDepthBiasLevel(int32_t) {}
void grDepthBufferFunction(int32_t function) { B().state.depthFunction = function; }
void grDepthBufferMode(int32_t mode) { B().state.depthMode = mode; }
void grDepthMask(int32_t enable) { B().state.depthMask = enable != 0; }
void grDisableAllEffects()
{
    SBoardState& s = B().state;
    // Source factor one and destination factor zero let the new pixel replace the old one, which
    // amounts to no blending. Combine units, texture sources, the depth comparison and the masks
    // keep their values.
    s.rgbSource = s.alphaSource = kBlendOne;
    s.rgbDest = s.alphaDest = kBlendZero;
    s.depthMode = kDepthBufferDisable;
    s.fogMode = kFogDisable;
    s.chromakeyMode = kChromakeyDisable;
}
void grDitherMode(int32_t mode) { B().state.ditherMode = mode; }
void grFogColorValue(uint32_t value) { B().state.fogColor = value; }
void grFogMode(int32_t mode) { B().state.fogMode = mode; }
void grFogTable(const uint8_t* table)
{
    CBoard& b = B();
    if (table == nullptr)
        return;
    // Reads as many bytes as the configuration has fog entries, the number grGet reports, so the
    // caller's table must be at least that long. It is copied and may be released after the call.
    b.fogTable.assign(table, table + std::max(0, b.config.fogTableEntries));
}
void grSplash(float, float, float, float, uint32_t) {}
uint32_t grTexCalcMemRequired(int32_t smallLod, int32_t largeLod, int32_t aspect, int32_t format)
{
    SGrTexInfo info{smallLod, largeLod, aspect, format, nullptr};
    return B().TextureBytes(info);
}
uint32_t grTexTextureMemRequired(uint32_t, const SGrTexInfo* info)
{
    return info != nullptr ? B().TextureBytes(*info) : 0;
}
uint32_t grTexMinAddress(int32_t) { return 0; }
uint32_t grTexMaxAddress(int32_t tmu)
{
    // The configured size is reported even before a window is open; a unit the board does not have
    // gets 0.
    const CBoard& b = B();
    return tmu >= 0 && tmu < b.config.textureUnits ? b.config.textureMemory : 0;
}
void grTexNCCTable(int32_t) {}
void grTexSource(int32_t tmu, uint32_t address, uint32_t evenOdd, const SGrTexInfo* info)
{
    if (tmu < 0 || tmu > 1 || info == nullptr)
        return;
    STextureUnit& unit = B().state.tmu[tmu];
    // Only records the choice. Whether address and levels fit is decided at draw time in
    // CurrentTexture, so the texels may be downloaded before or after this call.
    unit.sourced = true;
    unit.address = address;
    unit.evenOdd = evenOdd;
    unit.info = *info;
    unit.info.data = nullptr;
}
void grTexClampMode(int32_t tmu, int32_t s, int32_t t)
{
    if (tmu < 0 || tmu > 1)
        return;
    B().state.tmu[tmu].clampS = s;
    B().state.tmu[tmu].clampT = t;
}
void grTexCombine(int32_t tmu, int32_t rgbFunction, int32_t rgbFactor, int32_t alphaFunction, int32_t alphaFactor,
                  int32_t rgbInvert, int32_t alphaInvert)
{
    if (tmu < 0 || tmu > 1)
        return;
    STextureUnit& u = B().state.tmu[tmu];
    u.rgbFunction = rgbFunction;
    u.rgbFactor = rgbFactor;
    u.alphaFunction = alphaFunction;
    u.alphaFactor = alphaFactor;
    u.rgbInvert = rgbInvert;
    u.alphaInvert = alphaInvert;
}
void grTexDetailControl(int32_t, int32_t, uint32_t, float) {}
void grTexFilterMode(int32_t tmu, int32_t minification, int32_t magnification)
{
    if (tmu < 0 || tmu > 1)
        return;
    B().state.tmu[tmu].minFilter = minification;
    B().state.tmu[tmu].magFilter = magnification;
}
void grTexLodBiasValue(int32_t, float) {}
void grTexDownloadMipMap(int32_t tmu, uint32_t address, uint32_t, const SGrTexInfo* info)
{
    if (info != nullptr)
        B().Download(tmu, address, *info);
}
void grTexDownloadMipMapLevel(int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, const void*) {}
int32_t grTexDownloadMipMapLevelPartial(int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, const void*,
                                        int32_t, int32_t)
{
    return 0;
}
void grTexDownloadTable(int32_t, const void*) {}
void grTexDownloadTablePartial(int32_t, const void*, int32_t, int32_t) {}
void grTexMipMapMode(int32_t tmu, int32_t mode, int32_t lodBlend)
{
    if (tmu < 0 || tmu > 1)
        return;
    B().state.tmu[tmu].mipMapMode = mode;
    B().state.tmu[tmu].lodBlend = lodBlend;
}
void grTexMultibase(int32_t, int32_t) {}
void grTexMultibaseAddress(int32_t, int32_t, uint32_t, uint32_t, const SGrTexInfo*) {}
int32_t grLfbLock(int32_t, int32_t, int32_t, int32_t, int32_t, SGrLfbInfo*) { return 0; }
int32_t grLfbUnlock(int32_t, int32_t) { return 0; }
void grLfbConstantAlpha(uint32_t) {}
void grLfbConstantDepth(uint32_t) {}
void grLfbWriteColorSwizzle(int32_t, int32_t) {}
void grLfbWriteColorFormat(int32_t) {}
int32_t grLfbWriteRegion(int32_t, uint32_t, uint32_t, int32_t, uint32_t, uint32_t, int32_t, int32_t, const void*)
{
    return 0;
}
int32_t grLfbReadRegion(int32_t buffer, uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t stride,
                        void* data)
{
    CBoard& b = B();
    // The stride must cover a full row of 16-bit pixels: 640 pixels need at least 1280 bytes. The
    // limit of 4096 each way keeps the temporary buffer to 32 MiB and the narrowing casts below in
    // range.
    if (!b.backEnd || data == nullptr || buffer != kBufferBack || width == 0 || height == 0 || width > 4096 ||
        height > 4096 || stride < width * 2)
        return 0;
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * height);
    if (!b.backEnd->ReadPixels(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(width),
                               static_cast<int32_t>(height), pixels.data()))
        return 0;
    // Rows come from the back end without gaps and are placed at the caller's stride; bytes
    // between the end of a row and the next stride are left as they were.
    for (uint32_t row = 0; row < height; ++row)
        std::memcpy(static_cast<uint8_t*>(data) + static_cast<size_t>(row) * stride, &pixels[size_t(row) * width],
                    size_t(width) * 2);
    return 1;
}
void grAADrawTriangle(const void* a, const void* b, const void* c, int32_t, int32_t, int32_t)
{
    B().DrawTriangle(a, b, c);
}
void grGlideInit()
{
    CBoard& b = B();
    ++b.initCount;
    b.initialised = true;
    // Calling it again with a window open resets the drawing state but keeps the window and its
    // context.
    b.ResetState();
}
void grGlideShutdown()
{
    // Works with or without an open window. A new grGlideInit is needed before the next
    // grSstWinOpen.
    CBoard& b = B();
    ++b.shutdownCount;
    if (b.backEnd)
        b.backEnd->Close();
    b.backEnd.reset();
    b.context = 0;
    b.initialised = false;
}
void grGlideGetState(void*) {}
void grGlideSetState(const void*) {}
void grFinish()
{
    CBoard& b = B();
    ++b.finishCount;
    if (b.backEnd)
        b.backEnd->Finish();
}
void grFlush() {}
// Does not switch anything: there is one context at most, and the call only tells whether the
// handle is that one.
int32_t grSelectContext(GrContext context) { return context != 0 && context == B().context ? 1 : 0; }
void grVertexLayout(uint32_t parameter, int32_t offset, uint32_t mode)
{
    CBoard& b = B();
    // Disabling a parameter and giving an unusable offset have the same result: an offset of 256,
    // or any mode but kParamEnable, stores -1, and ReadVertex then uses its fallback.
    const int32_t value = mode == kParamEnable && offset >= 0 && offset <= 252 ? offset : -1;
    switch (parameter) {
    case kParamXY:
        b.xyOffset = value;
        break;
    case kParamZ:
        b.zOffset = value;
        break;
    case kParamW:
        b.wOffset = value;
        break;
    case kParamQ:
        b.qOffset = value;
        break;
    case kParamFogExt:
        b.fogOffset = value;
        break;
    case kParamPargb:
        b.argbOffset = value;
        break;
    case kParamSt0:
        b.st0Offset = value;
        break;
    case kParamSt1:
        b.st1Offset = value;
        break;
    case kParamQ0:
        b.q0Offset = value;
        break;
    case kParamQ1:
        b.q1Offset = value;
        break;
    default:
        break;
    }
}
void grDrawVertexArray(uint32_t mode, uint32_t count, const void* pointers)
{
    B().DrawArray(mode, count, static_cast<const void* const*>(pointers));
}
void grDrawVertexArrayContiguous(uint32_t mode, uint32_t count, const void* vertices, uint32_t stride)
{
    // A larger count drops the whole call rather than drawing a part of it.
    if (vertices == nullptr || count > 65536)
        return;
    // Builds a pointer per vertex so that both array forms share DrawArray: with a stride of 32,
    // vertex 3 lies at byte 96.
    std::vector<const void*> pointers(count);
    for (uint32_t i = 0; i < count; ++i)
        pointers[i] = static_cast<const uint8_t*>(vertices) + size_t(i) * stride;
    B().DrawArray(mode, count, pointers.data());
}
void grLoadGammaTable(uint32_t, const uint32_t*, const uint32_t*, const uint32_t*) {}

uint32_t grGet(uint32_t query, uint32_t length, int32_t* answer)
{
    const CBoard& b = B();
    // The returned size comes from the configuration and not from the four bytes written, so a
    // configuration can play a board that gives an unexpected answer size.
    const uint32_t bytes = b.config.answerBytes;
    if (answer == nullptr || length < 4)
        return 0;
    int32_t value = 0;
    switch (query) {
    case kGetNumBoards:
        value = b.config.boards;
        break;
    case kGetNumTmu:
        value = b.config.textureUnits;
        break;
    case kGetSupportsPassthru:
        value = b.config.passthru;
        break;
    case kGetFogTableEntries:
        value = b.config.fogTableEntries;
        break;
    case kGetPendingBufferSwaps:
    case kGetIsBusy:
        value = 0;
        break;
    case kGetMemoryTmu:
        value = static_cast<int32_t>(b.config.textureMemory);
        break;
    case kGetMemoryFb:
        value = 16 << 20;
        break;
    default:
        // An unknown query returns 0 and leaves the caller's variable unchanged.
        return 0;
    }
    *answer = value;
    return bytes;
}

const char* grGetString(uint32_t query)
{
    const CBoard& b = B();
    switch (query) {
    case kStringExtension:
        // Points into the configuration's own string, so it holds only until that string is
        // changed or the board is reset.
        return b.config.extensions.c_str();
    case kStringHardware:
        return b.config.hardware.c_str();
    case kStringRenderer:
        return "Glide";
    case kStringVendor:
        return "Torvane";
    case kStringVersion:
        return "3.0";
    default:
        return "";
    }
}

// Meant to be called twice: with a null list to learn the size, then with a buffer of that size.
// The list is filled without a bound, so it must hold every match. With all template fields set to
// kQueryAny the default configuration yields 16 records of 16 bytes, 256 in all.
int32_t grQueryResolutions(const SGrResolution* query, SGrResolution* list)
{
    if (query == nullptr)
        return 0;
    auto matches = [](int32_t wanted, int32_t value) { return wanted == kQueryAny || wanted == value; };
    int32_t count = 0;
    for (const SGrResolution& r : B().config.resolutions) {
        if (!matches(query->resolution, r.resolution) || !matches(query->refresh, r.refresh) ||
            !matches(query->numColorBuffers, r.numColorBuffers) || !matches(query->numAuxBuffers, r.numAuxBuffers))
            continue;
        if (list != nullptr)
            list[count] = r;
        ++count;
    }
    // The answer is in bytes.
    return count * static_cast<int32_t>(sizeof(SGrResolution));
}
int32_t grReset(uint32_t) { return 0; }
void* grGetProcAddress(const char*) { return nullptr; }
void grEnable(uint32_t mode)
{
    if (mode == kModePassthru)
        B().passthruOn = true;
}
void grDisable(uint32_t mode)
{
    if (mode == kModePassthru)
        B().passthruOn = false;
}
void grCoordinateSpace(uint32_t mode) { B().coordinateSpace = mode; }
void grDepthRange(float, float) {}
void grViewport(int32_t, int32_t, int32_t, int32_t) {}
void guGammaCorrectionRGB(float red, float green, float blue)
{
    CBoard& b = B();
    b.gamma[0] = red;
    b.gamma[1] = green;
    b.gamma[2] = blue;
    if (b.backEnd)
        b.backEnd->SetGamma(red, green, blue);
}
int32_t grSstControl(uint32_t) { return 1; }

// Erases the function's type to fit all entry points in one table. A caller must cast the address
// back to the matching function type, such as grDrawLineFn, before calling it.
#define TORVANE_GLIDE_EXPORT(name, bytes, result, params) {"_" #name "@" #bytes, reinterpret_cast<void*>(&name)},
const SGlideExport kBoardExports[kEntryPointCount] = {TORVANE_GLIDE_ENTRY_POINTS(TORVANE_GLIDE_EXPORT)};
#undef TORVANE_GLIDE_EXPORT

} // namespace

// ---- the library table ----

class CGlideLibrary {
public:
    // Compared without regard to case when a library is opened or replaced.
    std::string fileName;
    // The entries are copied but their name pointers are not followed, so the strings given to
    // RegisterGlideLibrary must outlive the library.
    std::vector<SGlideExport> exports;
};

namespace {

// Filled on first use with the board's own library, so opening it needs no registration. The
// libraries are held by pointer, which keeps handles from OpenGlideLibrary valid while the vector
// grows.
std::vector<std::unique_ptr<CGlideLibrary>>& Libraries()
{
    static std::vector<std::unique_ptr<CGlideLibrary>> libraries = [] {
        std::vector<std::unique_ptr<CGlideLibrary>> list;
        auto board = std::make_unique<CGlideLibrary>();
        board->fileName = "glide3x.dll";
        board->exports.assign(std::begin(kBoardExports), std::end(kBoardExports));
        list.push_back(std::move(board));
        return list;
    }();
    return libraries;
}

} // namespace

const SGlideExport* BoardExports(int* count)
{
    *count = kEntryPointCount;
    return kBoardExports;
}

void RegisterGlideLibrary(const char* fileName, const SGlideExport* exports, int count)
{
    if (fileName == nullptr)
        return;
    auto& libraries = Libraries();
    // The old entry goes first, so a file name occurs at most once. Registering "glide3x.dll" thus
    // replaces or removes the board's own library, and handles to the removed one become invalid.
    libraries.erase(
        std::remove_if(libraries.begin(), libraries.end(),
                       [fileName](const auto& l) { return strcasecmp(l->fileName.c_str(), fileName) == 0; }),
        libraries.end());
    if (exports == nullptr)
        return;
    auto library = std::make_unique<CGlideLibrary>();
    library->fileName = fileName;
    // A list with a count of 0 or less registers a library that opens but has no entry points,
    // unlike a null list, after which opening fails.
    library->exports.assign(exports, exports + std::max(0, count));
    libraries.push_back(std::move(library));
}

// Every open of the same name returns the same object, with no count of users. The table stays the
// owner and the caller must not delete it.
CGlideLibrary* OpenGlideLibrary(const char* fileName)
{
    if (fileName == nullptr)
        return nullptr;
    for (const auto& library : Libraries())
        if (strcasecmp(library->fileName.c_str(), fileName) == 0)
            return library.get();
    return nullptr;
}

// Unlike the file name, the entry name must match exactly, including case and decoration:
// "_grDrawLine@8" is found, "grDrawLine" is not.
void* FindGlideEntryPoint(CGlideLibrary* library, const char* decoratedName)
{
    if (library == nullptr || decoratedName == nullptr)
        return nullptr;
    for (const SGlideExport& e : library->exports)
        if (e.name != nullptr && std::strcmp(e.name, decoratedName) == 0)
            return e.address;
    return nullptr;
}

// Nothing to release, since the library table owns the object; the handle can be opened again at
// any time.
void CloseGlideLibrary(CGlideLibrary*) {}

} // namespace glide
