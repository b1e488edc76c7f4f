/*
 * Drives an acting map object from tick to tick: it queues and runs commands, takes hits, and
 * handles disabling, regeneration, shield recharge, lights and aura values. An order is executed
 * directly or stored in the queue, and a queued one passes through m_currentCommand, which Tick
 * executes. Hits feed the disable counter and drain the shield, and DecayDisable and
 * RechargeShield work off the countdowns this starts. DecayDisable has to come before the recovery
 * steps, because its result tells both tick methods whether to stop there for a disabled object.
 * The aura setters pack their values into m_auraValues, where Regenerate and RechargeShield read
 * them.
 */
#include "objects/active/active.h"

#include <algorithm>

#include "objects/active/active_services.h"
#include "objects/system/random_streams.h"

namespace {

// Template flags (value 21): electric damage does not disable the object.
constexpr int32_t kTemplateNotDisabled = 0x2;
// Tick flag bit of the ticks that run the sight pass.
constexpr uint32_t kSightTick = 0x1;

// The countdown that starts a shield recharge; the countdown holds at most 127.
int8_t RechargeStart(uint8_t delay) { return int8_t(std::min<int>(delay, 127)); }

// The voice kind of a queueable command's acknowledgement.
int AcknowledgeKind(uint16_t number)
{
    switch (number) {
    case 10:
    case 11:
        return 2;
    case 7:
    case 8:
    case 9:
    case 24:
        return 1;
    case 54:
        return -1;
    default:
        return 3;
    }
}

} // namespace

void CActive::SetCurrentCommand(CCommand* command)
{
    // AddRef on the new command comes before Release on the old one, because both may be the same
    // object and its last reference could otherwise go while it is being stored.
    if (command)
        command->AddRef();
    CCommand* old = m_currentCommand;
    m_currentCommand = command;
    if (old)
        old->Release();
}

// This method, Append and the removal in NextQueuedCommand count no references by hand, unlike
// SetCurrentCommand. A manual AddRef or Release added to just one of them would upset the balance.
void CActive::EmptyQueue() { m_queue.SetSize(0, -1, 1); }

void CActive::Append(CCommand* command) { m_queue.Add(command); }

int CActive::ReceiveCommand(CCommand* command)
{
    if (!command)
        return 0;
    const uint16_t number = command->GetNumber();
    constexpr uint32_t kRecordingBits = QueueMode::Recording | QueueMode::QuickRecording;
    switch (number) {
    case CommandNumber::BeginRecord:
        if (m_queueMode & QueueMode::Recording)
            return 1;
        EmptyQueue();
        m_queuePosition = -1;
        m_queueMode = QueueMode::Recording;
        return 1;
    case CommandNumber::EndRecord:
    case CommandNumber::EndQuickRecord:
        m_queueMode &= ~kRecordingBits;
        return 1;
    case CommandNumber::ExecuteRecord:
        if (m_queue.GetCount() > 0) {
            // Repeat survives this step, so a RepeatRecordExecution received before ExecuteRecord
            // still makes the playback loop.
            m_queueMode = (m_queueMode & ~kRecordingBits) | QueueMode::Running;
            m_queuePosition = 0;
            SetCurrentCommand(m_queue[0]);
        } else {
            m_queueMode &= ~QueueMode::Running;
        }
        return 1;
    case CommandNumber::BeginQuickRecord:
        if (m_queueMode & QueueMode::QuickRecording)
            return 1;
        if (m_queuePosition == -1) {
            const bool busy = IsBusyWithCommand() != 0;
            if (!busy)
                EmptyQueue();
            m_queueMode = QueueMode::QuickRecording;
            if (busy)
                m_queuePosition = -2;
        } else {
            m_queueMode = (m_queueMode & ~QueueMode::Recording) | QueueMode::QuickRecording;
        }
        return 1;
    case CommandNumber::RepeatRecordExecution:
        m_queueMode = (m_queueMode & ~kRecordingBits) | QueueMode::Repeat;
        return 1;
    default:
        break;
    }
    if (number >= CommandNumber::FirstImmediate && number <= CommandNumber::LastImmediate)
        return ExecuteCommand(command);
    if (number < 5 || number > 134)
        return 0;

    PlayAcknowledge(AcknowledgeKind(number));
    if (!(m_queueMode & kRecordingBits)) {
        // The order replaces the playback, and with it the queued order waiting for the next tick.
        m_queuePosition = -1;
        EmptyQueue();
        SetCurrentCommand(nullptr);
        m_queueMode &= ~QueueMode::Running;
        return ExecuteCommand(command);
    }
    if (m_queueMode & QueueMode::Recording) {
        Append(command);
        return 1;
    }
    // The first quick-recorded command becomes current at once on an idle object. On a busy one,
    // position -2 holds it back until NextQueuedCommand is called, and that call then starts the
    // queue whichever command has finished.
    if (m_queue.GetCount() == 0) {
        m_queueMode |= QueueMode::Running;
        Append(command);
        if (!IsBusyWithCommand()) {
            m_queuePosition = 0;
            SetCurrentCommand(m_queue[0]);
        } else {
            m_queuePosition = -2;
        }
        return 1;
    }
    Append(command);
    if (m_queuePosition == -1) {
        m_queueMode |= QueueMode::Running;
        m_queuePosition = m_queue.GetCount() - 1;
        SetCurrentCommand(m_queue[m_queuePosition]);
    }
    return 1;
}

