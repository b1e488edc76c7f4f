/*
 * Drives the command queue of CActive and its electric damage through a subclass that notes the
 * numbers it is told to execute. Send hands a command in, and Step plays the part of the game
 * tick: it runs the current command and reports it finished, which moves the queue on. Queued
 * commands wait for a Step, while those that run at once show up in the notes straight after Send.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "objects/active/active.h"
#include "tests/objects/object_fakes.h"

namespace active_test {

namespace {

// Records what it executes; busy while told so.
class Recorder : public CActive {
public:
    std::vector<uint16_t> executed;
    int busy = 0;
    int ExecuteCommand(CCommand* command) override
    {
        executed.push_back(command->GetNumber());
        return 1;
    }
    int IsBusyWithCommand() override { return busy; }
};

// Sends a new command of `number` and drops the sender's reference.
void Send(CActive& object, uint16_t number)
{
    CCommand* command = new CCommand(number);
    object.ReceiveCommand(command);
    command->Release();
}

// Runs the current command and reports each started command finished (keep as given).
void Step(Recorder& object, int keep = 1)
{
    CCommand* current = object.GetCurrentCommand();
    if (!current)
        return;
    // NextQueuedCommand may take the command out of the queue, as with a keep of 0, so an extra
    // reference keeps the pointer valid until the call is over.
    current->AddRef();
    object.RunCurrentCommand();
    object.NextQueuedCommand(current, keep);
    current->Release();
}

} // namespace

TEST(ActiveQueueTest, RecordThenExecuteRunsInOrderAndAgain)
{
    Recorder unit;
    Send(unit, CommandNumber::BeginRecord);
    for (uint16_t n : {7, 8, 14})
        Send(unit, n);
    Send(unit, CommandNumber::EndRecord);
    EXPECT_TRUE(unit.executed.empty());
    // The begin and end markers are not queued themselves, so 7, 8 and 14 remain.
    EXPECT_EQ(unit.GetQueue().GetCount(), 3);
    for (int round = 1; round <= 2; ++round) {
        Send(unit, CommandNumber::ExecuteRecord);
        // One step more than there are commands: a queue that started over by itself would show a
        // fourth entry.
        for (int i = 0; i < 4; ++i)
            Step(unit);
        EXPECT_EQ(unit.executed.size(), size_t(3 * round));
        EXPECT_EQ(unit.GetQueuePosition(), -1);
    }
    EXPECT_EQ(unit.executed, (std::vector<uint16_t>{7, 8, 14, 7, 8, 14}));
}

TEST(ActiveQueueTest, QuickRecordingRepeatAndImmediateCommands)
{
    Recorder unit;
    Send(unit, CommandNumber::BeginQuickRecord);
    Send(unit, 7);
    ASSERT_NE(unit.GetCurrentCommand(), nullptr); // starts on the next tick
    EXPECT_TRUE(unit.executed.empty());
    Send(unit, 8);
    Send(unit, 300); // building commands run at once, even while recording
    EXPECT_EQ(unit.executed, (std::vector<uint16_t>{300}));
    Send(unit, CommandNumber::RepeatRecordExecution);
    Step(unit, 0); // 7 reports done: it leaves the repeating queue
    Step(unit, 1); // 8 stays; the queue starts again
    Step(unit, 1);
    EXPECT_EQ(unit.executed, (std::vector<uint16_t>{300, 7, 8, 8}));
    EXPECT_EQ(unit.GetQueue().GetCount(), 1);
}

TEST(ActiveQueueTest, UnhandledNumbersAreRefused)
{
    Recorder unit;
    for (uint16_t n : {0, 4, 135, 288, 332, 346, 65535}) {
        CCommand* command = new CCommand(n);
        EXPECT_EQ(unit.ReceiveCommand(command), 0) << n;
        command->Release();
    }
    EXPECT_EQ(unit.ReceiveCommand(nullptr), 0);
    EXPECT_TRUE(unit.executed.empty());
}

TEST(ActiveDamageTest, ElectricDamageAgainstShieldAndDisable)
{
    objtest::FakeServices services;
    services.AddMesh("hull");
    objtest::FakeRecord& record = services.AddRecord(0x00010000, "Tank", "hull");
    record.numbers[ActiveValue::DisableThreshold] = 5;
    record.numbers[ActiveValue::DisableDecayPeriod] = 10;
    struct Case {
        int shield, damage, wantShield, wantCounter, wantHit;
        bool disabled;
    };
    // The shield absorbs first and the rest goes to the disable counter. With 20 shield points, 30
    // damage leaves 10, above the threshold of 5, so the unit is disabled; 20 damage leaves
    // nothing and sets the hit result; 70000 without a shield stops at 65535, the largest 16-bit
    // value.
    const Case cases[] = {
        {20, 30, 0, 10, 0, true},
        {20, 20, 0, 0, 1, false},
        {0, 70000, 0, 65535, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        Recorder unit;
        ASSERT_EQ(unit.InitFromTemplate(0x00010000), 1);
        unit.SetShieldState(true, uint16_t(c.shield), 20, 4);
        int hit = 0;
        // The return value is what got past the shield. Unlike the counter it is not capped: 70000
        // comes back whole.
        EXPECT_EQ(unit.TakeElectricDamage(c.damage, &hit), c.damage - std::min(c.shield, c.damage));
        EXPECT_EQ(unit.GetShieldPoints(), c.wantShield);
        EXPECT_EQ(unit.GetDisableCounter(), c.wantCounter);
        EXPECT_EQ(hit, c.wantHit);
        EXPECT_EQ(unit.HasFlags(ObjectFlag::Disabled), c.disabled);
        unit.Uninitialise();
    }
}

} // namespace active_test
