// The design chooser's slots: the part and chassis-only designs with their script keys, the
// combat designs built from the best weapons with the draws of the shared seed in their order,
// the duel and weapon ratings of registered designs, the combat choice and the requests it takes
// back, and what a pick does without a chassis or without a world player in the current world.

#include "tests/players/tech/design_chooser_fixture.h"

#include "objects/designs/unit_design.h"

#include <gtest/gtest.h>

#include <climits>

namespace choosertest {
namespace {

// The last two bytes of a design's script key, high byte first.
int KeyNumber(const CUnitDesign& design) { return design.identifier[14] << 8 | design.identifier[15]; }

// Scores of the two weapons as the weapon choice computes them with Shell (45 damage).
constexpr uint32_t kCannonScore = 40 + 45 * (40 * 100 + 50 * 200) * 10;
constexpr uint32_t kFlakScore = 20 + 45 * (20 * 400 + 400 * 200) * 10;

class PickTest : public ChooserTest {
protected:
    void SetUp() override
    {
        ChooserTest::SetUp();
        chooser->RebuildCandidates();
    }
    // A registered design of the chassis with the weapons (part, sub-part) in mount place 0.
    int32_t Register(int32_t chassis, int32_t weapon, int32_t subWeapon = -1)
    {
        CUnitDesign design;
        design.templateRef = chassis;
        design.parts[0][0] = weapon;
        design.parts[0][1] = subWeapon;
        return me->tech->RegisterDesign(design);
    }
};

TEST_F(PickTest, PartAndChassisOnlySlotsGetTheirDesignsAndScriptKeys)
{
    struct Case {
        int slot;
        int32_t chassis;
        int32_t part; // -1: none
        int key;      // -1: the zero key
    } cases[] = {
        {1, K(Tank, 0), K(Scanner, 0), -1}, // ability mask 4 on the first chassis that fits
        {3, K(Layer, 0), -1, 0x104},
        {4, K(Carrier, 0), -1, 0x105},
        {5, K(Builder, 0), -1, 0x102},
        {10, K(Tank, 0), K(Repair, 0), 0x103},
    };
    for (const Case& c : cases) {
        const int32_t id = chooser->Repick(c.slot, 1);
        ASSERT_NE(id, -1) << c.slot;
        EXPECT_EQ(chooser->Repick(c.slot, 0), id) << "force 0 only reads the slot";
        const CUnitDesign& design = *Design(id);
        EXPECT_EQ(design.templateRef, c.chassis) << c.slot;
        EXPECT_EQ(design.parts[0][0], c.part) << c.slot;
        if (c.key == -1)
            EXPECT_EQ(std::count(std::begin(design.identifier), std::end(design.identifier), 0), 16) << c.slot;
        else
            EXPECT_EQ(KeyNumber(design), c.key) << c.slot;
    }
    for (int slot : {0, 2, 12, 13})
        EXPECT_EQ(chooser->Repick(slot, 1), -1) << slot << ": nothing qualifies";

    // A human player's keys carry the number itself.
    me->playerType = 1;
    chooser->slots[5] = -1;
    EXPECT_EQ(KeyNumber(*Design(chooser->Repick(5, 1))), 2);
}

TEST_F(PickTest, RepickingAnUnchangedDesignKeepsItsIdAndRegistersNothing)
{
    const int32_t id = chooser->Repick(3, 1);
    const int count = me->tech->designs.GetCount();
    EXPECT_EQ(chooser->Repick(3, 1), id);
    EXPECT_EQ(me->tech->designs.GetCount(), count);
    // A slot holding an id that is no longer registered keeps it as well.
    chooser->slots[4] = 555;
    EXPECT_EQ(chooser->Repick(4, 1), 555);
    EXPECT_EQ(me->tech->designs.GetCount(), count);
}

// Mode 11 weighs only Tank (Walker has no second world value; the others are builders, carriers
// and mine layers): one draw for the target kind, one per weapon that fits the mount, one for the
// computer player's rating.
TEST_F(PickTest, CombatDesignsTakeTheBestWeaponWithTheDrawsInTheirOrder)
{
    for (uint32_t seed : {1u, 77u, 4242u, 0xDEADBEEFu, 123456789u}) {
        chooser->slots[11] = -1;
        Seed(seed);
        const int32_t id = chooser->Repick(11, 1);
        EXPECT_EQ(SeedNow(), SeedAfter(4)) << seed;
        const bool air = Draw(1) % 3 == 0;
        uint32_t cannon = air ? 1 : kCannonScore;
        uint32_t flak = air ? kFlakScore : 1;
        cannon = (Draw(2) % 30 + 15 + 100) * cannon / 100;
        flak = (Draw(3) % 30 + 15 + 100) * flak / 100;
        const bool rated = (Draw(4) % 200) * (1000 * 100 / 80 * ((flak > cannon ? flak : cannon) / 1000)) / 100 > 0;
        if (!rated) {
            EXPECT_EQ(id, -1) << seed;
            continue;
        }
        ASSERT_NE(id, -1) << seed;
        EXPECT_EQ(Design(id)->templateRef, K(Tank, 0)) << seed;
        EXPECT_EQ(Design(id)->parts[0][0], flak > cannon ? K(Flak, 0) : K(Cannon, 0)) << seed;
        EXPECT_EQ(KeyNumber(*Design(id)), 0x100) << seed;
    }
}

TEST_F(PickTest, AHumanPlayersCombatDesignHasNoSpreadAndNoRatingDraw)
{
    me->playerType = 1;
    // Mode 6 weighs Walker (two mounts) and Tank: one target draw and nothing else.
    Seed(99);
    const int32_t id = chooser->BuildCombatDesign(-1, 6);
    EXPECT_EQ(SeedNow(), SeedAfter(1));
    const bool air = Draw(1) % 3 == 0;
    const int32_t weapon = air ? K(Flak, 0) : K(Cannon, 0);
    // Walker: 600 hp, 10 armour, two weapons; Tank: 1000 hp, 20 armour, one weapon.
    const uint32_t score = air ? kFlakScore : kCannonScore;
    const uint32_t walker = 600u * 100 / 90 * (2 * score / 1000);
    const uint32_t tank = 1000u * 100 / 80 * (score / 1000);
    ASSERT_NE(id, -1);
    EXPECT_EQ(Design(id)->templateRef, walker > tank ? K(Walker, 0) : K(Tank, 0));
    EXPECT_EQ(Design(id)->parts[0][0], weapon);
    EXPECT_EQ(KeyNumber(*Design(id)), 0);
    // Mode 9 (flying slots) takes chassis with a tile time and gives key number 6.
    const int32_t flying = chooser->BuildCombatDesign(-1, 9);
    ASSERT_NE(flying, -1);
    EXPECT_EQ(Design(flying)->templateRef, K(Tank, 0));
    EXPECT_EQ(KeyNumber(*Design(flying)), 6);
}

TEST_F(PickTest, WeaponsThatMissTheTargetKindScoreOneAndEarlierWeaponsWinTies)
{
    uint32_t score = 0;
    // No spread: the ground weapon wins for ground targets, the air weapon for air targets.
    EXPECT_EQ(chooser->BestWeaponForMount(0x3, 0, 1, &score), 0);
    EXPECT_EQ(score, kCannonScore);
    EXPECT_EQ(chooser->BestWeaponForMount(0x3, 0, 2, &score), 1);
    EXPECT_EQ(score, kFlakScore);
    // Neither reaches: both score 1, and the first in the list stays.
    EXPECT_EQ(chooser->BestWeaponForMount(0x3, 0, 4, &score), 0);
    EXPECT_EQ(score, 1u);
    EXPECT_EQ(chooser->BestWeaponForMount(0x4, 0, 1, &score), -1) << "nothing fits the mount";
    EXPECT_EQ(score, 0u);
}

TEST_F(PickTest, ChassisWithArmourOfAHundredOrMoreAreNotWeighed)
{
    me->playerType = 1;
    SParameterRecord* tank = ParameterDatabase().GetMutableRecord(K(Tank, 0));
    SParameterRecord* walker = ParameterDatabase().GetMutableRecord(K(Walker, 0));
    walker->SetNumber(18, 100);
    tank->SetNumber(18, 150);
    EXPECT_EQ(chooser->BuildCombatDesign(-1, 6), -1);
    tank->SetNumber(18, 99);
    const int32_t id = chooser->BuildCombatDesign(-1, 6);
    ASSERT_NE(id, -1);
    EXPECT_EQ(Design(id)->templateRef, K(Tank, 0));
}

TEST(DuelTimes, TimeToDestroyAndPairsThatCannotBeCompared)
{
    struct Case {
        SDuelRecord p, q;
        bool comparable;
        int32_t time;
    } cases[] = {
        {{100, 0, 50, 8}, {200, 10, 0, 0}, true, 200 * 65536 / (2 + 50 - 5)},
        {{100, 0, 10, 0}, {100, 100, 0, 0}, false, 0},  // armour swallows the damage
        {{100, 0, 0, 0}, {100, 0, 0, 0}, false, 0},     // no damage, no range
        {{100, 0, -20, 4}, {100, 0, 0, 0}, false, 0},   // negative divisor
        {{100, 0, 0, 4}, {40000, 0, 0, 0}, true, int32_t(40000u * 65536u) / 1}, // 32-bit product
    };
    for (const Case& c : cases) {
        int32_t time = -7;
        EXPECT_EQ(DuelTime(c.p, c.q, &time), c.comparable);
        EXPECT_EQ(time, c.comparable ? c.time : -7);
    }
}

TEST_F(PickTest, RegisteredDesignsAreRatedByTheirWeaponsAndByDuels)
{
    CWorldPlayer* worldPlayer = here;
    FakeComputer* computer = Steer(worldPlayer);
    const int32_t light = Register(K(Tank, 0), K(Cannon, 0));
    const int32_t heavy = Register(K(Walker, 0), K(Cannon, 0), K(Cannon, 0));
    const int32_t air = Register(K(Tank, 0), K(Flak, 0));
    const int32_t both = Register(K(Walker, 0), K(Flak, 0), K(Cannon, 0));
    const SDesignRating rating = RateDesignWeapons(*Design(both), *me->tech);
    EXPECT_EQ(rating.hitPoints, 600);
    EXPECT_EQ(rating.armour, 10);
    EXPECT_EQ(rating.groundDamage, 45); // one barrel x (40 + 5)
    EXPECT_EQ(rating.groundRange, 10);
    EXPECT_EQ(rating.airDamage, 90); // two barrels
    EXPECT_EQ(rating.airRange, 10);

    // Light: {1000, 20, 45, 10}; heavy: {600, 10, 90, 10}. Heavy destroys light in
    // 1000 x 65536 / (2 + 90 - 18) ticks, light destroys heavy in 600 x 65536 / (2 + 45 - 4).
    const int32_t heavyWins = 1000 * 65536 / 74 < 600 * 65536 / 43 ? heavy : light;
    EXPECT_EQ(chooser->Repick(16, 1), heavyWins);
    EXPECT_EQ(chooser->Repick(19, 1), -1) << "no flying designs";
    EXPECT_EQ(chooser->Repick(17, 1), air) << "the only design with air damage alone";
    EXPECT_EQ(chooser->BestDualDesign(1), both);
    // Category 9 goes to its own slot and out of the duel slot.
    computer->categories[light] = 9;
    computer->categories[heavy] = 9;
    EXPECT_EQ(chooser->Repick(18, 1), heavyWins);
    EXPECT_EQ(chooser->BestDuelDesign(1), both);
    // The ground slot: ground damage alone first, by range + 2 x damage; designs of category 12
    // are not weighed.
    EXPECT_EQ(chooser->BestGroundDesign(), heavy);
    computer->categories[heavy] = 12;
    computer->categories[light] = 12;
    EXPECT_EQ(chooser->BestGroundDesign(), both);
    EXPECT_EQ(chooser->FirstKind4WeaponDesign(), -1);
}

TEST_F(PickTest, SlotFourteenBuildsACombatDesignButTakesARegisteredGroundDesign)
{
    Steer(here);
    const int32_t ground = Register(K(Tank, 0), K(Cannon, 0));
    const int count = me->tech->designs.GetCount();
    Seed(5);
    const int32_t picked = chooser->Repick(14, 1);
    EXPECT_GT(me->tech->designs.GetCount(), count) << "the built design was registered";
    int32_t built = -1;
    for (const CUnitDesign& design : me->tech->designs)
        if (KeyNumber(design) == 0x100)
            built = design.designNumber;
    ASSERT_NE(built, -1) << "a combat design with key number 0";
    // Either the registered ground design or the built one, whichever rates higher; never -1.
    EXPECT_TRUE(picked == ground || picked == built) << picked;
}

TEST_F(PickTest, WithoutAWorldPlayerHereThePickersThatAskTheComputerPlayerKeepTheirSlots)
{
    for (int slot = 0; slot < CDesignChooser::kSlotCount; ++slot)
        chooser->slots[slot] = 1000 + slot;
    SetCurrentWorld(nullptr);
    Seed(3);
    for (int slot : {6, 9, 14, 16, 17, 18, 19, 20}) {
        EXPECT_EQ(chooser->Repick(slot, 1), -1) << slot;
        EXPECT_EQ(chooser->slots[slot], 1000 + slot) << slot;
    }
    EXPECT_EQ(SeedNow(), SeedAfter(0)) << "nothing was drawn";
    // The others still pick; slots 7 and 8 are never picked.
    chooser->slots[5] = -1;
    EXPECT_NE(chooser->Repick(5, 1), -1);
    EXPECT_EQ(chooser->Repick(7, 1), 1007);
    EXPECT_EQ(chooser->Repick(8, 1), 1008);
}

TEST_F(PickTest, WithoutChassisEveryPickedSlotEmptiesButTheCombatSlotsKeepTheirDesigns)
{
    me->tech->chassisTypes.Clear();
    for (int slot = 0; slot < CDesignChooser::kSlotCount; ++slot)
        chooser->slots[slot] = 1000 + slot;
    chooser->RepickAll();
    for (int slot = 0; slot < CDesignChooser::kSlotCount; ++slot) {
        const bool keeps = slot == 6 || slot == 7 || slot == 8 || slot == 9;
        EXPECT_EQ(chooser->slots[slot], keeps ? 1000 + slot : -1) << slot;
    }
}

class CombatSlotTest : public PickTest {
protected:
    void SetUp() override
    {
        PickTest::SetUp();
        computer = Steer(here);
        me->playerType = 1; // no spread and no rating draws
        // The combat choice of slot 6 builds no new design: no chassis has a first world value.
        for (int32_t chassis : {K(Tank, 0), K(Walker, 0)}) {
            SParameterRecord* record = ParameterDatabase().GetMutableRecord(chassis);
            record->SetNumber(ProductionValue::WorldWord, int32_t(uint32_t(record->GetValue(ProductionValue::WorldWord)) &
                                                                  ~ProductionValue::WorldValue0.Bits()));
        }
        ground = Register(K(Tank, 0), K(Cannon, 0));
        antiAir = Register(K(Tank, 0), K(Flak, 0));
    }
    int32_t CountQueued(int32_t id) { return me->CountQueued(id, here); }
    FakeComputer* computer = nullptr;
    int32_t ground = -1;
    int32_t antiAir = -1;
};

TEST_F(CombatSlotTest, WithoutEnemyFliersTheGroundDesignIsChosenWhateverTheOwnUnits)
{
    computer->ownAirOnly = 0;
    computer->ownGroundOnly = 50;
    EXPECT_EQ(chooser->ChooseCombatDesign(6), ground);
    // With enemy fliers and many own ground-only units the anti-air design is chosen.
    computer->enemyFlying = 3;
    EXPECT_EQ(chooser->ChooseCombatDesign(6), antiAir);
    computer->ownAirOnly = 25;
    EXPECT_EQ(chooser->ChooseCombatDesign(6), ground);
    // Many units in lists 4 and 7 leave out the anti-air design.
    computer->ownAirOnly = 0;
    computer->lists4And7 = 11;
    EXPECT_EQ(chooser->ChooseCombatDesign(6), ground);
    EXPECT_EQ(chooser->ChooseCombatDesign(11), -1);
}

TEST_F(CombatSlotTest, AChangedCombatDesignTakesBackAllButOneQueuedRequest)
{
    chooser->slots[6] = antiAir;
    for (int i = 0; i < 3; ++i)
        me->EnqueueDesign(antiAir, here);
    EXPECT_EQ(chooser->Repick(6, 1), ground);
    EXPECT_EQ(chooser->slots[6], ground);
    EXPECT_EQ(CountQueued(antiAir), 1);
    // An unchanged choice takes nothing back.
    for (int i = 0; i < 2; ++i)
        me->EnqueueDesign(ground, here);
    EXPECT_EQ(chooser->Repick(6, 1), ground);
    EXPECT_EQ(CountQueued(ground), 2);
}

TEST_F(CombatSlotTest, ARepeatingRequestOfTheOldDesignIsTakenBackWhole)
{
    chooser->slots[6] = antiAir;
    for (int i = 0; i < 5; ++i) // the fifth request makes them one repeating request
        me->EnqueueDesign(antiAir, here);
    ASSERT_EQ(CountQueued(antiAir), INT32_MAX);
    EXPECT_EQ(chooser->Repick(6, 1), ground);
    EXPECT_EQ(CountQueued(antiAir), 0);
}

TEST_F(CombatSlotTest, TheShieldFeatureGivesCombatDesignsTheChassisShieldLevel)
{
    const int32_t plain = chooser->BuildCombatDesign(-1, 11);
    ASSERT_NE(plain, -1);
    EXPECT_EQ(Design(plain)->shieldIndex, -1);
    computer->features = 0x80;
    SParameterRecord* tank = ParameterDatabase().GetMutableRecord(K(Tank, 0));
    tank->SetNumber(27, K(Shields, 0));
    const int32_t shielded = chooser->BuildCombatDesign(-1, 11);
    ASSERT_NE(shielded, -1);
    EXPECT_EQ(Design(shielded)->shieldIndex, me->tech->GetShieldLevel(K(Tank, 0)));
}

TEST_F(PickTest, AComputerPlayerRepicksEverySlotAfterEachResearch)
{
    Steer(here);
    Seed(12345);
    me->GrantResearch(Basics);
    EXPECT_NE(chooser->slots[5], -1) << "the builder slot was picked";
    EXPECT_NE(chooser->slots[11], -1) << "a combat design was built";
    CPlayer* human = EnterPlayer(2);
    human->race = 1;
    human->playerType = 1;
    human->tech->BuildAvailableTypes(human, 1);
    human->GrantResearch(Basics);
    EXPECT_EQ(human->GetDesignChooser()->slots[5], -1) << "a human player's chooser is not used";
}

} // namespace
} // namespace choosertest
