// Tool 1: the altitude brush. Every frame the left button is held applies one step of the
// chosen altitude kind to the tiles under a round brush of up to 25 x 25 tiles; the Crack kind
// digs a trench along the drag; undo snapshots keep the altitudes or water levels of the edit
// rectangle. Every altitude write stays in 768..6719 and is mirrored into the layer-0 stand
// height and the world-map picture.

#include "editor/level_editor.h"

#include "editor/editor_terrain.h"
#include "editor/terrain_grid_local.h"
#include "editor/terrain_passes.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Change bits handed to ReportEditorMapChange. In this file the altitude bit goes out when a water
// level is restored, the texture bit when a tile's kind bits are cleared.
constexpr int kMapAltitude = 2;
constexpr int kMapTexture = 8;

const STileRect kNoRect{};

// Refers to the current world's own rectangle, so it must not be held across a change of world.
// Its right and bottom are exclusive, unlike those of the brush rectangles below. kNoRect gives
// the reference something to name when there is no world.
const STileRect& EditRect()
{
    const CWorld* world = ::CurrentWorld();
    return world != nullptr ? world->rect : kNoRect;
}

int AltitudeAt(int x, int y) { return Planes().groundHeight[TileIndex(x, y)]; }

using editor_grid::StoreAltitude;

// Clears the kind bits of the tile and its eight neighbours and leaves the other bits of each byte
// alone. Neighbours outside the edit rectangle are skipped, so a tile on its border can be passed.
void ClearKindBits(int x, int y)
{
    const STileRect& edit = EditRect();
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int cx = x + dx, cy = y + dy;
            if (!edit.Contains(cx, cy))
                continue;
            Planes().terrainKind[TileIndex(cx, cy)] &= static_cast<uint8_t>(~CornerByte::kKindMask);
            ReportEditorMapChange(kMapTexture, cx, cy);
        }
}

} // namespace

// Stores an altitude in range and returns 1. Out of range the editor flag decides: with
// kWideAltitudeSpan the value is clamped, so 6750 is stored as 6719 and 1 returned; without it the
// tile keeps its altitude, FitAltitudeRange(2) is called and 0 returned.
int CLevelEditor::WriteAltitude(int x, int y, int value)
{
    if (value >= kMinEditorAltitude && value <= kMaxEditorAltitude) {
        StoreAltitude(x, y, value);
        return 1;
    }
    if (EditorState().Has(EditorFlag::kWideAltitudeSpan)) {
        StoreAltitude(x, y, std::clamp(value, kMinEditorAltitude, kMaxEditorAltitude));
        return 1;
    }
    FitAltitudeRange(2);
    return 0;
}

