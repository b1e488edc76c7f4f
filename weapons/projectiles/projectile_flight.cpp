// The flight of projectiles: the flight test step that moves a projectile and decides whether it
// hit something, the trail, and the start and per-tick routines of the unguided kinds: falling
// (1, 8, any other value), arcing shell (2), vertical launch with its dive (4), lobbed shell (7)
// and straight (10).
#include <cmath>

#include "core/containers/tables.h"
#include "objects/active/active_services.h"
#include "objects_special/targeted_effect.h"
#include "weapons/projectiles/flight_geometry.h"
#include "weapons/projectiles/flight_tests.h"
#include "weapons/projectiles/projectile.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

// The point tests run only when a projectile enters a new half-tile block on some axis.
constexpr uint16_t kBlockMask = 0xFF80;
// The pitch byte below which an arc stops steepening (straight down).
constexpr int kSteepestPitch = -64;
// The same limit as an 8.16 angle: the byte 0xC0 in bits 16 to 23 reads as -64 when signed, so the
// clamped pitch and the tested pitch agree.
constexpr int32_t kSteepestPitchFixed = 0xC00000;
// The highest point an arcing shell reaches on the surface layer.
constexpr uint16_t kSurfaceCeiling = 0x1F7F;
// Kind 4: the lowest launch pitch, the climb above the launch height, the highest cruise
// height, the ticks of the climb's ramp and the pitch byte of the dive.
constexpr int kLowestClimbPitch = 44;
constexpr int kClimbHeight = 0x1000;
constexpr int kHighestCruise = 0x1F00;
constexpr int kRampTicks = 30;
// Pitch bytes count 256 to a full turn, so 44 is about 62 degrees; it sets how far before the
// target the dive begins.
constexpr int kDivePitch = 44;
constexpr uint8_t kShownState = 0x10;

bool SameBlock(const SMapPosition& a, const SMapPosition& b)
{
    // XOR leaves the bits that differ, and the mask drops the low seven, so two points match while
    // they share a 128-unit block on all three axes. 0x1200 and 0x127F match; 0x127F and 0x1280 do
    // not.
    return ((a.x ^ b.x) & kBlockMask) == 0 && ((a.y ^ b.y) & kBlockMask) == 0 && ((a.z ^ b.z) & kBlockMask) == 0;
}

// The true distance (truncated) of a difference.
int32_t TrueDistance(int64_t dx, int64_t dy, int64_t dz)
{
    // Coordinates are 16-bit, so one squared difference can already pass the 32-bit range; the
    // 64-bit parameters keep the sum exact before the root.
    return int32_t(std::sqrt(double(dx * dx + dy * dy + dz * dz)));
}

// round(v / tan(pitch byte)), by the rounding of the table products.
int RoundOverTangent(int v, int pitch)
{
    // The tangent must not be zero here. Both callers keep to that: the climb passes a pitch byte
    // from 44 to 63, the dive passes 44.
    const float quotient = float(double(v) / double(TanTable[uint8_t(pitch)]));
    return int(std::nearbyint(quotient));
}

} // namespace

// --- trail --------------------------------------------------------------------------------------------

void CProjectile::GetTrailPoint(SMapPosition* out) const
{
    *out = m_position;
    // Without a tail point the trail starts at the projectile's own position.
    if (!m_hasTailPoint)
        return;
    const int r = m_tailDistance;
    const uint8_t pitch = m_direction.tilt;
    const uint8_t heading = m_direction.heading;
    // The offset runs backwards along the nose. Forward is +sin in x, -cos in y and +sin(pitch) in
    // z, so x and z are subtracted and y is added. With heading 0, pitch 0 and a distance of 128,
    // the point lies at y + 128, behind a projectile that flies toward smaller y.
    const int dz = RoundProduct(SinTable[pitch], r);
    const int h = RoundProduct(CosTable[pitch], r);
    const int dx = RoundProduct(SinTable[heading], h);
    const int dy = RoundProduct(CosTable[heading], h);
    out->x = uint16_t(out->x - dx);
    out->y = uint16_t(out->y + dy);
    out->z = uint16_t(out->z - dz);
}

