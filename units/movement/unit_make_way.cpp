// Making way: a unit whose next tile or flight level is held by another unit asks that unit (the
// blocker) to clear it. The blocker weighs stepping aside, moving on or rising, asking in turn
// the units that would then be in its way; a pass number caches each unit's answer for the
// length of one request, which also ends cycles of units that ask each other. The chosen action
// is carried out at once; the asker waits until the blocker hands the way over in its own
// movement step.

#include <algorithm>
#include <bit>
#include <memory>

#include "core/app/game_session_parts.h"
#include "units/movement/directions.h"
#include "units/platoon/platoon.h"
#include "units/unit.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/map_object_tiles.h"
#include "world/path/path_sectors.h"
#include "world/path/path_tiles.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

// Rises and steps of air units cost a flat amount; the step aside of an air unit costs 10.
constexpr int kAirStepCost = 10;
// A blocker that waits for a further blocker asks its asker to wait this long between looks.
constexpr uint16_t kChainWait = 20;
constexpr uint16_t kLongWait = 32767;
// Wind from this strength on keeps landed aircraft down.
constexpr int kGroundingWind = 12;
// A blocker that flies and stands on a tile layer (or was put on level 0): flags 0xC0000.
constexpr uint32_t kOnTileLayer = UnitFlag::StandsOnLayer | UnitFlag::Airborne;
// Set when an air unit is put on level 0 with levels 0 and 1 of its tile taken.
constexpr uint32_t kPutOnLevelZero = 0x100000;

// A ground evaluation asks the units in its way only down to this depth (the less crowded tile
// search stops there too), and only until the request has evaluated kMostEvaluations units: in a
// packed crowd every unit has units round it, and one request would otherwise weigh the whole
// crowd, one recursion level per unit, in a single tick.
constexpr int kDeepestEvaluation = -5;
constexpr uint32_t kMostEvaluations = 256;

// The pass number of the last request and the count of uncrowded-tile searches, of the game
// session (the units' cached passes are the session's too).
struct SMakeWayState {
    uint16_t pass = 0;
    uint32_t uncrowdedVisits = 0;
    uint32_t evaluations = 0;     // units evaluated by make-way requests (EvaluateMakeWay)
    uint32_t passEvaluations = 0; // `evaluations` when the current pass began
};
SMakeWayState& MakeWayState() { return SessionPart<SMakeWayState>(); }

CUnit* AsUnit(CMapObject* object)
{
    return object != nullptr && IsKind(object->GetClassId(), ClassId::Unit) ? static_cast<CUnit*>(object) : nullptr;
}

// The unit found by a tile query; the query's reference is dropped (the cell list holds one).
template <class Query>
CUnit* UnitBy(Query query)
{
    CMapObject* found = nullptr;
    query(&found);
    CUnit* unit = AsUnit(found);
    if (found != nullptr)
        found->Release();
    return unit;
}

CUnit* UnitOnTile(int x, int y, int layer)
{
    return UnitBy([&](CMapObject** slot) { GetUnitOnTile(x, y, layer, slot); });
}

CUnit* UnitAtLevel(int x, int y, int level)
{
    return UnitBy([&](CMapObject** slot) { GetUnitOnTileMasked(x, y, level, slot); });
}

int LayerField(int x, int y, int layer)
{
    if (!IsPlaneTile(x, y) || layer < 0 || layer >= kWorldLayers)
        return TileMark::Guide;
    return int(TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], layer));
}

bool LevelHeld(int x, int y, int level)
{
    if (!IsPlaneTile(x, y) || level < 0 || level >= kFlightLevels)
        return true;
    return (Planes().flightMask[TileIndex(x, y)] >> level & 1) != 0;
}

// The steps without their first entry (flags kept).
uint64_t PopStep(uint64_t steps)
{
    const uint64_t flags = steps & (RouteSteps::Complete | RouteSteps::StepAside);
    const int count = RouteSteps::Count(steps);
    const uint64_t directions = (steps & ((uint64_t(1) << 57) - 1)) >> 3;
    return directions | flags | uint64_t(count > 0 ? count - 1 : 0) << RouteSteps::CountShift;
}

uint64_t OneStep(int direction, int count)
{
    return uint64_t(direction & 7) | uint64_t(count) << RouteSteps::CountShift;
}

