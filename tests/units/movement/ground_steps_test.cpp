// Ground steps: units walking generated routes tick by tick, the step durations of the factor
// tables, turns in eighths, arrival with a final heading, pauses and the cut of a long wait, the
// effects and track marks of moving units, and the side a half turn goes round on.
#include "tests/units/route_fixture.h"

#include "core/containers/tables.h"
#include "objects_special/targeted_effect.h"
#include "units/movement/directions.h"
#include "world/world_services.h"

#include <cstdlib>
#include <set>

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
    const SCase cases[] = {{0, 40, 32, 64}, {0, 20, 25, -1}, {1, 32, 44, 128}, {1, 26, 38, 192},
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
        // The cell lists follow the unit from cell to cell: it is listed where it stands, once.
        int listings = 0;
        for (int cy = 0; cy < kSize / 4; ++cy)
            for (int cx = 0; cx < kSize / 4; ++cx)
                ForEachLiveInCell(cx, cy, [&](CGameObject& o) {
                    if (&o == unit) {
                        ++listings;
                        EXPECT_EQ(cx, c.tx / 4);
                        EXPECT_EQ(cy, c.ty / 4);
                    }
                });
        EXPECT_EQ(listings, 1);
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

    // A refused search is a pause until its turn of the route limiter: the tick is full, the
    // window is not, so the next tick.
    for (int i = 0; i < 5; ++i)
        RouteLimiter().Request();
    unit->Motion().routeSteps = 1;
    ASSERT_EQ(unit->PlanGroundStep(), 1);
    EXPECT_EQ(unit->Motion().stepTicks, 1);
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

namespace {

// The track marks the world is asked to make, by template.
class CTrackRecorder : public IMapObjectServices {
public:
    void StartAnimatedEffect(int32_t templateRef, const SMapPosition& position, int, uint16_t) override
    {
        marks.push_back({templateRef, position});
    }
    std::vector<std::pair<int32_t, SMapPosition>> marks;
};

// A unit driving from land over sand into shallow water and back onto land carries its motion
// effects at mesh points 40 and 41 while it moves, the sand's effect at 38 and 39 and the water's
// at 42 and 43 while it is on them (each made once when it comes there, the old ones set idle to
// fade), leaves a track mark on each sand tile, and ends its move with no effect on land and the
// resting ripple on water.
TEST_F(GroundSteps, MovingUnitsCarryTheirGroundsEffectsAndLeaveTracksOnSand)
{
    constexpr int32_t kRef = 0x10200;
    constexpr int32_t kMotion = 0x30000, kShallow = 0x30001, kWater = 0x30002, kRest = 0x30003, kTracks = 0x70000;
    m_services.AddMesh("puff");
    for (int32_t ref : {kMotion, kShallow, kWater, kRest}) {
        objtest::FakeRecord& trail = m_services.AddRecord(ref, "trail", "puff", int32_t(ClassId::TargetedEffect));
        for (int i = 0; i < 3; ++i)
            trail.texts[TrailValue::PuffMesh + i] = "puff";
        trail.numbers[TrailValue::Duration] = 10;
    }
    m_services.AddRecord(kTracks, "Track0", "m");
    m_services.AddRecord(kTracks + 1, "Track1", "m");
    for (int point = 38; point < 44; ++point)
        m_services.meshes["m"]->slots[point] = SMapOffset{int16_t(point - 40), -60, 0};
    AddUnitTemplate(kRef, 0x08); // movement class 1: land and water
    objtest::FakeRecord& unitRecord = m_services.records[kRef];
    unitRecord.numbers[UnitValue::Passability0 + 4] = 10; // shallow water
    unitRecord.numbers[UnitValue::MotionEffect] = kMotion;
    unitRecord.numbers[UnitValue::ShallowEffect] = kShallow;
    unitRecord.numbers[UnitValue::WaterEffect] = kWater;
    unitRecord.numbers[UnitValue::WaterRestEffect] = kRest;
    unitRecord.numbers[UnitValue::TrackMarks] = kTracks;
    Open({24, 0, 26, kSize}, TileWord::kClassSand, false);
    Open({26, 0, 28, kSize}, 8, false);
    Rebuild();
    CTrackRecorder recorder;
    IMapObjectServices* saved = WorldServices().objects;
    WorldServices().objects = &recorder;

    auto templateOf = [](CGameObject* effect) {
        return effect ? static_cast<CMapObject*>(effect)->GetTemplateRef() : -1;
    };
    CUnit* unit = Place(22, 20, 64, kRef);
    Target(unit, 30, 20);
    std::set<std::pair<int, int32_t>> seen; // (tile x, terrain effect) while moving
    CTargetedEffect* sandEffect = nullptr;
    int moving = 0, withMotion = 0;
    Walk(unit, 2000, [&](int) {
        if (!unit->IsMoving())
            return;
        ++moving;
        withMotion +=
            templateOf(unit->GetMotionEffect(0)) == kMotion && templateOf(unit->GetMotionEffect(1)) == kMotion;
        const int32_t terrain = templateOf(unit->GetTerrainEffect(0));
        seen.insert({unit->GetPosition().TileX(), terrain});
        if (terrain == kShallow && sandEffect == nullptr) {
            sandEffect = static_cast<CTargetedEffect*>(unit->GetTerrainEffect(0));
            sandEffect->AddRef();
        }
        if (sandEffect != nullptr && terrain == kShallow) {
            EXPECT_EQ(unit->GetTerrainEffect(0), sandEffect) << "made once for the stretch of sand";
        }
    });
    EXPECT_EQ(unit->GetPosition().TileX(), 30);
    EXPECT_EQ(withMotion, moving);
    EXPECT_TRUE(seen.count({23, -1}));
    EXPECT_TRUE(seen.count({25, kShallow}));
    EXPECT_TRUE(seen.count({27, kWater}));
    EXPECT_TRUE(seen.count({29, -1}));
    ASSERT_NE(sandEffect, nullptr);
    EXPECT_EQ(sandEffect->GetState(), 3) << "left behind idle, it fades out";
    sandEffect->Release();
    ASSERT_EQ(recorder.marks.size(), 2u) << "one track mark per sand tile";
    EXPECT_EQ(recorder.marks[0].second.TileX(), 24);
    EXPECT_EQ(recorder.marks[1].second.TileX(), 25);
    EXPECT_EQ(recorder.marks[0].first >> 16, kTracks >> 16);
    EXPECT_EQ(unit->GetMotionEffect(0), nullptr) << "the dust settles when the move ends";
    EXPECT_EQ(unit->GetTerrainEffect(0), nullptr);

    // Stopping on the water leaves the resting ripple at the unit itself.
    Target(unit, 27, 20);
    Walk(unit, 2000);
    EXPECT_EQ(unit->GetPosition().TileX(), 27);
    EXPECT_EQ(templateOf(unit->GetTerrainEffect(0)), kRest);
    EXPECT_EQ(unit->GetTerrainEffect(1), nullptr);
    EXPECT_EQ(unit->GetTerrainEffect(0)->GetPosition().x, unit->GetPosition().x);
    // The effects hold their unit: they go first, as the unit's removal from the map lets them go.
    unit->RemoveEffects();
    WorldServices().objects = saved;
}

} // namespace

namespace {

// Told to stay where it is with a final heading, a unit at rest starts turning at once and ends
// on its tile facing that way; a moving unit is not planned anew, but comes back to the tile it
// was on when told. An air unit holds its tile at level band 1 and remembers the height to settle
// at.
TEST_F(GroundSteps, UnitsToldToStayTurnToTheirFinalHeading)
{
    CUnit* unit = Place(20, 20, 0);
    unit->SetMoveTargetHere(64);
    EXPECT_TRUE(unit->IsMoving());
    EXPECT_EQ(unit->Motion().stepDHeading, 32) << "the first eighth of the turn is under way";
    Walk(unit, 400);
    EXPECT_EQ(unit->GetPosition().x, 20 * 256 + 128);
    EXPECT_EQ(unit->GetPosition().y, 20 * 256 + 128);
    EXPECT_EQ(unit->GetDirection().heading, 64);

    Target(unit, 26, 20);
    int tick = 0;
    std::pair<int, int> toldOn{};
    Walk(unit, 400, [&](int) {
        if (++tick != 15)
            return;
        toldOn = {unit->GetPosition().TileX(), unit->GetPosition().TileY()};
        const SUnitMotion before = unit->Motion();
        unit->SetMoveTargetAndPlan(128, 0, 0);
        EXPECT_EQ(unit->Motion().stepTicksLeft, before.stepTicksLeft) << "a moving unit is not planned anew";
        EXPECT_EQ(unit->Motion().targetTileX, toldOn.first);
    });
    EXPECT_EQ(unit->GetPosition().TileX(), toldOn.first);
    EXPECT_EQ(unit->GetPosition().TileY(), toldOn.second);
    EXPECT_EQ(unit->GetDirection().heading, 128);

    CUnit* flyer = MakeUnit(kFlyer);
    ASSERT_EQ(flyer->PlaceOnTile(10, 10, 0, 0, 1, 0), 1);
    flyer->SetMoveTargetAndPlan(64, 300, 1);
    EXPECT_EQ(flyer->Motion().targetZ, 300);
    EXPECT_TRUE(flyer->HasFlags(UnitFlag::SettleAtTarget));
    EXPECT_EQ(flyer->Motion().targetMode & 0x0FFF, 0x200 | 0x40 | 0x800 | 1) << "band 1, the plain options";
    flyer->SetMoveTargetHere(0);
    EXPECT_EQ(flyer->Motion().targetMode & 0x0FFF, 0x200 | 0x100 | 0x8 | 0x4 | 0x800) << "band 0, every option";
}

// A standing unit facing north whose route leads south first (both diagonals held, so south it
// is) turns round on the side of the route's second step; a route going straight on turns the
// way it always did.
TEST_F(GroundSteps, AHalfTurnGoesRoundOnTheSideOfTheRoutesSecondStep)
{
    struct SCase {
        int second;
        int turn; // the first eighth of the turn
    };
    const SCase cases[] = {{6, 32}, {7, -32}, {2, -32}};
    int x0 = 4;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.second);
        x0 += 8;
        const int y0 = 10;
        ResetMoveLimiters();
        CUnit* unit = Place(x0, y0, 0);
        Target(unit, x0, y0 + 10);
        unit->FollowRoute(x0, y0, 0, 0); // the route's regions
        ASSERT_GT(unit->RouteRegions().GetCount(), 0);
        unit->ClearFlagBits(UnitFlag::StepCommitted);
        for (int dx = -1; dx <= 1; ++dx)
            SetMark(x0 + dx, y0 + 1, dx == 0 ? 0 : TileMark::Entering);
        unit->Motion().routeSteps = uint64_t(4) << RouteSteps::CountShift | 2 | uint64_t(c.second) << 3 |
                                    uint64_t(2) << 6 | uint64_t(2) << 9;
        Walk(unit, 1);
        EXPECT_EQ(unit->Motion().stepDHeading, c.turn);
        EXPECT_EQ(Mark(x0, y0 + 1), TileMark::Free) << "it turns before it claims the tile";
        unit->OnStage(0);
        for (int dx = -1; dx <= 1; ++dx)
            SetMark(x0 + dx, y0 + 1, 0);
    }
}

} // namespace
