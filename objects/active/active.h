#pragma once
// Active objects: everything on the map that has an owner and can act (units, buildings and the
// special classes derive from it). On top of the map object it holds the owner and platoon, four
// mount slots each with a sub-object, a shield, the disable counter of electric damage,
// experience, day-and-night lights, visibility masks and the command queue that receives
// CCommand records. The owner, platoons, weapons and the interface are reached through the
// active-object service (objects/active/active_services.h).
//
// Queue modes: recording appends received queueable commands without running them; quick
// recording appends them and runs the queue as they arrive; running means the queue position
// names the command being executed; repeat keeps finished commands (unless they report done)
// and starts again from the first when the queue ends.
//
// Files: active.cpp (commands, damage, tick), active_links.cpp (mounts, owner, platoon, voice,
// stages, saved form), active_experience.cpp (experience, purchases, upgrades, weapon queries).

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "objects/commands/command.h"
#include "objects/commands/command_list.h"
#include "objects/map_object.h"
#include "objects/parameters/parameter_database.h"

namespace QueueMode {
constexpr uint32_t Recording = 1u << 0;
constexpr uint32_t QuickRecording = 1u << 1;
constexpr uint32_t Running = 1u << 2;
constexpr uint32_t Repeat = 1u << 3;
} // namespace QueueMode

// Template values the active objects read.
namespace ActiveValue {
constexpr int Regeneration = 17; // low 16 bits: hit points per 16 ticks
constexpr int DisableThreshold = 19;
constexpr int DisableDecayPeriod = 20;
constexpr int SightRange = 23;
constexpr int VoiceSet = 25;
constexpr int ShieldType = 27;
constexpr int MaxShieldIndex = 28;
constexpr int MountPoint0 = 29; // 29..32: mount points 0..3, 0 for no slot
constexpr int EquipmentPrice = 6;
} // namespace ActiveValue

// Aura flag bits: the low byte holds this visibility pass, the high byte the previous one.
namespace AuraFlag {
constexpr uint16_t BlockableEffect = 0x01; // an effect that BlocksEffect on the same object stops
constexpr uint16_t Experience = 0x02;
constexpr uint16_t Regeneration = 0x04;
constexpr uint16_t Shield = 0x08;
constexpr uint16_t BlocksEffect = 0x10;
} // namespace AuraFlag

class CActiveWorld;

class CActive : public CMapObject {
public:
    static constexpr CTypeMask kClassId = ClassId::Active;
    static constexpr int kMountSlots = 4;
    static constexpr uint16_t kMaxDisableCounter = 65535;
    static constexpr int kMaxExperienceLevel = 8;
    // The longest command queue a saved game may hold; longer ones are refused as damaged.
    static constexpr uint32_t kMaxSavedQueue = 0x10000;

    CActive();
    ~CActive() override;

    // --- class and lifetime ------------------------------------------------------------------------
    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void Uninitialise() override;
    void DropObjectLinks() override;
    int InitFromTemplate(int32_t templateRef) override;
    void AfterCreate(int32_t value) override;
    const CUnitDesign* ApplyDesign(const CUnitDesign* design) override { return design; }
    void ReleaseLinks(int stage) override;
    void OnWorldRemoved(CWorld* world) override;
    void OnStage(int stage) override;
    void RegisterId() override;

    // --- mounts ------------------------------------------------------------------------------------
    CGameObject* GetMountedObject(int index, int ignored) override;
    // Slot -1 takes the first empty slot that the template gives a mount point; with the stack
    // flag an occupied slot passes the object on to its occupant.
    int MountObject(CGameObject* object, int index, int stack) override;
    int UnmountIndex(int index, int ignored) override;
    int UnmountObject(CGameObject* object, int index) override;
    void GetMountPoint(CGameObject* mounted, SMapOffset* out) override;
    void GetMountPointAngles(CGameObject* mounted, int8_t* centre, uint8_t* halfWidth) override;
    CGameObject* GetSubObject(int index) override;
    int MountSubObject(CGameObject* object, int index) override;
    int UnmountSubIndex(int index) override;
    int UnmountSubObject(CGameObject* object, int index) override;
    uint32_t GetMountFlags() override { return m_mountFlags; }
    uint32_t QueryMountFlags(int a, int b) override;
    void RefreshAttachment() override;
    void PickVariant() override;
    uint16_t CountAmmunition() override;
    uint16_t CountMaxAmmunition() override;