int CActive::NextQueuedCommand(CCommand* finished, int keep)
{
    // The platoon runs the queue for its members.
    if (m_platoon && m_platoon != this)
        return m_platoon->NextQueuedCommand(finished, keep);
    // Position -2 waits for the running order to end; it is below every count.
    if (!(m_queueMode & QueueMode::Running) || m_queuePosition == -1 || m_queuePosition >= m_queue.GetCount())
        return 0;
    if (m_queuePosition == -2) {
        if (m_queue.GetCount() == 0)
            return 0;
        m_queuePosition = 0;
        SetCurrentCommand(m_queue[0]);
        return 1;
    }
    if (m_queue[m_queuePosition] != finished)
        return 0;
    if (keep == 0 && (m_queueMode & QueueMode::Repeat)) {
        m_queue.RemoveAt(m_queuePosition);
    } else {
        ++m_queuePosition;
    }
    // Past the end, a repeating queue starts again: with two kept commands, position 1 becomes 2
    // and wraps to 0. Otherwise Running and Repeat are cleared, but commands still stored stay
    // there and ExecuteRecord can play them again.
    if (m_queuePosition >= m_queue.GetCount()) {
        if ((m_queueMode & QueueMode::Repeat) && m_queue.GetCount() > 0) {
            m_queuePosition = 0;
        } else {
            m_queueMode &= ~(QueueMode::Running | ((m_queueMode & QueueMode::Repeat) ? QueueMode::Repeat : 0));
            m_queuePosition = -1;
            return 0;
        }
    }
    SetCurrentCommand(m_queue[m_queuePosition]);
    return 1;
}

void CActive::RunCurrentCommand()
{
    CCommand* command = m_currentCommand;
    if (!command)
        return;
    command->AddRef();
    SetCurrentCommand(nullptr);
    ExecuteCommand(command);
    command->Release();
}

int CActive::TakeElectricDamage(int electricDamage, int* shieldHit)
{
    if (electricDamage > 0 && m_shieldPresent && m_shieldPoints > 0) {
        if (electricDamage <= m_shieldPoints) {
            m_shieldPoints = uint16_t(m_shieldPoints - electricDamage);
            if (shieldHit)
                *shieldHit = 1;
            electricDamage = 0;
        } else {
            electricDamage -= m_shieldPoints;
            m_shieldPoints = 0;
        }
        // A countdown already under way is left alone, so further hits do not postpone the next
        // shield point.
        if (m_shieldCountdown == 0)
            m_shieldCountdown = RechargeStart(m_shieldRechargeDelay);
    }
    if (electricDamage > 0 && !(GetTemplateValue(TemplateValue::Flags) & kTemplateNotDisabled)) {
        // The sum is capped before it is narrowed to 16 bits: 65000 plus 1000 gives 65535, where a
        // plain cast would wrap to 464. What passes the shield both raises this counter and is
        // returned as damage for the base hit.
        m_disableCounter = uint16_t(std::min<int>(kMaxDisableCounter, m_disableCounter + electricDamage));
        if (m_disableCountdown == 0)
            m_disableCountdown = uint8_t(GetTemplateValue(ActiveValue::DisableDecayPeriod));
        if (!HasFlags(ObjectFlag::Disabled) && m_disableCounter > GetDisableThreshold())
            Disable();
    }
    return electricDamage;
}

