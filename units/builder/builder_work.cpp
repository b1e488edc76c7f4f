// The builder's work tick by tick: watching a placed building or piece until it is finished, and
// changing the ground itself for trenches, levelling, roads and bridge banks; the trench profile,
// the work-place tests and the searches for a tile to stand on.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "objects_passive/construction_site.h"
#include "objects_passive/passive.h"
#include "units/builder/builder_services.h"
#include "units/builder/builder_unit.h"
#include "world/terrain/slope_tests.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"

namespace {

// Layers other than 0 have no height plane in AltitudeAt, so it reports this one constant for
// them.
constexpr int kOffLayerAltitude = 2048;
// Occupant value that fixes a tile's corners: IsCornerHeld looks for it, and the tile searches
// below refuse it even as a second choice.
constexpr uint32_t kHeldField = 4;

int Sign(int value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

// Whether a placed piece or piece site is still being raised: a construction site is as long as
// it exists; a piece placed without one is finished at once.
bool IsInProgress(CGameObject* object)
{
    return object->HasFlags(ObjectFlag::Alive) && IsKind(object->GetClassId(), CConstructionSite::kClassId);
}

} // namespace

int CBuilderUnit::AltitudeAt(int tileX, int tileY, int layer) const
{
    // The layer test comes before the map test, so a layer other than 0 gives 2048 even for
    // coordinates outside the planes. On layer 0 such coordinates read as height 0.
    if (layer != 0)
        return kOffLayerAltitude;
    if (!IsPlaneTile(tileX, tileY))
        return 0;
    return Planes().groundHeight[TileIndex(tileX, tileY)];
}

// A height belongs to a corner shared by four tiles, so changing it tilts all four. For corner
// (10, 10) the tiles (9, 9), (10, 9), (9, 10) and (10, 10) are tested, and one held tile is
// enough. Tiles outside the planes are passed over.
bool CBuilderUnit::IsCornerHeld(int tileX, int tileY, int layer) const
{
    const SWorldPlanes& planes = Planes();
    for (int dy = -1; dy <= 0; ++dy)
        for (int dx = -1; dx <= 0; ++dx) {
            const int x = tileX + dx, y = tileY + dy;
            if (IsPlaneTile(x, y) && TileWord::Occupant(planes.tileWord[TileIndex(x, y)], layer) == kHeldField)
                return true;
        }
    return false;
}

bool CBuilderUnit::IsTileUsable(int tileX, int tileY, int layer) const
{
    if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= kWorldLayers)
        return false;
    const int kind = TerrainKindOfLayer(Planes().tileWord[TileIndex(tileX, tileY)], layer);
    // Kinds up to 7 can be stood on, except kind 6 on layer 0. Occupants are not considered here;
    // callers test those separately.
    return kind <= 7 && !(layer == 0 && kind == 6);
}

void CBuilderUnit::WriteAltitude(int tileX, int tileY, int layer, int value, bool /*bridgeRule*/)
{
    if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= kWorldLayers)
        return;
    SWorldPlanes& planes = Planes();
    const int index = TileIndex(tileX, tileY);
    // The plane stores 16-bit heights, so the value is clamped before the cast; without that, -1
    // would wrap to 65535.
    const uint16_t altitude = uint16_t(std::clamp(value, 0, 0xFFFF));
    planes.groundHeight[index] = altitude;
    UpdateMapAt(2, tileX, tileY, 0);
    const uint32_t word = planes.tileWord[index];
    // The top height follows the ground only where nothing occupies the tile and, on layer 0,
    // where the tile is not of the bridge class. Elsewhere it keeps its value.
    if (TileWord::Occupant(word, layer) == 0 && (layer != 0 || (word & TileWord::kClassMask) != TileWord::kClassBridge))
        planes.topHeight[layer][index] = altitude;
}

// --- the work tick ---------------------------------------------------------------------------------

