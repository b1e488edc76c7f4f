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
