#pragma once
// CProjectile: every shot, shell, missile, bomb and decoy that flies over a world. A short-lived
// map effect that stands in the cell lists like other map objects, runs one flight routine per
// tick and ends in an impact (a direct hit on an object, a ground impact or a blast wave) or when
// its lifetime runs out or it leaves its world.
//
// Its kind comes from the `Type` value of its record and selects, once, the start routine and
// the per-tick flight routine (a table of member routines, not a switch on every tick):
//    1 instant (hits at once)          2 arcing shell        3 guided missile    4 vertical launch
//    5 tracking missile                6 decoy               7 lobbed shell      8 falling
//    9 damage over time               10 straight           11 coasting         12 decoyed
//   13 blast wave
// Kinds 11-13 are entered only in flight; any other value falls like kind 8 and starts nothing.
//
// Flight arithmetic is integer and fixed point: positions x 256 in the fixed fields, angles as
// 8.16 fixed values (the byte is value >> 16), products of a table value and an integer rounded
// to single precision and then to the nearest integer (ties to even), so every peer of a network
// game flies every projectile the same way.
//
// Files: projectile.cpp (set-up, launch, starts, targets, saved form, the routine table),
// projectile_flight.cpp (flight test step, trail, the unguided kinds), projectile_guided.cpp
// (the steering kinds, decoys and the defence alert), projectile_impact.cpp
// (hits, ground impacts, blasts, blast waves, damage over time, impact effects),
// flight_tests.h (the point and tile tests that weapons share), flight_geometry.h (angles and
// distances).

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "objects/map_object.h"
#include "objects/system/object_pool.h"

class CTargetedEffect;
class CWorldPlayer;

// Values of the projectile record (value i = the 32-bit word at byte 4i).
namespace ProjectileValue {
constexpr int TrailType = 11;    // trail effect template, -1 none
constexpr int Type = 23;         // the kind
constexpr int Auto = 24;         // guidance sub-mode of kinds 3 and 12
constexpr int Anti = 28;         // defence flags offered to a target object (bits 0-1)
constexpr int Speed = 29;        // 1/256 tile per tick; the fall step of kinds 1 and 8
constexpr int Duration = 30;     // kind 9: lifetime in ticks
constexpr int Fire = 31;         // range added to the range given at launch
constexpr int MulHit = 32;       // non-zero: impacts become blasts
constexpr int BlastRadius = 33;  // in tiles
constexpr int DamageType = 34;   // hit flags passed to every hit
constexpr int HPHit = 35;        // damage added at launch
constexpr int ELHit = 36;        // electric damage added at launch
constexpr int ImpactEffect = 38; // impact effect group template, -1 none
} // namespace ProjectileValue

namespace ProjectileKind {
constexpr int Instant = 1;
constexpr int Arc = 2;
constexpr int Guided = 3;
constexpr int Vertical = 4;
constexpr int Tracking = 5;
constexpr int Decoy = 6;
constexpr int Lobbed = 7;
constexpr int Falling = 8;
constexpr int DamageOverTime = 9;
constexpr int Straight = 10;
constexpr int Coasting = 11;
constexpr int Decoyed = 12;
constexpr int BlastWave = 13;
constexpr int Count = 14;
} // namespace ProjectileKind

// One object inside a blast radius and its distance from the blast centre.
struct SProjectileVictim {
    CGameObject* object = nullptr; // counted
    int32_t distance = 0;
};

// Element policy of the victim list: dropping an entry releases its object.
struct SProjectileVictimElement {
    static void Construct(SProjectileVictim* slot) { *slot = SProjectileVictim{}; }
    static void Release(SProjectileVictim* slot)
    {
        if (slot->object != nullptr)
            slot->object->Release();
        *slot = SProjectileVictim{};
    }
};

// The victims of a blast, nearest last: the wave takes them from the end.
class CProjectileVictimList : public CDynArray<SProjectileVictim, SProjectileVictimElement> {
public:
    // Appends an object (one more reference) with its distance.
    void AddVictim(CGameObject* object, int32_t distance);
    // Larger distance first (a recursive quick sort on the middle element), so that equal
    // distances keep the order every peer gives them.
    void SortByDistance();
    // Count (4), grow step (4), then each entry's object reference and distance (4). A damaged
    // count or grow step fails the read (false) with the list left empty.
    bool SaveList(CStream* stream);
    bool LoadList(CStream* stream);
};

