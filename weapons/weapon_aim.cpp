// The weapon's geometry: fire origin and muzzles, the turning and elevating steps, the return to
// rest, and the firing-solution codes with their line-of-fire marches.

#include <cmath>
#include <cstdlib>

#include "objects/active/active.h"
#include "objects/object_distance.h"
#include "objects_special/targeted_effect.h"
#include "weapons/weapon.h"
#include "weapons/weapon_probe.h"
#include "world/tiles/ground_pose.h"

namespace {

// Wraps a difference of byte angles into -128..127, so its sign tells the shorter way round: 250 -
// 10 = 240 becomes -16, and 10 - 250 = -240 becomes 16.
int Signed8(int value) { return int(int8_t(uint8_t(value))); }

// The 257 rounded arc tangents in 1/256 turn of i / 256, i = 0..256.
const int* ArcTangents()
{
    // Built once, on the first call. The extra entry for i = 256 holds 32, an eighth of a turn, so
    // a ratio of exactly 1 can be looked up too.
    static const auto table = [] {
        struct STable {
            int values[257];
        } t{};
        for (int i = 0; i <= 256; ++i)
            t.values[i] = int(std::nearbyint(std::atan(i / 256.0) * 128.0 / M_PI));
        return t;
    }();
    return table.values;
}

// Sine and cosine of a byte angle, from a 256-step table.
double SinOf(int angle)
{
    static const auto table = [] {
        struct STable {
            double values[256];
        } t{};
        for (int i = 0; i < 256; ++i)
            t.values[i] = std::sin(i * 2.0 * M_PI / 256.0);
        return t;
    }();
    // The mask lets callers pass negative angles and sums beyond 255; both wrap to the same place
    // on the circle.
    return table.values[angle & 255];
}

// Cosine is the sine a quarter turn (64) ahead; SinOf wraps the sum.
double CosOf(int angle) { return SinOf(angle + 64); }

// (x, y) turned by angle a.
void Turn(int* x, int* y, int a)
{
    const double c = CosOf(a);
    const double s = SinOf(a);
    // Both results are computed from the old x and y before either is overwritten. With a = 64 the
    // vector (0, -10) becomes (10, 0), so a heading of 0 points to -y and 64 to +x.
    const int nx = int(std::nearbyint(*x * c)) - int(std::nearbyint(*y * s));
    const int ny = int(std::nearbyint(*y * c)) + int(std::nearbyint(*x * s));
    *x = nx;
    *y = ny;
}

// The low 13 bits of z are the height and the top 3 bits the layer. Height arithmetic must go
// through this mask and put the layer bits back afterwards, or the layer leaks into the result.
int Height(const SMapPosition& p) { return p.z & 0x1FFF; }

int PlanarDistance(const SMapPosition& a, const SMapPosition& b) { return Distance2D(b.x - a.x, b.y - a.y); }

int SpaceDistance(const SMapPosition& a, const SMapPosition& b)
{
    return Distance3D(b.x - a.x, b.y - a.y, Height(b) - Height(a));
}

int Direction(const SMapPosition& from, const SMapPosition& to)
{
    return AngleOf(int(to.x) - int(from.x), int(to.y) - int(from.y));
}

int Elevation(const SMapPosition& from, const SMapPosition& to)
{
    return ElevationAngle(PlanarDistance(from, to), Height(to) - Height(from));
}

// Turns a march position with 8 fraction bits back into map units. A negative height is raised to
// 0, since it would wrap to a huge value in the unsigned z. The upper end is left to the callers,
// which cap z at 0x1FFF before adding the layer bits.
SMapPosition FromFixed(const int64_t fixed[3])
{
    int64_t z = fixed[2] >> 8;
    if (z < 0)
        z = 0;
    return {uint16_t(fixed[0] >> 8), uint16_t(fixed[1] >> 8), uint16_t(z)};
}

} // namespace

int ElevationAngle(int length, int dz)
{
    // Level lines leave first, so the next test sees only real height differences and a zero
    // length means straight up or straight down, a quarter turn either way.
    if (dz == 0)
        return 0;
    if (length == 0)
        return dz > 0 ? 64 : -64;
    const int* t = ArcTangents();
    const int adz = std::abs(dz);
    // The table covers ratios up to 1, so steeper lines look up the inverse ratio and subtract it
    // from a quarter turn. Length 256 with dz 128 reads t[128] = 19; length 256 with dz 512 gives
    // 64 - 19 = 45. Equal sides take the second form and give 64 - 32 = 32.
    const int angle = adz < length ? t[adz * 256 / length] : 64 - t[length * 256 / adz];
    return dz > 0 ? angle : -angle;
}

// --- points ------------------------------------------------------------------------------------------

