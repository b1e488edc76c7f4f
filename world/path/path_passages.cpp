#include "world/path/path_passages.h"

#include "core/app/service_seam.h"
#include "world/path/path_tiles.h"

namespace {
IPathPassages g_noPassages;
IPathPassages* g_passages = &g_noPassages;
} // namespace

IPathPassages& PathPassages() { return *g_passages; }

void SetPathPassages(IPathPassages* passages) { g_passages = passages ? passages : &g_noPassages; }

int GetPassageEnd(int index, int& x, int& y, int& layer)
{
    if (!IsPlaneTile(x, y) || layer < 0 || layer >= Path::kLayers)
        return kPassageEndNone;
    if (Path::LayerField(x, y, layer) != Path::kFieldPassage)
        return kPassageEndNone;
    SMapPosition end;
    if (!g_passages->GetPassageEndPosition(index, x, y, layer, end))
        return kPassageEndNone;
    if (end.Layer() >= Path::kLayers)
        return kPassageEndNone;
    x = end.TileX();
    y = end.TileY();
    layer = end.Layer();
    return kPassageEndFound;
}

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_pathPassagesSeam{"IPathPassages", [] { return IsRealService(&PathPassages()); }};
} // namespace
