#pragma once
// CBuilding: the game object of every building. Power plants and their generators,
// accumulators, supply centers, mines, silos with their ballistic control, bombing controls,
// landing zones, airports, gates, the copula (the frame that erects, dismantles or converts a
// building) and the plainer kinds are all one class told apart by `kind`, which the template
// gives. A building comes from its own pool, stands in the cell lists of its world like every map
// object and is listed by its owner world player.
//
// Depends on: the active object (objects/active), the world's tiles and cell lists (world/), the
// world player (players/) and the unit class (units/, for the objects buildings hold).
//
// Files:
//   building.h/.cpp        the class, its fields, set-up from a template, the small operations,
//                          the sight refresh and the saved form;
//   building_lists.h/.cpp  the member containers and their stream forms;
//   building_tick.cpp      the tick, the end countdowns, death, collapse and removal;
//   building_later.cpp     operations whose behaviour is not built yet (named, doing nothing);
//   building_services.h/.cpp  what lower layers learn of buildings, bound at start-up;
//   copula*.cpp            the copula: construction, deployment, its state machine;
//   building_commands.cpp  commands, switching on and off, the working state;
//   building_command_list.cpp  the command panel's entries and the fire mode;
//   placement/             the ground under a placed building and the placement tests.
//
// Lifecycle: made by the class registry (loading) or from a template (constructor,
// InitFromTemplate, AfterCreate with the equipment); placed with SetCellPosition; ticked by the
// world (Tick); ended by an end countdown, death and collapse, or dismantling; OnStage(0) takes it
// off the map and out of every list, ReleaseLinks drops its references, the last reference gives
// it back to the pool.

#include <cstdint>
#include <memory>

#include "buildings/building_lists.h"
#include "objects/active/active.h"
#include "objects/system/object_pool.h"
#include "weapons/weapon_carrier.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_rect.h"

class CSupplyCarrier;
class CWorldPlayer;
struct CSupplyOrder;

// Building kinds (the template's `kind`; only eBuildingCarried is entered by the building itself).
enum EBuildingKind : int32_t {
    eBuildingNone = 0,
    eBuildingPowerPlant = 1,
    eBuildingAccumulator = 2,
    eBuildingSupplyCenter = 3,
    eBuildingMine = 4,
    eBuildingPlayerWide = 5,
    eBuildingSpyCenter = 6,
    eBuildingBallisticControl = 7,
    eBuildingKind8 = 8,
    eBuildingSilo = 9,
    eBuildingGenerator = 10,
    eBuildingBombingControl = 11,
    eBuildingCopula = 12,
    eBuildingLandingZone = 13,
    eBuildingRecycler = 14,
    eBuildingAirport = 15,
    eBuildingGate = 16,
    eBuildingInert = 17,
    eBuildingCarried = 18,
};

// Template values of buildings (value i is the 32-bit word at byte 4i of the record).
namespace BuildingValue {
constexpr int TargetCategory = 4;
constexpr int Cost = 6;
constexpr int BuildTime = 7;
constexpr int DeathEffect = 13;
constexpr int Wreck = 15;
constexpr int LevelType = 27;
constexpr int MaxLevel = 28;
constexpr int MountSlotWord0 = 29; // 29..32
constexpr int Kind = 33;
constexpr int BuildingFlags = 35;
constexpr int Equipment0 = 38; // 38, 40, 42, 44 (each after its name)
constexpr int MobileTemplate = 46;
constexpr int CopulaTemplate = 48;
constexpr int ConversionCopula = 50;
constexpr int CarriedTemplate = 52;
constexpr int TunnelTexture = 53;
constexpr int WallGroup = 54;
constexpr int ExchangeTemplateA = 56;
constexpr int ExchangeTemplateB = 58;
constexpr int SlotEffect = 60;
constexpr int PowerNeed = 61;
constexpr int ExtensionTemplate = 63;
constexpr int MaxExtensions = 64;
constexpr int PowerOutput = 65;
constexpr int ConsumerReach = 66;
constexpr int PlantReach = 67;
constexpr int StorageSize = 68;
constexpr int SupplyRange = 69;
constexpr int DirectSupplyWait = 70;
constexpr int WorkPeriod = 71;
constexpr int DeliveryTime = 72;
constexpr int AircraftTemplate = 74;
constexpr int MissileTemplate = 76;
constexpr int MissileRange = 77;
constexpr int LaunchEffect = 79;
constexpr int DustEffect = 81;
constexpr int CopulaLowFrame = 82;
constexpr int ChargeTime = 83;
constexpr int StrikeCount = 84;
constexpr int StrikeSpread = 85;
constexpr int StrikeDelay = 86;
constexpr int ReadyNotice = 87;
constexpr int AttackNotice = 88;
constexpr int WallPieceTemplate = 90;
} // namespace BuildingValue

// Bits of the template's `buildingFlags`.
namespace BuildingFlag {
constexpr int32_t Storable = 0x1;
constexpr int32_t OnSurface = 0x10;
constexpr int32_t OnLayer1 = 0x20;
constexpr int32_t CivilLimit = 0x100;
constexpr int32_t MilitaryLimit = 0x200;
constexpr int32_t NotForSale = 0x1000;
constexpr int32_t KeepsSurface = 0x2000;
} // namespace BuildingFlag

// Bits of `endFlags`. Bits 0-3 run an end countdown; 4 and 5 are marks only.
namespace EndFlag {
constexpr uint8_t Autodestruction = 0x01;
constexpr uint8_t ChainDestruction = 0x02;
constexpr uint8_t Collapsing = 0x04;
constexpr uint8_t Selling = 0x08;
constexpr uint8_t Replaced = 0x10;  // being replaced by its dismantling copula
constexpr uint8_t Converted = 0x20; // being converted to its mobile form
constexpr uint8_t Marks = Replaced | Converted;
} // namespace EndFlag

