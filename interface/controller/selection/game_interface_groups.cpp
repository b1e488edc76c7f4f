// The player's ways back to things: numbered groups of objects, the world player's platoons,
// camera markers and the jumps of the current view. Every jump ends in CentreOnPoint, which
// moves the current viewport's camera and, where the point lies on the other level, switches
// the view between the surface and the tunnel level.
//
// An active object keeps the number of the group it was last put in as its group byte (group
// number + 1, 255 none). With "interface.UnitInOnlyOneGroup" set the byte is the object's only
// membership; with it clear an object may sit in several groups and its byte names the last one.
#include "interface/controller/game_interface.h"

#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/cursor/view_jump_queries.h"
#include "interface/layout/viewport_placement.h"
#include "interface/layout/viewports.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/commands/command_info.h"
#include "players/player.h"
#include "players/world/building_services.h"
#include "players/world/world_player.h"
#include "render/camera/views.h"
#include "world/world.h"
#include "world/game/hidden_commands.h"
#include "world/game/world_slots.h"
#include "world/world_list.h"

#include <bit>

namespace {

// The byte is the group number plus one, so group 0 is stored as 1. NamedGroup reads both 0 and
// 255 as no group.
constexpr uint8_t kNoGroup = 255;
// Group and marker numbers a key can name; the group byte holds numbers up to 126.
constexpr int32_t kNumberedLimit = 127;
// Hide-mask bits that switch the tunnel toggle off: the view then never changes level itself.
constexpr uint32_t kHideTunnelToggle = 0x40 | 0x800;
// The target-point unit class and the building kinds that keep an assembly point.
constexpr CTypeMask kTargetPointUnit = 0x4300101;

// The slot on the next line takes this object's address, so the default has to be declared ahead
// of it.
IViewJumpQueries g_defaultQueries;
const TServiceSlot<IViewJumpQueries> g_queriesSlot{"IViewJumpQueries", &g_defaultQueries};

// CreateGroup and CreateMarker test this before they grow their arrays, so 126 is the highest
// number they accept. The methods that read groups and markers check against the array's current
// count instead.
bool IsNumbered(int32_t n) { return n >= 0 && n < kNumberedLimit; }

// The class check has to come before the static_cast. An object of another class gives null, so it
// can sit in a group's list but carries no byte: NamedGroup gives -1 for it and SetGroupByte does
// nothing.
CActive* AsActive(CGameObject* object)
{
    return object != nullptr && IsKind(object->GetClassId(), ClassId::Active) ? static_cast<CActive*>(object) : nullptr;
}

// The group an object's byte names, -1 for none.
int32_t NamedGroup(CGameObject* object)
{
    const CActive* active = AsActive(object);
    const uint8_t byte = active != nullptr ? active->GetGroupByte() : kNoGroup;
    return byte == 0 || byte == kNoGroup ? -1 : byte - 1;
}

void SetGroupByte(CGameObject* object, uint8_t byte)
{
    if (CActive* active = AsActive(object))
        active->SetGroupByte(byte);
}

// The number goes in the low half and the high half is all ones: group 3 gives 0xFFFF0003. Group 0
// gives 0xFFFF0000, which stays distinct from -1, the value for no mark.
int32_t MarkOfGroup(int32_t n) { return static_cast<int32_t>(0xFFFF0000u | static_cast<uint32_t>(n & 0xFFFF)); }

// The group the last group mark names, -1 for none.
int32_t MarkedGroup(int32_t mark)
{
    // The high half is ignored, so MarkOfGroup(3) reads back as 3.
    const int32_t low = mark & 0xFFFF;
    return mark == -1 || low == 0xFFFF ? -1 : low;
}

void RemoveMember(CObjectRefArray& members, CGameObject* object)
{
    // An object that is not in the list is accepted and changes nothing, so callers need not test
    // membership first. One call takes out one entry.
    const int32_t index = members.IndexOf(object);
    if (index >= 0)
        members.RemoveAt(index);
}

CViewportCamera* CurrentViewCamera()
{
    CViewport* viewport = CurrentViewport();
    return viewport != nullptr ? viewport->CurrentCamera() : nullptr;
}

CCamera* CameraRecord(const CViewportCamera* camera)
{
    // The view's camera holds an index into the camera system's table. A negative index, one past
    // the count and a missing camera all give null.
    CCameraSystem& system = Cameras();
    if (camera == nullptr || camera->record < 0 || camera->record >= system.CameraCount())
        return nullptr;
    return &system.cameras[camera->record];
}

// The n-th live object of a list (from 0), dropping dead entries on the way; null past the end.
CGameObject* NthLive(CObjectRefArray* list, int32_t n)
{
    if (list == nullptr || n < 0)
        return nullptr;
    // The walk asks for each index in turn instead of asking for n at once, so dead entries ahead
    // of the n-th are gone before it is counted.
    for (int32_t i = 0; CGameObject* object = list->LiveAt(i); ++i)
        if (i == n)
            return object;
    return nullptr;
}

} // namespace

