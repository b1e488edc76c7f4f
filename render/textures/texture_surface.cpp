/*
 * Reads texture images from a stream into 32-bit pixels and keeps their device copies through the
 * open renderer's function table. Read checks the header words and hands the body to ReadPixels,
 * which turns byte, packed and JPEG data into one pixel layout. Bind goes through EnsureUploaded,
 * which reuses the device copy or uploads a new one, evicting other images from the shared
 * uploaded list until the upload succeeds or the list is empty. Unload undoes an upload, and the
 * destructor calls it so that the list keeps no pointer to a freed image.
 */
#include "render/textures/texture_surface.h"

#include "core/containers/dyn_array.h"
#include "core/io/streams/stream.h"
#include "platform/jpeg/jpeg_codec.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/screen_text.h"
#include "render/textures/tex_file.h"
#include "render/textures/texture_uploads.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A picture larger than this (all levels) is refused as damaged.
constexpr int64_t kMaxPixels = int64_t(1) << 26;
constexpr int32_t kMaxLevels = 16;
constexpr uint32_t kMaxJpegBytes = 64u << 20;

// Looked at while a JPEG body is decoded, so a change affects images read afterwards and leaves
// pixels already in memory as they are.
bool g_jpegRedLow = true;

// Bytes left in the stream, or -1 when its size is not known.
int64_t BytesLeft(CStream& stream)
{
    // A stream with a compression mode set counts as unknown size; the callers then skip their
    // length check and depend on the read itself failing.
    const int size = stream.GetSize();
    if (size < 0 || (stream.GetMode() & kStreamCompressionMask) != 0)
        return -1;
    return int64_t(size) - stream.GetPosition();
}

} // namespace

void SetJpegRedInLowBits(bool redLow) { g_jpegRedLow = redLow; }
bool JpegRedInLowBits() { return g_jpegRedLow; }

int64_t TexPixelCount(int32_t width, int32_t height, int32_t levelCount)
{
    if (width < 0 || height < 0)
        return -1;
    int64_t count = int64_t(width) * height;
    int64_t level = count;
    // Each level is a quarter of the previous count, rounded down, not the product of halved
    // sides: 256 x 256 with 3 levels gives 65536 + 16384 + 4096 = 86016, and 4 x 1 gives 4 + 1 + 0
    // = 5.
    for (int32_t i = 1; i < levelCount; ++i) {
        level >>= 2;
        count += level;
    }
    return count <= INT32_MAX ? count : -1;
}

int32_t CTextureSurface::Release()
{
    // The count is kept in a local because the member is gone once the image has deleted itself.
    const int32_t count = --refCount;
    if (count == 0)
        delete this;
    return count;
}

CTextureSurface::~CTextureSurface() { Unload(); }

CTextureSurface* CTextureSurface::Create(int32_t width, int32_t height, uint32_t imageFlags, int32_t pixelCount)
{
    CTextureSurface* image = new CTextureSurface;
    image->flags = imageFlags;
    image->format = kTexFormatRGBA;
    image->width = width;
    image->height = height;
    image->levelCount = 1;
    // The buffer size is the caller's choice and is not checked against width x height. The new
    // image starts with one reference, which belongs to the caller.
    if (pixelCount > 0) {
        image->pixelCount = pixelCount;
        image->pixels.reset(new uint32_t[size_t(pixelCount)]());
    }
    return image;
}

