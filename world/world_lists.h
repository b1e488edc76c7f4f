#pragma once
// The lists a world owns besides its cells: artefact creations scheduled for later ticks,
// markers (named points of the map) and world-map signs.

#include "core/containers/dyn_array.h"

#include <cstdint>
#include <vector>

// An artefact to be created after a delay in ticks.
struct SScheduledAction {
    int32_t templateRef = -1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t layer = 0;
    int32_t value = 0;
    int32_t player = 0;
    int32_t delay = 0;
};

class CScheduledActionList : public CDynArray<SScheduledAction> {};

// Markers by id. The value packs the point relative to the world's left and top: bits 0-7 x,
// bits 8-15 y, bit 16 a layer flag, bits 17-28 a 12-bit value. Ids hash into 17 buckets by
// (id >> 4) mod 17; a new id goes to the head of its bucket's chain.
class CMarkerMap {
public:
    static constexpr int kBuckets = 17;
    static constexpr int32_t kNone = -1;

    static uint32_t Pack(int dx, int dy, int layerFlag, int value)
    {
        return static_cast<uint32_t>(dy & 0xFF) << 8 | static_cast<uint32_t>(dx & 0xFF) | (layerFlag ? 1u : 0u) << 16 |
               (static_cast<uint32_t>(value) & 0xFFF) << 17;
    }

    // Replaces the value of an existing id or inserts the id.
    void Set(uint32_t id, uint32_t packed);
    // The packed value of an id; false when there is none.
    bool Find(uint32_t id, uint32_t* packed) const;
    // Takes the id out (its node stays unused in the pool until the last id goes, which frees
    // the pool); false when there is none.
    bool Remove(uint32_t id);
    int32_t GetCount() const { return m_count; }
    // The node after `node` (kNone: the first one) in bucket order, each chain from its head;
    // kNone at the end.
    int32_t Next(int32_t node, uint32_t* id, uint32_t* packed) const;
    void Clear();

private:
    struct SNode {
        int32_t next;
        uint32_t id;
        uint32_t value;
    };
    static int Bucket(uint32_t id) { return static_cast<int>((id >> 4) % kBuckets); }

    int32_t m_heads[kBuckets] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                 kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
    std::vector<SNode> m_nodes; // node pool
    int32_t m_count = 0;
};

// A world-map sign: a blinking image at a map position.
struct SMapSign {
    int32_t x = 0;
    int32_t y = 0;
    int32_t layer = 0;
    int32_t image = 0;
    int32_t remaining = 0; // blinks left; -1 for ever
    int32_t step = 0;      // animation step
};

class CMapSignList : public CDynArray<SMapSign> {
public:
    // Appends a sign. imageCount is the number of sign images and frames[i] the frame count of
    // image i; an image outside them becomes image 0. Negative steps blink for ever (-1); the
    // remaining count is (steps - 1) / the image's frame count (0 for an image without frames,
    // steps - 1 when there are no sign images at all).
    void AddSign(int x, int y, int layer, int image, int steps, int imageCount, const int* frames);
    // Removes the signs at (x, y) on the layer; the number removed.
    int RemoveSign(int x, int y, int layer);
    // Every sign at (x, y) with that image stops blinking.
    void StopSignBlink(int x, int y, int image);
};