int CBuilderUnit::WorkStep()
{
    // Returns 1 while the job still needs ticks and 0 once it is done or has nothing to work on.
    // Jobs with a site wait for that object, while ground jobs count m_workTicks down.
    switch (m_jobKind) {
    case BuildJob::Building: {
        if (m_site == nullptr)
            return 0;
        CBuilderBuildings& buildings = BuilderBuildings::Get();
        bool going = false;
        // A building is asked through the buildings service; anything else counts as going only
        // while it is a live construction site. An object that is no longer alive leaves going
        // false and so ends the job.
        if (m_site->HasFlags(ObjectFlag::Alive))
            going = buildings.IsBuilding(m_site) ? buildings.IsRaising(m_site) != 0 : IsInProgress(m_site);
        if (going)
            return 1;
        // The member is cleared before the reference is given up, so m_site never points at an
        // object this builder no longer holds.
        CGameObject* site = m_site;
        m_site = nullptr;
        site->Release();
        return 0;
    }
    case BuildJob::Wall:
    case BuildJob::WideBridge:
    case BuildJob::NarrowBridge: {
        // Bank and end works change the ground and have no site to watch, so they must branch off
        // before the null test below, which would report them as finished.
        if (m_jobKind != BuildJob::Wall && (m_bankWorks != 0 || m_endWorks != 0))
            return WorkStepBridgeWorks();
        if (m_site == nullptr)
            return 0;
        if (IsInProgress(m_site))
            return 1;
        CGameObject* site = m_site;
        m_site = nullptr;
        site->Release();
        return 0;
    }
    case BuildJob::Trench:
        return WorkStepTrench();
    case BuildJob::FlatTerrain:
        return WorkStepLevelling();
    case BuildJob::Road:
        // A road tile only takes time here and no height is written. With 3 ticks the calls return
        // 1, 1, 1 and then 0.
        if (m_workTicks > 0) {
            --m_workTicks;
            return 1;
        }
        // The step from 0 to -1 marks the work as completed. RefreshWorkTerrain reads the same
        // sign for the ground jobs.
        if (m_workTicks == 0)
            m_workTicks = -1;
        return 0;
    default:
        return 0;
    }
}

// Positive ticks move each cell by its step, tick 0 applies what rounding left over, and -1 means
// finished. The cells must already carry total, done and step as set by SetTrenchTargets.
int CBuilderUnit::WorkStepTrench()
{
    const int layer = GetLayer();
    if (m_workTicks > 0) {
        --m_workTicks;
        for (int32_t i = 0; i < m_cells.GetCount();) {
            SCellWork& cell = m_cells[i];
            const int a = AltitudeAt(cell.x, cell.y, layer);
            const int value = std::max(0, a + cell.step);
            // A held corner stays as it is, and so does one whose height would jump by 64 or more
            // in a single write.
            if (!IsCornerHeld(cell.x, cell.y, layer) && std::abs(value - a) < 64)
                WriteAltitude(cell.x, cell.y, layer, value, false);
            // Progress counts the planned movement even when nothing was written, so a held corner
            // leaves the list at the same pace as the others.
            cell.done += cell.step;
            // The index advances only when the cell stays, because a removal puts another cell in
            // its place. A cell with total 0 goes on the first tick.
            if (std::abs(cell.done) < std::abs(cell.total))
                ++i;
            else
                m_cells.RemoveAt(i);
        }
        return 1;
    }
    // A point is required because the changed area is measured from the first one.
    if (m_workTicks == 0 && m_points.GetCount() > 0) {
        m_workTicks = -1;
        for (int32_t i = 0; i < m_cells.GetCount(); ++i) {
            const SCellWork& cell = m_cells[i];
            const int a = AltitudeAt(cell.x, cell.y, layer);
            // Step is a truncated quotient, so some height may be left. A total of -160 over 50
            // ticks gives step -3, reaches -150, and the last -10 is applied here.
            const int value = std::max(0, a + cell.total - cell.done);
            if (!IsCornerHeld(cell.x, cell.y, layer) && std::abs(value - a) < 64)
                WriteAltitude(cell.x, cell.y, layer, value, false);
        }
        m_cells.SetSize(0, -1, 1);
        const int x0 = m_points[0].x, y0 = m_points[0].y;
        // Profile cells lie at most two tiles from the work tile, so this rectangle covers them
        // with a margin for the tiles that share their corners.
        TerrainChanged(x0 - 3, y0 - 3, x0 + 4, y0 + 4);
        FreeOwnTile();
    }
    return 0;
}

