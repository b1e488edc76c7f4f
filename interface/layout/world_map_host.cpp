#include "interface/layout/world_map_host.h"

#include "interface/interface_state.h"
#include "objects/map_object.h"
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

constexpr uint32_t kMarkState = 7u << 24;
// Terrain view visibility: the vertex was drawn (bit 1) or drawn under water (bit 2).
constexpr uint8_t kVertexDrawn = kVertexVisible | kVertexUnderWater;

// Texture pixels keep red in bits 0-7; the picture keeps it in bits 16-23.
uint32_t SwapRedBlue(uint32_t p) { return (p & 0xFF00FF00u) | (p & 0xFF) << 16 | (p >> 16 & 0xFF); }

int WorldSlotOf(const CWorld& world)
{
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (GetWorldSlot(slot) == &world)
            return slot;
    return -1;
}

} // namespace

// --- the map view --------------------------------------------------------------------------------

CWorldMapView::CWorldMapView() = default;

CWorldMapView::~CWorldMapView() { SetPicture(nullptr, 0, 0); }

void CWorldMapView::SetPicture(CToolkitTexture* picture, int side, int groups)
{
    if (picture != nullptr)
        picture->AddRef();
    if (m_picture != nullptr)
        m_picture->Release();
    m_picture = picture;
    m_side = side;
    m_groups = groups;
}

void CWorldMapView::SetScrollRanges(int horizontal, int vertical)
{
    m_ranges[0] = std::max(horizontal, 0);
    m_ranges[1] = std::max(vertical, 0);
    m_positions[0] = std::clamp(m_positions[0], 0, m_ranges[0]);
    m_positions[1] = std::clamp(m_positions[1], 0, m_ranges[1]);
}

void CWorldMapView::SetScrollPositions(int x, int y)
{
    m_positions[0] = std::clamp(x, 0, m_ranges[0]);
    m_positions[1] = std::clamp(y, 0, m_ranges[1]);
}

void CWorldMapView::GetScrollPositions(int* x, int* y) const
{
    *x = m_ranges[0] > 0 ? m_positions[0] : -1;
    *y = m_ranges[1] > 0 ? m_positions[1] : -1;
}

void CWorldMapView::Draw(uint32_t flags)
{
    if ((m_placement & kPlacedHidden) != 0 || m_picture == nullptr || m_side <= 0)
        return;
    IToolkitRenderer& renderer = Toolkit().Renderer();
    const int width = m_rect.Width(), height = m_rect.Height();
    const float offset = renderer.GetPixelOffset(false);
    const float depth = (flags & kDrawNearer) != 0 ? 0.0005f : renderer.GetDepthTestForInterface() ? 0.001f : 0.5f;
    const int perGroup = m_side * m_side;
    renderer.SetTextureFilter(false, false);
    for (int group = 0; group < m_groups; ++group) {
        // The terrain covers; marks and signs lie over it with their own alpha.
        if (group == 0)
            renderer.SetBlendOff();
        else
            renderer.SetBlendAlpha();
        for (int k = 0; k < perGroup; ++k) {
            const int x0 = (k % m_side) * kMapImageSide, y0 = (k / m_side) * kMapImageSide;
            const int x1 = std::min(x0 + kMapImageSide, width), y1 = std::min(y0 + kMapImageSide, height);
            if (x0 >= x1 || y0 >= y1)
                continue;
            const int image = group * perGroup + k;
            if (image >= m_picture->GetImageCount())
                return;
            renderer.BindTexture(m_picture, image);
            renderer.DrawScreenRectLit(float(m_rect.left + x0) + offset, float(m_rect.left + x1) + offset,
                                       float(m_rect.top + y0) + offset, float(m_rect.top + y1) + offset, 0.0f,
                                       float(x1 - x0) / kMapImageSide, 0.0f, float(y1 - y0) / kMapImageSide,
                                       0xFFFFFFFFu, depth);
        }
    }
    renderer.SetBlendOff();
}

bool CWorldMapView::HitTest(int32_t x, int32_t y)
{
    return m_rect.Contains(x, y) && (m_placement & kPlacedHidden) == 0;
}

int CWorldMapView::OnLeftClick(int32_t x, int32_t y, uint32_t /*buttons*/)
{
    WorldMap().OnWorldMapClick(x - m_rect.left, y - m_rect.top);
    return 1;
}

