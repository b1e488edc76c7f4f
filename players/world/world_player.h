#pragma once
// A player's state in one world. Its CPlayer (players/player.h) owns one for each world it takes
// part in and makes it with CreateWorldPlayer. A world player keeps what belongs to one map: the
// object lists of the player's buildings, platoons and units there, the orders waiting for the
// next tick, the talk messages of the player's race, the statistics of that world, the disabled
// commands, recycle percents, start area, timed drops, transport directions and the gate and
// airports in use.
//
// Every order of a player reaches the game through its world player: the interface and the
// network queue it (QueueOrder); the next tick takes the whole pending list, carries out the
// player's own commands (diplomacy, research, designs, money, platoons, transport directions)
// and hands every other order to each live object of the same player that the order names
// (CActive::ReceiveCommand). Orders queued while the tick carries them out wait for the next
// tick.
//
// A group move order (command 7 with a list of units) becomes one move order per unit that keeps
// the group's shape, forms a line or a square block, or turns the shape by a quarter turn
// (group_moves.cpp).
//
// Talk messages (world_player_talk.cpp): the reports of the player's base, spoken by the world
// player that has the interface, and the voices of the player's objects.
//
// Steps that belong to parts of the player not built yet (drops, platoons, the computer player)
// are virtual operations that do nothing here.

#include "core/containers/dyn_array.h"
#include "core/io/saved/serializable.h"
#include "players/object_call_guard.h"
#include "players/player.h"
#include "world/missions/player_statistics.h"
#include "players/world/talk_description_pack.h"
#include "objects/map_position.h"
#include "world/tiles/cell_lists.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CCommand;
class CGameObject;
class CSoundSet;
class CSortedIntList;
class CUnitDesign;
class CWorld;
class IGameInterface;

struct STalkQueueEntry {
    int32_t talkIndex = 0;
    SMarkPosition position; // z = -1: no position
    int32_t ticksLeft = 0;
};

// An entry of the pending list: an order (kind 0: the command and the objects it was given to)
// or a design to add (1) or change (2).
struct SPendingOrder {
    static constexpr int32_t kOrder = 0;
    static constexpr int32_t kDesignAdd = 1;
    static constexpr int32_t kDesignChange = 2;

    SPendingOrder() = default;
    SPendingOrder(SPendingOrder&& other) noexcept;
    SPendingOrder& operator=(SPendingOrder&& other) noexcept;
    ~SPendingOrder();

    int32_t kind = kOrder;
    CCommand* command = nullptr; // counted; null for designs
    CObjectRefArray objects;
    std::unique_ptr<CUnitDesign> design; // designs to add or change; null for orders
};

// An entry of a group's position list: where a unit stands or, when it is on its way with a move
// order, where it is going.
struct SGroupPosition {
    int16_t x = 0;
    int16_t y = 0;
    int16_t layer = 0;
};

