// Line planning: job lines with their tile tests, the bridge end test, the narrow and wide bridge
// planners over the fixture's lake and over generated terrain, tunnel lines, and the bridges and
// tunnels made at once.
#include <random>

#include "tests/units/builder/bridge_fixture.h"
#include "units/builder/immediate_lines.h"

namespace line_planning_test {

using namespace bridgetest;

const STileRect kWorldRect{0, 0, 64, 64};

TEST_F(BridgeTest, JobLinesFlagEachTileWithTheJobsTest)
{
    TileWordAt(12, 10) = TileWord::WithOccupant(TileWord::kClassFree, 0, 3); // a unit stands there
    TileWordAt(13, 10) = TileWord::kClassRock;
    CBuildPointArray points;
    TraceJobLine(BuildJob::Wall, points, 10, 10, 14, 10, 0, SJobTileOwner{-1, -1, kWorldRect}, 1);
    EXPECT_EQ(Flags(points), (std::vector<int>{1, 1, 0, 0, 1}));
    // The owner's own tile passes when allowed; flat terrain also takes rock.
    TraceJobLine(BuildJob::FlatTerrain, points, 10, 10, 14, 10, 0, SJobTileOwner{12, 10, kWorldRect}, 1);
    EXPECT_EQ(Flags(points), (std::vector<int>{1, 1, 1, 1, 1}));
    // Tiles outside the owner's rectangle fail.
    TraceJobLine(BuildJob::Wall, points, 10, 10, 14, 10, 0, SJobTileOwner{-1, -1, STileRect{0, 0, 12, 64}}, 1);
    EXPECT_EQ(Flags(points), (std::vector<int>{1, 1, 0, 0, 0}));

    // A road is two tiles wide even on a diagonal: every step of the line has a tile beside it.
    TraceJobLine(BuildJob::Road, points, 10, 10, 16, 16, 0, SJobTileOwner{-1, -1, kWorldRect}, 0);
    ASSERT_GE(points.GetCount(), 14);
    for (int d = 0; d <= 6; ++d) {
        int onDiagonal = 0, beside = 0;
        for (const SBuildPoint& p : points) {
            onDiagonal += p.x == 10 + d && p.y == 10 + d;
            beside += (std::abs(p.x - (10 + d)) + std::abs(p.y - (10 + d))) == 1;
        }
        EXPECT_EQ(onDiagonal, 1) << d;
        EXPECT_GE(beside, 1) << d;
    }
}

TEST_F(BridgeTest, ABridgeEndsOnTheShoreWithLandBehindAndWaterAhead)
{
    struct SCase {
        const char* what;
        int x, y, direction, floating;
        int expected;
    };
    TileWordAt(kLakeLeft - 1, 30) = TileWord::WithOccupant(TileWord::kClassFree, 0, 3);
    TileWordAt(kLakeLeft - 2, 32) = TileWord::kClassShallow; // water behind the shore tile
    TileWordAt(kLakeLeft - 1, 34) = TileWord::kClassShore;   // a shore tile (kind 6)
    TileWordAt(kLakeRight + 2, 36) = TileWord::kClassRock;   // rock lower than the bank ahead
    Ground(kLakeRight + 2, 36) = kLand - 100;
    const SCase cases[] = {
        {"shore of the lake, towards it", kLakeLeft - 1, 20, 2, 0, 1},
        {"the same tile facing away", kLakeLeft - 1, 20, 3, 0, 0},
        {"far shore, towards the lake", kLakeRight, 20, 3, 0, 1},
        {"a unit on the end tile", kLakeLeft - 1, 30, 2, 0, 0},
        {"water behind the end", kLakeLeft - 1, 32, 2, 0, 0},
        {"land ahead", kLakeLeft - 3, 20, 2, 0, 0},
        {"lower rock ahead", kLakeRight + 1, 36, 2, 0, 1},
        {"a floating bridge needs a shore tile", kLakeLeft - 1, 20, 2, 1, 0},
        {"floating from the shore tile", kLakeLeft - 1, 34, 2, 1, 1},
        {"off the planes", -1, 20, 2, 0, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CanBridgeEndAt(c.x, c.y, c.direction, kBridge, c.floating), c.expected) << c.what;
    EXPECT_EQ(CheckNeighbourJoinAny(kLakeLeft - 1, 20, 0, kBridge), 1);
    EXPECT_EQ(CheckNeighbourJoinAny(kLakeLeft - 1, 20, 1, kBridge), 0) << "the flag refuses";
    EXPECT_EQ(CheckNeighbourJoinAny(kLakeLeft - 1, 20, 0, -1), 0);
    EXPECT_EQ(CheckNeighbourJoinH(kLakeLeft - 1, 20, 0, kBridge), 1);
    EXPECT_EQ(CheckNeighbourJoinH(kLakeLeft - 1, 31, 0, kBridge), 0) << "the neighbours at y 30 and 32 cannot end";
}

TEST_F(BridgeTest, ANarrowBridgeCrossesTheLakeAndLandsOnTheFarShore)
{
    CBuildPointArray points;
    int level = -1, deck = -1;
    ASSERT_EQ(PlanNarrowBridge(kLakeLeft - 1, 20, 0, 34, 20, 0, kBridge, points, &level, &deck), 1);
    EXPECT_EQ(Flags(points), (std::vector<int>{2, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0}));
    EXPECT_EQ(level, kLand);
    EXPECT_EQ(deck, kLand);

    // Backwards from the far shore the same tiles are planned.
    ASSERT_EQ(PlanNarrowBridge(kLakeRight, 20, 0, kLakeLeft - 5, 20, 0, kBridge, points, &level, &deck), 1);
    EXPECT_EQ(Flags(points), (std::vector<int>{2, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0}));

    // Refusals: a single tile, the tunnel layer, no template, a start that is no bridge end.
    EXPECT_EQ(PlanNarrowBridge(kLakeLeft - 1, 20, 0, kLakeLeft - 1, 20, 0, kBridge, points, &level, &deck), 0);
    EXPECT_EQ(PlanNarrowBridge(kLakeLeft - 1, 20, 1, 34, 20, 0, kBridge, points, &level, &deck), 0);
    EXPECT_EQ(PlanNarrowBridge(kLakeLeft - 1, 20, 0, 34, 20, 0, -1, points, &level, &deck), 0);
    EXPECT_EQ(PlanNarrowBridge(kLakeLeft - 3, 20, 0, 34, 20, 0, kBridge, points, &level, &deck), 0);
    EXPECT_EQ(Flags(points), std::vector<int>(size_t(points.GetCount()), 0));
}

TEST_F(BridgeTest, WithoutALandingTheTilesFromTheFirstRiseOnAreRefused)
{
    // An island one tile wide at x = 30 a little above the bank, water after it, then a cliff.
    TileWordAt(kLakeRight + 1, 20) = TileWord::kClassShallow;
    for (int x = kLakeRight; x < 40; ++x)
        for (int y = 19; y <= 22; ++y)
            Ground(x, y) = uint16_t(x == kLakeRight ? kLand + 52 : x == kLakeRight + 1 ? kBed : kLand + 600);
    CBuildPointArray points;
    int level = -1, deck = -1;
    ASSERT_EQ(PlanNarrowBridge(kLakeLeft - 1, 20, 0, 34, 20, 0, kBridge, points, &level, &deck), 1);
    EXPECT_EQ(Flags(points), (std::vector<int>{2, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(level, kLand) << "the level falls back to the start's low edge";

    // Join differences of 0 refuse every landing on ground: the plan runs on and never lands.
    Lake();
    TerrainThresholds().joinDiff = 0;
    ASSERT_EQ(PlanNarrowBridge(kLakeLeft - 1, 20, 0, 34, 20, 0, kBridge, points, &level, &deck), 1);
    for (int32_t i = 1; i < points.GetCount(); ++i)
        EXPECT_NE(points[i].flag, 2) << i;
}

TEST_F(BridgeTest, AWideBridgeStartsAndLandsOnPairs)
{
    CBuildPointArray points;
    int level = -1, deck = -1;
    ASSERT_EQ(PlanWideBridge(kLakeLeft - 1, 20, 0, 34, 20, 0, kBridge, points, &level, &deck), 1);
    ASSERT_GE(points.GetCount(), 16);
    EXPECT_EQ(points[0].flag, 2);
    EXPECT_EQ(points[1].flag, 2);
    EXPECT_EQ(points[0].x, points[1].x) << "the start pair lies across the line";
    int landing = -1;
    for (int32_t i = 2; i < points.GetCount(); ++i)
        if (points[i].flag == 2) {
            landing = i;
            break;
        }
    ASSERT_GT(landing, 2);
    EXPECT_EQ(points[landing + 1].flag, 2);
    EXPECT_EQ(points[landing].x, kLakeRight);
    EXPECT_EQ(points[landing + 1].x, kLakeRight);
    for (int32_t i = 2; i < landing; ++i)
        EXPECT_EQ(points[i].flag, 1) << i;
    for (int32_t i = landing + 2; i < points.GetCount(); ++i)
        EXPECT_EQ(points[i].flag, 0) << i;
    EXPECT_EQ(level, kLand);

    // A line of one tile traces two side by side along x: one cross-section that would have to
    // end towards y, which the shore does not allow.
    EXPECT_EQ(PlanWideBridge(kLakeLeft - 1, 20, 0, kLakeLeft - 1, 20, 0, kBridge, points, &level, &deck), 0);
    EXPECT_EQ(Flags(points), (std::vector<int>{0, 0}));
    // A line across the shore (along y) cannot start: its pair would have to end towards x while
    // the line runs along y.
    EXPECT_EQ(PlanWideBridge(kLakeLeft - 1, 20, 0, kLakeLeft - 1, 26, 0, kBridge, points, &level, &deck), 0);
}

// Generated terrain: random heights, water and units; every plan must keep the shape of a plan
// and change nothing; a bridge made at once stands on exactly the planned tiles.
TEST_F(BridgeTest, PlansOnGeneratedTerrainKeepTheirShape)
{
    std::mt19937 random(38);
    for (int round = 0; round < 60; ++round) {
        for (int y = 4; y < 60; ++y)
            for (int x = 4; x < 60; ++x) {
                const int r = int(random() % 100);
                TileWordAt(x, y) = r < 35   ? TileWord::kClassShallow
                                   : r < 40 ? TileWord::kClassRock
                                   : r < 43 ? TileWord::WithOccupant(TileWord::kClassFree, 0, 3)
                                            : TileWord::kClassFree;
                Ground(x, y) = uint16_t(1800 + random() % 400);
                Planes().waterHeight[TileIndex(x, y)] = uint16_t(r < 35 ? 2100 : 0);
            }
        const std::vector<uint32_t> words(Planes().tileWord, Planes().tileWord + kPlaneTiles);
        const std::vector<uint16_t> ground(Planes().groundHeight, Planes().groundHeight + kPlaneTiles);
        const bool wide = round % 2 == 1;
        bool placedThisRound = false;
        for (int attempt = 0; attempt < 40; ++attempt) {
            const int x1 = 6 + int(random() % 52), y1 = 6 + int(random() % 52);
            const int x2 = 6 + int(random() % 52), y2 = 6 + int(random() % 52);
            CBuildPointArray points;
            int level = 0, deck = 0;
            const int planned = wide ? PlanWideBridge(x1, y1, 0, x2, y2, 0, kBridge, points, &level, &deck)
                                     : PlanNarrowBridge(x1, y1, 0, x2, y2, 0, kBridge, points, &level, &deck);
            ASSERT_TRUE(std::equal(words.begin(), words.end(), Planes().tileWord));
            ASSERT_TRUE(std::equal(ground.begin(), ground.end(), Planes().groundHeight));
            if (!planned)
                continue;
            const int starts = wide ? 2 : 1;
            ASSERT_GE(points.GetCount(), starts);
            int ends = 0;
            bool refused = false;
            for (int32_t i = 0; i < points.GetCount(); ++i) {
                const SBuildPoint& p = points[i];
                if (i < starts) {
                    ASSERT_EQ(p.flag, 2) << i;
                    continue;
                }
                if (refused) {
                    ASSERT_EQ(p.flag, 0) << "a tile after a refused one at " << i;
                }
                refused = refused || p.flag == 0;
                ends += p.flag == 2;
                if (p.flag != 0) {
                    ASSERT_EQ(TileWord::Occupant(TileWordAt(p.x, p.y), 0), 0u) << "a planned tile holds a unit";
                }
                if (p.flag == 2) {
                    const uint32_t kind = TileWordAt(p.x, p.y) & TileWord::kClassMask;
                    ASSERT_TRUE(kind <= 4 || kind == 7 || kind == 11 || kind == 12) << "a landing off the land";
                }
            }
            ASSERT_LE(ends, starts) << "one landing at most";
            if (placedThisRound)
                continue;
            // Made at once, the bridge covers the planned tiles up to the first refused one.
            placedThisRound = true;
            const int made = wide ? EditorPlaceWideBridge(x1, y1, 0, x2, y2, 0, kBridge)
                                  : EditorPlaceNarrowBridge(x1, y1, 0, x2, y2, 0, kBridge);
            ASSERT_EQ(made, 1);
            std::vector<bool> covered(kPlaneTiles, false);
            for (const SBuildPoint& p : points) {
                if (p.flag == 0)
                    break;
                covered[size_t(TileIndex(p.x, p.y))] = true;
            }
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    ASSERT_EQ(IsBridgeTile(x, y), covered[size_t(TileIndex(x, y))]) << x << "," << y;
            break;
        }
    }
}

TEST_F(BridgeTest, BridgesMadeAtOnceStandOnThePlannedTilesOnly)
{
    const int level = kLand;
    ASSERT_EQ(EditorPlaceNarrowBridge(kLakeLeft - 1, 20, 0, 34, 20, 0, kBridge), 1);
    for (int x = kLakeLeft - 1; x <= 34; ++x)
        EXPECT_EQ(IsBridgeTile(x, 20), x <= kLakeRight) << x;
    // Both banks are shaped: the land-side corners marked as dug at the deck height.
    EXPECT_EQ(Planes().terrainKind[TileIndex(kLakeLeft - 1, 20)] & 7, 3);
    EXPECT_EQ(Planes().terrainKind[TileIndex(kLakeLeft - 1, 21)] & 7, 3);
    EXPECT_EQ(Planes().terrainKind[TileIndex(kLakeRight + 1, 20)] & 7, 3);
    EXPECT_EQ(Ground(kLakeLeft - 1, 20), level);
    EXPECT_EQ(Ground(kLakeLeft, 20), kBed) << "the bridge-side corner lay below the deck less 32";
    // Each bridge tile holds one piece.
    auto bridgeTiles = [] {
        size_t count = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                count += IsBridgeTile(x, y);
        return count;
    };
    EXPECT_EQ(Listed(ClassId::Passive).size(), 8u);

    // Planned again from the same start, the bridge continues the standing one: it lands one
    // tile further on and places no second piece on any tile it crosses.
    ASSERT_EQ(EditorPlaceNarrowBridge(kLakeLeft - 1, 20, 0, 34, 20, 0, kBridge), 1);
    EXPECT_TRUE(IsBridgeTile(kLakeRight + 1, 20));
    EXPECT_EQ(Listed(ClassId::Passive).size(), bridgeTiles());
    EXPECT_EQ(EditorPlaceNarrowBridge(kLakeLeft - 1, 19, 0, 34, 19, 0, -1), 0);

    // A plan refused at its third point places the first two pieces only.
    TileWordAt(kLakeLeft + 1, 26) = TileWord::WithOccupant(TileWord::kClassShallow, 0, 3);
    ASSERT_EQ(EditorPlaceNarrowBridge(kLakeLeft - 1, 26, 0, 34, 26, 0, kBridge), 1);
    EXPECT_TRUE(IsBridgeTile(kLakeLeft - 1, 26));
    EXPECT_TRUE(IsBridgeTile(kLakeLeft, 26));
    EXPECT_FALSE(IsBridgeTile(kLakeLeft + 2, 26));
    EXPECT_EQ(Listed(ClassId::Passive).size(), bridgeTiles());

    // A wide bridge: pieces on both rows of the crossing, its banks three corners wide.
    ASSERT_EQ(EditorPlaceWideBridge(kLakeLeft - 1, 40, 0, 34, 40, 0, kBridge), 1);
    int covered = 0;
    for (int x = kLakeLeft - 1; x <= kLakeRight; ++x)
        covered += IsBridgeTile(x, 39) + IsBridgeTile(x, 40);
    EXPECT_EQ(covered, 16);
    for (int y = 39; y <= 41; ++y) {
        EXPECT_EQ(Planes().terrainKind[TileIndex(kLakeLeft - 1, y)] & 7, 3) << y;
        EXPECT_EQ(Planes().terrainKind[TileIndex(kLakeRight + 1, y)] & 7, 3) << y;
    }
    EXPECT_EQ(Listed(ClassId::Passive).size(), bridgeTiles());
}

TEST_F(BridgeTest, TunnelLinesStopAtClosedTilesAndOpenEachTileOnce)
{
    auto top = [](int x, int y) { return Planes().topHeight[1][TileIndex(x, y)]; };
    for (int x = 8; x < 24; ++x)
        Planes().topHeight[1][TileIndex(x, 12)] = kNoTunnelTop;
    Planes().tunnelCode[TileIndex(16, 12)] = 65;
    CBuildPointArray points;
    ASSERT_EQ(PlanTunnelLineNarrow(10, 12, 1, 20, 12, 1, points), 1);
    EXPECT_EQ(Flags(points), (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(PlanTunnelLine(10, 12, 0, 20, 12, 1, points), 0) << "both ends on layer 1";

    // A narrow line of three tiles: base, base + 1, base.
    ASSERT_EQ(EditorDigTunnelLineNarrow(10, 12, 12, 12, 20), 1);
    EXPECT_EQ(Planes().tunnelCode[TileIndex(10, 12)], 20);
    EXPECT_EQ(Planes().tunnelCode[TileIndex(11, 12)], 21);
    EXPECT_EQ(Planes().tunnelCode[TileIndex(12, 12)], 20);
    EXPECT_EQ(top(11, 12), kNoTunnelTop - 512);
    EXPECT_NE(TileWordAt(11, 12) & TileWord::kTunnel, 0u);
    // Digging again lowers nothing twice: the open tiles are refused by the plan.
    ASSERT_EQ(EditorDigTunnelLineNarrow(10, 12, 14, 12, 20), 1);
    EXPECT_EQ(top(11, 12), kNoTunnelTop - 512);
    EXPECT_EQ(top(14, 12), kNoTunnelTop - 512);
    EXPECT_EQ(CanTunnelJoinAt(15, 12, 1), 1);
    EXPECT_EQ(CanTunnelJoinAt(15, 12, 0), 0);
    EXPECT_EQ(CanTunnelJoinAt(17, 12, 1), 0) << "no open neighbour";
    EXPECT_EQ(CanTunnelJoinAt(14, 12, 1), 0) << "already open";

    // A wide line opens two rows; its inner tiles count on from the base.
    ASSERT_EQ(EditorDigTunnelLine(30, 30, 37, 30, 8), 1);
    ASSERT_EQ(PlanTunnelLine(30, 30, 1, 37, 30, 1, points), 1);
    EXPECT_EQ(Flags(points), std::vector<int>(size_t(points.GetCount()), 0)) << "all open now";
    int open = 0;
    for (const SBuildPoint& p : points)
        open += (TileWordAt(p.x, p.y) & TileWord::kTunnel) != 0;
    EXPECT_EQ(open, 16);
    EXPECT_EQ(Planes().tunnelCode[TileIndex(30, 30)], 8) << "an end tile keeps the base";
}

} // namespace line_planning_test
