#pragma once
// The world-map picture: the pixel image behind the interface's map element. It shows one world
// (the shown world) from the point of view of one player (the map player) at a power-of-two
// scale (n >= 1: n x n pixels a tile; -n: one pixel for n x n tiles), as a grid of w x w images
// of 32 x 32 ARGB pixels in four groups: 0 terrain as shown (lightened inside the view frame),
// 1 object marks (colour in the low 24 bits, mark state in bits 24-26, bit 27 inside the view
// frame), 2 signs and the outline of the mission's playable rectangle, 3 the unlightened
// terrain colours. The picture is updated tile by tile when the terrain changes and mark by mark
// when objects move; changed images are handed to the texture side only when flushed (every 11
// game ticks). There is one picture in the program, reached through WorldMap().
//
// The picture keeps its pixels itself; what it needs of the interface (the map element, its
// scroll bars, the camera, commands at map points) and of the renderer (palette textures, the
// picture texture, terrain colours, the terrain view's frame) is reached through IWorldMapHost.
// Called on the game thread and the main thread, always under the frame semaphore.

#include "world/tiles/tile_rect.h"
#include "world/world_services.h"

#include <cstdint>
#include <vector>

class CPlayer;
class CStream;
class CTexture;
class CGameSession;
class CWorld;

// One image of a palette or sign texture: ARGB pixels, rows from the top.
struct SMapImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotX = 0; // the image's hot spot
    int32_t hotY = 0;
    int32_t period = 1; // ticks per animation step
    bool pingPong = false;
    std::vector<uint32_t> pixels;
};

// What the picture needs of the interface and the renderer. The defaults answer "none".
class IWorldMapHost {
public:
    virtual ~IWorldMapHost() = default;
    // The images of a texture in "Interface" (by file name); false when it cannot be read.
    virtual bool LoadImages(const char* /*name*/, std::vector<SMapImage>* /*images*/) { return false; }
    // The picture's texture: made with imageCount images (all changed), an image's new pixels
    // (re-uploaded at the next draw), and released.
    virtual void CreatePicture(int /*imageCount*/) {}
    virtual void UploadImage(int /*index*/, const uint32_t* /*pixels*/) {}
    virtual void FreePicture() {}
    // The map element: client size, scroll bars (a range of 0..0 hides a bar), the picture it
    // shows (side w, 2 or 3 image groups) and its redraw.
    virtual int ElementWidth() { return 0; }
    virtual int ElementHeight() { return 0; }
    virtual void SetScrollRanges(int /*horizontal*/, int /*vertical*/) {}
    virtual void SetScrollPositions(int /*x*/, int /*y*/) {}
    // The positions, -1 for a bar without range.
    virtual void GetScrollPositions(int* x, int* y) { *x = *y = -1; }
    virtual void ShowPicture(int /*side*/, int /*groups*/) {}
    // The colour of the world's world-map picture (its terrain texture set) at a tile; false when
    // it has none.
    virtual bool TerrainColour(CWorld& /*world*/, int /*x*/, int /*y*/, uint32_t* /*argb*/) { return false; }
    // The tiles the terrain view drew in its last frame when it shows the world: the visible
    // rectangle and, per tile, whether it was drawn. False when the current view shows another
    // world or none.
    virtual bool TerrainViewRect(CWorld& /*world*/, STileRect* /*rect*/) { return false; }
    virtual bool IsTileDrawn(int /*x*/, int /*y*/) { return false; }
    // Clicks: bit 24 of the interface flags (auto flip), the camera of the current view moved
    // to a tile of a world, and a command at a map position.
    virtual bool IsAutoFlip() { return false; }
    virtual void MoveCamera(CWorld& /*world*/, int /*x*/, int /*y*/) {}
    virtual void CommandAtMapPoint(int /*x*/, int /*y*/, int /*z*/, int /*button*/) {}
    // The masks of the map player (0: its own mask word, 1-3: its alliance and sight masks).
    virtual uint16_t PlayerMask(CPlayer& player, int which);
    // Whether the game is paused (signs stop counting down).
    virtual bool IsGamePaused() { return false; }
    // Asks every live object of the rectangle's cells on the layer to draw (add 1) its mark.
    virtual void DrawObjectMarks(CWorld& /*world*/, const STileRect& /*rect*/, int /*layer*/) {}
};

// A mark of an object: kind (16..64), owner mask, side colour index, tile, layer, add or remove.
struct SMapMark {
    int32_t kind = 0;
    uint16_t ownerMask = 0;
    int32_t sideColour = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t layer = 0;
    int32_t add = 1;
};

