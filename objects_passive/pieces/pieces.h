#pragma once
// Choosing the pieces a builder lays: the variant and heading of a wall piece (a joinable piece)
// from its neighbours and the piece laid before it, and of a bridge piece from the planned tiles
// around it, its build direction and the bridges already standing. The pieces themselves are
// CPassive objects (objects_passive/passive.h): a joinable piece joins its neighbours when it is
// placed, a bridge piece is placed with CPassive::PlaceBridge.

#include <cstdint>

// Variant (0 single, 1 end, 2 straight, 3 bend, 4 T-junction, 5 crossing) and heading of a
// joinable piece planned on (x, y, layer); (previousX, previousY) is the tile of the piece laid
// just before it in the same line, or -1, -1. A template that is no joinable piece answers
// variant 0, heading 0.
void GetJoinVariant(int32_t templateRef, int tileX, int tileY, int layer, int previousX, int previousY, int* variant,
                    int* heading);

// One entry of a planned bridge: its tile and a word of the builder's own; a word of 0 ends the
// neighbourhood of the entries around it.
struct SBridgeTile {
    uint16_t x;
    uint16_t y;
    uint16_t word;
};

// Variant (0-6) and heading of the bridge piece for entry `index` of `count` planned entries at
// deck height z, with build direction -1 (none) or 0-3 (toward y - 1, y + 1, x - 1, x + 1): from
// the planned entries within four places of it, the direction, and the matching bridge pieces
// already standing on the four neighbouring tiles.
void ChooseBridgePiece(const SBridgeTile* tiles, int count, int index, int direction, int z, int32_t templateRef,
                       int* variant, int* heading);
