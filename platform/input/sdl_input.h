#pragma once
// The input devices on SDL2: keys and mouse events of the main window (handed over by the window
// layer's event pump, so there is one pump and events keep their order), SDL's millisecond clock,
// the pointer's positions in the window (the game's pointer stands where the system's would), and
// the fixed table from SDL scancodes to DirectInput scan codes.

#include "platform/input/input_devices.h"

#include <memory>

// The DirectInput scan code of an SDL scancode, 0 when the key has none.
uint8_t SdlScancodeToScanCode(int sdlScancode);

// Devices fed by the SDL window (IWindowSystem::SetInputDevices).
std::unique_ptr<CInputDevices> CreateSdlInputDevices();

// Puts mouse events on the window's event queue as if the devices had sent them, for scripted
// runs of the program: the next drain of the window's messages hands them to the devices like
// any other. Positions are pixels of the window; buttons are 0 left, 1 right, 2 middle. The
// focus event makes the window active (the devices only buffer while it is). Nothing before
// video starts. A drain hands over at most one posted move or button a frame (IsPostedMouseEvent),
// so that every move is drawn, and the ground under the pointer picked, before the devices read
// the next press or release, however slowly frames come between the script's ticks
// (sdl_input_feed.h).
void PostMousePosition(int32_t x, int32_t y);
void PostMouseButton(int button, bool pressed);
void PostWindowFocus();
