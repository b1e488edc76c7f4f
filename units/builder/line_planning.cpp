// Line tracing with the job tile tests, the bridge end tests, the narrow and wide bridge planners
// and the tunnel lines.
#include "units/builder/line_planning.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "objects/game_object.h"
#include "objects/map_object.h"
#include "objects/sight/object_search.h"
#include "objects/system/object_services.h"
#include "objects_passive/passive.h"
#include "units/builder/builder_services.h"
#include "world/terrain/terrain_thresholds.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"

namespace {

// Turns a start and an end tile into a list of flagged points for bridges, tunnels and other
// builder jobs, and answers questions about single tiles: ends, joins and piece costs. It reads
// the shared tile planes and changes none of them. The bridge planners trace the line, test the
// start with CanBridgeEndAt, take its heights and walk on; a tile is first tried as a landing and
// otherwise goes to ClassifyAlone. SBridgePlan carries the deck height and progress through that
// walk, so tiles must be visited in line order. FinishPlan closes it and hands out the level.
constexpr int kBridgeKind = 5;
// A tile with this tunnel code stops a planned tunnel line from there on, and no tunnel may join
// at it.
constexpr uint8_t kClosedToTunnels = 65;

// The surface terrain kind of a tile; -1 off the planes (no test accepts it).
int KindAt(int x, int y) { return IsPlaneTile(x, y) ? TerrainKindOfLayer(Planes().tileWord[TileIndex(x, y)], 0) : -1; }
// Together with the bridge kind 5, the land, water and rock tests split kinds 0 to 12 without
// overlap; -1 for a tile off the planes falls in none of them.
bool IsLandKind(int kind) { return (kind >= 0 && kind <= 4) || kind == 7; }
bool IsWaterKind(int kind) { return kind == 6 || (kind >= 8 && kind <= 10); }
bool IsRockKind(int kind) { return kind == 11 || kind == 12; }
// No unit or object holds the surface of the tile; tiles off the planes are never free.
bool IsFree(int x, int y)
{
    return IsPlaneTile(x, y) && TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], 0) == 0;
}
// The ground height at a corner; corners past the planes' edge read the nearest one.
int Ground(int x, int y) { return Planes().groundHeight[TileIndex(std::clamp(x, 0, 255), std::clamp(y, 0, 255))]; }
int Water(int x, int y)
{
    // The mask leaves just the level bits, so the result can be compared with a ground height.
    return Planes().waterHeight[TileIndex(std::clamp(x, 0, 255), std::clamp(y, 0, 255))] & kWaterLevelMask;
}
int JoinDiff() { return TerrainThresholds().joinDiff; }
// The upper 16 bits of the reference; the unsigned cast keeps a negative reference from yielding a
// negative type. 0x00120003 gives 0x12.
int Type(int32_t templateRef) { return int(uint32_t(templateRef) >> 16); }

// The bridge standing on a tile: whether there is one, its height, type and floating flag.
struct SBridgeOn {
    bool exists = false;
    int height = 0;
    // No real type is negative, since Type yields 0 to 65535.
    int type = -1;
    bool floating = false;
};
// Copies what the planners need and releases the found object before returning, so callers hold no
// reference. With no bridge, or off the planes, the defaults come back with `exists` false.
SBridgeOn BridgeOn(int x, int y)
{
    SBridgeOn result;
    if (!IsPlaneTile(x, y))
        return result;
    CMapObject* found = nullptr;
    if (!GetBridgeOnTile(x, y, 0, &found) || found == nullptr)
        return result;
    result.exists = true;
    result.height = int(found->GetPosition().z);
    result.type = Type(found->GetTemplateRef());
    result.floating = HasPassiveBridgeBit(found->GetTemplateRef()) != 0;
    found->Release();
    return result;
}
// A standing bridge a new one of the template may join: floating to floating, fixed to the same
// type.
bool Matches(const SBridgeOn& bridge, int32_t bridgeTemplate, bool floating)
{
    return bridge.exists && (floating ? bridge.floating : bridge.type == Type(bridgeTemplate));
}

