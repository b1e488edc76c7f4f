// The repairer built-ins: each takes the receiving repairer from its first word and answers 0
// (doing nothing) for any other receiver; objects pass as guest handles.
#include "units/repairer/repairer_builtins.h"

#include <type_traits>

#include "platform/x86/guest_handles.h"
#include "script/builtins/builtin_rows.h"
#include "script/builtins/native_table.h"
#include "units/repairer/repairer.h"
#include "units/repairer/repairer_tool.h"
#include "units/unit_services.h"

namespace {

// Turns a guest handle into the host object behind it. The answer is null when no handle table
// exists, so callers have to test it or pass it through a cast that keeps null.
CRefPersistent* ObjectOfWord(uint32_t word)
{
    CGuestHandles* handles = UnitScriptHandles();
    // The static_cast makes no run-time check of the object's class; the dynamic_cast in each
    // caller does the narrowing to the class it needs.
    return handles != nullptr ? static_cast<CRefPersistent*>(handles->ObjectOf(word)) : nullptr;
}

// A handle that resolves to nothing, or to something other than a CGameObject, comes out as null.
// The rows below hand that null straight on, so the repairer method they call is the one that
// decides what null means.
CGameObject* ArgumentObject(const SBuiltinCall& call, int index)
{
    return dynamic_cast<CGameObject*>(ObjectOfWord(call.Word(index)));
}

// Shared front end of the rows: it resolves the receiver, runs the row's body on it and turns the
// result into the guest's 32-bit answer. Word 0 is the receiver, so a row's own arguments start at
// index 1.
template <class F>
uint32_t OnRepairer(const SBuiltinCall& call, F f)
{
    auto* repairer = dynamic_cast<CRepairer*>(ObjectOfWord(call.Word(0)));
    if (repairer == nullptr)
        return 0;
    // The choice is made at compile time because a void result cannot be converted to uint32_t;
    // the branch that does not fit the body is never instantiated.
    if constexpr (std::is_void_v<decltype(f(*repairer))>) {
        f(*repairer);
        return 0;
    } else {
        // A negative int keeps its bit pattern, so -1 reaches the script as 0xFFFFFFFF. A 0 is
        // ambiguous: from FindDockPoint it can be tile x 0 or a receiver that is no repairer.
        return uint32_t(f(*repairer));
    }
}

// The tool's answer to an ability test; 0 without a tool.
template <class F>
int ToolAnswer(CRepairer& r, F f)
{
    CRepairerTool* tool = r.GetTool();
    // The null test comes first, so f never runs without a tool. A non-zero answer is folded to 1,
    // for example 4 becomes 1.
    return tool != nullptr && f(*tool) != 0 ? 1 : 0;
}

struct SEntry {
    int index;
    BuiltinHandler handler;
};

// The outer lambda captures nothing and gets the call as its parameter; the inner one captures by
// reference, which lets a body use both r and call. Braces do not shield commas from the
// preprocessor, so a comma in body must stand inside parentheses.
#define REPAIRER_ENTRY(n, body)                                                                                        \
    {                                                                                                                  \
        n, [](SBuiltinCall& call) -> uint32_t {                                                                        \
            return OnRepairer(call, [&]([[maybe_unused]] CRepairer & r) body);                                         \
        }                                                                                                              \
    }

// Go by the bodies, not the script names: CanRepairObject tests an upgrade, CanSupplyObject a
// conversion and CanHealObject a repair. FindDockPoint must run before GetCarryResultA and
// GetCarryResultB, since it returns x and they read y and layer from the position it stored in the
// same repairer.
const SEntry kEntries[] = {
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "ReleaseCarried"), { r.UnmarkTarget(); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "CarryObject"), { r.MarkTarget(ArgumentObject(call, 1)); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "SetCarryFlagC"),
                   { r.SetSkipUpgrade(UpgradeKind::TemplateLimit, call.Int(1)); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "SetCarryFlagB"),
                   { r.SetSkipUpgrade(UpgradeKind::Type, call.Int(1)); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "SetCarryFlagA"),
                   { r.SetSkipUpgrade(UpgradeKind::Equipment, call.Int(1)); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "GetCarryResultB"), { return int(r.WorkPosition().layer); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "GetCarryResultA"), { return int(r.WorkPosition().y); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "FindDockPoint"),
                   { return r.ComputeWorkPosition(ArgumentObject(call, 1)); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "CanUnloadAt"),
                   { return r.CanServiceAt(ArgumentObject(call, 1), call.Int(2), call.Int(3), call.Int(4)) ? 1 : 0; }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "CanCarry"),
                   { return r.CanReach(ArgumentObject(call, 1)) ? 1 : 0; }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "CanRepairObject"),
                   { return r.CanUpgrade(ArgumentObject(call, 1)) ? 1 : 0; }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "CanSupplyObject"),
                   { return r.CanConvert(ArgumentObject(call, 1)) ? 1 : 0; }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "CanHealObject"),
                   { return r.CanRepair(ArgumentObject(call, 1)) ? 1 : 0; }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "IsServiceEnabled"),
                   { return ToolAnswer(r, [](CRepairerTool& t) { return t.CanUpgrade(); }); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "GetServiceValue5"),
                   { return ToolAnswer(r, [](CRepairerTool& t) { return t.CanConvertBuildings(); }); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "GetServiceValue4"),
                   { return ToolAnswer(r, [](CRepairerTool& t) { return t.CanConvertUnits(); }); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "GetServiceValue3"),
                   { return ToolAnswer(r, [](CRepairerTool& t) { return t.CanConvertDisabledBuildings(); }); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "GetServiceValue2"),
                   { return ToolAnswer(r, [](CRepairerTool& t) { return t.CanConvertDisabledUnits(); }); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "GetServiceValue1"),
                   { return ToolAnswer(r, [](CRepairerTool& t) { return t.CanRepairBuildings(); }); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "GetServiceValue0"),
                   { return ToolAnswer(r, [](CRepairerTool& t) { return t.CanRepairUnits(); }); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "IsServiceState3"), { return r.IsUpgrading(); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "IsServiceState2"), { return r.IsConverting(); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "IsServiceState1"), { return r.IsRepairing(); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "SetOrderService18"),
                   { r.OrderJob(RepairerOrder::Upgrade, ArgumentObject(call, 1)); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "SetOrderService17"),
                   { r.OrderJob(RepairerOrder::Convert, ArgumentObject(call, 1)); }),
    REPAIRER_ENTRY(BuiltinIndex(EScriptType::Type4, "SetOrderService16"),
                   { r.OrderJob(RepairerOrder::Repair, ArgumentObject(call, 1)); }),
};

} // namespace

void BindRepairerBuiltins(bool bind)
{
    // Binding and unbinding walk the same table, so a row added there is covered in both
    // directions.
    for (const SEntry& entry : kEntries) {
        if (bind)
            BindBuiltin(entry.index, entry.handler);
        else
            UnbindBuiltin(entry.index);
    }
}
