// The SDL input devices: the fixed scancode table and the main window handing its key and
// mouse events over in arrival order.
#include "platform/input/keyboard_layout.h"
#include "platform/input/sdl_input.h"
#include "platform/window/main_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// Checks some codes by value, then the whole table for duplicates and for a virtual key behind
// each code. For that lookup the top bit of the code moves up by one place: 0x1C is asked as 0x1C,
// but 0x9C as 0x11C.
TEST(SdlScancodes, MapToDirectInputScanCodes)
{
    // The right-hand and keypad twins have the top bit set: left control is 0x1D and right control
    // 0x9D, return 0x1C and keypad enter 0x9C. The values -1 and SDL_NUM_SCANCODES lie just
    // outside the table at either end and must give 0 like an unknown key.
    const std::map<int, uint8_t> pinned = {
        {SDL_SCANCODE_ESCAPE, 0x01},      {SDL_SCANCODE_A, 0x1E},      {SDL_SCANCODE_Z, 0x2C},
        {SDL_SCANCODE_0, 0x0B},           {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_KP_ENTER, 0x9C},
        {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_LCTRL, 0x1D},  {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_LALT, 0x38},        {SDL_SCANCODE_RALT, 0xB8},   {SDL_SCANCODE_LSHIFT, 0x2A},
        {SDL_SCANCODE_RSHIFT, 0x36},      {SDL_SCANCODE_KP_7, 0x47},   {SDL_SCANCODE_HOME, 0xC7},
        {SDL_SCANCODE_F12, 0x58},         {SDL_SCANCODE_UNKNOWN, 0},   {-1, 0},
        {SDL_NUM_SCANCODES, 0},
    };
    for (const auto& [sdl, code] : pinned)
        EXPECT_EQ(SdlScancodeToScanCode(sdl), code) << sdl;
    // Every code but the one alias (the two backslash keys) stands for one key.
    std::map<uint8_t, int> users;
    // Turns the table round and counts the keys behind each code; keys without a code give 0 and
    // are left out.
    for (int sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl)
        if (uint8_t code = SdlScancodeToScanCode(sdl))
            ++users[code];
    for (const auto& [code, count] : users)
        EXPECT_EQ(count, code == 0x2B ? 2 : 1) << int(code);
    // Every plain key has a virtual key in the layout.
    for (const auto& [code, count] : users)
        EXPECT_NE(MapScanCodeToVirtualKey((code & 0x7Fu) + (code >= 0x80 ? 0x100u : 0u)), 0) << int(code);
}

TEST(SdlInputDevices, MainWindowFeedsKeysAndMouseInOrder)
{
    // Has to come before the window system is created, since SDL picks its video driver when video
    // starts. The dummy driver needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::unique_ptr<IWindowSystem> windows = CreateSdlWindowSystem();
    ASSERT_TRUE(windows->RegisterMainWindowClass());
    ASSERT_TRUE(windows->CreateMainWindow(640, 480, "Torvane"));
    std::unique_ptr<CInputDevices> devices = CreateSdlInputDevices();
    windows->SetInputDevices(devices.get());
    // Takes the events that creating the window left in the queue, so that the reads below see
    // only what the test pushes.
    windows->DrainMessages();
    devices->Acquire(true);

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_Q;
    key.key.timestamp = 5;
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    button.button.x = 7;
    button.button.y = 9;
    // A copy of the key press that differs only in its repeat mark, pushed after the button to
    // show that it is dropped and not merely merged.
    SDL_Event repeat = key;
    repeat.key.repeat = 1;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    for (SDL_Event* e : {&key, &button, &repeat, &wheel})
        ASSERT_EQ(SDL_PushEvent(e), 1);
    windows->DrainMessages();

    std::vector<SKeyboardEvent> keys;
    std::vector<SMouseEvent> mouse;
    ASSERT_TRUE(devices->ReadKeyboard(&keys));
    ASSERT_TRUE(devices->ReadMouse(&mouse));
    ASSERT_EQ(keys.size(), 1u) << "the system's own repeats are not key changes";
    // 0x10 is the scan code of Q.
    EXPECT_EQ(keys[0].scanCode, 0x10);
    EXPECT_TRUE(keys[0].pressed);
    // The press comes where the window's pointer stands.
    ASSERT_EQ(mouse.size(), 4u);
    EXPECT_EQ(mouse[0].field, EMouseField::PositionX);
    EXPECT_EQ(mouse[0].data, 7);
    EXPECT_EQ(mouse[1].field, EMouseField::PositionY);
    EXPECT_EQ(mouse[1].data, 9);
    EXPECT_EQ(mouse[2].field, EMouseField::Button1);
    EXPECT_EQ(mouse[3].field, EMouseField::Wheel);
    // A wheel step counts 120, so -2 steps give -240.
    EXPECT_EQ(mouse[3].data, -240);
    // Keys and mouse are read through separate calls, but share one running sequence number, which
    // lets a reader restore the order of arrival.
    EXPECT_LT(keys[0].sequence, mouse[0].sequence);
    // A mask with one bit for each button: the right button is number 1, so its bit is 2.
    EXPECT_EQ(devices->GetMouseButtons(), 2u);
    devices->Acquire(false);
    // The devices were created after the window system and are therefore destroyed first; without
    // this the window system would be left with a pointer to a destroyed object.
    windows->SetInputDevices(nullptr);
}

