#pragma once
// The scratch state every tile search shares: one 16-bit label per tile of the planes and an
// open list of tiles. One search runs at a time (game thread or under the frame
// semaphore); nothing is allocated per search.
//
// Labels: 0xffff unvisited, 0xfefe blocked (the ring around a search window), 0xfffe refused by
// a route search, any other value the tile's cost in the current search. A search window is a
// box of tiles labelled unvisited inside a blocked ring; searches only ever enter tiles of the
// current window, so labels left elsewhere by earlier searches are never read as costs.

#include "world/tiles/tile_rect.h"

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
// Lower bounds of the cost from the tiles of a window to one tile (x, y), by the farther of a
// tile's column and its row from it: `ofMoves` gives the bound for a number of moves and must
// grow with it. Filled once a search, looked up for every tile the search puts on its list.
struct SMoveBounds {
    template <class FOfMoves>
    SMoveBounds(const STileRect& window, int x, int y, FOfMoves ofMoves)
    {
        for (int tx = window.left; tx < window.right; ++tx)
            column[tx] = ofMoves(static_cast<uint32_t>(tx > x ? tx - x : x - tx));
        for (int ty = window.top; ty < window.bottom; ++ty)
            row[ty] = ofMoves(static_cast<uint32_t>(ty > y ? ty - y : y - ty));
    }
    // A tile of the window.
    uint32_t operator()(int tx, int ty) const { return std::max(column[tx], row[ty]); }
    uint32_t column[256], row[256];
};
// Whether the current window has its ring of blocked tiles on every side and holds (x, y), the
// tile a search starts from, inside the ring. The ring stays blocked through a search, so that
// every tile it takes off lies inside the ring: no move from one leaves the window.
bool IsRingedSearchWindow(int x, int y);

