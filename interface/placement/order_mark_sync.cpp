// Keeping the order marks in step with the objects: the groups of the selected units and
// buildings and of the builders shown while not selected are made from the objects' command
// queues (the current command and the queued ones from the queue position on), and every 10 or
// 15 frames compared with what the objects hold now; only a group whose object changed is
// erased and made again, so a sync in which nothing changed writes no tile.

#include "interface/placement/placement_cursor.h"

#include "interface/cursor/view_jump_queries.h"
#include "interface/placement/placement_host.h"
#include "interface/placement/placement_objects.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/commands/command_info.h"
#include "objects/sight/object_search.h"
#include "objects/system/type_mask.h"
#include "players/world/world_player.h"
#include "world/tiles/cell_lists.h"

#include <algorithm>

namespace {

// Builds and updates the order-mark groups of units, builders and buildings. The Fill methods make
// a whole group from an object's current order and queue, while the Sync methods compare a held
// group with its object and change only the marks that differ. UpdateOrderGroups first brings the
// set of groups in line with the selection, then syncs each group by its kind. Change flags pass
// up through the calls, 1 for marks added and 2 for marks erased, and RedrawAfterChange picks the
// redraw from them. A current order's mark has state 1 and stands first in its group.
constexpr uint32_t kMineLayerUnit = 0x1300101;
constexpr uint32_t kAliveInWorld = ObjectFlag::Alive | ObjectFlag::Placed;
constexpr uint8_t kArgumentTarget = 3;
constexpr uint8_t kArgumentPoint = 4;

bool IsBuilder(CGameObject& o) { return IsKind(o.GetClassId(), ClassId::BuilderUnit); }
bool IsMineLayer(CGameObject& o) { return IsKind(o.GetClassId(), kMineLayerUnit); }

CActive* AsActive(CGameObject* o)
{
    // The class check is what makes the static_cast valid; callers get null both for a null object
    // and for one of another class.
    return o != nullptr && IsKind(o->GetClassId(), ClassId::Active) ? static_cast<CActive*>(o) : nullptr;
}

STilePosition BytesAt(const CCommand& command, int first)
{
    // A position takes three bytes, x, y and a layer bit, so a command's first point starts at
    // byte 0 and its second at byte 3.
    return STilePosition{command.m_bytes[first], command.m_bytes[first + 1], uint16_t(command.m_bytes[first + 2] & 1)};
}

// The mark code of a command's target or point.
int32_t TargetCode(uint32_t command)
{
    switch (command) {
    case 7:
    case 8:
    case 24:
        return 10;
    case 10:
    case 11:
        return 30;
    case 14:
        return 32;
    case 40:
        return 33;
    case 42:
    case 44:
        return 34;
    default:
        return 31;
    }
}

// The first queued command a group shows: after the current one, or from the start of a
// repeating queue; -1 when none.
int32_t FirstQueuedShown(int32_t position, bool hasCurrent, int32_t repeat)
{
    // With a negative position the queue shows from its start if it repeats or the position is -2;
    // otherwise nothing is shown.
    if (position < 0)
        return (repeat != 0 || position == -2) ? 0 : -1;
    // Position 2 gives 3 while a current order exists, since that order has its own mark, and 2
    // when there is none.
    return hasCurrent ? position + 1 : position;
}

} // namespace

bool CPlacementCursor::LiesInWorld(CGameObject* object) const
{
    if (object == nullptr || !object->HasFlags(ObjectFlag::Initialised) || !object->HasFlags(kAliveInWorld))
        return false;
    // An object without an owner passes; an owned one must belong to the same world as the
    // cursor's player.
    const CWorldPlayer* owner = object->GetOwner();
    return m_worldPlayer != nullptr && (owner == nullptr || owner->GetWorld() == m_worldPlayer->GetWorld());
}

