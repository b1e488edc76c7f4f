// Drawing and erasing the order-mark groups the cursor holds, with the placement primitives:
// each mark of a group is drawn by its kind, in the group's order, after the power discs and the
// tunnel overlay.

#include "interface/placement/placement_cursor.h"

#include "interface/placement/tile_marks.h"
#include "objects/game_object.h"

void CPlacementCursor::MarkAllGroups(int draw)
{
    for (auto& group : m_orderGroups)
        MarkGroup(*group, draw);
}

void CPlacementCursor::MarkGroup(SOrderMarkGroup& group, int draw)
{
    // A selected builder's orders show in its selection group.
    if (group.kind == eOrderGroupBuilder && group.object && group.object->HasFlags(ObjectFlag::Selected))
        return;
    for (SOrderMark& mark : group.marks)
        MarkOrder(mark, draw, group.kind == eOrderGroupBuilder);
}

void CPlacementCursor::MarkOrder(SOrderMark& mark, int draw, bool builderGroup)
{
    // A builder shown while not selected shows its build orders only.
    if (builderGroup && (mark.kind == eOrderMarkMineLine || mark.kind >= eOrderMarkAssemblyPoint))
        return;
    const STilePosition at{uint16_t(mark.x), uint16_t(mark.y), uint16_t(mark.layer)};
    switch (mark.kind) {
    case eOrderMarkBuilding:
        MarkFootprint(mark.preview.Get(), at, mark.rotation, mark.result, draw);
        break;
    case eOrderMarkBuildingTile:
        MarkTile(at, mark.result, draw);
        break;
    case eOrderMarkLine:
        MarkLineCells(mark.cells, mark.layer, uint32_t(mark.validMark), uint32_t(mark.invalidMark), draw);
        break;
    case eOrderMarkBridgeRow:
        MarkBridgeCells(mark.cells, mark.layer, draw);
        break;
    case eOrderMarkMineLine:
        MarkCheckedLineCells(mark.cells, mark.checkTerrain, mark.terrainFlags, uint32_t(mark.validMark),
                             uint32_t(mark.invalidMark), draw);
        break;
    case eOrderMarkMineArea:
        if (mark.shape < 0)
            MarkArea(mark.areaA, mark.areaB, mark.areaA.layer, mark.checkTerrain, mark.terrainFlags,
                     uint32_t(mark.invalidMark), uint32_t(mark.validMark), draw);
        else
            MarkAreaRemainder(mark.areaA, mark.areaB, mark.progress, mark.shape, mark.checkTerrain, mark.terrainFlags,
                              uint32_t(mark.invalidMark), uint32_t(mark.validMark), draw);
        break;
    case eOrderMarkTarget:
        MarkObjectTile(mark.target.Get(), &mark.point, uint32_t(mark.validMark), draw);
        break;
    default:
        WriteTileMark(mark.point.x, mark.point.y, mark.point.layer, draw != 0 ? uint32_t(mark.validMark) : 0);
        break;
    }
}
