#pragma once
// The probe renderer: a test-only renderer back end that fills the renderer table with slots that
// record every call (name and arguments) and carry out the contracts the renderer core relies on
// with a small simulated device: a 32-bit colour buffer with D3D-style rasterising (pixel centres
// at whole coordinates, top-left fill rule) and point or bilinear texture sampling, triangle
// counting and rejection, the depth range, and a texture memory of a fixed size in pixels that
// refuses uploads when full.
//
// Install() puts it in the place of a renderer type; the test opens a device of that type through
// OpenRenderer as the program would. Only one probe is live at a time (the slots are plain
// functions).

#include <cstdint>
#include <string>
#include <vector>

#include "render/renderer.h"
#include "render/renderer_table.h"

class CTextureSurface;

namespace rendertest {

class CProbeRenderer {
public:
    // Which slots the probe fills: the same set as the named renderer type.
    explicit CProbeRenderer(ERendererType type = ERendererType::Direct3D);
    ~CProbeRenderer();
    CProbeRenderer(const CProbeRenderer&) = delete;
    CProbeRenderer& operator=(const CProbeRenderer&) = delete;

    static CProbeRenderer& Current();

    ERendererType type;
    int32_t startResult = 1;         // what the start routine returns
    int64_t textureMemory = 1 << 20; // pixels the device can hold
    int64_t textureMemoryUsed = 0;
    std::vector<std::string> calls; // "Slot(arg, arg)" per call, plus "start" and "close N"
    bool recordArguments = true;

    // The simulated device.
    int32_t width = 0, height = 0;
    std::vector<uint32_t> colour; // packed colours, rows from the top
    const CTextureSurface* boundImage = nullptr;
    bool texturing = false;
    bool smooth = false;
    bool wrap = true;
    int32_t uploads = 0;

    uint32_t Pixel(int x, int y) const { return colour[size_t(y) * size_t(width) + size_t(x)]; }
    // The calls whose names start with prefix.
    int CountCalls(const std::string& prefix) const;
    void ClearCalls() { calls.clear(); }

    void Record(const char* slot, const std::string& arguments);

private:
    const SRendererBackEnd* m_previous = nullptr;
    SRendererBackEnd m_backEnd;
};

// Which renderer types fill a slot: 'y' an implementation, 's' a stub, 'n' null, per type
// (OpenGL, Glide, Direct3D), indexed by slot number - 1.
struct SSlotFill {
    const char* name;
    char openGL, glide, direct3D;
};
extern const SSlotFill kSlotFills[kRendererSlotCount];
char SlotFill(int slotIndex, ERendererType type);

} // namespace rendertest
