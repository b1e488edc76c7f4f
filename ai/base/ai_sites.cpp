// Where the computer player may put a building: the building's own placement test, the two tile
// maps and stricter terrain rules that keep a free ring around every building; on top of them the
// searches by rings, toward the enemy, by flood for a free rectangle, for a resource site and for
// the nearest free tile.

#include "ai/base/ai_placement.h"
#include "ai/ai_player.h"
#include "ai/base/ai_tiles.h"

#include "buildings/building.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/path/path_sectors.h"
#include "world/world.h"

#include <algorithm>

namespace {

// Buildings of this kind cover four tiles by eight, more than the 7 by 7 cells CoveredCells can
// describe, so CheckSiteSurroundings spells out their rectangles.
constexpr int kLongFootprintKind = eBuildingAirport;

int CanPlace(CGameObject* sample, int x, int y, int direction)
{
    CBuilding* b = CBuilding::From(sample);
    // The grid test must precede the casts below: a negative coordinate would wrap to a large
    // uint16_t and name a different tile.
    if (b == nullptr || !aitiles::OnGrid(x, y))
        return 0;
    SMapPosition tile;
    tile.x = uint16_t(x);
    tile.y = uint16_t(y);
    tile.z = 0;
    // The mask keeps the direction to the four quarter turns, 0 to 3.
    return b->CanPlaceAt(tile, direction & 3, 0) != 0 ? 1 : 0;
}

// Both corners are inclusive. The scan stops at the first tile that fails, and a rectangle whose
// end lies before its start passes without a single call of f.
template <class F>
bool AllTiles(int x0, int y0, int x1, int y1, F f)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (!f(x, y))
                return false;
    return true;
}

// Lowers r so that the square of half-side r around (x, y) stays inside the world rectangle.
int ShrinkRadius(const CWorld* world, int x, int y, int r)
{
    if (world == nullptr)
        return 0;
    // The right and bottom edges are exclusive, hence the extra 1: with rect.right 100 and x 95
    // the radius can be at most 4. A point outside the rectangle gives a negative radius, and
    // SearchRings then runs no ring.
    r = std::min(r, world->rect.right - 1 - x);
    r = std::min(r, world->rect.bottom - 1 - y);
    r = std::min(r, x - world->rect.left);
    r = std::min(r, y - world->rect.top);
    return r;
}

// Rings 1..r around (x, y): row y + k, row y - k, column x - k, column x + k; the first tile the
// test passes is written back.
template <class F>
int SearchRings(int* x, int* y, int from, int r, F test)
{
    // The centre is copied because x and y are also the outputs. They change only on a hit, so
    // after a 0 the caller still has its starting point.
    const int cx = *x, cy = *y;
    for (int k = from; k <= r; ++k) {
        // Corners belong to a row and a column and may be tested twice, which is harmless as long
        // as the test has no side effects. Within a ring the winner is the first in scan order,
        // not the nearest by straight distance.
        for (int tx = cx - k; tx <= cx + k; ++tx)
            if (test(tx, cy + k)) { *x = tx; *y = cy + k; return 1; }
        for (int tx = cx - k; tx <= cx + k; ++tx)
            if (test(tx, cy - k)) { *x = tx; *y = cy - k; return 1; }
        for (int ty = cy - k; ty <= cy + k; ++ty)
            if (test(cx - k, ty)) { *x = cx - k; *y = ty; return 1; }
        for (int ty = cy - k; ty <= cy + k; ++ty)
            if (test(cx + k, ty)) { *x = cx + k; *y = ty; return 1; }
    }
    return 0;
}

} // namespace

int CountPlayerPresence(CWorldPlayer* worldPlayer, int x, int y, int r)
{
    if (worldPlayer == nullptr || worldPlayer->playerIndex < 0 || worldPlayer->playerIndex >= kPlayerSlots)
        return 0;
    // The counts are kept per cell of 4 by 4 tiles, so r is in cells, not tiles. With x = 42 and r
    // = 2 the cells 8 to 12 are summed, which are the tiles 32 to 51.
    const int cx0 = std::clamp(x / 4 - r, 0, kCellGridSize - 1), cx1 = std::clamp(x / 4 + r, 0, kCellGridSize - 1);
    const int cy0 = std::clamp(y / 4 - r, 0, kCellGridSize - 1), cy1 = std::clamp(y / 4 + r, 0, kCellGridSize - 1);
    int n = 0;
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx)
            n += Planes().playerCounts[CellIndex(cx, cy)][worldPlayer->playerIndex];
    return n;
}

