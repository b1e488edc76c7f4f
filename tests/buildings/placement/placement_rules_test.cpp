// The ground rules of the placement test on a flat land, rule by rule, and the footprint windows
// and plan overlaps against a brute-force tile-set model on generated footprints.
#include "buildings/placement/placement_rules.h"

#include "world/tiles/footprint.h"
#include "world/tiles/tile_planes.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace {

// Feeds TestPlacementGround from two sides: the subject, request and fake world held by the
// fixture, and the global tile planes, which the tests write directly. The table tests rebuild all
// of this before each row, so a row holds just its difference from a site that passes. The window
// tests need neither fixture nor planes: they express one footprint both as window bits and as a
// set of tile coordinates and compare the answers. Their random generators have fixed seeds, so a
// failing footprint comes back on the next run.
constexpr int kFlat = 2048;

// Answers the rules' questions about owner, claims and neighbours from plain sets. With the sets
// empty nothing is denied, claimed or adjacent, so a case inserts just the tile it is about.
class CFakePlacementWorld : public IPlacementWorld {
public:
    bool AllowsBuildingAt(int x, int y) override { return !denied.count({x, y}); }
    // Claims count on one layer at a time, claimedLayer, so a claimed tile does not answer for the
    // other layer.
    bool IsTileClaimed(int x, int y, int layer) override { return claimed.count({x, y}) && layer == claimedLayer; }
    // Returns false and leaves z untouched for a tile with no entry. An occupied tile without an
    // entry is how the table plays a carried neighbour, which has no altitude to compare.
    bool NeighbourBuildingZ(int x, int y, int* z) override
    {
        auto it = neighbours.find({x, y});
        if (it == neighbours.end())
            return false;
        *z = it->second;
        return true;
    }
    std::set<std::pair<int, int>> denied;
    std::set<std::pair<int, int>> claimed;
    int claimedLayer = 0;
    std::map<std::pair<int, int>, int> neighbours;
};

class PlacementRulesTest : public ::testing::Test {
protected:
    // Runs before each test and again before each table row. The planes are global and outlive the
    // fixture, so whatever a case changes must be reset here: a case that writes a further plane
    // needs a line in this loop, or its change leaks into the rows after it.
    void SetUp() override
    {
        SWorldPlanes& p = Planes();
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                p.groundHeight[TileIndex(x, y)] = kFlat;
                p.tileWord[TileIndex(x, y)] = 0;
                p.resources[TileIndex(x, y)] = 0;
                p.tileFlags[TileIndex(x, y)] = 0;
            }
        world = CFakePlacementWorld{};
        subject = SPlacementSubject{};
        request = SPlacementRequest{};
        // A 2 x 2 footprint anchored on its top-left tile.
        subject.footprintWord = 0xCC00;
        // Both layers are permitted by default, so a refusal for the layer appears just in the
        // rows that drop a flag.
        subject.buildingFlags = kPlacementOnSurface | kPlacementOnLayer1;
        // Any kind that is not a mine; the rows about mines switch it to 4.
        subject.templateKind = 1;
        // The right and bottom edges are exclusive. The 2 x 2 footprint at x = 62 covers columns
        // 62 and 63 and passes; at 63 it would need column 64 and is refused.
        subject.worldRect = {0, 0, 64, 64};
        request.at = {20, 20, 0};
    }

    // Runs the rules on the current state of the fixture and returns 1 or 0. The altitude pointer
    // may stay null when just the verdict matters.
    int Test(int* altitude = nullptr) { return TestPlacementGround(subject, request, world, altitude); }

    static uint32_t& Word(int x, int y) { return Planes().tileWord[TileIndex(x, y)]; }
    // Clears the old class before setting the new one, since the class is a code of several bits
    // and OR alone would blend two classes. Occupant and tunnel bits stay as they are.
    static void SetClass(int x, int y, uint32_t c) { Word(x, y) = (Word(x, y) & ~TileWord::kClassMask) | c; }
    // Replaces the occupant field of one layer and keeps the rest of the word. The default 4
    // stands for a building, 2 for a passive object; the entrance rule tells them apart.
    static void Occupy(int x, int y, int layer, uint32_t field = 4)
    {
        Word(x, y) = TileWord::WithOccupant(Word(x, y), layer, field);
    }

    SPlacementSubject subject;
    SPlacementRequest request;
    CFakePlacementWorld world;
};

