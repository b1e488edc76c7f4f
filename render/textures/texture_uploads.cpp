/*
 * Keeps the images that have device copies and orders them for eviction. Each image stores its own
 * index in the list, so adding and removing need no search, but whatever moves an entry must
 * update that index. The list and the console variables are single shared objects, created at
 * first use.
 */
#include "render/textures/texture_uploads.h"

#include "core/console/console_entry.h"
#include "render/textures/texture_surface.h"

#include <algorithm>

void CUploadedList::Add(CTextureSurface* image)
{
    if (image->uploadIndex >= 0)
        return;
    image->uploadIndex = static_cast<int32_t>(m_images.size());
    m_images.push_back(image);
}

void CUploadedList::Remove(CTextureSurface* image)
{
    const int32_t index = image->uploadIndex;
    // The entry must be this very image, so a stale index cannot remove another one.
    if (index < 0 || size_t(index) >= m_images.size() || m_images[size_t(index)] != image)
        return;
    CTextureSurface* last = m_images.back();
    m_images[size_t(index)] = last;
    // Written before the image's own index is reset: when the image is itself the last entry, the
    // final value must be -1.
    last->uploadIndex = index;
    m_images.pop_back();
    image->uploadIndex = -1;
}

int32_t EvictionOrder(const CTextureSurface& a, const CTextureSurface& b)
{
    const int64_t d = int64_t(b.frameStamp) - int64_t(a.frameStamp);
    // Frames 10 for a and 12 for b give d = 2 and put a later.
    if (d != 0 && d != 1)
        return d > 0 ? 1 : -1;
    // An upload of 4094 where 4096 was asked gives -2 and sorts before one with 0.
    const int64_t shortfall =
        (int64_t(a.uploadedDetail) - a.requestedDetail) - (int64_t(b.uploadedDetail) - b.requestedDetail);
    return shortfall > 0 ? 1 : shortfall < 0 ? -1 : 0;
}

void CUploadedList::SortForEviction()
{
    // The order is not a strict weak one (frames one apart compare by detail in one direction
    // only), so a merge sort, which stays inside the range whatever the comparison says.
    std::stable_sort(m_images.begin(), m_images.end(),
                     [](const CTextureSurface* a, const CTextureSurface* b) { return EvictionOrder(*a, *b) < 0; });
    for (size_t i = 0; i < m_images.size(); ++i)
        m_images[i]->uploadIndex = static_cast<int32_t>(i);
}

CUploadedList& TextureUploads()
{
    static CUploadedList list;
    return list;
}

STextureVariables& TextureVariables()
{
    static STextureVariables variables;
    return variables;
}

int32_t RegisterTextureVariables(CConsole& console)
{
    STextureVariables& v = TextureVariables();
    if (CConsoleEntry().MakeIntVariable(&v.showReloading, "Graph.ShowReloading").SetRange(0, 1).Register(console) == 0)
        return 0;
    return CConsoleEntry().MakeIntVariable(&v.textures, "Graph.Textures").SetRange(0, 1).Register(console);
}
