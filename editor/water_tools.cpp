// Tool 10 and the deposit count: depth-first fills over the tile grid that keep their path as
// packed move codes on an explicit stack (a fill over the largest map needs one code a tile),
// never recursion, so that they run within one frame on the main thread.

#include "editor/level_editor.h"

#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>
#include <vector>

namespace {

// Raises or lowers connected water around a tile point and adds up resource deposits. The tool
// turns its mode into a target level and hands it to the water fill, which changes the planes as
// it walks; the deposit count only reads them. Both walks share one scheme: try the next
// direction, push the move and step, or, when no direction is left, pop a move, step back by it
// and go on with the direction after it.
constexpr int kMapAltitude = 2;

// A stack of moves of `bits` bits each, packed into 32-bit words.
class CMoveStack {
public:
    // The stack borrows the vector, which must outlive it, and clears it on start while its
    // capacity stays for the next use. Three bits give 32 / 3 = 10 moves a word, two bits give 16,
    // so no move straddles two words.
    CMoveStack(std::vector<uint32_t>& words, int bits) : m_words(words), m_bits(bits), m_perWord(32 / bits)
    {
        m_words.clear();
    }
    bool Empty() const { return m_count == 0; }
    void Push(int move)
    {
        const size_t word = m_count / m_perWord;
        if (word >= m_words.size())
            m_words.push_back(0);
        const int shift = static_cast<int>(m_count % m_perWord) * m_bits;
        // Pop leaves old bits behind, so the slot is cleared before the new move goes in. With 3
        // bits the thirteenth move has index 12: word 1, shift 6. A move wider than m_bits would
        // spill into its neighbour.
        m_words[word] = (m_words[word] & ~(Mask() << shift)) | (static_cast<uint32_t>(move) << shift);
        ++m_count;
    }
    int Pop()
    {
        --m_count;
        const int shift = static_cast<int>(m_count % m_perWord) * m_bits;
        return static_cast<int>((m_words[m_count / m_perWord] >> shift) & Mask());
    }

private:
    uint32_t Mask() const { return (1u << m_bits) - 1; }
    std::vector<uint32_t>& m_words;
    const int m_bits;
    const size_t m_perWord;
    size_t m_count = 0;
};

// North, north-east, east, south-east, south, south-west, west, north-west.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

int WaterAt(int x, int y) { return Planes().waterHeight[TileIndex(x, y)] & kWaterLevelMask; }
int AltitudeAt(int x, int y) { return Planes().groundHeight[TileIndex(x, y)]; }

void SetWater(int x, int y, int level)
{
    uint16_t& w = Planes().waterHeight[TileIndex(x, y)];
    w = static_cast<uint16_t>((w & ~kWaterLevelMask) | (level & kWaterLevelMask));
    ReportEditorMapChange(kMapAltitude, x, y);
}

// Whether a diagonal step from (x, y) in direction d passes the split of the tile it crosses.
bool DiagonalOpen(int x, int y, int d)
{
    int tx = x, ty = y;
    bool needsSplit = false;
    switch (d) {
    // The crossed tile is named by its top-left point: north-east from (4, 4) crosses tile (4, 3).
    // This diagonal and south-west need the split bit set, the other two need it clear.
    case 1: // north-east
        ty = y - 1;
        needsSplit = true;
        break;
    case 3: // south-east
        break;
    case 5: // south-west
        tx = x - 1;
        needsSplit = true;
        break;
    case 7: // north-west
        tx = x - 1;
        ty = y - 1;
        break;
    default:
        return true;
    }
    const bool split = (Planes().terrainKind[TileIndex(tx, ty)] & CornerByte::kSplit) != 0;
    return split == needsSplit;
}

} // namespace

// The ground is the lowest of the four corners. Raising at water 0 and ground 1000 gives 1005, a
// second use 1010. Lowering takes 1005 to 1000 and then to 995; from there the water lies 5 below
// the ground, so the level stays.
STileRect CLevelEditor::ApplyWaterTool(int x, int y, int mode)
{
    const int f = WaterAt(x, y);
    const int g = std::min({AltitudeAt(x, y), AltitudeAt(x + 1, y), AltitudeAt(x + 1, y + 1), AltitudeAt(x, y + 1)});
    if (mode == 1)
        return WaterFill(x, y, g < f ? f + 5 : g + 5, true);
    if (mode == 2)
        return WaterFill(x, y, f - g < -4 ? f : f - 5, false);
    return EditorState().dirty;
}