// The start routines call this last, because the trail is placed from m_position and m_direction
// and copies the seen mask; all of them have to be final by then.
void CProjectile::CreateTrail()
{
    const int32_t trailType = GetTemplateValue(ProjectileValue::TrailType);
    if (trailType == -1)
        return;
    auto* trail = new CTargetedEffect;
    if (trail == nullptr)
        return;
    // An earlier trail is let go only here, after the new effect exists, so the early returns
    // above leave it in place.
    DropTrail();
    m_trail = trail; // the creation reference
    // The effect is already stored in m_trail, so a failed setup can give it back through
    // DropTrail.
    if (!trail->InitFromTemplate(trailType)) {
        DropTrail();
        return;
    }
    trail->SetSeenMask(GetSeenMask());
    SMapPosition at;
    GetTrailPoint(&at);
    trail->SetPosition(at, m_direction, 1);
    trail->SetStillPuffs();
}

void CProjectile::MoveTo(const SMapPosition& next, const SDirection& angles)
{
    // The move comes first because GetTrailPoint works from the members; advancing the trail
    // earlier would draw it one step behind.
    SetPosition(next, angles, 3);
    if (m_trail != nullptr) {
        SMapPosition at;
        GetTrailPoint(&at);
        m_trail->Advance(at, 0);
    }
}

// --- shared steps -------------------------------------------------------------------------------------

bool CProjectile::CountDownLifetime()
{
    // The test uses the value from before the decrement, so a life of 2 flies two ticks (2, then
    // 1) and the impact comes on the third, when 0 is read. On false the projectile has had its
    // impact and the caller must stop.
    const int left = GetRemainingLife();
    SetRemainingLife(WrapSub(left, 1));
    if (left >= 1)
        return true;
    ImpactHere();
    return false;
}

void CProjectile::ImpactHere()
{
    // A copy, so the impact point stays fixed even if m_position changes during the impact.
    const SMapPosition here = m_position;
    if (RecordMulHit() == 0)
        HitGround(here);
    else
        Blast(nullptr, here);
}

