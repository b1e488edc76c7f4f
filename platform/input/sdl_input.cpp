/*
 * Turns SDL events into calls on a CInputDevices, and puts made-up mouse and focus events on SDL's
 * queue for scripted runs. FeedSdlInputEvent is the way in: it maps keys through a table built on
 * first use, reorders mouse buttons, converts text from UTF-8 to UTF-16 and scales the wheel. The
 * Post functions push events marked with kPostedMouse, which later come back through
 * FeedSdlInputEvent like real ones. The mark lets it tell a posted press, which carries no
 * position, from a real one. Nothing is posted until SDL's video part has been started.
 */
#include "platform/input/sdl_input.h"

#include "platform/input/sdl_input_feed.h"

#include <array>
#include <string>

namespace {

// One row of the key table, written as a pair so that the list can stand in any order;
// ScancodeTable turns the rows into a direct lookup.
struct SScancodePair {
    SDL_Scancode sdl;
    // Extended keys carry 0x80 on top of the plain code: left Ctrl is 0x1D and right Ctrl is 0x1D
    // + 0x80 = 0x9D. That is how the whole set fits in one byte.
    uint8_t code;
};

// Two SDL keys may share a code, as BACKSLASH and NONUSHASH do with 0x2B, so the table cannot be
// turned round to find the SDL key of a code.
constexpr SScancodePair kScancodes[] = {
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_RGUI, 0xDC},
};

// Gives the lookup array indexed by SDL scancode. It is filled once, on the first call, and the
// language makes that first call thread-safe; later calls just return the same array. The index
// must be below SDL_NUM_SCANCODES, which SdlScancodeToScanCode checks.
const std::array<uint8_t, SDL_NUM_SCANCODES>& ScancodeTable()
{
    static const std::array<uint8_t, SDL_NUM_SCANCODES> table = [] {
        // The braces zero the array, so a key without a row in kScancodes reads as 0, meaning no
        // code.
        std::array<uint8_t, SDL_NUM_SCANCODES> made{};
        for (const SScancodePair& pair : kScancodes)
            made[pair.sdl] = pair.code;
        return made;
    }();
    return table;
}

// Packs SDL's current lock keys into the kLock bits. With Num Lock and Caps Lock on and Scroll
// Lock off, the result is kLockNum | kLockCaps.
uint32_t LockStates()
{
    const SDL_Keymod mod = SDL_GetModState();
    return ((mod & KMOD_NUM) != 0 ? kLockNum : 0) | ((mod & KMOD_CAPS) != 0 ? kLockCaps : 0) |
           ((mod & KMOD_SCROLL) != 0 ? kLockScroll : 0);
}

class CSdlInputDevices final : public CInputDevices {
public:
    // The base class takes its time from SDL_GetTicks, the same millisecond count that stamps
    // SDL's events, so the two can be compared.
    CSdlInputDevices() : CInputDevices([] { return static_cast<uint32_t>(SDL_GetTicks()); }) {}

    void Acquire(bool acquire) override
    {
        // The base class changes its state first, then the lock states are read afresh: a lock key
        // switched while another window had the keyboard sent no event here.
        CInputDevices::Acquire(acquire);
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
            SetLockStates(LockStates());
    }
    // Switches SDL's text input on or off. The rectangle is where the text is being typed, so that
    // the system can place its composition window beside it; it is ignored when switching off.
    void SetTextInput(bool on, int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
            return;
        if (!on) {
            SDL_StopTextInput();
            return;
        }
        SDL_Rect caret{x, y, width, height};
        // The rectangle is set before text input starts, so the first composition window already
        // has its place.
        SDL_SetTextInputRect(&caret);
        SDL_StartTextInput();
    }
};

// Converts zero-terminated UTF-8 to UTF-16. The pointer must not be null. Malformed bytes do not
// stop the conversion: a lone continuation byte has no extra bytes to read and goes out as a unit
// of its own value.
std::u16string Utf16Of(const char* utf8)
{
    std::u16string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0;) {
        uint32_t c = *p++;
        // The lead byte tells how many bytes follow: 0xC3 gives 1, 0xE2 gives 2, 0xF0 gives 3.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Strips the length bits from the lead byte. The mask is 0x1F, 0x0F or 0x07 for 1, 2 or 3
        // extra bytes. For C3 A9 this leaves 3, and the loop below makes (3 << 6) | 0x29 = 0xE9.
        if (extra > 0)
            c &= 0x3Fu >> extra;
        // A sequence that is cut short ends here at the first byte that is not a continuation. The
        // closing zero is such a byte, so the loop cannot run past the end of the text.
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra)
            c = (c << 6) | (*p++ & 0x3Fu);
        // Values above 16 bits become a surrogate pair. 0x1F600 less 0x10000 is 0xF600; its upper
        // bits give 0xD83D and its lower ten bits 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// SDL numbers mouse buttons 1 left, 2 middle, 3 right; the devices 0 left, 1 right, 2 middle.
