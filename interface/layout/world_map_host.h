#pragma once
// The world-map picture on the screen. CWorldMapView is the mini-map's map element: it draws the
// picture's image groups stacked over its rectangle (terrain, then marks, then signs while the
// sign layer is shown), keeps the scroll positions the picture sets, and turns left clicks into
// camera moves and right clicks into commands at the map point. CWorldMapHost answers the
// picture's IWorldMapHost for the program: palette and sign images from the renderer's textures,
// the picture texture as toolkit images (uploaded when they change), the world's terrain colour
// image, the tiles the terrain view drew, the current view's camera and the marks of the map
// objects.
//
// The program installs the host at start-up (WorldMap().SetHost(&WorldMapHost())); the
// interface adds the view when it builds the mini-map (AddWorldMapView) and takes it away when it
// closes the window (RemoveWorldMapView), which attaches and detaches the picture.

#include "ui/element.h"
#include "world/world_map.h"

class CDialog;
class CToolkitTexture;

class CWorldMapView final : public CUIElement {
public:
    CWorldMapView();
    ~CWorldMapView() override;

    // The picture drawn: side images a row, the first `groups` groups; null draws nothing.
    void SetPicture(CToolkitTexture* picture, int side, int groups);
    int Side() const { return m_side; }
    int Groups() const { return m_groups; }
    // Horizontal and vertical scroll bars: a range of 0 hides one.
    void SetScrollRanges(int horizontal, int vertical);
    void SetScrollPositions(int x, int y);
    void GetScrollPositions(int* x, int* y) const;

    void Draw(uint32_t flags) override;
    bool HitTest(int32_t x, int32_t y) override;
    int OnLeftClick(int32_t x, int32_t y, uint32_t buttons) override;
    int OnRightClick(int32_t x, int32_t y, uint32_t buttons) override;

private:
    CToolkitTexture* m_picture = nullptr; // counted
    int m_side = 0;
    int m_groups = 0;
    int m_ranges[2] = {};
    int m_positions[2] = {};
};

class CWorldMapHost final : public IWorldMapHost {
public:
    ~CWorldMapHost() override;

    // The element the picture is shown in (null: none; the picture's size is then 0).
    void SetView(CWorldMapView* view);
    CWorldMapView* View() const { return m_view; }
    CToolkitTexture* Picture() const { return m_picture; }

    bool LoadImages(const char* name, std::vector<SMapImage>* images) override;
    void CreatePicture(int imageCount) override;
    void UploadImage(int index, const uint32_t* pixels) override;
    void FreePicture() override;
    int ElementWidth() override;
    int ElementHeight() override;
    void SetScrollRanges(int horizontal, int vertical) override;
    void SetScrollPositions(int x, int y) override;
    void GetScrollPositions(int* x, int* y) override;
    void ShowPicture(int side, int groups) override;
    bool TerrainColour(CWorld& world, int x, int y, uint32_t* argb) override;
    bool TerrainViewRect(CWorld& world, STileRect* rect) override;
    bool IsTileDrawn(int x, int y) override;
    bool IsAutoFlip() override;
    void MoveCamera(CWorld& world, int x, int y) override;
    void DrawObjectMarks(CWorld& world, const STileRect& rect, int layer) override;

private:
    CWorldMapView* m_view = nullptr;      // counted
    CToolkitTexture* m_picture = nullptr; // counted
    int m_imagesPerGroup = 0;
};

// The program's host.
CWorldMapHost& WorldMapHost();
// Adds the map view to the mini-map window (the square at the top of its client area, above the
// map buttons), shows it through the program's host and attaches the picture to it.
void AddWorldMapView(CDialog* miniMap);
// Detaches the picture and forgets the view (the window that holds it is closing).
void RemoveWorldMapView();
