#include "world/path/path_sectors_local.h"

#include "world/game/game_session.h"
#include "world/path/path_finder.h"
#include "world/path/path_passages.h"
#include "world/path/path_search_state.h"
#include "world/path/path_scratch.h"
#include "world/path/path_tiles.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>

using namespace Path;

SPathSearchState::SPathSearchState()
{
    // The kept plans have their room from the start: keeping one never allocates in a game step.
    for (SSharedPlan& plan : sharedPlans)
        plan.path.Reserve(kRegionPathRoom);
}

SPathSearchState::~SPathSearchState()
{
    // Linked regions hold each other: the links are cut so that every region is freed.
    for (auto& layer : sectors)
        for (auto& row : layer)
            for (auto& list : row)
                for (int i = list.GetCount() - 1; i >= 0; --i)
                    list[i]->Detach();
}

SPathSearchState& PathSearchState() { return CurrentGameSession().PathSearch(); }

namespace {
bool IsSector(int sx, int sy, int layer)
{
    return sx >= 0 && sy >= 0 && sx < kSectorsPerSide && sy < kSectorsPerSide && layer >= 0 && layer < kLayers;
}

int MiddleDistance(int x, int y) { return TileDistance((x & 15) - 8, (y & 15) - 8); }

void DropRegions(CPathRegionArray& list)
{
    for (int i = list.GetCount() - 1; i >= 0; --i)
        list[i]->Detach();
    list.RemoveAll();
}

// Links the two regions of a passage in both id planes: from gets the open link, to the closed
// reverse.
void LinkPassagePair(int fx, int fy, int fLayer, int tx, int ty, int tLayer)
{
    constexpr uint16_t kOpen = kPassageLinkCost | CPathRegion::kPassageLink;
    constexpr uint16_t kClosed = kOpen | CPathRegion::kClosedLink;
    for (int plane = 0; plane < 2; ++plane) {
        CPathRegion* from = PathRegionAt(fx, fy, fLayer, plane);
        CPathRegion* to = PathRegionAt(tx, ty, tLayer, plane);
        if (!from || !to || from == to)
            continue;
        from->AddLinkOnce(to, kOpen);
        to->AddLinkOnce(from, kClosed);
    }
}

// At most 16 border tiles, three moves across from each, two id planes.
constexpr int kMaxBorderPairs = 16 * 3 * 2;

// The pairs (id in A << 8 | id in B) of regions of sector A and its neighbour B whose tiles touch
// through an open move, in either id plane, sorted and each once: the order of A's list, and
// within it of B's.
int TouchingRegionPairs(int ax, int ay, int bx, int by, int layer, uint16_t* pairs)
{
    const int dx = bx - ax, dy = by - ay;
    // The tiles of A along the border: a column, a row or a corner tile.
    const int x0 = dx > 0 ? ax * kSectorSize + kSectorSize - 1 : ax * kSectorSize;
    const int y0 = dy > 0 ? ay * kSectorSize + kSectorSize - 1 : ay * kSectorSize;
    const int x1 = dx == 0 ? x0 + kSectorSize - 1 : x0;
    const int y1 = dy == 0 ? y0 + kSectorSize - 1 : y0;
    const int listA = PathSector(ax, ay, layer).GetCount(), listB = PathSector(bx, by, layer).GetCount();
    int count = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            for (int d = 0; d < 8; ++d) {
                const int nx = x + kDirX[d], ny = y + kDirY[d];
                if (!IsPlaneTile(nx, ny) || (nx >> 4) != bx || (ny >> 4) != by || !IsMoveOpen(x, y, layer, d))
                    continue;
                for (int plane = 0; plane < 2; ++plane) {
                    const int idA = RegionId(x, y, layer, plane), idB = RegionId(nx, ny, layer, plane);
                    if (idA != 0 && idB != 0 && idA <= listA && idB <= listB && count < kMaxBorderPairs)
                        pairs[count++] = static_cast<uint16_t>(idA << 8 | idB);
                }
            }
        }
    }
    std::sort(pairs, pairs + count);
    return static_cast<int>(std::unique(pairs, pairs + count) - pairs);
}
} // namespace

