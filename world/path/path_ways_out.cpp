#include "world/path/path_sectors_local.h"

#include "world/path/path_region.h"
#include "world/path/path_scratch.h"
#include "world/path/path_tiles.h"

#include <algorithm>
#include <cstring>

using namespace Path;

namespace {
// The search of MeasureOccupiedWaysOut on one layer. The layer and the directions are constants
// here, as in the link measures.
template <int kLayer>
void MeasureWaysOutOnLayer(const CPathRegion* from, int fromX, int fromY, const SWayOut* ways, int count,
                           const uint16_t occupancyCosts[8], uint16_t* costs)
{
    // Which region of the search a tile belongs to, by the sector's place among the three by
    // three sectors round `from` and the tile's id: 1 for `from`, 2 + k for the region of ways[k]
    // (its first way), 0 for none.
    const int sx0 = from->SectorX() - 1, sy0 = from->SectorY() - 1;
    uint8_t member[9][256];
    std::memset(member, 0, sizeof(member));
    auto slot = [&](int x, int y) {
        const int dx = (x >> 4) - sx0, dy = (y >> 4) - sy0;
        return dx < 0 || dy < 0 || dx > 2 || dy > 2 ? -1 : dy * 3 + dx;
    };
    member[4][from->id] = 1;
    // The end tile of each region, by member value.
    int endTile[kMaxWaysOut + 2];
    STileRect box{from->left, from->top, from->right, from->bottom};
    uint32_t highest = 0;
    int open = 0; // end tiles not yet reached
    for (int k = 0; k < count; ++k) {
        costs[k] = 0;
        const CPathRegion* r = ways[k].region;
        const int s = slot(r->x, r->y);
        if (s < 0 || member[s][r->id] != 0)
            continue;
        member[s][r->id] = static_cast<uint8_t>(2 + k);
        endTile[2 + k] = TileIndex(ways[k].x, ways[k].y);
        box = {std::min(box.left, r->left), std::min(box.top, r->top), std::max(box.right, r->right),
               std::max(box.bottom, r->bottom)};
        highest = std::max(highest, ways[k].limit);
        ++open;
    }
    if (open == 0)
        return;
    highest = std::min<uint32_t>(highest, kLabelBlocked - 1);
    PrepareWindow(box);
    // In a window ringed on every side no move from a tile taken off leaves the window.
    const bool ringed = IsRingedSearchWindow(fromX, fromY);
    const uint32_t* words = Planes().tileWord;
    const uint8_t* ids = Planes().regions[2 * kLayer + from->Plane()];
    uint16_t* labels = Labels();
    const STileRect window = SearchWindow();
    // slot() of the window's tiles as the sum of a column's share and a row's, negative outside
    // the three by three sectors.
    int columnSlot[kPlaneSize], rowSlot[kPlaneSize];
    for (int x = window.left; x < window.right; ++x) {
        const int dx = (x >> 4) - sx0;
        columnSlot[x] = dx < 0 || dx > 2 ? -16 : dx;
    }
    for (int y = window.top; y < window.bottom; ++y) {
        const int dy = (y >> 4) - sy0;
        rowSlot[y] = dy < 0 || dy > 2 ? -16 : 3 * dy;
    }
    const int start = TileIndex(fromX, fromY);
    CTileQueue& queue = TileQueue();
    queue.Clear();
    labels[start] = 0;
    queue.Push(fromX, fromY, 0);
    while (!queue.IsEmpty() && open > 0) {
        int px, py;
        uint32_t key;
        queue.Pop(px, py, key);
        const int p = TileIndex(px, py);
        const uint32_t cost = labels[p];
        if (key != cost)
            continue; // a cheaper way to the tile came up since
        if (cost > highest)
            break;
        const uint8_t here = member[columnSlot[px] + rowSlot[py]][ids[p]];
        if (here >= 2) {
            // An end tile: its least cost. The way to it ends there, and no way to another
            // region's end goes through this region.
            if (p == endTile[here]) {
                costs[here - 2] = static_cast<uint16_t>(cost);
                --open;
                continue;
            }
        }
        const uint32_t word = words[p];
        const bool inner =
            ringed || (px > window.left && py > window.top && px < window.right - 1 && py < window.bottom - 1);
        // The neighbours' labels, ids, words and slots by their offsets from this tile's.
        uint16_t* const atLabel = labels + p;
        const uint8_t* const atId = ids + p;
        const uint32_t* const atWord = words + p;
        const int* const atColumn = columnSlot + px;
        const int* const atRow = rowSlot + py;
        auto visit = [&]<int D>() {
            constexpr int dx = kDirX[D], dy = kDirY[D];
            constexpr int offset = dy * kPlaneSize + dx;
            const int nx = px + dx, ny = py + dy;
            if (!inner && (nx < window.left || ny < window.top || nx >= window.right || ny >= window.bottom))
                return true;
            const int n = p + offset;
            const uint16_t label = atLabel[offset];
            // No step costs less than nothing: a tile labelled no higher than this one is passed
            // over before the rest is looked at.
            if (label <= cost || label == kLabelBlocked)
                return true;
            const int s = atColumn[dx] + atRow[dy];
            if (s < 0)
                return true;
            // From `from` into any region of the search; from another region only within it.
            const uint8_t there = member[s][atId[offset]];
            if (there == 0 || (here != 1 && there != here))
                return true;
            const uint32_t next = atWord[offset];
            if (!IsMoveOpenBetween<D, kLayer>(word, next))
                return true;
            uint32_t step = kStepCost[TileWord::Class(next, kLayer)];
            // The occupant of the end tile is not counted (a route passes by it).
            if (there < 2 || n != endTile[there]) {
                const uint32_t occupant = occupancyCosts[TileWord::Occupant(next, kLayer)];
                if (occupant == 0xFFFF)
                    return true;
                step += occupant;
            }
            // `highest` stays below the marks, so that an unvisited label lies above any total
            // within it.
            const uint32_t total = cost + step;
            if (total > highest || label <= total)
                return true;
            atLabel[offset] = static_cast<uint16_t>(total);
            return queue.PushTile(static_cast<uint32_t>(n), total);
        };
        if (!VisitDirections(visit))
            break;
    }
    // A way dearer than its own limit counts as none; ways to one region share its first's cost.
    for (int k = 0; k < count; ++k) {
        const CPathRegion* r = ways[k].region;
        const int s = slot(r->x, r->y);
        if (s < 0)
            continue;
        const uint8_t m = member[s][r->id];
        if (m >= 2)
            costs[k] = costs[m - 2];
        if (costs[k] > ways[k].limit)
            costs[k] = 0;
    }
}
} // namespace

void MeasureOccupiedWaysOut(const CPathRegion* from, int fromX, int fromY, const SWayOut* ways, int count,
                            const uint16_t occupancyCosts[8], uint16_t* costs)
{
    count = std::min(count, kMaxWaysOut);
    if (from->Layer() == 0)
        MeasureWaysOutOnLayer<0>(from, fromX, fromY, ways, count, occupancyCosts, costs);
    else
        MeasureWaysOutOnLayer<1>(from, fromX, fromY, ways, count, occupancyCosts, costs);
}
