#pragma once
// SRouteWord: up to 19 moves of a mover packed in 64 bits, and the short routes the movement
// step builds without the region graph.
//
//   bits 0-56   move k in bits 3k .. 3k+2, a direction 0-7 (world/path/path_tiles.h)
//   bit 57      final: no further moves follow (the waypoint or the end of the line was reached)
//   bit 58      the mover's region path was changed while the route was traced
//   bits 59-63  number of moves, 0-19
// The value 0 means "no route".

#include <cstdint>

struct SRouteWord {
    static constexpr int kMaxMoves = 19;
    static constexpr uint64_t kFinal = 1ull << 57;
    static constexpr uint64_t kPathChanged = 1ull << 58;
    static constexpr int kCountShift = 59;
    static constexpr uint64_t kMoveBits = (1ull << 57) - 1;

    uint64_t value = 0;

    // The word a mover gets when it stands on the passage tile it must use next.
    static constexpr SRouteWord Arrival() { return {kFinal}; }

    constexpr int Count() const { return static_cast<int>(value >> kCountShift); }
    constexpr int Move(int k) const { return static_cast<int>((value >> (3 * k)) & 7); }
    constexpr bool IsFinal() const { return (value & kFinal) != 0; }
    constexpr bool PathChanged() const { return (value & kPathChanged) != 0; }
    // Appends a move; the caller keeps the count at 19 or below.
    constexpr void Push(int direction)
    {
        const int n = Count();
        value = (value & ~(31ull << kCountShift)) | static_cast<uint64_t>(n + 1) << kCountShift |
                static_cast<uint64_t>(direction & 7) << (3 * n);
    }
    friend constexpr bool operator==(SRouteWord, SRouteWord) = default;
};

// A straight line of moves from (x0, y0) towards (x1, y1) on the surface: one tile a step along
// the axis of the larger difference (y when they are equal), stopping before a tile of surface
// class 15, at the goal's main coordinate, or after 19 moves (then without the final bit).
SRouteWord MakeLineRoute(int x0, int y0, int x1, int y1, int unused = 0);
// B's moves after A's, keeping A's final and changed bits; A when B is 0, B when A has no moves.
// Moves that would pass 19 are left off.
SRouteWord AppendRoute(SRouteWord a, SRouteWord b);
