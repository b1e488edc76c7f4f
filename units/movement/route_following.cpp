// Route following: which way a ground unit steps next, once per tile. The unit keeps the region
// path of the world's route search and a queue of up to 19 tile steps; it searches anew when the
// path lost a region, when the target moved too far from the one the path was built for, when
// the queue ran out, and when the next tile is blocked (once plainly, once around the blocked
// region). Every search is counted by the route limiter, one that takes a plan shared with earlier
// searches for the same goal by the shared route limiter; a unit refused waits its turn (up to 40
// ticks), one refused a shared plan a tick.
#include "units/unit.h"

#include "units/movement/directions.h"
#include "units/movement/move_limiters.h"
#include "units/platoon/platoon.h"
#include "world/path/path_sectors.h"
#include "world/path/path_tiles.h"
#include "world/path/region_flows.h"
#include "world/path/unit_route.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"

#include <cstdlib>

namespace {

constexpr uint64_t kDirectionBits = (uint64_t(1) << 57) - 1;
constexpr uint64_t kCountBits = uint64_t(31) << RouteSteps::CountShift;
constexpr int kBlockedDiagonal = 6;

int Field(int x, int y, int layer)
{
    return IsPlaneTile(x, y) ? int(TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], layer)) : TileMark::Guide;
}

// The queue with its first step taken: the directions move down, the count drops by one; the
// complete and step-aside bits stay.
uint64_t PopStep(uint64_t steps)
{
    const int count = RouteSteps::Count(steps);
    const uint64_t kept = steps & (RouteSteps::Complete | RouteSteps::StepAside);
    const uint64_t rest = (steps & kDirectionBits) >> 3;
    return kept | rest | (uint64_t(count > 0 ? count - 1 : 0) << RouteSteps::CountShift);
}

uint64_t WithoutCount(uint64_t steps) { return steps & ~(kCountBits | RouteSteps::Complete); }

CUnit* UnitOn(int x, int y, int layer)
{
    if (!IsPlaneTile(x, y))
        return nullptr;
    CMapObject* found = nullptr;
    GetUnitOnTile(x, y, layer, &found);
    CUnit* unit = found != nullptr && (found->GetClassId() & ClassId::Unit) == ClassId::Unit
                      ? static_cast<CUnit*>(found)
                      : nullptr;
    if (found != nullptr)
        found->Release(); // the tile's cell list keeps the unit
    return unit;
}

// No part of its step moves (pose kinds 3 and 2 may turn and pose on the spot).
bool StandsStill(const CUnit& unit)
{
    const SUnitMotion& m = unit.Motion();
    const int poseKind = MovementWord::PoseKind(unit.GetMovementWord());
    return m.stepDX == 0 && m.stepDY == 0 && m.stepDZ == 0 && m.stepCurveLength == 0 &&
           (m.stepDHeading == 0 || poseKind == 3) && (m.stepDPose == 0 || poseKind == 2);
}

// The direction nearest a heading.
int DirectionNearHeading(int heading)
{
    constexpr int kByEighth[8] = {0, 5, 1, 6, 2, 7, 3, 4};
    return kByEighth[((heading + 16) >> 5) & 7];
}

// Whether a diagonal step in direction d from (x, y) runs between two tiles being entered while the
// unit entering one of them crosses it the other way.
bool IsCrossedDiagonal(int x, int y, int d, int layer)
{
    if (d < 4)
        return false;
    const STileDirection& sideA = TileDirection((d - 1) & 3);
    const STileDirection& sideB = TileDirection(d & 3);
    if (Field(x + sideA.dx, y + sideA.dy, layer) != TileMark::Entering ||
        Field(x + sideB.dx, y + sideB.dy, layer) != TileMark::Entering)
        return false;
    const CUnit* other = UnitOn(x + sideA.dx, y + sideA.dy, layer);
    int crossing = ((d + 1) & 3) + 4;
    if (other == nullptr) {
        other = UnitOn(x + sideB.dx, y + sideB.dy, layer);
        crossing = ((d - 1) & 3) + 4;
    }
    return other != nullptr && other->IsMoving() && other->HasFlags(UnitFlag::StepCommitted) &&
           RouteSteps::Direction(other->Motion().routeSteps, 0) == crossing;
}

// A ground unit on a neighbour of (x, y), other than `self`, whose committed step leads into it.
bool IsSteppedIntoByOther(int x, int y, int layer, const CUnit* self, int skipX, int skipY)
{
    for (int d = 0; d < 8; ++d) {
        const STileDirection& step = TileDirection(d);
        const int fromX = x - step.dx;
        const int fromY = y - step.dy;
        if (fromX == skipX && fromY == skipY)
            continue;
        const CUnit* unit = UnitOn(fromX, fromY, layer);
        if (unit != nullptr && unit != self && !unit->IsAirUnit() && unit->HasFlags(UnitFlag::StepCommitted) &&
            RouteSteps::Direction(unit->Motion().routeSteps, 0) == d)
            return true;
    }
    return false;
}

