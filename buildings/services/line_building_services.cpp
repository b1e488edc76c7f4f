#include "buildings/services/line_building_services.h"

#include "buildings/building.h"
#include "world/services/line_buildings.h"

namespace {

// Whether `base` takes `extension` as one of its extensions and has room for it.
bool TakesExtension(CBuilding& base, CBuilding& extension)
{
    return base.GetTemplateValue(BuildingValue::ExtensionTemplate) == extension.GetTemplateRef() &&
           !base.IsAtCapacity();
}

class CBuildingLineServices final : public CLineBuildings {
public:
    bool CanAttach(CGameObject* extensionObject, CGameObject* baseObject) override
    {
        CBuilding* extension = CBuilding::From(extensionObject);
        CBuilding* base = CBuilding::From(baseObject);
        return extension != nullptr && base != nullptr && base != extension &&
               base->GetOwner() == extension->GetOwner() && TakesExtension(*base, *extension);
    }
    void SetLinkedBuilding(CGameObject* extensionObject, CGameObject* baseObject) override
    {
        // The extension joins its base's extensions when it starts to operate on the map.
        if (CBuilding* extension = CBuilding::From(extensionObject))
            extension->SetParent(CBuilding::From(baseObject));
    }
    CGameObject* GetLinkedTarget(CGameObject* extensionObject) override
    {
        CBuilding* extension = CBuilding::From(extensionObject);
        return extension != nullptr ? extension->GetParent() : nullptr;
    }
    void HouseExtension(CGameObject& extensionObject, CMapObject& baseObject) override
    {
        CBuilding* extension = CBuilding::From(&extensionObject);
        CBuilding* base = CBuilding::From(&baseObject);
        if (extension == nullptr || base == nullptr || base == extension || !extension->IsExtensionTemplate() ||
            base->GetTemplateValue(BuildingValue::ExtensionTemplate) != extension->GetTemplateRef())
            return;
        extension->SetParent(base);
        if (!base->IsAtCapacity())
            base->AddExtension(extension);
    }
    void JoinNeighbours(CGameObject* object) override
    {
        // A level shows its walls joined from the start: the end pieces take their place at once.
        if (CBuilding* building = CBuilding::From(object))
            building->UpdateWallJoints(1);
    }
    void SetChargePercent(CGameObject* object, int percent) override
    {
        CBuilding* building = CBuilding::From(object);
        if (building != nullptr && building->GetKind() == eBuildingAccumulator)
            building->SetStorageChargePercent(percent);
    }
    bool GetAttachmentTile(CGameObject* object, int tileX, int tileY, int heading, int* outX, int* outY) override
    {
        CBuilding* building = CBuilding::From(object);
        if (building == nullptr)
            return false;
        int hookHeading = heading;
        building->GetHookPosition(tileX, tileY, heading, outX, outY, &hookHeading);
        return true;
    }
    void LinkPartners(CGameObject* first, CGameObject* second) override
    {
        CBuilding* a = CBuilding::From(first);
        CBuilding* b = CBuilding::From(second);
        if (a == nullptr || b == nullptr || a == b)
            return;
        a->SetPartner(b);
        b->SetPartner(a);
    }
    void CreatePartner(CGameObject* object) override
    {
        CBuilding* building = CBuilding::From(object);
        // Only the first part of a two-part airport has a second part, and only one.
        if (building == nullptr || !building->IsTwoPartAirport() || building->IsSecondPart() ||
            building->GetPartner() != nullptr)
            return;
        building->PlaceSecondPart(building->GetTileX(), building->GetTileY(), building->GetPosition().Layer(),
                                  building->GetHeading(), true);
    }
};

} // namespace

void BindLineBuildingServices(bool bind)
{
    // Stateless: one instance serves every game session of the program.
    static CBuildingLineServices services;
    ProgramContext().Bind<CLineBuildings>(bind ? &services : nullptr);
}
