// What the delivery lifter learns of and does to buildings: the new building it flies in (with
// the site that stands for it), the placement tests at its destination, and the carried
// building's own steps.
#include "buildings/services/lifter_building_services.h"

#include "buildings/building.h"
#include "objects/system/object_services.h"
#include "units/lifter/lifter_buildings.h"

namespace {

// A construction site: a building of template kind 12 (its kind is 18 while it is carried).
CBuilding* AsSite(CGameObject* object)
{
    CBuilding* building = CBuilding::From(object);
    return building != nullptr && building->GetTemplateKind() == eBuildingCopula ? building : nullptr;
}

class CLifterBuildingServices final : public CLifterBuildings {
public:
    int IsBuilding(CGameObject* object) override { return CBuilding::From(object) != nullptr ? 1 : 0; }

    CGameObject* CreateForDelivery(int32_t templateRef, CWorldPlayer* owner, int tileX, int tileY, int heading,
                                   CGameObject** site) override
    {
        *site = nullptr;
        CGameObject* made = ObjectServices::World().CreateObjectFromTemplate(templateRef, owner, 1);
        CBuilding* building = CBuilding::From(made);
        if (building == nullptr) {
            if (made != nullptr)
                made->Release();
            return nullptr;
        }
        int32_t siteTemplate = building->GetTemplateValue(BuildingValue::CarriedTemplate);
        if (siteTemplate == -1)
            siteTemplate = building->GetTemplateValue(BuildingValue::CopulaTemplate);
        if (siteTemplate != -1 && building->GetTemplateKind() != eBuildingCopula) {
            CGameObject* madeSite = ObjectServices::World().CreateObjectFromTemplate(siteTemplate, owner, 1);
            if (CBuilding* copula = AsSite(madeSite)) {
                copula->StartDeploySite(building, SMapPosition{uint16_t(tileX), uint16_t(tileY), 0}, heading);
                *site = copula;
            } else if (madeSite != nullptr) {
                madeSite->Release();
            }
        }
        return building;
    }
    int IsSite(CGameObject* object) override { return AsSite(object) != nullptr ? 1 : 0; }
    CGameObject* GetSiteBuilding(CGameObject* object) override
    {
        CBuilding* site = AsSite(object);
        return site != nullptr ? site->GetLinkedBuilding() : nullptr;
    }
    int IsOffsetSite(CGameObject* object) override
    {
        CBuilding* site = AsSite(object);
        CBuilding* building = site != nullptr ? site->GetLinkedBuilding() : nullptr;
        return building != nullptr &&
                       building->GetTemplateValue(BuildingValue::CarriedTemplate) == site->GetTemplateRef()
                   ? 1
                   : 0;
    }
    CGameObject* GetPartObject(CGameObject* object) override
    {
        CBuilding* building = CBuilding::From(object);
        return building != nullptr && building->GetTemplateKind() == eBuildingAirport ? building->GetPartObject()
                                                                                       : nullptr;
    }
    void SetReservedLimit(CGameObject* object, int32_t amount) override
    {
        if (CBuilding* building = CBuilding::From(object))
            building->Data().reservedLimit = amount;
    }
    int32_t GetSitePrice(CGameObject* object) override
    {
        CBuilding* site = AsSite(object);
        return site != nullptr ? site->Data().paymentTotal : 0;
    }

    int CanPlaceAt(CGameObject* object, int tileX, int tileY, int layer, int quarter) override
    {
        CBuilding* building = CBuilding::From(object);
        if (building == nullptr)
            return 0;
        const SMapPosition tile{uint16_t(tileX), uint16_t(tileY), uint16_t(layer)};
        return building->CanPlaceAt(tile, quarter & 3, 0);
    }
    int CanPlaceExtension(CGameObject* parentObject, CGameObject* extensionObject, int tileX, int tileY,
                          int layer) override
    {
        CBuilding* parent = CBuilding::From(parentObject);
        CBuilding* extension = CBuilding::From(extensionObject);
        if (parent == nullptr || extension == nullptr)
            return 0;
        return parent->CanPlaceExtension(extension, tileX, tileY, layer, 1, 0);
    }
    void CancelOrderedExtension(CGameObject* parentObject, int tileX, int tileY) override
    {
        if (CBuilding* parent = CBuilding::From(parentObject))
            parent->CancelOrderedExtension(tileX, tileY);
    }
    void SetParent(CGameObject* object, CGameObject* parentObject) override
    {
        if (CBuilding* building = CBuilding::From(object))
            building->SetParent(CBuilding::From(parentObject));
    }

    int GetLandingAltitude(CGameObject* object, int tileX, int tileY, int heading) override
    {
        CBuilding* building = CBuilding::From(object);
        return building != nullptr ? building->GetLandingAltitude(tileX, tileY, heading) : 0;
    }
    void GetDropPosition(CGameObject* object, int tileX, int tileY, int heading, SMapPosition* out) override
    {
        if (CBuilding* building = CBuilding::From(object))
            building->GetDropPosition(tileX, tileY, heading, out);
        else
            CLifterBuildings::GetDropPosition(object, tileX, tileY, heading, out);
    }
    void BeginCarriage(CGameObject* object, int tileX, int tileY, int heading, int landingAltitude) override
    {
        if (CBuilding* building = CBuilding::From(object))
            building->BeginCarriage(tileX, tileY, heading, landingAltitude);
    }
    void StartFall(CGameObject* object, const SMapPosition& position, const SDirection& direction) override
    {
        if (CBuilding* building = CBuilding::From(object))
            building->StartFall(position, direction);
    }
    void CancelCarriage(CGameObject* object) override
    {
        if (CBuilding* building = CBuilding::From(object))
            building->CancelCarriage();
    }
    void Land(CGameObject* object, int tileX, int tileY, int heading) override
    {
        if (CBuilding* building = CBuilding::From(object))
            building->Land(tileX, tileY, heading);
    }
    void SetDownSite(CGameObject* object, int tileX, int tileY, int heading, int delay) override
    {
        if (CBuilding* site = CBuilding::From(object))
            site->SetDownSite(tileX, tileY, heading, delay);
    }
    void SpawnLandingDust(CGameObject* object, int tileX, int tileY, int layer, int heading) override
    {
        if (CBuilding* building = CBuilding::From(object))
            building->SpawnLandingDust(tileX, tileY, layer, heading);
    }
    void PrepareForLifting(CGameObject* object) override
    {
        if (CBuilding* building = CBuilding::From(object))
            building->PrepareForLifting();
    }
    int IsMarkedForLifting(CGameObject* object) override
    {
        CBuilding* building = CBuilding::From(object);
        return building != nullptr && (building->Data().endFlags & EndFlag::Replaced) != 0 ? 1 : 0;
    }
};

} // namespace

void BindLifterBuildingServices(bool bind)
{
    // Stateless: one instance serves every game session of the program.
    static CLifterBuildingServices services;
    ProgramContext().Bind<CLifterBuildings>(bind ? &services : nullptr);
}
