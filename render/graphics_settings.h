#pragma once
// The graphics settings that belong to no single renderer: the device choice at start-up
// ("Graphics\Default"), the console variables and commands whose names begin with "Graph.", the
// gamma, the scene-light defaults, the sub-pixel offsets that make screen rectangles hit whole
// texels (from "Graphics\Textures" or measured on the first frame), the monitor list and the
// parsers of vector and colour console values.
//
// Settings are read with the settings' rule: the user store first, then the machine store; a
// value missing in both gets its default written to the user store.

#include <cstdint>
#include <string>
#include <vector>

#include "render/renderer_table.h"

class CConsole;
#include "core/app/renderer_type.h"

// Offsets added to the edges and texture coordinates of screen rectangles: the first set for
// point filtering, the second (blurred) set for smooth filtering. Texture offsets are in units of
// a 32-texel texture.
struct STexelOffsets {
    float xyStart = 0, xyEnd = 0, uvStart = 0, uvEnd = 0;
    float xyStartBlurred = 0, xyEndBlurred = 0, uvStartBlurred = 0, uvEndBlurred = 0;
};

// The values of the "Graph." console variables.
struct SGraphicsVariables {
    int32_t katmai = 0;
    int32_t lights = 1;
    int32_t smoothShades = 1;
    int32_t smoothTextures = 1;
    float meshLight = 0.5f;
    int32_t vsync = 1;
    int32_t avi = 0;
    float ppSpecular = 0;
    float ppDiffuse = 0;
    float ppAmbient = 0.4f;
    int32_t fpsColumn = 3;
    // "Graph.MipMap.Level" (registered by the scene, switched by its scene option 13): mip levels
    // left out when textures are uploaded and subtracted from the detail of the terrain passes.
    uint32_t mipMapLevel = 0;
};

STexelOffsets& TexelOffsets();
SGraphicsVariables& GraphicsVariables();
// Set until the texel offsets were measured or taken from the settings.
int32_t& TexelCalibrationPending();

// The renderer type of the device chosen in "Graphics\Default": None unless "Renderer",
// "Width", "Height", "BitDepth", "RefreshRate" and "RendererType" are all present there (in the
// user or the machine store).
ERendererType ReadDefaultRendererType();
// The index in the device list of the device and mode that "Graphics\Default" names, -1 without
// one. Sets that device's current mode and full-screen flag. Only the first device of the name is
// tried.
int32_t SelectDefaultDevice();

// Copies "Processor" "Katmai" into "Graph.Katmai" (every renderer open).
void ApplyKatmaiSetting();
// Applies "GammaCorrection" and the manual texel offsets of "Graphics\Textures" after a
// renderer has started.
void ApplyOpenSettings();
// The scene light every renderer open starts with.
void SetSceneLightDefaults();

// "%f,%f,%f" into three floats; false, leaving the target, without three numbers.
bool ParseVector3(float* target, const char* text);
// Three or four numbers into red, green, blue, alpha (alpha 1 when only three are given).
bool ParseColor(SColor4* target, const char* text);
// The three floats with the alpha of the renderer's colour scale (fully opaque).
SColor4* MakeColorAlpha(SColor4* target, float red, float green, float blue);

// The "Graph." console entries; 1 when all were registered, 0 when registration stopped at a
// name the console refused.
int32_t RegisterGraphicsVariables(CConsole& console);
// The entries of the renderer core in the program's console: the graphics variables, the
// texture variables, the texture commands and the screen text's, in that order.
int32_t RegisterRendererConsoleEntries();
int32_t GraphicsVariablesRegistered();

// Measures the texel offsets on the first frames (does nothing unless pending). It draws two
// frames of test squares and reads each back.
void CalibrateTexelOffsets();

// One display monitor.
struct SMonitorInfo {
    intptr_t handle = 0;
    int32_t monitorRect[4] = {}; // left, top, right, bottom
    int32_t workRect[4] = {};
    int32_t flags = 0; // bit 0: the primary monitor
    char deviceName[32] = {};
};
constexpr int32_t kMonitorPrimary = 1;

// Fills the monitor list from the displays of the window system.
void EnumerateMonitors();
std::vector<SMonitorInfo>& MonitorList();
// The index of the monitor in the list, -1 when it is not there.
int32_t FindMonitorIndex(intptr_t handle);