// True means the projectile flies on; false means it was removed or had its impact, and the caller
// must do nothing more with it. With moveNow false the caller makes the move itself after a true
// result, as TickLobbed does.
bool CProjectile::FlightTestStep(const SMapPosition& next, const SDirection& angles, bool moveNow, bool forceTest)
{
    // A step inside the same block skips the point test, unless the last test reported something
    // near (m_testFlag) or the caller forces it. The flag keeps testing on for each tick until a
    // test comes back free.
    if (SameBlock(next, m_position) && m_testFlag == 0 && !forceTest) {
        if (moveNow)
            MoveTo(next, angles);
        return true;
    }
    const int anti = GetTemplateValue(ProjectileValue::Anti) & 3;
    if ((m_kind == ProjectileKind::Guided || m_kind == ProjectileKind::Decoyed) && m_offerState != 0 &&
        m_target != nullptr) {
        // The answer replaces the state, so a zero answer ends the offers from this step, and so
        // does one with bit 4 set, which is turned into zero below.
        m_offerState = uint8_t(m_target->OfferIncoming(this, anti));
        if (m_offerState & 4)
            m_offerState = 0;
    }
    CGameObject* hit = nullptr;
    const int result = m_kind == ProjectileKind::Tracking ? TestFlightPointTarget(next, &hit, m_target, m_shooter, 1)
                                                          : TestFlightPoint(next, &hit, m_shooter, 1);
    switch (result) {
    case FlightPoint::Free:
        m_testFlag = 0;
        break;
    case FlightPoint::NearGround:
    case FlightPoint::NearObstacle:
        m_testFlag = 1;
        break;
    case FlightPoint::Outside:
        // Leaving the tested area ends the flight without any impact.
        Remove(0);
        return false;
    default: {
        if (m_kind == ProjectileKind::Decoy) {
            // A decoy flies through its launcher and ends on any other contact without hitting
            // the object: a ground impact, or a blast when the record asks for one.
            if (hit != nullptr && hit == m_shooter)
                break;
            // ImpactHere takes its point from m_position, so the decoy has to be put at the
            // contact point first.
            SetPosition(next, angles, 3);
            ImpactHere();
            return false;
        }
        // A hit on the shooter, or on a unit of the shooter's side that is not the target, lets
        // the shot fly on.
        const bool ignored = hit != nullptr && m_shooter != nullptr && hit != m_target &&
                             (hit == m_shooter ||
                              (IsKind(hit->GetClassId(), ClassId::Unit) && hit->GetOwner() == m_shooter->GetOwner()));
        // The break goes on to the move below and leaves m_testFlag as it was.
        if (ignored)
            break;
        // Held across the impact, which may drop other references to the object, and released
        // after it.
        if (hit != nullptr)
            hit->AddRef();
        SetPosition(next, angles, 3);
        const SMapPosition here = m_position;
        if (RecordMulHit() != 0)
            Blast(hit, here);
        else if (hit == nullptr)
            HitGround(here);
        else
            HitObject(hit, here);
        if (hit != nullptr)
            hit->Release();
        return false;
    }
    }
    // Reached when the way is free, something is only near, or the contact was ignored.
    if (moveNow)
        MoveTo(next, angles);
    return true;
}

// The impact happens at the current position; testPoint serves only to find which object, if any,
// was struck there.
void CProjectile::FallImpact(const SMapPosition& testPoint)
{
    const SMapPosition here = m_position;
    if (RecordMulHit() != 0) {
        Blast(nullptr, here);
        return;
    }
    CGameObject* object = nullptr;
    // No shooter is passed, unlike in FlightTestStep, and the result code is not used: an object
    // means an object hit, none means a ground hit.
    TestFlightPoint(testPoint, &object, nullptr, 1);
    if (object == nullptr) {
        HitGround(here);
        return;
    }
    object->AddRef();
    HitObject(object, here);
    object->Release();
}

// --- kinds 1, 8 and others: falling -------------------------------------------------------------------

void CProjectile::TickFalling()
{
    // A record without a fall step would hang where it was let go for ever: such a projectile
    // keeps the lifetime its launch gave it and falls where it is when that runs out.
    if (RecordSpeed() <= 0) {
        // Here the impact comes on the tick that finds the life already at 0.
        if (GetRemainingLife() >= 1) {
            SetRemainingLife(GetRemainingLife() - 1);
            return;
        }
        FallImpact(m_position);
        return;
    }
    // The 16-bit wrap turns a fall past zero into a negative number, which is then held at 0: z 32
    // with a fall of 64 gives 0xFFE0, that is -32, and so 0.
    const int fallen = int16_t(uint16_t(m_position.z - RecordSpeed()));
    const SMapPosition next{m_position.x, m_position.y, uint16_t(fallen < 0 ? 0 : fallen)};
    if (Height13(next.z) < GetSurfaceHeight(next.TileX(), next.TileY(), next.Layer())) {
        FallImpact(next); // from the point before the fall step
        return;
    }
    MoveTo(next, m_direction);
}

// --- kinds 2 and 7: arcing and lobbed shells ----------------------------------------------------------