// The open list of the tile searches: tiles ordered by a key (the cost, or for a search aimed at
// a tile the cost plus a lower bound of the cost left), then by row, then by column. That order is
// total, so the searches take tiles off in the same order whatever the list is made of, and the
// labels they leave behind (which the route traces read) do not depend on it.
//
// The keys taken off never fall in these searches, so the list keeps a current key: the tiles of
// that key in a set of bits by tile (three levels, so that the first tile is three bit scans
// away), every tile of a higher key in a bucket of its key, each bucket a chain, and tiles of a
// lower or very high key in a binary heap. When no tile of the current key is left, the next
// bucket moves into the set. Each tile goes on and off the list in constant time. A tile is in
// the list at most once a key: the searches put a tile on again only at a lower cost.
class CTileQueue {
public:
    void Clear()
    {
        // Only the buckets that still hold tiles are emptied: with dear occupants the keys left
        // behind run thousands of buckets past the current one, most of them empty.
        if (m_bucketCount > 0 && m_highest > m_current)
            for (uint32_t w = (m_current + 1) >> 6; w <= m_highest >> 6; ++w) {
                for (uint64_t bits = m_filled[w]; bits != 0; bits &= bits - 1)
                    m_heads[w * 64 + static_cast<uint32_t>(__builtin_ctzll(bits))] = 0;
                m_filled[w] = 0;
            }
        // Only the words of the set that hold tiles are cleared.
        for (uint32_t top = m_top; top != 0; top &= top - 1) {
            const int i = __builtin_ctz(top);
            for (uint64_t mid = m_mid[i]; mid != 0; mid &= mid - 1)
                m_bits[i * 64 + __builtin_ctzll(mid)] = 0;
            m_mid[i] = 0;
        }
        m_top = 0;
        m_count = 0;
        m_heapCount = 0;
        m_bucketCount = 0;
        m_current = UINT32_MAX;
        m_highest = 0;
        m_used = 1;
        m_free = 0;
    }
    bool IsEmpty() const { return m_count == 0; }
    // False when the list is full: the caller's search then ends without a result. Inline, as
    // PopTile: the tile searches spend much of their time here.
    [[gnu::always_inline]] bool PushTile(uint32_t tile, uint32_t key)
    {
        if (m_count >= kTileHeapCapacity)
            return false;
        // An empty list keeps the key last taken off as its current one (a cleared list takes
        // the first key): a search whose list empties for a moment (a narrow way) pushes the
        // neighbours of the tile it took off in no order of their keys, and with the first of
        // them as the current key the lower ones would go to the heap.
        if (m_count++ == 0 && key < m_current)
            m_current = key;
        if (key == m_current) {
            AddToSet(tile);
            return true;
        }
        if (key < m_current || key >= kBuckets) {
            PushHeap(static_cast<uint64_t>(key) << 16 | tile);
            return true;
        }
        int32_t e = m_free;
        if (e != 0)
            m_free = m_entries[e].next;
        else
            e = m_used++;
        m_entries[e] = {m_heads[key], static_cast<uint16_t>(tile)};
        m_heads[key] = e;
        m_filled[key >> 6] |= uint64_t(1) << (key & 63);
        m_highest = std::max(m_highest, key);
        ++m_bucketCount;
        return true;
    }
    [[gnu::always_inline]] bool Push(int x, int y, uint32_t key)
    {
        return PushTile(static_cast<uint32_t>(y << 8 | x), key);
    }
    // Takes off the first tile (y << 8 | x) and its key; the list must not be empty.
    [[gnu::always_inline]] uint32_t PopTile(uint32_t& key)
    {
        --m_count;
        if (m_heapCount > 0 && (m_heap[0] >> 16) < m_current)
            return PopHeap(key);
        if (m_top == 0) {
            const uint32_t lone = NextKey();
            if (lone != kNoTile) {
                key = m_current;
                return lone;
            }
        }
        const int i = __builtin_ctz(m_top);
        const int j = i * 64 + __builtin_ctzll(m_mid[i]);
        const uint64_t bits = m_bits[j];
        if ((m_bits[j] = bits & (bits - 1)) == 0 && (m_mid[i] &= m_mid[i] - 1) == 0)
            m_top &= m_top - 1;
        key = m_current;
        return static_cast<uint32_t>(j * 64 + __builtin_ctzll(bits));
    }
    [[gnu::always_inline]] void Pop(int& x, int& y, uint32_t& key)
    {
        const uint32_t tile = PopTile(key);
        x = static_cast<int>(tile & 0xFF);
        y = static_cast<int>(tile >> 8);
    }
    void Pop(int& x, int& y, int& key)
    {
        uint32_t k;
        Pop(x, y, k);
        key = static_cast<int>(k);
    }

private:
    // Keys below this have buckets; higher ones (costs far above any the game uses) go to the heap.
    static constexpr uint32_t kBuckets = 1u << 17;
    void AddToSet(uint32_t tile)
    {
        const uint32_t j = tile >> 6, i = tile >> 12;
        m_bits[j] |= uint64_t(1) << (tile & 63);
        m_mid[i] |= uint64_t(1) << (j & 63);
        m_top |= 1u << i;
    }
    // Moves the tiles of the next key (the next bucket holding tiles, or the heap's first key past
    // the buckets) into the empty set. A bucket of one tile is taken off at once instead: that
    // tile (kNoTile otherwise), the first of its key whatever comes later.
    static constexpr uint32_t kNoTile = UINT32_MAX;
    [[gnu::noinline]] uint32_t NextKey()
    {
        if (m_bucketCount > 0) {
            // The next bucket holding tiles: the first bit of m_filled past the current key.
            uint32_t w = (m_current + 1) >> 6;
            uint64_t bits = m_filled[w] & (~uint64_t(0) << ((m_current + 1) & 63));
            while (bits == 0)
                bits = m_filled[++w];
            m_current = w * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
            m_filled[w] &= ~(uint64_t(1) << (m_current & 63));
            if (const int32_t e = m_heads[m_current]; m_entries[e].next == 0) {
                m_entries[e].next = m_free;
                m_free = e;
                --m_bucketCount;
                m_heads[m_current] = 0;
                return m_entries[e].tile;
            }
            for (int32_t e = m_heads[m_current]; e != 0;) {
                const int32_t next = m_entries[e].next;
                AddToSet(m_entries[e].tile);
                m_entries[e].next = m_free;
                m_free = e;
                --m_bucketCount;
                e = next;
            }
            m_heads[m_current] = 0;
            return kNoTile;
        }
        if (m_heapCount == 0)
            return kNoTile;
        m_current = static_cast<uint32_t>(m_heap[0] >> 16);
        while (m_heapCount > 0 && (m_heap[0] >> 16) == m_current) {
            std::pop_heap(m_heap, m_heap + m_heapCount, std::greater<uint64_t>());
            AddToSet(static_cast<uint32_t>(m_heap[--m_heapCount] & 0xFFFF));
        }
        return kNoTile;
    }
    [[gnu::noinline]] void PushHeap(uint64_t entry)
    {
        m_heap[m_heapCount++] = entry;
        std::push_heap(m_heap, m_heap + m_heapCount, std::greater<uint64_t>());
    }
    [[gnu::noinline]] uint32_t PopHeap(uint32_t& key)
    {
        std::pop_heap(m_heap, m_heap + m_heapCount, std::greater<uint64_t>());
        const uint64_t entry = m_heap[--m_heapCount];
        key = static_cast<uint32_t>(entry >> 16);
        return static_cast<uint32_t>(entry & 0xFFFF);
    }
    struct SEntry {
        int32_t next; // 0 ends a chain
        uint16_t tile;
    };
    uint64_t m_heap[kTileHeapCapacity];
    int m_heapCount = 0;
    // Bucket entries; entry 0 is the end mark, so that the heads start out empty.
    SEntry m_entries[kTileHeapCapacity + 1];
    int32_t m_heads[kBuckets] = {};
    // Bit k set while bucket k holds a tile.
    uint64_t m_filled[kBuckets / 64] = {};
    int m_bucketCount = 0;
    int m_count = 0; // every tile on the list: heap, buckets and set
    // The tiles of the current key: bit t of m_bits for tile t, bit j of m_mid[j / 64] when word j
    // holds one, bit i of m_top when m_mid[i] does.
    uint64_t m_bits[1024] = {};
    uint64_t m_mid[16] = {};
    uint32_t m_top = 0;
    uint32_t m_current = UINT32_MAX; // no bucket at or below it holds a tile
    uint32_t m_highest = 0;          // no bucket above it holds a tile (since the last clear)
    int32_t m_used = 1;
    int32_t m_free = 0;
};
CTileQueue& TileQueue();

} // namespace Path

// Labels the boxes of A, B (may be none) and C (may be none) as one search window (see above).
// Returns C's region key, or -1 when C is none.
int PrepareSearchWindow(const CPathRegion* a, const CPathRegion* b, const CPathRegion* c);
// Makes the window over the box of the regions (count of them): their tiles (by their ids on the
// layer and plane, each region matched within its own sector) unvisited, every other tile of the
// box blocked, and the ring around it blocked as PrepareWindow makes it. A search of the window
// enters only the regions' tiles.
void PrepareConfinedWindow(const CPathRegion* const* regions, int count, int layer, int plane);
