/*
 * Carries graphics options between the settings store, the console and the shared render state.
 * The stored device name and mode are matched against the device list, and once a renderer has
 * started, gamma and texel offsets are set from the settings. Console variables are bound to the
 * same static structures that TexelOffsets and GraphicsVariables hand out, while the light and
 * gamma commands parse their text and write to RenderState. The monitor list is separate:
 * EnumerateMonitors rebuilds it whole and FindMonitorIndex searches it by handle.
 */
#include "render/graphics_settings.h"

#include "core/console/console.h"
#include "core/console/console_entry.h"
#include "platform/gl/gl_displays.h"
#include "platform/settings/settings.h"
#include "render/graphics_device.h"
#include "render/render_state.h"
#include "render/screen_shots.h"
#include "render/screen_text.h"
#include "render/textures/texture.h"
#include "render/textures/texture_uploads.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

STexelOffsets g_texelOffsets;
SGraphicsVariables g_variables;
// Starts at 1, so the offsets get measured unless ApplyOpenSettings loads manual ones and clears
// it first.
int32_t g_calibrationPending = 1;
int32_t g_variablesRegistered = 0;

const char* const kDefaultKey = "Graphics\\Default";

// A name counts as present when the user or the machine store holds it.
bool AllPresent(const CSettingsSection& section, std::initializer_list<const char*> names)
{
    // Only the success of Find matters here; the value it fills is dropped and read again later by
    // type.
    SSettingValue value;
    for (const char* name : names)
        if (!section.Find(name, &value))
            return false;
    return true;
}

int32_t ReadInt(const CSettingsSection& section, const char* name, int32_t defaultValue)
{
    // The casts carry negative numbers through the unsigned store: a default of -1 travels as
    // 0xFFFFFFFF and comes back as -1.
    return static_cast<int32_t>(section.ReadDword(name, static_cast<uint32_t>(defaultValue)));
}

void ApplyGammaToRenderer()
{
    SRenderState& state = RenderState();
    // Without gamma support or a SetGamma entry nothing is sent, but the values stay in the render
    // state.
    if (state.gammaSupported != 0 && RendererTable().SetGamma != nullptr)
        RendererTable().SetGamma(state.gammaRed, state.gammaGreen, state.gammaBlue);
}

int32_t SetAmbient(const char* text)
{
    // Parsing goes into a local array, so a malformed string returns 0 and leaves the light as it
    // was.
    float values[3];
    if (!ParseVector3(values, text))
        return 0;
    RenderState().sceneLight.directional = {values[0], values[1], values[2]};
    return 1;
}

int32_t SetDiffuse(const char* text)
{
    float values[3];
    if (!ParseVector3(values, text))
        return 0;
    SSceneLight& light = RenderState().sceneLight;
    light.constant = {values[0], values[1], values[2]};
    // The copy has to follow every change of constant, as it also does in SetSceneLightDefaults.
    light.constantCopy = light.constant;
    return 1;
}

// Takes effect at once: "1.2,1,1" stores red 1.2 and the other two as 1, then passes all three to
// the renderer. Text without three numbers changes nothing.
void SetGammaCommand(const char* text)
{
    float values[3];
    if (!ParseVector3(values, text))
        return;
    SRenderState& state = RenderState();
    state.gammaRed = values[0];
    state.gammaGreen = values[1];
    state.gammaBlue = values[2];
    ApplyGammaToRenderer();
}

int32_t ScreenShotCommand() { return TakeScreenshot(); }

} // namespace

STexelOffsets& TexelOffsets() { return g_texelOffsets; }
SGraphicsVariables& GraphicsVariables() { return g_variables; }
int32_t& TexelCalibrationPending() { return g_calibrationPending; }
int32_t GraphicsVariablesRegistered() { return g_variablesRegistered; }

ERendererType ReadDefaultRendererType()
{
    const CSettingsSection section = Settings().Section(kDefaultKey);
    // Presence is checked before any read because reading a missing value writes its default to
    // the user store; a mere query would otherwise create entries that later pass for a chosen
    // device.
    if (!AllPresent(section, {"Renderer", "Width", "Height", "BitDepth", "RefreshRate", "RendererType"}))
        return ERendererType::None;
    return RendererTypeFromNumber(ReadInt(section, "RendererType", -1));
}

