#pragma once
// CUnit: the movable unit. Every vehicle, soldier and aircraft is a CUnit or derives from it. On
// top of the commandable object it holds its move target, its route (the path regions of the
// route search and a queue of up to 19 tile steps), the interpolation of the current
// tile-to-tile step, the visual values of the step, two pairs of attached effect objects and a
// few values that scripts set.
//
// Placement puts a unit on the centre of a tile when the tile layer is free and its terrain class
// is one the unit may stand on; the unit then marks the tile layer's field (2 idle, 3 busy or
// holding its position) and enters its owner's unit list. The tile marks are not saved: after a
// load RegisterId rebuilds them from the unit's state.
//
// Movement classes (bits 3-5 of the template's movement word): 3, 4 and 5 fly (they hold flight
// levels above their tile), every other class drives on the ground.

#include <cstdint>

#include "units/commandable.h"
#include "world/path/path_region.h"

// Template values of units (value i is the 32-bit word i of the record).
namespace UnitValue {
constexpr int Kind = 4;          // kind byte: 0x10 deployable, 0x20 never stored or recycled
constexpr int StandHeight = 3;   // the height the unit adds to the ground under it
constexpr int PoseMode = 5;      // 2: the bank becomes the roll; 3: the roll clears when a move ends
constexpr int Passability0 = 33; // 33..38: one word per terrain class 0..5, 0 for no entry
constexpr int CommandPanel0 = 39; // 39..42: the four command-panel words
constexpr int Movement = 43;     // bits 0-2 pose kind, 3-5 movement class, bit 12 passable everywhere
constexpr int MotionEffect = 45; // template references (their names at the value before)
constexpr int ShallowEffect = 47;
constexpr int WaterEffect = 49;
constexpr int WaterRestEffect = 51;
} // namespace UnitValue

namespace UnitKind {
constexpr int32_t Deployable = 0x10;
constexpr int32_t NotStorable = 0x20;
} // namespace UnitKind

namespace MovementWord {
constexpr int32_t PassableEverywhere = 0x1000;
constexpr int PoseKind(int32_t word) { return word & 7; }
constexpr int Class(int32_t word) { return (word >> 3) & 7; }
constexpr bool IsAirClass(int movementClass) { return movementClass >= 3 && movementClass <= 5; }
} // namespace MovementWord

// Object flag bits of units.
namespace UnitFlag {
constexpr uint32_t OnMap = 0x4;
constexpr uint32_t Deployed = 0x800;
constexpr uint32_t Moving = 0x1000;
constexpr uint32_t StepCommitted = 0x2000;
constexpr uint32_t WaitingForWay = 0x4000;
constexpr uint32_t MakingWay = 0x8000;
constexpr uint32_t LiftPending = 0x10000;
constexpr uint32_t Guided = 0x20000;
constexpr uint32_t StandsOnLayer = 0x40000; // an air unit on its tile layer
constexpr uint32_t Airborne = 0x80000;
constexpr uint32_t SettleAtTarget = 0x200000;
constexpr uint32_t WithPlatoon = 0x400000;
constexpr uint32_t NotIdle = CommandableFlag::NotIdle;
constexpr uint32_t HoldPosition = 0x1000000;
constexpr uint32_t ApproachingEntry = 0x2000000; // an air unit flies to a building's entry
constexpr uint32_t Falling = 0x8000000;
constexpr uint32_t InUnitList = 0x10000000;
constexpr uint32_t LeavePending = 0x20000000;
constexpr uint32_t SelfDestruct = 0x40000000;
} // namespace UnitFlag

// The route step queue (routeSteps, guideSteps): up to 19 directions in 3-bit groups from bit 0,
// the complete flag, the step-aside flag and the number of queued steps in bits 59-63.
namespace RouteSteps {
constexpr uint64_t Complete = uint64_t(1) << 57;
constexpr uint64_t StepAside = uint64_t(1) << 58;
constexpr int CountShift = 59;
constexpr int Count(uint64_t steps) { return int(steps >> CountShift); }
constexpr int Direction(uint64_t steps, int index) { return int((steps >> (3 * index)) & 7); }
} // namespace RouteSteps