SMapPosition CWeapon::AimPointOf(CGameObject* object, const SMapPosition& /*from*/, uint8_t* part)
{
    SMapPosition point = object->GetPosition();
    const int height = object->GetMesh() != nullptr ? object->GetMesh()->GetHeight() : 0;
    // Aims at half the mesh height above the object's position. The cap at 0x1FFF keeps a tall
    // object from carrying into the layer bits; an object without a mesh is aimed at its own
    // position.
    point.z = uint16_t((point.z & 0xE000) | std::min(0x1FFF, Height(point) + height / 2));
    if (part != nullptr)
        *part = 255;
    return point;
}

SMapPosition CWeapon::TilePoint(int tileX, int tileY, int layer)
{
    // Layer 0 takes the real ground height of the tile, while other layers use the fixed height
    // 2048. x and y are the tile's centre, so tile 3 gives 3 * 256 + 128 = 896.
    const int h = layer == 0 ? GroundHeightAt(tileX, tileY) : 2048;
    return {uint16_t(tileX * 256 + 128), uint16_t(tileY * 256 + 128), uint16_t(layer * 8192 + (h & 0x1FFF))};
}

// Yields the point that the firing solutions are measured from, which is coarser than GetMuzzle:
// the hook's sideways offset and the weapon's own yaw are left out. Without a bearer it starts
// from a zero position and heading 0.
void CWeapon::GetFireOrigin(SMapPosition* origin, int* heading)
{
    CGameObject* carrier = GetBearer();
    SMapPosition p{};
    int h = 0;
    if (carrier != nullptr) {
        p = carrier->GetPosition();
        h = carrier->GetDirection().heading;
        // Units are placed at the centre of their tile, so x and y of the origin stay the same
        // while a unit moves inside one tile. EvaluateSolution compares the origin exactly, and
        // would otherwise see a new one for each small movement.
        if (IsKind(carrier->GetClassId(), ClassId::Unit)) {
            p.x = uint16_t((p.x & 0xFF00) | 128);
            p.y = uint16_t((p.y & 0xFF00) | 128);
        }
    }
    int raise = GetHookOffset().z;
    if (GetTemplateValue(WeaponValue::Kind) == 1 || (m_flagWord & WeaponFlag::OnBuilding))
        raise += m_muzzleHeight;
    // The raise may be negative, hence the clamp at both ends; it changes the height only and
    // leaves the layer bits as they were.
    p.z = uint16_t((p.z & 0xE000) | std::clamp(Height(p) + raise, 0, 0x1FFF));
    *origin = p;
    if (heading != nullptr)
        *heading = h;
}

// Builds the muzzle point in a fixed order: pitch the barrel slot, turn it by the weapon's own
// yaw, add the hook offset, then turn the sum by the carrier's heading. The hook offset is in the
// carrier's frame, so adding it before the yaw turn would swing the mount around with the weapon.
// Without withBarrel, or without the slot in the mesh, the result is the hook point itself.
void CWeapon::GetMuzzle(int barrel, bool withBarrel, SMapPosition* point, SDirection* angles)
{
    CGameObject* carrier = GetBearer();
    const int carrierHeading = carrier != nullptr ? carrier->GetDirection().heading : 0;
    // The absolute heading already contains the carrier's heading. It is taken out here because
    // the last turn below applies it again to the whole offset.
    const int ownYaw = uint8_t(GetAbsoluteHeading() - carrierHeading);
    const int pitch = GetPitch();
    int x = 0;
    int y = 0;
    int z = 0;
    SMapOffset slot;
    if (withBarrel && GetMesh() != nullptr && GetMesh()->GetSlotPositionAt(barrel, 0, &slot)) {
        // Pitch turns the forward (-y) component up.
        const double c = CosOf(pitch);
        const double s = SinOf(pitch);
        // Forward is -y in the mesh, so the sign is flipped for the pitch and flipped back
        // afterwards. A slot at y = -40, z = 0 with pitch 64 ends at forward 0, z = 40.
        const int forward = -slot.y;
        const int f = int(std::nearbyint(forward * c)) - int(std::nearbyint(slot.z * s));
        z = int(std::nearbyint(slot.z * c)) + int(std::nearbyint(forward * s));
        x = slot.x;
        y = -f;
        Turn(&x, &y, ownYaw);
    }
    const SMapOffset hook = GetHookOffset();
    x += hook.x;
    y += hook.y;
    z += hook.z;
    Turn(&x, &y, carrierHeading);
    SMapPosition base = carrier != nullptr ? carrier->GetPosition() : m_position;
    point->x = uint16_t(base.x + x);
    point->y = uint16_t(base.y + y);
    point->z = uint16_t((base.z & 0xE000) | std::clamp(Height(base) + z, 0, 0x1FFF));
    if (angles != nullptr) {
        angles->heading = GetAbsoluteHeading();
        angles->tilt = uint8_t(pitch);
        angles->roll = 0;
    }
}

// --- turning ------------------------------------------------------------------------------------------

