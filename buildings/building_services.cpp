#include "buildings/building_services.h"

#include "buildings/builder_site_services.h"
#include "buildings/building.h"
#include "buildings/copula_orders.h"
#include "objects/system/class_registry.h"
#include "players/world/building_services.h"

namespace {

class CBuildingQueries final : public CPlayerBuildingServices {
public:
    int GetBuildingKind(CGameObject* object) override
    {
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr ? building->GetKind() : -1;
    }
    int IsActive(CGameObject* object) override
    {
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr && building->Data().switchedOn != 0 ? 1 : 0;
    }
    int32_t GetServiceRadius(CGameObject* object) override
    {
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr ? building->GetTemplateValue(BuildingValue::SupplyRange) : 0;
    }
    int32_t GetAssignedLoad(CGameObject* object) override
    {
        CBuilding* building = CBuilding::From(object);
        return building != nullptr ? building->SupplyRequests().GetCount() : 0;
    }
};

} // namespace

void BindBuildingServices(bool bind)
{
    // Buildings are made through the class registry; naming the class here keeps its
    // registration in the program.
    static ClassCreateFunction volatile kLinked[] = {&CreateInstance<CBuilding>};
    (void)kLinked;
    // Stateless: one instance serves every game session of the program.
    static CBuildingQueries queries;
    PlayerBuildingServices::Set(bind ? &queries : nullptr);
    BindBuilderSiteServices(bind);
    // The testing command that orders a building from its copula (the console keeps the first
    // registration).
    if (bind)
        RegisterConstructionCommand();
}