// Rebuilds the whole mask from the brush size, kind and force, so it has to run again after any of
// them changes and before ApplyAltitudeBrush. Size n gives n + 1 elements a side; the clamp to 24
// keeps that within the 25 x 25 array. An element of 0 means the tile is not under the brush.
void CLevelEditor::BuildBrushMask()
{
    const int size = std::clamp(altitudeBrushSize, 0, 24);
    for (auto& row : m_brushMask)
        for (int8_t& m : row)
            m = 0;
    // A block of ones around the middle element, cut at the array's edge: at size 0 the middle is
    // 0 and only indices 0 and 1 remain. DigCrack works from the rectangle and does not read these
    // elements.
    if (altitudeKind == AltitudeKind::kCrack) {
        const int c = size / 2;
        for (int i = c - 1; i <= c + 1; ++i)
            for (int j = c - 1; j <= c + 1; ++j)
                if (i >= 0 && j >= 0 && i < 25 && j < 25)
                    m_brushMask[i][j] = 1;
    } else {
        // For size 10 the centre is 5, the radius 5 and w about 0.286. With force 100, Smooth then
        // gives 100 at the centre and cos(4 * 0.286) * 100, cut to 41, four tiles away. Size 1
        // keeps radius 1, because 1 / 2 would be 0; its four elements lie 0.707 from the centre,
        // inside it.
        const float half = static_cast<float>(size) * 0.5f;
        const float w = 3.1415925f / static_cast<float>(size + 1);
        const float radius = static_cast<float>(size <= 1 ? size : size / 2);
        const float force = static_cast<float>(altitudeForce);
        for (int i = 0; i <= size; ++i)
            for (int j = 0; j <= size; ++j) {
                const float di = half - static_cast<float>(i), dj = half - static_cast<float>(j);
                const float d = std::sqrt(di * di + dj * dj);
                // Makes the brush round. It also guards the cone's division: with a radius of 0 no
                // distance is below it, so d / radius is not reached.
                if (d >= radius)
                    continue;
                int value = 0;
                switch (altitudeKind) {
                case AltitudeKind::kSmooth:
                    value = static_cast<int>(std::cos(d * w) * force);
                    break;
                case AltitudeKind::kCone:
                    // Falls in a straight line from 1.5 times the force at the centre towards half
                    // of it at the rim: force 40 goes from 60 down to just above 20.
                    value = static_cast<int>((1.5f - d / radius) * force);
                    break;
                case AltitudeKind::kRandom:
                case AltitudeKind::kPassable: {
                    const int r = EditorRandom();
                    // The constant is 1 / 16383, so a draw of 0 scales by -1, 16383 by 0 and 32766
                    // by +1.
                    value = static_cast<int>(std::cos(d * w) * force * (static_cast<float>(r - 16383) * 6.1038882e-05f));
                    // A zero element would drop the tile from the brush, so a second draw turns it
                    // into 1 or -1. The test is made on the signed byte, as that is what gets
                    // stored: 256 would become 0 too.
                    if (static_cast<int8_t>(value) == 0)
                        value = EditorRandom() >= 16383 ? 1 : -1;
                    break;
                }
                case AltitudeKind::kFlat:
                case AltitudeKind::kEnlarge:
                    value = altitudeForce & 0xFF;
                    break;
                default:
                    // Kinds such as MinMax, Average and Constance only ask whether an element is
                    // non-zero, so any such value serves.
                    value = 1;
                    break;
                }
                m_brushMask[i][j] = static_cast<int8_t>(value);
            }
    }
    UpdateBrushMask();
}

// Packs the mask for the tool state, one word a row with bit j for column j; 25 columns fit in 32
// bits. Both copies must agree, so this follows each change of m_brushMask.
void CLevelEditor::UpdateBrushMask()
{
    uint32_t rows[CEditorToolState::kMaskRows] = {};
    for (int i = 0; i < CEditorToolState::kMaskRows; ++i)
        for (int j = 0; j < 25 && j < 32; ++j)
            if (m_brushMask[i][j] != 0)
                rows[i] |= 1u << j;
    m_toolState.SetBrushMask(rows);
}

