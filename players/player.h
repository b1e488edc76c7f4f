#pragma once
// The players of a game. A CPlayer is one player across all worlds: name, relations, one money
// account, limits, map marks and the switches that player commands set. For every world it takes
// part in (at most four) it owns one CWorldPlayer (players/world/world_player.h), its state in
// that world. The game record keeps the players in the slots of their indices
// (GetPlayerSlot(playerIndex)); the game step ticks them in index order.
//
// The world layer creates, ticks, saves and removes players through the virtual operations
// declared here (Setup, Tick, CreateWorldPlayer, OnWorldRemoved, Load, Save), which it reaches
// through world/services/player_objects.h (answered by players/player_services.h). The steps of the
// tick and the commands that belong to building orders, alliances, spying and the design chooser
// are virtual operations that do nothing until those parts of the player exist; tests record
// them. Research (player_research.cpp), unit production (player_production.cpp), cancelled and
// changed orders (player_order_changes.cpp) and the delivery of finished units with the delayed
// actions (player_delivery.cpp) are built; their records live in production/, one header each,
// with their saved forms (production/production_records.cpp) and the template values they read
// (production/production_values.h). The player's technology and unit designs are
// its CPlayerTech (players/tech/player_tech.h), which the design operations below forward to.
//
// Depends on: the world layer (worlds, world slots, the current world, the game record), the
// object model (commands, active objects) and the fog planes (the exploration grid).
//
// Files of this folder: world/world_player.h, the player's state in one world (object lists,
// pending orders and the commands the player carries out itself, with the tick that hands every
// other order to its live objects); world/world_player_lists.cpp, the eight object lists with the
// unit accounting, building numbers and statistics; world/world_player_buildings.cpp, searches of
// buildings by kind and the assignment of units to service buildings, through
// world/building_services.h; world/group_moves.cpp, a group move order (command 7 for a list of
// units) as one move order per unit, keeping the group's shape, a line, a square block or a quarter
// turn (commands 129 and 130); race_table.h, the race table with the race and player names, rebuilt
// after every load of the parameter files; tech/design_names.h, the generated names of unit
// designs; tech/player_tech.h, the player's technology (done, available and held-back researches,
// the version of every template type it has, per world) and its unit designs; player_limits.cpp and
// type_count_limit.h, the limit groups and kind-pattern count limits; tech/design_chooser.h, the
// design chooser that picks a computer player's designs and plans its research.
// CPlayer::CreateTypedObject makes an object of a template for a world player (its default equipment, the owner's unit script,
// the best shield level offered), as deliveries will. building_order.h, income_instalment.h and
// saved_unit_buffer.h hold the records of building orders, money paid in instalments and units kept
// off the map; the player saves them with the rest of its data (CPlayer::Save).

#include "core/containers/dyn_array.h"
#include "core/io/saved/serializable.h"
#include "core/text/ref_string.h"
#include "players/production/income_instalment.h"
#include "players/production/delayed_action.h"
#include "players/production/production_order.h"
#include "players/production/ready_unit.h"
#include "players/production/research_entry.h"
#include "players/production/world_production_queue.h"
#include "world/missions/player_statistics.h"
#include "world/tiles/cell_lists.h"
#include "world/world_list.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCommand;
class CDesignChooser;
class CPlayerTech;
class CGameObject;
class CStream;
class CUnitDesign;
class CWorld;
class CWorldPlayer;
struct STypeCountLimit;  // players/type_count_limit.h
struct SBuildingOrder;   // players/production/building_order.h
struct SSavedUnitBuffer; // players/saved_unit_buffer.h

// The number 0..15 of the lowest set bit; 0 when no bit is set.
int LowestSetBit(uint16_t mask);

// One of the four limit groups of a player, counted in money value. The count may pass the
// limit (room is only tested before additions).
struct SLimitGroup {
    int32_t enabled = 1;
    int32_t limit = 50000;
    int32_t count = 0;

    // What can still be added; never below 0.
    int32_t GetFree() const { return count < limit ? limit - count : 0; }
};

// A map position reported with a talk message; z = -1 marks an empty slot.
struct SMarkPosition {
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = -1;
    bool operator==(const SMarkPosition&) const = default;
};

