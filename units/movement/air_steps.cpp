// The steps of air units. An aircraft moves between the same anchor points of a tile as a ground
// unit, and in height too: it spins its engine up, lifts off its tile layer, climbs or descends
// on the spot to the level its plan holds, turns in the air by an eighth, flies out of the tile
// centre, across tiles along curves with its nose down, into a centre, and settles on a tile
// layer again. Its engine runs with a speed value (animSpeed) that every step moves towards the
// step's target. PlanAirStep chooses the next step from the answers of the movement step
// (MoveStep); InterpolateAirStep moves the unit along it tick by tick.

#include "units/unit.h"

#include <algorithm>
#include <cstdlib>

#include "units/movement/curve_points.h"
#include "units/movement/directions.h"
#include "units/movement/step_tables.h"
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

enum class EAirStep {
    Turn = 0,
    LiftOff = 1,
    Climb = 2,
    SetDown = 3,
    Out = 4,
    In = 5,
    Cross = 6,
    Pause = 7,
    End = 8,
    SpinUp = 10
};
enum class EAirPhase { OnLevel, Border, Lifting, Turning, Layer, Air };

// The code of a step out of the centre: row the direction of the heading, column the step's
// direction; 255 where the unit turns first.
constexpr uint8_t kCentreTable[8][8] = {
    {8, 5, 255, 69, 68, 4, 255, 255},      {85, 24, 21, 255, 255, 84, 20, 255},   {255, 101, 40, 37, 255, 255, 100, 36},
    {53, 255, 117, 56, 52, 255, 255, 116}, {54, 255, 255, 70, 57, 55, 255, 71},   {86, 6, 255, 255, 87, 9, 7, 255},
    {255, 102, 22, 255, 255, 103, 25, 23}, {255, 255, 118, 38, 39, 255, 119, 41},
};

// Step-kind factors of the kinds 0..6.
constexpr int kKindFactor[7] = {3, 3, 3, 3, 8, 8, 8};
constexpr int kEngineRunning = 132; // the engine speed every moving step runs towards
constexpr int kEngineIdle = 126;    // the speed of a spun-up engine at rest
constexpr int kLiftHeight = 64;     // a lift-off rises this far above the stand height
constexpr int kNear = 32;           // heights closer than this need no climb
constexpr int kOutPitch = -8;
constexpr int kCrossPitch = -16;
constexpr int kLongWait = 3840;
constexpr int kLongWaitCut = 200;
constexpr uint32_t kLiftedFromLayer = 0x100000; // an air unit that left its tile layer upwards
constexpr int kStateMoving = 0x10;
constexpr int kPoseSpinning = 3; // the heading turns by itself
constexpr int kPoseEngine = 2;   // the engine spins up before the unit moves
constexpr int kPoseBlinking = 4;

int DirectionNearHeading(int heading)
{
    constexpr int kByEighth[8] = {0, 5, 1, 6, 2, 7, 3, 4};
    return kByEighth[((heading + 16) >> 5) & 7];
}

int Field(int x, int y)
{
    return IsPlaneTile(x, y) ? int(TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], 0)) : TileMark::Guide;
}

int BaseHeight(int x, int y) { return IsPlaneTile(x, y) ? Planes().groundHeight[TileIndex(x, y)] & 0x0FFF : 0; }

// The point where a step in direction d from the tile of (x, y) ends: the entry point of the
// neighbour tile.
void BorderEnd(int x, int y, int d, int* endX, int* endY)
{
    const STileDirection& s = TileDirection(d);
    const StepTables::SAnchor& entry = kAnchors[OppositeDirection(d)];
    *endX = (x & 0xFF00) + s.dx * 256 + entry.x;
    *endY = (y & 0xFF00) + s.dy * 256 + entry.y;
}

// The engine speed after a moving step: a twelfth of the way to the running speed, and one more.
int EngineTowardsRunning(int speed)
{
    const int diff = kEngineRunning - speed;
    if (diff == 0)
        return speed;
    return std::clamp(speed + diff / 12 + (diff > 0 ? 1 : -1), 0, 255);
}

