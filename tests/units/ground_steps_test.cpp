// Ground steps: units walking generated routes tick by tick, the step durations of the factor
// tables, turns in eighths, arrival with a final heading, pauses and the cut of a long wait.
#include "route_fixture.h"

#include "core/containers/tables.h"
#include "units/directions.h"

#include <cstdlib>

namespace {

using namespace unittest;

class GroundSteps : public RouteTest {};

int Distance(int ax, int ay, int bx, int by) { return std::max(std::abs(ax - bx), std::abs(ay - by)); }

// Units of each pose kind walk to targets in every direction over land with scattered blocked
// tiles: every tick moves them a short way with a small turn (a curve run from the wrong octant
// or end would jump), they only ever stand on their own tile or the one they entered, they do not
// regenerate while moving, they arrive on the target's centre facing the final heading, and no
// tile mark is left behind.
TEST_F(GroundSteps, UnitsWalkSmoothlyToTheirTargetsAndLeaveOnlyTheirOwnMark)
{
    uint32_t seed = 7;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (DrawRandom(seed) % 100 < 12 && Distance(x, y, 32, 32) > 1)
                Open({x, y, x + 1, y + 1}, TileWord::kClassBlocked, false);
    Rebuild();
    struct SCase {
        int poseKind;
        int tx, ty;
        int finalHeading;
    };
    const SCase cases[] = {{0, 40, 32, 64},  {0, 20, 25, -1}, {1, 32, 44, 128}, {1, 26, 38, 192},
                           {2, 38, 22, 0},  {2, 31, 40, 96}, {0, 45, 45, 32},  {1, 23, 23, -1}};
    int32_t ref = 0x10100;
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "pose kind " << c.poseKind << " to " << c.tx << "," << c.ty);
        if (Tile(c.tx, c.ty) & 0xF)
            Open({c.tx, c.ty, c.tx + 1, c.ty + 1}, 0);
        AddUnitTemplate(++ref, c.poseKind);
        CUnit* unit = Place(32, 32, 0, ref);
        unit->SetFlagBits(ObjectFlag::MayRegenerate | ObjectFlag::Regenerating);
        Target(unit, c.tx, c.ty, c.finalHeading);
        SMapPosition last = unit->GetPosition();
        int lastHeading = unit->GetDirection().heading;
        int jumps = 0;
        int regenerating = 0;
        const int ticks = Walk(unit, 4000, [&](int) {
            const SMapPosition& p = unit->GetPosition();
            const int heading = unit->GetDirection().heading;
            if (Distance(p.x, p.y, last.x, last.y) > 64 || std::abs(int8_t(uint8_t(heading - lastHeading))) > 33)
                ++jumps;
            if (unit->IsMoving() && unit->HasFlags(ObjectFlag::Regenerating))
                ++regenerating;
            const int mark = Mark(p.TileX(), p.TileY());
            EXPECT_TRUE(mark == TileMark::Entering || mark == TileMark::Busy || mark == TileMark::Idle)
                << "stands on an unmarked tile " << p.TileX() << "," << p.TileY();
            last = p;
            lastHeading = heading;
        });
        EXPECT_LT(ticks, 4000) << "never arrived";
        EXPECT_EQ(jumps, 0);
        EXPECT_EQ(unit->GetPosition().x, c.tx * 256 + 128);
        EXPECT_EQ(unit->GetPosition().y, c.ty * 256 + 128);
        if (c.finalHeading >= 0) {
            EXPECT_EQ(unit->GetDirection().heading, c.finalHeading);
        }
        EXPECT_FALSE(unit->IsMoving());
        EXPECT_EQ(regenerating, 0) << "a moving unit does not regenerate";
        EXPECT_TRUE(unit->HasFlags(ObjectFlag::Regenerating)) << "it does again once it stopped";
        int marked = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (Mark(x, y) != 0)
                    ++marked;
        EXPECT_EQ(marked, 1) << "only the unit's own tile stays marked";
        EXPECT_EQ(Mark(c.tx, c.ty), TileMark::Busy) << "arrival sets the unit not idle";
        // Clear the map for the next unit.
        unit->SetTileLayer(TileMark::Free, c.tx, c.ty, 0, 1);
        unit->OnStage(0);
    }
}

