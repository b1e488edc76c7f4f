// The mine plans of the minelayer: an area walked row by row (or column by column) from the
// corner nearest the unit in one of three patterns, or a list of tiles; and the test of a tile
// that a mine may be laid on.
#include <algorithm>
#include <cstdlib>

#include "objects/active/active_services.h"
#include "objects/sight/object_search.h"
#include "objects/system/random_streams.h"
#include "units/minelayer/minelayer.h"
#include "weapons/mine.h"
#include "world/tiles/tile_planes.h"

namespace {

// One walk direction: the step along a row (or column), the change to the next row (or
// column), whether the walk goes by columns, and the direction of the next row.
struct SWalkDirection {
    int along;    // +1 or -1
    int across;   // +1 or -1
    bool columns; // along y, across x
    uint8_t next;
};

// Indexed by the plan direction: 0 to 3 go by rows, 4 to 7 by columns. The next entry flips just
// the sign of along, so direction 0 is followed by 2 and then 0 again, and the area is walked to
// and fro.
constexpr SWalkDirection kWalk[8] = {
    {+1, +1, false, 2}, {+1, -1, false, 3}, {-1, +1, false, 0}, {-1, -1, false, 1},
    {+1, +1, true, 6},  {+1, -1, true, 7},  {-1, +1, true, 4},  {-1, -1, true, 5},
};

// A walk that passes over this many acceptable tiles takes the next one.
constexpr int kMostPassedOver = 3;

} // namespace

void CMineLayer::FreeTileList() { m_planTiles.RemoveAll(); }

void CMineLayer::ClearMinePlan()
{
    // The corners and the cursor keep their old values; with the mode at None CurrentPlanTile does
    // not read them, and the next PlanMinefield overwrites them.
    FreeTileList();
    m_planMode = MinePlan::None;
}

bool CMineLayer::IsMineTile(int tileX, int tileY, int layer)
{
    // Must come before the tile word is read, since the coordinates index that plane.
    if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= kWorldLayers)
        return false;
    const uint32_t word = Planes().tileWord[TileIndex(tileX, tileY)];
    const int ground = TerrainKindOfLayer(word, layer);
    bool fits = false;
    // A movement class not listed here leaves fits false, so such a unit finds no tile to mine.
    switch (GetMovementClass()) {
    case 0:
        fits = ground <= 7;
        break;
    case 2:
        fits = ground >= 8 && ground <= 10;
        break;
    case 1:
    case 3:
    case 4:
    case 5:
        fits = ground <= 10;
        break;
    default:
        break;
    }
    if (!fits)
        return false;
    // The search hands over a reference, which has to be released although just the mine's
    // presence matters. The mask limits this refusal to mines of friendly players.
    if (CMine* friendly = FindMineOnTileOf(tileX, tileY, layer, FriendlyMask())) {
        friendly->Release();
        return false;
    }
    // The unit itself occupies the tile it stands on, so the occupant test is waived there.
    const bool own = tileX == GetTileX() && tileY == GetTileY() && layer == GetLayer();
    return own || TileWord::Occupant(word, layer) == 0;
}

// Moves the cursor one step and returns false, with the cursor unmoved, when the last row is used
// up. The references let the same code walk rows and columns. The layer never changes, so an area
// walk stays on the layer of its first corner.
bool CMineLayer::StepArea(int stepSize)
{
    const SWalkDirection& d = kWalk[m_planDirection & 7];
    int16_t& along = d.columns ? m_planCursor.y : m_planCursor.x;
    int16_t& across = d.columns ? m_planCursor.x : m_planCursor.y;
    const int alongMin = d.columns ? m_planMin.y : m_planMin.x;
    const int alongMax = d.columns ? m_planMax.y : m_planMax.x;
    const int acrossMin = d.columns ? m_planMin.x : m_planMin.y;
    const int acrossMax = d.columns ? m_planMax.x : m_planMax.y;
    const int next = along + d.along * stepSize;
    if (next >= alongMin && next <= alongMax) {
        along = int16_t(next);
        return true;
    }
    const bool canTurn = d.across > 0 ? across < acrossMax : across > acrossMin;
    if (!canTurn)
        return false;
    across = int16_t(across + d.across);
    // With x from 0 to 4 and a step of 2, the first row visits 0, 2, 4, the next starts at 3 and
    // visits 3, 1, and the third starts at 0 again. With a step of 1 the cursor keeps its place
    // along the row and just moves across.
    if (stepSize > 1) {
        // The next row starts at the edge where this one ended, one tile in when the row ended
        // exactly on the edge, so that neighbouring rows are offset by one tile.
        if (d.along > 0)
            along = int16_t(along == alongMax ? alongMax - 1 : alongMax);
        else
            along = int16_t(along == alongMin ? alongMin + 1 : alongMin);
        // Needed for an area one tile wide: with both limits at 5 the offset gives 4 or 6, which
        // is brought back to 5.
        along = int16_t(std::clamp<int>(along, alongMin, alongMax));
    }
    m_planDirection = d.next;
    return true;
}

