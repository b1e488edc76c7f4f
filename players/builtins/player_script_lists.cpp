/*
 * Keeps a player's script data and script units by index, and answers counts and lookups over a
 * world player's units and buildings. The script lists grow when written, while reads outside them
 * give 0 or null. Unit entries share their index with a keep flag, which decides on writing and
 * again on reading whether a dead unit may stay. The counts either walk the world player's own
 * lists or search an area of its world.
 */
#include "players/builtins/player_script_lists.h"

#include "objects/game_object.h"
#include "objects/lines/object_lines.h"
#include "objects/system/type_mask.h"
#include "players/player.h"
#include "players/world/world_player.h"

#include <vector>

namespace {

bool IsMovableUnit(CGameObject* object) { return object != nullptr && IsKind(object->GetClassId(), ClassId::Unit); }
bool IsAlive(CGameObject* object) { return object->HasFlags(ObjectFlag::Alive); }

bool ValidIndex(int32_t index) { return index >= 0 && index <= kMaxScriptListIndex; }

} // namespace

void SetPlayerScriptData(CPlayer& player, int32_t index, int32_t value)
{
    if (!ValidIndex(index))
        return;
    // Grows just far enough: index 5 in a list of 2 makes the count 6.
    if (index >= player.scriptData.GetCount())
        player.scriptData.SetSize(index + 1);
    player.scriptData[index] = value;
}

int32_t GetPlayerScriptData(const CPlayer& player, int32_t index)
{
    return index >= 0 && index < player.scriptData.GetCount() ? player.scriptData[index] : 0;
}

void SetPlayerScriptUnit(CPlayer& player, int32_t index, CGameObject* unit, int32_t keep)
{
    if (!ValidIndex(index))
        return;
    // Both lists grow together, so a unit and its keep flag share one index. This happens before
    // the unit is checked, so clearing a slot past the end grows them too.
    if (index >= player.scriptUnits.GetCount()) {
        player.scriptUnits.SetSize(index + 1);
        player.scriptUnitKeep.SetSize(index + 1);
    }
    if (IsMovableUnit(unit) && (IsAlive(unit) || keep != 0)) {
        player.scriptUnits.SetAt(index, unit);
        player.scriptUnitKeep[index] = keep;
    } else {
        player.scriptUnits.SetAt(index, nullptr);
        player.scriptUnitKeep[index] = 0;
    }
}

CGameObject* GetPlayerScriptUnit(CPlayer& player, int32_t index)
{
    if (index < 0 || index >= player.scriptUnits.GetCount())
        return nullptr;
    CGameObject* unit = player.scriptUnits[index];
    const int32_t keep = index < player.scriptUnitKeep.GetCount() ? player.scriptUnitKeep[index] : 0;
    // Death is noticed only on reading: the slot is cleared here, so the dead unit's reference is
    // not held any longer.
    if (unit != nullptr && !IsAlive(unit) && keep == 0) {
        player.scriptUnits.SetAt(index, nullptr);
        unit = nullptr;
    }
    return unit;
}

int CountAliveUnits(CWorldPlayer& worldPlayer)
{
    CObjectRefArray** list = worldPlayer.GetUnitList();
    int count = 0;
    for (int32_t i = -1; NextLiveObject(list, &i);)
        count += IsAlive((**list)[i]) ? 1 : 0;
    return count;
}

CGameObject* GetAliveUnit(CWorldPlayer& worldPlayer, int32_t n)
{
    if (n < 0)
        return nullptr;
    CObjectRefArray** list = worldPlayer.GetUnitList();
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        CGameObject* unit = (**list)[i];
        // The alive test comes first, so dead units do not use up n. With n = 1 the first alive
        // unit lowers n to 0 and the second is returned.
        if (IsAlive(unit) && n-- == 0)
            return unit;
    }
    return nullptr;
}

int CountPlayerBuildingsOfKind(CWorldPlayer& worldPlayer, int kind)
{
    // The buildings, then the parts they hold (their generators and silos, which the world
    // player lists apart).
    int count = 0;
    for (CObjectRefArray** list : {worldPlayer.GetBuildingList(), worldPlayer.GetSecondaryBuildingList()})
        for (int32_t i = -1; NextLiveObject(list, &i);)
            count += (**list)[i]->GetTemplateValue(LineValue::BuildingKind) == kind ? 1 : 0;
    return count;
}

int CountPlayerBuildingsInDisc(CWorldPlayer& worldPlayer, int x, int y, int layer, int radius)
{
    int count = 0;
    CWorldPlayer::ForEachObjectInArea(
        worldPlayer.GetWorld(), worldPlayer.playerBit, x, y, layer, radius,
        [&](std::vector<TRefPtr<CGameObject>>& objects) {
            for (TRefPtr<CGameObject>& object : objects) {
                if (!IsKind(object->GetClassId(), ClassId::Building))
                    continue;
                const int kind = object->GetTemplateValue(LineValue::BuildingKind);
                if (kind == 9 || kind == 10 || kind == 12 || kind == 17 || kind == 18)
                    continue;
                // Only the low 16 bits of the template reference are tested: 0x30000 is counted,
                // 0x30001 is skipped.
                if (kind == 15 && (object->GetTemplateRef() & 0xFFFF) != 0)
                    continue;
                ++count;
            }
        });
    return count;
}
