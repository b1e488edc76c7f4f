// What builder units learn of buildings: the placement test, the copula that raises a building
// for them and whether it is still raising it.
#include "buildings/services/builder_site_services.h"

#include "buildings/building.h"
#include "buildings/copula/copula_frames.h"
#include "units/builder/builder_services.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/map_object_shape.h"

namespace {

class CBuilderSiteServices final : public CBuilderBuildings {
public:
    int IsBuilding(CGameObject* object) override { return CBuilding::From(object) != nullptr ? 1 : 0; }
    int CanPlaceAt(CGameObject* object, int tileX, int tileY, int layer, int quarter) override
    {
        CBuilding* building = CBuilding::From(object);
        if (building == nullptr)
            return 0;
        const SMapPosition tile{uint16_t(tileX), uint16_t(tileY), uint16_t(layer)};
        return building->CanPlaceAt(tile, quarter & 3, 0);
    }
    // A copula raises its building while it opens and works; it finishes and closes on its own.
    int IsRaising(CGameObject* object) override
    {
        CBuilding* site = CBuilding::From(object);
        if (site == nullptr || !site->IsCopula())
            return 0;
        const int32_t state = site->Data().state;
        return state == copula::State::Opening || state == copula::State::Working ? 1 : 0;
    }
    void StartRaising(CGameObject* object, CGameObject* raised, int tileX, int tileY, int layer, int heading) override
    {
        CBuilding* site = CBuilding::From(object);
        CBuilding* building = CBuilding::From(raised);
        if (site == nullptr || building == nullptr || !site->IsCopula())
            return;
        site->StartConstruction(building, SMapPosition{uint16_t(tileX), uint16_t(tileY), uint16_t(layer)}, heading, 1,
                                0);
    }
    void SetReservedAmount(CGameObject* object, int32_t amount) override
    {
        if (CBuilding* building = CBuilding::From(object))
            building->Data().reservedLimit = amount;
    }
    int32_t GetSiteTemplate(int32_t buildingTemplate) override
    {
        const CTemplateRecord* record = ObjectServices::GetRecord(buildingTemplate);
        if (record == nullptr || record->GetValue(BuildingValue::Kind) == eBuildingCopula)
            return -1;
        return record->GetValue(BuildingValue::CopulaTemplate);
    }
    int IsCopula(CGameObject* object) override
    {
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr && building->IsCopula() ? 1 : 0;
    }
    void GetMeshPointPair(CGameObject* object, int tileX, int tileY, int heading, int out[4]) override
    {
        out[0] = out[1] = out[2] = out[3] = -1;
        if (CBuilding* building = CBuilding::From(object))
            building->GetMeshPointPair(tileX, tileY, heading, &out[0], &out[1], &out[2], &out[3]);
    }
    int IsTileInBuildingArea(int tileX, int tileY, int layer) override
    {
        bool inside = false;
        for (int cy = (tileY >> 2) - 1; cy <= (tileY >> 2) + 1 && !inside; ++cy)
            for (int cx = (tileX >> 2) - 1; cx <= (tileX >> 2) + 1 && !inside; ++cx)
                ForEachLiveInCell(cx, cy, [&](CGameObject& object) {
                    CBuilding* building = CBuilding::From(&object);
                    if (inside || building == nullptr || building->GetKind() == eBuildingCarried ||
                        building->GetPosition().Layer() != layer)
                        return;
                    inside = GetFootprintRect(*building).Contains(tileX, tileY);
                });
        return inside ? 1 : 0;
    }
};

} // namespace

void BindBuilderSiteServices(bool bind)
{
    // Stateless: one instance serves every game session of the program.
    static CBuilderSiteServices services;
    ProgramContext().Bind<CBuilderBuildings>(bind ? &services : nullptr);
}
