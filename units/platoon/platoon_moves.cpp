// The platoon's tick and its group movement: one route for the whole group from the leader's tile,
// taken by every member that can follow it from its own tile, and the members kept at their
// formation offsets around the leader.
#include "units/platoon/platoon.h"

#include <algorithm>

#include "script/script_instance.h"
#include "units/movement/directions.h"
#include "units/unit.h"
#include "world/path/path_tiles.h"
#include "world/path/unit_route.h"
#include "world/tiles/tile_queries.h"

namespace {

// The occupancy costs of a group plan, by layer field (the same as a unit's).
constexpr uint16_t kGroupOccupancyCosts[8] = {0, 0x40, 0x100, 0x1000, 0xFFFF, 0xFFFF, 0xFFFF, 0};

// A tile off the plane, or a layer out of range, reads as Guide. IsLiftable rejects that value, so
// nothing is ever lifted or put back outside the map.
int LayerFieldAt(int x, int y, int layer)
{
    if (!IsPlaneTile(x, y) || layer < 0 || layer >= kWorldLayers)
        return TileMark::Guide;
    return int(Path::LayerField(x, y, layer));
}

// Free has nothing to lift, and Guide must stay in place because MoveTo and CanMemberFollowRoute
// read it as an entrance.
bool IsLiftable(int mark) { return mark != TileMark::Free && mark != TileMark::Guide; }

// Whether a region of the movement class holds the tile on the layer.
bool HasRegionOfClass(int x, int y, int layer, int movementClass)
{
    // The class is checked before use because it indexes kClassMask below.
    if (!IsPlaneTile(x, y) || movementClass < 0 || movementClass >= Path::kMovementClasses)
        return false;
    // A nonzero region id is not enough: the tile's own class must also lie in the mask of this
    // movement class.
    return Path::RegionId(x, y, layer, Path::PlaneOfClass(movementClass)) != 0 &&
           Path::InClassMask(Path::TileClass(x, y, layer), Path::kClassMask[movementClass]);
}

} // namespace

// --- the tick ----------------------------------------------------------------------------------------

int CPlatoon::Tick(uint32_t /*tickFlags*/)
{
    // The command, the script step and member removal can all run code that drops references, so
    // the platoon holds itself until the result is known.
    AddRef();
    RunCurrentCommand();
    if (m_members.empty()) {
        m_groupFlags &= ~GroupFlag::NotEmpty;
    } else {
        if (m_script != nullptr)
            StepScriptInstance(m_script);
        bool allInPlace = true;
        // The index advances at the end of the body, not in the header: after a removal the next
        // member has moved into slot i and must be looked at too.
        for (size_t i = 0; i < m_members.size();) {
            SPlatoonMember& m = m_members[i];
            if (m.unit->IsInMotion()) {
                m.flags &= ~MemberFlag::Reseat;
            } else if (m.flags & MemberFlag::LeaveWhenStill) {
                // Cleared before the removal, so a refused removal is not tried again on the next
                // tick.
                m.flags &= ~MemberFlag::LeaveWhenStill;
                if (RemoveMember(m.unit, false, false))
                    continue;
            }
            // Read through the index again, since the removal attempt above may have changed the
            // array.
            if ((m_members[i].flags & MemberFlag::InPlace) == 0)
                allInPlace = false;
            ++i;
        }
        // The group goes on only once every member has reported its arrival through
        // OnMemberArrived. One straggler holds back the next leg.
        if (allInPlace && !m_members.empty()) {
            if (m_groupPos[0] != m_target[0] || m_groupPos[1] != m_target[1] || m_groupPos[2] != m_target[2]) {
                // m_groupPos is the end of the last leg and m_target the final goal, so a
                // difference means that another leg has to be planned.
                MoveTo(m_target[0], m_target[1], m_target[2]);
            } else if ((m_groupFlags & GroupFlag::KeepFormation) != 0 &&
                       (m_groupFlags & (GroupFlag::Air | GroupFlag::DirectMoves)) == 0) {
                // At the goal, members that are off their offset from the leader are sent back to
                // it, provided their class can stand on that tile.
                for (size_t i = 0; i < m_members.size(); ++i) {
                    SPlatoonMember& m = m_members[i];
                    int x = m_target[0] + m.offsetX;
                    int y = m_target[1] + m.offsetY;
                    ClampToBounds(&x, &y);
                    if (HasRegionOfClass(x, y, m_target[2], PlanningClass(m.unit)) && !IsMemberInPlace(int(i))) {
                        // Clearing InPlace keeps allInPlace false until this member arrives, so
                        // the correction is not ordered anew on each tick.
                        m.flags &= ~(MemberFlag::InPlace | MemberFlag::MovingWithGroup);
                        // Group layer and target layer are equal here, since any difference was
                        // taken by the MoveTo branch.
                        SendMember(m.unit, x, y, m_groupPos[2]);
                    }
                }
            }
        }
        for (SPlatoonMember& m : m_members) {
            // A member marked by OnMemberBlocked is ordered to its own tile. MovingWithGroup makes
            // its next route request lift the group's marks.
            if (m.flags & MemberFlag::Reseat) {
                m.flags = (m.flags & ~MemberFlag::Reseat) | MemberFlag::MovingWithGroup;
                SendMember(m.unit, m.unit->GetTileX(), m.unit->GetTileY(), m.unit->GetLayer());
            }
        }
    }
    int result = 1;
    // A live platoon returns 1. One that is no longer alive returns 1 only while PurgeMembers
    // reports more than zero, and this is read before the reference is given up.
    if (!HasFlags(ObjectFlag::Alive))
        result = PurgeMembers() > 0 ? 1 : 0;
    Release();
    return result;
}