int CWorldMapView::OnRightClick(int32_t x, int32_t y, uint32_t buttons)
{
    WorldMap().OnWorldMapCommand(x - m_rect.left, y - m_rect.top, static_cast<int>(buttons));
    return 1;
}

// --- the host ------------------------------------------------------------------------------------

CWorldMapHost::~CWorldMapHost()
{
    FreePicture();
    SetView(nullptr);
}

void CWorldMapHost::SetView(CWorldMapView* view)
{
    if (view != nullptr)
        view->AddRef();
    if (m_view != nullptr)
        m_view->Release();
    m_view = view;
}

bool CWorldMapHost::LoadImages(const char* name, std::vector<SMapImage>* images)
{
    CTexture* texture = GetTexture(name, false);
    if (texture == nullptr)
        return false;
    for (int32_t i = 0; i < texture->GetImageCount(); ++i) {
        const CTextureSurface* surface = texture->GetImage(i);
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
    return !images->empty();
}

void CWorldMapHost::CreatePicture(int imageCount)
{
    FreePicture();
    m_picture = new CToolkitTexture("WorldMap", kMapImageSide, kMapImageSide, imageCount);
    m_imagesPerGroup = std::max(imageCount / kMapGroups, 1);
    // The renderer's texture is made here, so that the images of the marks and the signs are
    // alpha images, drawn over the terrain with their alpha; the toolkit copies changed images
    // into it when they are bound.
    if (CTexture* device = CreateTexture(kMapImageSide, kMapImageSide, imageCount, 0)) {
        for (int32_t i = m_imagesPerGroup; i < 3 * m_imagesPerGroup && i < device->GetImageCount(); ++i)
            if (CTextureSurface* surface = device->GetImage(i))
                surface->flags |= kImageAlpha;
        m_picture->SetDevice(device);
    }
}

void CWorldMapHost::UploadImage(int index, const uint32_t* pixels)
{
    if (m_picture == nullptr || index < 0 || index >= m_picture->GetImageCount())
        return;
    CToolkitTexture::SImage& image = m_picture->GetImage(index);
    const int group = index / m_imagesPerGroup;
    for (size_t p = 0; p < image.pixels.size(); ++p) {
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
    ++image.changes;
}

void CWorldMapHost::FreePicture()
{
    if (m_view != nullptr)
        m_view->SetPicture(nullptr, 0, 0);
    if (m_picture != nullptr)
        m_picture->Release();
    m_picture = nullptr;
}

int CWorldMapHost::ElementWidth() { return m_view != nullptr ? m_view->GetRect().Width() : 0; }
int CWorldMapHost::ElementHeight() { return m_view != nullptr ? m_view->GetRect().Height() : 0; }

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
    const STerrainWindow& window = TerrainFrame().window;
    if (ViewedWorld() != &world || window.IsEmpty() || window.X0 < 0 || window.Y0 < 0)
        return false;
    // The window's vertices X0..X1 bound the tiles X0..X1 - 1.
    *rect = {window.X0, window.Y0, window.X1, window.Y1};
    return true;
}

bool CWorldMapHost::IsTileDrawn(int x, int y)
{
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
    if (view < 0 || view >= cameras.ViewCount() || slot < 0)
        return;
    cameras.SetCameraByIndex(cameras.views[static_cast<size_t>(view)].cameraIndex, slot, x, y, -1, 1);
}

void CWorldMapHost::DrawObjectMarks(CWorld& /*world*/, const STileRect& rect, int layer)
{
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

void AddWorldMapView(CDialog* miniMap)
{
    if (miniMap == nullptr)
        return;
    const SUiRect client = miniMap->GetClientRect();
    const int side = std::min(client.Width(), client.Height());
    if (side <= 0)
        return;
    auto* view = new CWorldMapView;
    view->Place({client.left, client.top, client.left + side, client.top + side}, nullptr);
    miniMap->AddChild(view);
    CWorldMapHost& host = WorldMapHost();
    host.SetView(view);
    view->Release(); // the window and the host hold it
    WorldMap().AttachWorldMap();
}

void RemoveWorldMapView()
{
    CWorldMapHost& host = WorldMapHost();
    if (host.View() == nullptr)
        return;
    WorldMap().FreeWorldMap();
    WorldMap().DetachWorldMap();
    host.SetView(nullptr);
}
