// Bridge pieces: narrow pieces (flags 0x1, 0x2) join into a bridge and choose their variant and
// heading from their neighbours; wide pieces (0x4) lie as they are placed. Both turn their tiles
// into bridge tiles with the deck as surface, open the tile connections along the deck, and hit
// the units on the deck when they go.
#include <algorithm>
#include <cstdlib>

#include "objects/system/object_services.h"
#include "objects_passive/passive.h"
#include "objects_passive/pieces/piece_grid.h"
#include "objects_passive/pieces/pieces.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/heading.h"
#include "world/tiles/map_object_tiles.h"
#include "world/tiles/tile_queries.h"
#include "world/world_services.h"

using namespace pieces;

namespace {

// Columns of kBridgeConnections. The variant is the low half of the template reference, so records
// 0-6 are pieces that can join; AddBridgeConnection leaves a higher record alone.
constexpr int kBridgeVariants = 7;
constexpr uint32_t kUnitClass = 0x300101;
// The unit record's movement word (bits 3-5 the movement class).
constexpr int kUnitMovementWord = 43;

// The connections of a placed narrow piece by heading quarter and variant.
constexpr uint32_t kBridgeConnections[4][kBridgeVariants] = {
    {4, 5, 12, 14, 15, 7, 13}, {8, 10, 9, 13, 15, 14, 11}, {1, 5, 3, 11, 15, 13, 7}, {2, 10, 6, 7, 15, 11, 14}};

// The quarter times 64 is the heading byte, so quarter 3 means heading 192.
struct SVariantQuarter {
    uint8_t variant;
    uint8_t quarter;
};
// Variant and quarter by connection mask and build direction (-1, 0, 1, 2, 3).
constexpr SVariantQuarter kBridgeChoice[16][5] = {
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, {{0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2}},
    {{0, 3}, {0, 3}, {0, 3}, {0, 3}, {0, 3}}, {{2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, {{1, 0}, {0, 0}, {0, 2}, {0, 0}, {0, 0}},
    {{2, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3}}, {{3, 3}, {5, 0}, {6, 2}, {3, 3}, {3, 3}},
    {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}, {{2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}},
    {{1, 1}, {0, 1}, {0, 1}, {0, 3}, {0, 1}}, {{3, 2}, {3, 2}, {3, 2}, {5, 3}, {6, 1}},
    {{2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}}, {{3, 1}, {6, 0}, {5, 2}, {3, 1}, {3, 1}},
    {{3, 0}, {3, 0}, {3, 0}, {6, 3}, {5, 1}}, {{4, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 0}},
};

// The table is indexed by direction + 1, and a direction outside 0-3 falls back to column 0. The
// build direction can outweigh the mask: mask 5 (above and below) gives the straight variant 1
// without a direction, but variant 0 at quarter 0 for direction 0 and at quarter 2 for direction
// 1.
SVariantQuarter BridgeChoice(uint32_t mask, int direction)
{
    return kBridgeChoice[mask & 15][direction >= 0 && direction <= 3 ? direction + 1 : 0];
}

// The four neighbouring tiles in the order bridges visit them, with the bit each adds.
struct SNeighbour {
    int dx, dy;
    uint32_t bit;
};
// The index is the direction number of narrow pieces and of their build state: 0 up, 1 down, 2
// left, 3 right. WideBridgeEdgeOpen counts 0 up, 1 right, 2 down, 3 left, so the two numberings
// must not be mixed.
constexpr SNeighbour kNeighbours[4] = {{0, -1, 1}, {0, 1, 4}, {-1, 0, 8}, {1, 0, 2}};

// Whether a bridge piece found on a neighbour joins a piece of `templateRef`, `flags` at deck z.
bool Matches(int32_t templateRef, uint32_t flags, int z, CMapObject& found)
{
    // Deck heights must be equal, with no tolerance. The class test also has to come first,
    // because the cast below relies on it.
    if (!IsKind(found.GetClassId(), ClassId::Passive) || int(found.GetPosition().z) != z)
        return false;
    const auto& other = static_cast<CPassive&>(found);
    // Pieces with the deck on top join across type tables; the others need the same table,
    // whatever their variant.
    if (flags & PassiveFlag::DeckOnTop)
        return (other.PassiveFlags() & PassiveFlag::DeckOnTop) != 0;
    return TypeTable(other.GetTemplateRef()) == TypeTable(templateRef);
}

// Calls f(piece) with the bridge piece over a tile (its reference released afterwards); false
// when the tile holds none.
template <class F>
bool WithBridgeOn(int x, int y, F&& f)
{
    CMapObject* found = nullptr;
    if (!GetBridgeOnTile(x, y, 0, &found) || found == nullptr)
        return false;
    // The reference is given back as soon as f returns, so an f that wants to keep the piece must
    // take its own, as JoinBridgeNeighbours does.
    f(*found);
    found->Release();
    return true;
}

// The first unit on the tiles around (u, w), row by row, that is stepping onto (u, w): the tile
// carries the mark of a unit stepping onto it, and the unit is moving between tiles with its
// heading toward it. A counted reference, or null.
CMapObject* UnitSteppingOnto(int u, int w, int layer)
{
    constexpr uint32_t kSteppingOnto = 1; // the layer mark of a unit stepping onto a tile
    // The tile's mark is tested first, so the eight tiles around it are searched only when a step
    // onto it is under way.
    if (!IsPlaneTile(u, w) || TileWord::Occupant(Planes().tileWord[TileIndex(u, w)], layer) != kSteppingOnto)
        return nullptr;
    CMapObject* found = nullptr;
    for (int y = w - 1; y <= w + 1 && found == nullptr; ++y)
        for (int x = u - 1; x <= u + 1 && found == nullptr; ++x) {
            if ((x == u && y == w) || !IsPlaneTile(x, y))
                continue;
            // The direction from the searched tile to (u, w), against which the unit's heading is
            // compared.
            const int toward = AngleOf(u - x, w - y);
            ForEachLiveInRect(STileRect{x, y, x + 1, y + 1}, [&](CGameObject& object) {
                if (found != nullptr || !IsKind(object.GetClassId(), kUnitClass) ||
                    !IsKind(object.GetClassId(), ClassId::MapObject))
                    return;
                auto& unit = static_cast<CMapObject&>(object);
                // The difference is taken as a signed byte so that it wraps round the circle:
                // heading 250 against direction 4 gives 246, read as -10. Differences from -31 to
                // 31 count as heading toward the tile.
                const int off = int(int8_t(uint8_t(unit.GetDirection().heading - toward)));
                if (unit.GetTileX() != x || unit.GetTileY() != y || unit.GetPosition().Layer() != layer ||
                    !unit.IsInMotion() || off <= -32 || off >= 32)
                    return;
                found = &unit;
                // Counted while the walk still holds the object; the caller has to release it.
                found->AddRef();
            });
        }
    return found;
}

bool IsBridgeTile(int x, int y)
{
    return IsPlaneTile(x, y) && (Planes().tileWord[TileIndex(x, y)] & TileWord::kClassMask) == TileWord::kClassBridge;
}

} // namespace

// Picks variant and heading for one tile of a planned bridge before it is placed. The connection
// mask is gathered from the nearby planned tiles, the build direction and the pieces already on
// the map, and then looked up in kBridgeChoice.
void ChooseBridgePiece(const SBridgeTile* tiles, int count, int index, int direction, int z, int32_t templateRef,
                       int* variant, int* heading)
{
    const int x0 = tiles[index].x, y0 = tiles[index].y;
    uint32_t mask = 0;
    // Looks at up to four list entries on either side, cut to the list: index 2 of 5 tiles scans
    // entries 0 to 4. Entries that do not share a side with the tile add nothing.
    for (int i = std::max(0, index - 4); i <= std::min(count - 1, index + 4); ++i) {
        if (i == index)
            continue;
        // A word of 0 ends the whole scan, not just this entry's turn.
        if (tiles[i].word == 0)
            break;
        for (const SNeighbour& n : kNeighbours)
            if (tiles[i].x == x0 + n.dx && tiles[i].y == y0 + n.dy)
                mask |= n.bit;
    }
    mask |= DirectionBit(direction);
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    // Without a record the flags are 0, so Matches falls back to comparing type tables.
    const uint32_t flags = record ? uint32_t(record->GetValue(PassiveValue::Flags)) : 0;
    for (const SNeighbour& n : kNeighbours)
        WithBridgeOn(x0 + n.dx, y0 + n.dy, [&](CMapObject& found) {
            if (Matches(templateRef, flags, z, found))
                mask |= n.bit;
        });
    // For example, mask 3 (above and right) gives variant 2 at quarter 2, heading 128, for every
    // build direction.
    const SVariantQuarter choice = BridgeChoice(mask, direction);
    *variant = choice.variant;
    *heading = choice.quarter * 64;
}

bool CPassive::BridgeMatches(CMapObject& other)
{
    return Matches(GetTemplateRef(), PassiveFlags(), m_position.z, other);
}

void CPassive::PlaceBridge(int tileX, int tileY, int heading, int z, int state)
{
    m_pieceState = int8_t(state);
    // Calls the base placement directly, so the scatter and snapping of CPassive's own version do
    // not move the piece.
    CMapObject::SetCellPosition(tileX, tileY, 0, heading, 1);
    // Must come after the placement and before the next two steps: StampBridge reads the deck
    // height from the position, and the neighbours compare it when joining.
    m_position.z = uint16_t(z);
    StampBridge(4, tileX, tileY, heading);
    if (PassiveFlags() & (PassiveFlag::BridgePiece | PassiveFlag::DeckOnTop))
        JoinBridgeNeighbours();
}

// Changes the neighbours, not this piece, whose own variant and heading must already be chosen.
void CPassive::JoinBridgeNeighbours()
{
    const int x = m_position.TileX(), y = m_position.TileY();
    // This piece as each neighbour sees it: the piece above has it below (1), and so on.
    static constexpr int kSeenFrom[4] = {1, 0, 3, 2};
    for (int i = 0; i < 4; ++i) {
        // Holds the neighbour past the lookup, which drops its own reference before
        // AddBridgeConnection runs.
        TRefPtr<CPassive> neighbour;
        WithBridgeOn(x + kNeighbours[i].dx, y + kNeighbours[i].dy, [&](CMapObject& found) {
            if (&found != this && BridgeMatches(found))
                neighbour = static_cast<CPassive*>(&found);
        });
        if (neighbour)
            neighbour->AddBridgeConnection(kSeenFrom[i]);
    }
}

void CPassive::AddBridgeConnection(int direction)
{
    const int quarter = m_direction.heading >> 6;
    const int variant = GetTemplateRef() & 0xFFFF;
    // Keeps the column index inside the connection table.
    if (variant >= kBridgeVariants)
        return;
    // The present connections are read back from the shown variant and heading, not stored. One
    // that the build direction kept out of the choice is therefore absent here and can be added
    // again with the same result.
    const uint32_t own = kBridgeConnections[quarter][variant];
    const uint32_t mask = own | DirectionBit(direction);
    // The connection is already there. Unlike Rejoin, a change here is not passed on to further
    // neighbours either.
    if (mask == own)
        return;
    // A straight piece at heading 0 has connections 5; joined from the right (2) the mask becomes
    // 7, which without a build direction gives variant 3 at heading 192.
    const SVariantQuarter choice = BridgeChoice(mask, m_pieceState);
    const uint8_t heading = uint8_t(choice.quarter * 64);
    if (m_direction.heading != heading)
        m_direction.heading = heading;
    if (choice.variant != variant)
        SwitchVariant(choice.variant);
}

// Setting and clearing share one walk over the footprint. The heading comes from the caller but
// the height from m_position, so z must be set before stamping and still be the deck's when
// clearing.
void CPassive::StampBridge(int value, int tileX, int tileY, int heading)
{
    const uint32_t flags = PassiveFlags();
    const int kind = int(GetMapMarkKind() & 0xFF);
    const int z = m_position.z;
    const uint32_t word = PieceFootprint(*this, heading);
    const IObjectMesh* mesh = GetMesh();
    const int quarter = (heading & 0xFF) >> 6;
    CWorld* world = WorldAt(tileX, tileY);
    const bool displayed = world && WorldServices().worldMap->ShownWorld() == world;
    SWorldPlanes& planes = Planes();
    ForEachFootprintCell(word, tileX, tileY, [&](int u, int w, int r, int c) {
        if (!IsPlaneTile(u, w))
            return;
        const int i = TileIndex(u, w);
        const int water = WaterAt(u, w), ground = GroundAt(u, w);
        uint32_t tileClass = TileWord::kClassBridge;
        // Clearing works out the class afresh from the heights: ground below the water level
        // becomes shallow water, anything else free ground.
        if (!value)
            tileClass = ground < water ? TileWord::kClassShallow : TileWord::kClassFree;
        planes.tileWord[i] = (planes.tileWord[i] & ~TileWord::kClassMask) | tileClass;
        if (displayed)
            WorldServices().worldMap->UpdateTile(1, u, w, 0);
        int surface = ground;
        if (value) {
            surface = z;
            // With the deck on top the surface is z plus the mesh height: the whole mesh's for a
            // single-tile piece, the turned cell's for a larger one, and 0 without a mesh.
            if (flags & PassiveFlag::DeckOnTop)
                surface += GetSingleTile() ? (mesh ? mesh->GetHeight() : 0) : FootprintCellHeight(mesh, quarter, r, c);
        }
        // Clearing puts the ground height back, also where water lies above it.
        planes.topHeight[0][i] = uint16_t(surface);
        // The clearance is measured from the higher of water and ground: deck 300 over water 200
        // and ground 150 gives 100.
        SetTileHeightClass(value ? 1 : 0, u, w, z - std::max(water, ground));
        if (flags & PassiveFlag::TrackPiece)
            planes.tileFlags[i] = value ? uint8_t(planes.tileFlags[i] | TileBlockedFlag(0))
                                        : uint8_t(planes.tileFlags[i] & ~TileBlockedFlag(0));
        if (kind != 255)
            MarkOnWorldMap(kind, u, w, 0, value != 0);
    });
    if (world) {
        // Grown by one tile on each side so that the tiles bordering the footprint are reported as
        // changed too.
        STileRect changed = FootprintRectAt(word, tileX, tileY);
        changed.left -= 1;
        changed.top -= 1;
        changed.right += 1;
        changed.bottom += 1;
        world->OnTerrainChanged(changed, 0, 0);
    }
}

void CPassive::OpenBridgeEdges()
{
    const int x = m_position.TileX(), y = m_position.TileY();
    // A tile holds the joins toward up, left, up-left and up-right; the other four belong to its
    // neighbours. The right side is thus the left join of (x + 1, y), and the lower left diagonal
    // the up-right join of (x - 1, y + 1).
    constexpr uint32_t b4 = TileWord::kJoinUp, b5 = TileWord::kJoinLeft;
    constexpr uint32_t b6 = TileWord::kJoinUpLeft, b7 = TileWord::kJoinUpRight;
    auto joined = [&](int u, int v) {
        // The neighbour must already be stamped as a bridge tile, so stamping has to come before
        // opening the edges.
        if (!IsBridgeTile(u, v))
            return false;
        bool match = false;
        WithBridgeOn(u, v, [&](CMapObject& found) { match = BridgeMatches(found); });
        return match;
    };
    // 1. The four sides.
    SetJoin(x, y, b4, joined(x, y - 1));
    SetJoin(x + 1, y, b5, joined(x + 1, y));
    SetJoin(x, y + 1, b4, joined(x, y + 1));
    SetJoin(x, y, b5, joined(x - 1, y));
    // 2. The diagonals, open only where all three tiles of the corner belong to the bridge.
    SetJoin(x, y, b6, joined(x - 1, y - 1) && joined(x - 1, y) && joined(x, y - 1));
    SetJoin(x, y, b7, joined(x + 1, y - 1) && joined(x, y - 1) && joined(x + 1, y));
    SetJoin(x - 1, y + 1, b7, joined(x - 1, y + 1) && joined(x - 1, y) && joined(x, y + 1));
    SetJoin(x + 1, y + 1, b6, joined(x + 1, y + 1) && joined(x + 1, y) && joined(x, y + 1));
    // 3. No cutting a corner past the deck between two tiles of open ground.
    auto openGround = [](int u, int v) {
        if (!IsPlaneTile(u, v))
            return false;
        const uint32_t word = Planes().tileWord[TileIndex(u, v)];
        return TileWord::Occupant(word, 0) != 4 && (word & TileWord::kClassMask) != TileWord::kClassBridge;
    };
    // The up-right join of (x - 1, y) leads to (x, y - 1) and so passes this tile's upper left
    // corner. The three tests below do the same for the other corners.
    if (openGround(x, y - 1) && openGround(x - 1, y))
        SetJoin(x - 1, y, b7, false);
    if (openGround(x + 1, y) && openGround(x, y - 1))
        SetJoin(x + 1, y, b6, false);
    if (openGround(x, y + 1) && openGround(x + 1, y))
        SetJoin(x, y + 1, b7, false);
    if (openGround(x - 1, y) && openGround(x, y + 1))
        SetJoin(x, y + 1, b6, false);
    // 4. The ramp end: the side of the build direction opens where the bank meets the deck.
    if (m_pieceState < 0 || m_pieceState > 3)
        return;
    int deck = m_position.z;
    if ((PassiveFlags() & PassiveFlag::DeckOnTop) && GetMesh())
        deck += GetMesh()->GetHeight();
    // The two corner points of the side facing the build direction, as dx, dy pairs: direction 3
    // checks (x + 1, y) and (x + 1, y + 1).
    static constexpr int kSide[4][4] = {{0, 0, 1, 0}, {0, 1, 1, 1}, {0, 0, 0, 1}, {1, 0, 1, 1}};
    const int* side = kSide[m_pieceState];
    // Both points must lie within 39 of the deck: a deck at 200 takes ground from 161 to 239.
    // Otherwise the side stays as step 1 left it.
    if (std::abs(GroundAt(x + side[0], y + side[1]) - deck) > 39 ||
        std::abs(GroundAt(x + side[2], y + side[3]) - deck) > 39)
        return;
    static constexpr int kOpen[4][2] = {{0, 0}, {0, 1}, {0, 0}, {1, 0}};
    // Must come after step 1, which closes this side when no bridge piece lies beyond it.
    // Directions 1 and 3 write to the neighbouring tile, which holds that join.
    SetJoin(x + kOpen[m_pieceState][0], y + kOpen[m_pieceState][1], m_pieceState < 2 ? b4 : b5, true);
}

void CPassive::OpenWideBridgeEdges()
{
    const int layer = m_position.Layer();
    if (layer >= kWorldLayers)
        return;
    const uint32_t word = PieceFootprint(*this, m_direction.heading);
    const int ownX = m_position.TileX(), ownY = m_position.TileY();
    auto under = [&](int u, int v) { return FootprintCoversTile(word, ownX, ownY, u, v); };
    const uint32_t b4 = JoinUp(layer), b5 = JoinLeft(layer), b6 = JoinUpLeft(layer), b7 = JoinUpRight(layer);
    // Joins between two tiles of the footprint open; on its boundary the sides ask
    // WideBridgeEdgeOpen, while diagonals leading out of the footprint are closed.
    ForEachFootprintCell(word, ownX, ownY, [&](int u, int v, int, int) {
        SetJoin(u, v, b4, under(u, v - 1) || WideBridgeEdgeOpen(0, u, v, layer));
        SetJoin(u, v, b7, under(u + 1, v - 1));
        SetJoin(u + 1, v, b5, under(u + 1, v) || WideBridgeEdgeOpen(1, u, v, layer));
        SetJoin(u + 1, v + 1, b6, under(u + 1, v + 1));
        SetJoin(u, v + 1, b4, under(u, v + 1) || WideBridgeEdgeOpen(2, u, v, layer));
        SetJoin(u - 1, v + 1, b7, under(u - 1, v + 1));
        SetJoin(u, v, b5, under(u - 1, v) || WideBridgeEdgeOpen(3, u, v, layer));
        SetJoin(u, v, b6, under(u - 1, v - 1));
        // At an outer corner of the footprint, closes the diagonal between the two outside tiles,
        // which would cut across the deck's corner.
        if (!under(u, v - 1) && !under(u - 1, v))
            SetJoin(u - 1, v, b7, false);
        if (!under(u + 1, v) && !under(u, v - 1))
            SetJoin(u + 1, v, b6, false);
        if (!under(u, v + 1) && !under(u + 1, v))
            SetJoin(u, v + 1, b7, false);
        if (!under(u - 1, v) && !under(u, v + 1))
            SetJoin(u, v + 1, b6, false);
    });
}

bool CPassive::WideBridgeEdgeOpen(int direction, int u, int v, int layer)
{
    const int quarter = m_direction.heading >> 6;
    const bool alongY = direction == 0 || direction == 2;
    // Only the two ends of the deck can open: up and down for quarters 0 and 2, left and right for
    // 1 and 3. This also rejects a bad direction before it indexes the tables below.
    if (alongY != (quarter == 0 || quarter == 2) || direction < 0 || direction > 3)
        return false;
    static constexpr int kStep[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    static constexpr int kPoints[4][4] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {0, 1, 1, 1}, {0, 0, 0, 1}};
    const int nx = u + kStep[direction][0], ny = v + kStep[direction][1];
    bool found = false, open = false;
    if (layer == 0)
        found = WithBridgeOn(nx, ny, [&](CMapObject& other) {
            if (!IsKind(other.GetClassId(), ClassId::Passive))
                return;
            const auto& piece = static_cast<CPassive&>(other);
            const int otherQuarter = piece.GetDirection().heading >> 6;
            // Comparing the lowest bit of the quarters accepts a piece turned by 180 degrees. The
            // deck heights may differ by up to 9.
            open = (piece.PassiveFlags() & PassiveFlag::WideBridge) && (otherQuarter & 1) == (quarter & 1) &&
                   std::abs(int(piece.GetPosition().z) - int(m_position.z)) < 10;
        });
    // A bridge piece on the next tile settles the answer; the ground there is consulted only when
    // there is none.
    if (found)
        return open;
    if (!IsPlaneTile(nx, ny))
        return false;
    const uint32_t neighbour = Planes().tileWord[TileIndex(nx, ny)];
    if (TileWord::Occupant(neighbour, layer) == 4 ||
        (layer == 0 && (neighbour & TileWord::kClassMask) == TileWord::kClassBridge))
        return false;
    const int* p = kPoints[direction];
    auto height = [&](int px, int py) { return layer == 0 ? GroundAt(px, py) : int(kFlatGround); };
    // Both ends of the shared edge must be less than 20 from the deck: at z 100, ground from 81 to
    // 119 opens it. Layers other than 0 use the flat ground height instead.
    return std::abs(height(u + p[0], v + p[1]) - int(m_position.z)) < 20 &&
           std::abs(height(u + p[2], v + p[3]) - int(m_position.z)) < 20;
}

void CPassive::LowerBanks(int tileX, int tileY, int z, int direction)
{
    static constexpr int kPoints[5][4][2] = {
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, // -1: the whole tile
        {{0, 1}, {1, 1}, {-1, -1}, {-1, -1}}, {{0, 0}, {1, 0}, {-1, -1}, {-1, -1}},
        {{1, 0}, {1, 1}, {-1, -1}, {-1, -1}}, {{0, 0}, {0, 1}, {-1, -1}, {-1, -1}},
    };
    if (direction < -1 || direction > 3)
        return;
    CWorld* world = WorldAt(tileX, tileY);
    const bool displayed = world && WorldServices().worldMap->ShownWorld() == world;
    // Row 0 is direction -1, hence the + 1. A pair of -1 ends a row that has just two points.
    for (const auto& point : kPoints[direction + 1]) {
        if (point[0] < 0)
            break;
        const int u = tileX + point[0], v = tileY + point[1];
        // Skips points that lie 10 or more below the deck: at z 100, ground 90 is left alone and
        // ground 91 is lowered.
        if (!IsPlaneTile(u, v) || !(z < GroundAt(u, v) + 10))
            continue;
        // The point goes to 20 below the deck, z 100 giving 80. The clamp stops a low deck from
        // wrapping round in the unsigned 16-bit height: z 15 gives 0, not 65531.
        Planes().groundHeight[TileIndex(u, v)] = uint16_t(std::clamp(z - 20, 0, 0xFFFF));
        if (displayed)
            WorldServices().worldMap->UpdateTile(2, u, v, 0);
    }
}

void CPassive::CollapseDeck()
{
    const int layer = m_position.Layer();
    if (layer >= kWorldLayers)
        return;
    // A copy, so the walk and the hits keep using the place where the bridge stood, whatever the
    // hits set off.
    const SMapPosition at = m_position;
    ForEachFootprintCell(PieceFootprint(*this, m_direction.heading), at.TileX(), at.TileY(),
                         [&](int u, int w, int, int) {
                             CMapObject* victim = nullptr;
                             // A unit standing on the tile is taken first; one still stepping onto
                             // it is looked for only when none stands there. Either way the
                             // reference is counted, and each path below releases it.
                             if (!GetUnitOnTile(u, w, layer, &victim) || victim == nullptr)
                                 victim = UnitSteppingOnto(u, w, layer);
                             if (victim == nullptr)
                                 return;
                             if (!IsKind(victim->GetClassId(), kUnitClass)) {
                                 victim->Release();
                                 return;
                             }
                             // A unit that moves on water as well as on land rides out the fall where water is below.
                             const int movement = (victim->GetTemplateValue(kUnitMovementWord) >> 3) & 7;
                             uint32_t groundClass = 15;
                             if (layer == 0)
                                 groundClass = Planes().tileWord[TileIndex(u, w)] & TileWord::kClassMask;
                             else if (Planes().tileWord[TileIndex(u, w)] & TileWord::LayerBit(layer))
                                 groundClass = 0;
                             const bool spared = movement == 1 && groundClass >= TileWord::kClassShallow &&
                                                 groundClass <= TileWord::kClassDeepInner;
                             if (!spared)
                                 victim->HitNoSource(at, -1, 32767, 0, 1);
                             // Released after the hit, so the unit stays valid while the hit is
                             // being dealt with.
                             victim->Release();
                         });
}
