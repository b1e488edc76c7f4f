#pragma once
// CAIPlayer: the computer player of one world player. Every world player gets one when it is set
// up (the program installs the factory, ai_services.h), for people as well; only a player of type
// 2 takes decisions. It keeps what the computer player knows and intends in its world: its units
// sorted into role lists and unit pools, its teams, its planned buildings, its production
// requests, its tuning values and switch words, and an optional script of its own.
//
// - ai_player.cpp: construction, the per-tick entry with the first-tick trimming, the building
//   slot table, the small queries other subsystems use, purging a world, the saved form.
// - ai_main_tick.cpp: AIPlayerTick, the scheduler of the decision steps; it counts the calls of
//   every step, and steps that are not built yet are only counted.
// - ai_production.cpp: production requests and the orders that turn them into factory orders.
// - ai_script.cpp: LoadAIScript and the check of the script's name.
// - ai_categories.cpp: design ratings, unit and design categories, weapon ratings and the census.
// - ai_pools.cpp: the unit pools and disbanding a team.
// - ai_notifications.cpp: what the world player tells it (units and buildings joining or leaving).
// - ai_builtins.cpp: the player-type script built-ins that tune it.
// - ai_placement.cpp: the breadth-first placement search and the heading of a step.
// - ai_tile_maps.cpp, ai_sites.cpp: its two tile maps, resource tiles and site searches.
// - ai_building_queries.cpp, ai_build_orders.cpp, ai_base_building.cpp: what stands and is planned
//   near a tile, the free builder, build orders and the base-building steps.
// - ai_queries.cpp: the elimination message and the queries other subsystems make.
//
// The design chooser of the owner (players/tech) reaches it through CComputerPlayerView; the
// world player through IComputerPlayerEvents. All of it runs on the game thread.

#include "ai/ai_lists.h"
#include "ai/forces/ai_team.h"
#include "core/io/saved/serializable.h"
#include "players/tech/computer_player_view.h"
#include "players/world/computer_players.h"

#include <array>
#include <vector>
#include <cstdint>

class CBuilding;
class CPlayer;
class CScriptInstance;
class CScriptModule;
class CUnitDesign;
class CWorld;
class CWorldPlayer;

// The decision steps of the main tick: each one counts its calls (steps not built yet only count).
enum class EAIStep : int {
    PickEnemy,
    CollectResourceTiles,
    CollectNearResourceTiles,
    UpdateBasePoint,
    UpdateTargetList,
    ShareMoney,
    LaunchAttack,
    LaunchRaid,
    SendConverter,
    GrabEnemyUnits,
    SteerTransporters,
    OrderSuperAttacks,
    DefendAgainstIncoming,
    AnswerFireOnBase,
    FindResourceSite,
    BuildSlot4,
    BuildSlot3,
    BuildSlot7,
    BuildSlot19,
    BuildSlot21,
    BuildSlot17,
    BuildTowersAndSpecialWeapons,
    Rebuild,
    ServeBuildingsWithSlot0,
    Research,
    MineLayers,
    TransporterCleanUp,
    ClearPlannedSites,
    GatherIdleUnits,
    TeamTick,
    Count
};
// The step's name, as the start-up log names the steps not built yet.
const char* AIStepName(EAIStep step);

// Switch bits of `features` and `features2`.
namespace AIFeature {
constexpr uint32_t InGame = 1u << 0;
constexpr uint32_t FirstTickPending = 1u << 3;
constexpr uint32_t MainTick = 1u << 20;
constexpr uint32_t HasEnemy = 1u << 27;
// AIEnableFeatures never changes bits 0, 2 and 3.
constexpr uint32_t ScriptMask = 0xFFFFFFF2u;
} // namespace AIFeature
namespace AIFeature2 {
constexpr uint32_t RescanUnits = 1u << 0;
constexpr uint32_t InactiveIntake = 0x8000;
constexpr uint32_t Converters = 0x400;
constexpr uint32_t BaseDefence = 0x2000;
constexpr uint32_t CounterDesign = 0x4000;
constexpr uint32_t Slot12 = 0x100;
constexpr uint32_t RebuildMode = 0x20000;
constexpr uint32_t ShareMoney = 0x40000;
constexpr uint32_t ResultUnreported = 0x80000000u;
} // namespace AIFeature2

