// The overlays the placement cursor owns besides a placement's own marks: the drag-selection
// rectangle, the power-network discs and the tunnel overlay. They share the tile mark fields, so
// after an erase the ones that are on are drawn again in their stacking order (discs, tunnels,
// order marks).

#include "interface/placement/placement_cursor.h"

#include "interface/placement/placement_host.h"
#include "interface/placement/placement_objects.h"
#include "interface/placement/tile_marks.h"
#include "world/tiles/tile_planes.h"

#include <algorithm>
#include <cstdlib>

// --- the drag-selection rectangle ------------------------------------------------------------------

void CPlacementCursor::MarkDragRectangle(int draw, const STilePosition& a, const STilePosition& b,
                                         int32_t cameraAngle, int selectionKind)
{
    // Each nonzero view layer counts as 1, so the rectangle goes into one of two mark layers,
    // chosen anew at each call.
    const int32_t layer = Host().ViewLayer() != 0 ? 1 : 0;
    uint32_t code = selectionKind == 1 ? MarkCode::DragAdd : selectionKind == 2 ? MarkCode::DragRemove
                                                                                 : MarkCode::DragOther;
    // Erasing walks the same tiles with code 0, so it must get the corners and angle the rectangle
    // was drawn with.
    if (draw == 0)
        code = 0;
    // A nonzero selection type lets the host project the rectangle through the camera: the span
    // index is the tile row, and min and max are both inclusive. Otherwise the corners bound a
    // plain tile rectangle in whichever order they come: (5, 9) and (3, 7) mark x 3..5 and y 7..9,
    // nine tiles.
    if (Host().SelectionType() != 0) {
        CTileRowSpans spans;
        Host().ProjectDragRectangle(WorldRect(), a.x, a.y, b.x, b.y, cameraAngle, spans);
        for (int32_t y = 0; y < int32_t(spans.size()); ++y)
            if (!spans[size_t(y)].IsEmpty())
                for (int32_t x = spans[size_t(y)].min; x <= spans[size_t(y)].max; ++x)
                    WriteTileMark(x, y, layer, code);
    } else {
        for (int32_t y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y)
            for (int32_t x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x)
                WriteTileMark(x, y, layer, code);
    }
    // The zeros also wiped the overlay marks under the rectangle, so these must be put back.
    if (draw == 0)
        RedrawOverlays();
}

namespace {

STilePosition BoxCorner(const SMapPosition& p) { return STilePosition{p.x, p.y, 0}; }

} // namespace

void CPlacementCursor::DrawBox(const SMapPosition& start, const SMapPosition& end, int32_t angle, int mode)
{
    MarkDragRectangle(1, BoxCorner(start), BoxCorner(end), angle, mode);
}

void CPlacementCursor::EraseBox(const SMapPosition& start, const SMapPosition& end, int32_t angle, int mode)
{
    MarkDragRectangle(0, BoxCorner(start), BoxCorner(end), angle, mode);
}

// --- the power network -----------------------------------------------------------------------------

void CPlacementCursor::CollectPowerDiscs()
{
    // Cleared before the test, so a player whose network is not shown leaves no discs of an
    // earlier one behind.
    m_powerDiscs.clear();
    if (m_worldPlayer == nullptr || !Objects().ShowsPowerNetwork(m_worldPlayer))
        return;
    Objects().CollectPowerDiscs(m_worldPlayer, m_powerDiscs);
}

void CPlacementCursor::MarkDisc(const SPowerDisc& centre, int32_t radius, uint32_t code)
{
    const STileRect r = WorldRect();
    if (radius < 0)
        return;
    // The world rectangle's right and bottom are exclusive, the loop bounds inclusive, hence the
    // minus one.
    const int32_t x0 = std::max(centre.x - radius, r.left), x1 = std::min(centre.x + radius, r.right - 1);
    const int32_t y0 = std::max(centre.y - radius, r.top), y1 = std::min(centre.y + radius, r.bottom - 1);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const int32_t dx = std::abs(x - centre.x), dy = std::abs(y - centre.y);
            // Distance without a square root: the longer side plus half the shorter, rounded down.
            // For dx 3 and dy 4 it gives 4 + 1 = 5, inside radius 5; for dx 4 and dy 4 it gives 6,
            // outside.
            const int32_t distance = dx < dy ? dy + dx / 2 : dx + dy / 2;
            if (distance <= radius)
                WriteTileMark(x, y, centre.layer, code);
        }
}

