#include "units/builder/builder_pieces.h"

#include "objects_passive/passive.h"

namespace {

// Connection bits: 1 toward y - 1, 2 toward x + 1, 4 toward y + 1, 8 toward x - 1; the variant
// (0 single, 1 end, 2 straight, 3 bend, 4 T-junction, 5 crossing) and heading quarter of a piece
// with the connections of the index, as the joinable pieces turn themselves.
constexpr int kVariantOfMask[16] = {0, 1, 1, 3, 1, 2, 3, 4, 1, 3, 2, 4, 3, 4, 4, 5};
constexpr int kQuarterOfMask[16] = {0, 2, 3, 2, 0, 0, 3, 3, 1, 1, 1, 2, 0, 1, 0, 0};

uint32_t NeighbourBit(int x, int y, int u, int v)
{
    if (u == x && v == y - 1)
        return 1;
    if (u == x + 1 && v == y)
        return 2;
    if (u == x && v == y + 1)
        return 4;
    if (u == x - 1 && v == y)
        return 8;
    return 0;
}

} // namespace

void ChooseWallPiece(int32_t wallTemplate, int x, int y, int layer, int nx, int ny, int* recordIndex, int* heading)
{
    const uint32_t mask = (JoinNeighbourMask(wallTemplate, x, y, layer) | NeighbourBit(x, y, nx, ny)) & 15;
    *recordIndex = kVariantOfMask[mask];
    *heading = kQuarterOfMask[mask] * 64;
}

void ChooseBridgePiece(const int16_t* /*points*/, int /*count*/, int /*index*/, int /*endCode*/, int /*level*/,
                       int32_t /*bridgeTemplate*/, int* recordIndex, int* heading)
{
    *recordIndex = 0;
    *heading = 0;
}

void SetPieceHeight(CPassive* piece, int /*x*/, int /*y*/, int deckHeight, int /*code*/)
{
    if (piece != nullptr && deckHeight >= 0)
        piece->SetHeight(uint16_t(deckHeight));
}
