// Flight levels and tile layers: the level mask arithmetic (against an independent oracle on
// generated masks), settling onto the floor, the tile layer field with its top height, idle and
// hold, and the pre-tick step with its fall.

#include <gtest/gtest.h>

#include <random>

#include "tests/units/unit_fixture.h"
#include "units/unit.h"
#include "world/world.h"

namespace {

using namespace unittest;

// The range test comes first, so a level outside 0 to 14 reads as clear and the shift never gets a
// negative count. Callers may therefore step past either end of the mask.
bool Bit(uint32_t mask, int level) { return level >= 0 && level < kFlightLevels && (mask >> level & 1); }

// A level's band (radius r) is free when none of its levels inside 0..14 is blocked.
bool BandFree(uint16_t blocked, int level, int radius)
{
    for (int k = level - radius; k <= level + radius; ++k)
        if (Bit(blocked, k))
            return false;
    return true;
}

// What a unit can reach on one tile, built the slow way: a level is reachable from a usable level
// when every level after it on the way (the level itself included) has a free band.
uint16_t ReachableOracle(uint16_t usable, uint16_t blocked, int radius)
{
    uint16_t result = usable;
    for (int from = 0; from < kFlightLevels; ++from) {
        // Starting only from the original usable levels is enough: each walk runs on until it is
        // stopped, so a level it adds could reach nothing further.
        if (!Bit(usable, from))
            continue;
        // A walk ends at the first level whose band is blocked, even if levels beyond it are free.
        // With usable 1 << 6, blocked 1 << 9 and radius 1, going up adds 7 and stops at 8, whose
        // band 7 to 9 is hit; going down adds 5 to 0. The result is 0x00FF.
        for (int step : {1, -1})
            for (int c = from + step; c >= 0 && c < kFlightLevels && BandFree(blocked, c, radius); c += step)
                result = uint16_t(result | 1u << c);
    }
    return result;
}

TEST(LevelMasks, SpreadLevelsReachesWhatAFreeClimbOrDescentReaches)
{
    std::mt19937 random(1234);
    int grown = 0;
    for (int i = 0; i < 4000; ++i) {
        const int radius = int(random() % 3);
        // Sparse blocked masks, so that the runs of free levels vary.
        const uint16_t blocked = uint16_t(random() & random() & random() & 0x7FFF);
        // One level is set in every case, so usable is never empty; about a quarter of the cases
        // get further random levels. Usable and blocked may overlap, and the oracle keeps such
        // levels because it starts from usable unchanged.
        const uint16_t usable =
            uint16_t(1u << (random() % kFlightLevels) | (random() % 4 == 0 ? random() & 0x7FFF : 0));
        int changed = 0;
        const uint16_t result = SpreadLevels(usable, blocked, &changed, radius);
        const uint16_t expected = ReachableOracle(usable, blocked, radius);
        ASSERT_EQ(result, expected) << "usable " << usable << " blocked " << blocked << " radius " << radius;
        // The out value has to agree with the mask itself: nonzero exactly when at least one level
        // was added.
        EXPECT_EQ(changed != 0, result != usable);
        grown += result != usable;
    }
    // Without this bound the comparison could pass on cases where nothing spreads and both sides
    // merely return usable.
    EXPECT_GT(grown, 1000) << "the generated cases must exercise the spreading";

    // On a tile whose levels are all free every level becomes usable.
    EXPECT_EQ(SpreadLevels(1u << 6, 0, nullptr, 1), 0x7FFF);
}

TEST(LevelMasks, CarryLevelsAndClimbBands)
{
    struct SCarry {
        const char* name;
        uint16_t previous, blocked;
        int difference;
        uint16_t carried;
    };
    // The expected level on the next tile is the previous one minus the difference, give or take
    // one, less those whose band is blocked. In the second row 3 - (-1) = 4 gives levels 3 to 5,
    // or 0x0038. In the last, 8 gives 7 to 9, but the bands of 8 and 9 contain the blocked 9, so
    // only 7 is left.
    const SCarry carries[] = {
        {"a unit at level 5 blocks 3 to 7 for a band of radius 1", 1u << 5, 0x0070, 0, 0},
        {"one level higher on the next tile, within the tolerance", 1u << 3, 0, -1, 0x0038},
        {"levels above 14 count as free at the top", 1u << 14, 0, 0, 0x6000},
        {"only a level whose band misses the blocked one", 1u << 8, 1u << 9, 0, 1u << 7},
    };
    for (const SCarry& c : carries)
        EXPECT_EQ(CarryLevels(c.previous, c.blocked, c.difference, 1, 1), c.carried) << c.name;

    struct SClimb {
        const char* name;
        uint16_t arrival, usable, departure;
        uint16_t band;
    };
    // The chosen band includes both its arrival and its departure level. In the first row it runs
    // from 2 to 6, or 0x007C, and leaves out the farther departure 9. In the third row usable
    // holds 2, 3, 5 and 6, so the gap at 4 gives 0.
    const SClimb climbs[] = {
        {"up to the nearest departure level", 1u << 2, 0x03FC, 1u << 6 | 1u << 9, 0x007C},
        {"down from an arrival above", 1u << 10, 0x07F8, 1u << 4, 0x07F0},
        {"a level neither usable nor arrival breaks the run", 1u << 2, 0x006C, 1u << 6, 0},
        {"the nearer of two arrival levels", 1u << 1 | 1u << 8, 0x7FFF, 1u << 10, 0x0700},
        {"the upward run wins a tie", 1u << 5, 0x7FFF, 1u << 3 | 1u << 7, 0x00E0},
    };
    for (const SClimb& c : climbs)
        EXPECT_EQ(ChooseClimbBand(c.arrival, c.usable, c.departure), c.band) << c.name;
}

class UnitLevels : public UnitTest {
protected:
    objtest::FakeWorld world;

