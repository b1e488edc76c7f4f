/*
 * Turns raw mouse, keyboard and input method events into numbered messages and hands them to one
 * dispatcher, by default the toolkit. PollInput drives it all, once per call: it reads the
 * devices, replays keys and mouse in arrival order, passes on composed text, then compares its own
 * key and button state with the devices to catch what the events missed, and finally steps the key
 * repeats. Clicks, double clicks and drags are worked out from the record kept for each button.
 * The pointer is kept in eighths of the units that messages carry. InitInput and
 * SetInputActive(true) come first, since an inactive input reads nothing.
 */
#include "ui/input.h"

#include "ui/ime_view.h"

#include "core/console/console_entry.h"
#include "platform/input/keyboard_layout.h"
#include "platform/settings/settings.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Scan codes from 0x80 up are the extended keys: right Ctrl, 0x9D, is left Ctrl, 0x1D, with the
// top bit set. TranslateKey relies on this layout.
constexpr uint8_t kScanLeftShift = 0x2A, kScanRightShift = 0x36, kScanLeftCtrl = 0x1D, kScanRightCtrl = 0x9D,
                  kScanLeftAlt = 0x38, kScanRightAlt = 0xB8, kScanCapsLock = 0x3A, kScanNumLock = 0x45,
                  kScanScrollLock = 0x46;

struct SKeyMap {
    uint8_t scanCode;
    uint8_t virtualKey;
};

// Keys whose virtual key the input layer fixes before any other rule.
constexpr SKeyMap kExtendedKeys[] = {
    {0xCB, 0x25}, {0xCD, 0x27}, {0xC8, 0x26}, {0xD0, 0x28}, {0xD2, 0x2D}, {0xD3, 0x2E},
    {0xC7, 0x24}, {0xCF, 0x23}, {0xC9, 0x21}, {0xD1, 0x22}, {0x9C, 0x0D},
};
// The keypad as number keys while Num Lock is on ("TranslateNumKeys").
constexpr SKeyMap kKeypadKeys[] = {
    {0x52, 0x60}, {0x4F, 0x61}, {0x50, 0x62}, {0x51, 0x63}, {0x4B, 0x64}, {0x4C, 0x65},
    {0x4D, 0x66}, {0x47, 0x67}, {0x48, 0x68}, {0x49, 0x69}, {0x53, 0x6E},
};

// 0 means that the table has no entry; no entry maps to 0, so the result is unambiguous.
uint8_t Lookup(const SKeyMap* begin, const SKeyMap* end, uint8_t scanCode)
{
    for (const SKeyMap* k = begin; k != end; ++k)
        if (k->scanCode == scanCode)
            return k->virtualKey;
    return 0;
}

} // namespace

CInput::CInput(CInputDevices& devices, Dispatcher dispatcher) : m_devices(devices)
{
    SetDispatcher(std::move(dispatcher));
}

void CInput::SetDispatcher(Dispatcher dispatcher)
{
    m_dispatch = std::move(dispatcher);
    // An empty dispatcher is replaced, so Send and SendKey can call m_dispatch without testing it.
    if (!m_dispatch)
        m_dispatch = [](const SInputMessage& m) {
            // Key messages (256 down, 257 up) carry the key word where the others carry their
            // data.
            Toolkit().RouteMessage(m.message, m.x, m.y, m.message == 256 || m.message == 257 ? int32_t(m.key) : m.data,
                                   m.flags);
        };
}

int CInput::InitInput()
{
    m_translateNumKeys = Settings().Section("Interface").ReadDword("TranslateNumKeys", 1) != 0;
    m_startLocks = m_devices.GetLockStates();
    return 1;
}

void CInput::ShutdownInput()
{
    m_devices.Acquire(false);
    m_repeats.clear();
    m_active = false;
}