void CProjectile::StartArc()
{
    const SMapPosition& p = m_position;
    const SMapPosition& t = m_targetPoint;
    const int dx = t.x - p.x;
    const int dy = t.y - p.y;
    const int s = Height13(t.z) - Height13(p.z);
    const int32_t distance = Dist3(dx, dy, s);
    const int32_t horizontal = Dist2(dx, dy);
    const int e = ElevationOf(s, horizontal);
    m_direction.heading = uint8_t(AngleOf(dx, dy));
    // Sign-extended first, so a tilt byte of 0xF0 becomes -16 and a lowered barrel gives a
    // negative pitch.
    m_pitch = int32_t(int8_t(m_direction.tilt)) * 65536;
    const int32_t n = PlanSteps(distance, RecordSpeed());
    ToFixed(p, m_fixed);
    const int32_t d = m_pitch - e * 65536;
    m_pitchStep = PitchStep(m_pitch, e, n);
    // Speeds are in 1/256 units a tick. A distance of 1024 planned over 8 ticks gives 1024 * 256 /
    // 8 = 32768, or 128 units a tick.
    m_speed = distance * 256 / n;
    m_horizontalSpeed = horizontal * 256 / n;
    m_velocity[0] = dx * 256 / n;
    m_velocity[1] = dy * 256 / n;
    // A barrel within two pitch steps of the straight line flies the straight line.
    if (std::abs(d >> 16) < 3) {
        m_straightFlag = 1;
        // Only the straight line has a fixed vertical velocity; on the curved path ArcStep works
        // it out anew each tick from the pitch.
        m_velocity[2] = s * 256 / n;
        m_direction.tilt = uint8_t(ElevationOf(s, horizontal));
    } else {
        m_straightFlag = 0;
    }
    // Same 1/256 scale as m_horizontalSpeed, which is taken off each tick, so the count nears zero
    // as the planned ticks run out.
    m_remaining = m_planned = horizontal * 256;
    CreateTrail();
}

// The same plan as StartArc, but without the straight-line case: TickLobbed runs ArcStep on every
// tick it flies, and that sets the vertical velocity.
void CProjectile::StartLobbed()
{
    const SMapPosition& p = m_position;
    const SMapPosition& t = m_targetPoint;
    const int dx = t.x - p.x;
    const int dy = t.y - p.y;
    const int s = Height13(t.z) - Height13(p.z);
    m_direction.heading = uint8_t(AngleOf(dx, dy));
    m_pitch = int32_t(int8_t(m_direction.tilt)) * 65536;
    ToFixed(p, m_fixed);
    const int32_t distance = Dist3(dx, dy, s);
    const int32_t horizontal = Dist2(dx, dy);
    const int e = ElevationOf(s, horizontal);
    const int32_t n = PlanSteps(distance, RecordSpeed());
    m_remaining = m_planned = horizontal * 256;
    m_pitchStep = PitchStep(m_pitch, e, n);
    m_speed = distance * 256 / n;
    m_horizontalSpeed = horizontal * 256 / n;
    m_velocity[0] = dx * 256 / n;
    m_velocity[1] = dy * 256 / n;
    CreateTrail();
}

// Plans afresh from m_position, which at both callers is still the point before this tick's step.
// The current pitch, the heading and m_fixed are kept; speeds, pitch step and the remaining
// distance change.
void CProjectile::ReplanArc()
{
    const SMapPosition& p = m_position;
    const SMapPosition& t = m_targetPoint;
    const int dx = t.x - p.x;
    const int dy = t.y - p.y;
    const int dz = Height13(t.z) - Height13(p.z);
    const int32_t distance = TrueDistance(dx, dy, dz);
    const int32_t horizontal = Dist2(dx, dy);
    const int e = ElevationOf(dz, horizontal);
    const int32_t n = PlanSteps(distance, RecordSpeed());
    m_remaining = m_planned = horizontal * 256;
    m_pitchStep = PitchStep(m_pitch, e, n);
    m_speed = distance * 256 / n;
    m_horizontalSpeed = horizontal * 256 / n;
    m_velocity[0] = dx * 256 / n;
    m_velocity[1] = dy * 256 / n;
}