// Object flag bits that buildings use beside the shared ones.
namespace BuildingObjectFlag {
constexpr uint32_t Refresh = 0x100;      // the interface shows the building's change
constexpr uint32_t RefreshOffer = 0x200; // extensions, activation or the command offer changed
constexpr uint32_t FootprintReserved = 0x40000;
constexpr uint32_t TakingInUnit = 0x2000000; // a unit is being taken into a recycler
} // namespace BuildingObjectFlag

// The building state word (`state`) values that the building Parts share.
namespace BuildingState {
constexpr int32_t Idle = 0;
constexpr int32_t MineWorking = 1;
constexpr int32_t MineExhausted = 2;
constexpr int32_t Kind8Start = 9;
constexpr int32_t SiloReady = 9;
constexpr int32_t SiloEmpty = 10;
constexpr int32_t CopulaWaiting = 15;
constexpr int32_t CopulaStored = 22;
constexpr int32_t Falling = 23;
constexpr int32_t Landed = 24;
constexpr int32_t BombingCharging = 25;
constexpr int32_t AccumulatorCharging = 28;
constexpr int32_t AccumulatorDischarging = 29;
constexpr int32_t GateOpen = 30;
} // namespace BuildingState

// The owner world player's statistics words that buildings count in.
namespace BuildingStatistic {
constexpr int SpentTotal = 3;
constexpr int SpentOnBuildings = 4;
constexpr int SpentOnExtensions = 8; // generators and silos
constexpr int Built = 13;
constexpr int ExtensionsBuilt = 14;
constexpr int Lost = 15;
constexpr int ExtensionsLost = 16;
constexpr int FirstKill = 25; // 25..40: destroyed buildings by their owner's player number
} // namespace BuildingStatistic

// Mesh slots of buildings.
namespace BuildingSlot {
constexpr int SiloLaunch = 4;
constexpr int Hook = 20;
constexpr int Approach0 = 24;   // 24..27
constexpr int Departure0 = 28;  // 28..31
constexpr int SlotEffect0 = 36; // 36, 37
constexpr int CopulaOffset = 44;
constexpr int Entrance = 47;
constexpr int LandingEntrance = 48;
} // namespace BuildingSlot

// The plain values of a building, in the order of its saved record. Positions are map positions
// {x, y, z}; tiles are kept in x and y of a position.
struct SBuildingData {
    int32_t serialNumber = -1;
    int32_t kind = 0;
    SMapPosition topPoint;
    int32_t switchedOn = 1;
    int32_t working = 0;
    int32_t awaitingPower = 0;
    int32_t powerRetryCountdown = 0;
    uint8_t endFlags = 0;
    uint16_t endCountdown = 0x7FFF;
    int32_t slotEffectsMade = 0;
    uint16_t effectsVisibleTo = 0;
    uint8_t sightCountdown = 30;
    uint8_t extensionsOnOrder = 0;
    int32_t state = 0;
    int32_t output = 0;
    int32_t isNetworkRoot = 0;
    int32_t networkProduction = 0;
    int32_t networkDemand = 0;
    int32_t storageCover = 0;
    int32_t storageIntake = 0;
    uint32_t storageCapacity = 0;
    uint32_t storageRate = 0;
    uint32_t storageCharge = 0;
    int32_t timer = 0;
    SMapPosition destination;
    int32_t instalmentCountdown = 0;
    int32_t moneyShort = 0;
    int32_t instalment = 0;
    int32_t paid = 0;
    int32_t paymentTotal = 0;
    SMapPosition extractionTile;
    int32_t delivering = 0;
    int32_t batchesPending = 0;
    int32_t batchCountdown = 0;
    uint32_t reservedWord = 0;
    int32_t missileTemplate = -1;
    int32_t targetSet = 0;
    SMapPosition target;
    SMapPosition sitePosition;
    int32_t siteHeading = 0;
    int32_t levelGround = 0;
    int32_t levelRect[4] = {}; // left, top, right, bottom (tiles, inclusive)
    int32_t buildTime = 0;
    int32_t levelAltitude = 0;
    int32_t levelStep = 0;
    int32_t carrierCapacity = -1;
    int32_t carrierFlag = 0;
    int32_t dockJob = 0;
    uint8_t gateMode = 0;
    SMapPosition reservedTile;
    uint8_t reservedHeading = 0;
    int32_t reservedLimit = 0;
    uint8_t animationRequests = 0;
    int32_t commandWord = 0;
    // Not saved. A copula's payments counted as spending on generators and silos (what it
    // erects); its refund goes back to the same word when the building is gone. A loaded copula
    // learns it again at its next payment.
    uint8_t erectsExtension = 0;
};

class CBuilding : public CActive, public IWeaponCarrier {
    TORVANE_POOLED_CLASS(CBuilding)

public:
    static constexpr CTypeMask kClassId = ClassId::Building;
    // An end countdown of this value is none.
    static constexpr uint16_t kNoCountdown = 0x7FFF;
    // Ticks between two attempts to join a power network.
    static constexpr int32_t kPowerRetryTicks = 80;
    // Sight refreshes skipped between two that run.
    static constexpr uint8_t kSightPasses = 30;
    static constexpr int kDestroyed = 0x7FFF;

    CBuilding();
    ~CBuilding() override;