class CPlayer : public CRefPersistent {
public:
    static constexpr uint32_t kClassId = 0x404;
    // playerType of computer players (human players are 1).
    static constexpr int32_t kComputerPlayerType = 2;
    static constexpr int kAlertMarks = 3;
    // Seconds a map mark stays shown.
    static constexpr int kAlertSeconds = 30;

    CPlayer();
    ~CPlayer() override;
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    uint32_t GetClassId() const override { return kClassId; }
    // The saved form: the base, then the player's data in 37 items (player.cpp names them); the
    // world players are object references (each followed by its own form on first occurrence),
    // the technology is its own form in place. A member that fails to load marks the stream
    // refused and reading goes on with the next item. A world player whose world is not in play,
    // or a player whose bit is not 1 << playerIndex, marks the stream refused.
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;

    // Set-up from the player bit, side colour, race, type (1 human, 2 computer), local flag and
    // name (null: a human player gets the profile's name, a computer player none). Resets the
    // relations, covers the exploration grid for the player and makes a world player for every
    // world in play. Returns 1.
    virtual int Setup(uint32_t bit, int side, int raceIndex, int type, int localFlag, const char* text);
    // One game tick (step flags: 1 slow pass, 2 cell pass, 4 full refresh); returns 1.
    virtual int Tick(uint32_t stepFlags);
    // When the player has a world player in world slot i, it empties and frees its lists.
    virtual void ReleaseWorldPlayerLists(int worldIndex);
    // A world entered play (role 1: a further base of a kept player, else 0).
    virtual void CreateWorldPlayer(CWorld* world, int role);
    // A world leaves play (removingAll: every world goes at once). This takes the player's world
    // player of that world out of the game and tells the others.
    virtual void OnWorldRemoved(CWorld* world, int removingAll);

    // --- accessors -------------------------------------------------------------------------------
    CWorldPlayer* GetWorldPlayer(int worldIndex) const
    {
        return worldIndex >= 0 && worldIndex < kWorldSlots ? worldPlayers[worldIndex] : nullptr;
    }
    // The player's design chooser (made in the constructor; null only after a saved game
    // without one).
    CDesignChooser* GetDesignChooser() const { return designChooser; }
    const char16_t* GetName() const { return name.GetText(); }
    void SetName(const char16_t* text) { name = text != nullptr ? text : u""; }
    // The out string shares the name (empty when the player has none).
    void SetNameFrom(CRefWString& out) const { out = name; }
    void SetStatBannerKey(const uint8_t key[16]);
    void GetStatBannerKey(uint8_t key[16]) const;
    int GetSideColor() const { return sideColour; }
    // Values outside 0..15 are ignored.
    void SetSideColor(int colour);
    // Whether units may be moved from one world to the other.
    int IsAllowedTransportFromWorldToWorld(int from, int to) const;
    // Rebinds every world player's talk pack to the race (after a saved game was loaded).
    void RebindTalkPacks();

    // Reports an event position: a position other than the newest mark takes the next of the
    // three slots for 30 seconds.
    void AddMapMark(const SMarkPosition& mark);

    // --- the tick's steps that belong to other parts of the player -------------------------------
    // Pays, delivers and places the building orders (player_building_orders.cpp).
    virtual void ProcessBuildingOrders();
    // Pays the unit orders, starts new ones every sixth tick and delivers finished units
    // (player_production.cpp).
    virtual void PayOrders();
    // Pays and advances the current research (player_research.cpp).
    virtual void ResearchStep();
    // Pays each instalment record when its countdown runs out, to the first world player there is
    // (player_instalments.cpp); a record is removed with its last payment.
    virtual void PayIncomeInstalments();
    // Counts the spying on this player down; a bit whose countdown reaches 0 is cleared.
    virtual void CountDownSpying();
    // Bought spying (a spy center's order through the world player): for 5000 money the
    // players of the sight-share mask see what the player in the slot sees for 400 ticks.
    // Nothing without such a player, while this player spies on it already, or with less money.
    void SpyOnPlayer(int playerIndex, CWorldPlayer* worldPlayer);
    // Counts down the delayed actions and runs those that are due (player_delivery.cpp).
    virtual void RunDelayedActions();
    // Without a world transporter, looks for a world to send a new one to; else hands the one
    // that stands off the map, held by no delayed action, to the first world that has a
    // transport airport and sends it there (player_world_transport.cpp).
    virtual void KeepWorldTransporter();
    // The design chooser's tick (players/tech/design_chooser.h).
    virtual void DesignChooserTick(uint32_t stepFlags);

