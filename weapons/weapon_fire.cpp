// The weapon's fire cycle: target orders, the per-tick state step, the engagement every 11 ticks,
// the automatic search and the salvos.

#include <algorithm>
#include <cstdlib>

#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "objects/object_distance.h"
#include "objects/system/random_streams.h"
#include "weapons/weapon.h"
#include "weapons/weapon_carrier.h"
#include "weapons/weapon_launch.h"
#include "world/tiles/tile_planes.h"

namespace {

constexpr int kEngagementPeriod = 10; // the timer restarts at 10: a check every 11 ticks
// LoseTarget loads this into m_counter. Tick counts it down and keeps aiming at the last point
// while the value stays above 20, so from 40 the barrel follows for 19 ticks, holds still, and
// then the weapon goes to Returning.
constexpr int kLingerTicks = 40;
// Wait between automatic searches. SearchTarget spends one tick per count and searches on the tick
// after zero, so 30 gives a search every 31 ticks and 40 one every 41.
constexpr int kBuildingTimer = 30;
constexpr int kCarrierTimer = 40;
// The two search masks share no bits, so SearchTarget can OR them: a weapon for ground and air
// searches with 15.
constexpr int kSearchGround = 13;
constexpr int kSearchAir = 2;

// z packs two values: the low 13 bits are the height (0 to 8191) and the top three the layer.
// Heights must be cut out like this before they are subtracted or compared.
int Height(const SMapPosition& p) { return p.z & 0x1FFF; }

// Decides whether a move is small enough to keep the present aim. The layer bits are left out, so
// a change of layer has to be caught by the separate z >> 13 comparison in StepEngagement.
bool Near(const SMapPosition& a, const SMapPosition& b)
{
    return std::abs(int(a.x) - int(b.x)) <= 63 && std::abs(int(a.y) - int(b.y)) <= 64 &&
           std::abs(Height(a) - Height(b)) <= 63;
}

// The players with objects in the 4 x 4-tile cell that holds the point.
uint16_t CellPresenceMask(const SMapPosition& point)
{
    // A cell is 1024 units wide and a row holds 64 cells. The point x 5000, y 3000 lies in column
    // 4 of row 2, which gives index 132.
    const int cell = (point.y >> 10) * 64 + (point.x >> 10);
    return cell >= 0 && cell < kCellCount ? Planes().playerMask[cell] : 0;
}

bool IsProjectile(CGameObject* object) { return IsKind(object->GetClassId(), ClassId::Projectile); }

} // namespace

// Serves both kinds of carrier in spite of its name, and is the wait before the next automatic
// search.
int CWeapon::BuildingTimer() const { return (m_flagWord & WeaponFlag::OnBuilding) ? kBuildingTimer : kCarrierTimer; }

// Accepts null, so callers can pass m_target without testing it first.
bool CWeapon::IsLive(CGameObject* object) const
{
    return object != nullptr && object->IsInitialised() && object->HasFlags(ObjectFlag::Alive | ObjectFlag::Placed);
}

// Only kinds 5 and 6 pass projectiles. For everything else the weapon's ground and air flags
// decide, and a landed aircraft counts as a ground target.
bool CWeapon::PassesClassFilter(CGameObject* object) const
{
    if (object == nullptr)
        return false;
    const int kind = GetTemplateValue(WeaponValue::Kind);
    if (IsProjectile(object))
        return kind == 5 || kind == 6;
    if (object->IsAircraft() == 0 || object->IsLanded() != 0)
        return (m_flagWord & WeaponFlag::GroundTargets) != 0;
    return (m_flagWord & WeaponFlag::AirTargets) != 0;
}

// An object without an owner, or a weapon whose bearer has none, gives false here and in IsFriend
// too. "Not an enemy" therefore does not mean "friend", and callers must pick the test they really
// need.
bool CWeapon::IsEnemy(CGameObject* object)
{
    CActiveWorld& players = ActiveServices::Get();
    CWorldPlayer* own = GetBearerOwner();
    CWorldPlayer* other = object != nullptr ? object->GetOwner() : nullptr;
    if (own == nullptr || other == nullptr)
        return false;
    return (players.GetEnemyMask(own) & players.GetPlayerBit(other)) != 0;
}

// The bearer's own player counts as a friend along with its allies, which is why its own bit is
// added to the ally mask.
bool CWeapon::IsFriend(CGameObject* object)
{
    CActiveWorld& players = ActiveServices::Get();
    CWorldPlayer* own = GetBearerOwner();
    CWorldPlayer* other = object != nullptr ? object->GetOwner() : nullptr;
    if (own == nullptr || other == nullptr)
        return false;
    const uint16_t friends = uint16_t(players.GetAllyMask(own) | players.GetPlayerBit(own));
    return (friends & players.GetPlayerBit(other)) != 0;
}

