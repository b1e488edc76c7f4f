/*
 * Turns corner kinds, altitudes and water levels of a changed rectangle into the texture, split
 * and class of its tiles. The tile walk finds the textures that fit the four corners, picks one,
 * fixes the split from the heights and then sets the class, repainting corners on the way where
 * needed. The water pass runs after that walk, because it reads and overwrites the classes set
 * there. A normal edit goes through the whole chain of passes; the editor's entry points run the
 * walk and the water pass singly, with rules of their own.
 */
#include "editor/terrain_update.h"

#include "editor/editor_terrain.h"
#include "editor/terrain_corner.h"
#include "editor/terrain_grid_local.h"
#include "editor/terrain_passes.h"
#include "world/terrain/terrain_set.h"
#include "world/terrain/terrain_thresholds.h"

#include <algorithm>
#include <cstdlib>

using namespace editor_grid;

namespace {

// Corners run round the tile: (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1). Indices i and (i +
// 1) % 4 thus share an edge, and i and (i + 2) % 4 lie opposite each other; rotation, repainting
// and the split codes depend on this order.
struct SCorners {
    int x[4], y[4];
};

SCorners CornersOf(int x, int y) { return {{x, x + 1, x + 1, x}, {y, y, y + 1, y + 1}}; }

bool AllKinds(const int k[4], int kind) { return k[0] == kind && k[1] == kind && k[2] == kind && k[3] == kind; }

void ReadKinds(int x, int y, int k[4])
{
    const SCorners c = CornersOf(x, y);
    for (int i = 0; i < 4; ++i)
        k[i] = KindOf(c.x[i], c.y[i]);
}

void PaintCorners(CWorld& world, int x, int y, int kind)
{
    const SCorners c = CornersOf(x, y);
    for (int i = 0; i < 4; ++i)
        SetTerrainCorner(world, kind, 0, c.x[i], c.y[i]);
}

// One row's walk over the tiles of the rectangle: texture, split and class of each tile.
class CTileDeriver {
public:
    // An editor pass chooses textures and classes with the editor's rules (editMode).
    CTileDeriver(CWorld& world, bool wholeMap, bool editMode = false)
        : m_world(world), m_map(world.rect), m_wholeMap(wholeMap), m_editMode(editMode)
    {
    }

    void StartRow() { m_split = 0; }

    // k is shared by the steps below: when Candidates repaints a corner it updates k too, so
    // Classify judges the tile by its new kinds.
    void Derive(int x, int y)
    {
        int k[4];
        ReadKinds(x, y, k);
        const SCorners c = CornersOf(x, y);
        int a[4];
        for (int i = 0; i < 4; ++i)
            a[i] = Altitude(c.x[i], c.y[i]);
        int iMax = 0, iMin = 0;
        for (int i = 1; i < 4; ++i) {
            if (a[i] > a[iMax])
                iMax = i;
            if (a[i] < a[iMin])
                iMin = i;
        }
        const int high = a[iMax], low = a[iMin];

        uint16_t list[kTerrainSetMaxTiles];
        const int n = Candidates(x, y, k, a, iMax, list);
        // With no candidate even after repainting, the tile keeps its present texture and only the
        // split bit is decided anew.
        const uint32_t chosen = n > 0 ? Choose(x, y, list, n) : (Texture(x, y) & kTextureMask);
        Split(x, y, a, low, high, chosen);
        Classify(x, y, k, low, high);
    }

private:
    // Fills list and returns the number of fitting textures, which can still be 0 after all
    // fallbacks. These go from mild to drastic: drop the trash request, repaint one corner, reset
    // all four to kind 0.
    int Candidates(int x, int y, int k[4], const int a[4], int iMax, uint16_t* list)
    {
        int rotation = 0;
        // The rotation names the corner that starts the highest edge, pairing the top corner with
        // the higher of its two neighbours. For heights {0, 5, 9, 2} iMax is 2, corner 1 beats
        // corner 3 and the rotation is 1; for {0, 2, 9, 5} it stays 2.
        if (AllKinds(k, 1))
            rotation = a[(iMax + 3) % 4] > a[(iMax + 1) % 4] ? (iMax + 3) % 4 : iMax;
        const int trash = (Corner(x, y) & CornerByte::kTrash) ? 1 : 0;
        int n = GetTerrainTileCandidates(k, trash, list, rotation);
        if (n == 0 && trash)
            n = GetTerrainTileCandidates(k, 0, list, rotation);
        if (n > 0)
            return n;
        // No texture fits: repaint one corner after the other with its neighbour's kind, and
        // when none can be repainted, fall back to kind 0 everywhere.
        const SCorners c = CornersOf(x, y);
        bool repainted = false;
        for (int i = 0; i < 4 && !repainted; ++i)
            repainted = SetTerrainCorner(m_world, k[(i + 1) % 4], 0, c.x[i], c.y[i]) != 0;
        if (repainted) {
            ReadKinds(x, y, k);
        } else {
            for (int i = 0; i < 4; ++i) {
                Corner(c.x[i], c.y[i]) &= static_cast<uint8_t>(~CornerByte::kKindMask);
                ReportMap(m_world, kMapTexture, c.x[i], c.y[i]);
                k[i] = 0;
            }
        }
        return GetTerrainTileCandidates(k, 0, list, rotation);
    }