    // --- removal and destruction -------------------------------------------------------------------
    void OnRemoved(int killed) override;
    void SpawnDestroyEffect() override;
    bool SpawnRemains(int damage, uint32_t hitFlags) override;

    // --- owner -------------------------------------------------------------------------------------
    CWorldPlayer* GetOwner() override { return m_owner; }
    int SetOwner(CWorldPlayer* owner) override;
    virtual void ChangeOwner(CWorldPlayer* owner);
    int GetColour() override { return m_colour; }
    // The owner's side colour (0 without an owner).
    uint32_t GetSideColourIndex() override;
    virtual void SetColour(int value) { m_colour = uint8_t(value); }

    // --- tick and state ----------------------------------------------------------------------------
    int Tick(uint32_t tickFlags) override;
    // The tick of buildings: no animation, command or mount steps; regeneration only when the
    // template gives a positive amount.
    int TickBuilding(uint32_t tickFlags);
    void SetLights(int value) override;
    virtual void Disable();
    virtual void Enable();
    virtual void SetHighFlag(int on, int withVoice);
    int IsSelected() override { return HasFlags(ObjectFlag::Selected) ? 1 : 0; }
    // The status byte is the object's own recycle percent; 255 takes the owner's default.
    virtual void SetStatusByte(uint8_t value) { m_statusByte = value; }
    virtual uint8_t GetStatusByte() { return m_statusByte; }
    // The percent of its price that recycling or selling the object returns: the status byte;
    // units and buildings take their owner's percent for 255.
    virtual int GetRecyclePercent() { return m_statusByte != 255 ? m_statusByte : 0; }
    virtual void RegenerationOn();
    virtual void RegenerationOff() { ClearFlagBits(ObjectFlag::Regenerating); }
    void SetInterfacePending() override { SetFlagBits(ObjectFlag::InterfacePending); }
    // The sight pass of one object; AfterSightUpdate follows it.
    virtual void UpdateSight();
    virtual void AfterSightUpdate() {}

    // --- damage ------------------------------------------------------------------------------------
    int Hit(CGameObject* source, const SMapPosition& position, int pointIndex, int damage, int electricDamage,
            uint32_t hitFlags, int* shieldHit, int report) override;
    int HitNoSource(const SMapPosition& position, int pointIndex, int damage, int electricDamage,
                    uint32_t hitFlags) override;
    CGameObject* GetLastAttacker() override { return m_lastAttacker; }
    void ClearLastAttacker() override;
    uint32_t GetLastHitTick() override { return m_lastHitTick; }
    uint32_t GetMarkTick() override { return m_markTick; }
    void SetMarkTick(uint32_t tick) { m_markTick = tick; }
    // The reaction to an attacker; 0 here, derived classes react.
    virtual int OnAttacked() { return 0; }
    // Applies electric damage to the shield and the disable counter; the damage left for the base hit.
    int TakeElectricDamage(int electricDamage, int* shieldHit);

    // --- values ------------------------------------------------------------------------------------
    int GetMaxHitPoints() override;
    int GetShieldPoints() override { return m_shieldPoints; }
    int GetMaxShieldPoints() override { return m_shieldMax; }
    int GetExperienceLevel() override;
    int GetMaxExperienceLevel() override { return kMaxExperienceLevel; }
    int GetDisableCounter() override { return m_disableCounter; }
    // The damage counter of a unit made again from its state record (clamped to the counter's
    // range); a counter above 0 starts its decay countdown as a hit would.
    void RestoreDisableCounter(int counter);
    int GetDisableThreshold() override { return GetTemplateValue(ActiveValue::DisableThreshold); }
    int GetSightRange() override;
    void SetShield(int typeIndex) override;
    void SetDesignNumber(int32_t value) override { m_designNumber = value; }
    int32_t GetDesignNumber() override { return m_designNumber; }
    void SetAuraBlockableEffect() override { m_auraFlags |= AuraFlag::BlockableEffect; }
    void SetAuraExperience(int levels) override;
    void SetAuraRegeneration(int multiplier) override;
    void SetAuraShield(int value) override;
    void SetAuraBlock() override { m_auraFlags |= AuraFlag::BlocksEffect; }
    // The own position; the heading passed in is rounded to a multiple of 32 (up from 15 in the
    // low five bits). An active object gives no exit point of its own.
    void GetEntryPoint(SMapPosition* out, int* heading) override;
    void GetExitPoint(SMapPosition* /*out*/, int* /*heading*/) override {}
    // Asks the mounted objects in turn, or-ing their answers, until one engages (bit 2).
    int OfferIncoming(CGameObject* projectile, int defenceFlags) override;
    virtual void GetExactPositionAndHeading(SMapPosition* out, int* heading);
    int HasWeaponNeedingAmmo() override;
    virtual int GetWeaponDamageSum();
    virtual int GetWeaponElectricSum();
    virtual int GetLongestWeaponRange();
    // The exchange equipment that re-equips a slot of this mount word over time; -1: the change
    // happens at once.
    virtual int32_t GetExchangeTemplate(int /*mountWord*/) { return -1; }

