/*
 * Prepares the ground under a building and answers geometric questions about its footprint.
 * Footprints are 4 by 4 bit masks, turned into rectangles that the levelling, painting and digging
 * loops walk with both ends included. Those loops write straight into the shared world planes,
 * skip tiles outside the map, and report changes to the world map if asked. The remaining
 * functions find a footprint's highest point and mark the lane between a building and its
 * entrance.
 */
#include "buildings/placement/building_ground.h"

#include "objects/system/object_services.h"
#include "world/tiles/footprint.h"
#include "world/tiles/tile_planes.h"
#include "world/world_services.h"

#include <cstdlib>

namespace {

void TellMap(bool tellMap, int kind, int x, int y, int layer)
{
    if (tellMap)
        WorldServices().worldMap->UpdateTile(kind, x, y, layer);
}

constexpr int kMapTileClass = 1;
constexpr int kMapAltitude = 2;
constexpr int kMapCornerTexture = 8;

} // namespace

// Maps a footprint cell to the mesh's height index for one of four quarter turns. Sector 1 is the
// plain row order; cell (0, 0) becomes 3, 0, 12 and 15 for sectors 0 to 3.
int RotatedFootprintIndex(int sector, int row, int column)
{
    switch (sector & 3) {
    case 0:
        return 4 * column + 3 - row;
    case 1:
        return 4 * row + column;
    case 2:
        return 4 * (3 - column) + row;
    default:
        return 15 - 4 * row - column;
    }
}

int FootprintTileHeight(const IObjectMesh* mesh, int sector, int row, int column)
{
    return mesh ? mesh->GetTileHeight(RotatedFootprintIndex(sector, row, column)) : 0;
}

SCornerRect FootprintCorners(uint32_t word, int x, int y)
{
    const STileRect r = FootprintRectAt(word, x, y);
    return {r.left, r.top, r.right, r.bottom};
}

// Grows one side by one. A difference in y decides before one in x, and an entrance on the anchor
// leaves the rectangle as it is.
void WidenTowardEntrance(SCornerRect* rect, int anchorX, int anchorY, int entranceX, int entranceY)
{
    if (entranceY < anchorY)
        rect->top -= 1;
    else if (entranceY > anchorY)
        rect->bottom += 1;
    else if (entranceX < anchorX)
        rect->left -= 1;
    else if (entranceX > anchorX)
        rect->right += 1;
}

void OffsetTile(int x, int y, const SMapOffset& offset, int* outX, int* outY)
{
    *outX = (TileCentre(x) + offset.x) >> 8;
    *outY = (TileCentre(y) + offset.y) >> 8;
}

// Tunnel layers have one fixed floor height; on layer 0 a corner outside the map counts as 0.
int CornerAltitude(int x, int y, int layer)
{
    if (layer != 0)
        return kTunnelFloorAltitude;
    return IsPlaneTile(x, y) ? Planes().groundHeight[TileIndex(x, y)] : 0;
}

// The sign is kept: with level 100 and corners at 90 and 115 the differences are 10 and -15, and
// -15 is returned. On a tie the first one found stays.
int LargestLevelDifference(const SCornerRect& rect, int level, int layer)
{
    int best = 0;
    for (int y = rect.top; y <= rect.bottom; ++y)
        for (int x = rect.left; x <= rect.right; ++x) {
            const int difference = level - CornerAltitude(x, y, layer);
            if (std::abs(difference) > std::abs(best))
                best = difference;
        }
    return best;
}

void LevelCorners(const SCornerRect& rect, int altitude, int layer, bool tellMap)
{
    SWorldPlanes& planes = Planes();
    for (int y = rect.top; y <= rect.bottom; ++y)
        for (int x = rect.left; x <= rect.right; ++x) {
            if (!IsPlaneTile(x, y))
                continue;
            const int i = TileIndex(x, y);
            planes.groundHeight[i] = uint16_t(altitude);
            TellMap(tellMap, kMapAltitude, x, y, layer);
            const uint32_t word = planes.tileWord[i];
            // The top height follows the ground only where nothing stands on the tile and, on
            // layer 0, where it is no bridge, since those have a top of their own.
            if (TileWord::Occupant(word, layer) == 0 &&
                (layer != 0 || (word & TileWord::kClassMask) != TileWord::kClassBridge))
                planes.topHeight[layer][i] = uint16_t(altitude);
        }
}

