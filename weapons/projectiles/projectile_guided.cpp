// The steering kinds of projectiles: the guided missile flying to a point (kind 3, sub-mode 1) or
// homing on an object (kind 3, other sub-modes), the tracking missile (5) and its coasting state
// (11) once the target is gone, the decoy (6) and the missile it draws (12), and the alert that
// tells defence buildings of a diving missile.
//
// Headings are 24-bit 8.16 angles that turn by at most the turn rate a tick, the shorter way
// round; a plan (ReplanToTarget) takes the speed of the record and gives the per-tick speeds,
// velocities and the pitch step that brings the nose onto the straight line.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/containers/tables.h"
#include "objects/active/active_services.h"
#include "objects/system/random_streams.h"
#include "players/world/building_services.h"
#include "weapons/projectiles/flight_geometry.h"
#include "weapons/projectiles/flight_tests.h"
#include "weapons/projectiles/projectile.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

constexpr int32_t kHalfTurn = 0x800000;
constexpr int32_t kHeadingMask = 0xFFFFFF;
// Kind 5 without a target: the nose goes down half a pitch step a tick, unless it already points
// below this pitch byte; kind 11 stops sinking below the second.
constexpr int kCoastLevelPitch = -9;
constexpr int32_t kCoastSink = 0x8000;
constexpr int kCoastLowestPitch = -32;
// A decoyed missile closer than this to its decoy flies on to the decoy's last point.
constexpr int32_t kDecoyReach = 128;
// Kind 5 tests every tick once its last plan was shorter than a tile.
constexpr int32_t kTrackingCloseRange = 255;
// The straight down pitch of a decoy (as for arcing shells) and the ceiling of the surface layer.
constexpr int kSteepestPitch = -64;
constexpr int32_t kSteepestPitchFixed = 0xC00000;
constexpr uint16_t kSurfaceCeiling = 0x1F7F;
// The decoy aims at the ground of its tile on layer 0, at this height on the others.
constexpr uint16_t kDecoyUpperHeight = 0x800;
// The record flag word and its bit that keeps an object from being picked as a new target.
constexpr int kRecordFlags = 21;
constexpr int32_t kNoRetargetFlag = 8;
// Defence buildings: their building kind and the margin around the path they are looked for in.
constexpr int kDefenceBuildingKind = 8;
constexpr int kAlertMargin = 0xC00;
constexpr int kOfferEngaged = 4;

int32_t Signed24(int32_t v)
{
    return int32_t(((uint32_t(v) & uint32_t(kHeadingMask)) ^ uint32_t(kHalfTurn)) - uint32_t(kHalfTurn));
}

int64_t Magnitude(int32_t v) { return v < 0 ? -int64_t(v) : int64_t(v); }

// The turn step from heading h toward t: the turn rate's magnitude, signed the shorter way round
// (exactly half a turn turns minus from below and plus from above).
int32_t TurnStepToward(int32_t h, int32_t t, int32_t rate)
{
    const int32_t magnitude = int32_t(std::min<int64_t>(Magnitude(rate), INT32_MAX));
    if (h < t)
        return int64_t(t) - h < kHalfTurn ? magnitude : -magnitude;
    return int64_t(h) - t < kHalfTurn ? -magnitude : magnitude;
}

bool IsLive(const CGameObject* object)
{
    return object != nullptr && object->HasFlags(ObjectFlag::Initialised) && object->HasFlags(ObjectFlag::Alive);
}

int PartArgument(uint8_t part) { return part == CProjectile::kNoPart ? -1 : int(part); }

// The cells of the world's rectangle (in cells), or false without a world.
bool WorldCells(int* left, int* top, int* right, int* bottom)
{
    const CWorld* world = CurrentWorld();
    if (world == nullptr)
        return false;
    *left = world->rect.left >> 2;
    *top = world->rect.top >> 2;
    *right = world->rect.right >> 2;
    *bottom = world->rect.bottom >> 2;
    return true;
}

} // namespace