    // --- commands ----------------------------------------------------------------------------------
    // Runs a command; 0 here, units and buildings override it.
    virtual int ExecuteCommand(CCommand* /*command*/) { return 0; }
    virtual int IsBusy() { return 0; }
    // Whether a command the object took is still running; a queue that starts meanwhile waits.
    virtual int IsBusyWithCommand() { return 0; }
    // The command the object is carrying out (units: the one their script took), or null.
    virtual CCommand* GetRunningCommand() const { return nullptr; }
    // Queues or executes a command by number and queue mode; 0 for numbers outside the handled ranges.
    virtual int ReceiveCommand(CCommand* command);
    // Moves on in the queue after `finished` ended; keep 0 drops it from a repeating queue.
    virtual int NextQueuedCommand(CCommand* finished, int keep);
    // Runs the current command, if any (the command step of the tick).
    void RunCurrentCommand();

    // --- the command panel -------------------------------------------------------------------------
    // Adds the object's commands to the list (merged with those of the other selected objects).
    virtual void BuildCommandList(CCommandList& /*list*/) {}
    // Whether the object offers the command.
    virtual int IsCommandAvailable(int /*command*/) { return 0; }
    // The caption, hint and picture of the command's button; 0 when the object has no such
    // command.
    virtual int GetCommandTexts(int /*command*/, CRefWString* /*caption*/, CRefWString* /*hint*/, int32_t* /*picture*/)
    {
        return 0;
    }

    // --- voice -------------------------------------------------------------------------------------
    // A unit voice message of `kind` (0..3; -1 silent) through the owner, when it has an interface.
    virtual void PlayAcknowledge(int kind);
    virtual void PlayTalkAt(int kind, const SMapPosition& position);

    // --- platoon and buildings ---------------------------------------------------------------------
    virtual int SetPlatoon(CActive* platoon, int leave);
    virtual void SetPlatoonRaw(CActive* platoon) { m_platoon = platoon; }
    virtual void AssignToBuilding();
    CActive* GetPlatoon() const { return m_platoon; }
    // Bit 0 set: the object counts as military in its owner's limit groups.
    virtual int IsMilitary() { return 0; }
    // The pointer picks an active object while it stands on the map (listed in its cells).
    int IsSelectable() override { return HasFlags(ObjectFlag::Placed) ? 1 : 0; }
    // Whether the object counts in its owner's unit limits: commandables and units do, except
    // the unit that carries an object.
    virtual int CountsTowardLimits()
    {
        return IsKind(GetClassId(), ClassId::Commandable) && !IsKind(GetClassId(), ClassId::LinkedUnit) ? 1 : 0;
    }

    // --- direct operations -------------------------------------------------------------------------
    // An owner talk event of `kind` with data and value.
    void NotifyOwner(int kind, const SMapPosition* data, int value);
    void SignalOwner();
    void ReportPosition();
    // 2i for mount i, 2i + 1 for the sub-object of mount i, else -1.
    int FindMountIndex(CGameObject* object);
    void ForwardToMountIndex(int codedIndex, CGameObject* object, CGameObject* other);
    void GetMuzzlePosition(SMapPosition* out, int* heading);
    int GetMuzzleHeight();
    // Heals by `amount` up to the maximum; 1 when the object is at full health.
    int AddHitPoints(int amount);
    void ResetDisable();
    void SetLightsMode(uint8_t mode);
    uint8_t GetLightsMode() const { return m_lightsMode; }