// Common way out of an engagement. It leaves m_target and m_targetPoint alone: callers that want
// the target gone call SetTarget(nullptr) themselves, and Tick still needs the point to keep the
// barrel on it while the weapon lingers.
void CWeapon::LoseTarget()
{
    m_timer = BuildingTimer();
    m_counter = kLingerTicks;
    m_fireState = FireState::TargetLost;
    NotifyIdle();
}

// --- orders ---------------------------------------------------------------------------------------------

void CWeapon::AttackObject(CGameObject* object, int salvoCount, int selector)
{
    const int kind = GetTemplateValue(WeaponValue::Kind);
    // Kinds 5 and 6 take no orders; they get their targets from OfferIncoming. Kind 4 sits out
    // orders given with selector -2, and a weapon refuses to fire at its own bearer.
    if (object == nullptr || kind == 5 || kind == 6 || (selector == -2 && kind == 4) || object == GetBearer())
        return;
    if (IsProjectile(object) || !PassesClassFilter(object))
        return;
    // Repeating the order for the target already engaged only restarts the give-up count. Going
    // through SetTargetObject again would throw away the aim and the traced line.
    if (object == m_target && (m_fireState == FireState::Engaging || m_fireState == FireState::Turning)) {
        m_counter = 0;
        return;
    }
    SetTargetObject(object, salvoCount);
}

void CWeapon::AttackPoint(int tileX, int tileY, int layer, int salvoCount, int selector)
{
    const int kind = GetTemplateValue(WeaponValue::Kind);
    if (kind == 5 || kind == 6 || (selector == -2 && kind == 4) || !(m_flagWord & WeaponFlag::GroundTargets))
        return;
    // Tile numbers are wrapped to 0..255 before the comparison, so tile 260 matches a stored tile
    // 4. As with objects, a repeated order keeps the aim and restarts only the give-up count.
    if (m_pointTarget && m_targetPoint.TileX() == (tileX & 255) && m_targetPoint.TileY() == (tileY & 255) &&
        (m_targetPoint.z >> 13) == layer && (m_fireState == FireState::Engaging || m_fireState == FireState::Turning)) {
        m_counter = 0;
        return;
    }
    SetTargetPoint(TilePoint(tileX, tileY, layer), salvoCount);
}

// Kinds 2 and 3 get their mode from a line-of-fire test made from the muzzle, so the target point
// must be set before this is called. The other kinds have a fixed mode.
int CWeapon::ChooseAimMode(CGameObject* object, const SMapPosition& point)
{
    const int kind = GetTemplateValue(WeaponValue::Kind);
    if (kind == 2 || kind == 3) {
        SMapPosition origin;
        GetFireOrigin(&origin, nullptr);
        return object != nullptr ? TestLineOfFire(object, point, origin) : TestLineOfFirePoint(point, origin);
    }
    return kind == 5 || kind == 6 ? 2 : 1;
}

// Starts the engagement for a target that the two setters have already stored. A mount that must
// turn begins in Turning; any other is ready at once.
void CWeapon::EnterEngagement()
{
    if (HasSufficientAmmo()) {
        if (m_flagWord & WeaponFlag::MustTurn) {
            m_fireState = FireState::Turning;
        } else {
            m_fireState = FireState::Engaging;
            m_ready = m_recheck = 1;
        }
        NotifyEngaged();
        // A zero timer makes the very next tick run a full check instead of waiting out the
        // 11-tick period.
        m_counter = m_timer = 0;
        return;
    }
    // Without enough ammunition a running engagement ends as a lost target. A weapon already
    // lingering or returning finishes that first, and Tick then moves it to WaitingForAmmo.
    if (m_fireState == FireState::Engaging || m_fireState == FireState::Turning) {
        LoseTarget();
    } else if (m_fireState != FireState::TargetLost && m_fireState != FireState::Returning) {
        m_fireState = FireState::WaitingForAmmo;
        NotifyIdle();
    }
}

// A salvoCount of -1 means no limit, as StepEngagement does not count it down. A null object acts
// as an order to stop. Everything learned about the old target (range, aim, clear line) is reset,
// since it says nothing about the new one.
void CWeapon::SetTargetObject(CGameObject* object, int salvoCount)
{
    SetTarget(object);
    m_salvoCount = salvoCount;
    m_pointTarget = m_inRange = m_ready = m_lineClear = 0;
    m_recheck = 1;
    if (object == nullptr) {
        if (m_fireState == FireState::Engaging || m_fireState == FireState::Turning)
            LoseTarget();
        return;
    }
    CGameObject* carrier = GetBearer();
    m_lastCarrierPosition = carrier != nullptr ? carrier->GetPosition() : m_position;
    // No direction has been aimed from yet. With 255 stored, a first check that compares headings
    // exactly finds any other heading changed, and so re-aims a turning mount or tests the range
    // afresh.
    m_lastDirection = 255;
    // Also fills m_targetPart, which is later handed to the projectile. ChooseAimMode below works
    // from this point, so the order matters.
    m_targetPoint = AimPointOf(object, m_lastCarrierPosition, &m_targetPart);
    m_lastTargetPoint = m_targetPoint;
    m_aimMode = uint8_t(ChooseAimMode(object, m_targetPoint));
    EnterEngagement();
}

