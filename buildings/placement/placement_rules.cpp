#include "buildings/placement/placement_rules.h"

#include "buildings/placement/building_ground.h"
#include "world/terrain/slope_tests.h"
#include "world/tiles/footprint.h"
#include "world/tiles/tile_planes.h"

#include <cstdlib>

namespace {

constexpr int kMineKind = 4;
constexpr uint32_t kBuildingField = 4;
// A neighbouring building may stand this much above or below the level altitude.
constexpr int kNeighbourStep = 48;
// An expected altitude may differ this much from the level altitude.
constexpr int kExpectedAltitudeSlack = 64;

// The classes a footprint may stand on at the surface.
bool SurfaceClassAllowed(uint32_t tileClass, bool conditionalAllowed)
{
    return tileClass == TileWord::kClassFree || tileClass == TileWord::kClassFreeInner ||
           tileClass == TileWord::kClassSlope || (conditionalAllowed && tileClass == TileWord::kClassConditional);
}

bool WindowCellSet(uint64_t window, int r, int c) { return (window >> WindowBit(r, c)) & 1; }

} // namespace

uint64_t FootprintWindow(uint16_t mask) { return SpreadNibbles(mask); }

uint64_t FootprintRing(uint16_t mask) { return SpreadFootprintDilated(mask) & ~SpreadNibbles(mask); }

uint64_t WindowBitOfTile(uint32_t word, int x, int y, int tx, int ty)
{
    const int c = tx - WindowOriginX(word, x);
    const int r = ty - WindowOriginY(word, y);
    if (r < 0 || c < 0 || r >= kWindowSize || c >= kWindowSize)
        return 0;
    return uint64_t(1) << WindowBit(r, c);
}

int TestPlacementGround(const SPlacementSubject& subject, const SPlacementRequest& request, IPlacementWorld& world,
                        int* levelAltitude)
{
    const int x = request.at.x;
    const int y = request.at.y;
    const int layer = request.at.layer;
    if (layer < 0 || layer >= kWorldLayers || !world.AllowsBuildingAt(x, y))
        return 0;
    if ((subject.buildingFlags & (layer == 0 ? kPlacementOnSurface : kPlacementOnLayer1)) == 0)
        return 0;

    const uint32_t word = subject.footprintWord;
    const uint64_t window = FootprintWindow(FootprintMask(word));
    const uint64_t ring = FootprintRing(FootprintMask(word));
    const bool mine = subject.templateKind == kMineKind;
    const bool conditionalAllowed = mine || !subject.computerOwner;
    const int originX = WindowOriginX(word, x);
    const int originY = WindowOriginY(word, y);
    const STileRect& bounds = subject.worldRect;
    const SWorldPlanes& planes = Planes();

    bool mineFoundResources = false;
    for (int r = 0; r < kWindowSize; ++r)
        for (int c = 0; c < kWindowSize; ++c) {
            if (!WindowCellSet(window, r, c))
                continue;
            const int tx = originX + c;
            const int ty = originY + r;
            if (!bounds.Contains(tx, ty) || !IsPlaneTile(tx, ty))
                return 0;
            const int i = TileIndex(tx, ty);
            const uint32_t tile = planes.tileWord[i];
            if (layer == 0 ? !SurfaceClassAllowed(tile & TileWord::kClassMask, conditionalAllowed)
                           : (tile & TileWord::LayerBit(layer)) == 0)
                return 0;
            if (!mine && planes.resources[i] != 0 && layer != 1)
                return 0;
            if (planes.tileFlags[i] & TileBlockedFlag(layer))
                return 0;
            const bool occupied = TileWord::Occupant(tile, layer) != 0 ||
                                  (layer == 0 && (tile & TileWord::kClassMask) == TileWord::kClassBridge);
            if (occupied && !request.ignoreOccupied &&
                !(request.allowOne && request.allowedTile == SPlacementTile{tx, ty, layer}))
                return 0;
            if (world.IsTileClaimed(tx, ty, layer))
                return 0;
            if (mine && planes.resources[i] != 0)
                mineFoundResources = true;
        }

    int ex = 0;
    int ey = 0;
    if (subject.hasEntrance) {
        OffsetTile(x, y, subject.entranceOffset, &ex, &ey);
        if (!IsPlaneTile(ex, ey))
            return 0;
        const uint32_t tile = planes.tileWord[TileIndex(ex, ey)];
        if (TileWord::Occupant(tile, layer) == kBuildingField || TileWord::Class(tile, layer) > 7)
            return 0;
    }

    int a = layer == 0 ? CornerAltitude(x, y, 0) : kTunnelFloorAltitude;
    const STileRect footprint = FootprintRectAt(word, x, y);
    if (layer == 0) {
        int found = 0;
        if (!FindAreaLevelAltitude(footprint.left, footprint.top, footprint.right, footprint.bottom, bounds, &found,
                                   nullptr))
            found = 0;
        a = found;
        if (request.expectedAltitude != 0 && std::abs(a - request.expectedAltitude) > kExpectedAltitudeSlack)
            return 0;
        for (int r = 0; r < kWindowSize; ++r)
            for (int c = 0; c < kWindowSize; ++c) {
                if (!WindowCellSet(ring, r, c))
                    continue;
                const int tx = originX + c;
                const int ty = originY + r;
                if (!bounds.Contains(tx, ty) || !IsPlaneTile(tx, ty) ||
                    TileWord::Occupant(planes.tileWord[TileIndex(tx, ty)], 0) != kBuildingField)
                    continue;
                int z = 0;
                if (world.NeighbourBuildingZ(tx, ty, &z) && std::abs(z - a) > kNeighbourStep)
                    return 0;
            }
    }
    if (mine && !mineFoundResources)
        return 0;

    if (layer == 0 && subject.hasEntrance) {
        const int cornerX[4] = {ex, ex + 1, ex + 1, ex};
        const int cornerY[4] = {ey, ey, ey + 1, ey + 1};
        int corners[4];
        for (int k = 0; k < 4; ++k) {
            const bool inside = footprint.left <= cornerX[k] && cornerX[k] <= footprint.right &&
                                footprint.top <= cornerY[k] && cornerY[k] <= footprint.bottom;
            corners[k] = inside ? a : CornerAltitude(cornerX[k], cornerY[k], 0);
        }
        if (!IsCornerSlopeAcceptable(corners))
            return 0;
    }
    if (levelAltitude)
        *levelAltitude = a;
    return 1;
}

bool FootprintsConflict(int x1, int y1, uint64_t mask1, uint64_t marks1, int anchorColumn1, int anchorRow1, int x2,
                        int y2, uint64_t mask2, uint64_t marks2, int anchorColumn2, int anchorRow2)
{
    const int dx = (x2 - anchorColumn2) - (x1 - anchorColumn1);
    const int dy = (y2 - anchorRow2) - (y1 - anchorRow1);
    if (std::abs(dx) >= kWindowSize || std::abs(dy) >= kWindowSize)
        return false;
    for (int r = 0; r < kWindowSize; ++r)
        for (int c = 0; c < kWindowSize; ++c) {
            const int r1 = r + dy;
            const int c1 = c + dx;
            if (r1 < 0 || c1 < 0 || r1 >= kWindowSize || c1 >= kWindowSize)
                continue;
            const bool foot2 = WindowCellSet(mask2, r, c);
            const bool mark2 = WindowCellSet(marks2, r, c);
            const bool foot1 = WindowCellSet(mask1, r1, c1);
            const bool mark1 = WindowCellSet(marks1, r1, c1);
            if ((foot1 && (foot2 || mark2)) || (foot2 && mark1))
                return true;
        }
    return false;
}
