#pragma once
// The regions a route's tile search may cross: the planned regions path[0..n] and the regions
// beside the first step of the plan when that step is diagonal. A diagonal link joins regions of
// two sectors that meet only at a corner, and its cost is measured over those two regions, so
// that way passes the one corner tile the two share. The way that cuts the corner runs through
// one of the two sectors beside the step; a search kept to the planned regions alone would have
// to go round by the corner, and on rough ground or among obstacles that can cost a third more
// than the way beside it. The regions beside a step are those of the two side sectors that link
// with both ends of the step: a route through one of them still goes from one planned region to
// the next.

#include "world/path/path_region.h"
#include "world/tiles/tile_rect.h"

#include <cstdint>

struct SRouteWindow {
    // Regions taken from each sector beside a step (in the link order of the step's first region).
    static constexpr int kMostBeside = 4;
    static constexpr int kMostRegions = 3 + 2 * kMostBeside;
    const CPathRegion* regions[kMostRegions] = {};
    int count = 0;
    // The bounding box of the regions' boxes.
    STileRect box{0, 0, 0, 0};
};

// The window of the planned regions path[0..n] (n at most 2): those regions and the regions
// beside the first step when it is diagonal, where no occupant that costs something to pass
// (`occupancyCosts`, 8 entries by layer field) stands in their sector.
void CollectRouteWindow(const CPathRegionArray& path, int n, const uint16_t occupancyCosts[8], SRouteWindow& window);

// Whether region r lies beside the diagonal step from region `from` to region `to`: in one of the
// two sectors next to both, of their layer and class, and linked with both without a passage.
bool IsBesideStep(const CPathRegion* r, const CPathRegion* from, const CPathRegion* to);
