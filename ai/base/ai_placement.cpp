/*
 * Provides the breadth-first search tools for placing things on the tile grid, and the arithmetic
 * that turns a step into a heading and a building direction. A search starts the shared scratch at
 * one tile, then takes tiles from the ring and queues their neighbours until one is accepted or
 * the ring is empty. The visited map keeps a queued tile from being queued again. Since there is a
 * single scratch, a search must finish before the next one starts.
 */
#include "ai/base/ai_placement.h"

#include "ai/base/ai_tiles.h"
#include "objects/game_object.h"
#include "world/path/path_sectors.h"
#include "world/world.h"

#include <algorithm>
#include <cstring>

namespace {

SAISearchScratch s_scratch{};

// atan(k / 256) x 128 / pi rounded to the nearest integer, k = 0..256.
constexpr uint8_t kArcTangent[257] = {
    0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4,
    4, 4, 4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8,
    8, 8, 8, 9, 9, 9, 9, 9, 9, 10, 10, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 11, 12, 12, 12,
    12, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 14, 14, 14, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15, 15, 16,
    16, 16, 16, 16, 16, 16, 17, 17, 17, 17, 17, 17, 17, 17, 18, 18, 18, 18, 18, 18, 18, 19, 19, 19, 19, 19,
    19, 19, 19, 20, 20, 20, 20, 20, 20, 20, 20, 21, 21, 21, 21, 21, 21, 21, 21, 21, 22, 22, 22, 22, 22, 22,
    22, 22, 23, 23, 23, 23, 23, 23, 23, 23, 23, 24, 24, 24, 24, 24, 24, 24, 24, 24, 25, 25, 25, 25, 25, 25,
    25, 25, 25, 25, 26, 26, 26, 26, 26, 26, 26, 26, 26, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 28, 28, 28,
    28, 28, 28, 28, 28, 28, 28, 28, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 30, 30, 30, 30, 30, 30, 30,
    30, 30, 30, 30, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 32, 32, 32, 32, 32, 32, 32,
};
// Index 256 is really used: a diagonal step has a ratio of exactly 1, which reads the last entry,
// 32.
static_assert(sizeof(kArcTangent) == 257);

} // namespace

SAISearchScratch& AISearchScratch() { return s_scratch; }

void SAISearchScratch::Start(int x, int y)
{
    std::memset(visited, 0, sizeof visited);
    tail = 0;
    // The start tile sits in the last cell, just before tail = 0, so the ring holds one entry.
    // Taking it wraps head to 0, which equals tail and reads as empty.
    head = kRing - 1;
    queue[head] = uint32_t(y) << 16 | uint32_t(x & 0xFFFF);
}

// Does not check for an empty ring; the caller must test Empty first, or an old entry comes back.
void SAISearchScratch::Take(int* x, int* y)
{
    const uint32_t packed = queue[head];
    head = (head + 1) % kRing;
    *x = int(packed & 0xFFFF);
    *y = int(int16_t(packed >> 16));
}

bool SAISearchScratch::Visited(int x, int y) const
{
    // One bit per tile, 32 to a word. Rows are 256 wide, a multiple of 32, so x alone gives the
    // bit: tile (37, 2) is number 549, word 17, bit 5.
    const uint32_t index = uint32_t(x + 256 * y) >> 5;
    return index < 2048 && (visited[index] & (1u << (x & 31))) != 0;
}

bool SAISearchScratch::Push(int x, int y)
{
    const uint32_t index = uint32_t(x + 256 * y) >> 5;
    // An off-grid or visited tile also returns true, so true does not mean that something was
    // queued.
    if (index >= 2048 || (visited[index] & (1u << (x & 31))) != 0)
        return true;
    const uint32_t next = (tail + 1) % kRing;
    // One cell stays free, because head == tail already means empty; the ring thus holds at most
    // 2048 tiles. A refused tile is not marked visited.
    if (next == head)
        return false;
    visited[index] |= 1u << (x & 31);
    queue[tail] = uint32_t(y) << 16 | uint32_t(x & 0xFFFF);
    tail = next;
    return true;
}

