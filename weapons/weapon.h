#pragma once
// CWeapon: the equipment that makes units and buildings fight. It holds an ammunition type and a
// round count (showing up to four rounds as passive objects in its sub-object places), keeps one
// target (an object or a point), turns and elevates toward it a step per tick, and fires salvos of
// projectiles of its ammunition type. The carrier (the nearest active object up the holder chain)
// supplies the experience bonuses and receives the carrier notices (weapons/weapon_carrier.h).
//
// Files: weapon.cpp (data, set-up, ammunition, figures, saved form), weapon_aim.cpp (aiming, the
// firing-solution codes and the line-of-fire marches), weapon_fire.cpp (the fire cycle: states,
// orders, automatic search, salvos).

#include <cstdint>

#include "objects/equipment.h"
#include "objects/map_position.h"

class CActive;

// Values of the weapon's template record (value i is the 32-bit word at byte 4 i).
namespace WeaponValue {
constexpr int ScanRange = 17;          // byte 68, tiles
constexpr int Flags = 18;              // byte 72: bit 0 the pitch limit points downward
constexpr int TraverseTolerance = 22;  // byte 88
constexpr int ElevationTolerance = 23; // byte 92
constexpr int LauncherMode = 24;       // byte 96: 1 animated launcher, 2 fixed pitch
constexpr int FixedPitch = 25;         // byte 100
constexpr int BarrelCount = 26;        // byte 104
constexpr int DefaultAmmo = 28;        // byte 112 (template reference)
constexpr int Kind = 29;               // byte 116: 1..8
constexpr int TargetClasses = 30;      // byte 120: bit 0 ground, bit 1 air
constexpr int Range = 31;              // byte 124, tiles
constexpr int MinRange = 32;           // byte 128, tiles
constexpr int DamageBonus = 33;        // byte 132
constexpr int ElectricBonus = 34;      // byte 136
constexpr int SalvoMode = 35;          // byte 140
constexpr int ReloadTime = 36;         // byte 144
constexpr int Resupplied = 37;         // byte 148
constexpr int RegenInterval = 38;      // byte 152
constexpr int MagazineSize = 39;       // byte 156
constexpr int MaxThreatSalvos = 40;    // byte 160
constexpr int FireEffect = 42;         // byte 168 (template reference, -1 none)
constexpr int PitchLimit = 43;         // byte 172: the pitch joint's limit
} // namespace WeaponValue

// Values of the ammunition (projectile) record the weapon reads.
namespace AmmoValue {
constexpr int Auto = 24;      // byte 96: guidance mode
constexpr int RoundType = 27; // byte 108: passive type shown per round, -1 none
constexpr int Duration = 30;  // byte 120
constexpr int Fire = 31;      // byte 124: range in tiles
constexpr int HPHit = 35;     // byte 140
constexpr int ELHit = 36;     // byte 144
} // namespace AmmoValue

// Bits of the weapon's flag word.
namespace WeaponFlag {
constexpr uint16_t Resupplied = 0x0001;
constexpr uint16_t AirTargets = 0x0002;
constexpr uint16_t OnAircraft = 0x0004;
constexpr uint16_t OnBuilding = 0x0008;
constexpr uint16_t AnimatedLauncher = 0x0010;
constexpr uint16_t Traverses = 0x0020;
constexpr uint16_t Elevates = 0x0040;
constexpr uint16_t GroundTargets = 0x0080;
constexpr uint16_t Kind5 = 0x0100;
constexpr uint16_t Kind6 = 0x0200;
constexpr uint16_t HasDamage = 0x0400;
constexpr uint16_t HasElectricDamage = 0x0800;
constexpr uint16_t MustTurn = AnimatedLauncher | Traverses | Elevates;
} // namespace WeaponFlag

// Fire states.
namespace FireState {
constexpr uint8_t Idle = 0;
constexpr uint8_t WaitingForAmmo = 1;
constexpr uint8_t Searching = 2;
constexpr uint8_t Engaging = 3;
constexpr uint8_t Turning = 4;
constexpr uint8_t TargetLost = 5;
constexpr uint8_t Returning = 6;
} // namespace FireState

// Firing-solution codes.
namespace Solution {
constexpr uint8_t TooFar = 0;
constexpr uint8_t TooNear = 1;
constexpr uint8_t OutsideTraverse = 2;
constexpr uint8_t OutsideElevation = 3;
constexpr uint8_t NoLineOfFire = 4;
constexpr uint8_t CanFire = 5;
} // namespace Solution

// Reasons of the engagement-ended notice.
namespace EngagementEnd {
constexpr int TargetLost = 0;
constexpr int GaveUp = 1;
constexpr int OutOfAmmo = 2;
} // namespace EngagementEnd

// The elevation angle (1/256 turn, signed) of a line with planar length `length` and height
// difference `dz`, from the same table of arc tangents as the headings.
int ElevationAngle(int length, int dz);

