// Making way: finding the blocker, the busy refusal, the ground candidates with the step aside and
// back, chains of blockers in a corridor and the cycles the pass cache ends, air units rising or
// stepping aside, the hand-over of levels, and the less crowded tile search against a plain
// recursive reading of its rule.
#include "tests/units/unit_fixture.h"

#include <bit>
#include <random>

#include "units/movement/directions.h"
#include "world/tiles/cell_lists.h"
#include "world/services/object_world_service.h"

namespace unit_make_way_test {

namespace {

using namespace unittest;

constexpr int kEast = 1;
constexpr int kWest = 3;

uint64_t Steps(std::initializer_list<int> directions)
{
    uint64_t steps = 0;
    int n = 0;
    for (int d : directions)
        steps |= uint64_t(d) << (3 * n++);
    return steps | uint64_t(n) << RouteSteps::CountShift;
}

class MakeWay : public UnitTest {
protected:
    MakeWay()
    {
        ProgramContext().Bind<CObjectWorld>(&m_objects);
        OpenAllMoves();
    }
    ~MakeWay() override
    {
        for (CUnit* unit : m_placed)
            unit->OnStage(2);
        ProgramContext().Bind<CObjectWorld>(nullptr);
        DeleteAllCellLists();
    }
    static void OpenAllMoves()
    {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                Tile(x, y) |= TileWord::kJoins;
    }
    // A unit placed idle on (x, y) facing `heading`, on its own target.
    CUnit* At(int x, int y, int heading = 64, int32_t templateRef = kRover)
    {
        CUnit* unit = MakeUnit(templateRef);
        EXPECT_EQ(unit->PlaceOnTile(x, y, 0, heading, 1, 0), 1);
        m_placed.push_back(unit);
        return unit;
    }
    // Rock on every tile of the patch but the row y from x0 to x1: a corridor one tile wide.
    static void Corridor(int y, int x0, int x1)
    {
        for (int ty = 0; ty < 16; ++ty)
            for (int tx = 0; tx < 16; ++tx)
                if (ty != y || tx < x0 || tx > x1)
                    Tile(tx, ty) = (Tile(tx, ty) & ~TileWord::kClassMask) | TileWord::kClassRock;
    }

