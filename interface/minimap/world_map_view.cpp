/*
 * Draws the map picture as a grid of images and turns mouse input into map clicks, commands, pans
 * and zooms. Create makes the control known to the host, which hands it the picture through
 * SetPicture and sets its scroll bars. A drag is first started and becomes active only after
 * enough movement; a release acts as a click or command only if no drag became active. During an
 * active drag the pointer is put back to its start after each step, so every move is measured
 * afresh.
 */
#include "interface/minimap/world_map_view.h"

#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"
#include "interface/layout/world_map_host.h"
#include "interface/minimap/mini_map.h"
#include "render/camera/views.h"
#include "ui/dialog.h"
#include "ui/input.h"
#include "ui/skin.h"
#include "ui/toolkit.h"
#include "ui/toolkit_renderer.h"
#include "world/world_map.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kViewState = 0x90000000;
constexpr int32_t kViewSkin = 63;
constexpr uint32_t kViewPlaceFlags = 16;
// Drag distances, in the toolkit's horizontal scale.
constexpr int32_t kPanThreshold = 3;
// Zooming takes a longer movement than panning: at a scale of 2 the limits are 20 and 6.
constexpr int32_t kZoomThreshold = 10;

// A scale below 1 would be cut to 0 and turn the slightest movement into a drag, hence the lower
// limit of 1.
int32_t ThresholdUnit() { return std::max(1, int32_t(Toolkit().GetHorizontalScale())); }

} // namespace

CWorldMapView::~CWorldMapView()
{
    if (m_picture != nullptr)
        m_picture->Release();
}

bool CWorldMapView::Create(const SUiRect& rect, CDialog* parent)
{
    if (!CScrollView::Create(kViewState, rect, GetSkinRecord(kViewSkin), parent, kWorldMapViewItem, kViewPlaceFlags))
        return false;
    // The host has to know this control before the map is attached and redrawn, because the map
    // reaches it through the host.
    WorldMapHost().SetView(this);
    m_map.AttachWorldMap();
    m_map.RedrawWorldMapRect(-1, -1, -1, -1, -1, 1);
    return true;
}

void CWorldMapView::SetPicture(CToolkitTexture* picture, int side, int groups)
{
    // Counting the new picture first keeps it alive when the same picture is set again.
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
    // A negative range, from a picture smaller than the control, is treated as no scrolling.
    SetHorizontalScroll(0, std::max(horizontal, 0));
    SetVerticalScroll(0, std::max(vertical, 0));
}

void CWorldMapView::SetScrollPositions(int x, int y)
{
    // Either bar may be missing; a position outside the bar's range is brought to its nearest end.
    if (CScrollBar* bar = GetHorizontalBar())
        bar->SetPos(std::clamp(x, bar->GetMinimum(), bar->GetMaximum()), 1);
    if (CScrollBar* bar = GetVerticalBar())
        bar->SetPos(std::clamp(y, bar->GetMinimum(), bar->GetMaximum()), 1);
}

void CWorldMapView::GetScrollPositions(int* x, int* y) const
{
    // A direction with no bar or an empty range reports -1, which keeps it apart from a real
    // position 0.
    const CScrollBar* h = GetHorizontalBar();
    const CScrollBar* v = GetVerticalBar();
    *x = h != nullptr && h->GetMaximum() > h->GetMinimum() ? h->GetPos() : -1;
    *y = v != nullptr && v->GetMaximum() > v->GetMinimum() ? v->GetPos() : -1;
}

void CWorldMapView::Draw(uint32_t flags)
{
    if ((m_placement & kPlacedHidden) != 0 || (GetStateBits() & kControlHidden) != 0 || m_picture == nullptr ||
        m_side <= 0)
        return;
    IToolkitRenderer& renderer = Toolkit().Renderer();
    const SUiRect area = GetContentRect();
    const int width = area.Width(), height = area.Height();
    const float offset = renderer.GetPixelOffset(false);
    const float depth = (flags & kDrawNearer) != 0 ? 0.0005f : renderer.GetDepthTestForInterface() ? 0.001f : 0.5f;
    // A group is a square of m_side by m_side images, and the groups follow one another in the
    // picture.
    const int perGroup = m_side * m_side;
    renderer.SetTextureFilter(false, false);
    for (int group = 0; group < m_groups; ++group) {
        // The terrain covers; marks and signs lie over it with their own alpha.
        if (group == 0)
            renderer.SetBlendOff();
        else
            renderer.SetBlendAlpha();
        for (int k = 0; k < perGroup; ++k) {
            // Images run row by row: with a side of 2, image 3 lies in column 1 of row 1. The far
            // edges are cut at the content area, and an image wholly outside is skipped.
            const int x0 = (k % m_side) * kMapImageSide, y0 = (k / m_side) * kMapImageSide;
            const int x1 = std::min(x0 + kMapImageSide, width), y1 = std::min(y0 + kMapImageSide, height);
            if (x0 >= x1 || y0 >= y1)
                continue;
            // With a side of 2, image 3 of group 1 is picture image 7.
            const int image = group * perGroup + k;
            if (image >= m_picture->GetImageCount())
                return;
            renderer.BindTexture(m_picture, image);
            // The texture coordinates shrink with the cut rectangle, so an image showing only half
            // its width ends at 0.5 and is cropped, not squeezed.
            renderer.DrawScreenRectLit(float(area.left + x0) + offset, float(area.left + x1) + offset,
                                       float(area.top + y0) + offset, float(area.top + y1) + offset, 0.0f,
                                       float(x1 - x0) / kMapImageSide, 0.0f, float(y1 - y0) / kMapImageSide,
                                       0xFFFFFFFFu, depth);
        }
    }
    renderer.SetBlendOff();
}