// The pause a blocker gets with a request: the asker's cost, 1 for none or an unbounded one.
uint16_t RequestWait(int cost) { return uint16_t(cost == 0 || cost >= 4096 ? 1 : cost); }

// A unit on its own tile is "moving" for a request while any part of its step changes or it has
// committed to its next tile.
bool IsUnderWay(const CUnit& unit)
{
    const SUnitMotion& m = unit.Motion();
    return m.stepDX != 0 || m.stepDY != 0 || m.stepDHeading != 0 || m.stepDPose != 0 ||
           unit.HasFlags(UnitFlag::StepCommitted);
}

int EntryLevel(const CUnit& unit) { return std::max(0, int(unit.Motion().routeLevels & 15) - 1); }

// The asker is let go: its wait ends at the next tick and its step is committed.
void ReleaseAsker(CUnit& asker)
{
    asker.Motion().stepTicksLeft = 1;
    asker.ClearFlagBits(UnitFlag::WaitingForWay);
    asker.SetFlagBits(UnitFlag::StepCommitted | UnitFlag::LiftPending);
}

void PutOnLevelZero(CUnit& unit, int x, int y)
{
    MarkLevelSpan(true, x, y, 0, 1, 0);
    unit.Motion().routeLevels = 0x11;
    unit.SetFlagBits(kPutOnLevelZero);
}

} // namespace

int16_t NextMakeWayPass()
{
    uint16_t& pass = MakeWayState().pass;
    if (pass >= 0xFFFD) {
        // A cached pass must never meet a new pass of the same number.
        for (int cy = 0; cy < kCellGridSize; ++cy)
            for (int cx = 0; cx < kCellGridSize; ++cx)
                ForEachLiveInCell(cx, cy, [](CGameObject& object) {
                    if (IsKind(object.GetClassId(), ClassId::Unit))
                        static_cast<CUnit&>(object).Motion().makeWayPass = 0;
                });
        pass = 0;
    }
    MakeWayState().passEvaluations = MakeWayState().evaluations;
    return int16_t(++pass);
}

uint32_t UncrowdedTileVisits() { return MakeWayState().uncrowdedVisits; }

uint32_t MakeWayEvaluations() { return MakeWayState().evaluations; }

bool CUnit::IsStanding() const
{
    const SUnitMotion& m = m_motion;
    const int poseKind = MovementWord::PoseKind(GetMovementWord());
    return m.stepDX == 0 && m.stepDY == 0 && m.stepDZ == 0 && m.stepCurveLength == 0 &&
           (m.stepDHeading == 0 || poseKind == 3) && (m.stepDPose == 0 || poseKind == 2);
}

int CUnit::GetWindStrength()
{
    CWorld* world = ObjectServices::World().GetPlayerWorld(GetOwner());
    if (world == nullptr)
        world = CurrentWorld();
    // The world keeps the gusting wind's length; the strength is that x 1.5, at most 15.
    return world != nullptr ? std::min(15, world->wind[5] * 3 / 2) : 0;
}

// --- the request -----------------------------------------------------------------------------------

int CUnit::RequestMakeWay(int tileX, int tileY, int layerOrLevel, int directionCode, int depth, uint64_t steps)
{
    return RequestMakeWayCoded(tileX, tileY, layerOrLevel, directionCode, directionCode, depth, steps);
}

