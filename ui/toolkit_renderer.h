#pragma once
// What the toolkit needs of the renderer, behind one narrow interface: textures by name, binding
// an image, the lit screen rectangle and the few state switches around it, and the renderer
// values that place interface quads (screen size, interface depth, texel biases, pixel-centre
// offsets). CRendererToolkit (renderer_binding.h) answers it through the renderer's function
// table and texture manager; the default draws nothing and knows no textures; tests give a
// recording fake.
//
// CToolkitTexture is the toolkit's texture: a counted object with one or more 32-bit ARGB images
// kept in memory (glyph pages are written texel by texel) and a change counter per image that
// tells the renderer binding to upload an image again. A texture read from a file has no pixels
// of its own: it stands for the renderer's texture it holds.

#include "core/containers/ref_object.h"
#include "core/text/ref_string.h"

#include <cstdint>
#include <vector>

class CTexture;

class CToolkitTexture : public CRefObject {
public:
    struct SImage {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint32_t> pixels; // rows from the top, ARGB
        uint32_t changes = 0;         // bumped after every write, so the device copy is renewed
    };

    // The converter of a converted texture: fills `image` (width x height pixels, rows from the
    // top) in the pixel format id `format` (1 to 5, colour_conversion.h). The context is the
    // converter's; it must outlive the texture's use.
    using ConvertFn = void (*)(void* context, int32_t image, int32_t format, void* destination);

    CToolkitTexture(const char* name, int32_t width, int32_t height, int32_t imageCount);
    // A converted texture of imageCount images of width x height.
    CToolkitTexture(const char* name, int32_t width, int32_t height, int32_t imageCount, ConvertFn convert,
                    void* context);
    // Stands for a renderer texture (its reference is taken over); images without pixels.
    explicit CToolkitTexture(CTexture* device);
    ~CToolkitTexture() override;

    // The renderer's texture made for (or read into) this one, or null; counted.
    CTexture* GetDevice() const { return m_device; }
    void SetDevice(CTexture* device);
    // Per image: the change count last handed to the renderer.
    std::vector<uint32_t>& UploadedChanges() { return m_uploaded; }

    ConvertFn GetConverter() const { return m_convert; }
    void* GetConverterContext() const { return m_convertContext; }
    const CRefString& GetName() const { return m_name; }
    int32_t GetImageCount() const { return static_cast<int32_t>(m_images.size()); }
    SImage& GetImage(int32_t index) { return m_images[static_cast<size_t>(index)]; }
    const SImage& GetImage(int32_t index) const { return m_images[static_cast<size_t>(index)]; }
    int32_t GetWidth() const { return m_images.empty() ? 0 : m_images[0].width; }
    int32_t GetHeight() const { return m_images.empty() ? 0 : m_images[0].height; }

private:
    CRefString m_name;
    std::vector<SImage> m_images;
    CTexture* m_device = nullptr;
    std::vector<uint32_t> m_uploaded;
    ConvertFn m_convert = nullptr;
    void* m_convertContext = nullptr;
};

// The renderer values and operations the toolkit uses.
class IToolkitRenderer {
public:
    virtual ~IToolkitRenderer() = default;

    virtual float GetScreenWidth() const { return 640.0f; }
    virtual float GetScreenHeight() const { return 480.0f; }
    virtual float GetInterfaceDepth() const { return 0.0f; }
    virtual bool GetDepthTestForInterface() const { return true; }
    // Texel biases in 1/32 texel, added to the near (left, top) and far (right, bottom) edges.
    virtual float GetNearTexelBias() const { return 0.0f; }
    virtual float GetFarTexelBias() const { return 0.0f; }
    // Offsets that put a rectangle on pixel centres, for smooth and for point sampling.
    virtual float GetPixelOffset(bool /*smooth*/) const { return 0.0f; }

    // The texture "Interface\<name>.tex" with one reference for the caller; null when missing.
    virtual CToolkitTexture* GetTexture(const char* /*name*/) { return nullptr; }

    virtual void BindTexture(CToolkitTexture* /*texture*/, int32_t /*image*/) {}
    virtual void DrawScreenRectLit(float /*left*/, float /*right*/, float /*top*/, float /*bottom*/, float /*leftU*/,
                                   float /*rightU*/, float /*topV*/, float /*bottomV*/, uint32_t /*argb*/,
                                   float /*depth*/)
    {
    }
    virtual void SetDither(bool /*on*/) {}
    virtual void SetBlendAlpha() {}
    virtual void SetBlendOff() {}
    virtual void SetTextureFilter(bool /*smooth*/, bool /*mipmap*/) {}
    virtual void SetDepthTest(bool /*on*/) {}
    virtual void EnableTexturing(bool /*on*/) {}
};
