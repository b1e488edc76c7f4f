#pragma once
// SMapPosition: where a game object stands. x and y are in 1/256 of a tile (high byte the tile
// column or row, low byte the offset inside it, 128 the centre); z holds a 13-bit height in its
// low bits (flat ground is 2048) and the layer in its top three bits (0 surface, 1 tunnels).

#include <cstdint>

struct SMapPosition {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t z = 0;
};

constexpr int kLayerShift = 13;
constexpr uint16_t kHeightMask = 0x1FFF;

constexpr int TileOf(uint16_t fine) { return fine >> 8; }
constexpr int CellOf(uint16_t fine) { return fine >> 10; }
constexpr int LayerOf(uint16_t z) { return z >> kLayerShift; }
constexpr int HeightOf(uint16_t z) { return z & kHeightMask; }
constexpr uint16_t MakeZ(int height, int layer)
{
    return static_cast<uint16_t>((height & kHeightMask) | (layer << kLayerShift));
}
// The centre of a tile in 1/256 of a tile.
constexpr uint16_t TileCentre(int tile) { return static_cast<uint16_t>(tile * 256 + 128); }