// From each border point of a tile into each direction: the step starts where the unit stands,
// moves a short way each tick without a sudden turn, and ends on the entry point of the next tile
// facing the new direction (or, going back, on the centre facing as before). A curve of the wrong
// row or octant starts elsewhere or turns the wrong way.
TEST_F(GroundSteps, EveryBorderStepRunsFromWhereTheUnitStandsToItsExit)
{
    CUnit* unit = Place(20, 20, 0);
    SUnitMotion& m = unit->Motion();
    for (int anchor = 0; anchor < 8; ++anchor) {
        for (int g = 0; g < 8; ++g) {
            SCOPED_TRACE(testing::Message() << "anchor " << anchor << " direction " << g);
            for (int y = 18; y < 23; ++y)
                for (int x = 18; x < 23; ++x)
                    SetMark(x, y, 0);
            const int travel = OppositeDirection(anchor);
            // The unit has just crossed into tile (20, 20) in direction `travel`.
            SMapPosition at = unit->GetPosition();
            const int ax[8] = {128, 255, 128, 0, 0, 255, 255, 0};
            const int ay[8] = {0, 128, 255, 128, 0, 0, 255, 255};
            at.x = uint16_t(20 * 256 + ax[anchor]);
            at.y = uint16_t(20 * 256 + ay[anchor]);
            SDirection facing = unit->GetDirection();
            facing.heading = TileDirection(travel).heading;
            unit->SetPosition(at, facing, 0);
            unit->SetFlagBits(UnitFlag::Moving);
            unit->ClearFlagBits(UnitFlag::StepCommitted);
            m.routeSteps = uint64_t(travel) | uint64_t(g) << 3 | uint64_t(2) << RouteSteps::CountShift;
            unit->RouteRegions().SetSize(0, -1, 1);
            unit->RouteRegions().Add(PathRegionAt(20, 20, 0, 0));
            Target(unit, 40, 40);
            m.routeTargetTileX = m.routeTargetTileY = 40;
            ASSERT_EQ(unit->PlanGroundStep(), 1);
            int lastX = at.x, lastY = at.y, lastHeading = facing.heading;
            int ticks = 0;
            while (unit->InterpolateGroundStep() || ticks == 0) {
                const SMapPosition& p = unit->GetPosition();
                const int heading = unit->GetDirection().heading;
                ASSERT_LE(Distance(p.x, p.y, lastX, lastY), 40) << "tick " << ticks;
                ASSERT_LE(std::abs(int8_t(uint8_t(heading - lastHeading))), 24) << "tick " << ticks;
                lastX = p.x;
                lastY = p.y;
                lastHeading = heading;
                ASSERT_LT(++ticks, 200);
            }
            const SMapPosition& end = unit->GetPosition();
            ASSERT_LE(Distance(end.x, end.y, lastX, lastY), 40) << "the last tick";
            if (g != anchor) {
                // A step across the tile: it ends on the entry point of the neighbour in direction g.
                const int ex = (20 + TileDirection(g).dx) * 256 + ax[OppositeDirection(g)];
                const int ey = (20 + TileDirection(g).dy) * 256 + ay[OppositeDirection(g)];
                EXPECT_EQ(end.x, ex);
                EXPECT_EQ(end.y, ey);
                EXPECT_EQ(unit->GetDirection().heading, TileDirection(g).heading);
            } else {
                // Going back: into the centre first.
                EXPECT_EQ(end.x, 20 * 256 + 128);
                EXPECT_EQ(end.y, 20 * 256 + 128);
                EXPECT_EQ(unit->GetDirection().heading, TileDirection(travel).heading);
            }
        }
    }
}

