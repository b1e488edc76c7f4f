/*
 * Writes objects into the shared tile planes and answers which tiles they cover. Footprints are
 * walked cell by cell from the word for a heading; the walk sets occupant fields or clears the
 * passage bits between tiles, and tiles outside the planes are dropped at the write. Clearing
 * passage bits is one-way here. The two refresh passes at the end visit the objects in the cells
 * around a rectangle and have them close their edges again or settle on the ground.
 */
#include "world/tiles/map_object_tiles.h"

#include <algorithm>

#include "objects/map_object.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/footprint.h"
#include "world/tiles/map_object_shape.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

namespace {

constexpr int kHeightClassFloor = 384;

// The range tests come first, so the shift stays within bits 0 to 15 and never reaches the offset
// bits. Row 1, column 2 is bit 15 - 4 - 2 = 9.
bool MaskCovers(uint32_t word, int row, int column)
{
    return row >= 0 && row < 4 && column >= 0 && column < 4 && (word & (1u << (15 - 4 * row - column)));
}

// Calls f(u, v, row, column) for every tile under the footprint of `word` anchored at (x, y),
// row-major from mask bit 15.
template <class F>
void ForEachFootprintTile(uint32_t word, int x, int y, F&& f)
{
    // The tiles are not clipped to the map, so a callback must check them before it touches a
    // plane.
    const int top = y - FootprintRowOffset(word);
    const int left = x - FootprintColumnOffset(word);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (MaskCovers(word, r, c))
                f(left + c, top + r, r, c);
}

uint32_t* TileWordPtr(int x, int y) { return IsPlaneTile(x, y) ? &Planes().tileWord[TileIndex(x, y)] : nullptr; }

void ClearBits(int x, int y, uint32_t bits)
{
    if (uint32_t* word = TileWordPtr(x, y))
        *word &= ~bits;
}

// A neighbour that keeps the diagonal past a corner open: a passage stamp (field 4) or, on the
// surface, a bridge tile.
bool KeepsCornerOpen(int x, int y, int layer)
{
    const uint32_t* word = TileWordPtr(x, y);
    if (word == nullptr)
        return false;
    if (TileWord::Occupant(*word, layer) == TileWord::kOccupantPassage)
        return true;
    return layer == 0 && (*word & TileWord::kClassMask) == TileWord::kClassBridge;
}

// The grown and clipped rectangle of the refresh passes; false when it holds no cell row.
bool GrowRect(const CWorld& world, const STileRect& rect, STileRect* out)
{
    // The result is inclusive on all four sides and stays inside the world. In a world from 0 to
    // 64, a span of 8 to 12 grows to 7 to 13, which touches cells 1 to 3.
    const STileRect& w = world.rect;
    out->left = rect.left > w.left ? rect.left - 1 : w.left;
    out->top = rect.top > w.top ? rect.top - 1 : w.top;
    out->right = rect.right < w.right - 1 ? rect.right + 1 : w.right - 1;
    out->bottom = rect.bottom < w.bottom - 1 ? rect.bottom + 1 : w.bottom - 1;
    return out->bottom / 4 >= out->top / 4;
}

// Walks the cells of the grown rectangle and tells each selected object.
template <class Select, class Tell>
bool RefreshPass(const CWorld& world, const STileRect& rect, int layer, Select&& select, Tell&& tell)
{
    STileRect grown;
    if (!GrowRect(world, rect, &grown))
        return false;
    bool told = false;
    for (int cy = grown.top / 4; cy <= grown.bottom / 4; ++cy) {
        for (int cx = grown.left / 4; cx <= grown.right / 4; ++cx) {
            ForEachLiveInCell(cx, cy, [&](CGameObject& entry) {
                CMapObject* object = HostMapObject(entry);
                if (object == nullptr)
                    return;
                // The reference is held across both callbacks, so the object outlives whatever
                // they do to it until the Release below.
                object->AddRef();
                SMapPosition at;
                if (select(*object, cx, cy, &at)) {
                    const int tileX = (at.x >> 8) & 0xFF;
                    const int tileY = (at.y >> 8) & 0xFF;
                    // An object with a footprint passes without the tile test, because its own
                    // tile may lie outside the rectangle while other tiles of it lie inside. The
                    // layer must match in either case.
                    const bool inside = object->GetSingleTile() == 0 || (tileX >= grown.left && tileX <= grown.right &&
                                                                         tileY >= grown.top && tileY <= grown.bottom);
                    if (inside && at.Layer() == layer) {
                        tell(*object);
                        told = true;
                    }
                }
                object->Release();
            });
        }
    }
    return told;
}

} // namespace

