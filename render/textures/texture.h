#pragma once
// CTexture: a named, counted set of images (CTextureSurface) read from a ".tex" file or made in
// memory. Textures are shared by name: GetTexture returns the loaded texture of a file name (the
// name compared without regard to case) or reads it; the last Release destroys it. Every texture
// with an image is listed in the texture table, sorted by name, which the renderer close, the
// reload commands and a device reset walk.
//
// A texture holds animation frames and three kinds of variants; a caller picks one image with a
// 32-bit frame selector when binding:
//   bits 0..     frame number        bits 12..  variant B
//   bits 16..    variant D           bits 24-27 variant C (16 steps scaled onto the C images)
// Images are stored with variant B varying fastest, then D, then C, then the frame.
//
// The interface keeps the textures it shows in the retained list, purged once a frame of those
// that nobody else holds. Main thread only.

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "core/text/ref_string.h"
#include "render/textures/texture_surface.h"

class CConsole;

// Counted image pointers: each slot holds one reference.
using CSurfaceArray = TRefPtrArray<CTextureSurface>;

// Texture flags.
constexpr uint32_t kTextureSorted = 0x80;   // drawn through the triangle queue
constexpr uint32_t kTextureScroll64 = 0x20; // effect u scrolls in 1/64 steps
constexpr uint32_t kTextureScroll4 = 0x08;  // effect u scrolls in quarter steps
constexpr uint32_t kTextureFullBright = 0x40;
constexpr uint32_t kTextureFlag02 = 0x02;

// The texture every failed load falls back to.
inline constexpr char kDefaultTextureName[] = "Textures\\Default.tex";

class CTexture {
public:
    CTexture();
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    void AddRef() { ++m_refCount; }
    // Count - 1; the last release takes the texture out of the table and destroys it.
    void Release();
    int32_t GetRefCount() const { return m_refCount; }

    // Binds the selected image at the detail; texturing off for a texture without images or a
    // selector that names no image.
    void Bind(uint32_t frameSelector, int32_t detail);
    // The image index a selector names (not checked against the image count).
    uint32_t ImageIndex(uint32_t frameSelector) const;
    // Replaces the images by those of another ".tex" file and takes its name. False, with the
    // texture unchanged but for its device copies, when the file cannot be read.
    bool Reload(const char* fileName);
    // Frees the device copies of all images; the pixels stay.
    void UnloadImages();
    // Sets the selector fields for A frames and B, C, D variants (a count below 2: no field).
    void SetFrameLayout(uint32_t frames, uint32_t variantsB, uint32_t variantsC, uint32_t variantsD);
    // Derives the texture flags from the first image.
    void UpdateFlags();

    const CRefString& GetName() const { return m_name; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsSorted() const { return (m_flags & kTextureSorted) != 0; }
    int32_t GetImageCount() const { return m_images.GetCount(); }
    CTextureSurface* GetImage(int32_t index) const { return m_images[index]; }
    CSurfaceArray& Images() { return m_images; }
    uint32_t GetFrameCount() const { return m_frameCount; }
    uint32_t GetVariantBCount() const { return m_variantBCount; }
    uint32_t GetVariantCCount() const { return m_variantCCount; }
    uint32_t GetVariantDMask() const { return m_variantDMask; }

    // Number of callers writing into the first image's pixels (see BeginPixelEdit).
    int32_t pixelEditCount = 0;

    // A writer of the first image's pixels brackets its writes with these; when the last writer
    // ends, the image is unloaded so that the next bind uploads the new pixels.
    uint32_t* BeginPixelEdit();
    void EndPixelEdit();

private:
    friend CTexture* GetTexture(const char* fileName, bool useDefault);
    friend CTexture* CreateTexture(int32_t width, int32_t height, int32_t imageCount, uint32_t kind, const char* name,
                                   int32_t pixelCount);
    friend int32_t ReloadTextures(bool objectsOnly);
    ~CTexture();
    // Reads the file into a fresh image list and, only when the whole file was read, takes the
    // images and the layout; the old images and layout stay otherwise.
    bool ReadImages(const char* fileName);

    int32_t m_refCount = 1;
    uint32_t m_frameMask = 0;
    uint32_t m_variantBMask = 0;
    uint32_t m_variantCMask = 0;
    uint32_t m_variantDMask = 0;
    uint8_t m_frameShift = 0;
    uint8_t m_variantBShift = 0;
    uint8_t m_variantDShift = 0;
    uint8_t m_variantCShift = 0;
    uint8_t m_variantCDrop = 0;
    CSurfaceArray m_images;
    CDynArray<CSurfaceArray> m_imageSets;
    uint32_t m_flags = 0;
    CRefString m_name;
    uint32_t m_frameCount = 0;
    uint32_t m_variantBCount = 0;
    uint32_t m_variantCCount = 0;
    uint32_t m_variantDCount = 0;
    // The selector's fields are packed bit fields (every variant count a power of two).
    bool m_packedLayout = true;
};

// The texture of a file: the loaded one with one more reference, or read from the file. A file
// that cannot be read gives null, or with useDefault the texture "Textures\Default.tex" (null
// when that one cannot be read either).
CTexture* GetTexture(const char* fileName, bool useDefault);
// An in-memory texture of imageCount images of width x height 32-bit pixels (pixelCount pixels
// each, -1 for width x height), reference count 1. kind is stored as the texture flags (0x80:
// drawn sorted, and the images get the alpha flag). Without a name it is called "#n#".
CTexture* CreateTexture(int32_t width, int32_t height, int32_t imageCount, uint32_t kind, const char* name = nullptr,
                        int32_t pixelCount = -1);
// A texture of one image holding a copy of width x height 32-bit pixels (red in bits 0-7, alpha
// in bits 24-31, rows from the top); null for an empty size.
CTexture* CreateTextureFromPixels(int32_t width, int32_t height, const uint32_t* pixels, uint32_t kind = 0,
                                  const char* name = nullptr);
// Resizes the list to imageCount new images of format 0x8888 with one level and pixelCount
// pixels each (-1: width x height; 0 or below -1: no buffer). 0 images empties the list.
void CreateSurfaces(CSurfaceArray& images, int32_t imageCount, int32_t width, int32_t height, uint32_t imageFlags,
                    int32_t pixelCount);

// The loaded textures, sorted by name without regard to case (no references).
int32_t TextureCount();
CTexture* TextureAt(int32_t index);
// Frees the device copies of every texture's images (renderer close, device reset).
void UnloadAllTextures();
// Reads every named texture's file again ("Graph.Texture.Reload.All"); with objectsOnly the
// terrain textures (names starting "Teren") are left. 0 at the first file that cannot be read.
int32_t ReloadTextures(bool objectsOnly);

// The retained list: textures the interface keeps alive. RetainTexture adds a texture once, with
// one reference; PurgeUnusedTextures releases those that only the list holds.
void RetainTexture(CTexture* texture);
void PurgeUnusedTextures();
int32_t RetainedTextureCount();

// "Graph.Texture.Reload.All" and "Graph.Texture.Reload.Objects"; 1 when both were registered.
int32_t RegisterTextureCommands(CConsole& console);
