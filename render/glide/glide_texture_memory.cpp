// The Glide renderer's texture memory: each texture unit's memory cut into blocks, images placed
// first-fit in aligned runs by their width, converted to the board's 16-bit formats and
// downloaded with their mip levels; and the texturing and surface slots.

#include "render/glide/glide_renderer.h"

#include "platform/settings/settings.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/textures/texture_surface.h"

#include <algorithm>
#include <memory>

namespace {

// The levels an upload takes: the largest uploaded level's size, the level count, the texel
// count and the offset of its first texel in the surface's pixels.
struct SUploadLevels {
    int32_t width, height, levels, texels, offset;
};

// Picks where in the mip chain the upload starts. Each step below kFullDetail drops the largest
// level, but stops at 32 texels wide or at the last level. With 256 x 256, nine levels (87381
// texels) and two steps, offset becomes 65536 + 16384 = 81920, leaving 64 x 64, seven levels and
// 5461 texels. Upload, TextureInfo and Free each recompute this from requestedDetail, so that
// field has to stay unchanged while the surface is resident or they disagree about its size.
SUploadLevels ChooseLevels(const CTextureSurface& surface, int32_t detail)
{
    SUploadLevels l{surface.width, surface.height, surface.levelCount, surface.pixelCount, 0};
    int32_t drops = kFullDetail - detail;
    while (drops != 0 && l.width > 32 && l.levels > 1) {
        l.offset += l.width * l.height;
        l.texels -= l.width * l.height;
        l.width /= 2;
        l.height /= 2;
        --l.levels;
        --drops;
    }
    return l;
}

// Texels of the square levels the board reads for an image of that width and level count.
int32_t SquareTexels(int32_t width, int32_t levels)
{
    // A 64 x 32 image with seven levels holds 2731 texels of its own, yet the square chain 64, 32,
    // ... 1 counts 5461. Levels below one texel count as one, and the limit of 16 keeps the shift
    // in range.
    int32_t texels = 0;
    for (int32_t i = 0; i < levels && i < 16; ++i) {
        const int32_t w = std::max(1, width >> i);
        texels += w * w;
    }
    return texels;
}

const char* const kGlideKey = "Graphics\\Glide";

// The run of an image: the width's block count, and one block for the narrower square images,
// which a block holds whole with all their levels (16 x 16: 682 bytes). Refusing them would not
// do: the texture manager takes a refusal for a full memory and evicts every image first.
int32_t RunBlocks(int32_t width)
{
    // The mask test passes powers of two only, so 16 gives one block, while 24 falls through to
    // GlideBlocksForWidth and gives 0, which Upload refuses.
    if (width >= 1 && width < 32 && (width & (width - 1)) == 0)
        return 1;
    return GlideBlocksForWidth(width);
}

} // namespace

// Each run holds a full square 16-bit mip chain: 32 wide needs 1365 x 2 = 2730 bytes of 2736, and
// 64 wide needs 10922 of 4 x 2736 = 10944. A change to the block size or to these counts has to
// keep that fit.
int32_t GlideBlocksForWidth(int32_t width)
{
    switch (width) {
    case 32:
        return 1;
    case 64:
        return 4;
    case 128:
        return 16;
    case 256:
        return 64;
    default:
        return 0;
    }
}

int32_t GlideLevelCode(int32_t width)
{
    // An unsupported width such as 48 yields 0, the same code as width 1, so callers must have
    // checked the width beforehand.
    for (int32_t code = 0; code <= 8; ++code)
        if (width == (1 << code))
            return code;
    return 0;
}

void CGlideTextureMemory::Clear()
{
    minAddress = maxAddress = 0;
    usedBlocks = 0;
    blockOwners.clear();
    blockOwners.shrink_to_fit();
}

void CGlideTextureMemory::Init(int32_t textureUnit)
{
    const SGlideEntryPoints& g = GlideEntryPoints();
    const CSettingsSection options = Settings().Section(kGlideKey);
    // The fixed range ignores what the board reports and gives 2097152 / 2736 = 766 whole blocks;
    // the remaining 1376 bytes stay unused.
    if (options.ReadDword("MemoryFixed2Megs", 0) != 0) {
        minAddress = 0;
        maxAddress = kGlideTwoMegabytes;
    } else {
        minAddress = g.grTexMinAddress(textureUnit);
        maxAddress = g.grTexMaxAddress(textureUnit);
    }
    // This writes to the shared renderer table, not to the pool, so it lasts only if the
    // activation slots were filled before Init runs.
    if (options.ReadDword("SwitchCardIfNeeded", 1) == 0) {
        SRendererTable& table = RendererTable();
        table.OnWindowDeactivate = nullptr;
        table.OnWindowActivate = nullptr;
        table.SetDisplayActive = nullptr;
    }
    // An empty or inverted range gives zero blocks instead of a wrapped unsigned difference;
    // FindRun then returns -1 for every request.
    const uint32_t blocks = maxAddress > minAddress ? (maxAddress - minAddress) / kGlideBlockBytes : 0;
    blockOwners.assign(blocks, nullptr);
    usedBlocks = 0;
    unit = textureUnit;
}

