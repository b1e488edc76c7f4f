// Move targets and stop tiles, the placement variants, the step time by day, weather, wind and
// bonus, the point pushed inside the map, walking poses, track marks and deploying.

#include <gtest/gtest.h>

#include "objects_special/targeted_effect.h"
#include "unit_fixture.h"
#include "units/movement/curve_points.h"
#include "units/unit.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

using namespace unittest;

// Checks single unit methods by planting values in a unit's motion data, flags or template record,
// calling one method and reading back what it left. Units come from the fixture and mostly stand
// on its flat patch, so results show in the position, the motion fields, the tile words and the
// flight masks. The tile planes and bound services are shared by the whole program, so a test that
// binds a service of its own, or writes a plane the fixture does not clear, undoes that itself.
// The map offset function is checked without the fixture, as it works on plain numbers.
class UnitPlacementOps : public UnitTest {
protected:
    // Its tick sets the clock for the step time cases, and its call list records the track marks
    // that get spawned.
    objtest::FakeWorld world;
};

TEST_F(UnitPlacementOps, MoveTargetsTakeTheirOptionBits)
{
    struct SCase {
        const char* name;
        int32_t templateRef;
        int mode, heading, flags, count;
        // Expected word, built from parts: flags 1 and 2 become 0x100 and 0x200, flags 4 and 8
        // keep their place, the heading keeps only its high four bits, and the count fills the top
        // four.
        uint16_t targetMode;
    };
    // First case traced: 0x800 for count -1, 0x300 for flags 1 and 2, 0x90 from heading 0x9F and
    // 0xC for flags 4 and 8 give 0x0B9C. A count of 0 sets neither 0x800 nor the top bits. Ground
    // layer 1 is stored as 2 in the low two bits, while an air band is stored as it is.
    const SCase cases[] = {
        {"ground, layer 0, all options, no count", kRover, 0, 0x9F, 0xF, -1, 0x0B9C},
        {"ground, tunnel layer, a count of 5", kRover, 1, 0x40, 0, 5, 0x5042},
        {"ground, options 1 and 2 only", kRover, 0, 0, 3, 0, 0x0300},
        {"air, band 2", kFlyer, 2, 0x20, 0, -1, 0x0822},
        {"air, a negative band is 0", kFlyer, -1, 0, 4, 15, 0xF004},
    };
    for (const SCase& c : cases) {
        CUnit* unit = MakeUnit(c.templateRef);
        ASSERT_EQ(unit->PlaceOnTile(3, 4, 0, 0, 0, 0), 1);
        // The whole word is compared below, so it starts from zero and no bit left by the
        // placement can count as a result.
        unit->Motion().targetMode = 0;
        unit->SetMoveTarget(9, 10, c.mode, c.heading, c.flags, c.count);
        EXPECT_EQ(unit->Motion().targetTileX, 9) << c.name;
        EXPECT_EQ(unit->Motion().targetTileY, 10) << c.name;
        EXPECT_EQ(unit->Motion().targetMode, c.targetMode) << c.name;
        EXPECT_EQ(unit->Motion().stepTicksLeft, 1) << c.name << ": a unit at rest ends its step at once";
    }
    CUnit* unit = MakeUnit();
    ASSERT_EQ(unit->PlaceOnTile(3, 4, 0, 0, 0, 0), 1);
    unit->Motion().stepTicksLeft = 9;
    // A nonzero step offset makes this a step under way. With no step running, the ticks left
    // would drop to 1 as in the cases above.
    unit->Motion().stepDX = 40;
    // An x of -1 is enough to choose the current tile: the y of 77 is ignored and (3, 4) becomes
    // the target.
    unit->SetMoveTarget(-1, 77, 0, 0, 0, -1);
    EXPECT_EQ(unit->Motion().targetTileX, 3) << "-1: the current tile";
    EXPECT_EQ(unit->Motion().targetTileY, 4);
    EXPECT_EQ(unit->Motion().stepTicksLeft, 9) << "a step under way goes on";
}

