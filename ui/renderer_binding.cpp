#include "ui/renderer_binding.h"

#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"

namespace {

// The upload of a converted texture's image: the surface's context is the toolkit texture, its
// image index the surface's place in the device texture.
void ConvertToolkitImage(const CTextureSurface& surface, int32_t, int32_t, int32_t format, void* destination)
{
    auto* texture = static_cast<CToolkitTexture*>(const_cast<void*>(surface.convertContext));
    CTexture* device = texture != nullptr ? texture->GetDevice() : nullptr;
    if (device == nullptr || texture->GetConverter() == nullptr)
        return;
    for (int32_t i = 0; i < device->GetImageCount(); ++i)
        if (device->GetImage(i) == &surface)
            texture->GetConverter()(texture->GetConverterContext(), i, format, destination);
}

CTexture* ConvertedDeviceTexture(CToolkitTexture& texture)
{
    if (texture.GetDevice() == nullptr) {
        CTexture* made = CreateTexture(texture.GetWidth(), texture.GetHeight(), texture.GetImageCount(), 0, nullptr);
        if (made == nullptr)
            return nullptr;
        for (int32_t i = 0; i < made->GetImageCount(); ++i)
            if (CTextureSurface* surface = made->GetImage(i)) {
                // Converted again at every bind, into the device's own layout.
                surface->flags |= kImageConvertsItself | kImageChanging | kImageFormatChoice;
                surface->convertPixels = &ConvertToolkitImage;
                surface->convertContext = &texture;
            }
        texture.SetDevice(made);
    }
    return texture.GetDevice();
}

} // namespace

CTexture* UpdateDeviceTexture(CToolkitTexture& texture)
{
    if (texture.GetConverter() != nullptr)
        return ConvertedDeviceTexture(texture);
    const int32_t count = texture.GetImageCount();
    const bool ownsPixels = count > 0 && !texture.GetImage(0).pixels.empty();
    if (!ownsPixels)
        return texture.GetDevice();
    if (texture.GetDevice() == nullptr) {
        CTexture* made = CreateTexture(texture.GetWidth(), texture.GetHeight(), count, 0, nullptr);
        if (made == nullptr)
            return nullptr;
        // The toolkit's own pictures (glyph pages) carry their alpha: binding them blends, so the
        // texels around a glyph stay transparent and a caret drawn over a character leaves it seen.
        for (int32_t i = 0; i < made->GetImageCount(); ++i)
            if (CTextureSurface* surface = made->GetImage(i))
                surface->flags |= kImageAlpha;
        texture.SetDevice(made);
    }
    CTexture* device = texture.GetDevice();
    std::vector<uint32_t>& uploaded = texture.UploadedChanges();
    uploaded.resize(static_cast<size_t>(count), ~0u);
    for (int32_t i = 0; i < count && i < device->GetImageCount(); ++i) {
        CToolkitTexture::SImage& image = texture.GetImage(i);
        CTextureSurface* surface = device->GetImage(i);
        if (surface == nullptr || uploaded[static_cast<size_t>(i)] == image.changes)
            continue;
        uint32_t* pixels = surface->Pixels();
        const size_t n = std::min(image.pixels.size(), static_cast<size_t>(surface->width) * size_t(surface->height));
        // The toolkit's pixels are ARGB; the renderer's keep red in the low byte.
        for (size_t p = 0; p < n && pixels != nullptr; ++p)
            pixels[p] = SwapRedBlue(image.pixels[p]);
        // The device copy keeps its place and takes the new pixels at the next bind.
        surface->Renew();
        uploaded[static_cast<size_t>(i)] = image.changes;
    }
    return device;
}

float CRendererToolkit::GetScreenWidth() const { return RenderState().screenWidthF; }
float CRendererToolkit::GetScreenHeight() const { return RenderState().screenHeightF; }
bool CRendererToolkit::GetDepthTestForInterface() const { return RenderState().depthAlwaysAvailable != 0; }
float CRendererToolkit::GetInterfaceDepth() const { return RenderState().depthFar; }

CToolkitTexture* CRendererToolkit::GetTexture(const char* name)
{
    CTexture* device = ::GetTexture(name, false);
    if (device == nullptr)
        return nullptr;
    RetainTexture(device);
    return new CToolkitTexture(device);
}

void CRendererToolkit::BindTexture(CToolkitTexture* texture, int32_t image)
{
    CTexture* device = texture != nullptr ? UpdateDeviceTexture(*texture) : nullptr;
    if (device != nullptr) {
        device->Bind(static_cast<uint32_t>(image), kFullDetail);
    } else if (RendererTable().EnableTexturing != nullptr) {
        RendererTable().EnableTexturing(0);
    }
}

void CRendererToolkit::DrawScreenRectLit(float left, float right, float top, float bottom, float leftU, float rightU,
                                         float topV, float bottomV, uint32_t argb, float depth)
{
    // The toolkit's colours are ARGB like its pixels (skins, fonts and the colour tags of texts
    // store them so); the renderer's keep red in the low byte.
    if (RendererTable().DrawScreenRectLit != nullptr)
        RendererTable().DrawScreenRectLit(left, right, top, bottom, leftU, rightU, topV, bottomV, SwapRedBlue(argb),
                                          depth);
}

void CRendererToolkit::SetDither(bool on)
{
    if (RendererTable().SetDither != nullptr)
        RendererTable().SetDither(on ? 1 : 0);
}

void CRendererToolkit::SetBlendAlpha()
{
    if (RendererTable().SetBlendAlpha != nullptr)
        RendererTable().SetBlendAlpha();
}

void CRendererToolkit::SetBlendOff()
{
    if (RendererTable().SetBlendOff != nullptr)
        RendererTable().SetBlendOff();
}

void CRendererToolkit::SetTextureFilter(bool smooth, bool mipmap)
{
    if (RendererTable().SetTextureFilter != nullptr)
        RendererTable().SetTextureFilter(smooth ? 1 : 0, mipmap ? 1 : 0);
}

void CRendererToolkit::SetDepthTest(bool on)
{
    if (RendererTable().SetDepthTest != nullptr)
        RendererTable().SetDepthTest(on ? 1 : 0);
}

void CRendererToolkit::EnableTexturing(bool on)
{
    if (RendererTable().EnableTexturing != nullptr)
        RendererTable().EnableTexturing(on ? 1 : 0);
}
