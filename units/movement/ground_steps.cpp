// The steps of ground units. A ground unit moves between the centre of a tile and the eight points
// of its border (edge middles and corners): out of the centre, across a tile from border to
// border (straight or along a curve of the curve point table), into the centre, or it turns on
// the spot by an eighth, pauses, or ends its move. Each step lasts a number of ticks from the
// terrain's step time and the factor tables; InterpolateGroundStep moves the unit along it tick
// by tick, PlanGroundStep chooses the next one, asking route following once per tile border and
// at the centre.
#include "units/unit.h"

#include <algorithm>

#include "units/movement/curve_points.h"
#include "units/movement/step_tables.h"
#include "units/movement/directions.h"
#include "units/movement/move_limiters.h"
#include "units/platoon/platoon.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"

namespace {

using StepTables::AnchorAt;
using StepTables::kAnchors;
using StepTables::kBackwards;
using StepTables::kBorderCurve;
using StepTables::kCentre;
using StepTables::kCentreCurve;
using StepTables::kCurveFactor;
using StepTables::kStraight;
using StepTables::kStraightAcross;

enum class EStep { Turn, Out, In, Start, Stop, Cross, Pause, End };
enum class EPhase { Cross, Out, Stop, Turning, Rest };

// Step-kind factor by pose kind (0..2; higher kinds use kind 2's) for turn, out, in, start,
// stop, curve, pause.
constexpr int kKindFactor[3][7] = {{3, 8, 8, 0, 0, 8, 0}, {3, 4, 4, 4, 4, 8, 0}, {3, 3, 3, 3, 8, 8, 8}};

int KindFactor(int poseKind, EStep kind)
{
    const int row = std::min(poseKind, 2);
    switch (kind) {
    case EStep::Turn:
        return kKindFactor[row][0];
    case EStep::Out:
        return kKindFactor[row][1];
    case EStep::In:
        return kKindFactor[row][2];
    case EStep::Start:
        return kKindFactor[row][3];
    case EStep::Stop:
        return kKindFactor[row][4];
    case EStep::Cross:
        return kKindFactor[row][5];
    default:
        return kKindFactor[row][6];
    }
}

// Start and end pose of a step; only pose kind 1 poses (the walking frames), start and stop poses
// are the same for every kind.
struct SPosePair {
    uint8_t from, to;
};
SPosePair PoseOf(int poseKind, EStep kind, int turn)
{
    if (kind == EStep::Start)
        return {0, 6};
    if (kind == EStep::Stop)
        return {102, 108};
    if (poseKind != 1)
        return {0, 0};
    switch (kind) {
    case EStep::Turn:
        return turn > 0 ? SPosePair{108, 120} : SPosePair{120, 132};
    case EStep::Cross:
        return {6, 30};
    case EStep::Out:
        return {30, 78};
    case EStep::In:
        return {78, 102};
    default:
        return {0, 0};
    }
}

// The mesh points at which a moving unit carries its effects (pairs), and the point that names
// the unit's own position.
constexpr int kShallowPoints[2] = {38, 39};
constexpr int kMotionPoints[2] = {40, 41};
constexpr int kWaterPoints[2] = {42, 43};
constexpr int kOwnPosition = 50;
constexpr int kMotionPair = 0;
constexpr int kTerrainPair = 1;

bool IsWaterKind(int kind) { return kind >= 8 && kind <= 10; }
// Sand and loose ground: tracks stay on them and the unit throws them up.
bool IsSoftKind(int kind) { return kind == 1 || kind == 3; }

int TerrainKindAt(int x, int y, int layer)
{
    return IsPlaneTile(x, y) ? TerrainKindOfLayer(Planes().tileWord[TileIndex(x, y)], layer) : -1;
}

int DirectionNearHeading(int heading)
{
    constexpr int kByEighth[8] = {0, 5, 1, 6, 2, 7, 3, 4};
    return kByEighth[((heading + 16) >> 5) & 7];
}

// The direction of the first step from (x, y) straight towards (toX, toY); -1 when they are the
// same tile.
int DirectionTowards(int x, int y, int toX, int toY)
{
    return DirectionOfStep((toX > x) - (toX < x), (toY > y) - (toY < y));
}

int Field(int x, int y, int layer)
{
    return IsPlaneTile(x, y) ? int(TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], layer)) : TileMark::Free;
}