    // --- operations the world player's commands call ---------------------------------------------
    virtual void AddResearch(int32_t researchId);
    virtual void CancelResearch(int32_t researchId);
    virtual void ToggleResearchPause(int32_t researchId);
    virtual void RemoveDesign(int32_t designId);
    virtual void MoveDesignAfter(int32_t designId, int32_t anchorId);
    // The design id (of an equal registered design, or the new one).
    virtual int32_t RegisterDesign(const CUnitDesign& design);
    virtual void UpdateDesign(const CUnitDesign& design);
    // A design a script adds: registered when the player has its types, else kept pending until
    // it has; an equal design's id when there is one. The id.
    int32_t AddDesignFromScript(const CUnitDesign& design);
    // Removes a registered design by id, or the registered design built as the one given; its
    // requests and orders go as for a design the player removes. 1 when a design was removed.
    int DeleteDesign(int32_t designId);
    int RemoveDesignLike(const CUnitDesign& design);
    // Sets (value != 0) or removes (0) a command the design's units start with.
    int SetDesignPresetCommand(int32_t designId, int32_t command, int32_t value);
    // Copies the technology of another player of the same race (nothing for another race).
    void CopyTechnologyFrom(const CPlayer* other);
    // A new object of the template for the world player (the caller's reference, or null when
    // creation fails): the template's default equipment in mount place 0, the default unit
    // script of the owner's key set, and the best shield level the owner's technology offers
    // (at most the template's highest level).
    CGameObject* CreateTypedObject(int32_t typeId, CWorldPlayer* worldPlayer);

    // --- relations and alliance proposals (player_relations.cpp) ----------------------------------
    // The player's view of the players of a mask (nothing when the mask holds the player's own
    // bit); the sight-share masks follow, and every world player gets the new sight-share mask.
    void MakeAlly(uint16_t mask);
    void MakeNeutral(uint16_t mask);
    void MakeEnemy(uint16_t mask);
    // Every existing player of the mask makes this player an ally, and this player them; the game
    // step refreshes the relations. Nothing when the mask holds the player's own bit.
    void FormAlliance(uint16_t mask);
    // The player commands of the players of indices a and b (from the game's player slots; nothing
    // when either slot is empty; this player need not be either of them). Declaring b an enemy or
    // neutral withdraws a's proposal to b; an ally b answers in kind, a neutral or enemy b keeps
    // its own view. A proposal to a computer player is answered at once (its design chooser's
    // test); to any other player it waits for the answer. The interface announces each change.
    virtual void SetEnemy(int a, int b);
    virtual void SetNeutral(int a, int b);
    virtual void ProposeAlliance(int a, int b);
    // a proposed, b answers. Accepting a proposal that is no longer there changes nothing and
    // announces nothing.
    virtual void AnswerAlliance(int a, int b, int accept);
    // Sets or clears the waiting proposal of player p (its bit and its place in the queue).
    void SetOfferReceived(int p, int flag);
    // The player of the oldest waiting proposal, or -1.
    int GetFirstOfferFrom() const;
    // The design chooser's diplomacy test: a computer player's proposal is always welcome; other
    // players' only when one of this player's computer players accepts alliances.
    virtual int AcceptsAllianceWith(int player);
    // A building order (command 347) of one of the player's world players.
    virtual void OnWorldPlayerCommand(const CCommand& command, CWorldPlayer* worldPlayer);
    // Command 348: the newest order of the template in that world goes, its payment refunded.
    virtual void CancelBuildingOrder(int worldIndex, int32_t templateRef);
    // Sends a gate transporter to fetch a unit of one of its world players for the unit store;
    // 1 when one was sent (player_delivery.cpp).
    virtual int StoreUnit(CGameObject* unit, CWorldPlayer* worldPlayer);