int CBuilderUnit::WorkStepLevelling()
{
    const STileRect* rect = MapRect();
    if (m_workTicks < 0)
        return 0;
    const int layer = GetLayer();
    // The counter changes before the checks below, so the tick is used up even when there is no
    // point or map rectangle. The call that finds it at 0 makes the final pass.
    const bool ticking = m_workTicks > 0;
    if (ticking)
        --m_workTicks;
    else
        m_workTicks = -1;
    if (m_points.GetCount() == 0 || rect == nullptr)
        return 0;
    const int x0 = m_points[0].x, y0 = m_points[0].y;
    // The four corners of the work tile run from (x0, y0) to (x0 + 1, y0 + 1), cut to the map
    // rectangle.
    const int xs = std::max(x0, int(rect->left)), xe = std::min(x0 + 1, int(rect->right) - 1);
    const int ys = std::max(y0, int(rect->top)), ye = std::min(y0 + 1, int(rect->bottom) - 1);
    for (int y = ys; y <= ye; ++y)
        for (int x = xs; x <= xe; ++x) {
            // The bit number is counted from the uncut corner, so cutting at the map edge does not
            // shift it: (x0 + 1, y0) is bit 1 and (x0, y0 + 1) is bit 2.
            const uint32_t bit = 1u << (2 * (y - y0) + (x - x0));
            if (!(m_levelMask & bit))
                continue;
            const int a = AltitudeAt(x, y, layer);
            const bool held = IsCornerHeld(x, y, layer);
            // A corner further away than one step moves one step closer; otherwise it is set to
            // the exact level, which prevents swinging around it. With level 300 and step 20, a
            // height of 350 goes to 330, 310 and 300.
            if (ticking && std::abs(a - m_levelHeight) > m_levelStep) {
                if (!held && std::abs(m_levelStep) < 64)
                    WriteAltitude(x, y, layer, a > m_levelHeight ? a - m_levelStep : a + m_levelStep, false);
                continue;
            }
            // This also serves the final pass, where a corner still 64 or more from the level
            // keeps its height.
            if (!held && std::abs(m_levelHeight - a) < 64)
                WriteAltitude(x, y, layer, m_levelHeight, false);
            if (ticking)
                m_levelMask &= ~bit;
        }
    if (ticking)
        return 1;
    TerrainChanged(xs - 3, ys - 3, xe + 4, ye + 4);
    FreeOwnTile();
    return 0;
}

// Works only on the first m_workCells entries of m_cells; entries behind them are left for later.
// Unlike the trench, it does not ask whether a corner is held.
int CBuilderUnit::WorkStepBridgeWorks()
{
    const int layer = GetLayer();
    if (m_workTicks > 0) {
        --m_workTicks;
        int count = std::min(m_workCells, m_cells.GetCount());
        // With no cells left the remaining ticks still run out, so the work keeps its full
        // duration.
        if (count <= 0)
            return 1;
        for (int32_t i = 0; i < count;) {
            SCellWork& cell = m_cells[i];
            const int a = AltitudeAt(cell.x, cell.y, layer);
            const int value = std::max(0, a + cell.step);
            if (std::abs(value - a) < 64)
                WriteAltitude(cell.x, cell.y, layer, value, true);
            cell.done += cell.step;
            if (std::abs(cell.done) >= std::abs(cell.total)) {
                // The member and the local count shrink together with the list. Otherwise the loop
                // would run on into cells that do not belong to this batch.
                m_cells.RemoveAt(i);
                --m_workCells;
                --count;
            } else {
                ++i;
            }
        }
        return 1;
    }
    if (m_workTicks != 0)
        return 0;
    m_workTicks = -1;
    int count = std::min(m_workCells, m_cells.GetCount());
    while (count > 0) {
        const SCellWork cell = m_cells[0];
        const int a = AltitudeAt(cell.x, cell.y, layer);
        const int value = std::max(0, a + cell.total - cell.done);
        // The closing write allows jumps up to 127, twice the range of a normal tick.
        if (std::abs(value - a) < 128)
            WriteAltitude(cell.x, cell.y, layer, value, true);
        m_cells.RemoveAt(0);
        --m_workCells;
        --count;
    }
    if (m_endWorks != 0) {
        // The loop takes pointers so that clearing the code changes the members themselves. In
        // bridge work -1 means no piece to update, whereas the trench code reads 0 as an unset
        // mark.
        for (SJobMark* mark : {&m_lastPoint, &m_prevPoint}) {
            if (mark->code == -1)
                continue;
            CMapObject* bridge = nullptr;
            if (GetBridgeOnTile(mark->x, mark->y, 0, &bridge) && bridge != nullptr &&
                IsKind(bridge->GetClassId(), ClassId::Passive))
                static_cast<CPassive*>(bridge)->SetPieceState(mark->code);
            // The lookup hands over a reference, which is returned for any object found, including
            // one that is not a passive and was not changed.
            if (bridge != nullptr)
                bridge->Release();
            mark->code = -1;
        }
    }
    TerrainChanged(m_workRect[0], m_workRect[1], m_workRect[2], m_workRect[3]);
    return 0;
}