// Point targets keep m_target null and set m_pointTarget; the rest of the cycle tells the two
// sorts apart by that flag.
void CWeapon::SetTargetPoint(const SMapPosition& point, int salvoCount)
{
    SetTarget(nullptr);
    m_targetPoint = point;
    m_pointTarget = 1;
    m_recheck = 1;
    m_salvoCount = salvoCount;
    m_inRange = m_ready = m_lineClear = 0;
    CGameObject* carrier = GetBearer();
    m_lastCarrierPosition = carrier != nullptr ? carrier->GetPosition() : m_position;
    m_lastDirection = 255;
    m_aimMode = uint8_t(ChooseAimMode(nullptr, point));
    EnterEngagement();
}

void CWeapon::ClearTarget()
{
    SetTarget(nullptr);
    m_pointTarget = m_inRange = m_ready = m_lineClear = 0;
    m_recheck = 1;
    if (m_fireState == FireState::Engaging || m_fireState == FireState::Turning)
        LoseTarget();
}

void CWeapon::SetFireMode(int mode)
{
    const int kind = GetTemplateValue(WeaponValue::Kind);
    if (kind == 4 || kind == 5 || kind == 6 || mode == m_fireMode)
        return;
    m_fireMode = uint8_t(mode);
    // Clearing first turns Engaging or Turning into TargetLost, so the branches below need not
    // handle a weapon in mid-engagement. In mode 1 Tick searches from TargetLost and Returning as
    // well, hence only the timer is restarted for them.
    ClearTarget();
    if (mode == 1) {
        if (m_fireState == FireState::Idle) {
            m_fireState = FireState::Searching;
            m_timer = BuildingTimer();
        } else if (m_fireState == FireState::TargetLost || m_fireState == FireState::Returning) {
            m_timer = BuildingTimer();
        }
    } else if (m_fireState == FireState::Searching) {
        m_fireState = FireState::Idle;
    }
}

// Kind 5 answers defence flag 1 and kind 6 flag 2. In the result, bit 1 says that this weapon is
// of a fitting kind but did not take the projectile, and bit 2 that it has been taken. An offer
// that already carries bit 2 leaves this weapon's target untouched.
int CWeapon::OfferIncoming(CGameObject* projectile, int defenceFlags)
{
    const int answer = CEquipment::OfferIncoming(projectile, defenceFlags);
    const int kind = GetTemplateValue(WeaponValue::Kind);
    if (!((kind == 5 && (defenceFlags & 1)) || (kind == 6 && (defenceFlags & 2))))
        return answer;
    if (answer & 2)
        return answer;
    if (IsLive(m_target) || projectile == nullptr)
        return answer | 1;
    CGameObject* carrier = GetBearer();
    SMapPosition from = carrier != nullptr ? carrier->GetPosition() : m_position;
    const SMapOffset hook = GetHookOffset();
    from.x = uint16_t(from.x + hook.x);
    from.y = uint16_t(from.y + hook.y);
    // The clamp keeps the sum inside the 13 height bits. Height 8100 with a hook of 200 would be
    // 8300 and spill into the layer bits; it becomes 8191 instead.
    from.z = uint16_t((from.z & 0xE000) | std::clamp(Height(from) + hook.z, 0, 0x1FFF));
    const SMapPosition at = projectile->GetPosition();
    // Flight kind 4 is credited with 4096 units, or 16 tiles, so it is accepted from further away:
    // a measured 6000 counts as 1904.
    int distance = Distance3D(at.x - from.x, at.y - from.y, Height(at) - Height(from));
    if (ProjectileFlightKind(projectile) == 4)
        distance -= 4096;
    if (distance > GetRange() || distance < GetMinRange() || m_roundCount == 0)
        return answer | 1;
    int salvos = -1;
    if (kind == 6) {
        const int most = GetTemplateValue(WeaponValue::MaxThreatSalvos);
        // Gives 1 to most salvos: with most at 4 the remainder is 0 to 3, so 1 to 4. The unsigned
        // cast keeps the remainder from going negative, and the zero case avoids a division by
        // zero.
        salvos = most == 0 ? 1 : 1 + int(uint32_t(NextRandom()) % uint32_t(most));
    }
    SetTargetObject(projectile, salvos);
    return answer | 2;
}

// Called when a shot meant for target struck something else. Hitting another enemy is no reason to
// stop, but a friend, an ownerless object or no object at all ends the engagement. Reports about a
// target the weapon has since left are ignored.
void CWeapon::OnHitOther(CGameObject* target, CGameObject* hit)
{
    if (target == nullptr || target != m_target)
        return;
    if (hit != nullptr && IsKind(hit->GetClassId(), ClassId::Active) && IsEnemy(hit))
        return;
    if (m_solutionCode == Solution::CanFire)
        ReleaseSolutionTarget();
    NotifyEngagementEnded(EngagementEnd::GaveUp);
    SetTarget(nullptr);
    m_salvoCount = m_inRange = m_ready = m_lineClear = 0;
    m_recheck = 1;
    if (m_fireState == FireState::Engaging || m_fireState == FireState::Turning)
        LoseTarget();
}

