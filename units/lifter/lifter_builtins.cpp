// The lifter built-ins: each takes the receiving lifter from its first word and answers 0 (doing
// nothing) for any other receiver; objects pass as guest handles, the rest as 32-bit integers.
#include "units/lifter/lifter_builtins.h"

#include <type_traits>

#include "platform/x86/guest_handles.h"
#include "script/builtins/native_table.h"
#include "units/lifter/lifter_unit.h"
#include "units/unit_services.h"

namespace {

CRefPersistent* ObjectOfWord(uint32_t word)
{
    CGuestHandles* handles = UnitScriptHandles();
    return handles != nullptr ? static_cast<CRefPersistent*>(handles->ObjectOf(word)) : nullptr;
}

template <class F>
uint32_t OnLifter(const SBuiltinCall& call, F f)
{
    auto* lifter = dynamic_cast<CLifterUnit*>(ObjectOfWord(call.Word(0)));
    if (lifter == nullptr)
        return 0;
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

#define LIFTER_ENTRY(n, body)                                                                                          \
    {                                                                                                                  \
        n, [](SBuiltinCall& call) -> uint32_t {                                                                        \
            return OnLifter(call, [&]([[maybe_unused]] CLifterUnit & l) body);                                         \
        }                                                                                                              \
    }

const SEntry kEntries[] = {
    LIFTER_ENTRY(302, { return l.AcceptsLoad(dynamic_cast<CGameObject*>(ObjectOfWord(call.Word(1)))); }),
    LIFTER_ENTRY(303, { l.ClearSecondMark(); }),
    LIFTER_ENTRY(304, { l.SetSecondMark(call.Int(1), call.Int(2), call.Int(3)); }),
    LIFTER_ENTRY(305, { l.ClearFirstMark(); }),
    LIFTER_ENTRY(306, { l.SetFirstMark(call.Int(1), call.Int(2), call.Int(3)); }),
    LIFTER_ENTRY(307, { return int(FoundPutDownPlace().layer); }),
    LIFTER_ENTRY(308, { return int(FoundPutDownPlace().y); }),
    LIFTER_ENTRY(309, { return int(FoundPutDownPlace().x); }),
    LIFTER_ENTRY(310, { return l.FindPutDownPlace(call.Int(1), call.Int(2), call.Int(3), call.Int(4)); }),
    LIFTER_ENTRY(311, { return l.CanPickUpAt(call.Int(1), call.Int(2), call.Int(3)); }),
    LIFTER_ENTRY(312, { return l.CanPutDownAt(call.Int(1), call.Int(2), call.Int(3)); }),
    LIFTER_ENTRY(313, { return l.IsCarrying(); }),
    LIFTER_ENTRY(314, { return l.IsDropping(); }),
    LIFTER_ENTRY(315, { return l.IsPuttingDown(); }),
    LIFTER_ENTRY(316, { return l.IsPickingUp(); }),
    LIFTER_ENTRY(317, { l.OrderLift(LifterOrder::Drop, call.Int(1), call.Int(2), call.Int(3)); }),
    LIFTER_ENTRY(318, { l.OrderLift(LifterOrder::PutDown, call.Int(1), call.Int(2), call.Int(3)); }),
    LIFTER_ENTRY(319, { l.OrderLift(LifterOrder::PickUp, call.Int(1), call.Int(2), call.Int(3)); }),
};

} // namespace

void BindLifterBuiltins(bool bind)
{
    for (const SEntry& entry : kEntries) {
        if (bind)
            BindBuiltin(entry.index, entry.handler);
        else
            UnbindBuiltin(entry.index);
    }
}
