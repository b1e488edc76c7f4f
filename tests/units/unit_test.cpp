// The movable unit: placement on a tile, the marks rebuilt after a load, the saved form and the
// small operations.
#include "unit_fixture.h"

#include "objects/object_round_trip.h"

#include <algorithm>
#include <array>

namespace {

using namespace unittest;

// Puts units on the tile planes and checks the marks, heights and motion values that result, then
// rebuilds the marks of a saved and loaded unit through RegisterId. The later tests cover the
// flight level bands and small operations such as command states, leaving the map, shadows and
// recycling. The planes are shared by the whole program, so tests call PrepareTiles, or clear a
// mask themselves, wherever earlier marks would hide a result. Many tests run a table of cases,
// with a trace or message naming the row that failed.
class UnitPlacement : public UnitTest {};

TEST_F(UnitPlacement, PlacesOnlyOnFreeTilesItMayStandOn)
{
    struct SCase {
        const char* name;
        int32_t templateRef;
        uint32_t tileWord; // of tile (5, 5)
        int layer;
        int force;
        int placed;
    };
    const uint32_t tunnel = TileWord::kTunnel;
    // Each refusal has its own cause: no tunnel for layer 1, a mark already in the tile word from
    // bit 12 up, or a ground class the unit may not stand on. The amphibian may stand on deep
    // water but not on rock, and the last row shows that force overrides even that.
    const SCase cases[] = {
        {"free grass", kRover, tunnel, 0, 0, 1},
        {"a tunnel layer", kRover, tunnel, 1, 0, 1},
        {"no tunnel layer there", kRover, 0, 1, 0, 0},
        {"taken by a unit", kRover, tunnel | (TileMark::Idle << 12), 0, 0, 0},
        {"taken by a building", kRover, tunnel | (TileMark::Guide << 12), 0, 0, 0},
        {"deep water: no word for class 5", kRover, tunnel | TileWord::kClassDeep, 0, 0, 0},
        {"rock: no class at all", kRover, tunnel | TileWord::kClassRock, 0, 0, 0},
        {"passable everywhere on deep water", kAmphibian, tunnel | TileWord::kClassDeep, 0, 0, 1},
        {"passable everywhere, but not where no unit may stand", kAmphibian, tunnel | TileWord::kClassRock, 0, 0, 0},
        {"rock when forced", kAmphibian, tunnel | TileWord::kClassRock, 0, 1, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The unit placed by the previous case has left its mark and height on the planes, so they
        // are put back before this case writes its own tile word.
        PrepareTiles();
        Tile(5, 5) = c.tileWord;
        CUnit* unit = MakeUnit(c.templateRef);
        EXPECT_EQ(unit->PlaceOnTile(5, 5, c.layer, 64, 1, c.force), c.placed);
        EXPECT_EQ(unit->HasFlags(ObjectFlag::Placed), c.placed == 1);
        if (!c.placed) {
            EXPECT_EQ(unit->GetPosition().x, 0) << "a refused unit is left as it was";
            continue;
        }
        // A tile is 256 units wide and a unit stands at its centre, so tile 5 gives 5 * 256 + 128
        // = 1408.
        EXPECT_EQ(unit->GetPosition().x, 5 * 256 + 128);
        EXPECT_EQ(unit->GetPosition().y, 5 * 256 + 128);
        EXPECT_EQ(unit->GetLayer(), c.layer);
        EXPECT_EQ(Mark(5, 5, c.layer), TileMark::Idle);
        if (c.layer == 0) {
            // On deep water the height is measured from the water surface instead of the ground.
            // Only the amphibian gets this far on such a tile.
            const bool water = (c.tileWord & TileWord::kClassMask) == TileWord::kClassDeep;
            EXPECT_EQ(Planes().topHeight[0][TileIndex(5, 5)], (water ? kWaterSurface : kFlatGround) + 24)
                << "the surface (ground or water) plus the stand height";
        }
        EXPECT_TRUE(unit->HasFlags(UnitFlag::InUnitList));
    }
}

TEST_F(UnitPlacement, ResetsTheStepAndTheTargetToTheTile)
{
    struct SCase {
        const char* name;
        int32_t templateRef;
        int layer;
        uint32_t flags; // set before placing
        int mark;
        uint16_t layerBits;
        bool standsOnLayer;
    };
    // The layer bits are 3 for a ground unit on layer 1, but also for an aircraft on layer 0.
    // Either NotIdle or HoldPosition is enough to turn the tile's mark from Idle to Busy.
    const SCase cases[] = {
        {"ground on layer 0", kRover, 0, 0, TileMark::Idle, 0, false},
        {"ground on layer 1", kRover, 1, 0, TileMark::Idle, 3, false},
        {"busy", kRover, 0, UnitFlag::NotIdle, TileMark::Busy, 0, false},
        {"holding its position", kRover, 0, UnitFlag::HoldPosition, TileMark::Busy, 0, false},
        {"air", kFlyer, 0, 0, TileMark::Idle, 3, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareTiles();
        CUnit* unit = MakeUnit(c.templateRef);
        SUnitMotion& m = unit->Motion();
        // Values left over from an earlier move. The placement must clear them, or the unit would
        // carry on with a step that began somewhere else.
        m.routeSteps = 0x1234;
        m.stepTicksLeft = 9;
        m.bank = 5;
        m.makeWayCost = 7;
        unit->SetFlagBits(c.flags | UnitFlag::Moving | UnitFlag::StepCommitted);
        ASSERT_EQ(unit->PlaceOnTile(7, 9, c.layer, 0x95, 1, 0), 1);
        EXPECT_EQ(Mark(7, 9, c.layer), c.mark);
        EXPECT_EQ(m.targetTileX, 7);
        EXPECT_EQ(m.targetTileY, 9);
        EXPECT_EQ(m.routeTargetTileX, 7);
        // Heading 0x95 keeps only its upper four bits here: 0xFF0F | 0x90 is 0xFF9F, and without
        // the two layer bits that leaves 0xFF9C. The step's end heading below keeps the full 0x95.
        EXPECT_EQ(m.targetMode & 0xFFFC, 0xFF9C) << "heading bits 4-7 over 0xff0f";
        EXPECT_EQ(m.targetMode & 3, c.layerBits);
        EXPECT_EQ(m.stepCurve, 255);
        EXPECT_EQ(m.stepEndX, 7 * 256 + 128);
        EXPECT_EQ(m.stepEndHeading, 0x95);
        EXPECT_EQ(m.stepTicksLeft, 0);
        EXPECT_EQ(m.routeSteps, 0u);
        EXPECT_EQ(m.bank, 0);
        EXPECT_EQ(m.makeWayCost, 0);
        EXPECT_FALSE(unit->HasFlags(UnitFlag::Moving));
        EXPECT_FALSE(unit->HasFlags(UnitFlag::StepCommitted));
        EXPECT_EQ(unit->HasFlags(UnitFlag::StandsOnLayer), c.standsOnLayer);
    }
}

TEST_F(UnitPlacement, StandsOnTheGroundUnderIt)
{
    // The ground rises by 16 per column, so the tile at x = 4 runs from 2064 to 2080. The strict
    // bounds below fail if the height of one corner is taken as it is.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            Planes().groundHeight[TileIndex(x, y)] = uint16_t(2000 + 16 * x);
    CUnit* unit = MakeUnit();
    ASSERT_EQ(unit->PlaceOnTile(4, 4, 0, 0, 1, 0), 1);
    // The low 13 bits of z hold the height. The bits above them are checked separately and are 0
    // for this unit on layer 0.
    const int z = unit->GetPosition().z & 0x1FFF;
    EXPECT_GT(z, 2000 + 16 * 4) << "between the corner heights of its tile";
    EXPECT_LT(z, 2000 + 16 * 5);
    EXPECT_EQ(unit->GetPosition().z >> 13, 0);
}

class UnitAfterLoad : public UnitTest {};

TEST_F(UnitAfterLoad, SavedFormRoundTripsAndTheMarksComeBackFromTheState)
{
    CUnit* unit = MakeUnit();
    ASSERT_EQ(unit->PlaceOnTile(6, 6, 0, 96, 1, 0), 1);
    SUnitMotion& m = unit->Motion();
    // Steps take three bits each, with the first one lowest, and their count sits at CountShift.
    // Here 6 + (1 << 3) + (2 << 6) gives 142 in the low bits.
    m.routeSteps = (uint64_t(3) << RouteSteps::CountShift) | (2u << 6) | (1u << 3) | 6u; // 6, 1, 2
    m.guideSteps = (uint64_t(2) << RouteSteps::CountShift) | (5u << 3) | 4u;
    m.stepDX = -12;
    m.stepEndZ = 0x1ABC;
    m.builderValue = 0xA1B2C3D4;
    m.markPosition[2] = 77;
    auto* linked = new CUnit; // held by the unit alone, as the loaded copy's will be
    ASSERT_EQ(linked->InitFromTemplate(kRover), 1);
    unit->SetLinkedObject(linked);
    linked->Release();
    // The flags are saved with the unit, and the marks are later worked out from them, so they
    // must be set before the save.
    unit->SetFlagBits(UnitFlag::Moving | UnitFlag::StepCommitted);
    const std::vector<uint8_t> bytes = objecttest::SaveObject(unit);

    PrepareTiles(); // the tile marks are not saved
    CRefPersistent* loaded = objecttest::LoadObject(bytes);
    auto* copy = dynamic_cast<CUnit*>(loaded);
    ASSERT_NE(copy, nullptr);
    const std::vector<uint8_t> again = objecttest::SaveObject(copy);
    // The sizes must match first, because the loop indexes both buffers by the length of the
    // first.
    ASSERT_EQ(again.size(), bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(again[i], bytes[i]) << "byte " << i;
    // A field missing from both saving and loading would pass the byte comparison, so a few values
    // are also read back directly.
    EXPECT_EQ(copy->Motion().builderValue, 0xA1B2C3D4u);
    EXPECT_EQ(copy->Motion().markPosition[2], 77);
    ASSERT_NE(copy->GetLinkedObject(), nullptr);
    EXPECT_TRUE(copy->RouteRegions().GetCount() == 0);

    copy->RegisterId();
    EXPECT_EQ(Mark(6, 6), TileMark::Entering) << "a moving unit takes its tile";
    // Direction 6 leads one tile on in both x and y, from (6, 6) to (7, 7).
    EXPECT_EQ(Mark(7, 7), TileMark::Entering) << "and the tile of its committed step (direction 6)";
    // Steps 1 and 2 are dropped together with the count of 3, and StepAside is set beside the step
    // that is left.
    EXPECT_EQ(copy->Motion().routeSteps, RouteSteps::StepAside | 6u) << "only the first step stays, no count";
    EXPECT_EQ(copy->Motion().guideSteps, RouteSteps::StepAside | 4u);

    // Clearing the marks again makes sure that those checked below come from the second
    // RegisterId.
    PrepareTiles();
    copy->ClearFlagBits(UnitFlag::Moving | UnitFlag::StepCommitted);
    copy->SetFlagBits(UnitFlag::HoldPosition);
    copy->RegisterId();
    EXPECT_EQ(Mark(6, 6), TileMark::Busy);
    // Without StepCommitted the next tile is not taken, although the route still holds direction
    // 6.
    EXPECT_EQ(Mark(7, 7), TileMark::Free);
    // The copy is the same object as the loaded one under another type, so a single release is
    // enough.
    loaded->Release();
}

TEST_F(UnitAfterLoad, AirUnitInTheAirHoldsItsLevelsInsteadOfTheTile)
{
    CUnit* unit = MakeUnit(kFlyer);
    ASSERT_EQ(unit->PlaceOnTile(3, 3, 0, 0, 1, 0), 1);
    PrepareTiles();
    // Without this flag the aircraft counts as being in the air, so it marks flight levels and
    // leaves its tile free.
    unit->ClearFlagBits(UnitFlag::StandsOnLayer);
    unit->Motion().routeLevels = 0x05; // entry level 4, no exit level
    unit->RegisterId();
    EXPECT_EQ(Mark(3, 3), TileMark::Free);
    EXPECT_EQ(Planes().flightMask[TileIndex(3, 3)], 0x3F) << "floor class 0 up to level 4, widened by 1";
    // Marking adds bits to the mask, so the old 0x3F would hide the narrower band of the next
    // case.
    Planes().flightMask[TileIndex(3, 3)] = 0;
    unit->Motion().routeLevels = 0x2055; // level 4 on its tile, then level 1 on the next (direction 0)
    unit->RegisterId();
    // The digits of 0x2055 hold a level plus one. The two fives mean level 4 at entry and exit,
    // which widened by one covers levels 3 to 5, or 0x38. The 2 means level 1 on the next tile,
    // covering levels 0 to 2, or 0x07.
    EXPECT_EQ(Planes().flightMask[TileIndex(3, 3)], 0x38) << "its tile's band, entry to exit";
    EXPECT_EQ(Planes().flightMask[TileIndex(3, 2)], 0x07) << "the next tile's band";

    // Disabled in the air, it is wrecked; on the ground it is only disabled.
    unit->Disable();
    EXPECT_EQ(unit->GetHitPoints(), 0);
    CUnit* landed = MakeUnit(kFlyer);
    landed->SetHitPoints(50);
    landed->Disable();
    EXPECT_TRUE(landed->HasFlags(ObjectFlag::Disabled));
    EXPECT_EQ(landed->GetHitPoints(), 50);
    EXPECT_EQ(landed->IsLanded(), 1);
}

TEST(MarkLevelSpan, BandsClipToTheFifteenLevels)
{
    struct SCase {
        int from, to, radius;
        uint16_t band;
    };
    // The ends may come in either order, and the radius widens both before clipping. {14, 12, 1}
    // covers 11 to 15, is cut to 11 to 14 and gives 0x7800; {6, 2, 0} covers 2 to 6 and gives
    // 0x007C.
    const SCase cases[] = {
        {4, 4, 1, 0x0038}, {0, 0, 1, 0x0003}, {14, 12, 1, 0x7800}, {6, 2, 0, 0x007C}, {-3, 20, 0, 0x7FFF}};
    for (const SCase& c : cases) {
        // Bit 15 lies above the fifteen levels. It is set beforehand to show that neither marking
        // nor clearing a span touches it.
        Planes().flightMask[TileIndex(1, 1)] = 0x8000;
        MarkLevelSpan(true, 1, 1, c.from, c.to, c.radius);
        EXPECT_EQ(Planes().flightMask[TileIndex(1, 1)], 0x8000 | c.band) << c.from << ".." << c.to;
        MarkLevelSpan(false, 1, 1, c.from, c.to, c.radius);
        EXPECT_EQ(Planes().flightMask[TileIndex(1, 1)], 0x8000);
    }
    MarkLevelSpan(true, -1, 300, 0, 14, 1); // off the planes: nothing
    // This test has no fixture, so it clears the shared mask itself.
    Planes().flightMask[TileIndex(1, 1)] = 0;
}

class UnitOperations : public UnitTest {};

TEST_F(UnitOperations, CommandStatesFollowTheCommandPanelWords)
{
    struct SCase {
        const char* name;
        std::array<int32_t, 4> panel;
        bool moving;
        std::vector<std::pair<int, int32_t>> states; // entry (from 1), value
    };
    // The fourth word does more than add entries 2, 4 and 5: with it set, entries 47 and 54, which
    // the first word alone sets to 6, are left untouched.
    const SCase cases[] = {
        {"no panel words", {0, 0, 0, 0}, false, {}},
        {"first word", {1, 0, 0, 0}, false, {{1, 4}, {3, 4}, {6, 4}, {55, 4}, {54, 6}, {39, 7}, {40, 7}, {47, 6}}},
        {"second and third words", {0, 1, 1, 0}, false, {{4, 4}, {5, 4}}},
        {"first and fourth words",
         {1, 0, 0, 1},
         false,
         {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {55, 4}, {39, 7}, {40, 7}}},
        {"moving units keep the table", {1, 1, 1, 1}, true, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes all four words, so nothing carries over from the case before in the
        // shared template record.
        for (int i = 0; i < 4; ++i)
            m_services.records[kRover].numbers[UnitValue::CommandPanel0 + i] = c.panel[size_t(i)];
        CUnit* unit = MakeUnit();
        if (c.moving)
            unit->SetFlagBits(UnitFlag::Moving);
        // -1 stands for an untouched entry, so comparing the whole vector also catches a write to
        // an entry that is not listed.
        std::vector<int32_t> states(CUnit::kCommandStates, -1);
        unit->AdjustCommandStates(states.data());
        std::vector<int32_t> expected(CUnit::kCommandStates, -1);
        for (auto [entry, value] : c.states)
            expected[size_t(entry - 1)] = value;
        EXPECT_EQ(states, expected);
    }
    // The order-blocking effect marks the attack and ability entries, moving or not.
    CUnit* unit = MakeUnit();
    unit->SetFlagBits(UnitFlag::Moving);
    unit->SetAuraFlags(AuraFlag::BlockableEffect);
    std::vector<int32_t> states(CUnit::kCommandStates, 0);
    unit->AdjustCommandStates(states.data());
    for (int entry : {25, 26, 27, 28, 29, 30, 37, 38, 52})
        EXPECT_EQ(states[size_t(entry - 1)], 12) << entry;
    // The loop proves that the nine entries are set; the count proves that no other entry is.
    EXPECT_EQ(std::count(states.begin(), states.end(), 12), 9);
}

TEST_F(UnitOperations, GroundUnitsIgnoreLeaveRequestsAndAirUnitsLeaveWhenTheirScriptSaysSo)
{
    CUnit* rover = MakeUnit();
    rover->SetFlagBits(UnitFlag::LeavePending);
    // An answer of 1 means the unit stays on the map, and the request is dropped. An answer of 0,
    // as from the flyer below, means it has left.
    EXPECT_EQ(rover->HandleLeaveRequest(), 1);
    EXPECT_FALSE(rover->HasFlags(UnitFlag::LeavePending));

    CUnit* flyer = MakeUnit(kFlyer);
    ASSERT_EQ(flyer->PlaceOnTile(2, 2, 0, 0, 1, 0), 1);
    EXPECT_EQ(flyer->HandleLeaveRequest(), 1) << "its script's event 8 answers 0";
    // The script's answer follows this variable, so setting it turns the same request from a
    // refusal into leaving the map.
    flyer->GetScript()->SetVariableWord(Var::Leave, 1);
    EXPECT_EQ(flyer->HandleLeaveRequest(), 0);
    EXPECT_FALSE(flyer->HasFlags(ObjectFlag::Placed)) << "it left the map";
}

// Ground units cast the projected shadow of their outline at any heading; an aircraft casts its
// shadow from the flying height while it is in the air, and as a ground unit once it has landed;
// a unit that floats on the water casts a ship's shadow.
TEST_F(UnitOperations, ShadowKindsFollowTheMovementClassAndTheFlight)
{
    EXPECT_EQ(MakeUnit()->GetShadowKind(), 6);
    CUnit* flyer = MakeUnit(kFlyer);
    // The flag is set or cleared explicitly for each check, so the result does not depend on the
    // state in which MakeUnit leaves an aircraft.
    flyer->ClearFlagBits(UnitFlag::Airborne);
    EXPECT_EQ(flyer->GetShadowKind(), 6);
    flyer->SetFlagBits(UnitFlag::Airborne);
    EXPECT_EQ(flyer->GetShadowKind(), 7);
    constexpr int32_t kBoat = 0x10010;
    AddUnitTemplate(kBoat, 0x01);
    m_services.records[kBoat].numbers[TemplateValue::MovementKind] = CUnit::kFloatingMovementKind;
    EXPECT_EQ(MakeUnit(kBoat)->GetShadowKind(), 12);
}

// A recycler takes in a landed aircraft that may be recycled and is free.
TEST_F(UnitOperations, OnlyALandedFreeAircraftThatMayBeRecycledIsReadyForTheRecycler)
{
    constexpr int32_t kKept = 0x10011;
    AddUnitTemplate(kKept, 0x1B);
    m_services.records[kKept].numbers[UnitValue::Kind] = UnitKind::NotStorable;
    struct SCase {
        const char* what;
        int32_t templateRef;
        uint8_t percent;
        bool airborne;
        int ready;
    };
    // Only the first row meets every condition, and each of the others breaks one: it is in the
    // air, is not an aircraft, has nothing to pay back, or is of a kind that is not recycled.
    const SCase cases[] = {
        {"a landed aircraft", kFlyer, 50, false, 1},    {"in the air", kFlyer, 50, true, 0},
        {"a ground unit", kRover, 50, false, 0},        {"nothing to pay back", kFlyer, 0, false, 0},
        {"a kind never recycled", kKept, 50, false, 0},
    };
    for (const SCase& c : cases) {
        CUnit* unit = MakeUnit(c.templateRef);
        // The status byte is used here as the percentage to be paid back, and 0 alone is enough
        // for a refusal.
        unit->SetStatusByte(c.percent);
        if (c.airborne)
            unit->SetFlagBits(UnitFlag::Airborne);
        else
            unit->ClearFlagBits(UnitFlag::Airborne);
        EXPECT_EQ(unit->IsReadyForRecycling(), c.ready) << c.what;
    }
}

} // namespace
