// The passage of a unit through a pair of tunnel entrances. The end a unit walks into reserves
// the other end, opens its door, takes the unit in at its entry point and hands it to the other
// end, which puts it back on the map at its own entry point, opens its door and guides it to its
// exit point; a unit that had no further order then goes on to the free tile in front of the
// exit. A unit whose far end is gone comes back out where it went in.

#include "objects_special/tunnel_entrance.h"

#include <algorithm>

#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/commands/command_numbers.h"
#include "objects/system/object_services.h"
#include "world/game/world_slots.h"
#include "world/tiles/free_tiles.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

constexpr int kEntryPoint = 46;
constexpr int kExitPoint = 47;
// An x offset with this value means that the mesh does not have the point.
constexpr int16_t kAbsentPoint = -32768;
// Animations (1 the idle loop, 2 the door, 3 the lift) and their frame counter bytes.
constexpr int kIdleAnimation = 1;
constexpr int kDoorAnimation = 2;
constexpr int kLiftAnimation = 3;
constexpr int kIdleCounter = 0;
constexpr int kDoorCounter = 1;
constexpr int kLiftCounter = 2;
constexpr uint8_t kDoorOpensMark = 0x02;
constexpr uint8_t kDoorClosesMark = 0x04;
constexpr uint16_t kEnterCommand = 24;
constexpr int kExitDistance = 4;
constexpr uint32_t kBuildingField = 4;

// DockStep's codes beside the directions and -1.
constexpr int kKeepWaiting = int(0x80000001);
// With the top bit set these codes are large negative numbers, so they cannot be confused with a
// direction from 0 to 7 or with -1.
constexpr int kOut = int(0x80000002);
constexpr int kWaitForEntrance = int(0x80000003);

// A missing mesh or a negative length counts as 0 frames, which callers treat like an end without
// that animation.
int Frames(const IObjectMesh* mesh, int animation)
{
    return mesh != nullptr ? std::max(mesh->GetAnimationLength(animation), 0) : 0;
}

bool IsAlive(const CGameObject* object)
{
    return object != nullptr && object->HasFlags(ObjectFlag::Initialised | ObjectFlag::Alive);
}

// Straight steps are 0 to 3, starting toward smaller y and turning through larger x; diagonals are
// 4 to 7, starting at (-1, -1). Distances are clamped first, so (5, -3) becomes (1, -1) and gives
// 5. No distance gives -1.
int DirectionIndex(int dx, int dy)
{
    static constexpr int kIndex[3][3] = {{4, 3, 7}, {0, -1, 2}, {5, 1, 6}};
    return kIndex[std::clamp(dx, -1, 1) + 1][std::clamp(dy, -1, 1) + 1];
}

CMapObject* AsMapObject(CGameObject* object) { return static_cast<CMapObject*>(object); }

} // namespace

int CTunnelEntrance::DoorFrames() const { return Frames(GetMesh(), kDoorAnimation); }

// The new unit is counted before the old one is released, so passing the unit already carried
// cannot destroy it.
void CTunnelEntrance::SetCarried(CGameObject* unit)
{
    if (unit != nullptr)
        unit->AddRef();
    CGameObject* old = m_carried;
    m_carried = unit;
    if (old != nullptr)
        old->Release();
}

// --- points ---------------------------------------------------------------------------------------

namespace {

// Starts from the object's own position and heading and leaves them in place when the template is
// no entrance or the mesh has no such point. Callers therefore get a usable position in every
// case; heading may be null.
void EntrancePoint(const CMapObject& entrance, bool entranceFlag, int point, SMapPosition* out, int* heading)
{
    *out = entrance.GetPosition();
    const int own = entrance.GetDirection().heading;
    if (heading != nullptr)
        *heading = own;
    const IObjectMesh* mesh = entrance.GetMesh();
    SMapOffset offset;
    if (!entranceFlag || mesh == nullptr || !mesh->GetSlotPositionAt(point, own, &offset) || offset.x == kAbsentPoint)
        return;
    // A tile is 256 units wide, and the point is moved to the centre of the tile it falls in:
    // 0x0A80 + 0x0140 = 0x0BC0 becomes 0x0B80, the middle of tile 11.
    out->x = uint16_t(((out->x + offset.x) & 0xFF00) | 0x80);
    out->y = uint16_t(((out->y + offset.y) & 0xFF00) | 0x80);
    out->z = uint16_t(out->z + offset.z);
    if (heading != nullptr) {
        // The turned heading is rounded to a multiple of 32, with remainders from 15 upward going
        // up: 46 becomes 32 and 47 becomes 64. The last mask wraps 256 to 0, so 250 gives 0.
        const int h = (own + mesh->GetSlotTurn(point)) & 0xFF;
        *heading = ((h & 0x1F) < 15 ? h & 0xE0 : (h & 0xE0) + 32) & 0xFF;
    }
}

} // namespace