bool CWeapon::TurnYawToward(int current, int wanted)
{
    const int d = Signed8(current - wanted);
    const int s = GetTurnSpeed();
    const int yaw = m_direction.heading;
    if (HasFreeRotation()) {
        if (std::abs(d) <= s) {
            // Within one step the yaw lands exactly on the wanted heading instead of swinging past
            // it.
            m_direction.heading = uint8_t(yaw + wanted - current);
            return true;
        }
        // d is the wrapped current - wanted, so a d of zero or less means turning up is shorter:
        // current 250 and wanted 10 give d = -16, and the yaw grows through 0.
        m_direction.heading = uint8_t(d <= 0 ? yaw + s : yaw - s);
        return false;
    }
    const int c = GetArcCentre();
    const int w = GetArcHalfWidth();
    // The target is within one step. If the final yaw lies outside the arc it is set to the nearer
    // limit, and the weapon still counts as aimed, as the remaining error is no more than a step.
    if (std::abs(d) <= s) {
        const int y = uint8_t(yaw + wanted - current);
        const int off = Signed8(y - c);
        if (std::abs(off) > w)
            m_direction.heading = uint8_t(off > 0 ? c + w : c - w);
        else
            m_direction.heading = uint8_t(y);
        return true;
    }
    // r is the present yaw and t the wanted yaw, both as signed offsets from the arc's centre.
    // They decide the way round, because the shorter way may lead through the closed part behind
    // the arc.
    const int r = Signed8(yaw - c);
    const int t = Signed8(r + wanted - current);
    int step;
    // With the two offsets on opposite sides the step goes toward the centre. For r = 100 and t =
    // -100, d is -56 and the shorter way would be upward through the rear, yet the step is -s. The
    // sign of d decides only when both lie on the same side.
    if (r < 0)
        step = (t < 0 && d > 0) ? -s : s;
    else if (t < 0)
        step = -s;
    else
        step = d <= 0 ? s : -s;
    int placed = r + step;
    bool clamped = false;
    if (placed > w) {
        placed = w;
        clamped = true;
    } else if (placed < -w) {
        placed = -w;
        clamped = true;
    }
    m_direction.heading = uint8_t(c + placed);
    // A step that stayed inside the arc is still under way. Only one that ran into a limit goes on
    // to ask whether the limit is close enough.
    if (!clamped)
        return false;
    // At the limit, v is how far the wanted heading lies beyond the arc, once the holders'
    // headings are taken off. It may be up to 6/5 of the traverse tolerance, so a tolerance of 10
    // accepts 12, a little more than SolutionFrom, which stops at 10.
    const int v = std::abs(Signed8(wanted - GetBaseDirection() - c)) - w;
    return v <= GetTemplateValue(WeaponValue::TraverseTolerance) * 6 / 5;
}

// One aiming step for pitch and yaw together; true once both are on target. The states that aim
// must therefore call it repeatedly, and the target may move between calls since the angles are
// worked out afresh.
bool CWeapon::AimAt(const SMapPosition& target)
{
    SMapPosition p0;
    SDirection angles;
    // Taken without the barrel, so the start point does not shift while the barrel rises or
    // swings; angles.heading is the absolute heading before this step.
    GetMuzzle(0, false, &p0, &angles);
    // A weapon that neither elevates nor has an animated launcher keeps this value and waits for
    // the yaw alone.
    bool pitchAimed = true;
    const int speed = GetPitchSpeed();
    const int upper = GetHighestPitch();
    const int lower = GetLowestPitch();
    int pitch = GetPitch();
    if (m_flagWord & WeaponFlag::Elevates) {
        const int e = Elevation(p0, target);
        const int kind = GetTemplateValue(WeaponValue::Kind);
        if (kind == 1) {
            // Kind 1 follows the true elevation of the line, not one already cut to the limits.
            // That is why reaching a limit below needs a separate check of how far the target lies
            // beyond it.
            if (std::abs(pitch - e) <= speed) {
                pitch = std::clamp(e, lower, upper);
                pitchAimed = true;
            } else {
                pitch += pitch < e ? speed : -speed;
                pitchAimed = false;
                // At a limit the shot is accepted if the line is no more than 6/5 of the elevation
                // tolerance beyond it: a tolerance of 5 accepts 6 and refuses 7.
                const int tolerance = GetTemplateValue(WeaponValue::ElevationTolerance) * 6 / 5;
                if (pitch > upper) {
                    pitch = upper;
                    pitchAimed = std::abs(upper - e) <= tolerance;
                } else if (pitch < lower) {
                    pitch = lower;
                    pitchAimed = std::abs(lower - e) <= tolerance;
                }
            }
        } else {
            int wanted;
            // Aim mode 1 points along the line to the target. Other modes go to an end of the
            // pitch range whatever the target's elevation: the lowest pitch on aircraft, the
            // highest elsewhere.
            if (m_aimMode == 1)
                wanted = std::clamp(e, lower, upper);
            else
                wanted = (m_flagWord & WeaponFlag::OnAircraft) ? lower : upper;
            if (std::abs(pitch - wanted) < speed) {
                pitch = std::clamp(wanted, lower, upper);
                pitchAimed = true;
            } else {
                pitch += pitch < wanted ? speed : -speed;
                pitchAimed = false;
                // The wanted pitch is already inside the limits, so running into one counts as
                // aimed without the tolerance check of kind 1.
                if (pitch > upper) {
                    pitch = upper;
                    pitchAimed = true;
                } else if (pitch < lower) {
                    pitch = lower;
                    pitchAimed = true;
                }
            }
        }
        m_direction.tilt = uint8_t(pitch);
    } else if (m_flagWord & WeaponFlag::AnimatedLauncher) {
        const int frames = GetMesh() != nullptr ? std::max(1, GetMesh()->GetFrameCount()) : 1;
        // The launcher opens by one animation frame per call and takes its fixed pitch only after
        // the last frame. A missing mesh counts as one frame, so the pitch is set at once.
        if (GetFrame() < frames - 1) {
            SetCounterByte(0, uint8_t(GetFrame() + 1));
            pitchAimed = false;
        } else {
            m_direction.tilt = uint8_t(GetTemplateValue(WeaponValue::FixedPitch));
            pitchAimed = true;
        }
    }
    if (!(m_flagWord & WeaponFlag::Traverses))
        return pitchAimed;
    // Called before the results are combined, so the yaw goes on turning while the pitch is still
    // moving.
    const bool yawAimed = TurnYawToward(angles.heading, Direction(p0, target));
    return pitchAimed && yawAimed;
}

