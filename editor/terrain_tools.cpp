// Tools 2, 8 and 9: terrain kinds and trash by corners, resources by tiles, tunnel tiles of the
// tunnel level; the removal of objects from a rectangle; and the two whole-map operations that
// scatter trash and fill the map with one terrain kind.

#include "editor/level_editor.h"

#include "editor/editor_terrain.h"
#include "editor/terrain_corner.h"
#include "editor/terrain_passes.h"
#include "editor/terrain_update.h"
#include "objects/system/type_mask.h"
#include "world/terrain/terrain_set.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <algorithm>

namespace {

// These values must agree with the change kinds in editor_grid, since the same world-map picture
// receives them.
constexpr int kMapClass = 1;
constexpr int kMapResources = 4;
constexpr int kMapTexture = 8;
// Taken off the layer-1 height when a tile becomes a tunnel and added again when the tunnel is
// removed, so both branches of PaintTunnels must use the same value.
constexpr int kTunnelDepth = 512;

const STileRect kNoRect{};

// Without a current world this gives an empty rectangle, so a loop clipped to it does nothing. It
// is a constant of the file because the function returns a reference.
const STileRect& EditRect()
{
    const CWorld* world = ::CurrentWorld();
    return world != nullptr ? world->rect : kNoRect;
}

int KindAt(int x, int y) { return Planes().terrainKind[TileIndex(x, y)] & CornerByte::kKindMask; }

void WriteKind(int x, int y, int kind)
{
    uint8_t& corner = Planes().terrainKind[TileIndex(x, y)];
    // Both sides are masked, so the other bits of the corner byte, such as the split direction,
    // survive a change of kind.
    corner = static_cast<uint8_t>((corner & ~CornerByte::kKindMask) | (kind & CornerByte::kKindMask));
    ReportEditorMapChange(kMapTexture, x, y);
}

bool TileHasTexture(int x, int y)
{
    // The corners run clockwise from the upper left, and x + 1 and y + 1 are read, so the tile
    // must not lie in the last row or column.
    const int kinds[4] = {KindAt(x, y), KindAt(x + 1, y), KindAt(x + 1, y + 1), KindAt(x, y + 1)};
    uint16_t list[kTerrainSetMaxTiles];
    return GetTerrainTileCandidates(kinds, 0, list, 0) > 0;
}

STileRect Grown(const STileRect& r, int by, const STileRect& clip)
{
    return {std::max(r.left - by, clip.left), std::max(r.top - by, clip.top), std::min(r.right + by, clip.right),
            std::min(r.bottom + by, clip.bottom)};
}

} // namespace

int ChooseTunnelVariant(uint32_t variants, int random)
{
    variants &= 0xFFFF;
    // Tested after the mask: with no bit left among the lower 16, the loop below would never end.
    if (variants == 0)
        return -1;
    // Counts 1 to 16 set bits, going round as often as needed. With bits 0 and 2 set and random &
    // 15 = 3, the fourth hit, bit 2, is returned. The choice is not quite even: of three variants
    // the first gets 6 of the 16 values.
    int n = 1 + (random & 15);
    for (int bit = 0;; bit = (bit + 1) & 15)
        if ((variants >> bit) & 1)
            if (--n == 0)
                return bit;
}

