#pragma once
// The keyboard and the mouse as buffered devices, the way the interface's input step reads them:
// each device keeps up to 256 events with a sequence number shared by both (so the two lists can
// be merged back into arrival order) and a time stamp in milliseconds, plus its current state.
// Keys are DirectInput scan codes (the low seven bits the set-1 scan code, 0x80 for extended
// keys); the SDL window feeds the devices through a fixed SDL-scancode table (sdl_input.h).
//
// Events reach the buffers only while the devices are acquired (the window is active); the state
// follows every event. A full buffer drops the newer events but the state still changes, so the
// reader can recover what it missed by comparing states.
//
// The keyboard layout the program uses (virtual keys and characters of scan codes) is a fixed
// United States layout: keyboard_layout.h.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int32_t kInputBufferSize = 256;

// Mouse event fields: X and Y are movements, PositionX and PositionY where the system's pointer
// stands in the window (pixels), for a window system that has a pointer of its own.
enum class EMouseField : uint8_t { X, Y, Wheel, Button0, Button1, Button2, PositionX, PositionY };

struct SKeyboardEvent {
    uint32_t sequence = 0;
    uint32_t time = 0;
    uint8_t scanCode = 0;
    bool pressed = false;
};

struct SMouseEvent {
    uint32_t sequence = 0;
    uint32_t time = 0;
    EMouseField field = EMouseField::X;
    int32_t data = 0; // movement or wheel delta; 1 pressed / 0 released for buttons
};

// What the system's input method (IME) reports while text input is on: the composition string
// changed (empty: the composition ended), with the caret and the length of the clause being
// converted, in characters; or a finished result to insert. Input methods show no candidate list
// through this layer.
struct SImeEvent {
    enum class EKind : uint8_t { Composition, Result };
    EKind kind = EKind::Composition;
    std::u16string text;
    int32_t cursor = 0;
    int32_t length = 0;
};

// Lock keys the system reports on.
constexpr uint32_t kLockNum = 0x1;
constexpr uint32_t kLockCaps = 0x2;
constexpr uint32_t kLockScroll = 0x4;

class CInputDevices {
public:
    // The clock gives milliseconds in the time base of the events; by default a monotonic clock.
    explicit CInputDevices(std::function<uint32_t()> clock = nullptr);
    virtual ~CInputDevices() = default;

    // Feeding (the window, or a test's script). Ignored by the buffers while not acquired.
    void PushKey(uint8_t scanCode, bool pressed, uint32_t time);
    void PushMouseMotion(int32_t dx, int32_t dy, uint32_t time);
    // The pointer's position in the window (both coordinates, each as an event).
    void PushMousePosition(int32_t x, int32_t y, uint32_t time);
    void PushMouseButton(int button, bool pressed, uint32_t time);
    void PushWheel(int32_t delta, uint32_t time);
    void SetLockStates(uint32_t locks) { m_locks = locks; }
    // The input method's composition (buffered like keys while acquired). A result counts only
    // while a composition is open or has just closed: plain typing reaches the game as keys.
    void PushImeComposition(const std::u16string& text, int32_t cursor, int32_t length);
    void PushImeResult(const std::u16string& text);
    bool ReadIme(std::vector<SImeEvent>* out);
    bool IsImeComposing() const { return m_imeComposing; }
    // Text input (and with it the input method) on or off; the caret's rectangle in the window
    // places the method's own windows. Nothing by default.
    virtual void SetTextInput(bool /*on*/, int32_t /*x*/, int32_t /*y*/, int32_t /*width*/, int32_t /*height*/) {}

    // Acquiring starts buffering; releasing empties the buffers.
    virtual void Acquire(bool acquire);
    bool IsAcquired() const { return m_acquired; }
    // Takes the buffered events; false when the device is not acquired.
    bool ReadKeyboard(std::vector<SKeyboardEvent>* out);
    bool ReadMouse(std::vector<SMouseEvent>* out);
    // Current state: bit 7 of each scan code's entry set while down; buttons bit 0 left, bit 1
    // right, bit 2 middle.
    const uint8_t* GetKeyboardState() const { return m_keys; }
    uint32_t GetMouseButtons() const { return m_buttons; }
    uint32_t GetLockStates() const { return m_locks; }
    uint32_t Now() const { return m_clock(); }
    // The window system's cursor follows the software cursor (pixels); nothing by default.
    virtual void SetCursorPosition(int32_t /*x*/, int32_t /*y*/) {}

private:
    std::function<uint32_t()> m_clock;
    bool m_acquired = false;
    uint32_t m_sequence = 0;
    std::vector<SKeyboardEvent> m_keyEvents;
    std::vector<SMouseEvent> m_mouseEvents;
    uint8_t m_keys[256] = {};
    uint32_t m_buttons = 0;
    uint32_t m_locks = 0;
    std::vector<SImeEvent> m_imeEvents;
    bool m_imeComposing = false;
    bool m_imeJustEnded = false;
};