int32_t SelectDefaultDevice()
{
    const CSettingsSection section = Settings().Section(kDefaultKey);
    if (!AllPresent(section, {"Renderer", "Width", "Height", "BitDepth", "RefreshRate"}))
        return -1;
    std::string name = section.ReadString("Renderer", "");
    // Only the stored name is cut to 259 characters, so a device whose own name is longer cannot
    // match.
    if (name.size() > 259)
        name.resize(259);
    CDeviceList& devices = DeviceList();
    for (int32_t i = 0; i < devices.GetCount(); ++i) {
        SGraphicsDevice* device = devices[i];
        // Names are compared without regard to case.
        if (strcasecmp(device->name.GetText(), name.c_str()) != 0)
            continue;
        const int32_t width = ReadInt(section, "Width", 640);
        const int32_t height = ReadInt(section, "Height", 480);
        const int32_t bitDepth = ReadInt(section, "BitDepth", 16);
        const int32_t refreshRate = ReadInt(section, "RefreshRate", 0);
        for (SDisplayMode* mode = device->firstMode.Get(); mode != nullptr; mode = mode->next.Get()) {
            // All four numbers must agree exactly: a stored refresh rate of 60 does not match a
            // mode listed with 0.
            if (mode->width == width && mode->height == height && mode->bitDepth == bitDepth &&
                mode->refreshRate == refreshRate) {
                // The device is changed only after a full match, so a failed search keeps its
                // earlier current mode.
                device->currentMode = mode;
                // "FullScreen" is optional: it is not among the names checked above and falls back
                // to 0, a window.
                device->fullScreen = ReadInt(section, "FullScreen", 0);
                return i;
            }
        }
        // Only the first device of the name is tried.
        return -1;
    }
    return -1;
}

// The variable itself starts at 0, but a missing "Katmai" reads as 1.
void ApplyKatmaiSetting() { g_variables.katmai = ReadInt(Settings().Section("Processor"), "Katmai", 1); }

void ApplyOpenSettings()
{
    SRenderState& state = RenderState();
    // Gamma returns to neutral first, so values from an earlier "Graph.SetGamma" do not carry
    // over. With "GammaCorrection" at 0 even these neutral values are not sent to the renderer.
    state.gammaRed = state.gammaGreen = state.gammaBlue = 1.0f;
    if (ReadInt(Settings().Section("Graphics"), "GammaCorrection", 1) != 0)
        ApplyGammaToRenderer();

    const CSettingsSection textures = Settings().Section("Graphics\\Textures");
    // Leaving here keeps both the offsets and the pending flag, so the measurement can still run.
    if (ReadInt(textures, "ManualAdjust", 0) == 0)
        return;
    // Offsets are stored in 1/256 pixel (or texel) steps.
    float* const targets[8] = {&g_texelOffsets.xyStart,        &g_texelOffsets.xyEnd,
                               &g_texelOffsets.uvStart,        &g_texelOffsets.uvEnd,
                               &g_texelOffsets.xyStartBlurred, &g_texelOffsets.xyEndBlurred,
                               &g_texelOffsets.uvStartBlurred, &g_texelOffsets.uvEndBlurred};
    // Name i fills targets[i], so both arrays must keep the same order.
    const char* const names[8] = {"AdjustXYLeft",       "AdjustXYRight",      "AdjustUVLeft",
                                  "AdjustUVRight",      "AdjustBluredXYLeft", "AdjustBluredXYRight",
                                  "AdjustBluredUVLeft", "AdjustBluredUVRight"};
    // A stored 128 becomes 0.5 and a stored -64 becomes -0.25; a missing value gives 0.
    for (int i = 0; i < 8; ++i)
        *targets[i] = static_cast<float>(ReadInt(textures, names[i], 0)) / 256.0f;
    // Manual offsets are final; with the flag still set, CalibrateTexelOffsets would measure
    // again.
    g_calibrationPending = 0;
}

void SetSceneLightDefaults()
{
    SSceneLight& light = RenderState().sceneLight;
    light.constant = {0.25f, 0.25f, 0.25f};
    light.constantCopy = light.constant;
    light.directional = {0.5f, 0.5f, 0.5f};
    // The direction is about 1.97 long, so code that uses it must not assume a unit vector.
    light.direction[0] = 0.707f;
    light.direction[1] = 0.707f;
    light.direction[2] = 1.7f;
}

bool ParseVector3(float* target, const char* text)
{
    // sscanf stores numbers as it goes, so "1,2" would already have changed two of them; the local
    // array keeps the target whole until all three are read. Text after the third number is
    // ignored.
    float v[3];
    if (text == nullptr || std::sscanf(text, "%f,%f,%f", &v[0], &v[1], &v[2]) != 3)
        return false;
    std::memcpy(target, v, sizeof v);
    return true;
}

