// The lifter and its hook: the hook's lift animation, the lift orders and the states a pick-up,
// a put-down and a drop run through, the tests of a place, the search for a free place, the
// commands, what happens to a load when the lifter goes, the built-ins and the saved form.

#include "tests/units/repairer/repairer_fixture.h"

#include <vector>

#include "platform/x86/guest_handles.h"
#include "script/builtins/native_table.h"
#include "support/fuzz.h"
#include "tests/objects/object_round_trip.h"
#include "units/lifter/holding_equipment.h"
#include "units/lifter/lifter_unit.h"
#include "units/unit_services.h"
#include "world/tiles/tile_planes.h"

#include <gtest/gtest.h>

namespace lifter_test {
namespace {

using namespace repairertest;

// Record keys of the fixture. SetUp files one record under each, and MakeLifter, MakeHook and
// Place build objects from them, so a test that changes services.records has to do it before it
// makes the object.
constexpr int32_t kLifterRef = 0x70000;
constexpr int32_t kFlyingLifterRef = 0x70001;
constexpr int32_t kHookRef = 0x80000;
constexpr int32_t kTankRef = 0x90000;
constexpr int32_t kBoatRef = 0x90001;
constexpr int32_t kHeavyRef = 0x90002;
constexpr int32_t kPlaneRef = 0x90003;
// Four frames, numbered 0 (raised) to 3 (lowered), give three steps.
constexpr int kHookFrames = 4;

// Packs the movement class above the low three bits and ORs flags in: Movement(4) is 32. The tests
// use class 0 for ground units, 2 for the boat and 4 for fliers.
constexpr int32_t Movement(int movementClass, int32_t extra = 0) { return (movementClass << 3) | extra; }

// Fixture for all lifter tests. Several tests call TearDown and SetUp themselves after each table
// row, so both must leave the fixture ready for another round.
class LifterTest : public SidesTest {
protected:
    void SetUp() override
    {
        SidesTest::SetUp();
        // The hook takes its frame count from this entry; the animation test changes it per row.
        Blob().lengths[1] = kHookFrames;
        UnitRecord(kLifterRef, "Lifter", CLifterUnit::kClassId, Movement(0));
        UnitRecord(kFlyingLifterRef, "AirLifter", CLifterUnit::kClassId, Movement(4));
        UnitRecord(kTankRef, "Tank", ClassId::Unit, Movement(0, MovementWord::Liftable));
        UnitRecord(kBoatRef, "Boat", ClassId::Unit, Movement(2, MovementWord::Liftable));
        // No Liftable flag: this is the unit that a pick-up must refuse.
        UnitRecord(kHeavyRef, "Heavy", ClassId::Unit, Movement(0));
        UnitRecord(kPlaneRef, "Plane", ClassId::Unit, Movement(4, MovementWord::Liftable));
        objtest::FakeRecord& hook = Record(kHookRef, "Hook", CHoldingEquipment::kClassId);
        hook.numbers[EquipmentValue::TurnSpeed] = 255;
        // Both flags are set, so lowering and raising are animated unless a test overwrites this
        // value.
        hook.numbers[HoldingValue::Flags] = HoldingFlag::AnimateLowering | HoldingFlag::AnimateAll;
    }
    // Empties each hook first: TakeHeld hands the load over to the caller, who then has to release
    // it. The cast skips units that are no lifters, and the null checks skip lifters without a
    // hook or without a load.
    void TearDown() override
    {
        // Loads still in a hook are freed with their lifter.
        for (CUnit* unit : made)
            if (auto* lifter = dynamic_cast<CLifterUnit*>(unit); lifter != nullptr && lifter->GetHolder() != nullptr)
                if (CGameObject* load = lifter->GetHolder()->TakeHeld())
                    load->Release();
        // Comes last, because the loop above still walks the units of the base fixture.
        SidesTest::TearDown();
    }

