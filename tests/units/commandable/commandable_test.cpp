// The commandable object: commands into its script by argument kind, the queue moving on, the
// wait order, script changes, the change of owner and the saved form.
#include "tests/units/unit_fixture.h"

#include "core/text/translate_callback.h"
#include "objects/commands/command_list.h"
#include "objects/designs/unit_design.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/missions/mission_manager.h"
#include "world/world.h"
#include "objects/object_round_trip.h"
#include "objects/system/object_creation.h"
#include "script/modules/script_module.h"
#include "script/script_instance.h"
#include "tests/support/fuzz.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using namespace unittest;

// The tests watch the unit through its script's variables. Reply is what the script answers to a
// command: 1 keeps the command running, 0 ends it at once. Calls counts the commands that reached
// an entry, Last holds the latest number and Args its arguments. The class adds nothing to the
// fixture but gives FlyToTest a base.
class CommandableTest : public UnitTest {};

TEST_F(CommandableTest, CommandsReachTheScriptWithArgumentsShapedByTheirKind)
{
    CUnit* unit = MakeUnit();
    CUnit* target = MakeUnit();
    // Each command gets the same bytes, target and parameter; the expected words show which of
    // them its kind passes on. Byte 255 arrives as 0xFFFFFFFF for the signed kind and as 255 for
    // the unsigned one.
    struct SCase {
        const char* name;
        uint16_t number;
        std::vector<uint32_t> args;
        bool byteFlag;
    };
    const SCase cases[] = {
        {"kind 0: nothing", 5, {}, false},
        {"kind 1: byte 0 signed", 27, {0xFFFFFFFF}, true},
        {"kind 2: byte 0 unsigned", 9, {255}, true},
        {"kind 3: the target", 10, {target != nullptr ? handles.HandleOf(target) : 0}, false},
        {"kind 4: a point", 7, {255, 2, 3}, false},
        {"kind 5: four bytes and the parameter", 28, {255, 2, 3, 4, 0xDEADBEEF}, false},
        {"kind 6: six bytes", 29, {255, 2, 3, 4, 5, 6}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared in each round, so that a flag found afterwards was set by this command and not
        // by an earlier one.
        unit->ClearFlagBits(CommandableFlag::ByteCommand);
        unit->GetScript()->SetVariableWord(Var::Reply, 1);
        CCommand* command = Command(c.number, {255, 2, 3, 4, 5, 6});
        command->m_parameter = int32_t(0xDEADBEEF);
        command->SetTarget(target);
        EXPECT_EQ(unit->ReceiveCommand(command), 1);
        EXPECT_EQ(ScriptWord(unit, Var::Last), c.number);
        // Words past the kind's own arguments must still read as unset, which shows that the
        // script received no more than its kind allows.
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(ScriptWord(unit, Var::Args + int(i)), i < c.args.size() ? c.args[i] : kUnsetArgument) << i;
        EXPECT_EQ(unit->HasFlags(CommandableFlag::ByteCommand), c.byteFlag);
        EXPECT_EQ(unit->GetRunningCommand(), command) << "a handled command keeps running";
        EXPECT_EQ(unit->IsBusyWithCommand(), 1);
        command->Release();
    }
}

// ExecuteCommand answers 1 even for a number the script can't take, so its result does not tell
// whether anything ran. DispatchCommandToScript does tell, and the command already running is left
// in place.
TEST_F(CommandableTest, NumbersOutsideTheScriptRangeNeverReachIt)
{
    CUnit* unit = MakeUnit();
    unit->GetScript()->SetVariableWord(Var::Reply, 1);
    CCommand* running = Command(5);
    unit->ExecuteCommand(running);
    for (uint16_t number : {4, 135}) {
        CCommand* command = Command(number);
        EXPECT_EQ(unit->ExecuteCommand(command), 1);
        EXPECT_FALSE(unit->DispatchCommandToScript(command));
        EXPECT_EQ(unit->GetRunningCommand(), running) << number;
        command->Release();
    }
    // The single call is that of command 5, sent before the loop.
    EXPECT_EQ(ScriptWord(unit, Var::Calls), 1u);
    EXPECT_FALSE(unit->DispatchCommandToScript(nullptr));
    running->Release();
}

TEST_F(CommandableTest, CommandsThatEndAtOnceStartTheNextQueuedOneInTheSameCall)
{
    CUnit* unit = MakeUnit();
    // From BeginRecord on, received commands are stored instead of run. ExecuteRecord closes the
    // list, but the first stored command starts only with RunCurrentCommand.
    CCommand* record = Command(CommandNumber::BeginRecord);
    unit->ReceiveCommand(record);
    // 6 has no entry in the script.
    std::vector<CCommand*> queue = {Command(59), Command(6), Command(7, {3, 4, 0}), Command(5)};
    for (CCommand* command : queue)
        unit->ReceiveCommand(command);
    CCommand* execute = Command(CommandNumber::ExecuteRecord);
    unit->ReceiveCommand(execute);
    EXPECT_EQ(ScriptWord(unit, Var::Calls), 0u) << "the queue starts on the tick";

    // Every entry answers 0: each command ends at once and the next starts in the same call.
    unit->GetScript()->SetVariableWord(Var::Reply, 0);
    // One call works through the whole queue: 59 answers 0 and ends, 6 has no entry and is
    // skipped, then 7 and 5 run and end in the same way. Hence three script calls for four
    // commands.
    unit->RunCurrentCommand();
    EXPECT_EQ(ScriptWord(unit, Var::Last), 5u);
    EXPECT_EQ(ScriptWord(unit, Var::Calls), 3u) << "59, 7 and 5 ran, 6 found no entry";
    EXPECT_EQ(unit->GetRunningCommand(), nullptr);
    EXPECT_EQ(unit->GetQueuePosition(), -1) << "the queue ran out";

    // With the script taking its commands, the queue waits for the running one.
    unit->ReceiveCommand(record);
    for (CCommand* command : queue)
        unit->ReceiveCommand(command);
    unit->ReceiveCommand(execute);
    // An answer of 1 stops the chain at the first command, 59; the other three stay queued. The
    // same command objects can be queued a second time because the test holds its references until
    // the end.
    unit->GetScript()->SetVariableWord(Var::Reply, 1);
    unit->RunCurrentCommand();
    EXPECT_EQ(unit->GetRunningCommand(), queue[0]);
    EXPECT_EQ(unit->IsBusyWithCommand(), 1);
    for (CCommand* command : queue)
        command->Release();
    record->Release();
    execute->Release();
}

// Either flag alone is enough to block. The command is swallowed: the caller still gets 1, but
// nothing runs and the script is not called.
TEST_F(CommandableTest, OrderBlockingEffectIgnoresCommands)
{
    CUnit* unit = MakeUnit();
    for (uint16_t flags : {uint16_t(0x0001), uint16_t(0x0100)}) {
        unit->SetAuraFlags(flags);
        CCommand* command = Command(5);
        EXPECT_EQ(unit->ExecuteCommand(command), 1);
        EXPECT_EQ(unit->GetRunningCommand(), nullptr);
        command->Release();
    }
    EXPECT_EQ(ScriptWord(unit, Var::Calls), 0u);
}

TEST_F(CommandableTest, WaitOrderCountsDownAndHandsOverToThePendingOrder)
{
    CUnit* unit = MakeUnit();
    // On an idle unit the order is applied at once: the fourth value, 3, becomes the wait ticks,
    // and the order itself goes back to None because it has been used up.
    unit->SetOrderArgs4(OrderNumber::Wait, 0, 0, 0, 3);
    EXPECT_EQ(unit->GetState(), CommandableState::Waiting);
    EXPECT_EQ(unit->GetWaitTicks(), 3);
    EXPECT_TRUE(unit->HasFlags(CommandableFlag::NotIdle));
    EXPECT_EQ(unit->GetOrder().command, OrderNumber::None);

    // An order given while waiting stays pending; a second wait follows the first one at once.
    unit->SetOrderArgs(OrderNumber::Wait, 7, 8, 9);
    EXPECT_EQ(unit->GetOrder().command, OrderNumber::Wait);
    // Three updates count the wait from 3 down to 0 while the second order stays pending. Only the
    // fourth update finds the wait over and applies that order.
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_EQ(unit->UpdateState(), 1);
        EXPECT_EQ(unit->GetOrder().command, OrderNumber::Wait) << tick;
    }
    EXPECT_EQ(unit->UpdateState(), 1);
    EXPECT_EQ(unit->GetOrder().command, OrderNumber::None) << "applied in the tick the wait ran out";
    EXPECT_EQ(unit->GetState(), CommandableState::Waiting);
    EXPECT_EQ(unit->GetWaitTicks(), 3) << "value4 stayed from the first order: words not named keep their values";

    // value4 0 waits one tick; read unsigned, -1 is 65535 ticks.
    unit->SetStateWord(CommandableState::Idle);
    unit->SetOrderArg4(OrderNumber::Wait, 0);
    EXPECT_EQ(unit->UpdateState(), 1);
    EXPECT_EQ(unit->GetState(), CommandableState::Idle);
    // The flag set when the wait began goes away together with the waiting state.
    EXPECT_FALSE(unit->HasFlags(CommandableFlag::NotIdle));
    unit->SetOrderArg4(OrderNumber::Wait, -1);
    EXPECT_EQ(unit->GetWaitTicks(), 65535);

    // Orders the commandable itself does not know (units do) stay pending; states it does not
    // know stop the tick.
    auto* plain = new CCommandable;
    // The object is its own target here. The later SetOrder clears that target, so no reference of
    // the object to itself is left when the test releases it.
    plain->SetOrderTarget(2, plain);
    EXPECT_EQ(plain->GetOrder().command, 2);
    EXPECT_EQ(plain->GetOrder().target, plain);
    plain->SetOrder(3);
    EXPECT_EQ(plain->GetOrder().target, nullptr) << "the setters without target release it";
    plain->SetStateWord(5);
    EXPECT_EQ(plain->UpdateState(), 0);
    plain->Release();
}