// --- group moves ---------------------------------------------------------------------------------------

void CPlatoon::ClampToBounds(int* x, int* y)
{
    // The bounds are inclusive. With a largest x of 100, a group at 98 and an offset of 5 give
    // 103, which becomes 100, so several members near an edge can be sent to the same tile.
    const int minX = GetMinX(), maxX = GetMaxX(), minY = GetMinY(), maxY = GetMaxY();
    if (*x < minX)
        *x = minX;
    else if (*x > maxX)
        *x = maxX;
    if (*y < minY)
        *y = minY;
    else if (*y > maxY)
        *y = maxY;
}

// Class 1 is planned as class 0 while the group's speed at index 4 is zero. The leader's route and
// the members' checks both go through this mapping, so they must keep using it together.
int CPlatoon::PlanningClass(CUnit* unit) const
{
    const int c = unit->GetMovementClass();
    return c == 1 && m_speeds[4] == 0 ? 0 : c;
}

// A destination outside the world gives no new order, though the approach flag is cleared even
// then. The test also comes before the coordinates are narrowed to 16 bits.
void CPlatoon::SendMember(CUnit* unit, int x, int y, int layer)
{
    unit->ClearFlagBits(UnitFlag::ApproachingEntry);
    if (!unit->IsInsideWorld(x, y, layer))
        return;
    unit->SetOrderArgs(UnitOrder::MoveTo, int16_t(x), int16_t(y), int16_t(layer));
}

