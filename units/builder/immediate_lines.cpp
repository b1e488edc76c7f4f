// Immediate bridges and tunnel lines: plan, shape the banks, place the pieces, or open the tunnel
// tiles, all in one call.
#include "units/builder/immediate_lines.h"

#include <algorithm>
#include <vector>

#include "objects/system/object_creation.h"
#include "objects_passive/passive.h"
#include "objects_passive/pieces/pieces.h"
#include "units/builder/line_planning.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_map.h"

namespace {

// Builds bridges and tunnel lines in one call on the current world's tile planes. For a bridge,
// the planner fills a point list, ShapeBank moves ground corners at the ends to the deck height,
// and PlacePieces then walks the list and creates objects for the flagged tiles. Tunnels go
// through DigTunnel, which alters the layer-1 planes directly and creates no objects. Plan points
// carry flag 0 for a refused tile, 1 for a middle tile and 2 for an end, and these flags steer the
// later steps.
constexpr int kBridgeKind = 5;
constexpr uint8_t kDugTerrain = 3;
constexpr int kTunnelDepth = 512;
// Lies above the four direction codes 0 to 3, so ShapeBank returns at once on it and PlacePieces
// turns it into -1.
constexpr uint8_t kNoEnd = 255;

bool IsBridgeTile(int x, int y)
{
    return IsPlaneTile(x, y) && (Planes().tileWord[TileIndex(x, y)] & TileWord::kClassMask) == kBridgeKind;
}

void UpdateMap(int kind, int x, int y, int layer)
{
    CWorldMap& map = WorldMap();
    // The null test matters because without it a missing shown world would equal a missing current
    // world.
    if (map.ShownWorld() != nullptr && map.ShownWorld() == CurrentWorld())
        map.UpdateWorldMapAt(kind, x, y, layer);
}

void TerrainChanged(const STileRect& rect, int layer)
{
    if (CWorld* world = CurrentWorld())
        world->OnTerrainChanged(rect, layer, 0);
}

// A new ground height at a corner; the standing height of the surface follows where nothing
// stands on the tile and it is no bridge tile.
void SetGround(int x, int y, int height)
{
    SWorldPlanes& planes = Planes();
    const int index = TileIndex(x, y);
    // Clamped before the cast: a deck of 10 asks for 10 - 32 = -22, which becomes 0 here instead
    // of wrapping to 65514. The index is not checked, so callers test IsPlaneTile first.
    planes.groundHeight[index] = uint16_t(std::clamp(height, 0, 0xFFFF));
    const uint32_t word = planes.tileWord[index];
    if (TileWord::Occupant(word, 0) == 0 && (word & TileWord::kClassMask) != kBridgeKind)
        planes.topHeight[0][index] = planes.groundHeight[index];
    UpdateMap(2, x, y, 0);
}

void Step(int code, int* dx, int* dy)
{
    // Codes 0 and 1 run along y (up, down in value), 2 and 3 along x, so the two codes of a pair
    // are opposite directions.
    static constexpr int kSteps[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    *dx = kSteps[code & 3][0];
    *dy = kSteps[code & 3][1];
}

// Shapes one bank at once: the chosen corners of the end's land-side edge are marked as dug and
// raised or lowered to the deck; the corners next to them towards the bridge are lowered to
// 32 below it where they lie higher. (x, y) is the end tile (the lower one of a wide pair),
// `code` the direction the bridge runs away from the end.
void ShapeBank(int x, int y, int width, int code, const bool* corners, int deck)
{
    if (code > 3)
        return;
    int dx = 0, dy = 0;
    Step(code, &dx, &dy);
    const bool alongX = dx != 0;
    // The land side is the edge the bridge runs away from. For tile x = 10, code 2 (+x) picks
    // corner column 10 and code 3 (-x) picks column 11.
    const int edge = alongX ? (dx > 0 ? x : x + 1) : (dy > 0 ? y : y + 1);
    // Left greater than right marks an empty rectangle; the first shaped corner replaces it, so
    // the starting values never widen the result.
    STileRect bounds{1, 0, 0, 0};
    // A bank of `width` tiles has width + 1 corners, so `corners` must hold that many entries.
    for (int i = 0; i <= width; ++i) {
        if (!corners[i])
            continue;
        const int cx = alongX ? edge : x + i, cy = alongX ? y + i : edge;
        if (!IsPlaneTile(cx, cy))
            continue;
        uint8_t& byte = Planes().terrainKind[TileIndex(cx, cy)];
        // Only the kind bits are replaced; whatever else the corner byte holds is kept.
        byte = uint8_t((byte & ~CornerByte::kKindMask) | kDugTerrain);
        UpdateMap(8, cx, cy, 0);
        SetGround(cx, cy, deck);
        if (bounds.left > bounds.right)
            bounds = STileRect{cx, cy, cx, cy};
        bounds = STileRect{std::min(bounds.left, cx), std::min(bounds.top, cy), std::max(bounds.right, cx),
                           std::max(bounds.bottom, cy)};
        const int bx = cx + dx, by = cy + dy;
        if (IsPlaneTile(bx, by) && Planes().groundHeight[TileIndex(bx, by)] > deck - 32)
            SetGround(bx, by, deck - 32);
    }
    // Nothing is reported when no corner was touched. Corners (10,20) to (10,21) give the
    // rectangle 7, 17, 14, 25.
    if (bounds.left <= bounds.right)
        TerrainChanged(STileRect{bounds.left - 3, bounds.top - 3, bounds.right + 4, bounds.bottom + 4}, 0);
}

// Places the pieces of a planned bridge: every end or piece tile that holds no bridge yet, up to
// the first tile the plan refused. `codeAt` gives the end code of a point with flag 2.
template <class CodeAt>
void PlacePieces(const CBuildPointArray& points, int32_t bridgeTemplate, int level, int deck, CodeAt codeAt)
{
    // The whole plan is copied first because ChooseBridgePiece gets the full list along with the
    // index, not just the one tile.
    std::vector<SBridgeTile> tiles(size_t(points.GetCount()));
    for (int32_t i = 0; i < points.GetCount(); ++i)
        tiles[size_t(i)] = SBridgeTile{uint16_t(points[i].x), uint16_t(points[i].y), uint16_t(points[i].flag)};
    for (int32_t i = 0; i < points.GetCount(); ++i) {
        const SBuildPoint p = points[i];
        if (p.flag != 1 && p.flag != 2)
            break;
        // A standing bridge is skipped and the walk goes on, whereas a refused tile above ends it.
        if (IsBridgeTile(p.x, p.y) || !IsPlaneTile(p.x, p.y))
            continue;
        int code = p.flag == 2 ? codeAt(i) : -1;
        if (code > 3)
            code = -1;
        int record = 0, heading = 0;
        ChooseBridgePiece(tiles.data(), int(tiles.size()), i, code, level, bridgeTemplate, &record, &heading);
        // The upper 16 bits of the template stay and the chosen record fills the lower ones:
        // 0x00120003 with record 7 gives 0x00120007.
        const int32_t pieceRef = int32_t((uint32_t(bridgeTemplate) & 0xFFFF0000u) | uint32_t(record & 0xFFFF));
        CGameObject* made = CreateObjectFromTemplate(pieceRef, nullptr, 1);
        if (made == nullptr)
            continue;
        if (IsKind(made->GetClassId(), ClassId::Passive)) {
            auto* piece = static_cast<CPassive*>(made);
            piece->SetHeight(uint16_t(std::max(deck, 0)));
            piece->PlaceBridge(p.x, p.y, heading, level, code);
        }
        // Runs for an object of another class too, which is then dropped without being placed.
        made->Release();
    }
}

int DigTunnel(int x1, int y1, int x2, int y2, int baseValue, bool wide)
{
    CBuildPointArray points;
    const int planned =
        wide ? PlanTunnelLine(x1, y1, 1, x2, y2, 1, points) : PlanTunnelLineNarrow(x1, y1, 1, x2, y2, 1, points);
    if (!planned)
        return 0;
    const int32_t n = points.GetCount();
    // The number of list entries at either end that take the plain base value: a pair for a wide
    // line, one tile for a narrow one.
    const int32_t inner = wide ? 2 : 1;
    SWorldPlanes& planes = Planes();
    for (int32_t i = 0; i < n; ++i) {
        const SBuildPoint p = points[i];
        if (p.flag != 1 || !IsPlaneTile(p.x, p.y))
            continue;
        // The pattern follows the list index, so skipped tiles still advance it. A narrow line of
        // 5 with base 8 gives 8, 9, 10, 11, 8; a line with no entries between its ends gets the
        // base throughout.
        const int value = baseValue + (i >= inner && i < n - inner ? i % 4 : 0);
        const int index = TileIndex(p.x, p.y);
        // The bit is tested before it is set below, so a tile that occurs twice in the list is
        // lowered once. A height of 300 stops at 0.
        if ((planes.tileWord[index] & TileWord::kTunnel) == 0)
            planes.topHeight[1][index] = uint16_t(std::max(planes.topHeight[1][index] - kTunnelDepth, 0));
        planes.tileWord[index] |= TileWord::kTunnel;
        UpdateMap(1, p.x, p.y, 1);
        planes.tunnelCode[index] = uint8_t(value);
        TerrainChanged(STileRect{p.x - 1, p.y - 1, p.x + 2, p.y + 2}, 1);
    }
    return 1;
}

} // namespace

int EditorPlaceNarrowBridge(int x1, int y1, int z1, int x2, int y2, int z2, int32_t bridgeTemplate)
{
    if (bridgeTemplate == -1)
        return 0;
    CBuildPointArray points;
    int level = 0, deck = 0;
    // The planner also succeeds for a bridge that never reached a landing; the tiles it kept are
    // then built as an open-ended stretch.
    if (!PlanNarrowBridge(x1, y1, z1, x2, y2, z2, bridgeTemplate, points, &level, &deck) || points.GetCount() == 0)
        return 0;
    const int dx = x2 - x1, dy = y2 - y1;
    const bool alongX = std::abs(dy) < std::abs(dx);
    // The longer axis decides, with ties going to y. From (10,20) to (18,22) the start code is 2
    // and the end code 3, since each code points from its end towards the bridge.
    const int startCode = alongX ? (dx > 0 ? 2 : 3) : (dy > 0 ? 0 : 1);
    const int endCode = alongX ? (dx >= 0 ? 3 : 2) : (dy >= 0 ? 1 : 0);
    static constexpr bool kBoth[2] = {true, true};
    // A line that starts on a standing bridge has no bank to shape there. The landing below needs
    // no such test, because the planner refuses to land on a bridge tile.
    if (!IsBridgeTile(points[0].x, points[0].y))
        ShapeBank(points[0].x, points[0].y, 1, startCode, kBoth, deck);
    for (int32_t i = 1; i < points.GetCount(); ++i)
        if (points[i].flag == 2) {
            ShapeBank(points[i].x, points[i].y, 1, endCode, kBoth, deck);
            break;
        }
    PlacePieces(points, bridgeTemplate, level, deck, [&](int32_t i) { return i == 0 ? startCode : endCode; });
    return 1;
}

int EditorPlaceWideBridge(int x1, int y1, int z1, int x2, int y2, int z2, int32_t bridgeTemplate)
{
    if (bridgeTemplate == -1)
        return 0;
    CBuildPointArray points;
    int level = 0, deck = 0;
    if (!PlanWideBridge(x1, y1, z1, x2, y2, z2, bridgeTemplate, points, &level, &deck) || points.GetCount() == 0)
        return 0;
    // The end codes from the orientation of the end pairs, as a builder's wide bridge takes them.
    auto pairCode = [&](const SBuildPoint& a, const SBuildPoint& b, bool reversed) -> int {
        // A pair sharing its x lies across a bridge along x. `reversed` gives the code for the far
        // end, facing back to the start; a diagonal pair gets kNoEnd.
        if (a.y != b.y && a.x == b.x)
            return reversed ? (x2 >= x1 ? 3 : 2) : (x1 >= x2 ? 3 : 2);
        if (a.y == b.y)
            return reversed ? (y2 >= y1 ? 1 : 0) : (y1 >= y2 ? 1 : 0);
        return kNoEnd;
    };
    int startCode = kNoEnd, endCode = kNoEnd;
    int32_t landing = -1;
    if (points.GetCount() >= 2) {
        const SBuildPoint a = points[0], b = points[1];
        startCode = pairCode(a, b, false);
        const bool aBridge = IsBridgeTile(a.x, a.y), bBridge = IsBridgeTile(b.x, b.y);
        if (!(aBridge && bBridge)) {
            const bool alongX = a.y != b.y;
            const bool aLow = alongX ? a.y < b.y : a.x < b.x;
            const SBuildPoint& lowTile = aLow ? a : b;
            const bool lowBridge = aLow ? aBridge : bBridge, highBridge = aLow ? bBridge : aBridge;
            // The middle corner belongs to both tiles, so it is shaped unless both carry a bridge.
            // With a bridge on the low tile only, the result is false, true, true.
            const bool corners[3] = {!lowBridge, !lowBridge || !highBridge, !highBridge};
            ShapeBank(lowTile.x, lowTile.y, 2, startCode, corners, deck);
        }
        // Starts past the start pair and stops one short of the end, so that landing + 1 is a
        // valid index.
        for (int32_t i = 2; i + 1 < points.GetCount(); ++i)
            if (points[i].flag == 2) {
                landing = i;
                break;
            }
        if (landing >= 0) {
            const SBuildPoint p = points[landing], q = points[landing + 1];
            endCode = pairCode(p, q, true);
            static constexpr bool kAll[3] = {true, true, true};
            if (q.flag == 2)
                ShapeBank(std::min(p.x, q.x), std::min(p.y, q.y), 2, endCode, kAll, deck);
        }
    }
    PlacePieces(points, bridgeTemplate, level, deck, [&](int32_t i) { return i < 2 ? startCode : endCode; });
    return 1;
}

int EditorDigTunnelLine(int x1, int y1, int x2, int y2, int baseValue)
{
    return DigTunnel(x1, y1, x2, y2, baseValue, true);
}

int EditorDigTunnelLineNarrow(int x1, int y1, int x2, int y2, int baseValue)
{
    return DigTunnel(x1, y1, x2, y2, baseValue, false);
}