TEST_F(UnitPlacementOps, StopTileIsTheCommittedNextTileUnlessTheUnitTurnsOnTheSpot)
{
    CUnit* unit = MakeUnit();
    ASSERT_EQ(unit->PlaceOnTile(5, 5, 0, 0, 1, 0), 1);
    int x, y, layer, heading;
    EXPECT_EQ(unit->GetStopTile(&x, &y, &layer, &heading), 0);
    EXPECT_EQ(std::make_tuple(x, y, layer), std::make_tuple(5, 5, 0));

    // Committed to a step in direction 6 (down-right), its next tile taken.
    unit->SetFlagBits(UnitFlag::StepCommitted | UnitFlag::Moving);
    // The low bits hold the next direction and the bits from CountShift up the number of steps,
    // here one. Without the count the route would hold a direction but no step.
    unit->Motion().routeSteps = 6 | uint64_t(1) << RouteSteps::CountShift;
    // The flags and the route only say where the unit is going. The mark on (6, 6) is set by hand
    // as well, so that there is a taken tile to free further down.
    unit->SetTileLayer(TileMark::Entering, 6, 6, 0, 1);
    EXPECT_EQ(unit->GetStopTile(&x, &y, &layer, &heading), 0);
    // The heading belongs to the step and is not the direction number scaled: direction 6 gives
    // 96.
    EXPECT_EQ(std::make_tuple(x, y, heading), std::make_tuple(6, 6, 96));
    EXPECT_EQ(unit->IsEnteringTile(6, 6, 0), 1);
    EXPECT_EQ(unit->IsEnteringTile(6, 6, 1), 0);
    EXPECT_EQ(unit->IsOnOrEnteringTile(SMapPosition{uint16_t(TileCentre(5)), uint16_t(TileCentre(5)), 0}), 1);
    EXPECT_EQ(unit->IsOnOrEnteringTile(SMapPosition{uint16_t(TileCentre(6)), uint16_t(TileCentre(6)), 0}), 1);
    // Tile (4, 6) is next to the unit but is neither its own tile nor the committed one, so being
    // near is not enough.
    EXPECT_EQ(unit->IsOnOrEnteringTile(SMapPosition{uint16_t(TileCentre(4)), uint16_t(TileCentre(6)), 0}), 0);
    SMapPosition stop;
    unit->GetStopPosition(&stop);
    EXPECT_EQ(stop.TileX(), 6);
    // A tile is 256 units wide, so a low byte of 128 means the stop position is the tile's centre
    // and not its corner.
    EXPECT_EQ(stop.x & 0xFF, 128);

    // Turning on the spot, it gives the step up: the target becomes its own tile, the next tile is freed.
    unit->Motion().stepDHeading = 16;
    unit->Motion().stepCurve = 255;
    unit->Motion().stepEndHeading = 48;
    // The return value tells the two cases apart: 0 when the unit goes on to its stop tile or
    // already rests there, 1 when a committed step has to be given up. The heading is then the end
    // of the turn, 48, and not the 96 of the step.
    EXPECT_EQ(unit->GetStopTile(&x, &y, &layer, &heading), 1);
    EXPECT_EQ(std::make_tuple(x, y, heading), std::make_tuple(5, 5, 48));
    // GetStopTile answers the question and TargetStopTile acts on it, so the freed mark, the
    // cleared flag and the new target are checked only after this call.
    unit->TargetStopTile(&x, &y, &layer, &heading);
    EXPECT_EQ(Mark(6, 6), TileMark::Free);
    EXPECT_FALSE(unit->HasFlags(UnitFlag::StepCommitted));
    EXPECT_EQ(unit->Motion().targetTileX, 5);
    // The final heading sits in bits 4 to 7, so the turn's end heading 48 reads back as 0x30.
    EXPECT_EQ(unit->Motion().targetMode & 0xF0, 0x30);
}