// Sorts an order by its number: 35 to 38 go to the mine layer marks, 28 to 34 to the builder
// marks, and the rest become a target or a point. On false, out may be partly filled and must not
// be used.
bool CPlacementCursor::MakeCommandMark(CGameObject* unit, CCommand* command, bool current, SOrderMark* out)
{
    if (unit == nullptr || command == nullptr)
        return false;
    const uint32_t number = command->GetNumber();
    if (number >= 35 && number <= 38 && IsMineLayer(*unit))
        return MakeMineJobMark(unit, command, current, out);
    if (number >= 28 && number <= 34 && IsBuilder(*unit))
        return MakeBuilderJobMark(unit, command, current, out);
    // Reached when the unit is not of the class that carries out the job, so the order gets no
    // mark.
    if (number >= 28 && number <= 38)
        return false;
    // Build and mine jobs were handled above, so this switch hides only the other orders.
    if (m_allOrdersShown == 0)
        return false;
    const SCommandInfo* info = FindCommandInfo(number);
    if (info == nullptr)
        return false;
    *out = SOrderMark{};
    out->state = current ? 1 : 2;
    out->command = TRefPtr<CCommand>(command);
    out->validMark = TargetCode(number);
    if (info->argumentShape == kArgumentTarget) {
        // A target order whose target is gone has nothing to point at and gets no mark.
        if (command->GetTarget() == nullptr)
            return false;
        out->kind = eOrderMarkTarget;
        out->target = TRefPtr<CGameObject>(command->GetTarget());
        return true;
    }
    if (info->argumentShape == kArgumentPoint) {
        out->kind = eOrderMarkPoint;
        out->point = BytesAt(*command, 0);
        return true;
    }
    return false;
}

// Order 38 becomes a line of tiles; the other numbers sent here, 35 to 37, become an area between
// two corners.
bool CPlacementCursor::MakeMineJobMark(CGameObject* unit, CCommand* command, bool current, SOrderMark* out)
{
    const uint32_t number = command->GetNumber();
    *out = SOrderMark{};
    out->state = current ? 1 : 2;
    out->command = TRefPtr<CCommand>(command);
    const SLineMarks marks = GetCommandMarks(int32_t(number), nullptr);
    out->checkTerrain = marks.checkTerrain;
    out->terrainFlags = marks.terrainFlags;
    out->validMark = marks.validMark;
    out->invalidMark = marks.invalidMark;
    STilePosition a = BytesAt(*command, 0), b = BytesAt(*command, 3);
    if (number == 38) {
        out->kind = eOrderMarkMineLine;
        // The line in work shows the tiles still to do, each on its own layer.
        if (current)
            return Objects().GetMineLineTiles(unit, out->cells);
        CDynArray<SMapPosition> trace;
        // The line is traced on layer 0, then every tile is stored with the layer of the first
        // point.
        TraceCellLine(SMapPosition{a.x, a.y, 0}, SMapPosition{b.x, b.y, 0}, kSingleLine, trace);
        for (const SMapPosition& tile : trace)
            out->cells.Add(SMapPosition{tile.x, tile.y, a.layer});
        return true;
    }
    // The corners may come in any order; sorting each axis makes areaA the low corner. Points
    // (12,5) and (4,9) become (4,5) and (12,9).
    if (a.x > b.x)
        std::swap(a.x, b.x);
    if (a.y > b.y)
        std::swap(a.y, b.y);
    out->kind = eOrderMarkMineArea;
    out->areaA = a;
    out->areaB = b;
    // MarkOrder draws the whole area while shape is negative, which is what a queued order needs.
    out->shape = -1;
    // The area in work shows only what is left of it.
    return !current || Objects().GetMineAreaProgress(unit, &out->progress, &out->shape);
}