bool CWeapon::ReturnToRest()
{
    bool pitchDone = true;
    if (m_flagWord & WeaponFlag::Elevates) {
        const int upper = GetHighestPitch();
        const int lower = GetLowestPitch();
        // Rest is the pitch nearest to level that the joint allows: 0 if the range contains it,
        // otherwise the limit closer to it. Limits of 5 to 40 give 5.
        const int rest = upper < 0 ? upper : lower > 0 ? lower : 0;
        const int speed = GetPitchSpeed();
        int pitch = GetPitch();
        pitchDone = false;
        // Each call moves the pitch one step toward level. When level lies outside the range, the
        // step ends at the near limit: with limits 5 to 40, pitch 7 and speed 4, 7 - 4 = 3 is
        // raised to 5 and the pitch is done.
        if (std::abs(pitch) < speed) {
            pitch = rest;
            pitchDone = true;
        } else if (pitch < 0) {
            pitch += speed;
            if (pitch > upper) {
                pitch = upper;
                pitchDone = true;
            }
        } else {
            pitch -= speed;
            if (pitch < lower) {
                pitch = lower;
                pitchDone = true;
            }
        }
        m_direction.tilt = uint8_t(pitch);
    } else if (m_flagWord & WeaponFlag::AnimatedLauncher) {
        // The opening animation runs backwards, and the fixed pitch is kept until frame 0 is
        // reached.
        if (GetFrame() > 0) {
            SetCounterByte(0, uint8_t(GetFrame() - 1));
            pitchDone = false;
        } else {
            m_direction.tilt = 0;
        }
    }
    bool yawDone = true;
    if (m_flagWord & WeaponFlag::Traverses)
        yawDone = TurnToRest() != 0;
    return pitchDone && yawDone;
}

void CWeapon::SnapToRest()
{
    const int upper = GetHighestPitch();
    const int lower = GetLowestPitch();
    // The same rest pitch as in ReturnToRest, reached at once. An animated launcher overrides it
    // with 0, its closed pitch, and has its frame set back to match.
    m_direction.tilt = uint8_t(upper < 0 ? upper : lower > 0 ? lower : 0);
    if (m_flagWord & WeaponFlag::AnimatedLauncher)
        m_direction.tilt = 0;
    SetCounterByte(0, 0);
    m_direction.heading = uint8_t(GetRestHeading());
}

// --- firing solutions -----------------------------------------------------------------------------------

int CWeapon::RangeDistance(CGameObject* object, const SMapPosition& from, const SMapPosition& to) const
{
    // Kind 8 measures range over the map only, ignoring height, and takes the nearer of the given
    // point and the object's own position. The other kinds use the full distance in space.
    if (GetTemplateValue(WeaponValue::Kind) == 8) {
        int d = PlanarDistance(from, to);
        if (object != nullptr)
            d = std::min(d, PlanarDistance(from, object->GetPosition()));
        return d;
    }
    return SpaceDistance(from, to);
}