// Announces the ground changed so far for a job whose final tick has not run. At -1 the work step
// has already done this itself, so nothing is repeated. Heights, cells and the counter stay
// untouched.
void CBuilderUnit::RefreshWorkTerrain()
{
    switch (m_jobKind) {
    case BuildJob::Trench:
        if (m_points.GetCount() > 0 && m_workTicks >= 0) {
            const int x0 = m_points[0].x, y0 = m_points[0].y;
            TerrainChanged(x0 - 3, y0 - 3, x0 + 4, y0 + 4);
            FreeOwnTile();
        }
        break;
    case BuildJob::FlatTerrain: {
        const STileRect* rect = MapRect();
        if (m_points.GetCount() > 0 && m_workTicks >= 0 && rect != nullptr) {
            const int x0 = m_points[0].x, y0 = m_points[0].y;
            // This area is wider than the one the finished work reports: away from the map edge,
            // x0 = 10 gives 5 to 16 instead of 7 to 15.
            TerrainChanged(std::max(x0 - 2, int(rect->left)) - 3, std::max(y0 - 2, int(rect->top)) - 3,
                           std::min(x0 + 2, int(rect->right) - 1) + 4, std::min(y0 + 2, int(rect->bottom) - 1) + 4);
            FreeOwnTile();
        }
        break;
    }
    case BuildJob::WideBridge:
    case BuildJob::NarrowBridge:
        if ((m_bankWorks != 0 || m_endWorks != 0) && m_workTicks >= 0)
            TerrainChanged(m_workRect[0], m_workRect[1], m_workRect[2], m_workRect[3]);
        break;
    default:
        break;
    }
}

// Acts only when the builder's own tile has a terrain kind above 7. It then makes sure that one
// edge towards a neighbour of such a kind is open, and changes nothing if there is no such
// neighbour.
void CBuilderUnit::FreeOwnTile()
{
    const int x = GetTileX(), y = GetTileY(), layer = GetLayer();
    if (!IsPlaneTile(x, y) || layer < 0 || layer >= kWorldLayers)
        return;
    SWorldPlanes& planes = Planes();
    if (TerrainKindOfLayer(planes.tileWord[TileIndex(x, y)], layer) <= 7)
        return;
    // A neighbour is blocked when its terrain kind alone refuses the layer.
    auto blocked = [&](int u, int v) {
        return IsPlaneTile(u, v) && TerrainKindOfLayer(planes.tileWord[TileIndex(u, v)], layer) > 7;
    };
    auto edge = [&](int u, int v, int e) -> bool {
        // Each layer has four edge bits in the tile word, starting at bit 4. Layer 1 with edge 2
        // is bit 4 + 4 + 2 = 10.
        return IsPlaneTile(u, v) && (planes.tileWord[TileIndex(u, v)] >> (4 + 4 * layer + e) & 1) != 0;
    };
    // Neighbour offset, then the tile and edge bit that opens the way towards it.
    struct SExit {
        int dx, dy, tx, ty, e;
    };
    // A tile stores edges for only four of its eight directions; the other four are stored on the
    // neighbour. The way to (x, y - 1) is bit 0 of the own tile, while the way to (x, y + 1) is
    // bit 0 of that tile.
    static constexpr SExit kExits[8] = {{0, -1, 0, 0, 0}, {1, -1, 0, 0, 3},  {1, 0, 1, 0, 1},  {1, 1, 1, 1, 2},
                                        {0, 1, 0, 1, 0},  {-1, 1, -1, 1, 3}, {-1, 0, 0, 0, 1}, {-1, -1, 0, 0, 2}};
    // One way that is already open is enough, so all eight are checked before any bit is set.
    for (const SExit& exit : kExits)
        if (blocked(x + exit.dx, y + exit.dy) && edge(x + exit.tx, y + exit.ty, exit.e))
            return;
    // Only the first matching neighbour in table order gets its edge opened.
    for (const SExit& exit : kExits)
        if (blocked(x + exit.dx, y + exit.dy)) {
            const int u = x + exit.tx, v = y + exit.ty;
            if (IsPlaneTile(u, v))
                planes.tileWord[TileIndex(u, v)] |= 1u << (4 + 4 * layer + exit.e);
            return;
        }
}

