#pragma once
// Opening and closing the renderer of a display device. OpenRenderer closes a renderer that is
// open, sets the screen size from the device's current mode, calls the start routine of the
// device's renderer type (which fills the renderer table), sizes the shared buffers and applies
// the gamma and the manual texel offsets of the settings. There is no fallback to another
// device or renderer: when the start routine fails, OpenRenderer returns false.
//
// The renderers themselves are back ends registered per renderer type, so that the renderer core
// does not depend on any one of them and tests can put a probe renderer in a type's place.

#include <cstdint>

#include "render/graphics_device.h"
#include "core/app/renderer_type.h"

class IWindowSystem;

struct SRendererBackEnd {
    // Fills the slots of the renderer table and the render state's scales (colorScale,
    // texCoordScale, gammaSupported, projection scales, rendererOpen); 0 when the device cannot
    // be opened.
    int32_t (*start)(SGraphicsDevice& device, IWindowSystem& window) = nullptr;
    // Closes the renderer, clearing the slots it must; the flag is passed on from CloseRenderer.
    int32_t (*close)(int32_t flag) = nullptr;
};

// Installs the back end of a renderer type (null: none); returns the one it replaces.
const SRendererBackEnd* SetRendererBackEnd(ERendererType type, const SRendererBackEnd* backEnd);
const SRendererBackEnd* GetRendererBackEnd(ERendererType type);

// Opens the device at index of the device list on the window; false when it cannot be opened.
bool OpenRenderer(int32_t deviceIndex, IWindowSystem& window);
// Releases the queued textures and every image's device copy, then closes the open renderer
// with the flag; that routine's result (0 with none open).
int32_t CloseRenderer(int32_t flag);
// Points the TransformMesh slot at the lit transform (mode 1) or the unlit one (modes 0 and 2);
// other modes change nothing.
void SelectMeshTransform(int32_t mode);
