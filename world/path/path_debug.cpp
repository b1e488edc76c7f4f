/*
 * Shows single values of the path planes and can fill the label grid with noise; both use the same
 * labels as the route searches.
 */
#include "world/path/path_debug.h"

#include "core/containers/tables.h"
#include "world/path/path_scratch.h"
#include "world/path/path_search_state.h"
#include "world/path/path_tiles.h"

namespace {
int32_t g_infoType = 0;
// Carried on from one fill to the next, so repeated fills do not start the sequence again.
uint32_t g_noiseState = 17;
} // namespace

int32_t& PathInfoType() { return g_infoType; }

int QueryTileInfo(int x, int y, int layer)
{
    if (!IsPlaneTile(x, y) || layer < 0 || layer >= Path::kLayers)
        return 0;
    switch (g_infoType) {
    case 0:
        return static_cast<int>(Path::TileClass(x, y, layer));
    case 1:
        return Path::RegionId(x, y, layer, 0);
    case 2:
        return Path::RegionId(x, y, layer, 1);
    case 3:
        return layer + 1 < Path::kLayers ? Path::RegionId(x, y, layer + 1, 0) : 0;
    case 4:
        return static_cast<int>(Path::LayerField(x, y, layer));
    case 6:
        // Only the low four bits show: a label of 35 gives 3.
        return Path::Label(x, y) & 15;
    default:
        return 0;
    }
}

void FillLabelGridRandom()
{
    const STileRect r = Path::SearchBounds();
    // The noise replaces whatever labels a search left, so it is counted as a use of the grid.
    ++PathSearchState().labelUses;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            Path::Label(x, y) = static_cast<uint16_t>(DrawRandom(g_noiseState));
}