// --- the mouse -----------------------------------------------------------------------------

bool CWorldMapView::HoldsMouse()
{
    // Being the focused child is not enough; the focus must also have been taken with capture.
    CUIElement* owner = GetParentDialog();
    int capture = 0;
    return owner != nullptr && owner->GetFocusedChild(&capture) == this && capture != 0;
}

void CWorldMapView::TakeMouse()
{
    if (!HoldsMouse())
        TakeFocus(1);
}

void CWorldMapView::ReleaseMouse()
{
    // Checked first so that another control's focus or capture is not cleared.
    if (CUIElement* owner = GetParentDialog(); owner != nullptr && HoldsMouse())
        owner->SetFocusedChild(nullptr, 0);
}

int32_t CWorldMapView::DragDistance(int32_t x, int32_t y) const
{
    // Estimates the straight distance without a square root: 8 across and 6 down give 8 + 3 = 11,
    // where the exact value is 10.
    const int32_t a = std::abs(x - m_startX), b = std::abs(y - m_startY);
    return std::max(a, b) + std::min(a, b) / 2;
}

void CWorldMapView::PutPointerAtStart()
{
    if (CInput* input = InterfaceInput())
        input->SetMousePosition(int32_t(m_startX) * 8, int32_t(m_startY) * 8);
}

int CWorldMapView::OnMouseMove(int32_t x, int32_t y, uint32_t buttons)
{
    const bool left = (buttons & kMapButtonLeft) != 0, right = (buttons & kMapButtonRight) != 0;
    const bool middle = (buttons & kMapButtonMiddle) != 0;
    // Left and right together zoom the mini-map.
    if (left && right && InterfaceState().leftRightZoomMap != 0) {
        // The first move with both buttons down only records the start point and takes the mouse;
        // zooming can begin with a later move.
        if ((m_drag & kZoomStarted) == 0) {
            m_startX = int16_t(x);
            m_startY = int16_t(y);
            m_drag |= kZoomStarted;
            TakeMouse();
        } else if ((m_drag & kZoomActive) == 0 && DragDistance(x, y) >= kZoomThreshold * ThresholdUnit()) {
            m_drag |= kZoomActive;
        }
        if ((m_drag & kZoomActive) == 0)
            return -1;
        const int32_t startY = m_startY;
        PutPointerAtStart();
        // Each move gives one zoom step whatever its length: up zooms in, down zooms out, and a
        // purely sideways move does neither.
        if (y < startY)
            OnMiniMapButton(kMiniMapZoomIn);
        else if (y > startY)
            OnMiniMapButton(kMiniMapZoomOut);
        return 2;
    }
    if (!right && !middle) {
        // Without the right or middle button there is no drag to continue. With the left button
        // still down the mouse is kept, and the base class handles the move, for example for a
        // scroll bar.
        m_drag &= ~kDragFlags;
        if (!left)
            ReleaseMouse();
        return CScrollView::OnMouseMove(x, y, buttons);
    }
    // Right or middle: the pan drag.
    if ((m_drag & kPanStarted) == 0) {
        m_startX = int16_t(x);
        m_startY = int16_t(y);
        m_drag |= kPanStarted;
        TakeMouse();
        PutPointerAtStart();
        return -1;
    }
    // Until the limit is reached the pointer is not put back, so slow movement adds up. Once set,
    // the flag stays, and later moves pan however short they are.
    if ((m_drag & kPanActive) == 0 && DragDistance(x, y) >= kPanThreshold * ThresholdUnit())
        m_drag |= kPanActive;
    if ((m_drag & kPanActive) == 0)
        return -1;
    // Measured from the pointer back to the start: a move 5 to the right gives -5. The camera gets
    // that value, while the bars subtract it and so move by +5.
    const int32_t dx = m_startX - x, dy = m_startY - y;
    CCameraSystem& cameras = Cameras();
    if (cameras.currentViewIndex >= 0)
        cameras.ApplyCameraForce(cameras.currentViewIndex, float(dx), float(dy));
    CScrollBar* h = GetHorizontalBar();
    CScrollBar* v = GetVerticalBar();
    // With no bars there is nothing to scroll, so the map is only refreshed after the camera's
    // push.
    if (h == nullptr && v == nullptr) {
        m_map.RefreshWorldMap();
    } else {
        if (h != nullptr)
            h->SetPos(std::clamp(h->GetPos() - dx, h->GetMinimum(), h->GetMaximum()), 1);
        if (v != nullptr)
            v->SetPos(std::clamp(v->GetPos() - dy, v->GetMinimum(), v->GetMaximum()), 1);
        m_map.ScrollWorldMap(h != nullptr ? h->GetPos() : 0, v != nullptr ? v->GetPos() : 0, 1);
    }
    // Without this the next move would count the same distance again.
    PutPointerAtStart();
    return 1;
}

