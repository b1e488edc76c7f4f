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

#include "units/commandable/commandable.h"
#include "weapons/weapon_carrier.h"
#include "world/path/path_region.h"
#include "world/tiles/tile_rect.h"

// Template values of units (value i is the 32-bit word i of the record).
namespace UnitValue {
constexpr int Kind = 4;           // kind byte: 0x10 deployable, 0x20 never stored or recycled
constexpr int StandHeight = 3;    // the height the unit adds to the ground under it
constexpr int PoseMode = 5;       // 2: the bank becomes the roll; 3: the roll clears when a move ends
constexpr int Passability0 = 33;  // 33..38: one word per terrain class 0..5, 0 for no entry
constexpr int CommandPanel0 = 39; // 39..42: the four command-panel words
constexpr int Movement = 43;      // bits 0-2 pose kind, 3-5 movement class, bit 8 liftable, bit 12 passable everywhere
constexpr int MotionEffect = 45;  // template references (their names at the value before)
constexpr int ShallowEffect = 47;
constexpr int WaterEffect = 49;
constexpr int WaterRestEffect = 51;
constexpr int DeployedPart = 53; // the part a deployed unit carries (template reference)
constexpr int TrackMarks = 55;   // the mark family: a record of the table of track marks
} // namespace UnitValue

namespace UnitKind {
constexpr int32_t Deployable = 0x10;
constexpr int32_t NotStorable = 0x20;
} // namespace UnitKind

namespace MovementWord {
// A lifter unit may pick the unit up.
constexpr int32_t Liftable = 0x100;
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
constexpr int32_t NotDocked = int32_t(0x80000002); // the unit has no dock guiding it
} // namespace RouteResult