// dx and dy count from the object's own tile, so (0, 0) asks about the mask cell it stands on.
bool FootprintCovers(CMapObject& object, int dx, int dy)
{
    const uint32_t word = FootprintWordOf(object, object.GetDirection().heading);
    return MaskCovers(word, dy + FootprintRowOffset(word), dx + FootprintColumnOffset(word));
}

// Points are x, y pairs, so the array holds 2 x count values. A count of 0 gives false here and
// true in FootprintCoversAllPoints.
bool FootprintCoversAnyPoint(CMapObject& object, int anchorX, int anchorY, int heading, const int32_t* points,
                             int count)
{
    const uint32_t word = FootprintWordOf(object, heading);
    for (int i = 0; i < count; ++i)
        if (FootprintCoversTile(word, anchorX, anchorY, points[2 * i], points[2 * i + 1]))
            return true;
    return false;
}

bool FootprintCoversAllPoints(CMapObject& object, int anchorX, int anchorY, int heading, const int32_t* points,
                              int count)
{
    const uint32_t word = FootprintWordOf(object, heading);
    for (int i = 0; i < count; ++i)
        if (!FootprintCoversTile(word, anchorX, anchorY, points[2 * i], points[2 * i + 1]))
            return false;
    return true;
}

void NearestFootprintTile(CMapObject& object, int pointX, int pointY, int* outX, int* outY)
{
    const SMapPosition& p = object.GetPosition();
    *outX = p.TileX();
    *outY = p.TileY();
    // The object's own tile, set above, is the answer for a single-tile object and also for an
    // empty mask.
    if (object.GetSingleTile())
        return;
    int best = 2147483647;
    ForEachFootprintTile(FootprintWordOf(object, object.GetDirection().heading), p.TileX(), p.TileY(),
                         [&](int u, int v, int, int) {
                             const int dx = std::abs(pointX - u);
                             const int dy = std::abs(pointY - v);
                             // An integer estimate of the straight distance: offsets 3 and 4 give
                             // 4 + 1 = 5. Since only a strictly smaller value replaces the best,
                             // ties go to the first tile in row order.
                             const int distance = std::max(dx, dy) + std::min(dx, dy) / 2;
                             if (distance < best) {
                                 best = distance;
                                 *outX = u;
                                 *outY = v;
                             }
                         });
}

void StampFootprintLayerField(CMapObject& object, int value, int tileX, int tileY, int layer, int heading)
{
    // A single -1 replaces tile and layer together with the object's own, even if the other
    // arguments were valid. The heading has its own -1 default.
    if (tileX == -1 || tileY == -1 || layer == -1) {
        tileX = object.GetPosition().TileX();
        tileY = object.GetPosition().TileY();
        layer = object.GetPosition().Layer();
    }
    if (heading == -1)
        heading = object.GetDirection().heading;
    if (layer < 0 || layer >= kWorldLayers)
        return;
    auto stamp = [&](int u, int v) {
        if (uint32_t* word = TileWordPtr(u, v))
            *word = TileWord::WithOccupant(*word, layer, uint32_t(value));
    };
    if (object.GetSingleTile()) {
        stamp(tileX, tileY);
        return;
    }
    ForEachFootprintTile(FootprintWordOf(object, heading), tileX, tileY, [&](int u, int v, int, int) { stamp(u, v); });
}

void CloseFootprintEdgesOf(CMapObject& object)
{
    const SMapPosition& p = object.GetPosition();
    CloseFootprintEdgesAt(object, p.TileX(), p.TileY(), p.Layer(), object.GetDirection().heading);
}

