// The marking primitives of the placement cursor: footprints with their part, mesh points and
// front tile, single tiles, object tiles, lines, rectangles, bridge rows, tunnel lines and
// bridge candidates. Drawing writes the code, erasing writes 0. Footprints, mesh points, front
// tiles, rectangles and candidates are clipped to the world rectangle; the other tiles come from
// points inside the world. Every write stays on the 256 x 256 grid (WriteTileMark).

#include "interface/placement/placement_cursor.h"

#include "interface/placement/placement_objects.h"
#include "interface/placement/tile_marks.h"
#include "objects/game_object.h"
#include "world/tiles/footprint.h"

#include <algorithm>
#include <vector>

namespace {

// The clipped 4 x 4 box of a footprint word standing on (x, y): rows i0..i1 and columns j0..j1
// (inclusive) that lie inside the rectangle.
struct SFootprintBox {
    // Cells are stored row by row from the top bit. Row 0, column 0 is 0x8000, row 0, column 3 is
    // 0x1000, row 1, column 0 is 0x0800 and row 3, column 3 is 0x0001.
    uint16_t mask = 0;
    // The mask column and row that stand on the given tile: mask cell (i, j) lies on world tile (x
    // + j - dx, y + i - dy).
    int32_t dx = 0, dy = 0;
    // The ends start below the beginnings, so a box that has not been filled in contains no cell.
    int32_t i0 = 0, i1 = -1, j0 = 0, j1 = -1;
    bool Has(int32_t i, int32_t j) const
    {
        // The range tests also protect the shift: i and j stay within 0 to 3, which keeps the bit
        // number within 0 to 15.
        return i >= i0 && i <= i1 && j >= j0 && j <= j1 && (mask & (1u << (15 - 4 * i - j))) != 0;
    }
};

SFootprintBox ClipFootprint(uint32_t word, int32_t x, int32_t y, const STileRect& r)
{
    SFootprintBox box;
    box.mask = FootprintMask(word);
    box.dx = FootprintColumnOffset(word);
    box.dy = FootprintRowOffset(word);
    // The first column whose tile is inside the world. With left 16, x 15 and dx 1 the result is
    // 2, and column 2 stands on tile 15 + 2 - 1 = 16.
    box.j0 = std::max(0, r.left + box.dx - x);
    // The right edge is exclusive. With right 240, x 239 and dx 0 this gives min(4, 1) - 1 = 0, so
    // only the column on tile 239 remains.
    box.j1 = std::min(4, r.right + box.dx - x) - 1;
    box.i0 = std::max(0, r.top + box.dy - y);
    box.i1 = std::min(4, r.bottom + box.dy - y) - 1;
    return box;
}

// A box that lies wholly outside the world has reversed ranges, so the loops write nothing.
void WriteFootprint(const SFootprintBox& box, int32_t x, int32_t y, int32_t layer, uint32_t code)
{
    for (int32_t i = box.i0; i <= box.i1; ++i)
        for (int32_t j = box.j0; j <= box.j1; ++j)
            if (box.Has(i, j))
                WriteTileMark(x + j - box.dx, y + i - box.dy, layer, code);
}

// The front tile of a footprint as mask coordinates (column, row), from its clipped cells;
// false when the clipped mask is empty.
bool FrontCell(const SFootprintBox& box, int32_t rotation, int32_t* column, int32_t* row)
{
    // Finds the first and last set column of a row. The starting values 4 and -1 lie outside the
    // mask, so hi stays negative when the row is empty.
    auto rowSpan = [&](int32_t i, int32_t* lo, int32_t* hi) {
        *lo = 4;
        *hi = -1;
        for (int32_t j = 0; j < 4; ++j)
            if (box.Has(i, j)) {
                *lo = std::min(*lo, j);
                *hi = std::max(*hi, j);
            }
        return *hi >= 0;
    };
    auto columnSpan = [&](int32_t j, int32_t* lo, int32_t* hi) {
        *lo = 4;
        *hi = -1;
        for (int32_t i = 0; i < 4; ++i)
            if (box.Has(i, j)) {
                *lo = std::min(*lo, i);
                *hi = std::max(*hi, i);
            }
        return *hi >= 0;
    };
    int32_t lo = 0, hi = 0;
    // Each rotation searches from its own side for the first occupied row or column: from the top
    // for 0, the right for 1, the bottom for 2 and the left for 3. The tile given back lies one
    // step beyond that side, so its coordinates may be -1 or 4.
    switch (rotation & 3) {
    case 0:
        for (int32_t i = 0; i < 4; ++i)
            if (rowSpan(i, &lo, &hi)) {
                *column = hi - lo <= 1 ? lo : lo + 1;
                *row = i - 1;
                return true;
            }
        return false;
    case 1:
        for (int32_t j = 3; j >= 0; --j)
            if (columnSpan(j, &lo, &hi)) {
                *row = hi - lo <= 1 ? lo : lo + 1;
                *column = j + 1;
                return true;
            }
        return false;
    case 2:
        for (int32_t i = 3; i >= 0; --i)
            if (rowSpan(i, &lo, &hi)) {
                *column = hi - lo <= 1 ? hi : hi - 1;
                *row = i + 1;
                return true;
            }
        return false;
    default:
        for (int32_t j = 0; j < 4; ++j)
            if (columnSpan(j, &lo, &hi)) {
                *row = hi - lo <= 1 ? hi : hi - 1;
                *column = j - 1;
                return true;
            }
        return false;
    }
}

// One step outward from the front of a rotation: up, right, down, left.
constexpr int32_t kOutwardX[4] = {0, 1, 0, -1};
// Indexed by rotation together with kOutwardX. Rows grow downward, so up is -1.
constexpr int32_t kOutwardY[4] = {-1, 0, 1, 0};

} // namespace