void CPlacementCursor::MarkPowerDiscs(int draw)
{
    // The larger radius covers both rings in one pass. The list must still hold the discs that
    // were drawn, so erase before collecting or clearing it.
    if (draw == 0) {
        for (const SPowerDisc& disc : m_powerDiscs)
            MarkDisc(disc, std::max(disc.firstRadius, disc.secondRadius), 0);
        return;
    }
    // All outer rings go down before any inner disc; in a single pass the outer ring of one disc
    // could overwrite the inner disc of its neighbour. An outer ring no larger than the inner disc
    // would be covered completely and is skipped.
    for (const SPowerDisc& disc : m_powerDiscs)
        if (disc.firstRadius < disc.secondRadius)
            MarkDisc(disc, disc.secondRadius, MarkCode::PowerSecond);
    for (const SPowerDisc& disc : m_powerDiscs)
        MarkDisc(disc, disc.firstRadius, MarkCode::PowerFirst);
}

void CPlacementCursor::TogglePowerNetwork()
{
    m_powerNetworkShown = m_powerNetworkShown != 0 ? 0 : 1;
    if (m_powerNetworkShown == 0) {
        // Erase first: the list is what tells which tiles carry the marks.
        MarkPowerDiscs(0);
        m_powerDiscs.clear();
    } else {
        CollectPowerDiscs();
        MarkPowerDiscs(1);
    }
    // Both drawing and erasing the discs overwrite shared tiles, so the overlays stacked above
    // them are drawn again in either case.
    if (m_tunnelsShown)
        MarkTunnels(1);
    if (m_orderMarksShown)
        MarkAllGroups(1);
    RecheckAtMouse();
}

void CPlacementCursor::RefreshPowerNetwork(int oldMarksGone)
{
    if (m_orderMarksShown == 0 && m_powerNetworkShown == 0)
        return;
    if (m_orderMarksShown != 0)
        RecheckBuildingMarks();
    if (m_powerNetworkShown != 0) {
        // A nonzero oldMarksGone skips the erase. Otherwise the old discs must go now, because
        // CollectPowerDiscs replaces the list and their tiles would be lost; the new ones are left
        // to RedrawOverlays.
        if (oldMarksGone == 0)
            MarkPowerDiscs(0);
        CollectPowerDiscs();
    }
    RedrawOverlays();
    RecheckAtMouse();
}

// --- the tunnel overlay ------------------------------------------------------------------------------

void CPlacementCursor::MarkTunnels(int draw)
{
    const STileRect r = WorldRect();
    const uint32_t code = draw != 0 ? MarkCode::Tunnels : 0;
    // Goes by blocks of 4 x 4 tiles, rounding the start down and the end up: rows 5 to 13 (bottom
    // 14) give blocks 1..3, tiles 4..15. Tiles this adds beyond the grid are stopped by
    // IsPlaneTile.
    for (int32_t cy = r.top >> 2; cy < (r.bottom + 3) >> 2; ++cy)
        for (int32_t cx = r.left >> 2; cx < (r.right + 3) >> 2; ++cx) {
            // One sight test on layer 1, at the block's first tile, decides for all 16 tiles.
            if (IsHidden(cx * 4, cy * 4, 1))
                continue;
            for (int32_t y = cy * 4; y < cy * 4 + 4; ++y)
                for (int32_t x = cx * 4; x < cx * 4 + 4; ++x)
                    if (IsPlaneTile(x, y) && (Planes().tileWord[TileIndex(x, y)] & TileWord::kTunnel) != 0)
                        WriteTileMark(x, y, 0, code);
        }
}

void CPlacementCursor::ToggleTunnels()
{
    m_tunnelsShown = m_tunnelsShown != 0 ? 0 : 1;
    if (m_tunnelsShown == 0) {
        MarkTunnels(0);
        if (m_powerNetworkShown)
            MarkPowerDiscs(1);
        if (m_orderMarksShown)
            MarkAllGroups(1);
    } else {
        // The discs go under the tunnels, so a tunnel tile within a disc keeps the tunnel code.
        if (m_powerNetworkShown)
            MarkPowerDiscs(1);
        MarkTunnels(1);
        if (m_orderMarksShown)
            MarkAllGroups(1);
    }
    RecheckAtMouse();
}