// Each tile stores four passage bits per layer, for the edges up (b4) and left (b5) and the
// diagonals up-left (b6) and up-right (b7); the other four directions are stored in the
// neighbours. Layer 0 uses bits 4 to 7, layer 1 bits 8 to 11.
void CloseFootprintEdgesAt(CMapObject& object, int tileX, int tileY, int layer, int heading)
{
    if (layer < 0 || layer >= kWorldLayers)
        return;
    const uint32_t b4 = 1u << (4 * layer + 4);
    const uint32_t b5 = b4 << 1;
    const uint32_t b6 = b4 << 2;
    const uint32_t b7 = b4 << 3;
    const IObjectMesh* mesh = object.GetMesh();
    // A set corner bit leaves that diagonal open. Without a mesh the mask is 0, so only
    // KeepsCornerOpen can spare one.
    const uint64_t corners = mesh ? mesh->GetCornerMask((heading >> 6) & 3) : 0;
    ForEachFootprintTile(FootprintWordOf(object, heading), tileX, tileY, [&](int u, int v, int r, int c) {
        // The tile's own four bits and one bit in each of four neighbours together cut all eight
        // directions.
        ClearBits(u, v, b4 | b5 | b6 | b7);
        ClearBits(u, v + 1, b4);
        ClearBits(u + 1, v, b5);
        ClearBits(u + 1, v + 1, b6);
        ClearBits(u - 1, v + 1, b7);
        const int k = 4 * r + c;
        struct SCorner {
            int ax, ay, bx, by; // the two neighbours the diagonal runs between
            int cx, cy;         // the tile that stores the diagonal
            uint32_t bit;
        };
        // Diagonals that pass a corner of this tile without entering it, each listed with the tile
        // that stores it. The first runs from (u - 1, v) up-right to (u, v - 1), so it is b7 of (u
        // - 1, v).
        const SCorner table[4] = {
            {u, v - 1, u - 1, v, u - 1, v, b7},
            {u + 1, v, u, v - 1, u + 1, v, b6},
            {u, v + 1, u + 1, v, u, v + 1, b7},
            {u - 1, v, u, v + 1, u, v + 1, b6},
        };
        for (int corner = 0; corner < 4; ++corner) {
            // Each mask cell has four bits from bit 63 down: row 1, column 2 is k = 6, and its
            // corner 3 is bit 63 - 24 - 3 = 36.
            if (corners & (uint64_t(1) << (63 - 4 * k - corner)))
                continue;
            const SCorner& t = table[corner];
            if (KeepsCornerOpen(t.ax, t.ay, layer) || KeepsCornerOpen(t.bx, t.by, layer))
                continue;
            ClearBits(t.cx, t.cy, t.bit);
        }
    });
}

void SetTileLayerField(int value, int tileX, int tileY, int layer, int height)
{
    if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= kWorldLayers)
        return;
    SWorldPlanes& planes = Planes();
    const int index = TileIndex(tileX, tileY);
    const int ground = layer == 0 ? planes.groundHeight[index] : kFlatGround;
    planes.tileWord[index] = TileWord::WithOccupant(planes.tileWord[index], layer, uint32_t(value));
    // A value of 0 puts the top back to the bare ground. Ground 300 with height 500 gives a top of
    // 800 while the tile is held.
    planes.topHeight[layer][index] = uint16_t(value ? ground + height : ground);
    // The height also gates the clearing, so a caller that frees a tile must pass the height it
    // was taken with, or a class set earlier remains.
    if (layer == 0 && height > kHeightClassFloor)
        SetHeightClass(tileX, tileY, value ? HeightClassFor(height) : 0);
}

void SetTileHeightClass(int set, int tileX, int tileY, int height)
{
    if (!IsPlaneTile(tileX, tileY))
        return;
    // Unlike SetTileLayerField, clearing here ignores the height. Setting with a height of 384 or
    // less leaves the present class as it is.
    if (set == 0)
        SetHeightClass(tileX, tileY, 0);
    else if (height > kHeightClassFloor)
        SetHeightClass(tileX, tileY, HeightClassFor(height));
}

// Only objects that count as tile occupants and report a position for the visited cell are told;
// that position decides the tile and layer tests.
bool RecloseFootprintEdgesInRect(const CWorld& world, const STileRect& rect, int layer)
{
    return RefreshPass(
        world, rect, layer,
        [](CMapObject& object, int cx, int cy, SMapPosition* at) {
            return object.CountsAsTileOccupant(1) != 0 && object.GetPositionInCell(at, cx, cy) != 0;
        },
        [](CMapObject& object) { object.CloseFootprintEdges(); });
}

bool ResettleObjectsInRect(const CWorld& world, const STileRect& rect, int layer)
{
    return RefreshPass(
        world, rect, layer,
        [](CMapObject& object, int, int, SMapPosition* at) {
            *at = object.GetPosition();
            // Every hosted object is a candidate, judged by its own position, so only layer and
            // rectangle filter this pass.
            return true;
        },
        [](CMapObject& object) { object.SettleOnGround(); });
}