void Forward(int direction, int* dx, int* dy)
{
    // The direction numbering shared by the planners and CanBridgeEndAt: 0 is +y, 1 is -y, 2 is
    // +x, 3 is -x.
    static constexpr int kSteps[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    *dx = kSteps[direction & 3][0];
    *dy = kSteps[direction & 3][1];
}

// Two tiles of a wide bridge's pair must share a row or a column, so a true result rules the pair
// out.
bool DiffersInBoth(const SBuildPoint& a, const SBuildPoint& b) { return a.x != b.x && a.y != b.y; }

// Replaces the old contents of the list; the points start with flag 0, that is, refused until a
// planner accepts them.
void CopyTrace(const CDynArray<SMapPosition>& trace, CBuildPointArray& points)
{
    points.SetSize(0, -1, 1);
    for (const SMapPosition& tile : trace)
        points.Add(SBuildPoint{int16_t(tile.x), int16_t(tile.y), 0});
}

void Trace(int x1, int y1, int x2, int y2, bool wide, CBuildPointArray& points)
{
    SMapPosition from, to;
    from.x = uint16_t(x1);
    from.y = uint16_t(y1);
    to.x = uint16_t(x2);
    to.y = uint16_t(y2);
    CDynArray<SMapPosition> trace;
    // The width argument is 2 for a line two tiles wide, in which case neighbouring list entries
    // can lie side by side.
    TraceCellLine(from, to, wide ? 2 : kSingleLine, trace);
    CopyTrace(trace, points);
}

void ClearFlags(CBuildPointArray& points)
{
    for (SBuildPoint& point : points)
        point.flag = 0;
}

// What the planners share while they walk the line.
struct SBridgePlan {
    int32_t bridgeTemplate = -1;
    bool floating = false;
    // How far the ground may drop below the deck of a fixed bridge.
    int descentLimit = 0;
    int dx = 0;
    int dy = 0;
    // Set when the line starts on a standing bridge; the deck height is then locked to that bridge
    // for the whole walk.
    bool onBridge = false;
    // Heights at the start: `low` on the land-side edge of the end tile, `high` one corner line
    // further back on the land.
    int low = 0;
    int high = 0;
    int deck = 0;  // the deck height H while walking
    int level = 0; // set on landing
    bool landed = false;
    // Set on a landing and also on an obstacle; the remaining tiles then get flag 0. `landed`
    // tells the two apart.
    bool finished = false;
    int firstRise = -1; // index of the first tile where the deck rose
};

// One tile classified alone: its flag, finishing the plan where the bridge cannot go on.
int ClassifyAlone(SBridgePlan& plan, const SBuildPoint& p, int index)
{
    const int kind = KindAt(p.x, p.y);
    if (kind == kBridgeKind) {
        const SBridgeOn bridge = BridgeOn(p.x, p.y);
        // A standing bridge can be crossed only by a line that itself began on a bridge, and only
        // at the same height and with a matching bridge.
        if (plan.onBridge && bridge.height == plan.deck && Matches(bridge, plan.bridgeTemplate, plan.floating))
            return 1;
        plan.finished = true;
        return 0;
    }
    if (!IsFree(p.x, p.y)) {
        plan.finished = true;
        return 0;
    }
    if (plan.floating) {
        // A floating bridge goes on over free water of any water kind and stops at anything else;
        // ground heights play no part.
        if (IsWaterKind(kind))
            return 1;
        plan.finished = true;
        return 0;
    }
    const int d = Ground(p.x, p.y);
    if (d < plan.deck) {
        // The drop must stay strictly under the limit: with deck 200 and limit 128, ground at 73
        // passes and ground at 72 ends the bridge.
        if (plan.deck - plan.descentLimit < d)
            return 1;
        plan.finished = true;
        return 0;
    }
    // Ground has reached the deck here, and a deck locked to a standing bridge cannot rise over
    // it.
    if (plan.onBridge) {
        plan.finished = true;
        return 0;
    }
    // The ground is compared with the start's high edge, not the current deck, so repeated rises
    // cannot add up: the deck stays less than the join difference above that edge. With join 100
    // and high 300, ground at 350 passes (50 < 84) and lifts the deck to 366.
    if (std::abs(d - plan.high) < JoinDiff() - 16) {
        plan.deck = d + 16;
        if (plan.firstRise < 0)
            plan.firstRise = index;
        return 1;
    }
    plan.finished = true;
    return 0;
}

// Steps 3 to 5 of a landing: the level a bridge lands at given the landing's low and high edges.
int LandingLevel(int onBridge, int floating, int deck, int startHigh, int landLow, int landHigh, int* level)
{
    const int join = JoinDiff();
    // Starting from a bridge fixes the level, so the only question is whether a fixed deck meets
    // the land's high edge within the join difference.
    if (onBridge) {
        if (!floating && std::abs(deck - landHigh) >= join)
            return 0;
        *level = deck;
        return 1;
    }
    if (floating) {
        *level = deck;
        return 1;
    }
    // With less than twice the join difference between the high edges, their mean lies no further
    // than the join difference from either, which makes it usable as the fallback below.
    if (std::abs(startHigh - landHigh) >= 2 * join)
        return 0;
    // Both banks climb behind their edges, so a level 64 above the higher low edge is tried. With
    // join 100, deck 200, startHigh 260, landLow 210 and landHigh 270 it is 274, within reach of
    // both high edges.
    if (deck < startHigh && landLow < landHigh) {
        const int t = std::max(deck, landLow) + 64;
        if (std::abs(t - startHigh) < join && std::abs(t - landHigh) < join) {
            *level = t;
            return 1;
        }
    }
    const int mean = (startHigh + landHigh) / 2;
    // The higher of the two low edges wins if it joins the opposite bank, otherwise the mean does.
    // With join 100 and deck and startHigh at 200, land at 240 gives 240, while land at 320 is too
    // far off and gives 260.
    if (landLow >= deck)
        *level = std::abs(landLow - startHigh) < join ? landLow : mean;
    else
        *level = std::abs(deck - landHigh) >= join ? mean : deck;
    return 1;
}

// Step 1 of a landing for one tile: free, no bridge, a kind the bridge lands on, and land
// beyond it (one tile on along the axis given).
bool CanLandOnTile(int x, int y, bool alongX, int dx, int dy, int floating)
{
    const int kind = KindAt(x, y);
    if (!IsFree(x, y) || kind == kBridgeKind)
        return false;
    // A floating bridge lands on a tile of kind 6 next to the shore, a fixed one on land or rock.
    if (floating ? kind != 6 : !(IsLandKind(kind) || IsRockKind(kind)))
        return false;
    const int bx = alongX ? x + (dx > 0 ? 1 : -1) : x;
    const int by = alongX ? y : y + (dy > 0 ? 1 : -1);
    // Past the planes the kind is -1, which is not land, so a bridge cannot land with the map's
    // edge right behind it.
    return IsLandKind(KindAt(bx, by));
}

// The end of a plan: the tiles from the first rise on are dropped when the bridge never landed;
// the level and deck height go out.
int FinishPlan(SBridgePlan& plan, CBuildPointArray& points, int* level, int* deckHeight)
{
    if (!plan.landed) {
        // Tiles from the first rise on were accepted for a raised deck that no landing confirmed.
        // Those before it fit the start's low edge, which becomes the level, and they keep their
        // flags.
        if (plan.firstRise >= 0)
            for (int32_t i = plan.firstRise; i < points.GetCount(); ++i)
                points[i].flag = 0;
        plan.level = plan.low;
    }
    if (level != nullptr)
        *level = plan.level;
    if (deckHeight != nullptr)
        *deckHeight = plan.level;
    // Success even without a landing; the point flags show how far the bridge gets.
    return 1;
}

int DescentLimitOf(int32_t bridgeTemplate)
{
    const CTemplateRecord* record = ObjectServices::GetRecord(bridgeTemplate);
    // Without a record the limit is 0, and then any ground below the deck ends a fixed bridge in
    // ClassifyAlone.
    return record != nullptr ? record->GetValue(PieceValue::DescentLimit) : 0;
}

int PlanTunnel(int x1, int y1, int z1, int x2, int y2, int z2, bool wide, CBuildPointArray& points)
{
    // Tunnels exist on layer 1 here; any other layer at either end empties the list and fails.
    if (z1 != 1 || z2 != 1) {
        points.SetSize(0, -1, 1);
        return 0;
    }
    Trace(x1, y1, x2, y2, wide, points);
    // Never reset, so the closing tile and everything after it in the line is refused.
    bool closed = false;
    for (SBuildPoint& point : points) {
        if (!IsPlaneTile(point.x, point.y)) {
            point.flag = 0;
            continue;
        }
        const int index = TileIndex(point.x, point.y);
        if (Planes().tunnelCode[index] == kClosedToTunnels)
            closed = true;
        // A tile that is already open needs no digging and gets 0, but unlike a closed one it does
        // not stop the line.
        point.flag = int16_t(closed || (Planes().tileWord[index] & TileWord::kTunnel) != 0 ? 0 : 1);
    }
    return 1;
}

} // namespace

