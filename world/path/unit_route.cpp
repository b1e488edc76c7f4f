#include "world/path/unit_route.h"

#include "world/game/game_record.h"
#include "world/path/path_finder.h"
#include "world/path/path_passages.h"
#include "world/path/path_scratch.h"
#include "world/path/path_search_state.h"
#include "world/path/path_sectors.h"
#include "world/path/path_sectors_local.h"
#include "world/path/path_tiles.h"
#include "world/path/region_flows.h"
#include "world/path/route_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace Path;

namespace {
bool IsSector(int sx, int sy) { return sx >= 0 && sy >= 0 && sx < kSectorsPerSide && sy < kSectorsPerSide; }

bool HasPassageLink(const CPathRegion* from, const CPathRegion* to)
{
    for (int i = 0; i < from->LinkCount(); ++i)
        if (from->LinkAt(i) == to && (from->LinkWord(i) & CPathRegion::kPassageLink))
            return true;
    return false;
}

// Empties a mover's region path, keeping its room (lent when the mover was placed): the next plan
// allocates nothing.
void EmptyPath(CPathRegionArray& path)
{
    if (path.GetCapacity() > 0)
        path.SetSize(0, -1, 0);
}

bool AllValid(const CPathRegionArray& path)
{
    for (const CPathRegion* r : path)
        if (!r->IsValid())
            return false;
    return true;
}

// The bounding box of the planned regions path[0..n].
STileRect PlanBox(const CPathRegionArray& path, int n)
{
    STileRect box{path[0]->left, path[0]->top, path[0]->right, path[0]->bottom};
    for (int k = 1; k <= n; ++k) {
        box.left = std::min(box.left, path[k]->left);
        box.top = std::min(box.top, path[k]->top);
        box.right = std::max(box.right, path[k]->right);
        box.bottom = std::max(box.bottom, path[k]->bottom);
    }
    return box;
}

// Drops the regions of the plan before the mover's region s. A mover beside a diagonal step of
// the plan (route_window.h) is still making that step: the plan goes on from the step's first
// region, after s.
void KeepPlanFrom(CPathRegion* s, CPathRegionArray& path)
{
    int i = path.Find(s);
    if (i < 0) {
        for (int k = 1; k < path.GetCount() && i < 0; ++k)
            if (IsBesideStep(s, path[k - 1], path[k]))
                i = k - 1;
        if (i < 0) {
            EmptyPath(path);
            return;
        }
        if (path.GetCount() - i + 1 > path.GetCapacity()) {
            EmptyPath(path);
            return;
        }
        path.RemoveAt(0, i);
        path.InsertAt(0, s);
        return;
    }
    path.RemoveAt(0, i);
}

// Shared plans. A new plan of BuildRoute that reached its goal's region is kept (the last
// kSharedPlans of them, in the path search state); a later new plan from a region of a kept plan
// to the same goal region, or to a goal region beside one of the kept plan's last regions, at
// least kSharedPlanRegions regions before its end, takes the rest of that plan instead of
// searching: a group of units ordered to one place shares the searches of its first members, and a
// unit going on along its plan does not search it again. A kept plan serves while the path graph stays as it was, for
// the same occupancy costs, and for the next kSharedPlanSearches region searches (unit_route.h): as long as a search
// may see the occupants as an earlier search saw them (path_finder.cpp). The choice is a function of the searches made
// before, the same on every machine.
//
// Only the first part of a long way is shared: near the goal the plan of the mover's own tile
// (whose links out of its region are measured from that tile where occupants part it, see
// path_finder.cpp) chooses better than one made from further back.
constexpr int kSharedPlanRegions = 5;

// The kept plan for a new plan from s to t: the slot and the range [from, to] of its path. A mover
// in a region beside a diagonal step of a kept plan (route_window.h) is making that step: it takes
// the plan from the step's first region on, after s (`beside`).
bool FindSharedPlan(const CPathRegion* s, const CPathRegion* t, const uint16_t occupancyCosts[8], int& slot, int& from,
                    int& to, bool& beside)
{
    if (!s || !t || s == t)
        return false;
    SPathSearchState& state = PathSearchState();
    const uint64_t stamp = OccupancyStamp(occupancyCosts);
    if (state.closedLinks != 0)
        return false;
    // The latest used of the plans that hold s, else of those s lies beside; a plan beside which s
    // lies serves only while no plan holds s (the mover left that plan's step for another plan).
    int found[2] = {-1, -1}, ranges[2][2] = {};
    bool holds = false;
    const int sBit = s->SectorY() * kSectorsPerSide + s->SectorX();
    for (int k = 0; k < SPathSearchState::kSharedPlans; ++k) {
        const SPathSearchState::SSharedPlan& plan = state.sharedPlans[k];
        const int count = plan.path.GetCount();
        if (count < kSharedPlanRegions || plan.graphVersion != state.graphVersion || plan.costsStamp != stamp ||
            static_cast<uint16_t>(state.generation - plan.generation) >= kSharedPlanSearches ||
            !(plan.sectors[s->Layer()][sBit >> 6] >> (sBit & 63) & 1))
            continue;
        int i = plan.path.Find(s);
        holds |= i >= 0;
        const int kind = i >= 0 ? 0 : 1;
        for (int b = 1; i < 0 && b < count; ++b)
            if (IsBesideStep(s, plan.path[b - 1], plan.path[b]))
                i = b - 1;
        if (i < 0 || (found[kind] >= 0 && plan.lastUse <= state.sharedPlans[found[kind]].lastUse))
            continue;
        // The goal on the plan, or beside one of its last regions (the places of a group round one
        // point): the way there starts as the plan's does, and the mover plans on its own before
        // it comes near. A mover making a step of the plan goes on with it to the goal's region
        // however near that is.
        int j = i;
        while (j < count && plan.path[j] != t)
            ++j;
        for (int r = count - 1; j == count && r >= std::max(i, count - 3); --r)
            if (plan.path[r]->FindLink(t) >= 0)
                j = r;
        if (j == count || (j - i + 1 < kSharedPlanRegions && (kind == 0 || plan.path[j] != t)))
            continue;
        found[kind] = k;
        ranges[kind][0] = i;
        ranges[kind][1] = j;
    }
    const int kind = found[0] >= 0 ? 0 : holds ? -1 : found[1] >= 0 ? 1 : -1;
    if (kind < 0)
        return false;
    slot = found[kind];
    from = ranges[kind][0];
    to = ranges[kind][1];
    beside = kind == 1;
    return true;
}

bool TakeSharedPlan(CPathRegion* s, const CPathRegion* t, const uint16_t occupancyCosts[8], CPathRegionArray& path)
{
    int slot = 0, from = 0, to = 0;
    bool beside = false;
    if (!FindSharedPlan(s, t, occupancyCosts, slot, from, to, beside))
        return false;
    SPathSearchState& state = PathSearchState();
    SPathSearchState::SSharedPlan& plan = state.sharedPlans[slot];
    plan.lastUse = ++state.planClock;
    // Room for any plan a slot keeps, from the first shared plan on: a steady tick allocates nothing.
    path.SetSize(0, -1, 0);
    path.Reserve(kRegionPathRoom);
    if (beside)
        path.Add(s);
    for (int k = from; k <= to; ++k)
        path.Add(plan.path[k]);
    return true;
}

// Whether a kept plan that still serves ends in the goal region t. A mover's later plans towards
// t are made near t as it goes on along that plan, each for a route or two; the first plan leads
// the whole way from wherever the mover stood, and is worth pricing from its tile (SPlanEnds).
bool KeptPlanTo(const CPathRegion* t, const uint16_t occupancyCosts[8])
{
    const SPathSearchState& state = PathSearchState();
    const uint64_t stamp = OccupancyStamp(occupancyCosts);
    const int tBit = t->SectorY() * kSectorsPerSide + t->SectorX();
    for (const SPathSearchState::SSharedPlan& plan : state.sharedPlans) {
        // The plan's own fields first: its regions are read only for a plan through t's sector.
        const int count = plan.path.GetCount();
        if (count > 0 && plan.graphVersion == state.graphVersion && plan.costsStamp == stamp &&
            static_cast<uint16_t>(state.generation - plan.generation) < kSharedPlanSearches &&
            (plan.sectors[t->Layer()][tBit >> 6] >> (tBit & 63) & 1) && plan.path[count - 1] == t)
            return true;
    }
    return false;
}

void ShareRoutePlan(const CPathRegionArray& path, const uint16_t occupancyCosts[8])
{
    SPathSearchState& state = PathSearchState();
    if (state.closedLinks != 0)
        return; // a plan round a closed link is the mover's own
    // A kept plan for the same goal region or one beside it that crosses a link of the new plan
    // the other way is dropped: a mover on its own could take one plan on one side of that link
    // and the other on the other side, back and forth, with no search made to age either out.
    const CPathRegion* goal = path.IsEmpty() ? nullptr : path[path.GetCount() - 1];
    for (SPathSearchState::SSharedPlan& kept : state.sharedPlans) {
        const int count = kept.path.GetCount();
        if (!goal || count < 2 || (kept.path[count - 1] != goal && kept.path[count - 1]->FindLink(goal) < 0))
            continue;
        bool back = false;
        for (int k = 1; k < count && !back; ++k) {
            const int i = path.Find(kept.path[k]);
            back = i >= 0 && i + 1 < path.GetCount() && path[i + 1] == kept.path[k - 1];
        }
        if (back) {
            kept.path.SetSize(0, -1, 0);
            kept.lastUse = 0;
        }
    }
    int slot = 0;
    for (int k = 1; k < SPathSearchState::kSharedPlans; ++k)
        if (state.sharedPlans[k].lastUse < state.sharedPlans[slot].lastUse)
            slot = k;
    SPathSearchState::SSharedPlan& plan = state.sharedPlans[slot];
    // The slot keeps its storage from plan to plan.
    plan.path.SetSize(0, -1, 0);
    plan.path.Reserve(kRegionPathRoom);
    for (CPathRegion* r : path)
        plan.path.Add(r);
    // Each step's two sectors and, for a step on one layer, the two sectors beside it (those of a
    // diagonal step's sides; a straight step's are its own).
    std::fill_n(&plan.sectors[0][0], sizeof(plan.sectors) / sizeof(uint64_t), uint64_t(0));
    auto mark = [&](int layer, int sx, int sy) {
        const int bit = sy * kSectorsPerSide + sx;
        plan.sectors[layer][bit >> 6] |= uint64_t(1) << (bit & 63);
    };
    for (int k = 0; k < path.GetCount(); ++k) {
        const CPathRegion* to = path[k];
        mark(to->Layer(), to->SectorX(), to->SectorY());
        const CPathRegion* from = k > 0 ? path[k - 1] : nullptr;
        if (from && from->Layer() == to->Layer()) {
            mark(from->Layer(), to->SectorX(), from->SectorY());
            mark(from->Layer(), from->SectorX(), to->SectorY());
        }
    }
    plan.costsStamp = OccupancyStamp(occupancyCosts);
    plan.graphVersion = state.graphVersion;
    plan.generation = state.generation;
    plan.lastUse = ++state.planClock;
}

// Whether the route limiter refused a request for the goal region t from another region within
// the searches a flow serves (NoteRouteDemand): many movers head for one place, and the next
// plan for it makes the flow that the others take. A mover planning on its own never makes one.
bool GoalInDemand(const CPathRegion* s, const CPathRegion* t, const uint16_t occupancyCosts[8])
{
    SPathSearchState& state = PathSearchState();
    if (!s || !t || s == t || state.closedLinks != 0)
        return false;
    const uint64_t stamp = OccupancyStamp(occupancyCosts);
    for (const SPathSearchState::SRouteDemand& demand : state.routeDemands)
        if (demand.goal == t && demand.start != s && demand.graphVersion == state.graphVersion &&
            demand.costsStamp == stamp &&
            static_cast<uint16_t>(state.generation - demand.generation) < kRegionFlowSearches)
            return true;
    return false;
}

// When the goal region t is in demand (GoalInDemand), makes its flow for the starts that asked
// for it: this mover's and those of the recent refused requests.
bool MakeFlowInDemand(CPathRegion* s, CPathRegion* t, const uint16_t occupancyCosts[8])
{
    if (!GoalInDemand(s, t, occupancyCosts))
        return false;
    SPathSearchState& state = PathSearchState();
    const uint64_t stamp = OccupancyStamp(occupancyCosts);
    const CPathRegion* wanted[1 + SPathSearchState::kRouteDemands];
    int count = 0;
    wanted[count++] = s;
    for (const SPathSearchState::SRouteDemand& demand : state.routeDemands)
        if (demand.goal == t && demand.graphVersion == state.graphVersion && demand.costsStamp == stamp &&
            static_cast<uint16_t>(state.generation - demand.generation) < kRegionFlowSearches)
            wanted[count++] = demand.start;
    return MakeRegionFlow(t, occupancyCosts, wanted, count);
}

// The highest occupancy cost that still lets a mover pass; 0xFFFF when none does.
uint32_t DearestOccupancyCost(const uint16_t occupancyCosts[8])
{
    uint32_t dearest = 0;
    for (int field = 0; field < 8; ++field)
        if (occupancyCosts[field] != 0xFFFF)
            dearest = std::max<uint32_t>(dearest, occupancyCosts[field]);
    return dearest == 0 ? 0xFFFF : dearest;
}

// Moves a waypoint inside a region off an occupied tile: the route must end on its waypoint, and
// a waypoint on a dear occupant would draw the mover over it though a tile next to it does as
// well. Takes the nearest tile of the region (the first column by column, each top to bottom,
// among equally near ones) whose occupant costs less than `limit`; a waypoint whose occupant
// costs less stays. (FindCheapTileNear takes the cheapest instead.)
void AvoidOccupiedWaypoint(int& x, int& y, const CPathRegion* region, const uint16_t occupancyCosts[8], uint32_t limit)
{
    const int layer = region->Layer();
    uint32_t bestCost = occupancyCosts[LayerField(x, y, layer)];
    if (bestCost == 0 || bestCost < limit)
        return;
    const int plane = region->Plane();
    const int sx = region->SectorX(), sy = region->SectorY();
    int bestX = x, bestY = y, bestDistance = 0;
    for (int tx = region->left; tx < region->right; ++tx) {
        for (int ty = region->top; ty < region->bottom; ++ty) {
            if ((tx >> 4) != sx || (ty >> 4) != sy || RegionId(tx, ty, layer, plane) != region->id)
                continue;
            const uint32_t cost = occupancyCosts[LayerField(tx, ty, layer)];
            const int distance = TileDistance(tx - x, ty - y);
            if (cost < limit && (bestCost >= limit || distance < bestDistance)) {
                bestX = tx;
                bestY = ty;
                bestCost = cost;
                bestDistance = distance;
            }
        }
    }
    x = bestX;
    y = bestY;
}

// The ways a route to the waypoint may take, in the order they are tried: through the planned
// regions only, or through anything in their window.
enum class ERouteWindow { kPlanned, kWindow };

// Prepares the labels for a tile search of the given kind; returns the trace's stop key.
int PrepareRouteWindow(ERouteWindow kind, const CPathRegionArray& path, int n, int layer, int plane,
                       const uint16_t occupancyCosts[8])
{
    if (kind == ERouteWindow::kWindow)
        return PrepareSearchWindow(path[0], n >= 1 ? path[1] : nullptr, n >= 2 ? path[2] : nullptr);
    SRouteWindow window;
    CollectRouteWindow(path, n, occupancyCosts, window);
    PrepareConfinedWindow(window.regions, window.count, layer, plane);
    return n >= 2 ? path[2]->Key() : -1;
}

// The highest occupancy cost that still lets a mover pass; 0xFFFF when none does.
uint32_t DearestOccupancyCost(const uint16_t occupancyCosts[8]);

// Whether the way the last tile search found from (x, y) down to its waypoint enters a tile
// whose occupant costs the dearest a mover passes (a unit that stands in the way).
bool RouteMeetsOccupants(int x, int y, int layer, const uint16_t occupancyCosts[8])
{
    const uint32_t dearest = DearestOccupancyCost(occupancyCosts);
    if (dearest == 0xFFFF || dearest == 0)
        return false;
    const uint16_t* labels = Labels();
    const STileRect window = SearchWindow();
    uint16_t label = labels[TileIndex(x, y)];
    for (int steps = 0; label != 0 && steps < 4 * kSectorSize * kSectorsPerSide; ++steps) {
        const bool anyEdge = LayerField(x, y, layer) == kFieldPassage;
        int best = -1;
        uint16_t bestLabel = label;
        for (int d = 0; d < 8; ++d) {
            const int nx = x + kDirX[d], ny = y + kDirY[d];
            if (window.Contains(nx, ny) && labels[TileIndex(nx, ny)] < bestLabel &&
                (anyEdge || IsMoveOpen(x, y, layer, d))) {
                best = d;
                bestLabel = labels[TileIndex(nx, ny)];
            }
        }
        if (best < 0)
            return false;
        x += kDirX[best];
        y += kDirY[best];
        label = bestLabel;
        if (occupancyCosts[LayerField(x, y, layer)] == dearest)
            return true;
    }
    return false;
}

// Runs the tile search from the waypoint in the window of path[0..n] and traces the moves. The
// search keeps to the planned regions (the plan has counted their occupants already), unless
// impassable occupants close every way through them: then it goes through anything in the window.
// Occupants can part a planned region, so that the cheap way to the goal leaves it and comes
// back (round a unit that stands in a gap). On the last leg (the waypoint is the goal), when the
// way found meets occupants that cost something, the search also looks in the window grown by a
// sector on every side and takes the way round when it costs less. Each such way is a least-cost
// way to the goal itself, so the next leg, from further along it, goes on along it; a way round
// to a waypoint short of the goal could lead off a plan that the next one leads back to.
uint16_t SearchTilesWhole(int x, int y, int waypointX, int waypointY, int layer, const uint16_t classCosts[16],
                          const uint16_t occupancyCosts[8]);

// Shared labels. Movers of one region that take one shared plan (a group given one order) search
// the same window for the same waypoint. The first of them labels the whole window (a search
// that does not stop at its own tile), and the next ones trace their routes on those labels: each
// is the least-cost way from its own tile. The labels of the last kSharedLabelWindows such
// searches are kept (the movers of a group ask in no order of their regions) and put back into
// the plane for a trace when another search has used it since. They see the occupants as the
// first mover's search saw them: they serve for kSharedLabelTicks game ticks and at most
// kSharedLabelTraces movers.
constexpr int kSharedLabelTraces = 64;
constexpr uint32_t kSharedLabelTicks = 10;

uint64_t ClassCostsStamp(const uint16_t classCosts[16], const uint16_t occupancyCosts[8])
{
    uint64_t h = OccupancyStamp(occupancyCosts);
    for (int k = 0; k < 16; ++k)
        h = (h ^ classCosts[k]) * 0x100000001B3ull;
    return h;
}

bool SameSharedWindow(const SPathSearchState::SSharedLabels& shared, const CPathRegionArray& path, int n, int wx,
                      int wy, int layer, uint64_t stamp)
{
    const SPathSearchState& state = PathSearchState();
    if (shared.n != n || shared.graphVersion != state.graphVersion || shared.waypointX != wx ||
        shared.waypointY != wy || shared.layer != layer || shared.costsStamp != stamp)
        return false;
    for (int k = 0; k <= n; ++k)
        if (shared.regions[k] != path[k])
            return false;
    return true;
}

// The kept labels of the window of path[0..n] for the waypoint, still serving, or none.
SPathSearchState::SSharedLabels* FindSharedLabels(const CPathRegionArray& path, int n, int wx, int wy, int layer,
                                                  uint64_t stamp)
{
    SPathSearchState& state = PathSearchState();
    const uint32_t now = GameRecord().tickCount;
    for (SPathSearchState::SSharedLabels& shared : state.sharedLabels)
        if (shared.traces < kSharedLabelTraces && now - shared.tick < kSharedLabelTicks &&
            SameSharedWindow(shared, path, n, wx, wy, layer, stamp))
            return &shared;
    return nullptr;
}

// Makes the kept labels those of the plane again (when another search has used it since).
void RestoreSharedLabels(SPathSearchState::SSharedLabels& shared)
{
    SPathSearchState& state = PathSearchState();
    if (shared.labelUses == state.labelUses)
        return;
    const STileRect& w = shared.window;
    const int width = w.right - w.left;
    for (int y = w.top; y < w.bottom; ++y)
        std::copy_n(&shared.labels[(y - w.top) * width], width, &state.labels[y * kPlaneSize + w.left]);
    state.window = w;
    shared.labelUses = ++state.labelUses;
}

// Keeps the labels of the whole search just made, in place of the oldest kept ones.
void KeepSharedLabels(const CPathRegionArray& path, int n, int wx, int wy, int layer, uint64_t stamp, int stopKey)
{
    SPathSearchState& state = PathSearchState();
    const STileRect& w = state.window;
    const int width = w.right - w.left, height = w.bottom - w.top;
    if (width <= 0 || height <= 0 || width * height > SPathSearchState::SSharedLabels::kMostTiles)
        return;
    // The slot of the same window, else the one that serves least: none, one of another graph, or
    // the oldest (the first of equally old).
    const uint32_t now = GameRecord().tickCount;
    auto age = [&](const SPathSearchState::SSharedLabels& kept) {
        return kept.n < 0 || kept.graphVersion != state.graphVersion ? UINT32_MAX : now - kept.tick;
    };
    SPathSearchState::SSharedLabels* slot = nullptr;
    for (SPathSearchState::SSharedLabels& kept : state.sharedLabels) {
        if (SameSharedWindow(kept, path, n, wx, wy, layer, stamp)) {
            slot = &kept;
            break;
        }
        if (!slot || age(kept) > age(*slot))
            slot = &kept;
    }
    SPathSearchState::SSharedLabels& shared = *slot;
    shared.n = n;
    for (int k = 0; k <= n; ++k)
        shared.regions[k] = path[k];
    shared.waypointX = wx;
    shared.waypointY = wy;
    shared.layer = layer;
    shared.costsStamp = stamp;
    shared.labelUses = state.labelUses;
    shared.graphVersion = state.graphVersion;
    shared.tick = GameRecord().tickCount;
    shared.stopKey = stopKey;
    shared.traces = 0;
    shared.window = w;
    for (int y = w.top; y < w.bottom; ++y)
        std::copy_n(&state.labels[y * kPlaneSize + w.left], width, &shared.labels[(y - w.top) * width]);
}

SRouteWord RouteToWaypoint(int x, int y, int layer, int movementClass, int n, int wx, int wy,
                           const uint16_t classCosts[16], const uint16_t occupancyCosts[8], CPathRegionArray& path,
                           int goalX, int goalY, bool goalOnLayer, bool sharedPlan, int heldTile)
{
    n = std::min(n, 2);
    const int plane = PlaneOfClass(movementClass);
    const STileRect box = PlanBox(path, n);
    const STileRect round{box.left - kSectorSize, box.top - kSectorSize, box.right + kSectorSize,
                          box.bottom + kSectorSize};
    // Far from the goal a shared plan's window serves every mover of its first region alike.
    const bool share = sharedPlan && !(goalOnLayer && round.Contains(goalX, goalY));
    const uint64_t stamp = share ? ClassCostsStamp(classCosts, occupancyCosts) : 0;
    // Where the kept labels lead a mover that asks round its held first tile into nothing but
    // that tile, it searches on its own: that search sees the tiles as they are now, as this mover
    // finds them, and is not kept for the others.
    bool own = false;
    if (SPathSearchState::SSharedLabels* shared = share ? FindSharedLabels(path, n, wx, wy, layer, stamp) : nullptr) {
        RestoreSharedLabels(*shared);
        if (InSearchWindow(x, y) && Label(x, y) != 0 && Label(x, y) < kLabelBlocked) {
            ++shared->traces;
            const SRouteWord route = TraceRoute(x, y, layer, movementClass, shared->stopKey, path, heldTile);
            if (route.Count() > 0)
                return route;
            own = heldTile >= 0;
        }
    }
    int key = PrepareRouteWindow(ERouteWindow::kPlanned, path, n, layer, plane, occupancyCosts);
    const uint16_t confined = share && !own ? SearchTilesWhole(x, y, wx, wy, layer, classCosts, occupancyCosts)
                                            : SearchTiles(x, y, wx, wy, layer, classCosts, occupancyCosts);
    if (share && !own && confined != 0)
        KeepSharedLabels(path, n, wx, wy, layer, stamp, key);
    if (confined != 0 && goalOnLayer && round.Contains(goalX, goalY) &&
        RouteMeetsOccupants(x, y, layer, occupancyCosts)) {
        // The route of the planned window is traced on a copy of the path before the search
        // round it overwrites the labels.
        CPathRegionArray& planned = PathSearchState().routeScratch;
        planned.SetSize(0, -1, 0);
        planned.Reserve(kRegionPathRoom);
        for (CPathRegion* r : path)
            planned.Add(r);
        const SRouteWord plannedRoute = TraceRoute(x, y, layer, movementClass, key, planned);
        PrepareWindow(round);
        const uint16_t toGoal = SearchTiles(x, y, goalX, goalY, layer, classCosts, occupancyCosts);
        if (toGoal == 0 || (wx == goalX && wy == goalY && toGoal >= confined)) {
            path.SetSize(0, -1, 0);
            for (CPathRegion* r : planned)
                path.Add(r);
        }
        planned.SetSize(0, -1, 0);
        if (toGoal != 0 && (wx != goalX || wy != goalY || toGoal < confined))
            return TraceRoute(x, y, layer, movementClass, -1, path);
        return plannedRoute;
    }
    if (confined == 0) {
        key = PrepareRouteWindow(ERouteWindow::kWindow, path, n, layer, plane, occupancyCosts);
        if (SearchTiles(x, y, wx, wy, layer, classCosts, occupancyCosts) == 0)
            return {};
    }
    return TraceRoute(x, y, layer, movementClass, key, path);
}
} // namespace