// --- turning, plans and the steered move --------------------------------------------------------------

int CProjectile::ReaimPeriod() const { return m_subMode == 2 ? 8 : m_subMode == 3 ? 4 : 1; }

void CProjectile::TurnToward(int angle)
{
    const int32_t heading = m_heading & kHeadingMask;
    const int32_t target = int32_t(uint32_t(uint8_t(angle)) << 16);
    m_turnStep = TurnStepToward(heading, target, m_turnRate);
    if (Magnitude(m_turnStep) <= Magnitude(Signed24(target - heading)))
        m_heading = (heading + m_turnStep) & kHeadingMask;
    else
        m_heading = target;
}

bool CProjectile::ReplanToTarget()
{
    const SMapPosition& p = m_position;
    const SMapPosition& t = m_targetPoint;
    const int dz = Height13(t.z) - Height13(p.z);
    const int32_t distance = Dist3(p.x - t.x, p.y - t.y, -dz);
    const int32_t horizontal = Dist2(p.y - t.y, p.x - t.x);
    const int e = ElevationOf(dz, horizontal);
    m_remaining = distance;
    if (distance == 0) {
        // Already at its point: the plan would stand still, so it ends there.
        ImpactAtTarget();
        return false;
    }
    const int64_t d = int64_t(m_pitch) - int64_t(e) * 65536;
    const int32_t n = PlanSteps(distance, RecordSpeed());
    const int64_t limit = Magnitude(m_pitchStepLimit);
    m_pitchStep = int32_t(std::clamp<int64_t>(2 * d / n, -limit, limit));
    m_speed = distance * 256 / n;
    m_horizontalSpeed = horizontal * 256 / n;
    m_velocity[0] = (t.x - p.x) * 256 / n;
    m_velocity[1] = (t.y - p.y) * 256 / n;
    if (std::abs(d >> 16) <= 2) {
        m_pitchStep = 0;
        m_straightFlag = 1;
        m_velocity[2] = dz * 256 / n;
        m_pitch = e * 65536;
    } else {
        m_straightFlag = 0;
    }
    return true;
}

void CProjectile::ImpactAtTarget()
{
    const SMapPosition here = m_position;
    CGameObject* hit = IsLive(m_target) ? m_target : nullptr;
    AddRef();
    if (hit != nullptr)
        hit->AddRef();
    if (RecordMulHit() != 0)
        Blast(hit, here);
    else if (hit != nullptr)
        HitObject(hit, here);
    else
        HitGround(here);
    if (hit != nullptr)
        hit->Release();
    Release();
}

// The pitch step, then x and y along the heading byte and z by the pitch (or the straight
// plan's velocity); the display angles of the move.
void CProjectile::SteerFixed(SDirection* angles)
{
    m_pitch = WrapSub(m_pitch, m_pitchStep);
    const uint8_t h = AngleByte(m_heading);
    const uint8_t pitch = AngleByte(m_pitch);
    m_fixed[0] = WrapAdd(m_fixed[0], RoundProduct(SinTable[h], m_horizontalSpeed));
    m_fixed[1] = WrapSub(m_fixed[1], RoundProduct(CosTable[h], m_horizontalSpeed));
    *angles = SDirection{h, pitch, 0};
    SteerHeight(angles);
}

void CProjectile::SteerHeight(SDirection* angles)
{
    if (m_straightFlag == 0) {
        const int vz = RoundProduct(SinTable[AngleByte(m_pitch)], m_speed);
        m_fixed[2] = WrapAdd(m_fixed[2], vz);
        angles->tilt = uint8_t(ElevationOf(vz, m_horizontalSpeed));
    } else {
        m_fixed[2] = WrapAdd(m_fixed[2], m_velocity[2]);
        angles->tilt = AngleByte(m_pitch);
    }
}

// --- starts -------------------------------------------------------------------------------------------

