// The upgrade designer's price and orders: what changing a building's shield, weapons and items
// costs over every building concerned, the orders each change sends, and the bars' percentages.

#include "screens/designer/building_upgrade.h"

#include "objects/commands/command_numbers.h"

#include <gtest/gtest.h>

namespace building_upgrade_test {

constexpr int32_t kCannonTable = 0x00050000;
constexpr int32_t kRocketTable = 0x00060000;
constexpr int32_t kShellTable = 0x00070000;

// Prices: a record costs 100 times its table number plus its record number; shield i of any
// chassis costs 50 x (i + 1).
const SUpgradePrices kPrices{[](int32_t ref) { return int32_t(uint32_t(ref) >> 16) * 100 + (ref & 0xFFFF); },
                             [](int32_t, int32_t index) { return 50 * (index + 1); }};

CUnitDesign Old(int32_t shield, int32_t weapon0, int32_t item0 = -1)
{
    CUnitDesign design;
    design.templateRef = 0x00020001;
    design.shieldIndex = shield;
    design.parts[0][0] = weapon0;
    design.parts[0][1] = item0;
    return design;
}

CUnitDesignEntry EntryOf(const CUnitDesign& design)
{
    CUnitDesignEntry entry;
    entry.templateRef = design.templateRef;
    entry.shieldIndex = design.shieldIndex;
    for (int slot = 0; slot < kDesignPlaces; ++slot) {
        entry.places[slot].part = design.parts[slot][0];
        entry.places[slot].second = design.parts[slot][1];
    }
    return entry;
}

TEST(BuildingUpgradeTest, TheCostIsSummedOverEveryBuildingConcerned)
{
    const CUnitDesign a = Old(0, kCannonTable + 1), b = Old(0, kCannonTable + 1), c = Old(1, kCannonTable + 1);
    CUnitDesignEntry raised = EntryOf(a);
    raised.shieldIndex = 2;
    // Shield 0 to 2 costs 150 - 50 on the first two and 150 - 100 on the third.
    EXPECT_EQ(UpgradeCostOf(raised, {a, b, c}, kPrices), 100 + 100 + 50);
    EXPECT_EQ(UpgradeCostOf(raised, {a, b}, kPrices), 2 * 100);

    // A weapon of the mounted one's table costs half its price (rounded down), another table's
    // the whole price.
    CUnitDesignEntry sameTable = EntryOf(a);
    sameTable.places[0].part = kCannonTable + 3;
    EXPECT_EQ(UpgradeCostOf(sameTable, {a, b}, kPrices), 2 * (503 / 2));
    CUnitDesignEntry otherTable = EntryOf(a);
    otherTable.places[0].part = kRocketTable + 1;
    otherTable.places[0].second = kShellTable + 2;
    EXPECT_EQ(UpgradeCostOf(otherTable, {a}, kPrices), 601 + 702);

    // No change on the current building: nothing is counted, whatever the others would cost.
    CUnitDesignEntry unchanged = EntryOf(c);
    EXPECT_EQ(UpgradeCostOf(unchanged, {c, a}, kPrices), 0);
    EXPECT_EQ(UpgradeCostOf(EntryOf(a), {a}, kPrices), 0);
}

TEST(BuildingUpgradeTest, EachChangeSendsItsOrderAndNoChangeSendsNone)
{
    using Orders = std::vector<SUpgradeOrder>;
    const CUnitDesign old = Old(0, kCannonTable + 1, kShellTable + 1);
    EXPECT_TRUE(UpgradeOrdersOf(EntryOf(old), old).empty());

    const auto reEquip = [](uint8_t kind, int32_t first, int32_t second) {
        SUpgradeOrder o;
        o.number = CommandNumber::ReEquipMount;
        o.kind = kind;
        o.slot = 0;
        o.first = first;
        o.second = second;
        return o;
    };
    struct SCase {
        int32_t weapon, item;
        Orders expected;
    } const cases[] = {
        {-1, -1, {reEquip(ReEquipKind::RemoveWeapon, -1, -1)}},
        {kCannonTable + 1, kShellTable + 2, {reEquip(ReEquipKind::ChangeItem, kShellTable + 2, -1)}},
        // A new weapon with the same item: the weapon alone.
        {kCannonTable + 2, kShellTable + 1, {reEquip(ReEquipKind::MountWeapon, kCannonTable + 2, -1)}},
        {kCannonTable + 2, kShellTable + 3,
         {reEquip(ReEquipKind::MountWeaponWithItem, kCannonTable + 2, kShellTable + 3)}},
    };
    for (const SCase& c : cases) {
        CUnitDesignEntry entry = EntryOf(old);
        entry.places[0].part = c.weapon;
        entry.places[0].second = c.item;
        EXPECT_EQ(UpgradeOrdersOf(entry, old), c.expected) << c.weapon << " " << c.item;
    }

    CUnitDesignEntry shield = EntryOf(old);
    shield.shieldIndex = 3;
    const Orders orders = UpgradeOrdersOf(shield, old);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].number, CommandNumber::BuyShieldLevel);
    EXPECT_EQ(orders[0].parameter, 3);
}

TEST(BuildingUpgradeTest, BarsOfAZeroMaximumShowNothing)
{
    EXPECT_EQ(PercentOf(50, 200), 25);
    EXPECT_EQ(PercentOf(7, 0), 0);
    EXPECT_EQ(PercentOf(7, -3), 0);
    EXPECT_EQ(PercentOf(65535, 65535), 100);
}

} // namespace building_upgrade_test
