// Bridge jobs (kinds 5 wide and 6 narrow): planning the job from a line, the bank cells of both
// ends, finding where to stand for each piece and moving from the start bank's works through the
// pieces to the far bank's works; and the line and point methods the builder's script calls.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "units/builder/builder_unit.h"
#include "units/builder/line_planning.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

namespace {

// This is the class in a tile word, not a job kind, although a wide bridge job has the same
// number. Narrow and wide jobs both recognise finished bridge tiles by it.
constexpr int kBridgeKind = 5;
constexpr int kBankTicks = 100;
// Stands for an end without a bank. AddBankCells ignores codes above 3, so such an end gets no
// cells.
constexpr uint8_t kNoEnd = 255;

bool IsBridgeTile(int x, int y)
{
    // The plane test has to come first, because TileIndex is meant for tiles inside the planes and
    // planned points may lie outside.
    return IsPlaneTile(x, y) && (Planes().tileWord[TileIndex(x, y)] & TileWord::kClassMask) == kBridgeKind;
}
int GroundAt(int x, int y) { return IsPlaneTile(x, y) ? Planes().groundHeight[TileIndex(x, y)] : 0; }

// The code a narrow bridge takes at its start from the requested line, and at its far end.
uint8_t NarrowStartCode(int dx, int dy) { return std::abs(dy) < std::abs(dx) ? (dx > 0 ? 2 : 3) : (dy > 0 ? 0 : 1); }
// Codes name a step: 0 is +y, 1 is -y, 2 is +x, 3 is -x. Both ends point away from their own bank,
// toward the bridge. A line from (10, 10) to (20, 12) runs mainly along x, so it starts with 2 and
// ends with 3. When both offsets are equally long, the y axis wins.
uint8_t NarrowEndCode(int dx, int dy) { return std::abs(dy) < std::abs(dx) ? (dx >= 0 ? 3 : 2) : (dy >= 0 ? 1 : 0); }
// The code of a wide end from the orientation of its pair; `reversed` for the far end.
uint8_t PairCode(const SBuildPoint& a, const SBuildPoint& b, int x1, int y1, int x2, int y2, bool reversed)
{
    // The two tiles of a pair lie side by side across the bridge, so a pair that differs in y
    // belongs to a bridge running along x, and the other way round. The requested line only
    // decides the sign. A pair that differs in both coordinates gets no code.
    if (a.y != b.y && a.x == b.x)
        return reversed ? (x2 >= x1 ? 3 : 2) : (x1 >= x2 ? 3 : 2);
    if (a.y == b.y)
        return reversed ? (y2 >= y1 ? 1 : 0) : (y1 >= y2 ? 1 : 0);
    return kNoEnd;
}

void Step(int code, int* dx, int* dy)
{
    // The rows follow the end codes. Only the low two bits choose a row, so a code such as kNoEnd
    // must be turned away before this call if it is not to count as a direction.
    static constexpr int kSteps[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    *dx = kSteps[code & 3][0];
    *dy = kSteps[code & 3][1];
}

void Grow(STileRect* bounds, int x, int y)
{
    // Left past right marks the rectangle as empty, and the first point then replaces it whole.
    // Taking minimum and maximum with the empty values would drag the bounds toward the origin.
    if (bounds->left > bounds->right) {
        *bounds = STileRect{x, y, x, y};
        return;
    }
    bounds->left = std::min(bounds->left, x);
    bounds->top = std::min(bounds->top, y);
    bounds->right = std::max(bounds->right, x);
    bounds->bottom = std::max(bounds->bottom, y);
}
// An empty bounding rectangle (left past right).
constexpr STileRect kNoBounds{1, 0, 0, 0};

void SetWorkRect(int32_t* rect, const STileRect& bounds)
{
    // Adds a margin around the inclusive corner bounds, one more on the high sides: corners from
    // 10 to 12 become 7 to 16.
    rect[0] = bounds.left - 3;
    rect[1] = bounds.top - 3;
    rect[2] = bounds.right + 4;
    rect[3] = bounds.bottom + 4;
}

} // namespace

void CBuilderUnit::SetBridgeWorkPoint(int x, int y)
{
    m_workX = uint8_t(x);
    m_workY = uint8_t(y);
    m_workLayer = 0;
}

// Lists the terrain work for one end. Corners on the land-side edge are to be brought to deck
// height, and the corners one step toward the bridge are cut down where they reach higher than 32
// below the deck. `x`, `y` is the end's tile with the lowest coordinates, `width` its size in
// tiles, and `corners` needs width + 1 flags. Cells are appended, so the caller clears m_cells
// first, and m_deckHeight must already be set.
void CBuilderUnit::AddBankCells(int x, int y, int width, int code, const bool* corners, STileRect* bounds)
{
    if (code > 3)
        return;
    int dx = 0, dy = 0;
    Step(code, &dx, &dy);
    // The land-side edge of the end: the corner line behind the end's tiles.
    const bool alongX = dx != 0;
    // A tile's own coordinate is its low corner line, so the side away from the step depends on
    // the sign: for tile 10 a +x step has its land edge at 10, a -x step at 11.
    const int edge = alongX ? (dx > 0 ? x : x + 1) : (dy > 0 ? y : y + 1);
    const int count = width + 1;
    for (int i = 0; i < count; ++i) {
        if (!corners[i])
            continue;
        const int cx = alongX ? edge : x + i, cy = alongX ? y + i : edge;
        // Corners are stored in bytes, so 256 would wrap to 0 and change the opposite side of the
        // map.
        if (cx < 0 || cy < 0 || cx > 255 || cy > 255)
            continue;
        // The fifth value is a signed height change. With the deck at 200, ground of 150 gives
        // +50; a corner in the next row at 190 lies above 168 and gives -22.
        m_cells.Add(SCellWork{uint8_t(cx), uint8_t(cy), 1, 0, m_deckHeight - GroundAt(cx, cy), 0, 0});
        Grow(bounds, cx, cy);
        const int bx = cx + dx, by = cy + dy;
        if (bx < 0 || by < 0 || bx > 255 || by > 255)
            continue;
        // This row is left out of the bounds; it is one step away, which the margin of three in
        // SetWorkRect covers.
        const int ground = GroundAt(bx, by);
        if (ground > m_deckHeight - 32)
            m_cells.Add(SCellWork{uint8_t(bx), uint8_t(by), 2, 0, m_deckHeight - 32 - ground, 0, 0});
    }
}

// Clears the job and plans a bridge with the given planner into the job's points, keeping the
// points up to the first the planner flagged 0; false when the builder has no bridge piece or
// the plan is refused (no points are left behind then).
bool CBuilderUnit::StartBridgePlan(BridgePlanner planner, int x1, int y1, int z1, int x2, int y2, int z2)
{
    // Cleared before anything can fail, so a refused plan does not leave the progress of an
    // earlier job behind.
    m_bankWorks = m_endWorks = 0;
    m_pointIndex = 0;
    m_workCells = 0;
    m_endPending = 0;
    // A code of -1 means that there is no such point; StartEndWorks tests for it before it uses
    // m_lastPoint.
    m_lastPoint.code = m_prevPoint.code = -1;
    const int32_t bridgeTemplate = Value(BuilderValue::BridgePiece);
    if (bridgeTemplate == -1)
        return false;
    m_points.SetSize(0, -1, 1);
    int level = 0, deck = 0;
    if (!planner(x1, y1, z1, x2, y2, z2, bridgeTemplate, m_points, &level, &deck)) {
        // A refused plan leaves no points behind (its tiles all flagged 0).
        m_points.SetSize(0, -1, 1);
        return false;
    }
    // Has to be stored before any call of AddBankCells, which measures its height changes against
    // m_deckHeight.
    m_bridgeLevel = level;
    m_deckHeight = deck;
    for (int32_t i = 0; i < m_points.GetCount(); ++i)
        if (m_points[i].flag == 0) {
            m_points.SetSize(i, -1, 1);
            break;
        }
    return true;
}

// Plans the pieces, collects the bank cells of both ends in m_cells and then chooses how to begin.
// A line that starts on an existing bridge goes straight to the first open piece; any other line
// begins with the works at the start bank. A return of 1 means that the work point and heading are
// set.
int CBuilderUnit::PlanNarrowBridgeJob(int x1, int y1, int z1, int x2, int y2, int z2)
{
    if (!StartBridgePlan(&PlanNarrowBridge, x1, y1, z1, x2, y2, z2))
        return 0;
    if (m_points.GetCount() == 0)
        return 0;
    const int dx = x2 - x1, dy = y2 - y1;
    m_startCode = NarrowStartCode(dx, dy);
    int32_t landing = -1;
    // The first point after the start with flag 2 is the landing. Without one the far end has no
    // bank, so it gets neither a code nor cells.
    for (int32_t i = 1; i < m_points.GetCount() && landing < 0; ++i)
        if (m_points[i].flag == 2)
            landing = i;
    m_endCode = landing >= 0 ? NarrowEndCode(dx, dy) : kNoEnd;

    m_cells.SetSize(0, -1, 1);
    const SBuildPoint first = m_points[0];
    const bool continues = IsBridgeTile(first.x, first.y);
    static constexpr bool kBoth[2] = {true, true};
    if (!continues) {
        STileRect bounds = kNoBounds;
        AddBankCells(first.x, first.y, 1, m_startCode, kBoth, &bounds);
        SetWorkRect(m_workRect, bounds);
        // Counts only the start bank's cells. The far bank's cells are appended behind them and
        // stay outside this count until StartEndWorks raises it.
        m_workCells = m_cells.GetCount();
    }
    if (landing >= 0) {
        STileRect bounds = kNoBounds;
        AddBankCells(m_points[landing].x, m_points[landing].y, 1, m_endCode, kBoth, &bounds);
    }

    if (continues) {
        m_pointIndex = 1;
        if (!SkipBuiltPoints())
            return 0;
        const SBuildPoint& p = m_points[m_pointIndex];
        // The piece's own tile is the fallback: from index 1 on, a narrow job's search leaves wx
        // and wy alone when it finds no place.
        int wx = p.x, wy = p.y;
        FindBridgeWorkPoint(m_pointIndex, &wx, &wy);
        SetBridgeWorkPoint(wx, wy);
        // The mask leaves eight headings, 32 apart out of 256, so a difference of 100 becomes 96.
        // Pieces use the first heading offset, the start bank the second and the far bank the
        // third.
        m_heading = uint8_t((FacingFromWork(p.x, p.y) - Value(BuilderValue::HeadingOffset0)) & 0xE0);
        return 1;
    }
    int sx = 0, sy = 0;
    Step(m_startCode, &sx, &sy);
    // One step back from the first tile, on the land side: for a first tile (10, 5) with code 2
    // this is (9, 5).
    const int bx = first.x - sx, by = first.y - sy;
    int wx = 0, wy = 0;
    if (!FindWorkTileNear(bx, by, 0, &wx, &wy))
        return 0;
    SetBridgeWorkPoint(wx, wy);
    m_heading = uint8_t((FacingFromWork(bx, by) - Value(BuilderValue::HeadingOffset0 + 1)) & 0xE0);
    m_workTicks = kBankTicks;
    m_bankWorks = 1;
    return 1;
}

// Works like the narrow job, but points count in pairs: 0 and 1 are the first row of the bridge,
// and either tile of that row may already be built. The start bank is skipped only if both are;
// with one built tile, works are planned for the other side alone.
int CBuilderUnit::PlanWideBridgeJob(int x1, int y1, int z1, int x2, int y2, int z2)
{
    if (!StartBridgePlan(&PlanWideBridge, x1, y1, z1, x2, y2, z2))
        return 0;
    if (m_points.GetCount() < 2) {
        m_points.SetSize(0, -1, 1);
        return 0;
    }
    const SBuildPoint a = m_points[0], b = m_points[1];
    m_startCode = PairCode(a, b, x1, y1, x2, y2, false);
    int32_t landing = -1;
    // The bound i + 1 keeps the landing's partner inside the list, as a plan that was cut short
    // can end on half a pair.
    for (int32_t i = 2; i + 1 < m_points.GetCount() && landing < 0; ++i)
        if (m_points[i].flag == 2)
            landing = i;
    m_endCode = landing >= 0 ? PairCode(m_points[landing], m_points[landing + 1], x1, y1, x2, y2, true) : kNoEnd;

    m_cells.SetSize(0, -1, 1);
    const bool aBridge = IsBridgeTile(a.x, a.y), bBridge = IsBridgeTile(b.x, b.y);
    if (!(aBridge && bBridge)) {
        // The three corners of the pair's land-side edge: the middle one is shared; an outer one
        // belongs to the tile on its side.
        const bool alongX = a.y != b.y;
        const SBuildPoint& lowTile = alongX ? (a.y < b.y ? a : b) : (a.x < b.x ? a : b);
        // `lowTile` refers to a or b itself, so comparing addresses tells which one it is. Made
        // into a copy, it would match neither.
        const bool lowBridge = (&lowTile == &a) ? aBridge : bBridge;
        const bool highBridge = (&lowTile == &a) ? bBridge : aBridge;
        // If only the low tile is a bridge already, the flags are false, true, true: the shared
        // middle corner still needs work for the other tile.
        const bool corners[3] = {!lowBridge, !lowBridge || !highBridge, !highBridge};
        STileRect bounds = kNoBounds;
        AddBankCells(lowTile.x, lowTile.y, 2, m_startCode, corners, &bounds);
        SetWorkRect(m_workRect, bounds);
        m_workCells = m_cells.GetCount();
    }
    if (landing >= 0 && m_points[landing].flag == 2 && m_points[landing + 1].flag == 2 && m_endCode != kNoEnd) {
        const SBuildPoint& p = m_points[landing];
        const SBuildPoint& q = m_points[landing + 1];
        static constexpr bool kAll[3] = {true, true, true};
        STileRect bounds = kNoBounds;
        // The minimum of both tiles is passed because AddBankCells counts its corners upward from
        // the low one, whichever order the planner gave the pair.
        AddBankCells(std::min(p.x, q.x), std::min(p.y, q.y), 2, m_endCode, kAll, &bounds);
    }

    if (aBridge && bBridge) {
        m_pointIndex = 2;
        if (!SkipBuiltPoints())
            return 0;
        const SBuildPoint& p = m_points[m_pointIndex];
        int wx = p.x, wy = p.y;
        FindBridgeWorkPoint(m_pointIndex, &wx, &wy);
        SetBridgeWorkPoint(wx, wy);
        m_heading = uint8_t((FacingFromWork(p.x, p.y) - Value(BuilderValue::HeadingOffset0)) & 0xE0);
        return 1;
    }
    int sx = 0, sy = 0;
    Step(m_startCode, &sx, &sy);
    const int b1x = a.x - sx, b1y = a.y - sy, b2x = b.x - sx, b2y = b.y - sy;
    int wx = 0, wy = 0, tx = b1x, ty = b1y;
    bool found = false;
    // Looks for a standing place behind a tile that still needs its bank. Behind a built tile
    // there is nothing to do, so the search moves to its partner. tx and ty keep the tile that was
    // chosen, since the heading has to face that one.
    if (aBridge) {
        found = FindWorkTileNear(b2x, b2y, 0, &wx, &wy) != 0;
        tx = b2x;
        ty = b2y;
    } else {
        found = FindWorkTileNear(b1x, b1y, 0, &wx, &wy) != 0;
        if (!found && !bBridge) {
            found = FindWorkTileNear(b2x, b2y, 0, &wx, &wy) != 0;
            tx = b2x;
            ty = b2y;
        }
    }
    if (!found)
        return 0;
    SetBridgeWorkPoint(wx, wy);
    m_heading = uint8_t((FacingFromWork(tx, ty) - Value(BuilderValue::HeadingOffset0 + 1)) & 0xE0);
    m_workTicks = kBankTicks;
    m_bankWorks = 1;
    return 1;
}

// Moves m_pointIndex to the next piece that can be laid: inside the planes, not yet a bridge, and
// with no occupant on layer 0 unless it is the builder's own tile. Points passed over are not
// returned to. When none is left the list is emptied and the result is 0, so callers must not
// index m_points after that.
int CBuilderUnit::SkipBuiltPoints()
{
    while (m_pointIndex >= 0 && m_pointIndex < m_points.GetCount()) {
        const SBuildPoint& p = m_points[m_pointIndex];
        if (IsPlaneTile(p.x, p.y)) {
            const uint32_t word = Planes().tileWord[TileIndex(p.x, p.y)];
            const bool own = p.x == GetTileX() && p.y == GetTileY();
            if ((word & TileWord::kClassMask) != kBridgeKind && (TileWord::Occupant(word, 0) == 0 || own))
                return 1;
        }
        ++m_pointIndex;
    }
    m_points.SetSize(0, -1, 1);
    return 0;
}

// Picks the tile to stand on while piece `index` is laid: a finished, free bridge tile that shares
// an edge with it. The first piece has no such neighbour and is worked from near its own tile.
int CBuilderUnit::FindBridgeWorkPoint(int index, int* outX, int* outY)
{
    if (index < 0 || index >= m_points.GetCount())
        return 0;
    const SBuildPoint p = m_points[index];
    if (index == 0)
        return FindWorkTileNear(p.x, p.y, 0, outX, outY);
    // Three points back reach the whole previous pair of a wide bridge from either tile of the
    // current one. For a piece at (12, 5), the tile (11, 5) qualifies, while (11, 6) is two steps
    // away and does not.
    for (int back = index - 1; back >= 0 && back >= index - 3; --back) {
        const SBuildPoint q = m_points[back];
        if (std::abs(q.x - p.x) + std::abs(q.y - p.y) != 1 || !IsBridgeTile(q.x, q.y))
            continue;
        const bool own = q.x == GetTileX() && q.y == GetTileY();
        if (TileWord::Occupant(Planes().tileWord[TileIndex(q.x, q.y)], 0) != 0 && !own)
            continue;
        *outX = q.x;
        *outY = q.y;
        return 1;
    }
    // The second tile of a wide bridge's first row also borders the land, so it may be worked from
    // there if its partner is not usable.
    if (index == 1 && m_jobKind == BuildJob::WideBridge)
        return FindWorkTileNear(p.x, p.y, 0, outX, outY);
    return 0;
}

// Called when a stage is over. While pieces remain it only clears the works flags and returns 1;
// once they run out it starts the far bank, provided that m_endPending is set and there are cells.
// A result of 0 means that nothing is left to do.
int CBuilderUnit::StartEndWorks()
{
    m_bankWorks = m_endWorks = 0;
    if (SkipBuiltPoints())
        return 1;
    if (m_endPending == 0 || m_cells.GetCount() == 0)
        return 0;
    // Cleared at once so that the far bank is begun a single time and the next call can end the
    // job.
    m_endPending = 0;
    int wx = GetTileX(), wy = GetTileY();
    if (m_jobKind == BuildJob::NarrowBridge && m_lastPoint.code != -1) {
        const int lx = m_lastPoint.x, ly = m_lastPoint.y;
        // A narrow bridge is one tile wide, so the builder may work from the last piece if that
        // lies right beside it and is really built. Otherwise it stays where it is.
        if (std::abs(lx - GetTileX()) + std::abs(ly - GetTileY()) == 1 && IsBridgeTile(lx, ly)) {
            wx = lx;
            wy = ly;
        }
    }
    SetBridgeWorkPoint(wx, wy);
    // Indexed by m_endCode; opposite codes get headings half a turn, or 128, apart.
    static constexpr int kEndHeadings[4] = {0, 128, 192, 64};
    const int heading = m_endCode <= 3 ? kEndHeadings[m_endCode] : 0;
    m_heading = uint8_t((heading - Value(BuilderValue::HeadingOffset0 + 2)) & 0xE0);
    m_endWorks = 1;
    // From here on the works cover the whole cell array, not just the leading part counted for the
    // start bank.
    m_workCells = m_cells.GetCount();
    m_workTicks = kBankTicks;
    STileRect bounds = kNoBounds;
    for (const SCellWork& cell : m_cells)
        Grow(&bounds, cell.x, cell.y);
    SetWorkRect(m_workRect, bounds);
    return 1;
}

// --- the line and point methods of the script -------------------------------------------------------

int CBuilderUnit::AddBuildLine(int x1, int y1, int z1, int x2, int y2, int z2)
{
    const STileRect* world = MapRect();
    // Both ends must lie inside the map and on layer 0; a line that fails this leaves the job as
    // it was.
    if (world == nullptr || !world->Contains(x1, y1) || !world->Contains(x2, y2) || z1 != 0 || z2 != 0)
        return 0;
    switch (m_jobKind) {
    case BuildJob::Wall:
    case BuildJob::Trench:
    case BuildJob::FlatTerrain:
    case BuildJob::Road: {
        const STileRect* rect = MapRect();
        if (rect == nullptr)
            return 0;
        const SJobTileOwner owner{GetTileX(), GetTileY(), *rect};
        // A further line is traced into its own array and appended with its flag 0 points. Only
        // the first line has its head trimmed, because point 0 is the current one for these jobs.
        if (m_points.GetCount() > 0) {
            CBuildPointArray traced;
            TraceJobLine(m_jobKind, traced, x1, y1, x2, y2, GetLayer(), owner, 1);
            for (const SBuildPoint& point : traced)
                m_points.Add(point);
            return 1;
        }
        TraceJobLine(m_jobKind, m_points, x1, y1, x2, y2, GetLayer(), owner, 1);
        int32_t lead = 0;
        // Flags 0, 0, 1, 0, 2 give a lead of 2 and leave 1, 0, 2: gaps inside the line are kept,
        // and a line of nothing but zeros is refused.
        while (lead < m_points.GetCount() && m_points[lead].flag == 0)
            ++lead;
        if (lead == m_points.GetCount()) {
            m_points.SetSize(0, -1, 1);
            return 0;
        }
        for (int32_t i = 0; i < lead; ++i)
            m_points.RemoveAt(0);
        return 1;
    }
    case BuildJob::WideBridge:
    case BuildJob::NarrowBridge:
        // A bridge job holds one line at a time; a second one is refused while points or bank
        // works remain.
        if (m_points.GetCount() != 0 || m_bankWorks != 0 || m_endWorks != 0)
            return 0;
        return m_jobKind == BuildJob::WideBridge ? PlanWideBridgeJob(x1, y1, z1, x2, y2, z2)
                                                 : PlanNarrowBridgeJob(x1, y1, z1, x2, y2, z2);
    default:
        return 0;
    }
}

int CBuilderUnit::GetBuildPointX()
{
    // Line jobs read their current point at the front of the list, while bridge jobs keep the list
    // and move m_pointIndex. During bank works the answer is the place to stand, since no piece is
    // being laid. With no point left the builder's own tile is given, so the result is always
    // usable as a coordinate.
    switch (m_jobKind) {
    case BuildJob::Wall:
    case BuildJob::Trench:
    case BuildJob::FlatTerrain:
    case BuildJob::Road:
        return m_points.GetCount() > 0 ? m_points[0].x : GetTileX();
    case BuildJob::WideBridge:
    case BuildJob::NarrowBridge:
        if (m_bankWorks != 0 || m_endWorks != 0)
            return m_workX;
        return m_pointIndex >= 0 && m_pointIndex < m_points.GetCount() ? m_points[m_pointIndex].x : GetTileX();
    default:
        return GetTileX();
    }
}

int CBuilderUnit::GetBuildPointY()
{
    switch (m_jobKind) {
    case BuildJob::Wall:
    case BuildJob::Trench:
    case BuildJob::FlatTerrain:
    case BuildJob::Road:
        return m_points.GetCount() > 0 ? m_points[0].y : GetTileY();
    case BuildJob::WideBridge:
    case BuildJob::NarrowBridge:
        if (m_bankWorks != 0 || m_endWorks != 0)
            return m_workY;
        return m_pointIndex >= 0 && m_pointIndex < m_points.GetCount() ? m_points[m_pointIndex].y : GetTileY();
    default:
        return GetTileY();
    }
}

int CBuilderUnit::GetBuildPointZ()
{
    switch (m_jobKind) {
    case BuildJob::Wall:
    case BuildJob::Trench:
    case BuildJob::FlatTerrain:
    case BuildJob::Road:
        return m_points.GetCount() > 0 ? 0 : GetLayer();
    case BuildJob::WideBridge:
    case BuildJob::NarrowBridge:
        return HasBuildPoints() ? 0 : GetLayer();
    default:
        return GetLayer();
    }
}

int CBuilderUnit::IsLastBuildPoint() const
{
    switch (m_jobKind) {
    case BuildJob::Wall:
    case BuildJob::Trench:
    case BuildJob::FlatTerrain:
    case BuildJob::Road:
        return m_points.GetCount() == 1 ? 1 : 0;
    case BuildJob::WideBridge:
    case BuildJob::NarrowBridge:
        // Far bank works count as the last point although no pieces are left by then, whereas
        // start bank works do not count even for a bridge of one piece.
        return m_endWorks != 0 ||
                       (m_bankWorks == 0 && m_points.GetCount() > 0 && m_pointIndex == m_points.GetCount() - 1)
                   ? 1
                   : 0;
    default:
        return 0;
    }
}

int CBuilderUnit::IsSiteReady() const
{
    // Only a building job with a site can be unready; other jobs have no object to wait for.
    if (m_jobKind == BuildJob::Building && m_site != nullptr)
        return m_site->HasFlags(ObjectFlag::Placed) ? 1 : 0;
    return 1;
}

int CBuilderUnit::GetCurrentPoint(SBuildPoint* out) const
{
    // Stays -1 for job kinds without points, which the range test below turns into 0 with `out`
    // left untouched.
    int32_t index = -1;
    if (m_jobKind == BuildJob::Wall || m_jobKind == BuildJob::Trench || m_jobKind == BuildJob::FlatTerrain ||
        m_jobKind == BuildJob::Road)
        index = 0;
    else if (m_jobKind == BuildJob::WideBridge || m_jobKind == BuildJob::NarrowBridge)
        index = m_pointIndex;
    if (index < 0 || index >= m_points.GetCount())
        return 0;
    *out = m_points[index];
    return 1;
}

int CBuilderUnit::CopyRemainingPoints(CBuildPointArray& out) const
{
    // Emptied first, so the caller gets an empty list and not stale points when the result is 0.
    // For bridges the copy starts at m_pointIndex: index 4 of 10 points yields 6.
    out.SetSize(0, -1, 1);
    int32_t index = -1;
    if (m_jobKind == BuildJob::Wall || m_jobKind == BuildJob::Trench || m_jobKind == BuildJob::FlatTerrain ||
        m_jobKind == BuildJob::Road)
        index = 0;
    else if (m_jobKind == BuildJob::WideBridge || m_jobKind == BuildJob::NarrowBridge)
        index = m_pointIndex;
    if (index < 0 || index >= m_points.GetCount())
        return 0;
    for (int32_t i = index; i < m_points.GetCount(); ++i)
        out.Add(m_points[i]);
    return 1;
}