    // --- class and lifetime (building.cpp) ---------------------------------------------------------
    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // Drops every reference the building holds (the object stream's cycle breaking).
    void DropObjectLinks() override;
    // The active set-up; then kind, state 0, the tick behaviour and the kind's start values.
    int InitFromTemplate(int32_t templateRef) override;
    // After creation: the active step, then the template's equipment (the best types the owner
    // has), and the fire mode of a kind-7 weapon (at will for a computer player's building).
    void AfterCreate(int32_t value) override;
    // The per-kind start values (state is 0 first); also run when the carried state ends.
    void SetUpKind();
    // Chooses the tick behaviour from `kind`; after every change of kind and after a load.
    void SelectTickHandler();
    // ForwardToMounts: the active step, then every reference the building holds is dropped.
    void ReleaseLinks(int stage) override;
    // Lets go of the objects of a world that goes (the docked unit, supply entries, the carrier).
    void OnWorldRemoved(CWorld* world) override;
    // After a world was loaded: the active registration, then the marks the building keeps on its
    // tiles come back.
    void RegisterId() override;
    // Once a loaded world has registered its objects: the wall joints, a gate's automatic state and
    // an airport's offer to its owner's transport between worlds.
    void AfterLoad() override;

    // --- small operations (building.cpp) ----------------------------------------------------------
    // 8 while carried, else the template's target category.
    int32_t GetTargetCategory() const;
    int IsInTransit() const { return m_data.kind == eBuildingCarried ? 1 : 0; }
    int IsAircraft() override { return IsInTransit(); }
    int IsCopula() const { return m_data.kind == eBuildingCopula ? 1 : 0; }
    // Approach point i (0..3, mesh slot 24 + i) and departure point i (slot 28 + i) at the
    // building's heading; a carried building's approach points are its own position.
    void GetApproachPoint(int i, SMapPosition* out);
    void GetDeparturePoint(int i, SMapPosition* out);
    // The approach (departure) point nearest to `point` by max + min / 2; the lower index wins a
    // tie. Writes the point; returns the index, the distance in *distance.
    int NearestApproachPoint(const SMapPosition& point, SMapPosition* out, int* distance);
    int NearestDeparturePoint(const SMapPosition& point, SMapPosition* out, int* distance);
    SMapPosition* GetTopPosition(SMapPosition* out) override;
    int GetTopHeight() override;
    // Nothing while carried; otherwise the active object's wreck and the mounts' notice.
    bool SpawnRemains(int damage, uint32_t hitFlags) override;
    // A building lays the sun's shadow of its mesh on the ground (kind 9); one a lifter carries
    // casts its shadow from the flying height (kind 13).
    int GetShadowKind() override { return m_data.kind == eBuildingCarried ? 13 : 9; }
    // A building counts as a tile occupant.
    int CountsAsTileOccupant(int /*includePieces*/) override { return 1; }
    // A building is the solid occupant of its tiles (the tile occupant queries find it).
    int IsSolidOccupant(int /*flag*/) override { return 1; }

    // --- sight (building.cpp) ---------------------------------------------------------------------
    // The periodic refresh: every 31st pass unless forced.
    void BeginSightPass(int force) override;
    void MarkSeen(uint16_t mask) override;
    void MarkSeenOnce(uint16_t mask) override;
    // Buildings take no detection and no first mark from the auras of ability equipment.
    void MarkHidden(uint16_t /*mask*/) override {}
    void SetAuraBlockableEffect() override {}

    // --- tick, end countdowns, death and removal (building_tick.cpp) -----------------------------
    // WorldTick: 0 when the object must not be ticked further this tick.
    int Tick(uint32_t tickFlags) override;
    // SwitchMounts, the death routine: killed 1 on death, 0 when the building is taken away
    // quietly.
    void OnRemoved(int killed) override;
    // Die: a collapsing death effect makes the building sink slowly; a carried building high up
    // falls instead.
    void Destroyed(int overkill, uint32_t hitFlags) override;
    // Takes the building off the map and out of every list (stage 0 for good, 2 held elsewhere).
    void OnStage(int stage) override;
    // Starts the delayed chain destruction of the extensions and of everything built for them.
    void ChainDestroyDependants();
    // Starts a countdown of `bit` for the building (autodestruction, sale).
    void StartEndCountdown(uint8_t bit, uint16_t ticks);

    // --- the tick behaviours (each in the file of its kind) -----------------------------------------
    void AccumulatorTick();
    void SupplyCenterTick();
    void MineTick();
    void SiloTick();
    void BombingControlTick();
    // The copula's state machine; 0.
    int CopulaTick();
    void RecyclerTick();
    void GateTick();
    void CarriedTick();

    // --- commands and the working state (building_commands.cpp) -----------------------------------
    // 1 when the command was carried out (also when it did nothing for this kind), 0 when the
    // building takes no commands or does not know the number.
    int ExecuteCommand(CCommand* command) override;
    void SwitchOn();
    void SwitchOff();
    void SetWorking(int value);
    // Run when the building has been placed, and by a copula whose work ends.
    void StartOperation();
    // The slot effects at mesh slots 36 and 37 that the template names (not in the editor).
    void MakeSlotEffects();
    // Into (out of) the owner world player's lists: silos and generators into its extensions with
    // their parent; copulas, kind 17, carried buildings and an airport's second part nowhere; every
    // other building into its buildings with the lowest free serial number of its type.
    void RegisterWithOwner(int flag, int value);
    void Unregister(int ignored, int value);
    // The template's cost against the owner's civil (0x100) or military (0x200) buildings limit
    // while that limit is enabled; a copula counts for the building it erects until it stands.
    void ReserveLimitCount();
    void OrderExtension(int tileX, int tileY, int headingQuarter);
    bool CanAddExtension();
    int AddExtension(CBuilding* extension);
    void CancelOrderedExtension(int tileX, int tileY);
    bool IsAtCapacity();
    // Fills the 55-entry pointer-kind table of the interface (kClickOrderEntries); with a weapon
    // that can attack (any kind but 5 and 6) its attack entries take kAttackPointer, which is
    // returned; else 0.
    static constexpr int kClickOrderEntries = 55;
    static constexpr int32_t kAttackPointer = 12;
    int GetClickOrders(int32_t* table);