// Tick runs the state handler first and steps the script only if the handler answers 1. An unknown
// state makes the whole tick answer 0, and the step count stays at 1.
TEST_F(CommandableTest, WorldTickStepsTheScriptOnlyWhenTheStateHandlerLetsIt)
{
    CUnit* unit = MakeUnit();
    EXPECT_EQ(unit->Tick(0), 1);
    EXPECT_EQ(ScriptWord(unit, Var::Steps), 1u);
    unit->SetStateWord(9); // a state no handler knows
    EXPECT_EQ(unit->Tick(0), 0);
    EXPECT_EQ(ScriptWord(unit, Var::Steps), 1u);
}

TEST_F(CommandableTest, ChangeScriptKeepsTheRunningScriptForItsOwnKeyAndRefusesUnusableOnes)
{
    CUnit* unit = MakeUnit();
    // Asking for the key of the script that already runs counts as a success but keeps the
    // instance, so its variables survive.
    SKey16 own{};
    GetDefaultScriptKeyForObject(unit, &own, 0);
    CScriptInstance* first = unit->GetScript();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(unit->ChangeScript(own), 1);
    EXPECT_EQ(unit->GetScript(), first) << "not restarted";

    SKey16 armedOnly = MakeUnitScriptKey(0, 1);
    SKey16 missing = MakeUnitScriptKey(0x55, 1);
    // A refused key must be found out before the old script is given up: the answer is 0 and the
    // same instance is still running.
    for (const SKey16& key : {SKey16{}, armedOnly, missing})
        EXPECT_EQ(unit->ChangeScript(key), 0);
    EXPECT_EQ(unit->GetScript(), first);

    SKey16 other = MakeUnitScriptKey(0x77, 1);
    // Gives the unit a pending order, so that the stop caused by the change of script can be seen
    // below.
    unit->SetOrder(2);
    // Taken before the change, since the old instance may be gone afterwards. The pointer is only
    // compared later, never followed.
    CScriptModule* const firstModule = first->GetModule();
    EXPECT_EQ(unit->ChangeScript(other), 1);
    // The new instance may reuse the old one's memory: its module tells them apart.
    ASSERT_NE(unit->GetScript(), nullptr);
    ASSERT_NE(unit->GetScript()->GetModule(), firstModule);
    EXPECT_EQ(ScriptWord(unit, Var::Starts), 1u) << "the new script started";
    EXPECT_EQ(ScriptWord(unit, Var::Owner), handles.HandleOf(unit)) << "the script knows its unit";
    EXPECT_EQ(unit->GetOrder().command, OrderNumber::None) << "the unit stopped";
    EXPECT_TRUE(unit->HasFlags(CommandableFlag::Stopped));
}

