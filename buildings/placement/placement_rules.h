#pragma once
// The ground rules of the placement test, free of the building object: whether a footprint may
// stand at a tile with a heading quarter as far as the tiles, the resources, the mines, the
// occupants, the claimed landing points, the entrance, the level altitude and the neighbouring
// buildings decide. The building's own test (CBuilding::CheckPlacement) adds the second part of
// an airport and the power grade on top. Also the footprint windows that the placement cursor
// draws and the overlap test of the computer player's building plans.
//
// The footprint window is the 4 x 4 mask spread into an 8 x 8 layout with a margin of one tile
// (world/tiles/footprint.h): window cell (r, c), r and c in 0..5, is bit 45 - 8r - c and lies on
// tile (x - anchor column - 1 + c, y - anchor row - 1 + r).

#include "objects/map_position.h"
#include "world/tiles/tile_rect.h"

#include <cstdint>

// Grades of the placement test.
constexpr int kPlacementRefused = 0;
constexpr int kPlacementNoNetwork = 1;
constexpr int kPlacementNoSupply = 2;
constexpr int kPlacementPowered = 3;

// The template's `buildingFlags` bits the rules read: may stand on the surface / underground.
constexpr int32_t kPlacementOnSurface = 0x10;
constexpr int32_t kPlacementOnLayer1 = 0x20;

struct SPlacementTile {
    int32_t x = 0;
    int32_t y = 0;
    int32_t layer = 0;
    bool operator==(const SPlacementTile&) const = default;
};

// What the rules ask of the world beyond the planes; CBuilding answers from its owner and the
// cell lists, tests answer from tables.
class IPlacementWorld {
public:
    virtual ~IPlacementWorld() = default;
    // The owner may build at the tile (its own or an allied start area; computer players anywhere).
    virtual bool AllowsBuildingAt(int x, int y) = 0;
    // A building near the tile has its landing point on it.
    virtual bool IsTileClaimed(int x, int y, int layer) = 0;
    // The z of the building (not a carried one) standing on a surface tile; false when none.
    virtual bool NeighbourBuildingZ(int x, int y, int* z) = 0;
};

// The building as the rules see it.
struct SPlacementSubject {
    uint32_t footprintWord = 0x8000; // of the heading quarter asked
    int32_t buildingFlags = 0;
    int32_t templateKind = 0;
    bool computerOwner = false;
    STileRect worldRect;
    // The entrance of a landing zone, recycler or airport: its offset from the anchor tile's
    // centre at the heading; none when the mesh lacks the slot or the kind has none.
    bool hasEntrance = false;
    SMapOffset entranceOffset;
};

struct SPlacementRequest {
    SPlacementTile at;
    bool ignoreOccupied = false;
    bool allowOne = false;
    SPlacementTile allowedTile;
    int32_t expectedAltitude = 0; // 0: no altitude demanded
};

// Steps of the placement test up to the power grade: 1 when the footprint may stand there, with
// the level altitude in *levelAltitude (0 when no level was found), else 0.
int TestPlacementGround(const SPlacementSubject& subject, const SPlacementRequest& request, IPlacementWorld& world,
                        int* levelAltitude);

// The footprint window of a 4 x 4 mask and the ring of window cells that touch it by side or
// corner without being part of it.
uint64_t FootprintWindow(uint16_t mask);
uint64_t FootprintRing(uint16_t mask);
// The window bit of the tile (tx, ty) for a footprint of `word` anchored on (x, y); 0 outside.
uint64_t WindowBitOfTile(uint32_t word, int x, int y, int tx, int ty);

// Whether two planned footprints overlap: the windows laid over each other (origins 6 or more
// apart in x or y never conflict); a footprint bit of one on a footprint or mark bit of the other
// conflicts, marks on marks do not.
bool FootprintsConflict(int x1, int y1, uint64_t mask1, uint64_t marks1, int anchorColumn1, int anchorRow1, int x2,
                        int y2, uint64_t mask2, uint64_t marks2, int anchorColumn2, int anchorRow2);