    // An air unit in the air over (x, y) at `level`, its band marked.
    CUnit* FlyerAt(int x, int y, int level)
    {
        CUnit* unit = MakeUnit(kFlyer);
        EXPECT_EQ(unit->PlaceOnTile(x, y, 0, 0, 1, 0), 1);
        unit->ClearFlagBits(UnitFlag::StandsOnLayer);
        // Placement marked the tile as taken by a standing unit. The mark is removed here because
        // a unit in the air occupies flight levels instead, and SettleOnFloor is expected to take
        // the tile itself.
        unit->SetTileLayer(TileMark::Free, x, y, 0, 1);
        // Writes level + 1 into both the entry and the exit nibble: level 2 gives 17 x 2 + 17 = 51
        // = 0x33. The span marked next must use the same level, or the plan and the flight mask
        // disagree.
        unit->Motion().routeLevels = uint64_t(17 * level + 17);
        MarkLevelSpan(true, x, y, level, level, 1);
        return unit;
    }
};

TEST_F(UnitLevels, SettlingGoesDownLevelByLevelAndTakesTheTile)
{
    CUnit* unit = FlyerAt(4, 4, 2);
    const int base = kFlatGround & 0x0FFF;
    int z = -1;
    // Each call goes down at most one level and returns 0 while it descends, with z set to the
    // height of the level just reached. From level 2 that takes two calls, and the third reports
    // the floor.
    EXPECT_EQ(unit->SettleOnFloor(4, 4, &z), 0);
    EXPECT_EQ(z, FlightLevelZ(base, 1));
    EXPECT_EQ(unit->Motion().routeLevels, 0x22u) << "both nibbles one level lower";
    EXPECT_EQ(Planes().flightMask[TileIndex(4, 4)], 0x0007) << "the band moved down with it";
    EXPECT_EQ(unit->SettleOnFloor(4, 4, &z), 0);
    EXPECT_EQ(z, FlightLevelZ(base, 0));
    EXPECT_EQ(unit->SettleOnFloor(4, 4, &z), 8) << "on the floor level";
    EXPECT_EQ(Mark(4, 4), TileMark::Entering) << "the tile is taken";

    // A tile covered by a building: the unit waits in place at its level.
    CUnit* second = FlyerAt(6, 4, 0);
    Tile(6, 4) = TileWord::WithOccupant(Tile(6, 4), 0, TileMark::Guide);
    EXPECT_EQ(second->SettleOnFloor(6, 4, &z), kStepInPlace);
    EXPECT_EQ(second->Motion().routeLevels, 0x11u);

    // A raised floor (class 3): the lowest level a band fits on is 4.
    CUnit* third = FlyerAt(8, 4, 5);
    SetHeightClass(8, 4, 3);
    EXPECT_EQ(third->SettleOnFloor(8, 4, &z), 0);
    // The answer 8 means the lowest level possible on this tile, not level 0. Here it comes at
    // level 4, which the plan stores as 0x55.
    EXPECT_EQ(third->SettleOnFloor(8, 4, &z), 8);
    EXPECT_EQ(third->Motion().routeLevels, 0x55u);
}

TEST_F(UnitLevels, SettlingAboveAnotherAircraftWaits)
{
    FlyerAt(5, 5, 1); // holds levels 0 to 2
    CUnit* unit = FlyerAt(5, 5, 5);
    int z = -1;
    EXPECT_EQ(unit->SettleOnFloor(5, 5, &z), 0) << "level 4 still has a free band";
    EXPECT_EQ(unit->Motion().routeLevels, 0x55u);
    unit->Motion().targetMode |= 0x4; // no make-way
    // Level 3 would need the band 2 to 4, and level 2 belongs to the lower aircraft. The unit
    // therefore stays at level 4, and z reports the height of that level.
    EXPECT_EQ(unit->SettleOnFloor(5, 5, &z), -20);
    EXPECT_EQ(z, FlightLevelZ(kFlatGround & 0x0FFF, 4));
    EXPECT_EQ(unit->Motion().routeLevels, 0x55u);
    EXPECT_EQ(Planes().flightMask[TileIndex(5, 5)], 0x003F) << "both bands stay marked";
}

TEST_F(UnitLevels, HoldsLevelFollowsThePlanOfAnAirUnit)
{
    CUnit* flyer = MakeUnit(kFlyer);
    CUnit* rover = MakeUnit(kRover);
    struct SCase {
        uint64_t plan;
        int level;
        int holds;
    };
    // Nibbles are level + 1: entry 3 / exit 5 holds levels 1 to 5, an entry alone the levels below it.
    const SCase cases[] = {{0x53, 0, 0}, {0x53, 1, 1}, {0x53, 5, 1}, {0x53, 6, 0},
                           {0x35, 4, 1}, {0x04, 3, 1}, {0x04, 4, 0}, {0, 0, 0}};
    for (const SCase& c : cases) {
        flyer->Motion().routeLevels = c.plan;
        rover->Motion().routeLevels = c.plan;
        EXPECT_EQ(flyer->HoldsLevel(c.level), c.holds) << std::hex << c.plan << " level " << c.level;
        // The same plan on a ground unit holds nothing, so the kind of unit decides before the
        // nibbles count.
        EXPECT_EQ(rover->HoldsLevel(c.level), 0);
    }
}

TEST_F(UnitLevels, ShrinkingTheRadiusRemarksTheCurrentTileAndCutsThePlan)
{
    CUnit* unit = FlyerAt(3, 3, 6);
    unit->Motion().routeLevels = 0x7777; // level 6 here and on the next tile (direction 1)
    unit->Motion().routeSteps = 1 | uint64_t(1) << RouteSteps::CountShift;
    // Radius 2 round level 6 covers levels 4 to 8, mask 0x01F0, which includes the 5 to 7 that
    // FlyerAt marked. Shrinking to radius 1 must leave 5 to 7, or 0x00E0, on the current tile.
    MarkLevelSpan(true, 3, 3, 6, 6, 2);
    MarkLevelSpan(true, 4, 3, 6, 6, 2);
    unit->ShrinkLevelSpan(2, 1);
    EXPECT_EQ(Planes().flightMask[TileIndex(3, 3)], 0x00E0);
    EXPECT_EQ(Planes().flightMask[TileIndex(4, 3)], 0);
    // The plan uses one byte per tile, the current tile lowest. The next tile's byte goes together
    // with its marks, so no level stays planned that is not marked.
    EXPECT_EQ(unit->Motion().routeLevels, 0x77u);
    unit->ShrinkLevelSpan(1, 1); // not smaller: nothing
    EXPECT_EQ(Planes().flightMask[TileIndex(3, 3)], 0x00E0);
}

TEST_F(UnitLevels, TileLayerFieldWritesTheLayersTopHeight)
{
    CUnit* unit = MakeUnit();
    // A ground height other than kFlatGround shows which source a result came from: 1800 from the
    // grid, 2048 from the tunnel floor.
    Planes().groundHeight[TileIndex(2, 2)] = 1800;
    Planes().topHeight[1][TileIndex(2, 2)] = 999;
    struct SCase {
        const char* name;
        uint32_t tileClass;
        int value, layer;
        // A value of -1 means that no exact height is expected; the loop then only checks that the
        // result exceeds the stand height of 24 alone.
        int top;
    };
    const SCase cases[] = {
        {"a unit on the surface: the surface plus its stand height", 0, 2, 0, -1},
        {"freed on the surface: the ground grid", 0, 0, 0, 1800},
        {"freed on a bridge tile without its bridge: the ground grid", TileWord::kClassBridge, 0, 0, 1800},
        {"a unit in the tunnel: 2048 plus its stand height", 0, 3, 1, kFlatGround + 24},
        {"freed in the tunnel", 0, 0, 1, kFlatGround},
    };
    for (const SCase& c : cases) {
        Tile(2, 2) = TileWord::kTunnel | c.tileClass;
        unit->SetTileLayer(c.value, 2, 2, c.layer, 1);
        EXPECT_EQ(Mark(2, 2, c.layer), c.value) << c.name;
        if (c.top >= 0)
            EXPECT_EQ(Planes().topHeight[c.layer][TileIndex(2, 2)], c.top) << c.name;
        else
            EXPECT_GT(Planes().topHeight[c.layer][TileIndex(2, 2)], 24) << c.name;
    }
    // The last case on layer 0 left 1800 there, since the tunnel cases write layer 1. With the
    // final argument 0 the mark changes and that height must survive.
    unit->SetTileLayer(1, 2, 2, 0, 0);
    EXPECT_EQ(Mark(2, 2), 1);
    EXPECT_EQ(Planes().topHeight[0][TileIndex(2, 2)], 1800) << "without update the height stays";

    // The ground is the unit's own: a hovering unit marks its tile its hover lift higher.
    Tile(2, 2) = TileWord::kTunnel;
    unit->SetTileLayer(2, 2, 2, 0, 1);
    const int groundTop = Planes().topHeight[0][TileIndex(2, 2)];
    AddUnitTemplate(kRover + 0x100, 0x01);
    m_services.records[kRover + 0x100].numbers[TemplateValue::MovementKind] = 2;
    CUnit* hover = MakeUnit(kRover + 0x100);
    hover->SetTileLayer(2, 2, 2, 0, 1);
    EXPECT_EQ(Planes().topHeight[0][TileIndex(2, 2)], groundTop + 64);
}

TEST_F(UnitLevels, IdleAndHoldTurnTheRestingMark)
{
    CUnit* unit = MakeUnit();
    ASSERT_EQ(unit->PlaceOnTile(7, 7, 0, 0, 1, 0), 1);
    ASSERT_EQ(Mark(7, 7), TileMark::Idle);
    unit->SetIdle(0);
    EXPECT_EQ(Mark(7, 7), TileMark::Busy);
    // The argument 0 starts the hold and 1 ends it, just as SetIdle takes 0 for not idle. The
    // resting mark returns to Idle only when the unit is both idle and no longer holding.
    unit->SetHoldPosition(0);
    unit->SetIdle(1);
    EXPECT_EQ(Mark(7, 7), TileMark::Busy) << "still holding its position";
    unit->SetHoldPosition(1);
    EXPECT_EQ(Mark(7, 7), TileMark::Idle);
    // A moving unit, or a tile marked otherwise, keeps its mark.
    unit->SetFlagBits(UnitFlag::Moving);
    unit->SetIdle(0);
    EXPECT_EQ(Mark(7, 7), TileMark::Idle);
    unit->ClearFlagBits(UnitFlag::Moving);
    Tile(7, 7) = TileWord::WithOccupant(Tile(7, 7), 0, TileMark::Entering);
    unit->SetIdle(1);
    EXPECT_EQ(Mark(7, 7), TileMark::Entering);
    // The idle flag follows the call even when the tile's mark is left alone.
    EXPECT_FALSE(unit->HasFlags(UnitFlag::NotIdle));

    // An air unit in the air has no tile mark to turn.
    CUnit* flyer = MakeUnit(kFlyer);
    ASSERT_EQ(flyer->PlaceOnTile(9, 9, 0, 0, 1, 0), 1);
    flyer->ClearFlagBits(UnitFlag::StandsOnLayer);
    flyer->SetIdle(0);
    EXPECT_EQ(Mark(9, 9), TileMark::Idle);
}

class UnitFall : public UnitLevels {
protected:
    CUnit* Dropped(int x, int y, int height)
    {
        CUnit* unit = MakeUnit();
        unit->SetHitPoints(300);
        unit->StartFalling(SMapPosition{uint16_t(TileCentre(x)), uint16_t(TileCentre(y)), uint16_t(height)}, 64);
        CWorld::AddToCell(unit, -1, -1);
        listed.push_back(unit);
        return unit;
    }
    // The body of this destructor runs before the members and base fixtures are destroyed, so the
    // units leave their cells while the fixture still exists. A test that calls AddToCell itself
    // must also push the unit onto listed.
    ~UnitFall() override
    {
        for (CUnit* unit : listed)
            CWorld::RemoveFromCell(unit, -1, -1);
    }
    std::vector<CUnit*> listed;
};

TEST_F(UnitFall, AFallingUnitDropsFasterEachTickAndBreaksOnTheGround)
{
    Planes().topHeight[0][TileIndex(5, 5)] = kFlatGround;
    CUnit* unit = Dropped(5, 5, 2400);
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ(unit->BeforeTick(), 0) << "a falling unit's tick ends after the move";
    EXPECT_EQ(unit->GetPosition().Height(), 2400 - 21) << "0 + 7 + 14";
    // During a fall this field counts up, and each tick drops 7 times the count it started with:
    // 0, 7, 14, then 21 next.
    EXPECT_EQ(unit->Motion().stepTicksLeft, 3);
    EXPECT_EQ(unit->GetHitPoints(), 300);
    int ticks = 3;
    // The limit of 100 ticks turns a fall that never ends into a failed check instead of a hanging
    // test.
    while (unit->GetHitPoints() > 0 && ticks < 100) {
        unit->BeforeTick();
        ++ticks;
    }
    EXPECT_EQ(unit->GetHitPoints(), 0) << "it breaks when the next drop would take it below the ground";
    EXPECT_GE(unit->GetPosition().Height(), kFlatGround);
    EXPECT_EQ(ticks, 11) << "2400 - 7 x (0 + ... + 9) = 2085, the next drop of 70 goes below 2048";
}

TEST_F(UnitFall, TheFallHitsTheUnitStandingOnTheTile)
{
    Planes().topHeight[0][TileIndex(6, 6)] = kFlatGround;
    CUnit* below = MakeUnit();
    ASSERT_EQ(below->PlaceOnTile(6, 6, 0, 0, 1, 0), 1);
    below->SetHitPoints(500);
    CWorld::AddToCell(below, -1, -1);
    listed.push_back(below);
    CUnit* unit = Dropped(6, 6, kFlatGround + 5);
    // Two ticks are needed: the first drops by 0, and the second would drop by 7, from 2053 to
    // 2046, below the ground at 2048.
    unit->BeforeTick();
    unit->BeforeTick();
    EXPECT_EQ(unit->GetHitPoints(), 0);
    EXPECT_EQ(below->GetHitPoints(), 200) << "hit with the falling unit's hit points";
}

TEST_F(UnitFall, AFallThroughAnAircraftBelowWrecksBoth)
{
    // An aircraft holding level 2 over (4, 4), well below where the unit starts falling.
    CUnit* flyer = FlyerAt(4, 4, 2);
    flyer->SetHitPoints(100);
    // FlyerAt sets only the plan and the mask, so the height that matches level 2 is set here by
    // hand.
    SMapPosition at = flyer->GetPosition();
    at.z = uint16_t(FlightLevelZ(kFlatGround & 0x0FFF, 2));
    flyer->SetPosition(at, flyer->GetDirection(), 0);
    CWorld::AddToCell(flyer, -1, -1);
    listed.push_back(flyer);
    CUnit* unit = Dropped(4, 4, FlightLevelZ(kFlatGround & 0x0FFF, 14));
    Planes().topHeight[0][TileIndex(4, 4)] = kFlatGround;
    int ticks = 0;
    while (unit->GetHitPoints() > 0 && ticks < 100) {
        unit->BeforeTick();
        ++ticks;
    }
    EXPECT_EQ(flyer->GetHitPoints(), 0);
    EXPECT_GT(unit->GetPosition().Height(), FlightLevelZ(kFlatGround & 0x0FFF, 1)) << "it broke in the air";
}

TEST_F(UnitFall, SelfDestructionAndLeaveRequestsEndTheTick)
{
    struct SLosses : CUnitPlayerServices {
        int losses = 0;
        void CountLoss(CWorldPlayer*, CGameObject*) override { ++losses; }
    } losses;
    ProgramContext().Bind<CUnitPlayerServices>(&losses);
    CUnit* unit = MakeUnit();
    unit->SetMaxHitPoints(80);
    unit->SetHitPoints(80);
    EXPECT_EQ(unit->BeforeTick(), 1) << "nothing pending: the tick goes on";
    unit->SetFlagBits(UnitFlag::LeavePending);
    EXPECT_EQ(unit->BeforeTick(), 1) << "a ground unit stays";
    EXPECT_FALSE(unit->HasFlags(UnitFlag::LeavePending));
    unit->SetFlagBits(UnitFlag::SelfDestruct);
    EXPECT_EQ(unit->BeforeTick(), 0);
    EXPECT_EQ(unit->GetHitPoints(), 0);
    EXPECT_EQ(losses.losses, 1);
    // The service object is local to this test, so the context must let go of it before the test
    // returns. The checks above are all EXPECT, because a failed ASSERT would return early and
    // skip this line.
    ProgramContext().Bind<CUnitPlayerServices>(nullptr);
}

} // namespace