int CInput::SetInputActive(bool active)
{
    m_active = active;
    m_devices.Acquire(active);
    // A key held across the change would otherwise go on repeating, though its release may never
    // have been seen.
    m_repeats.clear();
    m_flags &= ~kInputRepeatsPending;
    if (active) {
        // The lock keys may have been switched while the input was inactive, so their state is
        // read afresh from the devices.
        const uint32_t locks = m_devices.GetLockStates();
        auto setLock = [this](uint8_t code, bool on) {
            // In m_keys bit 7 means held and bit 0 means that a lock is on; only bit 0 is replaced
            // here.
            m_keys[code] = static_cast<uint8_t>((m_keys[code] & ~1) | (on ? 1 : 0));
        };
        setLock(kScanNumLock, (locks & kLockNum) != 0);
        setLock(kScanCapsLock, (locks & kLockCaps) != 0);
        setLock(kScanScrollLock, (locks & kLockScroll) != 0);
    }
    return 1;
}

// The button must be 0, 1 or 2; the index is not checked.
uint32_t CInput::ButtonFlag(int button) const
{
    static constexpr uint32_t kFlags[3] = {kInputLeft, kInputRight, kInputMiddle};
    return kFlags[button];
}

void CInput::Send(uint32_t message, int32_t data)
{
    SInputMessage m;
    m.message = message;
    // Drops the eighths: an m_mouseX of 83 is sent as 10.
    m.x = m_mouseX / 8;
    m.y = m_mouseY / 8;
    m.data = data;
    m.flags = m_flags & 0xFF;
    m_dispatch(m);
}

void CInput::SendKey(uint32_t message, uint8_t scanCode, uint32_t key, uint32_t time, uint32_t extraFlags)
{
    SInputMessage m;
    m.message = message;
    m.x = m_mouseX / 8;
    m.y = m_mouseY / 8;
    m.scanCode = scanCode;
    m.key = key;
    m.time = time;
    // The extra flags mark this message alone; m_flags itself does not change.
    m.flags = (m_flags | extraFlags) & 0xFF;
    m_dispatch(m);
}

int CInput::PollInput()
{
    if (!m_active)
        return 0;
    // A failed read is answered by acquiring the devices again and trying once more. If that fails
    // too the poll ends, with 1 for the mouse and 2 for the keyboard; 0 stands for a finished poll
    // and also for an inactive input.
    if (!m_devices.ReadMouse(&m_mouseEvents)) {
        SetInputActive(true);
        if (!m_devices.ReadMouse(&m_mouseEvents))
            return 1;
    }
    uint32_t deviceButtons = m_devices.GetMouseButtons();
    // Events and button snapshot must be swapped together. With only one of them swapped, the
    // comparison further down would find differences that do not exist and send false presses and
    // releases.
    if (m_reverseMouse != 0) {
        for (SMouseEvent& e : m_mouseEvents) {
            if (e.field == EMouseField::Button0)
                e.field = EMouseField::Button1;
            else if (e.field == EMouseField::Button1)
                e.field = EMouseField::Button0;
        }
        // Exchanges bits 0 and 1 and keeps the rest: 5 (left and middle) becomes 6 (right and
        // middle).
        deviceButtons = (deviceButtons & ~3u) | ((deviceButtons & 1) << 1) | ((deviceButtons & 2) >> 1);
    }
    if (!m_devices.ReadKeyboard(&m_keyEvents)) {
        SetInputActive(true);
        if (!m_devices.ReadKeyboard(&m_keyEvents))
            return 2;
    }
    const uint8_t* deviceKeys = m_devices.GetKeyboardState();

    // Both lists in arrival order.
    size_t k = 0, m = 0;
    while (k < m_keyEvents.size() || m < m_mouseEvents.size()) {
        // Merges the two lists by sequence number, so that a click made with Shift held sees the
        // Shift press first. On equal numbers the key goes first.
        if (k < m_keyEvents.size() &&
            (m >= m_mouseEvents.size() || m_keyEvents[k].sequence <= m_mouseEvents[m].sequence)) {
            HandleKeyEvent(m_keyEvents[k].scanCode, m_keyEvents[k].pressed, m_keyEvents[k].time);
            ++k;
        } else {
            HandleMouseEvent(m_mouseEvents[m]);
            ++m;
        }
    }

    // What the input method composed in the same time.
    m_devices.ReadIme(&m_imeEvents);
    for (const SImeEvent& e : m_imeEvents) {
        if (e.kind == SImeEvent::EKind::Result)
            DispatchImeResult(e.text);
        else
            DispatchImeComposition(e.text, e.cursor, e.length);
    }

    // Changes the buffers missed (a full buffer, or while inactive) arrive now.
    const uint32_t now = m_devices.Now();
    // After the replay m_keys agrees with the snapshot except where an event was lost, so only
    // real differences are sent. They go through HandleKeyEvent like other events, which keeps
    // modifiers and repeats right.
    for (int code = 0; code < 256; ++code)
        if ((deviceKeys[code] & 0x80) != (m_keys[code] & 0x80))
            HandleKeyEvent(static_cast<uint8_t>(code), (deviceKeys[code] & 0x80) != 0, now);
    // The same for the buttons, with m_flags as the input's own record of what is held.
    for (int button = 0; button < 3; ++button) {
        const bool down = (deviceButtons & (1u << button)) != 0;
        if (down != ((m_flags & ButtonFlag(button)) != 0))
            HandleButton(button, down, now);
    }

    // Runs after all changes, so a key released in this poll has already left the list and sends
    // no further repeat.
    StepRepeats(now);
    m_devices.SetCursorPosition(m_mouseX / 8, m_mouseY / 8);
    return 0;
}

