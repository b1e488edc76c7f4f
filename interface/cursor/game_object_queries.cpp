/*
 * Answers questions about a game object by finding its concrete class, with CBuilding::From for
 * buildings and dynamic_cast for units, and asking that class. An object of another class gets -1,
 * 0, null or false, or the base class's table when a cursor table is filled. Nothing is kept
 * between calls; BindIn puts the one object behind all three interfaces.
 */
#include "interface/cursor/game_object_queries.h"

#include "buildings/building.h"
#include "interface/cursor/cursor_table.h"
#include "units/aircraft/aircraft.h"
#include "units/lifter/lifter_unit.h"
#include "units/linked_unit.h"

int32_t CGameObjectQueries::BuildingKind(CGameObject& object)
{
    const CBuilding* building = CBuilding::From(&object);
    return building != nullptr ? building->GetKind() : -1;
}

int32_t CGameObjectQueries::SuperWeaponRange(CGameObject& object)
{
    CBuilding* building = CBuilding::From(&object);
    if (building == nullptr || (building->GetKind() != eBuildingSilo && building->GetKind() != eBuildingBombingControl))
        return 0;
    return building->GetStrikeRange();
}

void CGameObjectQueries::FillCursorTable(CGameObject& object, CCommandStateSet& table)
{
    // The fillers write their own number of entries into kinds, so a count that differed from the
    // table's would overrun the array or leave its tail unset.
    static_assert(CBuilding::kClickOrderEntries == kCursorSituations, "one pointer kind per cursor situation");
    static_assert(CAircraft::kPointerEntries == kCursorSituations, "one pointer kind per cursor situation");
    int32_t kinds[kCursorSituations];
    if (CBuilding* building = CBuilding::From(&object))
        building->GetClickOrders(kinds);
    else if (auto* aircraft = dynamic_cast<CAircraft*>(&object))
        aircraft->FillPointerTable(kinds);
    else {
        // The base version is named explicitly; an unqualified call would come back to this
        // override and recurse without end.
        ICursorObjectQueries::FillCursorTable(object, table);
        return;
    }
    for (int i = 0; i < kCursorSituations; ++i)
        table[i] = kinds[i];
}

CGameObject* CGameObjectQueries::PartStandIn(CGameObject& object)
{
    constexpr int32_t kPartKind = 15;
    const CBuilding* building = CBuilding::From(&object);
    if (building == nullptr || building->GetKind() != kPartKind || building->IsFirstTemplateOfType())
        return nullptr;
    return building->GetAttachedObject();
}

CGameObject* CGameObjectQueries::CarriedObject(CGameObject& unit)
{
    if (const auto* lifter = dynamic_cast<const CLifterUnit*>(&unit))
        return lifter->GetCarriedObject();
    const auto* carrier = dynamic_cast<const CLinkedUnit*>(&unit);
    return carrier != nullptr ? carrier->GetCarriedObject() : nullptr;
}

bool CGameObjectQueries::AssemblyPoint(CGameObject& object, SViewPoint* out)
{
    const CBuilding* building = CBuilding::From(&object);
    if (building == nullptr)
        return false;
    SMapPosition destination;
    building->GetDestination(&destination);
    *out = SViewPoint{destination.x, destination.y, destination.z};
    return true;
}

bool CGameObjectQueries::TargetPoint(CGameObject& unit, int index, SViewPoint* out)
{
    const auto* lifter = dynamic_cast<const CLifterUnit*>(&unit);
    // The index is checked here because the choice below takes everything but 0 for the second
    // mark. Whenever the answer is false, out is left untouched.
    if (lifter == nullptr || (index != 0 && index != 1))
        return false;
    const STilePlace& mark = index == 0 ? lifter->GetFirstMark() : lifter->GetSecondMark();
    if (mark.layer == kUnsetMarkLayer)
        return false;
    *out = SViewPoint{mark.x, mark.y, mark.layer};
    return true;
}

void CGameObjectQueries::BindIn(CProgramContext& context)
{
    context.Bind<ICursorObjectQueries>(this);
    context.Bind<ISelectionObjectQueries>(this);
    context.Bind<IViewJumpQueries>(this);
}