// One change to the flat land and the building, and whether the footprint may then stand.
struct SRuleCase {
    const char* name;
    std::function<void(PlacementRulesTest&, SPlacementSubject&, SPlacementRequest&, CFakePlacementWorld&)> change;
    int expected;
};

class PlacementRuleTable : public PlacementRulesTest {
protected:
    // Calls SetUp itself because the test framework does so once per test, not per row. EXPECT
    // rather than ASSERT lets the remaining rows run after a failure, and the row's name tells
    // which one broke.
    void Run(const std::vector<SRuleCase>& cases)
    {
        for (const SRuleCase& c : cases) {
            SetUp();
            c.change(*this, subject, request, world);
            EXPECT_EQ(Test(), c.expected) << c.name;
        }
    }
};

TEST_F(PlacementRuleTable, TilesOwnerAndLayer)
{
    using T = PlacementRulesTest;
    Run({
        {"flat free land", [](T&, auto&, auto&, auto&) {}, 1},
        {"outside the start area",
         [](T&, auto&, auto&, auto& w) {
             // One denied tile out of the four is enough to refuse the whole footprint.
             w.denied.insert({20, 20});
         },
         0},
        {"surface without the surface flag", [](T&, auto& s, auto&, auto&) { s.buildingFlags = kPlacementOnLayer1; },
         0},
        {"tunnel without the tunnel flag",
         [](T&, auto& s, auto& r, auto&) {
             // The tunnel is opened under all four tiles below, so the missing flag is the one
             // reason left for the refusal.
             s.buildingFlags = kPlacementOnSurface;
             r.at.layer = 1;
             for (int y = 20; y < 22; ++y)
                 for (int x = 20; x < 22; ++x)
                     Word(x, y) |= TileWord::kTunnel;
         },
         0},
        {"tunnel layer open under every tile",
         [](T&, auto&, auto& r, auto&) {
             r.at.layer = 1;
             for (int y = 20; y < 22; ++y)
                 for (int x = 20; x < 22; ++x)
                     Word(x, y) |= TileWord::kTunnel;
         },
         1},
        {"tunnel layer closed under one tile",
         [](T&, auto&, auto& r, auto&) {
             // Three of the four tiles are opened; (21, 21) stays closed and refuses the site.
             r.at.layer = 1;
             Word(20, 20) |= TileWord::kTunnel;
             Word(21, 20) |= TileWord::kTunnel;
             Word(20, 21) |= TileWord::kTunnel;
         },
         0},
        {"last column of the world inside", [](T&, auto&, auto& r, auto&) { r.at.x = 62; }, 1},
        {"one column past the world", [](T&, auto&, auto& r, auto&) { r.at.x = 63; }, 0},
        {"slope class", [](T&, auto&, auto&, auto&) { SetClass(21, 21, TileWord::kClassSlope); }, 1},
        {"inner free class", [](T&, auto&, auto&, auto&) { SetClass(21, 21, TileWord::kClassFreeInner); }, 1},
        {"rock class", [](T&, auto&, auto&, auto&) { SetClass(21, 21, TileWord::kClassRock); }, 0},
        {"sand class", [](T&, auto&, auto&, auto&) { SetClass(21, 21, TileWord::kClassSand); }, 0},
        {"conditional class, human owner",
         [](T&, auto&, auto&, auto&) { SetClass(21, 21, TileWord::kClassConditional); }, 1},
        {"conditional class, computer owner",
         [](T&, auto& s, auto&, auto&) {
             s.computerOwner = true;
             SetClass(21, 21, TileWord::kClassConditional);
         },
         0},
        {"conditional class, computer owner's mine on resources",
         [](T&, auto& s, auto&, auto&) {
             s.computerOwner = true;
             // Kind 4 is a mine. The resources lie on (20, 20) and the conditional tile is (21,
             // 21), so the exception looks at the footprint as a whole and not at the conditional
             // tile alone.
             s.templateKind = 4;
             SetClass(21, 21, TileWord::kClassConditional);
             Planes().resources[TileIndex(20, 20)] = 9;
         },
         1},
        {"computer owner outside any start area passes", [](T&, auto& s, auto&, auto&) { s.computerOwner = true; }, 1},
    });
}