namespace {
// The route tile search on one layer (see SearchTiles). The layer and the directions are
// constants here: this loop is the hot part of a new plan. In a ringed window
// (IsRingedSearchWindow) no tile the search takes off lies on the window's edge, so it looks at no
// move leaving the window.
template <int kLayer, bool kWhole, bool kRinged>
uint16_t SearchTilesOnLayer(int x, int y, int waypointX, int waypointY, const uint16_t classCosts[16],
                            const uint16_t occupancyCosts[8])
{
    // Aimed at the start: every tile but the start costs at least the cheapest class cost to
    // enter, the start at least 1 (see below), so the bound never overestimates and grows by no
    // more than the cost of a move along it. A tile is done when it comes off the open list at its
    // own label; the start's label is then its least cost.
    uint32_t least = 0xFFFF;
    for (int k = 0; k < 16; ++k)
        if (classCosts[k] != 0 && classCosts[k] < least)
            least = classCosts[k];
    const uint32_t* words = Planes().tileWord;
    uint16_t* labels = Labels();
    const STileRect window = SearchWindow();
    // A whole search labels every tile it reaches with its least cost from the waypoint: no bound
    // (and no table of bounds to fill).
    const SMoveBounds moveBounds(kWhole ? STileRect{} : window, x, y,
                                 [&](uint32_t moves) { return moves == 0 ? 0 : least * (moves - 1) + 1; });
    auto bound = [&](int tx, int ty) {
        if constexpr (kWhole)
            return 0u;
        return moveBounds(tx, ty);
    };
    // The cost of entering a tile by its class and layer field (index class | field << 4); 0 where
    // the mover may not enter it.
    uint32_t enterCost[128];
    for (int field = 0; field < 8; ++field) {
        // A row of the classes at a time, which the compiler does several classes at a time.
        const uint32_t w = occupancyCosts[field];
        uint32_t* const row = enterCost + 16 * field;
        for (int c = 0; c < 16; ++c) {
            const uint32_t v = classCosts[c];
            row[c] = v == 0 || w == 0xFFFF ? 0 : v + w;
        }
    }
    const int start = TileIndex(x, y);
    // The mover stands on the start already: neither its own occupancy nor a passage under it
    // may keep it from leaving.
    const uint32_t startStep = [&] {
        const uint32_t word = words[start];
        const uint32_t v = classCosts[TileWord::Class(word, kLayer)],
                       w = occupancyCosts[TileWord::Occupant(word, kLayer)];
        return (v == 0 ? 1 : v) + (w == 0xFFFF ? 0 : w);
    }();
    CTileQueue& open = TileQueue();
    open.Clear();
    // Counted here and added once: the count lives in the search state, which the loop does not
    // keep in a register.
    uint32_t popped = 0;
    labels[TileIndex(waypointX, waypointY)] = 0;
    open.Push(waypointX, waypointY, bound(waypointX, waypointY));
    while (!open.IsEmpty()) {
        uint32_t key;
        const int q = static_cast<int>(open.PopTile(key));
        ++popped;
        const int qx = q & 0xFF, qy = q >> 8;
        const uint32_t cost = labels[q];
        if (key != cost + bound(qx, qy))
            continue; // a cheaper way to the tile came up since
        if (q == start && !kWhole) {
            PathSearchState().tilesSearched += popped;
            return static_cast<uint16_t>(cost);
        }
        const uint32_t here = words[q];
        // Away from the window's border every neighbour lies in the window.
        const bool inner =
            kRinged || (qx > window.left && qy > window.top && qx < window.right - 1 && qy < window.bottom - 1);
        // The neighbours' labels and words by their offsets from this tile's.
        uint16_t* const atLabel = labels + q;
        const uint32_t* const atWord = words + q;
        // Looks at the neighbour in direction D; false when the open list is full.
        auto visit = [&]<int D>() {
            constexpr int dx = kDirX[D], dy = kDirY[D];
            constexpr int offset = dy * kPlaneSize + dx;
            const int nx = qx + dx, ny = qy + dy;
            if (!inner && (nx < window.left || ny < window.top || nx >= window.right || ny >= window.bottom))
                return true;
            // Every step costs something, so no way through here improves a tile labelled no
            // higher than this one (the waypoint among them).
            const uint32_t label = atLabel[offset];
            if (label <= cost || label == kLabelBlocked || label == kLabelRefused)
                return true;
            const int n = q + offset;
            const uint32_t word = atWord[offset];
            const uint32_t field = TileWord::Occupant(word, kLayer);
            if (!IsMoveOpenBetween<D, kLayer>(here, word) && field != kFieldPassage)
                return true;
            const uint32_t step = n == start ? startStep : enterCost[TileWord::Class(word, kLayer) | field << 4];
            if (step == 0) {
                atLabel[offset] = kLabelRefused;
                return true;
            }
            // Costs at or above the blocked label cannot be told apart from the marks (an
            // unvisited label lies above both).
            const uint32_t next = cost + step;
            if (next >= kLabelBlocked || label <= next)
                return true;
            atLabel[offset] = static_cast<uint16_t>(next);
            return open.PushTile(static_cast<uint32_t>(n), next + bound(nx, ny));
        };
        if (!VisitDirections(visit)) {
            PathSearchState().tilesSearched += popped;
            return 0;
        }
    }
    PathSearchState().tilesSearched += popped;
    if constexpr (kWhole)
        return labels[start] < kLabelRefused ? labels[start] : 0;
    return 0;
}

template <bool kWhole>
uint16_t SearchTilesOf(int x, int y, int waypointX, int waypointY, int layer, const uint16_t classCosts[16],
                       const uint16_t occupancyCosts[8])
{
    if (!InSearchWindow(waypointX, waypointY) || !InSearchWindow(x, y))
        return 0;
    static_assert(kLayers == 2);
    const bool ringed = IsRingedSearchWindow(waypointX, waypointY);
    if (layer == 0)
        return ringed ? SearchTilesOnLayer<0, kWhole, true>(x, y, waypointX, waypointY, classCosts, occupancyCosts)
                      : SearchTilesOnLayer<0, kWhole, false>(x, y, waypointX, waypointY, classCosts, occupancyCosts);
    if (layer == 1)
        return ringed ? SearchTilesOnLayer<1, kWhole, true>(x, y, waypointX, waypointY, classCosts, occupancyCosts)
                      : SearchTilesOnLayer<1, kWhole, false>(x, y, waypointX, waypointY, classCosts, occupancyCosts);
    return 0;
}

uint16_t SearchTilesWhole(int x, int y, int waypointX, int waypointY, int layer, const uint16_t classCosts[16],
                          const uint16_t occupancyCosts[8])
{
    return SearchTilesOf<true>(x, y, waypointX, waypointY, layer, classCosts, occupancyCosts);
}
} // namespace

