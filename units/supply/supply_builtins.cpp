// The supply-carrier built-ins: each takes the receiving carrier from its first word and answers
// 0 (doing nothing) without one; otherwise it runs one operation of the carrier. Objects pass as
// guest handles.
#include "units/supply/supply_builtins.h"

#include <type_traits>

#include "platform/x86/guest_handles.h"
#include "script/builtins/builtin_rows.h"
#include "script/builtins/native_table.h"
#include "units/supply/supply_carrier.h"
#include "units/unit_services.h"

namespace {

// Answers null when there is no handle table. The cast relies on a handle standing for a
// CRefPersistent, so callers narrow the result with dynamic_cast before using it as a carrier or a
// game object.
CRefPersistent* ObjectOfWord(uint32_t word)
{
    CGuestHandles* handles = UnitScriptHandles();
    return handles != nullptr ? static_cast<CRefPersistent*>(handles->ObjectOf(word)) : nullptr;
}

// The object is cast to CRefPersistent first, the same base that ObjectOfWord casts back to, so
// the pointer has one form in both directions. A null object or an absent table gives handle 0.
uint32_t HandleOf(CGameObject* object)
{
    CGuestHandles* handles = UnitScriptHandles();
    return handles != nullptr && object != nullptr ? handles->HandleOf(static_cast<CRefPersistent*>(object)) : 0;
}

// A receiver that is no CSupplyCarrier is treated like an absent one, because the dynamic_cast
// yields null for both.
template <class F>
uint32_t OnCarrier(const SBuiltinCall& call, F f)
{
    auto* carrier = dynamic_cast<CSupplyCarrier*>(ObjectOfWord(call.Word(0)));
    if (carrier == nullptr)
        return 0;
    // Chosen at compile time from what the body returns. An operation without a result answers 0,
    // so a script cannot tell it from a call without a carrier; a negative result passes as its
    // 32-bit pattern.
    if constexpr (std::is_void_v<decltype(f(*carrier))>) {
        f(*carrier);
        return 0;
    } else {
        return uint32_t(f(*carrier));
    }
}

struct SEntry {
    int index;
    BuiltinHandler handler;
};

// The outer lambda captures nothing, which lets it stand in a constant table. The inner one
// captures the call by reference, so a body can read further argument words, as AssignTarget does
// with word 1.
#define CARRIER_ENTRY(n, body)                                                                                         \
    {                                                                                                                  \
        n, [](SBuiltinCall& call) -> uint32_t {                                                                        \
            return OnCarrier(call, [&]([[maybe_unused]] CSupplyCarrier & c) body);                                     \
        }                                                                                                              \
    }

// Some entries work in groups, and the one returning x has to run first because it refreshes the
// stored place: FindTargetPoint before GetResultValue and GetResultLayer, StoreHomePoint before
// GetStoredValueA and GetStoredValueB, GetHomePoint before GetHomeValue and GetHomeLayer.
// IsTargetActive answers 1 when the current recipient is lost, not when it is there.
const SEntry kEntries[] = {
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "GetCellUnit"), { return HandleOf(c.FindNearestSupplyCenter()); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "ApproachCurrentTarget"), { c.AlertRecipient(); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "GetTargetStatus"),
                  {
                      int height = 0;
                      return c.IsAtRecipient(&height);
                  }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "GetResultLayer"), { return c.ServicePlace().Layer(); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "GetResultValue"), { return c.ServicePlace().TileY(); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "FindTargetPoint"), { return c.ComputeServicePlace(); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "NextTarget"), { return c.NextRecipient(); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "IsTargetActive"), { return c.IsRecipientLost(); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "CheckTarget"), { return c.IsRecipientServable(); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "GetCurrentTarget"), { return HandleOf(c.GetRecipient()); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "GetStoredValueB"), { return int32_t(c.GetSupplyCenterTile().z); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "GetStoredValueA"), { return int32_t(c.GetSupplyCenterTile().y); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "StoreHomePoint"), { return c.GetSupplyCenterTileX(); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "GetHomeLayer"), { return c.GetDockPosition().Layer(); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "GetHomeValue"), { return c.GetDockPosition().TileY(); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "GetHomePoint"), { return c.GetDockX(); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "GetLinkedTarget"), { return HandleOf(c.GetSupplyCenter()); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "AssignTarget"),
                  {
                      auto* building = dynamic_cast<CGameObject*>(ObjectOfWord(call.Word(1)));
                      return building != nullptr ? c.SetSupplyCenter(building) : 0;
                  }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "HasTargets"), { return c.HasOrders(); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "IsState25B"), { return c.IsServing(); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "IsState25A"), { return c.IsDocking(); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "SetOrder20"), { c.SetOrder(SupplyOrder::Serve); }),
    CARRIER_ENTRY(BuiltinIndex(EScriptType::Type5, "SetOrder19"), { c.SetOrder(SupplyOrder::Dock); }),
};

} // namespace

// Binding and unbinding walk the same table, so a new row in kEntries is covered in both
// directions.
void BindSupplyCarrierBuiltins(bool bind)
{
    for (const SEntry& entry : kEntries) {
        if (bind)
            BindBuiltin(entry.index, entry.handler);
        else
            UnbindBuiltin(entry.index);
    }
}