int IsJobTileUsable(int kind, int tileX, int tileY, int layer, const SJobTileOwner& owner, int allowOwnTile,
                    int trenchException)
{
    if (!owner.rect.Contains(tileX, tileY) || !IsPlaneTile(tileX, tileY) || layer < 0 || layer >= kWorldLayers)
        return 0;
    const uint32_t word = Planes().tileWord[TileIndex(tileX, tileY)];
    const int terrain = TerrainKindOfLayer(word, layer);
    // Only a trench job with the exception skips the terrain tests; the occupancy test below still
    // applies to it.
    if (!(trenchException && kind == BuildJob::Trench)) {
        bool usable = terrain <= 7 && !(layer == 0 && terrain == 6);
        // A wall stays out of a building's area, also off its footprint's own tiles.
        if (usable && kind == BuildJob::Wall && BuilderBuildings::Get().IsTileInBuildingArea(tileX, tileY, layer))
            usable = false;
        // Levelling on the surface is the one job that may also use the rock kinds, which the
        // limit of 7 excludes.
        if (!usable && !(kind == BuildJob::FlatTerrain && layer == 0 && IsRockKind(terrain)))
            return 0;
    }
    // On layer 0 a bridge tile counts as taken even with no occupant.
    if (TileWord::Occupant(word, layer) == 0 && (layer != 0 || terrain != kBridgeKind))
        return 1;
    // The owner's own tile passes although something occupies it or a bridge covers it, but only
    // after the terrain tests above.
    return allowOwnTile && tileX == owner.ownX && tileY == owner.ownY ? 1 : 0;
}