// A unit whose next tile is held by a ground unit that is on its way somewhere else (a unit of
// the same group order, moving or still waiting for its route) waits for it and looks again
// every tick, keeping its route: a crowd given one order flows, each unit following the one
// ahead as soon as that one sets out, instead of every unit searching again and asking the units
// ahead to make way. After kMostFellowWaits looks in a row (40 ticks) the unit deals with the
// blocker as with any other (it may be stuck behind one that waits in turn).
constexpr int kFellowLookTicks = 1;
constexpr uint8_t kMostFellowWaits = 40;
// A unit that has looked this many times in a row at a next tile it may take now is given the
// tile before one that waited less (see IsTileOwedToOther).
constexpr uint8_t kLongFellowWaits = 16;
// A standing unit whose next step needs a turn of this many eighths or more turns first and
// claims the tile only with the rest of the turn ahead of it (see FollowRoute).
constexpr int kTurnFirstEighths = 3;
// A unit waiting for a holder that stands without a route (refused its search, or blocked in turn
// and searching again) searches a way round it once it has looked this many times in a row, and
// again every kRoundLooks looks (see FollowRoute).
constexpr uint8_t kRoundLooks = 4;

// Whether the ground unit standing on (x, y) is on its way to a target elsewhere (or about to take
// up an order), and not towards (fromX, fromY).
bool IsGoingOn(const CUnit& unit, int x, int y, int layer, int fromX, int fromY)
{
    const SUnitMotion& m = unit.Motion();
    if (unit.IsAirUnit() || unit.HasFlags(UnitFlag::WithPlatoon))
        return false;
    // An order given in this tick that the unit takes up on its own turn of the tick.
    if (unit.GetOrder().command != OrderNumber::None)
        return true;
    // A unit at rest has its own tile for its target (one that gave up too).
    const bool targetLayer = (m.targetMode & TargetMode::TargetLayer) != 0;
    if (m.targetTileX == x && m.targetTileY == y && targetLayer == (layer != 0))
        return false;
    if (RouteSteps::Count(m.routeSteps) > 0) {
        const STileDirection& next = TileDirection(RouteSteps::Direction(m.routeSteps, 0));
        if (x + next.dx == fromX && y + next.dy == fromY)
            return false; // head on
    }
    return true;
}

// Eighths of a turn from a heading to the heading of direction d.
int TurnEighths(int heading, int d)
{
    const int needed = int8_t(uint8_t(TileDirection(d).heading - heading));
    return (std::abs(needed) + 31) / 32;
}

// Whether a step from (x, y) in direction d leads onto a tile that is held now: a unit stands on
// it or is stepping into it, or a moving unit crosses the diagonal.
bool IsStepHeld(int x, int y, int d, int layer)
{
    const STileDirection& step = TileDirection(d);
    return Field(x + step.dx, y + step.dy, layer) != TileMark::Free || IsCrossedDiagonal(x, y, d, layer);
}

} // namespace

