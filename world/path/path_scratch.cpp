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

void PrepareWindow(const STileRect& requested)
{
    const STileRect bounds = SearchBounds();
    STileRect box{std::max(requested.left, bounds.left), std::max(requested.top, bounds.top),
                  std::min(requested.right, bounds.right), std::min(requested.bottom, bounds.bottom)};
    SPathSearchState& state = PathSearchState();
    ++state.labelUses;
    if (box.left >= box.right || box.top >= box.bottom) {
        state.window = {0, 0, 0, 0};
        return;
    }
    for (int y = box.top; y < box.bottom; ++y)
        std::fill_n(&state.labels[y * kPlaneSize + box.left], box.right - box.left, kLabelUnvisited);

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
    for (int x = ring.left; x < ring.right; ++x) {
        if (ring.top < box.top)
            state.labels[ring.top * kPlaneSize + x] = kLabelBlocked;
        if (ring.bottom > box.bottom)
            state.labels[box.bottom * kPlaneSize + x] = kLabelBlocked;
    }
    for (int y = box.top; y < box.bottom; ++y) {
        if (ring.left < box.left)
            state.labels[y * kPlaneSize + ring.left] = kLabelBlocked;
        if (ring.right > box.right)
            state.labels[y * kPlaneSize + box.right] = kLabelBlocked;
    }
    state.window = ring;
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