    // Outside a whole-map pass a texture that still fits is kept, and m_split stays as the tile
    // before left it. The random draw needs n above 0.
    uint32_t Choose(int x, int y, const uint16_t* list, int n)
    {
        const uint32_t present = Texture(x, y) & kTextureMask;
        // The binary search needs the candidates in ascending order. The 0xFFFF test guards the
        // cast, which would otherwise look up 0x10005 as 5.
        if (!m_wholeMap && present <= 0xFFFF && std::binary_search(list, list + n, static_cast<uint16_t>(present)))
            return present;
        int index = EditorRandom() % n;
        if (m_editMode)
            return ChooseForEdit(x, y, list, n, index);
        if (x > m_map.left && y > m_map.top) {
            // Avoid the textures of the neighbours above and on the left.
            const uint32_t around[3] = {Texture(x - 1, y - 1) & kTextureMask, Texture(x, y - 1) & kTextureMask,
                                        Texture(x - 1, y) & kTextureMask};
            // bestCount starts above the possible maximum of 3, so the first candidate is taken at
            // once and later ones must be strictly better. The search goes round from the drawn
            // index: with n = 5 and index 3 the order is 3, 4, 0, 1, 2.
            int best = index, bestCount = 4;
            for (int step = 0; step < n; ++step) {
                const int i = (index + step) % n;
                int count = 0;
                for (const uint32_t t : around)
                    count += t == list[i] ? 1 : 0;
                if (count < bestCount) {
                    best = i;
                    bestCount = count;
                    if (count == 0)
                        break;
                }
            }
            index = best;
        }
        m_split = index;
        return list[index];
    }

    // The editor's walk avoids the textures of the four neighbours above and on the left; tiles
    // on the left and top edges take the drawn candidate and keep the split state.
    uint32_t ChooseForEdit(int x, int y, const uint16_t* list, int n, int index)
    {
        if (!(x > m_map.left && x < m_map.right && y > m_map.top))
            return list[index];
        const uint32_t around[4] = {Texture(x - 1, y - 1) & kTextureMask, Texture(x - 1, y) & kTextureMask,
                                    Texture(x, y - 1) & kTextureMask, Texture(x + 1, y - 1) & kTextureMask};
        int best = index, bestCount = 5;
        for (int step = 0; step < n; ++step) {
            const int i = (index + step) % n;
            int count = 0;
            for (const uint32_t t : around)
                count += t == list[i] ? 1 : 0;
            if (count < bestCount) {
                best = i;
                bestCount = count;
                if (count == 0)
                    break;
            }
        }
        m_split = best;
        return list[best];
    }