TEST_F(CommandableTest, ChangeOwnerRestartsTheDefaultScriptAndTellsIt)
{
    CUnit* unit = MakeUnit();
    // The unit first gets a script other than its default one; otherwise the return to the default
    // could not be told from no change at all.
    EXPECT_EQ(unit->ChangeScript(MakeUnitScriptKey(0x77, 1)), 1);
    CScriptModule* const before = unit->GetScript()->GetModule();
    unit->ChangeOwner(nullptr);
    ASSERT_NE(unit->GetScript(), nullptr);
    ASSERT_NE(unit->GetScript()->GetModule(), before) << "the default script again";
    EXPECT_EQ(ScriptWord(unit, Var::Starts), 1u);
    // The counter lives in the new instance's variables, so the value 1 shows that the owner event
    // was sent after the restart and not to the script being replaced.
    EXPECT_EQ(ScriptWord(unit, Var::OwnerEvents), 1u);
}

// ReleaseLinks has three things to undo here: a running command, a state word and a pending order
// with a target. The script is told once, not once for each of them.
TEST_F(CommandableTest, ForwardToMountsAndStopDropTheOrderAndTellTheScript)
{
    CUnit* unit = MakeUnit();
    unit->GetScript()->SetVariableWord(Var::Reply, 1);
    CCommand* command = Command(5);
    unit->ExecuteCommand(command);
    unit->SetStateWord(5);
    unit->SetOrderTarget(2, unit);
    // The order's target is the unit itself, so the reference has to go as well as the order
    // number, as the null target below checks.
    unit->ReleaseLinks(1);
    EXPECT_EQ(unit->GetRunningCommand(), nullptr);
    EXPECT_EQ(unit->GetOrder().command, OrderNumber::None);
    EXPECT_EQ(unit->GetOrder().target, nullptr);
    EXPECT_EQ(ScriptWord(unit, Var::Drops), 1u);
    command->Release();
}