// Runs the tests in a fixed order and returns the code of the first that fails, so a target both
// out of range and behind cover is reported as TooFar. The distance tests come before the line of
// fire, which may have to march along the whole path. Distances and angles use point, while the
// line to an object goes to impact.
uint8_t CWeapon::SolutionFrom(CGameObject* object, const SMapPosition& point, const SMapPosition& impact,
                              const SMapPosition& origin, int direction)
{
    // Points on different layers count as out of range before any distance is measured, as the
    // height alone does not show the layer.
    if ((origin.z >> 13) != (point.z >> 13))
        return Solution::TooFar;
    const int distance = RangeDistance(object, origin, point);
    if (distance > GetRange())
        return Solution::TooFar;
    if (distance < GetMinRange())
        return Solution::TooNear;
    if ((object != nullptr ? TestLineOfFire(object, impact, origin) : TestLineOfFirePoint(point, origin)) == 0)
        return Solution::NoLineOfFire;
    if (!HasFreeRotation() && (m_flagWord & WeaponFlag::Traverses)) {
        // The bearing is taken relative to the holders' heading and the arc's centre. With a
        // half-width of 32 and a tolerance of 6, a target 38 off the centre passes and one 39 off
        // is outside.
        const int v = std::abs(Signed8(Direction(origin, point) - direction - GetArcCentre()));
        const int w = GetArcHalfWidth();
        if (v > w && v - w > GetTemplateValue(WeaponValue::TraverseTolerance))
            return Solution::OutsideTraverse;
    }
    // Only kind 1 can fail on elevation. For the others AimAt cuts the wanted pitch to the joint's
    // limits and treats that as aimed.
    if (GetTemplateValue(WeaponValue::Kind) == 1 && (m_flagWord & WeaponFlag::Elevates)) {
        const int e = Elevation(origin, point);
        const int lower = GetLowestPitch();
        const int upper = GetHighestPitch();
        // The excess above the upper limit counts from the upper limit.
        const int excess = e < lower ? lower - e : e > upper ? e - upper : 0;
        if (excess > GetTemplateValue(WeaponValue::ElevationTolerance))
            return Solution::OutsideElevation;
    }
    return Solution::CanFire;
}

// Remembers the last answer so that repeated questions about the same object, points and direction
// skip the march. Those four are the whole key: impact, range and the things along the path are
// not part of it, so the old code is repeated while the key matches. Change the key if a new input
// must force a fresh answer.
uint8_t CWeapon::EvaluateSolution(CGameObject* object, const SMapPosition& point, const SMapPosition& impact,
                                  const SMapPosition& origin, int direction)
{
    ++s_solutionEvaluations;
    if (object == m_solutionTarget && point == m_solutionPoint && origin == m_solutionOrigin &&
        uint8_t(direction) == m_solutionDirection) {
        ++s_solutionCacheHits;
        return m_solutionCode;
    }
    if (object != m_solutionTarget) {
        // The new object is counted before the old one is released, so the release cannot take the
        // new one with it. A null object, used for points, is stored without a count.
        if (object != nullptr)
            object->AddRef();
        ReleaseSolutionTarget();
        m_solutionTarget = object;
    }
    m_solutionPoint = point;
    m_solutionOrigin = origin;
    m_solutionDirection = uint8_t(direction);
    // The key fields are written first and the code last; both must be updated together, or a
    // later hit would return the code of another target.
    m_solutionCode = SolutionFrom(object, point, impact, origin, direction);
    return m_solutionCode;
}

uint8_t CWeapon::TestFireAt(CGameObject* object, const SMapPosition& origin, int heading)
{
    if (object == nullptr)
        return Solution::TooFar;
    const SMapPosition aim = AimPointOf(object, origin, nullptr);
    // For kind 1 the line of fire is tested to the object's top position, while range and angles
    // still use the aim point at half height.
    SMapPosition impact = aim;
    if (GetTemplateValue(WeaponValue::Kind) == 1)
        object->GetTopPosition(&impact);
    return EvaluateSolution(object, aim, impact, origin, GetCarriersHeadingWith(heading));
}

// Tests from where the weapon stands now. TestFireAt takes the origin and heading as arguments, so
// it can also answer for a place the carrier has not reached.
uint8_t CWeapon::TestObject(CGameObject* object)
{
    SMapPosition origin;
    int heading = 0;
    GetFireOrigin(&origin, &heading);
    return TestFireAt(object, origin, heading);
}

uint8_t CWeapon::TestTile(int tileX, int tileY, int layer)
{
    SMapPosition origin;
    int heading = 0;
    GetFireOrigin(&origin, &heading);
    const SMapPosition point = TilePoint(tileX, tileY, layer);
    // Calls SolutionFrom directly, so asking about tiles leaves the cached solution of the current
    // object in place.
    return SolutionFrom(nullptr, point, point, origin, GetCarriersHeadingWith(heading));
}

namespace {

int Sector(int direction)
{
    // Rounds a direction to one of eight sectors, in multiples of 32. The remainder rounds up from
    // 15: 46 becomes 32, 47 becomes 64, and 250 becomes 256, which the mask turns into 0. Negative
    // differences from the callers wrap the same way.
    const int low = direction & 31;
    return (low < 15 ? direction - low : direction - low + 32) & 255;
}

} // namespace