int DeviceButton(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

// One wheel notch, as the device reports it.
constexpr int32_t kWheelDelta = 120;

// The mouse number of the button events PostMouseButton puts on the queue.
constexpr Uint32 kPostedMouse = 0x706F7374;

} // namespace

// The range check comes before the lookup because the argument is a plain int and may lie outside
// the table; such values give 0, like keys without a code.
uint8_t SdlScancodeToScanCode(int sdlScancode)
{
    return sdlScancode >= 0 && sdlScancode < SDL_NUM_SCANCODES ? ScancodeTable()[static_cast<size_t>(sdlScancode)] : 0;
}

std::unique_ptr<CInputDevices> CreateSdlInputDevices() { return std::make_unique<CSdlInputDevices>(); }

bool FeedSdlInputEvent(CInputDevices& devices, const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // The device reports changes of state only; the system's own repeats are dropped.
        if (event.key.repeat != 0)
            return true;
        const uint8_t code = SdlScancodeToScanCode(event.key.keysym.scancode);
        if (code != 0)
            devices.PushKey(code, event.type == SDL_KEYDOWN, event.key.timestamp);
        // Read after the key was pushed, and also for keys without a code, so the devices follow
        // the lock keys whatever key was hit.
        devices.SetLockStates(LockStates());
        return true;
    }
    case SDL_MOUSEMOTION:
        // The window system's pointer is where the player sees the game's one, also when it
        // leaves the window and comes back elsewhere; only in relative mode (which the game does
        // not use) is there nothing but motion.
        if (SDL_GetRelativeMouseMode() == SDL_TRUE)
            devices.PushMouseMotion(event.motion.xrel, event.motion.yrel, event.motion.timestamp);
        else
            devices.PushMousePosition(event.motion.x, event.motion.y, event.motion.timestamp);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // A press where no motion came first (the pointer stood there when the window opened)
        // is still a press at the pointer; a posted press is one where the pointer stands now.
        if (SDL_GetRelativeMouseMode() == SDL_FALSE && event.button.which != kPostedMouse)
            devices.PushMousePosition(event.button.x, event.button.y, event.button.timestamp);
        devices.PushMouseButton(DeviceButton(event.button.button), event.type == SDL_MOUSEBUTTONDOWN,
                                event.button.timestamp);
        return true;
    case SDL_TEXTEDITING:
        devices.PushImeComposition(Utf16Of(event.edit.text), event.edit.start, event.edit.length);
        return true;
    case SDL_TEXTINPUT:
        devices.PushImeResult(Utf16Of(event.text.text));
        return true;
    case SDL_MOUSEWHEEL: {
        // With the system's reversed scrolling SDL flips the sign, and this flips it back. Two
        // notches up then give 2 * 120 = 240 in either mode.
        const int32_t notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        devices.PushWheel(notches * kWheelDelta, event.wheel.timestamp);
        return true;
    }
    default:
        return false;
    }
}

namespace {

bool CanPost() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

} // namespace

// Queues a move to a window position. SDL_PushEvent copies the event, so the local one may go out
// of scope. The relative motion stays 0; FeedSdlInputEvent reads x and y unless relative mode is
// on.
void PostMousePosition(int32_t x, int32_t y)
{
    if (!CanPost())
        return;
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.timestamp = SDL_GetTicks();
    event.motion.which = kPostedMouse;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

void PostMouseButton(int button, bool pressed)
{
    // Indexed by the device's button number, the reverse of DeviceButton: 1 gives
    // SDL_BUTTON_RIGHT, which DeviceButton turns back into 1.
    static constexpr Uint8 kSdlButtons[3] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    if (!CanPost() || button < 0 || button > 2)
        return;
    SDL_Event event{};
    event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.timestamp = SDL_GetTicks();
    event.button.button = kSdlButtons[button];
    event.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    // The event's x and y stay 0. This mark makes FeedSdlInputEvent skip them; without it the
    // press would first move the pointer to the window's corner.
    event.button.which = kPostedMouse;
    SDL_PushEvent(&event);
}

// The type is looked at first because SDL_Event is a union: the which field has a meaning only for
// the kind of event that was stored.
bool IsPostedMouseEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEMOTION:
        return event.motion.which == kPostedMouse;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return event.button.which == kPostedMouse;
    default:
        return false;
    }
}

void PostWindowFocus()
{
    if (!CanPost())
        return;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.timestamp = SDL_GetTicks();
    event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&event);
}