// Bits of the target mode (targetMode).
namespace TargetMode {
constexpr uint16_t RouteLayer = 0x1;  // the layer bit of the tile the route was built for
constexpr uint16_t TargetLayer = 0x2; // the layer bit of the target tile
constexpr uint16_t StopShort = 0x4;   // stop short of a target area full of standing units
constexpr uint16_t AnyHeading = 0x10; // no final heading
constexpr int FinalHeadingShift = 5;  // bits 5-7: the final heading in eighths
constexpr uint16_t StayIdle = 0x100;
constexpr uint16_t GaveUp = 0x800; // no give-up count (or it ran out)
constexpr int GiveUpShift = 12;    // bits 12-15: the give-up count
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

class CUnit;

// States of the unit's state handler (0 and 1 are the commandable's).
namespace UnitState {
constexpr int32_t Deployed = 2;
constexpr int32_t Moving = 3;
constexpr int32_t Turning = 4; // turning in place; runs as a move
constexpr int32_t Landing = 5;
constexpr int32_t Finishing = 6; // ends the step under way, then idle
constexpr int32_t Landed = 7;
constexpr int32_t LeavingService = 8;
} // namespace UnitState

// The movement orders of units (the pending order's number; 1 is the commandable's wait).
namespace UnitOrder {
constexpr uint16_t MoveTo = 2;
constexpr uint16_t FirstMove = 2;
constexpr uint16_t TurnTo = 11;
constexpr uint16_t Stop = 12;
constexpr uint16_t TakeOff = 13;
constexpr uint16_t Land = 14;
constexpr uint16_t LastMove = 14;
} // namespace UnitOrder

// Options of a move target (SetMoveTarget): all four, or only the one that records the order.
namespace MoveOptions {
constexpr int All = 0xFF;
constexpr int Plain = 0xF1;
} // namespace MoveOptions

// Making way: the request marker (makeWayRequest) holds the chosen action in its low nibble
// (0..7 a step, 8 no horizontal step, 9..11 a rise by 1..3 levels, 12 and above nothing) and the
// asking unit's code in its high nibble (15 for none).
namespace MakeWay {
constexpr int SameTile = 8;  // direction code: the unit on the tile's layer itself
constexpr int FirstRise = 9; // direction codes 9..15: the unit holding a flight level
constexpr int Nothing = 12;  // action: nothing to do
constexpr int NoRequester = 15;
constexpr int NoUnit = -20; // no unit to ask, or it may not be asked now
constexpr int Refused = -1;
constexpr int32_t Unreachable = 2147483647;
// The flags of a unit that refuses every request: waiting for way, making way, a hand-over
// pending, guided, not idle or holding its position.
constexpr uint32_t BusyMask = 0x183C000;
} // namespace MakeWay

// Advances the make-way pass number (16 bits) and returns it; before it would pass 0xFFFD it
// clears the cached passes of every unit on the planes, so that no old cache is taken for new.
int16_t NextMakeWayPass();
// The less crowded tile search of air units stepping aside: 0 when (x, y) will do (or nothing
// better is found), Unreachable below depth -5, else the best neighbour's answer + 1 with that
// neighbour's tile written back into x and y.
int32_t FindUncrowdedTile(CUnit* unit, int depth, uint64_t steps, int* tileX, int* tileY, int strict);
// Tiles that FindUncrowdedTile has looked at since the program started (each tile at most once
// per depth and search).
uint32_t UncrowdedTileVisits();
// Units evaluated by make-way requests so far (wraps): the work of the requests made between two
// readings.
uint32_t MakeWayEvaluations();

// --- flight levels and tile layers (unit_levels.cpp) -------------------------------------------------
// Level masks hold levels 0..14 in bits 0..14. A unit of radius r at level L holds L - r .. L + r.
constexpr int kFlightLevels = 15;
// The height (13 bits, layer 0) of flight level `level` above a tile of base height `base`.
constexpr int FlightLevelZ(int base, int level) { return 2 * base + 64 * level; }
// The movement result of a step that changes no tile this time (a level change on the spot, or a
// route that was just started).
constexpr int32_t kStepInPlace = -2147483647;
// What a unit can reach by climbing or descending on one tile: the usable mask widened through
// the free runs of 2r + 1 levels of the blocked mask (levels beyond 0..14 count as free).
// *changed is set when a level was added.
uint16_t SpreadLevels(uint16_t usable, uint16_t blocked, int* changed, int radius);
// The usable levels of the next tile: those with a free run of 2r + 1 levels around them whose
// level shifted by the height difference (in levels) lies within the tolerance of a usable level
// of the previous tile.
uint16_t CarryLevels(uint16_t usablePrevious, uint16_t blocked, int heightDifference, int radius, int tolerance);
// The shortest run of usable levels joining an arrival level to a departure level, as the band
// of both ends and everything between; 0 when no run joins them.
uint16_t ChooseClimbBand(uint16_t arrival, uint16_t usable, uint16_t departure);

// --- placement helpers (unit_placement.cpp) -------------------------------------------------------
// The point at `distance` (1/256 tile) from (x, y) in the direction `direction` (256 steps a turn,
// 0 towards negative y), pushed 2.5 tiles inside the world rectangle along the line from (x, y).
void OffsetInsideMap(int x, int y, int direction, int distance, const STileRect& world, int* outX, int* outY);
// The direction (0..7) whose heading lies nearest `heading`.
int DirectionNearestHeading(int heading);

// --- air movement (air_move_step.cpp, air_steps.cpp) ------------------------------------------------
// Results of the air movement step other than a direction 0..7 or a wait -N.
namespace AirStep {
constexpr int32_t AtEnd = int32_t(0x80000000); // no further tile step: on the target, or settled
constexpr int32_t InPlace = kStepInPlace;      // a level change on the spot, or a route just started
constexpr int32_t NoEntry = -200;              // the terrain may not be entered, or the wind keeps it down
constexpr int32_t HeldByOther = -2000;         // the next tile is held by another object than the guide
} // namespace AirStep

// What the level planning leaves the movement step to do.
enum class ELevelPlan { Extended, Rebuild, Result };

// The planning loop of one movement step, as the level planning reads and changes it.
struct SLevelPlanning {
    int attempt = 0;             // passes that traced a route in this call
    bool detourSearched = false; // a detour was searched in this call
    bool detourNext = false;     // the next trace searches a detour
};

class CUnit : public CCommandable, public IWeaponCarrier {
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
    // An aircraft in the air casts its shadow displaced along the sun from its flying height
    // (kind 7); a unit that floats and rocks on the water (movement kind 3) the displaced shadow
    // of a ship (kind 12); every other unit a shadow projected from its outline, which follows
    // any heading (kind 6).
    int GetShadowKind() override
    {
        if (IsAirUnit() != 0 && HasFlags(UnitFlag::Airborne))
            return 7;
        return GetTemplateValue(TemplateValue::MovementKind) == kFloatingMovementKind ? 12 : 6;
    }
    static constexpr int32_t kFloatingMovementKind = 3;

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
    // Fills the interface's shortcut command states (55 words) for the unit; the unit classes
    // with jobs of their own add theirs after the unit's.
    virtual void AdjustCommandStates(int32_t* states);

