#pragma once
// Positions on the world map. x and y are in 1/256 of a tile (the high byte is the tile, 0..255);
// z holds a 13-bit height in its low bits (flat ground is 2048) and a 3-bit layer in its top bits
// (0 surface, 1 tunnels).

#include <cstdint>

struct SMapPosition {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t z = 0;

    int TileX() const { return x >> 8; }
    int TileY() const { return y >> 8; }
    int Layer() const { return z >> 13; }
    int Height() const { return z & 0x1FFF; }

    friend bool operator==(const SMapPosition&, const SMapPosition&) = default;
};

// Height units per layer step: z = layer << 13 | height.
constexpr int kLayerShift = 13;

// The three direction bytes of an object: heading (256 steps to a full turn) and two tilts.
struct SDirection {
    uint8_t heading = 0;
    uint8_t tilt = 0;
    uint8_t roll = 0;

    friend bool operator==(const SDirection&, const SDirection&) = default;
};

// An unturned or turned offset from an object's origin, in map units (mesh attachment points).
struct SMapOffset {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};
