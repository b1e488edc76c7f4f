#pragma once
// The piece choices the builder's wall and bridge steps make: which record of the piece's type
// table and which heading a new piece takes.

#include <cstdint>

class CPassive;

// The record index (variant) and heading (a multiple of 64) of a wall piece planned at (x, y,
// layer): it joins the joinable pieces of its type table around it and the planned neighbour
// (nx, ny); (-1, -1) for none.
void ChooseWallPiece(int32_t wallTemplate, int x, int y, int layer, int nx, int ny, int* recordIndex, int* heading);
// The record index and heading of the bridge piece for entry `index` of a planned list of
// (x, y, flag) triples, with the end code (-1 for a middle piece) and the level.
void ChooseBridgePiece(const int16_t* points, int count, int index, int endCode, int level, int32_t bridgeTemplate,
                       int* recordIndex, int* heading);
// The height of a bridge piece (or its site) on its tile for the deck height and the end code.
void SetPieceHeight(CPassive* piece, int x, int y, int deckHeight, int code);