// A bounding box of tiles, bounds included; empty while min > max.
struct SGroupBox {
    int32_t minX = 0x7FFFFFFF;
    int32_t minY = 0x7FFFFFFF;
    int32_t maxX = -0x7FFFFFFF;
    int32_t maxY = -0x7FFFFFFF;
    void Add(int32_t x, int32_t y);
    bool Contains(int32_t x, int32_t y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

struct SPendingDrop {
    int32_t ticksLeft = 0;
    uint8_t direction = 0;
    SMarkPosition target;
    int32_t templateRef = -1;
};

// Per building record type: the building numbers in use, ascending.
struct SBuildingNumberSet {
    int32_t templateRef = -1;
    std::vector<int32_t> numbers;
};

// The walk over a world player's object lists: advances *index (start with -1) to the next live
// entry and returns 1. Dead entries met on the way are released and removed (the list stays, also
// when it becomes empty). 0 at the end, or when *list is null.
int NextLiveObject(CObjectRefArray** list, int32_t* index);

class CWorldPlayer : public CRefPersistent {
public:
    static constexpr uint32_t kClassId = 0x204;
    static constexpr int kLists = 8;
    static constexpr int kBuildingKinds = 19;
    // Commands 310..325 are disabled in every world at first.
    static constexpr int32_t kFirstDisabledCommand = 310;
    static constexpr int32_t kLastDisabledCommand = 325;

    CWorldPlayer();
    ~CWorldPlayer() override;
    CWorldPlayer(const CWorldPlayer&) = delete;
    CWorldPlayer& operator=(const CWorldPlayer&) = delete;

    uint32_t GetClassId() const override { return kClassId; }
    // The 33 items of the saved form, in order. A failed base part reads or writes nothing more
    // and returns 0; a failed member marks the stream refused and the rest is still read.
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;

    // The per-tick step: drops, the unit store, the pending orders, platoons, talk and the
    // computer player. 0 when the world player has no owner, else 1.
    virtual int Tick(uint32_t tick);
    // Empties and frees the object lists, the unassigned units, the pending orders and the units
    // waiting for the store, and drops the gate and airports.
    virtual void ReleaseLists();
    // Drops what refers to a world that leaves play.
    virtual void OnWorldRemoved(CWorld* removed);

    // --- areas of a world (world_player_areas.cpp) -------------------------------------------------
    // Class-level operations on a circle of `radius` tiles around tile (x, y) on a layer, for the
    // objects of the players whose bits are in `mask` (bit 15 also takes passive objects that
    // allow it). Distances are the larger tile difference plus half the smaller.
    // Calls `callback` once for every visited cell (one within the circle's cell radius that
    // holds objects of the masked players, or every such cell with bit 15) with the cell's
    // matching objects, held while the call lasts; the list may be empty.
    static void ForEachObjectInArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius,
                                    const std::function<void(std::vector<TRefPtr<CGameObject>>&)>& callback);
    // Destroys every matching placed object (a hit of its current hit points, armour ignored).
    static void KillArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius);
    // Hits every matching placed object with `percent` of its current hit points.
    static void DamageArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius, int percent);
    // Takes every matching placed object off the map for good, without damage.
    static void ClearArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius);
    // Uncovers the circle's cells for the masked players on the exploration grid; with object
    // flags (1 passive objects, 2 buildings, 4 units) the objects there become seen by them.
    static void ShowArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius, int flags);
    // Covers the circle's cells for the masked players again.
    static void HideArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius);
    // Destroys (remove 0) or takes off the map (1) every object of the player in the current
    // world, both layers. Nothing without a current world, for an index outside 0..15 or an
    // empty player slot.
    static void RemovePlayerObjects(int playerIndex, int remove);
    // Whether the world player may build at the tile: a computer player anywhere; any other within
    // `startAreaRadius` tiles (straight-line) of the start point of itself or of a world player of
    // the same world whose owner shares sight with it.
    int IsInStartArea(int x, int y) const;

    // --- commands, recycling and the player's queries (world_player_queries.cpp) ------------------
    // The disabled-command set: enabling removes the number, disabling inserts it (kept sorted,
    // each once).
    void EnableCommand(int32_t command, int enable);
    int IsCommandEnabled(int32_t command) const { return IsCommandDisabled(command) ? 0 : 1; }
    int IsCommandDisabled(int32_t command) const;
    // Kind -1 sets all 19 building kinds (the units' percent stays); kinds outside 0..18 do
    // nothing. Only the low byte of the percent is kept.
    void SetBuildingTypeRecyclePercent(int kind, int32_t percent);
    // 0 for a kind outside 0..18.
    int GetBuildingTypeRecyclePercent(int kind) const;
    void SetDefaultUnitsRecyclePercent(int32_t percent) { defaultUnitsRecyclePercent = uint8_t(percent); }
    int GetDefaultUnitsRecyclePercent() const { return defaultUnitsRecyclePercent; }
    // The object's recycle percent: its own byte, or for 255 this world player's default for its
    // building kind (buildings) or for units.
    int GetRecyclePercentOf(CGameObject* object);
    // Credits the object's recycling value (percent x limit weight, scaled by its hit points, /
    // 100) to the owner's money and statistics words 0 and 2; what a carrier carries is credited
    // as well. The value computed in 64 bits, clamped to the 32-bit range.
    void AddIncome(CGameObject* object);
    // A recycled carrier's packed load: the object the linked unit carries (or the part object
    // of a copula it carries) is worth its recycle percent of its price, scaled by the linked
    // unit's hit points, and that goes to the linked unit's owner.
    void CreditLinkedObject(CGameObject* linkedUnit);
    // Credits an amount already worked out (a collected building's recycling value) to the
    // owner's money and statistics words 0 and 2.
    void AddRecyclingValue(int64_t value);
    // A delivery could not put its building on the planned site: a computer player drops the
    // site from its build plan and plans again. Nothing for other players.
    void ReportFailedSite(int x, int y, int layer, int heading, int32_t templateRef, CGameObject* object);
    // A builder's building does not fit its site (x, y) any more: the same report to the
    // computer player, which drops the site from its plan.
    void AIFindPath(int x, int y, int layer, int direction, int32_t templateRef, CGameObject* object)
    {
        ReportFailedSite(x, y, layer, direction, templateRef, object);
    }
    // The owner's building list of this world.
    const CSortedIntList* GetWorldTypeList() const;
    void EnableBuilding(const char* name, int enable);
    void EnableResearch(const char* name, int enable);
    int IsResearchEnabled(const char* name) const;
    int IsResearchInvented(const char* name) const;
    CUnitDesign* FindDesign(int32_t designId) const;
    int32_t CountTypeEntries(int32_t designId);
    int HasOrderOfDesign(int32_t designId);
    int32_t GetOrderTicksLeft(int32_t designId);
    int IsDesignLimitBlocked(int32_t designId);
    int IsDesignCountBlocked(int32_t designId);
    // The build time of the owner's design, 1 when it has none.
    int32_t GetDesignBuildTime(int32_t designId) const;
    // Orders a building delivered to (x, y); direction -1 takes the units' transport direction.
    // 1 when the delivery was accepted.
    int OrderBuilding(int32_t templateRef, int x, int y, int layer, int orientation, int direction);
    // The player gives up this world: its orders here are dropped.
    void Defeat();
    // A spy center's order (commands 310 to 325): the owner buys sight of the player in that slot.
    void SpyOnPlayer(int playerIndex);

    // --- binding ---------------------------------------------------------------------------------
    void SetOwner(CPlayer* newOwner);
    void SetWorld(CWorld* newWorld, uint8_t role);
    void SetInterface(IGameInterface* gi) { gameInterface = gi; }
    IGameInterface* GetInterface() const { return gameInterface; }
    // Binds the talk pack to the owner's race again (after a saved game was loaded) and with it
    // the talk sound set.
    void OnRaceChanged();

    CPlayer* GetOwner() const { return owner; }
    CWorld* GetWorld() const { return world; }
    int GetWorldIndex() const { return worldIndex; }
    CObjectRefArray** GetStoreBuildingList() { return &lists[0]; }
    CObjectRefArray** GetBuildingList() { return &lists[1]; }
    CObjectRefArray** GetSecondaryBuildingList() { return &lists[2]; }
    CObjectRefArray** GetKind12BuildingList() { return &lists[3]; }
    CObjectRefArray** GetPlatoonList() { return &lists[4]; }
    CObjectRefArray** GetUnitList() { return &lists[5]; }
    CObjectRefArray** GetClass700101UnitList() { return &lists[6]; }
    CObjectRefArray** GetCarrierUnitList() { return &lists[7]; }

    // --- the interface's notices (nothing when the world player has no interface) ------------------
    // An event of one of the player's objects with its code; 0.
    int NotifyInterface(CGameObject* object, int32_t code);
    // One of the player's objects was hit.
    void NotifyObjectHit();
    // The value a store building keeps for the interface.
    void NotifyStoreBuilding(CGameObject* building, int32_t value);
    // A design of the owner changed (how: 0 removed, 1 changed, 2 changed with its flags, 3 moved
    // after design `number`) or came; 0.
    int NotifyDesignChanged(int32_t designId, int32_t number, int32_t how);
    int NotifyDesignAdded(int32_t designId);
    void NotifyResearchBuildingsChanged();
    // Two values of a player event (a building type enabled): the production counts.
    void NotifyPlayerEvent(int32_t a, int32_t b);

    // The transport directions of delivered buildings and units: directions 0..7, kept as
    // direction x 32 in 8 bits (a direction outside 0..7 wraps).
    int GetBuildingsTransportDir() const { return buildingsTransportDir >> 5; }
    void SetBuildingsTransportDir(int direction) { buildingsTransportDir = uint8_t(uint32_t(direction) * 32u); }
    int GetUnitsTransportDir() const { return unitsTransportDir >> 5; }
    void SetUnitsTransportDir(int direction) { unitsTransportDir = uint8_t(uint32_t(direction) * 32u); }

    // The owner's limit groups: a reservation gives n, or 0 when the group is enabled and has
    // less room than n; a release takes n off an enabled group's count.
    int32_t ReserveMilitaryUnits(int32_t n);
    void ReleaseMilitaryUnits(int32_t n);
    int32_t ReserveCivilUnits(int32_t n);
    void ReleaseCivilUnits(int32_t n);
    int32_t ReserveMilitaryBuildings(int32_t n);
    void ReleaseMilitaryBuildings(int32_t n);
    int32_t ReserveCivilBuildings(int32_t n);
    void ReleaseCivilBuildings(int32_t n);

    // --- object lists, unit accounting, building numbers, statistics (world_player_lists.cpp) ----
    // Unit ways: 1 placed on a tile, 2 handed over (told to the mission; counted neither in the
    // limit groups nor the type counts), 3 taken over, 4 received as a gift, 5 placed anywhere;
    // any other way only lists or unlists the unit.
    void AddUnit(CGameObject* unit, int way, CGameObject* source);
    void RemoveUnit(CGameObject* unit, int way);
    // What the object weighs in the unit limit groups: its template price with its shield level
    // and mounted objects; 0 for objects that do not count.
    int32_t GetUnitLimitWeight(CGameObject* object);
    // The weight for a military (civil) object, else 0.
    virtual int32_t GetMilitaryWeight(CGameObject* unit);
    virtual int32_t GetCivilWeight(CGameObject* unit);
    // Gives the object's weight back to its enabled unit group; lists, type counts and
    // statistics stay.
    void ReleaseUnitLimitCount(CGameObject* object);
    void AddCarrierUnit(CGameObject* unit) { Append(lists[7], unit); }
    void RemoveCarrierUnit(CGameObject* unit) { RemoveListed(lists[7], unit); }
    // A kind-3 building takes over the units that found no building until now. `captured`: the
    // building came by a change of owner (the computer player hears of it).
    void AddBuilding(CGameObject* building, int32_t captured);
    void RemoveBuilding(CGameObject* building);
    void AddSecondaryBuilding(CGameObject* partner, CGameObject* building, int tell, int32_t arg);
    void RemoveSecondaryBuilding(CGameObject* partner, CGameObject* building);
    void AddKind12Building(CGameObject* building) { Append(lists[3], building); }
    // The virtual factory: a building kept for its owner until a lifter takes it (a stored
    // copula, or a storable building that was sold) joins the kind-12 list, once; nothing for
    // one in the tunnels (layer 1).
    void StoreInVirtualFactory(CGameObject* object);
    void RemoveKind12Building(CGameObject* building) { RemoveListed(lists[3], building); }
    void AddStoreBuilding(CGameObject* building) { Append(lists[0], building); }
    void RemoveStoreBuilding(CGameObject* building) { RemoveListed(lists[0], building); }
    int32_t GetStoredAmount();
    // Platoons stay ordered by number, then by template reference (unsigned); equal ones keep
    // the order they came in.
    void AddPlatoon(CGameObject* platoon);
    void RemovePlatoon(CGameObject* platoon) { RemoveListed(lists[4], platoon); }
    // The lowest free number of the building's record type, from 1.
    int32_t AllocateBuildingNumber(CGameObject* building);
    void ReleaseBuildingNumber(CGameObject* building, int32_t number);
    void OnResearchCompleted(int32_t researchId, int silent);
    // Fills the derived words (live units by level, the kill sums, the score, the owner's name,
    // values and banner) and returns the record. The live units are added to the level words on
    // every call, so the results take the record once per collection.
    SPlayerStatistics* GetStatistics();
    int32_t ComputeScore() const;

    // --- building search and unit assignment (world_player_buildings.cpp) ------------------------
    // The first active live, placed building of the kind (x = -1), or the nearest active one to
    // tile (x, y); without an active one the first or nearest inactive one. No reference added.
    CGameObject* FindBuildingOfKind(int kind, int x, int y);
    int CountBuildingsOfKind(int kind);
    // One of the equally good buildings of the kind, taken in turn; null when there is none.
    CGameObject* PickBuildingOfKind(int kind, int x, int y);
    // 1 when a building table of the owner's race has its first record flagged (bit 0 of its
    // template flags), else 0.
    int HasFlaggedBuildingType() const;
    // The best kind-3 building for the unit (active first; then one whose service radius reaches
    // the unit, the nearest; else the cheapest by distance and load), or null.
    CGameObject* FindServiceBuilding(CGameObject* unit, CGameObject* excluded);
    void AssignUnitToBuilding(CGameObject* unit, int32_t value);
    // Moves the units of one assigned-unit list of a building that goes out of service.
    struct SAssignedUnit {
        CGameObject* unit = nullptr;
        int32_t value = 0;
        int32_t tick = 0;
    };
    void ReassignUnitsOfBuilding(CGameObject* building, const std::vector<SAssignedUnit>& assigned);
    void ReassignUnit(int32_t ignored, CGameObject* unit, int32_t tick);

    // --- pending orders --------------------------------------------------------------------------
    // Queues a command for the live objects of *list (dead entries are dropped from the caller's
    // list on the way); a null list pointer or an empty list queues it without objects.
    void QueueOrder(CCommand* command, CObjectRefArray** list);
    void QueueDesignAdd(const CUnitDesign& design);
    void QueueDesignChange(const CUnitDesign& design);
    // Commands 333-343, 345, 347-353; 1 when the number is one of them (carried out or refused
    // as invalid), else 0.
    int ExecutePlayerCommand(const CCommand& command);
    // Commands 332, 344 and 346 with the order's objects; 1 for them, else 0.
    int ExecuteGroupCommand(const CCommand& command, CObjectRefArray& objects);
    void GiveUnits(int playerIndexTo, CObjectRefArray& objects);
    void GiveMoney(int playerIndexTo, int32_t amount);
    void SetObjectsScript(const uint8_t key[16], CObjectRefArray& objects);
    void UpgradeBuildingShields();
    int CanReceiveUnit(CGameObject* unit, CWorldPlayer* target);
    int CanKeepUnitTypes(CGameObject* unit);

    // --- group move orders and formations (group_moves.cpp) ----------------------------------------
    // The formation mode of a move order is its 32-bit parameter.
    static constexpr int32_t kFormationNone = 0;
    static constexpr int32_t kFormationKeep = 1;
    static constexpr int32_t kFormationSquare = 2;
    static constexpr int32_t kFormationLine = 3;
    // Only placed units of the list take part; a unit receives an order only while it belongs to
    // this world player's player. A group of more than one unit with mode 1, 2 or 3 moves in that
    // formation; otherwise every unit receives the order itself. Always 1.
    virtual int DistributeMoveOrder(const CCommand& command, CObjectRefArray& objects);
    // Turns the group a quarter turn about its reference unit (clockwise: east becomes south);
    // parameter 1 first pulls far outliers to the reference. 0 when no unit is placed, else 1.
    virtual int RotateFormation(const CCommand& command, CObjectRefArray& objects, int clockwise);
    // The three formations; each 0 when no unit is placed, else 1.
    int KeepFormation(const CCommand& command, CObjectRefArray& objects);
    int FormSquare(const CCommand& command, CObjectRefArray& objects);
    int FormLine(const CCommand& command, CObjectRefArray& objects);
    // The position list of the placed units in list order, the sums of its x and y, and the
    // bounding box of the list positions (overListPositions 1) or of the units' own tiles (0);
    // `units` gets the unit of each entry. 1 when at least one unit is placed.
    int GatherGroupPositions(CObjectRefArray& objects, int overListPositions, std::vector<SGroupPosition>* positions,
                             std::vector<CGameObject*>* units, int32_t sums[2], SGroupBox* box);
    // As above, plus the entry nearest to the mean of the positions (the first of equals).
    int FindGroupReference(CObjectRefArray& objects, int overListPositions, std::vector<SGroupPosition>* positions,
                           std::vector<CGameObject*>* units, int32_t sums[2], SGroupBox* box, int32_t* reference);
    // Entries more than twice the mean distance from the reference move to the reference point;
    // the box becomes that of the units that then lie within three times the mean distance of
    // the reference unit's own tile.
    static void CorrectOutliers(const std::vector<CGameObject*>& units, std::vector<SGroupPosition>& positions,
                                int32_t reference, SGroupBox* box);

    // Once a tick: each unit waiting for the owner's unit store whose script now asks for it
    // (script event 8) and that still stands on the map, owned by this world player and not in a
    // tunnel, is offered to the owner; a unit the store takes, and one that no longer qualifies,
    // leaves the list; one the store refuses waits for the next tick.
    virtual void ProcessStoreQueue();

    // --- air strikes (world_player_strikes.cpp) ---------------------------------------------------
    // Template arguments are template references; a payload of -1 makes every operation answer 0.
    // A payload whose projectile kind is 8 falls from carriers (the carrier of -1 fails then);
    // any other payload falls as timed drops. With the charge flag the payload's price x count is
    // taken from the owner's money after every other test passed; a count the money cannot pay
    // is cut to what it pays, and none at all plays talk 1 and fails. 1 when the attack started.
    // The first carrier of the owner's race (the first record of the first carrier table of type 5).
    int MakeBombingAttack(int x, int y, int32_t payload, int count, int spread, int third, int charge);
    // A strike at tile (x, y), which must lie inside the world less its margin, from the world
    // player's start point (or its first building or unit, or a tile beside the target).
    int MakeBombingAttackWithCarrier(int x, int y, int32_t carrier, int32_t payload, int count, int spread, int third,
                                     int charge);
    // The dispatch for callers that know both positions (1/256 tile): drops take `spread` as the
    // scatter radius and `third` as the longest delay, carriers `spread` as their spacing.
    int BombingAttackFrom(const SMapPosition& start, const SMapPosition& target, int32_t carrier, int32_t payload,
                          int count, int spread, int third, int charge);
    // Queues `count` timed drops around the target: each after 0..longestDelay ticks, 0..scatter
    // tiles away in a random direction, kept inside the world less its margin.
    int DropObjectsAt(const SMapPosition& start, const SMapPosition& target, int32_t payload, int count, int scatter,
                      int longestDelay, int charge);
    // Creates ceil(count / capacity) carriers in a V behind the target, each loaded with its share.
    int SendCarriers(const SMapPosition& start, const SMapPosition& target, int32_t carrier, int32_t payload, int count,
                     int spacing, int third, int charge);
    // Launches the falling object of a drop that is due, from above and behind its point.
    virtual void LaunchDrop(const SPendingDrop& drop);
    // Takes the price of `count` payload objects (cutting the count to what the money pays);
    // the count paid, 0 when nothing could be paid (talk 1 played).
    int ChargePayload(int32_t payload, int count);
    bool ChooseIdentity(bool withMembersOnly, int32_t* templateRef, int32_t* number);

    // --- steps and commands that belong to parts not built yet ----------------------------------
    // Command 332: a new platoon of the selected units and the free members of selected platoons
    // (players/world/platoon_forming.cpp).
    virtual void FormPlatoon(CObjectRefArray& objects);
    // The identity (template of the race's platoon table, number) a new platoon takes: the least
    // used template, lowest index on ties, and the lowest number free for it. The first counts
    // every listed platoon, the second only platoons with members. False when the race has no
    // platoon templates.
    bool ChooseNewPlatoonIdentity(int32_t* templateRef, int32_t* number) { return ChooseIdentity(false, templateRef, number); }
    bool ChoosePlatoonIdentity(int32_t* templateRef, int32_t* number) { return ChooseIdentity(true, templateRef, number); }
    // The computer player's tick (computer_players.h), at the end of the world player's tick.
    virtual void AIPlayerTick(uint32_t tick);
    // The owner's technology offers shield generator types.
    virtual int HasShieldTypes();

    // --- talk messages (world_player_talk.cpp) ---------------------------------------------------
    // A report is spoken by the speaker: this world player when it has an interface, else the
    // owner's world player of the lowest world index that has one, when the owner is the local
    // player, the talk may be passed on and the mission does not silence talk. The speaker's talk
    // pack must allow the talk now. With the queue flag, a report within 3 seconds of the
    // speaker's last one waits in the speaker's queue for the rest of those 3 seconds. A report
    // is heard only where there is a talk sound set (a local owner's), and then its text goes to
    // the interface's console. The results are 1 when the report was played or queued, else 0.
    virtual int PlayTalk(int talk, int queue);
    // As PlayTalk, for a report with a place: the owner's map mark and a sign on the world map.
    // Talk 11 (a new resource field) in a world's first 38 ticks is dropped.
    virtual int PlayTalkEvent(int talk, const SMapPosition* position, int queue);
    // An object's own voice: sample `talk` of its sound set, played as a sound of the object when
    // this world player's talk pack allows the object's talk now and the mission does not
    // silence unit talk. No text, no speaker: it plays for every world player.
    virtual void PlayUnitTalk(CGameObject* object, CSoundSet* soundSet, int talk, int argument);
    // The same with the owner's map mark and a sign at the position.
    virtual void PlayUnitTalkAt(CGameObject* object, CSoundSet* soundSet, int talk, const SMapPosition& position,
                                int argument);
    // Once a tick: each queued report counts down; one that was already at 0 is played (when it
    // still may be heard) and leaves the queue. The talk pack is not asked again.
    virtual void ProcessTalkQueue();
    // The speaker of a report of this world player (see PlayTalk), or null when none may speak.
    CWorldPlayer* ChooseSpeaker(int talk);
    // The owner's talk sound set when the owner is the local player and its race names one;
    // else none.
    void BindTalkSoundSet();

    // --- the gate, the airports and transfers between worlds (world_player_transport.cpp) ----------
    // The gate (kind 13), the production airport and the transport airport (kind 15, first
    // record of its table) in use, or null.
    CGameObject* GetTransportSlot1() const { return activeGate; }
    CGameObject* GetTransportSlot2() const { return activeProductionAirport; }
    CGameObject* GetTransportSlot() const { return activeTransportAirport; }
    // 1 when the world player has a building of kind 13 (15).
    int HasGate();
    int HasAirport();
    // Stores the building in the slot (the gate also copies its tile into gateTile). Null clears
    // it and takes the first building of the kind when that qualifies (switched on, not being
    // replaced or converted; an airport the first record of its table); with no building of the
    // kind at all the owner cancels the deliveries that need the gate (production airport).
    void SetActiveGate(CGameObject* building);
    void SetActiveProductionAirport(CGameObject* building);
    void SetActiveTransportAirport(CGameObject* building);
    // The slot chooses again after the one in use left: the first building of the kind when it
    // qualifies; one that does not leaves the slot as it was; none cancels as above.
    virtual void RefreshActiveGate();
    virtual void RefreshActiveProductionAirport();
    virtual void RefreshActiveTransportAirport();
    // A building was switched on: a gate takes the empty gate slot; a qualifying airport the
    // empty production airport slot, and the transport airport slot when that is empty or the
    // production airport.
    void OnBuildingSwitchedOn(CGameObject* building);
    // Where objects delivered into this world go: the gate, else the first gate or airport, else
    // the first building (4 tiles in), else the start point or the centre of the world; never
    // the tunnel layer.
    void GetArrivalPoint(SMarkPosition* out);
    // 1 when a unit of this world player may fly to that world: another world in play, where the
    // owner has a world player, that is available, with transport allowed from here to there.
    int CanTransferToWorld(CGameObject* unit, int targetWorld);
    // Lists the unit for the owner's store unless it flies, stands in a tunnel, is listed or its
    // script already asks (event 8).
    void QueueUnitForStore(CGameObject* unit);
    // The owner's CreateUnitTransported for this world player; direction -1 takes the units'
    // transport direction.
    CGameObject* CreateUnitTransported(const CUnitDesign& design, int x, int y, int layer, int direction);
    void EnqueueDesignAtGate(int32_t designId, CGameObject* building);
    void DequeueDesignAtGate(int32_t designId, CGameObject* building);

    // --- fields, in the order of the saved form ---------------------------------------------------
    CPlayer* owner = nullptr; // not counted
    CWorld* world = nullptr;  // not counted
    int32_t worldIndex = 0;
    IGameInterface* gameInterface = nullptr; // not counted, not saved
    uint16_t playerBit = 0;
    int32_t playerIndex = 0;
    uint16_t sightShareMask = 0;
    uint16_t spiedByMask = 0;
    uint8_t worldRole = 0;
    // Lists 0-7: store buildings, buildings, secondary buildings, kind-12 buildings, platoons,
    // units, class-0x700101 units, carriers; null until the first add.
    CObjectRefArray* lists[kLists] = {};
    std::vector<SBuildingNumberSet> buildingNumbers; // the chain, head first
    CTalkDescriptionPack talkPack;
    CSoundSet* talkSoundSet = nullptr; // counted, not saved
    int32_t lastTalkTick = 0;
    CDynArray<STalkQueueEntry> talkQueue;
    CObjectRefArray unassignedUnits;
    int32_t hasPendingOrders = 0;
    std::vector<SPendingOrder> pendingOrders;
    CRefPersistent* aiPlayer = nullptr; // counted
    int32_t inResults = 1;
    SPlayerStatistics statistics;
    int32_t pickCounter = 0;
    CDynArray<int32_t> disabledCommands; // ascending
    uint8_t buildingRecyclePercents[kBuildingKinds];
    uint8_t defaultUnitsRecyclePercent = 50;
    int32_t startAreaRadius = 512;
    CDynArray<SPendingDrop> pendingDrops;
    uint8_t buildingsTransportDir = 0;
    uint8_t unitsTransportDir = 0;
    CObjectRefArray unitsAwaitingStore;
    CGameObject* activeGate = nullptr; // counted
    SMarkPosition gateTile{0, 0, 0};
    CGameObject* activeProductionAirport = nullptr; // counted
    CGameObject* activeTransportAirport = nullptr;  // counted
    // The game-end feature words (in the game; result not yet reported to the lobby) while no
    // computer player that keeps them steers this world player; not saved.
    uint32_t standInFeatureWords[2] = {1, 0x80000000u};