    // --- the command panel (building_command_list.cpp) ----------------------------------------------
    // Appends the building's entries (available, sub-key 0, position from the building-command
    // index) in the panel's row order; nothing when HasNoCommands.
    void BuildCommandList(CCommandList& list) override;
    // 1 when the building's command list holds the command (built for the test and freed).
    int IsCommandAvailable(int command) override;
    // True exactly when BuildCommandList adds nothing: kinds 17 and 18, a copula whose build
    // time is -1 (dismantling) or 0 (deploying), and a building being replaced or converted.
    bool HasNoCommands() const;
    // The fire mode of the first fire-at-will weapon (kind 7) in mount order, the mounted object
    // before the one mounted on it; 0 without one.
    int GetFireMode();

    // --- ground and footprint (placement/) --------------------------------------------------------
    int SetCellPosition(int tileX, int tileY, int layer, int heading, int flags) override;
    void PlaceOnGround(int tileX, int tileY, int layer, int heading, int startOperation);
    void StampLayerField(int value, int tileX, int tileY, int layer, int heading) override;
    void CloseFootprintEdges() override;
    // Layer-0 field 4 (on) or 0 (off) under a footprint reserved for a building on its way.
    void MarkReservedFootprint(int on, int tileX, int tileY, int heading);
    void PaintOnWorldMap(int add) override;
    void SetLevelAltitude(int32_t value) { m_data.levelAltitude = value; }

    // --- placement tests (placement/); tiles as positions: x, y the tile, z the layer ------------
    int CanPlaceAt(const SMapPosition& tile, int quarter, int ignoreOccupied);
    int CheckPlacement(const SMapPosition& tile, int quarter, int ignoreOccupied, int allowOne,
                       const SMapPosition& allowedTile, int expectedAltitude, int isSecondPart);
    int CheckPower(const SMapPosition& tile, int need);
    int CheckPowerForTemplate(const SMapPosition& tile);
    static bool IsTileClaimed(int tileX, int tileY, int layer, const STileRect& worldRect);
    bool IsLandingPointTile(int tileX, int tileY, int layer);
    int CanPlaceExtension(CBuilding* extension, int tileX, int tileY, int layer, int ignoreOrderedTiles,
                          int allowOccupied);
    int CanPlaceExtensionHere(const SMapPosition& tile);
    CBuilding* FindExtensionParent(int tileX, int tileY, int layer);
    void GetMeshPointPair(int tileX, int tileY, int heading, int* x1, int* y1, int* x2, int* y2);
    void GetFootprintMasks(int tileX, int tileY, int heading, uint64_t* mask, uint64_t* marks, int* anchorColumn,
                           int* anchorRow, uint64_t* secondMask, int* secondAnchorColumn, int* secondAnchorRow, int* dx,
                           int* dy);
    // The same as the twelve words of a building order: the main part's mask (low half first),
    // marks and anchor column and row, the second part's mask and anchor, and its offset.
    void GetFootprintRecord(int tileX, int tileY, int heading, int32_t words[12]);

    // --- the copula: construction and deployment (copula*.cpp) ------------------------------------
    // Sets up a paid construction of `building` at the site {tile x, tile y, height}.
    virtual void StartConstruction(CBuilding* building, const SMapPosition& site, int heading, int levelGround,
                                   int part);
    void StartDeploySite(CBuilding* building, const SMapPosition& position, int heading);
    void StartWaitingSite(CBuilding* building, int tileX, int tileY, int heading, int delay);
    void SetDownSite(int tileX, int tileY, int heading, int delay);
    void LinkDeploySite(CBuilding* building);
    void StartDeployFromMobile(int tileX, int tileY, int upperLayer, int heading);
    void PlaceDeployed(int tileX, int tileY, int upperLayer, int heading);
    // An airport's second part: made from record 1 of the type for the owner, partnered with this
    // part both ways, given this part's height as its level altitude and placed at the hook point
    // of the tile and heading on the layer (taking this part's visibility first with
    // `shareVisibility`). The part, held by the partner link, or null when none could be made.
    CBuilding* PlaceSecondPart(int tileX, int tileY, int layer, int heading, bool shareVisibility);
    // 1 when the copula has nothing left to do or has just finished.
    int ProgressConstruction();
    void ClearPiecesUnder(int tileX, int tileY, int layer, int heading);

    // --- the power network (building_power.cpp) ---------------------------------------------------
    // A network is a power plant (its root, listed by its owner world player) with the plants and
    // accumulators (producers) and the consumers that joined it; every member's supplier is the
    // root. The operations marked "root" are asked of a network's root.
    //
    // Joins the first network in reach that can supply the building (an accumulator takes the
    // first one; a power plant merges every further network in reach into it, or founds one when
    // none is in reach). False when the building has to wait for power (its retry countdown runs).
    bool ConnectToNetwork(int retry);
    // ConnectToNetwork with retry; on failure the owner hears talk event 2 and the countdown
    // starts again.
    void RetryPowerConnection();
    // The next root after *index in the owner's network list that reaches the point (plant reach
    // when this building is a power plant, consumer reach otherwise); null at the end.
    CBuilding* NextNetworkInReach(int32_t* index, const SMapPosition& point);
    // Root: whether the network reaches the point for a power plant (through the root and its
    // plants by plant reach) or for any other building (root and producers by consumer reach).
    bool InPlantReach(const SMapPosition& point);
    bool InConsumerReach(const SMapPosition& point);
    // Root: whether the network can take on a consumer of `need`.
    bool CanSupplyPower(int32_t need);
    // Root: takes the member in (it starts working) and rebalances.
    void JoinNetwork(CBuilding* member);
    // The old root's whole network joins the new root; the old root stops being one.
    static void MergeNetwork(CBuilding* oldRoot, CBuilding* newRoot);
    // Root: takes the member out of its arrays and figures, then rebalances.
    void RemoveNetworkMember(CBuilding* member);
    // The building leaves its network; a root, a plant or an accumulator leaving dissolves it.
    void DisconnectFromNetwork();
    // Root: every member reconnects where it can (a plant that finds none founds a network) and
    // otherwise waits for power; `keepRootOff` leaves the root off, `removeFromList` takes it out
    // of its owner's network list.
    void DissolveNetwork(int keepRootOff, int removeFromList);
    // Root: sets the accumulators to charge or discharge, or switches consumers off in list order
    // while the production does not cover the demand and nothing is stored.
    void Rebalance();
    void RemoveGeneratorOutput(CBuilding* plant, CBuilding* generator);
    // The production plus the stored cover of the building's network; 0 without one.
    int32_t GetAvailablePower();
    // The demand and intake of the building's root plus every switched-on building in its reach
    // that waits for power; 0 without a root.
    int32_t GetPowerNeeded();
    // An accumulator's charge in percent of its capacity (a level's object line).
    void SetStorageChargePercent(int percent);