TEST_F(PlacementRuleTable, ResourcesMinesOccupantsAndClaims)
{
    using T = PlacementRulesTest;
    Run({
        {"resources on the surface", [](T&, auto&, auto&, auto&) { Planes().resources[TileIndex(21, 20)] = 1; }, 0},
        {"resources under a tunnel building",
         [](T&, auto&, auto& r, auto&) {
             r.at.layer = 1;
             for (int y = 20; y < 22; ++y)
                 for (int x = 20; x < 22; ++x)
                     Word(x, y) |= TileWord::kTunnel;
             // The same resource tile refuses a surface building in the row above. Here the tunnel
             // has to be open first, or the closed floor would decide the result.
             Planes().resources[TileIndex(21, 20)] = 1;
         },
         1},
        {"mine without resources", [](T&, auto& s, auto&, auto&) { s.templateKind = 4; }, 0},
        {"mine with one resource tile",
         [](T&, auto& s, auto&, auto&) {
             s.templateKind = 4;
             Planes().resources[TileIndex(21, 21)] = 1;
         },
         1},
        {"resources beside the mine's footprint do not count",
         [](T&, auto& s, auto&, auto&) {
             s.templateKind = 4;
             // Column 22 is the first one right of the footprint, which covers columns 20 and 21.
             Planes().resources[TileIndex(22, 21)] = 1;
         },
         0},
        {"a mine lies on the layer",
         [](T&, auto&, auto&, auto&) { Planes().tileFlags[TileIndex(20, 21)] = TileBlockedFlag(0); }, 0},
        {"a mine lies on the other layer",
         [](T&, auto&, auto&, auto&) { Planes().tileFlags[TileIndex(20, 21)] = TileBlockedFlag(1); }, 1},
        {"occupied tile", [](T&, auto&, auto&, auto&) { Occupy(21, 20, 0, 2); }, 0},
        {"occupied tile ignored",
         [](T&, auto&, auto& r, auto&) {
             // Even a passive object (2) blocks a footprint tile, although the same value is
             // accepted on an entrance.
             Occupy(21, 20, 0, 2);
             r.ignoreOccupied = true;
         },
         1},
        {"occupied tile is the one allowed",
         [](T&, auto&, auto& r, auto&) {
             Occupy(21, 20, 0, 2);
             r.allowOne = true;
             r.allowedTile = {21, 20, 0};
         },
         1},
        {"one allowed, another occupied",
         [](T&, auto&, auto& r, auto&) {
             Occupy(21, 20, 0, 2);
             r.allowOne = true;
             // The exemption covers exactly the named tile: (20, 20) is free anyway, and (21, 20)
             // still refuses.
             r.allowedTile = {20, 20, 0};
         },
         0},
        {"allowed tile given without allowOne",
         [](T&, auto&, auto& r, auto&) {
             Occupy(21, 20, 0, 2);
             // allowedTile has no effect by itself; allowOne must be set with it.
             r.allowedTile = {21, 20, 0};
         },
         0},
        {"occupied on the other layer only", [](T&, auto&, auto&, auto&) { Occupy(21, 20, 1, 4); }, 1},
        {"claimed landing point",
         [](T&, auto&, auto&, auto& w) {
             w.claimed.insert({21, 21});
         },
         0},
        {"claimed next to the footprint",
         [](T&, auto&, auto&, auto& w) {
             w.claimed.insert({22, 21});
         },
         1},
    });
}