bool CMineLayer::WalkArea(int pattern)
{
    const int stepSize = pattern == MinePlan::CheckeredArea ? 2 : 1;
    int passedOver = 0;
    // Steps before it tests, so the tile the cursor is on is not offered again; PlanMinefield has
    // to test the starting corner itself.
    while (StepArea(stepSize)) {
        if (!IsMineTile(m_planCursor.x, m_planCursor.y, m_planCursor.layer))
            continue;
        if (pattern != MinePlan::RandomArea)
            return true;
        // The draw comes first, so one random number is used for each acceptable tile even when
        // the limit forces the choice. A random walk can still reach the end of the area after
        // passing tiles over, and then finds nothing.
        if (NextRandom() % 3 == 0 || passedOver >= kMostPassedOver)
            return true;
        ++passedOver;
    }
    return false;
}

bool CMineLayer::PlanMinefield(int x1, int y1, int layer1, int x2, int y2, int layer2, int pattern)
{
    if (pattern < MinePlan::FullArea || pattern > MinePlan::TileList)
        return false;
    // The two corners may come in either order. The mode is left for the caller to set after
    // success.
    const int minX = std::min(uint16_t(x1), uint16_t(x2)), maxX = std::max(uint16_t(x1), uint16_t(x2));
    const int minY = std::min(uint16_t(y1), uint16_t(y2)), maxY = std::max(uint16_t(y1), uint16_t(y2));
    m_planMin = {int16_t(minX), int16_t(minY), int16_t(layer1)};
    m_planMax = {int16_t(maxX), int16_t(maxY), int16_t(layer2)};
    const int ownX = GetTileX(), ownY = GetTileY();
    // Both comparisons are strict, so a unit equally far from both edges starts at the larger x
    // and the smaller y.
    const bool startMinX = std::abs(ownX - minX) < std::abs(ownX - maxX);
    const bool startMaxY = std::abs(ownY - maxY) < std::abs(ownY - minY);
    const bool tall = maxX - minX < maxY - minY;
    static constexpr uint8_t kFirst[2][2][2] = {
        // [start at larger x][start at larger y][tall]
        {{0, 4}, {1, 6}},
        {{2, 5}, {3, 7}},
    };
    // Walks along the longer side, and a square goes by rows. For x 10 to 20, y 5 to 8 and a unit
    // at (12, 9) the start is (10, 8) and the direction 1: x rises along a row and y falls from
    // row to row.
    m_planDirection = kFirst[startMinX ? 0 : 1][startMaxY ? 1 : 0][tall ? 1 : 0];
    m_planCursor = {int16_t(startMinX ? minX : maxX), int16_t(startMaxY ? maxY : minY), int16_t(layer1)};
    if (IsMineTile(m_planCursor.x, m_planCursor.y, m_planCursor.layer))
        return true;
    if (pattern == MinePlan::TileList)
        return NextListTile();
    return WalkArea(pattern);
}

// The head of the list is the current tile, so it is removed before the search. Unfit tiles are
// removed on the way, and a false result leaves the list empty.
bool CMineLayer::NextListTile()
{
    for (;;) {
        if (m_planTiles.GetCount() > 0)
            m_planTiles.RemoveAt(0);
        if (m_planTiles.GetCount() == 0) {
            FreeTileList();
            return false;
        }
        const SPlanTile& first = m_planTiles[0];
        if (IsMineTile(first.x, first.y, first.layer))
            return true;
    }
}

bool CMineLayer::FirstListTileOrNext()
{
    if (m_planTiles.GetCount() == 0)
        return false;
    const SPlanTile& first = m_planTiles[0];
    // The head has not been a goal yet, so it is tested before NextListTile may remove it.
    return IsMineTile(first.x, first.y, first.layer) || NextListTile();
}