IViewJumpQueries& ViewJumpQueries() { return g_queriesSlot.Get(); }

// --- the view ----------------------------------------------------------------------------------

int CGameInterface::ShowWorldInView(int world, int viewport, int flag)
{
    // The range test comes first because the number is then used to look up the slot. The 0
    // returned here is what RecallGroup, CentreOnGroup, SelectMarker and ShowLastTalkEvent take as
    // a failed switch, and they stop there.
    if (world < 0 || world >= kWorldSlots || GetWorldSlot(world) == nullptr)
        return 0;
    // -1 stands for the current viewport. It is replaced before the range test, so a current
    // viewport outside 0 to 2 is refused as well.
    if (viewport == -1)
        viewport = InterfaceState().currentViewport;
    if (viewport < 0 || viewport > 2)
        return 0;
    return ShowWorldInViewport(world, viewport, flag);
}

int CGameInterface::SetViewLevel(int tunnel, int viewport, int /*flag*/)
{
    if (viewport == -1)
        viewport = InterfaceState().currentViewport;
    if (viewport < 0 || viewport > 2)
        return 0;
    // The camera mode runs opposite to the level: the tunnel level (1) asks for mode 0 and the
    // surface (0) asks for mode 1.
    return SetViewportCameraMode(tunnel != 0 ? 0 : 1, viewport);
}

namespace {

// Switches the current view towards a level: back to the surface from the tunnel level, or down
// to the tunnel level where the view's world has one. Nothing while the mission hides the
// tunnel toggle.
void SwitchViewLevelFor(CGameInterface& controller, int32_t level)
{
    const CViewportCamera* camera = CurrentViewCamera();
    if (camera != nullptr && camera->GetLevel() == level)
        return;
    // Either bit is enough to keep the view on its level. The caller is not told, so CentreOnPoint
    // still moves the camera on the level that is showing.
    if ((InterfaceHost().HideMask() & kHideTunnelToggle) != 0)
        return;
    // Past the equality test the wanted level is not read again; the view simply goes to the other
    // level. With no camera the surface is asked for.
    if (camera == nullptr || camera->GetLevel() == 1) {
        controller.SetViewLevel(0, -1, 0);
        return;
    }
    const CWorld* world = camera->GetWorld();
    if (world != nullptr && world->hasTunnels != 0)
        controller.SetViewLevel(1, -1, 0);
}

} // namespace

void CGameInterface::CentreOnPoint(int32_t x, int32_t y, int32_t level)
{
    // The level is switched before the camera is looked up, so the move goes to whichever camera
    // the viewport uses after the switch. x and y are tile coordinates.
    SwitchViewLevelFor(*this, level);
    if (CViewportCamera* camera = CurrentViewCamera())
        camera->MoveTo(x, y, 1);
}

void CGameInterface::CentreOnObject(CGameObject* object)
{
    // A platoon is replaced by its current member, whose position is then used. If that gives
    // null, the view stays where it is, as it does for a null object.
    if (object != nullptr && IsKind(object->GetClassId(), ClassId::Platoon))
        object = HiddenCommandTargets().PlatoonCurrentMember(object);
    if (object == nullptr)
        return;
    const SMapPosition& p = object->GetPosition();
    CentreOnPoint(p.TileX(), p.TileY(), p.Layer());
}

// The index counts live objects from 0. A missing selection or an index past its end gives null,
// which CentreOnObject ignores.
void CGameInterface::CentreOnNthSelected(int32_t index) { CentreOnObject(NthLive(*GetSelectionSlot(), index)); }

