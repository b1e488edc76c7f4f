#pragma once
// The eight directions of a tile step, shared by every movement operation of the units. A
// direction is 0 to 7; its heading is a byte of the 256-step circle (0 towards negative y, 64
// towards positive x). Directions 0 to 3 are the straight steps, 4 to 7 the diagonal ones.

#include <cstdint>

struct STileDirection {
    int8_t dx;
    int8_t dy;
    uint8_t heading;
};

inline constexpr int kTileDirections = 8;

inline constexpr STileDirection kTileDirectionTable[kTileDirections] = {
    {0, -1, 0}, {1, 0, 64}, {0, 1, 128}, {-1, 0, 192}, {-1, -1, 224}, {1, -1, 32}, {1, 1, 96}, {-1, 1, 160},
};

// The direction of a step (0..7); an index outside takes its low three bits.
constexpr const STileDirection& TileDirection(int direction) { return kTileDirectionTable[direction & 7]; }

// The opposite direction: 0 and 2, 1 and 3, 4 and 6, 5 and 7.
constexpr int OppositeDirection(int direction) { return (direction & 4) | ((direction + 2) & 3); }

// The direction whose heading is exactly `heading`; -1 for a heading between the eight.
constexpr int DirectionOfHeading(int heading)
{
    for (int d = 0; d < kTileDirections; ++d)
        if (kTileDirectionTable[d].heading == (heading & 0xFF))
            return d;
    return -1;
}

// The direction of a step from one tile to a neighbour (dx and dy in -1..1); -1 for no step.
constexpr int DirectionOfStep(int dx, int dy)
{
    for (int d = 0; d < kTileDirections; ++d)
        if (kTileDirectionTable[d].dx == dx && kTileDirectionTable[d].dy == dy)
            return d;
    return -1;
}