CPathRegionArray& PathSector(int sx, int sy, int layer) { return PathSearchState().sectors[layer][sy][sx]; }

CPathRegion* PathRegionAt(int x, int y, int layer, int plane)
{
    if (!IsPlaneTile(x, y) || layer < 0 || layer >= kLayers || plane < 0 || plane > 1)
        return nullptr;
    const int id = RegionId(x, y, layer, plane);
    if (id == 0)
        return nullptr;
    CPathRegionArray& list = PathSector(x >> 4, y >> 4, layer);
    return id <= list.GetCount() ? list[id - 1] : nullptr;
}

void FloodPathRegion(int x, int y, int layer, int plane, uint32_t classMask, uint8_t id, int& repX, int& repY,
                     STileRect& box)
{
    const int sx = x >> 4;
    const int sy = y >> 4;
    for (int d = 0; d < 8; ++d) {
        const int nx = x + kDirX[d];
        const int ny = y + kDirY[d];
        if (!IsPlaneTile(nx, ny) || (nx >> 4) != sx || (ny >> 4) != sy)
            continue;
        uint8_t& nid = RegionId(nx, ny, layer, plane);
        if (nid != 0 || !InClassMask(TileClass(nx, ny, layer), classMask) || !IsMoveOpen(x, y, layer, d))
            continue;
        if (MiddleDistance(nx, ny) < MiddleDistance(repX, repY)) {
            repX = nx;
            repY = ny;
        }
        nid = id;
        FloodPathRegion(nx, ny, layer, plane, classMask, id, repX, repY, box);
    }
    box.left = std::min(box.left, x);
    box.top = std::min(box.top, y);
    box.right = std::max(box.right, x + 1);
    box.bottom = std::max(box.bottom, y + 1);
}

