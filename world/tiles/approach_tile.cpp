/*
 * Chooses the tile beside an object where a unit should stand. The entry points gather candidates,
 * the four neighbours of a point or the edge ring of a footprint, and pass them to Choose. It
 * drops tiles that are off the plane, excluded, of the wrong class or held by other occupants,
 * then ranks the rest by spread and distance. The two searches differ in the spread function they
 * supply: one gives a constant 0, so distance decides, the other measures how uneven the tile
 * would be.
 */
#include "world/tiles/approach_tile.h"

#include "world/tiles/footprint.h"
#include "world/tiles/tile_planes.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr int kWorstSpread = INT_MAX;
constexpr int kFlatSpread = 32;

// RingTiles appends without a bounds check and can write one entry per window cell, so the arrays
// must hold kWindowSize x kWindowSize tiles.
struct SCandidates {
    int x[36];
    int y[36];
    int count = 0;
};

void PointNeighbours(int x, int y, SCandidates& out)
{
    const int dx[4] = {0, -1, 1, 0};
    const int dy[4] = {-1, 0, 0, 1};
    for (int k = 0; k < 4; ++k) {
        out.x[out.count] = x + dx[k];
        out.y[out.count] = y + dy[k];
        ++out.count;
    }
}

void RingTiles(uint32_t word, int x, int y, SCandidates& out)
{
    const uint64_t ring = FootprintEdgeRing(FootprintMask(word));
    const int ox = WindowOriginX(word, x);
    const int oy = WindowOriginY(word, y);
    for (int i = 0; i < kWindowSize; ++i) {
        for (int j = 0; j < kWindowSize; ++j) {
            if (ring >> WindowBit(i, j) & 1) {
                out.x[out.count] = ox + j;
                out.y[out.count] = oy + i;
                ++out.count;
            }
        }
    }
}

bool AcceptsClass(int movementClass, uint32_t tileClass)
{
    // The class is used as a bit number and must stay below 32; the masks then test a whole group
    // of classes at once.
    const uint32_t bit = 1u << tileClass;
    switch (movementClass) {
    case eMoveLand:
        return bit & kLandClassMask;
    case eMoveWater:
        return bit & kWaterClassMask;
    case eMoveAny:
        return bit & (kLandClassMask | kWaterClassMask);
    default:
        return false;
    }
}

int Distance(const SMapPosition& target, int x, int y)
{
    const int dx = std::abs(target.x - TileCentre(x));
    const int dy = std::abs(target.y - TileCentre(y));
    // Approximates the straight-line distance without a root: offsets of 300 and 400 give 400 +
    // 150 = 550, where the exact value is 500.
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// Height of the vertex at (vx, vy) as the levelled approach sees it.
int VertexHeight(const STileRect& footprint, int baseHeight, int layer, int vx, int vy)
{
    // Right and bottom are included because tiles have a vertex on their far side too: a footprint
    // over columns 10 and 11 (left 10, right 12) touches vertices 10, 11 and 12.
    if (vx >= footprint.left && vx <= footprint.right && vy >= footprint.top && vy <= footprint.bottom)
        return baseHeight;
    if (layer > 0)
        return kFlatGround;
    // The last tile's far vertices lie one past the plane and read the last column or row instead.
    // Negative values are not handled here; Choose rejects tiles off the plane before it asks for
    // a spread.
    vx = std::min(vx, kPlaneSize - 1);
    vy = std::min(vy, kPlaneSize - 1);
    return Planes().groundHeight[TileIndex(vx, vy)];
}

int CornerSpread(const STileRect& footprint, int baseHeight, int layer, int x, int y)
{
    int lo = INT_MAX;
    int hi = INT_MIN;
    for (int k = 0; k < 4; ++k) {
        // Bit 0 of k picks the left or right vertex, bit 1 the top or bottom one.
        const int h = VertexHeight(footprint, baseHeight, layer, x + (k & 1), y + (k >> 1));
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    // Small unevenness counts as level, so distance decides between such tiles: a spread of 31
    // becomes 0, while 32 stays 32.
    return hi - lo < kFlatSpread ? 0 : hi - lo;
}

// Picks among the candidates; `spreadOf` ranks before the distance when given.
template <typename SpreadFn>
int Choose(const SCandidates& c, const SApproachSubject& s, const SMapPosition& target, int movementClass,
           int excluded1, int excluded2, SpreadFn spreadOf, STilePosition& out)
{
    const SWorldPlanes& planes = Planes();
    const int targetX = target.TileX();
    const int targetY = target.TileY();
    bool found = false;
    bool foundFree = false;
    int bestSpread = kWorstSpread;
    int bestDistance = INT_MAX;
    for (int k = 0; k < c.count; ++k) {
        const int x = c.x[k];
        const int y = c.y[k];
        // Objects at the edge of the planes have neighbours outside them: never candidates.
        if (!IsPlaneTile(x, y))
            continue;
        const int packed = PackTile(x, y);
        // A packed plane tile is never negative, so kNoTile matches none of them.
        if (packed == excluded1 || packed == excluded2)
            continue;
        const uint32_t word = planes.tileWord[TileIndex(x, y)];
        if (!AcceptsClass(movementClass, TileWord::Class(word, s.layer)))
            continue;
        const uint32_t occupant = TileWord::Occupant(word, s.layer);
        // The target's own tile counts as free whoever holds it, since the occupant there may be
        // the very unit that is looking for a place.
        const bool isFree = occupant == TileWord::kOccupantFree || (x == targetX && y == targetY);
        // Tiles held by occupants 1 or 2 are a fallback, considered only until the first free tile
        // turns up.
        if (!isFree && (foundFree || (occupant != 1 && occupant != 2)))
            continue;
        const int spread = spreadOf(x, y, word);
        const int distance = Distance(target, x, y);
        const bool better = spread < bestSpread || (spread == bestSpread && distance < bestDistance);
        // The first free tile replaces an occupied choice even when it is more uneven or farther
        // away; from then on free tiles compete by spread, then distance. On a full tie the
        // earlier candidate stays. A spread of kWorstSpread equals the starting value, so such a
        // tile can still win through its distance when nothing better exists.
        if ((isFree && !foundFree) || better) {
            foundFree = foundFree || isFree;
            found = true;
            bestSpread = spread;
            bestDistance = distance;
            out = {x, y, s.layer};
        }
    }
    return found ? 1 : 0;
}

} // namespace

int FindApproachTile(const SApproachSubject& s, const SMapPosition& target, int movementClass, int excluded1,
                     int excluded2, STilePosition& out)
{
    SCandidates c;
    if (s.pointPlaced)
        PointNeighbours(s.x, s.y, c);
    else
        RingTiles(s.footprint, s.x, s.y, c);
    return Choose(
        c, s, target, movementClass, excluded1, excluded2, [](int, int, uint32_t) { return 0; }, out);
}

int FindApproachTileLevel(const SApproachSubject& s, const SMapPosition& target, int movementClass, int baseHeight,
                          int excluded1, int excluded2, STilePosition& out)
{
    SCandidates c;
    RingTiles(s.footprint, s.x, s.y, c);
    const STileRect footprint = FootprintRectAt(s.footprint, s.x, s.y);
    auto spreadOf = [&](int x, int y, uint32_t word) {
        // Rough surface tiles rank behind those with a measured spread but are not ruled out.
        if (s.layer == 0 && (word & TileWord::kClassMask) == TileWord::kClassRough)
            return kWorstSpread;
        return CornerSpread(footprint, baseHeight, s.layer, x, y);
    };
    return Choose(c, s, target, movementClass, excluded1, excluded2, spreadOf, out);
}
