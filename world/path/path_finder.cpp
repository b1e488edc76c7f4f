#include "world/path/path_finder.h"

#include "world/path/path_search_state.h"
#include "world/path/path_sectors.h"
#include "world/path/path_tiles.h"

#include <algorithm>
#include <cstdlib>

using namespace Path;

namespace {
// A lower bound of the cost from r to the goal: the moves between the representative tiles at the
// cheapest step cost. Every tile entered costs at least kLeastStepCost, and a link is measured
// over tiles between the representative tiles of its regions, one tile a move, so the bound
// never overestimates and falls by no more than a link costs along it. None without a goal, or
// while passages can shorten the way.
constexpr uint32_t kLeastStepCost = 3;
struct SCostLeft {
    const CPathRegion* goal = nullptr;
    uint32_t operator()(const CPathRegion* r) const
    {
        if (!goal)
            return 0;
        const int dx = std::abs(r->x - goal->x), dy = std::abs(r->y - goal->y);
        return kLeastStepCost * static_cast<uint32_t>(std::max(dx, dy));
    }
};

// Costs stay below 0xffff and the bound below kLeastStepCost * kPlaneSize, so every estimate has
// a bucket of its own in the open list.
static_assert(kLeastStepCost * kPlaneSize <= kRegionEstimateBuckets - 0x10000);

void NextGeneration()
{
    uint16_t& generation = PathSearchState().generation;
    if (++generation != 0)
        return;
    for (int layer = 0; layer < kLayers; ++layer)
        for (int sy = 0; sy < kSectorsPerSide; ++sy)
            for (int sx = 0; sx < kSectorsPerSide; ++sx)
                for (CPathRegion* r : PathSector(sx, sy, layer))
                    r->searchGeneration = 0;
    generation = 1;
}

} // namespace

uint16_t PathSearchGeneration() { return PathSearchState().generation; }

uint16_t SearchRegions(CPathRegion* start, CPathRegion* goal)
{
    NextGeneration();
    if (!start)
        return 0;
    const uint16_t gen = PathSearchState().generation;
    CRegionOpenList& open = PathSearchState().regionOpen;
    const SCostLeft costLeft{CPathRegion::PassageLinkCount() == 0 ? goal : nullptr};
    start->searchCost = 0;
    start->searchGeneration = gen;
    start->searchEstimate = costLeft(start);
    open.Clear();
    open.Push(start);
    uint32_t best = 0xFFFF;

    // Least estimate first. The bound never overestimates and grows by no more than a link costs
    // along it, so a region taken off the list has its least cost; the search stops once nothing
    // left can reach the goal more cheaply. Without a goal in reach every reachable region is
    // taken off, with its least cost.
    while (CPathRegion* p = open.PopCheapest()) {
        if (p->searchEstimate > best)
            break;
        for (int i = 0; i < p->LinkCount(); ++i) {
            const uint16_t word = p->LinkWord(i);
            if (word & CPathRegion::kClosedLink)
                continue;
            const uint32_t c = p->searchCost + (word & CPathRegion::kCostMask);
            // Costs are 16 bits with 0xffff meaning "none": longer paths count as unreachable.
            if (c >= 0xFFFF)
                continue;
            CPathRegion* q = p->LinkAt(i);
            if (q->searchGeneration == gen && c >= q->searchCost)
                continue;
            q->searchGeneration = gen;
            q->searchCost = static_cast<uint16_t>(c);
            q->searchEstimate = c + costLeft(q);
            if (!open.Push(q)) {
                // Out of room: nothing of this search may count as reached.
                open.Clear();
                NextGeneration();
                return 0;
            }
            if (q == goal)
                best = c;
        }
    }
    open.Clear();
    return best != 0xFFFF ? goal->searchCost : 0;
}

void TraceRegionPath(CPathRegion* start, CPathRegion* goal, CPathRegionArray& path, uint32_t& passageBits)
{
    passageBits = 0;
    path.RemoveAll();
    if (!WasReached(start) || !WasReached(goal))
        return;
    path.Add(goal);
    CPathRegion* r = goal;
    uint32_t cost = goal->searchCost;
    // Every step goes to a strictly cheaper region, so the walk ends at the start.
    while (r != start) {
        CPathRegion* next = nullptr;
        uint16_t word = 0;
        for (int i = 0; i < r->LinkCount() && !next; ++i) {
            CPathRegion* n = r->LinkAt(i);
            word = r->LinkWord(i);
            if (WasReached(n) && static_cast<uint32_t>(n->searchCost + (word & CPathRegion::kCostMask)) == cost &&
                n->searchCost < cost)
                next = n;
        }
        if (!next) {
            path.RemoveAll();
            passageBits = 0;
            return;
        }
        passageBits = passageBits * 2 + ((word & CPathRegion::kPassageLink) ? 1 : 0);
        path.InsertAt(0, next);
        r = next;
        cost = next->searchCost;
    }
}

CPathRegion* FindReachedRegionNear(int x, int y, int layer, int plane)
{
    CPathRegion* best = nullptr;
    for (int tx = x - 1; tx <= x + 1; ++tx) {
        for (int ty = y - 1; ty <= y + 1; ++ty) {
            CPathRegion* r = PathRegionAt(tx, ty, layer, plane);
            if (WasReached(r) && (!best || r->searchCost < best->searchCost))
                best = r;
        }
    }
    return best;
}

int QueryPath(int x, int y, int layer, int goalX, int goalY, int goalLayer, int movementClass, CPathRegionArray& path)
{
    if (x == goalX && y == goalY && layer == goalLayer) {
        path.RemoveAll();
        return 0;
    }
    const int plane = PlaneOfClass(movementClass);
    CPathRegion* s = PathRegionAt(x, y, layer, plane);
    if (!s)
        return -1;
    CPathRegion* g = PathRegionAt(goalX, goalY, goalLayer, plane);
    if (s == g) {
        path.Add(s);
        return path.GetCount();
    }
    if (SearchRegions(s, g) == 0) {
        g = FindReachedRegionNear(goalX, goalY, goalLayer, plane);
        if (!g)
            return -1;
    }
    uint32_t bits = 0;
    TraceRegionPath(s, g, path, bits);
    return path.GetCount();
}