// --- the tick -------------------------------------------------------------------------------------------

int CWeapon::Tick(uint32_t tickFlags)
{
    if (!CEquipment::Tick(tickFlags))
        return 0;
    // Takes off the muzzle effects that SpawnMuzzleEffect mounted, once their life is over.
    for (int slot = 0; slot < kSubObjectCount; ++slot) {
        CGameObject* object = GetSubObject(slot);
        if (object != nullptr && IsKind(object->GetClassId(), ClassId::AnimatedEffect) && object->IsWithinLife() == 0)
            UnmountSubIndex(slot);
    }
    // Runs in every state, so a weapon goes on reloading while it turns, searches or returns.
    if (m_reloadCountdown > 0)
        --m_reloadCountdown;
    Regenerate();
    // Plays one frame per tick. With three frames the counter goes 1, 2, 0 and the flag is cleared
    // on the return to 0, unless its bit 2 is set, which makes the animation repeat.
    if (m_animationFlag != 0) {
        const int frames = GetMesh() != nullptr ? std::max(1, GetMesh()->GetFrameCount()) : 1;
        if (GetFrame() < frames - 1) {
            SetCounterByte(0, uint8_t(GetFrame() + 1));
        } else {
            SetCounterByte(0, 0);
            if (!(m_animationFlag & 2))
                m_animationFlag = 0;
        }
    }
    switch (m_fireState) {
    case FireState::Searching:
        SearchTarget();
        break;
    case FireState::Engaging:
        --m_timer;
        ++m_counter;
        // m_timer + 1 is the value before the decrement, so a timer set to 0 lets the step run on
        // this tick.
        if (m_timer + 1 > 0)
            break;
        m_timer = kEngagementPeriod;
        StepEngagement();
        break;
    case FireState::Turning:
        StepTurning();
        break;
    case FireState::TargetLost:
        if (m_counter < 1) {
            m_fireState = FireState::Returning;
            NotifyIdle();
        } else {
            --m_counter;
            if (m_counter > 20)
                AimAt(m_targetPoint);
        }
        // The state is tested again because the lines above may just have moved it to Returning.
        if (m_fireState == FireState::TargetLost && m_fireMode == 1 && HasSufficientAmmo())
            SearchTarget();
        break;
    case FireState::Returning:
        if (ReturnToRest()) {
            if (m_fireMode == 1)
                m_fireState = HasSufficientAmmo() ? FireState::Searching : FireState::WaitingForAmmo;
            else
                m_fireState = HasSufficientAmmo() ? FireState::Idle : FireState::WaitingForAmmo;
        } else if (m_fireMode == 1 && HasSufficientAmmo()) {
            // An automatic weapon looks for work while still swinging back; a target found here
            // takes it straight out of Returning.
            SearchTarget();
        }
        break;
    default:
        break;
    }
    return 1;
}

// Turns towards the stored point and hands over to Engaging once AimAt reports success. A traced
// line from before the turn is dropped, and the zero timer brings the first engagement check on
// the next tick.
void CWeapon::AimStep()
{
    if (!m_ready)
        m_lineClear = 0;
    m_ready = AimAt(m_targetPoint) ? 1 : 0;
    if (m_ready) {
        m_inRange = 0;
        m_timer = 0;
        m_fireState = FireState::Engaging;
        m_recheck = 1;
    }
}

// Unlike LoseTarget this skips the lingering and starts the return at once, as the weapon could
// not bring the target under fire in time.
void CWeapon::GiveUp()
{
    NotifyEngagementEnded(EngagementEnd::GaveUp);
    m_pointTarget = 0;
    SetTarget(nullptr);
    m_fireState = FireState::Returning;
    m_timer = BuildingTimer();
    NotifyIdle();
}

// Aims on each tick but refreshes the target's position only when the timer runs out. The ticks
// between go on turning towards the point stored last.
void CWeapon::StepTurning()
{
    const int timer = m_timer--;
    ++m_counter;
    if (timer > 0) {
        AimStep();
        return;
    }
    m_timer = kEngagementPeriod;
    // Tested only when the timer runs out. In mode 1 the tests of a fresh turn fall on counts 1,
    // 12 and so on to 100 and 111, so the weapon gives up at 111.
    if (m_counter > (m_fireMode == 1 ? 100 : 200)) {
        GiveUp();
        return;
    }
    if (m_pointTarget) {
        AimStep();
        return;
    }
    if (IsLive(m_target) && PassesClassFilter(m_target)) {
        CGameObject* carrier = GetBearer();
        // These become the base that StepEngagement compares against, so they must describe the
        // moment for which the aim point was computed.
        m_lastCarrierPosition = carrier != nullptr ? carrier->GetPosition() : m_position;
        m_lastDirection = uint8_t(GetBaseDirection());
        m_targetPoint = AimPointOf(m_target, m_lastCarrierPosition, &m_targetPart);
        m_lastTargetPoint = m_targetPoint;
        AimStep();
        return;
    }
    NotifyEngagementEnded(EngagementEnd::TargetLost);
    SetTarget(nullptr);
    LoseTarget();
}

