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
    SPathSearchState() = default;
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
    // Whether the last region search counted occupants (its path is traced by searchFrom).
    bool lastSearchOccupied = false;
    // Counts every change of the links between regions (rebuilt sectors, links closed and opened):
    // what was planned over the graph before holds while it stays the same.
    uint32_t graphVersion = 0;
    // Region plans of recent new plans, which later plans for the same goal share (see
    // unit_route.cpp): the route search of one unit serves the units of a group going to one place,
    // and a unit's own next plans along its way.
    struct SSharedPlan {
        CPathRegionArray path; // from the plan's start region to its goal region
        uint64_t costsStamp = 0;
        uint32_t graphVersion = 0;
        uint16_t generation = 0; // of the search that made it
        uint32_t lastUse = 0;    // of the plan clock, for the choice of the slot to overwrite
    };
    static constexpr int kSharedPlans = 32;
    SSharedPlan sharedPlans[kSharedPlans];
    uint32_t planClock = 0;
    // Room for the region paths of movers (world/path/region_path_pool.h).
    CRegionPathPool regionPaths;
    CRegionOpenList regionOpen;
    uint16_t labels[kPlaneTiles] = {}; // of the tile searches (world/path/path_scratch.h)
    Path::CTileQueue tileOpen;
    STileRect window{0, 0, 0, 0};
};

// The path search state of the current game session (world/game/game_session.h).
SPathSearchState& PathSearchState();
