/*
 * Stands between the world map's picture code and the toolkit: source images are read out of
 * textures, the picture is kept in a toolkit texture, and a map control shows it. CreatePicture
 * has to run before UploadImage or ShowPicture has a picture to work with. The view and the
 * picture are both held by reference count, and calls that need a view do nothing or report zero
 * or -1 while there is none. On the way out, the map is freed and detached before the view is let
 * go.
 */
#include "interface/layout/world_map_host.h"

#include "interface/interface_state.h"
#include "objects/map_object.h"
#include "render/renderer_table.h"
#include "render/terrain_window.h"
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"
#include "render/camera/views.h"
#include "scene/terrain/world_map_picture.h"
#include "ui/dialog.h"
#include "ui/toolkit.h"
#include "ui/toolkit_renderer.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/game/world_slots.h"

#include <algorithm>

namespace {

// Bits 24 to 26 of an overlay pixel; a pixel carries a mark when at least one of them is set.
constexpr uint32_t kMarkState = 7u << 24;
// Terrain view visibility: the vertex was drawn (bit 1) or drawn under water (bit 2).
constexpr uint8_t kVertexDrawn = kVertexVisible | kVertexUnderWater;

// Compares addresses slot by slot. The -1 for a world outside the slots is what makes MoveCamera
// leave the camera alone.
int WorldSlotOf(const CWorld& world)
{
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (GetWorldSlot(slot) == &world)
            return slot;
    return -1;
}

} // namespace

// --- the host ------------------------------------------------------------------------------------

CWorldMapHost::~CWorldMapHost()
{
    // The picture goes first, while the view is still known, so that FreePicture can make the view
    // drop its own reference to it.
    FreePicture();
    SetView(nullptr);
}

void CWorldMapHost::SetView(CWorldMapView* view)
{
    // The new view is counted before the old one is released, so setting the same view again
    // cannot delete it in between.
    if (view != nullptr)
        view->AddRef();
    if (m_view != nullptr)
        m_view->Release();
    m_view = view;
}

bool CWorldMapHost::LoadImages(const char* name, std::vector<SMapImage>* images)
{
    // The texture is needed only while its pixels are copied; its reference is given back after
    // the loop.
    CTexture* texture = GetTexture(name, false);
    if (texture == nullptr)
        return false;
    for (int32_t i = 0; i < texture->GetImageCount(); ++i) {
        const CTextureSurface* surface = texture->GetImage(i);
        // A skipped image leaves no gap: if image 1 has no pixels, image 2 follows image 0
        // directly in the vector. Positions in the vector can therefore be lower than the image
        // numbers in the texture.
        if (surface == nullptr || surface->Pixels() == nullptr)
            continue;
        SMapImage image;
        image.width = surface->width;
        image.height = surface->height;
        // The hot spot is the image's first two extra values.
        if ((surface->flags & kImageExtraValue0) != 0)
            image.hotX = static_cast<int32_t>(surface->extraValues[0]);
        if ((surface->flags & (kImageExtraValue0 << 1)) != 0)
            image.hotY = static_cast<int32_t>(surface->extraValues[1]);
        const size_t count = static_cast<size_t>(surface->width) * static_cast<size_t>(surface->height);
        image.pixels.resize(count);
        for (size_t p = 0; p < count; ++p)
            image.pixels[p] = SwapRedBlue(surface->Pixels()[p]);
        images->push_back(std::move(image));
    }
    texture->Release();
    // Images are appended, so entries the caller already had in the vector also make the result
    // true.
    return !images->empty();
}

void CWorldMapHost::CreatePicture(int imageCount)
{
    FreePicture();
    m_picture = new CToolkitTexture("WorldMap", kMapImageSide, kMapImageSide, imageCount);
    // Kept at 1 or more because UploadImage divides by it.
    m_imagesPerGroup = std::max(imageCount / kMapGroups, 1);
    // The renderer's texture is made here, so that the images of the marks and the signs are
    // alpha images, drawn over the terrain with their alpha; the toolkit copies changed images
    // into it when they are bound.
    if (CTexture* device = CreateTexture(kMapImageSide, kMapImageSide, imageCount, 0)) {
        // These are groups 1 and 2, the marks and the signs. With 4 images per group the loop
        // covers images 4 to 11; images 0 to 3, the terrain, stay opaque.
        for (int32_t i = m_imagesPerGroup; i < 3 * m_imagesPerGroup && i < device->GetImageCount(); ++i)
            if (CTextureSurface* surface = device->GetImage(i))
                surface->flags |= kImageAlpha;
        m_picture->SetDevice(device);
    }
}

void CWorldMapHost::UploadImage(int index, const uint32_t* pixels)
{
    // A missing picture or an index outside it is ignored. The caller's array must hold at least
    // as many pixels as the image, since the loop below runs over the image's own size.
    if (m_picture == nullptr || index < 0 || index >= m_picture->GetImageCount())
        return;
    CToolkitTexture::SImage& image = m_picture->GetImage(index);
    const int group = index / m_imagesPerGroup;
    for (size_t p = 0; p < image.pixels.size(); ++p) {
        // In the overlay group 0x02123456 becomes the opaque 0xFF123456, while 0x00123456 has no
        // mark bit and becomes 0, which is fully transparent.
        const uint32_t v = pixels[p];
        // The overlay keeps its mark state where the alpha byte would be: a pixel with a mark
        // is drawn whole, the others not at all. Terrain is opaque; signs bring their alpha.
        if (group == 1)
            image.pixels[p] = (v & kMarkState) != 0 ? 0xFF000000u | (v & 0xFFFFFF) : 0;
        else if (group == 2)
            image.pixels[p] = v;
        else
            image.pixels[p] = 0xFF000000u | v;
    }
    // The raised count marks the image as changed, which is what gets it copied into the
    // renderer's texture at a later bind.
    ++image.changes;
}