// A turn of at most an eighth towards `heading`: the next heading.
int TurnTowards(int heading, int target)
{
    const int needed = int8_t(uint8_t(target - heading));
    return (heading + std::clamp(needed, -32, 32)) & 0xFF;
}

// The turn towards a route's first step d: a half turn goes round on the side of the route's
// second step, so that the unit passes the headings of the steps after it (a way round a tile
// held meanwhile is nearer its heading then); any other turn goes the short way.
int TurnTowardsRoute(int heading, int d, uint64_t steps)
{
    const int target = TileDirection(d).heading;
    if (uint8_t(target - heading) == 128 && RouteSteps::Count(steps) >= 2 && RouteSteps::Direction(steps, 0) == d &&
        int8_t(uint8_t(TileDirection(RouteSteps::Direction(steps, 1)).heading - heading)) > 0)
        return (heading + 32) & 0xFF;
    return TurnTowards(heading, target);
}

// The point where a step in direction d from the tile of (x, y) ends: the entry point of the
// neighbour tile.
void BorderEnd(int x, int y, int d, int* endX, int* endY)
{
    const STileDirection& s = TileDirection(d);
    const StepTables::SAnchor& entry = kAnchors[OppositeDirection(d)];
    *endX = (x & 0xFF00) + s.dx * 256 + entry.x;
    *endY = (y & 0xFF00) + s.dy * 256 + entry.y;
}

// What a planned step is, before the unit takes it.
struct SPlan {
    EStep kind = EStep::End;
    int direction = -1; // the step's direction (turn: the direction turned to)
    uint8_t curve = kStraight;
    int pauseTicks = 0;
};

// The duration of a step in 1/64 tick.
int StepDuration(const SPlan& plan, int stepTime, int poseKind)
{
    switch (plan.kind) {
    case EStep::Pause:
        return plan.pauseTicks * 64;
    case EStep::End:
        return 0;
    case EStep::Turn:
        return stepTime * KindFactor(poseKind, EStep::Turn) * 8;
    default:
        break;
    }
    int curveFactor = 8;
    if (plan.curve < kStraightAcross)
        curveFactor = kCurveFactor[plan.curve & 15];
    else if (plan.direction >= 4)
        curveFactor = 11;
    return stepTime * KindFactor(poseKind, plan.kind) * curveFactor;
}

// The path of a step out of or into the centre: straight along the curve table, except for
// walkers, which interpolate their straight steps.
void ChooseCentrePath(SPlan& plan, int poseKind, int heading)
{
    if (plan.kind == EStep::Out) {
        plan.curve = poseKind == 1 ? kStraight : kCentreCurve[plan.direction];
    } else if (plan.kind == EStep::In) {
        plan.direction = DirectionNearHeading(heading);
        plan.curve = poseKind == 1 ? kStraight : uint8_t(kCentreCurve[OppositeDirection(plan.direction)] | kBackwards);
    }
}

} // namespace

void CUnit::OnStartMoving() { ClearFlagBits(ObjectFlag::Regenerating); }

void CUnit::RefreshTerrainEffects(int kind, int behindKind)
{
    if (IsWaterKind(kind)) {
        if (!IsWaterKind(behindKind))
            SetTrailEffects(kTerrainPair, GetTemplateValue(UnitValue::WaterEffect), kWaterPoints[0], kWaterPoints[1], 0,
                            1);
    } else if (IsSoftKind(kind)) {
        if (!IsSoftKind(behindKind))
            SetTrailEffects(kTerrainPair, GetTemplateValue(UnitValue::ShallowEffect), kShallowPoints[0],
                            kShallowPoints[1], 0, 1);
    } else {
        SetTrailEffects(kTerrainPair, -1, kOwnPosition, kOwnPosition, 0, 0);
    }
}

void CUnit::MoveToCellOf(int oldCellX, int oldCellY)
{
    CObjectWorld& world = ObjectServices::World();
    AddRef(); // the old cell's list may hold the last other reference
    world.RemoveFromCell(this);
    if (const int slot = GetPresenceSlot(); slot >= 0) {
        world.CountPresence(oldCellY * kCellGridSize + oldCellX, slot, -1);
        world.CountPresence(PresenceCell(), slot, 1);
    }
    world.AddToCell(this);
    Release();
}