uint32_t TilesSearched() { return PathSearchState().tilesSearched; }

uint16_t SearchTiles(int x, int y, int waypointX, int waypointY, int layer, const uint16_t classCosts[16],
                     const uint16_t occupancyCosts[8])
{
    return SearchTilesOf<false>(x, y, waypointX, waypointY, layer, classCosts, occupancyCosts);
}

namespace {
// The move down the labels of the last tile search from (x, y) whose label is `label`: the
// neighbour of lowest label (the first direction among equal ones) other than the tile `avoid`,
// -1 when none is lower. A passage tile may have been entered through a closed edge; the way back
// out of it is taken the same way.
// What the moves down the labels read, looked up once for a trace.
struct SLabelView {
    const uint16_t* labels = Labels();
    const uint32_t* words = Planes().tileWord;
    STileRect window = SearchWindow();
};

template <int kLayer>
int LowestNeighbourOnLayer(const SLabelView& view, int x, int y, uint16_t label, uint16_t& bestLabel, int avoid)
{
    const STileRect& window = view.window;
    const int t = TileIndex(x, y);
    // The neighbours' labels and words by their offsets from this tile's.
    const uint16_t* const atLabel = view.labels + t;
    const uint32_t* const atWord = view.words + t;
    const uint32_t here = atWord[0];
    const bool anyEdge = TileWord::Occupant(here, kLayer) == kFieldPassage;
    // Away from the window's border every neighbour lies in the window (and on the planes).
    const bool inner = x > window.left && y > window.top && x < window.right - 1 && y < window.bottom - 1;
    int best = -1;
    uint32_t lowest = label;
    VisitDirections([&]<int D>() {
        constexpr int dx = kDirX[D], dy = kDirY[D];
        constexpr int offset = dy * kPlaneSize + dx;
        if (!inner && !window.Contains(x + dx, y + dy))
            return true;
        // The move's edge bit (as IsMoveOpen reads it), from the words at hand; the choice by
        // selects, not branches.
        const uint32_t next = atLabel[offset];
        const bool lower = (next < lowest) & (t + offset != avoid) &
                           (anyEdge | IsMoveOpenBetween<D, kLayer>(here, atWord[offset]));
        best = lower ? D : best;
        lowest = lower ? next : lowest;
        return true;
    });
    bestLabel = static_cast<uint16_t>(lowest);
    return best;
}

int LowestNeighbour(const SLabelView& view, int x, int y, int layer, uint16_t label, uint16_t& bestLabel,
                    int avoid = -1)
{
    static_assert(kLayers == 2);
    if (layer == 0)
        return LowestNeighbourOnLayer<0>(view, x, y, label, bestLabel, avoid);
    if (layer == 1)
        return LowestNeighbourOnLayer<1>(view, x, y, label, bestLabel, avoid);
    bestLabel = label;
    return -1;
}

// The way down the labels from (x, y), a tile of region r: the moves it stays in r, and whether
// it comes back into r after it leaves it, before the waypoint. A plan holds each region once, so
// a plan from (x, y) cannot follow a way that comes back: where occupants part r, its part beside
// (x, y) may reach the rest only through the region beside, and the plan from there leads the
// mover back (and the plan from back there leads it here again). A way that leaves r within
// `leaveWithin` moves is not followed further (it does not come back, as far as it tells).
struct SWayInRegion {
    int stays = 0;
    bool comesBack = false;
};
SWayInRegion FollowWayInRegion(const SLabelView& view, int x, int y, int layer, int plane, const CPathRegion* r,
                               int leaveWithin)
{
    SWayInRegion way;
    uint16_t label = view.labels[TileIndex(x, y)];
    // A tile is r's when it holds r's id inside r's sector (r is a region of the graph).
    const uint8_t* ids = Planes().regions[2 * layer + plane];
    const int sectorX = r->SectorX(), sectorY = r->SectorY();
    bool left = false;
    for (int steps = 0; label != 0 && steps < 4 * kSectorSize * kSectorsPerSide; ++steps) {
        uint16_t next;
        const int d = LowestNeighbour(view, x, y, layer, label, next);
        if (d < 0)
            break;
        x += kDirX[d];
        y += kDirY[d];
        label = next;
        const bool in = ids[TileIndex(x, y)] == r->id && (x >> 4) == sectorX && (y >> 4) == sectorY;
        if (in && left) {
            way.comesBack = true;
            break;
        }
        if (!in && !left) {
            way.stays = steps;
            if (steps < leaveWithin)
                break;
            left = true;
        }
    }
    return way;
}
} // namespace