// The building's own placement test always applies. A nonzero relaxed skips only the stricter
// terrain rules and the ring around other buildings, so a caller can retry with it when the strict
// search finds nothing.
int CAIPlayer::TestBuildingSite(CGameObject* sample, int x, int y, int direction, int relaxed)
{
    if (CanPlace(sample, x, y, direction) == 0)
        return 0;
    if (relaxed != 0)
        return 1;
    return CheckSiteSurroundings(sample, x, y, direction);
}

// Only reads buildingMap, so the surroundings of standing and planned buildings must already be
// marked there; on a stale map a site could touch a neighbour's ring.
int CAIPlayer::CheckSiteSurroundings(CGameObject* sample, int x, int y, int direction)
{
    using namespace aitiles;
    CBuilding* b = CBuilding::From(sample);
    if (b == nullptr)
        return 0;
    const uint32_t* map = buildingMap.data();
    const auto noFlag = [](int tx, int ty) { return !TerrainFlagged(tx, ty); };
    const auto clear = [](int tx, int ty) { return Clear(tx, ty); };
    const auto unmarked = [map](int tx, int ty) { return OnGrid(tx, ty) && TestTileBit(map, tx, ty) == 0; };
    if (b->GetTemplateKind() == kLongFootprintKind) {
        // The anchor is the lower left tile here. At (50, 60) the footprint is x 50 to 53 and y 53
        // to 60, which must be unflagged and unmarked, while the clear test takes one more tile on
        // each side: x 49 to 54, y 52 to 61.
        if (direction == 0)
            return AllTiles(x, y - 7, x + 3, y, noFlag) && AllTiles(x - 1, y - 8, x + 4, y + 1, clear) &&
                           AllTiles(x, y - 7, x + 3, y, unmarked)
                       ? 1
                       : 0;
        return AllTiles(x, y, x + 7, y + 3, noFlag) && AllTiles(x - 1, y - 1, x + 8, y + 4, clear) &&
                       AllTiles(x, y, x + 7, y + 3, unmarked)
                   ? 1
                   : 0;
    }
    // Headings divide the circle into 256 steps, so a quarter turn is 64: direction 3 becomes 192.
    const uint64_t cells = CoveredCells(sample, (direction & 3) * 64);
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            if (!CellCovered(cells, dx, dy))
                continue;
            const int tx = x + dx, ty = y + dy;
            if (TerrainFlagged(tx, ty))
                return 0;
            // The eight neighbours of each covered tile must be unoccupied and not of class 5, but
            // may hold a resource or a mine; off-grid neighbours fail, which keeps buildings away
            // from the grid's edge.
            if (!AllTiles(tx - 1, ty - 1, tx + 1, ty + 1,
                          [](int ax, int ay) { return OnGrid(ax, ay) && !Occupied(ax, ay) && Class(ax, ay) != 5; }))
                return 0;
            // The stricter test covers the tile itself and its neighbours to the right, above and
            // diagonally between them, the same sides to which MarkBuildingSurroundings widens the
            // mark of a single-tile building.
            if (!AllTiles(tx, ty - 1, tx + 1, ty, [&](int ax, int ay) { return clear(ax, ay) && unmarked(ax, ay); }))
                return 0;
        }
    return 1;
}