int CWeapon::GetObjectSector(CGameObject* object)
{
    CGameObject* carrier = GetBearer();
    // A missing bearer or object gives 0, which is also the sector straight along the arc's
    // centre; callers cannot tell the two apart.
    if (carrier == nullptr || object == nullptr)
        return 0;
    const SMapPosition from = carrier->GetPosition();
    return Sector(Direction(from, AimPointOf(object, from, nullptr)) - GetArcCentre());
}

int CWeapon::GetPointSector(const SMapPosition& point)
{
    CGameObject* carrier = GetBearer();
    if (carrier == nullptr)
        return 0;
    // Measured from the carrier's position and relative to the arc's centre alone; the carrier's
    // heading is not taken off.
    return Sector(Direction(carrier->GetPosition(), point) - GetArcCentre());
}

// --- lines of fire ----------------------------------------------------------------------------------------

int CWeapon::TraceRay(SMapPosition from, const SMapPosition& to, CGameObject* target, bool groundSnap,
                      SMapPosition* hitPoint, CGameObject** hitObject)
{
    // Kind 1 starts 80 units higher. from is passed by value, so the caller's origin is
    // unaffected.
    if (GetTemplateValue(WeaponValue::Kind) == 1)
        from.z = uint16_t((from.z & 0xE000) | std::min(0x1FFF, Height(from) + 80));
    const double dx = double(to.x) - from.x;
    const double dy = double(to.y) - from.y;
    const double dz = double(Height(to)) - Height(from);
    const double exact = std::sqrt(dx * dx + dy * dy + dz * dz);
    const int length = int(std::nearbyint(exact));
    int64_t step[3] = {};
    // With both points equal there is no direction to divide out; the steps stay zero and the
    // starting point is probed again and again.
    if (length > 0) {
        step[0] = int64_t(std::nearbyint(dx * 64.0 * 256.0 / exact));
        step[1] = int64_t(std::nearbyint(dy * 64.0 * 256.0 / exact));
        step[2] = int64_t(std::nearbyint(dz * 64.0 * 256.0 / exact));
    }
    const int layer = from.z & 0xE000;
    int64_t fixed[3] = {int64_t(from.x) << 8, int64_t(from.y) << 8, int64_t(Height(from)) << 8};
    SMapPosition previous = from;
    CGameObject* carrier = GetBearer();
    // Runs up to one tile past the end, so a target whose body begins just behind the point is
    // still met: a length of 640 gives 14 steps, or 896 units.
    const int steps = (length + 256) / 64;
    for (int i = 0; i < steps; ++i) {
        for (int a = 0; a < 3; ++a)
            fixed[a] += step[a];
        SMapPosition sample = FromFixed(fixed);
        sample.z = uint16_t(layer | std::min<int>(sample.z, 0x1FFF));
        CGameObject* object = nullptr;
        const int result = ProbeFlightPoint(sample, &object, carrier);
        if (result == 3) {
            // The weapon's own carrier does not block its shots. The null check keeps a hit
            // without an object from matching a missing bearer.
            if (object != nullptr && object == carrier) {
                previous = sample;
                continue;
            }
            *hitPoint = previous;
            *hitObject = object;
            // Used when the march met something other than an object. If the surface there is up
            // to 380 above the last clear sample, the hit point is lifted to 64 above it: a sample
            // at 500 before ground at 700 becomes 764. Higher steps leave the point where it was.
            if (groundSnap && object == nullptr) {
                const int ground = ProbeSurfaceHeight(sample.TileX(), sample.TileY(), sample.z >> 13);
                if (ground > Height(previous) && ground - Height(previous) <= 380)
                    hitPoint->z = uint16_t((hitPoint->z & 0xE000) | std::min(0x1FFF, ground + 64));
            }
            return length;
        }
        // This result ends the march without naming an object, at the last clear sample.
        if (result == 4) {
            *hitPoint = previous;
            *hitObject = nullptr;
            return length;
        }
        previous = sample;
    }
    *hitPoint = to;
    *hitObject = target;
    return length;
}

int CWeapon::TestDirectLine(const SMapPosition& origin, const SMapPosition& point, CGameObject* object)
{
    SMapPosition end;
    CGameObject* hit = nullptr;
    TraceRay(origin, point, object, false, &end, &hit);
    // Against an object the line counts only if that object is the first thing met, or if nothing
    // was met at all. Against a point it is enough that the march ended within one tile (256) of
    // it.
    if (object != nullptr)
        return hit == object ? 1 : 0;
    return SpaceDistance(end, point) < 256 ? 1 : 0;
}