void CLevelEditor::PaintTerrainKinds(const STileRect& rect, int mode)
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return;
    const STileRect& edit = world->rect;
    SEditorState& s = EditorState();
    const int left = rect.left, top = rect.top;
    // Kinds are written at x + 1 and y + 1 too, so the rectangle ends one before the world's edge.
    const int right = std::min(rect.right, edit.right - 1), bottom = std::min(rect.bottom, edit.bottom - 1);
    if (s.Has(EditorFlag::kTrashMode)) {
        if (mode == 1) {
            int dx = 0, dy = 0;
            // One corner at random within the brush: size 3 gives offsets 0 to 2, and size 1 takes
            // no random numbers. An offset that lands beyond the clipped rectangle places nothing.
            if (terrainSize > 1) {
                dx = EditorRandom() % terrainSize;
                dy = EditorRandom() % terrainSize;
            }
            if (left + dx < right && top + dy < bottom)
                SetTerrainCorner(*world, -1, 1, left + dx, top + dy);
        } else if (mode == 2) {
            if (s.Has(EditorFlag::kSingleTile)) {
                SetTerrainCorner(*world, -1, 0, left, top);
                return;
            }
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    SetTerrainCorner(*world, -1, 0, x, y);
        }
    } else {
        // Every mode other than 1 paints kind 3.
        const int kind = mode == 1 ? terrainKind : 3;
        // The single-tile path returns here and so skips both the corner repair and the
        // UpdateTerrainRect call at the end.
        if (s.Has(EditorFlag::kSingleTile)) {
            SetTerrainCorner(*world, kind, 0, left, top);
            return;
        }
        const int outer[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        // Has to be read before the loop below overwrites these corners; a corner outside the
        // world is remembered as 0.
        int remembered[4];
        for (int i = 0; i < 4; ++i)
            remembered[i] = edit.Contains(outer[i][0], outer[i][1]) ? KindAt(outer[i][0], outer[i][1]) : 0;
        // Neighbouring tiles share corners, so a corner can be visited up to four times. The
        // enabled test then sees the new kind, and a further write only repeats it.
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const int corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
                for (const auto& c : corners)
                    if (s.kindEnabled[KindAt(c[0], c[1])] != 0)
                        WriteKind(c[0], c[1], kind);
            }
        // A corner of the rectangle whose diagonal outer tile has no texture any more gets its
        // kind back.
        const bool outerTile[4] = {edit.left < left && edit.top < top, right + 1 < edit.right && edit.top < top,
                                   right + 1 < edit.right && bottom + 1 < edit.bottom,
                                   edit.left < left && bottom + 1 < edit.bottom};
        // The tiles that touch the rectangle only at a corner: for {10, 10, 12, 12} they are (9,
        // 9), (12, 9), (12, 12) and (9, 12). The bounds in outerTile must be tested before
        // TileHasTexture reads their corners.
        const int tiles[4][2] = {{left - 1, top - 1}, {right, top - 1}, {right, bottom}, {left - 1, bottom}};
        for (int i = 0; i < 4; ++i)
            if (outerTile[i] && !TileHasTexture(tiles[i][0], tiles[i][1]))
                WriteKind(outer[i][0], outer[i][1], remembered[i]);
    }
    // Tiles around the rectangle share its outer corners, so they are derived again as well.
    if (mode != 0)
        UpdateTerrainRect(Grown({left, top, right, bottom}, 1, edit), TerrainPass::kTiles);
}

void CLevelEditor::PaintResources(const STileRect& rect, int mode)
{
    const STileRect& edit = EditRect();
    for (int y = std::max(rect.top, edit.top); y < std::min(rect.bottom, edit.bottom); ++y)
        for (int x = std::max(rect.left, edit.left); x < std::min(rect.right, edit.right); ++x) {
            uint8_t& amount = Planes().resources[TileIndex(x, y)];
            const int before = amount;
            // The amount stays within 0..255, and the total moves by the real difference: 250 with
            // a step of 10 becomes 255 and adds 5.
            const int after = mode == 1 ? std::min(before + resourceStep, 255)
                              : mode == 2 ? std::max(before - resourceStep, 0)
                                          : before;
            if (after == before)
                continue;
            amount = static_cast<uint8_t>(after);
            resourceTotal += after - before;
            ReportEditorMapChange(kMapResources, x, y);
        }
    if (mode != 0)
        ShowResourceAmount(8, ResourcesAsMoney(resourceTotal));
}

