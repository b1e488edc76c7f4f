/*
 * Searches square rings around a start tile for the first tile where the object's own placement
 * succeeds. Tiles outside the playable rectangle are skipped without being tried or counted, so
 * the start tile itself may lie outside it.
 */
#include "players/builtins/nearest_place.h"

#include "objects/game_object.h"
#include "world/world.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool TryTile(CGameObject& object, int x, int y, int layer, int* tried)
{
    if (tried != nullptr)
        ++*tried;
    object.SetCellPosition(x, y, layer, 0, 1);
    return object.HasFlags(ObjectFlag::Placed);
}

} // namespace

bool PlaceOnNearestTile(CGameObject& object, const CWorld& world, int x, int y, int layer, int* tried)
{
    // Right and bottom are exclusive: a rectangle from 0 to 128 with margin 8 allows tiles 8 to
    // 119.
    const int left = world.rect.left + world.margin, right = world.rect.right - world.margin;
    const int top = world.rect.top + world.margin, bottom = world.rect.bottom - world.margin;
    if (left >= right || top >= bottom)
        return false;
    // Rings past the farthest corner hold no tile of the rectangle.
    const int reach = std::max({std::abs(x - left), std::abs(x - right), std::abs(y - top), std::abs(y - bottom)});
    for (int ring = 0; ring <= reach; ++ring) {
        for (int ty = y - ring; ty <= y + ring; ++ty) {
            if (ty < top || ty >= bottom)
                continue;
            // The ring's top and bottom rows are whole; the rows between have their two ends.
            const bool edgeRow = ty == y - ring || ty == y + ring;
            // On a middle row of ring 2 the step is 4, so only x - 2 and x + 2 are visited.
            const int step = edgeRow || ring == 0 ? 1 : 2 * ring;
            for (int tx = x - ring; tx <= x + ring; tx += step) {
                if (tx < left || tx >= right)
                    continue;
                if (TryTile(object, tx, ty, layer, tried))
                    return true;
            }
        }
    }
    return false;
}