// An entry of a team list: a counted team.
struct SAITeamEntry {
    CAITeam* team = nullptr; // counted
    template <class W>
    void Walk(W& w) { w.Held(team); }
    void ReleaseRefs() { ReleaseHeld(team); }
};
using CAITeamList = TAIList<SAITeamEntry>;

class CAIPlayer final : public CRefPersistent, public CComputerPlayerView, public IComputerPlayerEvents {
public:
    static constexpr uint32_t kClassId = 0x804;
    static constexpr int kBuildingSlots = 22;
    static constexpr int kGroundPools = 13;
    static constexpr int kAirPools = 4;
    static constexpr int kTeamLists = 9;
    static constexpr int kTickedTeamLists = 6;
    static constexpr int kReservedWords = 22;
    // The unit classes the role lists take.
    static constexpr uint32_t kBuilderClass = 0xb00101;
    static constexpr uint32_t kConverterClass = 0x2300101;
    static constexpr uint32_t kMineLayerClass = 0x1300101;
    static constexpr uint32_t kCarrierClass = 0x700101;
    static constexpr uint32_t kTransporterClass = 0x4300101;
    static constexpr uint32_t kSlot21Class = 0x10300101;
    static constexpr uint32_t kAbilityClass = 0x402;
    static constexpr uint32_t kWeaponClass = 0x102;

    // For the class registry: every initial value, no world player, no building slots.
    CAIPlayer();
    // For a world player's set-up: binds it and fills the building slots from its race.
    explicit CAIPlayer(CWorldPlayer* worldPlayer);
    ~CAIPlayer() override;
    CAIPlayer(const CAIPlayer&) = delete;
    CAIPlayer& operator=(const CAIPlayer&) = delete;

    uint32_t GetClassId() const override { return kClassId; }
    // The saved form: the world player (a link), the scalar fields, the lists, the building slot
    // table, the script instance. A damaged list marks the stream refused.
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;

    // --- the per-tick entry and the world player's notices -----------------------------------------
    int Tick(uint32_t tick) override;
    void OnUnitAdded(CGameObject* unit, CGameObject* source) override;
    void OnUnitRemoved(CGameObject* unit) override;
    void OnBuildingAdded(CGameObject* building, int captured) override;
    void OnBuildingRemoved(CGameObject* building) override;
    void ForgetWorldObjects(CWorld* world) override;
    void AttachScriptModule(CScriptModule* module) override;
    void OnStructureAdded(CGameObject* building, CGameObject* object);
    void OnBuildJobEnded(int x, int y, int z, int direction, int32_t type, CGameObject* object);
    // A delivered building could not be put on its planned site: the job ends there.
    void OnSiteFailed(int x, int y, int layer, int heading, int32_t templateRef, CGameObject* object) override
    {
        OnBuildJobEnded(x, y, layer, heading, templateRef, object);
    }
    void AssignBuildingSlot(int x, int y, CGameObject* building);
    void DropPlannedBuildingAt(int x, int y);
    // 1 when a list held the unit.
    int RemoveFromPools(CGameObject* unit);
    int RemoveFromTeams(CGameObject* unit);

    // --- the main tick (ai_main_tick.cpp) ------------------------------------------------------------
    void AIPlayerTick();
    int RequestProduction(int slot, int32_t value);
    int32_t CountProductionRequests(int slot) const;
    static int CarriesWeaponKind4(CGameObject* unit);
    int32_t StepCalls(EAIStep step) const { return m_stepCalls[size_t(step)]; }

    // --- production (ai_production.cpp) ------------------------------------------------------------
    int OrderProduction(int32_t value, int slot);