bool CTextureSurface::Read(uint32_t imageFlags, CStream& stream)
{
    if ((imageFlags & kImageValid) == 0)
        return false;
    // The old device copy goes before any field changes. Flags without kImageValid return earlier
    // and leave the image untouched, while a later failure leaves it partly overwritten.
    Unload();
    flags = imageFlags;
    uint32_t value = 0;
    if (!ReadTexWord(stream, &value))
        return false;
    format = static_cast<int32_t>(value);
    if (format != kTexFormatByte && format != kTexFormatRGBA && format != kTexFormatJpeg)
        return false;
    // The words follow the format in a fixed order: width, height, levels, extra values. Each is
    // in the stream only when its flag is set, so skipping one wrongly would shift the rest; an
    // absent size counts as 1.
    uint32_t w = 1, h = 1, levels = 1;
    if ((flags & kImageHasWidth) != 0 && !ReadTexWord(stream, &w))
        return false;
    if ((flags & kImageHasHeight) != 0 && !ReadTexWord(stream, &h))
        return false;
    if ((flags & kImageHasLevels) != 0 && !ReadTexWord(stream, &levels))
        return false;
    // The fifth bit, 0x10000 << 4, is 0x100000 and thus the same bit as kImageTextureFlag02: an
    // image with that flag also carries a fifth word.
    for (int i = 0; i < 5; ++i) {
        extraValues[i] = 0;
        if ((flags & (kImageExtraValue0 << i)) != 0 && !ReadTexWord(stream, &extraValues[i]))
            return false;
    }
    // Sizes come from the file: refuse what no picture can be before taking memory for it.
    if (w == 0 || h == 0 || w > 65536 || h > 65536 || levels == 0 || levels > uint32_t(kMaxLevels))
        return false;
    // The limit of 2^26 pixels lets 8192 x 8192 pass with one level but not with two. It also
    // keeps the byte count, at most 2^28, within the int that the stream's Read is given.
    const int64_t count = TexPixelCount(int32_t(w), int32_t(h), int32_t(levels));
    if (count <= 0 || count > kMaxPixels)
        return false;
    width = int32_t(w);
    height = int32_t(h);
    levelCount = int32_t(levels);
    pixelCount = int32_t(count);
    uploadedDetail = 0;
    requestedDetail = 0;
    frameDetail = 0;
    return ReadPixels(stream);
}

bool CTextureSurface::ReadPixels(CStream& stream)
{
    // Measured before anything of the body is read, which is why the JPEG check further down takes
    // off 4 bytes for its size word.
    const int64_t left = BytesLeft(stream);
    const size_t count = size_t(pixelCount);
    if (format == kTexFormatRGBA) {
        if (left >= 0 && left < int64_t(count) * 4)
            return false;
        pixels.reset(new uint32_t[count]);
        // The file's byte order red, green, blue, alpha is the packed colour's little-endian word.
        if (!stream.Read(pixels.get(), int(count * 4)).IsGood())
            return false;
        // On a little-endian host this stores the same value back; on a big-endian one it reverses
        // the bytes. The four bytes are read before the word is overwritten.
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(&pixels[i]);
            pixels[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        }
        return true;
    }
    if (format == kTexFormatByte) {
        if (left >= 0 && left < int64_t(count))
            return false;
        std::vector<uint8_t> bytes(count);
        if (!stream.Read(bytes.data(), int(count)).IsGood())
            return false;
        // One byte per pixel: grey for opaque images, the alpha of white for alpha images. The
        // uploads read 32-bit pixels only.
        pixels.reset(new uint32_t[count]);
        const bool alpha = (flags & kImageAlphaMask) != 0;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = bytes[i];
            // A byte of 0x80 becomes 0x80FFFFFF in an alpha image and 0xFF808080 in an opaque one.
            pixels[i] = alpha ? (v << 24 | 0x00FFFFFFu) : (0xFF000000u | v * 0x010101u);
        }
        return true;
    }
    // JPEG: a byte count, then the compressed picture of the top level.
    uint32_t size = 0;
    if (!ReadTexWord(stream, &size) || size == 0 || size > kMaxJpegBytes || (left >= 0 && left - 4 < int64_t(size)))
        return false;
    std::vector<uint8_t> data(size);
    if (!stream.Read(data.data(), int(size)).IsGood())
        return false;
    SJpegPicture picture;
    if (!DecodeJpeg(data.data(), data.size(), &picture))
        return false;
    // A picture smaller than the image is refused; of a larger one the top-left part is taken.
    if (picture.width < width || picture.height < height)
        return false;
    // Zeroed because the picture fills only the top level; the words of further levels stay 0.
    pixels.reset(new uint32_t[count]());
    const size_t stride = size_t(picture.width) * 3;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = picture.rgb.data() + size_t(y) * stride;
        uint32_t* dst = pixels.get() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x, src += 3) {
            const uint32_t r = src[0], g = src[1], b = src[2];
            // For red 0x11, green 0x22 and blue 0x33 this gives 0xFF332211 with red low and
            // 0xFF112233 otherwise.
            dst[x] = g_jpegRedLow ? (0xFF000000u | b << 16 | g << 8 | r) : (0xFF000000u | r << 16 | g << 8 | b);
        }
    }
    return true;
}