void CProjectile::ArcStep(SMapPosition* next, SDirection* angles)
{
    // A positive step lowers the nose. Once it would pass straight down, the pitch is pinned there
    // and the step cleared, so the angle cannot swing round to the other side.
    m_pitch = WrapSub(m_pitch, m_pitchStep);
    if (SignedAngleByte(m_pitch) < kSteepestPitch) {
        m_pitch = kSteepestPitchFixed;
        m_pitchStep = 0;
    }
    m_fixed[0] = WrapAdd(m_fixed[0], m_velocity[0]);
    m_fixed[1] = WrapAdd(m_fixed[1], m_velocity[1]);
    // The horizontal velocities stay as planned while the height follows the sine of the pitch;
    // this is what bends the path.
    m_velocity[2] = RoundProduct(SinTable[AngleByte(m_pitch)], m_speed);
    m_fixed[2] = WrapAdd(m_fixed[2], m_velocity[2]);
    *angles = SDirection{m_direction.heading, uint8_t(ElevationOf(m_velocity[2], m_horizontalSpeed)), 0};
    *next = FromFixed(m_fixed);
    // Only the returned point is capped. m_fixed keeps the uncapped height, so the shell slides
    // along the ceiling until its computed arc comes back below it.
    if (m_position.Layer() == 0 && next->z > kSurfaceCeiling)
        next->z = kSurfaceCeiling;
}

void CProjectile::ArcReplanRules(int pitchBefore, int displayPitch)
{
    // True on the tick where the shown pitch goes from level or rising to falling.
    if (pitchBefore >= 0 && displayPitch < 0)
        ReplanArc(); // the apex
    // One replan in the last third of the plan, since the flag is cleared first. If the apex
    // replan ran just above, remaining equals planned again and this test fails for that tick.
    if (m_replanFlag != 0 && m_remaining < m_planned / 3) {
        m_replanFlag = 0;
        ReplanArc();
    }
}

void CProjectile::TickArc()
{
    if (!CountDownLifetime())
        return;
    SMapPosition next;
    SDirection angles;
    if (m_straightFlag == 0) {
        // Read before the step: this is the tilt shown last tick, which the apex test compares
        // with the new one.
        const int pitchBefore = int8_t(m_direction.tilt);
        ArcStep(&next, &angles);
        m_remaining = WrapSub(m_remaining, m_horizontalSpeed);
        ArcReplanRules(pitchBefore, int8_t(angles.tilt));
    } else {
        for (int axis = 0; axis < 3; ++axis)
            m_fixed[axis] = WrapAdd(m_fixed[axis], m_velocity[axis]);
        next = FromFixed(m_fixed);
        angles = m_direction;
    }
    FlightTestStep(next, angles);
}

void CProjectile::TickLobbed()
{
    if (!CountDownLifetime())
        return;
    SMapPosition next;
    SDirection angles;
    const int pitchBefore = int8_t(m_direction.tilt);
    ArcStep(&next, &angles);
    // The test comes before the replanning and the move, so a shell that ends here changes no
    // plan.
    if (!FlightTestStep(next, angles, false))
        return;
    m_remaining = WrapSub(m_remaining, m_horizontalSpeed);
    ArcReplanRules(pitchBefore, int8_t(angles.tilt));
    MoveTo(next, angles);
}

// --- kind 10: straight --------------------------------------------------------------------------------

void CProjectile::StartStraight()
{
    const SMapPosition& p = m_position;
    const SMapPosition& t = m_targetPoint;
    const int dx = t.x - p.x;
    const int dy = t.y - p.y;
    const int dz = Height13(t.z) - Height13(p.z);
    const int32_t n = PlanSteps(Dist3(dx, dy, dz), RecordSpeed());
    m_direction.heading = uint8_t(AngleOf(dx, dy));
    m_direction.tilt = uint8_t(ElevationOf(dz, Dist2(dx, dy)));
    // Whole units a tick, with the remainder dropped: 1000 over 7 ticks gives 142 a tick and 994
    // after seven. The flight does not count on arriving exactly; it ends by height, lifetime or
    // the world's edge.
    m_velocity[0] = dx / n;
    m_velocity[1] = dy / n;
    m_velocity[2] = dz / n;
    CreateTrail();
}