    // The caller owns the returned hook and must release it, as MakeLifter does once the hook is
    // mounted.
    CHoldingEquipment* MakeHook()
    {
        auto* hook = new CHoldingEquipment;
        EXPECT_EQ(hook->InitFromTemplate(kHookRef), 1);
        return hook;
    }
    // Places a lifter and gives it a working hook. Tests on orders need this, since a lifter
    // learns of its hook only through FindHoldingEquipment, which has to run after the mount.
    CLifterUnit* MakeLifter(int x, int y, int32_t ref = kLifterRef)
    {
        CLifterUnit* lifter = Place<CLifterUnit>(ref, own, x, y);
        CHoldingEquipment* hook = MakeHook();
        EXPECT_EQ(lifter->MountObject(hook, 0, 0), 1);
        hook->AfterCreate(-1);
        // Gives up only the reference from MakeHook; the lifter goes on using the mounted hook.
        hook->Release();
        lifter->FindHoldingEquipment();
        EXPECT_NE(lifter->GetHolder(), nullptr);
        return lifter;
    }
    // One tick of every unit's state handler (a load turns to face its lifter on its own).
    void Tick()
    {
        // Walks by index and reads the size anew each time, so the loop stays valid if an update
        // adds a unit to the list.
        for (size_t i = 0; i < made.size(); ++i)
            made[i]->UpdateState();
    }
    // Runs the units until the lifter is idle again (at most `limit` ticks); the ticks it took.
    int RunToIdle(CLifterUnit* l, int limit = 200)
    {
        // Ticks before it looks at the state, so even a lifter that is already idle gives 1. A
        // result of -1 means the limit ran out, which is why callers check for more than 0.
        for (int tick = 1; tick <= limit; ++tick) {
            Tick();
            if (l->GetState() == CommandableState::Idle)
                return tick;
        }
        return -1;
    }
    // Unlike RunToIdle, looks at the state before each tick: a lifter already in the wanted state
    // is not ticked, and the tick that brings it there is the last one run. Tests rely on this to
    // step in at an exact point of the action.
    bool RunUntil(CLifterUnit* l, int32_t state, int limit = 100)
    {
        for (int tick = 0; tick < limit && l->GetState() != state; ++tick)
            Tick();
        return l->GetState() == state;
    }
    // Returns a reference into the live tile grid, so writing to it changes the map that the
    // lifter sees.
    static uint32_t& TileWordAt(int x, int y) { return Planes().tileWord[TileIndex(x, y)]; }
    // A lifter at (10, 10) that picked up a tank from (11, 10).
    CLifterUnit* LoadedLifter(CUnit** tankOut = nullptr)
    {
        CLifterUnit* l = MakeLifter(10, 10);
        CUnit* tank = Place<CUnit>(kTankRef, own, 11, 10);
        l->OrderLift(LifterOrder::PickUp, 11, 10, 0);
        // EXPECT rather than ASSERT, because a fatal gtest assertion can only stand in a function
        // that returns void.
        EXPECT_GT(RunToIdle(l), 0);
        EXPECT_EQ(l->GetCarriedObject(), tank);
        if (tankOut != nullptr)
            *tankOut = tank;
        return l;
    }
};

// --- the hook ----------------------------------------------------------------------------------------------

TEST_F(LifterTest, HookStartsAnimateOnlyWhereTheRecordSaysSo)
{
    // The flags and frames are input. A firstFrame of -1 means that the start must leave the frame
    // as it was; steps is both the count set at the start and the number of steps that can then be
    // made.
    struct Case {
        const char* name;
        void (CHoldingEquipment::*start)();
        int32_t flags;
        int frames;
        int firstFrame;
        int steps;
    };
    using H = CHoldingEquipment;
    // Each start looks at its own flag: StartLower and StartRaiseFromBottom do nothing with
    // AnimateAll alone, while StartLowerFromTop and StartRaise run with it. Four frames give 3
    // steps; one frame or none gives 0 and leaves the hook at frame 0.
    const Case cases[] = {
        {"lower from the top with bit 1 only", &H::StartLowerFromTop, HoldingFlag::AnimateAll, 4, 0, 3},
        {"plain lowering needs bit 0", &H::StartLower, HoldingFlag::AnimateAll, 4, -1, 0},
        {"plain lowering", &H::StartLower, HoldingFlag::AnimateLowering, 4, 0, 3},
        {"raise from the bottom", &H::StartRaiseFromBottom, HoldingFlag::AnimateLowering, 4, 3, 3},
        {"raise from the bottom needs bit 0", &H::StartRaiseFromBottom, HoldingFlag::AnimateAll, 4, -1, 0},
        {"raise starts at the lowered end", &H::StartRaise, HoldingFlag::AnimateAll, 4, 3, 3},
        {"a single frame gives no step", &H::StartLowerFromTop, HoldingFlag::AnimateLowering, 1, 0, 0},
        {"no animation gives no step", &H::StartLower, HoldingFlag::AnimateLowering, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record and the frame count are set before MakeHook, so each hook is built from its
        // own row.
        services.records[kHookRef].numbers[HoldingValue::Flags] = c.flags;
        Blob().lengths[1] = c.frames;
        CHoldingEquipment* hook = MakeHook();
        // Frame 2 is neither end of the four-frame animation, so a start that sets the frame can
        // be told from one that leaves it alone.
        hook->SetCounterByte(1, 2);
        (hook->*c.start)();
        EXPECT_EQ(hook->GetStepsLeft(), c.steps);
        EXPECT_EQ(hook->GetFrame(), c.firstFrame >= 0 ? c.firstFrame : 2);
        // Checked for every row, so the event bit has to be set even where nothing is animated.
        EXPECT_NE(hook->GetStateByte() & CHoldingEquipment::kLiftStartEvent, 0) << "a lift start is an event";
        int stepped = 0;
        // Raise rows are stepped forward too. They begin at frame 3 with 3 steps left, so the
        // steps must run out while the frame stays below 4.
        while (hook->StepForward())
            ++stepped;
        EXPECT_EQ(stepped, c.steps);
        // The lower bound of 3 is for the row without frames: its frame is 0, and 0 < 0 would
        // fail.
        EXPECT_LT(hook->GetFrame(), std::max(c.frames, 3)) << "the frame never passes the last";
        hook->Release();
    }
}

// Follows the frames in both directions, then the handing over of a held object.
TEST_F(LifterTest, HookStepsBothWaysAndHoldsOneObject)
{
    CHoldingEquipment* hook = MakeHook();
    EXPECT_EQ(hook->GetStepCount(), kHookFrames - 1);
    hook->StartLowerFromTop();
    std::vector<int> frames;
    // The frame is noted after each step, so the starting frame 0 is not in the list.
    while (hook->StepForward())
        frames.push_back(hook->GetFrame());
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3}));
    // Sets the hook to frame 3 again with 3 steps, and StepBack then counts down to 0.
    hook->StartRaiseFromBottom();
    frames.clear();
    while (hook->StepBack())
        frames.push_back(hook->GetFrame());
    EXPECT_EQ(frames, (std::vector<int>{2, 1, 0}));