void CActive::RestoreDisableCounter(int counter)
{
    // Out-of-range counters are clamped to 0..65535. A nonzero one also restarts the decay
    // countdown, but the Disabled flag is left as it is.
    m_disableCounter = uint16_t(std::clamp(counter, 0, int(kMaxDisableCounter)));
    if (m_disableCounter != 0)
        m_disableCountdown = uint8_t(GetTemplateValue(ActiveValue::DisableDecayPeriod));
}

int CActive::HitNoSource(const SMapPosition& position, int pointIndex, int damage, int electricDamage,
                         uint32_t hitFlags)
{
    const int left = TakeElectricDamage(electricDamage, nullptr);
    return CMapObject::HitNoSource(position, pointIndex, damage, left, hitFlags);
}

int CActive::Hit(CGameObject* source, const SMapPosition& position, int pointIndex, int damage, int electricDamage,
                 uint32_t hitFlags, int* shieldHit, int report)
{
    if (shieldHit)
        *shieldHit = 0;
    if (report && source) {
        CActiveWorld& services = ActiveServices::Get();
        CGameObject* shooter = services.GetShooter(source);
        if (shooter) {
            ReportHit(position);
            CWorldPlayer* attacker = shooter->GetOwner();
            // An attacker counts as allied when its player bit is in the sight mask of this
            // object's owner. If either side has no owner the result is false, and the shooter is
            // remembered as the last attacker.
            const bool allied =
                m_owner && attacker && (services.GetPlayerBit(attacker) & services.GetSightMask(m_owner, 0)) != 0;
            if (!allied) {
                shooter->AddRef();
                if (m_lastAttacker)
                    m_lastAttacker->Release();
                m_lastAttacker = shooter;
                OnAttacked();
            }
        } else {
            if (IsExtensionKind(source->GetTemplateValueFour()))
                ReportHit(position);
        }
        m_lastHitTick = ObjectServices::World().GetGameTick();
    }
    const int left = TakeElectricDamage(electricDamage, shieldHit);
    // The base version is called by name because the electric damage has already been through the
    // shield. The override in this class would run TakeElectricDamage a second time on what is
    // left.
    return CMapObject::HitNoSource(position, pointIndex, damage, left, hitFlags);
}

void CActive::ReportHit(const SMapPosition& position)
{
    if (!m_owner)
        return;
    if (IsKind(GetClassId(), ClassId::Building))
        NotifyOwner(TalkEvent::BuildingAttacked, &position, 0);
    else
        PlayTalkAt(UnitTalk::UnderAttack, position);
    ActiveServices::Get().RefreshAttackNotice(m_owner);
}

void CActive::ClearLastAttacker()
{
    if (m_lastAttacker)
        m_lastAttacker->Release();
    m_lastAttacker = nullptr;
}

void CActive::Disable()
{
    SetFlagBits(ObjectFlag::Disabled);
    // Weapons stop firing: the effects they hold while firing leave them.
    auto stopFiring = [](CGameObject* weapon) {
        if (!weapon || !IsKind(weapon->GetClassId(), ClassId::Weapon))
            return;
        for (int i = 0; i < kMountSlots; ++i) {
            CGameObject* effect = weapon->GetSubObject(i);
            if (effect && IsKind(effect->GetClassId(), ClassId::AnimatedEffect))
                weapon->UnmountSubIndex(i);
        }
    };
    // Weapons can sit in both arrays, so each slot is checked in both; empty slots and objects
    // that are not weapons are skipped inside the lambda.
    for (int slot = 0; slot < kMountSlots; ++slot) {
        stopFiring(m_mounts[slot]);
        stopFiring(m_subObjects[slot]);
    }
    const uint8_t state = GetStateByte();
    m_savedStateBits = state & 0xF0;
    ClearStateFlags(0xF0);
}