void CInput::HandleMouseEvent(const SMouseEvent& event)
{
    switch (event.field) {
    case EMouseField::X:
    case EMouseField::Y: {
        // The product is cut to a whole number of eighths for each event: a move of 5 at a
        // combined factor of 1.5 adds 7. X and Y arrive as separate events, and each sends its own
        // move message.
        const int32_t move = static_cast<int32_t>(float(event.data) * m_sensitivity * m_screenFactor);
        (event.field == EMouseField::X ? m_mouseX : m_mouseY) += move;
        NoteButtonsMoved();
        Send(512, 0);
        break;
    }
    case EMouseField::PositionX:
    case EMouseField::PositionY:
        // The window system's pointer: the input's pointer stands where it stands.
        (event.field == EMouseField::PositionX ? m_mouseX : m_mouseY) = event.data * 8;
        NoteButtonsMoved();
        Send(512, 0);
        break;
    case EMouseField::Wheel:
        // The total is kept even when wheel messages are switched off; HandleButton notes it at
        // each press.
        m_wheel += event.data;
        if (m_useWheel != 0)
            Send(522, event.data);
        break;
    default:
        // Relies on the button fields following one another in EMouseField, so that the difference
        // from Button0 is the button's index.
        HandleButton(int(event.field) - int(EMouseField::Button0), event.data != 0, event.time);
        break;
    }
}

// Marks each held button whose pointer has moved kClickDistance or more from the press on either
// axis. The mark stays when the pointer comes back, and only the next press of that button clears
// it.
void CInput::NoteButtonsMoved()
{
    for (int c = 0; c < 3; ++c) {
        SButton& b = m_buttons[c];
        if ((m_flags & ButtonFlag(c)) != 0 &&
            (std::abs(m_mouseX - b.pressX) >= kClickDistance || std::abs(m_mouseY - b.pressY) >= kClickDistance))
            b.leftClickDistance = true;
    }
}

void CInput::HandleButton(int c, bool pressed, uint32_t time)
{
    SButton& b = m_buttons[c];
    // Each button has three messages in a row (down, up, double click), so left uses 513-515,
    // right 516-518 and middle 519-521. Clicks are numbered separately, from 528.
    const uint32_t c3 = static_cast<uint32_t>(3 * c);
    if (pressed) {
        m_flags |= ButtonFlag(c);
        Send(513 + c3, c);
        b.pressTime = time;
        b.pressX = m_mouseX;
        b.pressY = m_mouseY;
        b.pressWheel = m_wheel;
        b.leftClickDistance = false;
        return;
    }
    m_flags &= ~ButtonFlag(c);
    Send(514 + c3, c);
    // A release that is too late or too far from the press is no click. The unsigned difference
    // stays right when the clock wraps around. Only the two end positions count here, not the path
    // between them.
    if (time - b.pressTime > kClickTime || std::abs(m_mouseX - b.pressX) >= kClickDistance ||
        std::abs(m_mouseY - b.pressY) >= kClickDistance)
        return;
    Send(528 + static_cast<uint32_t>(c), c);
    // The second click is sent as a click first and then as a double click, so a receiver gets
    // down, up, 528, down, up, 528, 515 for the left button.
    if (b.hasClick && time - b.clickTime <= kDoubleClickTime && std::abs(m_mouseX - b.clickX) < kDoubleClickDistance &&
        std::abs(m_mouseY - b.clickY) < kDoubleClickDistance) {
        Send(515 + c3, c);
        // Forgetting the click makes a third quick one start a new pair instead of forming a
        // second double click.
        b.hasClick = false;
        return;
    }
    b.hasClick = true;
    b.clickTime = time;
    b.clickX = m_mouseX;
    b.clickY = m_mouseY;
}