class CWeapon : public CEquipment {
public:
    static constexpr CTypeMask kClassId = ClassId::Weapon;
    static constexpr int kShownRounds = 4;

    CWeapon();
    ~CWeapon() override;

    // --- the shared operations ---------------------------------------------------------------------
    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void Uninitialise() override;
    void DropObjectLinks() override;
    int InitFromTemplate(int32_t templateRef) override;
    // The mount step (the argument: the mount index, or -1 to look it up on the carrier).
    void AfterCreate(int32_t mountIndex) override;
    void ReleaseLinks(int stage) override;
    void OnWorldRemoved(CWorld* world) override;
    // The carrier's reset of its weapons (SwitchMounts): ResetTargeting, then the equipment step.
    void OnRemoved(int killed) override;
    int OfferIncoming(CGameObject* projectile, int defenceFlags) override;
    int Tick(uint32_t tickFlags) override;
    uint16_t CountAmmunition() override;
    uint16_t CountMaxAmmunition() override;

    // --- ammunition and figures (weapon.cpp) -------------------------------------------------------
    void LoadAmmo(int32_t ammoType, int added);
    void SetRoundCount(int count);
    // Maximum firing distance, in 1/256 tile (the ammunition's range included).
    int GetRange();
    // Range bonus + weapon range, tiles.
    int GetBaseRange();
    int GetMinRange() const;
    // Scan bonus + scan range, tiles.
    int GetScanRange();
    // Damage per 20 ticks (per salvo for a resupplied one-round magazine); -1 without
    // ammunition and for point defence.
    int GetDamage();
    int GetElectricDamage();
    int GetKind() const;
    // Drops the target and the cached solution's object, and resets the aim.
    void ResetTargeting();
    void ClearTarget();
    void SetFireMode(int mode);

    // --- the fire cycle (weapon_fire.cpp) ----------------------------------------------------------
    void AttackObject(CGameObject* object, int salvoCount, int selector);
    void AttackPoint(int tileX, int tileY, int layer, int salvoCount, int selector);
    void SetTargetObject(CGameObject* object, int salvoCount);
    void SetTargetPoint(const SMapPosition& point, int salvoCount);
    void OnHitOther(CGameObject* target, CGameObject* hit);
    void SearchTarget();
    // One salvo; true when no shot was possible.
    bool Fire();

    // --- aiming and solutions (weapon_aim.cpp) -----------------------------------------------------
    void GetFireOrigin(SMapPosition* origin, int* heading);
    // Base direction: the sum of the headings of every holder.
    int GetBaseDirection() const { return GetCarriersHeading(); }
    void GetMuzzle(int barrel, bool withBarrel, SMapPosition* point, SDirection* angles);
    bool AimAt(const SMapPosition& target);
    bool TurnYawToward(int current, int wanted);
    bool ReturnToRest();
    void SnapToRest();
    uint8_t EvaluateSolution(CGameObject* object, const SMapPosition& point, const SMapPosition& impact,
                             const SMapPosition& origin, int direction);
    uint8_t TestFireAt(CGameObject* object, const SMapPosition& origin, int heading);
    uint8_t TestObject(CGameObject* object);
    uint8_t TestTile(int tileX, int tileY, int layer);
    int GetObjectSector(CGameObject* object);
    int GetPointSector(const SMapPosition& point);
    // 0 blocked, 1 direct, 2 lobbed.
    int TestLineOfFire(CGameObject* object, const SMapPosition& point, const SMapPosition& origin);
    int TestLineOfFirePoint(const SMapPosition& point, const SMapPosition& origin);

    // The aim point of an object seen from `from` and the part it names (255 none).
    static SMapPosition AimPointOf(CGameObject* object, const SMapPosition& from, uint8_t* part);
    // The point of a tile on a layer, as an attack order names it.
    static SMapPosition TilePoint(int tileX, int tileY, int layer);