// Order 28 becomes a footprint, 29 to 32 a line, and 33 and 34 a bridge row. A current line or row
// takes its tiles from the job, a queued one has them computed from the order's two points.
bool CPlacementCursor::MakeBuilderJobMark(CGameObject* unit, CCommand* command, bool current, SOrderMark* out)
{
    const uint32_t number = command->GetNumber();
    // A building whose site stands already shows itself.
    if (number == 28 && current && Objects().IsBuildingStarted(unit))
        return false;
    *out = SOrderMark{};
    out->state = current ? 1 : 2;
    out->command = TRefPtr<CCommand>(command);
    const STilePosition a = BytesAt(*command, 0);
    if (number == 28) {
        CGameObject* preview = Objects().CreatePreview(command->m_templateA, m_worldPlayer);
        if (preview == nullptr)
            return false;
        out->kind = eOrderMarkBuilding;
        out->preview = TRefPtr<CGameObject>::Adopt(preview);
        out->x = a.x;
        out->y = a.y;
        out->layer = a.layer;
        out->rotation = command->m_bytes[3] & 3;
        const SMapPosition& p = unit->GetPosition();
        // Shifting turns world coordinates into tiles of 256 units: x 2688 gives tile 10. A z of
        // 8192 or more, up to 16383, gives layer 1.
        const STilePosition builder{uint16_t(p.x >> 8), uint16_t(p.y >> 8), uint16_t(p.z >> 13)};
        // The builder's own tile goes into the test, and a hidden site gets result 0 without being
        // tested.
        out->result = IsHidden(a.x, a.y, a.layer) ? 0 : Objects().CheckWithBuilder(preview, a, out->rotation, builder);
        return true;
    }
    const STilePosition b = BytesAt(*command, 3);
    out->layer = 0;
    const bool bridge = number == 33 || number == 34;
    out->kind = bridge ? eOrderMarkBridgeRow : eOrderMarkLine;
    // MarkBridgeCells takes no mark codes, so only lines need them.
    if (!bridge) {
        const SLineMarks marks = GetCommandMarks(int32_t(number), nullptr);
        out->validMark = marks.validMark;
        out->invalidMark = marks.invalidMark;
    }
    // The job in work shows the tiles still to do, with the results the builder keeps.
    if (current)
        return Objects().GetJobTiles(unit, out->cells);
    if (bridge) {
        // The two bridge orders differ in the first argument alone: 33 passes 3 and 34 passes 4.
        Objects().FillBridgeRow(uint8_t(number == 33 ? 3 : 4), a, b, Objects().UnitBuildingTemplate(unit), out->cells);
        return true;
    }
    CDynArray<SMapPosition> trace;
    TraceCellLine(SMapPosition{a.x, a.y, 0}, SMapPosition{b.x, b.y, 0}, number == 32 ? kSingleLine + 1 : kSingleLine,
                  trace);
    for (const SMapPosition& tile : trace)
        out->cells.Add(tile);
    const SLineMarks marks = GetCommandMarks(int32_t(number), nullptr);
    // No job has produced results for a queued line yet, so its cells are checked here.
    CheckLineCells(out->cells, 0, marks.checkTerrain, marks.terrainFlags);
    return true;
}

// Makes the group anew: the current order or job first, then the queued orders in queue order,
// then the unit's state marks. An object that is not a CActive keeps an empty group.
void CPlacementCursor::FillUnitGroup(CGameObject* unit, SOrderMarkGroup& group, int32_t kind)
{
    group.marks.clear();
    group.kind = kind;
    group.flags = 0;
    group.object = TRefPtr<CGameObject>(unit);
    CActive* active = AsActive(unit);
    if (active == nullptr)
        return;
    CCommand* current = CurrentOrderOf(active);
    SOrderMark mark;
    // With no current order, a job still in work takes its place. This mark has to go in first,
    // because SyncUnitGroup looks for state 1 only at the front.
    if (current != nullptr ? MakeCommandMark(unit, current, true, &mark) : MakeJobInWorkMark(unit, &mark))
        group.marks.push_back(std::move(mark));
    const TRefPtrArray<CCommand>& queue = active->GetQueue();
    // These three values are what SyncUnitGroup compares to notice that the queue moved.
    group.queuePosition = active->GetQueuePosition();
    group.queueLength = queue.GetCount();
    group.repeat = (active->GetQueueMode() & QueueMode::Repeat) != 0 ? 1 : 0;
    group.current = TRefPtr<CCommand>(current);
    const int32_t first = FirstQueuedShown(group.queuePosition, current != nullptr, group.repeat);
    // A first of -1 is raised to 0 for the index, but the loop condition then keeps the body from
    // running.
    for (int32_t i = std::max(first, 0); first >= 0 && i < queue.GetCount(); ++i) {
        CCommand* queued = queue[i];
        // A repeating queue shown from its start can contain the current order, which already has
        // its mark.
        if (queued != current && MakeCommandMark(unit, queued, false, &mark))
            group.marks.push_back(std::move(mark));
    }
    if (m_allOrdersShown != 0 && kind != eOrderGroupBuilder)
        AddUnitStateMarks(unit, group);
}