void CGameInterface::CentreOnSelection() { CentreOnObject(NthLive(*GetSelectionSlot(), 0)); }

// --- groups --------------------------------------------------------------------------------------

void CGameInterface::CreateGroup(int32_t n)
{
    if (!IsNumbered(n))
        return;
    // The host gets the number first. If it reports that it used it, the groups, their bytes and
    // the last mark stay as they were.
    if (InterfaceHost().ToggleProductionItemGroup(n))
        return;
    if (!IsSelectionOwn())
        return;
    CObjectRefArray* selection = *GetSelectionSlot();
    if (selection == nullptr)
        return;
    // The array grows but is not shrunk here: storing group 7 in an array of 3 makes it 8 long,
    // and groups 3 to 6 come into being along with it.
    if (m_groupState.groups.GetCount() < n + 1)
        m_groupState.groups.SetSize(n + 1);
    m_groupState.groups[n].world = m_player.currentWorld;
    // The old members leave. An old member whose byte names another group (it can be in several
    // while objects may be) keeps that group's byte.
    for (CGameObject* member : m_groupState.groups[n].members)
        if (NamedGroup(member) == n)
            SetGroupByte(member, kNoGroup);
    // The list is emptied after the loop above, which needs it to find the bytes to clear. Those
    // cleared bytes also mean that a member put back into the same group has no old group to
    // leave.
    m_groupState.groups[n].members.RemoveAll();
    const bool onlyOneGroup = ControllerFlags().unitInOnlyOneGroup != 0;
    for (int32_t i = 0; CGameObject* object = selection->LiveAt(i); ++i) {
        // The old number has to be read before the byte is overwritten below. With one group per
        // object, an object with byte 3 that joins group 5 is taken out of group 2's list and ends
        // with byte 6.
        const int32_t old = NamedGroup(object);
        if (onlyOneGroup && old >= 0 && old < m_groupState.groups.GetCount())
            RemoveMember(m_groupState.groups[old].members, object);
        m_groupState.groups[n].members.Add(object);
        SetGroupByte(object, static_cast<uint8_t>(n + 1));
    }
    // Creating a group counts as its first press, so the next plain RecallGroup of the same number
    // centres on it instead of selecting it again.
    m_groupState.lastMark = MarkOfGroup(n);
    InterfaceHost().RefreshGroupList();
}

void CGameInterface::RecallGroup(int32_t n, int add, int force)
{
    // An unused number, and below a group without a live member, return before anything is reset,
    // so the selection and the last mark survive.
    if (n < 0 || n >= m_groupState.groups.GetCount())
        return;
    SSelectionGroup& group = m_groupState.groups[n];
    CGameObject* first = group.members.LiveAt(0);
    if (first == nullptr || group.world < 0 || group.world >= kWorldSlots || GetWorldSlot(group.world) == nullptr)
        return;
    // A group led by a transporter travels with it; while it is between worlds it cannot be had.
    if (IsKind(first->GetClassId(), ClassId::Transporter)) {
        if (!first->HasFlags(ObjectFlag::Placed))
            return;
        // The stored world follows the transporter's present tile. If no slot is found for that
        // world, the stored one is kept.
        const int slot = WorldSlotOf(WorldAtTile(first->GetTileX(), first->GetTileY()));
        if (slot >= 0)
            group.world = slot;
    }
    bool switched = false;
    // The world is switched before the selection is made, because the loop below reads worldPlayer
    // and currentWorld at that point. If the switch fails, the old selection stays.
    if (group.world != m_player.currentWorld) {
        if (ShowWorldInView(group.world, -1, 0) == 0)
            return;
        switched = true;
    }
    // The second press of the group's key centres on it; only a forced call selects again.
    const bool repeated = MarkedGroup(m_groupState.lastMark) == n;
    if (!repeated || force != 0) {
        ResetOrderState(0);
        if (add == 0)
            RemoveFromSelection(nullptr);
        // Members that belong to another world player are passed over but stay in the group's
        // list.
        for (int32_t i = 0; CGameObject* member = m_groupState.groups[n].members.LiveAt(i); ++i)
            if (member->GetOwner() == m_player.worldPlayer)
                AddToSelection(member, 1, m_player.currentWorld);
        AfterSelectionChange(1, 0, 0);
    }
    // After a world switch the view centres in every case. Without one it takes a repeated press
    // with add clear: the first press selects, the second centres, and a repeated press with add
    // set does not move the view.
    if ((repeated || switched) && (add == 0 || switched))
        CentreOnObject(m_groupState.groups[n].members.LiveAt(0));
    // An adding recall clears the mark, so a later plain press counts as a first press and
    // replaces the mixed selection with this group.
    m_groupState.lastMark = add != 0 ? -1 : MarkOfGroup(n);
}