class CProjectile : public CMapEffect {
    TORVANE_POOLED_CLASS(CProjectile)

public:
    static constexpr CTypeMask kClassId = ClassId::Projectile;
    static constexpr uint8_t kNoPart = 255;
    static constexpr uint8_t kNoMount = 255;

    CProjectile();
    ~CProjectile() override;

    // --- the shared operations ---------------------------------------------------------------------
    uint32_t GetClassId() const override { return kClassId; }
    // After the map-effect part, the 25 items of the projectile (see projectile.cpp).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;
    // The map-object set-up, then kind, sub-mode, turn rate, the flags and the tail point from
    // the record and its mesh; 0 when the record is refused.
    int InitFromTemplate(int32_t templateRef) override;
    // Projectiles are placed with SetPosition or PlaceAt only.
    int SetCellPosition(int, int, int, int, int) override { return 0; }
    // Leaving the world: the references to target, shooter and trail and the victims go.
    void ReleaseLinks(int stage) override;
    // Remove: the trail is set idle and let go, then the map object leaves.
    void OnStage(int stage) override { Remove(stage); }
    // Every position query gives the projectile's own position.
    void GetMountPointPosition(int, SMapPosition* out) override { *out = m_position; }
    SMapPosition* GetTopPosition(SMapPosition* out) override
    {
        *out = m_position;
        return out;
    }
    int GetMountBasePosition(int, SMapPosition* out) override
    {
        *out = m_position;
        return 0;
    }
    int GetDamageBasePosition(int, SMapPosition* out) override
    {
        *out = m_position;
        return 0;
    }
    // One run of the flight routine; 1.
    int Tick(uint32_t tickFlags) override;
    // A projectile hit by anything is gone, without an impact of its own: *shieldHit = 0, 1.
    int Hit(CGameObject* source, const SMapPosition& position, int pointIndex, int damage, int electricDamage,
            uint32_t hitFlags, int* shieldHit, int report) override;
    int GetKind() override { return GetTemplateValue(ProjectileValue::Type); }

    // --- set-up and start ---------------------------------------------------------------------------
    // Stores the flight routine of a kind (kind 3 looks at the sub-mode).
    void SelectFlight(int kind);
    // Damages, range and lifetime; shooter counted (null allowed); mount index as the shooter's
    // FindMountIndex gives it (255 none); follow-up: a later projectile of a salvo.
    void Launch(int damage, int electricDamage, int range, CGameObject* shooter, int mountIndex, int followUp);
    // The world player credited with kills when there is no shooter (not counted).
    void SetShooter(CWorldPlayer* worldPlayer) { m_worldPlayer = worldPlayer; }
    // Aims at a point and starts the kind's flight; 1.
    int Start(const SMapPosition& point);
    // Aims at an object's part (its part position, GetMountPointPosition) and starts; 1.
    int SetTarget(CGameObject* object, int part);
    // Only sets target, point, part and phase (2 with flag, else 1); starts nothing; 1.
    int SetTargetObject(CGameObject* object, const SMapPosition& point, int part, int flag);
    // A blast at the point whatever the record says, with the record's own damages; 1.
    int ExplodeAt(const SMapPosition& point, const SDirection& angles);
    // An area strike: a kind-4 projectile that starts in its dive from `from` to `to`, seen by the
    // world player and the players present around the target; credit: the world player gets the
    // kills.
    void LaunchDive(const SMapPosition& from, const SMapPosition& to, CWorldPlayer* worldPlayer, int credit);
    void HoldLaunch() { m_holdFlag = 1; }
    void ReleaseLaunch() { m_holdFlag = 0; }
    // Impact at the own position: ground impact, or a blast when the record asks for blasts.
    void Detonate();
    // Copies the point and the angles without cell bookkeeping (the muzzle before the first
    // SetPosition).
    void PlaceAt(const SMapPosition& point, const SDirection& angles);
    void GetTargetPoint(SMapPosition* out) const { *out = m_targetPoint; }
    // Takes the projectile out of the world for good (stage 0).
    void Remove(int stage);