// Each extra pair is a command number and its value. Creation starts the script first and then
// sends the pairs in list order, so 9 with 200 comes last and its value is the one left in Args.
TEST_F(CommandableTest, DesignStartsTheScriptAndPresetsItsCommands)
{
    CUnitDesign design;
    design.templateRef = kRover;
    design.extraPairs.Add({27, 3});
    design.extraPairs.Add({9, 200});
    CGameObject* made = CreateObjectFromDesign(design, nullptr);
    ASSERT_NE(made, nullptr);
    auto* unit = dynamic_cast<CUnit*>(made);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(ScriptWord(unit, Var::Starts), 1u);
    EXPECT_EQ(ScriptWord(unit, Var::Calls), 2u);
    EXPECT_EQ(ScriptWord(unit, Var::Last), 9u) << "presets in list order";
    EXPECT_EQ(ScriptWord(unit, Var::Args), 200u);
    made->Release();
}

TEST_F(CommandableTest, SavedFormRoundTripsAndAnEmptyNameIsFilledWhenRegistered)
{
    CUnit* unit = MakeUnit();
    unit->SetName(CRefWString(u"Scout"));
    unit->GetScript()->SetVariableWord(Var::Reply, 1);
    CCommand* command = Command(7, {1, 2, 0});
    unit->ExecuteCommand(command);
    // The wait takes effect at once, so the order after it stays pending. The saved unit thus
    // holds a state, a pending order and a running command at the same time.
    unit->SetOrderArgs4(OrderNumber::Wait, 4, 5, 6, 7);
    unit->SetOrderArgs(2, -3, 4, 1);
    // The test's reference goes before the save; the unit holds its own to the running command,
    // which is why the copy can still show number 7.
    command->Release();

    const std::vector<uint8_t> bytes = objecttest::SaveObject(unit);
    CRefPersistent* loaded = objecttest::LoadObject(bytes);
    auto* copy = dynamic_cast<CUnit*>(loaded);
    ASSERT_NE(copy, nullptr);
    // Saving the copy must give the same bytes, which also covers fields that the checks below do
    // not name.
    EXPECT_EQ(objecttest::SaveObject(copy), bytes);
    EXPECT_TRUE(copy->GetName().View() == u"Scout");
    EXPECT_EQ(copy->GetState(), CommandableState::Waiting);
    EXPECT_EQ(copy->GetOrder().value1, -3);
    ASSERT_NE(copy->GetRunningCommand(), nullptr);
    EXPECT_EQ(copy->GetRunningCommand()->GetNumber(), 7);
    EXPECT_EQ(ScriptWord(copy, Var::Reply), 1u) << "the script's variables came back";
    // The owner handle has to be that of the loaded unit. If the saved one were kept, the script
    // would act on the original.
    EXPECT_EQ(copy->GetScript()->GetOwnerHandle(), handles.HandleOf(copy));
    loaded->Release();

    // A name left empty is still empty after loading: reading the object back does not make one
    // up.
    CUnit* unnamed = MakeUnit();
    CRefPersistent* again = objecttest::LoadObject(objecttest::SaveObject(unnamed));
    auto* plain = dynamic_cast<CUnit*>(again);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->GetName().IsEmpty());
    again->Release();
}

// Copies the text into a standard string, so that the expectations can compare it by value.
std::u16string Text(const CRefWString& text) { return std::u16string(text.View()); }

