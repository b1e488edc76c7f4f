#include "world/path/path_scratch.h"

#include "world/path/path_region.h"
#include "world/path/path_search_state.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>

namespace Path {

uint16_t* Labels() { return PathSearchState().labels; }

CTileQueue& TileQueue() { return PathSearchState().tileOpen; }

const STileRect& SearchWindow() { return PathSearchState().window; }

STileRect SearchBounds()
{
    const CWorld* world = CurrentWorld();
    if (world && IsValidWorldRect(world->rect))
        return world->rect;
    return {0, 0, kPlaneSize, kPlaneSize};
}

namespace {
// Clips the box to the search bounds and makes the window's ring around it, blocked but where it
// would leave the bounds; the clipped box, empty (and no window) when nothing of it is left. The
// caller labels the box.
STileRect MakeWindowRing(const STileRect& requested)
{
    const STileRect bounds = SearchBounds();
    STileRect box{std::max(requested.left, bounds.left), std::max(requested.top, bounds.top),
                  std::min(requested.right, bounds.right), std::min(requested.bottom, bounds.bottom)};
    SPathSearchState& state = PathSearchState();
    ++state.labelUses;
    if (box.left >= box.right || box.top >= box.bottom) {
        state.window = {0, 0, 0, 0};
        return {0, 0, 0, 0};
    }
    // The ring, leaving out a side that would lie outside the bounds.
    STileRect ring = box;
    if (box.left > bounds.left)
        ring.left = box.left - 1;
    if (box.top > bounds.top)
        ring.top = box.top - 1;
    if (box.right < bounds.right)
        ring.right = box.right + 1;
    if (box.bottom < bounds.bottom)
        ring.bottom = box.bottom + 1;
    if (ring.top < box.top)
        std::fill_n(&state.labels[ring.top * kPlaneSize + ring.left], ring.right - ring.left, kLabelBlocked);
    if (ring.bottom > box.bottom)
        std::fill_n(&state.labels[box.bottom * kPlaneSize + ring.left], ring.right - ring.left, kLabelBlocked);
    for (int y = box.top; y < box.bottom; ++y) {
        if (ring.left < box.left)
            state.labels[y * kPlaneSize + ring.left] = kLabelBlocked;
        if (ring.right > box.right)
            state.labels[y * kPlaneSize + box.right] = kLabelBlocked;
    }
    state.window = ring;
    return box;
}
} // namespace

void PrepareWindow(const STileRect& requested)
{
    const STileRect box = MakeWindowRing(requested);
    uint16_t* labels = PathSearchState().labels;
    for (int y = box.top; y < box.bottom; ++y)
        std::fill_n(&labels[y * kPlaneSize + box.left], box.right - box.left, kLabelUnvisited);
}

bool IsRingedSearchWindow(int x, int y)
{
    const STileRect& window = SearchWindow();
    const STileRect bounds = SearchBounds();
    return window.left > bounds.left && window.top > bounds.top && window.right < bounds.right &&
           window.bottom < bounds.bottom && x > window.left && y > window.top && x < window.right - 1 &&
           y < window.bottom - 1;
}

void PrepareWholeWindow()
{
    const STileRect bounds = SearchBounds();
    SPathSearchState& state = PathSearchState();
    ++state.labelUses;
    for (int y = bounds.top; y < bounds.bottom; ++y)
        std::fill_n(&state.labels[y * kPlaneSize + bounds.left], bounds.right - bounds.left, kLabelUnvisited);
    state.window = bounds;
}

} // namespace Path

int PrepareSearchWindow(const CPathRegion* a, const CPathRegion* b, const CPathRegion* c)
{
    STileRect box{a->left, a->top, a->right, a->bottom};
    for (const CPathRegion* r : {b, c}) {
        if (!r)
            continue;
        box.left = std::min(box.left, r->left);
        box.top = std::min(box.top, r->top);
        box.right = std::max(box.right, r->right);
        box.bottom = std::max(box.bottom, r->bottom);
    }
    Path::PrepareWindow(box);
    return c ? c->Key() : -1;
}

void PrepareConfinedWindow(const CPathRegion* const* regions, int count, int layer, int plane)
{
    using namespace Path;
    STileRect box{regions[0]->left, regions[0]->top, regions[0]->right, regions[0]->bottom};
    for (int k = 1; k < count; ++k) {
        box.left = std::min(box.left, regions[k]->left);
        box.top = std::min(box.top, regions[k]->top);
        box.right = std::max(box.right, regions[k]->right);
        box.bottom = std::max(box.bottom, regions[k]->bottom);
    }
    box = MakeWindowRing(box);
    // Sector by sector: a sector without one of the regions is blocked whole; in the others each
    // row of the sector is worked out whole, every tile unvisited where its id is one of the
    // regions' ids in the sector and blocked elsewhere, with no branch a tile (the compiler does a
    // row at a time), and its tiles inside the box are copied.
    uint16_t* labels = Labels();
    const uint8_t* ids = Planes().regions[2 * layer + plane];
    for (int sy = box.top >> 4; sy << 4 < box.bottom; ++sy) {
        for (int sx = box.left >> 4; sx << 4 < box.right; ++sx) {
            // The regions' ids in the sector, each once (at most one a region of it).
            uint8_t kept[kMaxRegionsPerSector];
            int keptCount = 0;
            for (int k = 0; k < count; ++k)
                if (regions[k]->SectorX() == sx && regions[k]->SectorY() == sy &&
                    std::find(kept, kept + keptCount, regions[k]->id) == kept + keptCount)
                    kept[keptCount++] = regions[k]->id;
            const int x0 = std::max(box.left, sx << 4), x1 = std::min(box.right, (sx + 1) << 4);
            const int y0 = std::max(box.top, sy << 4), y1 = std::min(box.bottom, (sy + 1) << 4);
            for (int y = y0; y < y1; ++y) {
                uint16_t* row = labels + y * kPlaneSize;
                if (keptCount == 0) {
                    std::fill(row + x0, row + x1, kLabelBlocked);
                    continue;
                }
                const uint8_t* rowIds = ids + y * kPlaneSize + (sx << 4);
                uint8_t inRegions[kSectorSize] = {};
                for (int k = 0; k < keptCount; ++k)
                    for (int i = 0; i < kSectorSize; ++i)
                        inRegions[i] |= rowIds[i] == kept[k] ? 1 : 0;
                uint16_t sectorRow[kSectorSize];
                for (int i = 0; i < kSectorSize; ++i)
                    sectorRow[i] = static_cast<uint16_t>(kLabelBlocked | inRegions[i] * (kLabelUnvisited ^ kLabelBlocked));
                std::copy(sectorRow + (x0 - (sx << 4)), sectorRow + (x1 - (sx << 4)), row + x0);
            }
        }
    }
}