// One engagement check: is the target still valid, has anything moved too far for the present aim,
// is it in range, and can a salvo go out now. A large move sends a turning mount back to Turning;
// a small one only asks for a new range test.
void CWeapon::StepEngagement()
{
    // Each firing attempt zeroes m_counter, so this limits the time since the last one. The
    // regeneration interval is added so that a weapon waiting for its next round does not give up
    // too soon.
    if (m_counter > (m_fireMode == 1 ? 100 : 200) + GetTemplateValue(WeaponValue::RegenInterval)) {
        GiveUp();
        return;
    }
    if (!m_pointTarget && !(IsLive(m_target) && PassesClassFilter(m_target))) {
        NotifyEngagementEnded(EngagementEnd::TargetLost);
        SetTarget(nullptr);
        LoseTarget();
        return;
    }
    const int direction = GetBaseDirection();
    CGameObject* carrier = GetBearer();
    const SMapPosition p = carrier != nullptr ? carrier->GetPosition() : m_position;
    const bool turns = (m_flagWord & (WeaponFlag::Traverses | WeaponFlag::Elevates)) != 0;
    // m_counter is left running on purpose of the limit: a weapon that keeps switching between
    // Turning and Engaging without firing still reaches the give-up count.
    auto reaim = [&] {
        m_ready = 0;
        m_fireState = FireState::Turning;
        m_timer = kEngagementPeriod;
    };
    const int kind = GetTemplateValue(WeaponValue::Kind);
    if (m_pointTarget) {
        if (direction == m_lastDirection && Near(p, m_lastCarrierPosition)) {
            // The stored position stays as it was after a small move, so slow drift adds up. A
            // carrier creeping 20 units per check passes at 20, 40 and 60, and counts as moved at
            // 80.
            if (!(p == m_lastCarrierPosition))
                m_recheck = 1;
        } else {
            m_lastDirection = uint8_t(direction);
            m_lastCarrierPosition = p;
            if (turns) {
                reaim();
                return;
            }
            m_lineClear = 0;
            m_recheck = 1;
        }
    } else {
        m_targetPoint = AimPointOf(m_target, p, &m_targetPart);
        if (kind == 5) {
            // The cast to int8_t measures the turn the short way round the byte circle: from 250
            // to 3 is 9, not 247, and still counts as close.
            const bool close = std::abs(int(int8_t(uint8_t(direction - m_lastDirection)))) < 10 &&
                               std::abs(int(p.x) - int(m_lastCarrierPosition.x)) < 128 &&
                               std::abs(int(p.y) - int(m_lastCarrierPosition.y)) <= 128 &&
                               std::abs(Height(p) - Height(m_lastCarrierPosition)) < 128;
            if (close) {
                if (!(p == m_lastCarrierPosition) || !(m_targetPoint == m_lastTargetPoint))
                    m_recheck = 1;
            } else {
                m_lastDirection = uint8_t(direction);
                m_lastCarrierPosition = p;
                m_lastTargetPoint = m_targetPoint;
                reaim();
                return;
            }
        } else if (kind == 6) {
            // Kind 6 fires without aiming or a range test here; OfferIncoming tested the range
            // when it accepted the projectile.
            m_inRange = 1;
            m_ready = 1;
            m_recheck = 0;
        } else if (direction == m_lastDirection && Near(p, m_lastCarrierPosition) &&
                   Near(m_targetPoint, m_lastTargetPoint)) {
            if (!(p == m_lastCarrierPosition) || !(m_targetPoint == m_lastTargetPoint))
                m_recheck = 1;
        } else {
            m_lastDirection = uint8_t(direction);
            m_lastCarrierPosition = p;
            m_lastTargetPoint = m_targetPoint;
            if (turns) {
                reaim();
                return;
            }
            m_lineClear = 0;
            m_recheck = 1;
        }
    }
    if (m_recheck) {
        // A target on another layer is out of range whatever the distance.
        if ((m_targetPoint.z >> 13) != (p.z >> 13)) {
            m_inRange = 0;
        } else {
            const int distance = RangeDistance(m_pointTarget ? nullptr : m_target, p, m_targetPoint);
            // Half a tile (128 units) of slack is allowed at the far end only: a range of 2560
            // accepts 2688, while the minimum is strict.
            m_inRange = distance <= GetRange() + 128 && distance >= GetMinRange() ? 1 : 0;
        }
        m_recheck = 0;
    }
    if (!(m_inRange && m_ready && m_reloadCountdown <= 0 && m_roundCount >= m_roundsPerSalvo))
        return;
    m_counter = 0;
    // Fire answers true when it refused and launched nothing. The target is then dropped, and
    // since this comes before the bookkeeping below, no rounds are deducted and no reload starts.
    if (Fire()) {
        if (m_solutionCode == Solution::CanFire)
            ReleaseSolutionTarget();
        NotifyEngagementEnded(EngagementEnd::GaveUp);
        m_salvoCount = 0;
        SetTarget(nullptr);
        NotifyEngagementEnded(EngagementEnd::TargetLost);
        LoseTarget();
        return;
    }
    if (m_salvoCount != -1)
        --m_salvoCount;
    m_roundCount -= m_roundsPerSalvo;
    RestartReload();
    const int frames = GetMesh() != nullptr ? GetMesh()->GetFrameCount() : 0;
    m_animationFlag = frames >= 2 && !(m_flagWord & WeaponFlag::AnimatedLauncher) ? 1 : 0;
    MarkStateFlags(1);
    const int magazine = GetMagazineSize();
    if ((m_flagWord & WeaponFlag::Resupplied) && m_roundCount < m_roundsPerSalvo) {
        // The window is one salvo wide, so that a falling count gives the notice once. With a
        // magazine of 20 and 3 rounds per salvo the counts run 17, 14, 11, 8, 5, and only 8 lies
        // in the window above 7 and up to 10.
        NotifyOutOfAmmo();
    } else if (m_roundCount <= magazine / 2 && m_roundCount > magazine / 2 - m_roundsPerSalvo) {
        NotifyHalfEmpty();
    }
    AfterShot();
}

