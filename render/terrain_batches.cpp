/*
 * Collects quads into slots that share the device memory of their block. AddTerrainQuad writes
 * through OpenSlot, which locks a block when its first slot opens and links the new slot to the
 * key's previous one; UnlockBlocks ends the writing. SlotCount must be back at 0 before a new
 * frame's quads, while the slots keep their texture references until reused or released.
 */
#include "render/terrain_batches.h"

#include "render/textures/texture.h"

#include <cassert>

STerrainBatches::~STerrainBatches() { Clear(); }

int32_t STerrainBatches::OpenSlot(int32_t previous, CTexture* texture, uint32_t frame)
{
    const int32_t n = SlotCount;
    // Keep one block beyond the one in use.
    const int32_t blockCount = static_cast<int32_t>(blocks.size());
    // Grows by at most one block per call: slot 0 makes block 0, slot 1 adds block 1 and slot 256
    // adds block 2.
    if (blockCount <= (n + kTerrainSlotsPerBlock) / kTerrainSlotsPerBlock) {
        blocks.resize(blockCount + 1);
        slots.resize(static_cast<size_t>(blockCount + 1) * kTerrainSlotsPerBlock);
    }
    if (n % kTerrainSlotsPerBlock == 0) {
        SBlock& block = blocks[n / kTerrainSlotsPerBlock];
        if (!block.storage && makeStorage != nullptr)
            block.storage = makeStorage();
        // A lock left by a frame that never reached UnlockBlocks is closed before locking again.
        if (block.locked) {
            block.storage->Unlock();
            block.locked = false;
        }
        block.vertices = nullptr;
        block.indices = nullptr;
        block.ready = block.storage && block.storage->Lock(&block.vertices, &block.indices) &&
                      block.vertices != nullptr && block.indices != nullptr;
        block.locked = block.ready;
    }
    SSlot& s = slots[n];
    s.next = previous;
    // Taken before the old reference is dropped, since both may be the same texture.
    if (texture != nullptr)
        texture->AddRef();
    if (s.texture != nullptr)
        s.texture->Release();
    s.texture = texture;
    s.frame = frame;
    s.quadCount = 0;
    ++SlotCount;
    return n;
}

void STerrainBatches::AddTerrainQuad(int32_t& slot, CTexture* texture, uint32_t frame, const SD3DVertex quad[4],
                                     bool diagonal)
{
    if (slot < 0 || slots[slot].quadCount >= kTerrainQuadsPerSlot)
        slot = OpenSlot(slot, texture, frame);
    // Looked up only after OpenSlot, whose resize can move the slots.
    SSlot& s = slots[slot];
    SBlock& block = blocks[slot / kTerrainSlotsPerBlock];
    const int32_t q = (slot % kTerrainSlotsPerBlock) * kTerrainQuadsPerSlot + s.quadCount;
    // Counted even when the block is not ready, so slots still fill up and chain as usual.
    ++s.quadCount;
    if (!block.ready)
        return;
    // The fourth quad of slot 257 has q = 19, so its vertices start at 76 and its indices at 114;
    // the largest b is 16380, which fits 16 bits.
    const uint16_t b = static_cast<uint16_t>(q * 4);
    SD3DVertex* v = block.vertices + b;
    v[0] = quad[0];
    v[1] = quad[1];
    v[2] = quad[2];
    v[3] = quad[3];
    uint16_t* i = block.indices + q * 6;
    if (!diagonal) {
        // Split from (x, y) to (x+1, y+1).
        i[0] = b;
        i[1] = b + 2;
        i[2] = b + 3;
        i[3] = b + 1;
        i[4] = b;
        i[5] = b + 3;
    } else {
        // Split from (x+1, y) to (x, y+1).
        i[0] = b;
        i[1] = b + 2;
        i[2] = b + 1;
        i[3] = b + 1;
        i[4] = b + 2;
        i[5] = b + 3;
    }
}

bool STerrainBatches::IsSlotDrawable(int32_t slot) const
{
    return slot >= 0 && slot < SlotCount && slots[slot].quadCount > 0 && blocks[slot / kTerrainSlotsPerBlock].ready;
}

void STerrainBatches::UnlockBlocks()
{
    // Rounded up, so 257 slots give 2 blocks. The loop leaves ready set, which keeps the slots
    // drawable after the unlock.
    const int32_t inUse = (SlotCount + kTerrainSlotsPerBlock - 1) / kTerrainSlotsPerBlock;
    for (int32_t b = 0; b < inUse && b < static_cast<int32_t>(blocks.size()); ++b) {
        SBlock& block = blocks[b];
        if (block.locked) {
            block.storage->Unlock();
            block.locked = false;
        }
        block.vertices = nullptr;
        block.indices = nullptr;
    }
}

void STerrainBatches::ReleaseTextures()
{
    for (SSlot& s : slots) {
        if (s.texture != nullptr) {
            s.texture->Release();
            s.texture = nullptr;
        }
    }
}

void STerrainBatches::ReleaseStorage()
{
    for (SBlock& block : blocks) {
        if (block.locked)
            block.storage->Unlock();
        // This clears ready too, so slots still counted stop being drawable.
        block = SBlock{};
    }
}

void STerrainBatches::Clear()
{
    ReleaseTextures();
    ReleaseStorage();
    slots.clear();
    blocks.clear();
    SlotCount = 0;
}

STerrainBatches& TerrainBatches()
{
    static STerrainBatches batches;
    return batches;
}

void ReleaseTerrainBatchTextures() { TerrainBatches().ReleaseTextures(); }