// The tile layer field values that units write.
namespace TileMark {
constexpr int Free = 0;
constexpr int Entering = 1;
constexpr int Idle = 2;
constexpr int Busy = 3;
constexpr int Guide = 4;
} // namespace TileMark

// Results of route following other than a direction or a wait.
namespace RouteResult {
constexpr int32_t Arrived = int32_t(0x80000000); // on the target tile and layer, nothing queued
constexpr int32_t NoStep = int32_t(0x80000001);  // no step this time; ask again
constexpr int32_t Blocked = -20;
constexpr int32_t SearchesExhausted = -40;
constexpr int32_t NoGuide = -2000;
constexpr int32_t WaitForWay = -32767;
} // namespace RouteResult

// Bits of the target mode (targetMode).
namespace TargetMode {
constexpr uint16_t RouteLayer = 0x1;  // the layer bit of the tile the route was built for
constexpr uint16_t TargetLayer = 0x2; // the layer bit of the target tile
constexpr uint16_t StopShort = 0x4;   // stop short of a target area full of standing units
constexpr uint16_t AnyHeading = 0x10; // no final heading
constexpr int FinalHeadingShift = 5;  // bits 5-7: the final heading in eighths
constexpr uint16_t StayIdle = 0x100;
constexpr uint16_t GaveUp = 0x800;    // no give-up count (or it ran out)
constexpr int GiveUpShift = 12;       // bits 12-15: the give-up count
} // namespace TargetMode

// Map mark kinds of units on the world-map picture.
namespace UnitMapMark {
constexpr int Ground = 16;
constexpr int Air = 32;
} // namespace UnitMapMark

// The movement state of a unit that the unit Parts share (names as all of them use them).
struct SUnitMotion {
    uint8_t targetTileX = 0;
    uint8_t targetTileY = 0;
    uint16_t targetMode = 0;
    uint16_t targetZ = 0;
    uint64_t routeSteps = 0;
    uint64_t routeLevels = 0;
    uint64_t guideSteps = 0;
    uint8_t routeTargetTileX = 0;
    uint8_t routeTargetTileY = 0;
    int16_t makeWayPass = 0; // not saved
    int16_t makeWayCost = 0;
    uint8_t makeWayRequest = 0;
    uint16_t blockWait = 0;
    uint16_t stepTicks = 0;
    uint16_t stepTicksLeft = 0;
    int16_t stepEndX = 0;
    int16_t stepEndY = 0;
    uint16_t stepEndZ = 0;
    uint8_t stepCurve = 0;
    uint8_t stepEndHeading = 0;
    uint8_t stepCurveStart = 0;
    uint8_t stepEndPose = 0;
    int16_t stepDX = 0;
    int16_t stepDY = 0;
    int16_t stepDZ = 0;
    int8_t stepDHeading = 0;
    uint8_t stepCurveLength = 0;
    int8_t stepDPose = 0;
    int8_t bank = 0;
    int8_t stepEndPitch = 0;
    int8_t stepDPitch = 0;
    uint8_t animSpeed = 0;
    uint8_t animPhase = 0;
    uint16_t standHeight = 0;
    uint8_t stateTimer = 0;
    uint32_t builderValue = 0;
    uint16_t markPosition[3] = {};
};

// The terrain class of a terrain kind (0..15); 255 where no unit may stand.
int TerrainClassOfKind(int kind);
// The terrain kind of a tile layer from its tile word: the low nibble on layer 0; on a higher
// layer 0 where the layer exists at the tile, else 15.
int TerrainKindOfLayer(uint32_t tileWord, int layer);

// The tile-centred position of an object's exit or landing point (its mesh point 48); the
// centre of its own tile when its mesh has none.
SMapPosition ExitPointOf(CGameObject* object);

// Sets or clears the band of flight levels from..to (clipped to 0..14) widened by the radius in
// the tile's occupied-level mask.
void MarkLevelSpan(bool set, int tileX, int tileY, int fromLevel, int toLevel, int radius);

class CUnit : public CCommandable {
public:
    static constexpr CTypeMask kClassId = ClassId::Unit;
    static constexpr int kCommandStates = 55;

