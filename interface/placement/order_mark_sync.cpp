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

constexpr uint32_t kMineLayerUnit = 0x1300101;
constexpr uint32_t kAliveInWorld = ObjectFlag::Alive | ObjectFlag::Placed;
constexpr uint8_t kArgumentTarget = 3;
constexpr uint8_t kArgumentPoint = 4;

bool IsBuilder(CGameObject& o) { return IsKind(o.GetClassId(), ClassId::BuilderUnit); }
bool IsMineLayer(CGameObject& o) { return IsKind(o.GetClassId(), kMineLayerUnit); }

CActive* AsActive(CGameObject* o)
{
    return o != nullptr && IsKind(o->GetClassId(), ClassId::Active) ? static_cast<CActive*>(o) : nullptr;
}

STilePosition BytesAt(const CCommand& command, int first)
{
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
    if (position < 0)
        return (repeat != 0 || position == -2) ? 0 : -1;
    return hasCurrent ? position + 1 : position;
}

} // namespace

bool CPlacementCursor::LiesInWorld(CGameObject* object) const
{
    if (object == nullptr || !object->HasFlags(ObjectFlag::Initialised) || !object->HasFlags(kAliveInWorld))
        return false;
    const CWorldPlayer* owner = object->GetOwner();
    return m_worldPlayer != nullptr && (owner == nullptr || owner->GetWorld() == m_worldPlayer->GetWorld());
}

bool CPlacementCursor::MakeCommandMark(CGameObject* unit, CCommand* command, bool current, SOrderMark* out)
{
    if (unit == nullptr || command == nullptr)
        return false;
    const uint32_t number = command->GetNumber();
    *out = SOrderMark{};
    out->state = current ? 1 : 2;
    out->command = TRefPtr<CCommand>(command);
    if (number >= 35 && number <= 38 && IsMineLayer(*unit)) {
        const SLineMarks marks = GetCommandMarks(int32_t(number), nullptr);
        out->checkTerrain = marks.checkTerrain;
        out->terrainFlags = marks.terrainFlags;
        out->validMark = marks.validMark;
        out->invalidMark = marks.invalidMark;
        STilePosition a = BytesAt(*command, 0), b = BytesAt(*command, 3);
        if (number == 38) {
            out->kind = eOrderMarkMineLine;
            CDynArray<SMapPosition> trace;
            TraceCellLine(SMapPosition{a.x, a.y, 0}, SMapPosition{b.x, b.y, 0}, kSingleLine, trace);
            for (const SMapPosition& tile : trace)
                out->cells.Add(SMapPosition{tile.x, tile.y, a.layer});
            return true;
        }
        if (a.x > b.x)
            std::swap(a.x, b.x);
        if (a.y > b.y)
            std::swap(a.y, b.y);
        out->kind = eOrderMarkMineArea;
        out->areaA = a;
        out->areaB = b;
        out->shape = -1;
        return true;
    }
    if (number >= 28 && number <= 34 && IsBuilder(*unit)) {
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
            const STilePosition builder{uint16_t(p.x >> 8), uint16_t(p.y >> 8), uint16_t(p.z >> 13)};
            out->result =
                IsHidden(a.x, a.y, a.layer) ? 0 : Objects().CheckWithBuilder(preview, a, out->rotation, builder);
            return true;
        }
        const STilePosition b = BytesAt(*command, 3);
        out->layer = 0;
        if (number == 33 || number == 34) {
            out->kind = eOrderMarkBridgeRow;
            Objects().FillBridgeRow(uint8_t(number == 33 ? 3 : 4), a, b, Objects().UnitBuildingTemplate(unit), out->cells);
            return true;
        }
        out->kind = eOrderMarkLine;
        CDynArray<SMapPosition> trace;
        TraceCellLine(SMapPosition{a.x, a.y, 0}, SMapPosition{b.x, b.y, 0}, number == 32 ? kSingleLine + 1 : kSingleLine,
                      trace);
        for (const SMapPosition& tile : trace)
            out->cells.Add(tile);
        const SLineMarks marks = GetCommandMarks(int32_t(number), nullptr);
        out->validMark = marks.validMark;
        out->invalidMark = marks.invalidMark;
        CheckLineCells(out->cells, 0, marks.checkTerrain, marks.terrainFlags);
        return true;
    }
    if (number >= 28 && number <= 38)
        return false;
    if (m_allOrdersShown == 0)
        return false;
    const SCommandInfo* info = FindCommandInfo(number);
    if (info == nullptr)
        return false;
    out->validMark = TargetCode(number);
    if (info->argumentShape == kArgumentTarget) {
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

void CPlacementCursor::FillUnitGroup(CGameObject* unit, SOrderMarkGroup& group, int32_t kind)
{
    group.marks.clear();
    group.kind = kind;
    group.flags = 0;
    group.object = TRefPtr<CGameObject>(unit);
    CActive* active = AsActive(unit);
    if (active == nullptr)
        return;
    CCommand* current = active->GetCurrentCommand();
    SOrderMark mark;
    if (current != nullptr && MakeCommandMark(unit, current, true, &mark))
        group.marks.push_back(std::move(mark));
    const TRefPtrArray<CCommand>& queue = active->GetQueue();
    group.queuePosition = active->GetQueuePosition();
    group.queueLength = queue.GetCount();
    group.repeat = (active->GetQueueMode() & QueueMode::Repeat) != 0 ? 1 : 0;
    group.current = TRefPtr<CCommand>(current);
    const int32_t first = FirstQueuedShown(group.queuePosition, current != nullptr, group.repeat);
    for (int32_t i = std::max(first, 0); first >= 0 && i < queue.GetCount(); ++i) {
        CCommand* queued = queue[i];
        if (queued != current && MakeCommandMark(unit, queued, false, &mark))
            group.marks.push_back(std::move(mark));
    }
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
    group.marks.push_back(std::move(mark));
}

int CPlacementCursor::SyncUnitGroup(SOrderMarkGroup& group)
{
    CActive* active = AsActive(group.object.Get());
    if (active == nullptr || !LiesInWorld(active))
        return 2;
    const int32_t repeat = (active->GetQueueMode() & QueueMode::Repeat) != 0 ? 1 : 0;
    if (active->GetCurrentCommand() == group.current.Get() && active->GetQueuePosition() == group.queuePosition &&
        active->GetQueue().GetCount() == group.queueLength && repeat == group.repeat) {
        // The queue is as it was: only a target that moved to another tile is drawn again.
        int flags = 0;
        for (SOrderMark& mark : group.marks) {
            if (mark.kind != eOrderMarkTarget)
                continue;
            CGameObject* target = mark.target.Get();
            if (!LiesInWorld(target))
                return 3;
            const SMapPosition& p = target->GetPosition();
            if ((p.x >> 8) != mark.point.x || (p.y >> 8) != mark.point.y)
                flags |= 3;
        }
        return flags;
    }
    const bool hadMarks = !group.marks.empty();
    MarkGroup(group, 0);
    FillUnitGroup(active, group, group.kind);
    return (hadMarks ? 2 : 0) | (group.marks.empty() ? 0 : 1);
}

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
        MarkOrder(mark, 0, false);
        mark.point = now;
        return 3;
    }
    if (mark.point.x == 0)
        return 0;
    MarkOrder(mark, 0, false);
    mark.point = STilePosition{};
    return 2;
}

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
    int flags = buildersAdded ? 3 : 0;
    for (auto it = m_orderGroups.begin(); it != m_orderGroups.end();) {
        SOrderMarkGroup& group = **it;
        CGameObject* object = group.object.Get();
        const bool kept = group.kind == eOrderGroupPending || group.kind == eOrderGroupBuilder ||
                          (object != nullptr && object->HasFlags(ObjectFlag::Selected) && LiesInWorld(object));
        if (kept) {
            ++it;
            continue;
        }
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
    m_orderGroups.insert(m_orderGroups.begin(), std::move(group));
}

