#include "world/path/path_finder.h"

#include "world/path/path_sectors.h"
#include "world/path/path_tiles.h"

#include <algorithm>
#include <cstdlib>

using namespace Path;

namespace {
uint16_t g_generation = 0;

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
// a bucket of its own.
constexpr int kEstimateBuckets = 0x10000 + 1024;
static_assert(kLeastStepCost * kPlaneSize <= 1024);

// The open list: regions in buckets by the estimate (cost so far plus the bound of the cost left)
// they had when they were put on it, each bucket a chain of entries. Estimates of the regions
// taken off never fall, so a cursor walks up the buckets. A region is put on again whenever a
// cheaper way to it is found; the entries it leaves behind no longer match its estimate and are
// passed over when they come up. Which of the regions of equal estimate comes first does not
// matter: the search ends only after every region whose estimate is at most the goal's cost, so
// every region on a least-cost path is taken off with its least cost whatever the order.
class COpenList {
public:
    void Clear()
    {
        // The chains left behind lie between the cursor and the highest estimate put on.
        if (m_count > 0)
            std::fill(m_heads + m_cursor, m_heads + m_highest + 1, 0);
        m_count = 0;
        m_cursor = 0;
        m_highest = 0;
        m_used = 1;
        m_free = 0;
    }
    bool Push(CPathRegion* r)
    {
        int32_t e = m_free;
        if (e != 0)
            m_free = m_entries[e].next;
        else if (m_used <= kRegionOpenListCapacity)
            e = m_used++;
        else
            return false;
        const uint32_t estimate = r->searchEstimate;
        if (m_count == 0 || estimate < m_cursor)
            m_cursor = estimate;
        m_highest = std::max(m_highest, estimate);
        m_entries[e] = {r, m_heads[estimate]};
        m_heads[estimate] = e;
        ++m_count;
        return true;
    }
    // The region of least estimate, or none when the list holds no current entry.
    CPathRegion* PopCheapest()
    {
        while (m_count > 0) {
            while (m_heads[m_cursor] == 0)
                ++m_cursor;
            const int32_t e = m_heads[m_cursor];
            CPathRegion* r = m_entries[e].region;
            m_heads[m_cursor] = m_entries[e].next;
            m_entries[e].next = m_free;
            m_free = e;
            --m_count;
            if (r->searchEstimate == m_cursor)
                return r;
        }
        return nullptr;
    }

private:
    struct SEntry {
        CPathRegion* region;
        int32_t next; // 0 ends a chain
    };
    // Entry 0 is the end mark, so that the heads start out empty.
    SEntry m_entries[kRegionOpenListCapacity + 1];
    int32_t m_heads[kEstimateBuckets] = {};
    int m_count = 0;
    uint32_t m_cursor = 0;
    uint32_t m_highest = 0;
    int32_t m_used = 1;
    int32_t m_free = 0;
};
COpenList g_open;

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
    const SCostLeft costLeft{CPathRegion::PassageLinkCount() == 0 ? goal : nullptr};
    start->searchCost = 0;
    start->searchGeneration = gen;
    start->searchEstimate = costLeft(start);
    g_open.Clear();
    g_open.Push(start);
    uint32_t best = 0xFFFF;

    // Least estimate first. The bound never overestimates and grows by no more than a link costs
    // along it, so a region taken off the list has its least cost; the search stops once nothing
    // left can reach the goal more cheaply. Without a goal in reach every reachable region is
    // taken off, with its least cost.
    while (CPathRegion* p = g_open.PopCheapest()) {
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
            if (!g_open.Push(q)) {
                // Out of room: nothing of this search may count as reached.
                g_open.Clear();
                NextGeneration();
                return 0;
            }
            if (q == goal)
                best = c;
        }
    }
    g_open.Clear();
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
