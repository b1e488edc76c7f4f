/*
 * Answers adapter queries from a list fixed at construction, and builds that list from the window
 * system's displays. CreateAdapterList reads ListDisplays once, passes each display's sizes
 * through AdapterSizes and stores two modes per size, so later queries only index stored vectors
 * and a changed display needs a new list. Adapter and mode numbers are zero-based positions in
 * those vectors; one past the end gives kInvalidCall, or 0 where a plain number is returned.
 */
#include "platform/d3d8/d3d8_enumeration.h"

#include "platform/gl/gl_displays.h"

#include <algorithm>

namespace d3d8 {

Result CFixedAdapterList::GetAdapterIdentifier(uint32_t adapter, SAdapterIdentifier* out)
{
    if (adapter >= m_adapters.size() || out == nullptr)
        return kInvalidCall;
    *out = SAdapterIdentifier{};
    out->description = m_adapters[adapter].description;
    out->driver = "opengl";
    return kOk;
}

uint32_t CFixedAdapterList::GetAdapterModeCount(uint32_t adapter)
{
    return adapter < m_adapters.size() ? uint32_t(m_adapters[adapter].modes.size()) : 0;
}

Result CFixedAdapterList::EnumAdapterModes(uint32_t adapter, uint32_t mode, SDisplayModeInfo* out)
{
    // The tests run left to right, so the adapter number is proved in range before its mode list
    // is read.
    if (adapter >= m_adapters.size() || mode >= m_adapters[adapter].modes.size() || out == nullptr)
        return kInvalidCall;
    *out = m_adapters[adapter].modes[mode];
    return kOk;
}

Result CFixedAdapterList::CheckDeviceTypeAvailable(uint32_t adapter, EDeviceType type)
{
    if (adapter >= m_adapters.size())
        return kInvalidCall;
    const SFixedAdapter& a = m_adapters[adapter];
    // A type that is neither hardware nor reference counts as not available, not as an invalid
    // call.
    const bool available = type == kDevHardware ? a.hardware : type == kDevReference ? a.reference : false;
    return available ? kOk : kNotAvailable;
}

intptr_t CFixedAdapterList::GetAdapterMonitor(uint32_t adapter)
{
    return adapter < m_adapters.size() ? m_adapters[adapter].monitor : 0;
}

std::vector<std::pair<int, int>> AdapterSizes(const std::vector<std::pair<int, int>>& displaySizes, int desktopWidth,
                                              int desktopHeight)
{
    static const std::pair<int, int> kUsualSizes[] = {
        {640, 480},  {800, 600},  {1024, 768},  {1152, 864},  {1280, 720},  {1280, 960},  {1280, 1024},
        {1366, 768}, {1600, 900}, {1600, 1200}, {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160}};
    std::vector<std::pair<int, int>> sizes;
    for (const auto& size : displaySizes)
        if (size.first > 0 && size.second > 0)
            sizes.push_back(size);
    // Both sides must fit: a 1366x768 desktop takes 1280x720 but not 1280x960.
    for (const auto& size : kUsualSizes)
        if (size.first <= desktopWidth && size.second <= desktopHeight)
            sizes.push_back(size);
    // std::unique drops only equal neighbours, so the sort must come first; pairs order by width,
    // then height.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

std::unique_ptr<IAdapterList> CreateAdapterList()
{
    std::vector<SFixedAdapter> adapters;
    for (const SDisplayInfo& display : ListDisplays()) {
        SFixedAdapter adapter;
        adapter.description = "Torvane Display Adapter";
        if (display.index > 0)
            adapter.description += " #" + std::to_string(display.index + 1);
        adapter.monitor = display.index + 1;
        std::vector<std::pair<int, int>> own;
        for (const SDisplaySize& mode : display.modes)
            own.emplace_back(mode.width, mode.height);
        // The desktop size is listed even if the mode list lacks it; AdapterSizes removes the
        // duplicate otherwise.
        own.emplace_back(display.desktop.width, display.desktop.height);
        for (const auto& size : AdapterSizes(own, display.desktop.width, display.desktop.height)) {
            for (EFormat format : {kFmtR5G6B5, kFmtX8R8G8B8}) {
                SDisplayModeInfo mode;
                mode.width = uint32_t(size.first);
                mode.height = uint32_t(size.second);
                mode.refreshRate = 0;
                mode.format = format;
                adapter.modes.push_back(mode);
            }
        }
        adapters.push_back(std::move(adapter));
    }
    return std::make_unique<CFixedAdapterList>(std::move(adapters));
}

} // namespace d3d8
