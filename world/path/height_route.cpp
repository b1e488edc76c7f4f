/*
 * Finds a way over the surface by a least-cost search that runs backwards, from the goal to the
 * start, and leaves each reached tile's cost in the shared label grid. TraceHeightRoute then walks
 * from the start down those labels, so it must follow its search before anything else writes
 * labels or changes the occupied tiles.
 */
#include "world/path/height_route.h"

#include "world/path/path_scratch.h"
#include "world/path/path_tiles.h"

#include <cstdlib>

using namespace Path;

namespace {
int SurfaceClass(int x, int y) { return Planes().smoothedSurface[TileIndex(x, y)] >> 12; }

// A tile counts as occupied while anything stands on it on the surface.
bool IsOccupied(int x, int y) { return LayerField(x, y, 0) != 0; }

// Cost of entering a tile of class o, occupied or not, from a tile of class t.
int EnterCost(int t, int o, bool occupied)
{
    // A class difference of 1 climbs for free. From t = 5 to o = 2 the climb is (5 - 2 - 1) * 5 *
    // 4 = 40 and the cost 42; from 5 to 8 it is (8 - 5 + 1) * 5 = 20 and the cost 28.
    int climb = 0;
    if (o < t - 1)
        climb = (t - o - 1) * t * 4;
    else if (o > t + 1)
        climb = (o - t + 1) * t;
    int cost = o + climb;
    if (occupied)
        cost += 4 * o > 64 ? 4 * o : 64;
    return cost;
}
} // namespace

uint16_t SearchTilesByHeight(int x, int y, int goalX, int goalY)
{
    PrepareWholeWindow();
    if (!InSearchWindow(goalX, goalY) || !InSearchWindow(x, y))
        return 0;
    CTileQueue& open = TileQueue();
    open.Clear();
    Label(goalX, goalY) = 0;
    open.Push(goalX, goalY, 0);
    int best = kLabelUnvisited;
    while (!open.IsEmpty()) {
        int qx, qy, cost;
        open.Pop(qx, qy, cost);
        // Reaching the start does not end the search at once: entries up to its cost are still
        // handled, as one of them may lower it.
        if (cost > best)
            break;
        if (cost != Label(qx, qy))
            continue; // an older, dearer entry of a tile reached again since
        const int t = SurfaceClass(qx, qy);
        for (int d = 0; d < 8; ++d) {
            const int nx = qx + kDirX[d];
            const int ny = qy + kDirY[d];
            if (!InSearchWindow(nx, ny))
                continue;
            uint16_t& label = Label(nx, ny);
            if (label == kLabelBlocked)
                continue;
            const int o = SurfaceClass(nx, ny);
            // Class 15 is never entered, nor is a step of 8 classes or more: 2 to 9 passes, 2 to
            // 10 does not.
            if (o == 15 || std::abs(o - t) >= 8)
                continue;
            const int next = cost + EnterCost(t, o, IsOccupied(nx, ny));
            // Labels are 16 bits; dearer tiles count as unreachable.
            if (next >= label || next >= kLabelBlocked)
                continue;
            label = static_cast<uint16_t>(next);
            if (!open.Push(nx, ny, next))
                return 0;
            if (nx == x && ny == y)
                best = next;
        }
    }
    return best == kLabelUnvisited ? 0 : static_cast<uint16_t>(best);
}

SRouteWord TraceHeightRoute(int x, int y)
{
    SRouteWord route;
    if (!InSearchWindow(x, y))
        return route;
    if (Label(x, y) == 0)
        return {SRouteWord::kFinal};
    while (route.Count() < SRouteWord::kMaxMoves) {
        const int current = Label(x, y);
        const int o = SurfaceClass(x, y);
        if (o == 15)
            break;
        int best = -1;
        int bestLabel = current;
        for (int d = 0; d < 8; ++d) {
            const int nx = x + kDirX[d];
            const int ny = y + kDirY[d];
            if (!InSearchWindow(nx, ny))
                continue;
            const int label = Label(nx, ny);
            const int t = SurfaceClass(nx, ny);
            if (std::abs(o - t) >= 8 || label >= bestLabel)
                continue;
            // The neighbour is on the way only if its label and the cost of entering this tile add
            // up to this tile's label, the sum the search stored. The neighbour is the goal's
            // side, so its class goes first: label 0 and class 5 beside class 2 give 42.
            if (label + EnterCost(t, o, IsOccupied(x, y)) != current)
                continue;
            best = d;
            bestLabel = label;
        }
        // With no fitting neighbour the moves found so far are returned without the final bit.
        if (best < 0)
            break;
        route.Push(best);
        x += kDirX[best];
        y += kDirY[best];
        if (bestLabel == 0) {
            route.value |= SRouteWord::kFinal;
            break;
        }
    }
    return route;
}