// The unit on the centre of tile (20, 20) or on border point `anchor` of it (having crossed in
// its opposite direction), facing `heading`, with the queued steps (the first one already taken
// when it stands on a border) and a route that needs no search.
void Prepare(CUnit* unit, int anchor, int heading, std::initializer_list<int> steps)
{
    const int ax[9] = {128, 255, 128, 0, 0, 255, 255, 0, 128};
    const int ay[9] = {0, 128, 255, 128, 0, 0, 255, 255, 128};
    SMapPosition at = unit->GetPosition();
    at.x = uint16_t(20 * 256 + ax[anchor]);
    at.y = uint16_t(20 * 256 + ay[anchor]);
    SDirection facing = unit->GetDirection();
    facing.heading = uint8_t(heading);
    unit->SetPosition(at, facing, 0);
    SUnitMotion& m = unit->Motion();
    m.routeSteps = 0;
    int n = 0;
    for (int d : steps)
        m.routeSteps |= uint64_t(d) << (3 * n++);
    m.routeSteps |= uint64_t(n) << RouteSteps::CountShift;
    m.stepDX = m.stepDY = 0;
    m.stepDHeading = 0;
    m.stepEndPose = 0;
    unit->RouteRegions().SetSize(0, -1, 1);
    unit->RouteRegions().Add(PathRegionAt(20, 20, 0, 0));
    Target(unit, 40, 40);
    m.routeTargetTileX = m.routeTargetTileY = 40;
    unit->ClearFlagBits(UnitFlag::StepCommitted);
}

// Step time 10 on plain land (the templates' passability word), times the step-kind factor of the
// pose kind, times the curve factor (8 straight, 11 straight diagonal, else by curve row), / 64.
TEST_F(GroundSteps, StepDurationsFollowTheFactorTables)
{
    struct SCase {
        const char* name;
        int poseKind;
        int anchor, heading;
        std::initializer_list<int> steps;
        int ticks;
        int curve;
        int endHeading;
    };
    const SCase cases[] = {
        {"out of the centre", 0, 8, 64, {1}, 10, 24, 64},
        {"out of the centre, diagonal", 0, 8, 32, {5}, 10, 9, 32},
        {"walker starts", 1, 8, 64, {1}, 5, 255, 64},
        {"runner steps out", 2, 8, 64, {1}, 3, 24, 64},
        {"straight across", 0, 2, 0, {0, 0}, 10, 254, 0},
        {"straight across a diagonal", 0, 6, 224, {4, 4}, 13, 254, 224},
        {"a quarter curve", 0, 0, 128, {2, 1}, 18, 3, 64},
        {"an eighth curve", 0, 0, 128, {2, 6}, 12, 2, 96},
        {"back into the centre", 0, 0, 128, {2, 0}, 10, 136, 128},
        {"turn of an eighth", 0, 8, 0, {3}, 3, 255, 224},
        {"turn from between two eighths", 0, 8, 10, {0}, 3, 255, 0},
        {"walker turns", 1, 8, 64, {2}, 3, 255, 96},
    };
    int32_t ref = 0x10200;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        AddUnitTemplate(++ref, c.poseKind);
        CUnit* unit = Place(20, 20, 0, ref);
        unit->SetFlagBits(UnitFlag::Moving);
        Prepare(unit, c.anchor, c.heading, c.steps);
        ASSERT_EQ(unit->PlanGroundStep(), 1);
        const SUnitMotion& m = unit->Motion();
        EXPECT_EQ(m.stepTicks, c.ticks);
        EXPECT_EQ(m.stepCurve, c.curve);
        EXPECT_EQ(m.stepEndHeading, c.endHeading);
        unit->OnStage(0);
        for (int y = 18; y < 23; ++y)
            for (int x = 18; x < 23; ++x)
                SetMark(x, y, 0);
    }
}