// Plans one leg towards the goal and sends each member to its offset from the leg's end. Tick
// calls this again from there until the end of a leg is the goal itself.
void CPlatoon::MoveTo(int x, int y, int layer)
{
    // Air and direct groups need no shared route. Group position and target both become the goal,
    // so Tick finds no further leg to plan.
    if (m_members.empty() || (m_groupFlags & (GroupFlag::Air | GroupFlag::DirectMoves)) != 0) {
        m_target[0] = m_groupPos[0] = x;
        m_target[1] = m_groupPos[1] = y;
        m_target[2] = m_groupPos[2] = layer;
        for (SPlatoonMember& m : m_members) {
            int tx = x + m.offsetX;
            int ty = y + m.offsetY;
            ClampToBounds(&tx, &ty);
            SendMember(m.unit, tx, ty, layer);
        }
        return;
    }
    AddRef();
    // The group's own marks would otherwise stand in the way of the search. Each lift needs its
    // RestoreMemberMarks, and as lifting also removes dead members, emptiness has to be tested
    // again.
    LiftMemberMarks(true);
    if (m_members.empty()) {
        // Every member was gone: the platoon just remembers where it was sent.
        m_target[0] = m_groupPos[0] = x;
        m_target[1] = m_groupPos[1] = y;
        m_target[2] = m_groupPos[2] = layer;
        Release();
        return;
    }
    // Taken only after the lift, which may have removed the former first member.
    CUnit* leader = m_members.front().unit;
    leader->AddRef();
    // Terrain kinds cost what the group's slowest member takes on their terrain class.
    uint16_t costs[16];
    for (int kind = 0; kind < 16; ++kind) {
        const int terrainClass = TerrainClassOfKind(kind);
        // Class 255 and classes beyond the speed table cost 0 instead of reading past m_speeds.
        costs[kind] = terrainClass == 255 || terrainClass >= kSpeeds ? 0 : uint16_t(m_speeds[terrainClass]);
    }
    const int lx = leader->GetTileX(), ly = leader->GetTileY(), ll = leader->GetLayer();
    // Emptied first, so that the list holds this route's regions alone when GetMemberRoute copies
    // it for a member.
    m_regions.SetSize(0, -1, 1);
    const SRouteWord route = BuildRoute(lx, ly, ll, x, y, layer, PlanningClass(leader), costs,
                                        kGroupOccupancyCosts, m_regions);
    // The stored route is kept without the changed bit; GetMemberRoute adds it for each member
    // that takes the route.
    m_route = route.value & ~SRouteWord::kPathChanged;
    m_groupPos[0] = lx;
    m_groupPos[1] = ly;
    m_groupPos[2] = ll;
    // Adds up the moves to find where the leg ends: from (10, 10), two moves of dx 1 and dy 0 end
    // at (12, 10). The layer stays the leader's.
    for (int k = 0; k < route.Count(); ++k) {
        m_groupPos[0] += TileDirection(route.Move(k)).dx;
        m_groupPos[1] += TileDirection(route.Move(k)).dy;
    }
    m_target[0] = x;
    m_target[1] = y;
    m_target[2] = layer;

    // A leg that ends on an entrance goes on from the object the entrance leads to.
    if (LayerFieldAt(m_groupPos[0], m_groupPos[1], m_groupPos[2]) == TileMark::Guide) {
        CMapObject* entrance = nullptr;
        // The object found comes with a reference, which is given back after the block.
        FindTileObjectInLayer(m_groupPos[0], m_groupPos[1], m_groupPos[2], &entrance);
        auto* linkedUnit = dynamic_cast<CUnit*>(static_cast<CGameObject*>(entrance));
        auto* linked =
            dynamic_cast<CMapObject*>(linkedUnit != nullptr ? linkedUnit->GetLinkedObject() : nullptr);
        // Without a linked map object the leg simply ends on the entrance tile.
        if (linked != nullptr) {
            SMapPosition exit;
            int heading = 0;
            linked->GetExitPoint(&exit, &heading);
            // Positions count 256 units to a tile, so an exit at x 2688 lies on tile 10.
            m_groupPos[0] = exit.x >> 8;
            m_groupPos[1] = exit.y >> 8;
            m_groupPos[2] = linked->GetLayer();
            // The second search has its own list because m_route and m_regions must go on
            // describing the way to the entrance, which members may still follow.
            CPathRegionArray second;
            const SRouteWord more = BuildRoute(m_groupPos[0], m_groupPos[1], m_groupPos[2], x, y, layer,
                                               PlanningClass(leader), costs, kGroupOccupancyCosts, second);
            // The group's position is put at most three moves beyond the exit.
            for (int k = 0; k < std::min(3, more.Count()); ++k) {
                m_groupPos[0] += TileDirection(more.Move(k)).dx;
                m_groupPos[1] += TileDirection(more.Move(k)).dy;
            }
        }
        if (entrance != nullptr)
            entrance->Release();
    }

    for (SPlatoonMember& m : m_members) {
        m.flags |= MemberFlag::MovingWithGroup;
        int tx = m_groupPos[0] + m.offsetX;
        int ty = m_groupPos[1] + m.offsetY;
        ClampToBounds(&tx, &ty);
        SendMember(m.unit, tx, ty, m_groupPos[2]);
    }
    // Marks go back to the tiles where the members stand now, so this has to follow the lift
    // before any of them moves.
    RestoreMemberMarks();
    for (size_t i = 0; i < m_members.size(); ++i) {
        SPlatoonMember& m = m_members[i];
        // The leader's route can be shared only by a member standing still exactly at its offset,
        // because the moves are replayed from its own tile.
        const bool may = !m.unit->IsInMotion() && IsMemberInPlace(int(i)) &&
                         CanMemberFollowRoute(int(i), m_route, m.unit->GetTileX(), m.unit->GetTileY(),
                                              m.unit->GetLayer()) &&
                         (m.flags & MemberFlag::Reseat) == 0;
        if (may)
            m.flags |= MemberFlag::MayFollowRoute;
        else
            m.flags &= ~MemberFlag::MayFollowRoute;
    }
    // Done last, as the test above still reads Reseat. With InPlace gone, Tick waits for new
    // arrivals before it plans again.
    for (SPlatoonMember& m : m_members)
        m.flags &= ~(MemberFlag::InPlace | MemberFlag::Reseat);
    leader->Release();
    Release();
}

