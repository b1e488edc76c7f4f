#pragma once
// What path finding reads of a tile: directions, the edge bits that open moves, the tile class a
// mover sees on a layer, the three movement classes and the region-id planes. Everything here
// works on absolute plane coordinates (world/tiles/tile_planes.h).
//
// Edge bits: for layer L the four bits 4+4L .. 7+4L of the tile word; bit e set means open:
// e = 0 the tile's north edge, 1 its west edge, 2 its north-west corner, 3 its north-east corner.
// An edge is shared by the two tiles it separates, so one bit answers both directions.

#include "world/tiles/tile_planes.h"

#include <cstdint>
#include <utility>

namespace Path {

constexpr int kSectorSize = 16;
constexpr int kSectorsPerSide = kPlaneSize / kSectorSize;
constexpr int kLayers = kWorldLayers;
constexpr int kMovementClasses = 3;
constexpr int kMaxRegionsPerSector = 255; // ids are bytes, 0 meaning none

// Bit 18 of the tile word: a passage object stands on the tile.
constexpr uint32_t kPassageTile = 1u << 18;
// Layer field of a passage tile.
constexpr uint32_t kFieldPassage = TileWord::kOccupantPassage;

// Directions in the order every search examines them: N, E, S, W, NW, NE, SE, SW.
enum EDirection : int { kNorth, kEast, kSouth, kWest, kNorthWest, kNorthEast, kSouthEast, kSouthWest };
constexpr int kDirX[8] = {0, 1, 0, -1, -1, 1, 1, -1};
constexpr int kDirY[8] = {-1, 0, 1, 0, -1, -1, 1, 1};

// Direction of a step of (dx, dy), each -1..1 and not both 0.
constexpr int DirectionOf(int dx, int dy)
{
    constexpr int table[3][3] = {
        {kNorthWest, kWest, kSouthWest}, // dx = -1, by dy + 1
        {kNorth, -1, kSouth},            // dx = 0
        {kNorthEast, kEast, kSouthEast}, // dx = +1
    };
    return table[dx + 1][dy + 1];
}

// A move in direction d is answered by edge bit kMoveEdge[d] of the tile it leaves, or of the
// tile it enters when kMoveEdgeOnTarget[d] is set.
constexpr int kMoveEdge[8] = {0, 1, 0, 1, 2, 3, 2, 3};
constexpr bool kMoveEdgeOnTarget[8] = {false, true, true, false, false, false, true, true};

// Movement class -> accepted tile classes and id plane. Classes 0 and 2 share plane 0: their
// tile sets are disjoint.
constexpr uint32_t kClassMask[kMovementClasses] = {0x00FF, 0x07FF, 0x0700};
constexpr int PlaneOfClass(int movementClass) { return movementClass & 1; }

// Link cost of entering a tile, by tile class; 0 for classes no region holds.
constexpr uint16_t kStepCost[16] = {4, 5, 3, 3, 3, 3, 5, 5, 6, 6, 5, 0, 0, 0, 0, 0};
constexpr uint16_t kPassageLinkCost = 256;

inline uint32_t Word(int x, int y) { return Planes().tileWord[TileIndex(x, y)]; }
inline uint32_t TileClass(int x, int y, int layer) { return TileWord::Class(Word(x, y), layer); }
inline uint32_t LayerField(int x, int y, int layer) { return TileWord::Occupant(Word(x, y), layer); }
inline bool InClassMask(uint32_t tileClass, uint32_t mask) { return (mask >> tileClass) & 1; }

// The region-id byte of a tile: plane p of layer L is region plane 2L + p.
inline uint8_t& RegionId(int x, int y, int layer, int plane)
{
    return Planes().regions[2 * layer + plane][TileIndex(x, y)];
}

// Whether a move in direction d on the layer is open, from the words of the tile it leaves and the
// tile it enters (both on the planes).
constexpr bool IsMoveOpenBetween(int d, int layer, uint32_t from, uint32_t to)
{
    return ((kMoveEdgeOnTarget[d] ? to : from) >> (4 + 4 * layer + kMoveEdge[d])) & 1;
}

// Whether the move from (x, y) in direction d is open on the layer. A move that would leave the
// planes is closed.
inline bool IsMoveOpen(int x, int y, int layer, int d)
{
    const int nx = x + kDirX[d];
    const int ny = y + kDirY[d];
    if (!IsPlaneTile(nx, ny))
        return false;
    const uint32_t word = kMoveEdgeOnTarget[d] ? Word(nx, ny) : Word(x, y);
    return (word >> (4 + 4 * layer + kMoveEdge[d])) & 1;
}

// The same for a move in direction D on layer L, from the words of the tile it leaves and the tile
// it enters (both on the planes); the hot tile searches read the words once.
template <int D, int L>
constexpr bool IsMoveOpenBetween(uint32_t from, uint32_t to)
{
    return IsMoveOpenBetween(D, L, from, to);
}

// Calls visit.template operator()<D>() for the eight directions in order, while it returns true;
// false when a call returned false. With the direction a constant its offsets and edge bit fold
// into the hot tile searches.
template <class FVisit>
inline bool VisitDirections(FVisit&& visit)
{
    return [&]<int... D>(std::integer_sequence<int, D...>) { return (visit.template operator()<D>() && ...); }
    (std::make_integer_sequence<int, 8>{});
}

inline bool AnyMoveOpen(int x, int y, int layer)
{
    for (int d = 0; d < 8; ++d)
        if (IsMoveOpen(x, y, layer, d))
            return true;
    return false;
}

// Distance used by every nearest-tile rule: max(dx, dy) + min(dx, dy) / 2.
constexpr int TileDistance(int dx, int dy)
{
    if (dx < 0)
        dx = -dx;
    if (dy < 0)
        dy = -dy;
    return dx > dy ? dx + dy / 2 : dy + dx / 2;
}

} // namespace Path