int CUnit::RequestMakeWayCoded(int tileX, int tileY, int layerOrLevel, int directionCode, int code, int depth,
                               uint64_t steps)
{
    const bool inTheAir = IsAirUnit() && (GetFlags() & kOnTileLayer) == 0;
    const bool byLevel = directionCode >= MakeWay::FirstRise || (directionCode < MakeWay::SameTile && inTheAir);
    CUnit* blocker = byLevel ? UnitAtLevel(tileX, tileY, layerOrLevel) : UnitOnTile(tileX, tileY, layerOrLevel);
    if (blocker == nullptr || blocker == this)
        return MakeWay::NoUnit;
    if (blocker->IsAirUnit()) {
        if (!IsStanding())
            return MakeWay::NoUnit;
    } else {
        const int remaining =
            IsUnderWay(*blocker) ? blocker->EstimateStepTicks(0, nullptr) : -int(blocker->Motion().stepTicksLeft);
        if (remaining > 0)
            return -(remaining + 1);
        // A fellow platoon member not yet at its place: the platoon re-seats this unit on its
        // next tick instead of pushing the other aside; wait for that.
        if (HasFlags(UnitFlag::WithPlatoon) && blocker->GetPlatoon() == GetPlatoon())
            if (auto* platoon = dynamic_cast<CPlatoon*>(GetPlatoon());
                platoon != nullptr && platoon->OnMemberBlocked(this, blocker))
                return -2;
    }
    m_motion.makeWayPass = NextMakeWayPass();
    m_motion.makeWayCost = -1;
    const int rise = !IsAirUnit() || (GetFlags() & kOnTileLayer) != 0 ? 2 : 0;
    const int cost = blocker->EvaluateMakeWay(depth, steps, rise);
    if (cost < 0)
        return cost;
    SetFlagBits(UnitFlag::WaitingForWay);
    ClearFlagBits(UnitFlag::MakingWay | UnitFlag::LiftPending);
    m_motion.makeWayRequest = uint8_t(0xF0 | (code & 15));
    return -blocker->PerformMakeWay(cost, code);
}

// --- the evaluation --------------------------------------------------------------------------------

int CUnit::EvaluateMakeWay(int depth, uint64_t steps, int rise)
{
    SUnitMotion& m = m_motion;
    const int16_t pass = int16_t(MakeWayState().pass);
    if (m.makeWayPass == pass)
        return m.makeWayCost;
    m.makeWayPass = pass;
    ++MakeWayState().evaluations;
    m.makeWayCost = -1; // what a cycle back to this unit finds while it is being evaluated
    if ((GetFlags() & MakeWay::BusyMask) != 0)
        return MakeWay::Refused;
    const int cost = IsAirUnit() ? EvaluateAirMakeWay(depth, steps, rise) : EvaluateGroundMakeWay(depth, steps, rise);
    m.makeWayCost = int16_t(cost);
    return cost;
}

void CUnit::SetMakeWayAction(int action)
{
    m_motion.makeWayRequest = uint8_t((m_motion.makeWayRequest & 0xF0) | std::min(action, 15));
}

int CUnit::EvaluateAirMakeWay(int depth, uint64_t steps, int rise)
{
    if (!IsStanding())
        return MakeWay::Refused;
    if ((GetFlags() & kOnTileLayer) != 0 && GetWindStrength() >= kGroundingWind)
        return MakeWay::Refused; // it does not take off in such a wind
    const int x = m_position.TileX();
    const int y = m_position.TileY();
    const int entry = EntryLevel(*this);
    const int radius = GetLevelRadius();
    const bool planned = m_motion.routeLevels != 0;
    if (rise + entry < kFlightLevels) {
        // Rising: free above its band, or the unit holding that level rises first.
        const int riseCost = 10 * rise + 10;
        // The level just above its band (and above the rise it already plans).
        const int above = entry + radius + 1 + (planned ? rise : 0);
        if (!LevelHeld(x, y, above)) {
            SetMakeWayAction(MakeWay::FirstRise + rise);
            return riseCost;
        }
        if (CUnit* other = UnitAtLevel(x, y, above)) {
            const int otherRise = (planned ? rise : rise - 2) + entry + 2 * radius - EntryLevel(*other) + 1;
            const int answer = other->EvaluateMakeWay(depth - 1, PopStep(steps), otherRise);
            if (answer >= 0) {
                SetMakeWayAction(MakeWay::FirstRise + rise);
                return answer + riseCost;
            }
        }
    }
    // Stepping aside onto a less crowded tile.
    int tx = x;
    int ty = y;
    const int32_t found = FindUncrowdedTile(this, 1, m_motion.routeSteps, &tx, &ty, 1);
    if (found == 0 || (tx == x && ty == y))
        return MakeWay::Refused;
    const int sx = tx > x ? 1 : tx < x ? -1 : 0;
    const int sy = ty > y ? 1 : ty < y ? -1 : 0;
    SetMakeWayAction(DirectionOfStep(sx, sy));
    return kAirStepCost;
}

