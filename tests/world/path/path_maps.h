#pragma once
// Generated maps for path finding tests and benchmarks: random obstacles, mazes of blocked tiles
// with corridors of several widths, mazes whose walls are edge bits (diagonals closed or partly
// open), water and land for the three movement classes, rooms with doors and tiles held by
// occupants. Each kind is drawn from a seed into the tile words of a rectangle; tiles outside it
// are left alone. Only the surface layer is written (edge bits, class, layer field).

#include "core/containers/tables.h"
#include "world/path/path_tiles.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_rect.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace pathmaps {

enum class EPathMap {
    kRandomSparse,    // 10 % blocked tiles, a few closed edges
    kRandomDense,     // 40 % blocked tiles
    kBlockMaze1,      // maze of blocked tiles, corridors 1 wide
    kBlockMaze3,      // corridors 3 wide
    kBlockMaze5,      // corridors 5 wide
    kEdgeMazeClosed,  // maze walls are closed edges, every diagonal closed
    kEdgeMazeCorners, // the same with a quarter of the corners open
    kWaterAndLand,    // lakes with shallows and shores, islands and bridges
    kRooms,           // walled rooms of random sizes with doors (some rooms have none)
    kOccupied,        // open land with scattered rocks where a third of the tiles is occupied
    kCount,
};

inline const char* PathMapName(EPathMap kind)
{
    static const char* const names[] = {"RandomSparse",   "RandomDense",     "BlockMaze1",   "BlockMaze3", "BlockMaze5",
                                        "EdgeMazeClosed", "EdgeMazeCorners", "WaterAndLand", "Rooms",      "Occupied"};
    return names[static_cast<int>(kind)];
}

constexpr uint32_t kAllEdges = 0xF0; // the four edge bits of the surface layer

class CPathMapMaker {
public:
    CPathMapMaker(const STileRect& rect, uint32_t seed) : r(rect), seed(seed) {}

    void Make(EPathMap kind)
    {
        switch (kind) {
        case EPathMap::kRandomSparse:
            Random(10, 3);
            break;
        case EPathMap::kRandomDense:
            Random(40, 0);
            break;
        case EPathMap::kBlockMaze1:
            BlockMaze(1);
            break;
        case EPathMap::kBlockMaze3:
            BlockMaze(3);
            break;
        case EPathMap::kBlockMaze5:
            BlockMaze(5);
            break;
        case EPathMap::kEdgeMazeClosed:
            EdgeMaze(0);
            break;
        case EPathMap::kEdgeMazeCorners:
            EdgeMaze(25);
            break;
        case EPathMap::kWaterAndLand:
            WaterAndLand();
            break;
        case EPathMap::kRooms:
            Rooms();
            break;
        case EPathMap::kOccupied:
            Occupied();
            break;
        case EPathMap::kCount:
            break;
        }
    }

private:
    int Draw(int n)
    {
        return static_cast<int>(
            ((static_cast<uint32_t>(DrawRandom(seed)) << 15) | static_cast<uint32_t>(DrawRandom(seed))) %
            static_cast<uint32_t>(n));
    }
    bool Chance(int percent) { return Draw(100) < percent; }
    static uint32_t& Word(int x, int y) { return Planes().tileWord[TileIndex(x, y)]; }
    // A land class: mostly plain ground, some dearer or cheaper kinds.
    uint32_t Land() { return Chance(70) ? 0 : static_cast<uint32_t>(1 + Draw(7)); }

