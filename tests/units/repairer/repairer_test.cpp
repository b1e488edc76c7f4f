// The repairer and its arm: the arm's animation phases, the tests that decide whether a job is
// taken, the job's run through the repairer's states (repair, conversion with its claim,
// upgrade), interruptions, the pointer table and commands, the built-ins and the saved form.

#include "tests/units/repairer/repairer_fixture.h"

#include <vector>

#include "objects/designs/unit_design.h"
#include "platform/x86/guest_handles.h"
#include "players/tech/design_names.h"
#include "script/builtins/native_table.h"
#include "support/fuzz.h"
#include "tests/objects/object_round_trip.h"
#include "units/repairer/repairer.h"
#include "units/repairer/repairer_tool.h"
#include "units/unit_services.h"

#include <gtest/gtest.h>

namespace repairer_test {
namespace {

using namespace repairertest;
namespace V = RepairerToolValue;

constexpr int32_t kRepairerRef = 0x70000;
constexpr int32_t kToolRef = 0x80000;
constexpr int32_t kTankRef = 0x90000;
constexpr int32_t kTankNewRef = 0x90001;
// Bits 0x1 to 0x40, the seven abilities that ArmAbilitiesFollowTheFlagWord probes one by one.
// FollowTarget is not among them: the moved-target test ORs it in and expects a different outcome
// without it.
constexpr int kAllAbilities = 0x7F;

// Adds one record for each type used here, and helpers that make a working repairer, make a target
// and step the state machine by hand. Time passes for a repairer only through UpdateState, so a
// test decides exactly how far a job gets before it checks or disturbs it.
class RepairerTest : public SidesTest {
protected:
    void SetUp() override
    {
        SidesTest::SetUp();
        // The mesh must have enough frames for the phase table below, whose highest frame is 8.
        Blob().frames = 10;
        UnitRecord(kRepairerRef, "Repairer", CRepairer::kClassId);
        UnitRecord(kTankRef, "Tank", ClassId::Unit);
        UnitRecord(kTankNewRef, "TankMk2", ClassId::Unit);
        objtest::FakeRecord& tool = Record(kToolRef, "Arm", CRepairerTool::kClassId);
        tool.numbers[EquipmentValue::TurnSpeed] = 255;
        tool.numbers[V::Abilities] = kAllAbilities;
        tool.numbers[V::RepairAmount] = 20;
        tool.numbers[V::RepairInterval] = 2;
        tool.numbers[V::ConvertUnitSlow] = 9;
        tool.numbers[V::ConvertBuildingSlow] = 9;
        tool.numbers[V::ConvertUnit] = 4;
        tool.numbers[V::ConvertBuilding] = 4;
        tool.numbers[V::UpgradeTime] = 3;
        // Six first/last pairs written to consecutive fields from ReachFirst. The first three are
        // reach 0 to 2, work loop 2 to 4 and retract 4 to 0; the other three have the same shape
        // for conversion, with its loop at 6 to 8. A pair whose last frame is the lower one runs
        // backward. The order here must match the order of the fields.
        const int frames[12] = {0, 2, 2, 4, 4, 0, 5, 6, 6, 8, 8, 5};
        for (int i = 0; i < 12; ++i)
            tool.numbers[V::ReachFirst + i] = frames[i];
    }