namespace {
// The most openings out of its sector, and the most tiles, a region may have for
// PlaceRepresentative to move its tile: a region with more is open ground, where the ways through
// it cross about its middle, and a route aims at the middle of its next regions.
constexpr int kMostOpenings = 6;
constexpr int kMostTiles = 192;
constexpr int kSectorTiles = kSectorSize * kSectorSize;
constexpr int kBorderTiles = 4 * kSectorSize - 4;

// Moves the representative tile of a region that leaves its sector through a few openings to the
// tile from which the ways to all of them take the fewest moves together (where the ways through
// the region meet), when the ways from its tile nearest the middle take half as many again.
// Links are priced between representative tiles, so a winding region whose tile nearest the
// middle lies off its ways would be priced as if every way through it went there and back.
void PlaceRepresentative(CPathRegion* region, int layer, int plane, uint32_t mask)
{
    const int sx = region->SectorX(), sy = region->SectorY();
    const int x0 = sx * kSectorSize, y0 = sy * kSectorSize;
    const uint32_t* words = Planes().tileWord;
    const uint8_t* ids = Planes().regions[2 * layer + plane];
    // The region's tiles of the sector (t = 16 * row + column), and for each the directions of
    // the open moves onto others of them.
    bool mine[kSectorTiles];
    int tiles = 0;
    for (int t = 0; t < kSectorTiles; ++t) {
        mine[t] = ids[TileIndex(x0 + (t & 15), y0 + (t >> 4))] == region->id;
        tiles += mine[t] ? 1 : 0;
    }
    if (tiles > kMostTiles)
        return;
    uint8_t moves[kSectorTiles] = {};
    for (int t = 0; t < kSectorTiles; ++t) {
        if (!mine[t])
            continue;
        const int x = t & 15, y = t >> 4;
        for (int d = 0; d < 8; ++d) {
            const int nx = x + kDirX[d], ny = y + kDirY[d];
            if (nx >= 0 && ny >= 0 && nx < kSectorSize && ny < kSectorSize && mine[ny * kSectorSize + nx] &&
                IsMoveOpenBetween(d, layer, words[TileIndex(x0 + x, y0 + y)], words[TileIndex(x0 + nx, y0 + ny)]))
                moves[t] |= static_cast<uint8_t>(1u << d);
        }
    }
    // A tile of the region on the sector's border opens where a move leaves the sector onto a
    // tile of the class.
    auto opens = [&](int t) {
        if (!mine[t])
            return false;
        const int x = x0 + (t & 15), y = y0 + (t >> 4);
        for (int d = 0; d < 8; ++d) {
            const int nx = x + kDirX[d], ny = y + kDirY[d];
            if (IsPlaneTile(nx, ny) && ((nx >> 4) != sx || (ny >> 4) != sy) &&
                InClassMask(TileWord::Class(words[TileIndex(nx, ny)], layer), mask) &&
                IsMoveOpenBetween(d, layer, words[TileIndex(x, y)], words[TileIndex(nx, ny)]))
                return true;
        }
        return false;
    };
    // The border tiles round the sector, in ring order; each run of opening tiles is one opening.
    int ring[kBorderTiles];
    int n = 0;
    for (int x = 0; x < kSectorSize; ++x)
        ring[n++] = x;
    for (int y = 1; y < kSectorSize; ++y)
        ring[n++] = y * kSectorSize + kSectorSize - 1;
    for (int x = kSectorSize - 2; x >= 0; --x)
        ring[n++] = (kSectorSize - 1) * kSectorSize + x;
    for (int y = kSectorSize - 2; y >= 1; --y)
        ring[n++] = y * kSectorSize;
    bool open[kBorderTiles];
    int first = -1; // a border tile that does not open: the runs are counted from it on
    for (int k = 0; k < n; ++k) {
        open[k] = opens(ring[k]);
        if (!open[k] && first < 0)
            first = k;
    }
    if (first < 0)
        return;
    int openingOf[kBorderTiles];
    int openings = 0;
    for (int step = 0, last = first; step < n; ++step) {
        const int k = (first + step) % n;
        openingOf[k] = !open[k] ? -1 : openingOf[last] >= 0 ? openingOf[last] : openings++;
        last = k;
    }
    if (openings < 2 || openings > kMostOpenings)
        return;
    // The sum over the openings of the moves from each to every tile of the region (a breadth-first
    // walk from each over the region's tiles).
    uint32_t sum[kSectorTiles] = {};
    for (int o = 0; o < openings; ++o) {
        uint8_t moved[kSectorTiles];
        std::fill_n(moved, kSectorTiles, uint8_t{0xFF});
        uint8_t queue[kSectorTiles];
        int head = 0, tail = 0;
        for (int k = 0; k < n; ++k)
            if (openingOf[k] == o) {
                moved[ring[k]] = 0;
                queue[tail++] = static_cast<uint8_t>(ring[k]);
            }
        while (head < tail) {
            const int t = queue[head++];
            for (uint32_t dirs = moves[t]; dirs != 0; dirs &= dirs - 1) {
                const int d = __builtin_ctz(dirs);
                const int next = t + kDirY[d] * kSectorSize + kDirX[d];
                if (moved[next] == 0xFF) {
                    moved[next] = static_cast<uint8_t>(moved[t] + 1);
                    queue[tail++] = static_cast<uint8_t>(next);
                }
            }
        }
        for (int t = 0; t < kSectorTiles; ++t)
            sum[t] = moved[t] == 0xFF || sum[t] == UINT32_MAX ? UINT32_MAX : sum[t] + moved[t];
    }
    // The least sum, then the nearest to the middle, then the first row by row.
    int best = -1;
    for (int t = 0; t < kSectorTiles; ++t) {
        if (!mine[t] || sum[t] == UINT32_MAX)
            continue;
        if (best < 0 || sum[t] < sum[best] ||
            (sum[t] == sum[best] &&
             MiddleDistance(x0 + (t & 15), y0 + (t >> 4)) < MiddleDistance(x0 + (best & 15), y0 + (best >> 4))))
            best = t;
    }
    const int middle = (region->y - y0) * kSectorSize + region->x - x0;
    if (best >= 0 && (sum[middle] == UINT32_MAX || uint64_t(sum[middle]) * 2 > uint64_t(sum[best]) * 3)) {
        region->x = x0 + (best & 15);
        region->y = y0 + (best >> 4);
    }
}
} // namespace