int CUnit::EvaluateGroundMakeWay(int depth, uint64_t steps, int rise)
{
    // A unit under way is waited for; a pause at rest counts as no time to wait.
    if (IsUnderWay(*this)) {
        const int remaining = EstimateStepTicks(0, nullptr);
        if (remaining > 0)
            return -remaining;
    }
    const int x = m_position.TileX();
    const int y = m_position.TileY();
    const int layer = m_position.Layer();
    const int askerStep = RouteSteps::Direction(steps, 0);
    int best = -1;
    int bestDirection = -1;
    for (int k = 0; k <= 8; ++k) {
        // With an asker on the way (depth > 0) its own direction is tried last, and only wins
        // when clearly cheaper: moving on ahead of it keeps it waiting behind.
        int direction = k;
        if (k == 8) {
            if (depth <= 0)
                continue;
            direction = askerStep;
        } else if (depth > 0 && k == askerStep) {
            continue;
        }
        const STileDirection& step = TileDirection(direction);
        const int nx = x + step.dx;
        const int ny = y + step.dy;
        if (!Path::IsMoveOpen(x, y, layer, direction) || !MayStandOn(nx, ny, layer))
            continue;
        const int field = LayerField(nx, ny, layer);
        if (field >= TileMark::Guide)
            continue;
        int32_t entry = direction;
        int cost = EstimateStepTicks(1, &entry);
        if (field != TileMark::Free) {
            const SMakeWayState& state = MakeWayState();
            if (depth - 1 < kDeepestEvaluation || state.evaluations - state.passEvaluations >= kMostEvaluations)
                continue;
            CUnit* other = UnitOnTile(nx, ny, layer);
            const int answer = other != nullptr ? other->EvaluateMakeWay(depth - 1, PopStep(steps), rise) : -1;
            if (answer < 0)
                continue;
            cost += answer;
        }
        bool better = best < 0 || cost < best;
        if (k == 8 && best >= 0)
            better = field == TileMark::Free ? 3 * cost < best : cost < 3 * best;
        if (better) {
            best = cost;
            bestDirection = direction;
        }
    }
    if (bestDirection >= 0)
        SetMakeWayAction(bestDirection);
    return best;
}

// --- carrying it out -------------------------------------------------------------------------------

void CUnit::WaitForNextBlocker()
{
    m_motion.stepTicks = m_motion.stepTicksLeft = kLongWait;
    SetFlagBits(UnitFlag::WaitingForWay);
    m_motion.blockWait = kChainWait;
}

