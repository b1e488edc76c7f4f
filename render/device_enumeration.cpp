/*
 * Keeps one adapter list for Direct3D and turns it into entries of the shared device list.
 * CreateDirect3D fills the list from the factory, or from the default maker when none is set, and
 * EnumerateDirect3D then walks it, adding a device with its filtered modes for each kind that is
 * switched on and available. Without a list the enumeration adds nothing, so creation must come
 * first. The window holding a full-screen mode is remembered here too, so that releasing the list
 * also restores its display.
 */
#include "render/device_enumeration.h"

#include "platform/d3d8/d3d8_enumeration.h"
#include "platform/settings/settings.h"
#include "platform/window/main_window.h"
#include "render/graphics_device.h"

namespace {

std::unique_ptr<d3d8::IAdapterList> g_adapters;
std::function<std::unique_ptr<d3d8::IAdapterList>()> g_factory;
// The window that holds its display in a full-screen mode of SetExclusiveDisplayMode.
IWindowSystem* g_exclusiveWindow = nullptr;

// A mode that cannot be read is skipped without ending the loop. Both sides are tested: 800 x 400
// is dropped for its height alone.
void AddModes(SGraphicsDevice& device, d3d8::IAdapterList& adapters, uint32_t adapter)
{
    const uint32_t count = adapters.GetAdapterModeCount(adapter);
    for (uint32_t i = 0; i < count; ++i) {
        d3d8::SDisplayModeInfo mode;
        if (adapters.EnumAdapterModes(adapter, i, &mode) != d3d8::kOk)
            continue;
        const int bits = d3d8::FormatBits(mode.format);
        if (mode.width < 640 || mode.height < 480 || (bits != 16 && bits != 32))
            continue;
        device.AddMode(int32_t(mode.width), int32_t(mode.height), bits, int32_t(mode.refreshRate));
    }
}

void AppendDevice(d3d8::IAdapterList& adapters, uint32_t adapter, const std::string& name, int32_t deviceType)
{
    SD3DDevice* device = new SD3DDevice;
    device->name = name.c_str();
    device->type = ERendererType::Direct3D;
    device->adapter = int32_t(adapter);
    device->deviceType = deviceType;
    device->monitor = adapters.GetAdapterMonitor(adapter);
    // The modes are filled in before the device enters the list, so the list receives it complete.
    AddModes(*device, adapters, adapter);
    DeviceList().Add(device);
    device->Release();
}

} // namespace

bool CreateDirect3D()
{
    // The old list is destroyed before the new one is made; assignment alone would let both exist
    // for a moment.
    g_adapters.reset();
    g_adapters = g_factory ? g_factory() : d3d8::CreateAdapterList();
    return g_adapters != nullptr;
}

void ReleaseDirect3D()
{
    g_adapters.reset();
    // The full-screen display mode goes with it.
    if (g_exclusiveWindow != nullptr)
        g_exclusiveWindow->RestoreDisplayMode();
    g_exclusiveWindow = nullptr;
}

bool SetExclusiveDisplayMode(IWindowSystem& window, int32_t width, int32_t height, int32_t bitDepth)
{
    if (!window.SetExclusiveDisplayMode(width, height, bitDepth))
        return false;
    // Remembered only after a successful switch. The pointer does not own the window, which must
    // live until ReleaseDirect3D.
    g_exclusiveWindow = &window;
    return true;
}

d3d8::IAdapterList* Direct3DAdapters() { return g_adapters.get(); }

void SetAdapterListFactory(std::function<std::unique_ptr<d3d8::IAdapterList>()> factory)
{
    // Takes effect at the next CreateDirect3D; a list already made stays in use.
    g_factory = std::move(factory);
}

void EnumerateDirect3D()
{
    const CSettingsSection switches = Settings().Section("Graphics\\Enumeration");
    if (switches.ReadDword("Direct3D", 1) == 0)
        return;
    const bool hardware = switches.ReadDword("Hardware", 1) != 0;
    const bool software = switches.ReadDword("Software", 0) != 0;
    if (g_adapters == nullptr)
        return;
    d3d8::IAdapterList& adapters = *g_adapters;
    for (uint32_t adapter = 0; adapter < adapters.GetAdapterCount(); ++adapter) {
        d3d8::SAdapterIdentifier identifier;
        if (adapters.GetAdapterIdentifier(adapter, &identifier) != d3d8::kOk)
            continue;
        if (software && adapters.CheckDeviceTypeAvailable(adapter, d3d8::kDevReference) == d3d8::kOk)
            AppendDevice(adapters, adapter, identifier.description + "(Software)", SD3DDevice::kReference);
        if (hardware && adapters.CheckDeviceTypeAvailable(adapter, d3d8::kDevHardware) == d3d8::kOk)
            AppendDevice(adapters, adapter, identifier.description, SD3DDevice::kHardware);
    }
}