SRouteWord TraceRoute(int x, int y, int layer, int movementClass, int stopKey, CPathRegionArray& path,
                      int avoidFirst)
{
    SRouteWord route;
    if (path.IsEmpty() || !InSearchWindow(x, y))
        return route;
    const int plane = PlaneOfClass(movementClass);
    int k = 1;
    bool changed = false;
    const SLabelView view;
    uint16_t label = view.labels[TileIndex(x, y)];
    CPathRegion* at = PathRegionAt(x, y, layer, plane); // the region of (x, y)
    // Whether the way comes back into the region the route is in after it leaves it (see
    // FollowWayInRegion): the route then does not stop in the stop region before it leaves it.
    bool comesBack = false;
    while (route.Count() < SRouteWord::kMaxMoves) {
        uint16_t bestLabel;
        const int best = LowestNeighbour(view, x, y, layer, label, bestLabel, route.Count() == 0 ? avoidFirst : -1);
        if (best < 0)
            break; // no lower neighbour: the mover asks again later
        const int nx = x + kDirX[best], ny = y + kDirY[best];
        // Most moves stay in the region of (x, y): its id in its sector.
        CPathRegion* r = at && RegionId(nx, ny, layer, plane) == at->id && (nx >> 4) == at->SectorX() &&
                                 (ny >> 4) == at->SectorY()
                             ? at
                             : PathRegionAt(nx, ny, layer, plane);
        if (r && r != at) {
            // Where the way comes back into the region it enters, the route does not stop in it
            // (the stop region) before it enters it for the last time, and a route that would end
            // in it before the way leaves it ends before it enters.
            const int endsIn = SRouteWord::kMaxMoves - route.Count() - 1;
            const SWayInRegion way = bestLabel == 0 ? SWayInRegion{}
                                                    : FollowWayInRegion(view, nx, ny, layer, plane, r,
                                                                        r->Key() == stopKey ? 0 : endsIn);
            comesBack = way.comesBack;
            if (comesBack && route.Count() > 0 && way.stays >= endsIn)
                break;
        }
        route.Push(best);
        x = nx;
        y = ny;
        at = r;
        label = bestLabel;

        if (r && r != path[k - 1]) {
            int planned = 0;
            while (planned < path.GetCount() && path[planned] != r)
                ++planned;
            if (planned < k - 1) {
                // Back in a region the route passed already: the plan ahead still holds.
                k = planned + 1;
            } else if (planned < path.GetCount()) {
                // Into a planned region further on, past the ones before it: drop those.
                if (planned > k) {
                    path.RemoveAt(k, planned - k);
                    changed = true;
                }
                ++k;
            } else if (k < path.GetCount() && IsBesideStep(r, path[k - 1], path[k])) {
                // Beside the diagonal step the route is making (route_window.h): the plan holds.
            } else {
                // Off the plan: it ends in the region entered.
                path.SetSize(k);
                path.Add(r);
                changed = true;
                ++k;
            }
        }
        if (label == 0) {
            route.value |= SRouteWord::kFinal;
            break;
        }
        if (stopKey != -1 && !comesBack) {
            const int id = RegionId(x, y, layer, plane);
            if (id != 0 && (id | (x >> 4) << 8 | (y >> 4) << 12) == stopKey)
                break;
        }
    }
    if (changed)
        route.value |= SRouteWord::kPathChanged;
    return route;
}