// Decides after a salvo whether to go on. It relies on m_salvoCount and m_roundCount having been
// reduced already by StepEngagement.
void CWeapon::AfterShot()
{
    const bool sufficient = HasSufficientAmmo();
    auto goOn = [&] {
        m_counter = 0;
        m_timer = kEngagementPeriod;
        m_fireState = m_ready ? FireState::Engaging : FireState::Turning;
    };
    if (m_pointTarget) {
        if (m_salvoCount != 0 && sufficient) {
            goOn();
        } else {
            m_pointTarget = 0;
            SetTarget(nullptr);
            // Salvos still owed mean that ammunition ended the engagement; otherwise the order was
            // carried out in full.
            NotifyEngagementEnded(m_salvoCount != 0 ? EngagementEnd::OutOfAmmo : EngagementEnd::TargetLost);
            LoseTarget();
        }
        return;
    }
    if (GetTemplateValue(WeaponValue::Kind) == 6) {
        if (m_salvoCount != 0 && sufficient) {
            // Kind 6 aims only its first salvo at the projectile itself. The remaining ones go to
            // the last computed point, and from then on pass through the point branch above.
            SetTarget(nullptr);
            m_pointTarget = 1;
            m_timer = kEngagementPeriod;
            m_counter = 0;
            m_fireState = FireState::Engaging;
        } else {
            SetTarget(nullptr);
            NotifyEngagementEnded(EngagementEnd::TargetLost);
            LoseTarget();
        }
        return;
    }
    const bool secondOnly = (m_flagWord & WeaponFlag::HasElectricDamage) && !(m_flagWord & WeaponFlag::HasDamage);
    // Checked afresh after each salvo, so a target that died or is no longer an enemy is let go. A
    // building whose weapon does only electric damage also stops once the target is disabled.
    const bool hostile =
        IsLive(m_target) && IsKind(m_target->GetClassId(), ClassId::Active) && IsEnemy(m_target) && m_salvoCount != 0 &&
        !((m_flagWord & WeaponFlag::OnBuilding) && secondOnly && m_target->HasFlags(ObjectFlag::Disabled));
    if (hostile && sufficient) {
        goOn();
        return;
    }
    // In mode 1 the target is forgotten; in other modes m_target stays set although the engagement
    // ends.
    if (hostile) {
        if (m_fireMode == 1)
            SetTarget(nullptr);
        NotifyEngagementEnded(EngagementEnd::OutOfAmmo);
        LoseTarget();
        return;
    }
    SetTarget(nullptr);
    NotifyEngagementEnded(EngagementEnd::TargetLost);
    LoseTarget();
}

// --- the automatic search -----------------------------------------------------------------------------------

