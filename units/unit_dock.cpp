// Docking: a building or a tunnel entrance that takes a unit in or sends it out guides it tile by
// tile. While the unit has a dock, each step of its route is the dock's DockStep answer instead
// of its own route: a direction to step in, a wait, "you are out" (the dock has given the unit its
// next order and lets it go) or a stop.

#include "units/unit.h"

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
    PlaceAtExit(position, orientation.heading, registerId, 1);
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
    m_motion.targetTileX = uint8_t(point.TileX());
    m_motion.targetTileY = uint8_t(point.TileY());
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

int32_t CUnit::FollowDock(int tileX, int tileY, int layer)
{
    if (m_dock == nullptr)
        return RouteResult::NotDocked;
    CGameObject* dock = m_dock;
    dock->AddRef();
    const int32_t answer = static_cast<CMapObject*>(dock)->DockStep(this, 0, 0);
    dock->Release();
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
    // Out or stopped: the dock has let the unit go; an order it was given takes over.
    if (answer != kDockOut && m_dock != nullptr)
        OnLeftDock(m_dock, 0);
    return RouteResult::NoStep;
}