void CProjectile::TickStraight()
{
    if (!CountDownLifetime())
        return;
    // Unsigned addition cut to 16 bits gives the right result for negative velocities too: 1000
    // with -142 becomes 858.
    SMapPosition next{uint16_t(uint32_t(m_position.x) + uint32_t(m_velocity[0])),
                      uint16_t(uint32_t(m_position.y) + uint32_t(m_velocity[1])),
                      uint16_t(uint32_t(m_position.z) + uint32_t(m_velocity[2]))};
    if (int16_t(next.z) < 0)
        next.z = 0;
    // The world's edge can only be crossed on entering another tile, so the rectangle is checked
    // only then.
    if (next.TileX() != m_position.TileX() || next.TileY() != m_position.TileY()) {
        const CWorld* world = CurrentWorld();
        if (world == nullptr || !world->rect.Contains(next.TileX(), next.TileY())) {
            Remove(0);
            return;
        }
    }
    // The surface layer's height of the tile (or its liquid), whatever layer the shot is on.
    const int surface = GetSurfaceHeight(next.TileX(), next.TileY(), 0);
    // The impact comes up to one tick's speed above the surface: over a surface of 512 with speed
    // 64, any height below 576 counts.
    if (int(next.z) >= surface + RecordSpeed()) {
        MoveTo(next, m_direction);
        return;
    }
    SetPosition(next, m_direction, 3);
    ImpactHere();
}

// --- kind 4: vertical launch and dive -----------------------------------------------------------------

void CProjectile::StartVertical()
{
    const SMapPosition& p = m_position;
    const SMapPosition& t = m_targetPoint;
    m_direction.heading = uint8_t(AngleOf(t.x - p.x, t.y - p.y));
    if (m_direction.tilt < kLowestClimbPitch)
        m_direction.tilt = kLowestClimbPitch;
    // A launch at height 0x200 cruises at 0x1200; one at 0x1000 would reach 0x2000 and is capped
    // at 0x1F00.
    const int climb = std::min(Height13(p.z) + kClimbHeight, kHighestCruise);
    m_cruiseHeight = uint16_t(climb);
    ToFixed(p, m_fixed);
    const int speed = RecordSpeed() * 256;
    const uint8_t heading = m_direction.heading;
    if (m_direction.tilt < 64) {
        // One tile is taken off so the climb is finished short of the target. A rise of 4096 at
        // pitch 44 needs about 2190 units of ground, so a target nearer than about 2446 makes the
        // launch steeper.
        const int horizontal = Dist2(p.y - t.y, p.x - t.x) - 256;
        const int rise = m_cruiseHeight - Height13(p.z);
        // Steeper, to reach the cruise height before the target (straight up within a tile).
        if (horizontal < RoundOverTangent(rise, m_direction.tilt))
            m_direction.tilt = uint8_t(ElevationOf(rise, std::max(horizontal, 0)));
        const uint8_t pitch = m_direction.tilt;
        m_velocity[2] = RoundProduct(SinTable[pitch], speed);
        const int h = RoundProduct(CosTable[pitch], speed);
        m_velocity[0] = RoundProduct(SinTable[heading], h);
        m_velocity[1] = int(std::nearbyint(-float(double(CosTable[heading]) * double(h))));
    } else {
        m_velocity[0] = m_velocity[1] = 0;
        m_velocity[2] = speed;
    }
    // The phases run 4 (climb), 6 (hidden), 5 (dive).
    m_phase = 4;
    m_rampCounter = 0;
    m_holdFlag = 0;
    CreateTrail();
}