    // --- experience, purchases, upgrades (active_experience.cpp) -----------------------------------
    // Copies the level table (points, hit-point bonus %, sight bonus and four further columns per
    // level) from the parameter database; a table that could not be built is all zeros.
    static void LoadExperienceTable(const ExperienceTable table, bool built);
    static int32_t GetExperienceValue(int level, int column);
    void AddExperience(CGameObject* victim);
    void SetExperienceLevel(int level);
    // Points read back from a level file (0..0xFFFF), with the level they reach in the table:
    // the highest level whose threshold is above 0 and at most the points.
    void SetExperiencePoints(int points);
    int32_t GetTypeValue(int column);
    void BuyShield(int typeIndex);
    void BuyNextShield();
    void SetShieldLimited(int typeIndex);
    int IsShieldBelowTechnology();
    void ReEquip(int mode, int slot, int32_t equipment, int32_t subEquipment);
    int IsReEquipping();
    void UpgradeMounts();
    int CanUpgradeMounts();
    int IsWeaponBelowTechnology(CGameObject* mounted);
    void UpgradeTemplate();
    int HasRegisteredWeaponMount();
    // A mounted weapon of kind 7, the kind whose fire-at-will mode a building switches.
    int HasFireAtWillWeapon();
    int HasNonPassiveWeapon();
    int VisitWeaponMounts();
    // The weapon commands, handed to every mounted weapon and weapon sub-object: 10 attacks the
    // command's target object (unlimited salvos), 11 the tile of parameter bytes 0-2 (one salvo);
    // any other number (299, the panel's stop) makes them drop their ordered targets.
    void UseWeapons(CCommand* command);
    int ReloadWeaponMounts();
    int UpgradeWeaponMounts();
    int RefillToMaximum();
    int ClearDamage();
    int RestoreShield();

    // --- Sight and visibility ----------------------------------------------------------------------
    // Who sees the object, who it is hidden from and who marked it: 16-bit player masks, rolled
    // over by BeginSightPass at the start of every sight pass. The sight pass explores the cells
    // within the object's sight range for its side, marks the enemy objects it can see there and
    // announces newly spotted enemies and newly found resource fields (active_sight.cpp).
    uint16_t GetSeenMask() override { return uint16_t(GetVisibility() | m_prevSeenMask); }
    void BeginSightPass(int ignored) override;
    uint16_t IsSeenBy(uint16_t mask) override { return uint16_t(mask & (GetVisibility() | m_prevSeenMask)); }
    int IsSeenByAll(uint16_t mask) override { return (GetVisibility() & mask) == mask ? 1 : 0; }
    void MarkSeen(uint16_t mask) override;
    void MarkSeenOnce(uint16_t mask) override;
    void MarkHidden(uint16_t mask) override;
    uint16_t IsHiddenFrom(uint16_t mask) override { return uint16_t(mask & (m_hiddenMask | m_prevHiddenMask)); }
    int IsUnseenByOthers(uint16_t mask) override;
    int IsNotCamouflaged() override;
    void MarkMask(uint16_t mask) override { m_markMask |= mask; }
    uint16_t IsMarkedBy(uint16_t mask) override { return uint16_t(mask & (m_markMask | m_prevMarkMask)); }
    // Explores the cells in sight range for the side and marks the enemies seen there; the
    // report flag announces resource fields found in newly explored cells.
    void RevealCells(uint16_t side, uint16_t enemies, int report);
    // The same in the tunnels: the object's own cell and the eight around it.
    void RevealTunnelCells(uint16_t side, uint16_t enemies, int report);
    // Whether the ground between two points (1/256 tile; 13-bit heights) stays below the line.
    static int HasLineOfSight(int x0, int y0, int h0, int x1, int y1, int h1);
    // Whether every tile between two points has a tunnel.
    static int HasTunnelLine(int x0, int y0, int x1, int y1);
    // Announces a resource field in a newly explored cell unless it reaches into a cell the
    // owner explored before; nothing for tunnels.
    void ReportDiscoveredArea(int cellX, int cellY, int tunnel);
    // Talk event "resources found" to the owner and its allies in the same world.
    void NotifyDiscovery(int tileX, int tileY);
    // The sight range in cells, as the sight circle holds it (0..31).
    int GetSightRadius();
    uint16_t GetPrevSeenMask() const { return m_prevSeenMask; }
    uint16_t GetHiddenMask() const { return m_hiddenMask; }
    uint16_t GetPrevHiddenMask() const { return m_prevHiddenMask; }
    uint16_t GetMarkMask() const { return m_markMask; }
    uint16_t GetPrevMarkMask() const { return m_prevMarkMask; }

