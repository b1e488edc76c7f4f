#pragma once
// "Graph.ScreenShot" writes a screenshot through the screen-text code, which installs its writer
// here; without one the command returns 0.

#include <cstdint>

using ScreenShotHook = int32_t (*)();
void SetScreenShotHook(ScreenShotHook hook);
ScreenShotHook GetScreenShotHook();