struct SAirPlan {
    EAirStep kind = EAirStep::End;
    int direction = -1; // out and cross: the step's direction; turn: the direction turned to
    uint8_t curve = kStraight;
    int pauseTicks = 0;
    int plannedZ = 0; // turn and climb: the height to reach
    int leaveZ = 0;   // out: the height to leave the tile at
    int arriveZ = 0;  // out and cross: the height to arrive at on the next tile
};

} // namespace

int CUnit::InterpolateAirStep()
{
    SUnitMotion& m = m_motion;
    if (m.stepTicksLeft == 0)
        return 0;
    const int poseKind = MovementWord::PoseKind(GetMovementWord());
    const bool spinning = poseKind == kPoseSpinning;
    const bool moves = m.stepDX != 0 || m.stepDY != 0;
    // A wait changes nothing until its last tick: the unit only counts down.
    const bool stands = !moves && m.stepDZ == 0 && m.stepDHeading == 0 && m.stepDPitch == 0 && m.stepDPose == 0 &&
                        m.bank == 0 && m.stepCurveLength == 0 && m.stepTicks <= kLongWait;
    if (stands && m.stepTicksLeft > 1) {
        --m.stepTicksLeft;
        return 1;
    }
    SMapPosition at = m_position;
    SDirection direction = m_direction;
    const int oldHeading = direction.heading;
    const bool planAhead = m.routeLevels > 0xFF;
    const auto followBank = [&](int newHeading) {
        const int goal = moves ? int(int8_t(uint8_t(4 * int8_t(uint8_t(newHeading - oldHeading))))) : 0;
        if (m.bank < goal)
            ++m.bank;
        else if (m.bank > goal)
            --m.bank;
        if (!spinning && planAhead)
            direction.roll = uint8_t(m.bank);
    };
    if (--m.stepTicksLeft == 0) {
        at.x = uint16_t(m.stepEndX);
        at.y = uint16_t(m.stepEndY);
        at.z = uint16_t((at.z & ~0x1FFF) | (m.stepEndZ & 0x1FFF));
        if (!spinning)
            direction.heading = m.stepEndHeading;
        direction.tilt = uint8_t(m.stepEndPitch);
        m.animSpeed = m.stepEndPose;
        followBank(direction.heading);
        SetPosition(at, direction, 3);
        return 0;
    }
    const int left = m.stepTicksLeft;
    const int ticks = std::max<int>(m.stepTicks, 1);
    int heading = oldHeading;
    if (m.stepCurve < kStraightAcross) {
        const int index = std::clamp(m.stepCurveStart - left * int(int8_t(m.stepCurveLength)) / ticks - 1, 0,
                                     CurvePoints::PointsPerRow - 1);
        const CurvePoints::SPoint p =
            CurvePoints::Turn(CurvePoints::Get(m.stepCurve & 15, index), (m.stepCurve >> 4) & 7);
        at.x = uint16_t((at.x & 0xFF00) + 128 + p.dx);
        at.y = uint16_t((at.y & 0xFF00) + 128 + p.dy);
        heading = uint8_t(p.heading + (m.stepCurve & kBackwards));
    } else {
        at.x = uint16_t(uint16_t(m.stepEndX) - left * m.stepDX / ticks);
        at.y = uint16_t(uint16_t(m.stepEndY) - left * m.stepDY / ticks);
        heading = uint8_t(m.stepEndHeading - left * m.stepDHeading / ticks);
    }
    if (!spinning)
        direction.heading = uint8_t(heading);
    at.z = uint16_t((at.z & ~0x1FFF) | ((m.stepEndZ - left * m.stepDZ / ticks) & 0x1FFF));
    direction.tilt = uint8_t(m.stepEndPitch - left * m.stepDPitch / ticks);
    m.animSpeed = uint8_t(m.stepEndPose - left * m.stepDPose / ticks);
    followBank(direction.heading);
    SetPosition(at, direction, 3);
    // Only the wait for a blocker lasts this long: it is cut after 200 ticks and the request goes.
    if (m.stepTicks > kLongWait && m.stepTicks - m.stepTicksLeft >= kLongWaitCut) {
        m.stepTicksLeft = 1;
        if (HasFlags(UnitFlag::WaitingForWay))
            WithdrawWayRequest();
    }
    return 1;
}