void CActive::Enable()
{
    ClearFlagBits(ObjectFlag::Disabled);
    SetStateFlags(m_savedStateBits);
}

void CActive::ResetDisable()
{
    // Both values go to 0 before Enable, so that DecayDisable finds no countdown left to work on.
    m_disableCounter = 0;
    m_disableCountdown = 0;
    Enable();
}

// --- the tick ----------------------------------------------------------------------------------------

int CActive::Tick(uint32_t tickFlags)
{
    CGameObject::Tick(tickFlags);
    RunCurrentCommand();
    if (m_lightsMode == 1)
        ApplyLightRule();
    // The current command and the light rule have run by now even for a disabled object. When this
    // returns false, regeneration, shield recharge and the mounts are skipped; DecayDisable has
    // then already switched the lights off and done the sight pass of a sight tick.
    if (!DecayDisable(tickFlags))
        return 0;
    Regenerate(false);
    RechargeShield();
    for (CGameObject* mount : m_mounts)
        if (mount)
            mount->Tick(tickFlags);
    if (tickFlags & kSightTick)
        UpdateSight();
    return 1;
}

int CActive::TickBuilding(uint32_t tickFlags)
{
    if (m_lightsMode == 1)
        ApplyLightRule();
    if (!DecayDisable(tickFlags))
        return 0;
    Regenerate(true);
    RechargeShield();
    if (tickFlags & kSightTick)
        UpdateSight();
    return 1;
}

bool CActive::DecayDisable(uint32_t tickFlags)
{
    if (m_disableCountdown == 0)
        return true;
    if (--m_disableCountdown == 0) {
        if (m_disableCounter == 0)
            return true;
        const int threshold = GetDisableThreshold();
        // The counter loses one point per decay period, but above the threshold only with
        // DisableAlwaysDecays set; without that flag it stays where it is. With the flag and a
        // threshold of 100, a counter of 101 drops to 100 and the object is enabled again.
        if (m_disableCounter <= threshold || HasFlags(ObjectFlag::DisableAlwaysDecays)) {
            --m_disableCounter;
            if (HasFlags(ObjectFlag::Disabled) && m_disableCounter <= threshold)
                Enable();
        }
        if (m_disableCounter > 0)
            m_disableCountdown = uint8_t(GetTemplateValue(ActiveValue::DisableDecayPeriod));
    }
    if (!HasFlags(ObjectFlag::Disabled))
        return true;
    if (GetLights() != 0)
        SetLights(0);
    if (tickFlags & kSightTick)
        UpdateSight();
    return false;
}

void CActive::Regenerate(bool onlyPositive)
{
    if (ObjectServices::World().GetGameTick() % 16 != 0 || !HasFlags(ObjectFlag::Regenerating))
        return;
    int amount = GetTemplateValue(ActiveValue::Regeneration) & 0xFFFF;
    if (onlyPositive && amount <= 0)
        return;
    // The aura counts when its flag is set in the low byte or, shifted by 8, in the high byte. Its
    // multiplier is in bits 4 to 7: m_auraValues 0x0020 turns an amount of 3 into 6.
    if (m_auraFlags & (AuraFlag::Regeneration | AuraFlag::Regeneration << 8))
        amount *= (m_auraValues >> 4) & 0xF;
    SetHitPoints(std::min(GetHitPoints() + amount, GetMaxHitPoints()));
}