    void Fill(uint32_t word)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                Word(x, y) = word;
    }

    void Random(int blockedPercent, int closedEdgePercent)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                uint32_t edges = 0;
                for (int e = 0; e < 4; ++e)
                    if (!Chance(closedEdgePercent))
                        edges |= 1u << (4 + e);
                Word(x, y) = (Chance(blockedPercent) ? 15 : Land()) | edges;
            }
    }

    // A maze over cells of `width` x `width` tiles with walls one tile thick, carved depth first,
    // then braided: some further walls are opened so that there is more than one way round.
    void BlockMaze(int width)
    {
        Fill(15 | kAllEdges);
        const int pitch = width + 1;
        const int cols = (r.right - r.left - 1) / pitch;
        const int rows = (r.bottom - r.top - 1) / pitch;
        auto open = [&](int x0, int y0, int w, int h) {
            for (int y = y0; y < y0 + h; ++y)
                for (int x = x0; x < x0 + w; ++x)
                    Word(x, y) = Land() | kAllEdges;
        };
        auto cellX = [&](int cx) { return r.left + 1 + cx * pitch; };
        auto cellY = [&](int cy) { return r.top + 1 + cy * pitch; };
        Carve(cols, rows, 5, [&](int cx, int cy, int d) {
            if (d < 0)
                open(cellX(cx), cellY(cy), width, width);
            else if (d == Path::kEast)
                open(cellX(cx) + width, cellY(cy), 1, width);
            else
                open(cellX(cx), cellY(cy) + width, width, 1);
        });
    }

    // Every tile a cell; walls are closed north and west edges; corner bits open with the given
    // chance.
    void EdgeMaze(int cornerPercent)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                uint32_t corners = 0;
                if (Chance(cornerPercent))
                    corners |= 1u << 6;
                if (Chance(cornerPercent))
                    corners |= 1u << 7;
                Word(x, y) = Land() | corners;
            }
        Carve(r.right - r.left, r.bottom - r.top, 6, [&](int cx, int cy, int d) {
            // Opening east of a cell is the west edge of the next tile, south its north edge.
            if (d == Path::kEast)
                Word(r.left + cx + 1, r.top + cy) |= 1u << 5;
            else if (d == Path::kSouth)
                Word(r.left + cx, r.top + cy + 1) |= 1u << 4;
        });
    }

    // Depth-first maze over cols x rows cells; `open(cx, cy, -1)` makes a cell, `open(cx, cy, d)`
    // opens the wall east (d = east) or south (d = south) of it. `braidPercent` of the remaining
    // walls are opened too.
    template <class FOpen>
    void Carve(int cols, int rows, int braidPercent, FOpen&& openWall)
    {
        if (cols <= 0 || rows <= 0)
            return;
        std::vector<uint8_t> seen(static_cast<std::size_t>(cols) * rows, 0);
        for (int cy = 0; cy < rows; ++cy)
            for (int cx = 0; cx < cols; ++cx)
                openWall(cx, cy, -1);
        std::vector<std::pair<int, int>> stack{{Draw(cols), Draw(rows)}};
        seen[stack[0].second * cols + stack[0].first] = 1;
        static constexpr int kDx[4] = {0, 1, 0, -1}, kDy[4] = {-1, 0, 1, 0};
        while (!stack.empty()) {
            const auto [cx, cy] = stack.back();
            int choices[4], n = 0;
            for (int d = 0; d < 4; ++d) {
                const int nx = cx + kDx[d], ny = cy + kDy[d];
                if (nx >= 0 && ny >= 0 && nx < cols && ny < rows && !seen[ny * cols + nx])
                    choices[n++] = d;
            }
            if (n == 0) {
                stack.pop_back();
                continue;
            }
            const int d = choices[Draw(n)];
            const int nx = cx + kDx[d], ny = cy + kDy[d];
            OpenBetween(cx, cy, nx, ny, openWall);
            seen[ny * cols + nx] = 1;
            stack.push_back({nx, ny});
        }
        for (int cy = 0; cy < rows; ++cy)
            for (int cx = 0; cx < cols; ++cx) {
                if (cx + 1 < cols && Chance(braidPercent))
                    openWall(cx, cy, Path::kEast);
                if (cy + 1 < rows && Chance(braidPercent))
                    openWall(cx, cy, Path::kSouth);
            }
    }
    template <class FOpen>
    static void OpenBetween(int ax, int ay, int bx, int by, FOpen& openWall)
    {
        if (bx < ax || by < ay)
            std::swap(ax, bx), std::swap(ay, by);
        openWall(ax, ay, bx > ax ? Path::kEast : Path::kSouth);
    }

    // Smooth noise: random values on a coarse grid, interpolated between its points.
    void WaterAndLand()
    {
        constexpr int kStep = 8;
        const int gw = (r.right - r.left) / kStep + 2, gh = (r.bottom - r.top) / kStep + 2;
        std::vector<int> grid(static_cast<std::size_t>(gw) * gh);
        for (int& v : grid)
            v = Draw(256);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const int gx = (x - r.left) / kStep, gy = (y - r.top) / kStep;
                const int fx = (x - r.left) % kStep, fy = (y - r.top) % kStep;
                auto at = [&](int i, int j) { return grid[(gy + j) * gw + gx + i]; };
                const int top = at(0, 0) * (kStep - fx) + at(1, 0) * fx;
                const int bottom = at(0, 1) * (kStep - fx) + at(1, 1) * fx;
                const int v = (top * (kStep - fy) + bottom * fy) / (kStep * kStep);
                uint32_t cls = v < 100 ? 8 : v < 112 ? 9 : v < 122 ? 10 : Chance(6) ? 15 : Land();
                // Bridges: land lines across the water every 24 tiles.
                if (cls >= 8 && cls <= 10 && (x - r.left) % 24 == 11 && Chance(90))
                    cls = 5;
                Word(x, y) = cls | kAllEdges;
            }
    }

    // Wall lines at random spacings; each wall piece between two crossings has no door (one in
    // eight), one or two doors of one or two tiles.
    void Rooms()
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                Word(x, y) = Land() | kAllEdges;
        auto lines = [&](int from, int to) {
            std::vector<int> at;
            for (int p = from + 3 + Draw(5); p < to - 2; p += 4 + Draw(8))
                at.push_back(p);
            return at;
        };
        const std::vector<int> xs = lines(r.left, r.right), ys = lines(r.top, r.bottom);
        for (int x : xs)
            for (int y = r.top; y < r.bottom; ++y)
                Word(x, y) = 15 | kAllEdges;
        for (int y : ys)
            for (int x = r.left; x < r.right; ++x)
                Word(x, y) = 15 | kAllEdges;
        auto doors = [&](int from, int to, auto&& openAt) {
            if (to - from < 1 || Chance(12))
                return;
            const int count = Chance(75) ? 1 : 2;
            for (int i = 0; i < count; ++i) {
                const int p = from + Draw(to - from);
                openAt(p);
                if (Chance(40) && p + 1 < to)
                    openAt(p + 1);
            }
        };
        std::vector<int> ysAll{r.top - 1};
        ysAll.insert(ysAll.end(), ys.begin(), ys.end());
        ysAll.push_back(r.bottom);
        std::vector<int> xsAll{r.left - 1};
        xsAll.insert(xsAll.end(), xs.begin(), xs.end());
        xsAll.push_back(r.right);
        for (int x : xs)
            for (size_t j = 0; j + 1 < ysAll.size(); ++j)
                doors(ysAll[j] + 1, ysAll[j + 1], [&](int y) { Word(x, y) = Land() | kAllEdges; });
        for (int y : ys)
            for (size_t i = 0; i + 1 < xsAll.size(); ++i)
                doors(xsAll[i] + 1, xsAll[i + 1], [&](int x) { Word(x, y) = Land() | kAllEdges; });
    }

    // Occupants that cost more to pass (layer fields 1-3) or nothing (7); none blocks.
    void Occupied()
    {
        Random(15, 0);
        static constexpr uint32_t kFields[4] = {1, 2, 3, 7};
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (Chance(33))
                    Word(x, y) = TileWord::WithOccupant(Word(x, y), 0, kFields[Draw(4)]);
    }

    STileRect r;
    uint32_t seed;
};

// Writes a map of the kind into the rectangle.
inline void MakePathMap(EPathMap kind, const STileRect& rect, uint32_t seed) { CPathMapMaker(rect, seed).Make(kind); }

} // namespace pathmaps