int FindPassageTile(int& x, int& y, const CPathRegion* a, const CPathRegion* b)
{
    const int layer = a->Layer();
    const int plane = a->Plane();
    const int x0 = a->SectorX() * kSectorSize;
    const int y0 = a->SectorY() * kSectorSize;
    for (int tx = x0; tx < x0 + kSectorSize; ++tx) {
        for (int ty = y0; ty < y0 + kSectorSize; ++ty) {
            if (RegionId(tx, ty, layer, plane) != a->id || !(Word(tx, ty) & kPassageTile))
                continue;
            int ex = tx, ey = ty, el = layer;
            if (GetPassageEnd(0, ex, ey, el) == kPassageEndFound && PathRegionAt(ex, ey, el, plane) == b) {
                x = tx;
                y = ty;
                return 1;
            }
        }
    }
    return 0;
}

CPathRegion* FindNearestReachedRegion(int x, int y, const CPathRegionArray& list)
{
    CPathRegion* best = nullptr;
    int bestDistance = 0;
    for (CPathRegion* r : list) {
        if (!WasReached(r))
            continue;
        const int distance = TileDistance(r->x - x, r->y - y);
        if (!best || distance < bestDistance) {
            best = r;
            bestDistance = distance;
        }
    }
    return best;
}

CPathRegion* FindFallbackRegion(int goalX, int goalY, int layer)
{
    if (layer < 0 || layer >= kLayers)
        return nullptr;
    // Sectors ring by ring round the goal's; a ring whose nearest tile lies farther from the goal
    // than the best representative so far can hold no better one.
    const int gx = goalX >> 4, gy = goalY >> 4;
    CPathRegion* best = nullptr;
    int bestDistance = 0;
    for (int ring = 0; ring < kSectorsPerSide; ++ring) {
        if (best && kSectorSize * (ring - 1) + 1 > bestDistance)
            break;
        for (int sy = gy - ring; sy <= gy + ring; ++sy) {
            for (int sx = gx - ring; sx <= gx + ring; ++sx) {
                const bool onRing = sy == gy - ring || sy == gy + ring || sx == gx - ring || sx == gx + ring;
                if (!onRing || !IsSector(sx, sy))
                    continue;
                CPathRegion* r = FindNearestReachedRegion(goalX, goalY, PathSector(sx, sy, layer));
                const int distance = r ? TileDistance(r->x - goalX, r->y - goalY) : 0;
                if (r && (!best || distance < bestDistance)) {
                    best = r;
                    bestDistance = distance;
                }
            }
        }
    }
    return best;
}

