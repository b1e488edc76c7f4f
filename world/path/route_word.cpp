/*
 * Builds short routes as packed move words, either by stepping along a straight line until a tile
 * blocks it or by joining two words move by move.
 */
#include "world/path/route_word.h"

#include "world/path/path_tiles.h"

#include <cstdlib>

namespace {
// The surface class in the top four bits of the smoothed-surface word.
bool SurfaceBlocked(int x, int y) { return !IsPlaneTile(x, y) || Planes().smoothedSurface[TileIndex(x, y)] > 0xEFFF; }
} // namespace

SRouteWord MakeLineRoute(int x0, int y0, int x1, int y1, int)
{
    SRouteWord route;
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    const bool mainX = std::abs(dy) < std::abs(dx);
    const int mainDiff = mainX ? dx : dy;
    const int otherDiff = mainX ? dy : dx;
    const int steps = std::abs(mainDiff);
    const int mainStep = mainDiff < 0 ? -1 : 1;

    int x = x0;
    int y = y0;
    for (int i = 1;; ++i) {
        // Tested before the move limit, so a line of exactly 19 steps still ends final; equal end
        // points give 0 steps and never reach the division.
        if (i > steps)
            break; // the goal's main coordinate is reached
        if (route.Count() == SRouteWord::kMaxMoves)
            return route;
        const int main = (mainX ? x0 : y0) + mainStep * i;
        // Truncates toward zero and shifts at most one tile a step: dx 5, dy -2 gives offsets 0,
        // 0, -1, -1, -2.
        const int other = (mainX ? y0 : x0) + i * otherDiff / steps;
        const int nx = mainX ? main : other;
        const int ny = mainX ? other : main;
        if (SurfaceBlocked(nx, ny))
            break;
        route.Push(Path::DirectionOf(nx - x, ny - y));
        x = nx;
        y = ny;
    }
    // Also set when the first tile is blocked: no moves, yet not 0.
    route.value |= SRouteWord::kFinal;
    return route;
}

SRouteWord AppendRoute(SRouteWord a, SRouteWord b)
{
    // Flags of an a without moves survive only when b is 0.
    if (a.Count() == 0)
        return b.value == 0 ? a : b;
    SRouteWord out{a.value};
    for (int j = 0; j < b.Count() && out.Count() < SRouteWord::kMaxMoves; ++j)
        out.Push(b.Move(j));
    return out;
}