void CTunnelEntrance::GetEntryPoint(SMapPosition* out, int* heading)
{
    EntrancePoint(*this, IsEntrance(), kEntryPoint, out, heading);
}

void CTunnelEntrance::GetExitPoint(SMapPosition* out, int* heading)
{
    EntrancePoint(*this, IsEntrance(), kExitPoint, out, heading);
}

void CTunnelEntrance::FindExitTile()
{
    SMapPosition exit;
    int heading = 0;
    GetExitPoint(&exit, &heading);
    const int x = exit.TileX(), y = exit.TileY(), layer = m_position.Layer();
    // The search is limited to the world that holds the exit point, then to the current world, and
    // to the whole plane if there is neither.
    CWorld* world = WorldAtTile(x, y);
    if (world == nullptr)
        world = CurrentWorld();
    const STileRect rect = world != nullptr ? world->rect : STileRect{0, 0, kPlaneSize, kPlaneSize};
    const STileOnLayer tile = layer == 1 ? FindFreeTileAlong(x, y, layer, heading, kExitDistance, rect)
                                         : FindFreeTileToward(x, y, layer, heading, kExitDistance, 0, rect);
    m_exitTile[0] = int16_t(tile.x);
    m_exitTile[1] = int16_t(tile.y);
    m_exitTile[2] = int16_t(tile.layer);
}

// --- docking --------------------------------------------------------------------------------------

int CTunnelEntrance::CanDock(CGameObject* unit)
{
    if (!IsAlive(m_partner)) {
        LinkPartner(nullptr);
        return 0;
    }
    // A second unit is refused while one is inside. The partner must be idle unless this end has
    // reserved it, since the reservation itself makes it non-idle. The same test refuses units
    // here while the partner is using this end as its exit.
    if ((m_carried != nullptr && m_carried != unit) || (!m_reservedPartner && m_partner->m_tunnelState != kIdle))
        return 0;
    const int frames = DoorFrames();
    // Without a door there is nothing to wait for: the partner is reserved and the unit taken in
    // the same call.
    if (frames <= 1) {
        m_reservedPartner = 1;
        m_partner->m_tunnelState = kReserved;
    } else if (m_tunnelState == kOpening) {
        // Tick moves the door forward, and the unit has to ask again until the last frame shows.
        // With 8 frames it waits until the counter is 7.
        if (GetCounterByte(kDoorCounter) < frames - 1)
            return -1;
    } else {
        // Reserving the partner before the door moves keeps units from entering at the far end
        // meanwhile. The unit is not carried yet; that happens on a later call, once the door is
        // open.
        m_reservedPartner = 1;
        m_partner->m_tunnelState = kReserved;
        m_tunnelState = kOpening;
        SetCounterByte(kDoorCounter, 0);
        return -1;
    }
    SetCarried(unit);
    m_tunnelState = kTaking;
    // A unit sent into the entrance as its last order is sent on from the exit. Its command is
    // the one it is carrying out, or the one its queue has made current.
    m_exitOrderPending = 0;
    if (auto* active = dynamic_cast<CActive*>(unit)) {
        const CCommand* command =
            active->GetRunningCommand() != nullptr ? active->GetRunningCommand() : active->GetCurrentCommand();
        // With three queued commands, position 2 is the last. A negative position or an empty
        // queue also counts as last.
        const bool last =
            active->GetQueuePosition() < 0 || active->GetQueuePosition() >= active->GetQueue().GetCount() - 1;
        if (command != nullptr && command->GetNumber() == kEnterCommand && command->GetTarget() == this && last)
            m_exitOrderPending = 1;
    }
    return 1;
}