// The search costs a diagonal step as much as a straight one, so the route's second tile is often
// as near through another neighbour as through the first tile. When the first tile is held (a
// crowd given one order: a neighbour's step into it, a unit that waits on it), the unit goes on
// through a free neighbour of the same terrain instead of searching again or waiting: a search
// made on the same view of the crowd would lead the same way, often backwards and into another
// held tile, and the unit would turn round for it. Of the free ways it takes the one with the
// least turn. The neighbour may lie in another region than the first tile (regions are cut at
// every sector line): the unit passes it on its way to the route's second tile, and the moves
// both ways are open.
// A standing unit whose first step needs a turn long enough for it to turn first
// (kTurnFirstEighths) goes such a way too, held first tile or not, when the way needs less turn:
// the search weighs a diagonal step as a straight one whatever the unit's heading, and while the
// unit turns the tiles round it fill with the units of its crowd.
bool CUnit::StepRoundHeldTile(int tileX, int tileY, int layer, bool standing)
{
    uint64_t& steps = m_motion.routeSteps;
    const int count = RouteSteps::Count(steps);
    // A platoon's steps are its group's, steps queued to make way the ones the asker counted on.
    if (count < 2 || HasFlags(UnitFlag::WithPlatoon) || (steps & RouteSteps::StepAside) != 0)
        return false;
    const int d = RouteSteps::Direction(steps, 0);
    const int firstX = tileX + TileDirection(d).dx;
    const int firstY = tileY + TileDirection(d).dy;
    const int firstTurn = TurnEighths(m_direction.heading, d);
    const bool turnsFar = standing && !HasFlags(UnitFlag::Guided) && firstTurn >= kTurnFirstEighths;
    if (!IsPlaneTile(firstX, firstY))
        return false;
    const bool held = IsStepHeld(tileX, tileY, d, layer);
    if (!held && !turnsFar)
        return false;
    const int secondX = firstX + TileDirection(RouteSteps::Direction(steps, 1)).dx;
    const int secondY = firstY + TileDirection(RouteSteps::Direction(steps, 1)).dy;
    const int kind = TerrainKindOfLayer(Planes().tileWord[TileIndex(firstX, firstY)], layer);
    int best = -1, bestNext = -1, bestTurn = 0;
    for (int c = 0; c < 8; ++c) {
        const int x = tileX + TileDirection(c).dx;
        const int y = tileY + TileDirection(c).dy;
        const bool onSecond = x == secondX && y == secondY;
        const int next = onSecond ? -1 : DirectionOfStep(secondX - x, secondY - y);
        if (c == d || (!onSecond && next < 0) || !IsPlaneTile(x, y) || IsStepHeld(tileX, tileY, c, layer) ||
            !Path::IsMoveOpen(tileX, tileY, layer, c) || (next >= 0 && !Path::IsMoveOpen(x, y, layer, next)) ||
            TerrainKindOfLayer(Planes().tileWord[TileIndex(x, y)], layer) != kind)
            continue;
        const int turn = TurnEighths(m_direction.heading, c);
        if (best < 0 || turn < bestTurn) {
            best = c;
            bestNext = next;
            bestTurn = turn;
        }
    }
    if (best < 0 || (!held && bestTurn >= firstTurn))
        return false;
    // The two steps to the second tile become one or two; the rest of the queue stays.
    const uint64_t rest = (steps & kDirectionBits) >> 6;
    const uint64_t directions =
        bestNext >= 0 ? uint64_t(best) | uint64_t(bestNext) << 3 | rest << 6 : uint64_t(best) | rest << 3;
    const int taken = bestNext >= 0 ? 2 : 1;
    steps = (steps & (RouteSteps::Complete | RouteSteps::StepAside)) | (directions & kDirectionBits) |
            uint64_t(count - 2 + taken) << RouteSteps::CountShift;
    return true;
}

bool CUnit::MayFollowInto(CUnit& holder, int d, int tileX, int tileY, int layer)
{
    constexpr uint32_t kHandingOver =
        UnitFlag::WaitingForWay | UnitFlag::MakingWay | UnitFlag::LiftPending | UnitFlag::Guided;
    if (HasFlags(UnitFlag::WithPlatoon) || holder.IsAirUnit() || !holder.IsMoving() ||
        !holder.HasFlags(UnitFlag::StepCommitted) || (holder.GetFlags() & kHandingOver) != 0)
        return false;
    const int x = tileX + TileDirection(d).dx;
    const int y = tileY + TileDirection(d).dy;
    const STileDirection& out = TileDirection(RouteSteps::Direction(holder.Motion().routeSteps, 0));
    if (x + out.dx == tileX && y + out.dy == tileY)
        return false; // head on
    // The holder is on its way out (it has turned) and is across the border in no more ticks than
    // this unit needs to reach the border of the holder's tile.
    const int leaves = holder.TicksToLeaveTile();
    const int32_t step = d;
    if (leaves < 0 || EstimateStepTicks(1, &step) - 1 < leaves)
        return false;
    // One unit follows at a time.
    return !IsSteppedIntoByOther(x, y, layer, this, tileX, tileY);
}

bool CUnit::IsTileOwedToOther(int x, int y, int layer)
{
    constexpr uint32_t kNotLooking = UnitFlag::StepCommitted | UnitFlag::WaitingForWay | UnitFlag::MakingWay |
                                     UnitFlag::LiftPending | UnitFlag::Guided | UnitFlag::WithPlatoon;
    if (HasFlags(UnitFlag::WithPlatoon))
        return false;
    const int field = Field(x, y, layer);
    CUnit* holder = field == TileMark::Entering ? UnitOn(x, y, layer) : nullptr;
    for (int d = 0; d < 8; ++d) {
        const STileDirection& step = TileDirection(d);
        const int fromX = x - step.dx;
        const int fromY = y - step.dy;
        if (Field(fromX, fromY, layer) == TileMark::Free)
            continue;
        CUnit* waiter = UnitOn(fromX, fromY, layer);
        if (waiter == nullptr || waiter == this || waiter->IsAirUnit() || (waiter->GetFlags() & kNotLooking) != 0)
            continue;
        // Its queue leads into the tile, it has looked at it long and more often than this unit,
        // and it looks again within a tick.
        const SUnitMotion& m = waiter->Motion();
        if (waiter->m_fellowWaits < kLongFellowWaits || waiter->m_fellowWaits <= m_fellowWaits ||
            m.stepTicksLeft > kFellowLookTicks || RouteSteps::Count(m.routeSteps) == 0 ||
            RouteSteps::Direction(m.routeSteps, 0) != d || IsCrossedDiagonal(fromX, fromY, d, layer))
            continue;
        // It takes the tile at that look: the tile is free, or it may follow the unit on it.
        if (field == TileMark::Free ||
            (holder != nullptr && holder != waiter && waiter->MayFollowInto(*holder, d, fromX, fromY, layer)))
            return true;
    }
    return false;
}

