#pragma once
// CTextureSurface: one image of a texture. It keeps its pixels in memory for its whole life (all
// mip levels in one buffer, 32-bit words with red in bits 0-7 and alpha in bits 24-31) and, once
// it has been bound, a copy on the device made by the open renderer's UploadSurface slot.
//
// Upload policy: an image is uploaded when it is bound at a higher detail than its device copy
// has (detail 4096 is full resolution, 4096 - k leaves out the k largest levels). When the
// device is out of texture memory the least recently bound images are evicted until the upload
// succeeds; when nothing is left to evict the image stays without a device copy and draws
// untextured. Every image with a device copy is in the uploaded list (TextureUploads()).
//
// Images are counted: an image shared by several image slots of a texture counts each. Main
// thread only.

#include <cstdint>
#include <memory>

class CStream;

// Image flags (the ".tex" file's flags are the image's flags).
constexpr uint32_t kImageValid = 0x2;
constexpr uint32_t kImageHasLevels = 0x4;
constexpr uint32_t kImageAlphaMask = 0x10 | 0x20 | 0x40; // alpha images: drawn sorted, alpha formats
constexpr uint32_t kImageAlpha = 0x20;
// These three become the texture flags kTextureScroll64, kTextureScroll4 and kTextureFullBright.
constexpr uint32_t kImageScroll64 = 0x100;
constexpr uint32_t kImageScroll4 = 0x200;
constexpr uint32_t kImageFullBright = 0x400;
constexpr uint32_t kImageConvertsItself = 0x2000; // convertPixels writes the device layout
constexpr uint32_t kImageChanging = 0x4000;       // uploaded again at every bind
constexpr uint32_t kImageFormatChoice = 0x8000;
constexpr uint32_t kImageExtraValue0 = 0x10000; // five optional values, bits 16-20
constexpr uint32_t kImageTextureFlag02 = 0x100000;
constexpr uint32_t kImageHasWidth = 0x1000000;
constexpr uint32_t kImageHasHeight = 0x2000000;
constexpr uint32_t kImageShared = 0x8000000; // the record names an earlier image

// Pixel formats of ".tex" image bodies.
constexpr int32_t kTexFormatByte = 8;          // one byte per pixel, expanded when read
constexpr int32_t kTexFormatRGBA = 0x8888;     // 32-bit packed colours
constexpr int32_t kTexFormatJpeg = 0x20000888; // JPEG-compressed 32-bit picture

// Full resolution.
constexpr int32_t kFullDetail = 4096;

class CTextureSurface {
public:
    // Writes an image that converts itself (kImageConvertsItself) into the device's layout:
    // (the image, width, height, destination format code, destination with a pitch of width
    // pixels). The image's convertContext tells the callback what to convert.
    using ConvertPixelsFn = void (*)(const CTextureSurface& surface, int32_t width, int32_t height, int32_t formatCode,
                                     void* destination);

    CTextureSurface() = default;
    CTextureSurface(const CTextureSurface&) = delete;
    CTextureSurface& operator=(const CTextureSurface&) = delete;

    void AddRef() { ++refCount; }
    // Count - 1; the last release unloads the device copy and frees the image. The new count.
    int32_t Release();

    // Reads one image body described by the image flags. False for an invalid image, a short
    // read, an unknown format or a picture that does not decode to the image's size.
    bool Read(uint32_t imageFlags, CStream& stream);
    // A new image of format 0x8888 and one level, with a zeroed buffer of pixelCount 32-bit
    // pixels (none for 0).
    static CTextureSurface* Create(int32_t width, int32_t height, uint32_t imageFlags, int32_t pixelCount);

    // Makes sure the image is on the device at this detail and binds it; frame accounting.
    void Bind(int32_t detail);
    void EnsureUploaded(int32_t detail);
    // Frees the device copy and leaves the uploaded list; nothing without a copy.
    void Unload();
    // The pixels changed: a device copy is uploaded again, into itself, at the next bind.
    void Renew() { renewed = IsUploaded(); }
    bool IsUploaded() const { return uploadedDetail != 0; }

    uint32_t* Pixels() { return pixels.get(); }
    const uint32_t* Pixels() const { return pixels.get(); }

    int32_t refCount = 1;
    int32_t frameStamp = 0; // frame in which it was last bound
    uint32_t flags = 0;
    int32_t format = kTexFormatRGBA; // as read from the file; the buffer holds 32-bit pixels always
    int32_t width = 0;
    int32_t height = 0;
    int32_t levelCount = 1;
    uint32_t extraValues[5] = {};
    int32_t pixelCount = 0; // of all levels
    std::unique_ptr<uint32_t[]> pixels;
    intptr_t rendererWord = 0;
    int32_t frameDetail = 0;       // highest detail it was bound with in the current frame
    int32_t requestedDetail = 0;   // detail asked for at the last upload
    int32_t uploadedDetail = 0;    // detail of the device copy; 0 without one
    void* deviceTexture = nullptr; // the renderer's device copy
    int32_t secondUnit = 0;
    ConvertPixelsFn convertPixels = nullptr;
    const void* convertContext = nullptr; // not owned
    // Index in the uploaded list while uploaded, else -1.
    int32_t uploadIndex = -1;
    bool renewed = false; // the device copy waits to be uploaded again

private:
    ~CTextureSurface();
    bool ReadPixels(CStream& stream);
};

// The pixel count of an image with levelCount mip levels: width x height, plus a quarter of the
// previous level's count for each further level. -1 when it does not fit in 32 bits.
int64_t TexPixelCount(int32_t width, int32_t height, int32_t levelCount);

// How JPEG bodies are stored: red in bits 0-7 like every other format (the default), or red in
// bits 16-23, which shows the picture's red in the device's blue channel.
void SetJpegRedInLowBits(bool redLow);
bool JpegRedInLowBits();
