/*
 * Turns a footprint's 4 x 4 cell mask into bit layouts of a larger window round the object, and
 * answers questions of bounds, cover and adjacency from them. The window leaves room for the cells
 * next to the mask, which is what the dilations fill. Tile queries first translate map tiles into
 * window bits, with the origin taken from the footprint word and the object's tile.
 */
#include "world/tiles/footprint.h"

namespace {

// Builds a dilation table from the shape of entry 0 (the cell at mask row 0, column 0).
constexpr DilationTable MakeTable(uint64_t first)
{
    DilationTable t{};
    // A window row takes 8 bits, so one mask row down shifts the shape by 8 and one column right
    // by 1: entry 5 (row 1, column 1) shifts by 9.
    for (int i = 0; i < 16; ++i)
        t[i] = first >> (8 * (i / 4) + (i % 4));
    return t;
}

uint64_t Dilate(const DilationTable& table, uint16_t mask)
{
    uint64_t out = 0;
    for (int i = 0; i < 16; ++i)
        if (mask & (0x8000u >> i))
            out |= table[i];
    return out;
}

} // namespace

// Three adjacent bits (0x38) in three successive bytes form a 3 x 3 block; the plus keeps only the
// middle bit (0x10) in the outer two.
const DilationTable kDilateSquare = MakeTable(0x383838000000ull);
const DilationTable kDilatePlus = MakeTable(0x103810000000ull);

uint64_t SpreadFootprintDilated(uint16_t mask) { return Dilate(kDilateSquare, mask); }

uint64_t SpreadFootprintPlus(uint16_t mask) { return Dilate(kDilatePlus, mask); }

STileRect FootprintBounds(uint64_t layout, int x, int y)
{
    // Starts inside out, so the first set cell fixes all four sides. Right and bottom are
    // exclusive: with x = 10, cells in columns 1 and 2 give left 11 and right 13. An empty layout
    // returns the rectangle still inside out.
    STileRect r{x + kWindowSize, y + kWindowSize, x, y};
    for (int i = 0; i < kWindowSize; ++i) {
        for (int j = 0; j < kWindowSize; ++j) {
            if (!(layout >> WindowBit(i, j) & 1))
                continue;
            if (x + j < r.left)
                r.left = x + j;
            if (x + j + 1 > r.right)
                r.right = x + j + 1;
            if (y + i < r.top)
                r.top = y + i;
            if (y + i + 1 > r.bottom)
                r.bottom = y + i + 1;
        }
    }
    return r;
}

STileRect FootprintRectAt(uint32_t word, int x, int y)
{
    return FootprintBounds(SpreadNibbles(FootprintMask(word)), WindowOriginX(word, x), WindowOriginY(word, y));
}

STileRect FootprintRectFineAt(uint32_t word, const SMapPosition& position)
{
    const STileRect tiles = FootprintRectAt(word, position.TileX(), position.TileY());
    const int fx = position.x & 0xFF;
    const int fy = position.y & 0xFF;
    // Moves the tile rectangle by the position's offset from its tile's centre, with inclusive far
    // sides. Tiles 10 to 12 (exclusive) at offset 128 span 2560 to 3071.
    return {tiles.left * 256 + fx - 128, tiles.top * 256 + fy - 128, tiles.right * 256 + fx - 129,
            tiles.bottom * 256 + fy - 129};
}

namespace {
// The window bit of tile (x, y) for a footprint on (ownX, ownY), or -1 outside the window.
int WindowBitOf(uint32_t word, int ownX, int ownY, int x, int y)
{
    const int j = x - WindowOriginX(word, ownX);
    const int i = y - WindowOriginY(word, ownY);
    if (i < 0 || j < 0 || i >= kWindowSize || j >= kWindowSize)
        return -1;
    return WindowBit(i, j);
}
} // namespace

bool FootprintCoversTile(uint32_t word, int ownX, int ownY, int x, int y)
{
    const int bit = WindowBitOf(word, ownX, ownY, x, y);
    // The sign is tested first because shifting by -1 would be undefined.
    return bit >= 0 && (SpreadNibbles(FootprintMask(word)) >> bit & 1);
}

bool IsEdgeAdjacent(bool pointPlaced, uint32_t word, int x, int y, int layer, int otherX, int otherY, int otherLayer)
{
    if (layer != otherLayer)
        return false;
    if (pointPlaced) {
        const int dx = otherX - x;
        const int dy = otherY - y;
        // One offset must be zero and the other one step, so diagonal tiles and the object's own
        // tile do not count.
        return (dx == 0 && (dy == 1 || dy == -1)) || (dy == 0 && (dx == 1 || dx == -1));
    }
    const int bit = WindowBitOf(word, x, y, otherX, otherY);
    // Tests the same edge ring from which the approach search draws its candidates, so both agree
    // on what is adjacent to a footprint.
    return bit >= 0 && (FootprintEdgeRing(FootprintMask(word)) >> bit & 1);
}
