// The player built-ins that put buildings on the map for the receiving world player: at once at a
// tile (CreateBuilding, 1126), or delivered by the player's transport (CreateBuildingTransported,
// 1125 in the units' transport direction, 1124 in the given one). Templates are named by record
// name; a name that is no building record, and the building kind 12, give 0 without a report.
#include "buildings/services/building_player_builtins.h"

#include "buildings/building.h"
#include "objects/system/object_creation.h"
#include "objects/system/object_services.h"
#include "objects/system/type_mask.h"
#include "platform/x86/guest_handles.h"
#include "players/world/world_player.h"
#include "script/builtins/native_table.h"
#include "units/unit_services.h"
#include "world/world_list.h"

#include <string>

namespace {

constexpr int kExcludedKind = 12;

CRefPersistent* ObjectOf(uint32_t word)
{
    CGuestHandles* handles = UnitScriptHandles();
    return handles != nullptr ? static_cast<CRefPersistent*>(handles->ObjectOf(word)) : nullptr;
}

// The building record named by the text argument at word 5, or -1.
int32_t BuildingTemplate(const SBuiltinCall& call)
{
    std::string name;
    if (call.memory == nullptr || call.Word(5) == 0 || !call.memory->ReadText(call.Word(5), name))
        return -1;
    const int32_t ref = ObjectServices::FindRecordByName(name.c_str());
    const CTemplateRecord* record = ref >= 0 ? ObjectServices::GetRecord(ref) : nullptr;
    if (record == nullptr || !IsKind(uint32_t(record->GetValue(TemplateValue::ClassId)), ClassId::Building) ||
        record->GetValue(BuildingValue::Kind) == kExcludedKind)
        return -1;
    return ref;
}

// (x, y, layer, direction, template): the building, facing (direction AND 0xC0) >> 6.
uint32_t CreateBuilding(SBuiltinCall& call)
{
    auto* receiver = dynamic_cast<CWorldPlayer*>(ObjectOf(call.Word(0)));
    const int32_t templateRef = receiver != nullptr ? BuildingTemplate(call) : -1;
    if (templateRef < 0 || receiver->GetWorld() == nullptr)
        return 0;
    CCurrentWorldScope scope(receiver->GetWorld());
    TRefPtr<CGameObject> object =
        TRefPtr<CGameObject>::Adopt(CreateObjectFromTemplate(templateRef, receiver, 1));
    auto* building = dynamic_cast<CBuilding*>(object.Get());
    if (building == nullptr)
        return 0;
    const int x = call.Int(1), y = call.Int(2), layer = call.Int(3);
    const int direction = call.Int(4) & 0xC0;
    SMapPosition tile;
    tile.x = uint16_t(x);
    tile.y = uint16_t(y);
    tile.z = uint16_t(layer);
    if (!building->CanPlaceAt(tile, direction >> 6, 0))
        return 0;
    building->SetCellPosition(x, y, layer, direction, 1);
    if (!building->HasFlags(ObjectFlag::Placed))
        return 0;
    CGuestHandles* handles = UnitScriptHandles();
    return handles != nullptr ? handles->HandleOf(static_cast<CRefPersistent*>(building)) : 0;
}

// (x, y, layer, direction, template[, mode]): 1 when the delivery started.
uint32_t CreateBuildingTransported(SBuiltinCall& call)
{
    auto* receiver = dynamic_cast<CWorldPlayer*>(ObjectOf(call.Word(0)));
    const int32_t templateRef = receiver != nullptr ? BuildingTemplate(call) : -1;
    if (templateRef < 0)
        return 0;
    const int mode = call.index == 1124 ? call.Int(6) : -1;
    return uint32_t(
        receiver->OrderBuilding(templateRef, call.Int(1), call.Int(2), call.Int(3), call.Int(4) & 0xC0, mode));
}

} // namespace

void BindBuildingPlayerBuiltins(bool bind)
{
    for (const auto& [index, handler] : {std::pair<int, BuiltinHandler>{1126, &CreateBuilding},
                                         std::pair<int, BuiltinHandler>{1125, &CreateBuildingTransported},
                                         std::pair<int, BuiltinHandler>{1124, &CreateBuildingTransported}}) {
        if (bind)
            BindBuiltin(index, handler);
        else
            UnbindBuiltin(index);
    }
}