    // --- flight levels, tile layers, idle and hold, the pre-tick step (unit_levels.cpp) ----------
    // Re-marks the band of an air unit in the air with the smaller radius (the plan is cut to the
    // current tile).
    void ShrinkLevelSpan(int oldRadius, int newRadius);
    // The same for a change either way (a lifter's band grows while it carries); nothing when the
    // radii match.
    void ChangeLevelSpan(int oldRadius, int newRadius);
    // One step of an air unit settling down on (x, y): 8 when it stands on the floor level (the
    // tile then taken on layer 0), 0 when it went one level lower, else the code to wait with
    // (kStepInPlace, -20 or the answer of the unit asked to make way). *outZ the height to move to.
    int SettleOnFloor(int tileX, int tileY, int* outZ);
    // Idle (1) or not (0); release (1) or hold (0) the position. A unit at rest on its tile layer
    // turns its mark between 2 (may be asked to make way) and 3 (busy or holding) to match.
    void SetIdle(int idle) override;
    virtual void SetHoldPosition(int release);
    // Whether an air unit's level plan holds `level` on its tile (the look-up of units by level).
    int HoldsLevel(int level) override;
    // Self-destruction, a pending request to leave the map, and the fall of a dropped unit; 0 ends
    // the unit's tick.
    int BeforeTick() override;
    // The unit's ground height at a tile's centre: 2048 above layer 0, else the height of the
    // tile's surface (bridge, water or ground).
    int GetGroundHeightAt(int tileX, int tileY, int layer);

