// The unit's orders and its state handler: how the pending order that the unit's script sets
// becomes a move target and a state, what each state does every tick, the stop rule, the change
// of owner and the unit leaving the map.

#include <cstdio>
#include <exception>

#include "players/object_call_guard.h"
#include "objects/active/active_services.h"
#include "units/movement/directions.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "world/tiles/map_object_tiles.h"
#include "world/tiles/tile_planes.h"

namespace {

// State flag of the object's state byte while the unit moves.
constexpr uint8_t kMovingStateFlag = 0x10;
// Ticks a landed unit waits before it looks for service again.
constexpr uint8_t kLandedWait = 20;
// Flags that a unit leaving the map drops: waiting for way, making way, a hand-over pending.
constexpr uint32_t kRequestFlags = UnitFlag::WaitingForWay | UnitFlag::MakingWay | UnitFlag::LiftPending;

int LayerField(int x, int y, int layer)
{
    if (!IsPlaneTile(x, y) || layer < 0 || layer >= kWorldLayers)
        return 0;
    return int(TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], layer));
}

// The stop tile becomes the unit's target; where that is does not matter here.
void TargetStopTileOnly(CUnit& unit)
{
    int x = 0;
    int y = 0;
    int layer = 0;
    int heading = 0;
    unit.TargetStopTile(&x, &y, &layer, &heading);
}

// Moves a signed byte one unit towards 0.
int8_t TowardsZero(int8_t value) { return int8_t(value > 0 ? value - 1 : value < 0 ? value + 1 : 0); }

} // namespace

// --- orders ----------------------------------------------------------------------------------------

int CUnit::ApplyOrder()
{
    const uint16_t order = GetOrder().command;
    const int32_t state = GetState();
    if (order >= UnitOrder::FirstMove && order <= UnitOrder::LastMove) {
        switch (state) {
        case CommandableState::Idle:
        case UnitState::Moving:
        case UnitState::Turning:
        case UnitState::Landing:
        case UnitState::Finishing:
        case UnitState::Landed:
        case UnitState::LeavingService:
            StartMoveOrder();
            return 1;
        case UnitState::Deployed:
            SetDeployed(0);
            StartMoveOrder();
            return 1;
        case CommandableState::Waiting:
            return 0; // applied when the wait is over
        default:
            return CCommandable::ApplyOrder();
        }
    }
    if (state >= UnitState::Deployed && state <= UnitState::Landed) {
        // The order stays pending and is applied once the unit is idle.
        ApplyStopRule();
        return 0;
    }
    if (state == UnitState::LeavingService)
        return 0;
    return CCommandable::ApplyOrder();
}

void CUnit::StartMoveOrder()
{
    SUnitOrder order;
    TakeOrder(&order);
    if (order.target != nullptr)
        order.target->Release();
    const bool air = IsAirUnit() != 0;
    const int x = order.value1;
    const int y = order.value2;
    const int layer = order.value3;
    const int all = MoveOptions::All;
    const int plain = MoveOptions::Plain;
    // A move: the target, then idle (so that the unit may be asked to make way) in state 3.
    auto move = [&](int targetLayer, int mode, int options, int giveUp) {
        SetMoveTarget(x, y, targetLayer, mode, options, giveUp);
        SetIdle(1);
        SetStateWord(UnitState::Moving);
    };
    switch (order.command) {
    case 2:
    case 6:
    case 8:
        // Orders 6 and 8 fly at level bands 2 and 3; on the ground they are plain moves.
        move(air ? (order.command == 2 ? layer : order.command == 6 ? 2 : 3) : layer, all, all, -1);
        break;
    case 3:
    case 7:
    case 9:
        move(air ? (order.command == 3 ? layer : order.command == 7 ? 2 : 3) : layer, all, plain, -1);
        break;
    case 4:
        move(air ? 1 : layer, order.value4, all, -1);
        break;
    case 5:
        move(air ? 1 : layer, order.value4, plain, -1);
        break;
    case 10:
        move(air ? 2 : layer, all, all, order.value4);
        break;
    case UnitOrder::TurnTo:
        SetMoveTarget(-1, -1, air ? 0 : GetLayer(), order.value4, all, -1);
        SetStateWord(UnitState::Turning);
        break;
    case UnitOrder::Stop:
        TargetStopTileOnly(*this);
        SetIdle(1);
        SetStateWord(UnitState::Moving);
        break;
    case UnitOrder::TakeOff:
        if (air) {
            SetIdle(1);
            SetMoveTarget(-1, -1, 1, all, all, -1);
            SetStateWord(UnitState::Moving);
        }
        break;
    default:
        // Landing on a building's landing point needs a serviceable building under the unit;
        // there are none, so the order is dropped like one that finds none.
        break;
    }
}