    // --- docking: units entering and leaving (building_dock.cpp) ----------------------------------
    // Entry (mesh slot 46) and exit (47) points at the building's heading, centred on their tiles;
    // the heading turned by the slot's turn byte and rounded to 32.
    void GetEntryPoint(SMapPosition* out, int* heading) override;
    void GetExitPoint(SMapPosition* out, int* heading) override;
    // 1 the unit is taken (it becomes the docked unit), -1 it waits (door opening), 0 refused.
    int RequestDock(CGameObject* unit);
    // One step of a unit docking: a direction index 0-7 toward the entry (or exit) point, or -1
    // stop, kDockKeepWaiting, kDockOut (the unit left with its order), kDockWaitForBuilding.
    int DockStep(CGameObject* unit, int a, int b) override;
    static constexpr int kDockKeepWaiting = int(0x80000001);
    static constexpr int kDockOut = int(0x80000002);
    static constexpr int kDockWaitForBuilding = int(0x80000003);
    void TakeUnitIn(CGameObject* unit);
    // The unit at the exit point gets a move order to the building's destination and goes.
    void SendUnitOut(CGameObject* unit);
    // A unit inside the building left the world.
    void ForgetDockedUnit(CGameObject* unit);
    // A transporter hands a unit over: it appears at the entry point and is guided out.
    void ReceiveUnit(CGameObject* unit, int report);
    bool HasUnitForTransporter() const;
    // Only while a unit waits for the transporter (state 8): the unit (with a reference for the
    // caller), and the building is free again; else null.
    CGameObject* HandUnitToTransporter();
    bool IsDockFree() const;
    void ReleaseDockedUnitCounts();
    // Marks the lane from the entry point toward the exit point on the world map.
    void MarkEntranceLane();
    // The transporter stationed here and the landing reservation of the transporters.
    CGameObject* GetTransporter() const { return m_carrierObject; }
    void SetTransporter(CGameObject* transporter) { SetCarrierObject(transporter); }
    bool IsLandingReserved() const { return m_data.carrierFlag != 0; }
    void ReserveLanding() { m_data.carrierFlag = 1; }
    void ClearLandingReservation() { m_data.carrierFlag = 0; }
    // The runway of a transporter: the landing position (not centred) with the landing turn byte
    // (the building's heading plus the slot's turn), the approach position at the far end of the
    // runway, and the heading from the landing position out to the approach position.
    void GetRunwayPoints(SMapPosition* landing, SMapPosition* approach, int* heading, int* landingTurn);
    void GetDestination(SMapPosition* out) const { *out = m_data.destination; }
    void SetDestination(const SMapPosition& destination) { m_data.destination = destination; }

    // --- landing points and exit tiles (building_dock.cpp) -----------------------------------------
    // Mesh slot 48 at the building's heading: centred (GetLandingPoint) or not (GetDeliveryPoint);
    // heading rounded to 32. GetLandingPointAt: for a given position and heading, not centred.
    void GetLandingPoint(SMapPosition* out, int* heading);
    void GetLandingPointAt(const SMapPosition& position, int heading, SMapPosition* out, int* outHeading);
    void GetDeliveryPoint(SMapPosition* out, int* heading);
    // The free tile in front of the exit (supply centers and landing zones: the landing point):
    // x, y the tile, z the layer. The building's default destination.
    SMapPosition FindExitTile();

    // --- sale, conversion, lifting and partners (building_sale.cpp) ---------------------------------
    // The end of the sale countdown (also run on each extension and on the partner of an airport
    // or copula): the building is stored, destroyed, or replaced by its dismantling copula.
    void FinishSale();
    // Command 305: the building (with its extensions and partner) turns into its mobile unit, at
    // once or through its conversion copula; without a mobile form it just leaves.
    void ConvertToMobile();
    // The mobile unit of the building (of a copula's building) at its tile; null for none.
    CGameObject* CreateMobileUnit();
    // Every mounted weapon drops its target and snaps to its rest pose.
    void RestMountedWeapons();
    // A lifter takes the building: carried kind, off the map, dust along its footprint.
    void PrepareForLifting();
    // The partner went (killed or quietly); the building follows it as its end flags say.
    void OnPartnerLost(CBuilding* lost, uint8_t lostEndFlags, int killed);
    // The percent of its price a sale returns: the status byte, or (255) the owner's for the kind.
    int GetRecyclePercent() override;