    // --- targets, placement, step time and small services (unit_placement.cpp) ------------------
    // The move target: tile (x -1: the current tile), arrival mode (air units: the level band,
    // negative 0; ground units: the layer), final heading (bits 4-7), caller flags (1 -> target
    // mode bit 9, 2 -> bit 8 stay idle, 4 -> bit 2 no make-way, 8 -> bit 3 may shift target) and
    // the give-up count (negative: none). A unit standing still ends its current step at once.
    void SetMoveTarget(int tileX, int tileY, int mode, int heading, int callerFlags, int giveUpCount);
    // The unit stays where it is with the final heading of `modeByte` (bits 4-7) and starts
    // turning to it at once. Air units hold their tile at level band 1 and settle at
    // `settleHeight` (the plain options only when `plainOptions` is set); ground units keep their
    // layer, and plan only from rest.
    void SetMoveTargetAndPlan(int modeByte, int settleHeight, int plainOptions);
    // The same without settling: the current tile at the current layer (air units: band 0).
    void SetMoveTargetHere(int modeByte);
    // The tile the unit will stop on, its layer and heading: the current tile, or the committed
    // next one. 1 when a committed step is being given up (a ground unit turning on the spot).
    int GetStopTile(int* tileX, int* tileY, int* layer, int* heading);
    // Makes the stop tile the target (freeing a next tile given up).
    void TargetStopTile(int* tileX, int* tileY, int* layer, int* heading);
    int IsEnteringTile(int tileX, int tileY, int layer);
    void GetStopPosition(SMapPosition* out);
    int IsOnOrEnteringTile(const SMapPosition& position);
    // --- docking (unit_dock.cpp) ---------------------------------------------------------------------
    // Placed at the dock's point like a new unit at its maker's exit (tile target there).
    void PutOnMap(const SMapPosition& position, const SDirection& orientation, int report, int registerId) override;
    // From now on every step of the unit is the dock's DockStep answer, until the dock lets it go
    // (OnLeftDock) or stops it.
    void LeaveToward(CGameObject* dock, const SMapPosition& point) override;
    void OnLeftDock(CGameObject* dock, int job) override;
    void ResumeDock(CGameObject* dock) override;
    CGameObject* GetDock() const { return m_dock; }
    // Placement of a new unit at its maker's exit; the maker guides it out (move state 3).
    void PlaceAtExit(const SMapPosition& position, int heading, int registerId, int setTarget);
    // Retargets a unit whose target is the maker's exit (or a further exit) to the fallback.
    void ChooseExitTarget(CGameObject* maker, const SMapPosition& fallback);
    // The unit was made (how 0..5) by `maker`: script event 6, the owner's unit list.
    void OnCreated(CGameObject* maker, int how);
    // Placement at a point, standing at rest on its tile layer.
    void PlaceAt(const SMapPosition& position, int heading, CWorldPlayer* owner, int quiet);
    // Placement of an air unit in the air on the highest free level near (x, y) (within 4 tiles,
    // 2 tiles inside the world); 0 when every level there is taken (nothing placed).
    int FindPlaceNear(int tileX, int tileY, int heading, int setOwner, int registerId, int how, CGameObject* maker);
    // A unit dropped by a carrier falls from `position` (BeforeTick lets it fall).
    void StartFalling(const SMapPosition& position, int heading);
    // Ticks of one tile step on terrain class `terrainClass` at (x, y): 0 where the unit may not
    // go; doubled at night, more in heavy rain or snow, more for aircraft in strong wind, less
    // by the unit's speed bonus.
    int GetStepTime(int terrainClass, int tileX, int tileY, int indoor);
    int IsStepping() const { return m_motion.stepTicksLeft != 0 ? 1 : 0; }
    // One tick of the current step of movement class 5 (curved or straight, z included); 0 when
    // no step is under way any more.
    int InterpolateClass5Step();
    SMapPosition* GetTopPosition(SMapPosition* out) override;
    int GetTopZ() const { return m_position.z + 2 * m_motion.standHeight; }
    // A unit's top lies its stand height (twice) above its position.
    int GetTopHeight() override { return GetTopZ(); }
    // The walking animation of pose kind 2.
    uint8_t GetWalkPhase() const { return m_motion.animPhase; }
    void ResetWalkSpeed();
    void AdvanceWalkAnimation();
    // Replaces an effect pair (0 motion effects, 1 terrain effects) with effects of `templateRef`
    // (-1 none) at mesh points a and b (50: the unit's own position; b only below 50).
    void SetTrailEffects(int pair, int32_t templateRef, int pointA, int pointB, int keep, int turning);
    // Leaves a track mark of kind 1 or 3 on the tile, from the template's mark family.
    void SpawnTrackMark(int kind, int tileX, int tileY);
    void SetDeployed(int deploy);
    // 27 deploy: the template lets it; 26 recycle: the template allows it and it brings money.
    int IsCommandEnabled(int command) override;
    // Ground units only.
    void AssignToBuilding() override;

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
    // The ticks until a ground unit that has committed its next step is across the border into
    // it: its step under way leads there, or it is a walker's start facing that way, which the
    // step out follows. -1 when it is not on its way out yet (it turns or waits).
    int TicksToLeaveTile();
    // A move starts: the unit stops regenerating. A move ends: it regenerates again where it may.
    void OnStartMoving();
    // After crossing into another 4 x 4-tile cell: listed and counted in the new cell instead of
    // the old one (cell column and row).
    void MoveToCellOf(int oldCellX, int oldCellY);
    // The effects of the ground the unit moves on (terrain kind `kind`): its water effect on
    // water (kinds 8 to 10), its shallow-ground effect on kinds 1 and 3, none elsewhere. Each is
    // attached when the unit comes there from other ground (`behindKind`; -1 when it starts from
    // rest), so that it is not made anew at every tile.
    void RefreshTerrainEffects(int kind, int behindKind);