TEST_F(UnitPlacementOps, PlacedUnitsRestOnTheirTileAndExitsAreGuided)
{
    CUnit* unit = MakeUnit();
    // Nonzero leftovers are planted here so that the zeros checked after PlaceAt prove that it
    // resets the route levels and the block wait.
    unit->Motion().routeLevels = 5;
    unit->Motion().blockWait = 9;
    unit->PlaceAt(SMapPosition{uint16_t(TileCentre(8)), uint16_t(TileCentre(2)), 1 << kLayerShift}, 160, nullptr, 1);
    EXPECT_EQ(Mark(8, 2, 1), TileMark::Idle);
    EXPECT_EQ(unit->GetLayer(), 1);
    EXPECT_EQ(unit->Motion().targetMode, 0xFFFF) << "above layer 0";
    EXPECT_EQ(unit->Motion().routeSteps, 7u) << "the direction nearest heading 160";
    EXPECT_EQ(unit->Motion().routeLevels, 0u);
    EXPECT_EQ(unit->Motion().blockWait, 0);
    EXPECT_EQ(unit->Motion().stepCurve, 255);

    // Leaving its maker: the stand height comes from the meshes, the maker guides it out.
    m_services.meshes["m"]->height = 30;
    // Made after the mesh height changed to 30. The template says 24, so a stand height of 30 can
    // only have come from the mesh.
    CUnit* made = MakeUnit();
    made->PlaceAtExit(SMapPosition{uint16_t(TileCentre(3)), uint16_t(TileCentre(3)), 0}, 64, 0, 1);
    EXPECT_EQ(made->Motion().standHeight, 30);
    EXPECT_TRUE(made->HasFlags(UnitFlag::Guided));
    EXPECT_EQ(made->GetState(), 3);
    EXPECT_EQ(made->Motion().targetMode, 0xFF4C) << "the heading and the ground layer bits 0";
    EXPECT_EQ(Mark(3, 3), TileMark::Free) << "the maker's tile stays the maker's";

    // Its target on the maker's exit moves to the fallback.
    struct SExits : CUnitPlayerServices {
        // Reports (3, 3) on layer 0, the tile the new unit was placed on, so its target falls on
        // the exit and has to give way to the fallback (4, 7).
        bool GetExitPoint(CGameObject*, int* x, int* y, int* z) override
        {
            *x = 3;
            *y = 3;
            *z = 0;
            return true;
        }
    } exits;
    ProgramContext().Bind<CUnitPlayerServices>(&exits);
    made->ChooseExitTarget(unit, SMapPosition{uint16_t(TileCentre(4)), uint16_t(TileCentre(7)), 0});
    EXPECT_EQ(made->Motion().targetTileX, 4);
    EXPECT_EQ(made->Motion().targetTileY, 7);
    EXPECT_EQ(made->Motion().targetMode, 0xFFFD);
    // The service is a local object, and the fixture releases its units only after the test body.
    // It must be unbound here, or the program context would keep a pointer to a dead object.
    ProgramContext().Bind<CUnitPlayerServices>(nullptr);
}

