// The footprint turned to the four directions (placement words read by the game logic) and the
// extents of the base geometry.

#include <algorithm>
#include <cmath>

#include "scene/mesh/mesh.h"

namespace {

struct STurn {
    int (*cell)(int row, int column);
    // For turned bits 3, 2, 1, 0: the cell's side bit they come from.
    uint8_t sideBits[4];
    uint8_t a, b; // the direction's corner code in the word's top byte
};

const STurn kTurns[4] = {
    {[](int r, int c) { return 4 * (3 - c) + r; }, {4, 8, 1, 2}, 3, 0},
    {[](int r, int c) { return 4 * r + c; }, {2, 4, 8, 1}, 0, 0},
    {[](int r, int c) { return 4 * c + 3 - r; }, {1, 2, 4, 8}, 0, 3},
    {[](int r, int c) { return 15 - (4 * r + c); }, {8, 1, 2, 4}, 3, 3},
};

// The centre row and column of the occupied cells of a 4 x 4 mask (row 0 = bits 15-12, column 0
// = bits 15, 11, 7, 3), rounded up; 0 for an empty mask.
void Centre(uint32_t mask, uint32_t& row, uint32_t& column)
{
    int firstRow = 4, lastRow = -1, firstColumn = 4, lastColumn = -1;
    for (int e = 0; e < 16; ++e)
        if ((mask & (1u << (15 - e))) != 0) {
            firstRow = std::min(firstRow, e / 4);
            lastRow = std::max(lastRow, e / 4);
            firstColumn = std::min(firstColumn, e % 4);
            lastColumn = std::max(lastColumn, e % 4);
        }
    if (lastRow < 0) {
        row = column = 0;
        return;
    }
    row = static_cast<uint32_t>(firstRow + lastRow + 1) / 2;
    column = static_cast<uint32_t>(firstColumn + lastColumn + 1) / 2;
}

uint16_t Extent(float value)
{
    const float scaled = std::fabs(value * 256.0f);
    return scaled >= 65535.0f ? 65535 : static_cast<uint16_t>(scaled);
}

} // namespace

void BuildTurnedFootprintWords(CMeshBase& mesh)
{
    const int32_t footprintMask = mesh.footprintMask;
    const uint8_t* boxSides = mesh.boxSides;
    for (int i = 0; i < 4; ++i) {
        const STurn& turn = kTurns[i];
        uint32_t mask = 0;
        uint64_t sides = 0;
        for (int j = 0; j < 16; ++j) {
            const int e = turn.cell(j / 4, j % 4);
            uint64_t bits = 0xF;
            if ((footprintMask & (1 << (15 - j))) != 0) {
                mask |= 1u << (15 - e);
                bits = 0;
                for (int b = 0; b < 4; ++b)
                    if ((boxSides[j] & turn.sideBits[b]) != 0)
                        bits |= 1u << (3 - b);
            }
            sides |= bits << (60 - 4 * e);
        }
        uint32_t row = 0, column = 0;
        Centre(mask, row, column);
        mesh.footprintWords[i] = mask | uint32_t(turn.b) << 30 | uint32_t(turn.a) << 28 | row << 26 | column << 24;
        mesh.sideFlagWords[i] = sides;
    }
}

void CMesh::BuildFootprintWords()
{
    BuildTurnedFootprintWords(*this);
    ComputeMeshExtents();
}

void CMesh::ComputeMeshExtents()
{
    float lowX = 10000, highX = -10000, lowY = 10000, highY = -10000;
    int32_t depth = 0;
    for (const CMeshPart* part = &root; part != nullptr; part = part->next) {
        depth += ((part->flags & kPartNested) != 0 ? 1 : 0) - static_cast<int32_t>(part->flags & kPartCloseMask);
        if (depth != 0)
            continue;
        for (const SMeshVertex& vertex : part->vertices) {
            lowX = std::min(lowX, vertex.position[0]);
            highX = std::max(highX, vertex.position[0]);
            lowY = std::min(lowY, vertex.position[1]);
            highY = std::max(highY, vertex.position[1]);
        }
    }
    extents[0] = Extent(lowY);
    extents[1] = Extent(highY);
    extents[2] = Extent(highX);
    extents[3] = Extent(lowX);
}
