#pragma once
// CLevelInfo: the level-information record of a level. A world holds the first part (name, land
// key, size, player slots); level lists also use the terrain fields.

#include <cstdint>
#include <string>

class CStream;

// Identification values of level files: two letters in the low 16 bits, the version in the
// high 16 bits. The higher version of each is the one with the common file header.
constexpr uint32_t kMissionValue = 0x0700444D;     // "MD" 7
constexpr uint32_t kMissionBareValue = 0x0600444D; // "MD" 6
constexpr uint32_t kLandValue = 0x0400444C;        // "LD" 4
constexpr uint32_t kLandBareValue = 0x0300444C;    // "LD" 3

struct SLevelPlayerSlot {
    uint8_t startX = 0;     // tile column relative to the world's left edge
    uint8_t startY = 0;     // tile row relative to the world's top edge
    uint32_t slotFlags = 0; // bit 0 used, bit 1 owns active objects, bits 2-5 race number
};

// Level-info record in a mission file (version 7): name, land key (version 6: the land file's
// name instead), waterKind, totalResources, width, height, infoFlags, and per slot its flags
// and start x and y.
class CLevelInfo {
public:
    // Reads the record for a version whose high word is 6 or 7 (nothing for others); 1 when the
    // stream has no error afterwards.
    int Load(CStream& stream, uint32_t version);
    // Writes the version 7 record; 1 when the stream has no error afterwards.
    int Save(CStream& stream) const;
    // Empty name, zero key and values, every slot's flags cleared.
    void InitBase();
    // Stores the start point; the slot is used unless x or y is -1. Returns the slot.
    int SetPlayerStart(int slot, int x, int y);
    int CountUsedSlots() const;

    // infoFlags bit 0: the size and land key are known.
    static constexpr uint32_t kSizeKnown = 1;
    // Slot flags.
    static constexpr uint32_t kSlotUsed = 1;
    static constexpr uint32_t kSlotHasActives = 2;
    static constexpr int kRaceShift = 2;
    static constexpr uint32_t kRaceMask = 0xF << kRaceShift;
    // waterKind 2: the liquid (lava) never joins and partly covered tiles are rock.
    static constexpr uint8_t kLiquidNeverJoins = 2;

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