void CPlacementCursor::FillBuildingGroup(CGameObject* building, SOrderMarkGroup& group)
{
    group.marks.clear();
    group.kind = eOrderGroupBuilding;
    group.object = TRefPtr<CGameObject>(building);
    group.queuePosition = group.queueLength = -1;
    group.repeat = 0;
    SOrderMark mark;
    mark.kind = eOrderMarkAssemblyPoint;
    mark.state = 0;
    mark.validMark = 15;
    SViewPoint point;
    if (ViewJumpQueries().AssemblyPoint(*building, &point))
        mark.point = STilePosition{uint16_t(point.x), uint16_t(point.y), uint16_t(point.level != 0 ? 1 : 0)};
    // Added even when no assembly point was found, since SyncAssemblyPointMark updates the front
    // mark and does nothing for an empty group.
    group.marks.push_back(std::move(mark));
}

bool CPlacementCursor::MakeJobInWorkMark(CGameObject* unit, SOrderMark* out)
{
    // A builder or mine layer works a job its script took from an order that has ended: the job
    // shows as the current order would.
    const bool builder = IsBuilder(*unit), mineLayer = !builder && IsMineLayer(*unit);
    if (!builder && !mineLayer)
        return false;
    const int32_t number = Objects().JobCommand(unit);
    *out = SOrderMark{};
    // State 1 with no command set; SyncUnitGroup recognises such a mark by its null command
    // matching a null current order.
    out->state = 1;
    if (builder && number >= 29 && number <= 34) {
        out->kind = number >= 33 ? eOrderMarkBridgeRow : eOrderMarkLine;
        const SLineMarks marks = GetCommandMarks(number, nullptr);
        out->validMark = marks.validMark;
        out->invalidMark = marks.invalidMark;
        return Objects().GetJobTiles(unit, out->cells);
    }
    if (!mineLayer || (number != 35 && number != 38))
        return false;
    const SLineMarks marks = GetCommandMarks(number, unit);
    out->checkTerrain = marks.checkTerrain;
    out->terrainFlags = marks.terrainFlags;
    out->validMark = marks.validMark;
    out->invalidMark = marks.invalidMark;
    if (number == 38) {
        out->kind = eOrderMarkMineLine;
        return Objects().GetMineLineTiles(unit, out->cells);
    }
    out->kind = eOrderMarkMineArea;
    // There is no order to read corners from, so they come from the unit, and both calls must
    // succeed for a mark.
    return Objects().GetMineArea(unit, &out->areaA, &out->areaB) &&
           Objects().GetMineAreaProgress(unit, &out->progress, &out->shape);
}