void CUnit::OnStopMoving()
{
    if (HasFlags(ObjectFlag::MayRegenerate))
        SetFlagBits(ObjectFlag::Regenerating);
}

void CUnit::WithdrawWayRequest()
{
    // The unit asked forgets who asked it.
    SUnitMotion& m = m_motion;
    const int code = m.makeWayRequest & 15;
    int x = m_position.TileX();
    int y = m_position.TileY();
    if (code < 8) {
        x += TileDirection(code).dx;
        y += TileDirection(code).dy;
    }
    if (code <= 8 && IsPlaneTile(x, y)) {
        CMapObject* found = nullptr;
        GetUnitOnTile(x, y, m_position.Layer(), &found);
        if (found != nullptr && found != this && (found->GetClassId() & ClassId::Unit) == ClassId::Unit) {
            SUnitMotion& other = static_cast<CUnit*>(found)->Motion();
            other.makeWayRequest = uint8_t(other.makeWayRequest | 0xF0);
        }
        if (found != nullptr)
            found->Release();
    }
    ClearFlagBits(UnitFlag::WaitingForWay);
}

int CUnit::InterpolateGroundStep()
{
    SUnitMotion& m = m_motion;
    if (m.stepTicksLeft == 0)
        return 0;
    // A pause (waiting for a route or for the way) moves, turns and leans nothing: until its last
    // tick the waiting unit only counts down, as cheap as a unit at rest.
    const bool stands = m.stepCurve >= kStraightAcross && m.stepDX == 0 && m.stepDY == 0 && m.stepDHeading == 0 &&
                        m.stepDPose == 0 && m.bank == 0 && m.stepEndX == int16_t(m_position.x) &&
                        m.stepEndY == int16_t(m_position.y) && m.stepEndHeading == m_direction.heading &&
                        m.stepEndPose == m_direction.roll && m.stepTicks <= 3840;
    if (stands && m.stepTicksLeft > 1) {
        --m.stepTicksLeft;
        return 1;
    }
    if (--m.stepTicksLeft == 0) {
        SMapPosition at = m_position;
        at.x = uint16_t(m.stepEndX);
        at.y = uint16_t(m.stepEndY);
        SDirection direction = m_direction;
        direction.heading = m.stepEndHeading;
        direction.roll = m.stepEndPose;
        at.z = uint16_t((at.z & ~0x1FFF) | GetStandHeight(at, direction.heading));
        SetPosition(at, direction, 0);
        return 0;
    }
    const int left = m.stepTicksLeft;
    const int ticks = std::max<int>(m.stepTicks, 1);
    SMapPosition at = m_position;
    SDirection direction = m_direction;
    const int oldHeading = direction.heading;
    if (m.stepCurve < kStraightAcross) {
        const int index = std::clamp(m.stepCurveStart - left * int(int8_t(m.stepCurveLength)) / ticks - 1, 0,
                                     CurvePoints::PointsPerRow - 1);
        const CurvePoints::SPoint p =
            CurvePoints::Turn(CurvePoints::Get(m.stepCurve & 15, index), (m.stepCurve >> 4) & 7);
        at.x = uint16_t((at.x & 0xFF00) + 128 + p.dx);
        at.y = uint16_t((at.y & 0xFF00) + 128 + p.dy);
        direction.heading = uint8_t(p.heading + (m.stepCurve & kBackwards));
    } else {
        at.x = uint16_t(uint16_t(m.stepEndX) - left * m.stepDX / ticks);
        at.y = uint16_t(uint16_t(m.stepEndY) - left * m.stepDY / ticks);
        direction.heading = uint8_t(m.stepEndHeading - left * m.stepDHeading / ticks);
    }
    direction.roll = uint8_t(m.stepEndPose - m.stepDPose * left / ticks);
    // The bank leans into the turn while the unit changes place, and straightens otherwise.
    const int goal =
        m.stepDX != 0 || m.stepDY != 0 ? int(int8_t(uint8_t(4 * int8_t(uint8_t(direction.heading - oldHeading))))) : 0;
    if (m.bank < goal)
        ++m.bank;
    else if (m.bank > goal)
        --m.bank;
    at.z = uint16_t((at.z & ~0x1FFF) | GetStandHeight(at, direction.heading));
    SetPosition(at, direction, 0);
    // Only the wait for a blocker lasts this long: it is cut after 200 ticks and the request goes.
    if (m.stepTicks > 3840 && m.stepTicks - m.stepTicksLeft >= 200) {
        m.stepTicksLeft = 1;
        if (HasFlags(UnitFlag::WaitingForWay))
            WithdrawWayRequest();
    }
    return 1;
}

