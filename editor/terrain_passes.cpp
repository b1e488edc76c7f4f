/*
 * Works out from corner altitudes, water levels and tile classes which neighbouring tiles are
 * joined, and reclassifies tiles that are too twisted, deep inside a uniform area or cut off in a
 * tiny region. The join of two tiles is one bit, held by the lower tile of the pair, or by the
 * right one within a row, so four directions are read from the tile itself and four from its
 * neighbour. The region search walks these bits, so joins must be current before regions are
 * sealed. The passes hand results to each other only through the shared planes, and class changes
 * go through SetClass, which also informs the world-map picture.
 */
#include "editor/terrain_passes.h"

#include "editor/terrain_grid_local.h"
#include "world/terrain/terrain_thresholds.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace editor_grid;

namespace {

// The bounds test comes first, so callers may ask about x - 1 or y - 1 at an edge: a tile off the
// planes counts as no tunnel.
bool IsTunnel(int x, int y) { return IsPlaneTile(x, y) && (Tile(x, y) & TileWord::kTunnel) != 0; }

void SetBits(uint32_t& word, uint32_t bits, bool on) { word = on ? (word | bits) : (word & ~bits); }

bool Within(int value, int limit) { return value >= -limit && value <= limit; }

// The twist of a tile: how far its two triangles are from one plane, along its split.
int Twist(int a, int b, int c, int d, bool splitAC)
{
    // Compares the two corners off the split with the middle of the two on it. With a = b = c =
    // 10, d = 16 and the split along a-c the result is |26 - 20| = 6. The halving drops an odd
    // unit, so the even slope 10, 10, 11, 11 gives 1, not 0.
    return splitAC ? std::abs(b + d - 2 * ((a + c) / 2)) : std::abs(a + c - 2 * ((b + d) / 2));
}

// Clears every join between a margin tile and its neighbours.
void ClearMarginJoins(const STileRect& m, int x, int y)
{
    uint32_t& t = Tile(x, y);
    if (y > m.top) {
        t &= ~TileWord::kJoinUp;
        if (x > m.left)
            t &= ~TileWord::kJoinUpLeft;
        if (x < m.right - 1)
            t &= ~TileWord::kJoinUpRight;
    }
    // The joins to the tile below and to the tile on the right are stored in those tiles, so they
    // have to be cleared there.
    if (y < m.bottom - 1)
        Tile(x, y + 1) &= ~TileWord::kJoinUp;
    if (x > m.left)
        t &= ~TileWord::kJoinLeft;
    if (x < m.right - 1)
        Tile(x + 1, y) &= ~TileWord::kJoinLeft;
}

// The steps of the region search in their order: up, right, down, left, up-left, up-right,
// down-right, down-left; each with the tile whose join bit allows it (relative to the tile the
// step starts from) and the bit.
struct SStep {
    int dx, dy;
    int jx, jy;
    uint32_t bit;
};
// The row number is the code kept on the step stack, so the table cannot outgrow the 8 values of 3
// bits. Up, left and the two upper diagonals test the starting tile's own bit; the other four test
// the opposite bit in the target tile.
constexpr SStep kSteps[8] = {
    {0, -1, 0, 0, TileWord::kJoinUp},    {1, 0, 1, 0, TileWord::kJoinLeft},      {0, 1, 0, 1, TileWord::kJoinUp},
    {-1, 0, 0, 0, TileWord::kJoinLeft},  {-1, -1, 0, 0, TileWord::kJoinUpLeft},  {1, -1, 0, 0, TileWord::kJoinUpRight},
    {1, 1, 1, 1, TileWord::kJoinUpLeft}, {-1, 1, -1, 1, TileWord::kJoinUpRight},
};

// The path of a depth-first search as 3-bit step codes, ten to a word.
class CStepStack {
public:
    // A count of 0 or less gives a stack on which the first Push fails. The default of 6554 words
    // holds 65540 steps, more than the 65535 of a path through 256 x 256 tiles.
    explicit CStepStack(int words) : m_words(static_cast<size_t>(std::max(words, 0))) {}
    bool Push(int step)
    {
        const size_t word = m_depth / 10;
        if (word >= m_words.size())
            return false;
        // Step 23 of a path, for example, goes to word 2 at bits 9 to 11.
        const int shift = static_cast<int>(m_depth % 10) * 3;
        // The slot may still hold a step that was popped earlier, so its three bits are cleared
        // before the new code is put in.
        m_words[word] = (m_words[word] & ~(7u << shift)) | static_cast<uint32_t>(step) << shift;
        ++m_depth;
        return true;
    }
    // Has no test for an empty stack: the caller must ask Empty first, or the depth wraps round.
    int Pop()
    {
        --m_depth;
        return static_cast<int>(m_words[m_depth / 10] >> (m_depth % 10) * 3 & 7);
    }
    bool Empty() const { return m_depth == 0; }

private:
    std::vector<uint32_t> m_words;
    size_t m_depth = 0;
};

struct STile {
    int x, y;
};

} // namespace