TEST_F(CommandableTest, OptionRowsGiveTextsHintsAndPicturesOfTheirValues)
{
    CUnit* unit = MakeUnit();
    ASSERT_NE(unit->GetScript(), nullptr);
    // Both references stay valid because the test changes only variables and never the script
    // itself.
    const CScriptInstance& script = *unit->GetScript();
    const CScriptModule& module = *script.GetModule();
    CRefWString text;

    // A row of three values, read at every current value: out of range gives "???" and -1.
    const struct {
        uint32_t value;
        const char16_t* text;
        int32_t index;
        int32_t data;
    } values[] = {{0, u"MoveNear", 0, 70}, {2, u"MoveAway", 2, 72}, {3, u"???", -1, -1}, {0xFFFFFFFF, u"???", -1, -1}};
    // The current value is read from the script's variable and used as an index into the row: 2
    // gives MoveAway, index 2 and data 72. The values 3 and 0xFFFFFFFF lie past the three entries.
    for (const auto& v : values) {
        unit->GetScript()->SetVariableWord(Var::MoveOption, v.value);
        module.GetOptionValueText2(7, script, &text);
        EXPECT_EQ(Text(text), v.text) << v.value;
        EXPECT_EQ(module.GetOptionValue(7, script), v.index) << v.value;
        EXPECT_EQ(module.GetOptionValueData(7, script), v.data) << v.value;
    }
    // The variable still holds 0xFFFFFFFF from the last round, so the hint of the current value is
    // out of range too. The calls below take an index instead and do not depend on the variable.
    module.GetOptionValueHint(7, script, &text);
    EXPECT_EQ(Text(text), u"???");
    EXPECT_TRUE(module.GetOptionHintAt(7, 1, &text));
    EXPECT_EQ(Text(text), u"MoveFarHint");
    EXPECT_FALSE(module.GetOptionValueText(7, 3, &text)) << "past the values";
    EXPECT_EQ(module.GetOptionDataAt(7, 3), -1);
    module.GetOptionCaption(7, &text);
    EXPECT_EQ(Text(text), u"Move");
    module.GetOptionTitleHint(7, &text);
    EXPECT_EQ(Text(text), u"MoveHint");
    EXPECT_EQ(module.GetOptionTitleData(7), 79);
    EXPECT_EQ(module.GetOptionDisplayWord(7), 42u);
    EXPECT_EQ(module.GetOptionFlagWord(7), 7u);
    // The result is the masked bit and not 0 or 1: the flag word is 7, and 7 & 4 is 4.
    EXPECT_EQ(module.GetOptionFlag4(7), 4u);

    // A row without values: its title item is its value 0 and its only value.
    EXPECT_EQ(module.GetOptionValue(5, script), 0);
    ASSERT_TRUE(module.GetOptionValueText(5, 0, &text));
    EXPECT_EQ(Text(text), u"Stop");
    module.GetOptionCaption(5, &text);
    EXPECT_EQ(Text(text), u"Stop");
    EXPECT_FALSE(module.GetOptionValueText(5, 1, &text));

    // A command without an entry has no row: empty texts, -1 data words, 0 words.
    EXPECT_EQ(module.GetOptionValue(6, script), -1);
    module.GetOptionValueText2(6, script, &text);
    EXPECT_TRUE(text.IsEmpty());
    // For a command without a row, index 0 succeeds with an empty text, so a true result does not
    // prove that the row exists. Compare row 5, where index 1 fails.
    EXPECT_TRUE(module.GetOptionValueText(6, 0, &text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(module.GetOptionTitleData(6), -1);
    EXPECT_EQ(module.GetOptionFlagWord(6), 0u);
    // Numbers below zero or far beyond the table are valid questions and get the same answer as a
    // missing row.
    EXPECT_EQ(module.GetOptionValue(-1, script), -1);
    EXPECT_EQ(module.GetOptionValue(100000, script), -1);
}

TEST_F(CommandableTest, CommandListHoldsTheRowsThatShowAText)
{
    CUnit* unit = MakeUnit();
    ASSERT_NE(unit->GetScript(), nullptr);
    unit->GetScript()->SetVariableWord(Var::MoveOption, 1);
    unit->GetScript()->SetVariableWord(Var::RangeOption, 5);
    CCommandList list;
    unit->BuildCommandList(list);
    // Row 9 shows no text for its value; 10's value is out of range and shows "???".
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list[0].command, 5);
    EXPECT_EQ(list[1].command, 7);
    EXPECT_EQ(list[2].command, 10);
    EXPECT_EQ(Text(list[2].caption), u"???");

    const CCommandListEntry& move = list[1];
    EXPECT_EQ(Text(move.caption), u"MoveFar");
    EXPECT_EQ(move.hasValueList, 1);
    EXPECT_EQ(move.optionBit2, 4);
    EXPECT_EQ(move.stateA, 2);
    EXPECT_EQ(move.stateB, 1);
    EXPECT_EQ(Text(move.optionCaption), u"Move");
    EXPECT_EQ(move.optionFlags, 42);
    EXPECT_EQ(Text(move.valueHint), u"MoveFarHint");
    EXPECT_EQ(Text(move.titleHint), u"MoveHint");
    EXPECT_EQ(move.valueData, 71);
    EXPECT_EQ(move.titleData, 79);
    const CCommandListEntry& stop = list[0];
    // The field tells whether the row has a second value to choose, at index 1. A row made of its
    // title alone has only index 0.
    EXPECT_EQ(stop.hasValueList, 0) << "a row without values has no value 1";
    EXPECT_EQ(stop.stateB, 1);
    EXPECT_EQ(stop.valueData, 50);

    // Availability follows the list: 5, 7 and 10 are in it. 9 has a row but shows no text, 6 has
    // no entry, and 4 and 135 lie outside the script's numbers.
    const struct {
        int command;
        int available;
    } commands[] = {{4, 0}, {5, 1}, {6, 0}, {7, 1}, {9, 0}, {10, 1}, {135, 0}};
    for (const auto& c : commands)
        EXPECT_EQ(unit->IsCommandAvailable(c.command), c.available) << c.command;

    CRefWString caption, hint;
    int32_t picture = 0;
    // The three results match the list entry's caption, value hint and value data for the same
    // command. For a command that is not available the call answers 0.
    ASSERT_EQ(unit->GetCommandTexts(7, &caption, &hint, &picture), 1);
    EXPECT_EQ(Text(caption), u"MoveFar");
    EXPECT_EQ(Text(hint), u"MoveFarHint");
    EXPECT_EQ(picture, 71);
    EXPECT_EQ(unit->GetCommandTexts(9, &caption, &hint, &picture), 0);
    EXPECT_EQ(unit->GetCommandTexts(6, &caption, &hint, &picture), 0);

    // Initialising from the template alone starts no script. The list, the availability check and
    // the texts must all cope with a unit whose script is missing.
    auto* unscripted = new CUnit;
    ASSERT_EQ(unscripted->InitFromTemplate(kRover), 1);
    CCommandList none;
    unscripted->BuildCommandList(none);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(unscripted->IsCommandAvailable(5), 0);
    EXPECT_EQ(unscripted->GetCommandTexts(5, &caption, &hint, &picture), 0);
    unscripted->Release();
}

// A unit whose class refuses command 7 (the class filter of the command list).
class NoMoveUnit : public CUnit {
public:
    // Only 7 is refused here; other numbers go on to the unit's own rule, so a difference in the
    // list comes from this override alone.
    int IsCommandEnabled(int command) override { return command == 7 ? 0 : CUnit::IsCommandEnabled(command); }
};

TEST_F(CommandableTest, TheClassFilterKeepsRefusedCommandsOutOfTheList)
{
    auto* unit = new NoMoveUnit;
    ASSERT_EQ(unit->InitFromTemplate(kRover), 1);
    CScriptModule* module = ScriptUnitModules().LoadModuleByKey(MakeUnitScriptKey(1, 1));
    ASSERT_NE(module, nullptr);
    // This unit is made by hand, so its script has to be attached here. The load returns a
    // reference that the test gives back right after the unit has taken the module.
    unit->SetScriptModule(module);
    module->Release();
    CCommandList list;
    unit->BuildCommandList(list);
    // Find answers the position in the list or -1. With 7 filtered out, command 5 is still the
    // first entry.
    EXPECT_EQ(list.Find(7), -1);
    EXPECT_EQ(list.Find(5), 0);
    EXPECT_EQ(unit->IsCommandAvailable(7), 0);
    EXPECT_EQ(unit->IsCommandAvailable(5), 1);
    unit->Release();
}

// One player present in four worlds, with a unit in world 0. The list builder turns row 9 into one
// entry for each world the unit may fly to, and the tests vary what decides this: available
// worlds, the player's presence, transport permission and the script's option.
class FlyToTest : public CommandableTest {
protected:
    void SetUp() override
    {
        previous = ProgramContext().Bind<ITranslator>(&translator);
        player = new CPlayer;
        // World 0: the unit's own; 1 the main base; 2 a mission; 3 a further base that units may
        // not reach from world 0.
        const uint8_t roles[4] = {0, 2, 0, 1};
        for (int i = 0; i < 4; ++i) {
            worlds[i] = std::make_unique<CWorld>();
            // The world's name is what the description puts in place of its placeholder, so the
            // mission world can be told from the bases.
            worlds[i]->levelInfo.name = i == 2 ? "Tundra" : "Home";
            auto* worldPlayer = new CWorldPlayer;
            worldPlayer->owner = player;
            worldPlayer->world = worlds[i].get();
            worldPlayer->worldIndex = i;
            worldPlayer->worldRole = roles[i];
            player->worldPlayers[i] = worldPlayer;
        }
        // The table is indexed by start world * 4 + target world, so 0 * 4 + 3 bars only the
        // flight from world 0 to world 3.
        player->transportAllowed[0 * 4 + 3] = 0;
        unit = MakeUnit();
        unit->SetOwner(player->worldPlayers[0]);
        // Value 1 gives row 9 a text. With 0 the row shows none, and no flight entries are made at
        // all.
        unit->GetScript()->SetVariableWord(Var::FlyOption, 1);
    }
    void TearDown() override
    {
        // The unit lets go of its world player before the player is released. The worlds are
        // members and are destroyed only after this function, so they outlive both.
        unit->SetOwner(nullptr);
        player->Release();
        // The mission state is shared beyond this fixture. 15 has the bits of all four worlds set,
        // which undoes what a test may have cleared.
        MissionManager().State().availableWorlds = 15;
        ProgramContext().Bind<ITranslator>(previous);
    }
    // Only the description key gets a real text; other keys come back as their own text, so a
    // caption in the results shows which key was chosen. The function is static and can reach the
    // text only through a static member.
    static int Translation(CRefWString& out, const char* key)
    {
        if (std::string(key) == "translateCommandFlyToWorldDescription_s") {
            out = description;
            return 1;
        }
        return TranslateKeyAsText(out, key);
    }
    // The fly-to entries as "world:caption:description".
    std::vector<std::string> FlyTo()
    {
        CCommandList list;
        unit->BuildCommandList(list);
        std::vector<std::string> out;
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            // Entries of other commands are passed over. The value of a flight entry is the number
            // of its target world.
            if (list[i].command != 9)
                continue;
            CRefString caption, hint;
            list[i].caption.ToNarrow(caption);
            list[i].valueHint.ToNarrow(hint);
            out.push_back(std::to_string(list[i].value) + ":" + caption.GetText() + ":" + hint.GetText());
        }
        return out;
    }

    // Static, so a change lasts beyond one test; a test that sets another text has to put this one
    // back.
    static inline const char16_t* description = u"Fly to <%0>.";
    CTranslateFunction translator{&Translation};
    ITranslator* previous = nullptr;
    CPlayer* player = nullptr;
    std::unique_ptr<CWorld> worlds[4];
    CUnit* unit = nullptr;
};