int CUnit::PlanGroundStep()
{
    SUnitMotion& m = m_motion;
    const int poseKind = MovementWord::PoseKind(GetMovementWord());
    const int x = m_position.x;
    const int y = m_position.y;
    const int tileX = m_position.TileX();
    const int tileY = m_position.TileY();
    const int layer = m_position.Layer();
    const int anchor = AnchorAt(x, y);
    const int heading = m_direction.heading;
    const int facing = DirectionOfHeading(heading);

    EPhase phase = EPhase::Rest;
    if (anchor >= 0 && anchor < kCentre)
        phase = EPhase::Cross;
    else if (poseKind == 1 && m.stepEndPose == 6)
        phase = EPhase::Out;
    else if (poseKind == 1 && m.stepEndPose == 102)
        phase = EPhase::Stop;
    else if (m.stepDX == 0 && m.stepDY == 0 && m.stepDHeading != 0)
        phase = EPhase::Turning;

    const bool guidedOnGuide = HasFlags(UnitFlag::Guided) && Field(tileX, tileY, layer) == TileMark::Guide;
    const int terrainClass = TerrainClassOfKind(TerrainKindOfLayer(Planes().tileWord[TileIndex(tileX, tileY)], layer));
    const int stepTime = terrainClass == 255 ? 1 : GetStepTime(terrainClass, tileX, tileY, 0);
    SPlan plan;
    if (phase == EPhase::Cross) {
        // Just across the border: the tile behind is free again, this one is being crossed. A unit
        // that followed this one into the tile behind holds its mark now.
        const STileDirection& back = TileDirection(OppositeDirection(RouteSteps::Direction(m.routeSteps, 0)));
        const int behindX = tileX + back.dx;
        const int behindY = tileY + back.dy;
        if (Field(behindX, behindY, layer) == TileMark::Entering && !IsTileClaimedByOther(behindX, behindY, layer))
            SetTileLayer(TileMark::Free, behindX, behindY, layer, 1);
        if (!guidedOnGuide)
            SetTileLayer(TileMark::Entering, tileX, tileY, layer, 1);
        ClearFlagBits(UnitFlag::StepCommitted);
        if (IsPlaneTile(behindX, behindY)) {
            MarkOnWorldMap(UnitMapMark::Ground, behindX, behindY, layer, 0);
            UpdateMapMark(1);
        }
        if ((behindX >> 2) != (tileX >> 2) || (behindY >> 2) != (tileY >> 2))
            MoveToCellOf(behindX >> 2, behindY >> 2);
        const int kind = TerrainKindAt(tileX, tileY, layer);
        SpawnTrackMark(kind, tileX, tileY);
        RefreshTerrainEffects(kind, TerrainKindAt(behindX, behindY, layer));
        const int32_t g = FollowRoute(tileX, tileY, layer, 1);
        plan.kind = EStep::In;
        if (g >= 0 && g < 8 && kBorderCurve[anchor][g] != kStraight) {
            plan.kind = EStep::Cross;
            plan.direction = int(g);
            plan.curve = kBorderCurve[anchor][g];
        }
    } else if (phase == EPhase::Out) {
        plan.kind = EStep::Out;
        plan.direction = RouteSteps::Direction(m.routeSteps, 0);
    } else if (phase == EPhase::Stop) {
        plan.kind = EStep::Stop;
    } else {
        const int32_t r = FollowRoute(tileX, tileY, layer, 0);
        if (r >= 0 && r < 8) {
            plan.direction = int(r);
            plan.kind = facing == r ? (poseKind == 1 ? EStep::Start : EStep::Out) : EStep::Turn;
        } else if (r == RouteResult::NoStep) {
            plan.kind = EStep::End;
        } else if (r == RouteResult::Arrived) {
            const int finalHeading = ((m.targetMode >> TargetMode::FinalHeadingShift) & 7) * 32;
            if ((m.targetMode & TargetMode::AnyHeading) == 0 && heading != finalHeading) {
                plan.direction = DirectionOfHeading(finalHeading);
                m.routeSteps = uint64_t(plan.direction) | RouteSteps::StepAside;
                plan.kind = EStep::Turn;
            } else {
                if ((m.targetMode & TargetMode::StayIdle) == 0)
                    SetIdle(0);
                plan.kind = EStep::End;
                if (HasFlags(UnitFlag::WithPlatoon))
                    if (auto* platoon = dynamic_cast<CPlatoon*>(GetPlatoon()))
                        platoon->OnMemberArrived(this);
            }
        } else {
            // A wait: a unit free to turn faces the way it means to go while it waits. One refused
            // its first search (nothing queued) turns towards its target meanwhile: most routes
            // set out that way, and the turn is done when its search comes.
            constexpr uint32_t kWaiting =
                UnitFlag::WaitingForWay | UnitFlag::MakingWay | UnitFlag::LiftPending | UnitFlag::Guided;
            const uint64_t steps = HasFlags(UnitFlag::WithPlatoon) ? m.guideSteps : m.routeSteps;
            const bool queued = !HasFlags(UnitFlag::WithPlatoon) || RouteSteps::Count(m.guideSteps) > 0;
            const bool free = (GetFlags() & kWaiting) == 0;
            const int first = RouteSteps::Direction(steps, 0);
            const int towardsTarget = r == RouteResult::SearchesExhausted && RouteSteps::Count(m.routeSteps) == 0 &&
                                              !HasFlags(UnitFlag::WithPlatoon)
                                          ? DirectionTowards(tileX, tileY, m.targetTileX, m.targetTileY)
                                          : -1;
            if (free && (RouteSteps::Count(m.routeSteps) == 0 || m_waitsForFellow) && queued && first != facing &&
                towardsTarget < 0) {
                plan.kind = EStep::Turn;
                plan.direction = first;
            } else {
                plan.kind = EStep::Pause;
                // A refused search comes back on its turn of the route limiter.
                plan.pauseTicks = -r;
                if (r == RouteResult::SearchesExhausted && m_routeTurnKept) {
                    plan.pauseTicks = std::min<int>(m_routeFlowLook > 0 ? m_routeFlowLook : kFlowLookTicks,
                                                    m_routeTurn - RouteLimiter().Now());
                } else if (r == RouteResult::SearchesExhausted) {
                    CMoveLimiter& limiter = m_sharedRouteRefused ? SharedRouteLimiter() : RouteLimiter();
                    bool held = false;
                    plan.pauseTicks = limiter.TurnOfRefused(-r, &held);
                    m_routeTurn = held ? limiter.Now() + plan.pauseTicks : -1;
                    m_routeTurnShared = m_sharedRouteRefused;
                    // Without a turn, the units refused in one tick would all come back in one
                    // tick again: they come back over the last 16 ticks of the wait, by their tile.
                    if (!held)
                        plan.pauseTicks -= (tileX + 3 * tileY) & 15;
                    // One of many going to one place looks for a shared plan now and then
                    // before its turn comes.
                    if (m_routeFlowLook > 0)
                        plan.pauseTicks = std::min<int>(plan.pauseTicks, m_routeFlowLook);
                }
                // The turn towards the target takes the place of a wait that lasts longer (its
                // turn of the limiter is kept).
                if (free && towardsTarget >= 0 && towardsTarget != facing &&
                    plan.pauseTicks > StepDuration({EStep::Turn, towardsTarget}, stepTime, poseKind) / 64) {
                    plan.kind = EStep::Turn;
                    plan.direction = towardsTarget;
                }
            }
        }
    }

    // Set the step up by its kind.
    ChooseCentrePath(plan, poseKind, heading);
    int endX = x, endY = y, endHeading = heading;
    int turn = 0;
    m.stepCurve = plan.kind == EStep::Pause ? kStraightAcross : plan.curve;
    m.stepCurveStart = 0;
    m.stepCurveLength = 0;
    switch (plan.kind) {
    case EStep::Turn:
        endHeading = TurnTowardsRoute(heading, plan.direction, m.routeSteps);
        turn = int8_t(uint8_t(endHeading - heading));
        break;
    case EStep::Out:
        BorderEnd(x, y, plan.direction, &endX, &endY);
        endHeading = TileDirection(plan.direction).heading;
        m.stepCurveStart = m.stepCurveLength = 48;
        break;
    case EStep::In:
        endX = (x & 0xFF00) + 128;
        endY = (y & 0xFF00) + 128;
        m.stepCurveLength = uint8_t(-48);
        break;
    case EStep::Cross:
        BorderEnd(x, y, plan.direction, &endX, &endY);
        endHeading = TileDirection(plan.direction).heading;
        if (plan.curve != kStraightAcross) {
            const bool backwards = (plan.curve & kBackwards) != 0;
            m.stepCurveStart = backwards ? 0 : 48;
            m.stepCurveLength = backwards ? uint8_t(-48) : 48;
        }
        break;
    case EStep::End:
        if (IsMoving()) {
            ClearFlagBits(UnitFlag::Moving);
            if (GetTemplateValue(UnitValue::PoseMode) == 3)
                m_direction.roll = 0;
            if (!guidedOnGuide)
                SetTileLayer(HasFlags(UnitFlag::NotIdle) || HasFlags(UnitFlag::HoldPosition) ? TileMark::Busy
                                                                                             : TileMark::Idle,
                             tileX, tileY, layer, 1);
            ClearStateFlags(0x10);
            OnStopMoving();
            // The dust settles; on water the unit keeps a ripple where it rests.
            SetTrailEffects(kMotionPair, -1, kOwnPosition, kOwnPosition, 0, 0);
            SetTrailEffects(
                kTerrainPair,
                IsWaterKind(TerrainKindAt(tileX, tileY, layer)) ? GetTemplateValue(UnitValue::WaterRestEffect) : -1,
                kOwnPosition, kOwnPosition, 1, 0);
        }
        if (!HasFlags(UnitFlag::Guided)) {
            m.targetTileX = m.routeTargetTileX = uint8_t(tileX);
            m.targetTileY = m.routeTargetTileY = uint8_t(tileY);
            m.targetMode = uint16_t((m.targetMode & ~3u) | (layer != 0 ? 3u : 0u));
        }
        m_routeRegions.SetSize(0, -1, 0);
        break;
    default:
        break;
    }

    // The start of a move.
    if (phase == EPhase::Rest && plan.kind != EStep::End) {
        SetFlagBits(UnitFlag::Moving);
        if (!guidedOnGuide)
            SetTileLayer(TileMark::Entering, tileX, tileY, layer, 1);
        SetStateFlags(0x10);
        OnStartMoving();
        SetTrailEffects(kMotionPair, GetTemplateValue(UnitValue::MotionEffect), kMotionPoints[0], kMotionPoints[1], 0,
                        1);
        RefreshTerrainEffects(TerrainKindAt(tileX, tileY, layer), -1);
    }

    const SPosePair pose = PoseOf(poseKind, plan.kind, turn);
    if (plan.kind != EStep::Pause && plan.kind != EStep::End)
        m_direction.roll = pose.from;
    m.stepEndPose = plan.kind == EStep::Pause || plan.kind == EStep::End ? m_direction.roll : pose.to;

    const int duration = StepDuration(plan, stepTime, poseKind);
    m.stepTicks = m.stepTicksLeft = uint16_t(std::min(duration / 64, 0xFFFF));

    m.stepEndX = int16_t(endX);
    m.stepEndY = int16_t(endY);
    m.stepEndHeading = uint8_t(endHeading);
    m.stepDX = int16_t(endX - x);
    m.stepDY = int16_t(endY - y);
    m.stepDHeading = int8_t(uint8_t(endHeading - heading));
    m.stepDPose = int8_t(uint8_t(m.stepEndPose - m_direction.roll));
    SMapPosition at = m_position;
    at.z = uint16_t((at.z & ~0x1FFF) | GetStandHeight(at, heading));
    SetPosition(at, m_direction, 0);
    return m.stepTicksLeft != 0 ? 1 : 0;
}