// Altitude limits are inclusive and work in both directions: an expected altitude may differ from
// the site's level by 64 but not 65, and an adjacent building by 48 but not 49.
TEST_F(PlacementRuleTable, EntranceAltitudeAndNeighbours)
{
    using T = PlacementRulesTest;
    // The entrance one tile below the footprint's bottom-left tile.
    auto entrance = [](SPlacementSubject& s) {
        s.hasEntrance = true;
        // Offsets count 256 units to a tile, so from the anchor (20, 20) the entrance falls on
        // (20, 22), just below the footprint's last row, 21.
        s.entranceOffset = {0, 2 * 256, 0};
    };
    Run({
        {"free entrance", [&](T&, auto& s, auto&, auto&) { entrance(s); }, 1},
        {"building on the entrance",
         [&](T&, auto& s, auto&, auto&) {
             entrance(s);
             Occupy(20, 22, 0, 4);
         },
         0},
        {"passive object on the entrance",
         [&](T&, auto& s, auto&, auto&) {
             entrance(s);
             Occupy(20, 22, 0, 2);
         },
         1},
        {"water on the entrance",
         [&](T&, auto& s, auto&, auto&) {
             entrance(s);
             SetClass(20, 22, TileWord::kClassShallow);
         },
         0},
        {"entrance with a cliff beyond it",
         [&](T&, auto& s, auto&, auto&) {
             entrance(s);
             // Corner (20, 23) is on the far side of the entrance tile, outside the footprint's
             // corners 20 to 22. Levelling does not reach it, so the step of 400 remains.
             Planes().groundHeight[TileIndex(20, 23)] = kFlat + 400;
         },
         0},
        {"a cliff next to the entrance is levelled away",
         [&](T&, auto& s, auto&, auto&) {
             entrance(s);
             // Corner (21, 22) belongs to the footprint's corners and takes the level altitude.
             Planes().groundHeight[TileIndex(21, 22)] = kFlat + 400;
         },
         1},
        {"expected altitude 64 away", [](T&, auto&, auto& r, auto&) { r.expectedAltitude = kFlat + 64; }, 1},
        {"expected altitude 65 away", [](T&, auto&, auto& r, auto&) { r.expectedAltitude = kFlat - 65; }, 0},
        {"neighbour 48 above",
         [](T&, auto&, auto&, auto& w) {
             // (22, 22) touches the footprint just at a corner, so diagonal neighbours are
             // compared as well. The tile must be occupied here and listed in neighbours below to
             // present a building with an altitude.
             Occupy(22, 22, 0);
             w.neighbours[{22, 22}] = kFlat + 48;
         },
         1},
        {"neighbour 49 above",
         [](T&, auto&, auto&, auto& w) {
             Occupy(22, 22, 0);
             w.neighbours[{22, 22}] = kFlat + 49;
         },
         0},
        {"neighbour 49 below at the side",
         [](T&, auto&, auto&, auto& w) {
             Occupy(19, 20, 0);
             w.neighbours[{19, 20}] = kFlat - 49;
         },
         0},
        {"carried neighbour", [](T&, auto&, auto&, auto&) { Occupy(22, 22, 0); }, 1},
        {"building two tiles away",
         [](T&, auto&, auto&, auto& w) {
             Occupy(23, 20, 0);
             // A difference of 400 does not matter at (23, 20), because the free column 22 lies
             // between the two buildings.
             w.neighbours[{23, 20}] = kFlat + 400;
         },
         1},
    });
}

