#pragma once
// The in-memory device list: every usable display device of the enumerated interface with its
// display modes. The device choice looks a device up by name and mode, OpenRenderer opens it by
// its index in the list. The list is not stored anywhere: each run enumerates it again; the
// chosen device and mode are kept in the settings ("Graphics\Default").

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "core/containers/ref_object.h"
#include "core/text/ref_string.h"
#include "core/app/renderer_type.h"

struct SDisplayMode : CRefObject {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitDepth = 0;    // 16 or 32
    int32_t refreshRate = 0; // Hz; 0 for the adapter's default
    TRefPtr<SDisplayMode> next;
    int32_t interfaceValue = 0; // an interface's own mode code (Direct3D: 0)
    // The setup program's renderer tests of this mode in this run (never stored): passed and
    // failed bits per kind (1/2 full screen, 4/8 windowed) and the seconds each kind took.
    int32_t testFlags = 0;
    float fullScreenTestTime = 0;
    float windowedTestTime = 0;
};

struct SGraphicsDevice : CRefObject {
    CRefString name; // as shown to the user and stored in "Graphics\Default" "Renderer"
    ERendererType type = ERendererType::None;
    TRefPtr<SDisplayMode> firstMode;
    TRefPtr<SDisplayMode> currentMode; // the mode to open with
    int32_t fullScreen = 0;
    intptr_t monitor = 0; // 0: no particular monitor

    // Appends a mode at the end of the list; the first mode also becomes the current one.
    void AddMode(int32_t width, int32_t height, int32_t bitDepth, int32_t refreshRate);
    int32_t CountModes() const;
};

// A device of the Direct3D 8 layer.
struct SD3DDevice : SGraphicsDevice {
    static constexpr int32_t kHardware = 1;
    static constexpr int32_t kReference = 2;
    int32_t adapter = 0;
    int32_t deviceType = kHardware;
};

using CDeviceList = CDynArray<SGraphicsDevice*, SRefPtrElement<SGraphicsDevice>>;

// The program's device list, in enumeration order.
CDeviceList& DeviceList();
// The device at index, null outside the list.
SGraphicsDevice* DeviceAt(int32_t index);
// Releases every device (program end).
void ReleaseDeviceList();