    EXPECT_EQ(hook->TakeHeld(), nullptr) << "an empty hook hands nothing";
    CUnit* tank = Place<CUnit>(kTankRef, own, 30, 30);
    // Takes the tank off the map before the hook gets it. Tests that hand over a load without a
    // pick-up do the same, since a carried unit is not placed on a tile.
    tank->OnStage(1);
    hook->PutHeld(tank);
    EXPECT_EQ(hook->GetHeld(), tank);
    EXPECT_EQ(hook->GetFrame(), kHookFrames - 1) << "bit 1: the put object hangs lowered";
    CGameObject* taken = hook->TakeHeld();
    EXPECT_EQ(taken, tank);
    EXPECT_EQ(hook->GetHeld(), nullptr);
    // After TakeHeld the hook no longer knows the tank, so the release falls to the test.
    taken->Release();
    hook->Release();
}

// --- pick-up and put-down by a ground lifter ---------------------------------------------------------------------

TEST_F(LifterTest, GroundLifterPicksUpAndPutsDownANeighbour)
{
    CLifterUnit* l = MakeLifter(10, 10);
    CUnit* tank = Place<CUnit>(kTankRef, own, 11, 10);
    // OrderLift applies the order at once: state, mode and target are already set before the first
    // tick.
    l->OrderLift(LifterOrder::PickUp, 11, 10, 0);
    EXPECT_EQ(l->GetState(), LifterState::Start);
    EXPECT_EQ(l->GetMode(), LifterMode::PickUp);
    EXPECT_EQ(l->IsPickingUp(), 1);
    EXPECT_EQ(l->GetTarget(), (STilePlace{11, 10, 0}));
    ASSERT_GT(RunToIdle(l), 0);
    EXPECT_EQ(l->GetCarriedObject(), tank);
    EXPECT_TRUE(tank->HasFlags(LiftFlag::Carried));
    EXPECT_FALSE(tank->HasFlags(ObjectFlag::Placed)) << "the load left the map";
    EXPECT_EQ(l->GetMode(), LifterMode::None);
    EXPECT_EQ(l->IsPickingUp(), 0);
    EXPECT_EQ(l->GetHolder()->GetFrame(), 0) << "the hook is raised again";
    EXPECT_EQ(TileWord::Occupant(TileWordAt(11, 10), 0), 0u) << "the load's tile is free";

    // The tile is reserved when the order is given, not when the hook comes down, so it counts as
    // occupied during the whole action. Occupant 1 is the reservation mark and 0 means free.
    l->OrderLift(LifterOrder::PutDown, 10, 11, 0);
    EXPECT_EQ(l->GetState(), LifterState::Start);
    EXPECT_EQ(l->IsReserved(), 1);
    EXPECT_EQ(TileWord::Occupant(TileWordAt(10, 11), 0), 1u) << "the target is reserved";
    EXPECT_EQ(l->IsPuttingDown(), 1);
    ASSERT_GT(RunToIdle(l), 0);
    EXPECT_EQ(l->GetCarriedObject(), nullptr);
    EXPECT_EQ(l->IsReserved(), 0);
    EXPECT_FALSE(tank->HasFlags(LiftFlag::Carried));
    EXPECT_TRUE(tank->HasFlags(ObjectFlag::Placed));
    // The load is set on the centre of the target tile, not at the place where the hook happens to
    // hang.
    EXPECT_EQ(tank->GetPosition().x, TileCentre(10));
    EXPECT_EQ(tank->GetPosition().y, TileCentre(11));
    EXPECT_NE(TileWord::Occupant(TileWordAt(10, 11), 0), 0u) << "the tank marks its new tile";
}

