#pragma once
// The breadth-first searches of the computer player over the 256 x 256 tile grid: the placement
// of an object nearest to a wished tile, and the scratch storage (ring queue and visited map) that
// the placement search and the site floods share. The storage is program-wide and not
// re-entrant: the searches run on the game thread one at a time.

#include <cstdint>

class CGameObject;
class CWorld;

// The shared scratch of the breadth-first searches: a ring of 2049 packed tiles (y << 16 | x) and
// a visited map with the bit order of the computer player's tile maps. 2049 entries hold the
// widest front of an eight-neighbour search on the grid.
struct SAISearchScratch {
    static constexpr uint32_t kRing = 2049;
    uint32_t queue[kRing];
    uint32_t head;
    uint32_t tail;
    uint32_t visited[2048];

    void Start(int x, int y);
    bool Empty() const { return head == tail; }
    void Take(int* x, int* y);
    // Queues the tile unless it was visited; marks it visited. False when the ring is full.
    bool Push(int x, int y);
    bool Visited(int x, int y) const;
};
SAISearchScratch& AISearchScratch();

// Bounds of a search, inclusive, within 0..255.
struct SAISearchBounds {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

void QueueNeighbours(SAISearchScratch& s, const SAISearchBounds& b, int x, int y);

// The bounds of a search over the world's rectangle less its margin, clamped to 0..255 so that
// they stay inside the grid the packing and the visited map hold.
SAISearchBounds WorldSearchBounds(const CWorld& world);

// Whether the first pass of a site flood may stand on (x, y): a path region lies there, or the
// tile is a passage.
bool OnFirstPassGround(int x, int y);

// The site flood of the computer player: breadth-first from (x, y) within the bounds, in two
// passes, the first only over tiles on the ground units can reach (OnFirstPassGround), the second
// over every tile. 1 and the first tile for which accept(x, y) holds in the outs, or 0 when the
// whole area was walked twice without one.
template <class Accept>
int FloodSearchSites(const SAISearchBounds& b, int x, int y, Accept&& accept, int* outX, int* outY)
{
    SAISearchScratch& s = AISearchScratch();
    for (int pass = 0; pass < 2; ++pass) {
        s.Start(x, y);
        while (!s.Empty()) {
            int tx = 0, ty = 0;
            s.Take(&tx, &ty);
            if (pass == 0 && !OnFirstPassGround(tx, ty))
                continue;
            if (accept(tx, ty)) {
                *outX = tx;
                *outY = ty;
                return 1;
            }
            QueueNeighbours(s, b, tx, ty);
        }
    }
    return 0;
}

// Queues the eight neighbours of (x, y) that lie within the bounds and were not visited, in the
// order east, west, south, north, south-east, south-west, north-east, north-west.
void QueueNeighbours(SAISearchScratch& s, const SAISearchBounds& b, int x, int y);

// Puts the object (not yet on the map) on the tile nearest to (x, y) where its own placement
// succeeds, trying tiles breadth-first inside the world's rectangle less its margin. 1 and the
// tile in the outs when the object stands placed; 0 (outs untouched) when no tile fits or the
// wished tile lies outside 0..255.
int FindPlaceInRect(CWorld* world, CGameObject* object, int layer, int x, int y, int* outX, int* outY);

// The heading (256ths of a turn, 0 toward smaller y, 64 toward larger x) of the step (dx, dy),
// from the 257-entry arctangent table; (0, 0) gives 0.
int HeadingOfStep(int dx, int dy);
// The building direction 0..3 of a heading: 33..96 -> 1, 97..160 -> 2, 161..224 -> 3, else 0.
int BuildingDirectionOfHeading(int heading);
// T[k] = atan(k / 256) x 128 / pi rounded, k = 0..256.
int ArcTangentEntry(int k);