bool ParseColor(SColor4* target, const char* text)
{
    float v[4] = {0, 0, 0, 1.0f};
    if (text == nullptr)
        return false;
    // Both "1,0,0" and "1,0,0,x" count three numbers and give an opaque red. Fewer than three
    // leave the target alone.
    const int read = std::sscanf(text, "%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3]);
    if (read < 3)
        return false;
    if (read == 3)
        v[3] = 1.0f;
    *target = {v[0], v[1], v[2], v[3]};
    return true;
}

// Returns target so that the call can stand directly as an argument; target must not be null.
SColor4* MakeColorAlpha(SColor4* target, float red, float green, float blue)
{
    *target = {red, green, blue, RenderState().colorScale};
    return target;
}

int32_t RegisterGraphicsVariables(CConsole& console)
{
    STexelOffsets& t = g_texelOffsets;
    SGraphicsVariables& v = g_variables;
    // Variables are bound by address, which works because both structures are statics. The order
    // of the table is the order of registration.
    const CConsoleEntry entries[] = {
        CConsoleEntry().MakeIntVariable(&v.katmai, "Graph.Katmai"),
        CConsoleEntry().MakeFloatVariable(&t.xyStart, "Graph.X1"),
        CConsoleEntry().MakeFloatVariable(&t.xyEnd, "Graph.X2"),
        CConsoleEntry().MakeFloatVariable(&t.uvStart, "Graph.S1"),
        CConsoleEntry().MakeFloatVariable(&t.uvEnd, "Graph.S2"),
        CConsoleEntry().MakeFloatVariable(&t.xyStartBlurred, "Graph.X1B"),
        CConsoleEntry().MakeFloatVariable(&t.xyEndBlurred, "Graph.X2B"),
        CConsoleEntry().MakeFloatVariable(&t.uvStartBlurred, "Graph.S1B"),
        CConsoleEntry().MakeFloatVariable(&t.uvEndBlurred, "Graph.S2B"),
        CConsoleEntry().MakeIntVariable(&v.lights, "Graph.Lights").SetRange(0, 1),
        CConsoleEntry().MakeIntVariable(&v.smoothShades, "Graph.Smooth.Shades").SetRange(0, 1),
        CConsoleEntry().MakeIntVariable(&v.smoothTextures, "Graph.Smooth.Textures").SetRange(0, 1),
        CConsoleEntry().MakeIntCommand(&ScreenShotCommand, "Graph.ScreenShot"),
        CConsoleEntry().MakeIntCommandString(&SetAmbient, "Graph.Ambient"),
        CConsoleEntry().MakeIntCommandString(&SetDiffuse, "Graph.Diffuse"),
        CConsoleEntry().MakeFloatVariable(&v.meshLight, "Graph.Mesh.Light").SetRangeFloat(0.0f, 1.0f),
        CConsoleEntry().MakeIntVariable(&v.vsync, "Graph.VSync").SetRange(0, 1),
        CConsoleEntry().MakeCommandString(&SetGammaCommand, "Graph.SetGamma"),
        CConsoleEntry().MakeIntVariable(&v.avi, "Graph.Avi"),
        CConsoleEntry().MakeFloatVariable(&v.ppSpecular, "Graph.PPSpecular"),
        CConsoleEntry().MakeFloatVariable(&v.ppDiffuse, "Graph.PPDiffuse"),
        CConsoleEntry().MakeFloatVariable(&v.ppAmbient, "Graph.PPAmbient"),
        CConsoleEntry().MakeIntVariable(&v.fpsColumn, "Graph.FPSx"),
    };
    // Cleared first, so a refused entry leaves the flag at 0. Entries registered before it are not
    // taken back here.
    g_variablesRegistered = 0;
    for (const CConsoleEntry& entry : entries)
        if (entry.Register(console) == 0)
            return 0;
    g_variablesRegistered = 1;
    return 1;
}

std::vector<SMonitorInfo>& MonitorList()
{
    static std::vector<SMonitorInfo> monitors;
    return monitors;
}

void EnumerateMonitors()
{
    std::vector<SMonitorInfo>& monitors = MonitorList();
    // Clearing avoids duplicates on a repeated call; indices found earlier may no longer fit the
    // new list.
    monitors.clear();
    for (const SDisplayInfo& display : ListDisplays()) {
        SMonitorInfo info;
        // Handle 0 means "no particular monitor", so displays count from 1.
        info.handle = display.index + 1;
        std::memcpy(info.monitorRect, display.bounds, sizeof info.monitorRect);
        std::memcpy(info.workRect, display.usable, sizeof info.workRect);
        // Display 0 counts as the primary monitor, so the primary has handle 1.
        info.flags = display.index == 0 ? kMonitorPrimary : 0;
        // Longer names are cut to 31 characters plus the terminating zero.
        std::snprintf(info.deviceName, sizeof info.deviceName, "%s", display.name.c_str());
        monitors.push_back(info);
    }
}

// Handle 0 gives -1, since the enumerated handles start at 1.
int32_t FindMonitorIndex(intptr_t handle)
{
    const std::vector<SMonitorInfo>& monitors = MonitorList();
    for (size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].handle == handle)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t RegisterRendererConsoleEntries()
{
    // The chain stops at the first group that fails, and the groups after it are not registered.
    return RegisterGraphicsVariables(Console()) != 0 && RegisterTextureVariables(Console()) != 0 &&
           RegisterTextureCommands(Console()) != 0 && RegisterScreenTextEntries(Console()) != 0;
}