// An effect pair: each effect stands at its mesh point (the unit's own position for point 50),
// follows the unit (turning with it when asked), keeps its puffs where they fall unless told
// otherwise, and repeats its timed cycle: a held emitter would lay no puffs and drop no ground
// marks, since nothing moves it along. Replacing the pair sets the old effects idle so that they
// fade out by themselves.
TEST_F(UnitPlacementOps, TrailEffectsFollowTheUnitFromItsMeshPointsAndFadeWhenReplaced)
{
    constexpr int32_t kTrail = 0x30000;
    m_services.AddMesh("puff");
    objtest::FakeRecord& trail = m_services.AddRecord(kTrail, "trail", "puff", int32_t(ClassId::TargetedEffect));
    for (int i = 0; i < 3; ++i)
        trail.texts[TrailValue::PuffMesh + i] = "puff";
    trail.numbers[TrailValue::Duration] = 10;
    // Offsets from the unit's position for points 40 and 41: the same y, and x mirrored by 40 to
    // either side, which tells the two effects apart below.
    m_services.meshes["m"]->slots[40] = SMapOffset{-40, 60, 0};
    m_services.meshes["m"]->slots[41] = SMapOffset{40, 60, 0};
    CUnit* unit = MakeUnit();
    ASSERT_EQ(unit->PlaceOnTile(4, 4, 0, 0, 1, 0), 1);
    const SMapPosition at = unit->GetPosition();

    // The first argument picks the pair, 0 for the motion effects and 1 for the terrain effects.
    // Then come the template, the two mesh points, whether puffs move along (0 leaves them still)
    // and whether the effect turns with the unit.
    unit->SetTrailEffects(0, kTrail, 40, 41, 0, 1);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto* effect = static_cast<CTargetedEffect*>(unit->GetMotionEffect(i));
        // Stops the test before the pointer is used, since a missing mesh point leaves the slot
        // null, as the end of this test shows.
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->GetTarget(), unit);
        EXPECT_EQ(effect->GetState(), 0) << "it runs its timed cycle";
        EXPECT_EQ(effect->GetEmitterFlags(), CTargetedEffect::kRepeat | CTargetedEffect::kStillPuffs |
                                                 CTargetedEffect::kFollowPosition | CTargetedEffect::kFollowHeading |
                                                 CTargetedEffect::kTakeVisibility);
        EXPECT_EQ(effect->GetPosition().x, at.x + (i == 0 ? -40 : 40));
        EXPECT_EQ(effect->GetPosition().y, at.y + 60);
    }

    // Both switches are the reverse of the first call, so kStillPuffs and kFollowHeading must both
    // be missing from the flags.
    unit->SetTrailEffects(1, kTrail, 50, 50, 1, 0);
    auto* own = static_cast<CTargetedEffect*>(unit->GetTerrainEffect(0));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(unit->GetTerrainEffect(1), nullptr) << "point b 50 makes no second effect";
    EXPECT_EQ(own->GetPosition().x, at.x);
    EXPECT_EQ(own->GetPosition().y, at.y);
    EXPECT_EQ(own->GetEmitterFlags(),
              CTargetedEffect::kRepeat | CTargetedEffect::kFollowPosition | CTargetedEffect::kTakeVisibility);

    auto* old = static_cast<CTargetedEffect*>(unit->GetMotionEffect(0));
    // The unit drops its effect in the next call. This extra reference keeps the object alive so
    // that its state can still be read, and it is given back right after.
    old->AddRef();
    // A template of -1 starts nothing new, so the call only retires the old pair and leaves both
    // slots null.
    unit->SetTrailEffects(0, -1, 40, 41, 0, 1);
    EXPECT_EQ(unit->GetMotionEffect(0), nullptr);
    EXPECT_EQ(unit->GetMotionEffect(1), nullptr);
    EXPECT_EQ(old->GetState(), 3) << "idle: it fades out";
    old->Release();
    unit->SetTrailEffects(0, kTrail, 44, 45, 0, 1);
    EXPECT_EQ(unit->GetMotionEffect(0), nullptr) << "the mesh has no such points";
    EXPECT_EQ(unit->GetMotionEffect(1), nullptr);
    // The effects hold their unit: they go first, as the unit's removal from the map lets them go.
    unit->RemoveEffects();
}

TEST_F(UnitPlacementOps, AircraftArePlacedOnTheHighestFreeLevelNearby)
{
    CUnit* unit = MakeUnit(kFlyer);
    Planes().flightMask[TileIndex(6, 6)] = 1u << 14;
    // Level 14 is taken on (6, 6) itself. The search moves to a neighbouring tile where that level
    // is free and does not settle for a lower level on the tile asked for.
    ASSERT_EQ(unit->FindPlaceNear(6, 6, 0, 0, 0, 0, nullptr), 1);
    EXPECT_EQ(unit->GetPosition().TileX(), 5) << "the first free tile of the square of half-size 1, row by row";
    EXPECT_EQ(unit->GetPosition().TileY(), 5);
    EXPECT_EQ(unit->GetPosition().z, FlightLevelZ(kFlatGround & 0x0FFF, 14));
    // The two halves of the byte hold the entry and exit level, each one higher than the level: 14
    // is stored as 15, giving 0xFF.
    EXPECT_EQ(unit->Motion().routeLevels, 0xFFu) << "entry and exit level 14";
    // 0x6000 is bits 13 and 14, so an aircraft at level 14 also takes the level below it.
    EXPECT_EQ(Planes().flightMask[TileIndex(5, 5)], 0x6000);
    EXPECT_EQ(unit->GetStateByte() & 0x10, 0x10);

    // Near the map's edge only tiles 2 inside count.
    CUnit* edge = MakeUnit(kFlyer);
    // The square of half-size 1 around (1, 1) covers tiles 0 to 2 each way, and (2, 2) is the only
    // one of them at least 2 tiles inside.
    ASSERT_EQ(edge->FindPlaceNear(1, 1, 0, 0, 0, 0, nullptr), 1);
    EXPECT_EQ(edge->GetPosition().TileX(), 2);
    EXPECT_EQ(edge->GetPosition().TileY(), 2);

    // Every level of every tile within 4 taken: nothing placed.
    for (int y = 6; y <= 14; ++y)
        for (int x = 6; x <= 14; ++x)
            Planes().flightMask[TileIndex(x, y)] = 0x7FFF;
    CUnit* none = MakeUnit(kFlyer);
    // The filled square runs from 6 to 14, which is 10 plus and minus 4, with bits 0 to 14 set.
    // The tiles just outside it are free, so a wider search would find a place and fail this
    // check.
    EXPECT_EQ(none->FindPlaceNear(10, 10, 0, 0, 0, 0, nullptr), 0);
    EXPECT_FALSE(none->HasFlags(ObjectFlag::Placed));
}