TEST_F(PlacementRulesTest, LevelAltitudeOfTheSite)
{
    // The land is put at 3000 instead of kFlat so that the underground result, 2048, cannot have
    // come from the ground plane.
    SWorldPlanes& p = Planes();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            p.groundHeight[TileIndex(x, y)] = 3000;
    p.groundHeight[TileIndex(21, 21)] = 3040; // the middle corner of the site
    int a = -1;
    ASSERT_EQ(Test(&a), 1);
    // Eight corners at 3000 and one at 3040 add up to 27040; divided by nine that is 3004.4, cut
    // to 3004.
    EXPECT_EQ(a, 3004); // the mean of the nine corners
    // Too close to the world's edge for a level to be found: 0, and an expected altitude fails.
    request.at = {62, 20, 0};
    // The site itself is still allowed. An altitude of 0 means that no level was found, and it
    // overwrites the 3004 left from the first call.
    ASSERT_EQ(Test(&a), 1);
    EXPECT_EQ(a, 0);
    request.expectedAltitude = 3000;
    EXPECT_EQ(Test(), 0);
    // Underground the floor is flat.
    request = {};
    request.at = {20, 20, 1};
    for (int y = 20; y < 22; ++y)
        for (int x = 20; x < 22; ++x)
            Word(x, y) |= TileWord::kTunnel;
    ASSERT_EQ(Test(&a), 1);
    EXPECT_EQ(a, 2048);
}

// Random footprint words with any anchor.
uint32_t RandomWord(std::mt19937& rng)
{
    // An empty mask would be a footprint without tiles, so it is replaced by the single top-left
    // tile, 0x8000. The top four bits hold the anchor and are drawn independently, so the anchor
    // may lie on a tile the footprint does not cover.
    const uint32_t mask = rng() & 0xFFFF;
    return (mask ? mask : 0x8000) | (rng() & 0xF0000000u);
}

// The reference model: bit 15 is the top-left tile and bits run along the rows, four to a row. The
// anchor's offsets are subtracted so that the anchor lands on (x, y). 0xCC00 at (20, 20) gives
// (20, 20), (21, 20), (20, 21) and (21, 21).
std::set<std::pair<int, int>> FootprintTiles(uint32_t word, int x, int y)
{
    std::set<std::pair<int, int>> tiles;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (word & (1u << (15 - 4 * r - c)))
                tiles.insert({x - FootprintColumnOffset(word) + c, y - FootprintRowOffset(word) + r});
    return tiles;
}

TEST(FootprintWindows, WindowAndRingMatchTheTilesAroundTheFootprint)
{
    std::mt19937 rng(7);
    for (int n = 0; n < 300; ++n) {
        const uint32_t word = RandomWord(rng);
        const auto tiles = FootprintTiles(word, 30, 30);
        const uint64_t window = FootprintWindow(FootprintMask(word));
        const uint64_t ring = FootprintRing(FootprintMask(word));
        EXPECT_EQ(window & ring, 0u);
        // Anchor offsets of 0 to 3 put footprint tiles between 27 and 33 and the ring between 26
        // and 34. The range goes further on purpose: a tile outside the window must not map onto a
        // bit that is set.
        for (int ty = 24; ty < 37; ++ty)
            for (int tx = 24; tx < 37; ++tx) {
                const uint64_t bit = WindowBitOfTile(word, 30, 30, tx, ty);
                bool touches = false;
                // Looks at the tile and its eight neighbours. The tile itself is included, which
                // is why the ring check below also demands that it is not in the footprint.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        touches = touches || tiles.count({tx + dx, ty + dy});
                const bool inFootprint = tiles.count({tx, ty}) != 0;
                EXPECT_EQ((window & bit) != 0, inFootprint) << std::hex << word << " " << tx << "," << ty;
                EXPECT_EQ((ring & bit) != 0, touches && !inFootprint) << std::hex << word << " " << tx << "," << ty;
            }
    }
}

