#pragma once
// The rules of the building upgrade designer (the designer's mode 1), apart from its controls:
// which of the player's objects can take an upgrade and in which order the strip lists them,
// whether two buildings carry the same kind of equipment, what the change of an edit costs over
// all the buildings concerned, and the orders that carry it out (338 re-equips a mount, 339 buys
// a shield level), each aimed at one building.

#include "objects/designs/unit_design.h"
#include "world/tiles/cell_lists.h"

#include <cstdint>
#include <functional>
#include <vector>

class CGameObject;
class CPlayerTech;
class CWorldPlayer;

// Kinds of order 338 (its first parameter byte; the second is the slot).
namespace ReEquipKind {
constexpr uint8_t RemoveWeapon = 0;
constexpr uint8_t MountWeapon = 1;
constexpr uint8_t ChangeItem = 2;
constexpr uint8_t MountWeaponWithItem = 3;
} // namespace ReEquipKind

struct SUpgradeOrder {
    uint16_t number = 0;
    int32_t parameter = 0; // order 339: the shield index
    uint8_t kind = 0;      // order 338
    uint8_t slot = 0;
    int32_t first = -1;
    int32_t second = -1;

    bool operator==(const SUpgradeOrder&) const = default;
};

// The prices the cost reads: a weapon's or item's record, and shield `index` of a chassis' shield
// table.
struct SUpgradePrices {
    std::function<int32_t(int32_t templateRef)> price;
    std::function<int32_t(int32_t chassis, int32_t index)> shieldPrice;
};

// True when both carry equipment of the same kinds: the same template, and in every slot a
// mounted object on both or on neither, of the same record table, with sub-slot items on both or
// on neither, of the same table.
bool HaveSameEquipment(CGameObject* a, CGameObject* b);
// The world player's buildings (dead ones dropped from its list) by template reference, equal
// ones in list order.
void CollectUpgradableBuildings(CWorldPlayer& player, CObjectRefArray& list);
// The buildings, then, when the technology offers a shield, the objects of the world player's
// third list, sorted the same way; only objects whose type carries equipment.
void CollectUpgradableObjects(CWorldPlayer& player, const CPlayerTech* tech, CObjectRefArray& list);
// The price of changing the old equipment of every building concerned (the current building's
// first) to the entry: a new shield costs its price less the old one's, a new weapon or item its
// price, halved when the old one was of its table. A change that costs nothing on the current
// building costs nothing at all.
int32_t UpgradeCostOf(const CUnitDesignEntry& entry, const std::vector<CUnitDesign>& olds, const SUpgradePrices& prices);
// The orders that change the old equipment of one building to the entry; none when nothing
// changes.
std::vector<SUpgradeOrder> UpgradeOrdersOf(const CUnitDesignEntry& entry, const CUnitDesign& old);
// value x 100 / maximum (integer division); 0 for a maximum of 0 or less.
int32_t PercentOf(int32_t value, int32_t maximum);

// What a cell of the building strip tells of its object: the building has no power (it needs
// power and has none, or it is switched off), it is disabled, or one of its mounts is being
// exchanged (an upgrade under way).
struct SBuildingCellState {
    bool noPower[2] = {false, false};
    bool disabled = false;
    bool upgrading = false;
};
SBuildingCellState BuildingCellStateOf(CGameObject& object);
// The text key of the cell's state line: no power before disabled; null for neither.
const char* BuildingCellStateKey(const SBuildingCellState& state);
