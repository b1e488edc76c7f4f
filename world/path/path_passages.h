#pragma once
// Passage objects as path finding sees them. A passage object stands on a tile whose layer
// field is 4 and whose passage bit is set; it leads to one exit object and may be the exit of
// several entrance objects. The object subsystem installs the real lookup (which finds the
// object in the tile's cell list); until then no tile has a passage object.

#include "core/app/program_context.h"
#include "objects/map_position.h"

#include <cstdint>

class IPathPassages {
public:
    virtual ~IPathPassages() = default;
    // The position of end `index` of the passage object on the tile (x, y, layer): index 0 its
    // exit, index k >= 1 entrance k - 1 of the objects that lead to it. False when the tile
    // holds no passage object or the object has no such end.
    virtual bool GetPassageEndPosition(int /*index*/, int /*x*/, int /*y*/, int /*layer*/, SMapPosition& /*end*/)
    {
        return false;
    }
};

// The lookup bound in the program's context, else the default.
IPathPassages& PathPassages();

constexpr int kPassageEndFound = 256;
constexpr int kPassageEndNone = 0xFFFF;

// End `index` of the passage on the tile: kPassageEndFound with the end's tile and layer stored
// in the arguments, or kPassageEndNone (arguments unchanged) when the tile's layer field is not
// 4, it has no passage object, or the end lies outside the planes' two layers.
int GetPassageEnd(int index, int& x, int& y, int& layer);
