#pragma once
// The adapter half of the Direct3D 8 layer: which display adapters there are, their names, the
// display modes each lists and which device types each can make. The layer draws through OpenGL
// in a window, so an adapter is one display of the window system:
//   - its name is stable (it is stored in the settings as the chosen device): "Torvane Display
//     Adapter" for the first display, "Torvane Display Adapter #n" for display n after it;
//   - it lists every window size it can show, the display's own mode sizes and the usual sizes
//     up to the display's size, each at 16 bits (R5G6B5) and 32 bits (X8R8G8B8) with refresh 0,
//     in ascending order;
//   - it makes hardware devices only (there is no reference rasteriser);
//   - its monitor handle is the display's number + 1 (0 means "no particular monitor").
// Tests hand the renderer core a list of their own (CFixedAdapterList).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8_device.h"

namespace d3d8 {

struct SAdapterIdentifier {
    std::string description;
    std::string driver;
    uint32_t vendorId = 0, deviceId = 0;
};

class IAdapterList {
public:
    virtual ~IAdapterList() = default;
    virtual uint32_t GetAdapterCount() = 0;
    virtual Result GetAdapterIdentifier(uint32_t adapter, SAdapterIdentifier* out) = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t adapter) = 0;
    virtual Result EnumAdapterModes(uint32_t adapter, uint32_t mode, SDisplayModeInfo* out) = 0;
    // kOk when the adapter can make a device of the type.
    virtual Result CheckDeviceTypeAvailable(uint32_t adapter, EDeviceType type) = 0;
    virtual intptr_t GetAdapterMonitor(uint32_t adapter) = 0;
};

// One adapter of a fixed list.
struct SFixedAdapter {
    std::string description;
    std::vector<SDisplayModeInfo> modes;
    bool hardware = true;
    bool reference = false;
    intptr_t monitor = 0;
};

// A list given in full, for tests and for the displays of the window system.
class CFixedAdapterList final : public IAdapterList {
public:
    explicit CFixedAdapterList(std::vector<SFixedAdapter> adapters) : m_adapters(std::move(adapters)) {}
    uint32_t GetAdapterCount() override { return uint32_t(m_adapters.size()); }
    Result GetAdapterIdentifier(uint32_t adapter, SAdapterIdentifier* out) override;
    uint32_t GetAdapterModeCount(uint32_t adapter) override;
    Result EnumAdapterModes(uint32_t adapter, uint32_t mode, SDisplayModeInfo* out) override;
    Result CheckDeviceTypeAvailable(uint32_t adapter, EDeviceType type) override;
    intptr_t GetAdapterMonitor(uint32_t adapter) override;

private:
    std::vector<SFixedAdapter> m_adapters;
};

// The window sizes an adapter offers on a display whose own modes have these sizes and whose
// desktop is desktopWidth x desktopHeight: those sizes and the usual ones that fit, ascending.
std::vector<std::pair<int, int>> AdapterSizes(const std::vector<std::pair<int, int>>& displaySizes, int desktopWidth,
                                              int desktopHeight);

// The adapters of the running program's displays (empty when the video system cannot start).
std::unique_ptr<IAdapterList> CreateAdapterList();

} // namespace d3d8
