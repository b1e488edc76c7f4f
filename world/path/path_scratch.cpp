#include "world/path/path_scratch.h"

#include "world/path/path_region.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>

namespace Path {
namespace {
uint16_t g_labels[kPlaneTiles];
CTileQueue g_open;
STileRect g_window{0, 0, 0, 0};
} // namespace

uint16_t* Labels()
{
    return g_labels;
}

CTileQueue& TileQueue()
{
    return g_open;
}

const STileRect& SearchWindow()
{
    return g_window;
}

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
    if (box.left >= box.right || box.top >= box.bottom) {
        g_window = {0, 0, 0, 0};
        return;
    }
    for (int y = box.top; y < box.bottom; ++y)
        std::fill_n(&g_labels[y * kPlaneSize + box.left], box.right - box.left, kLabelUnvisited);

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
            g_labels[ring.top * kPlaneSize + x] = kLabelBlocked;
        if (ring.bottom > box.bottom)
            g_labels[box.bottom * kPlaneSize + x] = kLabelBlocked;
    }
    for (int y = box.top; y < box.bottom; ++y) {
        if (ring.left < box.left)
            g_labels[y * kPlaneSize + ring.left] = kLabelBlocked;
        if (ring.right > box.right)
            g_labels[y * kPlaneSize + box.right] = kLabelBlocked;
    }
    g_window = ring;
}

void PrepareWholeWindow()
{
    const STileRect bounds = SearchBounds();
    for (int y = bounds.top; y < bounds.bottom; ++y)
        std::fill_n(&g_labels[y * kPlaneSize + bounds.left], bounds.right - bounds.left, kLabelUnvisited);
    g_window = bounds;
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