// Applies one step to the tiles of rect, whose right and bottom are inclusive and whose top left
// corner matches mask element [0][0]. Mode 2 is the opposite step (lower, minimum, towards the
// mean, pick a level), depending on the kind. The mask must have been built for the current kind.
// Whatever the kind did, objects, water and terrain are then brought up to date around the
// rectangle.
void CLevelEditor::ApplyAltitudeBrush(const STileRect& rect, int mode)
{
    const STileRect& edit = EditRect();
    struct STile {
        int x, y, m;
    };
    // The tiles are gathered once and each case works from this list. The index test admits at
    // most 25 x 25 tiles, so the array cannot overflow.
    STile tiles[25 * 25];
    int count = 0;
    for (int y = rect.top; y <= rect.bottom; ++y)
        for (int x = rect.left; x <= rect.right; ++x) {
            const int i = y - rect.top, j = x - rect.left;
            if (i < 0 || j < 0 || i >= 25 || j >= 25 || m_brushMask[i][j] == 0 || !edit.Contains(x, y))
                continue;
            tiles[count++] = {x, y, m_brushMask[i][j]};
        }
    STileRect settle = rect;
    switch (altitudeKind) {
    case AltitudeKind::kSmooth:
    case AltitudeKind::kCone:
    case AltitudeKind::kRandom:
    case AltitudeKind::kFlat:
        // Mask elements may be negative (Random, and forces past a signed byte), so a raise can
        // leave the range at the bottom too: both ends are tested.
        for (int k = 0; k < count; ++k) {
            const STile& t = tiles[k];
            const int a = AltitudeAt(t.x, t.y);
            WriteAltitude(t.x, t.y, mode == 2 ? a - t.m : a + t.m);
        }
        break;
    case AltitudeKind::kMinMax: {
        // Both start values lie outside the altitudes a tile can hold, so the first tile replaces
        // them. Tiles at 1000, 1200 and 1500 all become 1000 in mode 2 and 1500 otherwise.
        int level = mode == 2 ? 1000000 : -100;
        for (int k = 0; k < count; ++k)
            level = mode == 2 ? std::min(level, AltitudeAt(tiles[k].x, tiles[k].y))
                              : std::max(level, AltitudeAt(tiles[k].x, tiles[k].y));
        for (int k = 0; k < count; ++k)
            StoreAltitude(tiles[k].x, tiles[k].y, level);
        break;
    }
    case AltitudeKind::kAverage: {
        // The share of the way to the neighbours' average covered in one step. Force 10 gives
        // about 0.23, so a tile at 1000 whose neighbours average 1400 goes to about 1092.
        const float f = static_cast<float>(altitudeForce) * 0.036f - 0.13f;
        // New values are collected before any is written. Writing at once would let a tile average
        // neighbours already changed in this step, and the result would depend on the scan order.
        int values[25 * 25];
        for (int k = 0; k < count; ++k) {
            const int x = tiles[k].x, y = tiles[k].y, a = AltitudeAt(x, y);
            // A neighbour outside the edit rectangle counts as the tile's own altitude, so the
            // border is not pulled towards land beyond it.
            auto at = [&](int nx, int ny) { return edit.Contains(nx, ny) ? AltitudeAt(nx, ny) : a; };
            const int avg = (at(x, y - 1) + at(x, y + 1) + at(x - 1, y) + at(x + 1, y)) / 4;
            values[k] = static_cast<int>(static_cast<float>(avg - a) * f + static_cast<float>(a));
        }
        for (int k = 0; k < count; ++k)
            WriteAltitude(tiles[k].x, tiles[k].y, values[k]);
        break;
    }
    case AltitudeKind::kEnlarge: {
        // Without tiles the mean below would divide by zero.
        if (count == 0)
            break;
        int64_t sum = 0;
        for (int k = 0; k < count; ++k)
            sum += AltitudeAt(tiles[k].x, tiles[k].y);
        const int mean = static_cast<int>(sum / count);
        for (int k = 0; k < count; ++k) {
            const int a = AltitudeAt(tiles[k].x, tiles[k].y), m = tiles[k].m;
            if (a == mean)
                continue;
            const bool away = mode != 2;
            // With mean 2000 and m 10, a tile at 1900 goes to 1890 and one at 2100 to 2110, which
            // stretches the relief. Mode 2 turns the signs round: 1910 and 2090.
            const int step = (a < mean) == away ? -m : m;
            WriteAltitude(tiles[k].x, tiles[k].y, a + step);
        }
        break;
    }
    case AltitudeKind::kPassable: {
        if (mode != 1)
            break;
        for (int k = 0; k < count; ++k)
            WriteAltitude(tiles[k].x, tiles[k].y, AltitudeAt(tiles[k].x, tiles[k].y) + tiles[k].m - 100);
        // The tiles next to the brush share joins with it, so the area grows by one tile. The
        // joins have to be recomputed before IsAreaPassable, which reads nothing but the join
        // bits.
        settle = {rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1};
        if (CWorld* world = ::CurrentWorld())
            UpdateJoinsAndSteepness(*world, settle);
        if (IsAreaPassable(settle.left, settle.top, settle.right, settle.bottom) == 0)
            for (int k = 0; k < count; ++k)
                WriteAltitude(tiles[k].x, tiles[k].y, AltitudeAt(tiles[k].x, tiles[k].y) - tiles[k].m + 100);
        break;
    }
    case AltitudeKind::kConstance: {
        SEditorState& s = EditorState();
        // Mode 2 changes no altitude: it picks the mean under the brush as the level later steps
        // lay down, so 1000, 1001 and 1003 give 1001. With no tile it stores -1, which the test
        // below treats as no level picked.
        if (mode == 2) {
            int64_t sum = 0;
            for (int k = 0; k < count; ++k)
                sum += AltitudeAt(tiles[k].x, tiles[k].y);
            s.constantLevel = count > 0 ? static_cast<int>(sum / count) : -1;
            break;
        }
        if (s.constantLevel <= 0)
            break;
        if (s.constantLevel < kMinEditorAltitude || s.constantLevel > kMaxEditorAltitude) {
            if (s.Has(EditorFlag::kWideAltitudeSpan))
                s.constantLevel = std::clamp(s.constantLevel, kMinEditorAltitude, kMaxEditorAltitude);
            else
                FitAltitudeRange(2);
        }
        for (int k = 0; k < count; ++k)
            StoreAltitude(tiles[k].x, tiles[k].y, s.constantLevel);
        break;
    }
    case AltitudeKind::kCrack:
        DigCrack(rect, mode);
        break;
    case AltitudeKind::kNormalize: {
        STileRect clipped{std::max(rect.left, edit.left), std::max(rect.top, edit.top), std::min(rect.right, edit.right),
                          std::min(rect.bottom, edit.bottom)};
        LimitSlopes(clipped, 0, 512);
        break;
    }
    default:
        break;
    }
    // Turns inclusive bounds into exclusive ones and adds a margin of one tile: columns 10 to 14
    // become 9 up to but not including 16.
    STileRect area{settle.left - 1, settle.top - 1, settle.right + 2, settle.bottom + 2};
    auto clip = [&edit](STileRect& r) {
        r.left = std::max(r.left, edit.left);
        r.top = std::max(r.top, edit.top);
        r.right = std::min(r.right, edit.right);
        r.bottom = std::min(r.bottom, edit.bottom);
    };
    clip(area);
    // SettleObjects answers the rectangle the water and terrain steps go on with, so it is clipped
    // again before they use it.
    area = SettleObjects(area);
    clip(area);
    RefloodWater(area);
    UpdateTerrainRect(area, TerrainPass::kDropCells | TerrainPass::kTilesAfterAltitudes | TerrainPass::kWater);
}

