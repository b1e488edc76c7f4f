/*
 * Finds where a passage leads by checking the tile first and only then asking the bound lookup.
 */
#include "world/path/path_passages.h"

#include "world/path/path_tiles.h"

namespace {
IPathPassages g_noPassages;
const TServiceSlot<IPathPassages> g_passagesSlot{"IPathPassages", &g_noPassages};
} // namespace

IPathPassages& PathPassages() { return g_passagesSlot.Get(); }

int GetPassageEnd(int index, int& x, int& y, int& layer)
{
    if (!IsPlaneTile(x, y) || layer < 0 || layer >= Path::kLayers)
        return kPassageEndNone;
    if (Path::LayerField(x, y, layer) != Path::kFieldPassage)
        return kPassageEndNone;
    // The lookup fills a local, so x, y and layer keep the caller's tile if it fails or the end's
    // layer is too high.
    SMapPosition end;
    if (!g_passagesSlot.Get().GetPassageEndPosition(index, x, y, layer, end))
        return kPassageEndNone;
    if (end.Layer() >= Path::kLayers)
        return kPassageEndNone;
    x = end.TileX();
    y = end.TileY();
    layer = end.Layer();
    return kPassageEndFound;
}