// Drawing and erasing work out the same tiles from the same arguments and differ only in the code
// written. To erase a footprint, pass the building, tile and rotation it was drawn with.
void CPlacementCursor::MarkFootprint(CGameObject* building, const STilePosition& at, int32_t rotation, int32_t result,
                                     int draw)
{
    if (building == nullptr)
        return;
    const STileRect r = WorldRect();
    const int32_t x = at.x, y = at.y, layer = at.layer;
    // Reduced first because the rotation is later added to a mark code and used as an index into
    // the outward steps. A rotation of 5 becomes 1.
    rotation &= 3;
    const uint32_t code = draw != 0 ? MarkCode::ForResult(result) : 0;
    const SFootprintBox box = ClipFootprint(Objects().FootprintWord(building, rotation), x, y, r);
    WriteFootprint(box, x, y, layer, code);

    const int32_t kind = Objects().BuildingKind(building);
    if (kind == 15)
        if (CGameObject* part = Objects().GetOrCreatePart(building)) {
            int32_t hx = 0, hy = 0, hr = 0;
            // The part stands on its own tile with its own rotation, so its footprint word is
            // fetched with hr and clipped separately.
            Objects().GetHookPosition(building, x, y, rotation, &hx, &hy, &hr);
            WriteFootprint(ClipFootprint(Objects().FootprintWord(part, hr), hx, hy, r), hx, hy, layer, code);
        }

    int32_t points[4];
    Objects().GetMeshPointPair(building, x, y, rotation, points);
    // The array holds two x, y pairs, and an x of -1 means that the point does not exist. These
    // marks are written after the footprint, so on a shared tile the mesh point comes last.
    for (int p = 0; p < 2; ++p)
        if (points[2 * p] != -1 && r.Contains(points[2 * p], points[2 * p + 1]))
            WriteTileMark(points[2 * p], points[2 * p + 1], layer, draw != 0 ? MarkCode::MeshPoint : 0);

    // The four rotations use four consecutive codes starting at MarkCode::Front.
    const uint32_t front = draw != 0 ? MarkCode::Front + uint32_t(rotation) : 0;
    // This kind supplies its own list of front tiles, so the single tile from FrontCell is not
    // wanted and the method ends here.
    if (kind == 16) {
        std::vector<STilePosition> tiles;
        Objects().GetFrontTiles(building, at, rotation, tiles);
        for (const STilePosition& tile : tiles)
            WriteTileMark(tile.x, tile.y, layer, front);
        return;
    }
    int32_t column = 0, row = 0;
    if (!FrontCell(box, rotation, &column, &row))
        return;
    // Turns mask coordinates into world tiles. With x 100, dx 1 and column 2 the front is at 101.
    int32_t fx = x - box.dx + column, fy = y - box.dy + row;
    // The front must not cover a mesh point. If they meet, the front moves one tile outward, for
    // rotation 0 from (100, 49) to (100, 48), and the search stops after that one step.
    for (int p = 0; p < 2; ++p)
        if (points[2 * p] != -1 && points[2 * p] == fx && points[2 * p + 1] == fy) {
            fx += kOutwardX[rotation];
            fy += kOutwardY[rotation];
            break;
        }
    // The front lies outside the clipped footprint, so it needs its own test against the world.
    if (r.Contains(fx, fy))
        WriteTileMark(fx, fy, layer, front);
}