TEST_F(LifterTest, OrdersThatDoNotFitThePlaceAreDropped)
{
    struct Case {
        const char* name;
        uint16_t order;
        int x, y;
        bool loaded;
    };
    // The lifter stands at (10, 10) and an unliftable unit at (9, 10). Without a load there is
    // also a tank at (11, 11), so the first row aims at a unit that could be lifted and fails only
    // because it lies diagonally. Put-down at (9, 9) likewise fails although the tile is free.
    const Case cases[] = {
        {"pick-up diagonally", LifterOrder::PickUp, 11, 11, false},
        {"pick-up two tiles away", LifterOrder::PickUp, 12, 10, false},
        {"pick-up of an unliftable unit", LifterOrder::PickUp, 9, 10, false},
        {"pick-up of nothing", LifterOrder::PickUp, 10, 9, false},
        {"put-down diagonally", LifterOrder::PutDown, 9, 9, true},
        {"put-down without a load", LifterOrder::PutDown, 10, 11, false},
        {"put-down on an occupied tile", LifterOrder::PutDown, 9, 10, true},
        {"drop by a ground lifter", LifterOrder::Drop, 10, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLifterUnit* l = nullptr;
        if (c.loaded) {
            l = LoadedLifter();
        } else {
            l = MakeLifter(10, 10);
            Place<CUnit>(kTankRef, own, 11, 11);
        }
        Place<CUnit>(kHeavyRef, own, 9, 10);
        l->OrderLift(c.order, c.x, c.y, 0);
        // No tick has run: an unfit order is taken back inside OrderLift and leaves neither a mode
        // nor a reservation behind.
        EXPECT_EQ(l->GetState(), CommandableState::Idle);
        EXPECT_EQ(l->GetMode(), LifterMode::None);
        EXPECT_EQ(l->GetOrder().command, 0) << "the order is gone";
        EXPECT_EQ(l->IsReserved(), 0);
        // Gives each row an empty map. The SetUp after the last row is matched by the TearDown
        // that gtest itself calls.
        TearDown();
        SetUp();
    }
}

TEST_F(LifterTest, ABusyLoadIsAskedToStopAndTakenOnceFree)
{
    CLifterUnit* l = MakeLifter(10, 10);
    CUnit* tank = Place<CUnit>(kTankRef, own, 11, 10);
    l->OrderLift(LifterOrder::PickUp, 11, 10, 0);
    ASSERT_TRUE(RunUntil(l, LifterState::Grab));
    // The tank is made busy only now, when the lifter has already reached Grab, so the wait is
    // tested in that state and not earlier.
    tank->SetStateWord(UnitState::Deployed);
    // Updates the lifter alone. Tick would also run the tank's own state handler, which could
    // change the state just set.
    l->UpdateState();
    EXPECT_EQ(l->GetState(), LifterState::Grab) << "a busy load keeps the lifter waiting";
    EXPECT_EQ(l->GetCarriedObject(), nullptr);
    tank->SetStateWord(CommandableState::Idle);
    l->UpdateState();
    EXPECT_EQ(l->GetCarriedObject(), tank);
    EXPECT_EQ(l->GetState(), LifterState::Raise);
}

TEST_F(LifterTest, ALoadThatLeftBeforeTheGrabEndsThePickUpEmpty)
{
    CLifterUnit* l = MakeLifter(10, 10);
    CUnit* tank = Place<CUnit>(kTankRef, own, 11, 10);
    l->OrderLift(LifterOrder::PickUp, 11, 10, 0);
    ASSERT_TRUE(RunUntil(l, LifterState::Lower));
    // The tank leaves the map while the hook is on its way down. The lifter must still finish: it
    // finds nothing to grab, raises the hook to frame 0 and goes idle.
    tank->OnStage(1);
    ASSERT_GT(RunToIdle(l), 0);
    EXPECT_EQ(l->GetCarriedObject(), nullptr);
    EXPECT_EQ(l->GetHolder()->GetFrame(), 0);
}

TEST_F(LifterTest, AnotherOrderCancelsTheActionByItsState)
{
    struct Case {
        int32_t state;
        int32_t after;
    };
    // The result depends on how far the action has come. Before the hook moves the lifter goes to
    // its end state, from Align by way of AlignThenEnd; once the hook is going down or grabbing it
    // has to be raised first, and a raise simply goes on.
    const Case cases[] = {
        {LifterState::Start, LifterState::End},    {LifterState::WaitLoad, LifterState::End},
        {LifterState::Align, LifterState::AlignThenEnd}, {LifterState::Lower, LifterState::Raise},
        {LifterState::Grab, LifterState::Raise},   {LifterState::Raise, LifterState::Raise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        CLifterUnit* l = LoadedLifter();
        // A put-down is used because it reserves a tile, so the test can also see that cancelling
        // gives the tile back.
        l->OrderLift(LifterOrder::PutDown, 10, 11, 0);
        // Forces the state instead of ticking towards it, so that each row starts from the same
        // loaded lifter.
        l->SetStateWord(c.state);
        l->SetOrder(UnitOrder::Stop);
        l->ApplyOrder();
        EXPECT_EQ(l->GetState(), c.after);
        EXPECT_EQ(l->GetMode(), LifterMode::PutDown) << "an order keeps the mode";
        // From Align the reservation is gone as soon as the order is applied. For the other states
        // the test asks for this only after the lifter is idle.
        if (c.state == LifterState::Align) {
            EXPECT_EQ(l->IsReserved(), 0);
        }
        l->StopRoute();
        EXPECT_EQ(l->GetMode(), LifterMode::None) << "stopping clears it";
        ASSERT_GT(RunToIdle(l), 0);
        EXPECT_EQ(l->IsReserved(), 0);
        TearDown();
        SetUp();
    }
}

TEST_F(LifterTest, AFlyingLifterDropsItsLoadFromTheAirOnlyOverTheTarget)
{
    // Written before MakeLifter, so that the hook is made with this height.
    services.records[kHookRef].numbers[HoldingValue::CarryHeight] = 10;
    CLifterUnit* l = MakeLifter(30, 30, kFlyingLifterRef);
    EXPECT_EQ(l->IsAirborne(), 1);
    // Placed far from the lifter on purpose: that the tank later reports tile (30, 30) can only
    // come from the drop.
    CUnit* tank = Place<CUnit>(kTankRef, own, 40, 40);
    tank->OnStage(1);
    l->HoldObject(tank);
    // A neighbouring tile suits a ground lifter's put-down, but a drop from the air must name the
    // tile below the lifter itself, here (30, 30).
    l->OrderLift(LifterOrder::Drop, 31, 30, 0);
    EXPECT_EQ(l->GetState(), CommandableState::Idle) << "a flying lifter drops only where it hovers";
    l->OrderLift(LifterOrder::Drop, 30, 30, 0);
    ASSERT_EQ(l->GetState(), LifterState::Start);
    EXPECT_EQ(l->IsDropping(), 1);
    ASSERT_GT(RunToIdle(l), 0);
    EXPECT_EQ(l->GetCarriedObject(), nullptr);
    EXPECT_TRUE(tank->HasFlags(UnitFlag::Falling)) << "the load falls from the hook";
    EXPECT_EQ(tank->GetTileX(), 30);
    EXPECT_EQ(tank->GetTileY(), 30);
    EXPECT_FALSE(tank->HasFlags(LiftFlag::Carried));
}

// --- places ------------------------------------------------------------------------------------------------------

TEST_F(LifterTest, PutDownPlacesFollowTheLoadsMovementClass)
{
    struct Case {
        const char* name;
        int32_t load;
        uint32_t tileClass;
        int layer;
        int expected;
    };
    // The load's class decides, not the lifter's: the same ground lifter may put a boat on water
    // and a tank on land. On layer 1 the tank is accepted and the flier refused, though the tile
    // is the same.
    const Case cases[] = {
        {"a tank on land", kTankRef, TileWord::kClassFree, 0, 1},
        {"a tank on water", kTankRef, TileWord::kClassDeep, 0, 0},
        {"a boat on water", kBoatRef, TileWord::kClassShallow, 0, 1},
        {"a boat on land", kBoatRef, TileWord::kClassSlope, 0, 0},
        {"nothing on blocked ground", kTankRef, TileWord::kClassBlocked, 0, 0},
        {"a tank on a bridge layer", kTankRef, 0, 1, 1},
        {"a flier never on layer 1", kPlaneRef, 0, 1, 0},
        {"a flier on land", kPlaneRef, TileWord::kClassFree, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLifterUnit* l = MakeLifter(10, 10);
        CUnit* load = Place<CUnit>(c.load, own, 40, 40);
        load->OnStage(1);
        l->HoldObject(load);
        uint32_t& word = TileWordAt(10, 11);
        // Replaces only the class bits, so the occupant and the other bits of the tile word stay
        // as they were.
        word = (word & ~TileWord::kClassMask) | c.tileClass;
        if (c.layer == 1)
            word |= TileWord::LayerBit(1);
        EXPECT_EQ(l->CanPutDownAt(10, 11, c.layer), c.expected);
        TearDown();
        SetUp();
    }
}

TEST_F(LifterTest, FindPutDownPlaceWalksRingsClockwiseFromTheTopRow)
{
    // The start tile (30, 30) is still free here, so the 0 can only come from the missing load.
    CLifterUnit* empty = MakeLifter(5, 5);
    EXPECT_EQ(empty->FindPutDownPlace(30, 30, 0, 5), 0) << "nothing carried, no search";
    CLifterUnit* l = LoadedLifter();
    // Block everything in rings 1 and 2 around (30, 30) but a few tiles; the first one in ring
    // order wins.
    for (int y = 28; y <= 32; ++y)
        for (int x = 28; x <= 32; ++x)
            TileWordAt(x, y) = TileWord::WithOccupant(TileWordAt(x, y), 0, 2);
    // Radius 2 covers x and y from 28 to 32, exactly the 25 tiles blocked above.
    EXPECT_EQ(l->FindPutDownPlace(30, 30, 0, 2), 0);
    // FoundPutDownPlace is one shared result, not kept per lifter. The odd value shows whether a
    // failed search writes to it.
    FoundPutDownPlace() = {7, 7, 7};
    EXPECT_EQ(l->FindPutDownPlace(30, 30, 0, 0), 0) << "radius 0 looks at the start tile only";
    EXPECT_EQ(FoundPutDownPlace(), (STilePlace{7, 7, 7})) << "a failed search keeps the old place";
    // All three tiles lie in ring 2: the bottom left corner, the right column and the top row.
    // They are freed in the opposite of search order, so the order of freeing cannot explain the
    // result.
    for (auto [x, y] : {std::pair{28, 32}, std::pair{32, 31}, std::pair{29, 28}}) {
        TileWordAt(x, y) = TileWord::WithOccupant(TileWordAt(x, y), 0, 0);
    }
    // The radius is far larger than the world; the search has to end at the first free place, in
    // ring 2.
    ASSERT_EQ(l->FindPutDownPlace(30, 30, 0, 300), 1);
    EXPECT_EQ(FoundPutDownPlace(), (STilePlace{29, 28, 0})) << "the top row comes first";
    TileWordAt(29, 28) = TileWord::WithOccupant(TileWordAt(29, 28), 0, 2);
    ASSERT_EQ(l->FindPutDownPlace(30, 30, 0, 2), 1);
    EXPECT_EQ(FoundPutDownPlace(), (STilePlace{32, 31, 0})) << "then the right column";
    TileWordAt(30, 30) = TileWord::WithOccupant(TileWordAt(30, 30), 0, 0);
    ASSERT_EQ(l->FindPutDownPlace(30, 30, 0, 2), 1);
    EXPECT_EQ(FoundPutDownPlace(), (STilePlace{30, 30, 0})) << "a free start tile needs no search";
    // Rings stop at the world's border: the fixture's world is 64 x 64 tiles.
    world->margin = 2;
    // Around (61, 3) radius 3 spans x from 58 to 64, one column past the last tile at 63. Of the
    // two tiles freed below, (62, 2) is in ring 1 and (63, 1) in ring 2.
    for (int y = 0; y < 6; ++y)
        for (int x = 58; x < 64; ++x)
            TileWordAt(x, y) = TileWord::WithOccupant(TileWordAt(x, y), 0, 2);
    TileWordAt(63, 1) = TileWord::WithOccupant(TileWordAt(63, 1), 0, 0);
    TileWordAt(62, 2) = TileWord::WithOccupant(TileWordAt(62, 2), 0, 0);
    ASSERT_EQ(l->FindPutDownPlace(61, 3, 0, 3), 1);
    EXPECT_EQ(FoundPutDownPlace(), (STilePlace{62, 2, 0})) << "the rows and columns past the border are left out";
}

// --- commands and the pointer table --------------------------------------------------------------------------------

TEST_F(LifterTest, CommandsDependOnFlightAndLoad)
{
    // Each command's answer: ground empty, ground loaded, flying empty, flying loaded (0 = never,
    // 1 = the script's answer, 2 = always).
    struct Case {
        int command;
        int answers[4];
    };
    const Case cases[] = {
        {6, {0, 0, 1, 0}},  {9, {0, 0, 2, 2}},  {40, {1, 0, 1, 0}},
        {41, {0, 1, 0, 1}}, {42, {0, 1, 0, 1}}, {43, {0, 0, 0, 1}}, {44, {0, 0, 0, 1}},
    };
    // The order matches the four answer columns: ground empty, ground loaded, flying empty, flying
    // loaded.
    CLifterUnit* lifters[4] = {MakeLifter(10, 10), MakeLifter(20, 20), MakeLifter(30, 30, kFlyingLifterRef),
                               MakeLifter(40, 40, kFlyingLifterRef)};
    for (int i : {1, 3}) {
        CUnit* load = Place<CUnit>(kTankRef, own, 50 + i, 50);
        load->OnStage(1);
        lifters[i]->HoldObject(load);
    }
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i) {
            // The qualified call goes past the lifter's override to the answer of CUnit, so the
            // test compares the two without fixing what the script replies.
            const int expected = c.answers[i] == 2 ? 1 : c.answers[i] == 1 ? lifters[i]->CUnit::IsCommandAvailable(c.command) : 0;
            EXPECT_EQ(lifters[i]->IsCommandAvailable(c.command), expected) << c.command << " lifter " << i;
        }
    int32_t states[CUnit::kCommandStates] = {};
    lifters[0]->AdjustCommandStates(states);
    for (int entry : {6, 8, 9, 10, 14, 15, 16, 20, 22, 24, 26, 28})
        EXPECT_EQ(states[entry], CLifterUnit::kLiftPointerKind) << entry;
    // A fresh array, so that no entry set by the empty lifter is left in it.
    int32_t loaded[CUnit::kCommandStates] = {};
    lifters[1]->AdjustCommandStates(loaded);
    EXPECT_NE(loaded[8], CLifterUnit::kLiftPointerKind) << "a loaded lifter offers no pick-up";
}

// --- the load when the lifter goes ---------------------------------------------------------------------------------

TEST_F(LifterTest, ALifterDestroyedWithALoadTakesItOutOfItsOwnersList)
{
    CUnit* tank = nullptr;
    CLifterUnit* l = LoadedLifter(&tank);
    // Set by hand, so that the check below has a flag to see cleared.
    tank->SetFlagBits(LiftFlag::InUnitList);
    // With 0 the lifter is destroyed, while the tests pass 1 to take a unit off the map. The load
    // must go with it, although it is on no tile.
    l->OnStage(0);
    EXPECT_FALSE(tank->HasFlags(ObjectFlag::Alive));
    EXPECT_FALSE(tank->HasFlags(LiftFlag::InUnitList));
}

TEST_F(LifterTest, TheLoadFollowsItsLifterAndItsOwner)
{
    CUnit* tank = nullptr;
    CLifterUnit* l = LoadedLifter(&tank);
    // Only the lifter is updated, so it is the lifter that moves the load to its own position.
    l->UpdateState();
    EXPECT_EQ(tank->GetPosition(), l->GetPosition());
    // The new owner reaches the load at once, without a tick.
    l->SetOwner(foe);
    EXPECT_EQ(tank->GetOwner(), foe);
}

// --- the saved form --------------------------------------------------------------------------------------------------

TEST_F(LifterTest, SavedLifterKeepsItsLoadMarksAndReservation)
{
    CLifterUnit* l = LoadedLifter();
    // Only the first mark is set; the second stays unset, and the copy must keep that difference
    // too.
    l->SetFirstMark(3, 4, 1);
    l->OrderLift(LifterOrder::PutDown, 10, 11, 0);
    ASSERT_EQ(l->IsReserved(), 1);
    const std::vector<uint8_t> bytes = objecttest::SaveObject(l);
    // The reservation lies in the tile grid, which a loaded game builds anew.
    TileWordAt(10, 11) = TileWord::WithOccupant(TileWordAt(10, 11), 0, 0);
    CRefPersistent* loaded = objecttest::LoadObject(bytes);
    auto* copy = dynamic_cast<CLifterUnit*>(loaded);
    ASSERT_NE(copy, nullptr);
    // Saving the copy must give as many bytes as the first save, so a part lost in loading would
    // show.
    EXPECT_EQ(objecttest::SaveObject(copy).size(), bytes.size());
    EXPECT_EQ(copy->GetMode(), LifterMode::PutDown);
    EXPECT_EQ(copy->GetTarget(), (STilePlace{10, 11, 0}));
    EXPECT_EQ(copy->GetFirstMark(), (STilePlace{3, 4, 1}));
    EXPECT_EQ(copy->GetSecondMark().layer, kUnsetMarkLayer);
    ASSERT_NE(copy->GetHolder(), nullptr);
    EXPECT_NE(copy->GetCarriedObject(), nullptr);
    // Loading restores the reserved flag but not the tile's mark. Registration puts the mark back,
    // which is why the tile was cleared above.
    copy->RegisterId();
    EXPECT_EQ(TileWord::Occupant(TileWordAt(10, 11), 0), 1u) << "registration marks the reserved tile again";
    // The test frees the copy itself, in the same order as TearDown: the load first, then the
    // lifter.
    if (CGameObject* load = copy->GetHolder()->TakeHeld())
        load->Release();
    copy->DropObjectLinks();
    loaded->Release();
}

TEST_F(LifterTest, DamagedSavedLiftersLoadWholeOrNotAtAll)
{
    CLifterUnit* l = LoadedLifter();
    // The seeds cover three forms: a loaded lifter with a reservation, an empty lifter, and a hook
    // alone in the middle of its lowering.
    l->OrderLift(LifterOrder::PutDown, 10, 11, 0);
    CHoldingEquipment* hook = MakeHook();
    hook->StartLowerFromTop();
    const std::vector<testsupport::Bytes> seeds = {objecttest::SaveObject(l), objecttest::SaveObject(MakeLifter(20, 20)),
                                                   objecttest::SaveObject(hook)};
    // The seeds hold saved bytes, so the hook is no longer needed.
    hook->Release();
    int goodLoads = 0;
    testsupport::FuzzReader(seeds, 1500, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 1);
        goodLoads += load.good;
        for (CRefPersistent* object : load.read)
            if (auto* lifter = dynamic_cast<CLifterUnit*>(object); lifter != nullptr && load.good) {
                // Checked only for loads reported as good: damaged bytes may be refused, but an
                // accepted lifter must have a known mode and a reserved flag of exactly 0 or 1.
                EXPECT_GE(lifter->GetMode(), LifterMode::None);
                EXPECT_LE(lifter->GetMode(), LifterMode::Drop);
                EXPECT_TRUE(lifter->IsReserved() == 0 || lifter->IsReserved() == 1);
            }
        // Runs for failed loads as well, since they too may have made objects.
        objecttest::ReleaseRecordedLoad(load);
    });
    // If each input were refused, the checks in the loop would never run and the test would pass
    // without showing anything.
    EXPECT_GT(goodLoads, 0);
}