    // Object searches (active_search.cpp) ---------------------------------------------------------
    // Every search walks the cells of the sight circle of its radius (0..31) around a position,
    // inside the owner's world, and only the cells where a wanted player has objects.
    CGameObject* FindBestObject(uint32_t filters, uint32_t players, int criterion, uint32_t classes,
                                int radius) override;
    void FindObjects(uint32_t filters, uint32_t players, uint32_t classes, const SMapPosition& position,
                     int radius) override;
    void FindObjectsAround(uint32_t filters, uint32_t players, uint32_t classes, int radius) override;
    void SortFoundObjects() override;
    int GetFoundCount() override;
    bool BeginFoundObjects() override;
    CGameObject* NextFoundObject() override;
    void ClearFoundObjects() override;
    CGameObject* FindNearestTarget(int radius) override;
    CGameObject* FindNearestTargetFiltered(uint32_t filters, int radius) override;
    CGameObject* FindNearestEnemy(uint32_t filters, int radius) override;
    CGameObject* FindNearestArtefact(uint32_t kindMask, int radius) override;
    // Whether the tile lies in the owner's world and the layer is 0 or 1.
    bool IsInsideWorld(int tileX, int tileY, int layer);
    static bool IsMountIndex(int index) { return index >= 0 && index <= 3; }
    // Whether the reference names an existing record of a unit table (category 4) of the
    // owner player's race.
    bool IsOwnRaceTemplate(int32_t templateRef);
    // The owner world player's building searches from the object's tile; null for none.
    CGameObject* FindOwnBuilding(int kind);
    CGameObject* FindOwnBuildingNear(int kind);

