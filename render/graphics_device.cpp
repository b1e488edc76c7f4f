/*
 * Keeps the program's display devices in one shared list, where each device owns its modes as a
 * singly linked chain that grows at the tail.
 */
#include "render/graphics_device.h"

void SGraphicsDevice::AddMode(int32_t width, int32_t height, int32_t bitDepth, int32_t refreshRate)
{
    TRefPtr<SDisplayMode> mode = TRefPtr<SDisplayMode>::Adopt(new SDisplayMode);
    mode->width = width;
    mode->height = height;
    mode->bitDepth = bitDepth;
    mode->refreshRate = refreshRate;
    if (!firstMode) {
        firstMode = mode;
        currentMode = mode;
        return;
    }
    SDisplayMode* last = firstMode.Get();
    while (last->next)
        last = last->next.Get();
    last->next = mode;
}

int32_t SGraphicsDevice::CountModes() const
{
    int32_t count = 0;
    for (const SDisplayMode* mode = firstMode.Get(); mode != nullptr; mode = mode->next.Get())
        ++count;
    return count;
}

CDeviceList& DeviceList()
{
    static CDeviceList list;
    return list;
}

SGraphicsDevice* DeviceAt(int32_t index)
{
    CDeviceList& list = DeviceList();
    // Both bounds are tested before the access, so the -1 that SelectDefaultDevice gives for no
    // match becomes null here.
    return index >= 0 && index < list.GetCount() ? list[index] : nullptr;
}

void ReleaseDeviceList() { DeviceList().RemoveAll(); }
