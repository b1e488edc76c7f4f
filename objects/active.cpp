/*
 * Takes commands for an owned map object, runs them at once or plays them from a queue, and
 * applies electric damage to its shield and disable counter. ReceiveCommand decides by command
 * number and queue mode. A queued command is placed in m_currentCommand, RunCurrentCommand hands
 * it to ExecuteCommand, and NextQueuedCommand moves on once it is reported finished. The queue and
 * the current command each hold their own reference, so a store needs AddRef and a removal
 * Release.
 */
#include "objects/active.h"

#include <algorithm>

namespace {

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

CActive::~CActive()
{
    EmptyQueue();
    SetCurrentCommand(nullptr);
}

void CActive::SetCurrentCommand(CCommand* command)
{
    if (command)
        command->AddRef();
    CCommand* old = m_currentCommand;
    m_currentCommand = command;
    if (old)
        old->Release();
}

void CActive::EmptyQueue()
{
    for (CCommand* command : m_queue)
        command->Release();
    m_queue.SetSize(0, -1, 1);
}

void CActive::Append(CCommand* command)
{
    command->AddRef();
    m_queue.Add(command);
}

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
        // Position -1 means that no playback is under way. An idle object then starts with an
        // empty queue, while a busy one gets position -2, so that the queue waits for its running
        // order. At any other position the playback goes on, with Running and Repeat kept.
        if (m_queuePosition == -1) {
            const bool busy = IsBusy() != 0;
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
    if (number >= 295 && number <= 331)
        return ExecuteCommand(command);
    if (number < 5 || number > 134)
        return 0;

    PlayAcknowledge(AcknowledgeKind(number));
    if (!(m_queueMode & kRecordingBits)) {
        m_queuePosition = -1;
        EmptyQueue();
        m_queueMode &= ~QueueMode::Running;
        return ExecuteCommand(command);
    }
    if (m_queueMode & QueueMode::Recording) {
        Append(command);
        return 1;
    }
    if (m_queue.GetCount() == 0) {
        m_queueMode |= QueueMode::Running;
        Append(command);
        if (!IsBusy()) {
            m_queuePosition = 0;
            SetCurrentCommand(m_queue[0]);
        } else {
            m_queuePosition = -2;
        }
        return 1;
    }
    Append(command);
    // A played-out queue keeps its commands, so playback resumes at the new one: with three
    // finished commands still stored, the fourth goes to index 3 and the position becomes 3.
    if (m_queuePosition == -1) {
        m_queueMode |= QueueMode::Running;
        m_queuePosition = m_queue.GetCount() - 1;
        SetCurrentCommand(m_queue[m_queuePosition]);
    }
    return 1;
}

int CActive::NextQueuedCommand(CCommand* finished, int keep)
{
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
    // Only a repeating queue drops a command on keep 0. RemoveAt moves the next one into the same
    // place, so the position must not advance: A, B, C with B dropped leaves A, C, and position 1
    // now names C.
    if (keep == 0 && (m_queueMode & QueueMode::Repeat)) {
        m_queue[m_queuePosition]->Release();
        m_queue.RemoveAt(m_queuePosition);
    } else {
        ++m_queuePosition;
    }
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
    // The local reference keeps the command alive once the member lets go of it. The member is
    // cleared before the call, so a command that gets queued up during execution is not wiped
    // afterwards.
    command->AddRef();
    SetCurrentCommand(nullptr);
    ExecuteCommand(command);
    command->Release();
}

int CActive::TakeElectricDamage(int electricDamage, int* shieldHit)
{
    // With 30 shield points, damage of 20 leaves 10 points and returns 0, while damage of 50
    // empties the shield and lets 20 through. shieldHit is set only when the shield absorbs
    // everything.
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
        if (m_shieldCountdown == 0)
            m_shieldCountdown = int8_t(m_shieldRechargeDelay);
    }
    if (electricDamage > 0 && !(GetTemplateValue(TemplateValue::Flags) & 2)) {
        m_disableCounter = uint16_t(std::min<int>(kMaxDisableCounter, m_disableCounter + electricDamage));
        if (m_disableCountdown == 0)
            m_disableCountdown = uint8_t(GetTemplateValue(ActiveValue::DisableDecayPeriod));
        if (!HasFlags(ObjectFlag::Disabled) && m_disableCounter > GetDisableThreshold())
            Disable();
    }
    return electricDamage;
}

int CActive::HitNoSource(const SMapPosition& position, int pointIndex, int damage, int electricDamage,
                         uint32_t hitFlags)
{
    const int left = TakeElectricDamage(electricDamage, nullptr);
    return CMapObject::HitNoSource(position, pointIndex, damage, left, hitFlags);
}

void CActive::Disable()
{
    SetFlagBits(ObjectFlag::Disabled);
    const uint8_t state = GetStateByte();
    // The upper four state bits are kept for Enable: state 0x35 saves 0x30. A second call while
    // disabled would read the cleared bits and lose the saved ones, which is why
    // TakeElectricDamage checks the Disabled flag first.
    m_savedStateBits = state & 0xF0;
    ClearStateFlags(0xF0);
}

void CActive::Enable()
{
    ClearFlagBits(ObjectFlag::Disabled);
    SetStateFlags(m_savedStateBits);
}