// Asked repeatedly by a unit on its way in or out. A unit not yet carried has to pass CanDock
// first; after that each answer is one step toward the entry point while taking or the exit point
// while leaving, until the unit stands on that tile.
int CTunnelEntrance::DockStep(CGameObject* unit, int /*a*/, int /*b*/)
{
    if (unit != m_carried) {
        const int answer = CanDock(unit);
        if (answer == 0)
            return -1;
        if (answer == -1)
            return kWaitForEntrance;
        if (unit != m_carried)
            return -1;
    }
    const bool entering = m_tunnelState == kTaking;
    if (!entering && m_tunnelState != kLeaving)
        return -1;
    SMapPosition point;
    int heading = 0;
    if (entering)
        GetEntryPoint(&point, &heading);
    else
        GetExitPoint(&point, &heading);
    const SMapPosition& at = unit->GetPosition();
    // Only the next step is returned: from (12, 7) to (10, 7) the difference -2 is clamped to -1,
    // which gives direction 3.
    if (at.TileX() != point.TileX() || at.TileY() != point.TileY())
        return DirectionIndex(point.TileX() - at.TileX(), point.TileY() - at.TileY());
    // The unit may count as on the tile while still moving, and the passage goes on only once it
    // has stopped.
    if (AsMapObject(unit)->IsInMotion())
        return kKeepWaiting;
    // FinishPassage gives up the carried reference, which could be the last one, so the unit is
    // held during the call.
    unit->AddRef();
    if (entering)
        TakeUnitIn(unit);
    else
        FinishPassage(unit);
    unit->Release();
    return entering ? -1 : kOut;
}

void CTunnelEntrance::TakeUnitIn(CGameObject* /*unit*/)
{
    const int frames = DoorFrames();
    // The unit stays carried while the door closes. That is how Tick knows to go on to kPassing at
    // frame 0 instead of kIdle.
    if (frames > 1) {
        m_tunnelState = kClosing;
        SetCounterByte(kDoorCounter, uint8_t(frames - 1));
    } else {
        m_tunnelState = kPassing;
    }
}

void CTunnelEntrance::FinishPassage(CGameObject* unit)
{
    if (m_carried != nullptr) {
        RemarkPassage();
        if (m_exitOrderPending) {
            // Cleared before the command is issued, so the unit is sent on only once.
            m_exitOrderPending = 0;
            const int x = m_exitTile[0], y = m_exitTile[1], layer = m_exitTile[2];
            // The exit tile was chosen when the end was placed, and a building may stand there by
            // now. In that case a new tile is searched for.
            if (IsPlaneTile(x, y) && layer >= 0 && layer < kWorldLayers &&
                TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], layer) == kBuildingField)
                FindExitTile();
            auto* move = new CCommand(CommandNumber::Move);
            move->m_bytes[0] = uint8_t(m_exitTile[0]);
            move->m_bytes[1] = uint8_t(m_exitTile[1]);
            move->m_bytes[2] = uint8_t(m_exitTile[2]);
            if (auto* active = dynamic_cast<CActive*>(unit))
                active->ExecuteCommand(move);
            // Gives up the creator's reference to the command. It is also reached when the unit is
            // not a CActive and the command was not used.
            move->Release();
        }
    }
    AsMapObject(unit)->OnLeftDock(this, 0);
    SetCarried(nullptr);
    const int frames = DoorFrames();
    if (frames > 1) {
        m_tunnelState = kClosing;
        SetCounterByte(kDoorCounter, uint8_t(frames - 1));
    } else {
        m_tunnelState = kIdle;
        m_reservedPartner = 0;
    }
}

void CTunnelEntrance::AbortPassage()
{
    SetCarried(nullptr);
    RemarkPassage();
    const int32_t state = m_tunnelState;
    // Only the end where the unit entered still holds a reservation, and only until the handover.
    // In these states the waiting partner is set free together with it.
    if ((state == kOpening || state == kTaking || state == kPassing || state == kClosing) && m_reservedPartner &&
        m_partner != nullptr) {
        m_partner->m_tunnelState = kIdle;
        m_partner->m_reservedPartner = 0;
        m_reservedPartner = 0;
    }
    // A door that is closing already keeps its current frame. With nothing carried any more, Tick
    // ends the closing in kIdle.
    if (DoorFrames() > 1 && m_tunnelState != kClosing) {
        m_tunnelState = kClosing;
        SetCounterByte(kDoorCounter, uint8_t(DoorFrames() - 1));
    } else if (DoorFrames() <= 1) {
        m_tunnelState = kIdle;
    }
}