TEST_F(FlyToTest, OneEntryPerOtherWorldTheUnitMayReach)
{
    // World 0 is left out as the unit's own and world 3 because transport there is barred. The
    // remaining entries come in the order of the world numbers.
    EXPECT_EQ(FlyTo(), (std::vector<std::string>{"1:translateCommandFlyToMainBase:Fly to Home.",
                                                 "2:translateCommandFlyToMission:Fly to Tundra."}));
    // The entries are row 9's otherwise.
    CCommandList list;
    unit->BuildCommandList(list);
    // Several entries share command 9 and stand next to each other; Find returns the first. Title
    // and title data come from the script's row, while caption and hint depend on the world.
    const int32_t first = list.Find(9);
    ASSERT_GE(first, 0);
    EXPECT_EQ(list[first].titleData, 99);
    CRefString title;
    list[first].optionCaption.ToNarrow(title);
    EXPECT_STREQ(title.GetText(), "Fly");
    EXPECT_EQ(list[first + 1].command, 9);

    // Worlds the mission makes unavailable, and worlds without the player, give none.
    MissionManager().State().availableWorlds = 0b1101;
    // 0b1101 has bit 1 cleared, so world 1, the main base, drops out and the mission stays.
    EXPECT_EQ(FlyTo(), std::vector<std::string>{"2:translateCommandFlyToMission:Fly to Tundra."});
    MissionManager().State().availableWorlds = 15;
    player->worldPlayers[2]->Release();
    // Cleared after the release, so that the player object does not keep a pointer to a world
    // player it no longer holds.
    player->worldPlayers[2] = nullptr;
    EXPECT_EQ(FlyTo(), std::vector<std::string>{"1:translateCommandFlyToMainBase:Fly to Home."});
    // A further base reachable from here.
    player->transportAllowed[0 * 4 + 3] = 1;
    // World 3 has the highest number, so its entry is the last one. Its role 1 gives another
    // caption than the main base with role 2.
    EXPECT_EQ(FlyTo().back(), "3:translateCommandFlyToBase:Fly to Home.");
    // Without the script's text for row 9, nothing.
    unit->GetScript()->SetVariableWord(Var::FlyOption, 0);
    EXPECT_TRUE(FlyTo().empty());
}