void CUnit::ApplyStopRule()
{
    switch (GetState()) {
    case UnitState::Deployed:
        SetDeployed(0);
        SetStateWord(CommandableState::Idle);
        break;
    case UnitState::Moving:
    case UnitState::Turning:
        // The unit finishes its step; the planner then finds it on its target.
        TargetStopTileOnly(*this);
        SetStateWord(UnitState::Moving);
        break;
    case UnitState::Landing:
    case UnitState::Finishing:
        SetStateWord(UnitState::Finishing);
        break;
    case UnitState::Landed:
        SetStateWord(UnitState::LeavingService);
        break;
    default:
        break;
    }
}

void CUnit::StopRoute()
{
    CCommandable::StopRoute();
    ApplyStopRule();
}

// --- the state handler -----------------------------------------------------------------------------

int CUnit::UpdateState()
{
    // A failing handler must not end the tick of the world: the guard reports the unit and
    // kills it, which takes it off the map through the ordinary removal (OnStage).
    int result = 0;
    AddRef();
    RunGuardedObjectCall(this, [&] { result = RunStateHandler(); });
    Release();
    return result;
}

void CUnit::UpdateVisuals()
{
    SUnitMotion& m = m_motion;
    const int poseKind = MovementWord::PoseKind(GetMovementWord());
    if (poseKind == 3) {
        if (IsMoving() || m.routeLevels != 0)
            m_direction.heading = uint8_t(m_direction.heading + 2);
    } else if (poseKind == 2) {
        m.animPhase = uint8_t(m.animPhase + m.animSpeed / 6);
        const int step = m.animSpeed > 108 ? 3 : m.animSpeed > 96 ? 2 : m.animSpeed > 84 ? 1 : 0;
        SetPoseByte(uint8_t(8 * step));
    } else if (poseKind == 4) {
        SetPoseByte(uint8_t(PoseByte() ^ 0x10));
    }
    const int32_t state = GetState();
    if (state == UnitState::Moving || state == UnitState::Turning)
        return;
    if (IsAirUnit()) {
        m.bank = TowardsZero(m.bank);
        if (poseKind != 3 && m.routeLevels > 15)
            m_direction.roll = uint8_t(m.bank);
    }
    if (GetTemplateValue(UnitValue::PoseMode) == 2) {
        m.bank = TowardsZero(m.bank);
        m_direction.roll = uint8_t(m.bank);
    }
    if (poseKind == 2 && m.animSpeed > m.stepEndPose)
        --m.animSpeed;
}

int CUnit::InterpolateStep()
{
    switch (GetMovementClass()) {
    case 3:
    case 4:
        return InterpolateAirStep();
    case 5:
        return InterpolateClass5Step();
    default:
        return InterpolateGroundStep();
    }
}

int CUnit::PlanStep()
{
    const int movementClass = GetMovementClass();
    if (movementClass == 3 || movementClass == 4)
        return PlanAirStep();
    if (MovementWord::IsAirClass(movementClass))
        return 0;
    return PlanGroundStep();
}

int CUnit::ContinueMove()
{
    if (InterpolateStep() || PlanStep())
        return 1;
    return IsMoving();
}

int CUnit::RunStateHandler()
{
    UpdateVisuals();
    if (CCommandable::UpdateState())
        return 1;
    SUnitMotion& m = m_motion;
    switch (GetState()) {
    case UnitState::Deployed:
        return 1;
    case UnitState::Moving:
    case UnitState::Turning:
        if (InterpolateStep())
            return 1;
        PlanStep();
        if (HasFlags(UnitFlag::Guided))
            return 1;
        // A unit still on its way hands a pending order over; one at rest becomes idle and
        // takes the pending order then.
        SetMoveState(IsMoving() ? GetState() : CommandableState::Idle);
        return 1;
    case UnitState::Landing:
    case UnitState::Finishing:
        if (ContinueMove())
            return 1;
        if (IsAirUnit())
            ClearFlagBits(UnitFlag::SettleAtTarget);
        if (GetState() == UnitState::Landing) {
            m.stateTimer = kLandedWait;
            SetMoveState(UnitState::Landed);
        } else {
            SetIdle(1);
            SetMoveState(CommandableState::Idle);
        }
        return 1;
    case UnitState::Landed:
        if (m.stateTimer > 0) {
            --m.stateTimer;
            return 1;
        }
        // No building services landed units yet: the unit is done.
        SetIdle(1);
        SetMoveState(CommandableState::Idle);
        return 1;
    case UnitState::LeavingService:
        SetIdle(1);
        SetMoveState(CommandableState::Idle);
        return 1;
    default:
        return 0;
    }
}