void CPlacementCursor::MarkTile(const STilePosition& at, int32_t result, int draw)
{
    WriteTileMark(at.x, at.y, at.layer, draw != 0 ? MarkCode::ForResult(result) : 0);
}

// Keeps the marked tile in the caller's variable. Erasing uses only that tile, so it works after
// the object has moved or when object is null.
void CPlacementCursor::MarkObjectTile(CGameObject* object, STilePosition* remembered, uint32_t code, int draw)
{
    if (draw != 0) {
        if (object == nullptr)
            return;
        const SMapPosition& p = object->GetPosition();
        // Object positions have 256 units to a tile: 0x1280 lies on tile 0x12. The layer comes
        // from the height, where 0x2000 is the start of layer 1.
        const STilePosition tile{uint16_t(p.x >> 8), uint16_t(p.y >> 8), uint16_t(p.z >> 13)};
        // The mark on the old tile must be removed before the tile is overwritten, as nothing else
        // here knows where it was.
        if (!(tile == *remembered)) {
            WriteTileMark(remembered->x, remembered->y, remembered->layer, 0);
            *remembered = tile;
        }
        if (Objects().IsAloft(object))
            return;
    }
    WriteTileMark(remembered->x, remembered->y, remembered->layer, draw != 0 ? code : 0);
}

// Here the third value of a cell says whether it is usable, 0 meaning not, and the layer is passed
// in. MarkCheckedLineCells reads the same field as the layer, so the two take different lists.
void CPlacementCursor::MarkLineCells(const CPositionArray& cells, int32_t layer, uint32_t validMark,
                                     uint32_t invalidMark, int draw)
{
    for (const SMapPosition& cell : cells) {
        uint32_t code = 0;
        if (draw != 0)
            code = cell.z == 0 || IsHidden(cell.x, cell.y, layer) ? invalidMark : validMark;
        WriteTileMark(cell.x, cell.y, layer, code);
    }
}

namespace {

// Whether a tile lies inside the world rectangle less the margin (and one tile more).
bool InsideMargin(const STileRect& r, int32_t margin, int32_t x, int32_t y)
{
    // With left 0, right 100 and margin 2, tiles 3 to 96 pass, which leaves three tiles out on
    // either side.
    return x >= r.left + margin + 1 && x < r.right - margin - 1 && y >= r.top + margin + 1 &&
           y < r.bottom - margin - 1;
}

} // namespace

