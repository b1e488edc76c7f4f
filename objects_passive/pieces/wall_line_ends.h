#pragma once
// What joinable wall pieces ask of wall buildings, whose class lies in a higher layer: whether a
// tile lies just beyond one end of a wall building, so that a piece there joins toward it. The
// buildings layer installs its answer at start-up; without one no building ends a wall line.

#include "core/app/program_context.h"

class CGameObject;

class CWallLineEnds {
public:
    virtual ~CWallLineEnds() = default;
    // Whether (x, y) on the layer lies just beyond one end of the building's footprint along its
    // axis (and is not one of a gate's passage tiles).
    virtual int IsLineEnd(CGameObject* /*building*/, int /*tileX*/, int /*tileY*/, int /*layer*/) { return 0; }
};

namespace WallLineEnds {
CWallLineEnds& Get();
} // namespace WallLineEnds
