#pragma once
// The open list of the region searches (world/path/path_finder.h).

#include "world/path/path_finder.h"

#include <algorithm>
#include <cstdint>

// Costs stay below 0xffff and the lower bound of the cost left below 1024 (path_finder.cpp checks
// it), so every estimate has a bucket of its own.
constexpr int kRegionEstimateBuckets = 0x10000 + 1024;

// The open list: regions in buckets by the estimate (cost so far plus the bound of the cost left)
// they had when they were put on it, each bucket a chain of entries. Estimates of the regions
// taken off never fall, so a cursor walks up the buckets. A region is put on again whenever a
// cheaper way to it is found; the entries it leaves behind no longer match its estimate and are
// passed over when they come up. Which of the regions of equal estimate comes first does not
// matter: the search ends only after every region whose estimate is at most the goal's cost, so
// every region on a least-cost path is taken off with its least cost whatever the order.
class CRegionOpenList {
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

    // The region likely taken off next (the first of the chain of the least estimate), or none:
    // the search starts the loads of its neighbours while it works on the one taken off.
    const CPathRegion* PeekCheapest() const
    {
        const int32_t e = m_count > 0 ? m_heads[m_cursor] : 0;
        return e != 0 ? m_entries[e].region : nullptr;
    }

private:
    struct SEntry {
        CPathRegion* region;
        int32_t next; // 0 ends a chain
    };
    // Entry 0 is the end mark, so that the heads start out empty.
    SEntry m_entries[kRegionOpenListCapacity + 1];
    int32_t m_heads[kRegionEstimateBuckets] = {};
    int m_count = 0;
    uint32_t m_cursor = 0;
    uint32_t m_highest = 0;
    int32_t m_used = 1;
    int32_t m_free = 0;
};
