// Line pieces (roads, tracks laid as lines) stamp the surface at their own height; track pieces
// are placed with their full orientation; corner and edge pieces close the one connection they
// lie across and give way to buildings; bridges, corners, edges and tracks write their own level
// lines.
#include <algorithm>
#include <cstdio>

#include "objects_passive/passive.h"
#include "objects_passive/pieces/piece_grid.h"
#include "world/tiles/map_object_tiles.h"
#include "world/world_services.h"

using namespace pieces;

// Puts line-laid pieces into the tile grid and takes them out again, cuts the tile connections
// that edge and corner pieces block, tests whether a building would displace such a piece, and
// writes its level text. The footprint word decides which tiles StampLine touches, while position,
// direction and m_pieceState feed the other steps. For edges and corners m_pieceState 0 to 3
// selects the side or corner, and closing and displacement must read it the same way. The grid
// planes are shared state, so a piece needs its height set before it is stamped.
void CPassive::PlaceRailroad(int tileX, int tileY, int layer, int z, int heading, int pitch, int roll)
{
    CMapObject::SetCellPosition(tileX, tileY, layer, heading, 1);
    // The cell placement takes only tile, layer and heading, so pitch, height and roll are filled
    // in after it and before the field is stamped.
    m_direction.tilt = uint8_t(pitch);
    m_position.z = uint16_t(z);
    m_direction.roll = uint8_t(roll);
    StampLayerField(4, -1, -1, -1, -1);
}

// A non-zero value stamps the piece and zero takes it off over the same walk. Tile and heading
// come from the caller but the height from m_position, so removal must pass the tile and heading
// used for stamping or other cells are cleared.
void CPassive::StampLine(int value, int tileX, int tileY, int heading)
{
    const uint32_t flags = PassiveFlags();
    const int kind = int(GetMapMarkKind() & 0xFF);
    const int z = m_position.z;
    const uint32_t word = PieceFootprint(*this, heading);
    SWorldPlanes& planes = Planes();
    ForEachFootprintCell(word, tileX, tileY, [&](int u, int w, int, int) {
        // A footprint may hang over the border of the planes; such cells are skipped one by one
        // and the rest are still written.
        if (!IsPlaneTile(u, w))
            return;
        const int i = TileIndex(u, w);
        planes.tileWord[i] = TileWord::WithOccupant(planes.tileWord[i], 0, uint32_t(value));
        // The height class is measured from the higher of water and ground, but a removed piece
        // leaves the bare ground as top height. With ground 100, water 120 and z 150, the
        // difference is 30 and the top height is 150 when stamped, 100 when removed.
        const int ground = std::max(WaterAt(u, w), GroundAt(u, w));
        planes.topHeight[0][i] = uint16_t(value ? z : GroundAt(u, w));
        SetTileHeightClass(value ? 1 : 0, u, w, z - ground);
        if (flags & PassiveFlag::TrackPiece)
            planes.tileFlags[i] = value ? uint8_t(planes.tileFlags[i] | TileBlockedFlag(0))
                                        : uint8_t(planes.tileFlags[i] & ~TileBlockedFlag(0));
        if (kind != 255)
            MarkOnWorldMap(kind, u, w, 0, value != 0);
    });
    if (CWorld* world = WorldAt(tileX, tileY)) {
        // The reported rectangle is one tile wider on each side than the footprint, so the direct
        // neighbours are included in the terrain change.
        STileRect changed = FootprintRectAt(word, tileX, tileY);
        changed.left -= 1;
        changed.top -= 1;
        changed.right += 1;
        changed.bottom += 1;
        world->OnTerrainChanged(changed, 0, 0);
    }
}

// The first matching flag wins, so the order matters: Unstamped holds back only the default
// closing of the base class, not that of bridges, corners or edges.
void CPassive::CloseFootprintEdges()
{
    const uint32_t flags = PassiveFlags();
    if (flags & (PassiveFlag::BridgePiece | PassiveFlag::DeckOnTop))
        OpenBridgeEdges();
    else if (flags & PassiveFlag::WideBridge)
        OpenWideBridgeEdges();
    else if (flags & PassiveFlag::CornerPiece)
        CloseCornerEdges();
    else if (flags & PassiveFlag::EdgePiece)
        CloseEdgeEdges();
    else if (!(flags & PassiveFlag::Unstamped))
        CMapObject::CloseFootprintEdges();
}

// Both diagonals that cross at the piece's corner are cut, each on the lower tile that stores it.
// For a piece on (10, 20) in state 2, that is (11, 21) toward (10, 20) and (10, 21) toward (11,
// 20).
void CPassive::CloseCornerEdges()
{
    const int x = m_position.TileX(), y = m_position.TileY(), layer = m_position.Layer();
    if (layer >= kWorldLayers)
        return;
    const uint32_t b6 = JoinUpLeft(layer), b7 = JoinUpRight(layer);
    switch (m_pieceState) {
    case 0:
        SetJoin(x, y, b6, false);
        SetJoin(x - 1, y, b7, false);
        break;
    case 1:
        SetJoin(x, y, b7, false);
        SetJoin(x + 1, y, b6, false);
        break;
    case 2:
        SetJoin(x + 1, y + 1, b6, false);
        SetJoin(x, y + 1, b7, false);
        break;
    case 3:
        SetJoin(x - 1, y + 1, b7, false);
        SetJoin(x, y + 1, b6, false);
        break;
    default:
        break;
    }
}