    SUnitMotion& Motion() { return m_motion; }
    const SUnitMotion& Motion() const { return m_motion; }
    CPathRegionArray& RouteRegions() { return m_routeRegions; }
    CGameObject* GetMotionEffect(int i) const { return m_motionEffects[i & 1]; }
    CGameObject* GetTerrainEffect(int i) const { return m_terrainEffects[i & 1]; }
    CGameObject* GetLinkedObject() const { return m_linkedObject; }
    void SetLinkedObject(CGameObject* object);
    // Removes both motion effects and both terrain effects (they leave the map).
    void RemoveEffects();

    // --- air movement (air_move_step.cpp, air_steps.cpp) -----------------------------------------
    // The next tile step of an air unit on tile (x, y) (atBoundary 1: it has just crossed into
    // it, and the first queued step is consumed): a direction 0..7 with the height to leave at
    // (entryZ) and to arrive at (exitZ), AirStep::AtEnd, AirStep::InPlace, or a reason not to
    // move (-1 the guide refused, -20 blocked, -40 blocked with no request allowed now, -200,
    // -2000, -32767 waiting for way, or a make-way answer).
    int32_t MoveStep(int tileX, int tileY, int* entryZ, int* exitZ, int atBoundary);
    // Extends the level plan over the queued steps and reserves its bands (see air_move_step.cpp);
    // with ELevelPlan::Result the step ends with *result and the heights set.
    ELevelPlan PlanLevels(int tileX, int tileY, SLevelPlanning& loop, int32_t* result, int* entryZ, int* exitZ);
    // One tick of the step under way of an air unit: 1 while it goes on, 0 when none was under
    // way or it ended in this call.
    int InterpolateAirStep();
    // Plans and starts the next step of an air unit; 1 when it lasts at least one tick.
    int PlanAirStep();

    // --- orders and the state handler (unit_orders.cpp) -----------------------------------------
    // A pending movement order starts at once in states 0 and 3 to 8 (undeploying first in 2)
    // and waits for the end of a wait; any other order stops what the unit does.
    int ApplyOrder() override;
    // Takes the pending order and starts it by order number and movement class.
    void StartMoveOrder();
    // Per tick: the visual values, then the state's work. 0 for a state the handler does not know
    // (the script is then not stepped). A unit whose handler fails is reported and killed.
    int UpdateState() override;
    // The movement of the unit's class for one tick: 1 while a step is under way, else whether a
    // move goes on.
    int ContinueMove();
    // Ends the current activity by the state: undeploy, finish the step on the stop tile, or end
    // the landing; the state is written directly, so no pending order is applied here.
    void ApplyStopRule();
    // The commandable's stop, then the stop rule.
    void StopRoute() override;
    // A change to an owner outside the old owner's allies stops the unit; the unit lists follow.
    void ChangeOwner(CWorldPlayer* owner) override;
    // The unit leaves the map (stage 0 for good, 1 and 2 for a while): marks, requests and the
    // moving state go, then the active object's stage.
    void OnStage(int stage) override;
    void OnStopMoving();

    // --- making way (unit_make_way.cpp) ---------------------------------------------------------
    // Asks the unit found at (x, y) by the direction code to make way for this one: -20 when
    // there is none (or it is no unit, or may not be asked now), -(n + 1) to wait n ticks for a
    // moving blocker, a refusal or wait of the evaluation as it came, else the negated cost of the
    // action the blocker took. `depth` and `steps` are this unit's remaining steps.
    int RequestMakeWay(int tileX, int tileY, int layerOrLevel, int directionCode, int depth, uint64_t steps);
    // The same with a code handed to the blocker other than the direction code.
    int RequestMakeWayCoded(int tileX, int tileY, int layerOrLevel, int directionCode, int code, int depth,
                            uint64_t steps);
    // What it costs this unit to clear the way (0 or more), -1 when it will not, -n to wait n ticks.
    // An evaluation reached again in the same pass answers the cached cost.
    int EvaluateMakeWay(int depth, uint64_t steps, int rise);
    // Carries out the chosen action for a requester of that cost and code; the action's cost.
    int PerformMakeWay(int requesterCost, int requesterCode);
    // The movement step's end of a hand-over of a unit holding flight levels: the waiting asker is
    // let go. 1 when the step goes on, -20 when the asker is gone or not standing.
    int CompleteLevelHandOver();
    // Standing: no part of a step moves (pose kinds 3 and 2 may turn and pose in place).
    bool IsStanding() const;
    // The world's wind strength where the unit is (0 without a world).
    int GetWindStrength();

