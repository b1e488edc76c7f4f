// Following the order marks between two syncs: a builder's or mine layer's job loses the tiles
// it has done, a target mark follows its object, the state marks of a unit (its target object,
// its patrol point, a carrier's two points) follow the unit. A mark that has nothing left to show
// goes, and its tiles are erased.

#include "interface/placement/placement_cursor.h"

#include "interface/placement/placement_objects.h"
#include "interface/placement/tile_marks.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/system/type_mask.h"

namespace {

// These ids are tested with IsKind against an object's class id. kCarrierUnit decides which marks
// a unit gets, while kSupplyUnit and kRepairUnit only pick the target mark's code, 31 instead of
// 30.
constexpr uint32_t kCarrierUnit = 0x4300101;
constexpr uint32_t kSupplyUnit = 0x700101;
constexpr uint32_t kRepairUnit = 0x2300101;
constexpr uint32_t kPatrolCommand = 14;

CActive* AsActive(CGameObject* o)
{
    // The class id test is what makes the static_cast valid, so it has to come first; null and
    // other kinds of object give null.
    return o != nullptr && IsKind(o->GetClassId(), ClassId::Active) ? static_cast<CActive*>(o) : nullptr;
}

bool IsPatrolling(CGameObject* unit)
{
    CActive* active = AsActive(unit);
    CCommand* current = active != nullptr ? CurrentOrderOf(active) : nullptr;
    return current != nullptr && current->GetNumber() == kPatrolCommand;
}

STilePosition TileOf(const CGameObject& object)
{
    // Positions hold 256 steps per tile, and the layer sits in the top bits of z: x 0x0580 gives
    // tile 5, z 0x2000 gives layer 1.
    const SMapPosition& p = object.GetPosition();
    return STilePosition{uint16_t(p.x >> 8), uint16_t(p.y >> 8), uint16_t(p.z >> 13)};
}

// Drops cells from the front of a line until the first is the tile in work, clearing the marks
// of the dropped ones (on `layer`, or each on its own layer when `layer` is -1); false when no
// cell is left.
bool DropDoneCells(CPositionArray& cells, const STilePosition& now, int32_t layer, bool* dropped)
{
    // Only x and y are compared. With cells (4,7), (5,7), (6,7) and the work at (6,7), two marks
    // are cleared and one cell stays. If the work tile is not in the list, every mark is cleared
    // and the result is false.
    int32_t done = 0;
    while (done < cells.GetCount() && (cells[done].x != now.x || cells[done].y != now.y)) {
        const SMapPosition& cell = cells[done];
        WriteTileMark(cell.x, cell.y, layer >= 0 ? layer : (cell.z & 1), 0);
        ++done;
    }
    *dropped = done > 0;
    // The array still holds all its cells on this path, so the caller's EraseMark can go over them
    // once more.
    if (done == cells.GetCount())
        return false;
    if (done > 0)
        cells.RemoveAt(0, done);
    return true;
}

// State 0 means the mark follows the unit: SyncTargetMark reads the target or point again only for
// marks in this state.
SOrderMark StateMark(int32_t kind, int32_t code)
{
    SOrderMark mark;
    mark.kind = kind;
    mark.state = 0;
    mark.validMark = code;
    return mark;
}

} // namespace

void CPlacementCursor::EraseMark(const SOrderMarkGroup& group, SOrderMark& mark)
{
    // The tiles of a selected builder are left alone here. Dropping the mark from its group is a
    // separate matter, which the sync methods report through *keep.
    const bool builderGroup = group.kind == eOrderGroupBuilder;
    if (builderGroup && group.object && group.object->HasFlags(ObjectFlag::Selected))
        return;
    MarkOrder(mark, 0, builderGroup);
}

// Returns 0 when nothing changed and 2 when the mark lost cells or goes. When *keep comes back
// false, EraseMark has already been called for the mark.
int CPlacementCursor::SyncBuilderJobMark(CGameObject* builder, SOrderMarkGroup& group, SOrderMark& mark, bool* keep)
{
    *keep = true;
    if (mark.kind == eOrderMarkBuilding) {
        // An object that is no builder also counts as started, so its building mark goes instead
        // of staying forever.
        if (!Objects().IsBuildingStarted(builder))
            return 0;
        EraseMark(group, mark);
        *keep = false;
        return 2;
    }
    if (mark.kind != eOrderMarkLine && mark.kind != eOrderMarkBridgeRow)
        return 0;
    STilePosition now;
    bool dropped = false;
    // If there is no current tile, DropDoneCells is not run and EraseMark alone deals with the
    // whole line.
    if (!Objects().GetCurrentJobTile(builder, &now) || !DropDoneCells(mark.cells, now, mark.layer, &dropped)) {
        EraseMark(group, mark);
        *keep = false;
        return 2;
    }
    return dropped ? 2 : 0;
}

int CPlacementCursor::SyncMineJobMark(CGameObject* unit, SOrderMarkGroup& group, SOrderMark& mark, bool* keep)
{
    *keep = true;
    if (mark.kind == eOrderMarkMineLine) {
        STilePosition now;
        bool dropped = false;
        // Layer -1 makes each cell use the low bit of its own z, since the tiles of one mine line
        // can lie on both layers.
        if (!Objects().GetMineLineTile(unit, &now) || !DropDoneCells(mark.cells, now, -1, &dropped)) {
            EraseMark(group, mark);
            *keep = false;
            return 2;
        }
        return dropped ? 2 : 0;
    }
    STilePosition progress;
    int32_t shape = -1;
    // Every kind other than the mine line is handled as an area, whose remaining part is described
    // by the cursor tile and the walk's direction.
    if (!Objects().GetMineAreaProgress(unit, &progress, &shape)) {
        EraseMark(group, mark);
        *keep = false;
        return 2;
    }
    if (progress == mark.progress && shape == mark.shape)
        return 0;
    // The erase is given the mark as it stands, so it must run before the new progress and shape
    // overwrite the old ones.
    EraseMark(group, mark);
    mark.progress = progress;
    mark.shape = shape;
    return 2;
}