    // --- research queue (player_research.cpp) -----------------------------------------------------
    // Queues the research after its prerequisites that are not done yet. 1 when anything was
    // queued; *blocked is set when the research or a prerequisite is disabled or lies on a
    // prerequisite cycle (then the research itself is not queued).
    int AddResearchWithPrerequisites(int32_t research, int* blocked);
    // Gives the research outright: out of the queue, completed, not announced.
    void GrantResearch(int32_t research);
    // The research's position in the queue, or -1.
    int FindResearch(int32_t research) const;
    const std::vector<SResearchEntry>& GetResearchQueue() const { return researchQueue; }
    int32_t ScaleResearchTime(int32_t ticks) const;
    // A research building came or went; the factor and the queued times follow.
    int AddResearchBuilding(CGameObject* building);
    // Drops the entries of research buildings that are gone without being removed, lowering the
    // count by each; how many went.
    int DropDeadResearchCentres();
    void RemoveResearchBuilding(CGameObject* building);
    void RecalculateResearch();
    // 1 when research buildings are not needed by the race, or the player owns one.
    int MayResearch() const;
    // 1 when the amount was paid in full.
    int PayResearch(int32_t amount, SResearchEntry& entry);

    // --- unit production (player_production.cpp) --------------------------------------------------
    void EnqueueDesign(int32_t designId, CWorldPlayer* worldPlayer);
    void DequeueDesign(int32_t designId, CWorldPlayer* worldPlayer);
    // Requests for the design in the world's queue; the largest int32 when one repeats.
    int32_t CountQueued(int32_t designId, CWorldPlayer* worldPlayer) const;
    int FindQueueSlot(const CWorldPlayer* worldPlayer) const;
    int FindQueueSlotOfWorld(int32_t worldIndex) const;
    int FindOrderBySerial(int32_t serial) const;
    int FindOrderOfDesign(int32_t designId, CWorldPlayer* worldPlayer) const;
    int32_t GetUnitsFactoryMax(int32_t index);
    void SetUnitsFactoryMax(int32_t index, int32_t value);
    int32_t GetUnitsReadyMax(int32_t index);
    void SetUnitsReadyMax(int32_t index, int32_t value);
    int HasUnitsFactoryRoom(int32_t index) const;
    // The production indices the design occupies (its chassis' first); returns the chassis'.
    static int32_t CollectFactoryIndices(const CUnitDesign& design, std::vector<int32_t>* out);
    void StartOrders();

    // --- cancelling and changing orders (player_order_changes.cpp) ---------------------------------
    // Refunds and releases one order; the caller removes it.
    void CancelOrder(int slot, SProductionOrder& order);
    // After the technology changed (changeKind 1, 2) or removed (0) a design.
    void OnDesignChanged(const CUnitDesign* oldDesign, int32_t designId, int32_t ignored, int32_t changeKind);
    void CancelGateProduction(CWorldPlayer* worldPlayer, int32_t kindMask);
    void CancelFirstGateProduction(CWorldPlayer* worldPlayer) { CancelGateProduction(worldPlayer, 1); }
    void CancelSecondGateProduction(CWorldPlayer* worldPlayer) { CancelGateProduction(worldPlayer, 2); }
    void DropWorldOrders(CWorldPlayer* worldPlayer);