int CUnit::PerformMakeWay(int requesterCost, int requesterCode)
{
    SUnitMotion& m = m_motion;
    ClearFlagBits(UnitFlag::WaitingForWay | UnitFlag::MakingWay | UnitFlag::LiftPending);
    const int action = m.makeWayRequest & 15;
    m.makeWayRequest = uint8_t(action | (requesterCode & 15) << 4);
    if (action >= MakeWay::Nothing)
        return 1;
    const int x = m_position.TileX();
    const int y = m_position.TileY();
    const int layer = m_position.Layer();
    const bool standing = IsStanding();
    auto enterMoveState = [this] {
        if (!IsMoving())
            SetMoveState(UnitState::Moving);
    };
    if (IsAirUnit()) {
        const int entry = EntryLevel(*this);
        const int radius = GetLevelRadius();
        int tx = x;
        int ty = y;
        int level = 0;
        if (action <= MakeWay::SameTile) {
            if (action < MakeWay::SameTile) {
                tx += TileDirection(action).dx;
                ty += TileDirection(action).dy;
            }
            m.targetTileX = uint8_t(tx);
            m.targetTileY = uint8_t(ty);
            level = entry;
        } else {
            const int n = action - 8;
            level = m.routeLevels != 0 ? entry + radius + n : radius;
        }
        if (LevelHeld(tx, ty, level)) {
            // The unit holding that level makes way first; this one waits for it.
            CUnit* other = UnitAtLevel(tx, ty, level);
            const int answer = other != nullptr && other != this ? other->PerformMakeWay(requesterCost, action) : 0;
            WaitForNextBlocker();
            enterMoveState();
            return answer + kAirStepCost;
        }
        if (action > MakeWay::SameTile) {
            const int n = action - 8;
            if (m.routeLevels != 0) {
                for (int k = 0; k < n; ++k)
                    MarkLevelSpan(true, x, y, entry + radius + 1 + k, entry + radius + 1 + k, 0);
                m.routeLevels += uint64_t(n) << 4;
            } else {
                PutOnLevelZero(*this, x, y);
            }
            SetFlagBits(UnitFlag::StepCommitted);
        }
        SetFlagBits(UnitFlag::LiftPending);
        if (standing)
            m.stepTicksLeft = 1;
        m.blockWait = RequestWait(requesterCost);
        enterMoveState();
        return kAirStepCost;
    }

    // A ground unit steps to the neighbour N; on its own target it steps back again afterwards,
    // or moves its target along when it may.
    const int nx = x + TileDirection(action).dx;
    const int ny = y + TileDirection(action).dy;
    const bool layerAbove = layer != 0;
    const bool onTarget = x == m.targetTileX && y == m.targetTileY && layerAbove == ((m.targetMode & 2) != 0);
    uint64_t queue = OneStep(action, 1);
    if (onTarget) {
        if (m.targetMode & 8) {
            m.targetTileX = uint8_t(nx);
            m.targetTileY = uint8_t(ny);
            m.targetMode = uint16_t(0xFFFC | (layerAbove ? 2 : 0) | (m.targetMode & 1));
        } else {
            queue = OneStep(action, 2) | uint64_t(OppositeDirection(action)) << 3;
        }
        SetIdle(1);
        enterMoveState();
    }
    int32_t entryStep = action;
    const int stepTime = EstimateStepTicks(1, &entryStep) + 1;
    if (LayerField(nx, ny, layer) != TileMark::Free) {
        if (onTarget)
            queue |= RouteSteps::StepAside;
        m.routeSteps = m.guideSteps = queue;
        CUnit* other = UnitOnTile(nx, ny, layer);
        if (other != nullptr && other != this)
            other->PerformMakeWay(requesterCost, action);
        WaitForNextBlocker();
        m_routeRegions.SetSize(0, -1, 0);
        return stepTime;
    }
    queue |= RouteSteps::StepAside;
    m.routeSteps = m.guideSteps = queue;
    SetFlagBits(UnitFlag::LiftPending);
    m_routeRegions.SetSize(0, -1, 0);
    const int plane = GetMovementClass() & 1;
    CPathRegion* here = PathRegionAt(x, y, layer, plane);
    CPathRegion* there = PathRegionAt(nx, ny, layer, plane);
    if (here != nullptr)
        m_routeRegions.Add(here);
    if (there != nullptr && there != here)
        m_routeRegions.Add(there);
    if (standing)
        m.stepTicksLeft = 1;
    SetFlagBits(UnitFlag::StepCommitted);
    SetTileLayer(TileMark::Entering, nx, ny, layer, 1);
    m.blockWait = RequestWait(requesterCost);
    return stepTime;
}

// --- the hand-over of units holding flight levels ----------------------------------------------------

