// The minelayer built-ins: each takes the receiving minelayer from its first word and answers 0
// (doing nothing) for any other receiver; arguments and results are 32-bit integers.
#include "units/minelayer/minelayer_builtins.h"

#include <type_traits>

#include "platform/x86/guest_handles.h"
#include "script/builtins/builtin_rows.h"
#include "script/builtins/native_table.h"
#include "units/minelayer/minelayer.h"
#include "units/unit_services.h"

namespace {

// Finds the receiver from word 0 and runs f on it. Every table entry goes through here, so a body
// can use its minelayer without testing it, and a call for another receiver ends before the body
// reads its arguments.
template <class F>
uint32_t OnMineLayer(const SBuiltinCall& call, F f)
{
    CGuestHandles* handles = UnitScriptHandles();
    auto* object = handles != nullptr ? static_cast<CRefPersistent*>(handles->ObjectOf(call.Word(0))) : nullptr;
    // A dynamic_cast of null gives null, so the one test below covers a missing handle table, a
    // word that yields no object and an object of another class.
    auto* layer = dynamic_cast<CMineLayer*>(object);
    if (layer == nullptr)
        return 0;
    // The choice is made at compile time from what the body returns: a void body such as that of
    // ClearBuildJob has no value to convert, so the other branch must not be compiled for it.
    if constexpr (std::is_void_v<decltype(f(*layer))>) {
        f(*layer);
        return 0;
    } else {
        // A negative result keeps its bits: a coordinate of -1 leaves as 0xFFFFFFFF.
        return uint32_t(f(*layer));
    }
}

// Pairs a built-in's index with its handler, so that binding and unbinding can work from the same
// rows.
struct SEntry {
    int index;
    BuiltinHandler handler;
};

// The inner lambda may capture the call by reference because OnMineLayer runs it before returning.
// A body must keep its commas inside parentheses: braces do not shield them from the preprocessor,
// so "int a, b;" would split into an extra macro argument.
#define MINELAYER_ENTRY(n, body)                                                                                       \
    {                                                                                                                  \
        n, [](SBuiltinCall& call) -> uint32_t {                                                                        \
            return OnMineLayer(call, [&]([[maybe_unused]] CMineLayer & m) body);                                       \
        }                                                                                                              \
    }

// Words 1 to 3 are one corner (x, y, layer) and words 4 to 6 the other; the answer of
// StartAreaPlan goes back unchanged.
int AreaPlan(const SBuiltinCall& call, CMineLayer& m, int pattern)
{
    return m.StartAreaPlan(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6), pattern);
}

// The StartBuildLine entries start area plans (modes 1 to 3), for which IsBuildJobLine answers 1,
// while StartBuildArea and AddBuildPoint feed the tile list (mode 4). X, Y and Z each ask for the
// current tile anew, so a script must read all three before StepBuildJob moves the plan on.
// CanBuildAt tests the world bounds first, and IsMineTile is not called for a tile outside.
// IsBuildingState leaves out state 10: a minelayer whose descent was interrupted answers 0,
// although IsLaying counts it.
const SEntry kEntries[] = {
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "IsBuildJob4"),
                    { return m.GetPlanMode() == MinePlan::TileList ? 1 : 0; }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "IsBuildJob3"),
                    { return m.GetPlanMode() == MinePlan::RandomArea ? 1 : 0; }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "IsBuildJob2"),
                    { return m.GetPlanMode() == MinePlan::CheckeredArea ? 1 : 0; }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "IsBuildJob1"),
                    { return m.GetPlanMode() == MinePlan::FullArea ? 1 : 0; }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "IsBuildJobLine"),
                    { return MinePlan::IsArea(m.GetPlanMode()) ? 1 : 0; }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "StepBuildJob"), { return m.NextPlanTile() ? 1 : 0; }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "GetBuildJobZ"), { return int(m.CurrentPlanTile().layer); }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "GetBuildJobY"), { return int(m.CurrentPlanTile().y); }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "GetBuildJobX"), { return int(m.CurrentPlanTile().x); }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "HasBuildJob"),
                    { return m.GetPlanMode() != MinePlan::None ? 1 : 0; }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "ClearBuildJob"), { m.ClearMinePlan(); }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "AddBuildPoint"),
                    { return m.AddMineTile(call.Int(1), call.Int(2), call.Int(3)) ? 1 : 0; }),
    MINELAYER_ENTRY(
        BuiltinIndex(EScriptType::Type3, "StartBuildArea"),
        {
            return m.AddMineLine(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6)) ? 1 : 0;
        }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "StartBuildLine3"),
                    { return AreaPlan(call, m, MinePlan::RandomArea); }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "StartBuildLine2"),
                    { return AreaPlan(call, m, MinePlan::CheckeredArea); }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "StartBuildLine1"),
                    { return AreaPlan(call, m, MinePlan::FullArea); }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "CanBuildAt"),
                    {
                        return m.IsInsideWorld(call.Int(1), call.Int(2), call.Int(3)) &&
                                       m.IsMineTile(call.Int(1), call.Int(2), call.Int(3))
                                   ? 1
                                   : 0;
                    }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "GetBuildCounter"), { return m.GetMinesLeft(); }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "HasBuildCounter"), { return m.GetMinesLeft() > 0 ? 1 : 0; }),
    MINELAYER_ENTRY(
        BuiltinIndex(EScriptType::Type3, "IsBuildingState"),
        {
            const int32_t s = m.GetState();
            return s == MineLayerState::Descend || (s >= MineLayerState::Lower && s <= MineLayerState::Raise) ? 1 : 0;
        }),
    MINELAYER_ENTRY(BuiltinIndex(EScriptType::Type3, "SetOrderBuild"), { m.SetOrder(MineLayerOrder::LayMine); }),
};

} // namespace

// Binding and unbinding walk the same table, so a row added there is also removed again without a
// second list to keep in step.
void BindMineLayerBuiltins(bool bind)
{
    for (const SEntry& entry : kEntries) {
        if (bind)
            BindBuiltin(entry.index, entry.handler);
        else
            UnbindBuiltin(entry.index);
    }
}