TEST(FootprintWindows, ConflictsAreTheOverlapsOfFootprintsAndMarks)
{
    std::mt19937 rng(11);
    // Marks: one random tile of the window (an entrance point), or none.
    auto marksOf = [&](uint32_t word, int x, int y, std::set<std::pair<int, int>>* tiles) {
        if (rng() % 3 == 0)
            return uint64_t(0);
        // The window is six tiles wide and high, the 4 x 4 footprint with a border of one, so
        // offsets of 0 to 5 reach each of its tiles. The mark may also fall on the footprint
        // itself.
        const int tx = WindowOriginX(word, x) + int(rng() % 6);
        const int ty = WindowOriginY(word, y) + int(rng() % 6);
        tiles->insert({tx, ty});
        return WindowBitOfTile(word, x, y, tx, ty);
    };
    int conflicts = 0;
    for (int n = 0; n < 3000; ++n) {
        const uint32_t w1 = RandomWord(rng);
        const uint32_t w2 = RandomWord(rng);
        const int x1 = 40, y1 = 40;
        // Shifts of -7 to 7 on each axis give both overlapping and well separated pairs.
        const int x2 = x1 + int(rng() % 15) - 7;
        const int y2 = y1 + int(rng() % 15) - 7;
        const auto f1 = FootprintTiles(w1, x1, y1);
        const auto f2 = FootprintTiles(w2, x2, y2);
        std::set<std::pair<int, int>> m1, m2;
        const uint64_t marks1 = marksOf(w1, x1, y1, &m1);
        const uint64_t marks2 = marksOf(w2, x2, y2, &m2);
        bool expected = false;
        // A conflict is footprint on footprint or footprint on the other's mark, in either
        // direction. Two marks on one tile are left out, so they do not count.
        for (const auto& t : f1)
            expected = expected || f2.count(t) || m2.count(t);
        for (const auto& t : f2)
            expected = expected || m1.count(t);
        const uint64_t mask1 = FootprintWindow(FootprintMask(w1));
        const uint64_t mask2 = FootprintWindow(FootprintMask(w2));
        const bool forward =
            FootprintsConflict(x1, y1, mask1, marks1, FootprintColumnOffset(w1), FootprintRowOffset(w1), x2, y2, mask2,
                               marks2, FootprintColumnOffset(w2), FootprintRowOffset(w2));
        // The same pair with its arguments exchanged: the answer may not depend on which building
        // is asked first.
        const bool backward =
            FootprintsConflict(x2, y2, mask2, marks2, FootprintColumnOffset(w2), FootprintRowOffset(w2), x1, y1, mask1,
                               marks1, FootprintColumnOffset(w1), FootprintRowOffset(w1));
        ASSERT_EQ(forward, expected) << std::hex << w1 << " " << w2 << std::dec << " at " << x2 - x1 << "," << y2 - y1;
        ASSERT_EQ(backward, expected);
        conflicts += expected;
    }
    // Guards the test itself. If fewer than a tenth or more than nine tenths of the 3000 pairs
    // conflicted, one of the two answers would hardly be exercised.
    EXPECT_GT(conflicts, 300); // the generator reaches both answers
    EXPECT_LT(conflicts, 2700);
}

TEST(FootprintWindows, FullFootprintConflictsWithItselfMovedLessThanItsSize)
{
    const uint32_t word = 0x5000FFFF; // 4 x 4, anchored on row 1, column 1
    const uint64_t window = FootprintWindow(FootprintMask(word));
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx) {
            const bool conflict = FootprintsConflict(10, 10, window, 0, 1, 1, 10 + dx, 10 + dy, window, 0, 1, 1);
            // Moved by 3, two 4 x 4 footprints still share a row or column; moved by 4 they merely
            // touch, which is no conflict.
            EXPECT_EQ(conflict, std::abs(dx) < 4 && std::abs(dy) < 4) << dx << "," << dy;
        }
    // Marks meeting marks never conflict.
    const uint64_t mark = WindowBitOfTile(0x8000, 10, 10, 10, 11);
    // Both masks are empty and both marks are the tile (10, 11), so a conflict could come from the
    // marks alone.
    EXPECT_FALSE(FootprintsConflict(10, 10, 0, mark, 0, 0, 10, 10, 0, mark, 0, 0));
}

} // namespace