void CLevelEditor::PaintTunnels(const STileRect& rect, int mode)
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return;
    const STileRect& edit = world->rect;
    const STileRect r{std::max(rect.left, edit.left), std::max(rect.top, edit.top), std::min(rect.right, edit.right),
                      std::min(rect.bottom, edit.bottom)};
    SWorldPlanes& p = Planes();
    // Marking changes only the piece code of tiles that are not tunnels. Tunnel bit, height and
    // joins stay as they are, so the join update is left out.
    if (mode == 1 && EditorState().Has(EditorFlag::kTunnelMarking)) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if ((p.tileWord[TileIndex(x, y)] & TileWord::kTunnel) == 0)
                    p.tunnelCode[TileIndex(x, y)] = kTunnelPieceMarked;
        return;
    }
    if (mode == 1) {
        const int m = world->margin;
        // Tests the rectangle as given, before clipping: if any part of it touches the margin,
        // nothing is painted. In a world of 0..128 with a margin of 8, left must be at least 9 and
        // right at most 118.
        if (tunnelVariants == 0 || !(rect.left > edit.left + m && rect.top > edit.top + m &&
                                     rect.right < edit.right - m - 1 && rect.bottom < edit.bottom - m - 1))
            return;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const int i = TileIndex(x, y);
                // The height is lowered only when the tile becomes a tunnel. Painting an existing
                // tunnel again just picks a new piece; without this test it would sink by another
                // 512.
                if ((p.tileWord[i] & TileWord::kTunnel) == 0) {
                    p.tileWord[i] |= TileWord::kTunnel;
                    ReportEditorMapChange(kMapClass, x, y, 1);
                    p.topHeight[1][i] = static_cast<uint16_t>(p.topHeight[1][i] - kTunnelDepth);
                }
                const int variant = ChooseTunnelVariant(tunnelVariants, EditorRandom());
                // The variant fills the low four bits and the kind the bits above: variant 5 of
                // kind 2 gives 37.
                p.tunnelCode[i] = static_cast<uint8_t>(variant + 16 * tunnelKind);
            }
        world->hasTunnels = 1;
    } else if (mode == 2) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const int i = TileIndex(x, y);
                if ((p.tileWord[i] & TileWord::kTunnel) != 0) {
                    p.tileWord[i] &= ~TileWord::kTunnel;
                    ReportEditorMapChange(kMapClass, x, y, 1);
                    // Reverses the lowering exactly, even if that wrapped in 16 bits: 300 became
                    // 65324 and is 300 again.
                    p.topHeight[1][i] = static_cast<uint16_t>(p.topHeight[1][i] + kTunnelDepth);
                    p.tunnelCode[i] = kTunnelPieceNone;
                } else if (p.tunnelCode[i] == kTunnelPieceMarked) {
                    p.tunnelCode[i] = kTunnelPieceNone;
                }
            }
        // 240 is 0xF0, which selects artefacts, passive objects, buildings and units, but only
        // those on the layer in view.
        RemoveObjectsInRect(r, m_host->ViewLayer(), 240);
    } else {
        return;
    }
    // Each tile sets the left join of the tile on its right and its own upward join, so the column
    // to the left and the row below must be covered too.
    UpdateTunnelJoins(*world, Grown(r, 1, edit));
}

void CLevelEditor::RemoveObjectsInRect(const STileRect& rect, int layer, uint32_t kindMask)
{
    auto selected = [kindMask](CTypeMask id) {
        if ((kindMask & 0x20) != 0 && IsKind(id, ClassId::Artefact))
            return true;
        // Artefacts are held back from the passive group, so the bits 0x18 alone do not remove
        // them.
        if ((kindMask & 0x18) != 0 && IsKind(id, ClassId::Passive) && !IsKind(id, ClassId::Artefact))
            return true;
        if ((kindMask & 0x40) != 0 && IsKind(id, ClassId::Building))
            return true;
        return (kindMask & 0x80) != 0 && IsKind(id, ClassId::Unit);
    };
    auto inRect = [&rect](int x, int y) { return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom; };
    // A cell is 4 x 4 tiles. The division can take in tiles outside the rectangle, so each object
    // is tested by tile below.
    for (int cy = rect.top / 4; cy <= rect.bottom / 4; ++cy)
        for (int cx = rect.left / 4; cx <= rect.right / 4; ++cx)
            ForEachLiveInCell(cx, cy, [&](CGameObject& entry) {
                CMapObject* object = HostMapObject(entry);
                if (object == nullptr || !selected(object->GetClassId()) || object->GetLayer() != layer)
                    return;
                const int tx = object->GetTileX(), ty = object->GetTileY();
                bool hit = false;
                const uint32_t word = object->GetTypeFootprintWord(object->GetHeading());
                // The low 16 bits are a 4 x 4 footprint, row by row from bit 15 down, and the top
                // four bits give the anchor within it. With anchor column 1 and row 1, an object
                // at (20, 30) whose bit 9 is set (row 1, column 2) covers (21, 30).
                const int anchorColumn = static_cast<int>((word >> 30) & 3), anchorRow = static_cast<int>((word >> 28) & 3);
                for (int r = 0; r < 4 && !hit; ++r)
                    for (int c = 0; c < 4 && !hit; ++c)
                        if ((word >> (15 - (4 * r + c))) & 1)
                            hit = inRect(tx + c - anchorColumn, ty + r - anchorRow);
                // The object's own tile counts too, so one with an empty footprint can still be
                // removed.
                if (!hit && !inRect(tx, ty))
                    return;
                RemoveObject(object);
                modified = 1;
            });
}

