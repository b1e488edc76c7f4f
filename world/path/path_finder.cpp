#include "world/path/path_finder.h"

#include "world/path/path_search_state.h"
#include "world/path/path_sectors_local.h"
#include "world/path/path_tiles.h"

#include <algorithm>
#include <array>
#include <cstdlib>

using namespace Path;

namespace {
// A lower bound of the cost from r to the goal: the moves between the representative tiles at the
// cheapest step cost. Every tile entered costs at least kLeastStepCost, and a link is measured
// over tiles between the representative tiles of its regions, one tile a move, so the bound
// never overestimates and falls by no more than a link costs along it. None without a goal, or
// while passages can shorten the way.
constexpr uint32_t kLeastStepCost = 3;
// A search whose links into the goal region are measured to the goal tile (see SLinkPricing) aims
// at that tile, and the bound of the goal region itself is 0.
struct SCostLeft {
    const CPathRegion* goal = nullptr;
    const SPlanEnds* ends = nullptr; // set when the links into the goal are measured to its tile
    uint32_t operator()(const CPathRegion* r) const
    {
        if (!goal || (ends && r == goal))
            return 0;
        const int gx = ends ? ends->goalX : goal->x, gy = ends ? ends->goalY : goal->y;
        const int dx = std::abs(r->x - gx), dy = std::abs(r->y - gy);
        return kLeastStepCost * static_cast<uint32_t>(std::max(dx, dy));
    }
};

// Costs stay below 0xffff and the bound below kLeastStepCost * kPlaneSize, so every estimate has
// a bucket of its own in the open list.
static_assert(kLeastStepCost * kPlaneSize <= kRegionEstimateBuckets - 0x10000);

void NextGeneration()
{
    SPathSearchState& state = PathSearchState();
    if (++state.generation != 0)
        return;
    for (int layer = 0; layer < kLayers; ++layer)
        for (int sy = 0; sy < kSectorsPerSide; ++sy)
            for (int sx = 0; sx < kSectorsPerSide; ++sx) {
                for (CPathRegion* r : PathSector(sx, sy, layer)) {
                    r->searchGeneration = 0;
                    r->ForgetOccupiedMeasures();
                }
                state.sectorOccupants[layer][sy][sx].generation = 0;
            }
    for (SPathSearchState::SEndPrice& kept : state.startPrices)
        kept = {};
    for (SPathSearchState::SEndPrice& kept : state.goalPrices)
        kept = {};
    state.generation = 1;
}

// Pricing links by their occupants. A search that counts occupants prices each link (but a
// passage's) by MeasureOccupiedLink: the way between the two regions' cheapest tiles near their
// representative tiles with every occupant on it counted, so that plans go round doors and gaps
// that occupants hold. The price is kept on the link with a stamp of the occupants of its two
// sectors and of the occupancy costs; it is measured again when the stamp no longer matches.
// Where neither sector holds an occupant that costs anything, the plain cost is the price. The
// price is at most kOccupiedExtraCap above the plain cost: the sums stay within the searches'
// 16-bit costs, and a plan past a dear occupant still beats one that goes far round it (a measure
// between tiles that occupants part from the way through their region, as a bridge's, would
// otherwise shut out a region the way passes freely).
constexpr uint32_t kOccupiedExtraCap = 1024;
// A way between two tiles of a region costs about 4 a move where it goes straight (the step costs
// run 3 to 6); above this a move of their distance, it winds.
constexpr uint32_t kWindingStepCost = 8;
// A first plan prices the ways out of its start region from the start tile (see OffsetWaysOut)
// when the tile lies this many moves or more from the representative tile (about half a sector),
// where that tile says least of which border is near. A move costs about kMoveCost.
constexpr int kOffMiddle = 7;
constexpr int kMoveCost = 4;
constexpr uint64_t kMeasureCostsMask = (uint64_t(1) << 48) - 1;

uint64_t Mix(uint64_t h, uint64_t v)
{
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

// Works out what the search sees of the occupants of r's sector (see SectorOccupants).
[[gnu::noinline]] void LookAtSectorOccupants(SPathSearchState& state, SPathSearchState::SSectorOccupants& sector,
                                             const CPathRegion* r, uint32_t costlyFields)
{
    sector.generation = state.generation;
    const int shift = TileWord::OccupantShift(r->Layer());
    const uint32_t* words = Planes().tileWord;
    const int x0 = r->SectorX() * kSectorSize, y0 = r->SectorY() * kSectorSize;
    // The stamp hashes the occupant fields of each column, row by row, in one pass the compiler
    // can do several columns at a time. Most sectors hold no occupant at all: a sector that held
    // none when last looked at is first read for any, and only then for the stamp; one that held
    // some is read once for both.
    uint32_t any = 0;
    uint32_t columns[kSectorSize] = {};
    auto read = [&]<bool kStamp>() {
        for (int y = y0; y < y0 + kSectorSize; ++y) {
            const uint32_t* row = words + TileIndex(x0, y);
            for (int x = 0; x < kSectorSize; ++x) {
                any |= row[x];
                if constexpr (kStamp)
                    columns[x] = columns[x] * 9 + ((row[x] >> shift) & 7);
            }
        }
    };
    const bool heldSome = sector.stamp != 0;
    if (heldSome)
        read.operator()<true>();
    else
        read.operator()<false>();
    if (((any >> shift) & 7) == 0) {
        sector.stamp = 0;
        sector.free = (costlyFields & 1) == 0;
        sector.costlyFields = costlyFields;
        return;
    }
    if (!heldSome)
        read.operator()<true>();
    uint64_t stamp = 1;
    for (int x = 0; x < kSectorSize; x += 2)
        stamp = Mix(stamp, static_cast<uint64_t>(columns[x]) << 32 | columns[x + 1]);
    if (stamp != sector.stamp || costlyFields != sector.costlyFields) {
        // Which fields stand on the sector: only looked at when its occupants changed.
        uint32_t seen = 0;
        for (int y = y0; y < y0 + kSectorSize; ++y)
            for (int x = x0; x < x0 + kSectorSize; ++x)
                seen |= 1u << ((words[TileIndex(x, y)] >> shift) & 7);
        sector.free = (seen & costlyFields) == 0;
    }
    sector.stamp = stamp;
    sector.costlyFields = costlyFields;
}

// The occupants of r's sector on its layer as this search sees them: as a search looked at them
// at most kOccupantLookSearches searches ago (searches come a few a tick, and units take several
// ticks a step), so that back-to-back plans do not read every sector's tiles each. The rebuild of
// a sector, and a new search generation cycle, make the next search look again.
constexpr uint16_t kOccupantLookSearches = 8;
inline const SPathSearchState::SSectorOccupants& SectorOccupants(SPathSearchState& state, const CPathRegion* r,
                                                                 uint32_t costlyFields)
{
    SPathSearchState::SSectorOccupants& sector = state.sectorOccupants[r->Layer()][r->y >> 4][r->x >> 4];
    if (sector.generation == 0 ||
        static_cast<uint16_t>(state.generation - sector.generation) >= kOccupantLookSearches ||
        sector.costlyFields != costlyFields)
        LookAtSectorOccupants(state, sector, r, costlyFields);
    return sector;
}

// The tiles of a region in its sector as rows of bits (bit x of row y for the tile 16 * y + x),
// and for each of the four edge bits of a tile on the layer (kMoveEdge) the region's tiles with it
// open: a breadth-first walk over the region goes a whole row a step.
struct SRegionRows {
    uint32_t rows[kSectorSize] = {};
    uint32_t edges[4][kSectorSize] = {};
};
SRegionRows RegionRows(const CPathRegion* r)
{
    SRegionRows region;
    const int layer = r->Layer();
    const int x0 = r->SectorX() * kSectorSize, y0 = r->SectorY() * kSectorSize;
    const uint32_t* words = Planes().tileWord;
    const uint8_t* ids = Planes().regions[2 * layer + r->Plane()];
    for (int y = 0; y < kSectorSize; ++y)
        for (int x = 0; x < kSectorSize; ++x) {
            const int n = TileIndex(x0 + x, y0 + y);
            if (ids[n] != r->id)
                continue;
            region.rows[y] |= 1u << x;
            for (int e = 0; e < 4; ++e)
                region.edges[e][y] |= (words[n] >> (4 + 4 * layer + e) & 1) << x;
        }
    return region;
}

// The moves from tile `from` (t = 16 * row + column of its sector) to every tile of the region
// over its own tiles (a breadth-first walk); 0xff where none leads.
void RegionMoves(const SRegionRows& region, int from, uint8_t* moves)
{
    // A tile's edge bit 0 answers the moves between it and the tile above, bit 1 the tile on its
    // left, bit 2 the tile above on the left, bit 3 the tile above on the right.
    const auto& [up, left, upLeft, upRight] = region.edges;
    std::fill_n(moves, kSectorSize * kSectorSize, uint8_t{0xFF});
    moves[from] = 0;
    uint32_t reached[kSectorSize] = {}, front[kSectorSize] = {};
    front[from >> 4] = reached[from >> 4] = 1u << (from & 15);
    for (int step = 1; step < 0xFF; ++step) {
        // What the front reaches in its own row, the row above and the row below.
        uint32_t same[kSectorSize], above[kSectorSize], below[kSectorSize];
        for (int y = 0; y < kSectorSize; ++y) {
            const uint32_t f = front[y];
            same[y] = (f & left[y]) >> 1 | (f << 1 & left[y]);
            above[y] = (f & up[y]) | (f & upLeft[y]) >> 1 | (f & upRight[y]) << 1;
            below[y] = y + 1 < kSectorSize ? (f & up[y + 1]) | (f << 1 & upLeft[y + 1]) | (f >> 1 & upRight[y + 1]) : 0;
        }
        bool any = false;
        for (int y = 0; y < kSectorSize; ++y) {
            const uint32_t near = same[y] | (y + 1 < kSectorSize ? above[y + 1] : 0) | (y > 0 ? below[y - 1] : 0);
            front[y] = near & region.rows[y] & ~reached[y];
            reached[y] |= front[y];
            any |= front[y] != 0;
            for (uint32_t bits = front[y]; bits != 0; bits &= bits - 1)
                moves[y * kSectorSize + __builtin_ctz(bits)] = static_cast<uint8_t>(step);
        }
        if (!any)
            break;
    }
}

// The tiles of a sector's border (16 * row + column): only a move from one of them leaves the
// sector.
constexpr std::array<uint8_t, 4 * kSectorSize - 4> kBorderTiles = [] {
    std::array<uint8_t, 4 * kSectorSize - 4> tiles{};
    size_t k = 0;
    for (int t = 0; t < kSectorSize * kSectorSize; ++t) {
        const int x = t % kSectorSize, y = t / kSectorSize;
        if (x == 0 || y == 0 || x == kSectorSize - 1 || y == kSectorSize - 1)
            tiles[k++] = static_cast<uint8_t>(t);
    }
    return tiles;
}();

struct SLinkPricing {
    const uint16_t* occupancyCosts = nullptr; // none: plain costs
    uint32_t costlyFields = 0;                // bit f: field f costs something to pass
    uint64_t costsStamp = 0;
    // Occupants can part a region, and its representative tile may lie on the other side of them
    // from the mover; a winding region can lead the mover far round to it. A search between tiles
    // looks whether the way from the start tile to its region's representative tile meets
    // occupants or winds (see Parted); where it does, the links out of the start region are
    // measured from the start tile. Where occupants cost something to pass, the links
    // into the goal region are measured to the goal tile whenever it is not the representative
    // tile: which side the way enters a large or winding goal region from costs as much as the
    // rest of a short plan, and only the few regions round the goal that the search reaches are
    // measured so.
    const CPathRegion* start = nullptr;
    const CPathRegion* goal = nullptr;
    const SPlanEnds* ends = nullptr;
    bool startParted = false;
    bool goalParted = false;
    SPathSearchState& state;
    // The prices of the start region's links measured from the start tile (bit i of
    // `startPriced` set for link i), all in one search when the pricing is made.
    uint64_t startPriced = 0;
    uint16_t startPrices[kMaxWaysOut] = {};
    // On a first plan (SPlanEnds) from a start tile far from its region's representative tile,
    // where the way between them does not wind and no occupant that costs anything stands in the
    // start sector (the moves inside it say nothing of those), and where occupants cost something
    // to pass (else plans are priced by the links alone), each link out of the start
    // region costs from the start tile about what it costs from the representative tile, plus
    // how much further the start tile lies from the border the link crosses (`startOffsets`, at
    // least `startFloors`; see OffsetWaysOut).
    bool startOffset = false;
    int16_t startOffsets[kMaxWaysOut] = {};
    uint16_t startFloors[kMaxWaysOut] = {};
    // The occupants of the sector of the region whose links were priced last: a search prices the
    // links of a region one after another, and once looked at in a search a sector's occupants
    // stay as they are for the rest of it (see SectorOccupants).
    mutable const CPathRegion* pricedFrom = nullptr;
    mutable const SPathSearchState::SSectorOccupants* pricedFromSector = nullptr;

    SLinkPricing(const uint16_t* costs, const CPathRegion* s, const CPathRegion* g, const SPlanEnds* e)
        : occupancyCosts(costs), start(s), goal(g), ends(e), state(PathSearchState())
    {
        if (!costs)
            return;
        for (int field = 0; field < 8; ++field) {
            costlyFields |= costs[field] != 0 ? 1u << field : 0;
            costsStamp = Mix(costsStamp, costs[field] + 1);
        }
        if (ends && s && g) {
            const EStartWay way = Parted(s, ends->startX, ends->startY);
            startParted = way != EStartWay::kNear;
            bool priced = false; // an occupant that a mover passes at a cost
            for (int field = 0; field < 8; ++field)
                priced |= costs[field] != 0 && costs[field] != 0xFFFF;
            goalParted = priced && (ends->goalX != g->x || ends->goalY != g->y);
            // Where the region winds, the measures between tiles find no short cut and search
            // most of the two regions each: one search for all costs less. Elsewhere each
            // measure goes about straight to its end.
            if (way == EStartWay::kWinds)
                PriceWaysOut();
            else if (way == EStartWay::kNear && priced && ends->firstPlan &&
                     std::max(std::abs(ends->startX - s->x), std::abs(ends->startY - s->y)) >= kOffMiddle &&
                     SectorOccupants(state, s, costlyFields).free)
                OffsetWaysOut();
        }
    }

    // Prices the links out of the start region from the start tile (but a passage's, and one into
    // the goal region that is measured to the goal tile): one search from the start tile over the
    // start region and its neighbours, each link's way in its two regions.
    void PriceWaysOut()
    {
        SWayOut ways[kMaxWaysOut] = {};
        uint32_t halves[kMaxWaysOut];
        int links[kMaxWaysOut];
        int count = 0;
        for (int i = 0; i < start->LinkCount() && i < kMaxWaysOut; ++i) {
            const uint16_t word = start->LinkWord(i);
            const CPathRegion* q = start->LinkAt(i);
            if ((word & CPathRegion::kPassageLink) || (q == goal && goalParted))
                continue;
            // The other end as the links' measures take it: the region's cheapest tile near its
            // representative, with half of what it costs.
            int qx = q->x, qy = q->y;
            FindCheapTileNear(qx, qy, q, occupancyCosts);
            halves[count] = occupancyCosts[LayerField(qx, qy, q->Layer())] / 2u;
            const uint32_t limit = (word & CPathRegion::kCostMask) + kOccupiedExtraCap;
            ways[count] = {q, qx, qy, halves[count] >= limit ? 0 : limit - halves[count]};
            links[count++] = i;
        }
        uint16_t measured[kMaxWaysOut];
        MeasureOccupiedWaysOut(start, this->ends->startX, this->ends->startY, ways, count, occupancyCosts, measured);
        for (int k = 0; k < count; ++k) {
            const uint32_t cap = (start->LinkWord(links[k]) & CPathRegion::kCostMask) + kOccupiedExtraCap;
            startPrices[links[k]] = static_cast<uint16_t>(measured[k] == 0 ? cap : std::min(measured[k] + halves[k], cap));
            startPriced |= uint64_t(1) << links[k];
        }
    }

    // The start region's links priced from the start tile by the moves inside the region, without
    // a search beyond it: for each link, the least over the region's tiles from which a move
    // crosses into the linked region of the moves to the tile from the start tile less those from
    // the representative tile. A mover on the west edge of a wide region is priced the way west
    // as what it is, a few moves, and the way east as one that first crosses the region.
    void OffsetWaysOut()
    {
        const int x0 = start->SectorX() * kSectorSize, y0 = start->SectorY() * kSectorSize;
        uint8_t fromStart[kSectorSize * kSectorSize], fromMiddle[kSectorSize * kSectorSize];
        const SRegionRows region = RegionRows(start);
        RegionMoves(region, (ends->startY - y0) * kSectorSize + ends->startX - x0, fromStart);
        RegionMoves(region, (start->y - y0) * kSectorSize + start->x - x0, fromMiddle);
        const int layer = start->Layer();
        const uint32_t* words = Planes().tileWord;
        const uint8_t* ids = Planes().regions[2 * layer + start->Plane()];
        const int links = std::min(start->LinkCount(), kMaxWaysOut);
        int offsets[kMaxWaysOut];
        uint32_t floors[kMaxWaysOut];
        int keys[kMaxWaysOut]; // of the linked regions; -1 for a passage's
        for (int i = 0; i < links; ++i) {
            offsets[i] = INT32_MAX;
            floors[i] = UINT32_MAX;
            keys[i] = (start->LinkWord(i) & CPathRegion::kPassageLink) ? -1 : start->LinkAt(i)->Key();
        }
        for (const int t : kBorderTiles) {
            if (fromStart[t] == 0xFF || fromMiddle[t] == 0xFF)
                continue;
            const int x = x0 + (t & 15), y = y0 + (t >> 4);
            const uint32_t word = words[TileIndex(x, y)];
            for (int d = 0; d < 8; ++d) {
                const int nx = x + kDirX[d], ny = y + kDirY[d];
                if (!IsPlaneTile(nx, ny) || ((nx >> 4) == start->SectorX() && (ny >> 4) == start->SectorY()))
                    continue;
                const int n = TileIndex(nx, ny);
                if (ids[n] == 0 || !IsMoveOpenBetween(d, layer, word, words[n]))
                    continue;
                const int key = ids[n] | (nx >> 4) << 8 | (ny >> 4) << 12;
                for (int i = 0; i < links; ++i) {
                    if (keys[i] != key)
                        continue;
                    offsets[i] = std::min(offsets[i], kMoveCost * (int(fromStart[t]) - int(fromMiddle[t])));
                    floors[i] = std::min<uint32_t>(floors[i], kLeastStepCost * (fromStart[t] + 1u));
                }
            }
        }
        for (int i = 0; i < links; ++i) {
            if (offsets[i] == INT32_MAX)
                continue;
            startOffsets[i] = static_cast<int16_t>(offsets[i]);
            startFloors[i] = static_cast<uint16_t>(floors[i]);
        }
        startOffset = true;
    }

    // Whether the links out of region r are measured from the tile (x, y) of it: where the way
    // between the tile and r's representative tile costs more than kWindingStepCost a move of the
    // distance between them (kWinds), or more with its occupants counted than without (kParted).
    enum class EStartWay { kNear, kWinds, kParted };
    EStartWay Parted(const CPathRegion* r, int x, int y) const
    {
        if (x == r->x && y == r->y)
            return EStartWay::kNear;
        PrepareSearchWindow(r, nullptr, nullptr);
        const uint32_t plain = MeasureRegionLink(r->x, r->y, x, y, r->Layer(), r->Plane(), r->id, r->id);
        // A way that winds (round walls of a maze, through a room's door) says little of which
        // link out of the region is nearest to the tile.
        const int dx = std::abs(x - r->x), dy = std::abs(y - r->y);
        if (plain > kWindingStepCost * static_cast<uint32_t>(std::max(dx, dy)))
            return EStartWay::kWinds;
        if (SectorOccupants(state, r, costlyFields).free)
            return EStartWay::kNear;
        // The links are measured from the region's cheapest tile near its representative tile (see
        // MeasureOccupiedLink): where an occupant holds the representative tile (a door, where the
        // ways through the region meet), that tile may lie beyond it from the mover.
        int rx = r->x, ry = r->y;
        FindCheapTileNear(rx, ry, r, occupancyCosts);
        if (rx == x && ry == y)
            return EStartWay::kNear;
        uint32_t wanted = plain;
        if (rx != r->x || ry != r->y) {
            PrepareSearchWindow(r, nullptr, nullptr);
            wanted = MeasureRegionLink(rx, ry, x, y, r->Layer(), r->Plane(), r->id, r->id);
        }
        const uint32_t occupied = MeasureOccupiedWay(r, x, y, r, rx, ry, occupancyCosts, false, wanted);
        return occupied == 0 || occupied > wanted ? EStartWay::kParted : EStartWay::kNear;
    }

    // The price of p's link i; a measured price above `useful` may come out as any price above it.
    uint32_t operator()(CPathRegion* p, int i, uint32_t useful) const
    {
        // An offset start link: the price from the representative tile, offset and kept above
        // the floor (a price above `useful` stays above it).
        if (p != start || !startOffset || i >= kMaxWaysOut || (startOffsets[i] == 0 && startFloors[i] == 0))
            return Price(p, i, useful);
        const int offset = startOffsets[i];
        const uint32_t wanted = static_cast<uint32_t>(std::clamp(int(useful) - offset, 0, 0xFFFF));
        const int price = int(Price(p, i, wanted)) + offset;
        return std::max<uint32_t>(static_cast<uint32_t>(std::max(price, 0)), startFloors[i]);
    }

    // The price of p's link i from the representative tiles (or the start and goal tiles where
    // those are measured).
    uint32_t Price(CPathRegion* p, int i, uint32_t useful) const
    {
        const uint16_t word = p->LinkWord(i);
        const uint32_t plain = word & CPathRegion::kCostMask;
        if (!occupancyCosts || (word & CPathRegion::kPassageLink))
            return plain;
        if (p == start && i < kMaxWaysOut && (startPriced >> i & 1))
            return startPrices[i];
        CPathRegion* q = p->LinkAt(i);
        const bool fromStart = p == start && startParted, toGoal = q == goal && goalParted;
        if (p != pricedFrom) {
            pricedFrom = p;
            pricedFromSector = &SectorOccupants(state, p, costlyFields);
        }
        const auto& a = *pricedFromSector;
        const auto& b = SectorOccupants(state, q, costlyFields);
        if (a.free && b.free && !fromStart && !toGoal)
            return plain;
        // The same stamp from either end: the upper (or left) sector's first.
        const bool pFirst =
            p->SectorY() < q->SectorY() || (p->SectorY() == q->SectorY() && p->SectorX() < q->SectorX());
        const uint64_t stamp = Mix(Mix(costsStamp, pFirst ? a.stamp : b.stamp), pFirst ? b.stamp : a.stamp) | 1;
        if (fromStart || toGoal) {
            // Kept for the same ends as the link's own price is (see below).
            const int sx = fromStart ? this->ends->startX : -1, sy = fromStart ? this->ends->startY : -1;
            const int gx = toGoal ? this->ends->goalX : -1, gy = toGoal ? this->ends->goalY : -1;
            SPathSearchState::SEndPrice* const list = toGoal ? state.goalPrices : state.startPrices;
            int& next = toGoal ? state.nextGoalPrice : state.nextStartPrice;
            for (int k = 0; k < SPathSearchState::kEndPrices; ++k) {
                const SPathSearchState::SEndPrice& kept = list[k];
                if (kept.from == p && kept.link == i && kept.startX == sx && kept.startY == sy && kept.goalX == gx &&
                    kept.goalY == gy && kept.graphVersion == state.graphVersion &&
                    (kept.stamp == stamp ||
                     (kept.costs == costsStamp &&
                      static_cast<uint16_t>(state.generation - kept.generation) < kOccupiedPriceSearches))) {
                    // A bound serves when the price wanted now is no higher: any price above it
                    // will do.
                    if (!kept.above)
                        return kept.price;
                    if (useful <= kept.price)
                        return kept.price + 1u;
                }
            }
            // The other end as the links' measures take it: the region's cheapest tile near its
            // representative, with half of what it costs.
            int px = p->x, py = p->y, qx = q->x, qy = q->y;
            uint32_t ends = 0;
            if (fromStart) {
                px = this->ends->startX;
                py = this->ends->startY;
            } else {
                FindCheapTileNear(px, py, p, occupancyCosts);
                ends += occupancyCosts[LayerField(px, py, p->Layer())] / 2u;
            }
            if (toGoal) {
                qx = this->ends->goalX;
                qy = this->ends->goalY;
            } else {
                FindCheapTileNear(qx, qy, q, occupancyCosts);
                ends += occupancyCosts[LayerField(qx, qy, q->Layer())] / 2u;
            }
            const uint32_t limit = std::min(useful, plain + kOccupiedExtraCap);
            const uint32_t measured =
                ends >= limit ? 0 : MeasureOccupiedWay(p, px, py, q, qx, qy, occupancyCosts, toGoal, limit - ends);
            const uint32_t price =
                measured == 0 ? plain + kOccupiedExtraCap : std::min(measured + ends, plain + kOccupiedExtraCap);
            // A way found is the least; none found says only that it costs more than the limit,
            // which is its price only when the limit was the cap, and a bound below it otherwise.
            const bool above = measured == 0 && limit < plain + kOccupiedExtraCap;
            SPathSearchState::SEndPrice& kept = list[next];
            next = (next + 1) % SPathSearchState::kEndPrices;
            kept = {p, i, sx, sy, gx, gy, stamp, costsStamp, state.graphVersion, state.generation,
                    static_cast<uint16_t>(above ? limit : price), above};
            return price;
        }
        if (p->OccupiedStamp(i) == stamp)
            return p->OccupiedCost(i);
        const uint64_t measure = p->OccupiedMeasure(i);
        if (measure != 0 && (measure & kMeasureCostsMask) == (costsStamp & kMeasureCostsMask) &&
            static_cast<uint16_t>(state.generation - static_cast<uint16_t>(measure >> 48)) < kOccupiedPriceSearches)
            return p->OccupiedCost(i);
        const uint32_t measured = MeasureOccupiedLink(p, q, occupancyCosts, plain + kOccupiedExtraCap);
        const auto cost = static_cast<uint16_t>(measured == 0 ? plain + kOccupiedExtraCap
                                                              : std::min(measured, plain + kOccupiedExtraCap));
        const uint64_t now = uint64_t(state.generation) << 48 | (costsStamp & kMeasureCostsMask);
        p->SetOccupiedCost(i, cost, stamp, now);
        // The link seen from q has the same price.
        for (int j = 0; j < q->LinkCount(); ++j) {
            const uint16_t back = q->LinkWord(j);
            if (q->LinkAt(j) == p && !(back & CPathRegion::kPassageLink) && (back & CPathRegion::kCostMask) == plain)
                q->SetOccupiedCost(j, cost, stamp, now);
        }
        return cost;
    }
};

} // namespace

uint16_t PathSearchGeneration() { return PathSearchState().generation; }

uint16_t SearchRegions(CPathRegion* start, CPathRegion* goal, const uint16_t* occupancyCosts, const SPlanEnds* ends)
{
    if (!occupancyCosts || !goal)
        ends = nullptr;
    NextGeneration();
    PathSearchState().lastSearchOccupied = occupancyCosts != nullptr;
    if (!start)
        return 0;
    const uint16_t gen = PathSearchState().generation;
    const SLinkPricing price(occupancyCosts, start, goal, ends);
    CRegionOpenList& open = PathSearchState().regionOpen;
    const SCostLeft costLeft{CPathRegion::PassageLinkCount() == 0 ? goal : nullptr, price.goalParted ? ends : nullptr};
    start->searchCost = 0;
    start->searchGeneration = gen;
    start->searchEstimate = costLeft(start);
    start->searchFrom = nullptr;
    start->searchLink = -1;
    open.Clear();
    open.Push(start);
    uint32_t best = 0xFFFF;

    // Least estimate first. The bound never overestimates and grows by no more than a link costs
    // along it, so a region taken off the list has its least cost; the search stops once nothing
    // left can reach the goal more cheaply. Without a goal in reach every reachable region is
    // taken off, with its least cost.
    while (CPathRegion* p = open.PopCheapest()) {
        if (p->searchEstimate > best)
            break;
        // The neighbours' search fields lie all over memory: their loads start together, and
        // those of the region likely taken off next start now as well.
        p->PrefetchNeighbours();
        if (const CPathRegion* next = open.PeekCheapest())
            next->PrefetchNeighbours();
        for (int i = 0; i < p->LinkCount(); ++i) {
            const uint16_t word = p->LinkWord(i);
            if (word & CPathRegion::kClosedLink)
                continue;
            CPathRegion* q = p->LinkAt(i);
            // A way to q helps only below the cost q has already: no link is priced for more.
            const bool reached = q->searchGeneration == gen;
            if (reached && q->searchCost <= p->searchCost)
                continue;
            const uint32_t useful = reached ? q->searchCost - p->searchCost - 1 : 0xFFFF;
            const uint32_t c = p->searchCost + price(p, i, useful);
            // Costs are 16 bits with 0xffff meaning "none": longer paths count as unreachable.
            if (c >= 0xFFFF)
                continue;
            if (reached && c >= q->searchCost)
                continue;
            q->searchGeneration = gen;
            q->searchCost = static_cast<uint16_t>(c);
            q->searchEstimate = c + costLeft(q);
            q->searchFrom = p;
            q->searchLink = i;
            if (!open.Push(q)) {
                // Out of room: nothing of this search may count as reached.
                open.Clear();
                NextGeneration();
                return 0;
            }
            q->PrefetchLinks();
            if (q == goal)
                best = c;
        }
    }
    open.Clear();
    return best != 0xFFFF ? goal->searchCost : 0;
}

int SearchRegionsToGoal(CPathRegion* goal, const uint16_t* occupancyCosts, int slot, uint32_t build,
                        const CPathRegion* const* wanted, int wantedCount)
{
    NextGeneration();
    PathSearchState().lastSearchOccupied = occupancyCosts != nullptr;
    if (!goal || slot < 0 || slot >= CPathRegion::kFlowSlots)
        return 0;
    const uint16_t gen = PathSearchState().generation;
    const SLinkPricing price(occupancyCosts, nullptr, nullptr, nullptr);
    CRegionOpenList& open = PathSearchState().regionOpen;
    goal->searchCost = 0;
    goal->searchGeneration = gen;
    goal->searchEstimate = 0;
    goal->searchFrom = nullptr;
    goal->searchLink = -1;
    goal->flowHops[slot] = build << 8 | 0xFF;
    goal->flowLengths[slot] = 1;
    open.Clear();
    open.Push(goal);
    int reached = 1;
    int missing = wantedCount;
    uint32_t limit = 0xFFFF;
    // Least cost first, as SearchRegions without a goal, but over the links into each region:
    // the way from p on to q is p's link to q, priced and closed as a search from p sees it.
    while (CPathRegion* q = open.PopCheapest()) {
        if (q->searchCost > limit)
            break;
        for (int k = 0; k < wantedCount && missing > 0; ++k) {
            if (wanted[k] != q)
                continue;
            if (--missing == 0)
                limit = q->searchCost + q->searchCost / 4u;
            break;
        }
        for (int j = 0; j < q->LinkCount(); ++j) {
            CPathRegion* p = q->LinkAt(j);
            if (p == q || (j > 0 && q->LinkAt(j - 1) == p))
                continue;
            const bool known = p->searchGeneration == gen;
            if (known && p->searchCost <= q->searchCost)
                continue;
            uint32_t best = known ? p->searchCost : 0xFFFF;
            int bestLink = -1;
            for (int i = 0; i < p->LinkCount(); ++i) {
                if (p->LinkAt(i) != q || (p->LinkWord(i) & CPathRegion::kClosedLink))
                    continue;
                const uint32_t useful = best - q->searchCost - 1;
                const uint32_t c = q->searchCost + price(p, i, useful);
                if (c < best) {
                    best = c;
                    bestLink = i;
                }
            }
            if (bestLink < 0 || best >= 0xFFFF)
                continue;
            if (!known)
                ++reached;
            p->searchGeneration = gen;
            p->searchCost = static_cast<uint16_t>(best);
            p->searchEstimate = best;
            p->searchFrom = q;
            p->searchLink = bestLink;
            p->flowHops[slot] = bestLink < 0xFF ? build << 8 | static_cast<uint32_t>(bestLink) : 0;
            // q was taken off at its least cost, so its hop and length stay as they are: p's way
            // is q's and one region more.
            const int onward = q->flowLengths[slot];
            p->flowLengths[slot] =
                bestLink < 0xFF && onward != 0 ? static_cast<uint16_t>(std::min(onward + 1, 0xFFFF)) : 0;
            if (!open.Push(p)) {
                open.Clear();
                NextGeneration();
                return 0;
            }
        }
    }
    open.Clear();
    return reached;
}

void TraceRegionPath(CPathRegion* start, CPathRegion* goal, CPathRegionArray& path, uint32_t& passageBits)
{
    passageBits = 0;
    // Emptied, not freed: a unit's path keeps its storage from search to search, and has room
    // for a long path from its first search on.
    path.SetSize(0, -1, 0);
    path.Reserve(kRegionPathRoom);
    if (!WasReached(start) || !WasReached(goal))
        return;
    path.Add(goal);
    CPathRegion* r = goal;
    if (PathSearchState().lastSearchOccupied) {
        // The prices of the links were the search's own: the way it came is the way back.
        for (int k = 0; r != start; ++k) {
            CPathRegion* from = r->searchFrom;
            if (!from || k > kRegionOpenListCapacity) {
                path.SetSize(0, -1, 0);
                passageBits = 0;
                return;
            }
            passageBits = passageBits * 2 + ((from->LinkWord(r->searchLink) & CPathRegion::kPassageLink) ? 1 : 0);
            path.InsertAt(0, from);
            r = from;
        }
        return;
    }
    uint32_t cost = goal->searchCost;
    // Every step goes to a strictly cheaper region, so the walk ends at the start.
    while (r != start) {
        CPathRegion* next = nullptr;
        uint16_t word = 0;
        for (int i = 0; i < r->LinkCount() && !next; ++i) {
            CPathRegion* n = r->LinkAt(i);
            word = r->LinkWord(i);
            if (WasReached(n) && static_cast<uint32_t>(n->searchCost + (word & CPathRegion::kCostMask)) == cost &&
                n->searchCost < cost)
                next = n;
        }
        if (!next) {
            path.SetSize(0, -1, 0);
            passageBits = 0;
            return;
        }
        passageBits = passageBits * 2 + ((word & CPathRegion::kPassageLink) ? 1 : 0);
        path.InsertAt(0, next);
        r = next;
        cost = next->searchCost;
    }
}

CPathRegion* FindReachedRegionNear(int x, int y, int layer, int plane)
{
    CPathRegion* best = nullptr;
    for (int tx = x - 1; tx <= x + 1; ++tx) {
        for (int ty = y - 1; ty <= y + 1; ++ty) {
            CPathRegion* r = PathRegionAt(tx, ty, layer, plane);
            if (WasReached(r) && (!best || r->searchCost < best->searchCost))
                best = r;
        }
    }
    return best;
}

int QueryPath(int x, int y, int layer, int goalX, int goalY, int goalLayer, int movementClass, CPathRegionArray& path)
{
    if (x == goalX && y == goalY && layer == goalLayer) {
        path.RemoveAll();
        return 0;
    }
    const int plane = PlaneOfClass(movementClass);
    CPathRegion* s = PathRegionAt(x, y, layer, plane);
    if (!s)
        return -1;
    CPathRegion* g = PathRegionAt(goalX, goalY, goalLayer, plane);
    if (s == g) {
        path.Add(s);
        return path.GetCount();
    }
    if (SearchRegions(s, g) == 0) {
        g = FindReachedRegionNear(goalX, goalY, goalLayer, plane);
        if (!g)
            return -1;
    }
    uint32_t bits = 0;
    TraceRegionPath(s, g, path, bits);
    return path.GetCount();
}