void PaintBuiltSurface(const SCornerRect& rect, bool tellMap)
{
    SWorldPlanes& planes = Planes();
    for (int y = rect.top; y <= rect.bottom; ++y)
        for (int x = rect.left; x <= rect.right; ++x) {
            if (!IsPlaneTile(x, y))
                continue;
            uint8_t& corner = planes.terrainKind[TileIndex(x, y)];
            // Clears bit 2 and sets the built surface bits; the other bits of the corner survive.
            corner = uint8_t((corner & 0xFB) | kBuiltSurfaceKind);
            TellMap(tellMap, kMapCornerTexture, x, y, 0);
        }
}

void DigTunnelFloor(const SCornerRect& rect, int textureBase, bool tellMap)
{
    const int base = textureBase == -1 ? 0 : textureBase;
    SWorldPlanes& planes = Planes();
    int k = 1;
    for (int y = rect.top; y <= rect.bottom; ++y)
        for (int x = rect.left; x <= rect.right; ++x) {
            if (!IsPlaneTile(x, y))
                continue;
            const int i = TileIndex(x, y);
            // Tiles that are already tunnel are skipped, so digging overlapping areas does not
            // lower them twice.
            if ((planes.tileWord[i] & TileWord::kTunnel) != 0 || planes.tunnelCode[i] == kUndiggableTunnelTexture)
                continue;
            planes.topHeight[1][i] = uint16_t(planes.topHeight[1][i] - kTunnelDigDepth);
            planes.tileWord[i] |= TileWord::kTunnel;
            TellMap(tellMap, kMapTileClass, x, y, 1);
            const bool corner = (x == rect.left || x == rect.right) && (y == rect.top || y == rect.bottom);
            if (corner) {
                planes.tunnelCode[i] = uint8_t(base);
            } else {
                planes.tunnelCode[i] = uint8_t(base + k);
                // Tiles off the four corners cycle through base + 1, + 2 and + 3; skipped tiles do
                // not advance the cycle.
                k = k % 3 + 1;
            }
        }
}

SMapPosition FootprintTopPoint(uint32_t word, const IObjectMesh* mesh, int sector, int x, int y, int z)
{
    const int top = y - FootprintRowOffset(word);
    const int left = x - FootprintColumnOffset(word);
    int bestX = x;
    int bestY = y;
    // Starts below zero so that a tile of height 0 can win. Without a mesh all heights are 0, and
    // the first occupied tile in row order is taken.
    int best = -10;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            if ((word & (1u << (15 - 4 * r - c))) == 0)
                continue;
            const int height = FootprintTileHeight(mesh, sector, r, c);
            if (height > best) {
                best = height;
                bestX = left + c;
                bestY = top + r;
            }
        }
    return {uint16_t(TileCentre(bestX)), uint16_t(TileCentre(bestY)), uint16_t(z + best)};
}

// Splits the 256 heading steps into quarters: 225 to 32 through zero, 33 to 96, 97 to 160, and 161
// to 224.
int LaneDirection(int heading)
{
    heading &= 0xFF;
    if (heading >= 225 || heading <= 32)
        return 0;
    if (heading <= 96)
        return 1;
    if (heading <= 160)
        return 2;
    return 3;
}

// Marks up to four steps from a towards b. For layer 0 the bit is 4 for steps along y and 5 along
// x; layer 1 uses 8 and 9. The mark goes on the tile with the larger coordinate of the two, so a
// step sets the same tile in either direction: from x = 5, direction 1 marks 6 first, and
// direction 3 from 6 marks 6 too.
void CloseLaneDiagonals(int ax, int ay, int layer, int heading, int bx, int by)
{
    const int direction = LaneDirection(heading);
    const uint32_t bit = 1u << (4 + 4 * layer + (direction & 1));
    int j = ax;
    int i = ay;
    auto set = [bit](int x, int y) {
        if (IsPlaneTile(x, y))
            Planes().tileWord[TileIndex(x, y)] |= bit;
    };
    for (int step = 0; step < 4; ++step) {
        switch (direction) {
        case 1:
            set(j + 1, i);
            ++j;
            break;
        case 2:
            set(j, i + 1);
            ++i;
            break;
        case 3:
            set(j, i);
            --j;
            break;
        default:
            set(j, i);
            --i;
            break;
        }
        if (j == bx && i == by)
            break;
    }
}