// Ring 0 is the starting tile itself. The row above is tried before the row below, the reverse of
// SearchRings, so the two can choose different tiles of the same ring. The radius is not cut at
// the world's edge, because CanPlace rejects off-grid tiles; outX and outY are written only on
// success.
int CAIPlayer::FindSiteInRings(int slot, int direction, int x, int y, int radius, int* outX, int* outY, int relaxed)
{
    CGameObject* sample = GetTemplateSample(GetBuildingSlotType(slot));
    if (sample == nullptr)
        return 0;
    for (int r = 0; r <= radius; ++r) {
        const auto test = [&](int tx, int ty) {
            if (TestBuildingSite(sample, tx, ty, direction, relaxed) == 0)
                return false;
            *outX = tx;
            *outY = ty;
            return true;
        };
        for (int tx = x - r; tx <= x + r; ++tx)
            if (test(tx, y - r))
                return 1;
        for (int tx = x - r; tx <= x + r; ++tx)
            if (test(tx, y + r))
                return 1;
        for (int ty = y - r; ty <= y + r; ++ty)
            if (test(x - r, ty))
                return 1;
        for (int ty = y - r; ty <= y + r; ++ty)
            if (test(x + r, ty))
                return 1;
    }
    return 0;
}

// The facing q serves twice: it picks the side to search, 0 up, 1 right, 2 down and 3 left, and it
// is the direction the building is tested in.
int CAIPlayer::FindSiteTowardEnemy(int slot, int x, int y, int inner, int outer, int* outX, int* outY, int relaxed)
{
    CGameObject* sample = GetTemplateSample(GetBuildingSlotType(slot));
    if (sample == nullptr)
        return 0;
    const int q = FaceTowardEnemy(x, y);
    const auto test = [&](int tx, int ty) {
        if (TestBuildingSite(sample, tx, ty, q, relaxed) == 0)
            return false;
        *outX = tx;
        *outY = ty;
        return true;
    };
    // d is the distance forward and k the offset to either side. From (50, 50) with q = 0, inner =
    // 3 and outer = 6, the first tiles tried are (53, 46) and (47, 46). The breaks leave only the
    // switch, so the search goes on with the next k.
    for (int d = inner + 1; d <= outer; ++d)
        for (int k = inner; k <= outer; ++k) {
            switch (q) {
            case 0: if (test(x + k, y - d) || test(x - k, y - d)) return 1; break;
            case 1: if (test(x + d, y + k) || test(x + d, y - k)) return 1; break;
            case 2: if (test(x + k, y + d) || test(x - k, y + d)) return 1; break;
            case 3: if (test(x - d, y + k) || test(x - d, y - k)) return 1; break;
            default: return 0;
            }
        }
    return 0;
}

int CAIPlayer::IsRectFree(int x, int y, int w, int h, int m)
{
    using namespace aitiles;
    CWorld* world = World();
    if (world == nullptr || x + w > world->rect.right || y - h < world->rect.top)
        return 0;
    const uint32_t* built = buildingMap.data();
    const uint32_t* reserved = reservedTiles.data();
    // (x, y) is the lower left tile, so the rectangle grows right and up: at (20, 30) with w = 4
    // and h = 3 it covers x 20 to 23 and y 28 to 30.
    if (!AllTiles(x, y - h + 1, x + w - 1, y, [built](int tx, int ty) {
            return OnGrid(tx, ty) && TestTileBit(built, tx, ty) == 0 && !Occupied(tx, ty) && Clear(tx, ty);
        }))
        return 0;
    // One more tile on every side must be unoccupied and clear. Off-grid tiles count as occupied,
    // so a rectangle touching the grid's edge fails.
    if (!AllTiles(x - 1, y - h, x + w, y + 1, [](int tx, int ty) { return !Occupied(tx, ty) && Clear(tx, ty); }))
        return 0;
    return AllTiles(x - m, y - m, x + w + m - 1, y + h + m, [reserved](int tx, int ty) {
               return OnGrid(tx, ty) && LayerField(tx, ty) != TileWord::kOccupantPassage &&
                      TestTileBit(reserved, tx, ty) == 0;
           })
               ? 1
               : 0;
}