    // --- carried buildings (building_carried.cpp) ------------------------------------------------
    // Whether the template is storable (delivered by air); its record in *record when asked.
    static bool GetTemplateFlags(int32_t templateRef, const CTemplateRecord** record);
    bool IsTemplateFlagged() const { return (GetTemplateValue(BuildingValue::BuildingFlags) & BuildingFlag::Storable) != 0; }
    // The corner altitude at the tile, adjusted by the level altitude of the footprint there.
    int GetLandingAltitude(int tileX, int tileY, int heading);
    // The centre of the tile at z 0 (a copula standing for its building: plus the building's slot
    // 44 offset).
    void GetDropPosition(int tileX, int tileY, int heading, SMapPosition* out);
    // A lifter has taken the building on its way to (x, y): carried, footprint reserved.
    void BeginCarriage(int tileX, int tileY, int heading, int landingAltitude);
    // The lifter lets go: the building falls from the position.
    void StartFall(const SMapPosition& position, const SDirection& direction);
    // The delivery ended without landing: the reservation and the limit weight are given back.
    void CancelCarriage();
    // The lifter sets the building down at (x, y): it takes its template kind and starts working.
    void Land(int tileX, int tileY, int heading);
    // Dust along the outer edges of the footprint at the tile and heading.
    void SpawnLandingDust(int tileX, int tileY, int layer, int heading);
    // A falling building destroys the air units in the bands it passes on its tiles, and what
    // stands on its tiles once it comes below their height (or with force).
    void CrushAirUnits(int drop);
    void CrushObjectsBelow(int drop, int force);

    // --- owner, disabling, partners and small accessors (building_owner.cpp) ---------------------
    // The building (with its extensions, linked building and partner) goes to the new owner; a
    // carried building is destroyed instead.
    void ChangeOwner(CWorldPlayer* owner) override;
    // Paralysis: out of its network and its parent's extensions; back in when enabled.
    void Disable() override;
    void Enable() override;
    // The exchange equipment template that re-equips a mount slot of this word.
    int32_t GetExchangeTemplate(int mountWord) override;
    bool HasUpgradeOptions();
    // The owner's technology changed: the interface refreshes when an upgrade became possible.
    void OnTechnologyChanged();
    CBuilding* GetAttachedObject() const { return m_partner; }
    void SetPart(CBuilding* building) { SetPartner(building); }
    // The second part's object for placement tests, made once from the reference.
    CBuilding* GetOrCreatePart(int32_t templateRef);
    // Whether the template's type holds more than one record; whether this is record 0.
    bool HasTemplateVariants() const;
    bool IsFirstTemplateOfType() const { return (GetTemplateRef() & 0xFFFF) == 0; }

    // --- supply centers (supply_center.cpp) ------------------------------------------------------
    // A supply center keeps its assigned units in two request lists (supplyRequests, urgent ones
    // first; waitingRequests, units it cannot serve now) and the {unit, carrier} pairs of orders
    // a carrier has taken. Money is the owner's; paying counts as supply spending.
    //
    // The unit's index when it is listed anywhere; else a new request {unit, urgent, class 0,
    // the tick (the current one for -1)} in supplyRequests when CanSupply holds, else in
    // waitingRequests.
    int FindOrAddAssignedUnit(CGameObject* unit, int32_t requestTick, int32_t urgent);
    bool IsAssignedUnit(CGameObject* unit) const;
    // Out of both request lists and the served pairs; the pair's index or -1.
    int RemoveAssignedUnit(CGameObject* unit);
    void RemoveServedPair(CGameObject* carrier, CGameObject* unit);
    // The pair goes; a unit still on the map and of the owner waits again with its old tick.
    void ReturnServedUnit(CGameObject* carrier, CGameObject* unit, int32_t requestTick);
    // count x the type's cost back to the owner's money (and off its supply spending).
    void RefundSupply(int32_t type, int32_t count);
    // A silo only while its missile type is available to the owner; anything else always.
    bool CanSupply(CGameObject* unit);
    // After a technology change: waiting units that can now be served move to supplyRequests.
    void RecheckWaitingUnits();
    // One order for the request within the free capacity and money: 0 nothing can be planned
    // although something is needed, 1 nothing needed, 2 a partial order, 3 a complete one.
    int PlanSupplyOrder(SSupplyRequest& request, int32_t freeCapacity, int32_t money, CSupplyOrder* order,
                        int32_t* size, int32_t* price);
    // The carrier has docked: it is filled with paid orders in list order until one does not fit
    // the money or the carrier; then it starts.
    void LoadCarrier(CSupplyCarrier* carrier);
    // The first request a carrier with its full capacity could serve now (1 and its index).
    int FindServableRequest(CSupplyCarrier* carrier, int32_t* index);
    // The owner's nearest carrier that is free for this center (its script says so); null for none.
    CSupplyCarrier* FindNearestCarrier(int32_t* distance);
    // Drops the requests whose unit is gone, off the map or of another owner.
    void PurgeSupplyLists();
    // Ticks a request may wait for a carrier before one is sent for it alone.
    int32_t GetRequestWaitTime(const SSupplyRequest& request);
    // The demand of the requests fills the capacity of the carrier chosen last.
    bool HasFullLoad();
    // Refills the units in range that waited long enough; the number of requests in range.
    int SupplyUnitsInRange();
    // Refills the unit from the center at once; true when something was refilled and paid in full.
    bool SupplyUnitDirectly(CGameObject* unit);
    // A silo takes its missile: loading for 90 ticks.
    void StartSiloLoading(int32_t missileType);
    // Command 25: an armed building asks for supply (urgent); 1 when it asked.
    int RequestSupply();
    // A weapon of the building runs low: it asks for supply (not urgent).
    int OnAmmoLow();
    void OnHalfEmpty(CGameObject* /*weapon*/) override { OnAmmoLow(); }
    // The center goes out of service: the owner's other centers take over the listed units.
    void HandOverAssignedUnits(CWorldPlayer* owner);
    // A supply center that lands or is built gets its first supply carrier from its owner player.
    void AddSupplyCarrier();