    // --- script (ai_script.cpp) --------------------------------------------------------------------
    // Replaces the script by a new instance of "Scripts\AIPlayers\<name>.qso" and steps it once;
    // a name that is not a plain file name, or a module that cannot be loaded, changes nothing.
    // 1 when a script was loaded.
    int LoadAIScript(const char* name);
    // Takes over the instance (null: no script); the one it replaces is destroyed.
    void AttachScriptInstance(CScriptInstance* instance);
    CScriptInstance* GetScriptInstance() const { return scriptInstance; }

    // --- categories, ratings and census (ai_categories.cpp) ------------------------------------------
    struct SDesignFigures {
        int32_t hitPoints = 0;
        int32_t armour = 0;
        int32_t hitsGround = 0;
        int32_t hitsAir = 0;
        int32_t damage = 0;
        int32_t range = 0;
    };
    SDesignFigures RateDesign(const CUnitDesign& design) const;
    int UnitCategory(CGameObject* unit) const;
    int DesignCategory(int32_t designNumber) const;
    int32_t RateDamageAgainst(CGameObject* attacker, CGameObject* target) const;
    int32_t CountOwnGroundUnits(int32_t* airOnly, int32_t* groundOnly, int32_t* both) const;
    int32_t CountOwnAirUnits(int32_t* airOnly, int32_t* groundOnly, int32_t* both) const;
    void CountEnemyUnits(int32_t* flying, int32_t* armedGround) override;
    // The world player of the chosen enemy in this world while it is in the game, else null.
    CWorldPlayer* GetEnemyWorldPlayer() override;

    // --- the design chooser's view ---------------------------------------------------------------
    int AcceptsAlliances() override { return (features & 0x80000000u) == 0 ? 1 : 0; }
    uint32_t GetSecondFeatureWord() override { return features2; }
    uint32_t* GameFeatureWords() override { return featureWords; }
    int ClassifyDesign(int32_t designId) override { return DesignCategory(designId); }
    void CountGroundUnitsByTargets(int32_t* airOnly, int32_t* groundOnly, int32_t* both) override
    {
        CountOwnGroundUnits(airOnly, groundOnly, both);
    }
    void CountAirUnitsByTargets(int32_t* airOnly, int32_t* groundOnly, int32_t* both) override
    {
        CountOwnAirUnits(airOnly, groundOnly, both);
    }

    // --- pools (ai_pools.cpp) ------------------------------------------------------------------------
    int32_t AddToUnitPools(CAIObjectList& units, int32_t mode);
    int32_t AddToUnitPools(CAIMemberList& members, int32_t mode);
    int32_t DisbandTeam(CAITeam* team);
    void AppendToPool(CGameObject* unit, int category);

    // --- building slots and small queries (ai_player.cpp) ---------------------------------------------
    void FillBuildingSlotTypes();
    int32_t GetBuildingSlotType(int slot) const;
    int FindBuildingSlot(int32_t type) const;
    int32_t CountBuildingsInSlot(int slot);
    int32_t CountActiveBuildingsInSlot(int slot);
    int IsNotComputerControlled() const;
    int IsComputerPlayer() const { return IsNotComputerControlled() == 0; }
    CGameObject* GetTemplateSample(int32_t type);
    // The player number 0..15 of the world player, 0 without one.
    int PlayerNumber() const;
    CPlayer* Owner() const;
    CWorld* World() const;
    // Appends {type, class} unless the type is listed.
    void AddTemplateValue(int32_t type, int32_t typeClass);

