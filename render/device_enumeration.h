#pragma once
// Device enumeration: the display devices of an interface appended to the device list with
// their modes. The switches under "Graphics\Enumeration" ("Direct3D", "Glide", "OpenGL",
// "Hardware", "Software") say which interfaces and kinds of device are enumerated.
//
// Direct3D: between CreateDirect3D and ReleaseDirect3D the adapter list of the Direct3D 8 layer
// exists; EnumerateDirect3D appends, for every adapter, first its software (reference) device
// "<description>(Software)" when "Software" is set and the adapter makes one, then its hardware
// device "<description>" when "Hardware" is set and it makes one. A device keeps the adapter's
// modes of at least 640 x 480 at 16 or 32 bits, in the adapter's order; it is appended even with
// no mode (the device choice can then never pick it).

#include <cstdint>
#include <functional>
#include <memory>

namespace d3d8 {
class IAdapterList;
}
class IWindowSystem;

// Makes the adapter list, releasing one made before; false when there is none.
bool CreateDirect3D();
// Releases the adapter list, and gives the display back when a full-screen mode holds it.
void ReleaseDirect3D();
// Switches the display of the main window to width x height at the bit depth, full screen, for
// the renderers that draw full screen on the window itself; false, the display unchanged, when
// the mode cannot be set. ReleaseDirect3D gives it up again.
bool SetExclusiveDisplayMode(IWindowSystem& window, int32_t width, int32_t height, int32_t bitDepth);
// The list between CreateDirect3D and ReleaseDirect3D, else null.
d3d8::IAdapterList* Direct3DAdapters();
void EnumerateDirect3D();

// What CreateDirect3D makes its list with (the displays of the window system by default; tests
// give their own). An empty function restores the default.
void SetAdapterListFactory(std::function<std::unique_ptr<d3d8::IAdapterList>()> factory);