void CActive::RechargeShield()
{
    if (m_shieldCountdown <= 0)
        return;
    if (m_auraFlags & (AuraFlag::Shield | AuraFlag::Shield << 8)) {
        // The aura shortens the countdown by several steps per tick, and each time it reaches 0 or
        // less a point is added and the delay put back on. Countdown 2, delay 3 and an aura step
        // of 8 give -6, then -3, 0 and 3: three points in one tick. A full shield ends the loop
        // with countdown 0.
        int countdown = m_shieldCountdown - ((m_auraValues >> 8) & 0xF);
        while (countdown <= 0) {
            if (m_shieldPoints < m_shieldMax)
                ++m_shieldPoints;
            if (m_shieldPoints >= m_shieldMax) {
                countdown = 0;
                break;
            }
            countdown += m_shieldRechargeDelay; // a delay of 0 fills the shield at once
        }
        m_shieldCountdown = int8_t(std::min(countdown, 127));
        return;
    }
    if (--m_shieldCountdown == 0) {
        if (m_shieldPoints < m_shieldMax)
            ++m_shieldPoints;
        if (m_shieldPoints < m_shieldMax)
            m_shieldCountdown = RechargeStart(m_shieldRechargeDelay);
    }
}

void CActive::ApplyLightRule()
{
    if (HasFlags(ObjectFlag::NeverLit)) {
        if (GetLights() != 0)
            SetLights(0);
        return;
    }
    const bool lit = GetLights() != 0;
    if (GetLayer() == 1) {
        if (!lit)
            SetLights(255);
        return;
    }
    // A day has 256 steps of 64 ticks, so it repeats after 16384 ticks. Tick 10000 falls in step
    // 156, within 81 to 194, where the lights go off. They go on below 70 and above 205; in 70 to
    // 80 and 195 to 205 they switch by chance.
    const uint32_t timeOfDay = (ObjectServices::World().GetGameTick() / 64) % 256;
    // About one chance in ten per tick of switching during dawn and dusk.
    auto chance = [] { return 32767 / ((NextRandom() + 1) * 10) != 0; };
    if (timeOfDay >= 81 && timeOfDay <= 194) {
        if (lit)
            SetLights(0);
    } else if (timeOfDay < 70 || timeOfDay > 205) {
        if (!lit)
            SetLights(255);
    } else if (timeOfDay <= 80) {
        // The light state is tested first, so a random number is drawn only while a switch is
        // still due. Swapping the two tests would draw more numbers and shift the results of later
        // draws.
        if (lit && chance())
            SetLights(0);
    } else if (!lit && chance()) {
        SetLights(255);
    }
}

void CActive::SetLights(int value)
{
    for (CGameObject* mount : m_mounts)
        if (mount)
            mount->SetLights(value);
    CMapObject::SetLights(value);
}

void CActive::SetLightsMode(uint8_t mode)
{
    // Tick and TickBuilding apply the light rule only in mode 1, so after mode 0 they do not
    // switch the lights back on.
    m_lightsMode = mode;
    if (mode == 0)
        SetLights(0);
}

void CActive::RegenerationOn()
{
    if (HasFlags(ObjectFlag::MayRegenerate))
        SetFlagBits(ObjectFlag::Regenerating);
}

int CActive::AddHitPoints(int amount)
{
    const int maximum = GetMaxHitPoints();
    if (GetHitPoints() < maximum)
        SetHitPoints(std::min(GetHitPoints() + amount, maximum));
    return GetHitPoints() >= maximum ? 1 : 0;
}

void CActive::SetAuraExperience(int levels)
{
    m_auraFlags |= AuraFlag::Experience;
    // m_auraValues is shared by three auras: experience in bits 0 to 3, regeneration in bits 4 to
    // 7 and shield from bit 8 up. Each setter masks out its own bits and keeps the others. Values
    // above 15 lose their upper bits here: 18 is stored as 2.
    m_auraValues = uint16_t((m_auraValues & ~0x000F) | (levels & 0xF));
}

void CActive::SetAuraRegeneration(int multiplier)
{
    m_auraFlags |= AuraFlag::Regeneration;
    m_auraValues = uint16_t((m_auraValues & ~0x00F0) | ((multiplier & 0xF) << 4));
}

void CActive::SetAuraShield(int value)
{
    m_auraFlags |= AuraFlag::Shield;
    m_auraValues = uint16_t((m_auraValues & 0x00FF) | ((value & 0xFF) << 8));
}