void ScatterTrash(int terrainSize)
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return;
    const STileRect& edit = world->rect;
    const int step = terrainSize + 4;
    for (int y = edit.top; y < edit.bottom - 1; y += step)
        for (int x = edit.left; x < edit.right - 1; x += step) {
            // Both numbers are drawn before the bounds test, x first, so every block uses two
            // draws even when its corner is dropped.
            const int r1 = EditorRandom(), r2 = EditorRandom();
            // The factor is about 1 / 32767 and scales the draw to the block: with a step of 5, a
            // draw of 16384 gives 2.5, cut to 2.
            const int ox = static_cast<int>(static_cast<float>(r1) * static_cast<float>(step) * 3.0518509e-05f);
            const int oy = static_cast<int>(static_cast<float>(r2) * static_cast<float>(step) * 3.0518509e-05f);
            if (x + ox < edit.right - 1 && y + oy < edit.bottom - 1)
                SetTerrainCorner(*world, -1, 1, x + ox, y + oy);
        }
}

void CLevelEditor::FillTerrainKind()
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return;
    const STileRect& edit = world->rect;
    const SEditorState& s = EditorState();
    SWorldPlanes& p = Planes();
    for (int y = edit.top; y < edit.bottom - 1; ++y)
        for (int x = edit.left; x < edit.right - 1; ++x) {
            const int corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
            int kinds[4];
            for (int i = 0; i < 4; ++i) {
                // A corner of a kind that is not enabled keeps it, so the kinds are read back
                // afterwards instead of being taken as terrainKind.
                if (s.kindEnabled[KindAt(corners[i][0], corners[i][1])] != 0)
                    WriteKind(corners[i][0], corners[i][1], terrainKind);
                kinds[i] = KindAt(corners[i][0], corners[i][1]);
            }
            uint16_t list[kTerrainSetMaxTiles];
            const int n = GetTerrainTileCandidates(kinds, 0, list, 0);
            if (n > 0) {
                const int r = EditorRandom();
                // With 4 candidates, a draw of 16384 gives 4 * 16383 / 32767 = 1 and one of 32767
                // gives 3, the last. A draw of 0 makes the product negative, which the lower bound
                // covers.
                const int index = std::max(0, static_cast<int>(static_cast<int64_t>(n) * (r - 1) / 32767));
                p.textureWord[TileIndex(x, y)] = list[index];
            }
            uint32_t& word = p.tileWord[TileIndex(x, y)];
            // The class follows from the four kinds even where no texture fits and the old one
            // stays.
            word = (word & ~TileWord::kClassMask) | static_cast<uint32_t>(GetCornerKindClass(kinds));
            ReportEditorMapChange(kMapClass, x, y);
        }
    // Runs after the loop, so that joins and rock are worked out from the new classes of the whole
    // map.
    UpdateTerrainRect(edit, TerrainPass::kTiles | TerrainPass::kJoins | TerrainPass::kTilesAfterAltitudes);
}