    // --- mines and recyclers (building_mine.cpp) ----------------------------------------------------
    // The first tile with resources within 3 tiles (columns from the left, each from the top).
    bool FindResourceTileNear(SMapPosition* tile);
    // The resources within 3 tiles of (x, y); 0 for an exhausted mine.
    int32_t GetResourceAround(int tileX, int tileY);
    // What the mine can still earn around its own tile.
    int32_t GetMoneyLeft();
    // A mine starting to operate looks for its first tile (or stops at once).
    void StartMining();

    // --- operations whose behaviour is not built yet (building_later.cpp) -------------------------
    // Gives the reserved limit weight back (the same rules as ReserveLimitCount).
    void ReleaseLimitCount();
    // Walls, gates and animations.
    // --- walls and gates (building_gates.cpp) -------------------------------------------------------
    // Joins (or, once the building left the map, releases) the neighbours in line of the same wall
    // group and owner and the joinable wall pieces at both ends, and sets the own end pieces
    // (piece 1 toward end B, piece 2 toward end A); immediate jumps the animations to their end.
    void UpdateWallJoints(int immediate);
    // Only the wall pieces at both ends rejoin.
    void UpdateWallPieces();
    // End piece 1 (animation B) or 2 (animation C) joined or released, animated unless immediate.
    void SetEndPiece(int piece, int joined, int immediate);
    // One step of the end pieces' animations: piece 1 first, piece 2 only while piece 1 rests.
    void StepAnimationRequests();
    // The passage tiles closed (1) or opened (0), with the terrain around reported changed.
    void SetGatePassage(int blocked);
    // The passage points (mesh slots 32 to 35) at the building's place, or {tile x, tile y, layer}
    // with `tiles`; the count. The ...At form stands the building at a tile centre first.
    int GetPassagePoints(SMapPosition out[4], int tiles);
    int GetPassagePointsAt(int tileX, int tileY, int upper, int heading, SMapPosition out[4], int tiles);
    // Writes the passage tiles' layer field (3 closed, 0 open); the count of passage points.
    int MarkPassage(int closed, int updateTerrain);
    // None of the passage tiles holds anything.
    bool IsPassageFree();
    // 32 when an enemy unit is near a passage point, else 30 when a friendly one is, else -1.
    int SenseGateUnits();
    // The automatic gate's decision from who is near: open for friends, closed otherwise (unless
    // something stands in the passage). Loading a saved game does not run it: a loaded game goes
    // on exactly as the saved one would have.
    void UpdateAutoGate();
    // A gate that is not open also covers its passage tiles.
    int CoversTile(int tileX, int tileY, int layer) override;

    // --- silos and bombing controls (building_strikes.cpp) ------------------------------------------
    // Command 295 on a ballistic control or a silo: the front silo (or this silo) takes the target
    // and moves to the end of its control's list. The height byte is not used.
    void SuperAttack(int tileX, int tileY, int height);
    // 1 when the tile lies within the silo's range; the silo then aims at its centre.
    int SiloTakeTarget(int tileX, int tileY);
    void MoveSiloToEnd(CBuilding* silo);
    // Commands 295 and 296 on a charged bombing control: the flight to the tile starts and every
    // other bombing control of the type charges again from 0.
    void StartAirStrike(int tileX, int tileY, int height);
    // The owner's air strike from here to the tile; non-zero when it started.
    int LaunchAircraft(int tileX, int tileY, int height);
    // Keeps a bombing control of the same type in step (nothing while it is in flight).
    void SetChargeState(int32_t timer, int32_t state);
    // Talk event `notice` for every other player present (and not hidden) around the tile.
    void AlertPlayers(int notice, int tileX, int tileY, int upper);
    // Tiles: a silo's bonus, own and missile range; a bombing control's range; 0 otherwise.
    int GetStrikeRange();
    // A silo's missile damages raised by the damage bonus; other buildings their weapons' sums.
    int GetDamage();
    int GetElectricDamage();
    // The charge of a bombing control (0 for other kinds) and its percent.
    int GetProgressValue() const;
    int GetProgressMax() const;
    int GetChargePercent() const;
    int IsStrikeReady() const { return m_data.state == 26 ? 1 : 0; }
    int GetBuildingState() const { return m_data.state; }
    int GetExtensionCount() const { return m_extensions.GetCount(); }
    // A loaded silo, or one being loaded.
    int IsSiloReady() const;
    // Where the second part of an airport stands: mesh slot 20 at the heading (a missing slot is
    // offset 0), the heading turned by the slot's turn byte and rounded to a quarter.
    void GetHookPosition(int tileX, int tileY, int heading, int* outX, int* outY, int* outHeading);
    // The fire mode of every fire-at-will weapon (kind 7) mounted on the building or on its
    // mounts; 255 toggles (1 when GetFireMode gives 0, else 0); other modes than 0 and 1 are ignored.
    void SetFireMode(uint8_t mode);

    // The airport's second part (record 1 of an airport's type).
    bool IsSecondPart() const;
    // An airport whose type has a second record: it stands in two parts.
    bool IsTwoPartAirport() const;
    // A generator or silo by its template (also while carried): it counts apart in the statistics.
    bool IsExtensionTemplate() const;
    // Adds `amount` to the owner world player's statistics word `word`; `extensionWord` instead
    // for an extension.
    void CountStatistic(int word, int extensionWord, int32_t amount);

    // --- fields -----------------------------------------------------------------------------------
    SBuildingData& Data() { return m_data; }
    const SBuildingData& Data() const { return m_data; }
    int32_t GetKind() const { return m_data.kind; }
    // On: switched on by its owner and working.
    bool IsOn() const { return m_data.switchedOn != 0 && m_data.working != 0; }
    int32_t GetTemplateKind() const { return GetTemplateValue(BuildingValue::Kind); }