STileRect CLevelEditor::WaterFill(int x, int y, int level, bool raise)
{
    const CWorld* world = ::CurrentWorld();
    if (world == nullptr || !world->rect.Contains(x, y))
        return EditorState().dirty;
    const STileRect& edit = world->rect;
    // A level beyond the mask would be cut when stored, the tile would still pass the test below,
    // and the fill could visit it again without end.
    level = std::clamp(level, 0, static_cast<int>(kWaterLevelMask));
    SetWater(x, y, level);
    STileRect bounds{x, y, x, y};
    // The ground below which the fill moves on: the level itself when raising, 6 above it when
    // lowering.
    const int reach = raise ? level : level + 6;
    CMoveStack stack(EditorState().fillStack, 3);
    int cx = x, cy = y, d = 0;
    for (;;) {
        bool moved = false;
        for (; d < 8; ++d) {
            const int nx = cx + kDx[d], ny = cy + kDy[d];
            if (!(edit.left < nx && nx < edit.right && edit.top < ny && ny < edit.bottom))
                continue;
            const int water = WaterAt(nx, ny);
            // Tiles already at the level or past it are skipped. This also recognises the visited
            // ones, so no separate map of marks is needed.
            if (raise ? water >= level : water <= level)
                continue;
            const bool below = AltitudeAt(nx, ny) < reach;
            const bool diagonal = (d & 1) != 0;
            // The split only bars a diagonal step the fill would move along. High ground takes the
            // level from any direction but is not entered, so it forms the rim.
            if (diagonal && below && !DiagonalOpen(cx, cy, d))
                continue;
            SetWater(nx, ny, level);
            if (!below)
                continue;
            stack.Push(d);
            cx = nx;
            cy = ny;
            // Only tiles the fill stands on widen the bounds; the rim it wets may lie one tile
            // outside.
            bounds = {std::min(bounds.left, cx), std::min(bounds.top, cy), std::max(bounds.right, cx),
                      std::max(bounds.bottom, cy)};
            d = 0;
            moved = true;
            break;
        }
        if (moved)
            continue;
        if (stack.Empty())
            break;
        const int back = stack.Pop();
        cx -= kDx[back];
        cy -= kDy[back];
        d = back + 1;
    }
    return bounds;
}

int SumResourceUnits()
{
    const CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return 0;
    const STileRect& edit = world->rect;
    const uint8_t* resources = Planes().resources;
    int sum = 0;
    for (int y = edit.top; y < edit.bottom; ++y)
        for (int x = edit.left; x < edit.right; ++x)
            sum += resources[TileIndex(x, y)];
    return sum;
}

// With which 0 the whole rectangle counts, otherwise the deposit joined to the cell through its
// four sides; a cell without resources gives 0. Units are summed first and turned into money once.
int CountResources(int which, int cellX, int cellY)
{
    const CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return 0;
    if (which == 0)
        return ResourcesAsMoney(SumResourceUnits());
    const STileRect& edit = world->rect;
    const uint8_t* resources = Planes().resources;
    if (cellX < 0 || cellY < 0 || !edit.Contains(cellX, cellY) || resources[TileIndex(cellX, cellY)] == 0)
        return 0;
    // North, east, south, west.
    static constexpr int kStepX[4] = {0, 1, 0, -1}, kStepY[4] = {-1, 0, 1, 0};
    const int width = edit.right - edit.left;
    // Unlike the water fill this walk leaves the plane unchanged, so it needs its own marks,
    // indexed from the rectangle's corner.
    std::vector<uint8_t> visited(static_cast<size_t>(width * (edit.bottom - edit.top)), 0);
    auto mark = [&](int x, int y) -> uint8_t& { return visited[static_cast<size_t>((y - edit.top) * width + x - edit.left)]; };
    std::vector<uint32_t> words;
    CMoveStack stack(words, 2);
    int x = cellX, y = cellY, d = 0;
    mark(x, y) = 1;
    int sum = resources[TileIndex(x, y)];
    for (;;) {
        bool moved = false;
        for (; d < 4; ++d) {
            const int nx = x + kStepX[d], ny = y + kStepY[d];
            if (!(edit.left < nx && nx < edit.right && edit.top < ny && ny < edit.bottom) || mark(nx, ny) != 0 ||
                resources[TileIndex(nx, ny)] == 0)
                continue;
            mark(nx, ny) = 1;
            sum += resources[TileIndex(nx, ny)];
            stack.Push(d);
            x = nx;
            y = ny;
            d = 0;
            moved = true;
            break;
        }
        if (moved)
            continue;
        if (stack.Empty())
            break;
        const int back = stack.Pop();
        x -= kStepX[back];
        y -= kStepY[back];
        d = back + 1;
    }
    return ResourcesAsMoney(sum);
}
