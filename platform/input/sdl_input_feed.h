#pragma once
// Inside platform/ only: hands one SDL event of the main window to the input devices (keys,
// mouse motion, buttons, wheel); other events are left alone. Returns whether it was an input
// event.

#include <SDL.h>

class CInputDevices;

bool FeedSdlInputEvent(CInputDevices& devices, const SDL_Event& event);

// Whether the event is a move or a button that PostMousePosition or PostMouseButton (sdl_input.h)
// put on the queue: the window's drain hands over one such event a frame.
bool IsPostedMouseEvent(const SDL_Event& event);