int UpdateTunnelJoins(CWorld& world, const STileRect& r)
{
    const STileRect& m = world.rect;
    for (int y = std::max(r.top, m.top); y < std::min(r.bottom, m.bottom); ++y) {
        for (int x = std::max(r.left, m.left); x < std::min(r.right, m.right); ++x) {
            uint32_t& t = Tile(x, y);
            const bool rightInside = x + 1 < m.right;
            if (IsTunnel(x, y)) {
                // A tile writes the left join of its right neighbour, not its own. The left joins
                // of the rectangle's first column are therefore refreshed only when the rectangle
                // also covers the column before it.
                if (rightInside)
                    SetBits(Tile(x + 1, y), TileWord::kTunnelJoinLeft, IsTunnel(x + 1, y));
                if (y > m.top && IsTunnel(x, y - 1)) {
                    t |= TileWord::kTunnelJoinUp;
                    // A block bit needs all four tiles of a 2 x 2 square to be tunnels: this one,
                    // the one above, the one beside it and the one above that.
                    SetBits(t, TileWord::kTunnelBlockUpRight, IsTunnel(x + 1, y) && IsTunnel(x + 1, y - 1));
                    SetBits(t, TileWord::kTunnelBlockUpLeft, IsTunnel(x - 1, y) && IsTunnel(x - 1, y - 1));
                } else {
                    t &= ~(TileWord::kTunnelJoinUp | TileWord::kTunnelBlockUpLeft | TileWord::kTunnelBlockUpRight);
                }
            } else {
                t &= ~(TileWord::kTunnelJoinUp | TileWord::kTunnelBlockUpLeft | TileWord::kTunnelBlockUpRight);
                if (rightInside)
                    Tile(x + 1, y) &= ~TileWord::kTunnelJoinLeft;
            }
        }
    }
    return 1;
}