bool CUnit::IsTileClaimedByOther(int tileX, int tileY, int layer)
{
    const CUnit* on = UnitOn(tileX, tileY, layer);
    return (on != nullptr && on != this) || IsSteppedIntoByOther(tileX, tileY, layer, this, -1, -1);
}

int32_t CUnit::HandOverWay(int tileX, int tileY, int layer, int afterStep)
{
    SUnitMotion& m = m_motion;
    const int code = m.makeWayRequest >> 4;
    if (code > 8) {
        ClearFlagBits(UnitFlag::LiftPending);
        return 0;
    }
    const STileDirection& back = TileDirection(OppositeDirection(RouteSteps::Direction(m.routeSteps, 0)));
    const int leftX = tileX + back.dx;
    const int leftY = tileY + back.dy;
    CUnit* asker = nullptr;
    if (code < 8) {
        if (Field(leftX, leftY, layer) != TileMark::Guide)
            SetTileLayer(TileMark::Entering, leftX, leftY, layer, 1);
        const STileDirection& from = TileDirection(OppositeDirection(code));
        asker = UnitOn(leftX + from.dx, leftY + from.dy, layer);
    } else if (IsPlaneTile(leftX, leftY)) {
        CMapObject* found = nullptr;
        GetUnitOnTileMasked(leftX, leftY, GetHeightClass(leftX, leftY), &found);
        if (found != nullptr && (found->GetClassId() & ClassId::Unit) == ClassId::Unit)
            asker = static_cast<CUnit*>(found);
        if (found != nullptr)
            found->Release();
    }
    ClearFlagBits(UnitFlag::LiftPending);
    if (asker == nullptr || asker == this || !StandsStill(*asker))
        return RouteResult::Blocked;
    asker->Motion().stepTicksLeft = 1;
    if (code == 8)
        asker->SetTileLayer(TileMark::Entering, leftX, leftY, layer, 1);
    asker->ClearFlagBits(UnitFlag::WaitingForWay);
    asker->SetFlagBits(UnitFlag::StepCommitted | UnitFlag::LiftPending);
    if (afterStep && RouteSteps::Count(m.routeSteps) > 0)
        m.routeSteps = PopStep(m.routeSteps);
    SetFlagBits(UnitFlag::MakingWay);
    return 0;
}

