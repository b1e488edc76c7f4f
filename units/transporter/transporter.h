#pragma once
// CTransporter: the aircraft that carries units between the worlds of one player. It belongs to
// a base building with a dock (an airport): it sets down on the dock, takes on the units the
// building hands over one by one with its lift, and unloads units it brings. Delivery
// transporters (role 1) are made by the player's delivery of finished units: they fly in from the
// world's edge with their cargo, unload, wait a moment and leave for good. Airport transporters
// (role 2) stay at their base and fly to another world of their player on a move order
// (commands 328-331); command 326 unloads.
//
// States: 0 off the map, 1-3 the route flight (approach, leaving, climbing away and holding;
// transporter_route.cpp), 4 and 5 the straight runs between the dock point A and the approach
// point B, 6 turning to the dock heading, 7 opening the hatch and settling, 8 closing the hatch,
// 9 turning to the exit heading, 10 loading (sub-states 0-4), 11 unloading (5-8), 12 waiting.
//
// Carried units are off the map (they left it with stage 2) and count towards no cell; load is
// the sum of their sizes. While the lift works, the unit it moves hangs in one of the two carry
// slots (display only, rebuilt by the lift).
//
// Files: transporter.cpp (fields, saved form, cargo, commands, the dock states),
// transporter_route.cpp (the route flight).

#include <cstdint>

#include "world/tiles/cell_lists.h"
#include "core/text/ref_string.h"
#include "objects/commands/command_list.h"
#include "units/aircraft/aircraft.h"

class CCommand;
class CPlayer;

// Values of a transporter's record (value i is word i of the record).
namespace TransporterValue {
constexpr int Speed = 33; // 1/256 tile per tick
constexpr int AircraftFlags = 34;
constexpr int Capacity = 35; // in size units
// Eight lift frames: loading lower from/to, loading raise from/to, unloading lower from/to,
// unloading raise from/to.
constexpr int LiftFrames = 36;
} // namespace TransporterValue

class CTransporter : public CAircraft {
public:
    static constexpr CTypeMask kClassId = ClassId::Transporter;

    static constexpr int32_t kRoleOther = 0;
    static constexpr int32_t kRoleDelivery = 1;
    static constexpr int32_t kRoleAirport = 2;

    enum : int32_t {
        kOffMap = 0,
        kApproach = 1,
        kLeaving = 2,
        kHolding = 3,
        kRunIn = 4,
        kRunOut = 5,
        kTurnToDock = 6,
        kSettling = 7,
        kClosingHatch = 8,
        kTurnToExit = 9,
        kLoading = 10,
        kUnloading = 11,
        kWaiting = 12,
    };

    // Commands.
    static constexpr int kUnload = 326;
    static constexpr int kUnloadTargeted = 327;
    static constexpr int kMoveToMission = 328;
    static constexpr int kMoveToMainBase = 329;
    static constexpr int kMoveToBase1 = 330;
    static constexpr int kMoveToBase2 = 331;

    // Route flags.
    static constexpr uint8_t kRouteHeadingReached = 0x01;
    static constexpr uint8_t kRouteClimbed = 0x02;

    // The point range of the route: 5 tiles from B to E, 18 tiles from the start to the edge.
    static constexpr int kEntryDistance = 1280;
    static constexpr int kEdgeDistance = 0x1200;
    static constexpr int kSkyTop = 8191;

    CTransporter();
    ~CTransporter() override;