int UpdateJoinsAndSteepness(CWorld& world, const STileRect& r)
{
    const STileRect& m = world.rect;
    const int margin = world.margin;
    const STerrainThresholds& limits = TerrainThresholds();
    int result = 0;
    for (int y = std::max(r.top, m.top); y <= std::min(r.bottom, m.bottom - 1); ++y) {
        for (int x = std::max(r.left, m.left); x <= std::min(r.right, m.right - 1); ++x) {
            // With a world of 0..128 and a margin of 8, the tiles 9 to 118 are handled below;
            // everything outside them loses its joins here.
            if (y <= m.top + margin || y >= m.bottom - margin - 1 || x <= m.left + margin ||
                x >= m.right - margin - 1) {
                ClearMarginJoins(m, x, y);
                continue;
            }
            uint32_t& t = Tile(x, y);
            const uint32_t tileClass = t & TileWord::kClassMask;
            // A bridge tile is passed over before the joins are cleared, so it keeps both its
            // class and its join bits.
            if (tileClass == TileWord::kClassBridge)
                continue;
            t &= ~TileWord::kJoins;
            if (IsRockOrWall(tileClass))
                continue;
            // Inside the margin band the corners x + 1, x + 2, y + 1 are all in the world.
            const int a = Altitude(x, y);
            const int b = Altitude(x + 1, y);
            const int c = Altitude(x + 1, y + 1);
            const int d = Altitude(x, y + 1);
            // Too much twist turns the tile to rock after its joins were cleared, so it ends with
            // none of its own. This pass only ever sets rock; it gives no rock tile another class.
            if (Twist(a, b, c, d, (Corner(x, y) & CornerByte::kSplit) != 0) > limits.angleDiff) {
                SetClass(world, x, y, TileWord::kClassRock);
                continue;
            }
            // The neighbour must lie inside the margin band as well, hence one tile more than the
            // test above. All four neighbours asked about come earlier in row order, so those
            // inside the rectangle already have their final class, including rock set by this
            // pass.
            const bool upOk = y > m.top + margin + 1;
            const bool leftOk = x > m.left + margin + 1;
            // Limits the change of slope, not the slope: with heights 90, 100 and 112 from the
            // upper tile down, the value is (100 - 90) - (112 - 100) = -2. An even slope joins
            // however steep it is.
            if (upOk && !IsRockOrWall(ClassOf(x, y - 1)) && Within((a - Altitude(x, y - 1)) - (d - a), limits.joinDiff))
                t |= TileWord::kJoinUp;
            if (leftOk && !IsRockOrWall(ClassOf(x - 1, y)) &&
                Within((a - Altitude(x - 1, y)) - (b - a), limits.joinDiff))
                t |= TileWord::kJoinLeft;
            if (upOk && leftOk && !IsRockOrWall(ClassOf(x - 1, y - 1)) &&
                Within((a - Altitude(x - 1, y - 1)) - (c - a), limits.joinXYDiff))
                t |= TileWord::kJoinUpLeft;
            // Measured along the other diagonal, from (x, y + 1) through (x + 1, y) to (x + 2, y -
            // 1), so the middle height is b here and not a.
            if (upOk && x < m.right - margin - 2 && !IsRockOrWall(ClassOf(x + 1, y - 1)) &&
                Within((b - Altitude(x + 2, y - 1)) - (d - b), limits.joinXYDiff))
                t |= TileWord::kJoinUpRight;
            if (t & TileWord::kJoins)
                result = 1;
        }
    }
    return result;
}

void DrainDryWater(CWorld& world, const STileRect& r)
{
    const STileRect& m = world.rect;
    // The tile's own corners x + 1 and y + 1 must lie in the world too.
    const int left = std::max(r.left, m.left);
    const int top = std::max(r.top, m.top);
    const int right = std::min(r.right, m.right - 1);
    const int bottom = std::min(r.bottom, m.bottom - 1);
    if (left >= right || top >= bottom)
        return;
    // A tile keeps its water when any corner of the 4 x 4 block from (x - 1, y - 1) to
    // (x + 2, y + 2) that lies in the world holds water at or above its ground. The wet corners
    // of the rows and columns around the rectangle are gathered once, then spread over the
    // block in two passes.
    const int bx = std::max(left - 1, m.left), ex = std::min(right + 2, m.right - 1);
    const int by = std::max(top - 1, m.top), ey = std::min(bottom + 2, m.bottom - 1);
    const int w = ex - bx + 1, h = ey - by + 1;
    std::vector<uint8_t> wet(static_cast<size_t>(w * h));
    // A level equal to the ground counts as wet. The flags are all taken before any water is
    // removed, so draining one tile cannot change the decision for the next.
    for (int y = by; y <= ey; ++y)
        for (int x = bx; x <= ex; ++x)
            wet[static_cast<size_t>((y - by) * w + (x - bx))] = WaterLevel(x, y) >= Altitude(x, y) ? 1 : 0;
    std::vector<uint8_t> across(wet.size());
    for (int y = 0; y < h; ++y) {
        // Only the columns of the rectangle are filled, since the second pass reads no others. For
        // the tile at x = 10 the corners 9 to 12 are joined into one flag.
        for (int x = left; x < right; ++x) {
            uint8_t any = 0;
            for (int cx = std::max(x - 1, bx); cx <= std::min(x + 2, ex); ++cx)
                any |= wet[static_cast<size_t>(y * w + (cx - bx))];
            across[static_cast<size_t>(y * w + (x - bx))] = any;
        }
    }
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            uint8_t any = 0;
            for (int cy = std::max(y - 1, by); cy <= std::min(y + 2, ey); ++cy)
                any |= across[static_cast<size_t>((cy - by) * w + (x - bx))];
            if (any)
                continue;
            // These four corners belong to the block just found dry, so each one loses only water
            // that lies below its ground. The bits beside the level in the water word are kept.
            for (const STile c : {STile{x, y}, STile{x + 1, y}, STile{x + 1, y + 1}, STile{x, y + 1}}) {
                uint16_t& water = Water(c.x, c.y);
                water &= static_cast<uint16_t>(~kWaterLevelMask);
                ReportMap(world, kMapAltitude, c.x, c.y);
            }
        }
    }
}

