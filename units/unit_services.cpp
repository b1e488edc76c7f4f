#include "units/unit_services.h"

#include "objects/system/class_registry.h"
#include "objects/system/object_creation.h"
#include "platform/x86/guest_handles.h"
#include "players/tech/design_names.h"
#include "units/unit_builtins.h"
#include "units/move_limiters.h"
#include "units/unit.h"
#include "world/services/object_model_services.h"

namespace {

CUnitPlayerServices g_defaultPlayers;
CUnitPlayerServices* g_players = nullptr;
CUnitScriptWorld g_defaultScriptWorld;
CUnitScriptWorld* g_scriptWorld = nullptr;
CGuestHandles* g_handles = nullptr;

// Objects made from designs: commandable ones get the design's or the type's name.
class CUnitCreationServices final : public CCreationServices {
public:
    void SetObjectName(CGameObject* object, const CRefWString& name) override
    {
        if (auto* commandable = dynamic_cast<CCommandable*>(object))
            commandable->SetName(name);
    }
    void GetTypeName(CRefWString* out, const CUnitDesign& design) override { ::GetTypeName(*out, design); }
};

CUnitCreationServices g_creation;

} // namespace

void UnitScriptWorld::Set(CUnitScriptWorld* services) { g_scriptWorld = services; }

CUnitScriptWorld& UnitScriptWorld::Get() { return g_scriptWorld != nullptr ? *g_scriptWorld : g_defaultScriptWorld; }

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
        BindUnitBuiltins(false);
        BindUnitCounters(nullptr, nullptr);
        CreationServices::Set(nullptr);
        return;
    }
    BindUnitBuiltins(true);
    BindUnitCounters(&ResetMoveLimiters, &AdvanceMoveLimiters);
    CreationServices::Set(&g_creation);
}