void FindNearestRegionTile(int& x, int& y, const CPathRegion* region)
{
    const int layer = region->Layer();
    const int plane = region->Plane();
    const int sx = region->SectorX(), sy = region->SectorY();
    int bestX = x, bestY = y, bestDistance = -1;
    for (int tx = region->left; tx < region->right; ++tx) {
        for (int ty = region->top; ty < region->bottom; ++ty) {
            if ((tx >> 4) != sx || (ty >> 4) != sy || RegionId(tx, ty, layer, plane) != region->id)
                continue;
            const int distance = TileDistance(tx - x, ty - y);
            if (bestDistance < 0 || distance < bestDistance) {
                bestX = tx;
                bestY = ty;
                bestDistance = distance;
            }
        }
    }
    x = bestX;
    y = bestY;
}

namespace {
// Routes near a goal in a maze. Links are priced between representative tiles; where the ways
// through the regions wind (a maze fills its sectors with long corridors), those prices say
// little of which regions the least way passes, and a plan's few regions near the goal can cost
// far more than a way through a region beside them. A mover within kNearGoalSectors sectors of
// the goal's sector, when the goal's region winds, searches the tiles of the box of sectors round
// the goal's, to the goal itself, without a plan. The box depends on the goal alone and the way
// found stays in it, so each later route, from further along that way, takes the rest of it: no
// plan of a route between can lead the mover back.
constexpr int kNearGoalSectors = 1;
// A region winds where its links cost more than this a move between the representative tiles
// (a straight way costs about 4 a move).
constexpr uint32_t kWindingLinkCost = 6;

STileRect NearGoalBox(int goalX, int goalY)
{
    const int sx = goalX >> 4, sy = goalY >> 4;
    return {(sx - kNearGoalSectors) * kSectorSize, (sy - kNearGoalSectors) * kSectorSize,
            (sx + kNearGoalSectors + 1) * kSectorSize, (sy + kNearGoalSectors + 1) * kSectorSize};
}

bool Winds(const CPathRegion* r)
{
    uint32_t cost = 0, moves = 0;
    for (int i = 0; i < r->LinkCount(); ++i) {
        const uint16_t word = r->LinkWord(i);
        if (word & CPathRegion::kPassageLink)
            continue;
        const CPathRegion* q = r->LinkAt(i);
        cost += word & CPathRegion::kCostMask;
        moves += static_cast<uint32_t>(std::max(std::abs(q->x - r->x), std::abs(q->y - r->y)));
    }
    return cost > kWindingLinkCost * moves;
}
} // namespace