void CGameInterface::DeselectGroup(int32_t n)
{
    // A group stored for another world is left alone, and so is the order state.
    if (n < 0 || n >= m_groupState.groups.GetCount() || m_groupState.groups[n].world != m_player.currentWorld)
        return;
    ResetOrderState(0);
    for (int32_t i = 0; CGameObject* member = m_groupState.groups[n].members.LiveAt(i); ++i)
        if (member->GetOwner() == m_player.worldPlayer && member->HasFlags(ObjectFlag::Selected))
            RemoveFromSelection(member);
    AfterSelectionChange(0, 0, 0);
    // With the mark cleared, the next press of this number selects the group again instead of
    // centring on it.
    if (MarkedGroup(m_groupState.lastMark) == n)
        m_groupState.lastMark = -1;
}

void CGameInterface::CentreOnGroup(int32_t n)
{
    if (n < 0 || n >= m_groupState.groups.GetCount())
        return;
    // This jump changes neither the selection nor the last mark, so it does not count as a press
    // of the group's key.
    CGameObject* first = m_groupState.groups[n].members.LiveAt(0);
    if (first == nullptr)
        return;
    // ShowWorldInView is called just when the worlds differ. Its failure ends the jump, since the
    // object's coordinates lie in a world that is not shown.
    if (m_groupState.groups[n].world != m_player.currentWorld &&
        ShowWorldInView(m_groupState.groups[n].world, -1, 0) == 0)
        return;
    CentreOnObject(first);
}

void CGameInterface::DissolveGroup(int32_t n)
{
    if (n < 0 || n >= m_groupState.groups.GetCount())
        return;
    // Members whose byte names another group stay shown in that one.
    for (CGameObject* member : m_groupState.groups[n].members)
        if (NamedGroup(member) == n)
            SetGroupByte(member, kNoGroup);
    // The array keeps its length and the group stays as an empty entry, so a later RecallGroup
    // finds no live member and returns.
    m_groupState.groups[n].members.RemoveAll();
    if (MarkedGroup(m_groupState.lastMark) == n)
        m_groupState.lastMark = -1;
    InterfaceHost().RefreshGroupList();
}

void CGameInterface::RemoveSelectionFromGroup(int32_t n)
{
    if (n < 0 || n >= m_groupState.groups.GetCount() || !IsSelectionOwn())
        return;
    CObjectRefArray* selection = *GetSelectionSlot();
    const bool onlyOneGroup = ControllerFlags().unitInOnlyOneGroup != 0;
    // A null selection ends the loop at once. Taking objects out of the group does not change the
    // selection being walked.
    for (int32_t i = 0; CGameObject* object = selection != nullptr ? selection->LiveAt(i) : nullptr; ++i) {
        // An object whose byte names this group loses both entry and byte. Where several groups
        // are allowed, one last put in group 4 but also listed in group 2 can leave group 2 and
        // keep its byte 5, so it still shows as group 4.
        if (NamedGroup(object) == n) {
            RemoveMember(m_groupState.groups[n].members, object);
            SetGroupByte(object, kNoGroup);
        } else if (!onlyOneGroup) {
            RemoveMember(m_groupState.groups[n].members, object);
        }
    }
    InterfaceHost().RefreshGroupList();
}

// --- platoons ------------------------------------------------------------------------------------

namespace {

CGameObject* NthLivePlatoon(CWorldPlayer* worldPlayer, int32_t n)
{
    if (worldPlayer == nullptr || n < 0)
        return nullptr;
    CObjectRefArray** list = worldPlayer->GetPlatoonList();
    // The search goes on from the entry after index, so -1 makes the first call start at entry 0.
    // k counts live platoons while index is the place in the list, and the two drift apart once
    // dead entries are skipped.
    int32_t index = -1;
    for (int32_t k = 0; NextLiveObject(list, &index) != 0; ++k)
        if (k == n)
            return (**list)[index];
    return nullptr;
}

} // namespace