int CUnit::TicksToLeaveTile()
{
    const SUnitMotion& m = m_motion;
    if (!HasFlags(UnitFlag::StepCommitted) || m.stepTicksLeft == 0)
        return -1;
    const int d = RouteSteps::Direction(m.routeSteps, 0);
    const int tileX = m_position.TileX();
    const int tileY = m_position.TileY();
    if ((uint16_t(m.stepEndX) >> 8) == tileX + TileDirection(d).dx &&
        (uint16_t(m.stepEndY) >> 8) == tileY + TileDirection(d).dy)
        return m.stepTicksLeft;
    const int poseKind = MovementWord::PoseKind(GetMovementWord());
    if (poseKind != 1 || m.stepEndPose != 6 || m.stepDX != 0 || m.stepDY != 0 ||
        m_direction.heading != TileDirection(d).heading || !IsPlaneTile(tileX, tileY))
        return -1;
    SPlan out;
    out.kind = EStep::Out;
    out.direction = d;
    const int terrainClass =
        TerrainClassOfKind(TerrainKindOfLayer(Planes().tileWord[TileIndex(tileX, tileY)], m_position.Layer()));
    const int stepTime = terrainClass == 255 ? 1 : GetStepTime(terrainClass, tileX, tileY, 0);
    return m.stepTicksLeft + StepDuration(out, stepTime, poseKind) / 64;
}