// Replays the route's moves from the given tile and refuses at the first closed move, tile without
// a region of the member's class, or entrance. A route without moves passes.
bool CPlatoon::CanMemberFollowRoute(int index, uint64_t route, int x, int y, int layer)
{
    const SRouteWord word{route};
    CUnit* unit = GetMember(index);
    if (unit == nullptr)
        return false;
    const int c = PlanningClass(unit);
    for (int k = 0; k < word.Count(); ++k) {
        const int d = word.Move(k);
        if (!IsPlaneTile(x, y) || !Path::IsMoveOpen(x, y, layer, d))
            return false;
        x += TileDirection(d).dx;
        y += TileDirection(d).dy;
        if (!HasRegionOfClass(x, y, layer, c))
            return false;
        if (LayerFieldAt(x, y, layer) == TileMark::Guide)
            return false;
    }
    return true;
}

// Compares the tiles of this moment with the leader's, unlike the InPlace flag, which records a
// reported arrival.
bool CPlatoon::IsMemberInPlace(int index)
{
    const SPlatoonMember* m = GetMemberEntry(index);
    CUnit* leader = GetLeader();
    if (m == nullptr || leader == nullptr)
        return false;
    return m->unit->GetTileX() == leader->GetTileX() + m->offsetX &&
           m->unit->GetTileY() == leader->GetTileY() + m->offsetY && m->unit->GetLayer() == leader->GetLayer();
}

void CPlatoon::SetFormationFromPositions(bool on)
{
    CUnit* leader = GetLeader();
    for (SPlatoonMember& m : m_members) {
        if (on) {
            // Both positions are cut to tiles before subtracting. For a leader at 2688 and a
            // member at 3100 this gives 12 - 10 = 2, while shifting the difference of 412 would
            // give 1.
            m.offsetX = int16_t((m.unit->GetPosition().x >> 8) - (leader->GetPosition().x >> 8));
            m.offsetY = int16_t((m.unit->GetPosition().y >> 8) - (leader->GetPosition().y >> 8));
            m.flags |= MemberFlag::FormationLocked;
        } else {
            // The offsets themselves stay; only the lock is taken off.
            m.flags &= ~MemberFlag::FormationLocked;
        }
    }
}

void CPlatoon::Stop()
{
    CUnit* leader = GetLeader();
    if (leader == nullptr)
        return;
    // With target and group position both on the leader's tile, Tick has no leg left to plan.
    m_target[0] = m_groupPos[0] = leader->GetTileX();
    m_target[1] = m_groupPos[1] = leader->GetTileY();
    m_target[2] = m_groupPos[2] = leader->GetLayer();
    // Starts at 1: the leader gets no order here, the others gather around it.
    for (size_t i = 1; i < m_members.size(); ++i) {
        SPlatoonMember& m = m_members[i];
        m.flags &= ~MemberFlag::MovingWithGroup;
        int x = m_groupPos[0] + m.offsetX;
        int y = m_groupPos[1] + m.offsetY;
        ClampToBounds(&x, &y);
        SendMember(m.unit, x, y, m_groupPos[2]);
    }
}

// --- what members ask -------------------------------------------------------------------------------------

const int32_t* CPlatoon::GetMemberSpeeds(CUnit* member)
{
    // The result is an array owned by the platoon and overwritten by the next call, so a caller
    // must use it before asking for another member.
    for (int i = 0; i < kSpeeds; ++i)
        m_memberSpeeds[i] = m_speeds[i];
    // Where the group has no speed at 4 or 5, the member's own template value stands in.
    for (int i : {4, 5})
        if (m_speeds[i] == 0 && member != nullptr)
            m_memberSpeeds[i] = member->GetTemplateValue(UnitValue::Passability0 + i);
    return m_memberSpeeds;
}

// Hands a member the shared route if it may follow it. Otherwise it returns 0, having lifted the
// group's marks first if the member is moving with the group.
uint64_t CPlatoon::GetMemberRoute(CUnit* member, CPathRegionArray* regions)
{
    const int index = FindMember(member);
    if (index < 0)
        return 0;
    SPlatoonMember& m = m_members[size_t(index)];
    if (m.flags & MemberFlag::MayFollowRoute) {
        // The permission is good for one request, so a later request cannot replay the same moves
        // from another tile.
        m.flags &= ~MemberFlag::MayFollowRoute;
        // The member walks the group's region path beside the leader: its start must lie in a
        // region of its class, as every tile of the route was checked to when it was allowed.
        if (m_route != 0 && HasRegionOfClass(member->GetTileX(), member->GetTileY(), member->GetLayer(),
                                             PlanningClass(member))) {
            if (regions != nullptr) {
                regions->SetSize(0, -1, 1);
                for (int i = 0; i < m_regions.GetCount(); ++i)
                    regions->Add(m_regions[i]);
            }
            // This member needs no search of its own, so the marks are left alone.
            m.flags &= ~MemberFlag::MovingWithGroup;
            return m_route | SRouteWord::kPathChanged;
        }
    }
    if ((m.flags & MemberFlag::MovingWithGroup) == 0)
        return 0;
    m.flags &= ~MemberFlag::MovingWithGroup;
    // Lifting drops dead members, so the entry is not touched afterwards.
    LiftMemberMarks(true);
    return 0;
}