void CPlacementCursor::MarkCheckedLineCells(const CPositionArray& cells, int32_t checkTerrain, uint8_t terrainFlags,
                                            uint32_t validMark, uint32_t invalidMark, int draw)
{
    const STileRect r = WorldRect();
    const int32_t margin = WorldMargin();
    for (const SMapPosition& cell : cells) {
        const int32_t layer = cell.z;
        uint32_t code = 0;
        if (draw != 0) {
            // The tests run from left to right, so the terrain rule is asked only for visible
            // tiles inside the margin, and only when checkTerrain is set.
            const bool valid = InsideMargin(r, margin, cell.x, cell.y) && !IsHidden(cell.x, cell.y, layer) &&
                               (checkTerrain == 0 || TileMeetsTerrainRule(cell.x, cell.y, layer, terrainFlags) != 0);
            code = valid ? validMark : invalidMark;
        }
        WriteTileMark(cell.x, cell.y, layer, code);
    }
}

// The corners may come in any order. Note that the invalid mark comes before the valid one in the
// parameters, the reverse of MarkCheckedLineCells.
void CPlacementCursor::MarkArea(const STilePosition& a, const STilePosition& b, int32_t layer, int32_t checkTerrain,
                                uint8_t terrainFlags, uint32_t invalidMark, uint32_t validMark, int draw)
{
    const STileRect r = WorldRect();
    const int32_t margin = WorldMargin();
    // Sorts the corners and clips them, with the right and bottom edges exclusive. Corners 30 and
    // 10 in a world from 0 to 25 give columns 10 to 24.
    const int32_t x0 = std::max<int32_t>(std::min(a.x, b.x), r.left);
    const int32_t x1 = std::min<int32_t>(std::max(a.x, b.x), r.right - 1);
    const int32_t y0 = std::max<int32_t>(std::min(a.y, b.y), r.top);
    const int32_t y1 = std::min<int32_t>(std::max(a.y, b.y), r.bottom - 1);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            uint32_t code = 0;
            if (draw != 0) {
                const bool valid = InsideMargin(r, margin, x, y) && !IsHidden(x, y, layer) &&
                                   (checkTerrain == 0 || TileMeetsTerrainRule(x, y, layer, terrainFlags) != 0);
                code = valid ? validMark : invalidMark;
            }
            WriteTileMark(x, y, layer, code);
        }
}

// Marks what is left of an area when work has reached q. Shapes 0 to 3 go row by row and 4 to 7
// column by column. The second block expects a to be the top left corner and b the bottom right.
void CPlacementCursor::MarkAreaRemainder(const STilePosition& a, const STilePosition& b, const STilePosition& q,
                                         int32_t shape, int32_t checkTerrain, uint8_t terrainFlags,
                                         uint32_t invalidMark, uint32_t validMark, int draw)
{
    if (shape < 0 || shape > 7)
        return;
    const int32_t ax = a.x, ay = a.y, bx = b.x, by = b.y, qx = q.x, qy = q.y;
    // The rest of the row or column in work, then the block not yet begun; corners inclusive.
    struct SCorners {
        int32_t x0, y0, x1, y1;
    };
    static constexpr SCorners kNone{0, 0, -1, -1};
    SCorners first = kNone, second = kNone;
    switch (shape) {
    case 0:
        // With a (10, 10), b (14, 12) and q (12, 11), the first block is (12, 11) to (14, 11) and
        // the second the whole row 12 from 10 to 14.
        first = {qx, qy, bx, qy}, second = {ax, qy + 1, bx, by};
        break;
    case 1:
        first = {qx, qy, bx, qy}, second = {ax, ay, bx, qy - 1};
        break;
    case 2:
        first = {qx, qy, ax, qy}, second = {ax, qy + 1, bx, by};
        break;
    case 3:
        first = {qx, qy, ax, qy}, second = {ax, ay, bx, qy - 1};
        break;
    case 4:
        // From here on the piece in work is a column. Shapes 4 and 5 run down it and 6 and 7 up
        // it; even shapes go on to the right, odd ones to the left.
        first = {qx, qy, qx, by}, second = {qx + 1, ay, bx, by};
        break;
    case 5:
        first = {qx, qy, qx, by}, second = {ax, ay, qx - 1, by};
        break;
    case 6:
        first = {qx, qy, qx, ay}, second = {qx + 1, ay, bx, by};
        break;
    default:
        first = {qx, qy, qx, ay}, second = {ax, ay, qx - 1, by};
        break;
    }
    // Clamped before the cast, since -1 would become 65535 as an unsigned 16-bit value. The layer
    // can stay 0 because MarkArea takes it as a separate argument.
    auto tile = [](int32_t x, int32_t y) {
        return STilePosition{uint16_t(std::clamp(x, 0, 255)), uint16_t(std::clamp(y, 0, 255)), 0};
    };
    // In shapes 2, 3, 6 and 7 this block runs backwards from q, which is fine because MarkArea
    // sorts its corners. The same sorting would turn a reversed, empty second block into a drawn
    // one, hence the test that follows.
    MarkArea(tile(first.x0, first.y0), tile(first.x1, first.y1), a.layer, checkTerrain, terrainFlags, invalidMark,
             validMark, draw);
    // The second block only where its ranges are not reversed (the first or last row in work).
    if (second.x0 <= second.x1 && second.y0 <= second.y1)
        MarkArea(tile(second.x0, second.y0), tile(second.x1, second.y1), a.layer, checkTerrain, terrainFlags,
                 invalidMark, validMark, draw);
}