int CUnit::EstimateStepTicks(int count, const int32_t* entries)
{
    // The planner's phase and kind rules run on a copy of the step's end; each entry stands for
    // one answer of route following.
    const SUnitMotion& m = m_motion;
    const int poseKind = MovementWord::PoseKind(GetMovementWord());
    const int layer = m_position.Layer();
    int total = m.stepTicksLeft;
    int x = uint16_t(m.stepEndX);
    int y = uint16_t(m.stepEndY);
    int heading = m.stepEndHeading;
    int pose = m.stepEndPose;
    bool committed = HasFlags(UnitFlag::StepCommitted);
    int first = RouteSteps::Direction(m.routeSteps, 0);
    int used = 0;
    // Each entry leads to a handful of steps at most (turns of an eighth, start, out, in, stop).
    for (int guard = 0; guard < 16 * (count + 2); ++guard) {
        const int anchor = AnchorAt(x, y);
        const auto next = [&](int32_t* answer) {
            if (committed) {
                committed = false;
                *answer = first;
                return true;
            }
            if (used >= count)
                return false;
            *answer = entries[used++];
            return true;
        };
        SPlan plan;
        int32_t answer = 0;
        if (anchor >= 0 && anchor < kCentre) {
            if (!next(&answer))
                break;
            plan.kind = EStep::In;
            if (answer >= 0 && answer < 8 && kBorderCurve[anchor][answer] != kStraight) {
                plan.kind = EStep::Cross;
                plan.direction = int(answer);
                plan.curve = kBorderCurve[anchor][answer];
            }
        } else if (poseKind == 1 && pose == 6) {
            plan.kind = EStep::Out;
            plan.direction = first;
        } else if (poseKind == 1 && pose == 102) {
            plan.kind = EStep::Stop;
        } else {
            if (!next(&answer))
                break;
            if (answer >= 0 && answer < 8) {
                plan.direction = int(answer);
                first = int(answer);
                if (DirectionOfHeading(heading) == answer) {
                    plan.kind = poseKind == 1 ? EStep::Start : EStep::Out;
                } else {
                    plan.kind = EStep::Turn;
                    committed = true; // the planner asks again after the turn and gets it back
                }
            } else if (answer < 0 && answer != RouteResult::Arrived && answer != RouteResult::NoStep) {
                plan.kind = EStep::Pause;
                plan.pauseTicks = -answer;
            } else {
                break; // the move ends there
            }
        }
        ChooseCentrePath(plan, poseKind, heading);
        const int tileX = x >> 8;
        const int tileY = y >> 8;
        int stepTime = 1;
        if (IsPlaneTile(tileX, tileY)) {
            const int terrainClass =
                TerrainClassOfKind(TerrainKindOfLayer(Planes().tileWord[TileIndex(tileX, tileY)], layer));
            stepTime = terrainClass == 255 ? 1 : GetStepTime(terrainClass, tileX, tileY, 0);
        }
        total += StepDuration(plan, stepTime, poseKind) / 64;
        switch (plan.kind) {
        case EStep::Turn:
            heading = TurnTowards(heading, TileDirection(plan.direction).heading);
            break;
        case EStep::Out:
        case EStep::Cross:
            BorderEnd(x, y, plan.direction, &x, &y);
            heading = TileDirection(plan.direction).heading;
            first = plan.direction;
            break;
        case EStep::In:
            x = (x & 0xFF00) + 128;
            y = (y & 0xFF00) + 128;
            break;
        default:
            break;
        }
        pose = PoseOf(poseKind, plan.kind, 0).to;
    }
    return total + 1;
}
