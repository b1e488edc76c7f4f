// The supply-carrier built-ins: each takes the receiving carrier from its first word and answers
// 0 (doing nothing) without one; otherwise it runs one operation of the carrier. Objects pass as
// guest handles.
#include "units/supply/supply_builtins.h"

#include <type_traits>

#include "platform/x86/guest_handles.h"
#include "script/builtins/native_table.h"
#include "units/supply/supply_carrier.h"
#include "units/unit_services.h"

namespace {

CRefPersistent* ObjectOfWord(uint32_t word)
{
    CGuestHandles* handles = UnitScriptHandles();
    return handles != nullptr ? static_cast<CRefPersistent*>(handles->ObjectOf(word)) : nullptr;
}

uint32_t HandleOf(CGameObject* object)
{
    CGuestHandles* handles = UnitScriptHandles();
    return handles != nullptr && object != nullptr ? handles->HandleOf(static_cast<CRefPersistent*>(object)) : 0;
}

template <class F>
uint32_t OnCarrier(const SBuiltinCall& call, F f)
{
    auto* carrier = dynamic_cast<CSupplyCarrier*>(ObjectOfWord(call.Word(0)));
    if (carrier == nullptr)
        return 0;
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

#define CARRIER_ENTRY(n, body)                                                                                         \
    {                                                                                                                  \
        n, [](SBuiltinCall& call) -> uint32_t {                                                                        \
            return OnCarrier(call, [&]([[maybe_unused]] CSupplyCarrier & c) body);                                     \
        }                                                                                                              \
    }

const SEntry kEntries[] = {
    CARRIER_ENTRY(252, { return HandleOf(c.FindNearestSupplyCenter()); }),
    CARRIER_ENTRY(253, { c.AlertRecipient(); }),
    CARRIER_ENTRY(254, {
        int height = 0;
        return c.IsAtRecipient(&height);
    }),
    CARRIER_ENTRY(255, { return c.ServicePlace().Layer(); }),
    CARRIER_ENTRY(256, { return c.ServicePlace().TileY(); }),
    CARRIER_ENTRY(257, { return c.ComputeServicePlace(); }),
    CARRIER_ENTRY(258, { return c.NextRecipient(); }),
    CARRIER_ENTRY(259, { return c.IsRecipientLost(); }),
    CARRIER_ENTRY(260, { return c.IsRecipientServable(); }),
    CARRIER_ENTRY(261, { return HandleOf(c.GetRecipient()); }),
    CARRIER_ENTRY(262, { return int32_t(c.GetSupplyCenterTile().z); }),
    CARRIER_ENTRY(263, { return int32_t(c.GetSupplyCenterTile().y); }),
    CARRIER_ENTRY(264, { return c.GetSupplyCenterTileX(); }),
    CARRIER_ENTRY(265, { return c.GetDockPosition().Layer(); }),
    CARRIER_ENTRY(266, { return c.GetDockPosition().TileY(); }),
    CARRIER_ENTRY(267, { return c.GetDockX(); }),
    CARRIER_ENTRY(268, { return HandleOf(c.GetSupplyCenter()); }),
    CARRIER_ENTRY(269, {
        auto* building = dynamic_cast<CGameObject*>(ObjectOfWord(call.Word(1)));
        return building != nullptr ? c.SetSupplyCenter(building) : 0;
    }),
    CARRIER_ENTRY(270, { return c.HasOrders(); }),
    CARRIER_ENTRY(271, { return c.IsServing(); }),
    CARRIER_ENTRY(272, { return c.IsDocking(); }),
    CARRIER_ENTRY(273, { c.SetOrder(SupplyOrder::Serve); }),
    CARRIER_ENTRY(274, { c.SetOrder(SupplyOrder::Dock); }),
};

} // namespace

void BindSupplyCarrierBuiltins(bool bind)
{
    for (const SEntry& entry : kEntries) {
        if (bind)
            BindBuiltin(entry.index, entry.handler);
        else
            UnbindBuiltin(entry.index);
    }
}