void CProjectile::StartGuided()
{
    m_phase = 1;
    StartGuidedAtObject();
    m_planned = m_remaining;
}

void CProjectile::StartGuidedAtObject()
{
    const SMapPosition& p = m_position;
    m_pitch = int32_t(int8_t(m_direction.tilt)) * 65536;
    m_heading = int32_t(uint32_t(m_direction.heading) << 16);
    const int32_t target = int32_t(uint32_t(AngleOf(m_targetPoint.x - p.x, m_targetPoint.y - p.y) & 0xFF) << 16);
    m_turnStep = TurnStepToward(m_heading, target, m_turnRate);
    ToFixed(p, m_fixed);
    if (!ReplanToTarget())
        return;
    CreateTrail();
}

void CProjectile::StartDecoy()
{
    const uint32_t r1 = uint32_t(NextRandom());
    const uint32_t r2 = uint32_t(NextRandom());
    const uint32_t r3 = uint32_t(NextRandom());
    m_direction.heading = uint8_t(m_direction.heading + int(r1 & 31) - 16);
    // The nose moves by up to eight steps but never to the other side of level.
    const int pitch = int8_t(m_direction.tilt);
    int turned = pitch + int(r2 & 15) - 8;
    if (pitch == 0 || (pitch > 0) != (turned > 0) || turned == 0)
        turned = 0;
    m_direction.tilt = uint8_t(turned);
    const SMapPosition& p = m_position;
    const int distance = int(r3 % 3 + 2) * 256;
    const uint8_t heading = m_direction.heading;
    SMapPosition& t = m_targetPoint;
    t.x = uint16_t(p.x + RoundProduct(SinTable[heading], distance));
    t.y = uint16_t(p.y - RoundProduct(CosTable[heading], distance));
    if (p.Layer() == 0) {
        const int index = TileIndex(p.TileX(), p.TileY());
        const SWorldPlanes& planes = Planes();
        t.z = uint16_t(std::max(planes.groundHeight[index] & 0x1FFF, planes.waterHeight[index] & kWaterLevelMask));
    } else {
        t.z = kDecoyUpperHeight;
    }
    m_pitch = turned * 65536;
    ToFixed(p, m_fixed);
    const int dx = t.x - p.x;
    const int dy = t.y - p.y;
    const int dz = Height13(t.z) - Height13(p.z);
    const int32_t length = Dist3(dx, dy, dz);
    const int32_t horizontal = Dist2(dx, dy);
    const int e = ElevationOf(dz, horizontal);
    const int32_t n = PlanSteps(length, RecordSpeed());
    m_remaining = length;
    m_pitchStep = PitchStep(m_pitch, e, n);
    m_speed = length * 256 / n;
    m_horizontalSpeed = horizontal * 256 / n;
    m_velocity[0] = dx * 256 / n;
    m_velocity[1] = dy * 256 / n;
    CreateTrail();
}

// --- kind 3: guided to a point and homing ------------------------------------------------------------