// A straight connection is stored once, as an up or left bit. The right and lower sides are
// therefore closed on the neighbour: state 1 on (10, 20) clears the left bit of (11, 20).
void CPassive::CloseEdgeEdges()
{
    const int x = m_position.TileX(), y = m_position.TileY(), layer = m_position.Layer();
    if (layer >= kWorldLayers)
        return;
    switch (m_pieceState) {
    case 0:
        SetJoin(x, y, JoinUp(layer), false);
        break;
    case 1:
        SetJoin(x + 1, y, JoinLeft(layer), false);
        break;
    case 2:
        SetJoin(x, y + 1, JoinUp(layer), false);
        break;
    case 3:
        SetJoin(x, y, JoinLeft(layer), false);
        break;
    default:
        break;
    }
}

bool CPassive::IsCornerDisplacedBy(CMapObject& building, int tileX, int tileY, int layer, int heading, int any)
{
    // The state indexes the table below, so values outside 0 to 3 must leave here.
    if (layer != m_position.Layer() || m_pieceState < 0 || m_pieceState > 3)
        return false;
    const int x = m_position.TileX(), y = m_position.TileY();
    // The four tiles that meet at the piece's corner.
    static constexpr int kCorner[4][4][2] = {{{0, 0}, {-1, 0}, {-1, -1}, {0, -1}},
                                             {{0, 0}, {0, -1}, {1, -1}, {1, 0}},
                                             {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                                             {{0, 0}, {0, 1}, {-1, 1}, {-1, 0}}};
    int32_t points[8];
    for (int i = 0; i < 4; ++i) {
        points[2 * i] = x + kCorner[m_pieceState][i][0];
        points[2 * i + 1] = y + kCorner[m_pieceState][i][1];
    }
    // The building is tested at the given tile and heading. With any set, one covered corner tile
    // displaces the piece; otherwise the footprint must cover all four, as when the corner lies
    // inside it.
    return any ? FootprintCoversAnyPoint(building, tileX, tileY, heading, points, 4)
               : FootprintCoversAllPoints(building, tileX, tileY, heading, points, 4);
}

bool CPassive::IsEdgeDisplacedBy(CMapObject& building, int tileX, int tileY, int layer, int heading, int any)
{
    if (layer != m_position.Layer() || m_pieceState < 0 || m_pieceState > 3)
        return false;
    const int x = m_position.TileX(), y = m_position.TileY();
    // The tile across the piece's edge.
    static constexpr int kAcross[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    // Two x, y pairs: the piece's own tile and the one its edge separates it from. Without any,
    // only a building spanning both displaces the piece.
    const int32_t points[4] = {x, y, x + kAcross[m_pieceState][0], y + kAcross[m_pieceState][1]};
    return any ? FootprintCoversAnyPoint(building, tileX, tileY, heading, points, 2)
               : FootprintCoversAllPoints(building, tileX, tileY, heading, points, 2);
}

// Returns 1 with the line in out, or 0 with out untouched when the record or its name is missing
// or no flag matches. Tiles are relative to the origin: tile (105, 42) with origin (100, 40) is
// written as 5, 2.
int CPassive::WriteMissionLine(int originX, int originY, std::string* out)
{
    const uint32_t flags = PassiveFlags();
    const CTemplateRecord* record = GetTemplateRecord();
    if (record == nullptr || record->GetName() == nullptr)
        return 0;
    const int x = m_position.TileX() - originX;
    const int y = m_position.TileY() - originY;
    char line[200];
    // Each kind has its own field order. Bridge lines carry no layer, and railroad lines put the
    // height after the heading, whereas PlaceRailroad takes it before.
    if (flags & PassiveFlag::BridgeBits)
        std::snprintf(line, sizeof line, "bridge %s %d, %d, %d, %d, %d", record->GetName(), x, y,
                      int(m_direction.heading), int(m_position.z), int(m_pieceState));
    else if (flags & PassiveFlag::CornerOrEdge)
        std::snprintf(line, sizeof line, "CornerOrEdge %s %d, %d, %d, %d, %d", record->GetName(), x, y,
                      m_position.Layer(), int(m_direction.heading), int(m_pieceState));
    else if (flags & (PassiveFlag::TrackPiece | PassiveFlag::SelfMarkingTrack))
        std::snprintf(line, sizeof line, "railroad %s %d, %d, %d, %d, %d, %d, %d", record->GetName(), x, y,
                      m_position.Layer(), int(m_direction.heading), int(m_position.z), int(m_direction.tilt),
                      int(m_direction.roll));
    else
        return 0;
    *out = line;
    return 1;
}