void CGameInterface::SelectPlatoon(int32_t n, int /*spare*/, int add)
{
    CGameObject* platoon = NthLivePlatoon(m_player.worldPlayer, n);
    // The platoon's current member is what gets selected. A missing platoon or member returns
    // before the order state and selection are touched.
    CGameObject* member = platoon != nullptr ? HiddenCommandTargets().PlatoonCurrentMember(platoon) : nullptr;
    if (member == nullptr)
        return;
    ResetOrderState(0);
    if (add == 0)
        RemoveFromSelection(nullptr);
    AddToSelection(member, 1, m_player.currentWorld);
    AfterSelectionChange(0, 0, 0);
}

void CGameInterface::CentreOnPlatoon(int32_t n) { CentreOnObject(NthLivePlatoon(m_player.worldPlayer, n)); }

// --- camera markers ------------------------------------------------------------------------------

void CGameInterface::CreateMarker(int32_t n)
{
    const CViewportCamera* view = CurrentViewCamera();
    const CCamera* camera = CameraRecord(view);
    // A non-null record implies a non-null view, which is why the view's level is read below
    // without a test of its own.
    if (!IsNumbered(n) || camera == nullptr)
        return;
    if (m_groupState.markers.GetCount() < n + 1)
        m_groupState.markers.SetSize(n + 1);
    SCameraMarker& marker = m_groupState.markers[n];
    marker.valid = 1;
    // The position is kept as 16-bit tile numbers, which SelectMarker hands to WorldAtTile to find
    // the world again; the marker itself stores no world.
    marker.x = static_cast<int16_t>(camera->x);
    marker.y = static_cast<int16_t>(camera->y);
    marker.level = static_cast<int16_t>(view->GetLevel());
    // The camera's distance, turn and view angle, kept bit for bit.
    marker.camera[0] = std::bit_cast<int32_t>(camera->distance);
    // SelectMarker reads these entries back by index, so the order distance, alpha, viewAngle must
    // match there. An ordinary conversion to an integer would cut 12.5 to 12.
    marker.camera[1] = std::bit_cast<int32_t>(camera->alpha);
    marker.camera[2] = std::bit_cast<int32_t>(camera->viewAngle);
}

void CGameInterface::SelectMarker(int32_t n)
{
    if (n < 0 || n >= m_groupState.markers.GetCount() || m_groupState.markers[n].valid == 0)
        return;
    // This is a copy, so the values used after the world switch are the ones checked here.
    const SCameraMarker marker = m_groupState.markers[n];
    CWorld* world = WorldAtTile(marker.x, marker.y);
    if (world == nullptr)
        return;
    // Without a world player the switch is tried in every case. A world without a slot gives a
    // negative number, which ShowWorldInView refuses.
    if ((m_player.worldPlayer == nullptr || world != m_player.worldPlayer->GetWorld()) &&
        ShowWorldInView(WorldSlotOf(world), -1, 0) == 0)
        return;
    // The level is switched first and the camera is looked up afterwards, so the view that ends up
    // showing gets the values. Set is used instead of CentreOnPoint because distance, turn and
    // view angle are restored too.
    SwitchViewLevelFor(*this, marker.level);
    if (CCamera* camera = CameraRecord(CurrentViewCamera()))
        camera->Set(Cameras(), marker.x, marker.y, std::bit_cast<float>(marker.camera[0]),
                    std::bit_cast<float>(marker.camera[1]), std::bit_cast<float>(marker.camera[2]), 1);
}

// --- view jumps ----------------------------------------------------------------------------------

void CGameInterface::GoToNextUnit()
{
    if (m_player.worldPlayer == nullptr)
        return;
    // The cursor is a reference, so each world remembers the last unit visited between calls. The
    // mask keeps the index within 0 to 3.
    int32_t& cursor = m_groupState.nextUnit[m_player.currentWorld & 3];
    CObjectRefArray** list = m_player.worldPlayer->GetUnitList();
    // The search starts after the last unit and wraps once: with live units at entries 0 and 3 and
    // a cursor of -1, calls visit 0, 3, then 0 again. A second failure means the list has no live
    // unit.
    if (NextLiveObject(list, &cursor) == 0) {
        cursor = -1;
        if (NextLiveObject(list, &cursor) == 0) {
            cursor = -1;
            return;
        }
    }
    CGameObject* unit = (**list)[cursor];
    // The cursor has already moved on, so a unit refused here is stepped past by the next call.
    if (!unit->HasFlags(ObjectFlag::Alive) ||
        WorldAtTile(unit->GetTileX(), unit->GetTileY()) != m_player.worldPlayer->GetWorld())
        return;
    CentreOnObject(unit);
}