// Must agree with the tiles that FindTrenchWorkPoint and FindWorkTileNear hand out, or the builder
// would arrive and be told it is in the wrong place.
int CBuilderUnit::IsAtWorkPlace(int tileX, int tileY, int layer)
{
    const int count = m_points.GetCount();
    switch (m_jobKind) {
    case BuildJob::Wall:
        return count > 0 && layer == 0 && std::abs(tileX - m_points[0].x) + std::abs(tileY - m_points[0].y) == 1 ? 1
                                                                                                                 : 0;
    case BuildJob::Trench:
        // The point before last is accepted at any distance. Otherwise the builder may stand up to
        // two tiles away in each direction, but not on the tile being dug.
        if (m_prevPoint.code != 0 && tileX == m_prevPoint.x && tileY == m_prevPoint.y)
            return 1;
        return count > 0 && !(tileX == m_points[0].x && tileY == m_points[0].y) &&
                       std::abs(tileX - m_points[0].x) <= 2 && std::abs(tileY - m_points[0].y) <= 2
                   ? 1
                   : 0;
    case BuildJob::FlatTerrain:
    case BuildJob::Road:
        return count > 0 && layer == 0 && !(tileX == m_points[0].x && tileY == m_points[0].y) &&
                       std::abs(tileX - m_points[0].x) <= 1 && std::abs(tileY - m_points[0].y) <= 1
                   ? 1
                   : 0;
    case BuildJob::WideBridge:
    case BuildJob::NarrowBridge:
        if (layer != 0)
            return 0;
        // Bank and end works accept the whole 3 by 3 block, including the work tile itself. Laying
        // a piece needs a tile that shares a side with the current point.
        if (m_bankWorks != 0 || m_endWorks != 0)
            return std::abs(tileX - m_workX) <= 1 && std::abs(tileY - m_workY) <= 1 ? 1 : 0;
        if (m_pointIndex >= 0 && m_pointIndex < count)
            return std::abs(tileX - m_points[m_pointIndex].x) + std::abs(tileY - m_points[m_pointIndex].y) == 1 ? 1 : 0;
        return 0;
    default:
        return 0;
    }
}

// --- the trench profile ---------------------------------------------------------------------------

void CBuilderUnit::BuildTrenchCells()
{
    // Lists the corners to move, with a role for each. Roles 0 to 3 are dug and 4 and 5 are raised
    // as banks; the odd roles are the shallower form used at the two ends of the trench.
    m_cells.SetSize(0, -1, 0);
    const int count = m_points.GetCount();
    const STileRect* rect = MapRect();
    if (count == 0)
        return;
    const int x0 = m_points[0].x, y0 = m_points[0].y;
    // The zeros never act as real points: a single point returns early, and each use of the third
    // is guarded by count >= 3.
    const int x1 = count > 1 ? m_points[1].x : 0, y1 = count > 1 ? m_points[1].y : 0;
    const int x2 = count > 2 ? m_points[2].x : 0, y2 = count > 2 ? m_points[2].y : 0;
    auto addAt = [&](int x, int y, int role) {
        // The work point itself may lie outside the map rectangle, but each other corner must be
        // inside it.
        const bool own = x == x0 && y == y0;
        if (!own && (rect == nullptr || !rect->Contains(x, y)))
            return;
        if (!IsPlaneTile(x, y))
            return;
        SCellWork cell;
        cell.x = uint8_t(x);
        cell.y = uint8_t(y);
        cell.role = uint8_t(role);
        m_cells.Add(cell);
    };
    // Without a last point this is the first tile, so the direction comes from the next point;
    // later tiles take it from the last one. A lone first tile is treated as running along y.
    const bool started = m_lastPoint.code == 0;
    bool alongY = true;
    if (started && count >= 2)
        alongY = x1 == x0;
    else if (!started)
        alongY = m_lastPoint.x == x0;
    // P + k: k tiles from P across the trench.
    auto add = [&](int k, int role) {
        if (alongY)
            addAt(x0 + k, y0, role);
        else
            addAt(x0, y0 + k, role);
    };
    // The last tile has two dug corners between two banks. Along y with x0 = 10, corners 10 and 11
    // are dug and 9 and 12 raised.
    if (count == 1) {
        add(0, 1);
        add(1, 3);
        add(-1, 5);
        add(2, 5);
        return;
    }
    if (started) {
        add(0, 1);
        add(1, 3);
        add(2, 5);
        // The bank is left out where the trench soon bends to that side. On the path (10, 10),
        // (10, 9), (9, 9) it would stand on corner (9, 10), which the third tile digs.
        const bool skip = count >= 3 && (alongY ? (y1 == y0 - 1 && x2 == x0 - 1) : (x1 == x0 - 1 && y2 == y0 - 1));
        if (!skip)
            add(-1, 5);
        return;
    }
    add(0, 0);
    if (alongY) {
        // At a bend no bank is put on the side where the next tile lies, since it would close the
        // trench there.
        if (x1 == x0 - 1) {
            add(1, 2);
            add(2, 4);
        } else if (x1 == x0 + 1) {
            add(-1, 4);
        } else {
            add(1, 2);
            if (!(count >= 3 && y1 == y0 - 1 && x2 == x0 - 1))
                add(-1, 4);
            add(2, 4);
        }
        return;
    }
    if (y1 == y0 - 1) {
        add(1, 2);
        add(2, 4);
    } else if (y1 == y0 + 1 && m_lastPoint.x != x1 - 1) {
        add(-1, 4);
    } else if (y1 == y0 + 1 && (m_prevPoint.code == 0 || m_prevPoint.y != m_lastPoint.y - 1)) {
        // Coming from x0 - 1 and turning to y0 + 1, this corner extends the dug pair x0, x0 + 1 of
        // the next tile back by one row.
        addAt(x0 + 1, y0, 2);
    } else if (y1 == y0 + 1) {
        // Here the trench came down, went one tile across and goes down again, so the dug corner
        // and its bank lie on the side away from the next tile.
        addAt(x0, y0 - 1, 2);
        addAt(x0, y0 - 2, 4);
    } else {
        add(1, 2);
        if (!(count >= 3 && x1 == x0 - 1 && y2 == y0 - 1))
            add(-1, 4);
        add(2, 4);
    }
}

