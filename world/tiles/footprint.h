#pragma once
// Footprints of objects larger than a tile. A footprint word (one per heading quadrant) holds a
// 4 x 4 mask in bits 0-15 - bit 15 - (4 x row + column), the high nibble the top row, the high
// bit of a nibble the left column - and in bits 28-29 the row, in bits 30-31 the column of the
// mask cell the object's own position stands on.
//
// For bit tests a mask is spread into an 8 x 8 layout (eight rows of 8 bits) with a one-cell
// border: mask cell (r, c) lands at bit 8 x (4 - r) + (4 - c). The 6 x 6 window around the mask
// is scanned from bit 45 downwards; window position (i, j) is bit 45 - 8i - j and lies on tile
// (own x - column offset - 1 + j, own y - row offset - 1 + i).

#include "objects/map_position.h"
#include "world/tiles/tile_rect.h"

#include <array>
#include <cstdint>

constexpr int kWindowSize = 6;
constexpr int kWindowTopBit = 45;

constexpr uint16_t FootprintMask(uint32_t word) { return static_cast<uint16_t>(word & 0xFFFF); }
constexpr int FootprintRowOffset(uint32_t word) { return (word >> 28) & 3; }
constexpr int FootprintColumnOffset(uint32_t word) { return (word >> 30) & 3; }
constexpr int WindowBit(int row, int column) { return kWindowTopBit - 8 * row - column; }

// The 8 x 8 layout of a 4 x 4 mask: nibble n moves to bit 9 + 8n.
constexpr uint64_t SpreadNibbles(uint16_t mask)
{
    uint64_t out = 0;
    for (int n = 0; n < 4; ++n)
        out |= static_cast<uint64_t>((mask >> (4 * n)) & 0xF) << (9 + 8 * n);
    return out;
}

// Entry i belongs to mask bit 15 - i (mask cell row i / 4, column i % 4).
using DilationTable = std::array<uint64_t, 16>;
// The 3 x 3 square around each mask cell.
extern const DilationTable kDilateSquare;
// The plus sign (the cell and its four edge neighbours) around each mask cell.
extern const DilationTable kDilatePlus;

// OR of the square dilations of the set mask cells.
uint64_t SpreadFootprintDilated(uint16_t mask);
// OR of the plus-sign dilations of the set mask cells.
uint64_t SpreadFootprintPlus(uint16_t mask);
// The cells that share an edge with the footprint but are not part of it.
inline uint64_t FootprintEdgeRing(uint16_t mask) { return SpreadFootprintPlus(mask) & ~SpreadNibbles(mask); }

// The smallest tile rectangle holding the set bits of the 6 x 6 window whose position (0, 0) is
// tile (x, y); right and bottom exclusive. An empty layout gives left = x + 6, right = x,
// top = y + 6, bottom = y.
STileRect FootprintBounds(uint64_t layout, int x, int y);

// The tile of window position (0, 0) for a footprint standing with its own cell on (x, y).
constexpr int WindowOriginX(uint32_t word, int x) { return x - FootprintColumnOffset(word) - 1; }
constexpr int WindowOriginY(uint32_t word, int y) { return y - FootprintRowOffset(word) - 1; }

// The tile rectangle of a footprint standing on tile (x, y).
STileRect FootprintRectAt(uint32_t word, int x, int y);
// The same rectangle in 1/256 of a tile, inclusive, for an object at `position`.
STileRect FootprintRectFineAt(uint32_t word, const SMapPosition& position);

// Whether tile (x, y) lies under a set mask cell of a footprint standing on (ownX, ownY).
bool FootprintCoversTile(uint32_t word, int ownX, int ownY, int x, int y);

// Whether the other tile shares an edge with the object on its own tile (x, y). A point-placed
// object has the four edge neighbours of its tile; a footprint object the edge ring of its mask.
// Layers must be equal.
bool IsEdgeAdjacent(bool pointPlaced, uint32_t word, int x, int y, int layer, int otherX, int otherY, int otherLayer);