void CInput::HandleKeyEvent(uint8_t scanCode, bool pressed, uint32_t time)
{
    m_keys[scanCode] = static_cast<uint8_t>((m_keys[scanCode] & 0x7F) | (pressed ? 0x80 : 0));
    // Translated before the flags and locks below are updated, so a modifier or lock key is itself
    // translated under the state from before it was pressed.
    const uint32_t key = TranslateKey(scanCode, pressed, false);

    // Either key of a pair keeps the flag: letting go of left Shift while right Shift is held
    // leaves Shift on.
    auto down = [this](uint8_t a, uint8_t b) { return ((m_keys[a] | m_keys[b]) & 0x80) != 0; };
    auto setFlag = [this](uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); };
    setFlag(kInputShift, down(kScanLeftShift, kScanRightShift));
    setFlag(kInputCtrl, down(kScanLeftCtrl, kScanRightCtrl));
    setFlag(kInputAlt, down(kScanLeftAlt, kScanRightAlt));
    // Locks switch on the press only; the release leaves bit 0 as it is.
    if (pressed && (scanCode == kScanCapsLock || scanCode == kScanScrollLock || scanCode == kScanNumLock))
        m_keys[scanCode] ^= 0x01;

    // The repeat list is sorted by scan code with one entry for each held key. Inserting at the
    // position found keeps it sorted, which the binary search depends on.
    auto found = std::lower_bound(m_repeats.begin(), m_repeats.end(), scanCode,
                                  [](const SRepeat& r, uint8_t code) { return r.scanCode < code; });
    const bool has = found != m_repeats.end() && found->scanCode == scanCode;
    if (pressed) {
        // A further press of a key already listed starts its delay again.
        if (has)
            *found = {scanCode, key, time + kRepeatDelay};
        else
            m_repeats.insert(found, {scanCode, key, time + kRepeatDelay});
        setFlag(kInputRepeatsPending, true);
        // Sent last, because the dispatcher may change the repeat list and `found` would then no
        // longer be valid.
        SendKey(256, scanCode, key, time, 0);
    } else {
        if (has)
            m_repeats.erase(found);
        setFlag(kInputRepeatsPending, !m_repeats.empty());
        SendKey(257, scanCode, key, time, 0);
    }
}