void CProjectile::TickGuidedToPoint()
{
    if (!CountDownLifetime())
        return;
    const SMapPosition& p = m_position;
    SDirection angles = m_direction;
    switch (m_phase) {
    case 1: { // turning toward the point
        const int32_t target = int32_t(uint32_t(AngleOf(m_targetPoint.x - p.x, m_targetPoint.y - p.y) & 0xFF) << 16);
        if (Magnitude(Signed24(target - m_heading)) < Magnitude(m_turnStep)) {
            m_heading = target;
            m_phase = 2;
            if (!ReplanToTarget())
                return;
        } else {
            m_heading = WrapAdd(m_heading, m_turnStep) & kHeadingMask;
        }
        SteerFixed(&angles);
        m_remaining = WrapSub(m_remaining, m_speed >> 8);
        break;
    }
    case 2: // cruise
        if (m_remaining >= 0) {
            if (m_replanFlag != 0 && m_remaining < m_planned / 3) {
                m_replanFlag = 0;
                if (!ReplanToTarget())
                    return;
            }
            m_pitch = WrapSub(m_pitch, m_pitchStep);
            m_fixed[0] = WrapAdd(m_fixed[0], m_velocity[0]);
            m_fixed[1] = WrapAdd(m_fixed[1], m_velocity[1]);
            angles = SDirection{m_direction.heading, 0, 0};
            SteerHeight(&angles);
            m_remaining = WrapSub(m_remaining, m_speed >> 8);
            break;
        }
        m_phase = 3;
        m_velocity[2] = RoundProduct(SinTable[AngleByte(m_pitch)], m_speed);
        m_direction.tilt = uint8_t(ElevationOf(m_velocity[2], m_horizontalSpeed));
        [[fallthrough]];
    default: // 3, final: straight on along the last velocities
        for (int axis = 0; axis < 3; ++axis)
            m_fixed[axis] = WrapAdd(m_fixed[axis], m_velocity[axis]);
        angles = SDirection{m_direction.heading, m_direction.tilt, 0};
        break;
    }
    FlightTestStep(FromFixed(m_fixed), angles);
}

void CProjectile::TickHoming()
{
    if (!CountDownLifetime())
        return;
    if (!IsLive(m_target)) {
        CGameObject* found = FindNewTarget(m_target);
        SetTargetRef(found);
        if (found == nullptr) {
            m_phase = 1;
            m_subMode = 1;
            SelectFlight(ProjectileKind::Guided);
            TickGuidedToPoint();
            return;
        }
        found->Release(); // the target field holds it
        m_reaimCountdown = 1;
    }
    m_reaimCountdown = WrapSub(m_reaimCountdown, 1);
    if (m_reaimCountdown < 1) {
        m_reaimCountdown = ReaimPeriod();
        m_target->GetMountPointPosition(PartArgument(m_targetPart), &m_targetPoint);
        if (!ReplanToTarget())
            return;
    }
    TurnToward(AngleOf(m_targetPoint.x - m_position.x, m_targetPoint.y - m_position.y));
    SDirection angles;
    SteerFixed(&angles);
    FlightTestStep(FromFixed(m_fixed), angles);
}

CGameObject* CProjectile::FindNewTarget(CGameObject* lost)
{
    if (lost == nullptr || m_shooter == nullptr || lost->GetOwner() == nullptr || lost->IsAircraft() == 0 ||
        lost->IsLanded() != 0)
        return nullptr;
    CActiveWorld& players = ActiveServices::Get();
    const uint16_t lostBit = players.GetPlayerBit(lost->GetOwner());
    const uint16_t shooterBit = players.GetPlayerBit(m_shooter->GetOwner());
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    if (lostBit == shooterBit || !WorldCells(&left, &top, &right, &bottom))
        return nullptr;
    const int layer = m_position.Layer();
    const int cellX = m_position.x >> 10;
    const int cellY = m_position.y >> 10;
    static constexpr int kHalfWidths[5] = {0, 1, 2, 1, 0};
    CMapObject* best = nullptr;
    int32_t bestDistance = 0;
    for (int row = -2; row <= 2; ++row) {
        const int cy = cellY + row;
        for (int cx = cellX - kHalfWidths[row + 2]; cx <= cellX + kHalfWidths[row + 2]; ++cx) {
            if (cx < left || cx >= right || cy < top || cy >= bottom ||
                (Planes().playerMask[CellIndex(cx, cy)] & lostBit) == 0)
                continue;
            ForEachLiveInCell(cx, cy, [&](CGameObject& entry) {
                CMapObject* candidate = HostMapObject(entry);
                if (candidate == nullptr || !IsLive(candidate) || candidate->GetOwner() == nullptr ||
                    (players.GetPlayerBit(candidate->GetOwner()) & lostBit) == 0 || candidate->IsAircraft() == 0 ||
                    candidate->IsLanded() != 0 || candidate->IsSeenBy(shooterBit) == 0 ||
                    (candidate->GetTemplateValue(kRecordFlags) & kNoRetargetFlag) != 0 ||
                    candidate->GetLayer() != layer)
                    return;
                const SMapPosition& at = candidate->GetPosition();
                const int32_t distance =
                    Dist3(at.x - m_position.x, at.y - m_position.y, Height13(at.z) - Height13(m_position.z));
                if (best == nullptr || distance < bestDistance) {
                    best = candidate;
                    bestDistance = distance;
                }
            });
        }
    }
    if (best != nullptr)
        best->AddRef();
    return best;
}