int RebuildPathSector(int sx, int sy, int layer)
{
    if (!IsSector(sx, sy, layer))
        return 1;
    CPathRegionArray& list = PathSector(sx, sy, layer);
    DropRegions(list);
    PathSearchState().sectorOccupants[layer][sy][sx].generation = 0;

    const int x0 = sx * kSectorSize;
    const int y0 = sy * kSectorSize;
    for (int plane = 0; plane < 2; ++plane)
        for (int y = y0; y < y0 + kSectorSize; ++y)
            std::fill_n(&RegionId(x0, y, layer, plane), kSectorSize, uint8_t{0});

    int nextId = 1;
    for (int c = 0; c < kMovementClasses; ++c) {
        const uint32_t mask = kClassMask[c];
        const int plane = PlaneOfClass(c);
        for (int y = y0; y < y0 + kSectorSize; ++y) {
            for (int x = x0; x < x0 + kSectorSize; ++x) {
                uint8_t& id = RegionId(x, y, layer, plane);
                if (id != 0 || !InClassMask(TileClass(x, y, layer), mask))
                    continue;
                if (LayerField(x, y, layer) == kFieldPassage && !AnyMoveOpen(x, y, layer))
                    continue;
                // Ids are bytes: the tiles of any further region stay without one, so that
                // movers treat them as having no path.
                if (nextId > kMaxRegionsPerSector)
                    return 1;
                id = static_cast<uint8_t>(nextId);
                int repX = x;
                int repY = y;
                STileRect box{x, y, x + 1, y + 1};
                FloodPathRegion(x, y, layer, plane, mask, id, repX, repY, box);

                auto* region = new CPathRegion();
                region->x = repX;
                region->y = repY;
                region->id = id;
                region->flags = static_cast<uint8_t>(CPathRegion::kValid | c << CPathRegion::kClassShift | (layer & 1));
                region->left = box.left;
                region->top = box.top;
                region->right = box.right;
                region->bottom = box.bottom;
                PlaceRepresentative(region, layer, plane, mask);
                list.Add(region);
                region->Release();
                ++nextId;
            }
        }
    }
    return 1;
}