SAISearchBounds WorldSearchBounds(const CWorld& world)
{
    const int m = world.margin;
    SAISearchBounds b;
    b.left = std::clamp(world.rect.left + m, 0, 255);
    // The rectangle's right and bottom edges are exclusive, hence the extra 1: 0 to 128 with a
    // margin of 4 gives 4..123.
    b.right = std::clamp(world.rect.right - 1 - m, 0, 255);
    b.top = std::clamp(world.rect.top + m, 0, 255);
    b.bottom = std::clamp(world.rect.bottom - 1 - m, 0, 255);
    return b;
}

bool OnFirstPassGround(int x, int y)
{
    return PathRegionAt(x, y, 0, 0) != nullptr || aitiles::LayerField(x, y) == TileWord::kOccupantPassage;
}

// The order decides which of several equally distant tiles is tried first, so changing it changes
// the chosen sites.
void QueueNeighbours(SAISearchScratch& s, const SAISearchBounds& b, int x, int y)
{
    const bool east = x < b.right, west = x > b.left, south = y < b.bottom, north = y > b.top;
    if (east)
        s.Push(x + 1, y);
    if (west)
        s.Push(x - 1, y);
    if (south)
        s.Push(x, y + 1);
    if (north)
        s.Push(x, y - 1);
    if (east && south)
        s.Push(x + 1, y + 1);
    if (west && south)
        s.Push(x - 1, y + 1);
    if (east && north)
        s.Push(x + 1, y - 1);
    if (west && north)
        s.Push(x - 1, y - 1);
}

int FindPlaceInRect(CWorld* world, CGameObject* object, int layer, int x, int y, int* outX, int* outY)
{
    if (world == nullptr || object == nullptr || x < 0 || x > 255 || y < 0 || y > 255)
        return 0;
    const SAISearchBounds b = WorldSearchBounds(*world);
    SAISearchScratch& s = AISearchScratch();
    s.Start(x, y);
    while (!s.Empty()) {
        int tx = 0, ty = 0;
        s.Take(&tx, &ty);
        // The attempt is the test: the object is really put on the tile, and the Placed flag tells
        // whether that worked. On success it is therefore already on the map.
        object->SetCellPosition(tx, ty, layer, 0, 1);
        if (object->HasFlags(ObjectFlag::Placed)) {
            *outX = tx;
            *outY = ty;
            return 1;
        }
        QueueNeighbours(s, b, tx, ty);
    }
    return 0;
}

int ArcTangentEntry(int k) { return k >= 0 && k <= 256 ? kArcTangent[k] : 0; }

int HeadingOfStep(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return 0;
    if (dy == 0)
        return dx >= 0 ? 64 : 192;
    if (dx == 0)
        return dy < 0 ? 0 : 128;
    // Widened to 64 bits so that neither negating the smallest int nor multiplying by 256 can
    // overflow.
    const int64_t a = dx < 0 ? -int64_t(dx) : dx, b = dy < 0 ? -int64_t(dy) : dy;
    if (a > b) {
        // The smaller side over the larger keeps the index within the table. For (3, -1) it is 256
        // / 3 = 85, the entry is 13 and the heading 64 - 13 = 51, which is building direction 1.
        const int r = kArcTangent[(b * 256) / a];
        if (dx > 0)
            return dy < 0 ? 64 - r : 64 + r;
        return dy > 0 ? 192 - r : 192 + r;
    }
    const int r = kArcTangent[(a * 256) / b];
    if (dx > 0)
        return dy < 0 ? 256 + r : 128 - r;
    return dy > 0 ? 128 + r : 256 - r;
}

// Each direction owns the 64 headings around its own: the diagonal step (1, 1) has heading 96 and
// still gives 1, while 97 gives 2.
int BuildingDirectionOfHeading(int h)
{
    if (h >= 33 && h <= 96)
        return 1;
    if (h >= 97 && h <= 160)
        return 2;
    if (h >= 161 && h <= 224)
        return 3;
    return 0;
}