    // --- fields ------------------------------------------------------------------------------------
    CCommand* GetCurrentCommand() const { return m_currentCommand; }
    uint32_t GetQueueMode() const { return m_queueMode; }
    int32_t GetQueuePosition() const { return m_queuePosition; }
    const TRefPtrArray<CCommand>& GetQueue() const { return m_queue; }
    void SetShieldState(bool present, uint16_t points, uint16_t maximum, uint8_t rechargeDelay)
    {
        m_shieldPresent = present ? 1 : 0;
        m_shieldPoints = points;
        m_shieldMax = maximum;
        m_shieldRechargeDelay = rechargeDelay;
    }
    bool HasShield() const { return m_shieldPresent != 0; }
    int32_t GetShieldType() const { return m_shieldType; }
    uint8_t GetShieldRechargeDelay() const { return m_shieldRechargeDelay; }
    uint8_t GetDisableCountdown() const { return m_disableCountdown; }
    int8_t GetShieldCountdown() const { return m_shieldCountdown; }
    void SetShieldCountdown(int8_t value) { m_shieldCountdown = value; }
    uint32_t GetUpgradeSpending() const { return m_upgradeSpending; }
    uint16_t GetExperiencePoints() const { return m_experiencePoints; }
    uint8_t GetStoredExperienceLevel() const { return m_experienceLevel; }
    uint16_t GetAuraFlags() const { return m_auraFlags; }
    void SetAuraFlags(uint16_t flags) { m_auraFlags = flags; }
    uint16_t GetAuraValues() const { return m_auraValues; }
    CSoundSet* GetVoiceSet() const { return m_voiceSet; }
    // The active byte: 1 after construction; units that have it step at night as fast as by day.
    int GetActiveFlag() const { return m_activeFlag; }
    void SetActiveFlag(int value) { m_activeFlag = uint8_t(value); }
    // The numbered group the interface last put the object in: group number + 1, 255 (and 0)
    // none. Saved with the object so that its selection mark keeps the group's digit.
    uint8_t GetGroupByte() const { return m_groupByte; }
    void SetGroupByte(uint8_t value) { m_groupByte = value; }

protected:
    // The five visibility masks of the sight code: players that saw the object in the previous
    // pass, that it is hidden from (now and before), and that marked it (now and before).
    uint16_t m_prevSeenMask = 0;
    uint16_t m_hiddenMask = 0;
    uint16_t m_prevHiddenMask = 0;
    uint16_t m_markMask = 0;
    uint16_t m_prevMarkMask = 0;
    uint16_t m_auraFlags = 0;
    uint16_t m_auraValues = 0;

private:
    void SetCurrentCommand(CCommand* command);
    void EmptyQueue();
    void Append(CCommand* command);
    // Reads the saved queue (count, grow step, command references); false (kStreamRefused) when
    // it is damaged.
    bool LoadQueue(CStream* stream);
    // Tells the owner where the object was hit.
    void ReportHit(const SMapPosition& position);
    // The day-and-night rule of the lights.
    void ApplyLightRule();
    void Regenerate(bool onlyPositive);
    void RechargeShield();
    // Disable decay; false when the object is disabled and the tick ends here.
    bool DecayDisable(uint32_t tickFlags);
    // Acquires the voice set when the template names one and the owner plays unit voices; false
    // when a named set could not be had.
    bool AcquireVoiceSet();
    void ReleaseMounts();
    // The slot of `object` among four held slots (any slot for index -1), or -1.
    static int FindHeldSlot(CGameObject* const* slots, CGameObject* object, int index);
    // Clears the carrier of and releases the object of one slot, or of every slot for -1.
    int ReleaseHeldSlots(CGameObject** slots, int index);
    bool HasMountPoint(int slot) const { return GetTemplateValue(ActiveValue::MountPoint0 + slot) != 0; }
    // The shield record of a type index of the template's shield records; null without one.
    const CTemplateRecord* ShieldRecord(int typeIndex) const;
    // Pays `price` from the owner's money into its spending statistics; false when the money is
    // short (talk 1, and with `notice` the interface hears that the price cannot be paid).
    bool PayForUpgrade(int32_t price, bool notice);
    // Makes an object of `templateRef` (none for -1) for a mount slot, after its creation step.
    CGameObject* MakeMountObject(int32_t templateRef);
    // Replaces the slot's mount (a new weapon takes over the old one's rounds and fire mode); the
    // old sub-object stays when the new mount's family accepts it.
    void ReplaceMount(int slot, int32_t templateRef);
    void ReplaceSub(int slot, int32_t templateRef);
    // After mounts changed at once: special units refresh, flag bit 9 is set.
    void FinishMountChange();
    // The better type the owner's technology offers for a mounted object, or -1.
    int32_t BetterType(CGameObject* object);
    template <class Visit>
    void ForEachWeapon(Visit visit);
    int ApplyToWeapons(bool (CActiveWorld::*operation)(CGameObject*));

    CWorldPlayer* m_owner = nullptr; // not counted
    CActive* m_platoon = nullptr;    // not counted
    CGameObject* m_mounts[kMountSlots] = {};
    CGameObject* m_subObjects[kMountSlots] = {};
    int32_t m_designNumber = -1;
    CSoundSet* m_voiceSet = nullptr;
    uint8_t m_colour = 255;
    uint16_t m_disableCounter = 0;
    uint8_t m_disableCountdown = 0;
    uint32_t m_shieldPresent = 0;
    int32_t m_shieldType = -1;
    uint16_t m_shieldPoints = 0;
    uint16_t m_shieldMax = 0;
    uint8_t m_shieldRechargeDelay = 0;
    int8_t m_shieldCountdown = 0;
    uint32_t m_upgradeSpending = 0;
    uint16_t m_experiencePoints = 0;
    uint8_t m_experienceLevel = 0;
    uint8_t m_mountFlags = 0;
    uint8_t m_lightsMode = 1;
    uint8_t m_savedStateBits = 0;
    uint8_t m_statusByte = 255;
    CGameObject* m_lastAttacker = nullptr;
    uint32_t m_lastHitTick = 0;
    uint32_t m_markTick = 0;
    CCommand* m_currentCommand = nullptr;
    uint32_t m_queueMode = 0;
    TRefPtrArray<CCommand> m_queue;
    int32_t m_queuePosition = -1;
    uint8_t m_groupByte = 255;
    uint8_t m_activeFlag = 1;
};
