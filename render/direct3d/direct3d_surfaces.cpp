// Texture images on the Direct3D device, and the back buffer's pixels.

#include "render/direct3d/direct3d_pixels.h"
#include "render/direct3d/direct3d_renderer.h"
#include "render/textures/texture_surface.h"

#include <algorithm>

using namespace d3d8;

namespace {

// The cast is unchecked, so deviceTexture must hold nothing but an ITexture or null. Null passes
// through as null, which BindSurface and FreeSurface rely on.
ITexture* DeviceTexture(const CTextureSurface* surface) { return static_cast<ITexture*>(surface->deviceTexture); }

} // namespace

void CDirect3DRenderer::EnableTexturing(int32_t on)
{
    // Only switching off does anything: it unbinds stage 0. Texturing comes back when BindSurface
    // sets a texture.
    if (!on && m_device)
        Track(m_device->SetTexture(0, nullptr));
}

int32_t CDirect3DRenderer::BindSurface(CTextureSurface* surface)
{
    if (!m_device)
        return kInvalidCall;
    Track(m_device->SetTexture(0, DeviceTexture(surface)));
    // Any alpha flag turns blending on. Texture alpha is multiplied by vertex alpha and the result
    // weighs source against destination: 0.5 times 0.5 is 0.25, so a quarter of the texel is laid
    // over three quarters of the background.
    if (surface->flags & kImageAlphaMask) {
        m_device->SetRenderState(kRsAlphaBlendEnable, 1);
        m_device->SetTextureStageState(0, kTssAlphaOp, kTopModulate);
        m_device->SetTextureStageState(0, kTssAlphaArg1, kTaTexture);
        m_device->SetTextureStageState(0, kTssAlphaArg2, kTaDiffuse);
        m_device->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
        Track(m_device->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha));
    } else {
        // Switched off explicitly, or an opaque surface would inherit the blending of the one
        // bound before it.
        Track(m_device->SetRenderState(kRsAlphaBlendEnable, 0));
    }
    return lastResult;
}

int32_t CDirect3DRenderer::UploadSurface(CTextureSurface* surface)
{
    if (!m_device)
        return 0;
    // Leave out the largest levels the detail asks to skip, keeping at least 32 pixels across.
    int32_t w = surface->width, h = surface->height, levels = surface->levelCount;
    // sourceAt counts pixels, not bytes, from the start of the image to the first level that is
    // kept. Levels lie one after another, each a quarter the size of the one before.
    int64_t sourceAt = 0, levelPixels = static_cast<int64_t>(w) * h;
    // With a 256 by 256 image and requestedDetail 4094, skip is 2: sourceAt becomes 65536 + 16384
    // = 81920 and the top level is 64 by 64. One level is left in any case.
    for (int32_t skip = 4096 - surface->requestedDetail; skip > 0 && w > 32 && levels >= 2; --skip) {
        sourceAt += levelPixels;
        levelPixels /= 4;
        w /= 2;
        h /= 2;
        --levels;
    }
    if (w <= 0 || h <= 0 || levels <= 0)
        return 0;

    const uint32_t alpha = surface->flags & kImageAlphaMask;
    EFormat format = opaqueFormat;
    if (alpha == 0)
        format =
            (surface->flags & kImageFormatChoice) && sixteenBitFormat != kFmtUnknown ? sixteenBitFormat : opaqueFormat;
    else if (surface->flags & (0x20 | 0x40))
        format = fourBitAlphaFormat;
    else
        format = oneBitAlphaFormat;
    const SPixelLayout* layout = FindPixelLayout(format);
    // A surface that converts itself needs no pixel layout, so an unknown format is refused only
    // for the others.
    const bool convertsItself = (surface->flags & kImageConvertsItself) && surface->convertPixels != nullptr;
    if (layout == nullptr && !convertsItself)
        return 0;

    // Owns a newly created texture until its levels are written. The early returns below then
    // release it and leave the surface with its old texture.
    std::unique_ptr<ITexture> made;
    ITexture* texture = DeviceTexture(surface);
    // A texture is created for a first upload or when more detail is asked for than was uploaded;
    // otherwise the existing one is refilled in place.
    if (surface->uploadedDetail < surface->requestedDetail || texture == nullptr) {
        if (Track(m_device->CreateTexture(static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                          static_cast<uint32_t>(levels), 0, format, kPoolManaged, &made)) != kOk ||
            !made)
            return 0;
        texture = made.get();
    }

    const uint32_t* pixels = surface->Pixels();
    // Null pixels count as zero available, so the copy loop below stores nothing.
    const int64_t available = pixels != nullptr ? surface->pixelCount : 0;
    for (int32_t level = 0; level < levels; ++level) {
        // Sides stop at 1 while the other still shrinks: 64 by 16 at level 5 is 2 by 1.
        const int32_t lw = std::max(1, w >> level), lh = std::max(1, h >> level);
        SLockedRect locked;
        if (Track(texture->LockRect(static_cast<uint32_t>(level), &locked, 0)) != kOk)
            return 0; // a texture made here goes with `made`; a refilled one stays as it was
        if (convertsItself) {
            surface->convertPixels(*surface, w, h, ImageFormatCode(format), locked.bits);
        } else {
            // Each level's rows at the locked pitch; pixels the image does not have stay as they are.
            for (int32_t y = 0; y < lh; ++y) {
                uint8_t* row = locked.bits + static_cast<int64_t>(y) * locked.pitch;
                for (int32_t x = 0; x < lw; ++x) {
                    const int64_t at = sourceAt + static_cast<int64_t>(y) * lw + x;
                    if (at >= available)
                        break;
                    StoreDevicePixel(row + x * layout->bytes, layout->bytes, PackedToDevice(*layout, pixels[at]));
                }
            }
        }
        if (Track(texture->UnlockRect(static_cast<uint32_t>(level))) != kOk)
            break;
        sourceAt += levelPixels;
        levelPixels /= 4;
    }
    if (made) {
        // The old texture goes only now, after the new one has been filled.
        delete DeviceTexture(surface);
        surface->deviceTexture = made.release();
    }
    surface->uploadedDetail = surface->requestedDetail;
    return 1;
}

