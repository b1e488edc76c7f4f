/*
 * Paints one terrain corner by a backtracking search over a private copy of its surroundings.
 * CCornerPaint loads the 5 x 5 corners around the point, changes the centre, and varies the eight
 * corners next to it until each of the 16 tiles between them has a texture. Only then does it
 * write textures and kinds to the world, so a failed search leaves no trace. If the kind stays the
 * same, the search is skipped and just one tile gets a newly drawn texture.
 */
#include "editor/terrain_corner.h"

#include "editor/editor_terrain.h"
#include "editor/terrain_grid_local.h"
#include "world/terrain/terrain_set.h"

#include <cmath>
#include <cstring>

using namespace editor_grid;

namespace {

// Tested only after a group fails, so the count can pass this number while groups keep succeeding.
constexpr int kMaxLookUps = 120;
constexpr int kUnset = -1;
// Set to 0 at the start of each SetTerrainCorner, so a refusal or a plain re-pick reports 0.
int g_lastLookUps = 0;

// The eight corners around the centre of the 5 x 5 block, clockwise from top left, as
// (row, column); group i is the four tiles of the 4 x 4 block that share corner i.
constexpr int kNeighbour[8][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}, {3, 2}, {3, 1}, {2, 1}};

// A texture of n candidates: entry |(v - 1) x n x (-1/32767 as a float)|, truncated.
int PickIndex(int n)
{
    // The scale is negative, hence the fabs. With n = 4 a draw of 16385 gives about 2.0001, so
    // entry 2. The list must not be empty: n = 0 would yield -1, which is why callers test the
    // count first.
    const double scale = static_cast<double>(-1.0f / 32767.0f);
    const double product = std::fabs(static_cast<double>(EditorRandom() - 1) * n * scale);
    const int index = static_cast<int>(product);
    return index < n ? index : n - 1;
}

uint16_t Pick(const uint16_t* list, int n) { return list[PickIndex(n)]; }

// Candidate 0 is the corner's original kind, so Restore can go back to it without a separate copy.
struct SNeighbour {
    int candidates[3];
    int count = 0;
    int choice = 0;
};

// Serves a single Paint: the candidate lists are appended to and never reset.
class CCornerPaint {
public:
    CCornerPaint(CWorld& world, int x, int y) : m_world(world), m_x(x), m_y(y)
    {
        const STileRect& m = world.rect;
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 5; ++c) {
                const int cx = x - 2 + c, cy = y - 2 + r;
                // Corners outside the world count as kind 3, so the search can treat a block at
                // the border like any other; Write leaves them out.
                m_kinds[r][c] = m.Contains(cx, cy) ? KindOf(cx, cy) : 3;
            }
        }
        for (auto& row : m_texture)
            for (int& t : row)
                t = kUnset;
    }

    int Kind(int r, int c) const { return m_kinds[r][c]; }

    int Paint(int kind)
    {
        m_kinds[2][2] = kind;
        const SEditorState& options = EditorState();
        for (int i = 0; i < 8; ++i) {
            SNeighbour& n = m_neighbours[i];
            const int c = m_kinds[kNeighbour[i][0]][kNeighbour[i][1]];
            n.candidates[n.count++] = c;
            // A neighbour whose kind is not enabled keeps its own kind as sole candidate and so
            // can't be altered. Painting 5 next to an enabled 2 gives 2, 5, 3; painting 3 there
            // gives 2, 3, 3, where Advance skips the repeat.
            if (options.kindEnabled[c]) {
                if (kind != c)
                    n.candidates[n.count++] = kind;
                if (c != 3)
                    n.candidates[n.count++] = 3;
            }
        }
        if (!Search())
            return 0;
        Write();
        return 1;
    }

