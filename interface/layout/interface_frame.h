#pragma once
// The interface's part of every frame, run by the main loop before drawing: it shows the text
// other threads posted for the console strip's message line, drains the input devices (each
// event through DispatchInterfaceInput), turns mouse drags, screen-edge contact and the camera
// keys into camera motion of the current view, counts down the front-end music, and steps the
// world-map picture and the toolkit. After the scene the frame drawing calls
// DrawInterfaceOverlay for the toolkit's windows.
//
// UpdateInterfaceFrame and DrawInterfaceOverlay run on the main thread under the frame
// semaphore; PostStatusLineText may be called from any thread.

#include <cstdint>

// Turns and tilts per pixel of a drag.
constexpr float kDragTurnPerPixel = 1.0f / 30.0f;
// Cursor id while the camera is being turned.
constexpr int32_t kCursorTurning = 3;

void UpdateInterfaceFrame(uint32_t frame);
void DrawInterfaceOverlay();
// Posts a text for the console strip's message line (null or empty: the last text posted here).
// With onlyIfUnchanged the text replaces the line only while the line shows what was last posted
// here. 0 when the strip or its line does not exist, else 1.
int PostStatusLineText(const char16_t* text, int onlyIfUnchanged);

// The edge factor of a pointer coordinate on an axis of `size` pixels: -1 at or past the low
// edge, +1 at or past the high edge, a ramp through the outer eighths, 0 in the middle six
// eighths. The coordinate is clamped onto the screen at the edges.
float EdgeFactor(int32_t* coordinate, int32_t size);