SRouteWord BuildRoute(int x, int y, int layer, int goalX, int goalY, int goalLayer, int movementClass,
                      const uint16_t classCosts[16], const uint16_t occupancyCosts[8], CPathRegionArray& path,
                      int heldTile)
{
    if (x == goalX && y == goalY && layer == goalLayer) {
        EmptyPath(path);
        return {};
    }
    const int plane = PlaneOfClass(movementClass);
    CPathRegion* s = PathRegionAt(x, y, layer, plane);
    if (!s)
        return {};
    CPathRegion* const goalRegion = PathRegionAt(goalX, goalY, goalLayer, plane);
    // (A goal of another class, which the mover cannot stand on, is left to the plan: the tile
    // search would end the way on it.)
    const STileRect nearGoal = NearGoalBox(goalX, goalY);
    if (goalRegion && goalLayer == layer && goalRegion->MovementClass() == s->MovementClass() &&
        nearGoal.Contains(x, y) && Winds(goalRegion)) {
        PrepareWindow(nearGoal);
        if (SearchTiles(x, y, goalX, goalY, layer, classCosts, occupancyCosts) != 0) {
            // The path holds the regions the route passes, from the mover's on.
            path.SetSize(0, -1, 0);
            path.Reserve(kRegionPathRoom);
            path.Add(s);
            return TraceRoute(x, y, layer, movementClass, -1, path);
        }
        // The way leaves the box: a plan finds it.
        EmptyPath(path);
    }
    KeepPlanFrom(s, path);
    // A plan through regions that were rebuilt since is no plan: make a new one.
    if (!AllValid(path))
        EmptyPath(path);

    int n = 0;
    bool viaPassage = false;
    // A plan from a flow is shared by many movers of a group: their tile searches share labels too.
    bool sharedPlan = false;
    if (path.IsEmpty() && TakeSharedPlan(s, goalRegion, occupancyCosts, path)) {
        // A plan another search made for this goal leads from here: it is kept as the mover's own.
    } else if (path.IsEmpty() && FollowRegionFlow(s, goalRegion, occupancyCosts, kSharedPlanRegions, &path)) {
        // So does the flow of a place many movers head for.
        sharedPlan = true;
    } else if (path.IsEmpty() && MakeFlowInDemand(s, goalRegion, occupancyCosts) &&
               FollowRegionFlow(s, goalRegion, occupancyCosts, 2, &path)) {
        // Others asked for this goal too: one search towards the goal serves them all.
        sharedPlan = true;
    }
    if (path.IsEmpty()) {
        CPathRegion* t = goalRegion;
        uint32_t bits = 0;
        if (t == s) {
            path.Add(s);
        } else {
            // The plan counts the occupants on its way; when the sums leave the 16-bit costs,
            // a plain plan.
            const SPlanEnds ends{x, y, goalX, goalY, t && !KeptPlanTo(t, occupancyCosts)};
            uint16_t cost = SearchRegions(s, t, occupancyCosts, t ? &ends : nullptr);
            const bool occupiedPlan = cost != 0;
            if (cost == 0 && t)
                cost = SearchRegions(s, t);
            if (cost == 0) {
                t = FindReachedRegionNear(goalX, goalY, goalLayer, plane);
                if (!t)
                    t = FindFallbackRegion(goalX, goalY, s->Layer());
                if (!t)
                    return {};
            }
            TraceRegionPath(s, t, path, bits);
            if (path.IsEmpty())
                return {};
            if (occupiedPlan && t == PathRegionAt(goalX, goalY, goalLayer, plane))
                ShareRoutePlan(path, occupancyCosts);
        }
        for (int k = 0; k < 2 && !viaPassage; ++k) {
            if (bits & (1u << k)) {
                n = k;
                viaPassage = true;
            }
        }
    } else {
        const int count = path.GetCount();
        n = count;
        if (count >= 2 && HasPassageLink(path[0], path[1]))
            n = 0;
        else if (count >= 3 && HasPassageLink(path[1], path[2]))
            n = 1;
        viaPassage = n < 2 && n < count;
    }

    int wx = goalX, wy = goalY;
    if (viaPassage) {
        if (n + 1 >= path.GetCount() || !FindPassageTile(wx, wy, path[n], path[n + 1])) {
            // The passage is gone from the map: plan anew next time.
            EmptyPath(path);
            return {};
        }
        if (wx == x && wy == y && path[n]->Layer() == layer)
            return SRouteWord::Arrival();
    } else if (path.GetCount() == 3 && PathRegionAt(goalX, goalY, goalLayer, plane) == path[2]) {
        // The goal's region is the third: the route aims at the goal itself, since the side the
        // route enters that region from matters where occupants part it.
        n = 2;
    } else if (path.GetCount() >= 3) {
        n = 2;
        wx = path[2]->x;
        wy = path[2]->y;
        FindCheapTileNear(wx, wy, path[2], occupancyCosts);
        if (wx == x && wy == y && path[2]->Layer() == layer) {
            EmptyPath(path);
            return {};
        }
    } else {
        n = path.GetCount() - 1;
        if (PathRegionAt(goalX, goalY, goalLayer, plane) != path[n]) {
            FindNearestRegionTile(wx, wy, path[n]);
            // The tile nearest to the goal stays unless a dearest occupant holds it: a waypoint
            // moved further from the goal could let the next plan lead back.
            AvoidOccupiedWaypoint(wx, wy, path[n], occupancyCosts, DearestOccupancyCost(occupancyCosts));
            if (wx == x && wy == y) {
                EmptyPath(path);
                return {};
            }
        }
    }
    return RouteToWaypoint(x, y, layer, movementClass, n, wx, wy, classCosts, occupancyCosts, path, goalX, goalY,
                           !viaPassage && goalLayer == layer && PathRegionAt(goalX, goalY, goalLayer, plane) != nullptr,
                           sharedPlan, heldTile);
}

