// Docking: a building or a tunnel entrance that takes a unit in or sends it out guides it tile by
// tile. While the unit has a dock, each step of its route is the dock's DockStep answer instead
// of its own route: a direction to step in, a wait, "you are out" (the dock has given the unit its
// next order and lets it go) or a stop.
//
// A route that leads through a tunnel ends on the entrance's passage tile: there the unit asks the
// entrance to take it (EnterPassage), is led in, waits on the entry tile to be taken off the map,
// and comes out of the other end, which puts it down and leads it out. It keeps its target all the
// way, so that once out it goes on to where it was sent; a unit sent into the entrance itself ends
// at the exit (or is sent on by the entrance).

#include "units/unit.h"

#include "objects_special/tunnel_entrance.h"
#include "units/movement/directions.h"
#include "units/unit_services.h"
#include "world/tiles/tile_planes.h"

namespace {

// DockStep's codes beside the directions 0-7 and -1 (stop).
constexpr int32_t kDockKeepWaiting = int32_t(0x80000001);
constexpr int32_t kDockOut = int32_t(0x80000002);
constexpr int32_t kDockWaitForBuilding = int32_t(0x80000003);
// The way a delivered unit joins its owner's unit list (counted as added, told to the mission).
constexpr int kUnitAddedByDelivery = 2;
// Ticks a unit waits before it asks its dock again.
constexpr int32_t kDockWaitTicks = 4;

template <class T>
void Hold(T*& slot, T* object)
{
    if (object != nullptr)
        object->AddRef();
    T* old = slot;
    slot = object;
    if (old != nullptr)
        old->Release();
}

} // namespace

void CUnit::PutOnMap(const SMapPosition& position, const SDirection& orientation, int report, int registerId)
{
    // A unit that a tunnel took in comes out of its other end, which leads it from here; it keeps
    // its target, which lies beyond the tunnel. Whatever else took it in is done with it. After a
    // load the dock is the end that carries the unit, the one putting it down.
    auto* from = dynamic_cast<CTunnelEntrance*>(m_dock);
    CTunnelEntrance* to = from == nullptr ? nullptr : from->GetCarried() == this ? from : from->GetPartner();
    Hold(m_dock, static_cast<CGameObject*>(to));
    PlaceAtExit(position, orientation.heading, registerId, to == nullptr ? 1 : 0);
    // A unit a delivery sets down (a finished unit flown in to its owner's airport) joins its
    // owner's unit list here, as one that was delivered: before that it was in no list, and its
    // owner (its computer player, its mission script) would never learn of it.
    CWorldPlayer* owner = GetOwner();
    if (report != 0 && owner != nullptr && !HasFlags(UnitFlag::InUnitList)) {
        UnitPlayerServices::Get().AddUnit(owner, this, kUnitAddedByDelivery);
        SetFlagBits(UnitFlag::InUnitList);
    }
}

void CUnit::LeaveToward(CGameObject* dock, const SMapPosition& point)
{
    Hold(m_dock, dock);
    // Out of a tunnel the unit goes on to its target; one sent into the entrance itself (its
    // target the entrance's tile on the other level) ends at the exit.
    SUnitMotion& m = m_motion;
    const bool tunnel = dynamic_cast<CTunnelEntrance*>(dock) != nullptr;
    bool toEntrance = false;
    if (tunnel) {
        const SMapPosition& end = dock->GetPosition();
        toEntrance = m.targetTileX == end.TileX() && m.targetTileY == end.TileY() &&
                     ((m.targetMode & TargetMode::TargetLayer) != 0) != (end.Layer() != 0);
    }
    if (!tunnel || toEntrance) {
        m.targetTileX = uint8_t(point.TileX());
        m.targetTileY = uint8_t(point.TileY());
        if (tunnel)
            m.targetMode = uint16_t((m.targetMode & ~TargetMode::TargetLayer) |
                                    (point.Layer() != 0 ? TargetMode::TargetLayer : 0));
    }
    SetFlagBits(UnitFlag::Guided);
    SetMoveState(UnitState::Moving);
}

void CUnit::OnLeftDock(CGameObject* dock, int /*job*/)
{
    if (dock != nullptr && dock != m_dock)
        return;
    Hold(m_dock, static_cast<CGameObject*>(nullptr));
    ClearFlagBits(UnitFlag::Guided);
}

void CUnit::ResumeDock(CGameObject* dock) { Hold(m_dock, dock); }

int32_t CUnit::FollowDock(int tileX, int tileY, int layer)
{
    if (m_dock == nullptr)
        return RouteResult::NotDocked;
    CGameObject* dock = m_dock;
    dock->AddRef();
    const int32_t answer = static_cast<CMapObject*>(dock)->DockStep(this, 0, 0);
    const int32_t result = ObeyDock(dock, answer, tileX, tileY, layer);
    dock->Release();
    return result;
}

int32_t CUnit::EnterPassage(int entryX, int entryY, int tileX, int tileY, int layer)
{
    if (!IsPlaneTile(entryX, entryY))
        return RouteResult::NotDocked;
    CTunnelEntrance* entrance = FindTunnelEntrance(entryX, entryY, layer, nullptr);
    if (entrance == nullptr)
        return RouteResult::NotDocked;
    entrance->AddRef();
    const int32_t answer = entrance->DockStep(this, tileX, tileY);
    int32_t result = RouteResult::Blocked;
    if ((answer >= 0 && answer < 8) || answer == kDockWaitForBuilding || entrance->GetCarried() == this) {
        // Taken (or the door opens for it): the entrance leads it from here.
        Hold(m_dock, static_cast<CGameObject*>(entrance));
        SetFlagBits(UnitFlag::Guided);
        result = ObeyDock(entrance, answer, tileX, tileY, layer);
    }
    // Refused (another unit passes, or one comes the other way): the unit waits its turn.
    entrance->Release();
    return result;
}

int32_t CUnit::ObeyDock(CGameObject* dock, int32_t answer, int tileX, int tileY, int layer)
{
    if (answer >= 0 && answer < 8) {
        const STileDirection& step = TileDirection(int(answer));
        const int nx = tileX + step.dx;
        const int ny = tileY + step.dy;
        if (!IsPlaneTile(nx, ny))
            return -kDockWaitTicks;
        const int field = int(TileWord::Occupant(Planes().tileWord[TileIndex(nx, ny)], layer));
        if (field == TileMark::Free)
            SetTileLayer(TileMark::Entering, nx, ny, layer, 1);
        else if (field != TileMark::Guide)
            return -kDockWaitTicks; // another unit stands in the way
        m_motion.routeSteps = uint64_t(answer) | (uint64_t(1) << RouteSteps::CountShift);
        SetFlagBits(UnitFlag::StepCommitted);
        return answer;
    }
    if (answer == kDockWaitForBuilding)
        return -kDockWaitTicks;
    // Keep waiting: the unit settles on its tile first (a step that ends stops its motion).
    if (answer == kDockKeepWaiting)
        return RouteResult::NoStep;
    auto* entrance = dynamic_cast<CTunnelEntrance*>(dock);
    // Taken in at a tunnel's entry: the unit waits there, still led, until the entrance takes it
    // off the map.
    if (answer != kDockOut && entrance != nullptr && entrance->GetCarried() == this)
        return -kDockWaitTicks;
    // Out or stopped: the dock has let the unit go; an order it was given takes over.
    if (answer != kDockOut && m_dock != nullptr)
        OnLeftDock(m_dock, 0);
    return RouteResult::NoStep;
}