    // Clears the bands of the planned tiles after the current one (walking the queued steps from
    // (x, y)) and cuts the level plan to its first byte.
    void ReleasePlannedLevels(int tileX, int tileY, int radius);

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
    // Whether the unit holds an object (a lifter's load, a packed building).
    virtual int HoldsObject() const { return 0; }
    // Whether a recycler may take the unit in: the unit may be recycled (its kind byte allows
    // it and its recycle percent is above 0), it flies (movement classes 3 to 5) but has landed,
    // no command keeps it busy and it holds nothing.
    int IsReadyForRecycling();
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

    // --- what its weapons tell the unit: script events 1 to 4 with the weapon's index ------------
    void OnHalfEmpty(CGameObject* weapon) override { NotifyWeaponEvent1(weapon); }
    void OnOutOfAmmunition(CGameObject* weapon) override { NotifyWeaponEvent2(weapon); }
    // The script's answer vetoes the candidate.
    int OnCandidateFound(CGameObject* weapon, CGameObject* candidate) override;
    void OnEngagementEnded(CGameObject* weapon, int reason) override
    {
        SendScriptEvent2(4, uint32_t(IndexOfWeapon(weapon)), uint32_t(reason));
    }
    int IsInMotion() override { return IsMoving(); }

private:
    // --- orders and making way ------------------------------------------------------------------
    int RunStateHandler();
    // The per-tick visual values of the pose kinds (heading spin, walking phase, blinking) and
    // the decay of the bank while the unit does not move.
    void UpdateVisuals();
    // The step interpolation and the planner of the unit's movement class.
    int InterpolateStep();
    int PlanStep();
    // Clears the unit's tile marks (or level bands) and its committed tile as it leaves the map.
    void ReleaseTileMarks();
    // Requests the unit made or took are withdrawn as it leaves the map.
    void WithdrawMakeWayRequests();
    void SetMakeWayAction(int action);
    int EvaluateAirMakeWay(int depth, uint64_t steps, int rise);
    int EvaluateGroundMakeWay(int depth, uint64_t steps, int rise);
    // A blocker whose way is held by a further blocker waits for that one.
    void WaitForNextBlocker();

    // The tile layer mark of a unit that is not moving: 3 busy or holding, else 2.
    int RestingMark() const;
    // A unit at rest on its tile layer turns the layer's mark 2 <-> 3 to match RestingMark.
    void RefreshRestingMark();
    // The world the unit acts in: its owner's, else the current one.
    CWorld* GetWorld();
    // The pose byte of the mesh (walking frames, banking).
    uint8_t PoseByte() const { return m_direction.roll; }
    void SetPoseByte(int value) { m_direction.roll = uint8_t(value); }
    // The route, step and make-way values of a unit put down at rest on its current position.
    void ResetRestingStep(int heading);
    // The entry and exit level of byte `index` of the level plan (-1 where the nibble is 0).
    int PlanEntryLevel(int index = 0) const { return int((m_motion.routeLevels >> (8 * index)) & 15) - 1; }
    int PlanExitLevel(int index = 0) const { return int((m_motion.routeLevels >> (8 * index + 4)) & 15) - 1; }
    // Clears or sets the band of byte 0 of the plan on (x, y).
    void MarkPlanBand(bool set, int tileX, int tileY, int radius);
    // The fall of a dropped unit, one tick; 0 always (the tick ends).
    int FallOneTick();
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
    CGameObject* m_dock = nullptr; // counted; the building or entrance guiding the unit (not saved)
    // The route limiter's tick (CMoveLimiter::Now) of the turn held for the unit's refused route
    // search, -1 for none. Not saved: a loaded game starts with fresh limiters.
    int32_t m_routeTurn = -1;
    // The turn is the shared route limiter's (the refused route would have taken a shared plan).
    bool m_routeTurnShared = false;
    // The ticks after which a unit refused its search looks whether a shared plan serves it before
    // its turn (0: it waits for its turn), and whether it kept the turn held for it. Set and read
    // in one step, so never saved.
    uint8_t m_routeFlowLook = 0;
    bool m_routeTurnKept = false;
    // The last refused route search would have taken a shared plan (see SearchRoute): its turn is
    // the shared route limiter's. Set and read in one step, so never saved.
    bool m_sharedRouteRefused = false;
    // Looks in a row at a next tile held by a unit that is on its way (see FollowRoute), and
    // whether the last decision was such a wait (the unit turns its way meanwhile). Not saved, as
    // the turns above.
    uint8_t m_fellowWaits = 0;
    bool m_waitsForFellow = false;