// A road is traced two tiles wide, other jobs one. Tiles are judged independently, so usable ones
// after a blocked one keep flag 1, unlike in the bridge planners.
void TraceJobLine(int kind, CBuildPointArray& points, int x1, int y1, int x2, int y2, int layer,
                  const SJobTileOwner& owner, int allowOwnTile)
{
    Trace(x1, y1, x2, y2, kind == BuildJob::Road, points);
    for (SBuildPoint& point : points)
        point.flag = int16_t(IsJobTileUsable(kind, point.x, point.y, layer, owner, allowOwnTile, 0));
}

int CanBridgeEndAt(int tileX, int tileY, int direction, int32_t bridgeTemplate, int floating)
{
    int dx = 0, dy = 0;
    Forward(direction, &dx, &dy);
    // (fx, fy) is the tile the bridge would go to, (bx, by) the one behind the end, where land is
    // needed for a new bank.
    const int fx = tileX + dx, fy = tileY + dy, bx = tileX - dx, by = tileY - dy;
    const int kind = KindAt(tileX, tileY), forward = KindAt(fx, fy);
    if (floating) {
        // Extending a floating bridge: the tile ahead must be free water or another floating
        // bridge. Any other tile ahead falls through to the `wet` test, which it fails.
        if (kind == kBridgeKind) {
            if (!BridgeOn(tileX, tileY).floating)
                return 0;
            if (IsWaterKind(forward))
                return IsFree(fx, fy) ? 1 : 0;
            if (forward == kBridgeKind)
                return BridgeOn(fx, fy).floating ? 1 : 0;
        } else if (kind != 6) {
            return 0;
        }
        if (!IsFree(tileX, tileY) || !IsFree(fx, fy))
            return 0;
        const bool wet = IsWaterKind(forward) || (forward == kBridgeKind && BridgeOn(fx, fy).floating);
        return wet && IsLandKind(KindAt(bx, by)) ? 1 : 0;
    }
    if (IsLandKind(kind) || IsRockKind(kind)) {
        if (!IsFree(tileX, tileY) || !IsFree(fx, fy))
            return 0;
        // A fixed bridge needs a gap to span: water ahead, or rock lying lower than the end tile.
        if (!IsWaterKind(forward) && !(IsRockKind(forward) && Ground(fx, fy) < Ground(tileX, tileY)))
            return 0;
        return IsLandKind(KindAt(bx, by)) ? 1 : 0;
    }
    // Extending a fixed bridge needs the same type underfoot. Ahead it accepts free water, a
    // bridge of equal height and type, or free ground below the deck.
    if (kind == kBridgeKind) {
        const SBridgeOn here = BridgeOn(tileX, tileY);
        if (!here.exists || here.type != Type(bridgeTemplate))
            return 0;
        if (IsWaterKind(forward))
            return IsFree(fx, fy) ? 1 : 0;
        if (forward == kBridgeKind) {
            const SBridgeOn next = BridgeOn(fx, fy);
            return next.exists && next.height == here.height && next.type == here.type ? 1 : 0;
        }
        return Ground(fx, fy) < here.height && IsFree(fx, fy) ? 1 : 0;
    }
    return 0;
}

// Tries the four directions and accepts the first that works; a nonzero flag or a template of -1
// is refused outright.
int CheckNeighbourJoinAny(int tileX, int tileY, int flag, int32_t bridgeTemplate)
{
    if (flag != 0 || bridgeTemplate == -1)
        return 0;
    const int floating = HasPassiveBridgeBit(bridgeTemplate);
    for (int d = 0; d < 4; ++d)
        if (CanBridgeEndAt(tileX, tileY, d, bridgeTemplate, floating))
            return 1;
    return 0;
}

