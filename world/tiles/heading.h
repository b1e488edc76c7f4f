#pragma once
// Headings: 256 steps per turn, 0 towards increasing y, 64 towards decreasing x, 128 towards
// decreasing y and 192 towards increasing x.

#include <array>
#include <cstdint>

// Entry i = round(atan(i / 256) x 128 / pi): 0 to 32 steps for 0 to 45 degrees.
const std::array<uint8_t, 257>& AtanTable();

// The direction byte of a displacement in map terms (0 toward smaller y, 64 larger x, 128 larger
// y, 192 smaller x), from the table of rounded arc tangents, so every machine gets the same byte.
int AngleOf(int dx, int dy);

// The heading from an object on tile (x, y) towards tile (targetX, targetY). A point-placed
// object looks along its column or row when the target shares it; a footprint object (footprint
// word `word`) first looks along an edge of one of its mask cells. Only the low 8 bits of the
// result mean anything.
int HeadingTo(bool pointPlaced, uint32_t word, int x, int y, int targetX, int targetY);