    // --- building orders (player_building_orders.cpp) ----------------------------------------------
    // Adds an order for a building: the template and place of a command 347 (held), or an existing
    // building to be moved (held; it costs nothing). Orders on the tunnel layer are ignored; a
    // human player's order whose footprint overlaps one of its orders on the same layer is
    // dropped.
    void AddBuildingOrder(CCommand* command, CWorldPlayer* worldPlayer, CGameObject* building, int32_t retryCount);
    // 1 when a footprint (the twelve words of a building order) standing at (x, y) overlaps that of
    // a building the player ordered and has not placed yet for the world player on that layer:
    // an order in payment or a placement waiting for its delivery.
    int OverlapsPendingBuilding(CWorldPlayer* worldPlayer, int x, int y, int layer, const int32_t footprint[12]) const;
    // A command 347 for the template at (x, y) on the building's layer, ordered for its owner.
    void OrderBuildingAt(CGameObject* building, int32_t templateRef, int x, int y, int orientation);
    void OrderBuildingMove(CGameObject* building);
    // Hands the building to a new delivery object of the race; 1 when it accepted (a placement
    // record then waits for its report).
    int PlaceOrderedBuilding(CCommand* command, int32_t reserved, CWorldPlayer* worldPlayer, CGameObject* building,
                             int direction, int32_t retryCount, int lastTry);
    // A delivery object reports back. A moved building that could not be placed is ordered again,
    // at most twice.
    void OnBuildingPlaced(int placed, int x, int y, int layer, int orientation, int32_t templateRef,
                          CGameObject* building);
    // A building delivery settles its order (success 1 placed or collected, 0 failed): the
    // placement record that matches is removed, and a moved building whose delivery failed is
    // ordered again as OnBuildingPlaced says.
    void SettleOrder(int success, int x, int y, int layer, int heading, int32_t templateRef, CGameObject* object)
    {
        OnBuildingPlaced(success, x, y, layer, heading, templateRef, object);
    }
    // A building delivered at once, without payment (scripts); 1 when the delivery was accepted.
    int OrderBuilding(int32_t templateRef, int x, int y, int layer, int orientation, int direction,
                      CWorldPlayer* worldPlayer);
    int32_t GetBuildingsFactoryMax(int32_t index);
    void SetBuildingsFactoryMax(int32_t index, int32_t value);
    int HasBuildingsFactoryRoom(int32_t index) const;
    // Drops the world player's building orders, without refund: those with a command (all of
    // them, and its placement records, with everything).
    void DropWorldBuildingOrders(CWorldPlayer* worldPlayer, bool everything);
    // The building orders and placements of the world player are dropped without giving
    // anything back (every world goes at once).
    void ForgetWorldBuildingOrders(CWorldPlayer* worldPlayer);

    // --- delivery (player_delivery.cpp) -----------------------------------------------------------
    void DeliverReadyUnits();
    // A delivering transporter arrived: its slot is freed after its remaining travel time.
    void ReleaseDeliverySlotLater(CGameObject* transporter, int forBuildings);
    void ReleaseUnitSlotLater(CGameObject* transporter) { ReleaseDeliverySlotLater(transporter, 0); }
    void ReleaseBuildingSlotLater(CGameObject* transporter) { ReleaseDeliverySlotLater(transporter, 1); }
    // A delivery errand (kind 0 a unit's, 1 a building's) ended: its slot is freed once the
    // delivery object has flown the rest of its way out.
    void EndDeliveryErrand(CGameObject* lifter, int kind) { ReleaseDeliverySlotLater(lifter, kind != 0 ? 1 : 0); }
    // A transporter of `role` (1 delivery, 2 airport) left the world for `targetWorld`: a delivery
    // ends and the next group may go after 80 ticks; another transporter is handed on after the
    // trip (player_transporters.cpp).
    void OnTransporterLeft(CGameObject* transporter, int role, int targetWorld);
    // A transporter of `role` was destroyed: it is replaced after 160 ticks.
    void OnTransporterLost(CGameObject* transporter, int role);
    // A unit made from the design and brought in at (x, y) (a layer-1 tile gives null), or null
    // when the delivery was refused; the world holds the unit.
    CGameObject* CreateUnitTransported(const CUnitDesign& design, int x, int y, int layer, int direction,
                                       CWorldPlayer* worldPlayer);
    // A new supply center (building kind 3) gets its first supply carrier: the player's first
    // design of a carrier chassis (class 0x700101), else a design of the first such chassis the
    // technology offers, brought in to the building's tile like a script's transported unit.
    // The unit, or null when the player has no carrier or the delivery was refused.
    CGameObject* CreateCarrierForBuilding(CGameObject* building);

