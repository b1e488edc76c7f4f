/*
 * Answers the questions that players, supply carriers, transporters and unpacking units put to
 * buildings, behind interfaces that pass plain game objects. A typical method narrows its object
 * with CBuilding::From and forwards to the building; an object that is no building gets a neutral
 * answer such as 0, -1 or null, or the call does nothing. The adapters keep no data of their own,
 * so a query reports the building's state at the moment of the call. BindBuildingServices puts one
 * static instance of each into the program context, or null when unbinding, and passes the same
 * switch on to the related services.
 */
#include "buildings/building_services.h"
#include "buildings/services/building_player_builtins.h"

#include "buildings/services/builder_site_services.h"
#include "buildings/building.h"
#include "buildings/copula/copula_orders.h"
#include "buildings/services/lifter_building_services.h"
#include "buildings/services/line_building_services.h"
#include "buildings/services/wall_line_ends.h"
#include "buildings/placement/placement_rules.h"
#include "objects/system/class_registry.h"
#include "objects/system/object_creation.h"
#include "players/world/building_services.h"
#include "units/linked_unit.h"
#include "units/supply/supply_center_link.h"
#include "units/transporter/transporter_base_link.h"
#include "players/world/world_player.h"

#include <algorithm>

namespace {

// What the player code asks about buildings it holds as plain objects.
class CBuildingQueries final : public CPlayerBuildingServices {
public:
    int GetBuildingKind(CGameObject* object) override
    {
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr ? building->GetKind() : -1;
    }
    int IsActive(CGameObject* object) override
    {
        // Reads the switch, not whether the building runs: CBuilding::Tick handles buildings that
        // are switched on and still await power.
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr && building->Data().switchedOn != 0 ? 1 : 0;
    }
    CGameObject* GetPartObject(CGameObject* object) override
    {
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr ? building->GetPartObject() : nullptr;
    }
    // The Marks bits are those that do not start an end countdown in CBuilding::Tick. The mask
    // keeps bits such as Collapsing or Selling from leaking into the answer while a countdown
    // runs.
    int GetTransportMarks(CGameObject* object) override
    {
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr ? building->Data().endFlags & EndFlag::Marks : 0;
    }
    int32_t GetServiceRadius(CGameObject* object) override
    {
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr ? building->GetTemplateValue(BuildingValue::SupplyRange) : 0;
    }
    // The load is the length of the building's supply request list, so it falls as soon as an
    // entry leaves that list.
    int32_t GetAssignedLoad(CGameObject* object) override
    {
        CBuilding* building = CBuilding::From(object);
        return building != nullptr ? building->SupplyRequests().GetCount() : 0;
    }
    // -1 means that the object is no building and nothing was added.
    int FindOrAddAssignedUnit(CGameObject* object, CGameObject* unit, int32_t tick, int32_t urgent) override
    {
        CBuilding* building = CBuilding::From(object);
        return building != nullptr ? building->FindOrAddAssignedUnit(unit, tick, urgent) : -1;
    }
    int HoldsAssignedUnit(CGameObject* object, CGameObject* unit) override
    {
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr && building->IsAssignedUnit(unit) ? 1 : 0;
    }
    void RemoveAssignedUnit(CGameObject* object, CGameObject* unit) override
    {
        if (CBuilding* building = CBuilding::From(object))
            building->RemoveAssignedUnit(unit);
    }
    // Fills the twelve words for a building that is only being ordered and does not stand on the
    // map yet.
    void GetOrderFootprint(int32_t templateRef, CWorldPlayer* owner, int x, int y, int quarter,
                           int32_t footprint[12]) override
    {
        // Cleared first, so the caller reads zeros and not old contents when the template makes no
        // building.
        std::fill(footprint, footprint + 12, 0);
        // The footprint comes from the building's mesh: a building of the template answers it.
        CBuilding* building = CBuilding::From(CreateObjectFromTemplate(templateRef, owner, 0));
        if (building == nullptr)
            return;
        // A heading has 256 steps to the turn, so a quarter is 64 of them. The mask wraps larger
        // values: quarter 5 becomes 1 and gives heading 64.
        building->GetFootprintRecord(x, y, (quarter & 3) * 64, footprint);
        // The building was made just for this question and is not placed; releasing it gives back
        // the reference from its creation.
        building->Release();
    }
    // A production airport holds the unit it brings in while that unit waits in its dock.
    CGameObject* GetHeldUnit(CGameObject* object) override
    {
        const CBuilding* building = CBuilding::From(object);
        // The kind test matters: a building of another kind may have a docked unit too, and that
        // one is not reported here.
        return building != nullptr && building->GetKind() == eBuildingAirport ? building->GetDockedUnit() : nullptr;
    }
    void RefundPendingCost(CGameObject* object) override
    {
        // Goes through ReleaseLimitCount, the same call OnStage makes when a building leaves
        // without being converted.
        if (CBuilding* building = CBuilding::From(object))
            building->ReleaseLimitCount();
    }
    // A research may offer the building or its mounts better types: the interface refreshes.
    void OnResearchCompleted(CGameObject* object, int32_t /*researchId*/) override
    {
        if (CBuilding* building = CBuilding::From(object))
            building->OnTechnologyChanged();
    }
    int FootprintsOverlap(int x1, int y1, uint64_t mask1, uint64_t marks1, int column1, int row1, int x2, int y2,
                          uint64_t mask2, uint64_t marks2, int column2, int row2) override
    {
        // Hands both footprints unchanged to the conflict test of the placement rules and turns
        // its answer into 1 or 0.
        return FootprintsConflict(x1, y1, mask1, marks1, column1, row1, x2, y2, mask2, marks2, column2, row2) ? 1 : 0;
    }
};

// A packed building unpacks where its unit stands: the placement test with the unit's tile
// itself allowed, then the building (a copula through its deployment) goes onto the map.
class CPackedBuildingPlacement final : public CCarriedPlacement {
public:
    // Placement is possible for any answer but kPlacementRefused, so a caller learns nothing about
    // conditions attached to a permitted place.
    bool CanPlace(CGameObject* object, int tileX, int tileY, int layer, int heading) override
    {
        CBuilding* building = CBuilding::From(object);
        if (building == nullptr)
            return false;
        // Holds whole tile numbers and the layer, not the 256 steps per tile that object positions
        // use.
        const SMapPosition tile{uint16_t(tileX), uint16_t(tileY), uint16_t(layer)};
        // The test wants a quarter turn, so the heading loses its low six bits: 64 to 127 all give
        // 1, and 128 gives 2.
        return building->CheckPlacement(tile, (heading >> 6) & 3, 0, 1, tile, 0, 0) != kPlacementRefused;
    }
    void Place(CGameObject* object, int tileX, int tileY, int layer, int heading) override
    {
        CBuilding* building = CBuilding::From(object);
        if (building == nullptr)
            return;
        if (building->GetKind() == eBuildingCopula)
            building->StartDeployFromMobile(tileX, tileY, layer, heading);
        else
            building->PlaceDeployed(tileX, tileY, layer, heading);
    }
    // A building's container is its conversion copula, set up to deploy the building.
    CGameObject* MakeContainer(CGameObject* object) override
    {
        CBuilding* building = CBuilding::From(object);
        // A missing building and a template without a conversion copula both end as -1, so the
        // single test below covers them and `building` can be used freely after it.
        const int32_t copulaRef =
            building != nullptr ? building->GetTemplateValue(BuildingValue::ConversionCopula) : -1;
        if (copulaRef == -1)
            return nullptr;
        // The copula belongs to the owner of the building it is made for.
        CBuilding* copula = CBuilding::From(CreateObjectFromTemplate(copulaRef, building->GetOwner(), 1));
        if (copula == nullptr)
            return nullptr;
        copula->LinkDeploySite(building);
        // The creation reference is not released here; it passes to the caller together with the
        // pointer.
        return copula;
    }
};

// What supply carriers ask of their supply center.
class CSupplyCenters final : public CSupplyCenterLink {
public:
    int IsSupplyCenter(CGameObject* object) override
    {
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr && building->GetKind() == eBuildingSupplyCenter ? 1 : 0;
    }
    // Looks at the working state, which is kept apart from the switch that IsActive reads above.
    int IsWorking(CGameObject* object) override
    {
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr && building->Data().working != 0 ? 1 : 0;
    }
    void GetDestination(CGameObject* object, SMapPosition* out) override
    {
        *out = SMapPosition{};
        // The result was zeroed beforehand, so an object that is no building yields the zero
        // position.
        if (const CBuilding* building = CBuilding::From(object))
            building->GetDestination(out);
    }
    void GetLandingPoint(CGameObject* object, SMapPosition* out, int* heading) override
    {
        *out = SMapPosition{};
        *heading = 0;
        // Position and heading have defaults already, so the caller can read both without checking
        // what the object is.
        if (CBuilding* building = CBuilding::From(object))
            building->GetLandingPoint(out, heading);
    }
    // The call concerns the center; a center that is no building any more simply drops the pair's
    // report.
    void ReturnServedUnit(CGameObject* center, CGameObject* carrier, CGameObject* unit, int32_t tick) override
    {
        if (CBuilding* building = CBuilding::From(center))
            building->ReturnServedUnit(carrier, unit, tick);
    }
    void RemoveServedPair(CGameObject* center, CGameObject* carrier, CGameObject* unit) override
    {
        if (CBuilding* building = CBuilding::From(center))
            building->RemoveServedPair(carrier, unit);
    }
    void RefundSupply(CGameObject* center, int32_t type, int32_t count) override
    {
        if (CBuilding* building = CBuilding::From(center))
            building->RefundSupply(type, count);
    }
    void LoadCarrier(CGameObject* center, CSupplyCarrier* carrier) override
    {
        if (CBuilding* building = CBuilding::From(center))
            building->LoadCarrier(carrier);
    }
    // Returns 1 when the order reached a silo. It does not tell whether the silo could begin
    // loading, since the result of StartSiloLoading is not looked at.
    int LoadSilo(CGameObject* object, int32_t missileType) override
    {
        CBuilding* silo = CBuilding::From(object);
        // Another kind of building must be turned away here, because the missile loading belongs
        // to silos.
        if (silo == nullptr || silo->GetKind() != eBuildingSilo)
            return 0;
        silo->StartSiloLoading(missileType);
        return 1;
    }
    // A null carrier, or one without an owner, lets the request lapse.
    void AddSupplyRequest(CGameObject* carrier, CGameObject* unit, int32_t tick) override
    {
        // Without its supply center the carrier hands the unit to its owner, which finds another.
        if (CWorldPlayer* owner = carrier != nullptr ? carrier->GetOwner() : nullptr)
            owner->ReassignUnit(0, unit, tick);
    }
};

// What transporters ask of the building they dock at.
class CTransporterBases final : public CTransporterBaseLink {
public:
    // Decided by object flags alone; whether the base is switched on or working plays no part.
    int IsLiveBase(CGameObject* object) override
    {
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr && building->HasFlags(ObjectFlag::Initialised | ObjectFlag::Alive) ? 1 : 0;
    }
    // On 0 the four outputs are left untouched, unlike GetLandingPoint above, so the caller must
    // test the result before it reads them.
    int GetRunwayPoints(CGameObject* object, SMapPosition* landing, SMapPosition* approach, int* heading,
                        int* landingTurn) override
    {
        CBuilding* building = CBuilding::From(object);
        if (building == nullptr)
            return 0;
        building->GetRunwayPoints(landing, approach, heading, landingTurn);
        return 1;
    }
    CGameObject* GetTransporter(CGameObject* object) override
    {
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr ? building->GetTransporter() : nullptr;
    }
    void SetTransporter(CGameObject* object, CGameObject* transporter) override
    {
        if (CBuilding* building = CBuilding::From(object))
            building->SetTransporter(transporter);
    }
    // The reservation is kept by the building. ReserveLanding and ClearLandingReservation change
    // it, and neither reports back, so a caller asks here first.
    int IsLandingReserved(CGameObject* object) override
    {
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr && building->IsLandingReserved() ? 1 : 0;
    }
    void ReserveLanding(CGameObject* object) override
    {
        if (CBuilding* building = CBuilding::From(object))
            building->ReserveLanding();
    }
    void ClearLandingReservation(CGameObject* object) override
    {
        if (CBuilding* building = CBuilding::From(object))
            building->ClearLandingReservation();
    }
    int HasUnitForTransporter(CGameObject* object) override
    {
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr && building->HasUnitForTransporter() ? 1 : 0;
    }
    // Null when the object is no building; HasUnitForTransporter is the question that goes before
    // this one.
    CGameObject* HandUnitToTransporter(CGameObject* object) override
    {
        CBuilding* building = CBuilding::From(object);
        return building != nullptr ? building->HandUnitToTransporter() : nullptr;
    }
    // An object that is no building answers 0, as if its dock were taken, so nothing is brought to
    // it.
    int IsDockFree(CGameObject* object) override
    {
        const CBuilding* building = CBuilding::From(object);
        return building != nullptr && building->IsDockFree() ? 1 : 0;
    }
    void ReceiveUnit(CGameObject* object, CGameObject* unit, int report) override
    {
        if (CBuilding* building = CBuilding::From(object))
            building->ReceiveUnit(unit, report);
    }
};

} // namespace

