#pragma once
// The scratch state every tile search shares: one 16-bit label per tile of the planes and a
// binary min-heap of tiles. One search runs at a time (game thread or under the frame
// semaphore); nothing is allocated per search.
//
// Labels: 0xffff unvisited, 0xfefe blocked (the ring around a search window), 0xfffe refused by
// a route search, any other value the tile's cost in the current search. A search window is a
// box of tiles labelled unvisited inside a blocked ring; searches only ever enter tiles of the
// current window, so labels left elsewhere by earlier searches are never read as costs.

#include "world/tile_rect.h"

#include <algorithm>
#include <cstdint>
#include <functional>

class CPathRegion;

namespace Path {

constexpr uint16_t kLabelUnvisited = 0xFFFF;
constexpr uint16_t kLabelRefused = 0xFFFE;
constexpr uint16_t kLabelBlocked = 0xFEFE;
constexpr int kTileHeapCapacity = 20480;

uint16_t* Labels();
inline uint16_t& Label(int x, int y) { return Labels()[y * 256 + x]; }

// A lower bound of the cost of a way between two tiles when every tile entered costs at least
// `least`: one tile a move, diagonal moves counted like straight ones.
constexpr uint32_t LeastCostBetween(int x0, int y0, int x1, int y1, uint32_t least)
{
    const int dx = x0 > x1 ? x0 - x1 : x1 - x0;
    const int dy = y0 > y1 ? y0 - y1 : y1 - y0;
    return least * static_cast<uint32_t>(dx > dy ? dx : dy);
}

// The rectangle searches stay inside: the current world's rectangle, or the whole planes when
// no world is current.
STileRect SearchBounds();

// The current window including its ring; a tile search enters no tile outside it.
const STileRect& SearchWindow();
inline bool InSearchWindow(int x, int y)
{
    const STileRect& w = SearchWindow();
    return x >= w.left && x < w.right && y >= w.top && y < w.bottom;
}
// Makes the window: `box` labelled unvisited, the ring around it blocked except where the ring
// would leave SearchBounds(). The box is clipped to the search bounds.
void PrepareWindow(const STileRect& box);
// A window over the whole of the search bounds, every tile unvisited.
void PrepareWholeWindow();

// The tile heap, ordered by a key (then row, then column): the cost, or for a search aimed at
// a tile the cost plus a lower bound of the cost left.
class CTileHeap {
public:
    void Clear() { m_count = 0; }
    bool IsEmpty() const { return m_count == 0; }
    // False when the heap is full: the caller's search then ends without a result. Inline: the
    // tile searches spend much of their time here.
    bool Push(int x, int y, uint32_t key)
    {
        if (m_count >= kTileHeapCapacity)
            return false;
        m_entries[m_count++] = static_cast<uint64_t>(key) << 16 | static_cast<uint64_t>(y) << 8 |
                               static_cast<uint64_t>(x);
        std::push_heap(m_entries, m_entries + m_count, std::greater<uint64_t>());
        return true;
    }
    void Pop(int& x, int& y, uint32_t& key)
    {
        std::pop_heap(m_entries, m_entries + m_count, std::greater<uint64_t>());
        const uint64_t e = m_entries[--m_count];
        x = static_cast<int>(e & 0xFF);
        y = static_cast<int>((e >> 8) & 0xFF);
        key = static_cast<uint32_t>(e >> 16);
    }
    void Pop(int& x, int& y, int& key)
    {
        uint32_t k;
        Pop(x, y, k);
        key = static_cast<int>(k);
    }

private:
    uint64_t m_entries[kTileHeapCapacity];
    int m_count = 0;
};
CTileHeap& TileHeap();

} // namespace Path

// Labels the boxes of A, B (may be none) and C (may be none) as one search window (see above).
// Returns C's region key, or -1 when C is none.
int PrepareSearchWindow(const CPathRegion* a, const CPathRegion* b, const CPathRegion* c);
