#pragma once
// The Direct3D renderer's entries in the renderer table.

#include "render/renderer_table.h"

// SetCursorPosition and SetGamma (the ramp routine with full-screen gamma, else an empty one).
void SetDirect3DDeviceSlots(SRendererTable& table, bool gamma);
// SetBlendAdditive: blending by adding, or by alpha on a device that cannot add.
void SetDirect3DAdditiveSlot(SRendererTable& table, bool additive);
