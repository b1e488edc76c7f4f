/*
 * Holds the program's one renderer table and render state, and expands the slot list into names,
 * compile-time order checks and a lookup by position.
 */
#include "render/renderer_table.h"

#include "render/render_state.h"

SRendererTable g_rendererTable;
SRenderState g_renderState;

#define TORVANE_SLOT_NAME(number, name, type) #name,
const char* const kRendererSlotNames[kRendererSlotCount] = {TORVANE_RENDERER_SLOTS(TORVANE_SLOT_NAME)};
#undef TORVANE_SLOT_NAME

// The slot numbers run 1..61 without gaps, in table order.
#define TORVANE_SLOT_NUMBER(number, name, type)                                                                        \
    static_assert(offsetof(SRendererTable, name) == (number - 1) * sizeof(void (*)()), #name " out of order");
// Slot 3, for example, must lie two pointers from the start; a list entry out of place stops the
// build.
TORVANE_RENDERER_SLOTS(TORVANE_SLOT_NUMBER)
#undef TORVANE_SLOT_NUMBER

void ClearRendererTable(SRendererTable& table) { table = SRendererTable{}; }

const void* RendererSlotAt(const SRendererTable& table, int index)
{
    if (index < 0 || index >= kRendererSlotCount)
        return nullptr;
    const void* slot = nullptr;
    int current = 0;
#define TORVANE_SLOT_AT(number, name, type)                                                                            \
    if (current++ == index)                                                                                            \
        slot = reinterpret_cast<const void*>(table.name);
    // Expands to one test per slot, each advancing current, so index 0 yields slot 1 and index 60
    // slot 61.
    TORVANE_RENDERER_SLOTS(TORVANE_SLOT_AT)
#undef TORVANE_SLOT_AT
    return slot;
}