// Works in a fixed order: the current mark, then targets and points, then the queue, then a new
// current order or job. Later steps rely on keptCurrent from the first.
int CPlacementCursor::SyncUnitGroup(SOrderMarkGroup& group)
{
    CActive* active = AsActive(group.object.Get());
    if (active == nullptr || !LiesInWorld(active))
        return 2;
    CGameObject* unit = active;
    CCommand* current = CurrentOrderOf(active);
    std::vector<SOrderMark>& marks = group.marks;
    int flags = 0;

    // The current command's mark follows the job, or goes when the unit moved on.
    bool keptCurrent = false;
    if (!marks.empty() && marks.front().state == 1) {
        SOrderMark& first = marks.front();
        // Both sides may be null: a job mark without an order stays as long as the unit has no
        // current order.
        if (first.command.Get() == current) {
            bool keep = true;
            // Kinds 0 to 3 are the builder's footprints, lines and bridge rows.
            if (first.kind <= eOrderMarkBridgeRow && IsBuilder(*unit))
                flags |= SyncBuilderJobMark(unit, group, first, &keep);
            else if ((first.kind == eOrderMarkMineLine || first.kind == eOrderMarkMineArea) && IsMineLayer(*unit))
                flags |= SyncMineJobMark(unit, group, first, &keep);
            else
                flags |= SyncTargetMark(unit, group, first, &keep);
            if (keep)
                keptCurrent = true;
            else
                marks.erase(marks.begin());
        } else {
            EraseMark(group, first);
            marks.erase(marks.begin());
            flags |= 2;
        }
    }

    // Targets and points of the queued commands, and the unit's own state marks.
    if (m_allOrdersShown != 0 && group.kind != eOrderGroupBuilder) {
        // Starts at 1 when the current mark was kept, because it has just been synced above.
        for (size_t i = keptCurrent ? 1 : 0; i < marks.size();) {
            SOrderMark& mark = marks[i];
            // Building, line and mine marks do not follow a moving target, so they are passed over
            // here.
            if (mark.kind < eOrderMarkTarget) {
                ++i;
                continue;
            }
            bool keep = true;
            flags |= SyncTargetMark(unit, group, mark, &keep);
            if (keep) {
                ++i;
                continue;
            }
            // Clears the bit of the state mark that goes, so the flags still tell which ones are
            // held: 7 without its point becomes 5.
            if (mark.state == 0)
                group.flags &= ~(mark.kind == eOrderMarkTarget ? 1 : mark.kind == eOrderMarkPoint ? 2 : 4);
            marks.erase(marks.begin() + std::ptrdiff_t(i));
        }
        // Comes after the removals, when the flags again match the marks left in the group.
        if (AddUnitStateMarks(unit, group))
            flags |= 1;
    }

    // The queue moved: the marks of commands no longer shown go, the new ones come.
    const TRefPtrArray<CCommand>& queue = active->GetQueue();
    const int32_t repeat = (active->GetQueueMode() & QueueMode::Repeat) != 0 ? 1 : 0;
    if (active->GetQueuePosition() != group.queuePosition || queue.GetCount() != group.queueLength ||
        repeat != group.repeat) {
        group.queuePosition = active->GetQueuePosition();
        group.queueLength = queue.GetCount();
        group.repeat = repeat;
        const int32_t from = FirstQueuedShown(group.queuePosition, current != nullptr, repeat);
        // True if the order stands in the shown part of the queue; a negative from means nothing
        // is shown.
        auto shown = [&](CCommand* command) {
            if (from < 0 || command == nullptr)
                return false;
            for (int32_t i = from; i < queue.GetCount(); ++i)
                if (queue[i] == command)
                    return true;
            return false;
        };
        for (auto it = marks.begin(); it != marks.end();) {
            // Only queued marks are judged here; the current mark and the state marks do not
            // depend on the queue position.
            if (it->state != 2 || shown(it->command.Get())) {
                ++it;
                continue;
            }
            EraseMark(group, *it);
            it = marks.erase(it);
            flags |= 2;
        }
        for (int32_t i = std::max(from, 0); from >= 0 && i < queue.GetCount(); ++i) {
            CCommand* queued = queue[i];
            // Orders that already have a queued mark are skipped, so only those new to the shown
            // part are added.
            if (queued == current || std::any_of(marks.begin(), marks.end(), [queued](const SOrderMark& m) {
                    return m.state == 2 && m.command.Get() == queued;
                }))
                continue;
            SOrderMark mark;
            if (MakeCommandMark(unit, queued, false, &mark)) {
                marks.push_back(std::move(mark));
                flags |= 1;
            }
        }
    }

    // A new current command: its queued mark becomes current, the commands before it are done.
    if (!keptCurrent && current != nullptr) {
        // If the queue step above has already dropped this order's mark, nothing is found and a
        // new one is made below.
        auto found = std::find_if(marks.begin(), marks.end(),
                                  [current](const SOrderMark& m) { return m.state != 0 && m.command.Get() == current; });
        if (found != marks.end()) {
            const size_t at = size_t(found - marks.begin());
            // Moved out before the erase, which would destroy it, and put back at the front once
            // the finished orders are gone.
            SOrderMark mark = std::move(*found);
            marks.erase(found);
            mark.state = 1;
            if (mark.kind == eOrderMarkMineArea && IsMineLayer(*unit)) {
                // The queued mark covered the whole area, so that is erased before shape and
                // progress change what the mark covers. If no progress can be read, shape -1 keeps
                // it whole.
                EraseMark(group, mark);
                if (!Objects().GetMineAreaProgress(unit, &mark.progress, &mark.shape))
                    mark.shape = -1;
                flags |= 2;
            }
            auto it = marks.begin();
            // Visits just the marks that stood ahead and spares state marks. From queued A, state
            // S, queued B, with B now current, A is erased and the group becomes B, S.
            for (size_t visited = 0; visited < at && it != marks.end(); ++visited) {
                if (it->state == 0) {
                    ++it;
                    continue;
                }
                EraseMark(group, *it);
                it = marks.erase(it);
                flags |= 2;
            }
            marks.insert(marks.begin(), std::move(mark));
        } else {
            SOrderMark mark;
            if (MakeCommandMark(unit, current, true, &mark)) {
                marks.insert(marks.begin(), std::move(mark));
                flags |= 1;
            }
        }
    } else if (!keptCurrent) {
        SOrderMark mark;
        // No current order is left, but the unit may still be working a job, which then gets the
        // front mark.
        if (MakeJobInWorkMark(unit, &mark)) {
            marks.insert(marks.begin(), std::move(mark));
            flags |= 1;
        }
    }
    group.current = TRefPtr<CCommand>(current);
    return flags;
}