int32_t CGlideTextureMemory::FindRun(int32_t count) const
{
    const int32_t blocks = BlockCount();
    if (count <= 0 || blocks < count + 1)
        return -1;
    // Stepping by count keeps a run aligned to its own length. With 766 blocks and count 64, the
    // last candidate starts at 640, because 704 + 64 passes the end.
    for (int32_t first = 0; first + count < blocks; first += count) {
        // Offsets count from the start of the pool, not from address 0. In a larger pool, the
        // 64-block run at 704 spans 1926144 to 2101248, crosses 2097152 and is skipped; the search
        // goes on at 768.
        const uint64_t start = uint64_t(first) * kGlideBlockBytes, end = uint64_t(first + count) * kGlideBlockBytes;
        if (!(start > kGlideTwoMegabytes || end < kGlideTwoMegabytes))
            continue; // the run would straddle the unit's 2 MB line
        bool free = true;
        for (int32_t b = first; b < first + count && free; ++b)
            free = blockOwners[static_cast<size_t>(b)] == nullptr;
        if (free)
            return first;
    }
    return -1;
}

// Rebuilds the record that Upload passed to the download, since the board must be told the same
// levels and format when the texture is selected. The flag tests therefore have to match the
// choice made in UploadSurface, with 0x10 taking precedence over 0x60.
glide::SGrTexInfo CGlideTextureMemory::TextureInfo(const CTextureSurface& surface) const
{
    const SUploadLevels l = ChooseLevels(surface, surface.requestedDetail);
    glide::SGrTexInfo info;
    // The smallest level comes from shifting the width: 64 with seven levels gives 1, code 0; 64
    // with three levels gives 16, code 4.
    info.smallLodLog2 = GlideLevelCode(l.width >> std::clamp(l.levels - 1, 0, 31));
    info.largeLodLog2 = GlideLevelCode(l.width);
    info.aspectRatioLog2 = 0;
    if (surface.secondUnit != 0)
        info.format = glide::kTexFmtIntensity8;
    else if ((surface.flags & 0x10) != 0)
        info.format = glide::kTexFmtArgb1555;
    else if ((surface.flags & 0x60) != 0)
        info.format = glide::kTexFmtArgb4444;
    else
        info.format = glide::kTexFmtRgb565;
    return info;
}