// Ends the lift begun in GetMemberRoute. Without this call the members' tiles would stay free of
// their marks.
void CPlatoon::OnMemberRouteBuilt(CUnit* /*member*/) { RestoreMemberMarks(); }

void CPlatoon::OnMemberArrived(CUnit* member)
{
    const int index = FindMember(member);
    if (index >= 0)
        m_members[size_t(index)].flags = (m_members[size_t(index)].flags | MemberFlag::InPlace) & ~MemberFlag::Reseat;
}

// True means that the blocker is a fellow member still on its way, and the blocked one is reseated
// on a later pass of Tick. An outsider or a member already in place gives false.
bool CPlatoon::OnMemberBlocked(CUnit* member, CGameObject* blocker)
{
    const int blockerIndex = FindMember(blocker);
    if (blockerIndex < 0 || FindMember(member) < 0)
        return false;
    if (m_members[size_t(blockerIndex)].flags & MemberFlag::InPlace)
        return false;
    m_members[size_t(FindMember(member))].flags |= MemberFlag::Reseat;
    return true;
}

// --- tile marks -----------------------------------------------------------------------------------------------

int CPlatoon::MarkLayerOf(CUnit* unit, int* x, int* y, bool second)
{
    *x = unit->GetTileX();
    *y = unit->GetTileY();
    // The second tile is the one ahead, reached by the first step of the unit's route.
    if (second && unit->HasFlags(UnitFlag::Moving | UnitFlag::StepCommitted)) {
        const int d = RouteSteps::Direction(unit->Motion().routeSteps, 0);
        *x += TileDirection(d).dx;
        *y += TileDirection(d).dy;
    }
    return unit->GetLayer();
}

// Removes dead members and clears the saved marks; with lift set it also stores each member's
// marks and frees their tiles.
void CPlatoon::LiftMemberMarks(bool lift)
{
    for (size_t i = 0; i < m_members.size();) {
        SPlatoonMember& m = m_members[i];
        if (!m.unit->HasFlags(ObjectFlag::Alive)) {
            CUnit* unit = m.unit;
            // Keeps the unit alive through its own removal, which may drop the platoon's
            // reference.
            unit->AddRef();
            RemoveMember(unit, true, false);
            unit->Release();
            continue;
        }
        m.savedMark = 0;
        m.savedMark2 = 0;
        if (lift) {
            int x, y;
            int layer = MarkLayerOf(m.unit, &x, &y, false);
            m.savedMark = LayerFieldAt(x, y, layer);
            if (IsLiftable(m.savedMark))
                m.unit->SetTileLayer(TileMark::Free, x, y, layer, 0);
            // A unit committed to a step can have a mark on the tile ahead as well, so that one is
            // saved separately.
            if (m.unit->HasFlags(UnitFlag::StepCommitted)) {
                layer = MarkLayerOf(m.unit, &x, &y, true);
                m.savedMark2 = LayerFieldAt(x, y, layer);
                if (IsLiftable(m.savedMark2))
                    m.unit->SetTileLayer(TileMark::Free, x, y, layer, 0);
            }
        }
        ++i;
    }
}

void CPlatoon::RestoreMemberMarks()
{
    // The tiles are worked out afresh from the unit's position and first step, not stored, so they
    // match the lifted ones only if the unit has not moved since.
    for (SPlatoonMember& m : m_members) {
        int x, y;
        if (IsLiftable(m.savedMark)) {
            const int layer = MarkLayerOf(m.unit, &x, &y, false);
            m.unit->SetTileLayer(m.savedMark, x, y, layer, 0);
        }
        if (m.unit->HasFlags(UnitFlag::StepCommitted) && IsLiftable(m.savedMark2)) {
            const int layer = MarkLayerOf(m.unit, &x, &y, true);
            m.unit->SetTileLayer(m.savedMark2, x, y, layer, 0);
        }
    }
}
