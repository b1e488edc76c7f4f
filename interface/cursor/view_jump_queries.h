#pragma once
// What the view jumps of the interface controller read of objects whose classes are built
// elsewhere: a building's assembly point and the two target points of the units that keep them.
// The default answers "none" until those classes bind their answers here; tests give fakes. (A
// platoon's current member is the one the hidden commands ask for: world/game/hidden_commands.h.)

#include "core/app/program_context.h"

#include <cstdint>

class CGameObject;

// A point the view can jump to: tile x and y and the level (0 the surface, 1 the tunnel level).
struct SViewPoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
};

class IViewJumpQueries {
public:
    virtual ~IViewJumpQueries() = default;
    // A building's assembly point; false for an object that keeps none.
    virtual bool AssemblyPoint(CGameObject& /*building*/, SViewPoint* /*out*/) { return false; }
    // The first (index 0) or second (1) target point of a unit that keeps two; false when the
    // point is not set.
    virtual bool TargetPoint(CGameObject& /*unit*/, int /*index*/, SViewPoint* /*out*/) { return false; }
};

// The queries in use; null restores the default.
IViewJumpQueries& ViewJumpQueries();