namespace {
// Every tile a region holds costs at least this much to enter (kStepCost of its classes).
constexpr uint32_t kLeastStep = 3;

// The least step cost of the tiles of a confined window (those not blocked), at least
// kLeastStep: where the two regions hold none of the cheapest classes the measure's bound comes
// closer, and the search takes fewer tiles off for the same least cost.
template <int kLayer>
uint32_t LeastStepInWindow(const STileRect& window, const uint32_t* words, const uint16_t* labels)
{
    uint32_t least = 0xFFFF;
    for (int y = window.top; y < window.bottom && least > kLeastStep; ++y)
        for (int x = window.left; x < window.right; ++x) {
            const int t = TileIndex(x, y);
            if (labels[t] != kLabelBlocked)
                least = std::min<uint32_t>(least, kStepCost[TileWord::Class(words[t], kLayer)]);
        }
    return std::max(least, kLeastStep);
}

// The link measure on one layer (see MeasureRegionLink). The layer and the directions are
// constants here: a full rebuild spends most of its time in this loop. With occupancy costs
// (kOccupied) a tile also costs what its occupant costs to pass, but the tile the measure ends on
// (see MeasureOccupiedWay), and the window is confined to the two regions before (the labels
// block every other tile); without, each tile entered is looked up among the two regions.
template <int kLayer, bool kOccupied, bool kRinged>
uint16_t MeasureRegionLinkOnLayer(int ax, int ay, int bx, int by, int plane, uint8_t idA, uint8_t idB,
                                  const uint16_t* occupancyCosts, uint32_t limit)
{
    // Aimed at A's representative tile: every tile of a region costs at least the cheapest step,
    // so the bound never overestimates and grows by no more than a step along a move. A tile is
    // done when it comes off the open list at its own label; the goal's label is then its least
    // cost.
    const uint32_t* words = Planes().tileWord;
    const uint8_t* ids = Planes().regions[2 * kLayer + plane];
    uint16_t* labels = Labels();
    const STileRect window = SearchWindow();
    const uint32_t leastStep = kOccupied ? LeastStepInWindow<kLayer>(window, words, labels) : kLeastStep;
    // Every tile the search looks at lies in the window.
    const SMoveBounds bound(window, ax, ay, [&](uint32_t moves) { return leastStep * moves; });
    const int goal = TileIndex(ax, ay);
    // The tiles of the two regions (without occupancy costs): each id inside its own sector.
    const int sectorA = (ay >> 4) << 4 | ax >> 4, sectorB = (by >> 4) << 4 | bx >> 4;
    CTileQueue& open = TileQueue();
    open.Clear();
    labels[TileIndex(bx, by)] = 0;
    open.Push(bx, by, bound(bx, by));
    while (!open.IsEmpty()) {
        int px, py;
        uint32_t key;
        open.Pop(px, py, key);
        const int p = TileIndex(px, py);
        const uint32_t cost = labels[p];
        if (key != cost + bound(px, py))
            continue; // a cheaper way to the tile came up since
        if (p == goal)
            return static_cast<uint16_t>(cost);
        const uint32_t here = words[p];
        // Away from the window's border every neighbour lies in the window.
        const bool inner =
            kRinged || (px > window.left && py > window.top && px < window.right - 1 && py < window.bottom - 1);
        // The neighbours' labels, words and bounds by their offsets from this tile's.
        uint16_t* const atLabel = labels + p;
        const uint32_t* const atWord = words + p;
        const uint32_t* const atColumn = bound.column + px;
        const uint32_t* const atRow = bound.row + py;
        auto visit = [&]<int D>() {
            constexpr int dx = kDirX[D], dy = kDirY[D];
            constexpr int offset = dy * kPlaneSize + dx;
            const int nx = px + dx, ny = py + dy;
            if (!inner && (nx < window.left || ny < window.top || nx >= window.right || ny >= window.bottom))
                return true;
            const int n = p + offset;
            const uint16_t label = atLabel[offset];
            // Every tile that may be entered costs at least leastStep: a neighbour already
            // reached for no more than that above this tile's cost is reached no dearer from here,
            // and a blocked one not at all. Both are passed over before the rest is looked at.
            if (label <= cost + leastStep || label == kLabelBlocked)
                return true;
            const uint32_t word = atWord[offset];
            uint32_t next = cost + kStepCost[TileWord::Class(word, kLayer)];
            if constexpr (kOccupied) {
                const uint32_t occupant = occupancyCosts[TileWord::Occupant(word, kLayer)];
                if (n != goal) {
                    if (occupant == 0xFFFF)
                        return true;
                    next += occupant;
                }
                // Ways dearer than the limit are not wanted (costs at or above the blocked label
                // could not be told apart from the marks anyway).
                if (next + std::max(atColumn[dx], atRow[dy]) > limit)
                    return true;
            }
            // A blocked neighbour was passed over above; with occupancy costs `next` stays below
            // the marks, so that an unvisited label lies above it.
            if (kOccupied ? label <= next : label != kLabelUnvisited && label <= next)
                return true;
            if constexpr (!kOccupied) {
                const uint8_t id = ids[n];
                const int sector = (ny >> 4) << 4 | nx >> 4;
                if ((id != idA || sector != sectorA) && (id != idB || sector != sectorB))
                    return true;
            }
            if (!IsMoveOpenBetween<D, kLayer>(here, word))
                return true;
            atLabel[offset] = static_cast<uint16_t>(next);
            return open.PushTile(static_cast<uint32_t>(n), next + std::max(atColumn[dx], atRow[dy]));
        };
        if (!VisitDirections(visit))
            return 0;
    }
    return 0;
}

// The measure on the layer, in a window ringed on every side (see IsRingedSearchWindow) or not.
template <bool kOccupied>
uint16_t MeasureRegionLinkOf(int ax, int ay, int bx, int by, int layer, int plane, uint8_t idA, uint8_t idB,
                             const uint16_t* occupancyCosts, uint32_t limit)
{
    static_assert(kLayers == 2);
    const bool ringed = IsRingedSearchWindow(bx, by);
    if (layer == 0)
        return ringed ? MeasureRegionLinkOnLayer<0, kOccupied, true>(ax, ay, bx, by, plane, idA, idB, occupancyCosts,
                                                                     limit)
                      : MeasureRegionLinkOnLayer<0, kOccupied, false>(ax, ay, bx, by, plane, idA, idB, occupancyCosts,
                                                                      limit);
    if (layer == 1)
        return ringed ? MeasureRegionLinkOnLayer<1, kOccupied, true>(ax, ay, bx, by, plane, idA, idB, occupancyCosts,
                                                                     limit)
                      : MeasureRegionLinkOnLayer<1, kOccupied, false>(ax, ay, bx, by, plane, idA, idB, occupancyCosts,
                                                                      limit);
    return 0;
}
} // namespace

