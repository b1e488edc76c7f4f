#pragma once
// Keyboard and mouse input of the interface. Once per frame PollInput drains the two device
// buffers in the order the events happened, keeps its own key and button state, turns scan codes
// into virtual keys and characters, makes clicks, double clicks and key repeats, moves the
// software cursor (in eighths of a pixel; by the devices' motion, or to where the window system's
// pointer stands) and hands every event as a window-numbered message to the dispatcher (by
// default the toolkit's routers).
//
// Messages: 256 key down, 257 key up, 512 move, 513/514 left down/up, 516/517 right, 519/520
// middle, 515/518/521 double clicks, 522 wheel, 528/529/530 clicks (press and release within
// 200 ms and 2 pixels). Key words: the virtual key in bits 0-7, the character from bit 8,
// 0x1000000 while Alt is held, 0x2000000 for a character typed with Alt.

#include "platform/input/input_devices.h"

#include <cstdint>
#include <functional>
#include <vector>

// Button and modifier flags (the low byte of the flag word of every message).
constexpr uint32_t kInputLeft = 0x1;
constexpr uint32_t kInputRight = 0x2;
constexpr uint32_t kInputShift = 0x4;
constexpr uint32_t kInputCtrl = 0x8;
constexpr uint32_t kInputMiddle = 0x10;
constexpr uint32_t kInputAlt = 0x20;
constexpr uint32_t kInputRepeatsPending = 0x40;
constexpr uint32_t kInputRepeat = 0x80;

constexpr uint32_t kKeyAlt = 0x1000000;
constexpr uint32_t kKeySystemCharacter = 0x2000000;

// Timing and distance rules of clicks and repeats (milliseconds, eighths of a pixel).
constexpr uint32_t kClickTime = 200;
constexpr int32_t kClickDistance = 16;
constexpr uint32_t kDoubleClickTime = 400;
constexpr int32_t kDoubleClickDistance = 24;
constexpr uint32_t kRepeatDelay = 250;
constexpr uint32_t kRepeatStep = 150;

struct SInputMessage {
    uint32_t message = 0;
    // Mouse: the position in pixels and the wheel delta or button number.
    int32_t x = 0;
    int32_t y = 0;
    int32_t data = 0;
    // Keys: scan code, key word and time.
    uint32_t scanCode = 0;
    uint32_t key = 0;
    uint32_t time = 0;
    uint32_t flags = 0;
};

class CInput {
public:
    using Dispatcher = std::function<void(const SInputMessage&)>;

    // Without a dispatcher the messages go to the toolkit's routers.
    explicit CInput(CInputDevices& devices, Dispatcher dispatcher = nullptr);

    // Where the messages go from now on (null: the toolkit's routers).
    void SetDispatcher(Dispatcher dispatcher);
    // Reads "TranslateNumKeys" (written as 1 when missing) and the lock keys. Returns 1.
    int InitInput();
    void ShutdownInput();
    // Acquires or releases the devices; the repeat list is emptied. Keys and buttons that changed
    // while the input was inactive are reported by the next poll.
    int SetInputActive(bool active);
    // 0, or 1 / 2 when the mouse / keyboard could not be read.
    int PollInput();
    // For a held button mask (1 left, 2 right, 0x10 middle) that moved since its press: the
    // press position in pixels.
    bool GetDragOrigin(uint32_t buttons, int32_t* x, int32_t* y) const;
    // Whether the held left (mask 1), right (2) or middle (0x10) button has left the click
    // distance since its press: a press and release that never did are a click, not a drag.
    bool HasLeftClickDistance(uint32_t buttons) const;
    // Registers "interface.ReverseMouse" and "interface.UseWheel" on the program console.
    void RegisterInputVariables();
    // The key word of a scan code, 0 when it has no virtual key.
    uint32_t TranslateKey(uint8_t scanCode, bool pressed, bool repeat) const;
    // The first scan code whose key word carries the virtual key of `key` (its low byte), 0 when
    // none does: dialogs hear key words, the shortcut table is kept in scan codes.
    uint8_t ScanCodeOfKey(uint32_t key) const;

    // Settings.
    int32_t m_reverseMouse = 0;
    int32_t m_useWheel = 1;
    bool m_translateNumKeys = true;
    float m_sensitivity = 1.0f;
    float m_screenFactor = 1.0f;

    void SetMousePosition(int32_t x8, int32_t y8)
    {
        m_mouseX = x8;
        m_mouseY = y8;
    }
    int32_t GetMouseX() const { return m_mouseX; }
    int32_t GetMouseY() const { return m_mouseY; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsKeyDown(uint8_t scanCode) const { return (m_keys[scanCode] & 0x80) != 0; }
    bool IsLockOn(uint8_t scanCode) const { return (m_keys[scanCode] & 0x01) != 0; }

private:
    struct SButton {
        uint32_t pressTime = 0;
        int32_t pressX = 0, pressY = 0, pressWheel = 0;
        bool hasClick = false;
        bool leftClickDistance = false; // moved 2 pixels or more from the press while held
        uint32_t clickTime = 0;
        int32_t clickX = 0, clickY = 0;
    };
    struct SRepeat {
        uint8_t scanCode;
        uint32_t key;
        uint32_t due;
    };

    void HandleKeyEvent(uint8_t scanCode, bool pressed, uint32_t time);
    void HandleMouseEvent(const SMouseEvent& event);
    void NoteButtonsMoved();
    void HandleButton(int button, bool pressed, uint32_t time);
    void Send(uint32_t message, int32_t data);
    void SendKey(uint32_t message, uint8_t scanCode, uint32_t key, uint32_t time, uint32_t extraFlags);
    void StepRepeats(uint32_t now);
    uint32_t ButtonFlag(int button) const;

    CInputDevices& m_devices;
    Dispatcher m_dispatch;
    bool m_active = false;
    uint32_t m_startLocks = 0;
    uint8_t m_keys[256] = {};
    int32_t m_mouseX = 0;
    int32_t m_mouseY = 0;
    int32_t m_wheel = 0;
    uint32_t m_flags = 0;
    SButton m_buttons[3];
    std::vector<SRepeat> m_repeats; // sorted by scan code, one per key
    std::vector<SKeyboardEvent> m_keyEvents;
    std::vector<SMouseEvent> m_mouseEvents;
    std::vector<SImeEvent> m_imeEvents;
};
