#pragma once
// The displays of the window system (SDL displays), for the monitor list and the display
// adapters of the Direct3D 8 layer. Starts the video system for the call when it is not running.

#include <string>
#include <vector>

struct SDisplaySize {
    int width = 0;
    int height = 0;
    int refreshRate = 0; // Hz, 0 when unknown
    int bitsPerPixel = 0;
};

struct SDisplayInfo {
    int index = 0;
    std::string name;
    int bounds[4] = {};              // left, top, right, bottom
    int usable[4] = {};              // the work area
    SDisplaySize desktop;            // the desktop's current mode
    std::vector<SDisplaySize> modes; // as the system lists them, largest first
};

// Every display, in the system's order (display 0 is the primary one). Empty when the video
// system cannot be started.
std::vector<SDisplayInfo> ListDisplays();