// Converts a surface's chosen levels and downloads them, claiming a run first if the surface needs
// one. Returns 0 with the surface and the pool unchanged when the image does not fit the rules or
// no run is free.
int32_t CGlideTextureMemory::Upload(CTextureSurface* surface, int32_t format, int32_t selector)
{
    if (surface == nullptr || surface->Pixels() == nullptr)
        return 0;
    const SUploadLevels l = ChooseLevels(*surface, surface->requestedDetail);
    const int32_t blocks = RunBlocks(l.width);
    // Only images up to 256 texels wide fit the runs; a taller image would overrun its run.
    if (blocks == 0 || l.height > l.width || l.levels <= 0 || l.texels <= 0 ||
        int64_t(l.offset) + l.texels > surface->pixelCount ||
        int64_t(l.texels) * 2 > int64_t(blocks) * kGlideBlockBytes)
        return 0;
    uint32_t address = static_cast<uint32_t>(surface->rendererWord);
    // A surface already resident at the requested detail or higher keeps its address and is only
    // downloaded again, which refreshes changed pixels without using more blocks.
    if (surface->uploadedDetail < surface->requestedDetail) {
        const int32_t first = FindRun(blocks);
        if (first < 0)
            return 0;
        // Blocks are claimed only after the last check that can return 0, so a refused upload
        // leaves none marked as occupied.
        usedBlocks += blocks;
        for (int32_t b = first; b < first + blocks; ++b)
            blockOwners[static_cast<size_t>(b)] = surface;
        address = minAddress + static_cast<uint32_t>(first) * kGlideBlockBytes;
    }
    glide::SGrTexInfo info;
    info.smallLodLog2 = GlideLevelCode(l.width >> std::clamp(l.levels - 1, 0, 31));
    info.largeLodLog2 = GlideLevelCode(l.width);
    info.aspectRatioLog2 = 0;
    info.format = format;
    // The board reads square levels: the buffer is at least that large (zeros past the image).
    const int32_t bufferTexels = std::max(l.texels, SquareTexels(l.width, l.levels));
    auto buffer = std::make_unique<uint16_t[]>(static_cast<size_t>(bufferTexels));
    std::fill(buffer.get(), buffer.get() + bufferTexels, uint16_t(0));
    const uint32_t* pixels = surface->Pixels() + l.offset;
    // Selector 0, used for the second unit, bypasses the surface's own converter; the other
    // formats let the surface write the buffer itself.
    if (selector != 0 && (surface->flags & kImageConvertsItself) != 0 && surface->convertPixels != nullptr) {
        surface->convertPixels(*surface, l.width, l.height, selector, buffer.get());
    } else if (format == glide::kTexFmtIntensity8) {
        // One intensity byte per texel of the largest level, from its red.
        auto* bytes = reinterpret_cast<uint8_t*>(buffer.get());
        // The bytes fit because height is at most width, so the level needs no more than width x
        // width bytes, and the buffer has at least that many 16-bit texels.
        for (int32_t i = 0; i < l.width * l.height; ++i)
            bytes[i] = static_cast<uint8_t>(pixels[i] & 0xFF);
    } else {
        for (int32_t i = 0; i < l.texels; ++i) {
            const uint32_t p = pixels[i];
            // Source pixels hold red in the low byte and alpha in the high one. 0xFF8040C0 is red
            // C0, green 40, blue 80, and becomes 0xC210 in 565, 0xE110 in 1555 and 0xFC48 in 4444.
            const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF, a = p >> 24;
            uint32_t texel = 0;
            if (format == glide::kTexFmtRgb565)
                texel = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
            else if (format == glide::kTexFmtArgb1555)
                texel = (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
            else
                texel = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
            buffer[static_cast<size_t>(i)] = static_cast<uint16_t>(texel);
        }
    }
    info.data = buffer.get();
    GlideEntryPoints().grTexDownloadMipMap(unit, address, glide::kMipMapLevelMaskBoth, &info);
    // Binding and Free find the texture through this address, and uploadedDetail marks the surface
    // as resident.
    surface->rendererWord = static_cast<intptr_t>(address);
    surface->uploadedDetail = surface->requestedDetail;
    return 1;
}

int32_t CGlideTextureMemory::UploadRGB565(CTextureSurface* s) { return Upload(s, glide::kTexFmtRgb565, 3); }
int32_t CGlideTextureMemory::UploadARGB1555(CTextureSurface* s) { return Upload(s, glide::kTexFmtArgb1555, 2); }
int32_t CGlideTextureMemory::UploadARGB4444(CTextureSurface* s) { return Upload(s, glide::kTexFmtArgb4444, 4); }
int32_t CGlideTextureMemory::UploadSecondUnit(CTextureSurface* s) { return Upload(s, glide::kTexFmtIntensity8, 0); }

// Turns the stored address back into a block index and releases the run. A surface with
// uploadedDetail 0 holds nothing and is left alone.
void CGlideTextureMemory::Free(CTextureSurface* surface)
{
    if (surface == nullptr || surface->uploadedDetail == 0)
        return;
    const SUploadLevels l = ChooseLevels(*surface, surface->requestedDetail);
    const int32_t blocks = RunBlocks(l.width);
    const uint32_t address = static_cast<uint32_t>(surface->rendererWord);
    if (blocks > 0 && address >= minAddress) {
        const int64_t first = (address - minAddress) / kGlideBlockBytes;
        for (int64_t b = first; b < first + blocks && b < BlockCount(); ++b) {
            // The owner check keeps a stale address from releasing blocks that now belong to
            // another surface, and keeps usedBlocks in step with the owners.
            if (blockOwners[static_cast<size_t>(b)] == surface) {
                blockOwners[static_cast<size_t>(b)] = nullptr;
                --usedBlocks;
            }
        }
    }
    surface->uploadedDetail = 0;
}

namespace {

// Sets the state shared by all textured drawing: texture colour multiplied by the vertex colour,
// with wrapping in both directions. The smoothing setting is read only here, so a change to it
// takes effect the next time this runs.
void CombineTextured()
{
    const SGlideEntryPoints& g = GlideEntryPoints();
    SGlideState& state = Glide();
    using namespace glide;
    g.grColorCombine(kCombineFunctionScaleOther, kCombineFactorLocal, kCombineLocalIterated, kCombineOtherTexture, 0);
    g.grTexClampMode(state.pools[0].unit, kTextureClampWrap, kTextureClampWrap);
    const int32_t filter = GraphicsVariables().smoothTextures != 0 ? kTextureFilterBilinear : kTextureFilterPoint;
    g.grTexFilterMode(state.pools[0].unit, filter, filter);
    state.combineState = 1;
}

// Selects an uploaded surface on the first unit. It does not upload, so rendererWord must already
// hold the address from UploadSurface.
int32_t BindSurface(CTextureSurface* surface)
{
    if (surface == nullptr)
        return 0;
    SGlideState& state = Glide();
    const SGlideEntryPoints& g = GlideEntryPoints();
    using namespace glide;
    // The combine setup is skipped while it is still in force; GlideEnableTexturing(0) sets the
    // state to 2, which forces it again here.
    if (state.combineState != 1)
        CombineTextured();
    if ((surface->flags & kImageAlphaMask) == 0) {
        g.grAlphaCombine(kCombineFunctionScaleOther, kCombineFactorOne, kCombineLocalConstant, kCombineOtherConstant,
                         0);
        // Without an alpha mask the source replaces the destination outright.
        g.grAlphaBlendFunction(kBlendOne, kBlendZero, kBlendOne, kBlendZero);
    } else {
        g.grAlphaCombine(kCombineFunctionScaleOther, kCombineFactorLocal, kCombineLocalIterated, kCombineOtherTexture,
                         0);
        // Texture alpha times vertex alpha weights the source: at 0.25 the result is a quarter
        // source and three quarters destination.
        g.grAlphaBlendFunction(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendOne);
    }
    const SGrTexInfo info = state.pools[0].TextureInfo(*surface);
    g.grTexSource(state.pools[0].unit, static_cast<uint32_t>(surface->rendererWord), kMipMapLevelMaskBoth, &info);
    return 1;
}

int32_t UploadSurface(CTextureSurface* surface)
{
    if (surface == nullptr)
        return 0;
    CGlideTextureMemory& pool = Glide().pools[0];
    if ((surface->flags & 0x70) == 0)
        return pool.UploadRGB565(surface);
    if ((surface->flags & 0x10) != 0)
        return pool.UploadARGB1555(surface);
    return pool.UploadARGB4444(surface);
}

void FreeSurface(CTextureSurface* surface) { Glide().pools[0].Free(surface); }

void BindSurfaceSecondUnit(CTextureSurface* surface)
{
    SGlideState& state = Glide();
    if (surface == nullptr || state.textureUnits < 2)
        return;
    const glide::SGrTexInfo info = state.pools[1].TextureInfo(*surface);
    GlideEntryPoints().grTexSource(state.pools[1].unit, static_cast<uint32_t>(surface->rendererWord),
                                   glide::kMipMapLevelMaskBoth, &info);
}

int32_t UploadSurfaceSecondUnit(CTextureSurface* surface) { return Glide().pools[1].UploadSecondUnit(surface); }
void FreeSurfaceSecondUnit(CTextureSurface* surface) { Glide().pools[1].Free(surface); }

void BindSecondUnitNone(CTextureSurface*) {}
// Reports success so that a caller testing the result does not take a single-unit board for a
// failed upload.
int32_t UploadSecondUnitNone(CTextureSurface*) { return 1; }
void FreeSecondUnitNone(CTextureSurface*) {}

} // namespace

// Turning texturing on reapplies the whole setup even when it is current. Turning it off draws
// with vertex colour alone and leaves the blend function as the last BindSurface set it.
void GlideEnableTexturing(int32_t on)
{
    if (on != 0) {
        CombineTextured();
        return;
    }
    const SGlideEntryPoints& g = GlideEntryPoints();
    using namespace glide;
    g.grColorCombine(kCombineFunctionLocal, kCombineFactorLocal, kCombineLocalIterated, kCombineOtherConstant, 0);
    g.grAlphaCombine(kCombineFunctionScaleOther, kCombineFactorLocalAlpha, kCombineLocalIterated, kCombineOtherIterated,
                     0);
    Glide().combineState = 2;
}

void FillGlideSurfaceSlots(SRendererTable& table, bool secondUnit)
{
    table.EnableTexturing = &GlideEnableTexturing;
    table.BindSurface = &BindSurface;
    table.UploadSurface = &UploadSurface;
    table.FreeSurface = &FreeSurface;
    table.BindSurfaceSecondUnit = secondUnit ? &BindSurfaceSecondUnit : &BindSecondUnitNone;
    table.UploadSurfaceSecondUnit = secondUnit ? &UploadSurfaceSecondUnit : &UploadSecondUnitNone;
    table.FreeSurfaceSecondUnit = secondUnit ? &FreeSurfaceSecondUnit : &FreeSecondUnitNone;
}