bool CMineLayer::NextPlanTile()
{
    bool found = false;
    if (MinePlan::IsArea(m_planMode))
        found = WalkArea(m_planMode);
    else if (m_planMode == MinePlan::TileList)
        found = NextListTile();
    // Returning to None is what allows StartAreaPlan to accept a new area.
    if (!found)
        m_planMode = MinePlan::None;
    return found;
}

bool CMineLayer::AddMineLine(int x1, int y1, int layer1, int x2, int y2, int layer2)
{
    if (!IsInsideWorld(x1, y1, layer1) || !IsInsideWorld(x2, y2, layer2))
        return false;
    if (MinePlan::IsArea(m_planMode))
        return false;
    CDynArray<SMapPosition> line;
    // Traced with both heights at 0; the tiles all take layer1, while layer2 is just checked
    // against the world.
    TraceCellLine(SMapPosition{uint16_t(x1), uint16_t(y1), 0}, SMapPosition{uint16_t(x2), uint16_t(y2), 0},
                  kSingleLine, line);
    // Tiles left without a running plan must go, or the plan would begin with them instead of the
    // new line.
    if (m_planMode == MinePlan::None)
        FreeTileList();
    for (const SMapPosition& tile : line)
        m_planTiles.Add(SPlanTile{int16_t(tile.x), int16_t(tile.y), int16_t(layer1)});
    const bool empty = line.GetCount() == 0;
    // A running list plan just grows at its end; its current tile stays the head.
    if (m_planMode == MinePlan::TileList)
        return true;
    if (empty)
        return false;
    if (FirstListTileOrNext())
        m_planMode = MinePlan::TileList;
    return true;
}

bool CMineLayer::AddMineTile(int tileX, int tileY, int layer)
{
    if (!IsInsideWorld(tileX, tileY, layer) || MinePlan::IsArea(m_planMode))
        return false;
    m_planTiles.Add(SPlanTile{int16_t(tileX), int16_t(tileY), int16_t(layer)});
    if (m_planMode == MinePlan::TileList)
        return true;
    // Without a running plan the mode changes only once a tile fits. Otherwise NextListTile has
    // emptied the list and the mode remains None.
    if (!FirstListTileOrNext())
        return false;
    m_planMode = MinePlan::TileList;
    return true;
}

SPlanTile CMineLayer::CurrentPlanTile()
{
    if (MinePlan::IsArea(m_planMode))
        return m_planCursor;
    if (m_planMode == MinePlan::TileList && m_planTiles.GetCount() > 0)
        return m_planTiles[0];
    // Without a plan the answer is the unit's own tile, so the caller gets a position in any case.
    return SPlanTile{int16_t(GetTileX()), int16_t(GetTileY()), int16_t(GetLayer())};
}

bool CMineLayer::GetPlanTiles(CPlanTileArray* out) const
{
    // Cleared before the test, so a false result leaves an empty list and no old tiles.
    out->RemoveAll();
    if (m_planMode != MinePlan::TileList || m_planTiles.GetCount() == 0)
        return false;
    for (const SPlanTile& tile : m_planTiles)
        out->Add(tile);
    return true;
}

bool CMineLayer::GetFirstPlanTile(SPlanTile* out) const
{
    if (m_planMode != MinePlan::TileList || m_planTiles.GetCount() == 0)
        return false;
    *out = m_planTiles[0];
    return true;
}

bool CMineLayer::GetPlanCursor(SPlanTile* out, uint8_t* direction) const
{
    if (!MinePlan::IsArea(m_planMode))
        return false;
    *out = m_planCursor;
    *direction = m_planDirection;
    return true;
}

int CMineLayer::StartAreaPlan(int x1, int y1, int layer1, int x2, int y2, int layer2, int pattern)
{
    if (!IsInsideWorld(x1, y1, layer1) || !IsInsideWorld(x2, y2, layer2) || m_planMode != MinePlan::None)
        return 0;
    if (!PlanMinefield(x1, y1, layer1, x2, y2, layer2, pattern))
        return 0;
    // Set after success, so a refused pattern or an area without a fitting tile leaves the unit
    // without a plan.
    m_planMode = pattern;
    return 1;
}