// --- owner and stage -------------------------------------------------------------------------------

void CUnit::ChangeOwner(CWorldPlayer* owner)
{
    CWorldPlayer* old = GetOwner();
    CActiveWorld& services = ActiveServices::Get();
    if (owner == nullptr || old == nullptr || (services.GetSightMask(old, 0) & services.GetPlayerBit(owner)) == 0)
        ApplyStopRule();
    CUnitPlayerServices& players = UnitPlayerServices::Get();
    if (HasFlags(UnitFlag::InUnitList)) {
        players.RemoveUnit(old, this, 2);
        ClearFlagBits(UnitFlag::InUnitList);
    }
    CCommandable::ChangeOwner(owner);
    if (owner != nullptr) {
        players.AddUnit(owner, this, 3);
        SetFlagBits(UnitFlag::InUnitList);
    }
}

void CUnit::ReleasePlannedLevels(int tileX, int tileY, int radius)
{
    SUnitMotion& m = m_motion;
    int x = tileX;
    int y = tileY;
    for (int i = 1; i < 8; ++i) {
        const int byte = int((m.routeLevels >> (8 * i)) & 0xFF);
        if (byte == 0)
            break;
        const STileDirection& step = TileDirection(RouteSteps::Direction(m.routeSteps, i - 1));
        x += step.dx;
        y += step.dy;
        MarkLevelSpan(false, x, y, (byte & 15) - 1, (byte >> 4) - 1, radius);
    }
    m.routeLevels &= 0xFF;
}

void CUnit::ReleaseTileMarks()
{
    SUnitMotion& m = m_motion;
    const int x = m_position.TileX();
    const int y = m_position.TileY();
    const int layer = m_position.Layer();
    const bool guided = HasFlags(UnitFlag::Guided);
    const bool falling = HasFlags(UnitFlag::Falling);
    if (!(guided && LayerField(x, y, layer) == TileMark::Guide) && !falling) {
        UpdateMapMark(0);
        if (IsAirUnit() && m.routeLevels != 0) {
            const int entry = int(m.routeLevels & 15) - 1;
            const int radius = GetLevelRadius();
            if (m.routeLevels > 15) {
                ReleasePlannedLevels(x, y, radius);
                MarkLevelSpan(false, x, y, entry, int((m.routeLevels >> 4) & 15) - 1, radius);
            } else {
                MarkLevelSpan(false, x, y, GetHeightClass(x, y), entry, radius);
            }
            // A unit that planned its flight before it left its tile layer holds the layer too.
            if (HasFlags(UnitFlag::StandsOnLayer))
                SetTileLayer(TileMark::Free, x, y, layer, 1);
        } else if (IsAirUnit() || !IsTileClaimedByOther(x, y, layer)) {
            // The unit that follows a ground unit into its tile keeps the tile's mark.
            SetTileLayer(TileMark::Free, x, y, layer, 1);
        }
    }
    if (HasFlags(UnitFlag::StepCommitted) && !falling && !IsAirUnit()) {
        // The committed tile stays marked while the unit this one followed is still on it.
        const STileDirection& step = TileDirection(RouteSteps::Direction(m.routeSteps, 0));
        const int nx = x + step.dx;
        const int ny = y + step.dy;
        if (!(guided && LayerField(nx, ny, layer) == TileMark::Guide) && !IsTileClaimedByOther(nx, ny, layer))
            SetTileLayer(TileMark::Free, nx, ny, layer, 1);
    }
    ClearFlagBits(UnitFlag::StepCommitted);
}

void CUnit::OnStage(int stage)
{
    AddRef();
    try {
        if (HasFlags(UnitFlag::OnMap))
            ReleaseTileMarks();
        if (IsMoving()) {
            ClearFlagBits(UnitFlag::Moving);
            ClearStateFlags(kMovingStateFlag);
            OnStopMoving();
        }
        RemoveEffects();
        WithdrawMakeWayRequests();
    } catch (const std::exception& e) {
        // The unit still leaves: only the clean-up of its marks is cut short.
        std::fprintf(stderr, "A unit failed while leaving the map: %s\n", e.what());
    }
    ClearFlagBits(kRequestFlags);
    if ((stage == 0 || stage == 2) && HasFlags(UnitFlag::InUnitList)) {
        UnitPlayerServices::Get().RemoveUnit(GetOwner(), this, stage == 0 ? 1 : 4);
        ClearFlagBits(UnitFlag::InUnitList);
    }
    CCommandable::OnStage(stage);
    Release();
}