int CUnit::CompleteLevelHandOver()
{
    SUnitMotion& m = m_motion;
    ClearFlagBits(UnitFlag::LiftPending);
    const int action = m.makeWayRequest & 15;
    const int code = m.makeWayRequest >> 4;
    const int x = m_position.TileX();
    const int y = m_position.TileY();
    const int entry = EntryLevel(*this);
    const int radius = GetLevelRadius();
    if (action < MakeWay::FirstRise) {
        CUnit* asker = UnitAtLevel(x, y, std::clamp(entry + code, 0, kFlightLevels - 1));
        if (asker == nullptr || !asker->IsStanding())
            return MakeWay::NoUnit;
        ReleaseAsker(*asker);
        if (asker->HasFlags(UnitFlag::StandsOnLayer))
            PutOnLevelZero(*asker, x, y);
        return 1;
    }
    if (code >= MakeWay::FirstRise && code <= 11) {
        CUnit* asker = nullptr;
        if (radius + 2 < entry) {
            asker = UnitAtLevel(x, y, std::max(0, entry + 1 + 3 * (2 - radius) - code));
        } else {
            asker = UnitOnTile(x, y, 0);
            if (asker == nullptr)
                asker = UnitAtLevel(x, y, GetHeightClass(x, y));
        }
        if (asker == nullptr || !asker->IsStanding())
            return MakeWay::NoUnit;
        ReleaseAsker(*asker);
        SUnitMotion& a = asker->Motion();
        const int askerAction = a.makeWayRequest & 15;
        if (a.routeLevels > 15 && askerAction >= MakeWay::FirstRise && askerAction <= 11) {
            const int askerEntry = EntryLevel(*asker);
            for (int k = 0; k <= askerAction - MakeWay::FirstRise; ++k) {
                const int level = askerEntry + asker->GetLevelRadius() + 1 + k;
                MarkLevelSpan(true, x, y, level, level, 0);
                a.routeLevels += 0x10;
            }
        }
        return 1;
    }
    if (action <= 11 && code < MakeWay::SameTile && m.routeLevels == 0x11) {
        SetTileLayer(TileMark::Entering, x, y, 0, 1);
        const STileDirection& back = TileDirection(OppositeDirection(code));
        CUnit* asker = UnitOnTile(x + back.dx, y + back.dy, 0);
        if (asker == nullptr || !asker->IsStanding())
            return MakeWay::NoUnit;
        ReleaseAsker(*asker);
        return 1;
    }
    return 1;
}

// --- leaving the map ---------------------------------------------------------------------------------

void CUnit::WithdrawMakeWayRequests()
{
    SUnitMotion& m = m_motion;
    const int x = m_position.TileX();
    const int y = m_position.TileY();
    const int layer = m_position.Layer();
    if (HasFlags(UnitFlag::WaitingForWay)) {
        // The unit it asked forgets who asked: nothing is handed over to a unit that is gone.
        const int direction = m.makeWayRequest & 15;
        CUnit* asked = nullptr;
        if (direction < MakeWay::SameTile)
            asked = UnitOnTile(x + TileDirection(direction).dx, y + TileDirection(direction).dy, layer);
        else if (direction == MakeWay::SameTile)
            asked = UnitOnTile(x, y, layer);
        else
            asked = UnitAtLevel(x, y, EntryLevel(*this) - GetLevelRadius() - 1);
        if (asked != nullptr && asked != this)
            asked->Motion().makeWayRequest = uint8_t(asked->Motion().makeWayRequest | 0xF0);
    }
    if (HasFlags(UnitFlag::LiftPending)) {
        // The unit that waits for this one's way is let go to plan again.
        const int code = m.makeWayRequest >> 4;
        CUnit* asker = nullptr;
        if (code < MakeWay::SameTile) {
            const STileDirection& back = TileDirection(OppositeDirection(code));
            asker =
                IsAirUnit() ? UnitAtLevel(x, y, EntryLevel(*this) + code) : UnitOnTile(x + back.dx, y + back.dy, layer);
        } else if (code == MakeWay::SameTile) {
            asker = UnitOnTile(x, y, layer);
        }
        if (asker != nullptr && asker != this && asker->HasFlags(UnitFlag::WaitingForWay)) {
            asker->ClearFlagBits(UnitFlag::WaitingForWay);
            asker->Motion().stepTicksLeft = 1;
        }
    }
}

// --- the less crowded tile ---------------------------------------------------------------------------

namespace {

// One search: the answers of the tiles seen, by depth, in a window round the start, so that no
// tile is searched twice at the same depth (the answer depends only on the tile and the depth).
struct SUncrowdedSearch {
    static constexpr int kMinDepth = -5;
    static constexpr int kMaxDepth = 1;
    static constexpr int kReach = kMaxDepth - kMinDepth + 1;
    static constexpr int kSide = 2 * kReach + 1;
    struct SEntry {
        int32_t answer;
        uint8_t x;
        uint8_t y;
        bool known;
    };
    CUnit* unit;
    uint64_t steps;
    int strict;
    int startX;
    int startY;
    int radius;
    bool air;
    SEntry seen[kMaxDepth - kMinDepth + 1][kSide][kSide];

    SEntry* Slot(int depth, int x, int y)
    {
        const int wx = x - startX + kReach;
        const int wy = y - startY + kReach;
        if (depth < kMinDepth || depth > kMaxDepth || wx < 0 || wy < 0 || wx >= kSide || wy >= kSide)
            return nullptr;
        return &seen[depth - kMinDepth][wy][wx];
    }

