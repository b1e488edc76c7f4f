// The player built-in GetNumberOfUnits (mask), index 1222: the receiving world player's alive
// units counted by kind and movement class.
#include "units/builtins/unit_builtins.h"

#include "objects/system/type_mask.h"
#include "platform/x86/guest_handles.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_rows.h"
#include "script/builtins/native_table.h"
#include "script/script_error.h"
#include "units/unit.h"
#include "units/unit_services.h"

namespace {

constexpr int kGetNumberOfUnitsByKind = BuiltinIndex(EScriptType::Player, "GetNumberOfUnits", 1);

// The category bit of a unit: the first of these tests that holds.
uint32_t CategoryBit(CUnit& unit)
{
    const CTypeMask classId = unit.GetClassId();
    static constexpr struct {
        CTypeMask mask;
        uint32_t bit;
    } kClasses[] = {
        {0x1300101, 0x100}, {ClassId::BuilderUnit, 0x200}, {0x700101, 0x800}, {0x2300101, 0x40000}, {0x4300101, 0x40000},
    };
    for (const auto& row : kClasses)
        if (IsKind(classId, row.mask))
            return row.bit;
    // Other units by their equipment: the ability bits 4, 8 and 2, then weapons.
    if (unit.HasAbility(4, 0))
        return 0x8000;
    if (unit.HasAbility(8, 0))
        return 0x4000;
    if (unit.HasAbility(2, 0))
        return 0x10000;
    if (unit.CountWeapons() != 0)
        return 0x2000;
    return 0x1000;
}

// The mask bit of a movement class: 0 needs 1, 1 needs 2, 2 needs 4, 3 to 5 need 8; classes 6
// and 7 are never counted.
uint32_t MovementBit(int movementClass)
{
    switch (movementClass) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
    case 4:
    case 5:
        return 8;
    default:
        return 0;
    }
}

uint32_t GetNumberOfUnitsByKind(SBuiltinCall& call)
{
    CGuestHandles* handles = UnitScriptHandles();
    auto* object = handles != nullptr ? static_cast<CRefPersistent*>(handles->ObjectOf(call.Word(0))) : nullptr;
    auto* receiver = dynamic_cast<CWorldPlayer*>(object);
    if (receiver == nullptr) {
        FormatScriptErrorInt("GetNumberOfUnits", 0, call.Int(1));
        return 0;
    }
    return uint32_t(CountUnitsOfKinds(*receiver, call.Word(1)));
}

} // namespace

int CountUnitsOfKinds(CWorldPlayer& worldPlayer, uint32_t mask)
{
    CObjectRefArray** list = worldPlayer.GetUnitList();
    int count = 0;
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        auto* unit = dynamic_cast<CUnit*>((**list)[i]);
        if (unit == nullptr || !unit->HasFlags(ObjectFlag::Alive))
            continue;
        if ((CategoryBit(*unit) & mask) != 0 && (MovementBit(unit->GetMovementClass()) & mask) != 0)
            ++count;
    }
    return count;
}

void BindUnitKindBuiltin(bool bind)
{
    if (bind)
        BindBuiltin(kGetNumberOfUnitsByKind, &GetNumberOfUnitsByKind);
    else
        UnbindBuiltin(kGetNumberOfUnitsByKind);
}
