/*
 * Packs mark codes into the tile words and unpacks them with the same shift and mask, and serves
 * symbol frames from one table, both for single lookups and for refilling the palette that terrain
 * drawing reads.
 */
#include "interface/placement/tile_marks.h"

#include "render/terrain_window.h"
#include "world/tiles/tile_planes.h"

#include <array>

namespace {

// The symbol frame of each game code, code 1 first.
constexpr std::array<int32_t, MarkCode::LastGameCode> kGamePictures = {
    0,  1,  2,  5,  4,  8,  9,  10, 11, 6,  20, 21, 22, 23, 6,  16, 17, 18,
    19, 14, 15, 24, 25, 26, 13, 13, 27, 63, 61, 3,  7,  12, 29, 30, 31,
};
static_assert(kGamePictures.size() == 35, "the game writes the palette words of codes 1 to 35");
static_assert(MarkCode::LastGameCode < kSymbolFrameCount, "every game code has a palette word");

} // namespace

void WriteTileMark(int32_t x, int32_t y, int32_t layer, uint32_t code)
{
    if (!IsPlaneTile(x, y) || (layer != 0 && layer != 1))
        return;
    uint32_t& word = Planes().tileWord[TileIndex(x, y)];
    const int shift = MarkShift(layer);
    // Clears just this layer's six bits first: code 6 on the surface empties bits 20-25 and sets 6
    // << 20, so the other layer's mark and the low 20 bits survive.
    word = (word & ~(MarkCode::Mask << shift)) | ((code & MarkCode::Mask) << shift);
}

uint32_t ReadTileMark(int32_t x, int32_t y, int32_t layer)
{
    if (!IsPlaneTile(x, y) || (layer != 0 && layer != 1))
        return 0;
    return (Planes().tileWord[TileIndex(x, y)] >> MarkShift(layer)) & MarkCode::Mask;
}

int32_t GameMarkPicture(uint32_t code)
{
    // Code 0 must fail here, since code - 1 would wrap; code 4 reads entry 3, frame 5.
    return code >= 1 && code <= MarkCode::LastGameCode ? kGamePictures[code - 1] : 0;
}

void RestoreMarkPalette()
{
    int32_t* palette = TerrainFrame().symbolFrames;
    for (uint32_t code = 1; code <= MarkCode::LastGameCode; ++code)
        palette[code] = kGamePictures[code - 1];
}