// Returns 3 when the point moved, as one tile is erased and another is to be drawn, 2 when it is
// gone, and 0 when nothing changed.
int CPlacementCursor::SyncAssemblyPointMark(SOrderMarkGroup& group)
{
    if (group.marks.empty() || !group.object)
        return 0;
    SOrderMark& mark = group.marks.front();
    const int32_t kind = Objects().BuildingKind(group.object.Get());
    SViewPoint point;
    if ((kind == 3 || kind == 13 || kind == 15) && ViewJumpQueries().AssemblyPoint(*group.object, &point)) {
        const STilePosition now{uint16_t(point.x), uint16_t(point.y), uint16_t(point.level != 0 ? 1 : 0)};
        if (now.x == mark.point.x && now.y == mark.point.y && now.layer == mark.point.layer)
            return 0;
        // MarkOrder reads the tile from the mark, so the old one must be erased before the new
        // point is stored.
        MarkOrder(mark, 0, false);
        mark.point = now;
        return 3;
    }
    // An x of 0 is taken as no point shown, which is also the state left by the reset below, so a
    // lost point is reported once.
    if (mark.point.x == 0)
        return 0;
    MarkOrder(mark, 0, false);
    mark.point = STilePosition{};
    return 2;
}

// Requires an owner sharing a player bit with the cursor's player. Builders and mine layers then
// pass, other units and platoons pass only while all orders are shown, and buildings only for
// three kinds.
bool CPlacementCursor::IsShownObject(CGameObject& object)
{
    const CWorldPlayer* owner = object.GetOwner();
    if (owner == nullptr || m_worldPlayer == nullptr || (owner->playerBit & m_worldPlayer->playerBit) == 0)
        return false;
    const uint32_t id = object.GetClassId();
    if (IsKind(id, ClassId::BuilderUnit) || IsKind(id, kMineLayerUnit))
        return true;
    if (m_allOrdersShown != 0 && (IsKind(id, ClassId::Unit) || IsKind(id, ClassId::Platoon)))
        return true;
    if (IsKind(id, ClassId::Building)) {
        const int32_t kind = Objects().BuildingKind(&object);
        return kind == 3 || kind == 13 || kind == 15;
    }
    return false;
}