void CWeapon::SearchTarget()
{
    if (m_timer > 0) {
        --m_timer;
        return;
    }
    // Restarted before the search, so a fruitless one waits the full period too.
    m_timer = BuildingTimer();
    const uint32_t mask = ((m_flagWord & WeaponFlag::GroundTargets) ? kSearchGround : 0) |
                          ((m_flagWord & WeaponFlag::AirTargets) ? kSearchAir : 0);
    const int radius = GetScanRange();
    CGameObject* carrier = GetBearer();
    if (carrier == nullptr)
        return;
    // A carrier that is not a building tests just one candidate, the nearest enemy, and may veto
    // it. A building, below, goes through the sorted list until one can be fired at.
    if (!(m_flagWord & WeaponFlag::OnBuilding)) {
        // The search hands over a reference of its own: it is given back whatever comes of it.
        CGameObject* candidate = carrier->FindNearestEnemy(mask, radius);
        if (candidate == nullptr)
            return;
        // The interface is a separate base class, so only a run-time cast can tell whether this
        // carrier has it. One without it cannot veto.
        IWeaponCarrier* notices = dynamic_cast<IWeaponCarrier*>(carrier);
        if (notices == nullptr || notices->OnCandidateFound(this, candidate) == 0) {
            SMapPosition origin;
            int heading = 0;
            GetFireOrigin(&origin, &heading);
            if (TestFireAt(candidate, origin, heading) == Solution::CanFire)
                SetTargetObject(candidate, -1);
        }
        candidate->Release();
        return;
    }
    carrier->FindObjectsAround(mask, 1, 15, radius);
    carrier->SortFoundObjects();
    SMapPosition origin = carrier->GetPosition();
    origin.z =
        uint16_t((origin.z & 0xE000) | std::clamp(Height(origin) + GetHookOffset().z + m_muzzleHeight, 0, 0x1FFF));
    const int direction = GetBaseDirection();
    const bool secondOnly = (m_flagWord & WeaponFlag::HasElectricDamage) && !(m_flagWord & WeaponFlag::HasDamage);
    const int kind = GetTemplateValue(WeaponValue::Kind);
    if (carrier->BeginFoundObjects()) {
        while (CGameObject* candidate = carrier->NextFoundObject()) {
            if (!candidate->IsInitialised())
                continue;
            if (secondOnly && IsKind(candidate->GetClassId(), ClassId::Active) &&
                candidate->HasFlags(ObjectFlag::Disabled))
                continue;
            uint8_t part = 255;
            const SMapPosition aim = AimPointOf(candidate, origin, &part);
            SMapPosition impact = aim;
            // Kind 1 is judged by the top of the object, the same point FireTraced later sends its
            // ray to.
            if (kind == 1)
                candidate->GetTopPosition(&impact);
            if (EvaluateSolution(candidate, aim, impact, origin, direction) == Solution::CanFire) {
                SetTargetObject(candidate, -1);
                // Leaves the loop rather than the function, because the found list must still be
                // cleared below.
                break;
            }
        }
    }
    carrier->ClearFoundObjects();
}

// --- salvos ---------------------------------------------------------------------------------------------------

bool CWeapon::Fire()
{
    if (GetTemplateValue(WeaponValue::Kind) == 1)
        return FireTraced();
    return FireOthers();
}

// Traces the shot before launching. A clear line is remembered in m_lineClear with its
// m_impactPoint, and later salvos reuse both until a move or a new aim resets the flag.
bool CWeapon::FireTraced()
{
    CGameObject* carrier = GetBearer();
    if (carrier == nullptr)
        return true;
    SMapPosition origin = carrier->GetPosition();
    origin.z =
        uint16_t((origin.z & 0xE000) | std::clamp(Height(origin) + GetHookOffset().z + m_muzzleHeight, 0, 0x1FFF));
    CGameObject* rayHit = nullptr;
    if (m_lineClear == 0) {
        SMapPosition to = m_targetPoint;
        if (!m_pointTarget && m_target != nullptr)
            m_target->GetTopPosition(&to);
        const int length = TraceRay(origin, to, m_pointTarget ? nullptr : m_target, false, &m_impactPoint, &rayHit);
        if (rayHit != nullptr && rayHit == m_target)
            m_impactPoint = m_targetPoint;
        m_lineClear = rayHit != nullptr && rayHit == m_target ? 1 : 0;
        const int range = (GetBaseRange() + AmmoValue(AmmoValue::Fire)) * 256;
        if (length > range && length > 0) {
            m_lineClear = 0;
            // Shortens the path to the range: from 1000 to 5000 with length 5120 and range 2560
            // the shot ends at 3000. The product can exceed 32 bits, hence int64_t.
            auto pull = [&](int o, int i) { return o + int(int64_t(i - o) * range / length); };
            m_impactPoint.x = uint16_t(pull(origin.x, m_impactPoint.x));
            m_impactPoint.y = uint16_t(pull(origin.y, m_impactPoint.y));
            m_impactPoint.z =
                uint16_t((m_impactPoint.z & 0xE000) | (pull(Height(origin), Height(m_impactPoint)) & 0x1FFF));
        }
        if (m_pointTarget) {
            // Fire at a point is held back only by a friend in the way; other obstacles simply
            // take the shot.
            if (rayHit != nullptr && IsKind(rayHit->GetClassId(), ClassId::Active) && IsFriend(rayHit))
                return true;
        } else if (m_lineClear == 0) {
            // With no clear line to the target the salvo still goes out if the ray met an enemy,
            // and is refused for terrain, friends and ownerless objects.
            if (rayHit == nullptr || !IsKind(rayHit->GetClassId(), ClassId::Active) || !IsEnemy(rayHit))
                return true;
        }
    }
    const bool aimAtTarget = m_lineClear != 0 && IsLive(m_target);
    CGameObject* toward = aimAtTarget ? m_target : (IsLive(rayHit) ? rayHit : nullptr);
    for (int i = 0; i < m_roundsPerSalvo; ++i) {
        SMapPosition muzzle;
        SDirection angles;
        GetMuzzle(m_barrelIndex, true, &muzzle, &angles);
        SpawnMuzzleEffect(muzzle, angles, m_barrelIndex);
        LaunchOne(muzzle, angles, i, toward, aimAtTarget ? m_targetPart : uint8_t(255), m_impactPoint);
        // The barrel index carries over between salvos. Two barrels firing three rounds use 0, 1,
        // 0, and the next salvo starts with 1. The test guards the remainder against a count of
        // zero.
        if (m_barrelCount > 0)
            m_barrelIndex = (m_barrelIndex + 1) % m_barrelCount;
    }
    return false;
}