TEST_F(UnitPlacementOps, StepTimeFollowsDayWeatherWindAndBonus)
{
    struct SWeather : IWorldWeather {
        bool IsActive() override { return true; }
    };
    auto* map = new CWorld;
    map->rect = {0, 0, 64, 64};
    map->weather = std::make_unique<SWeather>();
    CCurrentWorldScope current(map);
    // Weather is kept per cell of 4 x 4 tiles, so cell (1, 1) covers tile 5, used by the rain
    // cases, and not tile 0, used by the dry ones.
    Planes().weather[CellIndex(1, 1)] = 220; // heavy rain on tiles 4..7
    struct SCase {
        const char* name;
        int32_t templateRef;
        uint32_t clock;
        int active, wind, tile, indoor;
        int ticks;
    };
    // The passability word is 10 for terrain classes 0 to 3.
    const SCase cases[] = {
        {"by day", kRover, 100, 0, 0, 0, 0, 10},
        {"at night", kRover, 60, 0, 0, 0, 0, 20},
        {"at night, active", kRover, 60, 1, 0, 0, 0, 10},
        {"by day, indoors", kRover, 100, 0, 0, 0, 1, 20},
        {"at night in heavy rain", kRover, 60, 0, 0, 5, 0, 30},
        {"by day in heavy rain", kRover, 100, 0, 0, 5, 0, 20},
        {"indoors the rain does not count", kRover, 100, 1, 0, 5, 1, 10},
        {"an aircraft in strong wind", kFlyer, 100, 0, 8, 0, 0, 30},
        {"an aircraft in strong wind at night", kFlyer, 60, 0, 8, 0, 0, 40},
        {"an aircraft in strong wind and rain", kFlyer, 100, 0, 8, 5, 0, 40},
        {"an aircraft in strong wind and rain at night", kFlyer, 60, 0, 8, 5, 0, 50},
        {"a ground unit ignores the wind", kRover, 100, 0, 8, 0, 0, 10},
        {"an aircraft in a breeze", kFlyer, 100, 0, 7, 0, 0, 10},
    };
    for (const SCase& c : cases) {
        // The clock is the tick divided by 64, so clock 100 is tick 6400 and counts as day, and
        // clock 60 is tick 3840 and counts as night.
        world.tick = c.clock * 64;
        map->wind[5] = c.wind;
        CUnit* unit = MakeUnit(c.templateRef);
        unit->SetActiveFlag(c.active);
        // Additions to the base of 10: night or being indoors adds 10 unless the unit is active,
        // heavy rain outdoors adds 10, and wind of 8 or more adds 20 for aircraft. An inactive
        // aircraft at night in wind and rain thus needs 10 + 10 + 10 + 20 = 50.
        EXPECT_EQ(unit->GetStepTime(0, c.tile, c.tile, c.indoor), c.ticks) << c.name;
    }
    CUnit* unit = MakeUnit();
    EXPECT_EQ(unit->GetStepTime(4, 0, 0, 0), 0) << "no word for the class: cannot enter";
    // ClearTiles does not touch the weather plane, so the rain would stay in the shared planes for
    // later tests.
    Planes().weather[CellIndex(1, 1)] = 0;
    map->Release();
}