    uint32_t GetClassId() const override { return kClassId; }
    // After the aircraft block: role, state, waitTicks, liftCounter (4 bytes each), liftStep (1),
    // subState (4), the pending command (object reference), the cargo (count, grow step,
    // references), load, the reserved reference, base (references), dockReserved (4), dockPoint and
    // exitPoint (three 16-bit values each), dockHeading and exitHeading (1 each), edgePoint (three
    // 16-bit values), targetWorld and routePhase (4 each), worldHeading (1), turnRadius (4),
    // tangentPoint (three 16-bit values), turnSide (4).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;
    // The aircraft set-up, then the turn radius from the record's speed.
    int InitFromTemplate(int32_t templateRef) override;
    // The pending command, the reserved reference and the base go; then the active release.
    void ReleaseLinks(int stage) override;
    void OnWorldRemoved(CWorld* world) override;
    // Gives up a held landing reservation, then the aircraft step.
    void OnStage(int stage) override;
    // The active step, then the same for every carried unit.
    void PickVariant() override;
    int Tick(uint32_t tickFlags) override;
    // The transporter died: the player hears of the loss, the cargo is lost with it.
    void OnRemoved(int killed) override;
    // The base's entry point and heading; without a base the own position and heading.
    void GetEntryPoint(SMapPosition* out, int* heading) override;
    // 0 outside 326-331; while the lift works the command waits until it is up.
    int ExecuteCommand(CCommand* command) override;
    void BuildCommandList(CCommandList& list) override;
    // The player's other transporter: for a delivery transporter (the player's group transporter
    // of finished units) its airport transporter (the world transporter), for any other the
    // delivery transporter; null when none.
    CTransporter* OtherTransporter();
    // The aircraft's table; pointing at this transporter (entry 47) offers loading into it.
    void FillPointerTable(int32_t table[kPointerEntries]) override;
    int IsCommandAvailable(int command) override;

    // --- commands and the command list ------------------------------------------------------------
    void StartCommand(CCommand* command);
    // The entry of a move to world `worldIndex` (0-3); false when the transporter cannot go there.
    bool MakeWorldCommand(CCommandListEntry* out, int worldIndex);
    // The world index the player may fly this transporter to (exists, passes the technology
    // test, has its landing building, is not its own world).
    bool IsWorldTarget(int worldIndex);
    // The status line of the selection panel; empty when it shows none.
    void GetStatusText(CRefWString* status, CRefWString* counts);

    // --- cargo -----------------------------------------------------------------------------------
    static int32_t SizeOf(CGameObject* unit);
    int32_t GetCapacity() const;
    int CanTakeAboardNow(CGameObject* unit);
    int CanCarry(CGameObject* unit) const;
    int HasRoomFor(int32_t size) const { return load + size <= GetCapacity() ? 1 : 0; }
    int HasFreeSpace() const { return load < GetCapacity() ? 1 : 0; }
    void AddCargo(CGameObject* unit);
    const CObjectRefArray& GetCargo() const { return cargo; }
    void ClearCargo();
    // Every carried unit's weight leaves its owner's limits and type counts; it is dead.
    void ReleaseCargoCounts();
    void SetOwnerWithCargo(CWorldPlayer* owner);
    // Hands a unit to the base, or without a base sets it down here and destroys it.
    void UnloadUnit(CGameObject* unit);
    // The player's part: a base, docking at once or flying in from the world's edge.
    int AssignToBase(CGameObject* building, int dockAtOnce, int32_t newRole);

    // --- the route flight (transporter_route.cpp) -------------------------------------------------
    int ArriveAtBase(CGameObject* building, int dockAtOnce);
    void PrepareDeparture();
    int FlyRoute();
    void YieldDock();
    // The straight runs of states 4 and 5; the next state.
    int RunStraight();
    int TurnToTangent();
    int FlyToTangent();
    int FlyArc();
    int GlideToDock();
    int ClimbAway();
    int FlyOut();
    int Hold();
    // One step of flight at the record's speed along the heading and pitch, kept inside the
    // world and above the ground.
    SMapPosition StepForward(const SMapPosition& position, const SDirection& direction) const;
    // The highest ground over `distance` ahead; the steepest elevation angle in *slope.
    int ScanTerrainAhead(const SMapPosition& position, int heading, int distance, int* slope) const;
    int AdjustPitch(const SMapPosition& position, int heading, int pitch, int clearance, int* climbed) const;
    int PitchForPhase(const SMapPosition& position, int heading, int pitch, int phase) const;
    // The tangent points of E's two turning circles for `heading` seen from P; false for an
    // invalid one (P inside its circle).
    static void TangentPoints(const SMapPosition& p, const SMapPosition& e, int heading, int radius,
                              SMapPosition* t1, bool* valid1, SMapPosition* t2, bool* valid2);
    int InitialHeading(const SMapPosition& start, const SMapPosition& b, int approachHeading, int worldHeadingValue);
    // The ground under a point: on layer 0 the larger of terrain and surface height.
    static int GroundUnder(int x, int y, int layer = 0);
    // The point `distance` from p along `heading`, pulled to stay 2.5 tiles inside the world.
    SMapPosition EdgePointFrom(const SMapPosition& p, int heading) const;
    static int TurnRadiusFor(int32_t speed);