// No phase counts down the lifetime or uses FlightTestStep; the climb passes objects without a
// test, and the dive ends on reaching the surface height.
void CProjectile::TickVertical()
{
    const SMapPosition& t = m_targetPoint;
    switch (m_phase) {
    case 4: { // the climb
        if (m_holdFlag != 0)
            return;
        if (m_rampCounter < kRampTicks) {
            // The climb speeds up over its first ticks: 1/30, 2/30 ... of the velocity.
            ++m_rampCounter;
            for (int axis = 0; axis < 3; ++axis)
                m_fixed[axis] = WrapAdd(m_fixed[axis], int32_t(int64_t(m_velocity[axis]) * m_rampCounter / kRampTicks));
        } else {
            for (int axis = 0; axis < 3; ++axis)
                m_fixed[axis] = WrapAdd(m_fixed[axis], m_velocity[axis]);
        }
        const SMapPosition next = FromFixed(m_fixed);
        // A record without a speed never climbs: its climb ends at once.
        if (next.z < m_cruiseHeight && RecordSpeed() != 0) {
            MoveTo(next, m_direction);
            return;
        }
        const SMapPosition& p = m_position;
        const int horizontal = Dist2(p.y - t.y, p.x - t.x);
        // The ground a dive covers from the present height. The missile stays hidden for the rest:
        // with 10000 to go, k 4105 and speed 100, u is 5895, so it is away for 58 ticks and
        // reappears 4105 short of the target.
        const int k = RoundOverTangent(Height13(p.z) - Height13(t.z), kDivePitch);
        // The second condition also protects the divisions by horizontal below.
        if (k < horizontal && horizontal > 0) {
            const int u = horizontal - k;
            // From here the ramp counter holds the ticks left in hiding.
            m_rampCounter = RecordSpeed() != 0 ? int32_t(uint32_t(u) / uint32_t(RecordSpeed())) : 0;
            m_reappearPoint = SMapPosition{uint16_t(p.x + (t.x - p.x) * u / horizontal),
                                           uint16_t(p.y + (t.y - p.y) * u / horizontal), p.z};
        } else {
            // Within a dive's reach, or (horizontal 0) right under a higher target: it
            // reappears in place.
            m_rampCounter = 0;
            m_reappearPoint = p;
        }
        // While away it is kept at the reappearing point with height 0; the real height waits in
        // m_reappearPoint.
        SetPosition(SMapPosition{m_reappearPoint.x, m_reappearPoint.y, 0}, m_direction, 3);
        m_phase = 6;
        ClearStateFlags(kShownState);
        if (m_trail != nullptr) {
            m_trail->SetSeenMask(0);
            m_trail->Start();
        }
        return;
    }
    case 6: { // away, hidden
        if (m_rampCounter > 0) {
            --m_rampCounter;
            return;
        }
        SetStateFlags(kShownState);
        if (m_trail != nullptr) {
            m_trail->SetSeenMask(GetSeenMask());
            m_trail->Stop();
        }
        const SMapPosition r = m_reappearPoint;
        m_direction.heading = uint8_t(AngleOf(t.x - r.x, t.y - r.y));
        m_direction.tilt = uint8_t(ElevationOf(Height13(t.z) - Height13(r.z), Dist2(t.x - r.x, t.y - r.y)));
        m_direction.roll = 0;
        ToFixed(r, m_fixed);
        const int64_t d[3] = {int64_t(t.x) - r.x, int64_t(t.y) - r.y, int64_t(t.z) - r.z};
        const int32_t length = TrueDistance(d[0], d[1], d[2]);
        SetPosition(r, m_direction, 3);
        m_phase = 5;
        if (length == 0) {
            FallImpact(r); // it reappears on its target
            return;
        }
        // The 64-bit difference keeps the product in range. For speed 100, a drop of 7680 and a
        // length of 8708, z gets -22577, about 88 units down a tick.
        for (int axis = 0; axis < 3; ++axis)
            m_velocity[axis] = RecordSpeed() != 0 ? int32_t(RecordSpeed() * 256 * d[axis] / length)
                                                  : int32_t(d[axis] * 256); // one tick
        // Comes after SetPosition because the alert searches around the path from m_position to
        // m_targetPoint.
        AlertDefences();
        return;
    }
    case 5: { // the dive
        for (int axis = 0; axis < 3; ++axis)
            m_fixed[axis] = WrapAdd(m_fixed[axis], m_velocity[axis]);
        const SMapPosition next = FromFixed(m_fixed);
        if (Height13(next.z) < GetSurfaceHeight(next.TileX(), next.TileY(), next.Layer())) {
            FallImpact(next);
            return;
        }
        MoveTo(next, m_direction);
        return;
    }
    default:
        return;
    }
}

