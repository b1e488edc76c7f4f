#include "units/unit_services.h"

#include "objects/system/class_registry.h"
#include "objects/system/object_creation.h"
#include "platform/x86/guest_handles.h"
#include "script/native_table.h"
#include "units/move_limiters.h"
#include "units/unit.h"
#include "world/object_model_services.h"

namespace {

CUnitPlayerServices g_defaultPlayers;
CUnitPlayerServices* g_players = nullptr;
CGuestHandles* g_handles = nullptr;

// Orders that the bound built-ins give.
constexpr uint16_t kOrderMoveTo = 2;
constexpr uint16_t kOrderStop = 12;
// Built-ins of the commandable script type that the units serve so far.
constexpr int kBuiltinStop = 97;
constexpr int kBuiltinMoveTo = 108;

// The commandable object a script names by its handle; null for none.
CCommandable* Receiver(const SBuiltinCall& call)
{
    if (g_handles == nullptr)
        return nullptr;
    return dynamic_cast<CCommandable*>(static_cast<CRefPersistent*>(g_handles->ObjectOf(call.Word(0))));
}

// Stop: pending order 12, the unit stops on its stop tile.
uint32_t StopBuiltin(SBuiltinCall& call)
{
    if (CCommandable* object = Receiver(call))
        object->SetOrder(kOrderStop);
    return 0;
}

// MoveTo (x, y, layer): pending order 2, a move to the tile.
uint32_t MoveToBuiltin(SBuiltinCall& call)
{
    if (CCommandable* object = Receiver(call))
        object->SetOrderArgs(kOrderMoveTo, int16_t(call.Int(1)), int16_t(call.Int(2)), int16_t(call.Int(3)));
    return 0;
}

// Objects made from designs: commandable ones get the design's or the type's name.
class CUnitCreationServices final : public CCreationServices {
public:
    void SetObjectName(CGameObject* object, const CRefWString& name) override
    {
        if (auto* commandable = dynamic_cast<CCommandable*>(object))
            commandable->SetName(name);
    }
};

CUnitCreationServices g_creation;

} // namespace

void UnitPlayerServices::Set(CUnitPlayerServices* services) { g_players = services; }

CUnitPlayerServices& UnitPlayerServices::Get() { return g_players != nullptr ? *g_players : g_defaultPlayers; }

CGuestHandles* UnitScriptHandles() { return g_handles; }

void BindUnitServices(CGuestHandles* handles)
{
    // The classes are made through the class registry only; naming them keeps them linked.
    static ClassCreateFunction volatile kLinked[] = {&CreateInstance<CCommandable>, &CreateInstance<CUnit>};
    (void)kLinked;
    g_handles = handles;
    if (handles == nullptr) {
        UnbindBuiltin(kBuiltinStop);
        UnbindBuiltin(kBuiltinMoveTo);
        BindUnitCounters(nullptr, nullptr);
        CreationServices::Set(nullptr);
        return;
    }
    BindBuiltin(kBuiltinStop, &StopBuiltin);
    BindBuiltin(kBuiltinMoveTo, &MoveToBuiltin);
    BindUnitCounters(&ResetMoveLimiters, &AdvanceMoveLimiters);
    CreationServices::Set(&g_creation);
}