    CBuilding* GetSupplier() const { return m_supplier; }
    void SetSupplier(CBuilding* building) { Hold(m_supplier, building); }
    CGameObject* GetSlotEffect(int i) const { return m_slotEffects[i & 1]; }
    void SetSlotEffect(int i, CGameObject* effect) { Hold(m_slotEffects[i & 1], effect); }
    CBuilding* GetPendingExtension() const { return m_pendingExtension; }
    void SetPendingExtension(CBuilding* building) { Hold(m_pendingExtension, building); }
    CPositionArray& OrderedExtensionTiles() { return m_orderedExtensionTiles; }
    CBuilding* GetParent() const { return m_parent; }
    // The extension leaves its parent's extensions (OnStage, change of owner, the level editor).
    void LeaveParent();
    void SetParent(CBuilding* building) { Hold(m_parent, building); }
    CObjectRefArray& Extensions() { return m_extensions; }
    // The network root's two arrays (made on first use, deleted when they empty).
    std::unique_ptr<CObjectRefArray>& NetworkProducers() { return m_networkProducers; }
    std::unique_ptr<CObjectRefArray>& NetworkConsumers() { return m_networkConsumers; }
    CGameObject* GetDockedUnit() const { return m_dockedUnit; }
    void SetDockedUnit(CGameObject* unit) { Hold(m_dockedUnit, unit); }
    CGameObject* GetMissile() const { return m_missile; }
    void SetMissile(CGameObject* missile) { Hold(m_missile, missile); }
    CBuilding* GetLinkedBuilding() const { return m_linkedBuilding; }
    void SetLinkedBuilding(CBuilding* building) { Hold(m_linkedBuilding, building); }
    CBuilding* GetPartner() const { return m_partner; }
    void SetPartner(CBuilding* building) { Hold(m_partner, building); }
    CEntryList& SupplyRequests() { return m_supplyRequests; }
    CEntryList& WaitingRequests() { return m_waitingRequests; }
    CServedPairList& ServedPairs() { return m_servedPairs; }
    CGameObject* GetCarrierObject() const { return m_carrierObject; }
    void SetCarrierObject(CGameObject* carrier) { Hold(m_carrierObject, carrier); }
    CBuilding* GetPartObject() const { return m_partObject; }
    void SetPartObject(CBuilding* building) { Hold(m_partObject, building); }

    // The object as a building (class 0x10101 or derived from it), or null.
    static CBuilding* From(CGameObject* object);

private:
    using TickHandler = void (*)(CBuilding&);

    template <class T>
    static void Hold(T*& slot, T* object)
    {
        if (object != nullptr)
            object->AddRef();
        T* old = slot;
        slot = object;
        if (old != nullptr)
            old->Release();
    }
    // The saved record after the active part, one walk for both directions.
    template <class Stream>
    void TransferFields(Stream& s);
    // Hands the combined visibility to the slot effects when it changed.
    void RefreshSlotEffectVisibility();
    void MountEquipment();
    // The countdown branch of the tick; 0 when the countdown ended.
    int TickEndCountdown(uint32_t tickFlags);
    void FinishEndCountdown();
    // The last ticks of a collapse: the building sinks and shakes.
    void SinkAndShake();
    void CentreOnTile();
    // The wreck left on the building's tile after a collapse marks the tiles it covers.
    void StampWreckLayerField();
    // Clears the running (active) flag and hands it to the partner.
    void StopRunning();
    void ResetMountedWeapons();
    // The footprint rectangle of a building standing on a tile with a heading.
    static STileRect FootprintAt(CBuilding& building, int tileX, int tileY, int heading);
    // A carried copula's linked building at the reserved tile (with an airport's second part).
    STileRect LinkedFootprintAtReservation();
    // Starts the delayed chain destruction of one dependant (one random draw).
    static void StartChainDestruction(CBuilding& dependant);
    // The copula's and the airport's part of the death routine.
    void LosePartners(int killed);
    void RemoveHeld(CGameObject* object, int killed);
    // Supply bookkeeping helpers (supply_center.cpp).
    bool IsGoneFromSupply(CGameObject* unit);
    int FindAssignedUnit(CGameObject* unit) const;
    void PaySupply(int32_t amount);
    static bool IsPlannable(const SSupplyRequest& request);
    // Mining and recycling income (building_mine.cpp): money to the owner, counted in the income
    // word given.
    void PayIncome(int32_t amount, int incomeWord);
    bool QualifiesForRecycling(CGameObject* unit);
    CGameObject* UnitOnEntryTile();
    // The weapons in the four mount slots and on the objects mounted there, in mount order.
    template <class Visit>
    void ForEachMountedWeapon(Visit visit);
    // The command-panel rows of an airport's transport offer, a spy center's players and a
    // ready bombing control's strike.
    void AddTransportAirportRow(CCommandList& list);
    void AddSpyRows(CCommandList& list);
    void AddStrikeRow(CCommandList& list);

    SBuildingData m_data;
    TickHandler m_tickHandler = nullptr; // not saved: chosen from the kind
    CBuilding* m_supplier = nullptr;
    CGameObject* m_slotEffects[2] = {};
    CBuilding* m_pendingExtension = nullptr;
    CPositionArray m_orderedExtensionTiles;
    CBuilding* m_parent = nullptr;
    CObjectRefArray m_extensions;
    std::unique_ptr<CObjectRefArray> m_networkProducers;
    std::unique_ptr<CObjectRefArray> m_networkConsumers;
    CGameObject* m_dockedUnit = nullptr;
    CGameObject* m_missile = nullptr;
    CBuilding* m_linkedBuilding = nullptr;
    CBuilding* m_partner = nullptr;
    CEntryList m_supplyRequests;
    CEntryList m_waitingRequests;
    CServedPairList m_servedPairs;
    CGameObject* m_carrierObject = nullptr; // `carrier`: an airport's transporter
    CBuilding* m_partObject = nullptr;
};