// A scripted run's posted moves and buttons reach the devices one a drain (one a frame), so that
// each move is drawn before the next button is read; other events queued behind one wait with it.
TEST(SdlInputDevices, PostedMovesAndButtonsComeOneADrain)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::unique_ptr<IWindowSystem> windows = CreateSdlWindowSystem();
    ASSERT_TRUE(windows->RegisterMainWindowClass());
    ASSERT_TRUE(windows->CreateMainWindow(640, 480, "Torvane"));
    std::unique_ptr<CInputDevices> devices = CreateSdlInputDevices();
    windows->SetInputDevices(devices.get());
    windows->DrainMessages();
    devices->Acquire(true);

    // The queue now gets a move, a press, a key and a release, in that order; the key is an
    // ordinary SDL event between two posted ones.
    PostMousePosition(10, 20);
    PostMouseButton(0, true);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_Q;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    PostMouseButton(0, false);

    // Each drain: the mouse fields and the keys that arrived.
    const auto drain = [&] {
        // Drains once and then empties both device queues, so each call shows just what this one
        // drain delivered.
        windows->DrainMessages();
        std::vector<SMouseEvent> mouse;
        std::vector<SKeyboardEvent> keys;
        EXPECT_TRUE(devices->ReadMouse(&mouse));
        EXPECT_TRUE(devices->ReadKeyboard(&keys));
        std::vector<EMouseField> fields;
        for (const SMouseEvent& m : mouse)
            fields.push_back(m.field);
        return std::make_pair(fields, keys.size());
    };
    using Fields = std::vector<EMouseField>;
    // The first drain ends after the move and the second after the press, so the key waits. The
    // third takes the key and goes on to the release, and the fourth finds nothing.
    EXPECT_EQ(drain(), std::make_pair(Fields{EMouseField::PositionX, EMouseField::PositionY}, size_t(0)));
    EXPECT_EQ(drain(), std::make_pair(Fields{EMouseField::Button0}, size_t(0)));
    EXPECT_EQ(drain(), std::make_pair(Fields{EMouseField::Button0}, size_t(1)));
    EXPECT_EQ(drain(), std::make_pair(Fields{}, size_t(0)));
    EXPECT_EQ(devices->GetMouseButtons(), 0u);
    devices->Acquire(false);
    windows->SetInputDevices(nullptr);
}

// The input method's composition arrives as text editing; its result as text input, which
// counts only after a composition (plain typing reaches the game as keys).
TEST(SdlInputDevices, InputMethodCompositionsAndResults)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::unique_ptr<IWindowSystem> windows = CreateSdlWindowSystem();
    ASSERT_TRUE(windows->RegisterMainWindowClass());
    ASSERT_TRUE(windows->CreateMainWindow(640, 480, "Torvane"));
    std::unique_ptr<CInputDevices> devices = CreateSdlInputDevices();
    windows->SetInputDevices(devices.get());
    windows->DrainMessages();
    devices->Acquire(true);
    auto editing = [](const char* text, int start, int length) {
        SDL_Event e{};
        e.type = SDL_TEXTEDITING;
        // The event holds its text in an array of fixed size; snprintf cuts what does not fit and
        // still terminates it.
        std::snprintf(e.edit.text, sizeof e.edit.text, "%s", text);
        e.edit.start = start;
        e.edit.length = length;
        return e;
    };
    auto input = [](const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
        return e;
    };
    // The "a" comes before any composition and is ignored. Two compositions follow, and the next
    // text input is their result, which ends the composition, so the "b" is plain typing again.
    // The empty editing event in between has nothing left to clear and adds no entry.
    SDL_Event events[] = {input("a"),
                          editing("\xe3\x81\xab", 0, 1),
                          editing("\xe3\x81\xab\xe3\x81\xbb", 1, 1),
                          input("\xe6\x97\xa5"),
                          editing("", 0, 0),
                          input("b")};
    for (SDL_Event& e : events)
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    windows->DrainMessages();
    std::vector<SImeEvent> ime;
    ASSERT_TRUE(devices->ReadIme(&ime));
    ASSERT_EQ(ime.size(), 3u) << "typed letters are keys, and an empty composition repeats nothing";
    EXPECT_EQ(ime[0].kind, SImeEvent::EKind::Composition);
    EXPECT_EQ(ime[0].text, u"\u306b");
    EXPECT_EQ(ime[1].text, u"\u306b\u307b");
    // Cursor and length count characters and not UTF-8 bytes: the second of the two characters is
    // selected, although it starts at byte 3.
    EXPECT_EQ(ime[1].cursor, 1);
    EXPECT_EQ(ime[1].length, 1);
    EXPECT_EQ(ime[2].kind, SImeEvent::EKind::Result);
    EXPECT_EQ(ime[2].text, u"\u65e5");
    EXPECT_FALSE(devices->IsImeComposing());
    devices->Acquire(false);
    windows->SetInputDevices(nullptr);
}

} // namespace