    // --- base building: tile maps, site searches, building queries, build orders, base-building
    // steps and the services other subsystems call (ai_tile_maps.cpp, ai_sites.cpp,
    // ai_building_queries.cpp, ai_build_orders.cpp, ai_base_building.cpp, ai_queries.cpp) --------
    // Tile maps. `heading` is the direction byte (direction x 64), `slot` the building slot.
    void MarkBuildingSurroundings(CGameObject* building, int x, int y, int heading, int slot);
    void MarkPlannedFootprint(CGameObject* building, int x, int y, int heading);
    void RebuildReservedTiles();
    void MarkAllBuildingSurroundings();
    int CollectResourceTiles();
    int CollectNearResourceTiles();
    void MoveIdleUnitOffTile(int x, int y);
    void ClearSiteOfUnits(CGameObject* building, int x, int y, int heading);
    void ClearPlannedSites();
    // Site searches.
    int TestBuildingSite(CGameObject* sample, int x, int y, int direction, int relaxed);
    int CheckSiteSurroundings(CGameObject* sample, int x, int y, int direction);
    int FindSiteInRings(int slot, int direction, int x, int y, int radius, int* outX, int* outY, int relaxed);
    int FindSiteTowardEnemy(int slot, int x, int y, int inner, int outer, int* outX, int* outY, int relaxed);
    int FloodFindFreeRect(int x, int y, int width, int height, int margin, int* outX, int* outY);
    int IsRectFree(int x, int y, int width, int height, int margin);
    int FindResourceSite(int* outX, int* outY);
    int FindFreePlaceNear(CGameObject* sample, int* x, int* y, int mode);
    // A free tile within `radius` rings of (x, y), the tile itself first: not reserved, nothing
    // standing on layer 0, no resources. 1 and (x, y) moved there, or 0.
    int FindFreeTileNear(int* x, int* y, int radius);
    // Building and site queries.
    int FindBuildingOfSlotNear(int slot, int x, int y, int r, int* outX, int* outY);
    int FindPlannedSiteOfSlotNear(int slot, int x, int y, int r, int* outX, int* outY);
    int32_t CountBuildingsOfSlotNear(int slot, int x, int y, int r);
    int32_t CountPlannedSitesOfSlotNear(int slot, int x, int y, int r);
    int32_t CountSlotNear(int slot, int x, int y, int r);
    int32_t CountTowersNear(int x, int y, int r);
    int32_t CountPlannedTowersNear(int x, int y, int r);
    int32_t CountBuildingsNear(int x, int y, int r);
    int32_t CountPlannedSitesNear(int x, int y, int r);
    int HasBuildingOfSlotAt(int x, int y, int slot);
    int HasPlannedSiteOfSlotAt(int x, int y, int slot);
    // 1 and the builder in *builder (null when the object is placed by the player, who may queue
    // one more such order), or 0 when no builder is free.
    int GetAvailableBuilder(CGameObject* object, CGameObject** builder);
    CGameObject* FindUnguardedEnemyBuilding(int kind);
    // Build orders and site choice.
    int PlaceBuilding(int slot, int x, int y, int direction);
    int PlaceBuildingNear(int slot, int x, int y, int flag);
    int PlaceBuildingIfFree(int slot, int x, int y);
    int IssueBuildOrder(int x, int y, int direction, int32_t type);
    int FindSiteByFlood(CGameObject* sample, int x, int y, int direction, int* outX, int* outY, int flag);
    int FindSiteForSlot(int slot, int x, int y, int direction, int* outX, int* outY, int flag);
    int32_t CountPlannedOfSlot(int slot);
    int FaceTowardEnemy(int x, int y);
    int DirectionAlongRoute(int x1, int y1, int x2, int y2, int* outX, int* outY, int* outHeading);
    int IsTileFreeForBuilding(int x, int y);
    int IsSlotUsable(int slot);
    // Base-building steps.
    void BuildMineStep();
    void BuildSlot4Step();
    void BuildSlot3Step();
    void BuildSlot7Step();
    void BuildSlot19Step();
    void BuildSlot21Step();
    void BuildSlot17Step();
    int BuildTowersStep();
    void BuildSpecialWeaponsStep();
    int RebuildStep();
    void ServeBuildingsWithSlot0();
    // Services for other subsystems.
    void AnnounceElimination() override;
    int FindPlaceNear(CGameObject* object, int layer, int x, int y, int* outX, int* outY) override;
    void SetUnitTypeClass(const char* typeName, int32_t typeClass);
    int HasFeatureBit31Clear(int argument) const;
    int32_t CountPool1() const;
    int32_t CountPools3And6() const;
    int32_t CountPools4And7() const;
    int32_t CountPool9() const;

