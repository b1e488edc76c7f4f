#pragma once
// CLevelInfo: the level-information record of a level. A world holds the first part (name, land
// key, size, player slots); level lists also use the terrain fields.

#include <cstdint>
#include <string>

struct SLevelPlayerSlot {
    uint8_t startX = 0;      // tile column relative to the world's left edge
    uint8_t startY = 0;      // tile row relative to the world's top edge
    uint32_t slotFlags = 0;  // bit 0 used, bit 1 owns active objects, bits 2-5 race number
};

class CLevelInfo {
public:
    // infoFlags bit 0: the size and land key are known.
    static constexpr uint32_t kSizeKnown = 1;

    std::string name;
    uint8_t landKey[16] = {};
    uint8_t waterKind = 0;
    int32_t totalResources = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t infoFlags = 0;
    SLevelPlayerSlot slots[16];

    // Level lists only.
    std::string terrainName;
    uint8_t terrainKey[16] = {};
    std::string terrainFileName;
    uint8_t terrainType = 0;
};
