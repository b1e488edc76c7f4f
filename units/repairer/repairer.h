#pragma once
// CRepairer: the unit that services other objects with its arm (CRepairerTool). It repairs
// friendly units and buildings, converts enemy, neutral or disabled ones to its own side and
// upgrades its own side's objects to newer equipment or types. Its unit script turns the player's
// commands into the orders 16 (repair), 17 (convert) and 18 (upgrade); the repairer takes them
// when the target passes the tests of the job and works through its states 14 to 24:
//
//   14 start: face (ground) or hover over (flying) the target -> 15 moving into position ->
//   17 turning the tool -> 18 reaching out -> 19 repairing / 20 converting / 21 upgrading ->
//   22 retracting, then idle (or 23 retracting, then 14 again when the target moved away).
//   16 and 24 end a job cancelled before the work began.
//
// A conversion claims its target: while claimed, bit 31 of the target's object flags is set and
// no other repairer may start converting it. Releasing the claim always clears the bit first.
//
// What the tool can do decides which jobs and commands the repairer offers. A repairer without
// a tool (its design carries none) takes no job.

#include <cstdint>

#include "units/unit.h"

class CRepairerTool;

namespace RepairerOrder {
constexpr uint16_t Repair = 16;
constexpr uint16_t Convert = 17;
constexpr uint16_t Upgrade = 18;
} // namespace RepairerOrder

namespace RepairerState {
constexpr int32_t Start = 14;
constexpr int32_t Approach = 15;
constexpr int32_t CancelledMove = 16;
constexpr int32_t TurnTool = 17;
constexpr int32_t Reach = 18;
constexpr int32_t Repairing = 19;
constexpr int32_t Converting = 20;
constexpr int32_t Upgrading = 21;
constexpr int32_t RetractDone = 22;
constexpr int32_t RetractRestart = 23;
constexpr int32_t Cancelled = 24;
constexpr bool IsJob(int32_t state) { return state >= Start && state <= Cancelled; }
} // namespace RepairerState

namespace RepairerMode {
constexpr uint8_t None = 0;
constexpr uint8_t Repair = 1;
constexpr uint8_t Convert = 2;
constexpr uint8_t Upgrade = 3;
} // namespace RepairerMode

namespace UpgradeKind {
constexpr uint8_t Equipment = 1;
constexpr uint8_t Type = 2;
constexpr uint8_t TemplateLimit = 4;
constexpr uint8_t All = 7;
} // namespace UpgradeKind

// The object flag of an object that a repairer is converting (claimed).
constexpr uint32_t kClaimedByRepairerFlag = 0x80000000u;

// The tile the repairer should stand on to service an object: tile x, y and layer.
struct SWorkPosition {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t layer = 0;
};

class CRepairer : public CUnit {
public:
    static constexpr CTypeMask kClassId = 0x2300101;

    CRepairer() = default;
    ~CRepairer() override;

    uint32_t GetClassId() const override { return kClassId; }
    // Saved after the unit part: tool, upgradeKinds, target, mode, countdown (i32), targetTile
    // (3 x u16), workDirection, targetMoved (i32), claimed.
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;
    // Created from a design: the tool is found among the mounts, then the commandable's set-up.
    const CUnitDesign* ApplyDesign(const CUnitDesign* design) override;
    void ReleaseLinks(int stage) override;
    void OnWorldRemoved(CWorld* world) override;
    void OnStage(int stage) override;
    void ChangeOwner(CWorldPlayer* owner) override;
    int UpdateState() override;
    int ApplyOrder() override;
    void StopRoute() override;
    int IsCommandAvailable(int command) override;
    void AdjustCommandStates(int32_t* states) override;

    // --- tests of a job -------------------------------------------------------------------------
    bool CanRepair(CGameObject* object);
    bool CanConvert(CGameObject* object);
    bool CanUpgrade(CGameObject* object);
    bool CanReach(CGameObject* object);
    // CanReach as if the repairer stood on (x, y, layer), which must lie inside its world.
    bool CanServiceAt(CGameObject* object, int tileX, int tileY, int layer);
    // The tile to stand on to service the object (kept for WorkPosition); its x.
    int ComputeWorkPosition(CGameObject* object);
    const SWorkPosition& WorkPosition() const { return m_workPosition; }

    // --- script operations ------------------------------------------------------------------------
    // Claims an active object for conversion (the old claim is released first).
    void MarkTarget(CGameObject* object);
    void UnmarkTarget() { ReleaseClaimed(); }
    // Skip non-zero leaves that upgrade out, zero takes it in.
    void SetSkipUpgrade(uint8_t kind, int skip);
    int IsRepairing() const;
    int IsConverting() const;
    int IsUpgrading() const;
    // The order with the object as target, applied at once.
    void OrderJob(uint16_t order, CGameObject* target);

    // Ends the job under way: the tool goes back, the state moves towards idle, target and claim
    // are released; with clearMode the mode goes too.
    void CancelJob(int clearMode);

    // --- fields -----------------------------------------------------------------------------------
    // The tool, found among the mounts when not yet known.
    CRepairerTool* GetTool();
    // After a change of mounts: the arm is looked up anew.
    void RefreshTool() { FindTool(); }
    uint8_t GetUpgradeKinds() const { return m_upgradeKinds; }
    CGameObject* GetTarget() const { return m_target; }
    CGameObject* GetClaimed() const { return m_claimed; }
    uint8_t GetMode() const { return m_mode; }
    int32_t GetCountdown() const { return m_countdown; }
    uint8_t GetWorkDirection() const { return m_workDirection; }
    int32_t GetTargetMoved() const { return m_targetMoved; }

private:
    template <class Walk>
    void TransferFields(Walk& walk);
    void FindTool();
    int32_t ToolValue(int index);
    int32_t Abilities();
    void SetTarget(CGameObject* target);
    void SetClaimed(CGameObject* object);
    void ReleaseClaimed();
    void ReleaseTarget() { SetTarget(nullptr); }
    void ReleaseJob()
    {
        ReleaseClaimed();
        ReleaseTarget();
    }
    // Stands (0) or lets its tile go (1).
    void SetPlaceLock(int release) { SetHoldPosition(release); }
    bool IsValidTarget(CGameObject* object);
    bool IsLivePlaced(CGameObject* object) const;
    bool IsFriendly(CGameObject* object);
    // The target's own hold notice: a unit waits that many ticks for the repairer.
    void HoldTarget(int ticks);
    // The retract phase of the current mode.
    void StartModeRetract();
    // The target-moved rule of the work states.
    void CheckTargetMoved();
    void RefreshTargetTile();
    bool IsTargetOnTile(CGameObject* target) const;
    // The steps of UpdateState.
    void StartJob();
    void FinishReach();
    void RepairStep();
    void ConvertStep();
    void UpgradeStep();
    void EndOfWorkLoop(int32_t state);
    int32_t ConversionTime(CGameObject* target);
    bool CanUpgradeType(CGameObject* object);
    bool MayTakeOver(CGameObject* unit);

    CRepairerTool* m_tool = nullptr;
    uint8_t m_upgradeKinds = UpgradeKind::All;
    CGameObject* m_target = nullptr;
    uint8_t m_mode = RepairerMode::None;
    int16_t m_countdown = 0;
    uint16_t m_targetTile[3] = {};
    uint8_t m_workDirection = 0;
    int32_t m_targetMoved = 0;
    CGameObject* m_claimed = nullptr;
    SWorkPosition m_workPosition; // not saved: read by the script right after it asked for it
};