int CPlacementCursor::SyncSelectionGroups(bool buildersAdded)
{
    if (m_orderMarksShown == 0)
        return 0;
    // New builder groups count as a full change, so the caller redraws the overlays.
    int flags = buildersAdded ? 3 : 0;
    if (m_pendingBuildingsShown != 0 && AddPendingGroup())
        flags |= 1;
    for (auto it = m_orderGroups.begin(); it != m_orderGroups.end();) {
        SOrderMarkGroup& group = **it;
        CGameObject* object = group.object.Get();
        // Pending and builder groups do not depend on the selection; the others go when their
        // object is deselected, lost or out of the world.
        const bool kept = group.kind == eOrderGroupPending || group.kind == eOrderGroupBuilder ||
                          (object != nullptr && object->HasFlags(ObjectFlag::Selected) && LiesInWorld(object));
        if (kept) {
            ++it;
            continue;
        }
        // Takes the marks off the terrain while the group still holds them.
        MarkGroup(group, 0);
        it = m_orderGroups.erase(it);
        flags |= 2;
    }
    CObjectRefArray* selection = Host().Selection();
    for (int32_t i = 0; selection != nullptr; ++i) {
        CGameObject* object = selection->LiveAt(i);
        if (object == nullptr)
            break;
        if (!IsShownObject(*object))
            continue;
        const bool grouped = std::any_of(m_orderGroups.begin(), m_orderGroups.end(), [object](const auto& g) {
            // Builder groups are ignored, so a selected builder also gets a unit group; MarkGroup
            // leaves its builder group undrawn meanwhile.
            return g->kind != eOrderGroupBuilder && g->object.Get() == object;
        });
        if (grouped)
            continue;
        auto group = std::make_unique<SOrderMarkGroup>();
        if (IsKind(object->GetClassId(), ClassId::Building))
            FillBuildingGroup(object, *group);
        else
            FillUnitGroup(object, *group, eOrderGroupUnit);
        m_orderGroups.push_back(std::move(group));
        flags |= 1;
    }
    return flags;
}

// Does not look for groups already held, so the caller has to remove old builder groups first.
// Returns 1 if at least one was added, not a count.
int CPlacementCursor::AddBuilderGroups()
{
    if (Host().DrawNotSelectedBuilder() == 0 || m_worldPlayer == nullptr)
        return 0;
    CObjectRefArray** units = m_worldPlayer->GetUnitList();
    int added = 0;
    for (int32_t i = 0; units != nullptr && *units != nullptr; ++i) {
        CGameObject* unit = (*units)->LiveAt(i);
        if (unit == nullptr)
            break;
        if (!IsBuilder(*unit))
            continue;
        auto group = std::make_unique<SOrderMarkGroup>();
        FillUnitGroup(unit, *group, eOrderGroupBuilder);
        // Inserting at the front keeps builder groups ahead of the others, where AddPendingGroup
        // expects them.
        m_orderGroups.insert(m_orderGroups.begin(), std::move(group));
        added = 1;
    }
    return added;
}

void CPlacementCursor::OnBuilderAdded(CGameObject* object)
{
    if (object == nullptr || !IsBuilder(*object) || m_orderMarksShown == 0 || Host().DrawNotSelectedBuilder() == 0)
        return;
    auto group = std::make_unique<SOrderMarkGroup>();
    FillUnitGroup(object, *group, eOrderGroupBuilder);
    // Only stores the group; drawing is left to a later pass over the groups.
    m_orderGroups.insert(m_orderGroups.begin(), std::move(group));
}