TEST_F(UnitPlacementOps, Class5StepsInterpolateStraightOrAlongTheCurveTable)
{
    // The movement class sits above the lowest three bits: 0x28 is 5 shifted left by 3.
    AddUnitTemplate(0x10006, 0x28); // movement class 5
    CUnit* unit = MakeUnit(0x10006);
    ASSERT_EQ(unit->PlaceOnTile(4, 4, 0, 0, 0, 0), 1);
    SUnitMotion& m = unit->Motion();
    // Straight: four ticks from (1024 - 400, 1200, 460) to (1024, 1200, 500), turning by 32.
    m.stepTicks = m.stepTicksLeft = 4;
    // 255 means no curve: the step is a straight line, given by its end point and the offsets that
    // lead to it.
    m.stepCurve = 255;
    m.stepEndX = 1024;
    m.stepEndY = 1200;
    m.stepEndZ = 500;
    m.stepDX = 400;
    m.stepDZ = 40;
    m.stepEndHeading = 32;
    m.stepDHeading = 32;
    m.stepEndPose = 12;
    m.stepDPose = 12;
    // Each position is the end minus the share still to go: 1024 - 400 * 3 / 4 = 724 after the
    // first tick, then 824 and 924. Height, heading and pose follow the same rule, so with one
    // tick left they are 500 - 10, 32 - 8 and 12 - 3.
    const int xs[] = {724, 824, 924};
    for (int x : xs) {
        EXPECT_EQ(unit->InterpolateClass5Step(), 1);
        EXPECT_EQ(unit->GetPosition().x, x);
        EXPECT_EQ(unit->GetPosition().y, 1200);
    }
    EXPECT_EQ(unit->GetPosition().z, 490);
    EXPECT_EQ(unit->GetDirection().heading, 24);
    EXPECT_EQ(unit->GetDirection().roll, 9) << "the pose moves with the step";
    EXPECT_EQ(m.bank, 3) << "the bank follows the turn by one a tick";
    EXPECT_EQ(unit->InterpolateClass5Step(), 0) << "the last tick stands on the step end";
    EXPECT_EQ(unit->GetPosition(), (SMapPosition{1024, 1200, 500}));
    EXPECT_EQ(unit->GetDirection().heading, 32);
    // With no ticks left the call reports 0 again, so a caller may ask once too often.
    EXPECT_EQ(unit->InterpolateClass5Step(), 0) << "no step under way";

    // Curved, forwards and backwards, turned into an octant: the points of the table around the
    // centre of the tile the unit is on.
    struct SCase {
        uint8_t curve, start, length;
        int index; // the point read with 3 of 4 ticks left
    };
    // The index follows the straight rule less one: start minus length times the share left. For
    // 48 and 48 that is 48 - 36 - 1 = 11. A length of 208 is -48 as a signed byte, so the curve
    // runs backwards: 0 + 36 - 1 = 35.
    const SCase cases[] = {{0x13, 48, 48, 11}, {0x13, 0, 208, 35}, {0x82, 48, 48, 11}};
    for (const SCase& c : cases) {
        // The step before has run out, so both counters are set again; each case then reads the
        // first of its four ticks.
        m.stepTicks = m.stepTicksLeft = 4;
        m.stepCurve = c.curve;
        m.stepCurveStart = c.start;
        m.stepCurveLength = c.length;
        EXPECT_EQ(unit->InterpolateClass5Step(), 1);
        // The curve byte holds the table in its low four bits, the octant in the next three and a
        // half turn of the heading in the top bit. So 0x13 is table 3 in octant 1, and 0x82 is
        // table 2 in octant 0 facing the other way.
        const CurvePoints::SPoint p = CurvePoints::Turn(CurvePoints::Get(c.curve & 15, c.index), c.curve >> 4 & 7);
        EXPECT_EQ(unit->GetPosition().x, 4 * 256 + 128 + p.dx) << int(c.curve);
        EXPECT_EQ(unit->GetPosition().y, 4 * 256 + 128 + p.dy) << int(c.curve);
        EXPECT_EQ(unit->GetDirection().heading, uint8_t(p.heading + (c.curve & 0x80))) << int(c.curve);
    }
}