    int32_t Search(int depth, uint64_t depthSteps, int* tileX, int* tileY);
};

// Units that stand on the centre of a tile on the surface with a level plan; -1 leaves out the
// searching unit, which stands there.
int StandingFliersOn(int x, int y)
{
    int count = -1;
    ForEachLiveInCell(x >> 2, y >> 2, [&](CGameObject& object) {
        if (!IsKind(object.GetClassId(), ClassId::Unit))
            return;
        const CUnit& other = static_cast<const CUnit&>(object);
        const SMapPosition& p = other.GetPosition();
        if (p.x == TileCentre(x) && p.y == TileCentre(y) && p.Layer() == 0 && other.Motion().routeLevels != 0)
            ++count;
    });
    return count;
}

int32_t SUncrowdedSearch::Search(int depth, uint64_t depthSteps, int* tileX, int* tileY)
{
    if (depth < kMinDepth)
        return MakeWay::Unreachable;
    const int x = *tileX;
    const int y = *tileY;
    SEntry* slot = Slot(depth, x, y);
    if (slot != nullptr && slot->known) {
        if (slot->answer != 0 && slot->answer != MakeWay::Unreachable) {
            *tileX = slot->x;
            *tileY = slot->y;
        }
        return slot->answer;
    }
    ++MakeWayState().uncrowdedVisits;
    const int index = TileIndex(x, y);
    const int crowding = std::popcount(Planes().flightMask[index]);
    const int floor = GetHeightClass(x, y);
    int32_t answer = -1;
    if ((!strict || crowding < 3) && crowding + floor < 13 - 3 * radius)
        answer = 0;
    if (answer < 0 && depth == 1) {
        const int count = air ? StandingFliersOn(x, y) : -1;
        if ((!strict || count == 0) && count < 4 - (floor + 2) / 3)
            answer = 0;
    }
    int bestX = x;
    int bestY = y;
    if (answer < 0) {
        const int first = RouteSteps::Direction(depthSteps, 0);
        const int e = int(unit->Motion().routeLevels & 15);
        int32_t best = MakeWay::Unreachable;
        for (int k = e; k <= e + 8; ++k) {
            int direction = k % 9;
            if (depth > 0) {
                if (direction == first)
                    continue;
                if (direction == 8)
                    direction = first;
            } else if (direction == 8) {
                continue;
            }
            int cx = x + TileDirection(direction).dx;
            int cy = y + TileDirection(direction).dy;
            if (!IsPlaneTile(cx, cy) || (Planes().groundHeight[TileIndex(cx, cy)] >> 12) == 15)
                continue;
            const int32_t candidate = Search(depth - 1, PopStep(depthSteps), &cx, &cy);
            if (candidate < best) {
                best = candidate;
                bestX = cx;
                bestY = cy;
            }
        }
        answer = best < MakeWay::Unreachable ? best + 1 : 0;
        if (answer == 0) {
            bestX = x;
            bestY = y;
        }
    }
    if (slot != nullptr)
        *slot = {answer, uint8_t(bestX), uint8_t(bestY), true};
    if (answer != 0) {
        *tileX = bestX;
        *tileY = bestY;
    }
    return answer;
}

} // namespace

int32_t FindUncrowdedTile(CUnit* unit, int depth, uint64_t steps, int* tileX, int* tileY, int strict)
{
    if (unit == nullptr || tileX == nullptr || tileY == nullptr || !IsPlaneTile(*tileX, *tileY))
        return 0;
    // One search at a time runs on the game thread; its table is kept between searches.
    static const std::unique_ptr<SUncrowdedSearch> s_search = std::make_unique<SUncrowdedSearch>();
    SUncrowdedSearch* search = s_search.get();
    search->unit = unit;
    search->steps = steps;
    search->strict = strict;
    search->startX = *tileX;
    search->startY = *tileY;
    search->radius = unit->GetLevelRadius();
    search->air = unit->IsAirUnit() != 0;
    for (auto& plane : search->seen)
        for (auto& row : plane)
            for (auto& entry : row)
                entry.known = false;
    return search->Search(depth, steps, tileX, tileY);
}