    CWorldObjectService m_objects;
    std::vector<CUnit*> m_placed;
};

TEST_F(MakeWay, NothingToAskGivesTwentyTicks)
{
    CUnit* asker = At(4, 5);
    EXPECT_EQ(asker->RequestMakeWay(5, 5, 0, kEast, 1, Steps({kEast})), -20) << "an empty tile";
    Tile(5, 5) |= TileMark::Guide << 12;
    EXPECT_EQ(asker->RequestMakeWay(5, 5, 0, kEast, 1, Steps({kEast})), -20) << "a building's tile holds no unit";
    EXPECT_FALSE(asker->HasFlags(UnitFlag::WaitingForWay));
}

TEST_F(MakeWay, BusyBlockersRefuse)
{
    const uint32_t busy[] = {UnitFlag::WaitingForWay, UnitFlag::MakingWay, UnitFlag::LiftPending,
                             UnitFlag::Guided,        UnitFlag::NotIdle,   UnitFlag::HoldPosition};
    for (uint32_t flag : busy) {
        SCOPED_TRACE(flag);
        CUnit* asker = At(4, 5);
        CUnit* blocker = At(5, 5);
        blocker->SetFlagBits(flag);
        EXPECT_EQ(asker->RequestMakeWay(5, 5, 0, kEast, 1, Steps({kEast})), -1);
        EXPECT_FALSE(asker->HasFlags(UnitFlag::WaitingForWay));
        EXPECT_EQ(Mark(5, 4) | Mark(5, 6) | Mark(6, 5), TileMark::Free) << "the blocker took no tile";
        asker->OnStage(2);
        blocker->OnStage(2);
        m_placed.clear();
    }
}

TEST_F(MakeWay, ABlockerOnItsTargetStepsAsideAndBackOrMovesItsTarget)
{
    for (bool mayShift : {false, true}) {
        SCOPED_TRACE(mayShift ? "may shift its target" : "keeps its target");
        PrepareTiles();
        OpenAllMoves();
        CUnit* asker = At(4, 5);
        CUnit* blocker = At(5, 5);
        // Placement leaves every target option set; this blocker keeps its target unless it may
        // shift it.
        blocker->Motion().targetMode =
            uint16_t(mayShift ? blocker->Motion().targetMode | 8 : blocker->Motion().targetMode & ~8u);
        const int answer = asker->RequestMakeWay(5, 5, 0, kEast, 2, Steps({kEast, kEast}));
        ASSERT_LT(answer, -1) << "the negated time of the blocker's step";
        EXPECT_TRUE(asker->HasFlags(UnitFlag::WaitingForWay));
        EXPECT_EQ(asker->Motion().makeWayRequest, 0xF0 | kEast);
        // Not east (that keeps the asker behind it, and costs no less), not west (the asker
        // stands there): one of the free tiles to the side.
        const SUnitMotion& b = blocker->Motion();
        const int action = b.makeWayRequest & 15;
        EXPECT_EQ(b.makeWayRequest >> 4, kEast) << "the asker's code";
        EXPECT_NE(action, kEast);
        EXPECT_NE(action, kWest);
        ASSERT_LT(action, 8);
        const int nx = 5 + TileDirection(action).dx;
        const int ny = 5 + TileDirection(action).dy;
        EXPECT_TRUE(blocker->HasFlags(UnitFlag::LiftPending | UnitFlag::StepCommitted));
        EXPECT_EQ(Mark(nx, ny), TileMark::Entering);
        EXPECT_EQ(RouteSteps::Direction(b.routeSteps, 0), action);
        EXPECT_TRUE(b.routeSteps & RouteSteps::StepAside);
        EXPECT_EQ(b.guideSteps, b.routeSteps);
        EXPECT_EQ(blocker->GetState(), UnitState::Moving);
        if (mayShift) {
            EXPECT_EQ(RouteSteps::Count(b.routeSteps), 1);
            EXPECT_EQ(b.targetTileX, nx) << "the target moved along";
            EXPECT_EQ(b.targetTileY, ny);
        } else {
            EXPECT_EQ(RouteSteps::Count(b.routeSteps), 2);
            EXPECT_EQ(RouteSteps::Direction(b.routeSteps, 1), OppositeDirection(action)) << "and back";
            EXPECT_EQ(b.targetTileX, 5);
            EXPECT_EQ(b.targetTileY, 5);
        }
        for (CUnit* unit : {asker, blocker})
            unit->OnStage(2);
        m_placed.clear();
    }
}

TEST_F(MakeWay, AChainInACorridorMovesFromTheFrontAndADeadEndRefuses)
{
    Corridor(5, 2, 7);
    CUnit* asker = At(3, 5);
    CUnit* middle = At(4, 5);
    CUnit* front = At(5, 5);
    // The front unit may go on to (6, 5) and (7, 5): the middle one follows it.
    const int answer = asker->RequestMakeWay(4, 5, 0, kEast, 3, Steps({kEast, kEast, kEast}));
    ASSERT_LT(answer, 0);
    EXPECT_TRUE(front->HasFlags(UnitFlag::LiftPending));
    EXPECT_EQ(Mark(6, 5), TileMark::Entering);
    EXPECT_TRUE(middle->HasFlags(UnitFlag::WaitingForWay)) << "the middle unit waits for the front one";
    EXPECT_EQ(middle->Motion().blockWait, 20);
    EXPECT_EQ(middle->Motion().routeSteps & 7, uint64_t(kEast));

    // A dead end: nobody can move, and the evaluation comes back although the units ask each
    // other round (the asker is asked again as the blocker's only way back).
    for (CUnit* unit : m_placed)
        unit->OnStage(2);
    m_placed.clear();
    PrepareTiles();
    OpenAllMoves();
    Corridor(5, 3, 5);
    CUnit* a = At(3, 5);
    CUnit* b = At(4, 5);
    At(5, 5);
    EXPECT_EQ(a->RequestMakeWay(4, 5, 0, kEast, 3, Steps({kEast, kEast, kEast})), -1);
    EXPECT_FALSE(a->HasFlags(UnitFlag::WaitingForWay));
    EXPECT_FALSE(b->HasFlags(UnitFlag::LiftPending));
    // From the other side the same.
    EXPECT_EQ(b->RequestMakeWay(3, 5, 0, kWest, 1, Steps({kWest})), -1);
}

TEST_F(MakeWay, AMovingBlockerIsWaitedFor)
{
    CUnit* asker = At(4, 5);
    CUnit* blocker = At(5, 5);
    blocker->Motion().stepDX = 64;
    blocker->Motion().stepTicksLeft = 6;
    const int answer = asker->RequestMakeWay(5, 5, 0, kEast, 1, Steps({kEast}));
    EXPECT_LT(answer, -6) << "at least the rest of its step";
    EXPECT_FALSE(asker->HasFlags(UnitFlag::WaitingForWay));
}

TEST_F(MakeWay, ARequestInAPackedCrowdWeighsOnlyTheUnitsNearIt)
{
    // A block of 40 x 40 idle units with free land round it: every unit in it has units on all
    // sides, and the way out leads through up to 20 of them.
    constexpr int kSide = 40, kLeft = 4, kTop = 4;
    for (int y = 0; y < kSide + 2 * kTop; ++y)
        for (int x = 0; x < kSide + 2 * kLeft; ++x) {
            Tile(x, y) = TileWord::kJoins;
            Planes().groundHeight[TileIndex(x, y)] = kFlatGround;
        }
    std::vector<CUnit*> crowd;
    for (int y = kTop; y < kTop + kSide; ++y)
        for (int x = kLeft; x < kLeft + kSide; ++x)
            crowd.push_back(At(x, y));
    auto UnitOn = [&](int x, int y) { return crowd[size_t((y - kTop) * kSide + x - kLeft)]; };
    CUnit* asker = UnitOn(kLeft + kSide / 2, kTop + kSide / 2);
    const uint32_t before = MakeWayEvaluations();
    asker->RequestMakeWay(kLeft + kSide / 2 + 1, kTop + kSide / 2, 0, kEast, 2, Steps({kEast, kEast}));
    const uint32_t evaluated = MakeWayEvaluations() - before;
    EXPECT_GT(evaluated, 8u);
    EXPECT_LE(evaluated, 300u) << "one request does not weigh the whole crowd";

    // A unit at the edge of the crowd is still let through: the blocker steps out of the block.
    CUnit* edge = UnitOn(kLeft + kSide - 2, kTop + 3);
    EXPECT_LT(edge->RequestMakeWay(kLeft + kSide - 1, kTop + 3, 0, kEast, 2, Steps({kEast, kEast})), 0);
    EXPECT_TRUE(UnitOn(kLeft + kSide - 1, kTop + 3)->HasFlags(UnitFlag::LiftPending));
}

TEST_F(MakeWay, AnAirUnitRisesWhenItCanElseStepsAsideToALessCrowdedTile)
{
    // Air unit at level 2 (band 1..3) above (5, 5), with a one-tile plan.
    CUnit* flyer = MakeUnit(kFlyer);
    ASSERT_EQ(flyer->PlaceOnTile(5, 5, 0, 0, 0, 0), 1);
    flyer->ClearFlagBits(UnitFlag::StandsOnLayer);
    flyer->Motion().routeLevels = 0x33;
    MarkLevelSpan(true, 5, 5, 2, 2, 1);
    // Free above: it rises (action 9 + rise) for 10 x rise + 10.
    NextMakeWayPass();
    EXPECT_EQ(flyer->EvaluateMakeWay(1, 0, 0), 10);
    EXPECT_EQ(flyer->Motion().makeWayRequest & 15, 9);

    // The level above held (no unit to ask there) on a crowded tile with a free neighbour: it
    // steps aside for 10. A high floor leaves no room for it beside other fliers there.
    Planes().flightMask[TileIndex(5, 5)] = 0x7FFF;
    SetHeightClass(5, 5, 12);
    NextMakeWayPass();
    EXPECT_EQ(flyer->EvaluateMakeWay(1, 0, 0), 10);
    const int action = flyer->Motion().makeWayRequest & 15;
    ASSERT_LT(action, 8);
    EXPECT_EQ(Planes().flightMask[TileIndex(5 + TileDirection(action).dx, 5 + TileDirection(action).dy)], 0);

    // Nowhere to go (impassable ground all round): the search answers 0 and it stays (-1).
    for (int d = 0; d < 8; ++d)
        Planes().groundHeight[TileIndex(5 + TileDirection(d).dx, 5 + TileDirection(d).dy)] = 0xF000;
    NextMakeWayPass();
    EXPECT_EQ(flyer->EvaluateMakeWay(1, 0, 0), -1);
    std::fill(std::begin(Planes().flightMask), std::end(Planes().flightMask), uint16_t(0));
}

TEST_F(MakeWay, AnAirUnitThatRoseLetsTheWaitingGroundUnitOn)
{
    // A landed air unit on (5, 5) rises for a ground unit from the west: it is put on level 0,
    // and at its next movement step it hands the tile over to the waiting unit.
    CUnit* flyer = MakeUnit(kFlyer);
    ASSERT_EQ(flyer->PlaceOnTile(5, 5, 0, 0, 1, 0), 1);
    CUnit* asker = At(4, 5);
    const int answer = asker->RequestMakeWay(5, 5, 0, kEast, 1, Steps({kEast}));
    ASSERT_LT(answer, 0);
    EXPECT_TRUE(asker->HasFlags(UnitFlag::WaitingForWay));
    EXPECT_EQ(flyer->Motion().makeWayRequest, kEast << 4 | 11) << "rise by three levels, asked from the east step";
    EXPECT_EQ(flyer->Motion().routeLevels, 0x11u) << "put on level 0";
    EXPECT_TRUE(flyer->HasFlags(UnitFlag::LiftPending));
    EXPECT_EQ(Planes().flightMask[TileIndex(5, 5)] & 3, 3);

    EXPECT_EQ(flyer->CompleteLevelHandOver(), 1);
    EXPECT_FALSE(flyer->HasFlags(UnitFlag::LiftPending));
    EXPECT_EQ(Mark(5, 5), TileMark::Entering) << "the tile is the asker's now";
    EXPECT_FALSE(asker->HasFlags(UnitFlag::WaitingForWay));
    EXPECT_TRUE(asker->HasFlags(UnitFlag::StepCommitted | UnitFlag::LiftPending));
    EXPECT_EQ(asker->Motion().stepTicksLeft, 1) << "its wait ends at the next tick";
    flyer->OnStage(2);
}

TEST_F(MakeWay, APassNumberComingRoundAgainFindsNoOldCache)
{
    CUnit* unit = At(5, 5);
    unit->Motion().makeWayPass = 1;
    unit->Motion().makeWayCost = 77;
    int16_t pass = NextMakeWayPass();
    int16_t before = 0;
    for (int i = 0; i < 0x20000 && !(pass == 1 && before != 0); ++i) {
        before = pass;
        pass = NextMakeWayPass();
    }
    ASSERT_EQ(pass, 1) << "the counter came round";
    EXPECT_EQ(unit->Motion().makeWayPass, 0) << "the cached pass of every unit was cleared first";
    const int cost = unit->EvaluateMakeWay(0, 0, 2);
    EXPECT_GT(cost, 0) << "evaluated anew: a free neighbour costs its step";
    EXPECT_NE(cost, 77) << "not the stale cache";
}

// FindUncrowdedTile read straight from its rule, without the table of tiles already seen.
struct SOracle {
    const CUnit* unit;
    int strict;
    int radius;
    uint64_t visits = 0;

