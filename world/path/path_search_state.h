#pragma once
// The path search state of a game session: the path graph's sectors with the count of their
// passage links, the generation and the open list of the region searches, and the scratch of the
// tile searches (a label per tile, the open list of tiles and the current window). One search
// runs at a time (game thread or under the frame semaphore); nothing is allocated per search.

#include "world/path/path_region.h"
#include "world/path/path_scratch.h"
#include "world/path/path_tiles.h"
#include "world/path/region_open_list.h"
#include "world/path/region_path_pool.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_rect.h"

#include <cstdint>

struct SPathSearchState {
    SPathSearchState();
    ~SPathSearchState();
    SPathSearchState(const SPathSearchState&) = delete;
    SPathSearchState& operator=(const SPathSearchState&) = delete;

    // The region lists of the sectors (world/path/path_sectors.h).
    CPathRegionArray sectors[Path::kLayers][Path::kSectorsPerSide][Path::kSectorsPerSide];
    // Links of passages among all regions: while there is one, region searches use no bound of
    // the cost left.
    int passageLinks = 0;
    uint16_t generation = 0; // of the region searches (world/path/path_finder.h)
    // What the region searches that count occupants saw of each sector's occupants, and in which
    // search generation (0: never, or before the sector was rebuilt); see path_finder.cpp.
    struct SSectorOccupants {
        uint64_t stamp = 0;
        uint32_t costlyFields = 0; // of the occupancy costs `free` was worked out for
        uint16_t generation = 0;
        bool free = false; // no occupant on the sector costs anything to pass
    };
    SSectorOccupants sectorOccupants[Path::kLayers][Path::kSectorsPerSide][Path::kSectorsPerSide];
    // Recent prices of links measured from a start tile or to a goal tile (see path_finder.cpp):
    // the fresh plans of a mover on its way to one goal measure the links into its goal region
    // again and again. The links into a goal region are kept apart from those out of a start
    // region: each plan measures several of the latter from a tile it will not plan from again,
    // and they would push the goal's out before its next plan.
    struct SEndPrice {
        const CPathRegion* from = nullptr; // compared only while graphVersion holds
        int link = -1;
        int startX = -1, startY = -1, goalX = -1, goalY = -1; // -1: the representative's end
        uint64_t stamp = 0;  // of the occupants of the link's sectors and the occupancy costs
        uint64_t costs = 0;  // of the occupancy costs alone
        uint32_t graphVersion = 0;
        uint16_t generation = 0; // of the search that measured it
        uint16_t price = 0;
        bool above = false; // no way costs `price` or less: only a bound
    };
    static constexpr int kEndPrices = 32;
    SEndPrice startPrices[kEndPrices];
    SEndPrice goalPrices[kEndPrices];
    int nextStartPrice = 0;
    int nextGoalPrice = 0;
    // Whether the last region search counted occupants (its path is traced by searchFrom).
    bool lastSearchOccupied = false;
    // Counts every change of the links between regions (rebuilt sectors, links closed and opened):
    // what was planned over the graph before holds while it stays the same.
    uint32_t graphVersion = 0;
    // Links closed for a search (CPathRegion::SetLinkClosed) and not yet opened again.
    int closedLinks = 0;
    // Region plans of recent new plans, which later plans for the same goal share (see
    // unit_route.cpp): the route search of one unit serves the units of a group going to one place,
    // and a unit's own next plans along its way.
    struct SSharedPlan {
        CPathRegionArray path; // from the plan's start region to its goal region
        // The sectors (bit 16 * row + column, by layer) that hold a region of the path or lie
        // beside a step of it: a region in any other sector neither lies on the plan nor beside one
        // of its diagonal steps, so the look for one skips the plan without reading its regions.
        uint64_t sectors[Path::kLayers][Path::kSectorsPerSide * Path::kSectorsPerSide / 64] = {};
        uint64_t costsStamp = 0;
        uint32_t graphVersion = 0;
        uint16_t generation = 0; // of the search that made it
        uint32_t lastUse = 0;    // of the plan clock, for the choice of the slot to overwrite
    };
    static constexpr int kSharedPlans = 32;
    SSharedPlan sharedPlans[kSharedPlans];
    uint32_t planClock = 0;
    // Region flows towards the goals of groups (world/path/region_flows.h).
    struct SRegionFlow {
        const CPathRegion* goal = nullptr; // compared only while graphVersion holds
        uint64_t costsStamp = 0;
        uint32_t graphVersion = 0;
        uint16_t generation = 0; // of the search that made it
        uint32_t build = 0;      // 0: none
        uint32_t lastUse = 0;    // of the plan clock
        // Two bits of NeighbourBits for each region the goal links to, taken with graphVersion (a
        // link list changes only with the version): a region whose bits are not all set here is
        // not beside the goal.
        uint64_t neighbours = 0;
    };
    SRegionFlow regionFlows[CPathRegion::kFlowSlots];
    // Bit k set while regionFlows[k] holds a flow (its build is not 0): the looks for a flow go
    // over these slots only.
    uint64_t builtFlows = 0;
    // Bit k of flowsByBit[b] set while regionFlows[k] holds a flow and bit b is one of the
    // NeighbourBits of its goal or of a region its goal links to: a flow that lacks one of a
    // region's bits here is neither for that region nor beside it.
    uint64_t flowsByBit[64] = {};
    static_assert(CPathRegion::kFlowSlots == 64);
    uint32_t flowBuilds = 0;
    // Goal regions of recent route requests that were refused or planned (see unit_route.cpp).
    struct SRouteDemand {
        const CPathRegion* goal = nullptr; // compared only while graphVersion holds
        const CPathRegion* start = nullptr;
        uint64_t costsStamp = 0;
        uint32_t graphVersion = 0;
        uint16_t generation = 0;
    };
    static constexpr int kRouteDemands = 64;
    SRouteDemand routeDemands[kRouteDemands];
    int nextRouteDemand = 0;
    // Room for the region paths of movers (world/path/region_path_pool.h).
    CRegionPathPool regionPaths;
    CRegionOpenList regionOpen;
    uint16_t labels[kPlaneTiles] = {}; // of the tile searches (world/path/path_scratch.h)
    Path::CTileQueue tileOpen;
    // Tiles taken off the open list by the route tile searches (SearchTiles), a measure of their
    // work: the shared route limiter charges a route by it.
    uint32_t tilesSearched = 0;
    // Counts the windows prepared for tile searches (and every other writing of all labels): the
    // labels are those of the last search while it stays the same.
    uint32_t labelUses = 0;
    // The recent whole tile searches of shared plans' windows, with their labels (see
    // unit_route.cpp): movers of one region on one plan trace their routes on them.
    struct SSharedLabels {
        static constexpr int kMostTiles = 50 * 50; // a window of three sectors' regions and its ring
        const CPathRegion* regions[3] = {};
        int n = -1; // -1: none
        int waypointX = 0, waypointY = 0, layer = 0;
        uint64_t costsStamp = 0;
        uint32_t labelUses = 0; // the labels of the plane are these while it is current
        uint32_t graphVersion = 0;
        uint32_t tick = 0; // the game tick of the search
        int stopKey = -1;
        int traces = 0;
        STileRect window{0, 0, 0, 0};
        uint16_t labels[kMostTiles];
    };
    static constexpr int kSharedLabelWindows = 128;
    SSharedLabels sharedLabels[kSharedLabelWindows];
    // A route's region path while a second search looks for a cheaper way (see unit_route.cpp).
    CPathRegionArray routeScratch;
    STileRect window{0, 0, 0, 0};
};

// The path search state of the current game session (world/game/game_session.h).
SPathSearchState& PathSearchState();