void CPlacementCursor::OnBuilderRemoved(CGameObject* object)
{
    if (object == nullptr || !IsBuilder(*object) || m_orderMarksShown == 0 || Host().DrawNotSelectedBuilder() == 0)
        return;
    bool hadMarks = false;
    for (auto it = m_orderGroups.begin(); it != m_orderGroups.end();) {
        if ((*it)->kind == eOrderGroupBuilder && (*it)->object.Get() == object) {
            // Has to be noted before the group is destroyed; a builder without marks needs no
            // redraw.
            hadMarks = hadMarks || !(*it)->marks.empty();
            MarkGroup(**it, 0);
            it = m_orderGroups.erase(it);
        } else {
            ++it;
        }
    }
    if (hadMarks)
        RedrawAfterChange(2);
}

void CPlacementCursor::ToggleOrderMarks()
{
    m_orderMarksShown = m_orderMarksShown != 0 ? 0 : 1;
    if (m_orderMarksShown == 0) {
        // The terrain is cleared first, because without the groups nothing would know which tiles
        // to erase.
        MarkAllGroups(0);
        m_orderGroups.clear();
        RedrawOverlays(false);
    } else {
        // AddBuilderGroups would otherwise add a second group for a builder that has one.
        if (Host().DrawNotSelectedBuilder() != 0)
            std::erase_if(m_orderGroups, [](const auto& g) { return g->kind == eOrderGroupBuilder; });
        // The argument is evaluated first, so the builder groups exist when the pending group
        // looks for its place behind them.
        RedrawAfterChange(SyncSelectionGroups(AddBuilderGroups() != 0));
    }
    RecheckAtMouse();
}

void CPlacementCursor::ToggleAllOrders()
{
    m_allOrdersShown = m_allOrdersShown != 0 ? 0 : 1;
    // Erases with the marks as they were made, before the groups are dropped or rebuilt.
    MarkAllGroups(0);
    if (m_orderMarksShown != 0) {
        // Unit groups hold different marks in the two modes and are made again. Builder groups can
        // stay, since MarkOrder skips targets and points for them.
        std::erase_if(m_orderGroups, [](const auto& g) { return g->kind == eOrderGroupUnit; });
        // The flags are not needed: everything was erased above, so the overlays are redrawn in
        // any case.
        SyncSelectionGroups(false);
        RedrawOverlays();
    } else {
        m_orderGroups.clear();
        RedrawOverlays(false);
    }
    RecheckAtMouse();
}

// With the mouse tracked, the recheck takes the place of both redraws below.
void CPlacementCursor::RedrawAfterChange(int flags)
{
    if (flags == 0)
        return;
    if (TracksMouse() != 0) {
        RecheckAtMouse();
        return;
    }
    // Erasing can clear a tile that something else also marks, so flag 2 needs the overlays
    // redrawn; pure additions need only the groups drawn over what is there.
    if ((flags & 2) != 0)
        RedrawOverlays();
    else
        MarkAllGroups(1);
}

// Only collects the change flags of all groups; redrawing is up to the caller.
int CPlacementCursor::UpdateOrderGroups()
{
    if (m_orderMarksShown == 0 || m_worldPlayer == nullptr)
        return 0;
    // Runs first, so groups of deselected objects are gone and new ones exist before the loop
    // syncs them.
    int flags = SyncSelectionGroups(false);
    for (auto& group : m_orderGroups) {
        switch (group->kind) {
        case eOrderGroupUnit:
            flags |= SyncUnitGroup(*group);
            break;
        case eOrderGroupBuilder:
            // A selected builder shows its orders in its own group.
            if (group->object && !group->object->HasFlags(ObjectFlag::Selected))
                flags |= SyncUnitGroup(*group);
            break;
        case eOrderGroupBuilding:
            flags |= SyncAssemblyPointMark(*group);
            break;
        case eOrderGroupPending:
            flags |= SyncPendingGroup(*group);
            break;
        default:
            break;
        }
    }
    return flags;
}