void CTunnelEntrance::RemarkPassage()
{
    const uint32_t kind = GetMapMarkKind() & 0xFF;
    if (kind == 0xFF || GetMesh() == nullptr)
        return;
    SMapPosition entry, exit;
    SMapOffset offset;
    const int heading = GetDirection().heading;
    // Both points must exist in the mesh. Otherwise the getters would fall back to the object's
    // own position and a wrong tile would be marked.
    if (!GetMesh()->GetSlotPositionAt(kEntryPoint, heading, &offset) || offset.x == kAbsentPoint ||
        !GetMesh()->GetSlotPositionAt(kExitPoint, heading, &offset) || offset.x == kAbsentPoint)
        return;
    GetEntryPoint(&entry, nullptr);
    GetExitPoint(&exit, nullptr);
    const int dx = std::clamp(int(exit.TileX()) - int(entry.TileX()), -1, 1);
    // The walk follows one axis, x before y, and marks at most four tiles: entry (10, 5) and exit
    // (12, 5) mark x 10, 11 and 12. When both points share a tile, it is marked once.
    const int dy = dx != 0 ? 0 : std::clamp(int(exit.TileY()) - int(entry.TileY()), -1, 1);
    for (int i = 0, x = entry.TileX(), y = entry.TileY(); i < 4; ++i, x += dx, y += dy) {
        MarkOnWorldMap(int(kind), x, y, m_position.Layer(), 1);
        if ((dx == 0 && dy == 0) || (x == exit.TileX() && y == exit.TileY()))
            break;
    }
}

// --- the tick -------------------------------------------------------------------------------------

void CTunnelEntrance::TickLift()
{
    // The lift counter lives on the surface end. It runs down while the surface door opens and up
    // while the tunnel door opens, one frame a tick, and stops at the first or last frame.
    if (m_position.Layer() == 0) {
        if (Frames(GetMesh(), kLiftAnimation) > 1 && GetCounterByte(kLiftCounter) > 0)
            SetCounterByte(kLiftCounter, uint8_t(GetCounterByte(kLiftCounter) - 1));
    } else if (m_partner != nullptr) {
        const int frames = Frames(m_partner->GetMesh(), kLiftAnimation);
        if (frames > 1 && m_partner->GetCounterByte(kLiftCounter) < frames - 1)
            m_partner->SetCounterByte(kLiftCounter, uint8_t(m_partner->GetCounterByte(kLiftCounter) + 1));
    }
}

void CTunnelEntrance::MakePassageEffect(int record, CGameObject* unit)
{
    const int32_t effect = GetTemplateValue(kPassageEffectValue);
    if (effect == -1)
        return;
    // Swaps the record in the lower half: 0x00070003 with record 1 becomes 0x00070001. If that
    // record is missing, the template's own reference is used.
    int32_t ref = int32_t((uint32_t(effect) & 0xFFFF0000u) | uint32_t(record));
    if (ObjectServices::GetRecord(ref) == nullptr)
        ref = effect;
    CGameObject* made = ObjectServices::World().CreateObjectFromTemplate(ref, nullptr, 1);
    if (made == nullptr)
        return;
    if (IsKind(made->GetClassId(), ClassId::MapObject)) {
        SMapPosition entry;
        int heading = 0;
        GetEntryPoint(&entry, &heading);
        auto* shown = static_cast<CMapObject*>(made);
        // The masks are joined, so the effect carries the seen bits of the unit as well as those
        // of this end.
        shown->SetSeenMask(uint16_t((unit != nullptr ? unit->GetSeenMask() : 0) | GetSeenMask()));
        shown->SetPosition(entry, SDirection{uint8_t(heading), 0, 0}, 1);
    }
    made->Release(); // the world holds it
}

void CTunnelEntrance::AfterLoad()
{
    CPassive::AfterLoad();
    // The unit's saved form does not hold its dock: the end that carries it gives it back. One on
    // its way out is led on toward the exit; one on its way in, or inside, keeps the end as its
    // dock, so that the far end puts it down with its target kept.
    if (m_carried == nullptr)
        return;
    if (m_tunnelState == kLeaving) {
        SMapPosition exit;
        int heading = 0;
        GetExitPoint(&exit, &heading);
        AsMapObject(m_carried)->LeaveToward(this, exit);
    } else {
        AsMapObject(m_carried)->ResumeDock(this);
    }
}

