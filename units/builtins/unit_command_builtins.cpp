// The order built-ins of the unit and unit-command script types: a script gives an object an
// order the way the interface does. Each handler takes a command record from the pool, fills its
// number and parameters by the built-in's shape, hands it to the receiver's ReceiveCommand (which
// queues it, runs it at once through the receiver's own script entry, or executes a building
// command) and drops its own reference. The 112 handlers of the unit type (2252-2363) are shared
// with the unit-command type (2400-2511, index n + 148); the six recording switches (2373-2378)
// belong to the unit type only.
//
// Only the receiver is tested (an active object); a rejected receiver gets the error report that
// fits the shape and nothing else, the pool is not touched. Values are not range-checked: each
// parameter byte takes the low 8 bits of its argument, as the receiving script reads them back.

#include <array>
#include <cstdint>

#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "platform/x86/guest_handles.h"
#include "script/builtins/builtin_rows.h"
#include "script/builtins/builtin_table.h"
#include "script/builtins/native_table.h"
#include "script/script_error.h"
#include "units/builtins/unit_builtins.h"
#include "units/unit_services.h"

namespace {

// What a built-in puts into the record after the receiver.
enum class EShape : uint8_t {
    None,   // only the number
    Point,  // x, y, z into bytes 0-2
    Value,  // v into byte 0
    Target, // an object as the target (null leaves none)
    Line,   // two points into bytes 0-2 and 3-5
    Param,  // an int into the 32-bit parameter
};

struct SOrder {
    uint16_t command = 0;
    EShape shape = EShape::None;
};

constexpr int kFirstUnitOrder = BuiltinIndex(EScriptType::Unit, "CommandBuildingSetGateMode");
constexpr int kLastUnitOrder = BuiltinIndex(EScriptType::Unit, "CommandStop");
constexpr int kCommandsTypeOffset = 148; // index n of the unit type is n + 148 of the unit-command type
constexpr int kOrderCount = kLastUnitOrder - kFirstUnitOrder + 1;
constexpr int kFirstRecording = BuiltinIndex(EScriptType::Unit, "ExecuteRecord");
constexpr int kLastRecording = BuiltinIndex(EScriptType::Unit, "BeginRecord");

// The command and shape of each shared handler, by unit-type index.
constexpr std::array<SOrder, kOrderCount> MakeOrders()
{
    std::array<SOrder, kOrderCount> t{};
    auto set = [&t](int index, uint16_t command, EShape shape) {
        t[size_t(index - kFirstUnitOrder)] = {command, shape};
    };
    // Building commands, executed at once by the receiver.
    set(BuiltinIndex(EScriptType::Unit, "CommandBuildingSetGateMode"), 309, EShape::Value);
    set(BuiltinIndex(EScriptType::Unit, "CommandBuildingMakeActiveTransportAirport"), 308, EShape::None);
    set(BuiltinIndex(EScriptType::Unit, "CommandBuildingMakeActiveProductionAirport"), 307, EShape::None);
    set(BuiltinIndex(EScriptType::Unit, "CommandBuildingMakeActive"), 306, EShape::None);
    set(BuiltinIndex(EScriptType::Unit, "CommandBuildingToMobileMode"), 305, EShape::None);
    set(BuiltinIndex(EScriptType::Unit, "CommandSoldBuilding"), 302, EShape::None);
    set(BuiltinIndex(EScriptType::Unit, "CommandBuildingAutodestruction"), 301, EShape::None);
    set(BuiltinIndex(EScriptType::Unit, "CommandBuildingSpyFlight"), 296, EShape::Point);
    set(BuiltinIndex(EScriptType::Unit, "CommandBuildingSuperAttack"), 295, EShape::Point);
    set(BuiltinIndex(EScriptType::Unit, "CommandBuildingRemoveObjectFromProduction"), 304, EShape::Param);
    set(BuiltinIndex(EScriptType::Unit, "CommandBuildingAddObjectToProduction"), 303, EShape::Param);
    set(BuiltinIndex(EScriptType::Unit, "CommandBuildingTurnOnOff"), 300, EShape::Value);
    // User commands: six families of ten, member k at the family's last index minus k.
    for (int k = 0; k < 10; ++k) {
        set(2323 - k, uint16_t(59 + k), EShape::None);
        set(2313 - k, uint16_t(79 + k), EShape::Target);
        set(2303 - k, uint16_t(89 + k), EShape::Point);
        set(2293 - k, uint16_t(99 + k), EShape::Line);
        set(2283 - k, uint16_t(109 + k), EShape::Line);
        set(2273 - k, uint16_t(119 + k), EShape::Line);
    }
    // The unit orders.
    set(BuiltinIndex(EScriptType::Unit, "CommandStop"), 5, EShape::None);
    set(BuiltinIndex(EScriptType::Unit, "CommandLand"), 6, EShape::None);
    set(BuiltinIndex(EScriptType::Unit, "CommandMove"), 7, EShape::Point);
    set(BuiltinIndex(EScriptType::Unit, "CommandMoveToSpecialDestination"), 8, EShape::Point);
    set(BuiltinIndex(EScriptType::Unit, "CommandMoveToWorld"), 9, EShape::Value);
    set(BuiltinIndex(EScriptType::Unit, "CommandAttack"), 10, EShape::Target);
    set(BuiltinIndex(EScriptType::Unit, "CommandAttackOnPoint"), 11, EShape::Point);
    set(BuiltinIndex(EScriptType::Unit, "CommandEscort"), 12, EShape::Target);
    set(BuiltinIndex(EScriptType::Unit, "CommandHoldPosition"), 13, EShape::None);
    set(BuiltinIndex(EScriptType::Unit, "CommandPatrol"), 14, EShape::Point);
    set(BuiltinIndex(EScriptType::Unit, "CommandRepair"), 15, EShape::Target);
    set(BuiltinIndex(EScriptType::Unit, "CommandConvert"), 16, EShape::Target);
    set(BuiltinIndex(EScriptType::Unit, "CommandUpgrade"), 17, EShape::Target);
    set(BuiltinIndex(EScriptType::Unit, "CommandEnter"), 24, EShape::Target);
    set(BuiltinIndex(EScriptType::Unit, "CommandSupplyAmmo"), 25, EShape::None);
    set(BuiltinIndex(EScriptType::Unit, "CommandRecycleUnit"), 26, EShape::None);
    set(BuiltinIndex(EScriptType::Unit, "CommandSiegeMode"), 27, EShape::Value);
    for (int i = 0; i < 10; ++i)   // BuildTrench 29 ... MineTerrainLine 38
        set(2346 - i, uint16_t(29 + i), EShape::Line);
    set(BuiltinIndex(EScriptType::Unit, "CommandMoveToSupplyCenterForLoading"), 39, EShape::Target);
    set(BuiltinIndex(EScriptType::Unit, "CommandTransporterGetUnit"), 40, EShape::Target);
    set(BuiltinIndex(EScriptType::Unit, "CommandTransporterPutUnit"), 41, EShape::None);
    set(BuiltinIndex(EScriptType::Unit, "CommandTransporterPutUnitToPoint"), 42, EShape::Point);
    set(BuiltinIndex(EScriptType::Unit, "CommandTransporterDropUnit"), 43, EShape::None);
    set(BuiltinIndex(EScriptType::Unit, "CommandTransporterDropUnitToPoint"), 44, EShape::Point);
    set(BuiltinIndex(EScriptType::Unit, "CommandTransporterSetAutoGetUnit"), 46, EShape::Point);
    set(BuiltinIndex(EScriptType::Unit, "CommandTransporterSetAutoPutUnit"), 47, EShape::Point);
    set(BuiltinIndex(EScriptType::Unit, "CommandTransporterAirBridgeLine"), 48, EShape::Line);
    set(BuiltinIndex(EScriptType::Unit, "CommandMovingBuildingToSiegeMode"), 49, EShape::None);
    set(BuiltinIndex(EScriptType::Unit, "CommandSetLights"), 51, EShape::Value);
    set(BuiltinIndex(EScriptType::Unit, "CommandSetAttackMode"), 52, EShape::Value);
    set(BuiltinIndex(EScriptType::Unit, "CommandSetMovementMode"), 53, EShape::Value);
    return t;
}

constexpr std::array<SOrder, kOrderCount> kOrders = MakeOrders();

// Every shared handler has a command.
constexpr bool AllFilled()
{
    for (const SOrder& o : kOrders)
        if (o.command == 0)
            return false;
    return true;
}
static_assert(AllFilled());

// The recording switches, by index.
constexpr uint16_t kRecording[] = {291, 294, 293, 292, 290, 289}; // 2373 ... 2378

CGameObject* ObjectOfWord(uint32_t word)
{
    CGuestHandles* handles = UnitScriptHandles();
    if (handles == nullptr || word == 0)
        return nullptr;
    return dynamic_cast<CGameObject*>(static_cast<CRefPersistent*>(handles->ObjectOf(word)));
}

CActive* ActiveReceiver(const SBuiltinCall& call)
{
    CGameObject* object = ObjectOfWord(call.Word(0));
    return object != nullptr && IsKind(object->GetClassId(), ClassId::Active) ? static_cast<CActive*>(object) : nullptr;
}

void ReportRejected(const SBuiltinCall& call, EShape shape)
{
    const char* name = GetBuiltinDescriptor(call.index).name;
    const uint32_t receiver = call.Word(0);
    switch (shape) {
    case EShape::None:
        FormatScriptErrorNoArgs(name, receiver);
        break;
    case EShape::Point:
        FormatScriptErrorInt3(name, receiver, call.Int(1), call.Int(2), call.Int(3));
        break;
    case EShape::Value:
    case EShape::Param:
        FormatScriptErrorInt(name, receiver, call.Int(1));
        break;
    case EShape::Target:
        FormatScriptErrorObject(name, receiver, call.Word(1));
        break;
    case EShape::Line:
        FormatScriptErrorInt6(name, receiver, call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5),
                              call.Int(6));
        break;
    }
}