void UpdateInnerClasses(CWorld& world, const STileRect& r, int windowSize)
{
    const STileRect& m = world.rect;
    // A window of 5 gives a reach of 2 and one of 3 a reach of 1; larger windows are cut to 2. The
    // border f is at least that reach, so a window stays inside the world even with a margin of 0.
    const int e = std::clamp(windowSize / 2, 0, 2);
    const int f = std::max(world.margin, e);
    const int left = std::max(r.left - e, m.left + f);
    const int top = std::max(r.top - e, m.top + f);
    const int right = std::min(r.right + e, m.right - f - 1);
    const int bottom = std::min(r.bottom + e, m.bottom - f - 1);
    if (top >= bottom || left >= right)
        return;

    // Bit s of a tile's mask: the tile lies outside set s (0: classes 0 and 2; 1: classes
    // 0-3 and 7; 2: classes 9 and 10). A tile whose layer-0 field is 4 lies outside all three.
    // The window of a tile is outside a set when any of its tiles is: two passes of ORs.
    const int w = right - left + 1 + 2 * e;
    const int h = bottom - top + 1 + 2 * e;
    std::vector<uint8_t> outside(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t word = Tile(left - e + x, top - e + y);
            // Starts as outside all three sets. Classes 0 and 2 then give 4, as they belong to
            // sets 0 and 1 alike; classes 1, 3 and 7 give 5, classes 9 and 10 give 3.
            uint8_t bits = 7;
            if (TileWord::Occupant(word, 0) != TileWord::kOccupantPassage) {
                switch (word & TileWord::kClassMask) {
                case 0:
                case 2:
                    bits = 4;
                    break;
                case 1:
                case 3:
                case 7:
                    bits = 1 | 4;
                    break;
                case 9:
                case 10:
                    bits = 1 | 2;
                    break;
                default:
                    break;
                }
            }
            outside[static_cast<size_t>(y * w + x)] = bits;
        }
    }
    std::vector<uint8_t> rows(outside.size());
    for (int y = 0; y < h; ++y) {
        for (int x = e; x < w - e; ++x) {
            uint8_t any = 0;
            for (int k = -e; k <= e; ++k)
                any |= outside[static_cast<size_t>(y * w + x + k)];
            rows[static_cast<size_t>(y * w + x)] = any;
        }
    }
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const int lx = x - left + e;
            const int ly = y - top + e;
            uint8_t any = 0;
            for (int k = -e; k <= e; ++k)
                any |= rows[static_cast<size_t>((ly + k) * w + lx)];
            const uint32_t tileClass = ClassOf(x, y);
            uint32_t next = tileClass;
            // A uniform window gives the inner class 2, 3 or 10, a mixed one gives 0, 1 or 9. A
            // class 3 tile beside class 7 stays 3, but beside class 9 it becomes 1. Both classes
            // of a pair have the same mask, so the changes made here would not alter a second run.
            switch (tileClass) {
            case 0:
            case 2:
                next = (any & 1) ? 0 : 2;
                break;
            case 1:
            case 3:
                next = (any & 2) ? 1 : 3;
                break;
            case 9:
            case 10:
                next = (any & 4) ? 9 : 10;
                break;
            default:
                break;
            }
            if (next != tileClass)
                SetClass(world, x, y, next);
        }
    }
}