// --- built-ins --------------------------------------------------------------------------------------------------------

class LifterBuiltinTest : public LifterTest {
protected:
    void SetUp() override
    {
        LifterTest::SetUp();
        // Built-ins get objects as handles, so the table must be bound before a test makes its
        // first call.
        BindUnitServices(&handles);
    }
    void TearDown() override
    {
        // Unbound first, so the services no longer point to the handle table while the units and
        // then the fixture go away.
        BindUnitServices(nullptr);
        LifterTest::TearDown();
    }
    uint32_t Call(int index, std::initializer_list<uint32_t> words)
    {
        // The vector lives until CallBuiltin has returned, so the words stay valid even if the
        // call only refers to them.
        std::vector<uint32_t> w(words);
        SBuiltinCall call;
        call.index = index;
        call.words = w;
        return CallBuiltin(call);
    }
    uint32_t H(CRefPersistent* object) { return handles.HandleOf(object); }
    CGuestHandles handles;
};

TEST_F(LifterBuiltinTest, ScriptsMarkTestSearchAndOrderThroughTheLifter)
{
    CLifterUnit* l = MakeLifter(10, 10);
    CUnit* tank = Place<CUnit>(kTankRef, own, 11, 10);
    EXPECT_EQ(Call(302, {H(l), H(tank)}), 1u);
    // Handle 0 stands for no object and is answered with 0.
    EXPECT_EQ(Call(302, {H(l), 0}), 0u);
    Call(306, {H(l), 3, 4, 0});
    Call(304, {H(l), 5, 6, 1});
    EXPECT_EQ(l->GetFirstMark(), (STilePlace{3, 4, 0}));
    EXPECT_EQ(l->GetSecondMark(), (STilePlace{5, 6, 1}));
    // A bad position leaves the old mark in place instead of clearing it. The x of 70 below is
    // outside the 64 tiles of the world.
    Call(306, {H(l), 7, 7, 2});
    EXPECT_EQ(l->GetFirstMark(), (STilePlace{3, 4, 0})) << "layer 2 is no valid position";
    Call(306, {H(l), 70, 7, 0});
    EXPECT_EQ(l->GetFirstMark(), (STilePlace{3, 4, 0})) << "outside the world";
    Call(305, {H(l)});
    Call(303, {H(l)});
    EXPECT_EQ(l->GetFirstMark().layer, kUnsetMarkLayer);
    EXPECT_EQ(l->GetSecondMark().layer, kUnsetMarkLayer);

    EXPECT_EQ(Call(311, {H(l), 11, 10, 0}), 1u);
    EXPECT_EQ(Call(311, {H(l), 12, 10, 0}), 0u);
    EXPECT_EQ(Call(313, {H(l)}), 0u);
    EXPECT_EQ(Call(312, {H(l), 10, 11, 0}), 0u) << "nothing to put down";
    // The lifter is still empty, so the search fails without looking for a tile.
    EXPECT_EQ(Call(310, {H(l), 20, 21, 0, 3}), 0u);

    // An order from two tiles away is set and dropped at once.
    Call(319, {H(l), 12, 10, 0});
    EXPECT_EQ(l->GetState(), CommandableState::Idle);
    EXPECT_EQ(l->GetOrder().command, 0);
    // The tank is at (11, 10), next to the lifter, so this order stays. Of the two queries below,
    // 316 then answers for a pick-up and 315 for a put-down.
    Call(319, {H(l), 11, 10, 0});
    EXPECT_EQ(Call(316, {H(l)}), 1u);
    EXPECT_EQ(Call(315, {H(l)}), 0u);
    ASSERT_GT(RunToIdle(l), 0);
    EXPECT_EQ(Call(313, {H(l)}), 1u);
    EXPECT_EQ(Call(312, {H(l), 10, 11, 0}), 1u);
    // Blocks the start tile, which would otherwise be the result itself. Ring 1 around (20, 21)
    // has its top row at y 20, so the first place tried is (20, 20) on layer 0.
    TileWordAt(20, 21) = TileWord::WithOccupant(TileWordAt(20, 21), 0, 2);
    ASSERT_EQ(Call(310, {H(l), 20, 21, 0, 3}), 1u);
    // Ring 1 starts with the top row, one tile right of its left end.
    EXPECT_EQ(Call(309, {H(l)}), 20u);
    EXPECT_EQ(Call(308, {H(l)}), 20u);
    EXPECT_EQ(Call(307, {H(l)}), 0u);
    Call(318, {H(l), 10, 11, 0});
    EXPECT_EQ(Call(315, {H(l)}), 1u);
    // The drop order is refused for a ground lifter, so 314 must not report one.
    Call(317, {H(l), 10, 11, 0});
    EXPECT_EQ(Call(314, {H(l)}), 0u) << "a ground lifter drops nothing";
    // Other units answer nothing.
    EXPECT_EQ(Call(313, {H(tank)}), 0u);
    // The built-in checks the kind of unit: the tank must not even receive the order.
    Call(319, {H(tank), 11, 10, 0});
    EXPECT_EQ(tank->GetOrder().command, 0);
}

} // namespace
} // namespace lifter_test