int CUnit::SearchRoute(int tileX, int tileY, int layer, int heldTile)
{
    SUnitMotion& m = m_motion;
    // A unit whose turn has come takes the room held for it. A route that takes the rest of a plan
    // made for the same goal a few searches ago searches no region graph: the shared route limiter
    // spreads those (a group ordered to one place), not the route limiter.
    const int32_t now = RouteLimiter().Now();
    const bool turnDue = m_routeTurn == now;
    bool shared =
        !HasFlags(UnitFlag::WithPlatoon) && HasSharedRoutePlan(tileX, tileY, layer, m.targetTileX, m.targetTileY,
                                                               (m.targetMode & TargetMode::TargetLayer) ? 1 : 0,
                                                               GetMovementClass(), kStandardOccupancyCosts);
    m_sharedRouteRefused = false;
    m_routeTurnKept = false;
    const int targetLayer = (m.targetMode & TargetMode::TargetLayer) ? 1 : 0;
    // Far from its turn, the unit takes the plan of its goal's flow from here, however short (see
    // kFarTurnTicks), on the shared route limiter.
    CPathRegion* start = nullptr;
    CPathRegion* goal = nullptr;
    bool nearFlow = false;
    if (!shared && !m_routeTurnShared && m_routeTurn - now >= kFarTurnTicks && !HasFlags(UnitFlag::WithPlatoon)) {
        const int plane = Path::PlaneOfClass(GetMovementClass());
        start = PathRegionAt(tileX, tileY, layer, plane);
        goal = PathRegionAt(m.targetTileX, m.targetTileY, targetLayer, plane);
        nearFlow = FollowRegionFlow(start, goal, kStandardOccupancyCosts, 2, nullptr);
    }
    if (nearFlow && !SharedRouteLimiter().Request()) {
        m_routeTurnKept = true;
        m.guideSteps = m.routeSteps;
        return 0;
    }
    // Its turn is not taken: the room goes to others refused (it is for plans of their own).
    if (nearFlow)
        RouteLimiter().ReleaseTurn(m_routeTurn - now);
    shared |= nearFlow;
    if (!shared && !m_routeTurnShared && m_routeTurn > now) {
        // Back before its turn to look for a shared plan (see below), and none yet: the turn held
        // for it stays, and it looks again as often as before.
        m_routeTurnKept = true;
        m.guideSteps = m.routeSteps;
        return 0;
    }
    m_routeTurn = -1;
    CMoveLimiter& limiter = shared ? SharedRouteLimiter() : RouteLimiter();
    bool allowed = nearFlow || (turnDue && m_routeTurnShared == shared ? limiter.RequestOnTurn() : limiter.Request());
    // Refused its own search towards a place others were refused as well: the flow of that place,
    // which serves all of them, is made on the shared route limiter (charged as a region search of
    // the whole graph), and this unit takes its plan from it.
    const bool inDemand = !allowed && !shared && !HasFlags(UnitFlag::WithPlatoon) &&
                          NoteRouteDemand(tileX, tileY, layer, m.targetTileX, m.targetTileY, targetLayer,
                                          GetMovementClass(), kStandardOccupancyCosts);
    if (inDemand && SharedRouteLimiter().Request()) {
        const int made = MakeRouteFlow(tileX, tileY, layer, m.targetTileX, m.targetTileY, targetLayer,
                                       GetMovementClass(), kStandardOccupancyCosts);
        if (made != 0)
            SharedRouteLimiter().Charge(kSharedRouteFlowCharge * kSharedRouteShares);
        allowed = shared = made > 1;
    }
    if (!allowed) {
        // A refused search towards a place that others head for as well takes its turn, but
        // comes back now and then before it: the next of their searches makes the region flow
        // that serves them all. The first to be refused its way there looks less often (most such
        // are on their own), but looks: others may follow it.
        m_sharedRouteRefused = shared;
        m_routeFlowLook = shared || HasFlags(UnitFlag::WithPlatoon) ? 0
                          : inDemand                                 ? kFlowLookTicks
                                                                     : kFirstFlowLookTicks;
        m.guideSteps = m.routeSteps;
        return 0;
    }
    // Every search starts from an empty region path (a step aside too); its storage is kept for
    // the search.
    m_routeRegions.SetSize(0, -1, 0);
    m.routeTargetTileX = m.targetTileX;
    m.routeTargetTileY = m.targetTileY;
    m.targetMode = uint16_t((m.targetMode & ~TargetMode::RouteLayer) | ((m.targetMode & TargetMode::TargetLayer) >> 1));
    m.routeSteps = 0;
    // A platoon member takes the group's route when it may follow it from its tile.
    auto* platoon = HasFlags(UnitFlag::WithPlatoon) ? dynamic_cast<CPlatoon*>(GetPlatoon()) : nullptr;
    if (platoon != nullptr) {
        const uint64_t shared = platoon->GetMemberRoute(this, &m_routeRegions);
        if (shared != 0) {
            m.routeSteps = shared & ~RouteSteps::StepAside;
            return 1;
        }
    }
    if (nearFlow)
        FollowRegionFlow(start, goal, kStandardOccupancyCosts, 2, &m_routeRegions); // BuildRoute keeps it
    uint16_t costs[16];
    for (int kind = 0; kind < 16; ++kind) {
        const int terrainClass = TerrainClassOfKind(kind);
        costs[kind] = terrainClass == 255 ? 0 : uint16_t(GetPassability(terrainClass));
    }
    const uint32_t tilesBefore = TilesSearched();
    const SRouteWord route =
        BuildRoute(tileX, tileY, layer, m.routeTargetTileX, m.routeTargetTileY, m.targetMode & TargetMode::RouteLayer,
                   GetMovementClass(), costs, kStandardOccupancyCosts, m_routeRegions, heldTile);
    if (const uint32_t tiles = TilesSearched() - tilesBefore; shared && tiles > 0)
        SharedRouteLimiter().Charge(kSharedRouteShares - 1 + int(tiles / kSharedRouteTilesPerCharge) * kSharedRouteShares);
    // Bit 58 of the search's word says that the region path changed; in the queue it is the
    // step-aside bit, which a fresh route does not have.
    m.routeSteps = route.value & ~RouteSteps::StepAside;
    if (platoon != nullptr)
        platoon->OnMemberRouteBuilt(this);
    return 1;
}