void Send(SBuiltinCall& call, uint16_t number, EShape shape)
{
    CActive* receiver = ActiveReceiver(call);
    if (receiver == nullptr) {
        ReportRejected(call, shape);
        return;
    }
    CCommand* command = new CCommand(number);
    if (command == nullptr) // the pool is exhausted: the order is lost, as any other would be
        return;
    switch (shape) {
    case EShape::None:
        break;
    case EShape::Line:
        for (int i = 0; i < 3; ++i)
            command->m_bytes[3 + i] = uint8_t(call.Word(size_t(4 + i)));
        [[fallthrough]];
    case EShape::Point:
        for (int i = 0; i < 3; ++i)
            command->m_bytes[i] = uint8_t(call.Word(size_t(1 + i)));
        break;
    case EShape::Value:
        command->m_bytes[0] = uint8_t(call.Word(1));
        break;
    case EShape::Param:
        command->m_parameter = call.Int(1);
        break;
    case EShape::Target:
        command->SetTarget(ObjectOfWord(call.Word(1)));
        break;
    }
    // The receiver keeps references of its own for what it queues or runs.
    receiver->ReceiveCommand(command);
    command->Release();
}

uint32_t OrderHandler(SBuiltinCall& call)
{
    int slot = call.index - kFirstUnitOrder;
    if (slot >= kOrderCount)
        slot -= kCommandsTypeOffset;
    if (slot < 0 || slot >= kOrderCount)
        return 0;
    Send(call, kOrders[size_t(slot)].command, kOrders[size_t(slot)].shape);
    return 0;
}

uint32_t RecordingHandler(SBuiltinCall& call)
{
    const int slot = call.index - kFirstRecording;
    if (slot >= 0 && slot < int(std::size(kRecording)))
        Send(call, kRecording[slot], EShape::None);
    return 0;
}

} // namespace

void BindUnitCommandBuiltins(bool bind)
{
    // Binding the unit-type index binds its unit-command twin as well (the shared handler column).
    for (int index = kFirstUnitOrder; index <= kLastUnitOrder; ++index) {
        if (bind)
            BindBuiltin(index, &OrderHandler);
        else
            UnbindBuiltin(index);
    }
    for (int index = kFirstRecording; index <= kLastRecording; ++index) {
        if (bind)
            BindBuiltin(index, &RecordingHandler);
        else
            UnbindBuiltin(index);
    }
}