    // --- enemy, targets, forces, teams, attacks, defence, strikes and unit roles ---------------------
    // (ai_enemy.cpp, ai_targets.cpp, ai_forces.cpp, ai_attack.cpp, ai_defence.cpp, ai_strikes.cpp,
    // ai_roles.cpp; the teams themselves are ai_team.h)
    // The base point from the first standing building of slot 3, 4, 5 or 0, else any building or
    // unit, else the start point; written to `out` (may be null) and to basePoint. The object it
    // was taken from, or null.
    CGameObject* UpdateBasePoint(SAIPoint* out);
    void PickEnemy();
    // The share each computer player received, -1 when this player does not share.
    int32_t ShareMoney();
    // The enemy's world player when the enemy is present in this world (an enemy is set, features
    // bit 27 is set and the enemy has a world player here), else null.
    CWorldPlayer* EnemyInWorld() const;
    // The enemy computer player's base point, refreshed; false without an enemy in this world.
    bool EnemyBasePoint(SAIPoint* out);
    // The route length in tiles between two tiles on layer 0, -1 when there is no route.
    int32_t EstimatePathLength(int x1, int y1, int x2, int y2);
    void UpdateTargetList();
    CGameObject* PickTarget(int32_t* value);
    struct SDefenceCount {
        int x = 0, y = 0, range = 0;
        int32_t t8 = 0, t10 = 0, t12 = 0;
    };
    int32_t CountEnemyDefencesNear(SDefenceCount& query);
    int32_t CollectEnemyUnitsNear(int x, int y, int range, CAIObjectList& list);
    // 1 when the team's members prevail over the enemies (scaled by factor / 128), else -1.
    int CompareForces(CAITeam* team, CAIObjectList& enemies, int32_t factor);
    int SendConverter();
    int GrabEnemyUnits();
    int SteerTransporters();
    // The combat profile of a unit from its design (damage above 10000 counts as 10, range 10).
    SDesignFigures UnitProfile(CGameObject* unit) const;
    // (defender hit points x 65536) / (attacker damage + range / 4 - armour x damage / 100), in 64
    // bits; a divisor of 0 or less means the attacker cannot kill: kCannotKill.
    static constexpr int64_t kCannotKill = INT64_MAX;
    static int64_t TimeToKill(const SDesignFigures& attacker, const SDesignFigures& defender);
    void SurveyRouteThreats(int fromX, int fromY, int toX, int toY, CAIObjectList& threats, int32_t* a, int32_t* b,
                            int32_t* c);
    int32_t AssembleDefenceTeam(CAITeam* team, CAIObjectList& enemies);
    int32_t AssembleAttackTeam(CAITeam* team, CAIObjectList& threats, int32_t b, int32_t c);
    void LaunchAttack();
    void LaunchRaid();
    CGameObject* FindNearestEnemyTarget(CAITeam* team);
    int OrderConvert(CGameObject* target);
    void DefendAgainstIncoming();
    void AnswerFireOnBase();
    void OrderSuperAttacks();
    int StrikeAt(CGameObject* target);
    int IsNearEnemyKind8Building(CGameObject* object, int range);
    void UseMineLayers();
    void CleanTransporters();
    void GatherIdleUnits(int radius);
    // The nearest passive map object (no bridge piece) in the rings around the tile, with a
    // reference for the caller; null when none.
    CGameObject* FindPassiveObjectNear(int x, int y, int radius);
    static int IsConverterBusy(CGameObject* unit);
    // A new team of this player, in no list yet (count 1, the caller's).
    CAITeam* NewTeam(int32_t taskKind, int32_t mode, bool checkRoute);
    // Appends the team to its list by mode and task kind (the list takes a reference).
    void RegisterTeam(CAITeam* team);
    // Takes the unit at `index` of the pool into the team: member, stop order, out of the pool.
    void TakeFromPool(CAITeam* team, CAIObjectList& pool, int32_t index);