    int32_t Search(int depth, uint64_t steps, int* x, int* y)
    {
        if (depth < -5)
            return 2147483647;
        ++visits;
        const int crowding = std::popcount(Planes().flightMask[TileIndex(*x, *y)]);
        const int floor = GetHeightClass(*x, *y);
        if ((!strict || crowding < 3) && crowding + floor < 13 - 3 * radius)
            return 0;
        if (depth == 1) {
            const int count = -1; // no standing fliers in these maps; the searching unit is on the ground
            if ((!strict || count == 0) && count < 4 - (floor + 2) / 3)
                return 0;
        }
        const int first = int(steps & 7);
        const uint64_t rest = ((steps & ((uint64_t(1) << 57) - 1)) >> 3);
        int32_t best = 2147483647;
        int bx = *x;
        int by = *y;
        const int e = int(unit->Motion().routeLevels & 15);
        for (int k = e; k <= e + 8; ++k) {
            int d = k % 9;
            if (depth > 0) {
                if (d == first)
                    continue;
                if (d == 8)
                    d = first;
            } else if (d == 8) {
                continue;
            }
            int cx = *x + TileDirection(d).dx;
            int cy = *y + TileDirection(d).dy;
            if (!IsPlaneTile(cx, cy) || (Planes().groundHeight[TileIndex(cx, cy)] >> 12) == 15)
                continue;
            const int32_t answer = Search(depth - 1, rest, &cx, &cy);
            if (answer < best) {
                best = answer;
                bx = cx;
                by = cy;
            }
        }
        if (best == 2147483647)
            return 0;
        *x = bx;
        *y = by;
        return best + 1;
    }
};

TEST_F(MakeWay, UncrowdedTileAgreesWithThePlainRecursionOnGeneratedMaps)
{
    ClearTiles();
    std::mt19937 random(20261216);
    CUnit& unit = *MakeUnit();
    int nonZero = 0;
    for (int map = 0; map < 40; ++map) {
        // Flight masks crowded in patches, some impassable ground and floor classes.
        const int crowdedPercent = 40 + int(random() % 55);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int i = TileIndex(x, y);
                Planes().flightMask[i] = int(random() % 100) < crowdedPercent ? uint16_t(random() & 0x7FFF) : 0;
                Planes().groundHeight[i] = random() % 10 == 0 ? 0xF000 : kFlatGround;
                SetHeightClass(x, y, uint8_t(random() % 6));
            }
        for (int probe = 0; probe < 10; ++probe) {
            const int sx = 8 + int(random() % 16);
            const int sy = 8 + int(random() % 16);
            const int strict = int(random() % 2);
            const int depth = 1 - int(random() % 3);
            const uint64_t steps = random() | uint64_t(random()) << 32;
            unit.Motion().routeLevels = random() % 4;
            int x = sx;
            int y = sy;
            const int32_t answer = FindUncrowdedTile(&unit, depth, steps, &x, &y, strict);
            SOracle oracle{&unit, strict, 1};
            int ox = sx;
            int oy = sy;
            const int32_t expected = oracle.Search(depth, steps, &ox, &oy);
            ASSERT_EQ(answer, expected) << "map " << map << " probe " << probe;
            ASSERT_EQ(x, ox);
            ASSERT_EQ(y, oy);
            nonZero += answer != 0;
        }
    }
    EXPECT_GT(nonZero, 40) << "the maps must be crowded enough for the search to go somewhere";
}

} // namespace

} // namespace unit_make_way_test