// Marches a straight path and an arc side by side. The result is 1 if the straight path serves, 2
// if only the arc does and 0 if both are blocked. An obstacle switches off just the path that met
// it, and the straight path is probed first, so it wins when both arrive in the same step.
int CWeapon::TestLobbedLine(const SMapPosition& origin, int launchAngle, CGameObject* object, const SMapPosition& point)
{
    // At least 1, as it divides the step vector. The step count is then at least 4, so the quarter
    // marks of the arc below fall on steps 1, 2 and 3 even at the shortest distance.
    const int l3 = std::max(1, SpaceDistance(origin, point));
    const int steps = (l3 + 256) / 64;
    const int64_t stepVector[3] = {int64_t(int(point.x) - int(origin.x)) * 16384 / l3,
                                   int64_t(int(point.y) - int(origin.y)) * 16384 / l3,
                                   int64_t(Height(point) - Height(origin)) * 16384 / l3};
    const int h = PlanarDistance(origin, point);
    const int k = Elevation(origin, point);
    const SMapPosition mid{uint16_t((int(origin.x) + int(point.x)) / 2), uint16_t((int(origin.y) + int(point.y)) / 2),
                           uint16_t((origin.z & 0xE000) | ((Height(origin) + Height(point)) / 2))};
    // When the launch angle equals the elevation of the straight line the arc would coincide with
    // it, so only the straight path is marched.
    bool arcOn = launchAngle != k;
    int apex = Height(mid);
    int64_t arcVertical = 0;
    if (arcOn) {
        const double a = (launchAngle - k) * 2.0 * M_PI / 256.0;
        // This is tan(a / 2) * h / 2, the rise of a circular arc above the middle of its chord
        // when it leaves the chord at angle a. For h = 1024 and 32 (45 degrees) above a level
        // line, the rise is 212.
        const double sagitta = std::sin(a) != 0.0 ? (1.0 - std::cos(a)) / std::sin(a) * h * 0.5 : 0.0;
        apex = Height(mid) + int(sagitta);
        const int toMid = std::max(1, PlanarDistance(origin, mid));
        // The climb starts at 3/2 of the average slope to the apex and is cut to a third, 1/2 of
        // the average, at the first quarter, so the two parts together make the full rise. With a
        // rise of 212 over 512 units the values are 10176 and then 3392 per step.
        arcVertical = int64_t(apex - Height(origin)) * 16384 / toMid * 3 / 2;
    }
    const int layer = origin.z & 0xE000;
    int64_t straight[3] = {int64_t(origin.x) << 8, int64_t(origin.y) << 8, int64_t(Height(origin)) << 8};
    int64_t arc[3] = {straight[0], straight[1], straight[2]};
    bool straightOn = true;
    CGameObject* carrier = GetBearer();
    auto probe = [&](const int64_t fixed[3], bool* on, int answer) -> int {
        SMapPosition sample = FromFixed(fixed);
        sample.z = uint16_t(layer | std::min<int>(sample.z, 0x1FFF));
        CGameObject* hit = nullptr;
        const int result = ProbeFlightPoint(sample, &hit, carrier);
        // A result of 4 ends the whole test as blocked, even if the other path is still open.
        if (result == 4)
            return -1;
        if (result != 3)
            return 0;
        if (object != nullptr) {
            if (hit == object)
                return answer;
            // Meeting the own carrier leaves the path open; another object, or a hit without an
            // object, closes it.
            if (hit != carrier || hit == nullptr)
                *on = false;
        } else {
            // Without a target object, a hit within one tile of the point counts as having reached
            // it.
            if (SpaceDistance(sample, point) < 256)
                return answer;
            if (hit == nullptr || hit != carrier)
                *on = false;
        }
        return 0;
    };
    for (int i = 1; i <= steps; ++i) {
        if (arcOn) {
            if (i == steps / 4) {
                arcVertical /= 3;
            } else if (i == steps / 2) {
                // Halfway, the arc is put exactly on the apex, which removes the error gathered by
                // the rounded steps. The descent mirrors the climb: half the average slope first,
                // then three times that from the third quarter.
                arc[0] = int64_t(mid.x) << 8;
                arc[1] = int64_t(mid.y) << 8;
                arc[2] = int64_t(apex) << 8;
                const int toEnd = std::max(1, PlanarDistance(mid, point));
                arcVertical = int64_t(Height(point) - apex) * 16384 / toEnd / 2;
            } else if (i == 3 * steps / 4) {
                arcVertical *= 3;
            }
        }
        for (int a = 0; a < 3; ++a)
            straight[a] += stepVector[a];
        if (straightOn) {
            const int r = probe(straight, &straightOn, 1);
            if (r != 0)
                return r < 0 ? 0 : r;
        }
        if (arcOn) {
            arc[0] += stepVector[0];
            arc[1] += stepVector[1];
            arc[2] += arcVertical;
            const int r = probe(arc, &arcOn, 2);
            if (r != 0)
                return r < 0 ? 0 : r;
        }
        if (!straightOn && !arcOn)
            return 0;
    }
    // Nothing ended the march early, so a path that is still open counts as clear even though it
    // never touched the target.
    return straightOn ? 1 : arcOn ? 2 : 0;
}