// Digs at the tile under the middle of the brush and joins it to the previous dig of the drag,
// kept in lastCrackX and lastCrackY. Mode 2 digs without conditions and sets that position; mode 1
// continues from it; other modes do nothing.
void CLevelEditor::DigCrack(const STileRect& rect, int mode)
{
    const STileRect& edit = EditRect();
    SEditorState& s = EditorState();
    const int h = altitudeBrushSize / 2;
    const int cx = rect.left + h, cy = rect.top + h;
    // The centre must have a neighbour inside the edit rectangle on each side, because the 3 x 3
    // block around it is read below.
    if (!(edit.left < cx && cx < edit.right - 1 && edit.top < cy && cy < edit.bottom - 1))
        return;
    if (mode == 2) {
        ClearKindBits(cx, cy);
        StoreAltitude(cx, cy, std::max(AltitudeAt(cx, cy) - 1024, kMinEditorAltitude));
        s.lastCrackX = cx;
        s.lastCrackY = cy;
        return;
    }
    if (mode != 1)
        return;
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum += AltitudeAt(cx + dx, cy + dy);
    const int avg = sum / 9;
    int deep = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            deep += avg - AltitudeAt(cx + dx, cy + dy) > 1024 ? 1 : 0;
    // Stops the trench from sinking further while the button is held. With seven tiles at 3000 and
    // two at 1000 the average is 2555, both low tiles lie 1555 below it, and nothing is dug.
    if (deep > 1)
        return;
    int dx = cx - s.lastCrackX, dy = cy - s.lastCrackY;
    // A jump of more than two tiles is no continuation, so no link is dug to the earlier position.
    if (std::abs(dx) > 2 || std::abs(dy) > 2)
        dx = dy = 0;
    int tx = cx, ty = cy;
    if (std::abs(dx) > 1 || std::abs(dy) > 1) {
        // At a distance of two a tile is left between the digs, and it is lowered as well: from 18
        // to 20 the middle is 20 + (18 - 20) / 2 = 19. A difference of 1 on the other axis halves
        // to 0 and keeps the centre's coordinate.
        const int mx = cx + (s.lastCrackX - cx) / 2, my = cy + (s.lastCrackY - cy) / 2;
        StoreAltitude(mx, my, std::max(AltitudeAt(mx, my) - 1024, kMinEditorAltitude));
        ClearKindBits(mx, my);
        tx = mx;
        ty = my;
    }
    ClearKindBits(cx, cy);
    StoreAltitude(cx, cy, std::max(AltitudeAt(tx, ty) - 1024, kMinEditorAltitude));
    s.lastCrackX = tx;
    s.lastCrackY = ty;
}

