#pragma once
// The terrain batch store: terrain and decal quads are not drawn when they are made but written
// into slots of 16 quads, grouped by a key of the producer (a terrain frame, a water frame, one
// decal), and drawn later in a few passes.
//
// Slots come in blocks of 256; each block owns device storage for its 256 x 16 quads (vertices
// and 16-bit indices), made by the open renderer and locked whole, discarding, when the first
// slot of the block opens in a frame. The store keeps one block beyond the one in use. A key's
// slots form a chain through `next`, newest first; every slot of a chain but the newest holds 16
// quads. The chain head (newest slot) is what a producer hands to DrawTerrainBatches.
//
// A block whose storage cannot be made or locked is skipped for the frame: its quads go nowhere
// and its slots draw nothing.
//
// Slot textures are held (one reference per slot) until the slot is reused or the textures are
// released at a level change. Main thread only, between the frame's terrain drawing and its
// finish pass.

#include <cstdint>
#include <memory>
#include <vector>

#include "render/direct3d/direct3d_vertex.h"

class CTexture;

// The negative arguments of DrawTerrainBatches.
enum ETerrainPass : int32_t {
    eTerrainPassFinish = -1,    // unlock the blocks in use
    eTerrainPassGround = -2,    // slots of the terrain set texture
    eTerrainPassWater = -3,     // slots of the water texture
    eTerrainPassSymbols = -4,   // slots of the symbol texture
    eTerrainPassArrows = -5,    // slots of the arrow texture
    eTerrainPassResources = -6, // slots of the resource texture, texture wrap off meanwhile
};

constexpr int32_t kTerrainSlotsPerBlock = 256;
constexpr int32_t kTerrainQuadsPerSlot = 16;
constexpr int32_t kTerrainBlockVertices = kTerrainSlotsPerBlock * kTerrainQuadsPerSlot * 4;
constexpr int32_t kTerrainBlockIndices = kTerrainSlotsPerBlock * kTerrainQuadsPerSlot * 6;

// The device storage of one block, made by the open renderer.
class ITerrainBlockStorage {
public:
    virtual ~ITerrainBlockStorage() = default;
    // Locks all vertices and indices, discarding what they held; false when it cannot.
    virtual bool Lock(SD3DVertex** vertices, uint16_t** indices) = 0;
    virtual void Unlock() = 0;
};

struct STerrainBatches {
    struct SSlot {
        int32_t next = -1; // the previous slot of the same key, -1 for the oldest
        int32_t quadCount = 0;
        uint32_t frame = 0;          // frame selector for CTexture::Bind
        CTexture* texture = nullptr; // held
    };
    struct SBlock {
        std::unique_ptr<ITerrainBlockStorage> storage;
        SD3DVertex* vertices = nullptr; // while locked
        uint16_t* indices = nullptr;
        bool locked = false;
        bool ready = false; // locked this frame: its slots hold quads
    };

    STerrainBatches() = default;
    STerrainBatches(const STerrainBatches&) = delete;
    STerrainBatches& operator=(const STerrainBatches&) = delete;
    ~STerrainBatches();

    // Slots in use this frame; the frame view sets it to 0 before the terrain is drawn.
    int32_t SlotCount = 0;
    std::vector<SSlot> slots;
    std::vector<SBlock> blocks;
    // Makes the storage of a block; set by the open renderer (null: none, nothing is stored).
    std::unique_ptr<ITerrainBlockStorage> (*makeStorage)() = nullptr;

    // Adds a quad under the key whose current slot is `slot` (-1: none yet; updated when a new
    // slot opens). The corners are (x, y), (x, y+1), (x+1, y), (x+1, y+1); the diagonal flag
    // splits the quad from (x+1, y) to (x, y+1) instead of from (x, y) to (x+1, y+1).
    void AddTerrainQuad(int32_t& slot, CTexture* texture, uint32_t frame, const SD3DVertex quad[4], bool diagonal);
    // Whether the slot was filled this frame and its quads can be drawn.
    bool IsSlotDrawable(int32_t slot) const;
    // Unlocks the blocks in use (the finish pass).
    void UnlockBlocks();
    // Releases and clears the texture of every slot (level change).
    void ReleaseTextures();
    // Drops every block's device storage (device reset or close); the next frame makes it again.
    void ReleaseStorage();
    // Empties the store: textures released, slots and blocks gone (world end).
    void Clear();

private:
    int32_t OpenSlot(int32_t previous, CTexture* texture, uint32_t frame);
};

// The program's store.
STerrainBatches& TerrainBatches();
// Releases and clears the texture of every slot of the program's store.
void ReleaseTerrainBatchTextures();
