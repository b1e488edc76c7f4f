// The transporter's route flight: in from the world's edge point C along a curved approach (a
// turn towards a tangent point D of one of two turning circles around the entry point E, the
// straight leg to D, the arc to E on the approach heading, the glide to the approach point B),
// the straight runs between B and the dock point A, the holding circle while the landing is taken,
// and the flight out: climb away from B, turn to the world's heading and fly 18 tiles out. Every
// step follows the terrain ahead with its pitch.

#include "units/transporter/transporter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/containers/tables.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "units/transporter/transporter_base_link.h"
#include "units/transporter/transporter_local.h"
#include "units/unit.h"
#include "weapons/projectiles/flight_geometry.h"
#include "world/tiles/heading.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

using transporter_local::Octagonal;

namespace {

constexpr int kHoldingCircleRoll = 24;
constexpr int kTerrainScan = 1024;
constexpr int kTerrainSample = 128;
constexpr int kClimbAwayDistance = 1280;
constexpr int kArcReach = 1024;
constexpr int kOtherTransporterReach = 768;
constexpr double kHalfRoot = 0.7071136;

// Reads the low byte as a signed angle in -128..127, so the difference of two headings comes out
// as the shorter turn: 4 - 250 gives 10.
int Signed(int byte) { return int8_t(uint8_t(byte)); }

STileRect WorldRectOf(CWorldPlayer* owner)
{
    const CWorld* world = owner != nullptr ? owner->GetWorld() : nullptr;
    return world != nullptr ? world->rect : STileRect{0, 0, kPlaneSize, kPlaneSize};
}

SMapPosition Point(int x, int y, int z)
{
    return SMapPosition{uint16_t(std::clamp(x, 0, 0xFFFF)), uint16_t(std::clamp(y, 0, 0xFFFF)), uint16_t(z)};
}

// The point `distance` along `heading` from (x, y).
void Along(int x, int y, int heading, double distance, int* outX, int* outY)
{
    *outX = x + int(distance * double(SinTable[heading & 0xFF]));
    *outY = y - int(distance * double(CosTable[heading & 0xFF]));
}

// Moves the roll a step towards 0.
uint8_t RollTowardsZero(uint8_t roll)
{
    const int r = Signed(roll);
    return uint8_t(r > 0 ? r - 1 : r < 0 ? r + 1 : 0);
}

// Turns the heading a step towards `target` (or by `side`), rolling into the turn.
void TurnStep(SDirection* d, int step)
{
    // The byte wraps, so a turn may pass through heading 0. The roll grows by one a call and needs
    // 24 calls from level to its limit.
    d->heading = uint8_t(d->heading + step);
    const int roll = Signed(d->roll);
    d->roll = uint8_t(step > 0 ? std::min(roll + 1, kHoldingCircleRoll) : std::max(roll - 1, -kHoldingCircleRoll));
}

} // namespace

namespace transporter_local {

int Octagonal(int dx, int dy) { return Dist2(dx, dy); }

int Octagonal(const SMapPosition& a, const SMapPosition& b)
{
    return Dist2(int(a.x) - int(b.x), int(a.y) - int(b.y));
}

} // namespace transporter_local

// --- geometry -------------------------------------------------------------------------------------

int CTransporter::GroundUnder(int x, int y, int layer)
{
    if (layer != 0)
        return 2048;
    const int tx = x >> 8, ty = y >> 8;
    if (!IsPlaneTile(tx, ty))
        return 0;
    const auto& planes = Planes();
    const int index = TileIndex(tx, ty);
    // The lower 13 bits hold the ground height; a higher value in the top plane of layer 0 wins,
    // so flight clears that too.
    return std::max(planes.groundHeight[index] & 0x1FFF, int(planes.topHeight[0][index]));
}

SMapPosition CTransporter::EdgePointFrom(const SMapPosition& p, int heading) const
{
    int x = p.x, y = p.y;
    OffsetInsideMap(p.x, p.y, heading & 0xFF, kEdgeDistance, WorldRectOf(const_cast<CTransporter*>(this)->GetOwner()),
                    &x, &y);
    const int z = std::min(GroundUnder(x, y) + Clearance(), kSkyTop);
    return Point(x, y, z);
}