// Filters the cells first, then takes the mean of those left, then sets each target from it.
// m_workTicks must hold the full duration beforehand, because the steps are derived from it.
void CBuilderUnit::SetTrenchTargets()
{
    if (m_points.GetCount() == 0)
        return;
    const int layer = GetLayer();
    const SWorldPlanes& planes = Planes();
    auto water = [&](int x, int y) { return int(planes.waterHeight[TileIndex(x, y)] & kWaterLevelMask); };
    auto cornerHas = [&](int x, int y, auto&& test) {
        for (int dy = -1; dy <= 0; ++dy)
            for (int dx = -1; dx <= 0; ++dx)
                if (IsPlaneTile(x + dx, y + dy) && test(TileIndex(x + dx, y + dy)))
                    return true;
        return false;
    };
    for (int32_t i = 0; i < m_cells.GetCount();) {
        const SCellWork& cell = m_cells[i];
        const int index = TileIndex(cell.x, cell.y);
        const int kind = TerrainKindOfLayer(planes.tileWord[index], layer);
        // Takes out corners whose ground must not move: held or flagged ones, excluded terrain,
        // and those where water already reaches the ground. Two of the tests look at all four
        // tiles around the corner.
        const bool drop =
            IsCornerHeld(cell.x, cell.y, layer) || (planes.terrainKind[index] & CornerByte::kKindMask) == 1 ||
            (layer == 0 && kind == 6) || (kind >= 8 && kind <= 10) ||
            water(cell.x, cell.y) >= AltitudeAt(cell.x, cell.y, layer) ||
            (layer == 0 &&
             cornerHas(cell.x, cell.y, [&](int t) { return (planes.tileWord[t] & TileWord::kClassMask) == 4; })) ||
            cornerHas(cell.x, cell.y, [&](int t) { return (planes.tileFlags[t] & TileBlockedFlag(layer)) != 0; });
        if (drop)
            m_cells.RemoveAt(i);
        else
            ++i;
    }
    if (m_cells.GetCount() == 0)
        return;
    // Only surviving cells count towards the mean, so an excluded corner cannot pull the whole
    // profile up or down.
    int64_t sum = 0;
    for (int32_t i = 0; i < m_cells.GetCount(); ++i)
        sum += AltitudeAt(m_cells[i].x, m_cells[i].y, layer);
    const int mean = int(sum / m_cells.GetCount());
    // Indexed by role. With a mean of 1000, role 0 aims at 840, role 1 at 920, role 4 at 1128 and
    // role 5 at 1064.
    static constexpr int kTargetOffset[6] = {-160, -80, -160, -80, 128, 64};
    for (int32_t i = 0; i < m_cells.GetCount();) {
        SCellWork& cell = m_cells[i];
        const int a = AltitudeAt(cell.x, cell.y, layer);
        cell.targetHeight = mean + (cell.role <= 5 ? kTargetOffset[cell.role] : 0);
        const int w = water(cell.x, cell.y);
        bool drop = false;
        // Digging must not raise a corner by more than 40, nor a bank lower one by more than 40,
        // and the target must stay above the water. For target 840, ground at 790 is dropped
        // because 840 > 830.
        if (cell.role <= 3)
            drop = cell.targetHeight > a + 40 || w >= cell.targetHeight;
        else if (cell.role <= 5)
            drop = cell.targetHeight < a - 40 || w >= cell.targetHeight;
        if (drop) {
            m_cells.RemoveAt(i);
            continue;
        }
        cell.total = cell.targetHeight - a;
        cell.done = 0;
        // A total smaller than the tick count divides to 0, so the sign gives a step of one unit
        // instead. The clamp below keeps larger steps within the signed byte.
        int step = m_workTicks != 0 ? cell.total / m_workTicks : 0;
        if (step == 0)
            step = Sign(cell.total);
        cell.step = int8_t(std::clamp(step, -127, 127));
        ++i;
    }
}