void CInput::StepRepeats(uint32_t now)
{
    // Goes from the back so that erasing an entry does not shift those still to come. The index is
    // tested again each time because a dispatcher may have shortened the list, for example through
    // SetInputActive.
    for (size_t i = m_repeats.size(); i-- > 0;) {
        if (i >= m_repeats.size())
            continue;
        SRepeat& r = m_repeats[i];
        // The signed difference still tells early from late when the clock wraps around.
        if (static_cast<int32_t>(now - r.due) < 0)
            continue;
        if ((m_keys[r.scanCode] & 0x80) == 0) {
            m_repeats.erase(m_repeats.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        // Sends one message for each whole step since the due time and carries the rest over. If
        // the step were 30, an entry due at 1000 and seen at 1075 would send 2 repeats and become
        // due at 1060. Exactly at the due time nothing is sent yet.
        const uint32_t steps = (now - r.due) / kRepeatStep;
        r.due += steps * kRepeatStep;
        const SRepeat copy = r; // a dispatcher may change the list
        for (uint32_t s = 0; s < steps; ++s)
            SendKey(256, copy.scanCode, copy.key, now, kInputRepeat);
    }
    m_flags = m_repeats.empty() ? (m_flags & ~kInputRepeatsPending) : (m_flags | kInputRepeatsPending);
}

uint8_t CInput::ScanCodeOfKey(uint32_t key) const
{
    const uint32_t vk = key & 0xFF;
    if (vk == 0)
        return 0;
    // Searches by translating each scan code in turn, so the answer follows the same tables,
    // layout and Num Lock state as real keys. Where several keys share a virtual key, the lowest
    // scan code wins. Passing false for `pressed` leaves out the character.
    for (uint32_t scan = 1; scan < 256; ++scan)
        if ((TranslateKey(static_cast<uint8_t>(scan), false, false) & 0xFF) == vk)
            return static_cast<uint8_t>(scan);
    return 0;
}

uint32_t CInput::TranslateKey(uint8_t scanCode, bool pressed, bool /*repeat*/) const
{
    // Rewrites the extended bit in the form the layout lookup takes: 0x9D becomes 0x11D.
    const uint32_t windowsCode = (scanCode & 0x7Fu) + (scanCode >= 0x80 ? 0x100u : 0u);
    uint8_t vk = Lookup(std::begin(kExtendedKeys), std::end(kExtendedKeys), scanCode);
    // Tried after the fixed keys and before the layout: with Num Lock on, scan code 0x47 gives
    // 0x67. With it off, the layout decides.
    if (vk == 0 && m_translateNumKeys && IsLockOn(kScanNumLock))
        vk = Lookup(std::begin(kKeypadKeys), std::end(kKeypadKeys), scanCode);
    if (vk == 0)
        vk = MapScanCodeToVirtualKey(windowsCode);
    if (vk == 0)
        return 0;
    const bool alt = (m_flags & kInputAlt) != 0;
    uint32_t key = vk | (alt ? kKeyAlt : 0);
    // Releases carry no character, only the virtual key and the Alt bit.
    if (!pressed)
        return key;
    SKeyModifiers modifiers;
    modifiers.shift = (m_flags & kInputShift) != 0;
    modifiers.ctrl = (m_flags & kInputCtrl) != 0;
    modifiers.alt = alt;
    modifiers.capsLock = IsLockOn(kScanCapsLock);
    const char16_t character = TranslateKeyCharacter(vk, modifiers);
    if (character != 0) {
        // The character's low byte goes to bits 8-15, above the virtual key: key 0x41 with the
        // character 'A' gives 0x4141.
        key |= static_cast<uint32_t>(character & 0xFF) << 8;
        if (alt)
            key |= kKeySystemCharacter;
    }
    return key;
}

// Gives the place where the held button went down. It is false while no requested button is held
// or the pointer is exactly at that place, and x and y are then left untouched.
bool CInput::GetDragOrigin(uint32_t buttons, int32_t* x, int32_t* y) const
{
    if ((m_flags & buttons & (kInputLeft | kInputRight | kInputMiddle)) == 0)
        return false;
    // When several buttons are asked for, middle goes before left and left before right.
    const SButton& b = (buttons & kInputMiddle) != 0 ? m_buttons[2]
                       : (buttons & kInputLeft) != 0 ? m_buttons[0]
                                                     : m_buttons[1];
    // Compared in eighths, so a movement too small to change the reported position already counts
    // as a drag.
    if (b.pressX == m_mouseX && b.pressY == m_mouseY)
        return false;
    *x = b.pressX / 8;
    *y = b.pressY / 8;
    return true;
}

// Unlike GetDragOrigin this needs a real distance, and it stays true after the pointer returns to
// where the press was.
bool CInput::HasLeftClickDistance(uint32_t buttons) const
{
    if ((m_flags & buttons & (kInputLeft | kInputRight | kInputMiddle)) == 0)
        return false;
    const SButton& b = (buttons & kInputMiddle) != 0 ? m_buttons[2]
                       : (buttons & kInputLeft) != 0 ? m_buttons[0]
                                                     : m_buttons[1];
    return b.leftClickDistance;
}

void CInput::RegisterInputVariables()
{
    // The entries are given the addresses of the two members. Both are read anew whenever they are
    // needed, so a changed value takes effect without a further call.
    CConsoleEntry().MakeIntVariable(&m_reverseMouse, "interface.ReverseMouse").Register();
    CConsoleEntry().MakeIntVariable(&m_useWheel, "interface.UseWheel").Register();
}
