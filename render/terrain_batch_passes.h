#pragma once
// What every renderer does alike when it draws a list of the terrain's batches
// (terrain_batches.h): which slots a list names, which texture each is drawn with and the
// texture wrap around the resources pass. The renderer keeps only what its device does: drawing
// one slot's quads and switching its texture wrap.

#include <cstdint>

#include "render/terrain_batches.h"
#include "render/textures/texture.h"

// The texture of a pass (the terrain set, water, symbols, arrows, resources); null for any other
// list.
CTexture* TerrainPassTexture(int32_t pass);
// The detail the terrain's textures are bound with: full detail less the mip-map level setting.
int32_t TerrainTextureDetail();

// Draws a list: a slot chain (list >= 0), each slot with the chain's texture bound, or a pass
// (eTerrainPassResources up to eTerrainPassGround), every drawable slot that holds the pass's
// texture, with the texture wrap off during the resources pass. drawSlot(s) draws slot s;
// setWrap(on) switches the device's texture wrap; bindFrame(texture, frame, detail) binds a frame
// of the texture before the slots drawn with it. Any other list draws nothing (the finish pass is
// the renderer's own).
template <class DrawSlot, class SetWrap, class BindFrame>
void DrawTerrainBatchList(STerrainBatches& store, int32_t list, DrawSlot drawSlot, SetWrap setWrap, BindFrame bindFrame)
{
    if (list >= 0) {
        if (list >= store.SlotCount || store.slots[list].texture == nullptr)
            return;
        bindFrame(*store.slots[list].texture, store.slots[list].frame, TerrainTextureDetail());
        // A chain is at most SlotCount long; the bound keeps a damaged link from looping.
        for (int32_t s = list, steps = 0; s >= 0 && steps < store.SlotCount; s = store.slots[s].next, ++steps)
            drawSlot(s);
        return;
    }
    if (list < eTerrainPassResources || list == eTerrainPassFinish)
        return;
    if (list == eTerrainPassResources)
        setWrap(0);
    if (CTexture* texture = TerrainPassTexture(list)) {
        const int32_t detail = TerrainTextureDetail();
        for (int32_t s = 0; s < store.SlotCount; ++s) {
            const STerrainBatches::SSlot& slot = store.slots[s];
            if (slot.texture != texture || !store.IsSlotDrawable(s))
                continue;
            bindFrame(*texture, slot.frame, detail);
            drawSlot(s);
        }
    }
    if (list == eTerrainPassResources)
        setWrap(1);
}

// The same, each frame bound as it is.
template <class DrawSlot, class SetWrap>
void DrawTerrainBatchList(STerrainBatches& store, int32_t list, DrawSlot drawSlot, SetWrap setWrap)
{
    DrawTerrainBatchList(store, list, drawSlot, setWrap,
                         [](CTexture& texture, uint32_t frame, int32_t detail) { texture.Bind(frame, detail); });
}
