/*
 * Picks a tile near a start point from the class and occupant fields of the shared tile words. One
 * search jumps a distance along a heading and then widens in square rings, accepting unoccupied
 * tiles of the chosen class set; the other walks tile by tile along a quarter direction until a
 * tile blocks it. Both have a fallback answer, so a returned tile is not proof that the tile is
 * free.
 */
#include "world/tiles/free_tiles.h"

#include <cmath>

#include "core/containers/tables.h"
#include "world/tiles/tile_planes.h"

namespace {

constexpr uint32_t kBuildingField = 4;

uint32_t WordAt(int x, int y) { return IsPlaneTile(x, y) ? Planes().tileWord[TileIndex(x, y)] : 0; }

bool ClassIn(uint32_t word, int layer, uint32_t classMask)
{
    return ((1u << TileWord::Class(word, layer)) & classMask) != 0;
}

bool IsFree(int x, int y, int layer, uint32_t classMask)
{
    if (!IsPlaneTile(x, y))
        return false;
    const uint32_t word = WordAt(x, y);
    return TileWord::Occupant(word, layer) == 0 && ClassIn(word, layer, classMask);
}

// Looser than IsFree about occupants, since only a building blocks, but stricter about place: the
// tile must also lie in the rectangle.
bool IsWalkable(int x, int y, int layer, const STileRect& rect)
{
    if (!rect.Contains(x, y) || !IsPlaneTile(x, y))
        return false;
    const uint32_t word = WordAt(x, y);
    return ClassIn(word, layer, kLandClassMask) && TileWord::Occupant(word, layer) != kBuildingField;
}

} // namespace

STileOnLayer FindFreeTileToward(int x, int y, int layer, int heading, int distance, int secondClassSet,
                                const STileRect& rect)
{
    const uint32_t classMask = secondClassSet ? kWaterClassMask : kLandClassMask;
    const int h = heading & 0xFF;
    const int tx = x + int(std::lrint(double(float(distance) * SinTable[h])));
    const int ty = y - int(std::lrint(double(float(distance) * CosTable[h])));
    // The target tile is tested without the rectangle; only the ring tiles below are clipped to
    // it.
    if (IsFree(tx, ty, layer, classMask))
        return {tx, ty, layer};
    const auto tryTile = [&](int cx, int cy, STileOnLayer* out) {
        if (!rect.Contains(cx, cy) || (cx == x && cy == y) || !IsFree(cx, cy, layer, classMask))
            return false;
        *out = {cx, cy, layer};
        return true;
    };
    STileOnLayer found;
    for (int r = 1; r <= 4; ++r) {
        for (int cx = tx - r; cx <= tx + r; ++cx)
            if (tryTile(cx, ty - r, &found))
                return found;
        for (int cx = tx - r; cx <= tx + r; ++cx)
            if (tryTile(cx, ty + r, &found))
                return found;
        // The two rows already took the corners, so the columns leave them out: at r = 1 that
        // makes 3 + 3 + 1 + 1 = 8 tiles.
        for (int cy = ty - r + 1; cy <= ty + r - 1; ++cy)
            if (tryTile(tx - r, cy, &found))
                return found;
        for (int cy = ty - r + 1; cy <= ty + r - 1; ++cy)
            if (tryTile(tx + r, cy, &found))
                return found;
    }
    return {tx, ty, layer};
}

STileOnLayer FindFreeTileAlong(int x, int y, int layer, int heading, int count, const STileRect& rect)
{
    static constexpr int kQuarterStep[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    const int quarter = heading > 255 ? 0 : (heading >> 6) & 3;
    const int dx = kQuarterStep[quarter][0];
    const int dy = kQuarterStep[quarter][1];
    int cx = x;
    int cy = y;
    int steps = 0;
    while (steps < count) {
        cx += dx;
        cy += dy;
        if (!IsWalkable(cx, cy, layer, rect))
            break;
        ++steps;
    }
    // The position has already moved onto the tile that blocked: with count 5 and the third tile
    // blocked, steps is 2 and the third tile is returned. A count of 0 takes no step and goes on
    // to the neighbours.
    if (steps > 0)
        return {cx, cy, layer};
    static constexpr int kNeighbours[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    for (const auto& n : kNeighbours)
        if (IsWalkable(x + n[0], y + n[1], layer, rect))
            return {x + n[0], y + n[1], layer};
    return {x, y, layer};
}