// Returns 1 when each tile of the area, right and bottom inclusive, has at least one join, and 0
// at the first that has none. Left and top stay one tile inside the edit rectangle, since
// neighbours are read. An area left empty by the clipping counts as passable.
int CLevelEditor::IsAreaPassable(int left, int top, int right, int bottom) const
{
    const STileRect& edit = EditRect();
    left = std::max(left, edit.left + 1);
    top = std::max(top, edit.top + 1);
    right = std::min(right, edit.right - 1);
    bottom = std::min(bottom, edit.bottom - 1);
    const uint32_t* words = Planes().tileWord;
    auto word = [words](int x, int y) { return words[TileIndex(x, y)]; };
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            // A tile's word holds its links to the left and upwards. Those to the right and
            // downwards are held by the neighbours as their left, up, up-left and up-right joins,
            // so four other words are read. The test of x keeps x - 1 from going below 0.
            const bool open = (word(x, y) & TileWord::kJoins) != 0 || (word(x + 1, y) & TileWord::kJoinLeft) != 0 ||
                              (word(x, y + 1) & TileWord::kJoinUp) != 0 ||
                              (word(x + 1, y + 1) & TileWord::kJoinUpLeft) != 0 ||
                              (x > 0 && (word(x - 1, y + 1) & TileWord::kJoinUpRight) != 0);
            if (!open)
                return 0;
        }
    return 1;
}

// Saves (restore 0) or puts back the values of the edit rectangle for the given tool, 0 meaning
// the current one. There is one buffer with one level of undo, used by both altitudes and water,
// so a new snapshot replaces the last, and a restore has to name the tool that took it.
void CLevelEditor::SnapshotOrRestoreUndo(int restore, int tool)
{
    if (tool == 0)
        tool = currentTool;
    if (tool != EditorTool::kAltitudes && tool != EditorTool::kWater)
        return;
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return;
    const STileRect& edit = world->rect;
    std::vector<uint16_t>& undo = EditorState().undo;
    const size_t size = static_cast<size_t>((edit.right - edit.left) * (edit.bottom - edit.top));
    if (undo.size() != size) {
        if (restore != 0)
            return; // no snapshot of this rectangle was taken
        undo.assign(size, 0);
    }
    SWorldPlanes& p = Planes();
    size_t k = 0;
    for (int y = edit.top; y < edit.bottom; ++y)
        for (int x = edit.left; x < edit.right; ++x, ++k) {
            const int i = TileIndex(x, y);
            if (tool == EditorTool::kAltitudes) {
                if (restore == 0)
                    undo[k] = p.groundHeight[i];
                else
                    StoreAltitude(x, y, undo[k]);
            } else if (restore == 0) {
                undo[k] = static_cast<uint16_t>(p.waterHeight[i] & kWaterLevelMask);
            } else {
                // Only the level bits come from the snapshot; the tile's other water bits stay as
                // they are now. The map change is reported here because, unlike StoreAltitude,
                // this write does not mirror itself.
                p.waterHeight[i] = static_cast<uint16_t>((p.waterHeight[i] & ~kWaterLevelMask) | (undo[k] & kWaterLevelMask));
                ReportEditorMapChange(kMapAltitude, x, y);
            }
        }
    // Taking a snapshot leaves the terrain as it was, so only a restore announces a change.
    if (restore != 0)
        world->OnTerrainChanged(edit, 0, 1);
}

// Takes the undo snapshot before the first write, so that a restore brings back the altitudes from
// before the jitter.
void CLevelEditor::JitterAltitudes()
{
    SnapshotOrRestoreUndo(0, EditorTool::kAltitudes);
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return;
    const STileRect& edit = world->rect;
    for (int y = edit.top; y < edit.bottom; ++y)
        for (int x = edit.left; x < edit.right; ++x) {
            const int r = EditorRandom();
            // The mask leaves 0, 1, 16, 17, 32, 33, 48 or 49, and the size of the draw picks the
            // sign: 100 gives -32, 20000 gives +32.
            const int d = r <= 16383 ? -(r & 0x31) : (r & 0x31);
            // A tile the jitter would take out of the editor's range keeps its altitude.
            const int v = AltitudeAt(x, y) + d;
            if (v >= kMinEditorAltitude && v <= kMaxEditorAltitude)
                StoreAltitude(x, y, v);
        }
    world->OnTerrainChanged(edit, 0, 1);
    modified = 1;
}
