#pragma once
// Order marks: what the player's objects are going to do, shown on the terrain with the
// placement primitives - the footprints, lines, bridge rows and mine areas of build and mine
// orders, targets and points of other orders, assembly points. They come in groups, one per
// shown object, drawn in the stacking order after the power discs and the tunnel overlay. The
// cursor draws and erases the groups it holds (CPlacementCursor::MarkAllGroups); making them
// from the objects' command queues is the order marks' own synchronisation.

#include "buildings/building_lists.h"
#include "core/containers/ref_object.h"
#include "interface/placement/placement_types.h"
#include "objects/commands/command.h" // a mark's moves and destructor release its command

#include <cstdint>
#include <vector>

class CGameObject;

// The order an object carries out now: the command whose script entry runs, else the queued one
// it starts next; null when none.
CCommand* CurrentOrderOf(CGameObject* object);

// Mark kinds.
enum EOrderMarkKind : int32_t {
    eOrderMarkBuilding = 0,      // a building order: its footprint
    eOrderMarkBuildingTile = 1,  // a pending building carried out by a unit: one tile
    eOrderMarkLine = 2,          // a trench, flatten, wall or road line
    eOrderMarkBridgeRow = 3,     // a bridge row
    eOrderMarkMineLine = 4,      // a mine line, tested as it is drawn
    eOrderMarkMineArea = 5,      // a mine area, whole or what is left of it
    eOrderMarkAssemblyPoint = 6, // a building's assembly point
    eOrderMarkTarget = 7,        // a target object
    eOrderMarkPoint = 8,         // a point
    eOrderMarkSecondPoint = 9,   // a second point
};

// Group kinds.
enum EOrderGroupKind : int32_t {
    eOrderGroupPending = 0,  // the player's pending buildings
    eOrderGroupUnit = 1,     // a selected unit
    eOrderGroupBuilder = 2,  // a builder shown while not selected
    eOrderGroupBuilding = 3, // a selected building
};

struct SOrderMark {
    int32_t kind = eOrderMarkPoint;
    int32_t state = 0; // 0 a state mark (target, points), 1 the current command, 2 a queued one
    TRefPtr<CCommand> command;
    TRefPtr<CGameObject> preview; // kinds 0 and 1
    int32_t x = 0, y = 0, layer = 0, rotation = 0;
    int32_t result = 0;
    int32_t validMark = 0, invalidMark = 0; // kinds 7, 8, 9 draw validMark
    CPositionArray cells;
    int32_t checkTerrain = 0;
    uint8_t terrainFlags = 0;
    STilePosition areaA, areaB, progress;
    int32_t shape = -1; // -1 the whole area, 0..7 what is left
    STilePosition point;
    TRefPtr<CGameObject> target; // kind 7 state marks

    SOrderMark() = default;
    SOrderMark(SOrderMark&&) noexcept = default;
    SOrderMark& operator=(SOrderMark&&) noexcept = default;
};

struct SOrderMarkGroup {
    int32_t kind = eOrderGroupUnit;
    int32_t flags = 0; // state marks held: 1 target, 2 first or patrol point, 4 second point
    TRefPtr<CGameObject> object;
    int32_t queuePosition = -1;
    int32_t queueLength = -1;
    int32_t repeat = 0;
    std::vector<SOrderMark> marks;
    // Not saved: the object's current command when the marks were made (0 none).
    TRefPtr<CCommand> current;
};