    // --- air movement ---------------------------------------------------------------------------
    // The unit's stand height at the north-west corner point of a tile.
    int StandHeightAtCorner(int tileX, int tileY);
    // The tile's terrain is one the unit may enter.
    bool MayFlyOver(int tileX, int tileY) const;
    // The step a guiding object gives; *decided 0 when the unit is no longer guided.
    int32_t GuidedMoveStep(int tileX, int tileY, int* entryZ, int* exitZ, int atBoundary, bool* decided);
    // The straight route is traced anew: queue and planned tiles after the current one go.
    void RebuildAirRoute(int tileX, int tileY);
    // Appends a straight trace (or a detour) from the end of the queue; 0 when nothing is queued.
    int ExtendAirRoute(int tileX, int tileY, bool detour);

    // --- route following and ground steps ---------------------------------------------------------
    int32_t HandOverWay(int tileX, int tileY, int layer, int afterStep);
    // A new route search from (x, y) to the target, which becomes the route target: 1 when it ran
    // (routeSteps holds what it found), 0 when the route limiter (or, for a route that takes a
    // shared plan, the shared route limiter) allows no search now. `heldTile` (a TileIndex) is the
    // neighbour found held as the first tile of the route, for a search round it (BuildRoute).
    int SearchRoute(int tileX, int tileY, int layer, int heldTile = -1);
    int32_t AfterBlockedPasses(int tileX, int tileY, int layer, int afterStep);
    // Whether the unit may step into (x, y), the next tile in direction d, behind `holder`, the
    // unit on it: the holder has its own next tile and leaves before this unit arrives, and no
    // other unit follows it already.
    bool MayFollowInto(CUnit& holder, int d, int tileX, int tileY, int layer);
    // The first queued step leads onto a held tile, or needs a long turn of a standing unit: the
    // first two steps become a step onto a free neighbour from which the route's second tile is
    // reached (or a step onto that tile itself), for a long turn one that needs less; whether the
    // queue changed.
    bool StepRoundHeldTile(int tileX, int tileY, int layer, bool standing);
    // Whether a unit other than this one stands on the ground tile or has its next step committed
    // into it: the tile's mark 1 is that unit's then, and stays.
    bool IsTileClaimedByOther(int tileX, int tileY, int layer);
    // Whether another ground unit beside the ground tile (x, y), the next one of this unit, has
    // waited for it for many looks, and longer than this one, and takes it at its next look.
    bool IsTileOwedToOther(int x, int y, int layer);
    // A search gave no move: the unit on a passage tile asks its entrance, any other keeps its
    // heading (NoStep).
    int32_t WithoutRouteStep(int tileX, int tileY, int layer);
    // The dock's answer as a route step: a committed direction, a wait, or NoStep; NotDocked
    // when the unit has no dock.
    int32_t FollowDock(int tileX, int tileY, int layer);
    // The unit on (tileX, tileY) asks the tunnel entrance whose passage tile is (entryX, entryY)
    // to take it: the first step it is led (or a wait) when taken, Blocked when refused for now,
    // NotDocked when no entrance stands there.
    int32_t EnterPassage(int entryX, int entryY, int tileX, int tileY, int layer);
    int32_t ObeyDock(CGameObject* dock, int32_t answer, int tileX, int tileY, int layer);
    void WithdrawWayRequest();
};
