// The repairer built-ins: each takes the receiving repairer from its first word and answers 0
// (doing nothing) for any other receiver; objects pass as guest handles.
#include "units/repairer/repairer_builtins.h"

#include <type_traits>

#include "platform/x86/guest_handles.h"
#include "script/builtins/native_table.h"
#include "units/repairer/repairer.h"
#include "units/repairer/repairer_tool.h"
#include "units/unit_services.h"

namespace {

CRefPersistent* ObjectOfWord(uint32_t word)
{
    CGuestHandles* handles = UnitScriptHandles();
    return handles != nullptr ? static_cast<CRefPersistent*>(handles->ObjectOf(word)) : nullptr;
}

CGameObject* ArgumentObject(const SBuiltinCall& call, int index)
{
    return dynamic_cast<CGameObject*>(ObjectOfWord(call.Word(index)));
}

template <class F>
uint32_t OnRepairer(const SBuiltinCall& call, F f)
{
    auto* repairer = dynamic_cast<CRepairer*>(ObjectOfWord(call.Word(0)));
    if (repairer == nullptr)
        return 0;
    if constexpr (std::is_void_v<decltype(f(*repairer))>) {
        f(*repairer);
        return 0;
    } else {
        return uint32_t(f(*repairer));
    }
}

// The tool's answer to an ability test; 0 without a tool.
template <class F>
int ToolAnswer(CRepairer& r, F f)
{
    CRepairerTool* tool = r.GetTool();
    return tool != nullptr && f(*tool) != 0 ? 1 : 0;
}

struct SEntry {
    int index;
    BuiltinHandler handler;
};

#define REPAIRER_ENTRY(n, body)                                                                                        \
    {                                                                                                                  \
        n, [](SBuiltinCall& call) -> uint32_t {                                                                        \
            return OnRepairer(call, [&]([[maybe_unused]] CRepairer & r) body);                                         \
        }                                                                                                              \
    }

const SEntry kEntries[] = {
    REPAIRER_ENTRY(223, { r.UnmarkTarget(); }),
    REPAIRER_ENTRY(224, { r.MarkTarget(ArgumentObject(call, 1)); }),
    REPAIRER_ENTRY(225, { r.SetSkipUpgrade(UpgradeKind::TemplateLimit, call.Int(1)); }),
    REPAIRER_ENTRY(226, { r.SetSkipUpgrade(UpgradeKind::Type, call.Int(1)); }),
    REPAIRER_ENTRY(227, { r.SetSkipUpgrade(UpgradeKind::Equipment, call.Int(1)); }),
    REPAIRER_ENTRY(228, { return int(r.WorkPosition().layer); }),
    REPAIRER_ENTRY(229, { return int(r.WorkPosition().y); }),
    REPAIRER_ENTRY(230, { return r.ComputeWorkPosition(ArgumentObject(call, 1)); }),
    REPAIRER_ENTRY(231,
                   { return r.CanServiceAt(ArgumentObject(call, 1), call.Int(2), call.Int(3), call.Int(4)) ? 1 : 0; }),
    REPAIRER_ENTRY(232, { return r.CanReach(ArgumentObject(call, 1)) ? 1 : 0; }),
    REPAIRER_ENTRY(233, { return r.CanUpgrade(ArgumentObject(call, 1)) ? 1 : 0; }),
    REPAIRER_ENTRY(234, { return r.CanConvert(ArgumentObject(call, 1)) ? 1 : 0; }),
    REPAIRER_ENTRY(235, { return r.CanRepair(ArgumentObject(call, 1)) ? 1 : 0; }),
    REPAIRER_ENTRY(236, { return ToolAnswer(r, [](CRepairerTool& t) { return t.CanUpgrade(); }); }),
    REPAIRER_ENTRY(237, { return ToolAnswer(r, [](CRepairerTool& t) { return t.CanConvertBuildings(); }); }),
    REPAIRER_ENTRY(238, { return ToolAnswer(r, [](CRepairerTool& t) { return t.CanConvertUnits(); }); }),
    REPAIRER_ENTRY(239, { return ToolAnswer(r, [](CRepairerTool& t) { return t.CanConvertDisabledBuildings(); }); }),
    REPAIRER_ENTRY(240, { return ToolAnswer(r, [](CRepairerTool& t) { return t.CanConvertDisabledUnits(); }); }),
    REPAIRER_ENTRY(241, { return ToolAnswer(r, [](CRepairerTool& t) { return t.CanRepairBuildings(); }); }),
    REPAIRER_ENTRY(242, { return ToolAnswer(r, [](CRepairerTool& t) { return t.CanRepairUnits(); }); }),
    REPAIRER_ENTRY(243, { return r.IsUpgrading(); }),
    REPAIRER_ENTRY(244, { return r.IsConverting(); }),
    REPAIRER_ENTRY(245, { return r.IsRepairing(); }),
    REPAIRER_ENTRY(246, { r.OrderJob(RepairerOrder::Upgrade, ArgumentObject(call, 1)); }),
    REPAIRER_ENTRY(247, { r.OrderJob(RepairerOrder::Convert, ArgumentObject(call, 1)); }),
    REPAIRER_ENTRY(248, { r.OrderJob(RepairerOrder::Repair, ArgumentObject(call, 1)); }),
};

} // namespace

void BindRepairerBuiltins(bool bind)
{
    for (const SEntry& entry : kEntries) {
        if (bind)
            BindBuiltin(entry.index, entry.handler);
        else
            UnbindBuiltin(entry.index);
    }
}