// --- kinds 5 and 11: tracking and coasting ------------------------------------------------------------

void CProjectile::TickTracking()
{
    if (!CountDownLifetime())
        return;
    if (!IsLive(m_target)) {
        SetTargetRef(nullptr);
        m_kind = ProjectileKind::Coasting;
        SelectFlight(m_kind);
        const uint8_t heading = m_direction.heading;
        m_velocity[0] = RoundProduct(SinTable[heading], m_horizontalSpeed);
        m_velocity[1] = -RoundProduct(CosTable[heading], m_horizontalSpeed);
        m_pitchStep = int8_t(m_direction.tilt) < kCoastLevelPitch ? 0 : kCoastSink;
        TickCoasting();
        return;
    }
    m_target->GetMountPointPosition(PartArgument(m_targetPart), &m_targetPoint);
    int wanted = AngleByte(m_heading);
    if (m_reaimCountdown < 1) {
        if (!ReplanToTarget())
            return;
        wanted = AngleOf(m_targetPoint.x - m_position.x, m_targetPoint.y - m_position.y);
    } else {
        m_reaimCountdown = WrapSub(m_reaimCountdown, 1);
    }
    TurnToward(wanted);
    SDirection angles;
    SteerFixed(&angles);
    FlightTestStep(FromFixed(m_fixed), angles, true, m_remaining <= kTrackingCloseRange);
}

void CProjectile::TickCoasting()
{
    if (!CountDownLifetime())
        return;
    m_pitch = WrapSub(m_pitch, m_pitchStep);
    if (SignedAngleByte(m_pitch) < kCoastLowestPitch)
        m_pitchStep = 0;
    m_fixed[0] = WrapAdd(m_fixed[0], m_velocity[0]);
    m_fixed[1] = WrapAdd(m_fixed[1], m_velocity[1]);
    const int vz = RoundProduct(SinTable[AngleByte(m_pitch)], m_speed);
    m_fixed[2] = WrapAdd(m_fixed[2], vz);
    const SDirection angles{m_direction.heading, uint8_t(ElevationOf(vz, m_horizontalSpeed)), 0};
    FlightTestStep(FromFixed(m_fixed), angles);
}

// --- kinds 6 and 12: the decoy and the missile it draws -----------------------------------------------

void CProjectile::TickDecoy()
{
    if (!CountDownLifetime())
        return;
    m_pitch = WrapSub(m_pitch, m_pitchStep);
    if (SignedAngleByte(m_pitch) < kSteepestPitch) {
        m_pitch = kSteepestPitchFixed;
        m_pitchStep = 0;
    }
    m_fixed[0] = WrapAdd(m_fixed[0], m_velocity[0]);
    m_fixed[1] = WrapAdd(m_fixed[1], m_velocity[1]);
    const int vz = RoundProduct(SinTable[AngleByte(m_pitch)], m_speed);
    m_fixed[2] = WrapAdd(m_fixed[2], vz);
    const SDirection angles{m_direction.heading, uint8_t(ElevationOf(vz, m_horizontalSpeed)), 0};
    SMapPosition next = FromFixed(m_fixed);
    if (m_position.Layer() == 0 && next.z > kSurfaceCeiling)
        next.z = kSurfaceCeiling;
    FlightTestStep(next, angles);
}

