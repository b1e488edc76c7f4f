#pragma once
// Routes of moving units. A mover asks BuildRoute each time it needs more moves: the route
// builder plans over the region graph from the mover's tile to its goal, picks a waypoint at most
// two regions ahead (or the next passage on the way), searches tiles only inside the window of
// the next regions and hands back up to 19 moves. The mover keeps its region path between calls,
// so that no region search is repeated while it stays on course.
//
// Costs come from the mover: `classCosts` has 16 entries indexed by the tile class of the tile
// entered (0 = impassable); `occupancyCosts` has 8 entries indexed by its layer field
// (0xffff = impassable).

#include "world/path/path_region.h"
#include "world/path/route_word.h"

#include <cstdint>

// The occupancy costs units pass.
constexpr uint16_t kStandardOccupancyCosts[8] = {0, 64, 256, 4096, 0xFFFF, 0xFFFF, 0xFFFF, 0};

// The next moves from (x, y, layer) towards the goal for a movement class, updating the mover's
// region path. 0 when start and goal are the same tile (the path is emptied), when the start
// has no region, when nothing near the goal is reachable, or when the tile search cannot reach
// the start. The arrival word (only the final bit) when the mover stands on the passage tile
// that it must use next.
//
// `heldTile` (a TileIndex, -1 for none) is a neighbour the mover found held as the first tile of
// its route, asking for a way round it. A route traced on the labels of another mover's search
// (see unit_route.cpp), which saw the tile as it was then, does not start with a move into it;
// where no other move leads down those labels the mover searches the tiles itself.
SRouteWord BuildRoute(int x, int y, int layer, int goalX, int goalY, int goalLayer, int movementClass,
                      const uint16_t classCosts[16], const uint16_t occupancyCosts[8], CPathRegionArray& path,
                      int heldTile = -1);

// How many region searches a plan is shared for after the search that made it (see unit_route.cpp).
constexpr uint16_t kSharedPlanSearches = 8;
// Whether a new plan from (x, y, layer) to the goal would take the rest of a plan that an earlier
// search made for the same goal (see unit_route.cpp): a route that costs no region search.
bool HasSharedRoutePlan(int x, int y, int layer, int goalX, int goalY, int goalLayer, int movementClass,
                        const uint16_t occupancyCosts[8]);

// Notes a route request from (x, y, layer) to the goal that the route limiter refused: when the
// next allowed new plan for that goal region comes from elsewhere, it makes the region flow that
// serves all of them (world/path/region_flows.h). True when another refused request wanted that
// goal already: a flow will likely serve this one soon.
bool NoteRouteDemand(int x, int y, int layer, int goalX, int goalY, int goalLayer, int movementClass,
                     const uint16_t occupancyCosts[8]);

// When other refused requests wanted the goal as well (NoteRouteDemand), makes the region flow
// towards it for them and this one (one region search over the graph): 2 when a plan from
// (x, y, layer) now takes it (HasSharedRoutePlan), 1 when the flow serves no such plan, 0 when
// no flow was searched.
int MakeRouteFlow(int x, int y, int layer, int goalX, int goalY, int goalLayer, int movementClass,
                   const uint16_t occupancyCosts[8]);

// Tiles the route tile searches have taken off their open list so far (wraps): the work of the
// routes made between two readings.
uint32_t TilesSearched();

// Best-first search inside the prepared window from the waypoint back to the start. Returns the
// start's cost, 0 when the start was not reached.
uint16_t SearchTiles(int x, int y, int waypointX, int waypointY, int layer, const uint16_t classCosts[16],
                     const uint16_t occupancyCosts[8]);
// Walks down the labels of the last SearchTiles from the start towards the waypoint, keeping the
// region path in step with the regions entered (the changed bit tells the mover). Stops at the
// waypoint (final bit), on entering the region named by `stopKey` (-1 for none), or after 19
// moves. The first move does not enter the tile `avoidFirst` (a TileIndex, -1 for none).
SRouteWord TraceRoute(int x, int y, int layer, int movementClass, int stopKey, CPathRegionArray& path,
                      int avoidFirst = -1);

// The first tile of region A (column by column, each top to bottom) with a passage whose exit
// lies in region B. 1 with the tile in (x, y), or 0.
int FindPassageTile(int& x, int& y, const CPathRegion* a, const CPathRegion* b);
// The region reached by the last search whose representative tile is nearest to the goal (the
// first in ring order round the goal's sector among equally near ones), or none. The answer
// depends only on the goal and on which regions the search reached, not on where the mover
// stands, so that a mover heading for an unreachable goal keeps one aim as it goes.
CPathRegion* FindFallbackRegion(int goalX, int goalY, int layer);
// Among the regions of the list reached by the last search, the one whose representative tile
// is nearest to (x, y).
CPathRegion* FindNearestReachedRegion(int x, int y, const CPathRegionArray& list);
// Replaces (x, y) with the region's tile nearest to it.
void FindNearestRegionTile(int& x, int& y, const CPathRegion* region);