// Called with true, it makes the services available; called with false, it withdraws them. Code
// that fetches a service after that gets the null bound here.
void BindBuildingServices(bool bind)
{
    // Buildings are made through the class registry; naming the class here keeps its
    // registration in the program.
    static ClassCreateFunction volatile kLinked[] = {&CreateInstance<CBuilding>};
    (void)kLinked;
    // Stateless: one instance serves every game session of the program.
    static CBuildingQueries queries;
    // The static objects live until the program ends, so the bound pointers stay valid however
    // often services are bound and unbound.
    ProgramContext().Bind<CPlayerBuildingServices>(bind ? &queries : nullptr);
    static CSupplyCenters supplyCenters;
    ProgramContext().Bind<CSupplyCenterLink>(bind ? &supplyCenters : nullptr);
    static CTransporterBases transporterBases;
    ProgramContext().Bind<CTransporterBaseLink>(bind ? &transporterBases : nullptr);
    static CPackedBuildingPlacement packed;
    ProgramContext().Bind<CCarriedPlacement>(bind ? &packed : nullptr);
    // These groups bind their own objects; passing the flag on keeps them in step with the four
    // above.
    BindBuilderSiteServices(bind);
    BindLifterBuildingServices(bind);
    BindWallLineEnds(bind);
    BindLineBuildingServices(bind);
    BindBuildingPlayerBuiltins(bind);
    // The testing command that orders a building from its copula (the console keeps the first
    // registration).
    if (bind)
        RegisterConstructionCommand();
}
