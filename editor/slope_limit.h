#pragma once
// The slope limit's walk over the terrain triangles. Each tile has an upper half (1) and a lower
// half (2); with the tile's diagonal bit they form one of four triangle cases, each listing its
// three corners in a fixed order:
//   case 5  half 1, diagonal clear: (x, y) (x + 1, y) (x, y + 1)
//   case 9  half 1, diagonal set:   (x, y) (x + 1, y) (x + 1, y + 1)
//   case 6  half 2, diagonal set:   (x, y) (x + 1, y + 1) (x, y + 1)
//   case 10 half 2, diagonal clear: (x, y + 1) (x + 1, y) (x + 1, y + 1)
// The walk goes outward from a seed triangle, generation by generation; a triangle is entered
// through one edge and its apex, the corner opposite, is pulled into the band of `limit` around
// the two others. Each generation is evaluated against the altitudes as they stood before it and
// then written, and every triangle is queued at most once.

#include "world/tiles/tile_rect.h"

#include <cstdint>
#include <vector>

// Pulls values[apex] into [max(n, p) - limit, min(n, p) + limit] of the two other corners (their
// midpoint when that band is empty): 1 when it wrote a value (always for an empty band), else 0.
int ClampTriangleApex(int32_t values[3], int apex, int limit);

// The height an active object of a movement kind settles at over its tile's ground and water.
int SettledHeight(int movementKind, int ground, int water);

// What a walk did, for tests: how often each triangle was evaluated (index 2 * tile index + half
// - 1 of the walk area, row by row), and every evaluation's corner values as it read them and the
// apex value it wrote (-1 for none).
struct SSlopeWalkLog {
    struct SEvaluation {
        int32_t apexBefore, next, previous, written;
    };
    std::vector<uint16_t> visits;
    std::vector<SEvaluation> evaluations;
};

struct SSlopeWalkResult {
    bool changed = false;
    // The tiles whose corners were written, widened by x + 1 and y + 1 (right and bottom
    // exclusive); starts as the rectangle passed in.
    STileRect changedBox;
    int generations = 0;
};
SSlopeWalkResult WalkSlopes(const STileRect& rect, const STileRect& area, int extend, int limit,
                            SSlopeWalkLog* log = nullptr);
