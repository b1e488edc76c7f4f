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
};