    // Bit i of code marks a corner at least as near to the lowest height as to the highest, so a
    // flat tile gives 15. Heights {0, 0, 8, 0} give 1 + 2 + 8 = 11 and g = 3, which sets the
    // split; {0, 0, 0, 8} give 7 and g = 1, which clears it.
    void Split(int x, int y, const int a[4], int low, int high, uint32_t chosen)
    {
        int code = 0;
        for (int i = 0; i < 4; ++i)
            if (std::abs(a[i] - low) <= std::abs(a[i] - high))
                code |= 1 << i;
        // t is always odd: an odd m_split is used as it is, an even one has its two low bits
        // inverted, so 0 becomes 3 and 2 becomes 1.
        const int t = (m_split & 1) ? m_split : (~m_split & 3);
        int g = 1;
        switch (code) {
        case 1:
        case 4:
        case 11:
        case 14:
            g = 3;
            break;
        case 3:
        case 6:
        case 9:
        case 12:
            g = t | 1;
            break;
        // Low corners lying opposite each other make the split alternate as long as m_split is
        // carried over: from 0, t = 3 and g = 2; then t = 1 and g = 0; then 2 again.
        case 5:
        case 10:
            g = t & ~1;
            break;
        default:
            break;
        }
        m_split = g;
        // The split is stored twice, in the texture word and in the corner byte, and both must
        // change together.
        uint8_t& corner = Corner(x, y);
        if (g & 2) {
            Texture(x, y) = chosen | kTextureSplit;
            corner |= CornerByte::kSplit;
        } else {
            Texture(x, y) = chosen;
            corner &= static_cast<uint8_t>(~CornerByte::kSplit);
        }
    }

    // Bridges leave before anything is changed and are not even sealed. For the other tiles the
    // margin comes last, so that it overrides whatever class was chosen before.
    void Classify(int x, int y, int k[4], int low, int high)
    {
        const uint32_t present = ClassOf(x, y);
        const STerrainThresholds& limits = TerrainThresholds();
        const bool autoRock = EditorState().Has(EditorFlag::kAutoRock);
        const int span = high - low;
        if (present == TileWord::kClassBridge)
            return;
        if (present == TileWord::kClassConditional) {
            if (!m_editMode)
                return;
            // The editor keeps a conditional tile only where its corner kinds would class it.
            if (span <= STerrainThresholds::kSlopeSpan && !(autoRock && GetCornerKindClass(k) == 11)) {
                ApplyMargin(x, y);
                return;
            }
        }
        uint32_t tileClass;
        if (span > STerrainThresholds::kSlopeSpan) {
            const int c = GetCornerKindClass(k);
            tileClass = span > limits.rockAngle ? TileWord::kClassRock
                        : (c == 1 || c == 11)   ? c
                                                : TileWord::kClassSlope;
        } else {
            const int c = GetCornerKindClass(k);
            // With kAutoRock set, gentle ground painted wholly with kind 1 is classed as free;
            // rock then comes from steepness or from the test for neighbouring rock below.
            tileClass = autoRock && c == 11 ? TileWord::kClassFree : static_cast<uint32_t>(c);
        }
        SetClass(m_world, x, y, tileClass);

        if (autoRock && tileClass == TileWord::kClassRock && !AllKinds(k, 1)) {
            PaintCorners(m_world, x, y, 1);
            for (int i = 0; i < 4; ++i)
                k[i] = 1;
        }
        if (tileClass != TileWord::kClassRock && tileClass != TileWord::kClassWall && AtFootOfRock(x, y, high)) {
            const int c = GetCornerKindClass(k);
            SetClass(m_world, x, y, (c == 1 || c == 11) ? c : TileWord::kClassSlope);
            if (autoRock && !AllKinds(k, 3))
                PaintCorners(m_world, x, y, 2);
        }
        ApplyMargin(x, y);
    }

    // Seals a rim of margin + 1 tiles on every side. With margin 4, top 0 and bottom 100, rows 0
    // to 4 and 95 to 99 are sealed.
    void ApplyMargin(int x, int y)
    {
        const int margin = m_world.margin;
        if (y <= m_map.top + margin || y >= m_map.bottom - margin - 1 || x <= m_map.left + margin ||
            x >= m_map.right - margin - 1)
            SetClass(m_world, x, y, TileWord::kClassSealed);
    }