    // --- transport between worlds (player_world_transport.cpp) -------------------------------------
    // The table entry [from][to] while both world slots hold a world, else 0.
    int IsTransportAllowed(int from, int to) const;
    // Nothing when either world is outside 0..3.
    void SetTransportAllowed(int from, int to, int32_t value);
    // The first world player (worlds 0..3) of a mission world (role 0), or null.
    CWorldPlayer* FindMissionWorldPlayer() const;
    // The ticks a trip from world `from` to world `to` takes: the travel times of the missions
    // running there (0 for the same world or without a mission).
    static int32_t GetWorldTravelTime(int from, int to);
    // A flying unit leaves its map for world `world` and arrives there after the travel time.
    void TransportUnitToWorld(CGameObject* unit, int world);
    // A completed airport of a further world asks for the world transporter.
    void RequestWorldTransporter(CGameObject* airport);
    // Makes the world transporter at the airport (mode 1: it docks at once); always 0.
    int SendWorldTransporter(CGameObject* airport, int mode);
    void FindWorldTransporterTarget();
    // The delayed actions of kinds 3 (the world transporter sent on) and 4 (a unit arrives).
    void SendWorldTransporterOn(SDelayedPlayerAction& action);
    void BringUnitIntoWorld(SDelayedPlayerAction& action);

    // --- sight (player_sight.cpp) -------------------------------------------------------------------
    // Uncovers the world's rectangle on a layer for the players that see with this one (its
    // sight sharers and spies): in every cell that hides it from one of them, only the bits of
    // players outside both groups stay set. Cells newly uncovered for the local player refresh.
    void ClearSightInRect(CWorld* world, int layer);
    // The player's share of the exploration grid in a saved game: 8192 bits (1024 bytes), one per
    // cell in grid order (layer, row, column), set where the cell hides from the player. Reading
    // sets or clears only the player's own bit of each cell, so every loaded player restores its
    // own share. 1 when the stream is still good.
    int WritePlayerExplorationBits(CStream& stream) const;
    int ReadPlayerExplorationBits(CStream& stream);

    // --- limit groups (player_limits.cpp) --------------------------------------------------------
    int IsMilitaryUnitsLimitEnabled() const { return militaryUnitsLimit.enabled; }
    int32_t GetFreeMilitaryUnits() const { return militaryUnitsLimit.GetFree(); }
    void AddMilitaryUnits(int32_t n) { militaryUnitsLimit.count += n; }
    void SubtractMilitaryUnits(int32_t n) { militaryUnitsLimit.count -= n; }
    int EnableMilitaryUnitsLimit(int v) { return militaryUnitsLimit.enabled = v; }
    void SetMilitaryUnitsLimit(int32_t v) { militaryUnitsLimit.limit = v; }
    int32_t GetMilitaryUnitsLimit() const { return militaryUnitsLimit.limit; }
    int IsCivilUnitsLimitEnabled() const { return civilUnitsLimit.enabled; }
    int32_t GetFreeCivilUnits() const { return civilUnitsLimit.GetFree(); }
    void AddCivilUnits(int32_t n) { civilUnitsLimit.count += n; }
    void SubtractCivilUnits(int32_t n) { civilUnitsLimit.count -= n; }
    int EnableCivilUnitsLimit(int v) { return civilUnitsLimit.enabled = v; }
    void SetCivilUnitsLimit(int32_t v) { civilUnitsLimit.limit = v; }
    int32_t GetCivilUnitsLimit() const { return civilUnitsLimit.limit; }
    int IsMilitaryBuildingsLimitEnabled() const { return militaryBuildingsLimit.enabled; }
    int32_t GetFreeMilitaryBuildings() const { return militaryBuildingsLimit.GetFree(); }
    void AddMilitaryBuildings(int32_t n) { militaryBuildingsLimit.count += n; }
    void SubtractMilitaryBuildings(int32_t n) { militaryBuildingsLimit.count -= n; }
    int EnableMilitaryBuildingsLimit(int v) { return militaryBuildingsLimit.enabled = v; }
    void SetMilitaryBuildingsLimit(int32_t v) { militaryBuildingsLimit.limit = v; }
    int32_t GetMilitaryBuildingsLimit() const { return militaryBuildingsLimit.limit; }
    int IsCivilBuildingsLimitEnabled() const { return civilBuildingsLimit.enabled; }
    int32_t GetFreeCivilBuildings() const { return civilBuildingsLimit.GetFree(); }
    void AddCivilBuildings(int32_t n) { civilBuildingsLimit.count += n; }
    void SubtractCivilBuildings(int32_t n) { civilBuildingsLimit.count -= n; }
    int EnableCivilBuildingsLimit(int v) { return civilBuildingsLimit.enabled = v; }
    void SetCivilBuildingsLimit(int32_t v) { civilBuildingsLimit.limit = v; }
    int32_t GetCivilBuildingsLimit() const { return civilBuildingsLimit.limit; }

