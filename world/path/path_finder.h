#pragma once
// Searches over the region graph of the path sectors: least-cost region paths between tiles, as
// the route builder and the computer player ask for them. One search runs at a time; a region
// reached by the last search keeps its cost until the next one (the search generation tells
// which regions the last search reached).

#include "world/path/path_region.h"

#include <cstdint>

// Capacity of the open list of a region search (a region takes an entry each time a cheaper way
// to it is found); a search that needs more ends without a path.
constexpr int kRegionOpenListCapacity = 65536;

// The current search generation (1..65535 once a search has run).
uint16_t PathSearchGeneration();
// Whether the last region search reached the region.
inline bool WasReached(const CPathRegion* r) { return r && r->searchGeneration == PathSearchGeneration(); }

// Least-cost search from `start` to `goal` (goal may be none: then every region reachable from
// start is visited). Returns the goal's cost, 0 when the goal was not reached. With
// `occupancyCosts` (8 entries by layer field, as a mover passes occupants) each link costs what
// the way between its regions costs with the occupants on it counted (as the searches of the last
// few ticks saw them; see path_finder.cpp), up to a limit above its plain cost.
// With `ends` as well (the start tile in `start`, the goal tile in `goal`) and occupants that cost
// something, the links into the goal region are measured to the goal tile, and the links out of
// the start region from the start tile where occupants part it from its region's representative
// tile or the way between them winds.
// A link's price measured at most this many searches ago serves for the same occupancy costs even
// when the occupants of its sectors moved since (units going by change them all the time): about
// the searches of five to ten ticks while units ask for routes, in which a unit steps once or not
// at all. Without it every search among moving units measures its links again. Plans see occupants
// at most this many searches late.
inline constexpr uint16_t kOccupiedPriceSearches = 24;
// On a first plan towards the goal (`firstPlan`: no kept plan leads there yet, see unit_route.cpp),
// the links out of the start region are priced from the start tile as well where it lies far
// from the region's representative tile: by how much nearer or further it lies from each link's
// border, counted in moves inside the region.
struct SPlanEnds {
    int startX, startY, goalX, goalY;
    bool firstPlan = false;
};
uint16_t SearchRegions(CPathRegion* start, CPathRegion* goal, const uint16_t* occupancyCosts = nullptr,
                       const SPlanEnds* ends = nullptr);
// Least-cost search from every region towards `goal`, with occupants priced as SearchRegions
// prices them for `occupancyCosts` (none: plain costs) and no bound: each region from which the
// goal can be reached gets in its flowHops[slot] `build` (bits 8-31) and the index of its link
// on its least-cost way there (0xff for the goal itself), and in its flowLengths[slot] the number
// of regions of that way. A region whose link lies beyond index 254 is left out. With `wanted`
// regions (`wantedCount` of them), the search ends once it has the least cost of each and has gone
// a quarter further (the regions round them, where more movers may come from). Returns the number
// of regions reached (0 when the open list ran out). Counts as a region search: the generation
// moves on, and the regions reached keep their costs.
int SearchRegionsToGoal(CPathRegion* goal, const uint16_t* occupancyCosts, int slot, uint32_t build,
                        const CPathRegion* const* wanted = nullptr, int wantedCount = 0);
// After a search that reached `goal`: fills `path` (which should be empty) with the regions from
// start to goal; bit k of `passageBits` tells whether the link from path[k] to path[k + 1] is a
// passage. The path is left empty when goal was not reached.
void TraceRegionPath(CPathRegion* start, CPathRegion* goal, CPathRegionArray& path, uint32_t& passageBits);
// The room a unit's region path has from its first search on, so that later searches and shared
// plans reuse it instead of allocating in the game step.
inline constexpr int32_t kRegionPathRoom = 64;
// Among the regions (of the plane) of the nine tiles around (x, y) on the layer that the last
// search reached, the one of least cost; none when there is none.
CPathRegion* FindReachedRegionNear(int x, int y, int layer, int plane);
// The region path from the start tile to the goal tile for a movement class, into an empty
// `path`. Returns the number of regions; 0 when start and goal are the same tile (path cleared);
// -1 when the start tile has no region or nothing near the goal was reached.
int QueryPath(int x, int y, int layer, int goalX, int goalY, int goalLayer, int movementClass, CPathRegionArray& path);