namespace {

// The object belongs to the player the controller acts for.
bool IsControlledPlayers(CGameObject* object, int32_t playerIndex)
{
    const CWorldPlayer* owner = object != nullptr ? object->GetOwner() : nullptr;
    // Players are compared by index, not by world player, so an object the same player owns in
    // another world passes as well.
    return owner != nullptr && owner->playerIndex == playerIndex;
}

} // namespace

void CGameInterface::ShowAssemblyPoint()
{
    CGameObject* first = NthLive(*GetSelectionSlot(), 0);
    if (first == nullptr || !IsKind(first->GetClassId(), ClassId::Building) ||
        !IsControlledPlayers(first, m_player.playerIndex))
        return;
    const int kind = PlayerBuildingServices::Get().GetBuildingKind(first);
    SViewPoint point;
    // The query is made just for these three kinds. The point is read only when the query reports
    // success; otherwise the view does not move.
    if ((kind == 3 || kind == 13 || kind == 15) && ViewJumpQueries().AssemblyPoint(*first, &point))
        CentreOnPoint(point.x, point.y, point.level);
}

void CGameInterface::ShowLastTalkEvent()
{
    CPlayer* player = m_player.worldPlayer != nullptr ? m_player.worldPlayer->GetOwner() : nullptr;
    if (player == nullptr)
        return;
    constexpr int kRing = CPlayer::kAlertMarks;
    const SMarkPosition* ring = player->alertMarks;
    // nextAlertMark is where the next entry goes, so the newest is one place back. Adding the ring
    // size first keeps the result from going negative: 3 gives 2, and 0 gives the last entry.
    const int newest = ((player->nextAlertMark % kRing) + kRing - 1) % kRing;
    if (ring[newest].z == -1)
        return;
    const SMapPosition newestPosition{static_cast<uint16_t>(ring[newest].x), static_cast<uint16_t>(ring[newest].y),
                                      static_cast<uint16_t>(ring[newest].z)};
    int index = newest;
    if (newestPosition == m_groupState.lastTalkPosition) {
        // The same newest event as last time: walk back to the one before, skipping empty entries.
        index = m_groupState.talkIndex >= 0 && m_groupState.talkIndex < kRing ? m_groupState.talkIndex : -1;
        // The newest entry is not empty, so a full turn is sure to find one. With entries 0 to 2
        // filled and 2 the newest, repeated calls show 2, 1, 0 and then 2 again.
        for (int step = 0; step < kRing; ++step) {
            index = index < 0 ? newest : (index + kRing - 1) % kRing;
            if (ring[index].z != -1)
                break;
        }
    } else {
        m_groupState.lastTalkPosition = newestPosition;
    }
    // The index is stored before the world is checked, so an entry that cannot be shown is still
    // stepped past next time.
    m_groupState.talkIndex = index;
    const SMarkPosition& entry = ring[index];
    // The high byte is the tile and the low byte the place within it: 0x1280 lies on tile 18.
    const int x = static_cast<uint16_t>(entry.x) >> 8, y = static_cast<uint16_t>(entry.y) >> 8;
    CWorld* world = WorldAtTile(x, y);
    if (world == nullptr)
        return;
    if (world != m_player.worldPlayer->GetWorld() && ShowWorldInView(WorldSlotOf(world), -1, 0) == 0)
        return;
    CentreOnPoint(x, y, static_cast<uint16_t>(entry.z) >> kLayerShift);
}