uint16_t MeasureRegionLink(int ax, int ay, int bx, int by, int layer, int plane, uint8_t idA, uint8_t idB)
{
    return MeasureRegionLinkOf<false>(ax, ay, bx, by, layer, plane, idA, idB, nullptr, 0);
}

uint16_t MeasureOccupiedWay(const CPathRegion* from, int fromX, int fromY, const CPathRegion* to, int toX, int toY,
                            const uint16_t occupancyCosts[8], bool countEndOccupant, uint32_t limit)
{
    limit = std::min<uint32_t>(limit, kLabelBlocked - 1);
    const int layer = to->Layer(), plane = to->Plane();
    if (countEndOccupant) {
        // Every way pays the end tile's occupant once, on its last move: the search looks for the
        // rest within what is left of the limit, and gives up at once where nothing is left (a
        // goal that a dear occupant holds).
        const uint32_t end = occupancyCosts[LayerField(toX, toY, layer)];
        if (end == 0xFFFF || end >= limit)
            return 0;
        const uint32_t way = MeasureOccupiedWay(from, fromX, fromY, to, toX, toY, occupancyCosts, false, limit - end);
        return way == 0 ? 0 : static_cast<uint16_t>(way + end);
    }
    const CPathRegion* const regions[2] = {to, from};
    PrepareConfinedWindow(regions, 2, layer, plane);
    return MeasureRegionLinkOf<true>(toX, toY, fromX, fromY, layer, plane, to->id, from->id, occupancyCosts, limit);
}

void FindCheapTileNear(int& x, int& y, const CPathRegion* region, const uint16_t occupancyCosts[8])
{
    const int layer = region->Layer();
    uint32_t bestCost = occupancyCosts[LayerField(x, y, layer)];
    if (bestCost == 0)
        return;
    const uint32_t least = *std::min_element(occupancyCosts, occupancyCosts + 8);
    const int plane = region->Plane();
    const int sx = region->SectorX(), sy = region->SectorY();
    int bestX = x, bestY = y, bestDistance = 0;
    // The cheapest, then nearest, then first column by column (each top to bottom) of the tiles.
    auto look = [&](int tx, int ty) {
        if ((tx >> 4) != sx || (ty >> 4) != sy || RegionId(tx, ty, layer, plane) != region->id)
            return;
        const uint32_t cost = occupancyCosts[LayerField(tx, ty, layer)];
        const int distance = TileDistance(tx - x, ty - y);
        if (cost < bestCost ||
            (cost == bestCost &&
             (distance < bestDistance || (distance == bestDistance && (tx < bestX || (tx == bestX && ty < bestY)))))) {
            bestX = tx;
            bestY = ty;
            bestCost = cost;
            bestDistance = distance;
        }
    };
    // Ring by ring out from (x, y), each ring the tiles `ring` moves away along a row or a column
    // (clipped to the region's box). No tile is nearer than its ring, so once a tile as cheap as
    // any can be lies nearer than the next ring, no tile further out can take its place.
    const int left = region->left, top = region->top, right = region->right - 1, bottom = region->bottom - 1;
    const int rings = std::max({x - left, right - x, y - top, bottom - y});
    for (int ring = 1; ring <= rings; ++ring) {
        const int x0 = x - ring, x1 = x + ring, y0 = y - ring, y1 = y + ring;
        for (int tx = std::max(x0, left); tx <= std::min(x1, right); ++tx) {
            if (y0 >= top)
                look(tx, y0);
            if (y1 <= bottom)
                look(tx, y1);
        }
        for (int ty = std::max(y0 + 1, top); ty <= std::min(y1 - 1, bottom); ++ty) {
            if (x0 >= left)
                look(x0, ty);
            if (x1 <= right)
                look(x1, ty);
        }
        if (bestCost == least && bestDistance <= ring)
            break;
    }
    x = bestX;
    y = bestY;
}