int32_t CUnit::FollowRoute(int tileX, int tileY, int layer, int afterStep)
{
    SUnitMotion& m = m_motion;
    m_waitsForFellow = false;
    if (HasFlags(UnitFlag::StepCommitted))
        return RouteSteps::Direction(m.routeSteps, 0);

    if (m_dock != nullptr) {
        const int32_t docked = FollowDock(tileX, tileY, layer);
        if (docked != RouteResult::NotDocked && (m_dock != nullptr || docked != RouteResult::NoStep))
            return docked;
    }

    if (HasFlags(UnitFlag::LiftPending)) {
        const int32_t handed = HandOverWay(tileX, tileY, layer, afterStep);
        if (handed != 0)
            return handed;
    }

    if (HasFlags(UnitFlag::MakingWay)) {
        if (afterStep)
            return RouteResult::NoStep;
        ClearFlagBits(UnitFlag::MakingWay);
        if (RouteSteps::Count(m.routeSteps) > 0) {
            const int d = RouteSteps::Direction(m.routeSteps, 0);
            m.targetTileX = uint8_t(tileX + TileDirection(d).dx);
            m.targetTileY = uint8_t(tileY + TileDirection(d).dy);
            m.targetMode =
                uint16_t((m.targetMode & ~TargetMode::TargetLayer) | (layer != 0 ? TargetMode::TargetLayer : 0));
            m.routeSteps = (m.routeSteps & RouteSteps::StepAside) | uint64_t(d);
            // A wait of 0 ticks would read as a step to the north.
            return m.blockWait > 0 ? -int32_t(m.blockWait) : -1;
        }
    }

    if (HasFlags(UnitFlag::WaitingForWay))
        return RouteResult::WaitForWay;

    // The route is searched anew when it has no regions or one of them left the path graph.
    bool rebuild = m_routeRegions.GetCount() == 0;
    for (int i = 0; i < m_routeRegions.GetCount() && !rebuild; ++i)
        rebuild = m_routeRegions[i] == nullptr || !m_routeRegions[i]->IsValid();

    if (afterStep)
        m.routeSteps = PopStep(m.routeSteps);

    // A target that moved keeps the route when it stays in the same region, or moves to a region
    // of the route beside the old target's, while the route still has 4 regions.
    const int targetLayer = (m.targetMode & TargetMode::TargetLayer) ? 1 : 0;
    const int routeLayer = m.targetMode & TargetMode::RouteLayer;
    if (!rebuild &&
        (m.routeTargetTileX != m.targetTileX || m.routeTargetTileY != m.targetTileY || routeLayer != targetLayer)) {
        if (m_routeRegions.GetCount() < 4 || (m.routeSteps & RouteSteps::StepAside) != 0) {
            rebuild = true;
        } else {
            const int plane = Path::PlaneOfClass(GetMovementClass());
            CPathRegion* oldRegion = PathRegionAt(m.routeTargetTileX, m.routeTargetTileY, routeLayer, plane);
            CPathRegion* newRegion = PathRegionAt(m.targetTileX, m.targetTileY, targetLayer, plane);
            if (oldRegion != newRegion) {
                bool onRoute = false;
                for (int i = m_routeRegions.GetCount() - 1; i >= 0 && !onRoute; --i)
                    onRoute = newRegion != nullptr && m_routeRegions[i] == newRegion;
                if (!onRoute)
                    m_routeRegions.SetSize(0, -1, 0);
                rebuild = m_routeRegions.GetCount() < 4 ||
                          (oldRegion != nullptr && (newRegion == nullptr || oldRegion->FindLink(newRegion) < 0));
            }
        }
    }

    // The give-up count: each decision spends one; when none is left the unit stays where it is.
    if ((m.targetMode & TargetMode::GaveUp) == 0) {
        const int count = m.targetMode >> TargetMode::GiveUpShift;
        if (count == 0) {
            m.targetTileX = uint8_t(tileX);
            m.targetTileY = uint8_t(tileY);
            m.targetMode = uint16_t((m.targetMode & ~TargetMode::TargetLayer) |
                                    (layer != 0 ? TargetMode::TargetLayer : 0) | TargetMode::GaveUp);
        } else {
            m.targetMode = uint16_t(m.targetMode - (1 << TargetMode::GiveUpShift));
        }
    }

    const bool onTargetLayer = (layer != 0) == ((m.targetMode & TargetMode::TargetLayer) != 0);
    if (tileX == m.targetTileX && tileY == m.targetTileY && onTargetLayer && RouteSteps::Count(m.routeSteps) == 0)
        return RouteResult::Arrived;

    // Up to three passes: search when needed, then try the next tile; a blocked tile is searched
    // around once plainly and once with the link to its region closed.
    bool search = rebuild || RouteSteps::Count(m.routeSteps) == 0;
    for (int blockedPasses = 0;;) {
        if (search) {
            search = false;
            if (!SearchRoute(tileX, tileY, layer))
                return RouteResult::SearchesExhausted;
            if (RouteSteps::Count(m.routeSteps) == 0)
                return WithoutRouteStep(tileX, tileY, layer);
        }
        StepRoundHeldTile(tileX, tileY, layer, afterStep == 0);
        const int d = RouteSteps::Direction(m.routeSteps, 0);
        const STileDirection& step = TileDirection(d);
        const int nx = tileX + step.dx;
        const int ny = tileY + step.dy;
        int field = Field(nx, ny, layer);
        if (field == TileMark::Free && IsCrossedDiagonal(tileX, tileY, d, layer))
            field = kBlockedDiagonal;
        CUnit* other = field >= TileMark::Entering && field <= TileMark::Busy && !HasFlags(UnitFlag::WithPlatoon)
                           ? UnitOn(nx, ny, layer)
                           : nullptr;
        // A unit on its way out of the tile leaves it to this one, which follows it in: a column
        // moves off together instead of each unit waiting for the tile ahead to empty.
        const bool follows = field == TileMark::Entering && other != nullptr && other != this &&
                             MayFollowInto(*other, d, tileX, tileY, layer) &&
                             !IsCrossedDiagonal(tileX, tileY, d, layer);
        // A unit that has waited long for the tile takes it first. Of the units that may take a
        // tile from the same tick on (those that follow its leaving holder, say), the first in the
        // tick order gets it: without this, a unit beside a stream of passing units, later in the
        // order than the unit of the stream behind the tile, would wait for the whole stream.
        if ((field == TileMark::Free || follows) && IsTileOwedToOther(nx, ny, layer)) {
            ++m_fellowWaits;
            m_waitsForFellow = true;
            return -kFellowLookTicks;
        }
        // A standing unit that faces far from its step turns towards it before it claims the tile:
        // a claimed tile is held from the units beside it until the unit has turned and is out of
        // its own tile, and a half turn alone takes 12 ticks. Until the rest of its turn is short
        // it keeps its route and looks again after each eighth of the turn, and a tile held at that
        // look is neither waited for nor searched round: it may be free again when the turn is done.
        // A guided unit claims at once: the planner turns only a unit that claimed its step.
        const bool blocked = field == kBlockedDiagonal || (field >= TileMark::Entering && field <= TileMark::Busy);
        if (!afterStep && (GetFlags() & (UnitFlag::WithPlatoon | UnitFlag::Guided)) == 0 &&
            TurnEighths(m_direction.heading, d) >= kTurnFirstEighths &&
            (field == TileMark::Free || follows || (blocked && blockedPasses == 0))) {
            m_waitsForFellow = true;
            return -kFellowLookTicks;
        }
        if (field == TileMark::Free || follows) {
            SetTileLayer(TileMark::Entering, nx, ny, layer, 1);
            SetFlagBits(UnitFlag::StepCommitted);
            m_fellowWaits = 0;
            return d;
        }
        if (other != nullptr) {
            if (other != this && m_fellowWaits < kMostFellowWaits && IsGoingOn(*other, nx, ny, layer, tileX, tileY)) {
                // A holder without a route may stand for many ticks, and the units behind this one
                // wait in turn: now and then the unit searches round the tile, and takes the way
                // when its first tile is free now. It keeps the new route while it waits on, its
                // old queue when the search is refused.
                if (!afterStep && m_fellowWaits >= kRoundLooks && m_fellowWaits % kRoundLooks == 0 &&
                    RouteSteps::Count(other->Motion().routeSteps) == 0 && !other->HasFlags(UnitFlag::StepCommitted)) {
                    const uint64_t queued = m.routeSteps;
                    m.routeSteps = WithoutCount(queued);
                    if (!SearchRoute(tileX, tileY, layer, TileIndex(nx, ny))) {
                        m.routeSteps = queued;
                    } else if (RouteSteps::Count(m.routeSteps) == 0) {
                        return WithoutRouteStep(tileX, tileY, layer);
                    } else {
                        const int round = RouteSteps::Direction(m.routeSteps, 0);
                        if (Field(tileX + TileDirection(round).dx, tileY + TileDirection(round).dy, layer) ==
                                TileMark::Free &&
                            !IsCrossedDiagonal(tileX, tileY, round, layer)) {
                            blockedPasses = 1;
                            continue;
                        }
                    }
                }
                ++m_fellowWaits;
                m_waitsForFellow = true;
                return -kFellowLookTicks;
            }
            m_fellowWaits = 0;
        }
        if (!blocked || ++blockedPasses > 2)
            break;
        const int plane = Path::PlaneOfClass(GetMovementClass());
        CPathRegion* own = nullptr;
        int closed = -1;
        if (blockedPasses == 2) {
            own = PathRegionAt(tileX, tileY, layer, plane);
            CPathRegion* theirs = PathRegionAt(nx, ny, layer, plane);
            if (theirs == own)
                break;
            closed = own != nullptr ? own->FindLink(theirs) : -1;
        }
        m.routeSteps = WithoutCount(m.routeSteps);
        // The search sees a blocked diagonal as held, and the second pass the closed link. It sees
        // the tile as it is now, not as a search of another unit of the crowd saw it.
        if (field == kBlockedDiagonal)
            SetTileLayer(TileMark::Guide, nx, ny, layer, 0);
        if (closed >= 0)
            own->SetLinkClosed(closed, 1);
        const int searched = SearchRoute(tileX, tileY, layer, TileIndex(nx, ny));
        if (closed >= 0)
            own->SetLinkClosed(closed, 0);
        if (field == kBlockedDiagonal)
            SetTileLayer(TileMark::Free, nx, ny, layer, 0);
        if (!searched)
            return RouteResult::SearchesExhausted;
        if (RouteSteps::Count(m.routeSteps) == 0)
            return WithoutRouteStep(tileX, tileY, layer);
    }
    return AfterBlockedPasses(tileX, tileY, layer, afterStep);
}