    // --- flight (projectile_flight.cpp) -------------------------------------------------------------
    void GetTrailPoint(SMapPosition* out) const;
    void CreateTrail();
    void StartArc();
    void StartLobbed();
    void StartStraight();
    void StartVertical();
    void ReplanArc();
    void TickArc();
    void TickLobbed();
    void TickStraight();
    void TickFalling();
    void TickVertical();

    // --- the steering kinds (projectile_guided.cpp) -----------------------------------------------
    // Kinds 3 and 5 toward the target point (phase 1 turning first) or toward the target object
    // (the target point already its part position).
    void StartGuided();
    void StartGuidedAtObject();
    // New speeds, pitch step and velocities toward the target point from the own position.
    // At the point already (a zero distance), the projectile ends there and false comes back.
    bool ReplanToTarget();
    void TickGuidedToPoint();
    void TickHoming();
    void TickTracking();
    void TickCoasting();
    void TickDecoyed();
    void StartDecoy();
    void TickDecoy();
    // Another flying object of the lost target's player near the projectile, visible to the
    // shooter's player (a counted reference), or null.
    CGameObject* FindNewTarget(CGameObject* lost);
    // Offers the projectile to the defence buildings around its way to the target point, the
    // nearest to the middle of the way first, at most half of them, until one engages.
    void AlertDefences();

    // --- impacts (projectile_impact.cpp) ------------------------------------------------------------
    void HitObject(CGameObject* object, const SMapPosition& point);
    void HitGround(const SMapPosition& point);
    // Turns the projectile into a blast wave around the point; true when an object was in range.
    bool Blast(CGameObject* hitObject, const SMapPosition& point);
    void TickBlastWave();
    void TickDamageOverTime();
    int DealDamageStep(int damage, int electricDamage);
    void SpawnImpactEffect(CGameObject* object, const SMapPosition& point, int shieldFlag);
    void AttachHitEffect(CGameObject* object, const SMapPosition& point, const SDirection& angles);

    // --- fields -------------------------------------------------------------------------------------
    int32_t GetFlightKind() const { return m_kind; }
    int32_t GetSubMode() const { return m_subMode; }
    int32_t GetPhase() const { return m_phase; }
    CGameObject* GetTarget() const { return m_target; }
    uint8_t GetTargetPart() const { return m_targetPart; }
    CGameObject* GetShooter() const { return m_shooter; }
    CWorldPlayer* GetWorldPlayer() const { return m_worldPlayer; }
    uint8_t GetMountIndex() const { return m_mountIndex; }
    uint8_t GetFollowUp() const { return m_followUp; }
    int32_t GetDamage() const { return m_damage; }
    int32_t GetElectricDamage() const { return m_electricDamage; }
    int32_t GetRange() const { return m_range; }
    int32_t GetHeadingFixed() const { return m_heading; }
    int32_t GetPitchFixed() const { return m_pitch; }
    int32_t GetPitchStep() const { return m_pitchStep; }
    int32_t GetTurnRate() const { return m_turnRate; }
    int32_t GetTurnStep() const { return m_turnStep; }
    int32_t GetReaimCountdown() const { return m_reaimCountdown; }
    int32_t GetSpeedFixed() const { return m_speed; }
    int32_t GetHorizontalSpeed() const { return m_horizontalSpeed; }
    int32_t GetVelocityX() const { return m_velocity[0]; }
    int32_t GetVelocityY() const { return m_velocity[1]; }
    int32_t GetVelocityZ() const { return m_velocity[2]; }
    int32_t GetStraightFlag() const { return m_straightFlag; }
    int32_t GetRemaining() const { return m_remaining; }
    int32_t GetPlanned() const { return m_planned; }
    int32_t GetReplanFlag() const { return m_replanFlag; }
    int32_t GetTestFlag() const { return m_testFlag; }
    int32_t GetHoldFlag() const { return m_holdFlag; }
    int32_t GetRampCounter() const { return m_rampCounter; }
    uint16_t GetCruiseHeight() const { return m_cruiseHeight; }
    const SMapPosition& GetReappearPoint() const { return m_reappearPoint; }
    int32_t GetBlastFront() const { return m_blastFront; }
    const CProjectileVictimList& GetVictims() const { return m_victims; }
    CTargetedEffect* GetTrail() const { return m_trail; }
    uint8_t GetOfferState() const { return m_offerState; }
    int32_t GetTailDistance() const { return m_hasTailPoint ? m_tailDistance : 0; }