// A walker (pose kind 1) plays start and out from the tile where it stands, crosses the tiles on
// its way, and plays in and stop on the target's centre, each with its poses.
TEST_F(GroundSteps, WalkerPosesThroughATileCentre)
{
    AddUnitTemplate(0x10300, 1);
    CUnit* unit = Place(20, 20, 64, 0x10300);
    Target(unit, 22, 20);
    std::vector<std::pair<int, int>> poses; // start and end pose of each step that moved or posed
    Walk(unit, 400, [&](int) {
        const SUnitMotion& m = unit->Motion();
        if (m.stepTicksLeft + 1 == m.stepTicks)
            poses.push_back({m.stepEndPose - m.stepDPose, m.stepEndPose});
    });
    const std::vector<std::pair<int, int>> expected = {{0, 6}, {30, 78}, {6, 30}, {78, 102}, {102, 108}};
    EXPECT_EQ(poses, expected);
    EXPECT_EQ(unit->GetPosition().x, 22 * 256 + 128);
}

// A wait for a blocker is a pause step; after 200 ticks it ends and the blocker no longer
// answers to this unit.
TEST_F(GroundSteps, LongWaitForABlockerIsCutAndWithdrawn)
{
    CUnit* unit = Place(20, 20, 64);
    CUnit* blocker = Place(21, 20, 0);
    blocker->Motion().makeWayRequest = 0x15;
    unit->Motion().makeWayRequest = 0xF1;
    unit->SetFlagBits(UnitFlag::WaitingForWay);
    Target(unit, 30, 20);
    ASSERT_EQ(unit->PlanGroundStep(), 1);
    EXPECT_EQ(unit->Motion().stepTicks, 32767);
    int ticks = 0;
    while (unit->InterpolateGroundStep())
        ASSERT_LT(++ticks, 1000);
    EXPECT_EQ(ticks, 200);
    EXPECT_FALSE(unit->HasFlags(UnitFlag::WaitingForWay));
    EXPECT_EQ(blocker->Motion().makeWayRequest, 0xF5);
    EXPECT_TRUE(unit->IsMoving());

    // A refused search is a pause of 40 ticks.
    for (int i = 0; i < 5; ++i)
        RouteLimiter().Request();
    unit->Motion().routeSteps = 1;
    ASSERT_EQ(unit->PlanGroundStep(), 1);
    EXPECT_EQ(unit->Motion().stepTicks, 40);
    EXPECT_EQ(unit->Motion().stepCurve, 254);
}

// The estimate runs the planner's rules over listed answers of route following: it matches the
// ticks a unit really takes for the same steps, with turns and pauses, and leaves the unit alone.
TEST_F(GroundSteps, EstimateMatchesTheWalk)
{
    struct SCase {
        const char* name;
        int heading;
        std::vector<int32_t> entries;
        int ticks; // of the walk to (23, 20)
    };
    const SCase cases[] = {
        {"three tiles east", 64, {1, 1, 1, RouteResult::NoStep}, 40},
        {"turning first", 0, {1, 1, 1, RouteResult::NoStep}, 46},
        {"with a pause", 64, {-20, 1, 1, 1, RouteResult::NoStep}, 60},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = Place(20, 20, c.heading);
        const SMapPosition before = unit->GetPosition();
        EXPECT_EQ(unit->EstimateStepTicks(int(c.entries.size()), c.entries.data()), c.ticks + 1);
        EXPECT_EQ(unit->GetPosition(), before);
        EXPECT_EQ(unit->EstimateStepTicks(0, nullptr), 1);
        if (c.entries[0] >= 0) {
            Target(unit, 23, 20);
            int stepTicks = 0;
            Walk(unit, 400, [&](int) {
                if (unit->Motion().stepTicksLeft + 1 == unit->Motion().stepTicks || unit->Motion().stepTicks == 1)
                    stepTicks += unit->Motion().stepTicks;
            });
            EXPECT_EQ(stepTicks, c.ticks);
        }
        unit->OnStage(0);
        for (int x = 19; x < 25; ++x)
            SetMark(x, 20, 0);
    }
}

} // namespace