// Judges the tile by the slope it will have after digging, so the planned cells must be in
// m_cells. Corners without a cell keep their present height.
int CBuilderUnit::IsTrenchCellFree(int tileX, int tileY, int layer)
{
    if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= kWorldLayers ||
        TerrainKindOfLayer(Planes().tileWord[TileIndex(tileX, tileY)], layer) > 7)
        return 0;
    auto corner = [&](int x, int y) {
        for (int32_t i = 0; i < m_cells.GetCount(); ++i)
            if (m_cells[i].x == x && m_cells[i].y == y)
                return int(m_cells[i].targetHeight);
        return AltitudeAt(x, y, layer);
    };
    // The corners are listed in order around the tile, not row by row.
    const int corners[4] = {corner(tileX, tileY), corner(tileX + 1, tileY), corner(tileX + 1, tileY + 1),
                            corner(tileX, tileY + 1)};
    return IsCornerSlopeAcceptable(corners);
}

// --- where to stand -----------------------------------------------------------------------------------

int CBuilderUnit::FindTrenchWorkPoint(int kind, int* outX, int* outY, int radius)
{
    const int count = m_points.GetCount();
    const STileRect* rect = MapRect();
    if (count == 0 || rect == nullptr)
        return 0;
    const int layer = GetLayer();
    // The profile is built here only to test standing places, and this order matters because the
    // targets need both ticks and cells. The cells are discarded at the end, but m_workTicks keeps
    // the value.
    m_workTicks = Value(BuilderValue::TrenchTicks);
    BuildTrenchCells();
    SetTrenchTargets();
    const int x0 = m_points[0].x, y0 = m_points[0].y;
    const bool trench = kind == BuildJob::Trench;
    const int ownX = GetTileX(), ownY = GetTileY();
    auto fits = [&](int x, int y) { return IsTileUsable(x, y, layer) && (!trench || IsTrenchCellFree(x, y, layer)); };
    auto isFree = [&](int x, int y) {
        // The builder occupies its own tile, so that tile has to count as free or it could never
        // stay where it is.
        return TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], layer) == 0 || (x == ownX && y == ownY);
    };
    auto accept = [&](int x, int y) {
        if (!fits(x, y) || !isFree(x, y))
            return false;
        *outX = x;
        *outY = y;
        return true;
    };
    auto search = [&](int left, int top, int right, int bottom, bool ringOnly, bool orthogonalOnly) {
        // Cutting to the map comes before the ring test, so near a border the ring runs along the
        // cut rectangle.
        left = std::max(left, int(rect->left));
        top = std::max(top, int(rect->top));
        right = std::min(right, int(rect->right) - 1);
        bottom = std::min(bottom, int(rect->bottom) - 1);
        int best = INT_MAX, fallback = INT_MAX, bestX = 0, bestY = 0, fallX = 0, fallY = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                if (x == x0 && y == y0)
                    continue;
                if (ringOnly && x != left && x != right && y != top && y != bottom)
                    continue;
                if (orthogonalOnly && std::abs(x - x0) + std::abs(y - y0) != 1)
                    continue;
                if (!fits(x, y))
                    continue;
                const int dx = std::abs(m_position.x - TileCentre(x)), dy = std::abs(m_position.y - TileCentre(y));
                // An estimate of the straight distance without a root: offsets of 300 and 100 give
                // 350.
                const int distance = std::max(dx, dy) + std::min(dx, dy) / 2;
                const uint32_t field = TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], layer);
                if (isFree(x, y)) {
                    if (distance < best) {
                        best = distance;
                        bestX = x;
                        bestY = y;
                    }
                } else if (best == INT_MAX && field >= 1 && field <= 3 && distance < fallback) {
                    fallback = distance;
                    fallX = x;
                    fallY = y;
                }
            }
        if (best != INT_MAX) {
            *outX = bestX;
            *outY = bestY;
            return true;
        }
        if (fallback != INT_MAX) {
            *outX = fallX;
            *outY = fallY;
            return true;
        }
        return false;
    };
    bool found = false;
    const bool lastSet = m_lastPoint.code != 0, prevSet = m_prevPoint.code != 0;
    // Right after a bend the point before last lies diagonally. The builder then steps past the
    // work tile in its last direction: from (9, 10) to (10, 10) it tries (11, 10).
    if (trench && prevSet && std::abs(x0 - m_prevPoint.x) == 1 && std::abs(y0 - m_prevPoint.y) == 1) {
        if (m_lastPoint.x != x0)
            found = accept(x0 + Sign(x0 - m_lastPoint.x), y0);
        else
            found = accept(x0, y0 + Sign(y0 - m_lastPoint.y));
    }
    if (!found && (trench || kind == BuildJob::FlatTerrain) && lastSet) {
        // For a trench the last point is tried at any distance, for levelling only when it touches
        // the work tile.
        if (trench || (std::abs(m_lastPoint.x - x0) <= 1 && std::abs(m_lastPoint.y - y0) <= 1))
            found = accept(m_lastPoint.x, m_lastPoint.y);
        if (!found && trench && prevSet)
            found = accept(m_prevPoint.x, m_prevPoint.y);
    }
    if (!found && (trench || kind == BuildJob::FlatTerrain) && !lastSet && count >= 2) {
        const int x1 = m_points[1].x, y1 = m_points[1].y;
        // On the first tile the builder stands opposite the next point, off the coming trench:
        // with x0 = 10 and x1 = 11 it tries x = 9.
        const int x = x1 != x0 ? x0 + Sign(x0 - x1) : x0;
        const int y = x1 != x0 ? y0 : y0 + Sign(y0 - y1);
        if (rect->Contains(x, y))
            found = accept(x, y);
    }
    const bool orthogonal = kind == BuildJob::Wall || kind == BuildJob::WideBridge || kind == BuildJob::NarrowBridge;
    if (!found)
        found = search(x0 - radius, y0 - radius, x0 + radius, y0 + radius, false, orthogonal);
    // The second search covers only the ring two tiles out, the furthest distance IsAtWorkPlace
    // accepts for a trench.
    if (!found && trench)
        found = search(x0 - 2, y0 - 2, x0 + 2, y0 + 2, true, false);
    m_cells.SetSize(0, -1, 0);
    return found ? 1 : 0;
}