    // Record values.
    int32_t RecordSpeed() const { return GetTemplateValue(ProjectileValue::Speed); }
    int32_t RecordMulHit() const { return GetTemplateValue(ProjectileValue::MulHit); }

private:
    using FlightRoutine = void (CProjectile::*)();

    // The lifetime count-down of the flying kinds: false (and the flight ended at the own
    // position) when the time left was already below 1.
    bool CountDownLifetime();
    // Impact at the own position without an object.
    void ImpactHere();
    // The move of a flight routine to N with the display angles, with the hit test when N enters
    // a new half-tile block or the test flag asks; false once the projectile has ended.
    // forceTest: test even inside the same block (a tracking missile near its target).
    bool FlightTestStep(const SMapPosition& next, const SDirection& angles, bool moveNow = true,
                        bool forceTest = false);
    // The move itself and the trail update.
    void MoveTo(const SMapPosition& next, const SDirection& angles);
    // The pitch step of the arcing and lobbed kinds and its move; N and the display angles.
    void ArcStep(SMapPosition* next, SDirection* angles);
    // The apex and last-third replans of kinds 2 and 7.
    void ArcReplanRules(int pitchBefore, int displayPitch);
    // A ground or object impact after a fall step found the ground below (kinds 1, 8 and the dive).
    void FallImpact(const SMapPosition& testPoint);
    // The steering kinds: the re-aim period of the sub-mode; one turn step toward a heading
    // byte; the steered move of the fixed position with its display angles (and its height part
    // alone); the impact of a plan that found its point reached.
    int ReaimPeriod() const;
    void TurnToward(int angle);
    void SteerFixed(SDirection* angles);
    void SteerHeight(SDirection* angles);
    void ImpactAtTarget();
    // Credits a kill to the shooter, else to the world player.
    void CreditKill(CGameObject* victim);
    void SetTargetRef(CGameObject* object);
    void SetShooterRef(CGameObject* object);
    void DropTrail();
    void DropReferences();

    FlightRoutine m_flight = nullptr;
    int32_t m_kind = 0;
    int32_t m_subMode = 0;
    int32_t m_reaimCountdown = 0;
    uint8_t m_followUp = 0;
    uint8_t m_stepCountdown = 0;
    int32_t m_deliveredDamage = 0;
    int32_t m_damageStep = 0;
    int32_t m_deliveredElectric = 0;
    int32_t m_electricStep = 0;
    CProjectileVictimList m_victims;
    int32_t m_blastFront = 0;
    SMapPosition m_targetPoint;
    CGameObject* m_target = nullptr; // counted
    uint8_t m_targetPart = kNoPart;
    CGameObject* m_shooter = nullptr; // counted
    CWorldPlayer* m_worldPlayer = nullptr;
    uint32_t m_reserved = 0;
    uint8_t m_mountIndex = kNoMount;
    int32_t m_heading = 0;
    int32_t m_pitch = 0;
    int32_t m_turnRate = 0;
    int32_t m_pitchStepLimit = 0;
    int32_t m_fixed[3] = {};
    int32_t m_velocity[3] = {};
    int32_t m_horizontalSpeed = 0;
    int32_t m_speed = 0;
    int32_t m_straightFlag = 0;
    int32_t m_pitchStep = 0;
    int32_t m_turnStep = 0;
    int32_t m_phase = 0;
    int32_t m_remaining = 0;
    int32_t m_planned = 0;
    int32_t m_damage = 0;
    int32_t m_electricDamage = 0;
    int32_t m_range = 0;
    int32_t m_replanFlag = 0;
    SMapPosition m_reappearPoint;
    int32_t m_rampCounter = 0;
    uint16_t m_cruiseHeight = 0;
    int32_t m_holdFlag = 0;
    int32_t m_testFlag = 0;
    CTargetedEffect* m_trail = nullptr; // counted
    int32_t m_hasTailPoint = 0;
    int32_t m_tailDistance = 0;
    uint8_t m_offerState = 0;
};