int32_t CUnit::WithoutRouteStep(int tileX, int tileY, int layer)
{
    SUnitMotion& m = m_motion;
    // The route's word without moves but final: the unit stands on the passage tile it must use
    // next, and asks the entrance there to take it.
    if ((m.routeSteps & RouteSteps::Complete) != 0 && Field(tileX, tileY, layer) == TileMark::Guide) {
        const int32_t entered = EnterPassage(tileX, tileY, tileX, tileY, layer);
        if (entered != RouteResult::NotDocked)
            return entered;
    }
    m.routeSteps = uint64_t(DirectionNearHeading(m_direction.heading));
    return RouteResult::NoStep;
}

int32_t CUnit::AfterBlockedPasses(int tileX, int tileY, int layer, int afterStep)
{
    SUnitMotion& m = m_motion;
    const int d = RouteSteps::Direction(m.routeSteps, 0);
    const int nx = tileX + TileDirection(d).dx;
    const int ny = tileY + TileDirection(d).dy;
    const int field = Field(nx, ny, layer);
    const int count = RouteSteps::Count(m.routeSteps);

    // A target area full of standing units: the unit stops short instead of pushing in.
    if ((field == TileMark::Idle || field == TileMark::Busy) && (m.routeSteps & RouteSteps::Complete) != 0 &&
        count < 5 && (m.targetMode & TargetMode::StopShort) != 0) {
        bool full = true;
        int x = tileX, y = tileY;
        for (int i = 0; i < count && full; ++i) {
            x += TileDirection(RouteSteps::Direction(m.routeSteps, i)).dx;
            y += TileDirection(RouteSteps::Direction(m.routeSteps, i)).dy;
            const int f = Field(x, y, layer);
            full = f == TileMark::Idle || f == TileMark::Busy;
        }
        if (full) {
            m.routeSteps = WithoutCount(m.routeSteps);
            m.guideSteps = m.routeSteps;
            return RouteResult::NoStep;
        }
    }

    // The route's last step leads onto a passage tile: the tunnel entrance there leads the unit
    // on (or keeps it waiting); no other guiding object answers here.
    if (field == TileMark::Guide && count == 1) {
        const int32_t entered = EnterPassage(nx, ny, tileX, tileY, layer);
        return entered != RouteResult::NotDocked ? entered : RouteResult::NoGuide;
    }

    const uint64_t queued = m.routeSteps;
    m.routeSteps = WithoutCount(m.routeSteps);
    if (afterStep)
        return RouteResult::Blocked;
    if (m_direction.heading != TileDirection(d).heading)
        return RouteResult::Blocked; // the planner turns the unit first
    // Held in passing: a tile marked as being entered that no unit stands on yet (the next tile of
    // a unit beside it that turns or starts towards it), or a diagonal a moving unit crosses (free
    // here, as the search's mark is gone). It is free again within a step and there is nobody to
    // ask: the unit looks again shortly, a bounded number of times in a row.
    if ((field == TileMark::Free || (field == TileMark::Entering && UnitOn(nx, ny, layer) == nullptr)) &&
        m_fellowWaits < kMostFellowWaits) {
        ++m_fellowWaits;
        return -kFellowLookTicks;
    }
    // The work of a request through a crowd counts against the shared routes of the tick: the
    // units of a crowd given one order ask one after another (see move_limiters.h).
    const uint32_t evaluationsBefore = MakeWayEvaluations();
    const int answer = RequestMakeWay(nx, ny, layer, d, count, queued);
    SharedRouteLimiter().Charge(int((MakeWayEvaluations() - evaluationsBefore) / kSharedRouteMakeWaysPerCharge) *
                                kSharedRouteShares);
    // An accepted request leaves the unit waiting for the way; an answer of 0 would read as a
    // step to the north.
    return answer >= 0 ? RouteResult::WaitForWay : answer;
}