int SealSmallRegions(CWorld& world, const STileRect& r, int stackWords)
{
    const STileRect& m = world.rect;
    // A region of exactly this many tiles is still sealed. With 0 or less nothing is, because a
    // region counts at least its first tile.
    const int minimum = world.editorValues[0];
    const int left = std::max(r.left, m.left);
    const int top = std::max(r.top, m.top);
    const int right = std::min(r.right, m.right - 1);
    const int bottom = std::min(r.bottom, m.bottom - 1);
    std::vector<uint64_t> visited(kPlaneTiles / 64);
    auto isVisited = [&visited](int x, int y) {
        const int i = TileIndex(x, y);
        return (visited[i >> 6] >> (i & 63) & 1) != 0;
    };
    auto visit = [&visited](int x, int y) {
        const int i = TileIndex(x, y);
        // The one has to be 64 bits wide, as the shift goes up to 63. Index 130 is bit 2 of word
        // 2.
        visited[i >> 6] |= uint64_t{1} << (i & 63);
    };
    CStepStack stack(stackWords);
    std::vector<STile> region;
    int result = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const uint32_t word = Tile(x, y);
            const uint32_t tileClass = word & TileWord::kClassMask;
            if (isVisited(x, y) || tileClass == TileWord::kClassBridge || IsRockOrWall(tileClass) ||
                tileClass == TileWord::kClassSealed || TileWord::Occupant(word, 0) == TileWord::kOccupantPassage)
                continue;
            // Depth first over the joins; the tiles of a region that may still be small are
            // kept for sealing.
            region.clear();
            int count = 1;
            visit(x, y);
            region.push_back({x, y});
            int cx = x, cy = y, next = 0;
            for (;;) {
                bool stepped = false;
                for (; next < 8; ++next) {
                    const SStep& s = kSteps[next];
                    const int tx = cx + s.dx, ty = cy + s.dy;
                    if (!m.Contains(tx, ty) || isVisited(tx, ty))
                        continue;
                    const int jx = cx + s.jx, jy = cy + s.jy;
                    if (!m.Contains(jx, jy) || !(Tile(jx, jy) & s.bit))
                        continue;
                    // Up to the minimum the walk may leave the rectangle, so that a region
                    // crossing its edge is not measured by its inner part alone. Once the region
                    // is known to be large, only tiles inside are still visited, which bounds the
                    // work.
                    if (count > minimum && (tx < left || tx > right || ty < top || ty > bottom))
                        continue;
                    if (!stack.Push(next))
                        return 0;
                    visit(tx, ty);
                    ++count;
                    // Holds every tile for as long as the region can still be sealed, and at most
                    // minimum + 1 of them, however large the region grows.
                    if (count <= minimum + 1)
                        region.push_back({tx, ty});
                    cx = tx;
                    cy = ty;
                    next = 0;
                    stepped = true;
                    break;
                }
                if (stepped)
                    continue;
                if (stack.Empty())
                    break;
                // Undoes the last step and goes on with the direction after it. After code 7 the
                // loop over directions is skipped and the next step is undone.
                const int back = stack.Pop();
                cx -= kSteps[back].dx;
                cy -= kSteps[back].dy;
                next = back + 1;
            }
            if (count > minimum)
                continue;
            for (const STile& t : region) {
                const uint32_t c = ClassOf(t.x, t.y);
                const bool water =
                    c == TileWord::kClassShallow || c == TileWord::kClassDeep || c == TileWord::kClassDeepInner;
                SetClass(world, t.x, t.y, water ? TileWord::kClassSealedWater : TileWord::kClassSealed);
            }
            result = 1;
        }
    }
    return result;
}
