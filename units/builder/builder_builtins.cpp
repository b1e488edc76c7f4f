// The builder built-ins through which a builder's script gives it its jobs and work orders: each
// takes the receiving builder from its first word and answers 0 (doing nothing) without one.
// Bound with the unit built-ins, the 21 methods from index 298 down in the order of the
// builder's table.
#include "units/builder/builder_builtins.h"

#include <type_traits>

#include "platform/x86/guest_handles.h"
#include "script/builtins/builtin_rows.h"
#include "script/builtins/native_table.h"
#include "units/builder/builder_unit.h"
#include "units/unit_services.h"
#include "world/world.h"

namespace {

// Turns the handle in the call's first word into a builder. The dynamic_cast gives null both for a
// missing object and for an object of another class, so a script that passes the wrong kind of
// unit is treated like one that passes none.
CBuilderUnit* BuilderArg(const SBuiltinCall& call)
{
    CGuestHandles* handles = UnitScriptHandles();
    if (handles == nullptr)
        return nullptr;
    auto* object = static_cast<CRefPersistent*>(handles->ObjectOf(call.Word(0)));
    return dynamic_cast<CBuilderUnit*>(object);
}

// Runs `f` on the receiving builder and turns its result into the script's return word. A negative
// result keeps its bits, so -1 reaches the script as 0xFFFFFFFF. The 0 for a missing builder looks
// the same as a method's own 0.
template <class F>
uint32_t OnBuilder(const SBuiltinCall& call, F f)
{
    CBuilderUnit* builder = BuilderArg(call);
    if (builder == nullptr)
        return 0;
    // Chosen at compile time, because a void result could not be converted in the other branch;
    // such methods answer 0.
    if constexpr (std::is_void_v<decltype(f(*builder))>) {
        f(*builder);
        return 0;
    } else {
        return uint32_t(f(*builder));
    }
}

// Whether a point of a line job could be laid at (x, y, layer): inside the builder's world, not in
// the tunnels, and a tile the job can use.
int CanBuildPoint(CBuilderUnit& b, int x, int y, int layer)
{
    const int kind = b.GetJobKind();
    // The world and layer tests come before the tile query, so IsJobTileUsable is asked only about
    // places inside the world. Bridge and building jobs are refused here, as their sites are not
    // made of single points.
    if (!b.IsInsideWorld(x, y, layer) || layer == 1 ||
        !(kind == BuildJob::Wall || kind == BuildJob::Trench || kind == BuildJob::FlatTerrain ||
          kind == BuildJob::Road))
        return 0;
    return b.IsJobTileUsable(kind, x, y, layer, 1, 0);
}

// Pairs a method index with its handler. The names given to BuiltinIndex are lookup keys and say
// little about the effect, so read the body instead: "IsRouteFinished" returns the point's layer
// and "GetRouteFlagA" the work tile's y. "RestartRoute" reads the job kind before it cancels and
// sets it again afterwards, so the builder keeps its kind of job but loses the work.
struct SEntry {
    int index;
    BuiltinHandler handler;
};

// Wraps a body in two lambdas. The outer one captures nothing and takes the call; the inner one
// captures that call by reference, which is fine because it runs before the handler returns.
// Bodies can therefore use `b` and `call`. A comma in a body must stand inside parentheses, since
// braces do not stop the preprocessor from splitting the argument there.
#define BUILDER_ENTRY(n, body)                                                                                         \
    {                                                                                                                  \
        n, [](SBuiltinCall& call) -> uint32_t { return OnBuilder(call, [&]([[maybe_unused]] CBuilderUnit & b) body); } \
    }

// The builder's methods in the order of its table, from the last index down.
const SEntry kEntries[] = {
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "SetOrder21"), { b.OrderBuild(); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "SetOrder22"), { b.OrderWork(); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "IsRouteState"),
                  {
                      const int32_t s = b.GetState();
                      return b.GetJobKind() != BuildJob::None &&
                                     (s == BuilderState::Check || s == BuilderState::Turning ||
                                      (s >= BuilderState::Begin && s <= BuilderState::EndingNext))
                                 ? 1
                                 : 0;
                  }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "SetRouteJob"),
                  { b.SetBuildingJob(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5)); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "SetRouteMode"), { return b.SetBuildJobKind(call.Int(1)); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "GetRouteMode"), { return b.GetJobKind(); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "CheckRoutePosition"),
                  { return b.CanWorkAt(b.GetTileX(), b.GetTileY(), b.GetLayer()); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "IsOnRoute"),
                  { return b.CanWorkAt(call.Int(1), call.Int(2), call.Int(3)); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "GetRouteTarget"), { return b.FindWorkPoint(); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "GetRouteFlagA"), { return b.GetWorkY(); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "GetRouteFlagB"), { return b.GetWorkLayer(); }),
    BUILDER_ENTRY(
        287, { return b.AddBuildLine(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6)); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "AddRoutePointA"),
                  { return b.AddBuildPoint(call.Int(1), call.Int(2), call.Int(3)); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "AddRoutePointB"),
                  { return CanBuildPoint(b, call.Int(1), call.Int(2), call.Int(3)); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "RestartRoute"),
                  {
                      const int kind = b.GetJobKind();
                      b.CancelBuildWork(1);
                      b.SetJobKind(kind);
                      return -1;
                  }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "GetRouteX"), { return b.GetBuildPointX(); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "GetRouteY"), { return b.GetBuildPointY(); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "IsRouteFinished"), { return b.GetBuildPointZ(); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "HasRoutePoints"), { return b.HasBuildPoints(); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "GetRouteValue"), { return b.NextBuildPoint(); }),
    BUILDER_ENTRY(BuiltinIndex(EScriptType::Builder, "IsRouteDoneB"), { return b.IsLastBuildPoint(); }),
};

#undef BUILDER_ENTRY

} // namespace

// Installs the handlers, or removes them again when `bind` is false. Both directions walk the same
// table, so an entry added there is bound and unbound without further changes, and no index stays
// bound after the removal.
void BindBuilderBuiltins(bool bind)
{
    for (const SEntry& entry : kEntries) {
        if (bind)
            BindBuiltin(entry.index, entry.handler);
        else
            UnbindBuiltin(entry.index);
    }
}
