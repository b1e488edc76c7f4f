// Joinable pieces (wall pieces and the like): each placed piece shows one of six variants, chosen
// with its heading from the pieces of its type table on the four neighbouring tiles. Variants are
// the records 0-5 of the piece's type table (the high half of the template reference).
#include "objects_passive/passive.h"
#include "objects_passive/pieces/pieces.h"
#include "objects_passive/pieces/wall_line_ends.h"

#include <vector>

#include "core/containers/ref_object.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"

namespace {

// Connection bits: 1 toward y - 1, 2 toward x + 1, 4 toward y + 1, 8 toward x - 1.
// The variant (0 single, 1 end, 2 straight, 3 bend, 4 T-junction, 5 crossing) and heading
// quarter of a piece with the connections of the index.
constexpr int kVariantOfMask[16] = {0, 1, 1, 3, 1, 2, 3, 4, 1, 3, 2, 4, 3, 4, 4, 5};
constexpr int kQuarterOfMask[16] = {0, 2, 3, 2, 0, 0, 3, 3, 1, 1, 1, 2, 0, 1, 0, 0};
constexpr int kVariantCount = 6;
// The connections of a placed piece by heading quarter and variant.
constexpr uint32_t kOwnConnections[4][kVariantCount] = {
    {0, 4, 5, 12, 14, 15}, {0, 8, 10, 9, 13, 15}, {0, 1, 5, 3, 11, 15}, {0, 2, 10, 6, 7, 15}};

int TypeTable(int32_t templateRef) { return int(uint32_t(templateRef) >> 16); }

// The connection bit of a neighbouring tile, 0 for any other tile.
uint32_t NeighbourBit(int x, int y, int u, int v)
{
    if (u == x && v == y - 1)
        return 1;
    if (u == x + 1 && v == y)
        return 2;
    if (u == x && v == y + 1)
        return 4;
    if (u == x - 1 && v == y)
        return 8;
    return 0;
}

// Visits the live objects of the cell that holds (x, y) and, for a tile in the first or last
// column or row of its cell, of the neighbouring cells on that side.
template <class F>
void ForEachAround(int x, int y, F&& f)
{
    const int cx = x / kTilesPerCell, cy = y / kTilesPerCell;
    const int left = x % kTilesPerCell == 0 ? cx - 1 : cx;
    const int right = x % kTilesPerCell == kTilesPerCell - 1 ? cx + 1 : cx;
    const int top = y % kTilesPerCell == 0 ? cy - 1 : cy;
    const int bottom = y % kTilesPerCell == kTilesPerCell - 1 ? cy + 1 : cy;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            if (row >= 0 && column >= 0 && row < kCellGridSize && column < kCellGridSize)
                ForEachLiveInCell(column, row, f);
}

// The joinable passive piece an object is, or null.
CPassive* AsJoinable(CGameObject& object)
{
    if (!IsKind(object.GetClassId(), ClassId::Passive))
        return nullptr;
    auto* piece = static_cast<CPassive*>(&object);
    return (piece->PassiveFlags() & PassiveFlag::Joinable) != 0 ? piece : nullptr;
}

// Building templates: the wall piece template (-1 none).
constexpr int kWallPieceTemplateValue = 90;

CWallLineEnds g_noWallLineEnds;
const TServiceSlot<CWallLineEnds> g_wallLineEndsSlot{"CWallLineEnds", &g_noWallLineEnds};

// The connection toward a wall building that ends a line at (x, y), by where its own tile lies.
uint32_t LineEndBit(int x, int y, int u, int v)
{
    if (u == x)
        return v < y ? 1 : v > y ? 4 : 0;
    if (v == y)
        return u < x ? 8 : 2;
    return 0;
}

} // namespace

CWallLineEnds& WallLineEnds::Get() { return g_wallLineEndsSlot.Get(); }

uint32_t JoinNeighbourMask(int32_t templateRef, int tileX, int tileY, int layer)
{
    uint32_t mask = 0;
    ForEachAround(tileX, tileY, [&](CGameObject& object) {
        if (IsKind(object.GetClassId(), ClassId::Building)) {
            // A wall building whose pieces are of this type table, one of whose ends lies here.
            const int32_t pieces = object.GetTemplateValue(kWallPieceTemplateValue);
            const SMapPosition& at = object.GetPosition();
            if (pieces != -1 && TypeTable(pieces) == TypeTable(templateRef) && at.Layer() == layer &&
                WallLineEnds::Get().IsLineEnd(&object, tileX, tileY, layer) != 0)
                mask |= LineEndBit(tileX, tileY, at.TileX(), at.TileY());
            return;
        }
        const CPassive* piece = AsJoinable(object);
        if (piece == nullptr || TypeTable(piece->GetTemplateRef()) != TypeTable(templateRef))
            return;
        const SMapPosition& at = piece->GetPosition();
        if (at.Layer() == layer)
            mask |= NeighbourBit(tileX, tileY, at.TileX(), at.TileY());
    });
    return mask;
}

void GetJoinVariant(int32_t templateRef, int tileX, int tileY, int layer, int previousX, int previousY, int* variant,
                    int* heading)
{
    *variant = 0;
    *heading = 0;
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    if (record == nullptr || !(uint32_t(record->GetValue(PassiveValue::Flags)) & PassiveFlag::Joinable))
        return;
    uint32_t mask = JoinNeighbourMask(templateRef, tileX, tileY, layer);
    if (previousX != -1 && previousY != -1)
        mask |= NeighbourBit(tileX, tileY, previousX, previousY);
    *variant = kVariantOfMask[mask];
    *heading = kQuarterOfMask[mask] * 64;
}

bool CPassive::SwitchVariant(int variant)
{
    return SwitchTemplate(int32_t(uint32_t(TypeTable(GetTemplateRef())) << 16 | uint32_t(variant)));
}

void CPassive::Rejoin()
{
    const int quarter = m_direction.heading >> 6;
    const int variant = GetTemplateRef() & 0xFFFF;
    // A record past the six variants (a construction site of the table) is no piece to turn.
    if (variant >= kVariantCount)
        return;
    const uint32_t own = kOwnConnections[quarter][variant];
    const uint32_t mask =
        own | JoinNeighbourMask(GetTemplateRef(), m_position.TileX(), m_position.TileY(), m_position.Layer());
    if (mask == own)
        return;
    const uint8_t heading = uint8_t(kQuarterOfMask[mask] * 64);
    if (m_direction.heading != heading)
        m_direction.heading = heading;
    if (kVariantOfMask[mask] != variant && !SwitchVariant(kVariantOfMask[mask]))
        return;
    JoinNeighbours();
}

void CPassive::JoinNeighbours()
{
    const int x = m_position.TileX(), y = m_position.TileY();
    const int table = TypeTable(GetTemplateRef());
    // Collected first: rejoining a piece walks the same cells again.
    std::vector<TRefPtr<CPassive>> neighbours;
    ForEachAround(x, y, [&](CGameObject& object) {
        CPassive* piece = AsJoinable(object);
        if (piece == nullptr || piece == this || TypeTable(piece->GetTemplateRef()) != table)
            return;
        if (NeighbourBit(x, y, piece->GetPosition().TileX(), piece->GetPosition().TileY()) != 0)
            neighbours.emplace_back(piece);
    });
    for (const TRefPtr<CPassive>& piece : neighbours)
        piece->Rejoin();
}
