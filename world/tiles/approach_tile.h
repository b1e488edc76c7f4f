#pragma once
// The search for the best free tile next to an object: where a unit should stand to reach a
// building, a passage or another unit. Candidates are the tiles sharing an edge with the object;
// a free tile (or the target's own tile) beats any tile held by an occupant of kind 1 or 2, and
// tiles held by anything else are never chosen.

#include "objects/map_position.h"

#include <cstdint>

// Movement classes of the approach test.
enum EMovementClass : int { eMoveLand = 0, eMoveAny = 1, eMoveWater = 2 };

struct STilePosition {
    int x = -1;
    int y = -1;
    int layer = 0;
};

// An excluded tile is packed as x | y << 8; -1 excludes nothing.
constexpr int PackTile(int x, int y) { return x | y << 8; }
constexpr int kNoTile = -1;

// The object that is approached: its tile, layer and shape.
struct SApproachSubject {
    bool pointPlaced = true;
    uint32_t footprint = 0; // the footprint word for the object's heading
    int x = 0;
    int y = 0;
    int layer = 0;
};

// 1 when a tile was chosen (written to `out`), else 0 and `out` untouched.
int FindApproachTile(const SApproachSubject& subject, const SMapPosition& target, int movementClass, int excluded1,
                     int excluded2, STilePosition& out);

// As FindApproachTile over the footprint ring (always, also for point-placed objects), ranking
// candidates first by the height spread of their corners - a corner under the footprint counts
// as `baseHeight` - then by distance.
int FindApproachTileLevel(const SApproachSubject& subject, const SMapPosition& target, int movementClass,
                          int baseHeight, int excluded1, int excluded2, STilePosition& out);
