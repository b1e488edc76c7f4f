#pragma once
// Region flows: one search from a goal region over the whole region graph, which gives every
// region its least-cost way to that goal. Many movers going to one place (a group given one move
// order) take their plans from the flow of their goal instead of searching the graph each: the
// route search of one mover serves all of them.
//
// A flow serves while the path graph stays as it was (no link closed for a search either), for
// the occupancy costs it was made with, and for the next kRegionFlowSearches region searches: its
// prices of occupied links are those of its own search, as a plan's are. The flows are kept in the
// path search state (the last CPathRegion::kFlowSlots of them); which one serves is a function of
// the searches made before, the same on every machine.

#include "world/path/path_region.h"

#include <cstdint>

// How many region searches a flow serves for after the search that made it.
constexpr uint16_t kRegionFlowSearches = 100;

// A stamp of the occupancy costs of a mover: plans and flows serve movers with the same costs.
uint64_t OccupancyStamp(const uint16_t occupancyCosts[8]);

// Makes the flow towards `goal` for the occupancy costs (a region search), in the slot used
// longest ago: over the regions of the `wanted` starts (`wantedCount` of them, which may repeat)
// and those round them, as far again as a quarter of the dearest of them costs. False when a
// link is closed for a search or the search ran out of room.
bool MakeRegionFlow(CPathRegion* goal, const uint16_t occupancyCosts[8], const CPathRegion* const* wanted,
                    int wantedCount);

// The plan from `start` along a serving flow: of the flow towards `goal`, else of a flow towards a
// region linked with `goal` (the mover plans on its own from there, close to its goal). Only a
// plan of at least `leastRegions` regions is taken. Into `path` (emptied first, with the room of a
// mover's path) when `path` is given; true when there is one.
bool FollowRegionFlow(CPathRegion* start, const CPathRegion* goal, const uint16_t occupancyCosts[8],
                      int leastRegions, CPathRegionArray* path);
