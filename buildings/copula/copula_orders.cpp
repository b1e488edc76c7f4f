/*
 * Makes a building and its copula from templates, links them and stands the copula on the site,
 * where its ticks pay for and raise the building; a console handler parses a text line into the
 * same call.
 */
#include "buildings/copula/copula_orders.h"

#include <cstdio>

#include "buildings/building.h"
#include "core/console/console_entry.h"
#include "objects/system/object_creation.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/hidden_commands.h"

namespace {

int32_t BuildFromLine(const char* line)
{
    SGameRecord& record = GameRecord();
    if (line == nullptr || HiddenCommandState().enabled == 0 || record.state == eGameNetwork ||
        record.interface == nullptr)
        return 0;
    int x = 0, y = 0, heading = 0;
    char name[256] = {};
    if (std::sscanf(line, "%d, %d, %d %255s", &x, &y, &heading, name) != 4)
        return 0;
    const int32_t templateRef = ObjectServices::FindRecordByName(name);
    CWorldPlayer* owner = record.interface->ControlledWorldPlayer();
    if (templateRef < 0 || owner == nullptr)
        return 0;
    int grade = 0;
    // Adding 32 rounds to the nearest quarter and the mask wraps: 100 gives 2, 230 gives 0. The
    // pointer decides the answer, since a failed copula leaves the grade nonzero.
    return OrderConstruction(owner, templateRef, x, y, ((heading + 32) >> 6) & 3, &grade) != nullptr ? grade : 0;
}

} // namespace

CBuilding* OrderConstruction(CWorldPlayer* owner, int32_t templateRef, int tileX, int tileY, int quarter, int* grade)
{
    if (grade != nullptr)
        *grade = 0;
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    if (record == nullptr || !IsKind(uint32_t(record->GetValue(TemplateValue::ClassId)), ClassId::Building) ||
        record->GetValue(BuildingValue::Kind) == eBuildingCopula)
        return nullptr;
    const int32_t copulaRef = record->GetValue(BuildingValue::CopulaTemplate);
    if (copulaRef == -1)
        return nullptr;
    CBuilding* building = CBuilding::From(CreateObjectFromTemplate(templateRef, owner, 1));
    if (building == nullptr)
        return nullptr;
    // Without a grade pointer the placement test is skipped altogether.
    if (grade != nullptr) {
        *grade = building->CanPlaceAt(SMapPosition{uint16_t(tileX), uint16_t(tileY), 0}, quarter, 0);
        if (*grade == 0) {
            building->Release();
            return nullptr;
        }
    }
    CBuilding* copula = CBuilding::From(CreateObjectFromTemplate(copulaRef, owner, 1));
    if (copula != nullptr) {
        // Part 0 lets an airport with a second part start that part's copula too; the nested call
        // passes 1, which ends the recursion.
        copula->StartConstruction(building, SMapPosition{uint16_t(tileX), uint16_t(tileY), 0}, quarter * 64, 1, 0);
        copula->SetCellPosition(tileX, tileY, 0, 0, 1);
    }
    building->Release();
    if (copula == nullptr)
        return nullptr;
    // The cell lists hold the copula once it stands; one that did not get onto the map goes.
    const bool placed = copula->HasFlags(ObjectFlag::Placed);
    // The flag is read first because this release may destroy an unplaced copula. The caller gets
    // a pointer without a reference of its own and must not release it.
    copula->Release();
    return placed ? copula : nullptr;
}

int RegisterConstructionCommand()
{
    return CConsoleEntry().MakeIntCommandString(&BuildFromLine, "Test.Build").Register();
}
