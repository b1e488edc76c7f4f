// The order, user-command, building-command and recording built-ins of the unit and unit-command
// script types: the record each one builds, what the receiving script reads back, the recording
// switches, and the reports for rejected receivers.
#include "tests/units/unit_fixture.h"

#include <cstdio>
#include <map>
#include <string>

#include "objects/active/active.h"
#include "script/builtins/builtin_table.h"
#include "script/builtins/native_table.h"
#include "players/world/world_player.h"
#include "script/script_test_fakes.h"
#include "tests/support/fuzz.h"

namespace unit_command_builtins_test {
namespace {

using namespace unittest;

constexpr int kTwin = 148; // index n of the unit type is n + 148 of the unit-command type

// An active object that notes the last command it received and keeps nothing.
class Receiving : public CActive {
public:
    int ReceiveCommand(CCommand* command) override
    {
        ++received;
        number = command->GetNumber();
        std::copy(std::begin(command->m_bytes), std::end(command->m_bytes), bytes);
        parameter = command->m_parameter;
        templateA = command->m_templateA;
        templateB = command->m_templateB;
        target = command->GetTarget();
        refs = command->m_refCount;
        return 1;
    }
    int received = 0;
    uint16_t number = 0;
    uint8_t bytes[6] = {};
    int32_t parameter = 0, templateA = 0, templateB = 0;
    CGameObject* target = nullptr;
    int32_t refs = 0;
};

// A map object that is not active.
class Plain : public CMapObject {};

// The command each order built-in gives, derived from its name.
uint16_t ExpectedCommand(const std::string& name)
{
    static const std::map<std::string, uint16_t> named = {
        {"CommandStop", 5},
        {"CommandLand", 6},
        {"CommandMove", 7},
        {"CommandMoveToSpecialDestination", 8},
        {"CommandMoveToWorld", 9},
        {"CommandAttack", 10},
        {"CommandAttackOnPoint", 11},
        {"CommandEscort", 12},
        {"CommandHoldPosition", 13},
        {"CommandPatrol", 14},
        {"CommandRepair", 15},
        {"CommandConvert", 16},
        {"CommandUpgrade", 17},
        {"CommandEnter", 24},
        {"CommandSupplyAmmo", 25},
        {"CommandRecycleUnit", 26},
        {"CommandSiegeMode", 27},
        {"CommandBuildTrench", 29},
        {"CommandBuildFlatTerrain", 30},
        {"CommandBuildWall", 31},
        {"CommandBuildRoad", 32},
        {"CommandBuildWideBridge", 33},
        {"CommandBuildNarrowBridge", 34},
        {"CommandMineTerrainClose", 35},
        {"CommandMineTerrainMedium", 36},
        {"CommandMineTerrainFar", 37},
        {"CommandMineTerrainLine", 38},
        {"CommandMoveToSupplyCenterForLoading", 39},
        {"CommandTransporterGetUnit", 40},
        {"CommandTransporterPutUnit", 41},
        {"CommandTransporterPutUnitToPoint", 42},
        {"CommandTransporterDropUnit", 43},
        {"CommandTransporterDropUnitToPoint", 44},
        {"CommandTransporterSetAutoGetUnit", 46},
        {"CommandTransporterSetAutoPutUnit", 47},
        {"CommandTransporterAirBridgeLine", 48},
        {"CommandMovingBuildingToSiegeMode", 49},
        {"CommandSetLights", 51},
        {"CommandSetAttackMode", 52},
        {"CommandSetMovementMode", 53},
        {"CommandBuildingSuperAttack", 295},
        {"CommandBuildingSpyFlight", 296},
        {"CommandBuildingTurnOnOff", 300},
        {"CommandBuildingAutodestruction", 301},
        {"CommandSoldBuilding", 302},
        {"CommandBuildingAddObjectToProduction", 303},
        {"CommandBuildingRemoveObjectFromProduction", 304},
        {"CommandBuildingToMobileMode", 305},
        {"CommandBuildingMakeActive", 306},
        {"CommandBuildingMakeActiveProductionAirport", 307},
        {"CommandBuildingMakeActiveTransportAirport", 308},
        {"CommandBuildingSetGateMode", 309},
        {"BeginRecord", 289},
        {"EndRecord", 290},
        {"ExecuteRecord", 291},
        {"BeginQuickRecord", 292},
        {"EndQuickRecord", 293},
        {"RepeatRecordExecution", 294},
    };
    if (auto it = named.find(name); it != named.end())
        return it->second;
    static const std::pair<const char*, uint16_t> families[] = {
        {"CommandUserNoParam", 59}, {"CommandUserObject", 79},      {"CommandUserPoint", 89},
        {"CommandUserLine", 99},    {"CommandUserDoubleLine", 109}, {"CommandUserArea", 119},
    };
    for (const auto& [family, first] : families) {
        const std::string prefix = family;
        if (name.size() == prefix.size() + 1 && name.compare(0, prefix.size(), prefix) == 0)
            return uint16_t(first + (name.back() - '0'));
    }
    return 0;
}

class UnitCommandBuiltinsTest : public UnitTest {
protected:
    uint32_t Word(CGameObject* object)
    {
        return object != nullptr ? handles.HandleOf(static_cast<CRefPersistent*>(object)) : 0;
    }
    void Call(int index, CGameObject* receiver, std::vector<uint32_t> args = {})
    {
        std::vector<uint32_t> words{Word(receiver)};
        words.insert(words.end(), args.begin(), args.end());
        ASSERT_EQ(words.size(), size_t(GetBuiltinDescriptor(index).WordCount())) << index;
        SBuiltinCall call{index, words};
        CallBuiltin(call);
        EXPECT_FALSE(call.endScriptCall) << index;
    }
    static std::vector<uint32_t> Ints(std::initializer_list<int> values)
    {
        std::vector<uint32_t> words;
        for (int v : values)
            words.push_back(uint32_t(v));
        return words;
    }
    CUnit* Unit()
    {
        CUnit* unit = MakeUnit();
        unit->GetScript()->SetVariableWord(Var::Reply, 0);
        return unit;
    }
    std::vector<uint32_t> Args(CUnit* unit)
    {
        std::vector<uint32_t> args;
        for (int i = 0; i < 6; ++i)
            args.push_back(ScriptWord(unit, Var::Args + i));
        return args;
    }
};

// Every order built-in of both types builds the record its name calls for: the command, each int
// cut to its low byte in argument order (the production built-ins keep the whole int in the
// parameter), the object as the counted target; the other fields as constructed. The handler
// gives its own reference back, so no record stays behind.
TEST_F(UnitCommandBuiltinsTest, EveryOrderBuiltinBuildsTheRecordItsNameCallsFor)
{
    auto* receiver = new Receiving;
    auto* target = new Receiving;
    const int32_t targetRefs = target->GetRefCount();
    const uint16_t liveRecords = CCommand::GetPool().GetLiveCount();
    int checked = 0;
    for (int index = 2252; index <= 2511; ++index) {
        if (index > 2363 && index < 2400 && !(index >= 2373 && index <= 2378))
            continue;
        const SBuiltinDescriptor& d = GetBuiltinDescriptor(index);
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(IsBuiltinBound(index));
        const uint16_t command = ExpectedCommand(d.name);
        ASSERT_NE(command, 0) << "no order built-in";
        std::vector<uint32_t> args;
        int ints = 0;
        bool object = false;
        for (int i = 0; i < d.ParamCount(); ++i) {
            if (d.params[size_t(i)] == EScriptType::Int)
                args.push_back(uint32_t(0x1F00 + 17 * ++ints)); // low bytes 0x11, 0x22, ...
            else {
                args.push_back(Word(target));
                object = true;
            }
        }
        receiver->received = 0;
        Call(index, receiver, args);
        ASSERT_EQ(receiver->received, 1);
        EXPECT_EQ(receiver->number, command);
        EXPECT_EQ(receiver->refs, 1) << "the handler's own reference only";
        const bool production = command == 303 || command == 304;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(receiver->bytes[i], !production && i < ints ? 17 * (i + 1) : 0) << "byte " << i;
        EXPECT_EQ(receiver->parameter, production ? int32_t(0x1F00 + 17) : 0);
        EXPECT_EQ(receiver->templateA, -1);
        EXPECT_EQ(receiver->templateB, -1);
        EXPECT_EQ(receiver->target, object ? target : nullptr);
        EXPECT_EQ(target->GetRefCount(), targetRefs) << "the target's reference went with the record";
        ++checked;
    }
    EXPECT_EQ(CCommand::GetPool().GetLiveCount(), liveRecords);
    EXPECT_EQ(checked, 112 * 2 + 6);

    // A null object leaves the record without a target.
    Call(2358, receiver, {0});
    EXPECT_EQ(receiver->number, 10);
    EXPECT_EQ(receiver->target, nullptr);
    Call(2459, receiver, {0});
    EXPECT_EQ(receiver->number, 81);
    EXPECT_EQ(receiver->target, nullptr);
    receiver->Release();
    target->Release();
}

// What the unit's own script entry reads back, through the unit-type index and its twin alike:
// the point and line bytes unsigned, the value of command 52 as a signed byte, the target as its
// handle (0 for none).
TEST_F(UnitCommandBuiltinsTest, TheUnitsScriptReadsTheOrderBack)
{
    CUnit* other = MakeUnit();
    const uint32_t otherWord = Word(other);
    struct SCase {
        int index;
        std::vector<uint32_t> args;
        uint32_t command;
        std::vector<uint32_t> read;
    };
    const SCase cases[] = {
        {2361, Ints({300, 20, 1}), 7, {44, 20, 1}},
        {2325, Ints({200}), 52, {uint32_t(-56)}},
        {2359, Ints({200}), 9, {200}},
        {2344, Ints({10, 12, 0, 20, 12, 0}), 31, {10, 12, 0, 20, 12, 0}},
        {2293, Ints({1, 2, 0, 10, 20, 1}), 99, {1, 2, 0, 10, 20, 1}},
        {2264, Ints({-1, 256, 7, 8, 9, 10}), 128, {255, 0, 7, 8, 9, 10}},
        {2303, Ints({300, 5, 0}), 89, {44, 5, 0}},
        {2323, {}, 59, {}},
        {2314, {}, 68, {}},
        {2363, {}, 5, {}},
        {2358, {otherWord}, 10, {otherWord}},
        {2358, {0}, 10, {0}},
        {2313, {otherWord}, 79, {otherWord}},
    };
    for (const SCase& c : cases) {
        for (const int index : {c.index, c.index + kTwin}) {
            SCOPED_TRACE(GetBuiltinDescriptor(index).name + std::string(" ") + std::to_string(index));
            CUnit* unit = Unit();
            Call(index, unit, c.args);
            EXPECT_EQ(ScriptWord(unit, Var::Calls), 1u);
            EXPECT_EQ(ScriptWord(unit, Var::Last), c.command);
            std::vector<uint32_t> expected = c.read;
            expected.resize(6, kUnsetArgument);
            EXPECT_EQ(Args(unit), expected);
        }
    }
}

// Recording collects the orders in the queue without running them; a second BeginRecord keeps
// them; ExecuteRecord plays from the first; an order while recording is off ends the playback and
// runs at once. A user command is recorded like any order.
TEST_F(UnitCommandBuiltinsTest, RecordingCollectsOrdersAndPlaysThemBack)
{
    CUnit* unit = Unit();
    Call(2378, unit); // BeginRecord
    Call(2361, unit, {1, 1, 0});
    Call(2361, unit, {2, 2, 0});
    Call(2378, unit);
    Call(2451, unit, {3, 3, 0}); // CommandUserPoint0 of the unit-command type
    Call(2377, unit);            // EndRecord
    EXPECT_EQ(ScriptWord(unit, Var::Calls), 0u) << "nothing ran while recording";
    const TRefPtrArray<CCommand>& queue = unit->GetQueue();
    ASSERT_EQ(queue.GetCount(), 3) << "the second BeginRecord kept the queue";
    EXPECT_EQ(queue[0]->GetNumber(), 7);
    EXPECT_EQ(queue[1]->m_bytes[0], 2);
    EXPECT_EQ(queue[2]->GetNumber(), 89);

    Call(2373, unit); // ExecuteRecord
    ASSERT_NE(unit->GetCurrentCommand(), nullptr);
    EXPECT_EQ(unit->GetCurrentCommand(), queue[0]) << "playback starts at the first order";
    EXPECT_EQ(unit->GetQueueMode() & QueueMode::Running, QueueMode::Running);
    Call(2374, unit); // RepeatRecordExecution
    EXPECT_EQ(unit->GetQueueMode() & QueueMode::Repeat, QueueMode::Repeat);

    Call(2363, unit); // CommandStop
    EXPECT_EQ(unit->GetQueue().GetCount(), 0) << "the playback ended";
    EXPECT_EQ(unit->GetQueuePosition(), -1);
    EXPECT_EQ(ScriptWord(unit, Var::Last), 5u);
    EXPECT_EQ(ScriptWord(unit, Var::Calls), 1u);

    // Quick recording runs what it records.
    Call(2376, unit); // BeginQuickRecord
    Call(2361, unit, {4, 4, 0});
    unit->RunCurrentCommand();
    EXPECT_EQ(ScriptWord(unit, Var::Last), 7u);
    Call(2375, unit); // EndQuickRecord
    EXPECT_EQ(unit->GetQueueMode() & (QueueMode::Recording | QueueMode::QuickRecording), 0u);
}

// A rejected receiver (null or not active) gets the report of the built-in's shape, naming the
// built-in and showing the receiver word; no record is made.
TEST_F(UnitCommandBuiltinsTest, RejectedReceiversGetTheReportOfTheirShape)
{
    auto* plain = new Plain;
    const uint32_t plainWord = Word(plain);
    char plainText[16];
    std::snprintf(plainText, sizeof plainText, "%08X", plainWord);
    const uint16_t liveRecords = CCommand::GetPool().GetLiveCount();
    struct SCase {
        int index;
        bool plainReceiver;
        std::vector<uint32_t> args;
        std::string shown;
    };
    const SCase cases[] = {
        {2354, false, Ints({1, 2, 3}), "00000000)->CommandPatrol(1,2,3)"},
        {2471, true, {}, std::string(plainText) + ")->CommandUserNoParam0()"},
        {2323, false, {}, "00000000)->CommandUserNoParam0()"},
        {2358, true, {0x1234}, std::string(plainText) + ")->CommandAttack(00001234)"},
        {2290, false, Ints({1, 2, 0, 10, 20, -1}), "00000000)->CommandUserLine3(1,2,0,10,20,-1)"},
        {2262, false, Ints({-1}), "00000000)->CommandBuildingAddObjectToProduction(-1)"},
        {2378, true, {}, std::string(plainText) + ")->BeginRecord()"},
    };
    for (const SCase& c : cases) {
        CRecordingPrinter printed;
        Call(c.index, c.plainReceiver ? static_cast<CGameObject*>(plain) : nullptr, c.args);
        EXPECT_EQ(printed.m_text, "\nError in script -> (" + c.shown);
    }
    EXPECT_EQ(CCommand::GetPool().GetLiveCount(), liveRecords);
    plain->Release();
}

// Scripts pass any words: each fuzz input is a run of calls of the unit built-ins (a byte for the
// built-in, a byte for the receiver, then the argument words, each either a raw word or the handle
// of one of the objects). No call may crash, end the script call or leave a command record behind
// once the objects are gone.
TEST_F(UnitCommandBuiltinsTest, AnyScriptWordsLeaveNoRecordBehind)
{
    std::vector<int> indices;
    for (int index = 2252; index <= 2511; ++index)
        if (!(GetBuiltinDescriptor(index).flags & OneWord))
            indices.push_back(index);
    const uint16_t liveRecords = CCommand::GetPool().GetLiveCount();
    CFakeGuestMemory memory;
    const uint32_t names[] = {memory.StoreText("unit_calls_other"), memory.StoreText(""), 0x7fffffffu};
    CRecordingPrinter printed; // the reports of rejected calls

    auto run = [&](const uint8_t* data, size_t size) {
        std::vector<CGameObject*> objects;
        for (int i = 0; i < 3; ++i) {
            CUnit* unit = NewUnit();
            unit->PlaceOnTile(2 + 3 * i, 2, 0, 0, 1, 0);
            objects.push_back(unit);
        }
        objects.push_back(new Receiving);
        objects.push_back(new Plain);
        auto* player = new CWorldPlayer;
        std::vector<uint32_t> words;
        for (CGameObject* object : objects)
            words.push_back(Word(object));
        words.push_back(handles.HandleOf(static_cast<CRefPersistent*>(player)));
        words.push_back(0);
        size_t at = 0;
        auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
        while (at < size) {
            const int index = indices[next() % indices.size()];
            const SBuiltinDescriptor& d = GetBuiltinDescriptor(index);
            std::vector<uint32_t> call{words[next() % words.size()]};
            for (int i = 0; i < d.ParamCount(); ++i) {
                const uint8_t kind = next();
                if (d.params[size_t(i)] == EScriptType::Str) {
                    call.push_back(names[kind % std::size(names)]);
                } else if (kind & 1) {
                    call.push_back(words[(kind >> 1) % words.size()]);
                } else {
                    uint32_t word = 0;
                    for (int b = 0; b < 4; ++b)
                        word = word << 8 | next();
                    call.push_back(word);
                }
            }
            SBuiltinCall builtin{index, call};
            builtin.memory = &memory;
            CallBuiltin(builtin);
            ASSERT_FALSE(builtin.endScriptCall) << d.name;
        }
        // Destroyed objects lose their handles, as the script runtime's table forgets them.
        handles.Forget(static_cast<CRefPersistent*>(player));
        for (CGameObject* object : objects) {
            handles.Forget(static_cast<CRefPersistent*>(object));
            if (auto* unit = dynamic_cast<CUnit*>(object)) {
                unit->SetOwner(nullptr);
                unit->DropObjectLinks();
            }
            object->Release();
        }
        player->Release();
        printed.m_text.clear();
        ASSERT_EQ(CCommand::GetPool().GetLiveCount(), liveRecords);
    };
    std::vector<testsupport::Bytes> seeds = {
        {109, 0, 1, 0, 0, 1, 44, 1, 0, 0, 0, 20, 1, 0, 0, 0, 1}, // CommandMove on the first unit
        {126, 1, 0},                                             // BeginRecord
        {106, 2, 3},                                             // CommandAttack on another unit
        {0, 0, 1, 0, 0, 0, 2},                                   // CommandBuildingSetGateMode
        {118, 0, 0, 0, 0, 0, 5},                                 // SetUnitScript
    };
    testsupport::FuzzReader(seeds, 400, run);
}

} // namespace
} // namespace unit_command_builtins_test