    CUnit() = default;
    ~CUnit() override;

    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;

    // The active set-up, no platoon, the stand height from the template.
    int InitFromTemplate(int32_t templateRef) override;
    // Placement on a tile (PlaceOnTile without force); 0, with nothing changed, when the tile
    // layer is taken or its terrain is not one the unit may stand on. Flags: bit 0 marks the tile
    // and draws the map mark (and enters the cell lists), bit 1 leaves the old cell first.
    int SetCellPosition(int tileX, int tileY, int layer, int heading, int flags) override;
    virtual int PlaceOnTile(int tileX, int tileY, int layer, int heading, int flags, int force);
    // RegisterIdAndCount: after a load, the tile marks and the map mark come back from the state.
    void RegisterId() override;
    // ForwardToMounts: both effect pairs and the linked object go, then the commandable's.
    void ReleaseLinks(int stage) override;
    void OnWorldRemoved(CWorld* world) override;
    // SetFlagEight: an air unit in the air is destroyed instead of disabled.
    void Disable() override;
    int IsLanded() override;

    int IsAirUnit() const { return MovementWord::IsAirClass(GetMovementClass()) ? 1 : 0; }
    int IsMoving() const { return HasFlags(UnitFlag::Moving) ? 1 : 0; }
    virtual int GetLevelRadius() { return 1; }
    // Draws (1) or clears (0) the unit's mark on the world-map picture at its own tile.
    void UpdateMapMark(int draw);
    // Writes the tile layer field; with update the layer's top height follows (ground plus the
    // stand height, or the ground alone for 0).
    virtual void SetTileLayer(int value, int tileX, int tileY, int layer, int update);
    // A unit asked to leave the map (runs from BeforeTick while LeavePending is set); 0 when the
    // unit left (it may be deleted by then), 1 when it stays.
    int HandleLeaveRequest();
    // Fills the interface's shortcut command states (55 words) for the unit.
    void AdjustCommandStates(int32_t* states);

    // Template values.
    int32_t GetMovementWord() const { return GetTemplateValue(UnitValue::Movement); }
    int GetMovementClass() const { return MovementWord::Class(GetMovementWord()); }
    // The passability word of a terrain class (0..5); 0 for any other class.
    int32_t GetPassability(int terrainClass) const;
    // Whether the unit may stand on a tile layer by its terrain (the layer field not looked at):
    // never where no unit may stand, else by its passability word or everywhere with bit 12.
    bool MayStandOn(int tileX, int tileY, int layer) const;
    // The height the unit stands at on a point with a heading (its outline on the ground).
    int GetStandHeight(const SMapPosition& point, int heading);

    // --- route following and ground steps (route_following.cpp, ground_steps.cpp) ---------------
    // The next step of a unit on the centre of tile (x, y) or just across its border (afterStep
    // 1): a direction 0..7 (the next tile is then marked as entered and the step committed),
    // RouteResult::Arrived, RouteResult::NoStep, or -N to wait N ticks.
    int32_t FollowRoute(int tileX, int tileY, int layer, int afterStep);
    // One tick of the step under way: 1 while it goes on, 0 when none was under way or it ended.
    int InterpolateGroundStep();
    // Plans and starts the next step of a ground unit; 1 when a step of at least a tick started.
    int PlanGroundStep();
    // Ticks to finish the current step and then take the listed steps (directions, NoStep, or
    // -N pauses), plus one; the unit is not changed.
    int EstimateStepTicks(int count, const int32_t* entries);
    // A move starts: the unit stops regenerating. A move ends: it regenerates again where it may.
    void OnStartMoving();
    void OnStopMoving();
    // Ticks of one tile step on terrain class `terrainClass` at (x, y); 0 where the unit may not go.
    int GetStepTime(int terrainClass, int tileX, int tileY, int indoor);
    // Asks the unit found at (x, y) by the direction code to make way for this one; a wait -N, a
    // refusal, or the negated cost of the blocker's action.
    int RequestMakeWay(int tileX, int tileY, int layerOrLevel, int directionCode, int depth, uint64_t steps);

