// The lifter built-ins: each takes the receiving lifter from its first word and answers 0 (doing
// nothing) for any other receiver; objects pass as guest handles, the rest as 32-bit integers.
#include "units/lifter/lifter_builtins.h"

#include <type_traits>

#include "platform/x86/guest_handles.h"
#include "script/builtins/builtin_rows.h"
#include "script/builtins/native_table.h"
#include "units/lifter/lifter_unit.h"
#include "units/unit_services.h"

namespace {

// Answers null while there is no handle table. The result is only known as a CRefPersistent, so
// the callers narrow it with dynamic_cast, which also lets null through as null.
CRefPersistent* ObjectOfWord(uint32_t word)
{
    CGuestHandles* handles = UnitScriptHandles();
    return handles != nullptr ? static_cast<CRefPersistent*>(handles->ObjectOf(word)) : nullptr;
}

// Word 0 is the receiver, so the arguments of a built-in start at word 1. The callable runs only
// after the cast has succeeded and may therefore use the lifter without a null test.
template <class F>
uint32_t OnLifter(const SBuiltinCall& call, F f)
{
    auto* lifter = dynamic_cast<CLifterUnit*>(ObjectOfWord(call.Word(0)));
    if (lifter == nullptr)
        return 0;
    // The branch is chosen at compile time because a void result cannot be converted to uint32_t;
    // such operations answer 0, the same as a wrong receiver.
    if constexpr (std::is_void_v<decltype(f(*lifter))>) {
        f(*lifter);
        return 0;
    } else {
        return uint32_t(f(*lifter));
    }
}

struct SEntry {
    int index;
    BuiltinHandler handler;
};

// The outer lambda captures nothing, while the inner one reaches the call by reference so that the
// body can read its arguments. A comma in the body must stand inside parentheses, or the
// preprocessor would split the body into further macro arguments.
#define LIFTER_ENTRY(n, body)                                                                                          \
    {                                                                                                                  \
        n, [](SBuiltinCall& call) -> uint32_t {                                                                        \
            return OnLifter(call, [&]([[maybe_unused]] CLifterUnit & l) body);                                         \
        }                                                                                                              \
    }

// The GetFoundPoint entries read the place shared by the whole session, not one kept in the
// receiver, so a script should read them right after a FindFreePoint that answered nonzero;
// another lifter's search overwrites them. They still need a lifter as receiver. The SetOrder
// entries return 0 whether or not the order was accepted.
const SEntry kEntries[] = {
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "IsNotNull"),
                 { return l.AcceptsLoad(dynamic_cast<CGameObject*>(ObjectOfWord(call.Word(1)))); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "ClearTargetPointB"), { l.ClearSecondMark(); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "SetTargetPointB"),
                 { l.SetSecondMark(call.Int(1), call.Int(2), call.Int(3)); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "ClearTargetPointA"), { l.ClearFirstMark(); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "SetTargetPointA"),
                 { l.SetFirstMark(call.Int(1), call.Int(2), call.Int(3)); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "GetFoundPointZ"), { return int(FoundPutDownPlace().layer); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "GetFoundPointY"), { return int(FoundPutDownPlace().y); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "GetFoundPointX"), { return int(FoundPutDownPlace().x); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "FindFreePoint"),
                 { return l.FindPutDownPlace(call.Int(1), call.Int(2), call.Int(3), call.Int(4)); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "FindUnitAt"),
                 { return l.CanPickUpAt(call.Int(1), call.Int(2), call.Int(3)); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "CanEnterAt"),
                 { return l.CanPutDownAt(call.Int(1), call.Int(2), call.Int(3)); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "HasPassenger"), { return l.IsCarrying(); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "IsState43C"), { return l.IsDropping(); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "IsState43B"), { return l.IsPuttingDown(); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "IsState43A"), { return l.IsPickingUp(); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "SetOrder25"),
                 { l.OrderLift(LifterOrder::Drop, call.Int(1), call.Int(2), call.Int(3)); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "SetOrder24"),
                 { l.OrderLift(LifterOrder::PutDown, call.Int(1), call.Int(2), call.Int(3)); }),
    LIFTER_ENTRY(BuiltinIndex(EScriptType::Type10, "SetOrder23"),
                 { l.OrderLift(LifterOrder::PickUp, call.Int(1), call.Int(2), call.Int(3)); }),
};

} // namespace

// Binding and unbinding walk the same table, so an entry added there is also removed again without
// further changes.
void BindLifterBuiltins(bool bind)
{
    for (const SEntry& entry : kEntries) {
        if (bind)
            BindBuiltin(entry.index, entry.handler);
        else
            UnbindBuiltin(entry.index);
    }
}