// Starts a strike directly in the dive phase, from a given point and with no climb or hiding.
void CProjectile::LaunchDive(const SMapPosition& from, const SMapPosition& to, CWorldPlayer* worldPlayer, int credit)
{
    m_kind = ProjectileKind::Vertical;
    SelectFlight(m_kind);
    m_targetPoint = to;
    SetTargetRef(nullptr);
    m_holdFlag = 0;
    // Seen by the striking player and by every player present around the target.
    CActiveWorld& players = ActiveServices::Get();
    uint16_t seen = players.GetPlayerBit(worldPlayer);
    const CWorld* world = ObjectServices::World().GetPlayerWorld(worldPlayer);
    if (world == nullptr)
        world = CurrentWorld();
    if (world != nullptr) {
        // A cell is 1024 units, or four tiles, hence the shift by 10 here and by 2 for the world's
        // rectangle in tiles. A target x of 10752 is in cell 10, so columns 9 to 11 are looked at.
        const int cellX = to.x >> 10;
        const int cellY = to.y >> 10;
        for (int cy = cellY - 1; cy <= cellY + 1; ++cy) {
            for (int cx = cellX - 1; cx <= cellX + 1; ++cx) {
                // Keeps cells outside the world from being used as an index into the mask plane.
                if (cx < world->rect.left >> 2 || cx >= world->rect.right >> 2 || cy < world->rect.top >> 2 ||
                    cy >= world->rect.bottom >> 2)
                    continue;
                seen |= Planes().playerMask[CellIndex(cx, cy)];
            }
        }
    }
    SetSeenMask(seen);
    const int64_t d[3] = {int64_t(to.x) - from.x, int64_t(to.y) - from.y, int64_t(to.z) - from.z};
    const int32_t length = TrueDistance(d[0], d[1], d[2]);
    // The length goes in as whole tiles: 8708 becomes 34.
    Launch(0, 0, length >> 8, nullptr, 0, 0);
    m_direction = SDirection{uint8_t(AngleOf(int(d[0]), int(d[1]))),
                             uint8_t(ElevationOf(Height13(to.z) - Height13(from.z), Dist2(int(d[0]), int(d[1])))), 0};
    ToFixed(from, m_fixed);
    for (int axis = 0; axis < 3; ++axis)
        m_velocity[axis] = length == 0          ? 0
                           : RecordSpeed() != 0 ? int32_t(d[axis] * RecordSpeed() * 256 / length)
                                                : int32_t(d[axis] * 256); // one tick
    SetPosition(from, m_direction, 1);
    AlertDefences();
    m_offerState = 0;
    m_phase = 5;
    if (credit != 0)
        SetShooter(worldPlayer);
    SetStateFlags(kShownState);
    if (length == 0) {
        // The extra reference keeps the projectile alive until FallImpact has returned, even if
        // the impact drops the others.
        AddRef();
        FallImpact(from); // the strike starts on its target
        Release();
        return;
    }
    CreateTrail();
}