int CUnit::PlanAirStep()
{
    SUnitMotion& m = m_motion;
    const int poseKind = MovementWord::PoseKind(GetMovementWord());
    const bool spinning = poseKind == kPoseSpinning;
    const int x = m_position.x;
    const int y = m_position.y;
    const int tileX = m_position.TileX();
    const int tileY = m_position.TileY();
    if (!IsPlaneTile(tileX, tileY))
        return 0;
    const int height = m_position.Height();
    const int heading = m_direction.heading;
    const int anchor = AnchorAt(x, y);
    const int radius = GetLevelRadius();
    // The direction the unit faces; a unit whose heading turns by itself goes by where it travels.
    int facing = DirectionOfHeading(heading);
    if (spinning) {
        if (anchor >= 0 && anchor < kCentre) {
            facing = OppositeDirection(anchor);
        } else {
            const int began = AnchorAt(m.stepEndX - m.stepDX, m.stepEndY - m.stepDY);
            facing = began >= 0 && began < kCentre ? OppositeDirection(began) : 0;
        }
    } else if (facing < 0) {
        facing = DirectionNearHeading(heading);
    }
    SMapPosition centre = m_position;
    centre.x = uint16_t(tileX * 256 + 127);
    centre.y = uint16_t(tileY * 256 + 127);
    const int standZ = GetStandHeight(centre, heading);
    const int finalHeading = ((m.targetMode >> TargetMode::FinalHeadingShift) & 7) * 32;
    const bool finalTurn = (m.targetMode & TargetMode::AnyHeading) == 0 && finalHeading != heading && !spinning;
    const bool engineCold = poseKind == kPoseEngine && m.animSpeed < kEngineIdle;

    EAirPhase phase = EAirPhase::Air;
    if (m.routeLevels >= 1 && m.routeLevels <= 15)
        phase = EAirPhase::OnLevel;
    else if (anchor >= 0 && anchor < kCentre)
        phase = EAirPhase::Border;
    else if (HasFlags(UnitFlag::Airborne))
        phase = EAirPhase::Lifting;
    else if (m.stepDX == 0 && m.stepDY == 0 && m.stepDHeading != 0 && !spinning)
        phase = EAirPhase::Turning;
    else if (HasFlags(UnitFlag::StandsOnLayer))
        phase = EAirPhase::Layer;

    SAirPlan plan;
    plan.plannedZ = height;
    const auto pause = [&](int32_t answer) {
        plan.kind = EAirStep::Pause;
        plan.pauseTicks = answer < 0 ? int(std::min<int64_t>(-int64_t(answer), 0xFFFF)) : 1;
    };
    const auto climbTo = [&](int z, bool mayNeedSpinUp) {
        plan.plannedZ = z;
        plan.kind = mayNeedSpinUp && engineCold ? EAirStep::SpinUp : EAirStep::Climb;
    };
    const auto endMove = [&] {
        plan.kind = EAirStep::End;
        if ((m.targetMode & TargetMode::StayIdle) == 0)
            SetIdle(0);
    };
    int entryZ = height;
    int exitZ = height;

    if (phase == EAirPhase::OnLevel) {
        const int32_t r = MoveStep(tileX, tileY, &entryZ, &exitZ, 0);
        if (r == AirStep::AtEnd)
            plan.kind = EAirStep::End;
        else if (r == AirStep::InPlace)
            climbTo(entryZ, true);
        else
            pause(r);
    } else if (phase == EAirPhase::Border) {
        // Just across the border: the tile behind is given up.
        ClearFlagBits(UnitFlag::StepCommitted);
        const STileDirection& back = TileDirection(OppositeDirection(RouteSteps::Direction(m.routeSteps, 0)));
        const int behindX = tileX + back.dx;
        const int behindY = tileY + back.dy;
        if (!HasFlags(UnitFlag::Guided)) {
            const int byte = int(m.routeLevels & 0xFF);
            if (byte != 0) {
                const int entry = (byte & 15) - 1;
                const int exit = (byte >> 4) != 0 ? (byte >> 4) - 1 : entry;
                MarkLevelSpan(false, behindX, behindY, entry, exit, radius);
            }
        } else {
            if (IsPlaneTile(behindX, behindY) && Field(behindX, behindY) != TileMark::Guide)
                SetTileLayer(TileMark::Free, behindX, behindY, 0, 0);
            if (Field(tileX, tileY) == TileMark::Free)
                SetTileLayer(TileMark::Entering, tileX, tileY, 0, 0);
        }
        if (IsPlaneTile(behindX, behindY)) {
            MarkOnWorldMap(UnitMapMark::Air, behindX, behindY, 0, 0);
            UpdateMapMark(1);
        }
        if ((behindX >> 2) != (tileX >> 2) || (behindY >> 2) != (tileY >> 2))
            MoveToCellOf(behindX >> 2, behindY >> 2);
        const int32_t w = MoveStep(tileX, tileY, &entryZ, &exitZ, 1);
        plan.kind = EAirStep::In;
        if (w >= 0 && w < 8 && kBorderCurve[anchor][w] != kStraight &&
            std::abs(height + m.stepDZ / 2 - entryZ) < kNear) {
            plan.kind = EAirStep::Cross;
            plan.direction = int(w);
            plan.curve = kBorderCurve[anchor][w];
            plan.arriveZ = exitZ;
        }
    } else if (phase == EAirPhase::Lifting) {
        if (finalTurn) {
            plan.direction = DirectionOfHeading(finalHeading);
            m.routeSteps = uint64_t(plan.direction);
            plan.kind = EAirStep::Turn;
        } else {
            ClearFlagBits(UnitFlag::Airborne);
            plan.kind = EAirStep::SetDown;
        }
    } else {
        // At the tile centre: turning, on a tile layer, or in the air.
        if (!HasFlags(UnitFlag::StepCommitted)) {
            if (phase == EAirPhase::Layer || phase == EAirPhase::Turning) {
                if (HasFlags(UnitFlag::StandsOnLayer)) {
                    if (HasFlags(kLiftedFromLayer)) {
                        if (Field(tileX, tileY) != TileMark::Guide)
                            SetTileLayer(TileMark::Free, tileX, tileY, 0, 1);
                        ClearFlagBits(UnitFlag::StandsOnLayer | kLiftedFromLayer);
                        phase = EAirPhase::Air;
                    } else {
                        if (m.routeLevels != 0)
                            MarkPlanBand(false, tileX, tileY, radius);
                        m.routeLevels = 0;
                        phase = EAirPhase::Layer;
                    }
                }
            }
            if (phase != EAirPhase::Layer && !HasFlags(UnitFlag::StandsOnLayer) && m.routeLevels != 0) {
                // In the air the unit stands on the level it left at.
                MarkPlanBand(false, tileX, tileY, radius);
                const uint64_t exit = (m.routeLevels >> 4) & 15;
                if (exit != 0)
                    m.routeLevels = (m.routeLevels & ~uint64_t(0x0F)) | exit;
                MarkPlanBand(true, tileX, tileY, radius);
            }
        }
        const bool onLayer = HasFlags(UnitFlag::StandsOnLayer);
        const int32_t r = MoveStep(tileX, tileY, &entryZ, &exitZ, 0);
        if (r >= 0 && r < 8) {
            const int w = int(r);
            const bool mustTurn =
                (facing != w && phase == EAirPhase::Turning) || (kCentreTable[facing][w] == kStraight && !onLayer);
            if (mustTurn && !spinning) {
                plan.kind = EAirStep::Turn;
                plan.direction = w;
            } else if (std::abs(entryZ - height) > kNear) {
                climbTo(entryZ, true);
            } else {
                plan.kind = EAirStep::Out;
                plan.direction = w;
                plan.curve = spinning
                                 ? kStraightAcross
                                 : (kCentreTable[facing][w] != kStraight ? kCentreTable[facing][w] : kCentreCurve[w]);
                plan.leaveZ = entryZ;
                plan.arriveZ = exitZ;
            }
        } else if (r == AirStep::InPlace) {
            if (entryZ < 0 || std::abs(entryZ - height) <= kNear)
                plan.kind = EAirStep::End;
            else
                climbTo(entryZ, true);
        } else if (r == AirStep::AtEnd) {
            const int action = m.makeWayRequest & 15;
            if (HasFlags(UnitFlag::LiftPending)) {
                if (action >= MakeWay::FirstRise && action <= 11) {
                    plan.plannedZ = entryZ;
                    plan.kind =
                        engineCold && onLayer && HasFlags(kLiftedFromLayer) ? EAirStep::SpinUp : EAirStep::Climb;
                    ClearFlagBits(UnitFlag::StepCommitted);
                } else if (action == MakeWay::SameTile) {
                    ClearFlagBits(UnitFlag::StepCommitted);
                    plan.kind = EAirStep::SetDown;
                } else {
                    plan.kind = EAirStep::Out;
                    plan.direction = action & 7;
                    plan.curve = spinning || kCentreTable[facing][action & 7] == kStraight
                                     ? kCentreCurve[action & 7]
                                     : kCentreTable[facing][action & 7];
                    plan.leaveZ = plan.arriveZ = height;
                }
            } else if (HasFlags(UnitFlag::SettleAtTarget) && entryZ != height) {
                plan.plannedZ = entryZ;
                plan.kind = EAirStep::Turn;
                plan.direction = DirectionOfHeading((m.targetMode & TargetMode::AnyHeading) != 0 ? 0 : finalHeading);
            } else if (!finalTurn) {
                const int band = m.targetMode & 3;
                const int kind = int(TileWord::Class(Planes().tileWord[TileIndex(tileX, tileY)], 0));
                if (onLayer) {
                    if (band < 2) {
                        endMove();
                    } else {
                        // Up from the tile layer to level 0, when the levels it needs are free.
                        const int floor = GetHeightClass(tileX, tileY);
                        const uint16_t held = Planes().flightMask[TileIndex(tileX, tileY)];
                        int taken = -1;
                        for (int level = floor; level <= floor + 2 * radius && level < kFlightLevels; ++level)
                            if (held >> level & 1) {
                                taken = level;
                                break;
                            }
                        if (taken >= 0) {
                            pause(RequestMakeWay(tileX, tileY, taken, MakeWay::FirstRise, 0, 0));
                        } else if (engineCold) {
                            plan.kind = EAirStep::SpinUp;
                        } else {
                            MarkLevelSpan(true, tileX, tileY, 0, 0, radius);
                            m.routeLevels = 0x11;
                            climbTo(2 * BaseHeight(tileX, tileY), false);
                        }
                    }
                } else if (band == 1 && kind <= 7 && !HasFlags(UnitFlag::SettleAtTarget)) {
                    int z = height;
                    const int settled = SettleOnFloor(tileX, tileY, &z);
                    if (settled == MakeWay::SameTile)
                        plan.kind = EAirStep::SetDown;
                    else if (settled == kStepInPlace)
                        plan.kind = EAirStep::End;
                    else if (settled < 0)
                        pause(settled);
                    else
                        climbTo(z, false); // one level lower
                } else {
                    endMove();
                }
            } else if (onLayer) {
                plan.kind = engineCold ? EAirStep::SpinUp : EAirStep::LiftOff;
            } else {
                plan.kind = EAirStep::Turn;
                plan.direction = DirectionOfHeading(finalHeading);
                m.routeSteps = uint64_t(plan.direction);
            }
        } else {
            pause(r);
        }
        if ((phase == EAirPhase::Air || phase == EAirPhase::Layer) && plan.kind != EAirStep::End && !IsMoving()) {
            OnStartMoving();
            SetFlagBits(UnitFlag::Moving);
            if (poseKind == kPoseBlinking)
                SetPoseByte(32);
        }
    }

    // The step by its kind.
    int endX = x;
    int endY = y;
    int endZ = height;
    int endHeading = heading;
    int endPitch = int8_t(m_direction.tilt);
    int endSpeed = m.animSpeed;
    m.stepCurve = kStraight;
    m.stepCurveStart = 0;
    m.stepCurveLength = 0;
    if (plan.kind == EAirStep::Turn) {
        const int goal = plan.direction >= 0 ? TileDirection(plan.direction).heading : heading;
        const int needed = int8_t(uint8_t(goal - heading));
        if ((needed == 0 || spinning) && HasFlags(UnitFlag::SettleAtTarget) && plan.plannedZ != height) {
            // Settling at a height of its own (one flight level lower, or the hover height of a
            // lift or a repair) with no turn to make: the unit goes straight up or down to it.
            // Setting down would take it to its stand height and onto the tile layer, below a
            // target it then could never reach.
            plan.kind = EAirStep::Climb;
        } else if (needed == 0 || spinning) {
            plan.kind = EAirStep::SetDown;
        } else {
            endHeading = (heading + std::clamp(needed, -32, 32)) & 0xFF;
            endZ = plan.plannedZ;
            endPitch = 0;
        }
    }
    switch (plan.kind) {
    case EAirStep::LiftOff:
        ClearFlagBits(UnitFlag::StandsOnLayer);
        SetFlagBits(UnitFlag::Airborne | UnitFlag::Moving);
        endZ = standZ + kLiftHeight;
        endPitch = 0;
        if (spinning)
            m_direction.roll = 0;
        break;
    case EAirStep::Climb:
        if (HasFlags(UnitFlag::StandsOnLayer))
            SetFlagBits(kLiftedFromLayer);
        SetFlagBits(UnitFlag::Moving);
        ClearFlagBits(UnitFlag::StepCommitted);
        endZ = plan.plannedZ;
        endPitch = 0;
        if (spinning)
            m_direction.roll = 0;
        break;
    case EAirStep::SetDown:
        endZ = standZ;
        endPitch = 0;
        ClearFlagBits(kLiftedFromLayer);
        SetFlagBits(UnitFlag::StandsOnLayer);
        break;
    case EAirStep::Out:
        BorderEnd(x, y, plan.direction, &endX, &endY);
        endZ = (plan.leaveZ + plan.arriveZ) / 2;
        endHeading = spinning ? heading : TileDirection(plan.direction).heading;
        endPitch = spinning ? 0 : kOutPitch;
        m.stepCurve = plan.curve;
        m.stepCurveStart = m.stepCurveLength = 48;
        break;
    case EAirStep::In:
        endX = (x & 0xFF00) + 128;
        endY = (y & 0xFF00) + 128;
        endZ = height + m.stepDZ / 2;
        endPitch = 0;
        m.stepCurve = spinning ? kStraightAcross : uint8_t(kCentreCurve[OppositeDirection(facing)] | kBackwards);
        m.stepCurveLength = uint8_t(-48);
        break;
    case EAirStep::Cross:
        BorderEnd(x, y, plan.direction, &endX, &endY);
        endZ = height + (plan.arriveZ - height) * 2 / 3;
        endHeading = spinning ? heading : TileDirection(plan.direction).heading;
        endPitch = spinning ? 0 : kCrossPitch;
        m.stepCurve = plan.curve;
        if (plan.curve != kStraightAcross) {
            const bool backwards = (plan.curve & kBackwards) != 0;
            m.stepCurveStart = backwards ? 0 : 48;
            m.stepCurveLength = backwards ? uint8_t(-48) : 48;
        }
        break;
    case EAirStep::Pause:
        if (HasFlags(UnitFlag::StandsOnLayer) && Field(tileX, tileY) != TileMark::Guide)
            SetTileLayer(TileMark::Entering, tileX, tileY, 0, 0);
        break;
    case EAirStep::End: {
        const bool settling = HasFlags(UnitFlag::SettleAtTarget) && m.routeLevels >= 15;
        if (IsMoving() && !settling) {
            ClearFlagBits(UnitFlag::Moving);
            OnStopMoving();
            if (HasFlags(UnitFlag::StandsOnLayer)) {
                ClearStateFlags(kStateMoving);
                SMapPosition at = m_position;
                at.z = uint16_t((at.z & ~0x1FFF) | GetStandHeight(at, heading));
                SetPosition(at, m_direction, 3);
                endZ = at.Height();
                if (poseKind == kPoseBlinking)
                    SetPoseByte(0);
                if (Field(tileX, tileY) != TileMark::Guide)
                    SetTileLayer(RestingMark(), tileX, tileY, 0, 1);
            }
        }
        endSpeed = HasFlags(UnitFlag::StandsOnLayer) ? 0 : kEngineIdle;
        break;
    }
    case EAirStep::SpinUp:
        endSpeed = kEngineIdle;
        m.bank = 0;
        break;
    default:
        break;
    }
    const int kind = int(plan.kind);
    if (kind <= int(EAirStep::Cross))
        endSpeed = EngineTowardsRunning(m.animSpeed);

    // The duration in 1/64 tick.
    const int dz = std::abs(endZ - height);
    int duration = 0;
    if (kind <= int(EAirStep::Cross)) {
        const int terrainClass = TerrainClassOfKind(TerrainKindOfLayer(Planes().tileWord[TileIndex(tileX, tileY)], 0));
        int stepTime = terrainClass == 255 ? 0 : GetStepTime(terrainClass, tileX, tileY, 0);
        if (stepTime == 0)
            stepTime = std::max(GetStepTime(0, tileX, tileY, 0), 1); // over ground it may not stand on
        duration = stepTime * kKindFactor[kind];
    } else if (plan.kind == EAirStep::Pause) {
        duration = plan.pauseTicks * 8;
    } else if (plan.kind == EAirStep::SpinUp) {
        duration = ((kEngineIdle - std::min<int>(m.animSpeed, kEngineIdle)) / 6 + 1) * 8;
    }
    if (plan.kind == EAirStep::Out || plan.kind == EAirStep::In || plan.kind == EAirStep::Cross) {
        int curveFactor = 8;
        if (m.stepCurve < kStraightAcross) {
            curveFactor = kCurveFactor[m.stepCurve & 15];
        } else {
            const int d = plan.kind == EAirStep::In ? facing : plan.direction;
            curveFactor = d >= 4 ? 11 : 8;
        }
        duration *= curveFactor * ((dz + 63) / 128 + 1);
    } else {
        duration *= (dz * 8 + 504) / 64 + 1;
    }
    m.stepTicks = m.stepTicksLeft = uint16_t(std::min(duration / 64, 0xFFFF));

    m.stepEndX = int16_t(endX);
    m.stepEndY = int16_t(endY);
    m.stepEndZ = uint16_t(endZ & 0x1FFF);
    m.stepEndHeading = uint8_t(endHeading);
    m.stepEndPitch = int8_t(endPitch);
    m.stepEndPose = uint8_t(endSpeed);
    m.stepDX = int16_t(endX - x);
    m.stepDY = int16_t(endY - y);
    m.stepDZ = int16_t(endZ - height);
    m.stepDHeading = spinning ? 0 : int8_t(uint8_t(endHeading - heading));
    m.stepDPitch = int8_t(endPitch - int8_t(m_direction.tilt));
    m.stepDPose = int8_t(endSpeed - int(m.animSpeed));
    return m.stepTicksLeft != 0 ? 1 : 0;
}