    // --- fields, in declaration order ----------------------------------------------------------------
    uint32_t mapPreparedThisTick = 0;
    uint32_t reservedTilesPreparedThisTick = 0;
    SAIPoint basePoint;
    int32_t chooserPeriod = 100;
    int32_t productionPeriod = 80;
    std::array<uint32_t, kTileMapWords> buildingMap{};
    std::array<uint32_t, kTileMapWords> reservedTiles{};
    int32_t attackScale = 128;
    int32_t teamScale = 128;
    uint32_t startPending = 1;
    uint32_t resourceTilesPresent = 1;
    uint32_t defenceRotation = 0;
    CAIObjectList* grabTargets = nullptr; // made when first needed
    CAIIntList nearResourceTiles;
    CAIIntList resourceTiles;
    CWorldPlayer* worldPlayer = nullptr; // not counted: the world player holds this object
    CAISiteList plannedBuildings;
    CAIRebuildList rebuildList;
    CAISiteList plannedStructures;
    CAIPendingUnitList pendingUnits;
    CAIObjectList builderUnits;
    CAIObjectList mineLayerUnits;
    CAIObjectList class700101Units;
    CAIObjectList class4300101Units;
    CAIObjectList converterUnits;
    CAIObjectList unitsFromSources;
    CAIObjectList groundPools[kGroundPools];
    CAIObjectList airPools[kAirPools];
    int32_t queuedOrderCount = 0;
    int32_t enemyPlayer = -1;
    CAIPointList assemblePoints;
    CAIPointList guardPoints;
    CAIPointList quarterPoints;
    CAIPointList avoidPoints;
    CAITeamList teamLists[kTeamLists];
    int32_t maxTeams[4] = {5, 5, 3, 3};
    // The two switch words, kept together: the game end reads and writes them as a pair.
    uint32_t featureWords[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t& features = featureWords[0];
    uint32_t& features2 = featureWords[1];
    uint32_t stepFlags = 0;
    CAIRequestList productionRequests;
    CAIOrderList pendingOrders;
    CAIObjectList scriptObjects;
    uint32_t reservedWords[kReservedWords] = {};
    int32_t tacticsPeriod = 200;
    CAIIntList scriptValues;
    int32_t buildingSlotTypes[kBuildingSlots];
    CScriptInstance* scriptInstance = nullptr; // owned
    CAITargetList targetList;
    CAITypeClassList unitTypeClasses;
    CAISampleList templateSamples;

private:
    template <class W>
    void WalkFields(W& w);
    // Rebuilds the two tile maps once a tick when a notice needs them.
    void PrepareMaps();
    // Counts a call of the step (the only thing a step not built yet does).
    void RunSeam(EAIStep step) { ++m_stepCalls[size_t(step)]; }
    void StepScript();
    void TickTeams(uint32_t tick);
    void RescanUnits();
    void RequestContinuousProduction(uint32_t tick, int p);
    int32_t CurrentDesign(int slot) const;
    int32_t CountTypeEntries(int32_t design) const;
    int32_t PoolCount(int first, int last) const;
    void ForcedRepicks(uint32_t tick, int p);
    void HandOnProductionRequests();
    int CountInPoolsMatching(bool (*test)(CGameObject*)) const;

    std::array<int32_t, size_t(EAIStep::Count)> m_stepCalls{};
    // The instance being stepped, and one it replaced meanwhile (destroyed after the step).
    bool IsBeingStepped(const CScriptInstance* instance) const;
    std::vector<CScriptInstance*> m_steppingScripts;
    std::vector<CScriptInstance*> m_retiredScripts; // owned
};

// The scheduling periods a built-in may set: values below 1 are refused.
constexpr bool IsValidPeriod(int32_t period) { return period >= 1; }

// The computer player of a world player, or null.
CAIPlayer* AIPlayerOf(CWorldPlayer* worldPlayer);
// The number of the world player's objects counted in the cells within r cells of the tile's cell
// (cells clamped to the grid); 0 without a world player.
int CountPlayerPresence(CWorldPlayer* worldPlayer, int x, int y, int r);
