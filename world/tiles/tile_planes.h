#pragma once
// The program-wide planes that every world shares: 256 x 256 tiles and a 64 x 64 grid of
// 4 x 4-tile cells. Each world owns a disjoint rectangle of them (CWorld::rect) and touches only
// the tiles and cells inside it. Coordinates here are absolute tile coordinates, never relative
// to a world. The planes are touched only under the frame semaphore; there is no locking.

#include <cstdint>

class CObjectRefArray;

constexpr int kPlaneSize = 256;
constexpr int kPlaneTiles = kPlaneSize * kPlaneSize;
constexpr int kCellGridSize = 64;
constexpr int kCellCount = kCellGridSize * kCellGridSize;
constexpr int kTilesPerCell = 4;
constexpr int kPlayerSlots = 16;
constexpr int kRegionPlanes = 4;
constexpr int kWorldLayers = 2;

// Heights and codes a new land starts with.
constexpr uint16_t kFlatGround = 2048;
constexpr uint16_t kNoTunnelTop = 2560;
constexpr uint8_t kNoTunnel = 64;
constexpr uint8_t kDefaultTerrainKind = 3;
// A cell's weather value at or above this marks it as affected by the weather.
constexpr uint8_t kWeatherAffected = 204;

// The tile word.
//   bits 0-3    surface tile class: 0 free, 1 sand, 2 free inner, 3 sand inner, 4 conditional,
//               5 bridge, 6 shore, 7 slope, 8 shallow water, 9 deep water, 10 deep water inner,
//               11 rock, 12 blocked, 14 sealed water, 15 margin or sealed ground
//   bits 4-7    joins: a step may be taken to the tile above, on the left, above-left and
//               above-right (the opposite steps use the bit of the tile they lead to); all four
//               are set with class 15 on a world's margin after a full rebuild
//   bits 8-11   tunnel joins: with the tunnel tile above, on the left, and the 2 x 2 blocks with
//               the upper-left and the upper-right neighbours all tunnel
//   bits 12+3L  occupant field of layer L (three bits; 0 = free)
//   bit 18+L    layer L > 0 exists at the tile (bit 19: a tunnel)
namespace TileWord {
constexpr uint32_t kClassMask = 0x0000000F;
constexpr uint32_t kMargin = 0x000000FF;
constexpr uint32_t kJoinUp = 0x10;
constexpr uint32_t kJoinLeft = 0x20;
constexpr uint32_t kJoinUpLeft = 0x40;
constexpr uint32_t kJoinUpRight = 0x80;
constexpr uint32_t kJoins = 0xF0;
constexpr uint32_t kTunnelJoinUp = 0x100;
constexpr uint32_t kTunnelJoinLeft = 0x200;
constexpr uint32_t kTunnelBlockUpLeft = 0x400;
constexpr uint32_t kTunnelBlockUpRight = 0x800;
constexpr uint32_t kTunnel = 0x00080000;
constexpr uint32_t kClassBridge = 5;
constexpr uint32_t kClassRough = 6;
constexpr uint32_t kClassBlocked = 15;
// The classes of the terrain passes.
constexpr uint32_t kClassFree = 0;
constexpr uint32_t kClassSand = 1;
constexpr uint32_t kClassFreeInner = 2;
constexpr uint32_t kClassSandInner = 3;
constexpr uint32_t kClassConditional = 4;
constexpr uint32_t kClassShore = 6;
constexpr uint32_t kClassSlope = 7;
constexpr uint32_t kClassShallow = 8;
constexpr uint32_t kClassDeep = 9;
constexpr uint32_t kClassDeepInner = 10;
constexpr uint32_t kClassRock = 11;
constexpr uint32_t kClassWall = 12;
constexpr uint32_t kClassSealedWater = 14;
constexpr uint32_t kClassSealed = 15;
constexpr uint32_t kOccupantFree = 0;
constexpr uint32_t kOccupantPassage = 4;

constexpr int OccupantShift(int layer) { return 12 + 3 * layer; }
constexpr uint32_t LayerBit(int layer) { return 1u << (18 + layer); }
constexpr uint32_t Occupant(uint32_t word, int layer) { return (word >> OccupantShift(layer)) & 7; }
constexpr uint32_t WithOccupant(uint32_t word, int layer, uint32_t kind)
{
    return (word & ~(7u << OccupantShift(layer))) | ((kind & 7) << OccupantShift(layer));
}
// The class a mover sees: the surface class on layer 0; above it 0 where the layer exists at
// the tile and 15 where it does not.
constexpr uint32_t Class(uint32_t word, int layer)
{
    if (layer == 0)
        return word & kClassMask;
    return (word & LayerBit(layer)) ? 0 : kClassBlocked;
}
} // namespace TileWord