    // --- kind-pattern count limits (player_limits.cpp) -------------------------------------------
    // limit >= 0 appends a record {reduced pattern, limit, objects matching now} (an earlier record
    // of the same pattern stays, so both apply); limit < 0 removes the first record of that
    // pattern.
    void SetTypeCountLimit(const CUnitDesign& pattern, int32_t limit);
    static int MatchesTypeCountLimit(const CUnitDesign& design, const STypeCountLimit& record);
    // 0 when a record matching the object is full, else 1.
    virtual int CanAddObjectOfKind(CGameObject* object);
    void IncrementTypeCount(CGameObject* object);
    void DecrementTypeCount(CGameObject* object);
    void DecrementTypeCountOfDesign(const CUnitDesign& design);
    // The objects matching the pattern that the player has now in its worlds: live units, the
    // units its carriers carry and the units its kind-15 buildings hold.
    int32_t CountObjectsOfKind(const CUnitDesign& pattern);

    // --- fields, in the order of the player's data ------------------------------------------------
    CWorldPlayer* worldPlayers[kWorldSlots] = {}; // owned (one reference each)
    std::unique_ptr<CPlayerTech> tech;
    CRefWString name;
    uint8_t statBannerKey[16] = {};
    int32_t race = 0;
    uint16_t playerBit = 1;
    int32_t playerIndex = 0;
    int32_t sideColour = 0;
    uint16_t allyMask = 0;
    uint16_t spiedByMask = 0;
    uint16_t notSpiedByMask = 0xFFFF;
    uint16_t sightShareMask = 1;
    uint16_t notSightShareMask = 0xFFFE;
    uint16_t neutralMask = 0;
    uint16_t enemyMask = 0xFFFE;
    int32_t playerType = 2;
    int32_t keepOnWorldRemoval = 0;
    int32_t isLocal = 0;
    int32_t firstTick = 1;
    int32_t money = 0;
    SLimitGroup militaryUnitsLimit;
    SLimitGroup civilUnitsLimit;
    SLimitGroup militaryBuildingsLimit;
    SLimitGroup civilBuildingsLimit;
    uint16_t allianceOffersSent = 0;
    uint16_t allianceOffersReceived = 0;
    CDynArray<int32_t> allianceOfferQueue; // the waiting proposers, oldest first, each once
    // The design chooser (counted); only computer players use it.
    CDesignChooser* designChooser = nullptr;
    CDynArray<SIncomeInstalment> incomeInstalments;
    int32_t maxBuildingTransporters = 6;
    // Building orders: per production index the most orders and the orders in production, the
    // orders being paid and the placements waiting for a free spot.
    CDynArray<int32_t> buildingsFactoryMax;
    CDynArray<int32_t> buildingsFactoryBusy;
    std::vector<SBuildingOrder> buildingOrders;
    std::vector<SBuildingOrder> buildingPlacements;
    int32_t buildingTransportersBusy = 0;
    // The research queue (player_research.cpp). researchCentres is null while the player owns
    // no research building.
    std::vector<SResearchEntry> researchQueue;
    int32_t currentResearch = -1;
    CObjectRefArray* researchCentres = nullptr;
    int32_t researchCentreCount = 0;
    float researchTimeFactor = 1.0f;
    int32_t researchPayCountdown = 0;
    int32_t researchShort = 0;
    int32_t researchInstalment = 0;
    SMarkPosition alertMarks[kAlertMarks];
    int32_t alertTicks[kAlertMarks] = {};
    int32_t nextAlertMark = 0;
    CDynArray<int32_t> scriptData;
    CObjectRefArray scriptUnits;
    CDynArray<int32_t> scriptUnitKeep;
    int32_t canGiveUnits = 1;
    int32_t canGiveMoney = 1;
    int32_t researchPaused = 0;
    int32_t productionPaused = 0;
    int32_t spyTicks[kPlayerSlots] = {};
    int32_t maxUnitTransporters = 6;
    // Unit production (player_production.cpp): per production index the most orders in
    // production, the most orders plus finished units waiting, the orders in production and the
    // finished units waiting; grown on demand.
    CDynArray<int32_t> unitsFactoryMax;
    CDynArray<int32_t> unitsReadyMax;
    CDynArray<int32_t> unitsFactoryBusy;
    CDynArray<int32_t> unitsReadyCount;
    int32_t queueSerial = 0;
    int32_t productionStartCountdown = 0;
    std::vector<SWorldProductionQueue> productionQueues;
    std::vector<SProductionOrder> productionOrders;
    std::vector<SReadyUnit> readyUnits;
    // Delivery (player_delivery.cpp).
    int32_t unitTransportersBusy = 0;
    CGameObject* unitTransporter = nullptr;  // counted
    CGameObject* worldTransporter = nullptr; // counted
    std::vector<SDelayedPlayerAction> delayedActions;
    int32_t transportAllowed[kWorldSlots * kWorldSlots];
    int32_t maxPlacementRetries = 5;
    int32_t placementRetryDelay = 20;
    std::vector<SSavedUnitBuffer> savedUnits; // units kept off the map, by key
    std::vector<STypeCountLimit> typeCountLimits;

private:
    void ReleaseProductionLinks();
    void PickCurrentResearch();
    void StartCurrentResearch();
    void SetResearchInstalment();
    void RenumberResearch();
    void CompleteCurrentResearch();
    void RemoveResearchAt(int position);
    int AddResearchChecked(int32_t research, int* blocked, std::vector<int32_t>& visiting);
    void PayOrder(SProductionOrder& order, int32_t amount, CWorldPlayer* worldPlayer);
    void CompleteOrder(size_t index);
    // Fills a finished-unit record from its design and world: delivery mode, kind, size, delay;
    // counts it in unitsReadyCount.
    void MakeReadyUnit(SReadyUnit& record);
    // Gives back what an order holds (reservation, count limits, production indices).
    void ReleaseOrderHolds(SProductionOrder& order, CWorldPlayer* worldPlayer, bool countLimits);
    void RefundOrder(SProductionOrder& order, int32_t amount, CWorldPlayer* worldPlayer);
    void ReleaseReadyCount(SReadyUnit& record);
    // Runs one delivery of a finished unit; 1 when the record is done with.
    int DeliverArriving(SReadyUnit& record);
    int DeliverThroughGate(SReadyUnit& record);
    void RunDelayedAction(SDelayedPlayerAction& action);
    void IncrementTypeCountOfDesign(const CUnitDesign& design);
    int TypeCountLimitReached(const CUnitDesign& design) const;

