#pragma once
// The world-map picture on the screen: CWorldMapHost answers the picture's IWorldMapHost for the
// program, with the mini-map's map control (interface/minimap/world_map_view.h) as its element: palette and sign images from the renderer's textures,
// the picture texture as toolkit images (uploaded when they change), the world's terrain colour
// image, the tiles the terrain view drew, the current view's camera and the marks of the map
// objects.
//
// The program installs the host at start-up (WorldMap().SetHost(&WorldMapHost())); the map
// control registers itself when the mini-map is built, and RemoveWorldMapView takes it away when
// the interface goes, which detaches the picture.

#include "interface/minimap/world_map_view.h"
#include "world/world_map.h"

class CDialog;
class CToolkitTexture;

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
// Adds a map control of `map` to a window: the largest square at the top of its client area,
// shown through the program's host with the picture attached to it.
void AddWorldMapView(CDialog* miniMap, CWorldMap& map);
// Detaches the picture and forgets the view (the window that holds it is closing).
void RemoveWorldMapView();