// Legend entries.
namespace MapLegend {
constexpr int kBelowBase = 128;
constexpr int kWater = 256;
constexpr int kSecondRange = 384;
constexpr int kResources = 768;
constexpr int kTileClass = 896;
constexpr int kTunnelFloor = 912;
constexpr int kNoTunnelFloor = 913;
constexpr int kBackground = 914;
constexpr int kOutline = 1011;
constexpr int kNoResource = 1012;
constexpr int kLiquid = 1013;
constexpr int kTerrainType = 1016;
constexpr int kSize = 1024;
} // namespace MapLegend

constexpr int kMapImageSide = 32;
constexpr int kMapImagePixels = kMapImageSide * kMapImageSide;
constexpr int kMapGroups = 4;

class CWorldMap final : public IWorldMapServices {
public:
    // The picture of a session's worlds: it reads that session's worlds, planes and tick.
    explicit CWorldMap(CGameSession& session) : m_session(session) {}

    void SetHost(IWorldMapHost* host) { m_host = host != nullptr ? host : &m_noHost; }
    IWorldMapHost& Host() { return *m_host; }

    // Palettes: the legend (first 1024 pixels) and side colours (alpha 240). 0 when a texture is
    // missing; its entries then stay 0.
    int LoadWorldMapPalettes(const char* legend = "Interface\\Legend.tex",
                             const char* sideColours = "Interface\\SideCols.tex");
    int AttachWorldMap();
    void DetachWorldMap();
    int FreeWorldMap();
    int ShowWorldOnMap(CWorld* world);
    int HideWorldMap(CWorld* world);
    int SelectMapWorld(CWorld* world);
    int SetWorldMapPlayer(CPlayer* player);
    int ClearWorldMapPlayer();
    int RefreshWorldMap();
    void RebuildWorldMap(int full, int x, int y);
    int GetFitScale();
    int SetWorldMapScale(int scale, int x, int y);
    void ZoomWorldMapIn();
    void ZoomWorldMapOut();
    int ScaleCommand(int steps);
    int DrawWorldMapMark(const SMapMark& mark);
    int TilesShareMapPixel(int x1, int y1, int x2, int y2);
    int UpdateWorldMapAt(int kinds, int x, int y, int layer);
    int RedrawWorldMapRect(int x1, int y1, int x2, int y2, int layer, int clear);
    void ScrollWorldMap(int x, int y, int upload);
    // The image of the tile's first pixel (-1 outside the picture); x, y become that pixel
    // (inside its image with `local`), right and bottom the end of the tile's block.
    int TileToMapPixels(int* x, int* y, int* right, int* bottom, int local);
    // The tile (or first tile of the block) under an element pixel; false outside the world's
    // tile rectangle less its one-tile border.
    bool MapPixelToTiles(int px, int py, int* x, int* y);
    void OnWorldMapClick(int px, int py);
    void OnWorldMapCommand(int px, int py, int button);
    void FlushWorldMap();
    void AnimateWorldMapSigns(int full, int force);
    // The mission of a world changed its playable rectangle: when the world is shown, the sign
    // layer is drawn again with the new outline and shown or hidden.
    void OnGameRectChanged(CWorld& world);

    // The picture's pixels: image `index` (group g, image k: g * w * w + k).
    const uint32_t* ImagePixels(int index) const { return &m_pixels[static_cast<size_t>(index) * kMapImagePixels]; }
    int Side() const { return m_side; }
    int Scale() const;
    int OriginX() const { return m_originX; }
    int OriginY() const { return m_originY; }
    bool SignLayerVisible() const { return m_signLayerVisible; }
    // Adds a sign to a world's list with the frame counts of the sign pictures.
    void AddSign(CWorld& world, int x, int y, int image, int layer, int steps);
    // The 32-bit value of side colour 0..15 from the side colour picture; 0 when unknown.
    uint32_t SideColour(int index) const
    {
        return index >= 0 && static_cast<size_t>(index) < m_sideColours.size()
                   ? m_sideColours[static_cast<size_t>(index)] & 0x00FFFFFFu
                   : 0;
    }
    uint32_t Legend(int entry) const { return m_legend[entry]; }
    uint32_t PixelAt(int group, int px, int py) const;
    int QueuedMarkTiles() const { return static_cast<int>(m_markQueue.size()); }
    bool Attached() const { return m_attached; }