    // Whether a rock neighbour rises above the tile's highest corner.
    bool AtFootOfRock(int x, int y, int high) const
    {
        struct SLook {
            int nx, ny;
            int corners;
            int c[2][2];
        };
        // Each neighbour is listed with the corners to compare. Those it shares with this tile are
        // left out, since none can lie above high, the maximum of this tile's own four.
        const SLook looks[8] = {
            {x - 1, y - 1, 1, {{x - 1, y - 1}, {0, 0}}}, {x, y - 1, 2, {{x, y - 1}, {x + 1, y - 1}}},
            {x + 1, y - 1, 1, {{x + 2, y - 1}, {0, 0}}}, {x + 1, y, 2, {{x + 2, y}, {x + 2, y + 1}}},
            {x + 1, y + 1, 1, {{x + 2, y + 2}, {0, 0}}}, {x, y + 1, 2, {{x, y + 2}, {x + 1, y + 2}}},
            {x - 1, y + 1, 1, {{x - 1, y + 2}, {0, 0}}}, {x - 1, y, 2, {{x - 1, y}, {x - 1, y + 1}}},
        };
        for (const SLook& look : looks) {
            if (!m_map.Contains(look.nx, look.ny) || ClassOf(look.nx, look.ny) != TileWord::kClassRock)
                continue;
            for (int i = 0; i < look.corners; ++i) {
                const int cx = look.c[i][0], cy = look.c[i][1];
                if (m_map.Contains(cx, cy) && Altitude(cx, cy) > high)
                    return true;
            }
        }
        return false;
    }

    CWorld& m_world;
    const STileRect m_map;
    const bool m_wholeMap;
    const bool m_editMode;
    // Carried from tile to tile along a row: Choose may store the index of its pick here, and
    // Split replaces it with g.
    int m_split = 0;
};

bool LiquidJoins(const CWorld& world) { return world.levelInfo.waterKind != CLevelInfo::kLiquidNeverJoins; }

// Classes and joins of tiles under or at the water surface; bounds inclusive. The editor's pass
// makes a tile fully under lava rock.
void WaterPass(CWorld& world, const STileRect& r, bool editMode = false)
{
    const bool joins = LiquidJoins(world);
    const int deep = TerrainThresholds().deepWater;
    auto joinable = [](int x, int y) {
        const uint32_t c = ClassOf(x, y);
        return c != TileWord::kClassRock && c != TileWord::kClassBridge;
    };
    auto setJoin = [](uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); };
    for (int y = r.top; y <= r.bottom; ++y) {
        for (int x = r.left; x <= r.right; ++x) {
            if (ClassOf(x, y) == TileWord::kClassBridge)
                continue;
            const SCorners c = CornersOf(x, y);
            int below = 0, lowest = 0;
            for (int i = 0; i < 4; ++i) {
                const int depth = Altitude(c.x[i], c.y[i]) - WaterLevel(c.x[i], c.y[i]);
                if (depth < 0)
                    ++below;
                lowest = i == 0 ? depth : std::min(lowest, depth);
            }
            // A join is stored on the lower or right-hand tile of a pair, so a tile looks only at
            // neighbours this walk has already classed. Where the neighbour lies outside r, the
            // bit stays as it is.
            uint32_t& t = Tile(x, y);
            if (below == 4) {
                if (y > r.top) {
                    setJoin(t, TileWord::kJoinUp, joins && joinable(x, y - 1));
                    if (x > r.left)
                        setJoin(t, TileWord::kJoinUpLeft, joins && joinable(x - 1, y - 1));
                    if (x < r.right)
                        setJoin(t, TileWord::kJoinUpRight, joins && joinable(x + 1, y - 1));
                }
                if (x > r.left)
                    setJoin(t, TileWord::kJoinLeft, joins && joinable(x - 1, y));
                // Otherwise the deepest corner decides: depths of -3, -8, -5 and -2 give 8, which
                // is deep if deepWater is 8 or less.
                if (editMode && !joins)
                    SetClass(world, x, y, TileWord::kClassRock);
                else
                    SetClass(world, x, y, -lowest >= deep ? TileWord::kClassDeep : TileWord::kClassShallow);
            } else if (below > 0 && ClassOf(x, y) != TileWord::kClassRock) {
                SetClass(world, x, y, joins ? TileWord::kClassShore : TileWord::kClassRock);
                if (!joins) {
                    t &= ~TileWord::kJoins;
                    const STileRect& m = world.rect;
                    // The tiles below and on the right hold their joins to this tile in their own
                    // words, so the bits are cleared there too. They may lie outside r, hence the
                    // check against the whole map.
                    auto clear = [&m](int cx, int cy, uint32_t bit) {
                        if (m.Contains(cx, cy))
                            Tile(cx, cy) &= ~bit;
                    };
                    clear(x, y + 1, TileWord::kJoinUp);
                    clear(x + 1, y, TileWord::kJoinLeft);
                    clear(x + 1, y + 1, TileWord::kJoinUpLeft);
                    clear(x - 1, y + 1, TileWord::kJoinUpRight);
                }
            }
        }
    }
}

} // namespace