TEST_F(FlyToTest, TheDescriptionIsNeverAFormatOfItsOwn)
{
    // The name replaces <%0> together with its brackets, or a lone %s, in which case %% also
    // shrinks to one percent sign. Two %s or any other conversion leave the text as it is:
    // "%s<%0>%x" becomes "%sHome%x", with only the bracketed part filled in.
    const struct {
        const char16_t* translation;
        const char* shown;
    } cases[] = {
        {u"Fly to <%0>.", "Fly to Home."},
        {u"Fly to %s.", "Fly to Home."},
        {u"100%% to %s", "100% to Home"},
        {u"%s and %s", "%s and %s"},
        {u"%d%n%p", "%d%n%p"},
        {u"%s<%0>%x", "%sHome%x"},
    };
    for (const auto& c : cases) {
        description = c.translation;
        const std::vector<std::string> entries = FlyTo();
        // The list must have its two entries before the first one is read; an assertion stops the
        // test here instead of indexing an empty vector.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0], std::string("1:translateCommandFlyToMainBase:") + c.shown);
    }
    description = u"Fly to <%0>.";
}

// The option rows of damaged module files: whatever the loader accepts, every accessor of every
// row reads inside the module's blocks.
TEST_F(CommandableTest, OptionRowsOfDamagedModulesReadInsideTheirBlocks)
{
    std::ifstream in(std::filesystem::path(TORVANE_BUILD_DIR) / "tests/modules/unit_calls.qso", std::ios::binary);
    const testsupport::Bytes file{std::istreambuf_iterator<char>(in), {}};
    // The image starts at its magic, after the file header.
    const uint8_t magic[] = {'Q', 'S', 'O', 0};
    const auto at = std::search(file.begin(), file.end(), std::begin(magic), std::end(magic));
    ASSERT_NE(at, file.end());
    const testsupport::Bytes body(at, file.end());
    int linked = 0;
    // Each round gets a changed copy of the valid image. What the accessors return is not checked,
    // since damaged contents may give any value; the point is that no call reads outside the
    // module's memory.
    testsupport::FuzzReader({body}, 10000, [&](const uint8_t* data, size_t size) {
        // The stream takes a pointer to writable memory and the mutated data is const, so each
        // round works on its own copy of exactly that size.
        std::vector<uint8_t> copy(data, data + size);
        void* block = copy.data();
        int length = int(copy.size());
        CMemoryStream stream(&block, &length, kStreamRead);
        auto* module = new CScriptModule;
        // Linking is tried only after the image was read in full. An image refused at either step
        // is a correct outcome and is simply released.
        if (module->Image().ReadScriptImage(stream) == 1 && module->LinkImage(m_script.machine)) {
            ++linked;
            CScriptInstance instance(m_script.machine, module->GetVariableSize(), nullptr);
            if (instance.Valid()) {
                // The variables cycle through 0, 1, 2, 3 and 0xFFFFFFFF. Whichever variable a
                // damaged row names, it can meet values both inside and outside its range.
                for (int i = 0; i < module->GetVariableSize() / 4; ++i)
                    instance.SetVariableWord(i, i % 5 == 4 ? 0xFFFFFFFFu : uint32_t(i % 5));
                CRefWString text;
                // Rows -1 to 140 reach past both ends of the command numbers, and the indexes -1
                // to 4 do the same for the values of a row.
                for (int row = -1; row <= 140; ++row) {
                    module->GetOptionValue(row, instance);
                    module->GetOptionValueText2(row, instance, &text);
                    module->GetOptionValueHint(row, instance, &text);
                    module->GetOptionValueData(row, instance);
                    for (int index = -1; index <= 4; ++index) {
                        module->GetOptionValueText(row, index, &text);
                        module->GetOptionHintAt(row, index, &text);
                        module->GetOptionDataAt(row, index);
                    }
                    module->GetOptionCaption(row, &text);
                    module->GetOptionTitleHint(row, &text);
                    module->GetOptionTitleData(row);
                    module->GetOptionDisplayWord(row);
                    module->GetOptionFlag4(row);
                }
            }
        }
        // The instance was made in the inner block and is already destroyed, so the module it was
        // sized from is released after it.
        module->Release();
    });
    // If no changed image passed the loader, the accessors would never have run and the test would
    // pass without checking anything.
    EXPECT_GT(linked, 0) << "some mutations still load";
}

TEST_F(CommandableTest, DamagedNameLengthIsRefused)
{
    CUnit* unit = MakeUnit();
    std::vector<uint8_t> bytes = objecttest::SaveObject(unit);
    // The name's count is the last word of the commandable part, before the unit's own 98 bytes
    // (5 null object references of 4 bytes and 78 bytes of values).
    const size_t at = bytes.size() - 98 - 4;
    // The unit has no name, so the count is 0. Setting the highest byte of the little-endian word
    // makes it 0x7F000000, about 2.1 billion characters, far more than the stream holds.
    bytes[at + 3] = 0x7F;
    CRefPersistent* loaded = nullptr;
    void* data = bytes.data();
    int length = int(bytes.size());
    CObjectStream reader(std::make_unique<CMemoryStream>(&data, &length, kStreamRead));
    // The reader has to notice the impossible count before it trusts it: the stream goes bad and
    // no half-read object is handed out.
    reader.ReadReference(&loaded);
    EXPECT_FALSE(reader.IsGood());
    EXPECT_EQ(loaded, nullptr);
}

} // namespace