    SUnitMotion& Motion() { return m_motion; }
    const SUnitMotion& Motion() const { return m_motion; }
    CPathRegionArray& RouteRegions() { return m_routeRegions; }
    CGameObject* GetMotionEffect(int i) const { return m_motionEffects[i & 1]; }
    CGameObject* GetTerrainEffect(int i) const { return m_terrainEffects[i & 1]; }
    CGameObject* GetLinkedObject() const { return m_linkedObject; }
    void SetLinkedObject(CGameObject* object);
    // Removes both motion effects and both terrain effects (they leave the map).
    void RemoveEffects();

    // --- operations for scripts (unit_script_operations.cpp) ------------------------------------
    // Weapons are the weapon objects (class 0x102) in the four mount slots and on each slot's
    // object, counted in slot order.
    CGameObject* GetWeapon(int n);
    // The index of a weapon among them; 0 when it is not one of the unit's.
    int IndexOfWeapon(CGameObject* weapon);
    int CountWeapons();
    // 1 when an ability equipment (class 0x402) in a mount slot, or on a slot's object, has an
    // ability bit of the mask and, with `fixed`, works on its carrier only.
    int HasAbility(int mask, int fixed);
    // 1 when a weapon is in weapon state 3 or 4 (busy).
    int HasBusyWeapon();
    // The search radius in cells: the template's range, raised to the mounts' longest, plus the
    // bonus of the unit's level (0..31).
    int GetSearchRange();
    void SetMarkPosition(int x, int y, int z);
    const uint16_t* GetMarkPosition() const { return m_motion.markPosition; }
    // A move to a target object (see the unit built-in MoveToObject).
    void MoveToObject(CGameObject* target);
    // Whether the unit may enter the tile layer now (kind bit, 1 or 0; see CanEnterTile).
    int CanEnterTile(int tileX, int tileY, int layer);
    // Queues the unit for storing at its owner's store buildings: not for units whose template
    // forbids it, air units, units in the tunnels, units already queued, or units whose script
    // answers event 8 with non-zero.
    void QueueForStore();
    // The carrying units deploy the object they carry; a plain unit carries none.
    virtual int IsDeployingCarried() { return 0; }
    virtual void StartDeployCarried() {}

    // Happenings passed to the unit's script as script events 0 to 9.
    void NotifyEvent0() { SendScriptEvent(0); }
    void NotifyWeaponEvent1(CGameObject* weapon) { SendScriptEvent1(1, uint32_t(IndexOfWeapon(weapon))); }
    void NotifyWeaponEvent2(CGameObject* weapon) { SendScriptEvent1(2, uint32_t(IndexOfWeapon(weapon))); }
    void NotifyWeaponEvent3(CGameObject* weapon, CGameObject* object);
    void NotifyWeaponEvent4(CGameObject* weapon, CGameObject* object);
    void NotifyEvent5(int value) { SendScriptEvent1(5, uint32_t(value)); }
    void NotifyEvent6(int value) { SendScriptEvent1(6, uint32_t(value)); }
    // Non-zero refuses storing the unit.
    int NotifyEvent8() { return SendScriptEvent(8); }
    void NotifyEvent9(CGameObject* object);

private:
    // The tile layer mark of a unit that is not moving: 3 busy or holding, else 2.
    int RestingMark() const;
    // Marks the bands of the first two bytes of the level plan (air units in the air).
    void MarkPlannedLevels();
    void ResetStep(int tileX, int tileY, int layer);
    template <class Stream>
    void TransferFields(Stream& stream);

    SUnitMotion m_motion;
    CPathRegionArray m_routeRegions;
    CGameObject* m_motionEffects[2] = {};
    CGameObject* m_terrainEffects[2] = {};
    CGameObject* m_linkedObject = nullptr;

    // --- route following and ground steps ---------------------------------------------------------
    int32_t HandOverWay(int tileX, int tileY, int layer, int afterStep);
    // A new route search from (x, y) to the target, which becomes the route target: 1 when it ran
    // (routeSteps holds what it found), 0 when the route limiter allows no search now.
    int SearchRoute(int tileX, int tileY, int layer);
    int32_t AfterBlockedPasses(int tileX, int tileY, int layer, int afterStep);
    void WithdrawWayRequest();
};