uint16_t MeasureOccupiedLink(const CPathRegion* r, const CPathRegion* s, const uint16_t occupancyCosts[8],
                             uint32_t limit)
{
    // Measured like the link itself: into the region of the upper (or left) sector.
    if (r->SectorY() > s->SectorY() || (r->SectorY() == s->SectorY() && r->SectorX() > s->SectorX()))
        std::swap(r, s);
    // Between the tiles of the two regions that cost least to enter, nearest to their
    // representative tiles. A way through a region enters at least one of its tiles, so half what
    // each end tile costs is counted too: a way through a region whose every tile is held by dear
    // occupants (a gap a unit stands in) pays for it once.
    int rx = r->x, ry = r->y, sx = s->x, sy = s->y;
    FindCheapTileNear(rx, ry, r, occupancyCosts);
    FindCheapTileNear(sx, sy, s, occupancyCosts);
    const uint32_t ends =
        (uint32_t(occupancyCosts[LayerField(rx, ry, r->Layer())]) + occupancyCosts[LayerField(sx, sy, s->Layer())]) / 2;
    if (ends >= limit)
        return 0;
    const uint32_t way = MeasureOccupiedWay(s, sx, sy, r, rx, ry, occupancyCosts, false, limit - ends);
    return way == 0 ? 0 : static_cast<uint16_t>(std::min<uint32_t>(way + ends, kLabelBlocked - 1));
}

void LinkPathSectors(int ax, int ay, int bx, int by, int layer)
{
    if (!IsSector(ax, ay, layer) || !IsSector(bx, by, layer))
        return;
    CPathRegionArray& a = PathSector(ax, ay, layer);
    CPathRegionArray& b = PathSector(bx, by, layer);
    // Regions of the two sectors are linked exactly when a tile of one touches a tile of the
    // other through an open move, so the tiles along the shared border name every pair worth
    // measuring; no other pair could give a cost.
    uint16_t pairs[kMaxBorderPairs];
    const int count = TouchingRegionPairs(ax, ay, bx, by, layer, pairs);
    for (int k = 0; k < count; ++k) {
        CPathRegion* r = a[(pairs[k] >> 8) - 1];
        CPathRegion* s = b[(pairs[k] & 0xFF) - 1];
        if (r->MovementClass() != s->MovementClass())
            continue;
        PrepareSearchWindow(r, s, nullptr);
        const uint16_t cost = MeasureRegionLink(r->x, r->y, s->x, s->y, layer, r->Plane(), r->id, s->id);
        if (cost == 0)
            continue;
        const uint16_t word = cost & CPathRegion::kCostMask;
        r->AddLink(s, word);
        s->AddLink(r, word);
    }
}