void CGameInterface::ToggleFollow()
{
    const CViewportCamera* view = CurrentViewCamera();
    CCamera* camera = CameraRecord(view);
    if (camera == nullptr)
        return;
    // An existing follow is ended first, whatever is selected, so a second call works as the off
    // switch.
    if (camera->IsFollowing()) {
        Cameras().SetCameraFollow(view->record, nullptr);
        return;
    }
    CGameObject* first = NthLive(*GetSelectionSlot(), 0);
    if (first == nullptr || IsKind(first->GetClassId(), ClassId::Building) ||
        IsKind(first->GetClassId(), ClassId::Transporter))
        return;
    Cameras().SetCameraFollow(view->record, first);
}

namespace {

void ShowTargetPoint(CGameInterface& controller, int index)
{
    CObjectRefArray* selection = *controller.GetSelectionSlot();
    // The loop ends when the selection runs out or a point is found. An object of the wrong kind,
    // or without a point of this index, passes the turn to the next one.
    for (int32_t i = 0; selection != nullptr; ++i) {
        CGameObject* object = selection->LiveAt(i);
        if (object == nullptr)
            return;
        SViewPoint point;
        if (IsKind(object->GetClassId(), kTargetPointUnit) && ViewJumpQueries().TargetPoint(*object, index, &point)) {
            controller.CentreOnPoint(point.x, point.y, point.level);
            return;
        }
    }
}

} // namespace

void CGameInterface::ShowFirstTargetPoint() { ShowTargetPoint(*this, 0); }
void CGameInterface::ShowSecondTargetPoint() { ShowTargetPoint(*this, 1); }

void CGameInterface::ShowQueuedTarget(int32_t index)
{
    CGameObject* first = NthLive(*GetSelectionSlot(), 0);
    if (first == nullptr || !IsControlledPlayers(first, m_player.playerIndex) ||
        !(IsKind(first->GetClassId(), ClassId::Unit) || IsKind(first->GetClassId(), ClassId::Platoon)))
        return;
    // The class test above has to come before this cast to CActive.
    const TRefPtrArray<CCommand>& queue = static_cast<CActive*>(first)->GetQueue();
    if (index < 0 || index >= queue.GetCount() || queue[index] == nullptr)
        return;
    const CCommand& command = *queue[index];
    const SCommandInfo* info = FindCommandInfo(command.GetNumber());
    if (info == nullptr)
        return;
    if (info->argumentShape == 3) {
        CGameObject* target = command.GetTarget();
        // This is the player's bit in the seen mask: player 2 gives 0x0004. Testing it keeps the
        // jump from giving away the place of a target the player's side has not seen.
        const uint16_t side = static_cast<uint16_t>(1u << (m_player.playerIndex & 15));
        if (target == nullptr || !target->HasFlags(ObjectFlag::Alive | ObjectFlag::Placed) ||
            (target->GetSeenMask() & side) == 0)
            return;
        const SMapPosition& p = target->GetPosition();
        CentreOnPoint(p.TileX(), p.TileY(), p.Layer());
    } else if (info->argumentShape >= 4 && info->argumentShape <= 6) {
        // For these shapes the first three bytes are tile x, tile y and level. Shapes outside 3 to
        // 6 cause no jump.
        CentreOnPoint(command.m_bytes[0], command.m_bytes[1], command.m_bytes[2]);
    }
}

namespace {

// The n-th (from 0) world of the player whose world player is of the "other world" kind.
int NthOtherWorld(const CWorldPlayer* controlled, int n)
{
    const CPlayer* player = controlled != nullptr ? controlled->GetOwner() : nullptr;
    if (player == nullptr)
        return -1;
    for (int slot = 0; slot < kWorldSlots; ++slot) {
        const CWorldPlayer* worldPlayer = player->GetWorldPlayer(slot);
        // n is counted down just for worlds that pass the role test, because that test stands
        // before it. With n = 1 the first match lowers it to 0 and the second is returned.
        if (worldPlayer != nullptr && worldPlayer->worldRole == 1 && n-- == 0)
            return slot;
    }
    return -1;
}

} // namespace

void CGameInterface::GoToSecondaryWorld()
{
    const int slot = NthOtherWorld(m_player.worldPlayer, 0);
    if (slot >= 0)
        ShowWorldInView(slot, -1, 0);
}

void CGameInterface::GoToThirdWorld()
{
    // Index 1 asks for the second such world in slot order. If there is none, -1 comes back and
    // the view stays.
    const int slot = NthOtherWorld(m_player.worldPlayer, 1);
    if (slot >= 0)
        ShowWorldInView(slot, -1, 0);
}
