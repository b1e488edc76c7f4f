#pragma once
// Active objects: everything on the map that has an owner and can act (units, buildings and the
// special classes derive from it). This part holds the command queue that receives CCommand
// records, the shield and the disable counter of electric damage.
//
// Queue modes: recording appends received queueable commands without running them; quick
// recording appends them and runs the queue as they arrive; running means the queue position
// names the command being executed; repeat keeps finished commands (unless they report done)
// and starts again from the first when the queue ends.

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "objects/command.h"
#include "objects/map_object.h"

namespace QueueMode {
constexpr uint32_t Recording = 1u << 0;
constexpr uint32_t QuickRecording = 1u << 1;
constexpr uint32_t Running = 1u << 2;
constexpr uint32_t Repeat = 1u << 3;
} // namespace QueueMode

// Template values the active objects read.
namespace ActiveValue {
constexpr int DisableThreshold = 19;
constexpr int DisableDecayPeriod = 20;
} // namespace ActiveValue

class CActive : public CMapObject {
public:
    static constexpr CTypeMask kClassId = ClassId::Active;
    static constexpr uint16_t kMaxDisableCounter = 65535;

    CActive() = default;
    ~CActive() override;

    uint32_t GetClassId() const override { return kClassId; }

    // --- commands ---------------------------------------------------------------------------------
    // Runs a command; 0 here, units and buildings override it.
    virtual int ExecuteCommand(CCommand* /*command*/) { return 0; }
    virtual int IsBusy() { return 0; }
    // Queues or executes a command by number and queue mode; 0 for numbers outside the handled ranges.
    virtual int ReceiveCommand(CCommand* command);
    // Moves on in the queue after `finished` ended; keep 0 drops it from a repeating queue.
    virtual int NextQueuedCommand(CCommand* finished, int keep);
    // Acknowledgement of a received command (kind 0..3, -1 silent); nothing without a voice service.
    virtual void PlayAcknowledge(int /*kind*/) {}
    // Runs the current command, if any (the command step of the tick).
    void RunCurrentCommand();

    // --- damage -----------------------------------------------------------------------------------
    int HitNoSource(const SMapPosition& position, int pointIndex, int damage, int electricDamage,
                    uint32_t hitFlags) override;
    virtual void Disable();
    virtual void Enable();
    int GetShieldPoints() override { return m_shieldPoints; }
    int GetMaxShieldPoints() override { return m_shieldMax; }
    int GetDisableCounter() override { return m_disableCounter; }
    int GetDisableThreshold() override { return GetTemplateValue(ActiveValue::DisableThreshold); }
    // Applies electric damage to the shield and the disable counter; the damage left for the base hit.
    int TakeElectricDamage(int electricDamage, int* shieldHit);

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
    // The sight pass of the object (sight ticks), then AfterSightUpdate.
    virtual void UpdateSight();
    virtual void AfterSightUpdate() {}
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
    // Plays the object's unit voice of a kind at a position through its owner (the local
    // player's world player only).
    virtual void PlayTalkAt(int kind, const SMapPosition& position);
    // The sight range in cells, as the sight circle holds it (0..31).
    int GetSightRadius();
    uint16_t GetPrevSeenMask() const { return m_prevSeenMask; }
    uint16_t GetHiddenMask() const { return m_hiddenMask; }
    uint16_t GetPrevHiddenMask() const { return m_prevHiddenMask; }
    uint16_t GetMarkMask() const { return m_markMask; }
    uint16_t GetPrevMarkMask() const { return m_prevMarkMask; }
    uint8_t GetLightsMode() const { return m_lightsMode; }
    // 1 lets the lights follow day and night; 0 switches them off and keeps them off.
    void SetLightsMode(uint8_t mode)
    {
        m_lightsMode = mode;
        if (mode == 0)
            SetLights(0);
    }
    uint16_t GetAuraFlags() const { return m_auraFlags; }

    // Object searches (object_search.cpp) ---------------------------------------------------------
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

    // --- fields -----------------------------------------------------------------------------------
    CCommand* GetCurrentCommand() const { return m_currentCommand; }
    uint32_t GetQueueMode() const { return m_queueMode; }
    int32_t GetQueuePosition() const { return m_queuePosition; }
    const CDynArray<CCommand*>& GetQueue() const { return m_queue; }
    void SetShieldState(bool present, uint16_t points, uint16_t maximum, uint8_t rechargeDelay)
    {
        m_shieldPresent = present ? 1 : 0;
        m_shieldPoints = points;
        m_shieldMax = maximum;
        m_shieldRechargeDelay = rechargeDelay;
    }
    uint8_t GetDisableCountdown() const { return m_disableCountdown; }
    int8_t GetShieldCountdown() const { return m_shieldCountdown; }

private:
    void SetCurrentCommand(CCommand* command);
    void EmptyQueue();
    void Append(CCommand* command);

    CCommand* m_currentCommand = nullptr;
    uint32_t m_queueMode = 0;
    CDynArray<CCommand*> m_queue;
    int32_t m_queuePosition = -1;

    uint16_t m_disableCounter = 0;
    uint8_t m_disableCountdown = 0;
    uint8_t m_savedStateBits = 0;
    uint32_t m_shieldPresent = 0;
    uint16_t m_shieldPoints = 0;
    uint16_t m_shieldMax = 0;
    uint8_t m_shieldRechargeDelay = 0;
    int8_t m_shieldCountdown = 0;

    // Sight and visibility fields: the masks of the previous pass, the hidden and mark masks,
    // and what the sight pass reads of the lights and auras.
    uint16_t m_prevSeenMask = 0;
    uint16_t m_hiddenMask = 0;
    uint16_t m_prevHiddenMask = 0;
    uint16_t m_markMask = 0;
    uint16_t m_prevMarkMask = 0;
    uint8_t m_lightsMode = 1;  // 1 lights follow day and night, 0 kept off
    uint16_t m_auraFlags = 0;  // low byte this pass, high byte the previous pass
};