// Finds the two straight lines from p that touch a turning circle beside e: t1 for the circle to
// the right of the heading, t2 for the one to the left. When p is not outside a circle, its point
// is set to p and its flag to false.
void CTransporter::TangentPoints(const SMapPosition& p, const SMapPosition& e, int heading, int radius,
                                 SMapPosition* t1, bool* valid1, SMapPosition* t2, bool* valid2)
{
    static constexpr int kRight[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // The heading is rounded down to a quarter turn, so the centres lie on an axis through e: with
    // heading 70 the right-hand centre is radius units towards +y.
    const int quarter = (heading & 0xFF) >> 6;
    const int rx = kRight[quarter][0] * radius, ry = kRight[quarter][1] * radius;
    for (int side = 0; side < 2; ++side) {
        const int mx = int(e.x) + (side == 0 ? rx : -rx);
        const int my = int(e.y) + (side == 0 ? ry : -ry);
        const double dx = mx - int(p.x), dy = my - int(p.y);
        const int64_t d = int64_t(std::sqrt(dx * dx + dy * dy));
        SMapPosition* out = side == 0 ? t1 : t2;
        bool* valid = side == 0 ? valid1 : valid2;
        *out = p;
        *valid = d > radius;
        if (!*valid)
            continue;
        // Centre, p and touching point form a right-angled triangle with d as its longest side.
        // With radius 300 and d 500 the tangent is 400 long and leaves the line to the centre by
        // alpha = 26 of 256 steps.
        const int64_t l = int64_t(std::sqrt(double(d * d - int64_t(radius) * radius)));
        const int alpha = l > 0 ? int(std::atan(double(radius) / double(l)) * (128.0 / 3.1415)) : 64;
        const int g = AngleOf(int(dx), int(dy));
        // Passing to the left of the right-hand circle keeps it on the right, so the later arc
        // turns clockwise; the other circle mirrors this.
        const int t = side == 0 ? g - alpha : g + alpha;
        int x = 0, y = 0;
        Along(p.x, p.y, t, double(l), &x, &y);
        *out = Point(x, y, p.z);
    }
}

// Runs the same tangent search as the first tick of the approach, so the transporter enters
// already facing the nearer touching point. From inside both circles it faces opposite to
// worldHeadingValue.
int CTransporter::InitialHeading(const SMapPosition& start, const SMapPosition& b, int approachHeading,
                                 int worldHeadingValue)
{
    int ex = 0, ey = 0;
    Along(b.x, b.y, approachHeading + 128, kEntryDistance, &ex, &ey);
    const SMapPosition e = Point(ex, ey, b.z);
    SMapPosition t1, t2;
    bool v1 = false, v2 = false;
    TangentPoints(start, e, approachHeading, turnRadius, &t1, &v1, &t2, &v2);
    auto euclid = [&](const SMapPosition& t) {
        const double dx = int(t.x) - int(start.x), dy = int(t.y) - int(start.y);
        return dx * dx + dy * dy;
    };
    if (!v1 && !v2)
        return (worldHeadingValue + 128) & 0xFF;
    const SMapPosition& best = !v2 || (v1 && euclid(t1) <= euclid(t2)) ? t1 : t2;
    return AngleOf(int(best.x) - int(start.x), int(best.y) - int(start.y)) & 0xFF;
}

// Splits the speed by the pitch into a part over the ground and a climb, then keeps the result
// inside the world and out of the ground.
SMapPosition CTransporter::StepForward(const SMapPosition& position, const SDirection& direction) const
{
    const double v = GetTemplateValue(TransporterValue::Speed);
    const int pitch = Signed(direction.tilt) & 0xFF;
    const double horizontal = v * double(CosTable[pitch]);
    const double climb = v * double(SinTable[pitch]);
    int x = int(position.x) + int(horizontal * double(SinTable[direction.heading]));
    int y = int(position.y) - int(horizontal * double(CosTable[direction.heading]));
    int z = std::min(int(position.z & 0x1FFF) + int(climb), kSkyTop);
    const STileRect rect = WorldRectOf(const_cast<CTransporter*>(this)->GetOwner());
    // A point past an edge goes to the middle of the edge tile, not onto the border: with left =
    // 10, x = 2500 becomes 2688.
    if (x < rect.left * 256)
        x = rect.left * 256 + 128;
    if (x >= rect.right * 256)
        x = (rect.right - 1) * 256 + 128;
    if (y < rect.top * 256)
        y = rect.top * 256 + 128;
    if (y >= rect.bottom * 256)
        y = (rect.bottom - 1) * 256 + 128;
    // Done after x and y are final, since the ground must be that of the corrected point; a dive
    // therefore ends at ground level.
    z = std::max(z, GroundUnder(x, y));
    return Point(x, y, z);
}

// Samples the ground every half tile. The slope is the steepest angle from the present height to a
// sample, negative while they all lie below.
int CTransporter::ScanTerrainAhead(const SMapPosition& position, int heading, int distance, int* slope) const
{
    const STileRect rect = WorldRectOf(const_cast<CTransporter*>(this)->GetOwner());
    const int z = position.z & 0x1FFF;
    int highest = GroundUnder(position.x, position.y);
    int steepest = -64;
    for (int along = kTerrainSample; along <= distance; along += kTerrainSample) {
        int x = 0, y = 0;
        Along(position.x, position.y, heading, along, &x, &y);
        if (x < rect.left * 256 || y < rect.top * 256 || x >= rect.right * 256 || y >= rect.bottom * 256)
            break;
        const int ground = GroundUnder(x, y);
        highest = std::max(highest, ground);
        steepest = std::max(steepest, ElevationOf(ground - z, along));
    }
    *slope = steepest;
    return highest;
}

// Gives the next pitch for climbing flight; climbed becomes 1 once the height over the ground
// reaches the clearance. Below it the nose rises by two while the terrain ahead is steeper than
// the pitch, else by one up to 21. From the clearance on it returns to level and the slope is not
// regarded.
int CTransporter::AdjustPitch(const SMapPosition& position, int heading, int pitch, int clearance,
                              int* climbed) const
{
    int slope = 0;
    ScanTerrainAhead(position, heading, kTerrainScan, &slope);
    pitch = Signed(pitch);
    if (int(position.z & 0x1FFF) - GroundUnder(position.x, position.y) < clearance) {
        *climbed = 0;
        if (pitch < slope)
            pitch += 2;
        else if (pitch < 21)
            pitch += 1;
    } else {
        *climbed = 1;
        pitch = pitch > 1 ? pitch - 1 : 0;
    }
    return pitch;
}

// Lets the approach sink in stages, to 1280 over the ground in phase 2, 1024 in phase 3 and 592 in
// phase 4. Sinking stops at these heights, but they are not climbed to: a transporter below them
// only levels out unless the terrain ahead rises.
int CTransporter::PitchForPhase(const SMapPosition& position, int heading, int pitch, int phase) const
{
    int slope = 0;
    ScanTerrainAhead(position, heading, kTerrainScan, &slope);
    pitch = Signed(pitch);
    // Terrain comes before the cruise height, or the descent would lead into a slope.
    if (pitch < slope)
        return pitch + 2;
    if (pitch > 0 && slope < 0)
        return pitch - 1;
    const int cruise = phase == 2 ? 0x500 : phase == 3 ? 0x400 : 0x250;
    if (int(position.z & 0x1FFF) - GroundUnder(position.x, position.y) <= cruise)
        return pitch < 0 ? pitch + 1 : pitch;
    return pitch > -16 ? pitch - 1 : pitch;
}

void CTransporter::StepWith(const SDirection& direction) { MoveTo(StepForward(GetPosition(), direction), direction); }

// --- arrival and departure ------------------------------------------------------------------------

int CTransporter::ArriveAtBase(CGameObject* building, int dockAtOnce)
{
    // Ties the transporter to a living base and enters the world at an edge point or directly on
    // the dock. For anything but a live base it returns 0 and changes nothing.
    CTransporterBaseLink& link = TransporterBaseLink::Get();
    if (!link.IsLiveBase(building))
        return 0;
    // Named in full because the member Hold, the holding circle, would hide it.
    transporter_local::Hold(base, building);
    int runway = 0, landingTurn = 0;
    link.GetRunwayPoints(base, &dockPoint, &exitPoint, &runway, &landingTurn);
    exitHeading = uint8_t(runway);
    dockHeading = uint8_t(landingTurn);

    // The start point P0 beside the runway's far end, by the side the transporter comes from.
    CWorldPlayer* owner = GetOwner();
    const int wh = owner != nullptr ? owner->unitsTransportDir : worldHeading;
    const int h = exitHeading;
    const double r = turnRadius;
    static constexpr double kRight[8] = {0, 1 - kHalfRoot, 1, 1 + kHalfRoot, 2, -(1 + kHalfRoot), -1, -(1 - kHalfRoot)};
    static constexpr double kForward[8] = {1, kHalfRoot, 1, kHalfRoot, 0, kHalfRoot, 1, kHalfRoot};
    // The side is taken in eighths of a turn relative to the runway: wh = 96 and h = 32 give k =
    // 2, so P0 lies one turn radius to the right of B and 1280 plus one radius further out.
    const int k = ((wh - h) & 0xFF) / 32;
    const int a = int(r * kRight[k]);
    const int b = int(1280 + r * kForward[k]);
    const double fx = SinTable[h], fy = -double(CosTable[h]);
    const double rx = CosTable[h], ry = SinTable[h];
    const int p0x = int(exitPoint.x) + int(a * rx) + int(b * fx);
    const int p0y = int(exitPoint.y) + int(a * ry) + int(b * fy);
    const SMapPosition p0 = Point(p0x, p0y, exitPoint.z);
    worldHeading = uint8_t(wh);
    edgePoint = EdgePointFrom(p0, wh);
    // Two transporters of the player arriving together get edge points apart.
    if (CTransporter* other = OtherTransporter(); other != nullptr && other != this &&
                                                  other->HasFlags(ObjectFlag::Placed) &&
                                                  other->GetOwner() != nullptr && owner != nullptr &&
                                                  other->GetOwner()->GetWorld() == owner->GetWorld() &&
                                                  Octagonal(other->GetPosition(), edgePoint) < kOtherTransporterReach)
        edgePoint = EdgePointFrom(Point(p0x + kOtherTransporterReach, p0y + kOtherTransporterReach, p0.z), wh);

    // The reservation is made before entering, so the dock counts as taken from the start. If it
    // is already taken, dockAtOnce has no effect and the normal approach follows.
    if (dockAtOnce != 0 && !link.IsLandingReserved(base)) {
        dockReserved = 1;
        link.ReserveLanding(base);
        Enter(dockPoint, SDirection{exitHeading, 0, 0});
        state = kSettling;
        return 1;
    }
    const int heading = InitialHeading(edgePoint, exitPoint, exitHeading - 128, worldHeading);
    Enter(edgePoint, SDirection{uint8_t(heading), 0, 0});
    // TurnToTangent reads 0 as its first tick, the only one on which it may choose the straight
    // way in.
    liftStep = 0;
    routePhase = 2;
    state = kApproach;
    return 1;
}

void CTransporter::PrepareDeparture()
{
    CWorldPlayer* owner = GetOwner();
    if (owner != nullptr)
        worldHeading = owner->unitsTransportDir;
    edgePoint = EdgePointFrom(exitPoint, worldHeading);
}

// A delivery transporter calls this from FlyRoute on each tick while it lacks the reservation. At
// the dock only the listed states give way; on the approach every phase but the final glide does.
// Phase 6 starts the circle at once, where phase 0 would first climb away from B.
void CTransporter::YieldDock()
{
    if ((state == kLoading && subState <= 1) || state == kWaiting || (state == kUnloading && subState == 5)) {
        state = kClosingHatch;
        Offers();
    } else if (state == kApproach && routePhase != 5) {
        GiveUpLanding();
        state = kHolding;
        routePhase = 6;
    }
}

// --- the route states -----------------------------------------------------------------------------

int CTransporter::FlyRoute()
{
    // The result is the state to go on with; routePhase divides it. Leaving uses 0 to climb away
    // and 1 to fly out, holding 0 to climb away and 6 to circle, the approach 2 to 5 in order and
    // 6 to circle until the landing is reserved.
    SpinRotor(1);
    const uint8_t overlay = GetOverlayLevel();
    // Takes ten off a tick and stops at 0 instead of wrapping in the unsigned byte: 25, 15, 5, 0.
    SetOverlayLevel(uint8_t(overlay < 11 ? 0 : overlay - 10));
    CTransporterBaseLink& link = TransporterBaseLink::Get();
    const bool baseLives = base != nullptr && link.IsLiveBase(base);

    // Tested before the loss of the base, which clears the counters below; otherwise a leaving
    // transporter without a base would begin its flight out afresh on each tick and never end it.
    if (state == kLeaving) {
        if (routePhase == 0) {
            if (ClimbAway() == 0) {
                GiveUpLanding();
                liftCounter = 0;
                liftStep = 0;
                routePhase = 1;
            }
            return kLeaving;
        }
        if (FlyOut() != 0)
            return kLeaving;
        LeaveWorld();
        return kOffMap;
    }

    // A lost base ends holding and approach alike. No runway has to be cleared any more, so the
    // flight out starts at phase 1.
    if (!baseLives) {
        liftCounter = 0;
        routePhase = 1;
        liftStep = 0;
        return kLeaving;
    }

    if (state == kHolding) {
        if (routePhase == 0) {
            if (ClimbAway() == 0) {
                GiveUpLanding();
                routePhase = 6;
            }
            return kHolding;
        }
        Hold();
        CPlayer* player = OwningPlayer();
        // The player's delivery transporter goes first: while it is in this world and not leaving,
        // another one keeps circling even if the landing is free.
        auto* delivery = player != nullptr ? dynamic_cast<CTransporter*>(player->unitTransporter) : nullptr;
        const bool deliveryHere = delivery != nullptr && delivery != this && delivery->HasFlags(ObjectFlag::Placed) &&
                                  delivery->GetOwner() != nullptr && GetOwner() != nullptr &&
                                  delivery->GetOwner()->GetWorld() == GetOwner()->GetWorld() &&
                                  delivery->GetState() != kLeaving;
        if (deliveryHere || link.IsLandingReserved(base))
            return kHolding;
        routePhase = 2;
        liftStep = 0;
        return kApproach;
    }

    // The approach.
    if (dockReserved == 0) {
        // Tried on each tick of the approach, so the flight towards the base begins before the
        // landing is free. At the end of phase 3 the reservation must be held, or the transporter
        // circles.
        if (!link.IsLandingReserved(base)) {
            dockReserved = 1;
            link.ReserveLanding(base);
        } else if (role == kRoleDelivery) {
            if (auto* there = dynamic_cast<CTransporter*>(link.GetTransporter(base)); there != nullptr && there != this)
                there->YieldDock();
            else if (CTransporter* airport = OtherTransporter();
                     airport != nullptr && airport != this && airport->HasFlags(ObjectFlag::Placed) &&
                     airport->GetOwner() != nullptr && GetOwner() != nullptr &&
                     airport->GetOwner()->GetWorld() == GetOwner()->GetWorld() && airport->GetState() == kApproach)
                airport->YieldDock();
        }
    }
    switch (routePhase) {
    case 2:
        if (TurnToTangent() == 0) {
            routePhase = 3;
            liftStep = 0;
        }
        break;
    case 3:
        if (FlyToTangent() == 0) {
            tangentPoint = SMapPosition{};
            int ex = 0, ey = 0;
            Along(exitPoint.x, exitPoint.y, exitHeading, kEntryDistance, &ex, &ey);
            // From here on the target is E, the end of the arc, to which FlyArc measures its
            // distance.
            tangentPoint = Point(ex, ey, exitPoint.z);
            if (dockReserved == 0) {
                liftCounter = 0;
                routePhase = 6;
                liftStep = 0;
            } else {
                routePhase = 4;
            }
        }
        break;
    case 4:
        if (FlyArc() == 0)
            routePhase = 5;
        break;
    case 5:
        if (GlideToDock() == 0)
            return kRunIn;
        break;
    case 6:
        Hold();
        if (dockReserved != 0) {
            routePhase = 2;
            liftStep = 0;
        }
        break;
    default:
        routePhase = 2;
        break;
    }
    return kApproach;
}

// Gives up the landing and tells the player. A delivery transporter ends with stage 0; the other
// kind reports its target world, -1 for none, and goes to stage 2.
void CTransporter::LeaveWorld()
{
    GiveUpLanding();
    CPlayer* player = OwningPlayer();
    if (role == kRoleDelivery) {
        if (player != nullptr)
            player->OnTransporterLeft(this, role, -1);
        OnStage(0);
    } else {
        const int target = targetWorld;
        // Cleared before the call, so a target set during it is kept.
        targetWorld = -1;
        if (player != nullptr)
            player->OnTransporterLeft(this, role, target);
        OnStage(2);
    }
}

// Turns one step a tick towards the tangent point that needs the smaller turn, and returns 0 once
// the heading is within 1 of it. Both points are worked out anew each time, because the turn
// itself moves the transporter. With no valid point it flies straight on.
int CTransporter::TurnToTangent()
{
    SDirection d = GetDirection();
    const SMapPosition at = GetPosition();
    int ex = 0, ey = 0;
    Along(exitPoint.x, exitPoint.y, exitHeading, kEntryDistance, &ex, &ey);
    const SMapPosition e = Point(ex, ey, exitPoint.z);
    const int approach = (exitHeading + 128) & 0xFF;
    SMapPosition t[2];
    bool valid[2] = {false, false};
    TangentPoints(at, e, approach, turnRadius, &t[0], &valid[0], &t[1], &valid[1]);
    d.roll = RollTowardsZero(d.roll);
    int best = -1, bestError = 0, bestHeading = 0;
    for (int i = 0; i < 2; ++i) {
        if (!valid[i])
            continue;
        const int g = AngleOf(int(t[i].x) - int(at.x), int(t[i].y) - int(at.y)) & 0xFF;
        const int error = Signed(d.heading - g);
        if (best < 0 || std::abs(error) < std::abs(bestError)) {
            best = i;
            bestError = error;
            bestHeading = g;
        }
    }
    bool chosen = false;
    if (best >= 0) {
        if (std::abs(bestError) < 2) {
            d.heading = uint8_t(bestHeading);
            // 1 for the right-hand circle, 2 for the left-hand one; FlyArc turns to this side.
            turnSide = best + 1;
            chosen = true;
        } else {
            TurnStep(&d, bestError <= 0 ? 1 : -1);
        }
    }
    if (chosen) {
        // On the first tick only, a transporter already in line with the approach takes E itself
        // as its target, which leaves the arc nothing to turn.
        if (liftStep == 0 && std::abs(Signed(d.heading - approach)) <= 2 && Octagonal(t[best], e) <= 128) {
            tangentPoint = e;
            d.heading = uint8_t(approach);
        } else {
            tangentPoint = t[best];
        }
    }
    liftStep = 1;
    d.tilt = uint8_t(PitchForPhase(at, d.heading, Signed(d.tilt), 2));
    StepWith(d);
    return chosen ? 0 : 1;
}

// Flies the straight leg, correcting only errors of 3 or more so that it does not sway.
int CTransporter::FlyToTangent()
{
    SDirection d = GetDirection();
    const SMapPosition at = GetPosition();
    const int g = AngleOf(int(tangentPoint.x) - int(at.x), int(tangentPoint.y) - int(at.y)) & 0xFF;
    const int error = Signed(d.heading - g);
    if (std::abs(error) < 3)
        d.roll = RollTowardsZero(d.roll);
    else
        TurnStep(&d, error <= 0 ? 1 : -1);
    d.tilt = uint8_t(PitchForPhase(at, d.heading, Signed(d.tilt), 3));
    StepWith(d);
    const int speed = GetTemplateValue(TransporterValue::Speed);
    const int distance = Octagonal(GetPosition(), tangentPoint);
    // The bit here means that the point has been near. With speed 40 it is set below 120; the leg
    // ends below 80, or when the distance grows past 120 again, so a near miss does not lead to
    // circling round the point.
    if (distance < 3 * speed)
        liftStep = int8_t(liftStep | kRouteClimbed);
    const bool passed = (liftStep & kRouteClimbed) != 0 && distance > 3 * speed;
    return distance >= 2 * speed && !passed ? 1 : 0;
}

// Turns to the side chosen by TurnToTangent until the heading is within 2 of the approach and E
// within 1024. With the heading right but E further off it goes on turning for another round.
int CTransporter::FlyArc()
{
    SDirection d = GetDirection();
    const SMapPosition at = GetPosition();
    const int approach = (exitHeading + 128) & 0xFF;
    auto aligned = [&](const SDirection& dir, const SMapPosition& p) {
        return std::abs(Signed(dir.heading - approach)) <= 2 && Octagonal(p, tangentPoint) <= kArcReach;
    };
    if (!aligned(d, at))
        TurnStep(&d, turnSide == 2 ? -1 : 1);
    else
        d.roll = RollTowardsZero(d.roll);
    d.tilt = uint8_t(PitchForPhase(at, d.heading, Signed(d.tilt), 4));
    StepWith(d);
    return aligned(GetDirection(), GetPosition()) ? 0 : 1;
}

// Flies down to B and sets that exact position for RunStraight. The path keeps to the approach
// heading and aims at B's height, while the visible direction changes by one step a tick.
int CTransporter::GlideToDock()
{
    const SMapPosition at = GetPosition();
    const int speed = GetTemplateValue(TransporterValue::Speed);
    const int quarter = exitHeading >> 6;
    // The approach runs against exitHeading: in quarter 0 the runway leads towards smaller y, so
    // the transporter comes in with growing y and has passed B when its y is larger.
    const bool passed = quarter == 0   ? at.y > exitPoint.y
                        : quarter == 1 ? at.x < exitPoint.x
                        : quarter == 2 ? at.y < exitPoint.y
                                       : at.x > exitPoint.x;
    const int distance = Octagonal(at, exitPoint);
    if (passed || distance <= speed) {
        MoveTo(SMapPosition{exitPoint.x, exitPoint.y, exitPoint.z}, GetDirection());
        return 0;
    }
    const int approach = (exitHeading + 128) & 0xFF;
    SDirection shown = GetDirection();
    const int error = Signed(approach - shown.heading);
    if (error != 0)
        shown.heading = uint8_t(shown.heading + (error > 0 ? 1 : -1));
    shown.roll = RollTowardsZero(shown.roll);
    const SDirection flown{uint8_t(approach),
                           uint8_t(ElevationOf(int(exitPoint.z & 0x1FFF) - int(at.z & 0x1FFF), distance)), shown.roll};
    SMapPosition next = StepForward(at, flown);
    int pitch = Signed(shown.tilt);
    // A dipped nose first comes up to 0; within the last 640 units it rises to at most 8, the tilt
    // RunStraight shows at B.
    if (pitch < 0)
        ++pitch;
    else if (pitch < 8 && distance < 641)
        ++pitch;
    shown.tilt = uint8_t(std::min(pitch, 8));
    // Across the approach the transporter slides towards B's line, at most speed / 8 a tick.
    const int limit = std::max(speed / 8, 1);
    auto slide = [limit](int from, int to) {
        const int delta = to - from;
        return std::abs(delta) <= limit ? to : from + (delta > 0 ? limit : -limit);
    };
    // Replaces the cross coordinate from StepForward. With speed 40 the limit is 5, so an offset
    // of 12 closes in steps of 5, 5 and 2.
    if (quarter == 0 || quarter == 2)
        next.x = uint16_t(slide(at.x, exitPoint.x));
    else
        next.y = uint16_t(slide(at.y, exitPoint.y));
    MoveTo(next, shown);
    return 1;
}

int CTransporter::ClimbAway()
{
    if (Octagonal(GetPosition(), exitPoint) >= kClimbAwayDistance)
        return 0;
    SDirection d = GetDirection();
    d.roll = 0;
    int climbed = 0;
    d.tilt = uint8_t(AdjustPitch(GetPosition(), d.heading, Signed(d.tilt), Clearance(), &climbed));
    StepWith(d);
    return 1;
}

// Turns to worldHeading and then flies on for kEdgeDistance. liftCounter counts ticks up during
// the turn, which ends the flight even if the heading is never reached, and counts down
// afterwards.
int CTransporter::FlyOut()
{
    const int speed = GetTemplateValue(TransporterValue::Speed);
    bool done = false;
    if ((liftStep & kRouteHeadingReached) == 0) {
        ++liftCounter;
        done = int64_t(speed) * liftCounter > kEdgeDistance;
    } else {
        done = --liftCounter <= 0;
    }
    SDirection d = GetDirection();
    const int error = Signed(worldHeading - d.heading);
    if (std::abs(error) > 1) {
        TurnStep(&d, error > 0 ? 1 : -1);
    } else {
        d.roll = RollTowardsZero(d.roll);
        if ((liftStep & kRouteHeadingReached) == 0) {
            liftStep = int8_t(liftStep | kRouteHeadingReached);
            // A speed of 0 gives 0 ticks, which avoids the division and ends the flight on the
            // next tick.
            liftCounter = speed > 0 ? kEdgeDistance / speed : 0;
            d.heading = worldHeading;
        }
    }
    const int clearance = (liftStep & kRouteClimbed) != 0 ? 0x380 : Clearance();
    int climbed = 0;
    d.tilt = uint8_t(AdjustPitch(GetPosition(), d.heading, Signed(d.tilt), clearance, &climbed));
    if (climbed != 0)
        liftStep = int8_t(liftStep | kRouteClimbed);
    StepWith(d);
    return done ? 0 : 1;
}

// Circles to the left: liftCounter flips between 0 and 1 and only the flip to 0 turns the heading,
// so a full circle takes 512 ticks.
int CTransporter::Hold()
{
    SDirection d = GetDirection();
    liftCounter = liftCounter != 0 ? 0 : 1;
    if (liftCounter == 0)
        d.heading = uint8_t(d.heading - 1);
    d.roll = uint8_t(std::max(Signed(d.roll) - 1, -kHoldingCircleRoll));
    // A delivery transporter climbs to 1280 and another to 1024. Once there the limit falls to
    // 768, so small rises in the ground do not start a new climb.
    const int clearance = (liftStep & kRouteClimbed) != 0 ? 0x300 : role == kRoleDelivery ? 0x500 : 0x400;
    int climbed = 0;
    d.tilt = uint8_t(AdjustPitch(GetPosition(), d.heading, Signed(d.tilt), clearance, &climbed));
    if (climbed != 0)
        liftStep = int8_t(liftStep | kRouteClimbed);
    StepWith(d);
    return 1;
}

// Runs between B and A in either direction at an unchanged z. The speed depends on the distance
// from A, not from the target, so it is slow near the dock both ways.
int CTransporter::RunStraight()
{
    SpinRotor(1);
    const uint8_t overlay = GetOverlayLevel();
    SetOverlayLevel(uint8_t(overlay < 11 ? 0 : overlay - 10));
    const bool in = state == kRunIn;
    const SMapPosition& target = in ? dockPoint : exitPoint;
    const SMapPosition at = GetPosition();
    const int speed = GetTemplateValue(TransporterValue::Speed);
    const int runLength = Octagonal(dockPoint, exitPoint);
    const int fromA = Octagonal(at, dockPoint);
    const int toTarget = Octagonal(at, target);
    // With speed 60 and a run of 1200 units the steps are 50 at 1000 units from A, 40 at 600, 30
    // at 150 and 20 at 100.
    int v = runLength != 0 ? int(int64_t(speed) * fromA / runLength) : speed;
    if (3 * v < 2 * speed) {
        if (10 * fromA < runLength)
            v = speed / 3;
        else if (6 * fromA < runLength)
            v = speed / 2;
        else
            v = 2 * speed / 3;
    }
    v = std::max(v, 1);
    SMapPosition next = at;
    if (toTarget == 0) {
        next.x = target.x;
        next.y = target.y;
    } else {
        auto axis = [&](int from, int to) {
            const int delta = to - from;
            // Both axes move in proportion, which keeps the path straight. No step goes beyond the
            // target, so the comparison at the end can be exact.
            int step = int(int64_t(delta) * v / toTarget);
            if (step == 0 && std::abs(delta) > 255)
                step = delta > 0 ? v : -v;
            if (std::abs(step) > std::abs(delta))
                step = delta;
            return from + step;
        };
        next.x = uint16_t(axis(at.x, target.x));
        next.y = uint16_t(axis(at.y, target.y));
    }
    SDirection d = GetDirection();
    d.roll = 0;
    // Only the outer fifth of the run shows a tilt, from 0 at 80 percent to 8 at B: with a run of
    // 1000, 900 units from A give 4.
    d.tilt = uint8_t(10 * fromA > 8 * runLength && runLength > 0
                         ? (10 * fromA - 8 * runLength) * 8 / (2 * runLength)
                         : 0);
    MoveTo(next, d);
    if (next.x != target.x || next.y != target.y)
        return state;
    // Holding and leaving both begin with ClimbAway, which FlyRoute does in phase 0.
    routePhase = 0;
    if (in)
        return kTurnToDock;
    return role != kRoleDelivery && targetWorld == -1 ? kHolding : kLeaving;
}