    // --- fields ----------------------------------------------------------------------------------
    int32_t GetRole() const { return role; }
    void SetRole(int32_t value) { role = value; }
    int32_t GetState() const { return state; }
    void SetState(int32_t value) { state = value; }
    int32_t GetSubState() const { return subState; }
    void SetSubState(int32_t value) { subState = value; }
    int32_t GetLoad() const { return load; }
    int32_t GetRoutePhase() const { return routePhase; }
    void SetRoutePhase(int32_t value) { routePhase = value; }
    int32_t GetTargetWorld() const { return targetWorld; }
    int32_t GetTurnRadius() const { return turnRadius; }
    int32_t GetTurnSide() const { return turnSide; }
    int32_t GetWaitTicks() const { return waitTicks; }
    int32_t GetLiftCounter() const { return liftCounter; }
    uint8_t GetRouteFlags() const { return uint8_t(liftStep); }
    CGameObject* GetBase() const { return base; }
    CCommand* GetPendingCommand() const { return pendingCommand; }
    int HoldsLanding() const { return dockReserved; }
    const SMapPosition& GetDockPoint() const { return dockPoint; }
    using CAircraft::GetExitPoint;
    const SMapPosition& GetExitPoint() const { return exitPoint; }
    const SMapPosition& GetEdgePoint() const { return edgePoint; }
    const SMapPosition& GetTangentPoint() const { return tangentPoint; }
    uint8_t GetDockHeading() const { return dockHeading; }
    uint8_t GetExitHeading() const { return exitHeading; }
    uint8_t GetWorldHeading() const { return worldHeading; }
    void SetWorldHeading(uint8_t value) { worldHeading = value; }
    CGameObject* GetCarrySlot(int slot) const { return carrySlots[slot]; }

private:
    // The dock states, one step each.
    void TickTurn(int target, int nextState);
    void TickSettling();
    void TickClosingHatch();
    void TickLoading();
    void TickUnloading();
    void TickWaiting();
    // Starts the lift with the record's frame pair `pair` (0-3).
    void StartLift(int pair);
    // One lift step; true when the lift has arrived.
    bool StepLift();
    void ClearCarrySlots();
    void HangInCarrySlot(CGameObject* unit);
    // Gives up the landing reservation (and the base's transporter when it is this one).
    void GiveUpLanding();
    void TakeOverPendingCommand();
    void SetPendingCommand(CCommand* command);
    void SetBase(CGameObject* building);
    void Offers() { SetFlagBits(ObjectFlag::ReEquipped); }
    // The player that owns the transporter, or null.
    CPlayer* OwningPlayer();
    void LeaveWorld();
    int32_t LiftFrame(int index) const;
    int Clearance() const { return role == kRoleDelivery ? 0x700 : 0x580; }
    void StepWith(const SDirection& direction);

    int32_t role = kRoleOther;
    int32_t state = kLoading;
    int32_t waitTicks = 0;
    int32_t liftCounter = 0;
    int8_t liftStep = 0; // the lift's step; in the route the route flags
    int32_t subState = 1;
    CCommand* pendingCommand = nullptr; // counted
    CObjectRefArray cargo;
    int32_t load = 0;
    CGameObject* reserved = nullptr; // counted; saved and released, never set
    CGameObject* base = nullptr;     // counted
    int32_t dockReserved = 0;
    SMapPosition dockPoint{};
    SMapPosition exitPoint{};
    uint8_t dockHeading = 0;
    uint8_t exitHeading = 0;
    SMapPosition edgePoint{};
    int32_t targetWorld = -1;
    int32_t routePhase = -1;
    uint8_t worldHeading = 0;
    int32_t turnRadius = 0;
    SMapPosition tangentPoint{};
    int32_t turnSide = -1;
    CGameObject* carrySlots[2] = {}; // counted, not saved
};