// Which tile classes a mover accepts: land classes 0-7 and water classes 8-10.
constexpr uint32_t kLandClassMask = 0x00FF;
constexpr uint32_t kWaterClassMask = 0x0700;

// Bit 5 + layer of the tile flags: the tile is blocked on that layer.
constexpr uint8_t TileBlockedFlag(int layer) { return static_cast<uint8_t>(1u << (5 + layer)); }

// The corner byte (terrain kind plane).
namespace CornerByte {
constexpr uint8_t kKindMask = 0x07;
constexpr uint8_t kTrash = 0x08;
constexpr uint8_t kSplit = 0x80;
} // namespace CornerByte
// The water word: bits 0-12 the level, bits 13-15 flags kept with it.
constexpr uint16_t kWaterLevelMask = 0x1FFF;
// The texture word's split copy.
constexpr uint32_t kTextureSplit = 0x8000;
constexpr uint32_t kTextureMask = 0x7FFF;

struct SWorldPlanes {
    uint32_t tileWord[kPlaneTiles];
    uint16_t groundHeight[kPlaneTiles]; // at the tile's corner with the smallest x and y
    uint16_t topHeight[kWorldLayers][kPlaneTiles];
    uint8_t tunnelCode[kPlaneTiles]; // below 64 a tunnel piece passes under the tile
    // Per corner vertex (the corner byte): bits 0-2 terrain kind, bit 3 trash (a decoration
    // request), bit 7 the split flag of the tile whose top-left corner it is (set: split along
    // its top-left/bottom-right diagonal).
    uint8_t terrainKind[kPlaneTiles];
    uint8_t resources[kPlaneTiles];
    uint16_t waterHeight[kPlaneTiles]; // bits 0-12 height (0 = dry), bits 13-15 kept
    uint16_t smoothedSurface[kPlaneTiles];
    uint8_t heightClass[kPlaneTiles / 2]; // two tiles a byte: even x high nibble
    uint16_t flightMask[kPlaneTiles];     // bit n: an aircraft holds flight level n
    uint8_t tileFlags[kPlaneTiles];
    // Per tile: bit L set while an effect (or a mine) marks the tile on layer L; the value 4
    // for effects that mark without a layer.
    uint8_t effectMarks[kPlaneTiles];
    // Per tile: bits 0-14 the texture word the terrain set chose (texture tile, rotation, mirror),
    // bit 15 a copy of the tile's split flag; bits 16-31 zero. Drawn by terrain drawing.
    uint32_t textureWord[kPlaneTiles];
    uint8_t regions[kRegionPlanes][kPlaneTiles];

    CObjectRefArray* cellObjects[kCellCount]; // owned; null until the first object is added
    // Per cell and player number: listed objects (16-bit, so a crowded cell never wraps to 0).
    uint16_t playerCounts[kCellCount][kPlayerSlots];
    uint16_t playerMask[kCellCount];
    uint8_t weather[kCellCount];

    // The loaded terrain set: its key (all zero when none), name and terrain type.
    uint8_t terrainKey[16];
    char terrainName[64];
    uint8_t terrainType;
};

// The planes of the current game session (world/game/game_session.h), zero when it is made.
SWorldPlanes& Planes();
// Only the session's scope calls this (null: no session is current).
void SetCurrentWorldPlanes(SWorldPlanes* planes);

constexpr int TileIndex(int x, int y) { return y * kPlaneSize + x; }
constexpr int CellIndex(int cx, int cy) { return cy * kCellGridSize + cx; }
// The centre of a tile in 1/256 of a tile.
constexpr int TileCentre(int tile) { return tile * 256 + 128; }
// The cell of a coordinate in 1/256 of a tile.
constexpr int CellOf(uint16_t fine) { return fine >> 10; }

constexpr bool IsPlaneTile(int x, int y) { return x >= 0 && y >= 0 && x < kPlaneSize && y < kPlaneSize; }

// The height class of a tile's surface top: (top - 384) / 64 rounded up, 0 at or below 384.
// The plane holds four bits, so tops above 1344 all get 15 instead of wrapping round.
constexpr uint8_t HeightClassFor(int topHeight)
{
    if (topHeight <= 384)
        return 0;
    const int value = (topHeight - 384 + 63) / 64;
    return static_cast<uint8_t>(value > 15 ? 15 : value);
}
uint8_t GetHeightClass(int x, int y);
void SetHeightClass(int x, int y, uint8_t value);

bool TerrainSetLoaded();