int CTunnelEntrance::Tick(uint32_t /*tickFlags*/)
{
    // At least 1, because the length is the divisor on the next line and a mesh may have no idle
    // loop.
    const int idle = std::max(Frames(GetMesh(), kIdleAnimation), 1);
    SetCounterByte(kIdleCounter, uint8_t((GetCounterByte(kIdleCounter) + 1) % idle));
    const int doors = DoorFrames();
    switch (m_tunnelState) {
    case kOpening:
        TickLift();
        // Tested before the counter moves, so the mark is set on the first frame of an opening and
        // not on the later ones.
        if (GetCounterByte(kDoorCounter) == 0)
            MarkStateFlags(kDoorOpensMark);
        // At the last frame an end that is letting a unit out goes on to kSending. An end that is
        // letting one in carries nothing yet, so it stays open until CanDock takes the unit.
        if (GetCounterByte(kDoorCounter) < doors - 1)
            SetCounterByte(kDoorCounter, uint8_t(GetCounterByte(kDoorCounter) + 1));
        else if (m_carried != nullptr)
            m_tunnelState = kSending;
        break;
    case kPassing: {
        // The far end can vanish while the door closes. The unit is still carried, so sending it
        // toward this end's own exit brings it back out.
        if (!IsAlive(m_partner)) {
            m_reservedPartner = 0;
            LinkPartner(nullptr);
            m_tunnelState = kSending; // the unit comes out here
            break;
        }
        if (m_carried == nullptr) {
            m_tunnelState = kIdle;
            break;
        }
        CGameObject* unit = m_carried;
        // Keeps the unit alive through OnStage and the change of holder.
        unit->AddRef();
        if (doors <= 1)
            MakePassageEffect(0, unit);
        unit->OnStage(1);
        m_partner->SetCarried(unit);
        m_partner->m_exitOrderPending = m_exitOrderPending;
        // From here the partner runs the passage by itself. This end is idle again, but CanDock
        // refuses new units until the partner is idle too.
        m_partner->m_tunnelState = kArriving;
        SetCarried(nullptr);
        m_exitOrderPending = 0;
        m_reservedPartner = 0;
        m_tunnelState = kIdle;
        RemarkPassage();
        unit->Release();
        break;
    }
    case kArriving: {
        if (m_carried == nullptr) {
            m_tunnelState = kIdle;
            break;
        }
        SMapPosition entry;
        int heading = 0;
        GetEntryPoint(&entry, &heading);
        // The unit reappears at the entry point of this end, behind the door, and later walks to
        // the exit point.
        AsMapObject(m_carried)->PutOnMap(entry, SDirection{uint8_t(heading), 0, 0}, 0, 0);
        AsMapObject(m_carried)->SetSeenMask(uint16_t(m_carried->GetSeenMask() | GetSeenMask()));
        if (doors > 1) {
            // The door opens from its first frame. The carried unit makes the kOpening case end in
            // kSending.
            SetCounterByte(kDoorCounter, 0);
            m_tunnelState = kOpening;
        } else {
            MakePassageEffect(1, m_carried);
            m_tunnelState = kSending;
        }
        break;
    }
    case kSending: {
        if (m_carried == nullptr) {
            m_tunnelState = kIdle;
            break;
        }
        // Set before LeaveToward, because DockStep guides a unit out only in kLeaving.
        m_tunnelState = kLeaving;
        SMapPosition exit;
        int heading = 0;
        GetExitPoint(&exit, &heading);
        AsMapObject(m_carried)->LeaveToward(this, exit);
        break;
    }
    case kClosing:
        // Closing starts at the last frame, so the mark is set there. With 8 frames the counter
        // goes from 7 to 0 in seven ticks, and the eighth changes the state.
        if (GetCounterByte(kDoorCounter) == doors - 1)
            MarkStateFlags(kDoorClosesMark);
        if (GetCounterByte(kDoorCounter) > 0)
            SetCounterByte(kDoorCounter, uint8_t(GetCounterByte(kDoorCounter) - 1));
        else
            m_tunnelState = m_carried != nullptr ? kPassing : kIdle;
        break;
    // Idle, taking, leaving and reserved do not advance here: DockStep or the partner moves them
    // on.
    default:
        break;
    }
    return 1;
}