private:
    int& NeighbourKind(int i) { return m_kinds[kNeighbour[i][0]][kNeighbour[i][1]]; }

    // The four tiles of group i as (row, column) of the 4 x 4 block.
    static void GroupTiles(int i, int tiles[4][2])
    {
        // Corner (1, 1) yields tiles (0, 0), (0, 1), (1, 0) and (1, 1). The even groups are the
        // four quadrants of the block and together cover all 16 tiles.
        const int r = kNeighbour[i][0], c = kNeighbour[i][1];
        const int at[4][2] = {{r - 1, c - 1}, {r - 1, c}, {r, c - 1}, {r, c}};
        std::memcpy(tiles, at, sizeof at);
    }

    // Must accompany a change of corner i, since the textures of its four tiles were chosen for
    // the old kind.
    void Unset(int i)
    {
        int tiles[4][2];
        GroupTiles(i, tiles);
        for (auto& t : tiles)
            m_texture[t[0]][t[1]] = kUnset;
    }

    // Moves neighbour i to its next candidate that differs from its present kind.
    bool Advance(int i)
    {
        SNeighbour& n = m_neighbours[i];
        while (++n.choice < n.count) {
            if (n.candidates[n.choice] != NeighbourKind(i)) {
                NeighbourKind(i) = n.candidates[n.choice];
                return true;
            }
        }
        return false;
    }

    void Restore(int i)
    {
        m_neighbours[i].choice = 0;
        NeighbourKind(i) = m_neighbours[i].candidates[0];
    }

    // Chooses a texture for every unset tile of group g; false at the first without one.
    bool FillGroup(int g)
    {
        int tiles[4][2];
        GroupTiles(g, tiles);
        for (auto& t : tiles) {
            int& texture = m_texture[t[0]][t[1]];
            if (texture != kUnset)
                continue;
            const int r = t[0], c = t[1];
            const int kinds[4] = {m_kinds[r][c], m_kinds[r][c + 1], m_kinds[r + 1][c + 1], m_kinds[r + 1][c]};
            uint16_t list[kTerrainSetMaxTiles];
            const int n = GetTerrainTileCandidates(kinds, 0, list, 0);
            // Look-ups that find nothing count as well, so fruitless searching uses up the limit.
            ++m_lookUps;
            if (n == 0)
                return false;
            texture = Pick(list, n);
        }
        return true;
    }

    bool AllSet() const
    {
        for (const auto& row : m_texture)
            for (int t : row)
                if (t == kUnset)
                    return false;
        return true;
    }

    // g only visits the even corners. When its group can't be filled, the search tries another
    // kind for g, then for the next corner h, then for the previous corner k, and retries the same
    // group after each change. Used-up corners g and h return to their original kinds; if k has no
    // candidate left, the search fails.
    bool Search()
    {
        int g = 0;
        for (;;) {
            if (FillGroup(g)) {
                if (AllSet())
                    return true;
                g = (g + 2) % 8;
                continue;
            }
            if (m_lookUps > kMaxLookUps)
                return false;
            Unset(g);
            if (Advance(g))
                continue;
            Restore(g);
            const int h = (g + 1) % 8;
            Unset(h);
            if (Advance(h))
                continue;
            Restore(h);
            const int k = (g + 7) % 8;
            const bool advanced = Advance(k);
            Unset(k);
            if (!advanced)
                return false;
        }
    }

    void Write()
    {
        const STileRect& m = m_world.rect;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                const int tx = m_x - 2 + c, ty = m_y - 2 + r;
                if (tx < m.left || tx + 1 >= m.right || ty < m.top || ty + 1 >= m.bottom)
                    continue;
                // Compares with the kinds still in the world, so this loop has to run before the
                // one that stores the new kinds. Tiles whose four corners stay the same keep their
                // present texture.
                const bool changed = KindOf(tx, ty) != m_kinds[r][c] || KindOf(tx + 1, ty) != m_kinds[r][c + 1] ||
                                     KindOf(tx + 1, ty + 1) != m_kinds[r + 1][c + 1] ||
                                     KindOf(tx, ty + 1) != m_kinds[r + 1][c];
                if (!changed)
                    continue;
                uint32_t word = static_cast<uint32_t>(m_texture[r][c]);
                // The split flag lives in both the corner byte and the texture word, so a new word
                // has to take it over.
                if (Corner(tx, ty) & CornerByte::kSplit)
                    word |= kTextureSplit;
                Texture(tx, ty) = word;
            }
        }
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 5; ++c) {
                const int cx = m_x - 2 + c, cy = m_y - 2 + r;
                if (!m.Contains(cx, cy))
                    continue;
                uint8_t& corner = Corner(cx, cy);
                // Replaces only the kind bits; the split and trash flags in the same byte survive.
                corner = static_cast<uint8_t>((corner & ~CornerByte::kKindMask) | m_kinds[r][c]);
                ReportMap(m_world, kMapTexture, cx, cy);
            }
        }
    }

public:
    int m_lookUps = 0;

private:
    CWorld& m_world;
    int m_x, m_y;
    int m_kinds[5][5];
    int m_texture[4][4];
    SNeighbour m_neighbours[8];
};

int RepickTile(CWorld& world, const CCornerPaint& paint, int trash, int x, int y)
{
    // Only a tile with four equal corners is re-picked; a mixed one counts as done and returns 1
    // untouched. The trash flag changes only after a texture was found, so flag and texture stay
    // in step.
    const int kinds[4] = {paint.Kind(2, 2), paint.Kind(2, 3), paint.Kind(3, 3), paint.Kind(3, 2)};
    if (kinds[0] != kinds[1] || kinds[1] != kinds[2] || kinds[2] != kinds[3])
        return 1;
    if (x + 1 >= world.rect.right || y + 1 >= world.rect.bottom)
        return 0;
    uint16_t list[kTerrainSetMaxTiles];
    const int n = GetTerrainTileCandidates(kinds, trash, list, 0);
    if (n == 0)
        return 0;
    uint32_t word = Pick(list, n);
    uint8_t& corner = Corner(x, y);
    if (corner & CornerByte::kSplit)
        word |= kTextureSplit;
    Texture(x, y) = word;
    corner = trash == 1 ? static_cast<uint8_t>(corner | CornerByte::kTrash)
                        : static_cast<uint8_t>(corner & ~CornerByte::kTrash);
    return 1;
}

} // namespace

int SetTerrainCorner(CWorld& world, int kind, int trash, int x, int y)
{
    g_lastLookUps = 0;
    if (!world.rect.Contains(x, y) || kind < -1 || kind > 7)
        return 0;
    if (!EditorState().kindEnabled[KindOf(x, y)])
        return 0;
    CCornerPaint paint(world, x, y);
    // Kind -1 has to be caught here, before Paint could use it as a kind.
    if (kind == -1 || kind == paint.Kind(2, 2))
        return RepickTile(world, paint, trash, x, y);
    const int result = paint.Paint(kind);
    g_lastLookUps = paint.m_lookUps;
    return result;
}

int LastCornerLookUps() { return g_lastLookUps; }
