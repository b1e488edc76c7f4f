#pragma once
// Test maps for path finding: a current world over the planes and helpers that write tile words
// directly (classes, edge bits, layer fields), plus a fake passage lookup.

#include "world/path/path_finder.h"
#include "world/path/path_passages.h"
#include "world/path/path_sectors.h"
#include "world/path/path_tiles.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace pathtest {

constexpr uint32_t kOpenLayer0 = 0xF0;  // all four edge bits of layer 0
constexpr uint32_t kOpenLayer1 = 0xF00; // all four edge bits of layer 1

// Passages by tile: the exit and the entrances of the object standing on (x, y, layer).
class CFakePassages : public IPathPassages {
public:
    struct SEnds {
        std::vector<SMapPosition> ends; // [0] the exit (x = 0xffff: none), then the entrances
    };
    bool GetPassageEndPosition(int index, int x, int y, int layer, SMapPosition& end) override
    {
        auto it = objects.find({x, y, layer});
        if (it == objects.end() || index >= static_cast<int>(it->second.ends.size()))
            return false;
        end = it->second.ends[index];
        return end.x != 0xFFFF;
    }
    static SMapPosition At(int x, int y, int layer)
    {
        return {static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                static_cast<uint16_t>(layer << 13 | 2048)};
    }
    std::map<std::tuple<int, int, int>, SEnds> objects;
};

class PathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearPathSectors({0, 0, kPlaneSize, kPlaneSize}, 0);
        ClearPathSectors({0, 0, kPlaneSize, kPlaneSize}, 1);
        std::memset(&Planes(), 0, sizeof(SWorldPlanes));
        ResetWorldServices();
        world = std::make_unique<CWorld>();
        world->rect = {0, 0, 64, 64};
        SetCurrentWorld(world.get());
        ProgramContext().Bind<IPathPassages>(&passages);
    }
    void TearDown() override
    {
        ClearPathSectors({0, 0, kPlaneSize, kPlaneSize}, 0);
        ClearPathSectors({0, 0, kPlaneSize, kPlaneSize}, 1);
        ProgramContext().Bind<IPathPassages>(nullptr);
        SetCurrentWorld(nullptr);
        world.reset();
    }

    static uint32_t& Word(int x, int y) { return Planes().tileWord[TileIndex(x, y)]; }

    // Surface class c with every edge of layer 0 open over the rectangle.
    static void Fill(const STileRect& r, uint32_t tileClass)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                Word(x, y) = (Word(x, y) & ~0xFFu) | kOpenLayer0 | tileClass;
    }
    // Rows of a map from (x0, y0): '.' class 0, ',' class 1, '~' class 8, '#' class 15.
    static void Paint(int x0, int y0, const std::vector<std::string>& rows)
    {
        for (size_t j = 0; j < rows.size(); ++j)
            for (size_t i = 0; i < rows[j].size(); ++i) {
                const char c = rows[j][i];
                const uint32_t cls = c == '.' ? 0 : c == ',' ? 1 : c == '~' ? 8 : 15;
                Fill({x0 + int(i), y0 + int(j), x0 + int(i) + 1, y0 + int(j) + 1}, cls);
            }
    }
    // Closes (open = false) or opens the edge bit that answers the move from (x, y) in d.
    static void SetMove(int x, int y, int layer, int d, bool open)
    {
        const bool onTarget = Path::kMoveEdgeOnTarget[d];
        uint32_t& w = onTarget ? Word(x + Path::kDirX[d], y + Path::kDirY[d]) : Word(x, y);
        const uint32_t bit = 1u << (4 + 4 * layer + Path::kMoveEdge[d]);
        w = open ? (w | bit) : (w & ~bit);
    }
    static void CloseAllMoves(int x, int y, int layer)
    {
        for (int d = 0; d < 8; ++d)
            SetMove(x, y, layer, d, false);
    }
    static void SetField(int x, int y, int layer, uint32_t field)
    {
        Word(x, y) = TileWord::WithOccupant(Word(x, y), layer, field);
    }
    // Tunnel floor with all layer-1 edges open.
    static void Tunnel(const STileRect& r)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                Word(x, y) |= TileWord::kTunnel | kOpenLayer1;
    }
    // A passage object on (x, y, layer) leading to the exit tile.
    void AddPassage(int x, int y, int layer, int ex, int ey, int el)
    {
        Word(x, y) |= Path::kPassageTile;
        SetField(x, y, layer, Path::kFieldPassage);
        auto& ends = passages.objects[{x, y, layer}].ends;
        if (ends.empty())
            ends.push_back(CFakePassages::At(ex, ey, el));
        else
            ends[0] = CFakePassages::At(ex, ey, el);
    }

    void Rebuild(int layer = 0) { RebuildPathSectors(*world, world->rect, layer); }

    static CPathRegion* At(int x, int y, int layer = 0, int plane = 0) { return PathRegionAt(x, y, layer, plane); }

    // Sum of the cheapest open links along a region path; -1 when two entries are not linked.
    static int PathCost(const CPathRegionArray& path)
    {
        int total = 0;
        for (int k = 0; k + 1 < path.GetCount(); ++k) {
            int best = -1;
            for (int i = 0; i < path[k]->LinkCount(); ++i) {
                const uint16_t w = path[k]->LinkWord(i);
                if (path[k]->LinkAt(i) == path[k + 1] && !(w & CPathRegion::kClosedLink) &&
                    (best < 0 || (w & CPathRegion::kCostMask) < best))
                    best = w & CPathRegion::kCostMask;
            }
            if (best < 0)
                return -1;
            total += best;
        }
        return total;
    }

    std::unique_ptr<CWorld> world;
    CFakePassages passages;
};

// Land in the top band of the world, cut at x = 20 by a wall of class 15.
class WalledBand : public PathTest {
protected:
    void SetUp() override
    {
        PathTest::SetUp();
        Fill({0, 0, 64, 64}, 15);
        Fill({0, 0, 48, 16}, 0);
        Fill({20, 0, 21, 16}, 15);
        Rebuild();
    }
};

// Land in the top-left sector and a tunnel under sector (2, 2): a surface entrance at (5, 5)
// leads down to (40, 40), whose passage object lists it as its entrance.
class TunnelEntrance : public PathTest {
protected:
    void SetUp() override
    {
        PathTest::SetUp();
        Fill({0, 0, 64, 64}, 15);
        Fill({0, 0, 16, 16}, 0);
        Tunnel({32, 32, 48, 48});
        AddPassage(5, 5, 0, 40, 40, 1);
        AddPassage(40, 40, 1, 0, 0, 0);
        passages.objects[{40, 40, 1}].ends = {{0xFFFF, 0, 0}, CFakePassages::At(5, 5, 0)};
        Rebuild(0);
        Rebuild(1);
    }
};

} // namespace pathtest
