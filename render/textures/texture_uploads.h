#pragma once
// The uploaded list: every image that has a device copy (no references). The uploads sort it
// into eviction order when the device is out of texture memory and evict from its end; the
// renderer close and a device reset walk it. Beside it the console variables of the uploads.

#include <cstdint>
#include <cstddef>
#include <vector>

class CConsole;
class CTextureSurface;

class CUploadedList {
public:
    void Add(CTextureSurface* image);
    // Takes the image out (its place is taken by the last entry); nothing when it is not listed.
    void Remove(CTextureSurface* image);
    bool IsEmpty() const { return m_images.empty(); }
    int32_t GetCount() const { return static_cast<int32_t>(m_images.size()); }
    CTextureSurface* operator[](int32_t i) const { return m_images[size_t(i)]; }
    CTextureSurface* Last() const { return m_images.back(); }
    // Most recently bound first, least recently bound last (see EvictionOrder).
    void SortForEviction();

private:
    std::vector<CTextureSurface*> m_images;
};

CUploadedList& TextureUploads();
inline void SortForEviction(CUploadedList& list) { list.SortForEviction(); }

// a before b when negative: the more recently bound image first; for images bound in the same
// frame, or b in the frame right after a, the one that lacks more detail on the device.
int32_t EvictionOrder(const CTextureSurface& a, const CTextureSurface& b);

struct STextureVariables {
    int32_t showReloading = 0; // "Graph.ShowReloading": report evictions of images drawn this frame
    int32_t textures = 1;      // "Graph.Textures": 0 draws everything untextured
};
STextureVariables& TextureVariables();
// "Graph.ShowReloading" and "Graph.Textures"; 1 when both were registered.
int32_t RegisterTextureVariables(CConsole& console);