TEST(OffsetInsideMap, PointsArePushedInsideAlongTheirLine)
{
    const STileRect rect{16, 16, 80, 64};
    struct SCase {
        const char* name;
        int x, y, direction, distance;
        int outX, outY;
    };
    // Directions run from 0 to 255, with 0 towards negative y and 64 towards positive x. A point
    // past an edge ends 640 units, two and a half tiles, inside it. In the last case y may then
    // grow by only 1024 - 640 = 384, and x shrinks by the same 384, as direction 160 is a
    // diagonal.
    const SCase cases[] = {
        {"inside: plain offset", 40 * 256, 40 * 256, 64, 512, 40 * 256 + 512, 40 * 256},
        {"towards negative y", 40 * 256, 40 * 256, 0, 300, 40 * 256, 40 * 256 - 300},
        {"past the left edge", 20 * 256, 40 * 256, 192, 2560, 16 * 256 + 640, 40 * 256},
        {"past the bottom edge, x follows the line", 40 * 256, 60 * 256, 160, 2048, 40 * 256 - 384, 64 * 256 - 640},
    };
    for (const SCase& c : cases) {
        int x = 0, y = 0;
        OffsetInsideMap(c.x, c.y, c.direction, c.distance, rect, &x, &y);
        EXPECT_EQ(x, c.outX) << c.name;
        EXPECT_EQ(y, c.outY) << c.name;
    }
}

TEST_F(UnitPlacementOps, WalkingPosesTrackMarksAndDeploying)
{
    AddUnitTemplate(0x10005, 0x02); // pose kind 2, walking
    CUnit* walker = MakeUnit(0x10005);
    walker->Motion().animSpeed = 100;
    walker->AdvanceWalkAnimation();
    // The phase advances by a sixth of the speed, rounded down: 100 / 6 = 16.
    EXPECT_EQ(walker->GetWalkPhase(), 16);
    EXPECT_EQ(walker->GetDirection().roll, 16) << "100 passes the threshold 96 of pose 2";
    walker->ResetWalkSpeed();
    EXPECT_EQ(walker->Motion().animSpeed, 0);
    CUnit* rover = MakeUnit();
    rover->Motion().animSpeed = 100;
    rover->AdvanceWalkAnimation();
    EXPECT_EQ(rover->GetWalkPhase(), 0) << "only pose kind 2 walks";

    // Track marks come from the family's records, only for kinds 1 and 3 and where marks are allowed.
    m_services.AddRecord(0x70000, "Track0", "m");
    m_services.AddRecord(0x70001, "Track1", "m");
    m_services.records[kRover].numbers[UnitValue::TrackMarks] = 0x70000;
    CUnit* tracked = MakeUnit();
    ASSERT_EQ(tracked->PlaceOnTile(4, 4, 0, 0, 0, 0), 1);
    // Drops whatever was recorded before, so that the list holds track marks alone.
    world.calls.clear();
    tracked->SpawnTrackMark(2, 4, 4);
    // Flag 0x04 on a tile forbids marks. Kind 1 is used here because it does leave one on (4, 4),
    // so the tile alone makes the difference.
    Planes().tileFlags[TileIndex(5, 4)] = 0x04;
    tracked->SpawnTrackMark(1, 5, 4);
    EXPECT_TRUE(world.calls.empty());
    tracked->SpawnTrackMark(1, 4, 4);
    tracked->SpawnTrackMark(3, 4, 4);
    ASSERT_EQ(world.calls.size(), 2u);
    // 0x70000 is 458752 and 0x70001 is 458753. The text stops before the last digit, so either
    // record of the family passes.
    EXPECT_EQ(world.calls[0].rfind("animated 45875", 0), 0u) << world.calls[0];

    // Deploying.
    m_services.records[kRover].numbers[UnitValue::Kind] = UnitKind::Deployable;
    CUnit* unit = MakeUnit();
    EXPECT_EQ(unit->IsCommandEnabled(27), 1);
    EXPECT_EQ(unit->IsCommandEnabled(26), 0) << "it brings no money back";
    unit->SetDeployed(1);
    EXPECT_TRUE(unit->HasFlags(UnitFlag::Deployed | 0x400 | UnitFlag::NotIdle));
    unit->SetDeployed(0);
    EXPECT_FALSE(unit->HasFlags(UnitFlag::Deployed));
    EXPECT_FALSE(unit->HasFlags(UnitFlag::NotIdle));
    m_services.records[kRover].numbers[UnitValue::Kind] = 0x40;
    CUnit* fixed = MakeUnit();
    EXPECT_EQ(fixed->IsCommandEnabled(27), 0);
    // SetDeployed does not depend on the command being enabled: the unit deploys although command
    // 27 is refused, and only the way back is blocked.
    fixed->SetDeployed(1);
    fixed->SetDeployed(0);
    EXPECT_TRUE(fixed->HasFlags(UnitFlag::Deployed)) << "template flag 0x40 keeps it deployed";
}

} // namespace