void CTextureSurface::Bind(int32_t detail)
{
    SRendererTable& table = RendererTable();
    SRenderState& state = RenderState();
    // Returns before the frame stamp is touched, so an image drawn this way does not count as
    // recently bound.
    if (TextureVariables().textures == 0) {
        if (table.EnableTexturing != nullptr)
            table.EnableTexturing(0);
        return;
    }
    EnsureUploaded(detail);
    if (!IsUploaded()) {
        // Nothing could make room for it: it draws untextured.
        if (table.EnableTexturing != nullptr)
            table.EnableTexturing(0);
        return;
    }
    if (secondUnit != 0) {
        if (table.BindSurfaceSecondUnit != nullptr)
            table.BindSurfaceSecondUnit(this);
    } else if (table.BindSurface != nullptr) {
        table.BindSurface(this);
    }
    // The first bind in a frame adds the image's area to the counter, so a 256 x 256 image bound
    // twice adds 65536 once. Later binds can only raise frameDetail. The stamp must be written
    // after this test.
    if (frameStamp != state.frameNumber) {
        state.textureMemoryCounter += width * height;
        frameDetail = detail;
    } else if (frameDetail < detail) {
        frameDetail = detail;
    }
    frameStamp = state.frameNumber;
}

void CTextureSurface::EnsureUploaded(int32_t detail)
{
    SRendererTable& table = RendererTable();
    auto upload = [&]() -> int32_t {
        if (secondUnit != 0)
            return table.UploadSurfaceSecondUnit != nullptr ? table.UploadSurfaceSecondUnit(this) : 0;
        return table.UploadSurface != nullptr ? table.UploadSurface(this) : 0;
    };
    // A copy of enough detail stays in place. Changed pixels are uploaded into it, without leaving
    // the list or evicting anything.
    if (uploadedDetail >= detail && IsUploaded()) {
        if ((flags & kImageChanging) != 0 || renewed) {
            renewed = false;
            upload();
        }
        return;
    }
    CUploadedList& uploaded = TextureUploads();
    bool sorted = false;
    renewed = false;
    // Each failed pass evicts one image, so the loop ends at the latest when the list is empty.
    // This image leaves the list at the first Unload and therefore cannot be picked as its own
    // victim.
    for (;;) {
        Unload();
        frameDetail = 0;
        requestedDetail = detail;
        if (upload() != 0) {
            // The slot records the detail it uploaded; one that says nothing gave what was asked.
            if (uploadedDetail == 0)
                uploadedDetail = detail;
            uploaded.Add(this);
            return;
        }
        uploadedDetail = 0;
        // One sort is enough: victims are taken from the end, and removing the last entry moves no
        // other.
        if (!sorted) {
            SortForEviction(uploaded);
            sorted = true;
        }
        if (uploaded.IsEmpty())
            return; // nothing left to evict: no device copy
        CTextureSurface* victim = uploaded.Last();
        if (victim->frameStamp == RenderState().frameNumber && TextureVariables().showReloading != 0) {
            ScreenPrintf("Reload %d\n", RenderState().frameNumber);
        }
        victim->Unload();
    }
}

void CTextureSurface::Unload()
{
    if (uploadIndex < 0 && uploadedDetail == 0 && deviceTexture == nullptr)
        return;
    SRendererTable& table = RendererTable();
    // The slot is chosen by secondUnit, as at upload, so that field must not change while a device
    // copy exists. The slot runs before uploadedDetail is cleared.
    if (secondUnit != 0) {
        if (table.FreeSurfaceSecondUnit != nullptr)
            table.FreeSurfaceSecondUnit(this);
    } else if (table.FreeSurface != nullptr) {
        table.FreeSurface(this);
    }
    uploadedDetail = 0;
    TextureUploads().Remove(this);
}