private:
    static void Append(CObjectRefArray*& list, CGameObject* object);
    // Removes the object's entry (live or dead; other dead entries stay for the next walk) and
    // deletes the list when that leaves it empty; 1 when the object was listed.
    static int RemoveListed(CObjectRefArray*& list, CGameObject* object);
    void CountUnit(CGameObject* unit);
    void UncountUnit(CGameObject* unit);
    // The unassigned list takes the unit once.
    void KeepUnassigned(CGameObject* unit);
    void DeliverToObjects(CCommand& command, CObjectRefArray& objects);
    void ReleaseTransportSlots();
    // Slots 0 gate, 1 production airport, 2 transport airport.
    CGameObject*& TransportSlotField(int slot);
    void StoreTransportSlot(int slot, CGameObject* building);
    void SetTransportSlot(int slot, CGameObject* building);
    void RefreshTransportSlot(int slot);
    int32_t ReserveInGroup(int groupIndex, int32_t n);
    void ReleaseFromGroup(int groupIndex, int32_t n);
    // Hands a new move order to (x, y) clamped into the world's inner rectangle, or unclamped.
    void SendMoveOrder(CGameObject* unit, int32_t x, int32_t y, int32_t layer, int32_t mode, bool clamp);
    // Hands the order to the object when it is this player's own.
    void SendToOwnObject(CGameObject* object, CCommand& command);
};