int GetCornerKindClass(const int kinds[4])
{
    int count[8] = {};
    for (int i = 0; i < 4; ++i)
        ++count[kinds[i] & 7];
    int b = 0;
    for (int kind = 1; kind < 8; ++kind)
        if (count[kind] > count[b])
            b = kind;
    // Two equal corners are no majority, so the runner-up c has a say. If both kinds are above 2
    // the higher wins: {3, 3, 5, 5} gives 5, sand. Otherwise the lower does: {2, 2, 5, 5} gives 2,
    // free.
    if (count[b] == 2) {
        int c = 0;
        for (int kind = 1; kind < 8; ++kind)
            if (kind != b && count[kind] >= count[c])
                c = kind;
        b = (b > 2 && c > 2) ? std::max(b, c) : std::min(b, c);
    }
    if (b == 1)
        return AllKinds(kinds, 1) ? TileWord::kClassRock : TileWord::kClassFree;
    if (b == 5 || b == 6)
        return TileWord::kClassSand;
    return TileWord::kClassFree;
}

int UpdateTerrainAfterEdit(CWorld& world, const STileRect& rect, int layer)
{
    const STileRect& map = world.rect;
    if (!IsValidWorldRect(map))
        return 0;
    // Compared before clipping, because r then loses the last row and column and could no longer
    // equal the map.
    const bool wholeMap = rect == map;
    STileRect r = rect;
    r.left = std::max(r.left, map.left);
    r.top = std::max(r.top, map.top);
    // Tile x reads corner x + 1, so with map.right 128 the last tile derived is 126, which reads
    // corner 127.
    r.right = std::min(r.right, map.right - 1);
    r.bottom = std::min(r.bottom, map.bottom - 1);
    if (layer == 1) {
        UpdateTunnelJoins(world, r);
        WorldServices().objects->RefreshObjectsOnTerrain(world, r, 1);
        return 1;
    }

    CTileDeriver deriver(world, wholeMap);
    for (int y = r.top; y < r.bottom; ++y) {
        deriver.StartRow();
        for (int x = r.left; x < r.right; ++x)
            deriver.Derive(x, y);
    }
    int result = UpdateJoinsAndSteepness(world, r);
    DrainDryWater(world, r);

    const int margin = world.margin;
    // Starts just behind the rim that ApplyMargin seals: at row 5 for map.top 0 and margin 4. An
    // edit inside the rim can leave it empty.
    STileRect inner;
    inner.left = std::max(r.left, map.left + margin + 1);
    inner.top = std::max(r.top, map.top + margin + 1);
    inner.right = std::min(r.right, map.right - margin - 1);
    inner.bottom = std::min(r.bottom, map.bottom - margin - 1);
    WaterPass(world, inner);
    UpdateInnerClasses(world, inner, world.editorValues[1]);
    if (inner.top < inner.bottom && inner.left < inner.right) {
        result |= SealSmallRegions(world, inner);
        result |= WorldServices().objects->RefreshObjectsOnTerrain(world, inner, 0);
        WorldServices().objects->RefreshObjectsOnTerrainLate(world, inner, 0);
    }
    return result;
}

// Nothing is clipped here: tile right - 1 reads corner right, so the caller must pass a rectangle
// whose corners up to right and bottom exist.
void DeriveEditedTiles(CWorld& world, const STileRect& r)
{
    CTileDeriver deriver(world, false, true);
    for (int y = r.top; y < r.bottom; ++y) {
        deriver.StartRow();
        for (int x = r.left; x < r.right; ++x)
            deriver.Derive(x, y);
    }
}

void DeriveEditedWater(CWorld& world, const STileRect& inclusive) { WaterPass(world, inclusive, true); }