bool NoteRouteDemand(int x, int y, int layer, int goalX, int goalY, int goalLayer, int movementClass,
                     const uint16_t occupancyCosts[8])
{
    const int plane = PlaneOfClass(movementClass);
    const CPathRegion* s = PathRegionAt(x, y, layer, plane);
    const CPathRegion* t = PathRegionAt(goalX, goalY, goalLayer, plane);
    if (!s || !t || s == t)
        return false;
    SPathSearchState& state = PathSearchState();
    const uint64_t stamp = OccupancyStamp(occupancyCosts);
    // Asked for before, from here or elsewhere: more movers are on their way there. One entry a
    // goal and start: many movers of one region asking for one goal fill no more.
    bool before = false;
    SPathSearchState::SRouteDemand* same = nullptr;
    for (SPathSearchState::SRouteDemand& demand : state.routeDemands) {
        if (demand.goal != t || demand.graphVersion != state.graphVersion || demand.costsStamp != stamp)
            continue;
        before |= static_cast<uint16_t>(state.generation - demand.generation) < kRegionFlowSearches;
        if (demand.start == s)
            same = &demand;
    }
    if (same) {
        same->generation = state.generation;
        return before;
    }
    SPathSearchState::SRouteDemand& demand = state.routeDemands[state.nextRouteDemand];
    state.nextRouteDemand = (state.nextRouteDemand + 1) % SPathSearchState::kRouteDemands;
    demand = {t, s, stamp, state.graphVersion, state.generation};
    return before;
}

bool HasSharedRoutePlan(int x, int y, int layer, int goalX, int goalY, int goalLayer, int movementClass,
                        const uint16_t occupancyCosts[8])
{
    const int plane = PlaneOfClass(movementClass);
    int slot = 0, from = 0, to = 0;
    bool beside = false;
    CPathRegion* s = PathRegionAt(x, y, layer, plane);
    const CPathRegion* t = PathRegionAt(goalX, goalY, goalLayer, plane);
    return FindSharedPlan(s, t, occupancyCosts, slot, from, to, beside) ||
           FollowRegionFlow(s, t, occupancyCosts, kSharedPlanRegions, nullptr);
}

int MakeRouteFlow(int x, int y, int layer, int goalX, int goalY, int goalLayer, int movementClass,
                  const uint16_t occupancyCosts[8])
{
    const int plane = PlaneOfClass(movementClass);
    CPathRegion* s = PathRegionAt(x, y, layer, plane);
    CPathRegion* t = PathRegionAt(goalX, goalY, goalLayer, plane);
    if (!GoalInDemand(s, t, occupancyCosts))
        return 0;
    return MakeFlowInDemand(s, t, occupancyCosts) && FollowRegionFlow(s, t, occupancyCosts, kSharedPlanRegions, nullptr)
               ? 2
               : 1;
}