    // The owner defaults to null and is replaced by `own` in the body, because a default argument
    // cannot name a non-static member.
    CRepairer* MakeRepairer(int x, int y, int abilities = kAllAbilities, CWorldPlayer* owner = nullptr)
    {
        // Written to the one arm record that all repairers of a test share, so a later call with
        // other abilities also changes what the earlier repairers can do.
        services.records[kToolRef].numbers[V::Abilities] = abilities;
        CRepairer* r = Place<CRepairer>(kRepairerRef, owner != nullptr ? owner : own, x, y);
        auto* tool = new CRepairerTool;
        EXPECT_EQ(tool->InitFromTemplate(kToolRef), 1);
        // Slot 0 is the mount point that UnitRecord gives the repairer. Once the arm is mounted,
        // Release gives up the reference from `new` and leaves the arm to its mount. RefreshTool
        // comes last, when there is an arm in the slot to be found.
        EXPECT_EQ(r->MountObject(tool, 0, 0), 1);
        tool->AfterCreate(-1);
        tool->Release();
        r->RefreshTool();
        return r;
    }
    // The record's maximum is 100 hit points, so the default makes a whole tank and a lower value
    // makes one that can be repaired.
    CUnit* Tank(CWorldPlayer* owner, int x, int y, int hitPoints = 100)
    {
        CUnit* tank = Place<CUnit>(kTankRef, owner, x, y);
        tank->SetHitPoints(hitPoints);
        return tank;
    }
    // Runs the repairer until it is idle again (at most `limit` ticks); the ticks it took.
    static int RunToIdle(CRepairer* r, int limit = 200)
    {
        // Updates before it looks, so a repairer that is already idle yields 1, not 0. A positive
        // result therefore shows only that the repairer came to rest in time; callers check
        // separately what the job achieved. Running out of ticks gives -1, which fails their
        // EXPECT_GT against 0.
        for (int tick = 1; tick <= limit; ++tick) {
            r->UpdateState();
            if (r->GetState() == CommandableState::Idle)
                return tick;
        }
        return -1;
    }
    // Runs until the state is reached (at most `limit` ticks); true when it was.
    static bool RunUntil(CRepairer* r, int32_t state, int limit = 100)
    {
        // Looks before it updates, so a repairer already in the state is not moved past it. The
        // state is compared once more after the loop because the last permitted tick may be the
        // one that reaches it.
        for (int tick = 0; tick < limit && r->GetState() != state; ++tick)
            r->UpdateState();
        return r->GetState() == state;
    }
};

// --- the arm ---------------------------------------------------------------------------------------------

TEST_F(RepairerTest, ArmPhasesCountFramesInTheirDirection)
{
    struct Case {
        const char* name;
        void (CRepairerTool::*start)();
        int meshFrames;
        int firstFrame;
        int step;
        std::vector<int> frames; // after each advance that reports true
    };
    // A phase reports true once for each frame between its first and last. Retract goes from 4 to
    // 0, so four advances give 3, 2, 1, 0 and the fifth returns false and clears the animating
    // flag. Without mesh frames the shown frame stays 0, yet the phase still takes the same four
    // advances, so the arm's timing does not depend on the mesh.
    const Case cases[] = {
        {"reach runs forward", &CRepairerTool::StartReach, 10, 0, 1, {1, 2}},
        {"retract from above runs backward", &CRepairerTool::StartRetract, 10, 4, -1, {3, 2, 1, 0}},
        {"convert loop", &CRepairerTool::StartConvertLoop, 10, 6, 1, {7, 8}},
        {"a mesh without frames stays at frame 0", &CRepairerTool::StartRetract, 0, 0, -1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Blob().frames = c.meshFrames;
        auto* tool = new CRepairerTool;
        ASSERT_EQ(tool->InitFromTemplate(kToolRef), 1);
        (tool->*c.start)();
        EXPECT_EQ(tool->GetFrame(), c.firstFrame);
        EXPECT_EQ(tool->GetStep(), c.step);
        EXPECT_NE(tool->GetStateByte() & kAnimatingStateFlag, 0);
        for (int frame : c.frames) {
            EXPECT_TRUE(tool->AdvanceAnimation());
            EXPECT_EQ(tool->GetFrame(), frame);
        }
        EXPECT_FALSE(tool->AdvanceAnimation()) << "the phase is over";
        EXPECT_EQ(tool->GetStateByte() & kAnimatingStateFlag, 0);
        tool->Release();
    }
}

TEST_F(RepairerTest, AnEmptyPhaseEndsAtTheFirstAdvance)
{
    services.records[kToolRef].numbers[V::LoopLast] = 2; // loop 2..2
    auto* tool = new CRepairerTool;
    ASSERT_EQ(tool->InitFromTemplate(kToolRef), 1);
    // First and last frame are both 2, so no advance is left to report. The start must still leave
    // a phase that ends, rather than one that steps past its last frame.
    tool->StartWorkLoop();
    EXPECT_FALSE(tool->AdvanceAnimation());
    EXPECT_EQ(tool->GetStateByte() & kAnimatingStateFlag, 0);
    tool->Release();
}

TEST_F(RepairerTest, ArmAbilitiesFollowTheFlagWord)
{
    struct Case {
        int (CRepairerTool::*test)() const;
        int bit;
    };
    // Just one bit is set per round and all seven questions are asked, 49 answers in total. This
    // catches a test that reads a neighbour's bit as well as one that misses its own.
    const Case cases[] = {{&CRepairerTool::CanRepairUnits, 0x1},       {&CRepairerTool::CanRepairBuildings, 0x2},
                          {&CRepairerTool::CanConvertDisabledUnits, 0x4}, {&CRepairerTool::CanConvertDisabledBuildings, 0x8},
                          {&CRepairerTool::CanUpgrade, 0x10},          {&CRepairerTool::CanConvertUnits, 0x20},
                          {&CRepairerTool::CanConvertBuildings, 0x40}};
    auto* tool = new CRepairerTool;
    for (const Case& c : cases) {
        services.records[kToolRef].numbers[V::Abilities] = c.bit;
        // The same arm is initialised again for each bit, so a single Release at the end is
        // enough.
        ASSERT_EQ(tool->InitFromTemplate(kToolRef), 1);
        for (const Case& other : cases)
            EXPECT_EQ((tool->*other.test)() != 0, other.bit == c.bit) << "bit " << c.bit << " asked " << other.bit;
    }
    tool->Release();
}

// --- taking a job -----------------------------------------------------------------------------------------

TEST_F(RepairerTest, JobTestsDecideByOwnerHealthReachAndAbilities)
{
    // The repairer stands at (10, 10) with three tanks on neighbouring tiles and `far` four tiles
    // away. Each tank differs from `damaged` in one respect, health, distance or side, so a
    // refusal can be put down to that.
    CRepairer* r = MakeRepairer(10, 10);
    CUnit* damaged = Tank(own, 11, 10, 40);
    CUnit* healthy = Tank(own, 10, 11);
    CUnit* far = Tank(own, 14, 10, 40);
    CUnit* enemy = Tank(foe, 9, 10, 40);
    EXPECT_TRUE(r->CanRepair(damaged));
    EXPECT_FALSE(r->CanRepair(healthy)) << "nothing to repair";
    EXPECT_FALSE(r->CanRepair(enemy)) << "not a friend";
    EXPECT_FALSE(r->CanRepair(r));
    EXPECT_TRUE(r->CanReach(damaged));
    EXPECT_FALSE(r->CanReach(far));
    EXPECT_TRUE(r->CanConvert(enemy));
    EXPECT_FALSE(r->CanConvert(damaged)) << "own units are not converted";
    // The flag changes which ability is asked for. With all abilities the answer is still yes; the
    // difference shows below, once ConvertUnits is the sole bit left.
    enemy->SetFlagBits(ObjectFlag::Disabled);
    EXPECT_TRUE(r->CanConvert(enemy));
    // The arm is already mounted and is not initialised again, yet the answers change: the
    // abilities are looked up in the record when asked, not copied into the arm.
    services.records[kToolRef].numbers[V::Abilities] = RepairerAbility::ConvertUnits;
    EXPECT_FALSE(r->CanConvert(enemy)) << "a disabled unit needs the disabled-unit ability";
    EXPECT_FALSE(r->CanRepair(damaged));
    // Asks about a position the repairer does not hold: from (13, 10) the tank at (14, 10) is a
    // neighbour, though from (10, 10) it is out of reach. The answer is yes even though the arm
    // has just lost its repair abilities, so this judges the place and not the job.
    EXPECT_TRUE(r->CanServiceAt(far, 13, 10, 0));
    EXPECT_FALSE(r->CanServiceAt(far, 13, 10, 3)) << "no such layer";
}

TEST_F(RepairerTest, ARefusedOrderLeavesTheRepairerIdleWithoutMode)
{
    CRepairer* r = MakeRepairer(10, 10);
    CUnit* healthy = Tank(own, 11, 10);
    CUnit* farDamaged = Tank(own, 15, 10, 30);
    // One target fails on health although it is adjacent, the other on distance although it is
    // damaged. In both cases the order must be used up: command 0 means that nothing is left
    // waiting to be tried again.
    for (CGameObject* target : {static_cast<CGameObject*>(healthy), static_cast<CGameObject*>(farDamaged)}) {
        r->OrderJob(RepairerOrder::Repair, target);
        EXPECT_EQ(r->GetState(), CommandableState::Idle);
        EXPECT_EQ(r->GetMode(), RepairerMode::None);
        EXPECT_EQ(r->GetTarget(), nullptr);
        EXPECT_EQ(r->GetOrder().command, 0) << "the order was taken";
    }
}

TEST_F(RepairerTest, ARepairRunsUntilTheTargetIsWhole)
{
    CRepairer* r = MakeRepairer(10, 10);
    CUnit* tank = Tank(own, 11, 10, 45);
    r->OrderJob(RepairerOrder::Repair, tank);
    EXPECT_EQ(r->GetState(), RepairerState::Start);
    EXPECT_EQ(r->GetMode(), RepairerMode::Repair);
    // Already set in the Start state, before the arm has done any work, so it tells that a repair
    // job is on and not that hit points are being added.
    EXPECT_EQ(r->IsRepairing(), 1);
    ASSERT_TRUE(RunUntil(r, RepairerState::Repairing));
    EXPECT_EQ(r->IsRepairing(), 1);
    // The hit points go 45, 65, 85 and then 100 instead of 105. The job ends by itself and lets go
    // of its target.
    EXPECT_GT(RunToIdle(r), 0);
    EXPECT_EQ(tank->GetHitPoints(), 100) << "45 + 3 x 20, capped at the maximum";
    EXPECT_EQ(r->GetTarget(), nullptr);
    EXPECT_EQ(r->IsRepairing(), 0);
}

TEST_F(RepairerTest, AConversionClaimsItsTargetAndHandsItOver)
{
    CRepairer* a = MakeRepairer(10, 10);
    // Also next to the target, on the diagonal, with the same owner and abilities as `a`. What
    // sets the two apart is who holds the claim.
    CRepairer* b = MakeRepairer(12, 11);
    CUnit* enemy = Tank(foe, 11, 10);
    a->OrderJob(RepairerOrder::Convert, enemy);
    // The claim is made when the order is taken, before any tick runs, and is kept in two places:
    // a pointer in the repairer and a flag on the target. The flag stops others; the pointer lets
    // the holder recognise its own claim.
    EXPECT_EQ(a->GetClaimed(), enemy);
    EXPECT_TRUE(enemy->HasFlags(kClaimedByRepairerFlag));
    EXPECT_FALSE(b->CanConvert(enemy)) << "claimed by another repairer";
    b->OrderJob(RepairerOrder::Convert, enemy);
    EXPECT_EQ(b->GetMode(), RepairerMode::None);
    EXPECT_TRUE(a->CanConvert(enemy)) << "its own claim does not stop it";
    // Repeating the order on a target it has already claimed must not make the repairer refuse
    // itself. The job goes on to the handover, which sets the new owner and clears both halves of
    // the claim.
    a->OrderJob(RepairerOrder::Convert, enemy);
    EXPECT_EQ(a->GetMode(), RepairerMode::Convert);
    EXPECT_GT(RunToIdle(a), 0);
    EXPECT_EQ(enemy->GetOwner(), own);
    EXPECT_FALSE(enemy->HasFlags(kClaimedByRepairerFlag)) << "the claim is released with the job";
    EXPECT_EQ(a->GetClaimed(), nullptr);
}

TEST_F(RepairerTest, AConversionThatMayNoLongerHappenEndsWithoutChangingTheOwner)
{
    CRepairer* r = MakeRepairer(10, 10, RepairerAbility::ConvertUnits);
    CUnit* enemy = Tank(foe, 11, 10);
    r->OrderJob(RepairerOrder::Convert, enemy);
    ASSERT_TRUE(RunUntil(r, RepairerState::Converting));
    // Taken away when the work is already under way, so the check made on taking the order cannot
    // notice it. The conversion has to ask again before it changes the owner, and must give up the
    // claim on this path too.
    services.records[kToolRef].numbers[V::Abilities] = 0;
    EXPECT_GT(RunToIdle(r), 0);
    EXPECT_EQ(enemy->GetOwner(), foe);
    EXPECT_FALSE(enemy->HasFlags(kClaimedByRepairerFlag));
}

TEST_F(RepairerTest, AMovedTargetRestartsTheJobUnlessTheArmFollowsIt)
{
    for (bool follows : {false, true}) {
        SCOPED_TRACE(follows ? "following arm" : "fixed arm");
        // `follows` counts as 0 or 1, which puts the second round four rows lower, at y 14. The
        // units of the first round stay on the map until TearDown and would otherwise be in the
        // way.
        CRepairer* r = MakeRepairer(10, 10 + 4 * follows, kAllAbilities | (follows ? RepairerAbility::FollowTarget : 0));
        CUnit* tank = Tank(own, 11, 10 + 4 * follows, 10);
        r->OrderJob(RepairerOrder::Repair, tank);
        ASSERT_TRUE(RunUntil(r, RepairerState::Repairing));
        // To another tile, still next to the repairer.
        ASSERT_EQ(tank->SetCellPosition(10, 11 + 4 * follows, 0, 0, 3), 1);
        // The states are recorded after each tick because the restart passes through
        // RetractRestart and Start on its way back to work; looking at the final state alone could
        // miss them. The tank went from (11, 10) to (10, 11), both neighbours of (10, 10), so it
        // is the move that causes the restart and not a lost reach.
        std::vector<int32_t> states;
        for (int tick = 0; tick < 12; ++tick) {
            r->UpdateState();
            states.push_back(r->GetState());
        }
        const bool restarted = std::find(states.begin(), states.end(), RepairerState::RetractRestart) != states.end();
        EXPECT_EQ(restarted, !follows);
        if (follows) {
            EXPECT_GT(tank->GetHitPoints(), 10) << "it kept repairing";
        } else {
            EXPECT_NE(std::find(states.begin(), states.end(), RepairerState::Start), states.end());
        }
    }
}

TEST_F(RepairerTest, AnotherOrderEndsTheJobFirstAndRunsAfterwards)
{
    CRepairer* r = MakeRepairer(10, 10);
    CUnit* tank = Tank(own, 11, 10, 10);
    r->OrderJob(RepairerOrder::Repair, tank);
    ASSERT_TRUE(RunUntil(r, RepairerState::Repairing));
    // SetOrder stores the order and ApplyOrder tries to carry it out. With the arm out, ApplyOrder
    // drops the target and starts the retraction, leaving the command in place; it becomes 0 when
    // a later UpdateState has the arm back and applies it.
    r->SetOrder(UnitOrder::Stop);
    r->ApplyOrder();
    EXPECT_EQ(r->GetState(), RepairerState::RetractDone);
    EXPECT_EQ(r->GetOrder().command, UnitOrder::Stop) << "the order waits";
    EXPECT_EQ(r->GetTarget(), nullptr);
    // The retraction runs over four frames, 4 to 0, so twenty ticks leave ample room.
    for (int tick = 0; tick < 20 && r->GetOrder().command != 0; ++tick)
        r->UpdateState();
    EXPECT_EQ(r->GetOrder().command, 0) << "applied once the arm is back";
}

TEST_F(RepairerTest, AHostileChangeOfOwnerEndsTheJob)
{
    CRepairer* r = MakeRepairer(10, 10);
    CUnit* tank = Tank(own, 11, 10, 10);
    r->OrderJob(RepairerOrder::Repair, tank);
    ASSERT_TRUE(RunUntil(r, RepairerState::Repairing));
    // It is the repairer that changes sides here, not the tank, so its target now belongs to an
    // enemy. Mode and target are cleared at once, while the state is RetractDone and not Idle
    // because the arm still has to come back.
    r->ChangeOwner(foe);
    EXPECT_EQ(r->GetMode(), RepairerMode::None);
    EXPECT_EQ(r->GetTarget(), nullptr);
    EXPECT_EQ(r->GetState(), RepairerState::RetractDone);
}

TEST_F(RepairerTest, AnUpgradeSwitchesTheTypeAndTheDefaultNameFollows)
{
    // The newer type that the owner's technology offers for the tank. Without this entry the
    // lookup yields -1 and there would be no type upgrade.
    sides.best[kTankRef] = kTankNewRef;
    CRepairer* r = MakeRepairer(10, 10, RepairerAbility::Upgrade);
    CUnit* named = Tank(own, 11, 10);
    CUnit* plain = Tank(own, 10, 11);
    named->SetName(CRefWString(u"Rusty"));
    CRefWString oldName, newName;
    // A name counts as the default if it equals the name of the unit's current type, so it has to
    // be taken from the design before the upgrade. "Rusty" differs from it and must survive.
    GetTypeName(oldName, CUnitDesign(plain));
    plain->SetName(oldName); // the default name of its type, as placed units get it
    EXPECT_TRUE(r->CanUpgrade(named));
    r->SetSkipUpgrade(UpgradeKind::Type, 1);
    EXPECT_FALSE(r->CanUpgrade(named)) << "its only upgrade is skipped";
    r->SetSkipUpgrade(UpgradeKind::Type, 0);
    for (CUnit* target : {named, plain}) {
        r->OrderJob(RepairerOrder::Upgrade, target);
        EXPECT_EQ(r->IsUpgrading(), 1);
        EXPECT_GT(RunToIdle(r), 0);
        EXPECT_EQ(target->GetTemplateRef(), kTankNewRef);
    }
    EXPECT_EQ(named->GetName(), CRefWString(u"Rusty")) << "an own name stays";
    GetTypeName(newName, CUnitDesign(plain));
    EXPECT_FALSE(newName == oldName) << "the types have names of their own";
    EXPECT_EQ(plain->GetName(), newName);
}

// The third upgrade raises the template limit: the best shield level the owner's technology
// offers, bought from the owner's money.
TEST_F(RepairerTest, AnUpgradeRaisesTheShieldLevelTheOwnerCanBuy)
{
    // Answers the technology question from a variable, so the test can first offer nothing (-1)
    // and later the second level.
    class Technology : public Sides {
    public:
        int32_t FindTypeOfKind(CWorldPlayer*, int32_t) override { return offered; }
        int32_t offered = -1;
    } technology;
    technology.bits = sides.bits;
    technology.friends = sides.friends;
    ProgramContext().Bind<CActiveWorld>(&technology);
    // The level is in the low bits of the ref: 0xA0000 is level 0 and 0xA0001 level 1. Number 0 is
    // the price and number 1 the shield points. Going from level 0 to 1 costs 300 - 100 = 200,
    // which takes the money from 1000 to 800, and raises the maximum from 40 to 90 points.
    constexpr int32_t kShields = 0xA0000;
    Record(kShields, "Shield1", 0).numbers[0] = 100;
    services.records[kShields].numbers[1] = 40;
    Record(kShields | 1, "Shield2", 0).numbers[0] = 300;
    services.records[kShields | 1].numbers[1] = 90;
    services.records[kTankRef].numbers[ActiveValue::ShieldType] = kShields;
    // The highest level this tank may carry. Once it has level 1, CanUpgrade answers no although
    // the owner still offers that level.
    services.records[kTankRef].numbers[ActiveValue::MaxShieldIndex] = 1;
    CRepairer* r = MakeRepairer(10, 10, RepairerAbility::Upgrade);
    CUnit* tank = Tank(own, 11, 10);
    tank->SetShield(0);
    EXPECT_FALSE(r->CanUpgrade(tank)) << "the owner offers no better level";
    technology.offered = kShields | 1;
    EXPECT_TRUE(r->CanUpgrade(tank));
    r->SetSkipUpgrade(UpgradeKind::TemplateLimit, 1);
    EXPECT_FALSE(r->CanUpgrade(tank)) << "that upgrade is skipped";
    r->SetSkipUpgrade(UpgradeKind::TemplateLimit, 0);
    technology.money = 1000;
    r->OrderJob(RepairerOrder::Upgrade, tank);
    EXPECT_EQ(r->IsUpgrading(), 1);
    EXPECT_GT(RunToIdle(r), 0);
    EXPECT_EQ(tank->GetShieldType(), 1);
    EXPECT_EQ(tank->GetMaxShieldPoints(), 90);
    EXPECT_EQ(technology.money, 800) << "the difference of the two levels' prices";
    EXPECT_FALSE(r->CanUpgrade(tank)) << "at the highest level";
    // `technology` is destroyed when this function returns, but TearDown still takes units apart
    // with the services bound, so the fixture's own object must be back in place. The checks above
    // are EXPECTs, which carry on after a failure, so this line is reached.
    ProgramContext().Bind<CActiveWorld>(&sides);
}

// --- the interface ----------------------------------------------------------------------------------------

TEST_F(RepairerTest, PointerTableOffersWhatTheArmCanDo)
{
    // For each of the two jobs one half is allowed, repair for units and conversion for buildings.
    // The entries of the other halves must keep the 0 they start with.
    CRepairer* r = MakeRepairer(10, 10, RepairerAbility::RepairUnits | RepairerAbility::ConvertBuildings);
    int32_t states[CUnit::kCommandStates] = {};
    r->AdjustCommandStates(states);
    for (int entry : {8, 10, 11, 13, 14, 16, 17, 19})
        EXPECT_EQ(states[entry], 8) << entry;
    for (int entry : {34, 36})
        EXPECT_EQ(states[entry], 9) << entry;
    EXPECT_EQ(states[20], 0) << "converting units is not offered";
    EXPECT_EQ(states[31], 0) << "repairing buildings is not offered";
}

// --- the saved form ---------------------------------------------------------------------------------------

TEST_F(RepairerTest, SavedRepairerKeepsItsJob)
{
    CRepairer* r = MakeRepairer(10, 10);
    CUnit* enemy = Tank(foe, 11, 10);
    r->OrderJob(RepairerOrder::Convert, enemy);
    // One of three upgrade kinds is skipped, so the mask that must come back holds the other two,
    // Type and TemplateLimit.
    r->SetSkipUpgrade(UpgradeKind::Equipment, 1);
    ASSERT_TRUE(RunUntil(r, RepairerState::Reach));
    const std::vector<uint8_t> bytes = objecttest::SaveObject(r);
    CRefPersistent* loaded = objecttest::LoadObject(bytes);
    auto* copy = dynamic_cast<CRepairer*>(loaded);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(objecttest::SaveObject(copy).size(), bytes.size());
    EXPECT_EQ(copy->GetMode(), RepairerMode::Convert);
    EXPECT_EQ(copy->GetUpgradeKinds(), UpgradeKind::Type | UpgradeKind::TemplateLimit);
    EXPECT_EQ(copy->GetWorkDirection(), r->GetWorkDirection());
    ASSERT_NE(copy->GetTool(), nullptr);
    EXPECT_NE(copy->GetTarget(), nullptr);
    // Both links must lead to one and the same loaded object. Two separate copies of the target
    // would break the rule that a repairer recognises its own claim.
    EXPECT_EQ(copy->GetClaimed(), copy->GetTarget());
    // The loaded repairer is not in the fixture's list, so the test takes it apart itself, links
    // first and then the reference, as TearDown does for the others.
    copy->DropObjectLinks();
    loaded->Release();
}

TEST_F(RepairerTest, DamagedSavedRepairersLoadWholeOrNotAtAll)
{
    CRepairer* r = MakeRepairer(10, 10);
    CUnit* tank = Tank(own, 11, 10, 20);
    r->OrderJob(RepairerOrder::Repair, tank);
    RunUntil(r, RepairerState::Repairing);
    // One seed is saved with a job and a target, the other from an idle repairer, so the damage
    // falls on both shapes of the data.
    const std::vector<testsupport::Bytes> seeds = {objecttest::SaveObject(r),
                                                   objecttest::SaveObject(MakeRepairer(20, 20))};
    int goodLoads = 0;
    testsupport::FuzzReader(seeds, 1500, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 1);
        goodLoads += load.good;
        objecttest::ReleaseRecordedLoad(load);
    });
    // At least one altered input must still load; otherwise the run would have exercised refusals
    // alone.
    EXPECT_GT(goodLoads, 0);
}

// --- built-ins --------------------------------------------------------------------------------------------

class RepairerBuiltinTest : public RepairerTest {
protected:
    void SetUp() override
    {
        RepairerTest::SetUp();
        BindUnitServices(&handles);
    }
    void TearDown() override
    {
        // Unbound before the base TearDown, in the reverse order of SetUp.
        BindUnitServices(nullptr);
        RepairerTest::TearDown();
    }
    uint32_t Call(int index, std::initializer_list<uint32_t> words)
    {
        std::vector<uint32_t> w(words);
        SBuiltinCall call;
        call.index = index;
        call.words = w;
        return CallBuiltin(call);
    }
    // Scripts pass objects as 32-bit words, so the tests hand over handles in place of pointers; 0
    // stands for no object.
    uint32_t H(CRefPersistent* object) { return handles.HandleOf(object); }
    CGuestHandles handles;
};

TEST_F(RepairerBuiltinTest, ScriptsOrderTestAndClaimThroughTheRepairer)
{
    CRepairer* r = MakeRepairer(10, 10, RepairerAbility::RepairUnits | RepairerAbility::ConvertUnits);
    CUnit* tank = Tank(own, 11, 10, 50);
    CUnit* enemy = Tank(foe, 9, 10);
    EXPECT_EQ(Call(242, {H(r)}), 1u);
    EXPECT_EQ(Call(241, {H(r)}), 0u);
    EXPECT_EQ(Call(238, {H(r)}), 1u);
    EXPECT_EQ(Call(236, {H(r)}), 0u);
    EXPECT_EQ(Call(235, {H(r), H(tank)}), 1u);
    EXPECT_EQ(Call(234, {H(r), H(enemy)}), 1u);
    EXPECT_EQ(Call(232, {H(r), 0}), 0u) << "no object";
    // Claim and release work here without any order: 224 sets the flag on the enemy and 223, given
    // just the repairer, clears it again.
    Call(224, {H(r), H(enemy)});
    EXPECT_TRUE(enemy->HasFlags(kClaimedByRepairerFlag));
    Call(223, {H(r)});
    EXPECT_FALSE(enemy->HasFlags(kClaimedByRepairerFlag));
    // The order takes effect within the call: 245 answers 1 with no tick in between.
    Call(248, {H(r), H(tank)});
    EXPECT_EQ(Call(245, {H(r)}), 1u);
    EXPECT_EQ(Call(244, {H(r)}), 0u);
    // Other units answer nothing.
    EXPECT_EQ(Call(242, {H(tank)}), 0u);
    // The tank is no repairer, so the call must leave it without an order instead of treating it
    // as one.
    Call(248, {H(tank), H(tank)});
    EXPECT_EQ(tank->GetOrder().command, 0);
}

TEST_F(RepairerBuiltinTest, WorkPositionOfADeadObjectIsTheRepairersOwnTile)
{
    // Column and row differ, 10 and 12, so that swapped coordinates would show. The tank keeps its
    // tile at (20, 20) and its handle; clearing the Alive flag alone is what makes the answer fall
    // back to the repairer's tile.
    CRepairer* r = MakeRepairer(10, 12);
    CUnit* tank = Tank(own, 20, 20);
    tank->ClearFlagBits(ObjectFlag::Alive);
    EXPECT_EQ(Call(230, {H(r), H(tank)}), 10u);
    EXPECT_EQ(Call(229, {H(r), H(tank)}), 12u);
    EXPECT_EQ(Call(228, {H(r), H(tank)}), 0u);
}

} // namespace
} // namespace repairer_test