void LinkPassages(int sx, int sy, int layer)
{
    if (!IsSector(sx, sy, layer))
        return;
    for (int y = sy * kSectorSize; y < (sy + 1) * kSectorSize; ++y) {
        for (int x = sx * kSectorSize; x < (sx + 1) * kSectorSize; ++x) {
            if (!(Word(x, y) & kPassageTile))
                continue;
            int ex = x, ey = y, el = layer;
            if (GetPassageEnd(0, ex, ey, el) == kPassageEndFound)
                LinkPassagePair(x, y, layer, ex, ey, el);
            for (int k = 1;; ++k) {
                ex = x, ey = y, el = layer;
                if (GetPassageEnd(k, ex, ey, el) != kPassageEndFound)
                    break;
                LinkPassagePair(ex, ey, el, x, y, layer);
            }
        }
    }
}

int RebuildPathSectors(CWorld& world, const STileRect& rect, int layer)
{
    const STileRect w = world.rect;
    if (!IsValidWorldRect(w) || layer < 0 || layer >= kLayers)
        return 1;
    const STileRect r{std::max(rect.left, w.left), std::max(rect.top, w.top), std::min(rect.right, w.right),
                      std::min(rect.bottom, w.bottom)};
    if (r.left >= r.right || r.top >= r.bottom)
        return 1;
    CCurrentWorldScope current(&world);

    const int c0 = r.left / 16, c1 = (r.right - 1) / 16;
    const int r0 = r.top / 16, r1 = (r.bottom - 1) / 16;
    for (int sx = c0; sx <= c1; ++sx)
        for (int sy = r0; sy <= r1; ++sy)
            RebuildPathSector(sx, sy, layer);

    // Relink every pair of neighbouring sectors of which at least one was rebuilt: the pass runs
    // over the rebuilt sectors plus the row above, the column left and the column right of them
    // (the last only for its diagonal down-left), each pair made once from its upper or left
    // sector. Pairs of which neither was rebuilt keep their links and are not linked again.
    const int wl = w.left / 16, wr = (w.right - 1) / 16;
    const int wt = w.top / 16, wb = (w.bottom - 1) / 16;
    const int firstRow = r0 > wt ? r0 - 1 : r0;
    const int firstCol = c0 > wl ? c0 - 1 : c0;
    const int lastCol = c1 < wr ? c1 + 1 : c1;
    auto rebuilt = [&](int sx, int sy) { return sx >= c0 && sx <= c1 && sy >= r0 && sy <= r1; };
    auto link = [&](int ax, int ay, int bx, int by) {
        if (rebuilt(ax, ay) || rebuilt(bx, by))
            LinkPathSectors(ax, ay, bx, by, layer);
    };
    for (int sy = firstRow; sy <= r1; ++sy) {
        for (int sx = firstCol; sx <= lastCol; ++sx) {
            if (sx + 1 <= wr)
                link(sx, sy, sx + 1, sy);
            if (sy + 1 <= wb) {
                if (sx - 1 >= wl)
                    link(sx, sy, sx - 1, sy + 1);
                link(sx, sy, sx, sy + 1);
                if (sx + 1 <= wr)
                    link(sx, sy, sx + 1, sy + 1);
            }
            if (sx <= c1)
                LinkPassages(sx, sy, layer);
        }
    }
    return 1;
}

void ClearPathSectors(const STileRect& rect, int layer)
{
    if (layer < 0 || layer >= kLayers || rect.left >= rect.right || rect.top >= rect.bottom || rect.right <= 0 ||
        rect.bottom <= 0 || rect.left >= kPlaneSize || rect.top >= kPlaneSize)
        return;
    const int c0 = std::max(rect.left, 0) / 16, c1 = (std::min(rect.right, kPlaneSize) - 1) / 16;
    const int r0 = std::max(rect.top, 0) / 16, r1 = (std::min(rect.bottom, kPlaneSize) - 1) / 16;
    for (int sy = r0; sy <= r1; ++sy)
        for (int sx = c0; sx <= c1; ++sx) {
            DropRegions(PathSector(sx, sy, layer));
            PathSearchState().sectorOccupants[layer][sy][sx].generation = 0;
        }
}