// Tests only the four tiles sharing a side with the given one and ranks them like the search
// above. On failure it returns 0 and leaves the outputs unwritten.
int CBuilderUnit::FindWorkTileNear(int tileX, int tileY, int layer, int* outX, int* outY)
{
    const STileRect* rect = MapRect();
    if (rect == nullptr)
        return 0;
    static constexpr int kSteps[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    int best = INT_MAX, fallback = INT_MAX;
    int bestX = 0, bestY = 0, fallX = 0, fallY = 0;
    for (const auto& step : kSteps) {
        const int x = tileX + step[0], y = tileY + step[1];
        if (!rect->Contains(x, y) || !IsTileUsable(x, y, layer))
            continue;
        const int dx = std::abs(m_position.x - TileCentre(x)), dy = std::abs(m_position.y - TileCentre(y));
        const int distance = std::max(dx, dy) + std::min(dx, dy) / 2;
        const uint32_t field = TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], layer);
        if (field == 0 || (x == GetTileX() && y == GetTileY())) {
            if (distance < best) {
                best = distance;
                bestX = x;
                bestY = y;
            }
        } else if (best == INT_MAX && field <= 3 && distance < fallback) {
            fallback = distance;
            fallX = x;
            fallY = y;
        }
    }
    if (best != INT_MAX) {
        *outX = bestX;
        *outY = bestY;
        return 1;
    }
    if (fallback != INT_MAX) {
        *outX = fallX;
        *outY = fallY;
        return 1;
    }
    return 0;
}
