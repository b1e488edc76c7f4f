#include "world/path/route_window.h"

#include "world/path/path_scratch.h"
#include "world/path/path_tiles.h"
#include "world/tiles/tile_planes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace Path;

namespace {
bool IsDiagonalStep(const CPathRegion* from, const CPathRegion* to)
{
    return from->Layer() == to->Layer() && std::abs(from->SectorX() - to->SectorX()) == 1 &&
           std::abs(from->SectorY() - to->SectorY()) == 1;
}

bool HasPlainLink(const CPathRegion* from, const CPathRegion* to)
{
    for (int i = 0; i < from->LinkCount(); ++i)
        if (from->LinkAt(i) == to && !(from->LinkWord(i) & CPathRegion::kPassageLink))
            return true;
    return false;
}

void Grow(STileRect& box, const CPathRegion* r)
{
    box.left = std::min(box.left, r->left);
    box.top = std::min(box.top, r->top);
    box.right = std::max(box.right, r->right);
    box.bottom = std::max(box.bottom, r->bottom);
}

bool Holds(const SRouteWindow& window, const CPathRegion* r)
{
    return std::find(window.regions, window.regions + window.count, r) != window.regions + window.count;
}

// Whether a tile of the sector holds an occupant that costs something to pass.
bool HasCostlyOccupants(int sx, int sy, int layer, const uint16_t occupancyCosts[8])
{
    const uint32_t* words = Planes().tileWord;
    const int shift = TileWord::OccupantShift(layer);
    uint32_t any = 0;
    for (int y = sy * kSectorSize; y < (sy + 1) * kSectorSize; ++y) {
        const uint32_t* row = words + TileIndex(sx * kSectorSize, y);
        for (int x = 0; x < kSectorSize; ++x)
            any |= row[x];
    }
    if (((any >> shift) & 7) == 0)
        return occupancyCosts[0] != 0;
    for (int y = sy * kSectorSize; y < (sy + 1) * kSectorSize; ++y) {
        const uint32_t* row = words + TileIndex(sx * kSectorSize, y);
        for (int x = 0; x < kSectorSize; ++x)
            if (occupancyCosts[(row[x] >> shift) & 7] != 0)
                return true;
    }
    return false;
}

// Adds the regions beside the diagonal step from `from` to `to`, at most kMostBeside of each side
// sector. A side sector where occupants that cost something stand is left out: the plan priced
// the occupants of its own regions only, and a route past them beside its step could meet dearer
// ones than the way through the corner.
void AddBeside(SRouteWindow& window, const CPathRegion* from, const CPathRegion* to, const uint16_t occupancyCosts[8])
{
    int taken[2] = {0, 0};
    int costly[2] = {-1, -1}; // of each side sector: -1 not looked at yet
    for (int i = 0; i < from->LinkCount(); ++i) {
        const CPathRegion* r = from->LinkAt(i);
        if (!IsBesideStep(r, from, to) || Holds(window, r))
            continue;
        const int side = r->SectorX() == to->SectorX() ? 0 : 1;
        if (costly[side] < 0)
            costly[side] = HasCostlyOccupants(r->SectorX(), r->SectorY(), r->Layer(), occupancyCosts) ? 1 : 0;
        if (costly[side] == 1 || taken[side] == SRouteWindow::kMostBeside ||
            window.count == SRouteWindow::kMostRegions)
            continue;
        ++taken[side];
        window.regions[window.count++] = r;
        Grow(window.box, r);
    }
}
} // namespace

bool IsBesideStep(const CPathRegion* r, const CPathRegion* from, const CPathRegion* to)
{
    if (!IsDiagonalStep(from, to) || r->Layer() != from->Layer() || r->MovementClass() != from->MovementClass())
        return false;
    const bool side = (r->SectorX() == to->SectorX() && r->SectorY() == from->SectorY()) ||
                      (r->SectorX() == from->SectorX() && r->SectorY() == to->SectorY());
    return side && HasPlainLink(from, r) && HasPlainLink(r, to);
}

void CollectRouteWindow(const CPathRegionArray& path, int n, const uint16_t occupancyCosts[8], SRouteWindow& window)
{
    n = std::min({n, path.GetCount() - 1, 2});
    window.count = 0;
    window.box = {path[0]->left, path[0]->top, path[0]->right, path[0]->bottom};
    for (int k = 0; k <= n; ++k) {
        window.regions[window.count++] = path[k];
        Grow(window.box, path[k]);
    }
    // The first step only: the route makes it from the mover's tile. Beside the next one a route
    // would gain less than the larger search costs, and it ends on entering that step's far end.
    if (n >= 1 && IsDiagonalStep(path[0], path[1]))
        AddBeside(window, path[0], path[1], occupancyCosts);
}