bool CWeapon::FireOthers()
{
    CGameObject* carrier = GetBearer();
    // Kind 4 does not fire while its carrier is on layer 1; true reports the refusal to
    // StepEngagement.
    if (GetTemplateValue(WeaponValue::Kind) == 4 && carrier != nullptr && carrier->GetPosition().Layer() == 1)
        return true;
    if (ShowsRounds())
        RemoveShownRound();
    for (int i = 0; i < m_roundsPerSalvo; ++i) {
        SMapPosition muzzle;
        SDirection angles;
        GetMuzzle(m_barrelIndex, true, &muzzle, &angles);
        // The fixed pitch replaces the barrel's tilt before the effect and the launch, so both use
        // the same angle.
        if (GetTemplateValue(WeaponValue::LauncherMode) == 2)
            angles.tilt = uint8_t(GetTemplateValue(WeaponValue::FixedPitch));
        SpawnMuzzleEffect(muzzle, angles, m_barrelIndex);
        LaunchOne(muzzle, angles, i, m_pointTarget ? nullptr : m_target, m_targetPart, m_targetPoint);
        if (m_barrelCount > 0)
            m_barrelIndex = (m_barrelIndex + 1) % m_barrelCount;
    }
    return false;
}

void CWeapon::LaunchOne(const SMapPosition& muzzle, const SDirection& angles, int followUp, CGameObject* towardObject,
                        uint8_t part, const SMapPosition& towardPoint)
{
    SWeaponLaunch launch;
    launch.ammoType = m_ammoType;
    launch.shooter = GetBearer();
    launch.mountIndex = m_mountIndex;
    launch.followUp = followUp;
    const int bonus = CarrierBonus(3);
    // The carrier's bonus is a percentage applied to the ammunition alone, and the template's
    // bonus is added unscaled. A bonus of 120 on 30 damage plus 5 gives 36 + 5 = 41, with
    // fractions dropped.
    launch.damage = bonus * AmmoValue(AmmoValue::HPHit) / 100 + GetTemplateValue(WeaponValue::DamageBonus);
    launch.electricDamage = bonus * AmmoValue(AmmoValue::ELHit) / 100 + GetTemplateValue(WeaponValue::ElectricBonus);
    launch.range = GetBaseRange();
    // The shot is visible to whoever sees the weapon, and also to those who see an active target
    // or, for a point, have objects in the cell around it.
    launch.visibleTo = GetSeenMask();
    if (towardObject == nullptr)
        launch.visibleTo |= CellPresenceMask(towardPoint);
    else if (IsKind(towardObject->GetClassId(), ClassId::Active))
        launch.visibleTo |= towardObject->GetSeenMask();
    launch.muzzle = muzzle;
    launch.angles = angles;
    launch.target = towardObject;
    launch.targetPart = part;
    launch.targetPoint = towardPoint;
    LaunchProjectile(launch);
}

void CWeapon::SpawnMuzzleEffect(const SMapPosition& point, const SDirection& angles, int barrel)
{
    const int32_t effect = GetTemplateValue(WeaponValue::FireEffect);
    if (effect == -1 || effect == 0 || ObjectServices::GetRecord(effect) == nullptr)
        return;
    // The effect is mounted on the weapon and moves with it when no rounds are shown; otherwise it
    // is started in the world at the muzzle.
    if (!ShowsRounds()) {
        CGameObject* made = ObjectServices::World().CreateObjectFromTemplate(effect, nullptr, 0);
        if (made == nullptr)
            return;
        SDirection pose = made->GetDirection();
        pose.heading = angles.heading;
        pose.tilt = angles.tilt;
        made->SetPosition(made->GetPosition(), pose, 0);
        // The mask wraps the barrel number into the slots, which works only while kSubObjectCount
        // is a power of two. An effect still in that slot is taken off first.
        const int slot = barrel & (kSubObjectCount - 1);
        UnmountSubIndex(slot);
        MountSubObject(made, slot);
        made->Release();
        return;
    }
    ObjectServices::World().StartAnimatedEffect(effect, point, angles.heading, GetSeenMask());
}