// Same arc as in TestLobbedLine, launched at the template's fixed pitch, read as a signed byte.
// There is no second path to fall back on, so the first foreign hit decides, and the answer is
// only 1 or 0.
int CWeapon::TestFixedArc(const SMapPosition& origin, CGameObject* object, const SMapPosition& point)
{
    // The arc alone: its path is the lobbed line's arc with the straight path switched off.
    const int launch = int8_t(uint8_t(GetTemplateValue(WeaponValue::FixedPitch)));
    const int l3 = std::max(1, SpaceDistance(origin, point));
    const int steps = (l3 + 256) / 64;
    const int64_t stepVector[2] = {int64_t(int(point.x) - int(origin.x)) * 16384 / l3,
                                   int64_t(int(point.y) - int(origin.y)) * 16384 / l3};
    const int h = PlanarDistance(origin, point);
    const int k = Elevation(origin, point);
    const SMapPosition mid{uint16_t((int(origin.x) + int(point.x)) / 2), uint16_t((int(origin.y) + int(point.y)) / 2),
                           uint16_t((origin.z & 0xE000) | ((Height(origin) + Height(point)) / 2))};
    const double a = (launch - k) * 2.0 * M_PI / 256.0;
    // If the launch pitch equals the line's elevation the sine is 0; the rise is then 0 and the
    // division is skipped.
    const double sagitta = std::sin(a) != 0.0 ? (1.0 - std::cos(a)) / std::sin(a) * h * 0.5 : 0.0;
    const int apex = Height(mid) + int(sagitta);
    int64_t vertical = int64_t(apex - Height(origin)) * 16384 / std::max(1, PlanarDistance(origin, mid)) * 3 / 2;
    // These equal steps / 4 and steps / 2: a distance of 640 gives 14 steps with the slope
    // changing at 3, 7 and 10.
    const int first = (l3 + 256) / 256;
    const int second = (l3 + 256) / 128;
    const int third = 3 * steps / 4;
    const int layer = origin.z & 0xE000;
    int64_t arc[3] = {int64_t(origin.x) << 8, int64_t(origin.y) << 8, int64_t(Height(origin)) << 8};
    CGameObject* carrier = GetBearer();
    for (int i = 1; i <= steps; ++i) {
        if (i == first) {
            vertical /= 3;
        } else if (i == second) {
            arc[0] = int64_t(mid.x) << 8;
            arc[1] = int64_t(mid.y) << 8;
            arc[2] = int64_t(apex) << 8;
            vertical = int64_t(Height(point) - apex) * 16384 / std::max(1, PlanarDistance(mid, point)) / 2;
        } else if (i == third) {
            vertical *= 3;
        }
        arc[0] += stepVector[0];
        arc[1] += stepVector[1];
        arc[2] += vertical;
        SMapPosition sample = FromFixed(arc);
        sample.z = uint16_t(layer | std::min<int>(sample.z, 0x1FFF));
        CGameObject* hit = nullptr;
        const int result = ProbeFlightPoint(sample, &hit, carrier);
        if (result == 4)
            return 0;
        if (result != 3)
            continue;
        if (object != nullptr) {
            // The carrier is passed over before the comparison with the target, so the arc may
            // begin inside it.
            if (hit != nullptr && hit == carrier)
                continue;
            return hit == object ? 1 : 0;
        }
        if (SpaceDistance(sample, point) < 256)
            return 1;
        if (hit == nullptr || hit != carrier)
            return 0;
    }
    return 1;
}

// Chooses the line test by the weapon's kind. SolutionFrom only asks whether the answer is 0, so 1
// and 2 both allow the shot there.
int CWeapon::LineTest(CGameObject* object, const SMapPosition& point, const SMapPosition& origin)
{
    switch (GetTemplateValue(WeaponValue::Kind)) {
    case 1:
        return TestDirectLine(origin, point, object);
    case 2:
    case 3: {
        // With flag bit 0 set the pitch limit points downward, so the arc is launched level
        // instead of at the highest pitch.
        const int launch = (GetTemplateValue(WeaponValue::Flags) & 1) ? 0 : GetHighestPitch();
        return TestLobbedLine(origin, launch, object, point);
    }
    case 4:
        // No march for kind 4: the line is refused when either end is on layer 1 and accepted
        // otherwise.
        return (origin.z >> 13) == 1 || (point.z >> 13) == 1 ? 0 : 1;
    case 5:
    case 6:
        // Kinds 5 and 6 are not blocked by anything on the way; only the answer differs, 2 for an
        // object and 1 for a point.
        return object != nullptr ? 2 : 1;
    case 7:
        return TestFixedArc(origin, object, point);
    default:
        return 1;
    }
}

int CWeapon::TestLineOfFire(CGameObject* object, const SMapPosition& point, const SMapPosition& origin)
{
    return LineTest(object, point, origin);
}

int CWeapon::TestLineOfFirePoint(const SMapPosition& point, const SMapPosition& origin)
{
    // The null object makes the marches judge by nearness to the point instead of by which object
    // was hit.
    return LineTest(nullptr, point, origin);
}
