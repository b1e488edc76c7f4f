/*
 * Takes key, mouse and input-method events as they happen and keeps them until the reader collects
 * them. The push methods update the lasting state first, where there is any, and then append an
 * event if the devices are acquired and the list has room. The read methods hand over a whole list
 * at once and leave an empty one behind. Two flags follow the input method's composition and
 * decide which text results are accepted.
 */
#include "platform/input/input_devices.h"

#include <chrono>

CInputDevices::CInputDevices(std::function<uint32_t()> clock) : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] {
            // The count is cut to 32 bits and wraps after about 49.7 days, so times should be
            // compared by unsigned difference.
            return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count());
        };
}

void CInputDevices::Acquire(bool acquire)
{
    // The lists are emptied in both directions, so no event from before the change is read after
    // it. Key and button states are kept.
    m_acquired = acquire;
    m_keyEvents.clear();
    m_mouseEvents.clear();
    m_imeEvents.clear();
}

void CInputDevices::PushImeComposition(const std::u16string& text, int32_t cursor, int32_t length)
{
    // Input methods repeat an empty composition when nothing is composed: only a change counts.
    if (text.empty() && !m_imeComposing)
        return;
    // Must be worked out before m_imeComposing is overwritten, as it needs the old value: only a
    // change from composing to empty counts as just ended.
    m_imeJustEnded = m_imeComposing && text.empty();
    m_imeComposing = !text.empty();
    if (m_acquired && m_imeEvents.size() < kInputBufferSize)
        m_imeEvents.push_back({SImeEvent::EKind::Composition, text, cursor, length});
}

void CInputDevices::PushImeResult(const std::u16string& text)
{
    if (!m_imeComposing && !m_imeJustEnded)
        return;
    // Both flags are reset even if the text is empty or not buffered, so one composition lets
    // through one result at most.
    m_imeComposing = false;
    m_imeJustEnded = false;
    if (m_acquired && !text.empty() && m_imeEvents.size() < kInputBufferSize)
        m_imeEvents.push_back({SImeEvent::EKind::Result, text, 0, 0});
}

bool CInputDevices::ReadIme(std::vector<SImeEvent>* out)
{
    out->clear();
    if (!m_acquired)
        return false;
    // The caller's list was just emptied, so the swap both delivers the events and clears the
    // buffer without copying.
    out->swap(m_imeEvents);
    return true;
}

void CInputDevices::PushKey(uint8_t scanCode, bool pressed, uint32_t time)
{
    m_keys[scanCode] = pressed ? 0x80 : 0;
    // A key after a closed composition is typing again: a later text result is a key's.
    if (pressed)
        m_imeJustEnded = false;
    // The sequence number advances only for events that are stored, so a dropped event leaves no
    // gap in the numbers.
    if (m_acquired && m_keyEvents.size() < kInputBufferSize)
        m_keyEvents.push_back({++m_sequence, time, scanCode, pressed});
}

void CInputDevices::PushMouseMotion(int32_t dx, int32_t dy, uint32_t time)
{
    if (!m_acquired)
        return;
    // Each axis checks for room by itself: with one place left, X is stored and Y is dropped.
    if (dx != 0 && m_mouseEvents.size() < kInputBufferSize)
        m_mouseEvents.push_back({++m_sequence, time, EMouseField::X, dx});
    if (dy != 0 && m_mouseEvents.size() < kInputBufferSize)
        m_mouseEvents.push_back({++m_sequence, time, EMouseField::Y, dy});
}

void CInputDevices::PushMousePosition(int32_t x, int32_t y, uint32_t time)
{
    if (!m_acquired)
        return;
    if (m_mouseEvents.size() < kInputBufferSize)
        m_mouseEvents.push_back({++m_sequence, time, EMouseField::PositionX, x});
    if (m_mouseEvents.size() < kInputBufferSize)
        m_mouseEvents.push_back({++m_sequence, time, EMouseField::PositionY, y});
}

void CInputDevices::PushMouseButton(int button, bool pressed, uint32_t time)
{
    // Rejected before the shift below, which a negative count would make undefined.
    if (button < 0 || button > 2)
        return;
    if (pressed)
        m_buttons |= 1u << button;
    else
        m_buttons &= ~(1u << button);
    // Relies on Button0 to Button2 being consecutive in EMouseField: button 2 becomes Button2.
    if (m_acquired && m_mouseEvents.size() < kInputBufferSize)
        m_mouseEvents.push_back(
            {++m_sequence, time, static_cast<EMouseField>(int(EMouseField::Button0) + button), pressed ? 1 : 0});
}

void CInputDevices::PushWheel(int32_t delta, uint32_t time)
{
    if (m_acquired && delta != 0 && m_mouseEvents.size() < kInputBufferSize)
        m_mouseEvents.push_back({++m_sequence, time, EMouseField::Wheel, delta});
}

bool CInputDevices::ReadKeyboard(std::vector<SKeyboardEvent>* out)
{
    out->clear();
    if (!m_acquired)
        return false;
    out->swap(m_keyEvents);
    return true;
}

bool CInputDevices::ReadMouse(std::vector<SMouseEvent>* out)
{
    out->clear();
    if (!m_acquired)
        return false;
    out->swap(m_mouseEvents);
    return true;
}