// Returns 0 for no change, 2 when the mark goes and 3 when what it shows has moved to another
// tile.
int CPlacementCursor::SyncTargetMark(CGameObject* unit, SOrderMarkGroup& group, SOrderMark& mark, bool* keep)
{
    *keep = true;
    // A builder group draws no targets or points: there is nothing on the tiles to follow.
    if (group.kind == eOrderGroupBuilder)
        return 0;
    if (mark.kind == eOrderMarkTarget) {
        // A mark in another state keeps the object it was given, even when the unit's own target
        // changes.
        if (mark.state == 0) {
            CGameObject* now = Objects().GetTargetObject(unit);
            if (now != mark.target.Get())
                mark.target = TRefPtr<CGameObject>(now);
        }
        CGameObject* target = mark.target.Get();
        // For a target that moved, 3 is returned with mark.point and the old tile untouched; the
        // point branch below clears and updates both itself.
        if (target != nullptr && LiesInWorld(target))
            return TileOf(*target) == mark.point ? 0 : 3;
        WriteTileMark(mark.point.x, mark.point.y, mark.point.layer, 0);
        *keep = false;
        return 2;
    }
    if (mark.state != 0)
        return 0;
    STilePosition now;
    bool has = false;
    // A patrolling unit is asked for its target point first, even if it is a carrier. A unit that
    // neither patrols nor is a carrier leaves `has` false, so its mark goes when the patrol ends.
    if (mark.kind == eOrderMarkPoint && IsPatrolling(unit))
        has = Objects().GetTargetPoint(unit, &now);
    else if (IsKind(unit->GetClassId(), kCarrierUnit))
        has = Objects().GetCarrierPoint(unit, mark.kind == eOrderMarkPoint ? 0 : 1, &now);
    if (!has) {
        WriteTileMark(mark.point.x, mark.point.y, mark.point.layer, 0);
        *keep = false;
        return 2;
    }
    if (now == mark.point)
        return 0;
    // mark.point is the record of the old tile, so that tile is cleared before the new point is
    // stored.
    WriteTileMark(mark.point.x, mark.point.y, mark.point.layer, 0);
    mark.point = now;
    return 3;
}

// Bits in group.flags stop a mark from being added twice: 1 for the target, 2 for the first point,
// 4 for the second. A group with flags 3 can therefore still gain only the second point. Returns
// whether anything was added.
bool CPlacementCursor::AddUnitStateMarks(CGameObject* unit, SOrderMarkGroup& group)
{
    if (unit == nullptr)
        return false;
    const uint32_t id = unit->GetClassId();
    bool added = false;
    auto add = [&](SOrderMark&& mark, int32_t bit) {
        group.marks.push_back(std::move(mark));
        group.flags |= bit;
        added = true;
    };
    CGameObject* target = Objects().GetTargetObject(unit);
    // The same condition as in SyncTargetMark, which would drop a mark whose target lies outside
    // the world.
    const bool targetShown = target != nullptr && LiesInWorld(target);
    STilePosition point;
    // Carriers are finished in this branch and never reach the patrol test below; their target and
    // first point share code 33.
    if (IsKind(id, kCarrierUnit)) {
        if ((group.flags & 2) == 0 && Objects().GetCarrierPoint(unit, 0, &point)) {
            SOrderMark mark = StateMark(eOrderMarkPoint, 33);
            mark.point = point;
            add(std::move(mark), 2);
        }
        if ((group.flags & 4) == 0 && Objects().GetCarrierPoint(unit, 1, &point)) {
            SOrderMark mark = StateMark(eOrderMarkSecondPoint, 34);
            mark.point = point;
            add(std::move(mark), 4);
        }
        if ((group.flags & 1) == 0 && targetShown) {
            SOrderMark mark = StateMark(eOrderMarkTarget, 33);
            mark.target = TRefPtr<CGameObject>(target);
            add(std::move(mark), 1);
        }
        return added;
    }
    if (!IsKind(id, ClassId::Unit))
        return false;
    if ((group.flags & 1) == 0 && targetShown) {
        SOrderMark mark = StateMark(eOrderMarkTarget, IsKind(id, kSupplyUnit) || IsKind(id, kRepairUnit) ? 31 : 30);
        mark.target = TRefPtr<CGameObject>(target);
        add(std::move(mark), 1);
    }
    // The patrol order is checked before the point is read, because GetTargetPoint gives a unit's
    // position whatever its order is.
    if ((group.flags & 2) == 0 && IsPatrolling(unit) && Objects().GetTargetPoint(unit, &point)) {
        SOrderMark mark = StateMark(eOrderMarkPoint, 32);
        mark.point = point;
        add(std::move(mark), 2);
    }
    return added;
}

void CPlacementCursor::RecheckBuildingMarks()
{
    for (auto& group : m_orderGroups) {
        if (group->kind > eOrderGroupBuilder)
            continue;
        // Only marks with a result above 0 and a preview object are asked again. A mark whose new
        // result is 0 is skipped from then on, and no tile is redrawn here.
        for (SOrderMark& mark : group->marks)
            if ((mark.kind == eOrderMarkBuilding || mark.kind == eOrderMarkBuildingTile) && mark.result > 0 &&
                mark.preview)
                mark.result = Objects().CheckReach(mark.preview.Get(),
                                                   STilePosition{uint16_t(mark.x), uint16_t(mark.y), uint16_t(mark.layer)});
    }
}