void CProjectile::TickDecoyed()
{
    if (!CountDownLifetime())
        return;
    m_remaining = WrapSub(m_remaining, m_speed >> 8);
    if (!IsLive(m_target) || m_remaining < kDecoyReach) {
        SetTargetRef(nullptr);
        m_phase = 1;
        m_kind = ProjectileKind::Guided;
        m_subMode = 1;
        SelectFlight(m_kind);
        TickGuidedToPoint();
        return;
    }
    m_reaimCountdown = WrapSub(m_reaimCountdown, 1);
    if (m_reaimCountdown < 1) {
        m_reaimCountdown = ReaimPeriod();
        m_target->GetMountPointPosition(PartArgument(m_targetPart), &m_targetPoint);
        if (!ReplanToTarget())
            return;
    }
    TurnToward(AngleOf(m_targetPoint.x - m_position.x, m_targetPoint.y - m_position.y));
    SDirection angles;
    SteerFixed(&angles);
    FlightTestStep(FromFixed(m_fixed), angles);
}

// --- the defence alert ----------------------------------------------------------------------------------

void CProjectile::AlertDefences()
{
    const int anti = GetTemplateValue(ProjectileValue::Anti);
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    if ((anti & 1) == 0 || !WorldCells(&left, &top, &right, &bottom))
        return;
    const SMapPosition& p = m_position;
    const SMapPosition& t = m_targetPoint;
    const int reach = Dist2(p.x - t.x, p.y - t.y) + kAlertMargin;
    const int firstColumn = std::max((t.x - reach) >> 8 >> 2, left);
    const int lastColumn = std::min((t.x + reach) >> 8 >> 2, right - 1);
    const int firstRow = std::max((t.y - reach) >> 8 >> 2, top);
    const int lastRow = std::min((t.y + reach) >> 8 >> 2, bottom - 1);
    // The candidates in the order the cell walk meets them (rows, then columns, then each cell's
    // list), which every peer shares; each once, counted while the alert runs.
    std::vector<CGameObject*> candidates;
    CPlayerBuildingServices& buildings = PlayerBuildingServices::Get();
    for (int cy = firstRow; cy <= lastRow; ++cy) {
        for (int cx = firstColumn; cx <= lastColumn; ++cx) {
            ForEachLiveInCell(cx, cy, [&](CGameObject& entry) {
                CMapObject* host = HostMapObject(entry);
                if (host == nullptr || !IsLive(host) || !IsKind(host->GetClassId(), ClassId::Building) ||
                    host->GetLayer() != 0 || buildings.GetBuildingKind(host) != kDefenceBuildingKind ||
                    std::find(candidates.begin(), candidates.end(), host) != candidates.end())
                    return;
                host->AddRef();
                candidates.push_back(host);
            });
        }
    }
    const SMapPosition middle{uint16_t((p.x + t.x) / 2), uint16_t((p.y + t.y) / 2), uint16_t((p.z + t.z) / 2)};
    AddRef(); // a defender may engage and end the projectile
    size_t asked = 0;
    std::vector<CGameObject*> waiting = candidates;
    while (!waiting.empty()) {
        size_t nearest = 0;
        int32_t nearestDistance = 0;
        for (size_t i = 0; i < waiting.size(); ++i) {
            const SMapPosition& at = waiting[i]->GetPosition();
            const int32_t d = Dist3(at.x - middle.x, at.y - middle.y, at.z - middle.z);
            if (i == 0 || d < nearestDistance) {
                nearest = i;
                nearestDistance = d;
            }
        }
        m_offerState = uint8_t(waiting[nearest]->OfferIncoming(this, anti & 1));
        ++asked;
        if (m_offerState & kOfferEngaged) {
            m_offerState = 0;
            break;
        }
        waiting.erase(waiting.begin() + std::ptrdiff_t(nearest));
        if (asked >= waiting.size())
            break;
    }
    for (CGameObject* candidate : candidates)
        candidate->Release();
    Release();
}
