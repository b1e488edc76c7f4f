#include "world/path/path_finder.h"

#include "world/path/path_sectors.h"
#include "world/path/path_tiles.h"

#include <algorithm>

using namespace Path;

namespace {
uint16_t g_generation = 0;

// The open list, sorted by falling cost so that the cheapest entry is taken from the end. Among
// entries of equal cost the one added last is taken first.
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

// Index after the last entry whose cost is at least `cost`.
int InsertPosition(uint16_t cost)
{
    CPathRegion** end = g_open + g_openCount;
    return static_cast<int>(std::partition_point(g_open, end, [cost](const CPathRegion* r) {
                                return r->searchCost >= cost;
                            }) - g_open);
}

bool Insert(CPathRegion* r)
{
    if (g_openCount >= kRegionOpenListCapacity)
        return false;
    const int at = InsertPosition(r->searchCost);
    std::move_backward(g_open + at, g_open + g_openCount, g_open + g_openCount + 1);
    g_open[at] = r;
    ++g_openCount;
    return true;
}

void Remove(CPathRegion* r)
{
    // Entries of r's cost start at the first index whose cost is not above it.
    const uint16_t cost = r->searchCost;
    int i = static_cast<int>(std::partition_point(g_open, g_open + g_openCount, [cost](const CPathRegion* e) {
                                 return e->searchCost > cost;
                             }) - g_open);
    for (; i < g_openCount && g_open[i]->searchCost == cost; ++i) {
        if (g_open[i] == r) {
            std::move(g_open + i + 1, g_open + g_openCount, g_open + i);
            --g_openCount;
            return;
        }
    }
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
    g_openCount = 0;
    g_open[g_openCount++] = start;
    uint32_t best = 0xFFFF;

    while (g_openCount > 0) {
        CPathRegion* p = g_open[--g_openCount];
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
            if (q->searchGeneration == gen) {
                if (c >= q->searchCost)
                    continue;
                Remove(q);
            } else {
                q->searchGeneration = gen;
            }
            q->searchCost = static_cast<uint16_t>(c);
            if (!Insert(q)) {
                // Out of room: nothing of this search may count as reached.
                g_openCount = 0;
                NextGeneration();
                return 0;
            }
            if (q == goal)
                best = c;
        }
    }
    g_openCount = 0;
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