void CDirect3DRenderer::FreeSurface(CTextureSurface* surface)
{
    delete DeviceTexture(surface);
    surface->deviceTexture = nullptr;
    // Back to the state before a first upload, so the next UploadSurface creates a texture.
    surface->uploadedDetail = 0;
}

void CDirect3DRenderer::WriteScreenPixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint32_t* pixels)
{
    if (!m_device || x2 < x1 || y2 < y1)
        return;
    const SPixelLayout* layout = FindPixelLayout(m_device->BackBufferFormat());
    if (layout == nullptr)
        return;
    // The rectangle takes in column x2 and row y2.
    SLockedRect locked;
    // SRect excludes its right and bottom edges, hence the + 1: x1 = 10 and x2 = 12 lock columns
    // 10 to 12, with 13 as the right edge.
    if (Track(m_device->LockBackBuffer(SRect{x1, y1, x2 + 1, y2 + 1}, &locked, kLockNoDirtyUpdate)) != kOk)
        return;
    // The caller's rows are packed without gaps, unlike the locked rows, which follow the pitch.
    // With width 3, column 1 of row 2 is pixels[7].
    const int32_t width = x2 - x1 + 1;
    for (int32_t y = 0; y <= y2 - y1; ++y) {
        uint8_t* row = locked.bits + static_cast<int64_t>(y) * locked.pitch;
        for (int32_t x = 0; x < width; ++x)
            StoreDevicePixel(row + x * layout->bytes, layout->bytes,
                             PackedToDevice(*layout, pixels[static_cast<int64_t>(y) * width + x]));
    }
    Track(m_device->UnlockBackBuffer());
}

void CDirect3DRenderer::ReadScreenPixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t* out)
{
    if (!m_device || x2 < x1 || y2 < y1)
        return;
    const SPixelLayout* layout = FindPixelLayout(m_device->BackBufferFormat());
    if (layout == nullptr)
        return;
    const SRect rect{x1, y1, x2 + 1, y2 + 1};
    SLockedRect locked;
    // Three attempts with fewer flags each time; the && stops at the first lock that succeeds. If
    // all fail, out is left untouched.
    if (Track(m_device->LockBackBuffer(rect, &locked, kLockReadOnly | kLockNoDirtyUpdate)) != kOk &&
        Track(m_device->LockBackBuffer(rect, &locked, kLockReadOnly)) != kOk &&
        Track(m_device->LockBackBuffer(rect, &locked, 0)) != kOk)
        return;
    for (int32_t y = 0; y <= y2 - y1; ++y) {
        const uint8_t* row = locked.bits + static_cast<int64_t>(y) * locked.pitch;
        // Fills out row by row without gaps, so it must have room for (x2 - x1 + 1) * (y2 - y1 +
        // 1) words.
        for (int32_t x = 0; x <= x2 - x1; ++x)
            *out++ = DeviceToPacked(*layout, LoadDevicePixel(row + x * layout->bytes, layout->bytes));
    }
    Track(m_device->UnlockBackBuffer());
}
