/*
 * Works out which of a player's objects can be upgraded, what a changed design costs and which
 * orders carry it out. The functions keep no state between calls, but collecting also removes dead
 * entries from the player's own lists. UpgradeCostOf sums over all the buildings concerned, while
 * UpgradeOrdersOf compares the same entry with one building at a time. Throughout, -1 stands for
 * an empty place or no shield, and the upper 16 bits of a template reference name its table, which
 * decides whether two things are of the same kind.
 */
#include "screens/designer/building_upgrade.h"

#include "buildings/building.h"
#include "interface/controller/game_interface.h"
#include "objects/commands/command_numbers.h"
#include "objects/game_object.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"

namespace {

// 0x00030005 and 0x00030009 both give table 3. The unsigned cast keeps a negative reference from
// being sign-extended by the shift.
uint32_t TableOf(int32_t templateRef) { return static_cast<uint32_t>(templateRef) >> 16; }

bool SameTable(CGameObject* a, CGameObject* b) { return TableOf(a->GetTemplateRef()) == TableOf(b->GetTemplateRef()); }

// Inserts after the objects of an equal or lower template reference.
void InsertSorted(CObjectRefArray& list, CGameObject* object)
{
    int32_t at = list.GetCount();
    // Searching from the back stops behind the last equal entry: into 5, 7, 9 another 7 goes to
    // index 2.
    while (at > 0 && list[at - 1]->GetTemplateRef() > object->GetTemplateRef())
        --at;
    list.InsertAt(at, object);
}

// Walks a list of the world player: dead entries leave it, the others are inserted into `out`.
void CollectFrom(CObjectRefArray* source, CObjectRefArray& sorted)
{
    if (source == nullptr)
        return;
    for (int32_t i = 0; i < source->GetCount();) {
        CGameObject* object = (*source)[i];
        if (object == nullptr || !object->HasFlags(ObjectFlag::Initialised)) {
            // The index stays put, because the next entry moves into this place.
            source->RemoveAt(i);
            continue;
        }
        InsertSorted(sorted, object);
        ++i;
    }
}

// Keeping or removing an element is free. At a price of 301, replacing one of the same table costs
// 150 (the half is rounded down), and filling an empty place or changing the table costs 301.
int32_t ElementCost(int32_t now, int32_t was, const SUpgradePrices& prices)
{
    if (now == was || now == -1)
        return 0;
    const int32_t price = prices.price(now);
    return was != -1 && TableOf(was) == TableOf(now) ? price / 2 : price;
}

} // namespace

bool HaveSameEquipment(CGameObject* a, CGameObject* b)
{
    if (a == nullptr || b == nullptr || a->GetTemplateRef() != b->GetTemplateRef())
        return false;
    for (int slot = 0; slot < kDesignPlaces; ++slot) {
        CGameObject* ma = a->GetMountedObject(slot, 0);
        CGameObject* mb = b->GetMountedObject(slot, 0);
        if ((ma == nullptr) != (mb == nullptr))
            return false;
        if (ma == nullptr)
            continue;
        if (!SameTable(ma, mb))
            return false;
        // The item sits in the mounted object's own slot 0, not in a slot of the building.
        CGameObject* ia = ma->GetMountedObject(0, 0);
        CGameObject* ib = mb->GetMountedObject(0, 0);
        if ((ia == nullptr) != (ib == nullptr) || (ia != nullptr && !SameTable(ia, ib)))
            return false;
    }
    return true;
}

void CollectUpgradableBuildings(CWorldPlayer& player, CObjectRefArray& list)
{
    list.RemoveAll();
    CollectFrom(*player.GetBuildingList(), list);
}

void CollectUpgradableObjects(CWorldPlayer& player, const CPlayerTech* tech, CObjectRefArray& list)
{
    CollectUpgradableBuildings(player, list);
    if (tech != nullptr && tech->shieldTypes.GetCount() > 0) {
        // Sorted in a list of their own and then appended, so they follow all the buildings
        // instead of being merged among them.
        CObjectRefArray others;
        CollectFrom(*player.GetSecondaryBuildingList(), others);
        for (CGameObject* object : others)
            list.Add(object);
    }
    // Only what can carry equipment stays, in the same order.
    for (int32_t i = list.GetCount() - 1; i >= 0; --i)
        if (!CarriesEquipment(list[i]))
            list.RemoveAt(i);
}