void CWorldMapHost::FreePicture()
{
    // Clears the view's reference together with its side and group counts, so its Draw returns
    // early from now on.
    if (m_view != nullptr)
        m_view->SetPicture(nullptr, 0, 0);
    if (m_picture != nullptr)
        m_picture->Release();
    m_picture = nullptr;
}

int CWorldMapHost::ElementWidth() { return m_view != nullptr ? m_view->GetClientRect().Width() : 0; }
int CWorldMapHost::ElementHeight() { return m_view != nullptr ? m_view->GetClientRect().Height() : 0; }

void CWorldMapHost::SetScrollRanges(int horizontal, int vertical)
{
    if (m_view != nullptr)
        m_view->SetScrollRanges(horizontal, vertical);
}

void CWorldMapHost::SetScrollPositions(int x, int y)
{
    if (m_view != nullptr)
        m_view->SetScrollPositions(x, y);
}

void CWorldMapHost::GetScrollPositions(int* x, int* y)
{
    // The view uses the same -1 for a direction that cannot scroll, so callers need only one test.
    if (m_view != nullptr)
        m_view->GetScrollPositions(x, y);
    else
        *x = *y = -1;
}

void CWorldMapHost::ShowPicture(int side, int groups)
{
    if (m_view != nullptr)
        m_view->SetPicture(m_picture, side, groups);
}

bool CWorldMapHost::TerrainColour(CWorld& world, int x, int y, uint32_t* argb)
{
    return world.terrainTextures != nullptr && WorldMapPixelAt(*world.terrainTextures, world.rect, x, y, argb);
}

bool CWorldMapHost::TerrainViewRect(CWorld& world, STileRect* rect)
{
    // The terrain frame describes the world being viewed; for another world its window would name
    // the wrong tiles, so the call fails instead.
    const STerrainWindow& window = TerrainFrame().window;
    if (ViewedWorld() != &world || window.IsEmpty() || window.X0 < 0 || window.Y0 < 0)
        return false;
    // The window's vertices X0..X1 bound the tiles X0..X1 - 1.
    *rect = {window.X0, window.Y0, window.X1, window.Y1};
    return true;
}

bool CWorldMapHost::IsTileDrawn(int x, int y)
{
    // A tile has four corner vertices in a table 256 wide, so 254 is the last tile whose right and
    // lower corners still fit. Tile (3, 2) reads entries 515, 516, 771 and 772, and one drawn
    // corner is enough.
    if (x < 0 || y < 0 || x > 254 || y > 254)
        return false;
    const uint8_t* v = TerrainFrame().visibility;
    return ((v[y * 256 + x] | v[y * 256 + x + 1] | v[(y + 1) * 256 + x] | v[(y + 1) * 256 + x + 1]) & kVertexDrawn) !=
           0;
}

bool CWorldMapHost::IsAutoFlip() { return InterfaceState().Has(kInterfaceAutoFlip); }

void CWorldMapHost::MoveCamera(CWorld& world, int x, int y)
{
    CCameraSystem& cameras = Cameras();
    const int view = cameras.currentViewIndex;
    const int slot = WorldSlotOf(world);
    // The view index is checked before it is used on the view list, and a world without a slot has
    // no camera to move.
    if (view < 0 || view >= cameras.ViewCount() || slot < 0)
        return;
    cameras.SetCameraByIndex(cameras.views[static_cast<size_t>(view)].cameraIndex, slot, x, y, -1, 1);
}

void CWorldMapHost::DrawObjectMarks(CWorld& /*world*/, const STileRect& rect, int layer)
{
    // The class is tested before the cast to CMapObject, and objects on the other layer are passed
    // over.
    ForEachLiveInRect(rect, [layer](CGameObject& object) {
        if (IsKind(object.GetClassId(), ClassId::MapObject) && object.GetPosition().Layer() == layer)
            static_cast<CMapObject&>(object).PaintOnWorldMap(1);
    });
}

CWorldMapHost& WorldMapHost()
{
    static CWorldMapHost host;
    return host;
}

void AddWorldMapView(CDialog* miniMap, CWorldMap& map)
{
    if (miniMap == nullptr)
        return;
    const SUiRect client = miniMap->GetClientRect();
    // The shorter side decides: a client area of 200 by 150 gets a square of 150 at its top left
    // corner.
    const int side = std::min(client.Width(), client.Height());
    if (side <= 0)
        return;
    // Create registers the control with the host, which adds a reference of its own, so the
    // control outlives this local pointer.
    TRefPtr<CWorldMapView> view = TRefPtr<CWorldMapView>::Adopt(new CWorldMapView(map));
    view->Create({client.left, client.top, client.left + side, client.top + side}, miniMap);
}

void RemoveWorldMapView()
{
    CWorldMapHost& host = WorldMapHost();
    if (host.View() == nullptr)
        return;
    // The map is fetched before the view is dropped, because releasing the view may delete the
    // object that leads to it. Freeing and detaching also run while the host still has its view.
    CWorldMap& map = host.View()->Map();
    map.FreeWorldMap();
    map.DetachWorldMap();
    host.SetView(nullptr);
}