    // Makes the world player of world slot i, bound to this player and the world.
    void MakeWorldPlayer(int worldIndex, CWorld* world, int role);
    void ReleaseScriptUnitsOf(CWorld* world);
    // The steps of a world's removal (player_world_removal.cpp).
    void EndAlliancesOnWorldRemoval();
    // The world player that takes over from the removed world's: among those of worlds still in
    // play ("AI.AvailableWorlds"), the first in world order unless a later one is the main base;
    // null when there is none.
    CWorldPlayer* ChooseSuccessor(int removedIndex) const;
    void HandOverTransporters(CWorld* world, CWorldPlayer* removed, CWorldPlayer* successor);
    void HandOverDelayedActions(CWorld* world, int removedIndex, CWorldPlayer* removed, CWorldPlayer* successor);
    void DropResearchCentresOf(CWorldPlayer* removed);
    // Finished units waiting for the removed world go to the world of a production airport or
    // landing zone elsewhere, or are dropped with their limit weight, counts and slot.
    void HandOverReadyUnits(int removedIndex, CWorldPlayer* removed, CWorldPlayer* successor);
    // The removed world's live units leave the unit limit groups and the kind-pattern counts, as
    // do the units its production airports hold.
    void ReleaseWorldUnitCounts(CWorldPlayer* removed);
    // What the removed world player's objects on the removed world's map still hold goes back:
    // buildings' reserved limit weights, carried loads, collected loads and delivery slots.
    void ReleaseWorldObjects(CWorld* world, CWorldPlayer* removed);
    // A carrier's load leaves the accounts: a unit its counts, a building its limit weight.
    void ReleaseCarriedObject(CGameObject* carrier);
};