int32_t UpgradeCostOf(const CUnitDesignEntry& entry, const std::vector<CUnitDesign>& olds, const SUpgradePrices& prices)
{
    int32_t total = 0;
    for (size_t b = 0; b < olds.size(); ++b) {
        // Tested before each later building, so the sum ends as soon as the running total stands
        // at zero.
        if (b > 0 && total == 0)
            return 0;
        const CUnitDesign& old = olds[b];
        if (entry.shieldIndex != old.shieldIndex && entry.shieldIndex != -1) {
            // The difference can be negative: a shield of 200 in place of one of 500 adds -300.
            // Taking the shield away refunds nothing.
            total += prices.shieldPrice(old.templateRef, entry.shieldIndex) -
                     (old.shieldIndex == -1 ? 0 : prices.shieldPrice(old.templateRef, old.shieldIndex));
        }
        for (int slot = 0; slot < kDesignPlaces; ++slot) {
            total += ElementCost(entry.places[slot].part, old.parts[slot][0], prices);
            total += ElementCost(entry.places[slot].second, old.parts[slot][1], prices);
        }
    }
    return total;
}

std::vector<SUpgradeOrder> UpgradeOrdersOf(const CUnitDesignEntry& entry, const CUnitDesign& old)
{
    std::vector<SUpgradeOrder> orders;
    // Unlike the cost, the order is also made when the new index is -1.
    if (entry.shieldIndex != old.shieldIndex) {
        SUpgradeOrder shield;
        shield.number = CommandNumber::BuyShieldLevel;
        shield.parameter = entry.shieldIndex;
        orders.push_back(shield);
    }
    for (int slot = 0; slot < kDesignPlaces; ++slot) {
        const int32_t oldWeapon = old.parts[slot][0], oldItem = old.parts[slot][1];
        const int32_t weapon = entry.places[slot].part, item = entry.places[slot].second;
        SUpgradeOrder order;
        order.number = CommandNumber::ReEquipMount;
        order.slot = uint8_t(slot);
        // One order at most is made per slot, its kind chosen by what differs. With the weapon
        // unchanged, only the item matters, and an item of -1 is sent as it is.
        if (weapon == oldWeapon) {
            if (item == oldItem)
                continue;
            order.kind = ReEquipKind::ChangeItem;
            order.first = item;
        } else if (weapon == -1) {
            // Both references stay at -1, and a change of the item gets no order of its own.
            order.kind = ReEquipKind::RemoveWeapon;
        } else if (item != oldItem && item != -1) {
            order.kind = ReEquipKind::MountWeaponWithItem;
            order.first = weapon;
            order.second = item;
        } else {
            // Reached when the item is the same as before or is now empty; the order then names
            // the weapon alone.
            order.kind = ReEquipKind::MountWeapon;
            order.first = weapon;
        }
        orders.push_back(order);
    }
    return orders;
}

// The product is formed in 64 bits: 30,000,000 x 100 would overflow 32 bits, yet 30,000,000 of
// 40,000,000 gives 75.
int32_t PercentOf(int32_t value, int32_t maximum) { return maximum > 0 ? int32_t(int64_t(value) * 100 / maximum) : 0; }

SBuildingCellState BuildingCellStateOf(CGameObject& object)
{
    SBuildingCellState state;
    state.disabled = object.HasFlags(ObjectFlag::Disabled);
    // One mount under exchange is enough, so the search stops there.
    for (int slot = 0; slot < kDesignPlaces && !state.upgrading; ++slot)
        if (CGameObject* mounted = object.GetMountedObject(slot, 0))
            state.upgrading = IsKind(mounted->GetClassId(), ClassId::ReEquipment);
    // A building whose template needs no power never reports the lack of it, even when switched
    // off.
    if (auto* building = dynamic_cast<CBuilding*>(&object);
        building != nullptr && building->GetTemplateValue(BuildingValue::PowerNeed) != 0) {
        state.noPower[0] = building->Data().working == 0;
        state.noPower[1] = building->Data().switchedOn == 0;
    }
    return state;
}

// An upgrade under way has no text here, so it alone yields null.
const char* BuildingCellStateKey(const SBuildingCellState& state)
{
    if (state.noPower[0] || state.noPower[1])
        return "translateBuildingNoPower";
    if (state.disabled)
        return "translateBuildingDisabled";
    return nullptr;
}