    // --- fields --------------------------------------------------------------------------------------
    uint8_t GetFireState() const { return m_fireState; }
    int32_t GetTimer() const { return m_timer; }
    uint8_t GetFireMode() const { return m_fireMode; }
    uint16_t GetFlagWord() const { return m_flagWord; }
    int32_t GetCounter() const { return m_counter; }
    int32_t GetAmmoType() const { return m_ammoType; }
    int32_t GetRoundType() const { return m_roundType; }
    int32_t GetRoundCount() const { return m_roundCount; }
    int32_t GetReloadCountdown() const { return m_reloadCountdown; }
    int32_t GetRegenCountdown() const { return m_regenCountdown; }
    int32_t GetRoundsPerSalvo() const { return m_roundsPerSalvo; }
    int32_t GetBarrelIndex() const { return m_barrelIndex; }
    int32_t GetSalvoCount() const { return m_salvoCount; }
    uint8_t GetMountIndex() const { return m_mountIndex; }
    bool HasPointTarget() const { return m_pointTarget != 0; }
    uint8_t GetAimMode() const { return m_aimMode; }
    CGameObject* GetTarget() const { return m_target; }
    const SMapPosition& GetTargetPoint() const { return m_targetPoint; }
    bool IsReady() const { return m_ready != 0; }
    bool IsInRange() const { return m_inRange != 0; }
    uint8_t GetCachedSolution() const { return m_solutionCode; }
    int8_t GetPitch() const { return int8_t(m_direction.tilt); }
    uint8_t GetFrame() const { return GetCounterByte(0); }
    int GetMagazineSize() const;
    // Sufficient ammunition: a salvo's worth, or a weapon that regenerates.
    bool HasSufficientAmmo() const;
    // Evaluations that the cache answered, and all of them (for measurements).
    static uint64_t s_solutionCacheHits;
    static uint64_t s_solutionEvaluations;

private:
    friend class CWeaponTestAccess;

    CActive* GetCarrierActive() const;
    int CarrierBonus(int column);
    int AmmoValue(int index) const;
    bool ShowsRounds() const { return m_roundType != -1; }
    int CountShownRounds();
    void AddShownRound();
    void RemoveShownRound();
    void RemoveAllMounted();
    void RestartReload();
    void SetTarget(CGameObject* object);
    void ReleaseSolutionTarget();
    int BuildingTimer() const;
    bool IsLive(CGameObject* object) const;
    bool PassesClassFilter(CGameObject* object) const;
    bool IsEnemy(CGameObject* object);
    bool IsFriend(CGameObject* object);
    void LoseTarget();
    void NotifyIdle();
    void NotifyEngaged();
    void NotifyEngagementEnded(int reason);
    void NotifyHalfEmpty();
    void NotifyOutOfAmmo();
    int ChooseAimMode(CGameObject* object, const SMapPosition& point);
    void EnterEngagement();
    void StepTurning();
    void StepEngagement();
    void AimStep();
    void AfterShot();
    void GiveUp();
    void Regenerate();
    bool FireTraced();
    bool FireOthers();
    void LaunchOne(const SMapPosition& muzzle, const SDirection& angles, int followUp, CGameObject* towardObject,
                   uint8_t part, const SMapPosition& towardPoint);
    void SpawnMuzzleEffect(const SMapPosition& point, const SDirection& angles, int barrel);
    int RangeDistance(CGameObject* object, const SMapPosition& from, const SMapPosition& to) const;
    int TraceRay(SMapPosition from, const SMapPosition& to, CGameObject* target, bool groundSnap,
                 SMapPosition* hitPoint, CGameObject** hitObject);
    int TestDirectLine(const SMapPosition& origin, const SMapPosition& point, CGameObject* object);
    int TestLobbedLine(const SMapPosition& origin, int launchAngle, CGameObject* object, const SMapPosition& point);
    int TestFixedArc(const SMapPosition& origin, CGameObject* object, const SMapPosition& point);
    int LineTest(CGameObject* object, const SMapPosition& point, const SMapPosition& origin);
    uint8_t SolutionFrom(CGameObject* object, const SMapPosition& point, const SMapPosition& impact,
                         const SMapPosition& origin, int direction);

    uint8_t m_fireState = 0;
    int32_t m_timer = 0;
    uint8_t m_fireMode = 0;
    uint16_t m_flagWord = 0;
    uint8_t m_animationFlag = 0;
    int32_t m_counter = 0;
    int32_t m_ammoType = -1;
    int32_t m_roundType = -1;
    int32_t m_roundCount = 0;
    int32_t m_reloadCountdown = 0;
    int32_t m_regenCountdown = 0;
    int32_t m_barrelCount = 0;
    int32_t m_roundsPerSalvo = 0;
    int32_t m_barrelIndex = 0;
    uint8_t m_mountIndex = 0;
    int32_t m_salvoCount = 0;
    int32_t m_pointTarget = 0;
    uint8_t m_aimMode = 1;
    CGameObject* m_target = nullptr; // counted
    uint8_t m_targetPart = 255;
    SMapPosition m_targetPoint{};
    SMapPosition m_impactPoint{};
    int32_t m_lineClear = 0;
    uint8_t m_lastDirection = 0;
    SMapPosition m_lastCarrierPosition{};
    SMapPosition m_lastTargetPoint{};
    int32_t m_inRange = 0;
    int32_t m_ready = 0;
    int32_t m_recheck = 0;
    uint16_t m_muzzleHeight = 0;
    CGameObject* m_solutionTarget = nullptr; // counted
    SMapPosition m_solutionOrigin{};
    SMapPosition m_solutionPoint{};
    uint8_t m_solutionDirection = 0;
    uint8_t m_solutionCode = 0;
};
