#pragma once
// The input devices on SDL2: keys and mouse events of the main window (handed over by the window
// layer's event pump, so there is one pump and events keep their order), SDL's millisecond clock,
// relative mouse mode while the devices are acquired (the mouse belongs to the game while its
// window is active), and the fixed table from SDL scancodes to DirectInput scan codes.

#include "platform/input/input_devices.h"

#include <memory>

// The DirectInput scan code of an SDL scancode, 0 when the key has none.
uint8_t SdlScancodeToScanCode(int sdlScancode);

// Devices fed by the SDL window (IWindowSystem::SetInputDevices).
std::unique_ptr<CInputDevices> CreateSdlInputDevices();

// Puts mouse events on the window's event queue as if the devices had sent them, for scripted
// runs of the program: the next drain of the window's messages hands them to the devices like
// any other. Motion is in device units; buttons are 0 left, 1 right, 2 middle. The focus event
// makes the window active (the devices only buffer while it is). Nothing before video starts.
void PostMouseMotion(int32_t dx, int32_t dy);
void PostMouseButton(int button, bool pressed);
void PostWindowFocus();