int CheckNeighbourJoinH(int tileX, int tileY, int flag, int32_t bridgeTemplate)
{
    if (flag != 0 || bridgeTemplate == -1)
        return 0;
    const int floating = HasPassiveBridgeBit(bridgeTemplate);
    for (int d = 0; d < 4; ++d) {
        if (!CanBridgeEndAt(tileX, tileY, d, bridgeTemplate, floating))
            continue;
        // A wide bridge needs a second end tile beside this one, across the direction. For tile
        // (10,20) and direction 2 these are (10,19) and (10,21), and either will do if it passes
        // for the same direction.
        const int ax = d < 2 ? 1 : 0, ay = d < 2 ? 0 : 1;
        if (CanBridgeEndAt(tileX - ax, tileY - ay, d, bridgeTemplate, floating) ||
            CanBridgeEndAt(tileX + ax, tileY + ay, d, bridgeTemplate, floating))
            return 1;
    }
    return 0;
}

// (dx, dy) points from the end towards the bridge. The floating branch writes `low` alone, so
// callers must not rely on `high` there; PlanNarrowBridge copies it from `low`, and LandingLevel
// does not read it for floating bridges.
void NarrowBridgeEndHeights(int tileX, int tileY, int dx, int dy, int floating, int* low, int* high)
{
    const int x = tileX, y = tileY;
    if (floating) {
        const int corners[4][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
        // The first corner under water gives the water level; if all four are dry, the ground at
        // (x, y) is used.
        for (const auto& c : corners)
            if (Ground(c[0], c[1]) < Water(c[0], c[1])) {
                *low = Water(c[0], c[1]);
                return;
            }
        *low = Ground(x, y);
        return;
    }
    if (std::abs(dy) < std::abs(dx)) {
        // For tile (10,20) with dx = 8, `low` averages corners (10,20) and (10,21), and `high`
        // averages (9,20) and (9,21) behind them.
        const int edge = dx < 1 ? x + 1 : x, beyond = dx < 1 ? x + 2 : x - 1;
        *low = (Ground(edge, y) + Ground(edge, y + 1)) / 2;
        *high = (Ground(beyond, y) + Ground(beyond, y + 1)) / 2;
    } else {
        const int edge = dy < 1 ? y + 1 : y, beyond = dy < 1 ? y + 2 : y - 1;
        *low = (Ground(x, edge) + Ground(x + 1, edge)) / 2;
        *high = (Ground(x, beyond) + Ground(x + 1, beyond)) / 2;
    }
}

// The same measurement for a pair of tiles, with three corners per line instead of two; the
// floating branch sets both results to one height.
void WideBridgeEndHeights(int x1, int y1, int x2, int y2, int dx, int dy, int floating, int* low, int* high)
{
    if (floating) {
        const int tiles[2][2] = {{x1, y1}, {x2, y2}};
        for (const auto& t : tiles) {
            const int corners[4][2] = {{t[0], t[1]}, {t[0] + 1, t[1]}, {t[0], t[1] + 1}, {t[0] + 1, t[1] + 1}};
            for (const auto& c : corners)
                if (Ground(c[0], c[1]) < Water(c[0], c[1])) {
                    *low = *high = Water(c[0], c[1]);
                    return;
                }
        }
        *low = *high = Ground(x1, y1);
        return;
    }
    if (std::abs(dy) < std::abs(dx)) {
        // The pair may come in either order, hence the min and max. Tiles (10,20) and (10,21) with
        // dx = -8 give edge 11, beyond 12 and corner rows 20 to 22.
        const int edge = dx < 1 ? std::max(x1, x2) + 1 : std::min(x1, x2);
        const int beyond = dx < 1 ? edge + 1 : edge - 1;
        const int top = std::min(y1, y2);
        *low = (Ground(edge, top) + Ground(edge, top + 1) + Ground(edge, top + 2)) / 3;
        *high = (Ground(beyond, top) + Ground(beyond, top + 1) + Ground(beyond, top + 2)) / 3;
    } else {
        const int edge = dy < 1 ? std::max(y1, y2) + 1 : std::min(y1, y2);
        const int beyond = dy < 1 ? edge + 1 : edge - 1;
        const int left = std::min(x1, x2);
        *low = (Ground(left, edge) + Ground(left + 1, edge) + Ground(left + 2, edge)) / 3;
        *high = (Ground(left, beyond) + Ground(left + 1, beyond) + Ground(left + 2, beyond)) / 3;
    }
}

int CanNarrowBridgeLandAt(int tileX, int tileY, int dx, int dy, int onBridge, int deck, int startHigh, int floating,
                          int* level)
{
    if (!CanLandOnTile(tileX, tileY, std::abs(dy) < std::abs(dx), dx, dy, floating))
        return 0;
    int landLow = 0, landHigh = 0;
    // The direction is negated because at a landing the land lies ahead of the travel, while the
    // helper expects it behind. `level` is written only when the landing succeeds.
    NarrowBridgeEndHeights(tileX, tileY, -dx, -dy, floating, &landLow, &landHigh);
    return LandingLevel(onBridge, floating, deck, startHigh, landLow, landHigh, level);
}

int CanWideBridgeLandAt(int x1, int y1, int x2, int y2, int dx, int dy, int onBridge, int deck, int startHigh,
                        int floating, int* level)
{
    // The pair lies across the bridge, so tiles that differ in y mean travel along x. Both tiles
    // must pass on their own before heights are compared.
    const bool alongX = y1 != y2;
    if (!CanLandOnTile(x1, y1, alongX, dx, dy, floating) || !CanLandOnTile(x2, y2, alongX, dx, dy, floating))
        return 0;
    int landLow = 0, landHigh = 0;
    WideBridgeEndHeights(x1, y1, x2, y2, -dx, -dy, floating, &landLow, &landHigh);
    return LandingLevel(onBridge, floating, deck, startHigh, landLow, landHigh, level);
}

int PlanNarrowBridge(int x1, int y1, int z1, int x2, int y2, int z2, int32_t bridgeTemplate, CBuildPointArray& points,
                     int* level, int* deckHeight)
{
    points.SetSize(0, -1, 1);
    // Bridges are planned from surface to surface; another layer or no template leaves the list
    // empty.
    if (z1 != 0 || z2 != 0 || bridgeTemplate == -1)
        return 0;
    SBridgePlan plan;
    plan.bridgeTemplate = bridgeTemplate;
    plan.floating = HasPassiveBridgeBit(bridgeTemplate) != 0;
    plan.descentLimit = DescentLimitOf(bridgeTemplate);
    Trace(x1, y1, x2, y2, false, points);
    if (points.GetCount() == 0)
        return 0;
    plan.dx = x2 - x1;
    plan.dy = y2 - y1;
    // The longer axis sets the direction and a tie goes to y, matching the axis choice in
    // NarrowBridgeEndHeights.
    const int direction = std::abs(plan.dy) < std::abs(plan.dx) ? (plan.dx > 0 ? 2 : 3) : (plan.dy > 0 ? 0 : 1);
    const SBuildPoint p0 = points[0];
    if (!CanBridgeEndAt(p0.x, p0.y, direction, bridgeTemplate, plan.floating)) {
        ClearFlags(points);
        return 0;
    }
    if (KindAt(p0.x, p0.y) == kBridgeKind) {
        const SBridgeOn bridge = BridgeOn(p0.x, p0.y);
        if (!Matches(bridge, bridgeTemplate, plan.floating))
            return 0;
        // The standing bridge supplies the heights, and onBridge then keeps the deck from
        // changing.
        plan.low = plan.high = bridge.height;
        plan.onBridge = true;
    } else {
        NarrowBridgeEndHeights(p0.x, p0.y, plan.dx, plan.dy, plan.floating, &plan.low, &plan.high);
        if (plan.floating)
            plan.high = plan.low;
    }
    points[0].flag = 2;
    plan.deck = plan.low;
    for (int32_t i = 1; i < points.GetCount(); ++i) {
        SBuildPoint& p = points[i];
        if (plan.finished) {
            p.flag = 0;
            continue;
        }
        int landing = 0;
        // The landing comes before ClassifyAlone, which could pass the same tile as a middle tile
        // or raise the deck for it. The bridge therefore ends at the first tile it can land on,
        // even short of the requested end.
        if (CanNarrowBridgeLandAt(p.x, p.y, plan.dx, plan.dy, plan.onBridge, plan.deck, plan.high, plan.floating,
                                  &landing)) {
            p.flag = 2;
            plan.level = landing;
            plan.landed = plan.finished = true;
            continue;
        }
        p.flag = int16_t(ClassifyAlone(plan, p, i));
    }
    return FinishPlan(plan, points, level, deckHeight);
}

int PlanWideBridge(int x1, int y1, int z1, int x2, int y2, int z2, int32_t bridgeTemplate, CBuildPointArray& points,
                   int* level, int* deckHeight)
{
    points.SetSize(0, -1, 1);
    if (z1 != 0 || z2 != 0 || bridgeTemplate == -1)
        return 0;
    SBridgePlan plan;
    plan.bridgeTemplate = bridgeTemplate;
    plan.floating = HasPassiveBridgeBit(bridgeTemplate) != 0;
    plan.descentLimit = DescentLimitOf(bridgeTemplate);
    plan.dx = x2 - x1;
    plan.dy = y2 - y1;
    Trace(x1, y1, x2, y2, true, points);
    const int32_t n = points.GetCount();
    if (n < 2) {
        ClearFlags(points);
        return 0;
    }
    const int floating = plan.floating ? 1 : 0;
    // The direction of travel from a start pair: across a pair that differs in y the bridge runs
    // along x.
    auto travel = [&](const SBuildPoint& a, const SBuildPoint& b) {
        return a.y != b.y ? (plan.dx > 0 ? 2 : 3) : (plan.dy > 0 ? 0 : 1);
    };
    // Both tiles must be valid ends for the same direction, the one that crosses their pair.
    auto pairPasses = [&](const SBuildPoint& a, const SBuildPoint& b) {
        if (DiffersInBoth(a, b))
            return false;
        const int d = travel(a, b);
        return CanBridgeEndAt(a.x, a.y, d, bridgeTemplate, floating) &&
               CanBridgeEndAt(b.x, b.y, d, bridgeTemplate, floating);
    };
    // A list of two is a bridge of just one pair. There is no further line to give a direction, so
    // both directions across the pair are tried, and no walk follows.
    if (n == 2) {
        const SBuildPoint a = points[0], b = points[1];
        bool ok = false;
        if (a.y == b.y && a.x != b.x)
            ok = (CanBridgeEndAt(a.x, a.y, 0, bridgeTemplate, floating) &&
                  CanBridgeEndAt(b.x, b.y, 0, bridgeTemplate, floating)) ||
                 (CanBridgeEndAt(a.x, a.y, 1, bridgeTemplate, floating) &&
                  CanBridgeEndAt(b.x, b.y, 1, bridgeTemplate, floating));
        else if (a.x == b.x && a.y != b.y)
            ok = (CanBridgeEndAt(a.x, a.y, 2, bridgeTemplate, floating) &&
                  CanBridgeEndAt(b.x, b.y, 2, bridgeTemplate, floating)) ||
                 (CanBridgeEndAt(a.x, a.y, 3, bridgeTemplate, floating) &&
                  CanBridgeEndAt(b.x, b.y, 3, bridgeTemplate, floating));
        if (!ok) {
            ClearFlags(points);
            return 0;
        }
        points[0].flag = points[1].flag = 2;
        WideBridgeEndHeights(a.x, a.y, b.x, b.y, plan.dx, plan.dy, floating, &plan.low, &plan.high);
        plan.level = plan.low;
        // Marks the plan as landed so that FinishPlan keeps the level set above.
        plan.landed = true;
        return FinishPlan(plan, points, level, deckHeight);
    }
    // The start pair: the first tile and one of two companions.
    const SBuildPoint t0 = points[0];
    if (DiffersInBoth(t0, points[1]) || (n == 3 && DiffersInBoth(t0, points[2]))) {
        ClearFlags(points);
        return 0;
    }
    // The second candidate is the third tile, or the fourth when the third is diagonal to the
    // first tile.
    int32_t c2 = 2;
    if (DiffersInBoth(t0, points[2]) && n >= 4)
        c2 = 3;
    const bool firstPasses = pairPasses(t0, points[1]);
    const bool secondPasses = pairPasses(t0, points[c2]);
    const SBuildPoint second = points[c2];
    // True when the second candidate lies across the main direction, as a wide end should. On a
    // line with dx = 8 from (10,20), (10,21) lies across and (11,20) does not.
    const bool across = (second.y != t0.y && std::abs(plan.dx) > std::abs(plan.dy)) ||
                        (second.x != t0.x && std::abs(plan.dy) > std::abs(plan.dx));
    if (!firstPasses && !secondPasses) {
        ClearFlags(points);
        return 0;
    }
    // The second candidate is taken when it passes and the first fails or lies worse. Swapping
    // brings it to index 1, so the start pair occupies the first two entries, where the bridge
    // builders look for it.
    if (!firstPasses || across)
        if (secondPasses)
            std::swap(points[1], points[c2]);
    const SBuildPoint t1 = points[1];
    if (KindAt(t0.x, t0.y) == kBridgeKind || KindAt(t1.x, t1.y) == kBridgeKind) {
        // One tile on a bridge is enough; the first tile's bridge is preferred when both have one.
        const SBuildPoint& on = KindAt(t0.x, t0.y) == kBridgeKind ? t0 : t1;
        const SBridgeOn bridge = BridgeOn(on.x, on.y);
        if (!Matches(bridge, bridgeTemplate, plan.floating)) {
            ClearFlags(points);
            return 0;
        }
        plan.low = plan.high = bridge.height;
        plan.onBridge = true;
    } else {
        WideBridgeEndHeights(t0.x, t0.y, t1.x, t1.y, plan.dx, plan.dy, floating, &plan.low, &plan.high);
    }
    points[0].flag = points[1].flag = 2;
    plan.deck = plan.low;
    for (int32_t w = 2; w < n; ++w) {
        if (plan.finished) {
            points[w].flag = 0;
            continue;
        }
        int landing = 0;
        bool lands = false;
        const SBuildPoint p = points[w];
        // A landing pair is this tile with the next one, or with the one after that if the first
        // choice fails; the swap then makes the pair adjacent in the list.
        if (w + 1 < n && !DiffersInBoth(p, points[w + 1])) {
            const SBuildPoint q = points[w + 1];
            if (CanWideBridgeLandAt(p.x, p.y, q.x, q.y, plan.dx, plan.dy, plan.onBridge, plan.deck, plan.high, floating,
                                    &landing)) {
                lands = true;
            } else if (w + 2 < n && !DiffersInBoth(p, points[w + 2])) {
                const SBuildPoint r = points[w + 2];
                if (CanWideBridgeLandAt(p.x, p.y, r.x, r.y, plan.dx, plan.dy, plan.onBridge, plan.deck, plan.high,
                                        floating, &landing)) {
                    std::swap(points[w + 1], points[w + 2]);
                    lands = true;
                }
            }
        }
        if (!lands) {
            // Just this one tile is consumed, so the next pair tried may begin at w + 1 and odd
            // runs in the trace do no harm.
            points[w].flag = int16_t(ClassifyAlone(plan, points[w], w));
            continue;
        }
        // A tile after the pair that lies beside it rather than beyond it goes in front of it.
        if (w + 2 < n) {
            const SBuildPoint a = points[w], b = points[w + 1], t = points[w + 2];
            const bool beyondX = plan.dx > 0 ? (t.x > a.x && t.x > b.x) : (t.x < a.x && t.x < b.x);
            const bool beyondY = plan.dy > 0 ? (t.y > a.y && t.y > b.y) : (t.y < a.y && t.y < b.y);
            if (!beyondX && !beyondY) {
                // Left in place, the tile would get flag 0 once the plan is finished. With dx = 8
                // and dy = 0, a pair (17,20), (17,21) followed by (16,21) is reordered to (16,21),
                // (17,20), (17,21), the first with flag 1.
                points[w] = SBuildPoint{t.x, t.y, 1};
                points[w + 1] = a;
                points[w + 2] = b;
                ++w;
            }
        }
        points[w].flag = points[w + 1].flag = 2;
        plan.level = landing;
        plan.landed = plan.finished = true;
        // Skips the second tile of the pair, whose flag 2 the finished branch would otherwise
        // clear.
        ++w;
    }
    return FinishPlan(plan, points, level, deckHeight);
}

int PlanTunnelLine(int x1, int y1, int z1, int x2, int y2, int z2, CBuildPointArray& points)
{
    return PlanTunnel(x1, y1, z1, x2, y2, z2, true, points);
}

int PlanTunnelLineNarrow(int x1, int y1, int z1, int x2, int y2, int z2, CBuildPointArray& points)
{
    return PlanTunnel(x1, y1, z1, x2, y2, z2, false, points);
}

int CanTunnelJoinAt(int tileX, int tileY, int layer)
{
    if (layer != 1 || !IsPlaneTile(tileX, tileY))
        return 0;
    auto open = [](int x, int y) {
        return IsPlaneTile(x, y) && (Planes().tileWord[TileIndex(x, y)] & TileWord::kTunnel) != 0;
    };
    // The tile itself must be neither open nor closed to tunnels; one open tile among its four
    // direct neighbours is then enough.
    if (open(tileX, tileY) || Planes().tunnelCode[TileIndex(tileX, tileY)] == kClosedToTunnels)
        return 0;
    return open(tileX, tileY - 1) || open(tileX, tileY + 1) || open(tileX - 1, tileY) || open(tileX + 1, tileY) ? 1 : 0;
}

int32_t GetJobPieceCost(CGameObject* builder, int command)
{
    if (builder == nullptr)
        return 0;
    // Stays -1 for a command that places no priced piece, and the cost is then 0.
    int value = -1;
    if (command == 31)
        value = BuilderValue::WallPiece;
    else if (command == 33 || command == 34)
        value = BuilderValue::BridgePiece;
    if (value < 0)
        return 0;
    // Two lookups: the builder's value names the piece template, and that template's record holds
    // the cost. A piece of -1 or a missing record costs 0.
    const int32_t piece = builder->GetTemplateValue(value);
    const CTemplateRecord* record = piece != -1 ? ObjectServices::GetRecord(piece) : nullptr;
    return record != nullptr ? record->GetValue(PieceValue::Cost) : 0;
}
