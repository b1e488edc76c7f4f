/*
 * Gives a toolkit texture one of three sources: its own zeroed pixels, a converter that produces
 * them, or a renderer texture it wraps. A count below one still yields one image. The device
 * pointer is an owned reference, handed over by the caller and released on replacement or
 * destruction.
 */
#include "ui/toolkit_renderer.h"

#include "render/textures/texture.h"

CToolkitTexture::CToolkitTexture(const char* name, int32_t width, int32_t height, int32_t imageCount)
    : m_name(name != nullptr ? name : ""), m_images(static_cast<size_t>(imageCount > 0 ? imageCount : 1))
{
    for (SImage& image : m_images) {
        image.width = width;
        image.height = height;
        image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    }
}

CToolkitTexture::CToolkitTexture(const char* name, int32_t width, int32_t height, int32_t imageCount, ConvertFn convert,
                                 void* context)
    : m_name(name != nullptr ? name : ""), m_images(static_cast<size_t>(imageCount > 0 ? imageCount : 1)),
      m_convert(convert), m_convertContext(context)
{
    // Only the sizes are recorded and the pixel vectors stay empty, because the content comes from
    // the converter.
    for (SImage& image : m_images) {
        image.width = width;
        image.height = height;
    }
}

CToolkitTexture::CToolkitTexture(CTexture* device) : m_device(device)
{
    // A null device leaves the image list empty, so GetWidth and GetHeight return 0.
    if (device == nullptr)
        return;
    m_name = device->GetName();
    m_images.resize(static_cast<size_t>(device->GetImageCount()));
    for (size_t i = 0; i < m_images.size(); ++i) {
        const CTextureSurface* surface = device->GetImage(static_cast<int32_t>(i));
        m_images[i].width = surface != nullptr ? surface->width : 0;
        m_images[i].height = surface != nullptr ? surface->height : 0;
    }
}

CToolkitTexture::~CToolkitTexture()
{
    // A device texture that outlives this one must not convert through it any more.
    if (m_convert != nullptr && m_device != nullptr)
        for (int32_t i = 0; i < m_device->GetImageCount(); ++i)
            if (CTextureSurface* surface = m_device->GetImage(i)) {
                surface->convertPixels = nullptr;
                surface->convertContext = nullptr;
                surface->flags &= ~kImageConvertsItself;
            }
    // Comes after the hooks are cleared, since this release may destroy the renderer texture.
    SetDevice(nullptr);
}

void CToolkitTexture::SetDevice(CTexture* device)
{
    if (m_device != nullptr)
        m_device->Release();
    m_device = device;
    // The counts describe uploads to the old device texture and mean nothing for the new one.
    m_uploaded.clear();
}