void CPlacementCursor::MarkBridgeCells(const CPositionArray& cells, int32_t layer, int draw)
{
    for (const SMapPosition& cell : cells) {
        uint32_t code = 0;
        if (draw != 0) {
            // A hidden tile is shown as impossible whatever its cell says, so the plan does not
            // reveal what lies there.
            if (IsHidden(cell.x, cell.y, layer))
                code = MarkCode::BridgeImpossible;
            else if (cell.z == 1)
                code = MarkCode::BridgePiece;
            else if (cell.z == 2)
                code = MarkCode::BridgeCandidate;
            else
                code = MarkCode::BridgeImpossible;
        }
        WriteTileMark(cell.x, cell.y, layer, code);
    }
}

// Only a third value of 1 counts as digging. Unlike the bridge cells, hidden tiles are not treated
// separately.
void CPlacementCursor::MarkTunnelCells(const CPositionArray& cells, int32_t layer, int draw)
{
    for (const SMapPosition& cell : cells)
        WriteTileMark(cell.x, cell.y, layer,
                      draw == 0 ? 0 : cell.z == 1 ? MarkCode::TunnelDig : MarkCode::TunnelOther);
}

void CPlacementCursor::MarkBridgeCandidates(int draw)
{
    const STileRect w = WorldRect();
    // The view rectangle includes its last column and row while the world rectangle does not,
    // hence the -1 on the world side only.
    const int32_t x0 = std::max(m_viewRect.left, w.left), x1 = std::min(m_viewRect.right, w.right - 1);
    const int32_t y0 = std::max(m_viewRect.top, w.top), y1 = std::min(m_viewRect.bottom, w.bottom - 1);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            // Erasing clears every tile in the view without asking again which were candidates, so
            // m_viewRect must still be the one used for drawing.
            if (draw == 0) {
                WriteTileMark(x, y, 0, 0);
                continue;
            }
            const STilePosition tile{uint16_t(x), uint16_t(y), 0};
            if (!IsHidden(x, y, 0) && Objects().CheckNeighbourJoin(m_kind, tile, m_templateRef) != 0)
                WriteTileMark(x, y, 0, MarkCode::BridgeCandidate);
        }
    // The clearing above also removed marks of other overlays on layer 0, so these have to be
    // drawn again.
    if (draw == 0)
        RedrawOverlays();
}
