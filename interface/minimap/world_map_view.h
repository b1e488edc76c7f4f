#pragma once
// CWorldMapView: the mini-map's map control, a scroll view (id 8481) that shows the world-map
// picture (world/world_map.h) of the current world: the picture's image groups stacked over its
// content area (terrain, then marks, then signs while the sign layer is shown). The player clicks
// on it to act on a map point (left: the camera goes there; right: a command at the point), drags
// with the right or middle button to pan the view's camera, turns the wheel or drags with the
// left and right buttons held to zoom the mini-map (through the mini-map's zoom buttons), and
// moves the picture with its scroll bars when the picture is larger than the control.
//
// A drag becomes a drag only past a few pixels (3 for a pan, 10 for a zoom, in the toolkit's
// horizontal scale): a press and release with less movement between is a click. While a drag is
// active the pointer is held at the drag's start point.

#include "ui/controls/scroll_view.h"

#include <cstdint>

class CDialog;
class CToolkitTexture;
class CWorldMap;

constexpr int32_t kWorldMapViewItem = 8481;

class CWorldMapView final : public CScrollView {
public:
    // Drag flags.
    static constexpr uint32_t kPanStarted = 0x800000;
    static constexpr uint32_t kPanActive = 0x1000000;
    static constexpr uint32_t kZoomStarted = 0x2000000;
    static constexpr uint32_t kZoomActive = 0x4000000;
    static constexpr uint32_t kDragFlags = kPanStarted | kPanActive | kZoomStarted | kZoomActive;

    // A control that shows `map`'s picture and acts on it (its session's map, handed in by the
    // mini-map that makes it).
    explicit CWorldMapView(CWorldMap& map) : m_map(map) {}
    ~CWorldMapView() override;

    CWorldMap& Map() const { return m_map; }

    // Makes the control in the parent and registers it with the world map, which draws its
    // picture anew; false when the control cannot be made.
    bool Create(const SUiRect& rect, CDialog* parent);

    // The picture drawn: side images a row, the first `groups` groups; null draws nothing.
    void SetPicture(CToolkitTexture* picture, int side, int groups);
    CToolkitTexture* Picture() const { return m_picture; }
    int Side() const { return m_side; }
    int Groups() const { return m_groups; }
    // Scroll bars: a range of 0 hides one. Positions are -1 for a bar that is not there.
    void SetScrollRanges(int horizontal, int vertical);
    void SetScrollPositions(int x, int y);
    void GetScrollPositions(int* x, int* y) const;
    uint32_t DragFlags() const { return m_drag; }

    void Draw(uint32_t flags) override;
    int OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons) override;
    int OnLeftDown(int32_t x, int32_t y, uint32_t buttons) override { return OnButtonDown(x, y, buttons); }
    int OnLeftUp(int32_t x, int32_t y, uint32_t buttons) override { return OnButtonUp(x, y, buttons, 0); }
    int OnRightDown(int32_t x, int32_t y, uint32_t buttons) override { return OnButtonDown(x, y, buttons); }
    int OnRightUp(int32_t x, int32_t y, uint32_t buttons) override { return OnButtonUp(x, y, buttons, 1); }
    int OnMiddleDown(int32_t x, int32_t y, uint32_t buttons) override { return OnButtonDown(x, y, buttons); }
    int OnMiddleUp(int32_t x, int32_t y, uint32_t buttons) override { return OnButtonUp(x, y, buttons, 2); }
    int OnFocus(int gained) override;
    int OnHScroll(int32_t position, int final) override;
    int OnVScroll(int32_t position, int final) override;

private:
    int OnButtonDown(int32_t x, int32_t y, uint32_t buttons);
    // button 0 left, 1 right, 2 middle.
    int OnButtonUp(int32_t x, int32_t y, uint32_t buttons, int button);
    bool HoldsMouse();
    void TakeMouse();
    void ReleaseMouse();
    // The drag distance of a point from the start: the larger difference plus half the smaller.
    int32_t DragDistance(int32_t x, int32_t y) const;
    void PutPointerAtStart();

    CWorldMap& m_map;
    CToolkitTexture* m_picture = nullptr; // counted
    int m_side = 0;
    int m_groups = 0;
    uint32_t m_drag = 0;
    int16_t m_startX = 0;
    int16_t m_startY = 0;
};

// Mouse buttons of the held-buttons word.
constexpr uint32_t kMapButtonLeft = 0x1;
constexpr uint32_t kMapButtonRight = 0x2;
constexpr uint32_t kMapButtonMiddle = 0x10;