    // IWorldMapServices: what the world model and the game step call.
    bool Exists() override { return m_attached && !m_pixels.empty(); }
    void Refresh() override { RefreshWorldMap(); }
    void Rebuild(int full, int x, int y) override { RebuildWorldMap(full, x, y); }
    void UpdateAt(int x, int y) override { UpdateWorldMapAt(15, x, y, 0); }
    void UpdateTile(int kind, int x, int y, int layer) override { UpdateWorldMapAt(kind, x, y, layer); }
    void RedrawRect(const STileRect& r, int layer) override
    {
        RedrawWorldMapRect(r.left, r.top, r.right - 1, r.bottom - 1, layer, 1);
    }
    void RedrawAll() override { RedrawWorldMapRect(-1, 0, 0, 0, -1, 1); }
    CWorld* ShownWorld() override { return m_shownWorld; }
    void ShowWorld(CWorld* world) override { ShowWorldOnMap(world); }
    void HideWorld(CWorld* world) override { HideWorldMap(world); }
    CPlayer* MapPlayer() override { return m_mapPlayer; }
    // The shown world's world-map picture (its terrain texture set) the picture was last built
    // with (null without).
    const CTexture* TextureSet() override { return m_colourImage; }
    // Object marks: the map player is the viewer, the players of the combined mask are shown,
    // and a mark goes into the picture as DrawWorldMapMark draws it.
    uint16_t ViewerBit() override { return m_mapPlayer != nullptr ? m_ownMask : 0; }
    uint16_t ShownPlayers() override { return m_combinedMask; }
    void MarkObject(int kind, int x, int y, int layer, uint16_t ownerBit, int colour, int add) override
    {
        DrawWorldMapMark({kind, ownerBit, colour, x, y, layer, add});
    }
    void SetMapPlayer(CPlayer* player) override { SetWorldMapPlayer(player); }
    void ClearMapPlayer() override { ClearWorldMapPlayer(); }
    bool LoadPalettes() override { return LoadWorldMapPalettes() != 0; }
    void Free() override { FreeWorldMap(); }

    // Part of every saved game: view frame, masks, side, origin and bounds, then the map player
    // and the shown world as object references (links when read).
    void SaveState(CStream& stream) override;
    void LoadState(CStream& stream) override;

private:
    bool Ready() const;
    uint32_t* Pixel(int group, int px, int py);
    void SetPixel(int group, int px, int py, uint32_t value);
    void MarkChanged(int group, int px, int py);
    void ClearImages(int groupMask, uint32_t value);
    // The pixel rectangle [x0, x1) x [y0, y1) of a tile, clipped to the element; false when empty.
    bool TileBlock(int x, int y, int* x0, int* y0, int* x1, int* y1) const;
    uint32_t TileColour(const CWorld& world, int x, int y, int layer, int mode, bool resources) const;
    // A tile's block at two or more pixels a tile, shaded between its texel and those of its
    // right, lower and lower-right neighbours.
    void ShadeTileBlock(CWorld& world, int x, int y, uint32_t texel, int x0, int y0, int x1, int y1);
    // Moves a group's pixels by (dx, dy) inside and between its images.
    void MovePixels(int group, int dx, int dy);
    void RestoreViewFrameTile(int x, int y);
    void UpdateViewFrame();
    void DrawSigns(bool perTick);
    // The outline of the mission's playable rectangle in the sign layer; false when the mission
    // set no rectangle.
    bool DrawOutline();
    // The shown world's mission rectangle (right or bottom above 0 counts as set).
    bool MissionRect(int32_t rect[4]) const;
    // The middle pixel of a tile's block (may lie outside the element).
    void TileMiddle(int x, int y, int* px, int* py) const;
    void PutSignPixel(int px, int py, uint32_t colour);
    void StoreScrollPositions(CWorld* world);
    void ComputeMasks();

    CGameSession& m_session;
    IWorldMapHost m_noHost;
    IWorldMapHost* m_host = &m_noHost;
    bool m_attached = false;
    CWorld* m_shownWorld = nullptr;
    CPlayer* m_mapPlayer = nullptr;
    const CTexture* m_colourImage = nullptr; // not held: the world holds it
    int m_side = 0;
    int m_width = 0; // element client size
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
    std::vector<uint8_t> m_changed;
    int m_originX = 0;
    int m_originY = 0;
    int m_boundsX = 0;
    int m_boundsY = 0;
    STileRect m_viewFrame;
    bool m_hasViewFrame = false;
    bool m_signsDrawn = false;
    bool m_signLayerVisible = false;
    std::vector<uint32_t> m_markQueue;
    uint16_t m_combinedMask = 0;
    uint16_t m_ownMask = 0;
    uint32_t m_legend[MapLegend::kSize] = {};
    std::vector<uint32_t> m_sideColours;
    std::vector<SMapImage> m_signImages;
};

CWorldMap& WorldMap();

// The "WorldMap.Scale" command: sets the scale `steps` powers of two above the fitting scale and
// returns it (-1 without a shown world or map element).
int32_t WorldMapScaleCommand(int32_t steps);