int CAIPlayer::FloodFindFreeRect(int x, int y, int w, int h, int m, int* outX, int* outY)
{
    CWorld* world = World();
    if (world == nullptr)
        return 0;
    // A negative coordinate asks for a default start: the base point, or with bit 4 of features2
    // the player's start position, or the middle of the world if that slot has none.
    if (x < 0 || y < 0) {
        const int p = PlayerNumber();
        if ((features2 & 4) == 0) {
            x = basePoint.x;
            y = basePoint.y;
        } else if (p >= 0 && p < 16 && (world->levelInfo.slots[p].slotFlags & 1) != 0) {
            // Start positions are relative to the world, whereas the tile planes use absolute
            // coordinates, so the world's corner is added.
            x = world->levelInfo.slots[p].startX + world->rect.left;
            y = world->levelInfo.slots[p].startY + world->rect.top;
        } else {
            x = (world->rect.left + world->rect.right) / 2;
            y = (world->rect.top + world->rect.bottom) / 2;
        }
    }
    if (!aitiles::OnGrid(x, y))
        return 0;
    return FloodSearchSites(
        WorldSearchBounds(*world), x, y, [&](int tx, int ty) { return IsRectFree(tx, ty, w, h, m) != 0; }, outX, outY);
}

int CAIPlayer::FindResourceSite(int* outX, int* outY)
{
    using namespace aitiles;
    CGameObject* sample = GetTemplateSample(GetBuildingSlotType(5));
    if (sample == nullptr)
        return 0;
    // Without a known enemy the pointer stays null and the presence test below is skipped.
    CWorldPlayer* enemy = (features & AIFeature::HasEnemy) != 0 ? GetEnemyWorldPlayer() : nullptr;
    for (int32_t i = 0; i < nearResourceTiles.Count(); ++i) {
        const int32_t packed = nearResourceTiles[i].value;
        const int x = packed & 0xFF, y = (packed >> 8) & 0xFF;
        if (Occupied(x, y) || Class(x, y) == 5 || TestTileBit(reservedTiles.data(), x, y) != 0 ||
            CanPlace(sample, x, y, 0) == 0)
            continue;
        // The first acceptable tile in list order wins, not the nearest. A tile is passed over if
        // the enemy has any presence within two cells of it.
        if (enemy == nullptr || CountPlayerPresence(enemy, x, y, 2) == 0) {
            *outX = x;
            *outY = y;
            // Success is 2 here, not 1, so callers should compare with 0.
            return 2;
        }
    }
    return 0;
}

int CAIPlayer::FindFreePlaceNear(CGameObject* sample, int* x, int* y, int mode)
{
    using namespace aitiles;
    const uint32_t* built = buildingMap.data();
    const uint32_t* reserved = reservedTiles.data();
    if (mode == 0 ? (OnGrid(*x, *y) && TestTileBit(built, *x, *y) == 0 && CanPlace(sample, *x, *y, 0) != 0)
                  : CanPlace(sample, *x, *y, 0) != 0)
        return 1;
    // The rings stop at r - 1, seven at most, because mode 0 also looks one tile beyond the
    // candidate and that tile must stay inside the world.
    const int r = ShrinkRadius(World(), *x, *y, 8);
    const auto test = [&](int tx, int ty) {
        if (mode == 0)
            return AllTiles(tx - 1, ty - 1, tx + 1, ty + 1,
                            [](int ax, int ay) { return OnGrid(ax, ay) && !Occupied(ax, ay) && Class(ax, ay) != 5; }) &&
                   CanPlace(sample, tx, ty, 0) != 0 && TestTileBit(built, tx, ty) == 0;
        // CanPlace comes first because it refuses off-grid tiles, which must not be used as an
        // index into the bit map.
        return CanPlace(sample, tx, ty, 0) != 0 && TestTileBit(reserved, tx, ty) == 0;
    };
    return SearchRings(x, y, 1, r - 1, test);
}

// A free starting tile is returned unchanged. If nothing is free within the radius, x and y keep
// their values, so a caller that ignores the result goes on with its original point.
int CAIPlayer::FindFreeTileNear(int* x, int* y, int radius)
{
    using namespace aitiles;
    const uint32_t* reserved = reservedTiles.data();
    const int r = ShrinkRadius(World(), *x, *y, radius);
    const auto free = [reserved](int tx, int ty) {
        return OnGrid(tx, ty) && TestTileBit(reserved, tx, ty) == 0 && !Occupied(tx, ty) && Resource(tx, ty) == 0;
    };
    if (free(*x, *y))
        return 1;
    return SearchRings(x, y, 1, r, free);
}
