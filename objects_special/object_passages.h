#pragma once
// Path finding's view of the passage objects on the map: the passage object standing on a tile
// (its cell list is searched) names its exit and the objects that lead to it, and the ends are
// their positions. Start-up binds it with the object classes' services.

#include "world/path/path_passages.h"

class CObjectPassages : public IPathPassages {
public:
    bool GetPassageEndPosition(int index, int x, int y, int layer, SMapPosition& end) override;
};

// The bound lookup (a static object).
IPathPassages& ObjectPassages();
