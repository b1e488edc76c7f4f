#include "world/path/path_finder.h"

#include "world/path/path_sectors.h"
#include "world/path/path_tiles.h"

#include <algorithm>

using namespace Path;

namespace {
uint16_t g_generation = 0;

// The open list: a binary min-heap on the search cost; each region knows its place in it, so
// that a cheaper way to a region already open moves it up in place.
CPathRegion* g_open[kRegionOpenListCapacity];
int g_openCount = 0;

void NextGeneration()
{
    if (++g_generation != 0)
        return;
    for (int layer = 0; layer < kLayers; ++layer)
        for (int sy = 0; sy < kSectorsPerSide; ++sy)
            for (int sx = 0; sx < kSectorsPerSide; ++sx)
                for (CPathRegion* r : PathSector(sx, sy, layer))
                    r->searchGeneration = 0;
    g_generation = 1;
}

void Place(CPathRegion* r, int i)
{
    g_open[i] = r;
    r->openIndex = i;
}

void SiftUp(CPathRegion* r, int i)
{
    while (i > 0) {
        const int parent = (i - 1) / 2;
        if (g_open[parent]->searchCost <= r->searchCost)
            break;
        Place(g_open[parent], i);
        i = parent;
    }
    Place(r, i);
}

bool Insert(CPathRegion* r)
{
    if (g_openCount >= kRegionOpenListCapacity)
        return false;
    SiftUp(r, g_openCount++);
    return true;
}

CPathRegion* PopCheapest()
{
    CPathRegion* top = g_open[0];
    top->openIndex = -1;
    CPathRegion* last = g_open[--g_openCount];
    if (g_openCount == 0)
        return top;
    int i = 0;
    for (;;) {
        int child = 2 * i + 1;
        if (child >= g_openCount)
            break;
        if (child + 1 < g_openCount && g_open[child + 1]->searchCost < g_open[child]->searchCost)
            ++child;
        if (g_open[child]->searchCost >= last->searchCost)
            break;
        Place(g_open[child], i);
        i = child;
    }
    Place(last, i);
    return top;
}

void ClearOpen()
{
    for (int i = 0; i < g_openCount; ++i)
        g_open[i]->openIndex = -1;
    g_openCount = 0;
}
} // namespace

uint16_t PathSearchGeneration()
{
    return g_generation;
}

uint16_t SearchRegions(CPathRegion* start, CPathRegion* goal)
{
    NextGeneration();
    if (!start)
        return 0;
    const uint16_t gen = g_generation;
    start->searchCost = 0;
    start->searchGeneration = gen;
    ClearOpen();
    Insert(start);
    uint32_t best = 0xFFFF;

    // Every region of cost up to the goal's is taken off the list, in whatever order equal costs
    // come, so the costs and the reached set do not depend on that order.
    while (g_openCount > 0) {
        CPathRegion* p = PopCheapest();
        if (p->searchCost > best)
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
            const bool seen = q->searchGeneration == gen;
            if (seen && c >= q->searchCost)
                continue;
            q->searchGeneration = gen;
            q->searchCost = static_cast<uint16_t>(c);
            if (seen && q->openIndex >= 0) {
                SiftUp(q, q->openIndex);
            } else if (!Insert(q)) {
                // Out of room: nothing of this search may count as reached.
                ClearOpen();
                NextGeneration();
                return 0;
            }
            if (q == goal)
                best = c;
        }
    }
    ClearOpen();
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

int QueryPath(int x, int y, int layer, int goalX, int goalY, int goalLayer, int movementClass,
              CPathRegionArray& path)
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