void CPlacementCursor::OnBuilderRemoved(CGameObject* object)
{
    if (object == nullptr || !IsBuilder(*object) || m_orderMarksShown == 0 || Host().DrawNotSelectedBuilder() == 0)
        return;
    bool hadMarks = false;
    for (auto it = m_orderGroups.begin(); it != m_orderGroups.end();) {
        if ((*it)->kind == eOrderGroupBuilder && (*it)->object.Get() == object) {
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
        MarkAllGroups(0);
        m_orderGroups.clear();
        RedrawOverlays(false);
    } else {
        if (Host().DrawNotSelectedBuilder() != 0)
            std::erase_if(m_orderGroups, [](const auto& g) { return g->kind == eOrderGroupBuilder; });
        RedrawAfterChange(SyncSelectionGroups(AddBuilderGroups() != 0));
    }
    RecheckAtMouse();
}

void CPlacementCursor::ToggleAllOrders()
{
    m_allOrdersShown = m_allOrdersShown != 0 ? 0 : 1;
    MarkAllGroups(0);
    if (m_orderMarksShown != 0) {
        std::erase_if(m_orderGroups, [](const auto& g) { return g->kind == eOrderGroupUnit; });
        SyncSelectionGroups(false);
        RedrawOverlays();
    } else {
        m_orderGroups.clear();
        RedrawOverlays(false);
    }
    RecheckAtMouse();
}

void CPlacementCursor::RedrawAfterChange(int flags)
{
    if (flags == 0)
        return;
    if (TracksMouse() != 0) {
        RecheckAtMouse();
        return;
    }
    if ((flags & 2) != 0)
        RedrawOverlays();
    else
        MarkAllGroups(1);
}

int CPlacementCursor::UpdateOrderGroups()
{
    if (m_orderMarksShown == 0 || m_worldPlayer == nullptr)
        return 0;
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
        default:
            break;
        }
    }
    return flags;
}