int CWorldMapView::OnMouseWheel(int32_t /*x*/, int32_t /*y*/, int32_t delta, uint32_t /*buttons*/)
{
    // Goes through the button handler, so the wheel obeys the same checks as a press on the zoom
    // buttons.
    OnMiniMapButton(delta > 0 ? kMiniMapZoomOut : kMiniMapZoomIn);
    return 1;
}

int CWorldMapView::OnButtonDown(int32_t /*x*/, int32_t /*y*/, uint32_t /*buttons*/)
{
    if (m_picture == nullptr)
        return 0;
    // Taking the mouse here is what lets OnButtonUp recognise the release as belonging to this
    // control.
    TakeMouse();
    return 1;
}

int CWorldMapView::OnButtonUp(int32_t x, int32_t y, uint32_t buttons, int button)
{
    // A release whose press did not go to this control is left to others.
    if (!HoldsMouse())
        return 0;
    // A bar that is dragged takes its release.
    if (GetFocusedInner() != nullptr)
        return CScrollView::OnLeftUp(x, y, buttons);
    // A drag that was started but never became active still counts as a click, so a slight tremor
    // during a right press does not lose the command.
    if ((m_drag & (kPanActive | kZoomActive)) == 0) {
        ReleaseMouse();
        m_drag &= ~kDragFlags;
        // The map gets positions relative to the content area's corner. A release outside the area
        // is taken but has no effect.
        const SUiRect area = GetContentRect();
        if (m_picture == nullptr || !area.Contains(x, y))
            return 1;
        if (button == 0) {
            m_map.OnWorldMapClick(x - area.left, y - area.top);
            return 1;
        }
        if (button == 1) {
            m_map.OnWorldMapCommand(x - area.left, y - area.top, int(buttons));
            return 1;
        }
        return 1;
    }
    // While another button is still down the drag flags stay, so its later release is not mistaken
    // for a click.
    if ((buttons & (kMapButtonLeft | kMapButtonRight | kMapButtonMiddle)) == 0)
        m_drag &= ~kDragFlags;
    ReleaseMouse();
    return 1;
}

int CWorldMapView::OnFocus(int gained)
{
    CScrollView::OnFocus(gained);
    const CInput* input = InterfaceInput();
    const uint32_t held = input != nullptr ? input->GetFlags() : 0;
    // Losing the focus ends a drag only when no mouse button is down. The buttons are read from
    // the input because this call does not bring them, and a missing input counts as none held.
    if (gained == 0 && (held & (kMapButtonLeft | kMapButtonRight | kMapButtonMiddle)) == 0)
        m_drag &= ~kDragFlags;
    SendToRoot(2, gained);
    return 1;
}

int CWorldMapView::OnHScroll(int32_t position, int /*final*/)
{
    // The moved bar supplies its new position; the other direction keeps its bar's position, or 0
    // without a bar.
    const CScrollBar* v = GetVerticalBar();
    m_map.ScrollWorldMap(position, v != nullptr ? v->GetPos() : 0, 1);
    return 1;
}

int CWorldMapView::OnVScroll(int32_t position, int /*final*/)
{
    const CScrollBar* h = GetHorizontalBar();
    m_map.ScrollWorldMap(h != nullptr ? h->GetPos() : 0, position, 1);
    return 1;
}
