/*
 * Exercises how a player's technology keeps unit designs: registering, pricing, naming, ordering,
 * updating and removing them. A design whose types the player has goes into the registered list,
 * while one that lacks a type waits in the pending list until research brings it; both draw their
 * ids from the same counter. Completing research also moves registered designs to newer part
 * versions and recomputes their price and generated name. The fixture installs a namer that spells
 * out the chassis and first part, so a test can tell a generated name from a chosen one and see
 * whether it followed a change of type.
 */
#include "tests/players/tech/tech_fixture.h"

#include "objects/commands/command_info.h"

#include <string>

namespace techtest {
namespace {

// Generated names in the tests: the chassis and the first part, as hexadecimal keys.
CRefWString TestName(const CUnitDesign& d)
{
    // Two 32-bit values in hexadecimal need at most 17 characters and the closing zero, so 32 is
    // enough. A missing part prints as all ones: chassis 0x10000 with part -1 gives
    // "10000+ffffffff".
    char text[32];
    std::snprintf(text, sizeof text, "%x+%x", unsigned(d.templateRef), unsigned(d.parts[0][0]));
    // Widening one character at a time is correct here because the text holds only hexadecimal
    // digits and a plus sign.
    std::u16string wide(text, text + std::strlen(text));
    return CRefWString(std::u16string_view(wide));
}

std::u16string Text(const CRefWString& s) { return std::u16string(s.View()); }
std::u16string Wide(const CUnitDesign& d) { return Text(TestName(d)); }

// A part or parent of -1 means none. Only the main parts of places 0 and 1 are set; sub-parts and
// the shield keep the constructor's values unless a test fills them in.
CUnitDesign Design(int32_t chassis, int32_t part0 = -1, int32_t part1 = -1, int32_t parent = -1)
{
    CUnitDesign d;
    d.templateRef = chassis;
    d.parts[0][0] = part0;
    d.parts[1][0] = part1;
    d.relatedDesign = parent;
    return d;
}

class DesignTest : public TechTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first. The namer is then set on the class and not on one object, so
        // it serves every CPlayerTech in these tests.
        TechTest::SetUp();
        CPlayerTech::SetDesignNamer(&TestName);
    }
    // The ids in list order, so that a test can state the place of every registered design in one
    // comparison.
    std::vector<int32_t> Order() const
    {
        std::vector<int32_t> ids;
        for (const CUnitDesign& d : tech.designs)
            ids.push_back(d.designNumber);
        return ids;
    }
};

TEST_F(DesignTest, RegisteringPricesFlagsAndNamesADesignOnce)
{
    CUnitDesign armed = Design(K(Rover, 0), K(Gun, 0));
    armed.parts[1][0] = K(Radar, 0);
    armed.shieldIndex = 0;
    EXPECT_EQ(tech.RegisterDesign(armed), 0);
    const CUnitDesign& stored = *tech.FindDesign(0);
    EXPECT_EQ(stored.price, 100u + 20 + 5 + 50) << "chassis, parts and the shield's price";
    EXPECT_EQ(stored.time, 10u + 2 + 1) << "the shield adds no time";
    EXPECT_EQ(stored.flags, 0x211u) << "ground kind, military by its gun, chassis flag bit 1";
    EXPECT_EQ(Text(stored.name), Wide(armed));

    // The same build under another name is the same design; preset commands make another.
    CUnitDesign renamed = armed;
    // Registering an equal build returns the id already given, here 0, and adds nothing; the count
    // at the end is 2 because only the preset command made a second design.
    renamed.name = u"Other";
    EXPECT_EQ(tech.RegisterDesign(renamed), 0);
    renamed.extraPairs.Add({52, 1});
    EXPECT_EQ(tech.RegisterDesign(renamed), 1);
    EXPECT_EQ(Text(tech.FindDesign(1)->name), u"Other");
    EXPECT_EQ(tech.designs.GetCount(), 2);
}

TEST_F(DesignTest, FlagsFollowTheChassisAndTheParts)
{
    struct Case {
        int32_t chassis, part0, part1;
        uint32_t flags;
    };
    // The lowest digit is the chassis kind, 1 for the Rover and 2 for the Hover. The next is 1
    // with a gun and 2 without, so 0x221 turns into 0x211 as soon as any slot holds a gun. Without
    // a chassis the flags are 0 even with a gun.
    for (const Case& c :
         {Case{-1, K(Gun, 0), -1, 0}, Case{K(Rover, 0), -1, -1, 0x221}, Case{K(Rover, 0), K(Radar, 0), -1, 0x221},
          Case{K(Rover, 0), K(Radar, 0), K(Gun, 0), 0x211}, Case{K(Hover, 0), -1, -1, 0x222}}) {
        const CUnitDesign d = Design(c.chassis, c.part0, c.part1);
        EXPECT_EQ(d.ComputeFlags(), c.flags) << std::hex << c.chassis << " " << c.part0 << " " << c.part1;
    }
    // A sub-part counts only on a slot that has a part.
    CUnitDesign sub = Design(K(Rover, 0));
    sub.parts[2][1] = K(Gun, 0);
    EXPECT_EQ(sub.ComputeFlags(), 0x221u);
    sub.parts[2][0] = K(Radar, 0);
    EXPECT_EQ(sub.ComputeFlags(), 0x211u);

    // Price and time stay as they are without a chassis record.
    CUnitDesign none = Design(K(77, 0), K(Gun, 0));
    // The 9 is a marker: had the gun been priced without its chassis, the figure would have
    // changed.
    none.price = 9;
    none.FillFromTypes();
    EXPECT_EQ(none.price, 9u);
}

TEST_F(DesignTest, AddedDesignsWaitForTheirTypesAndKeepTheirIds)
{
    tech.CompleteResearch(Optics); // the gun is at version 1

    // An older part version is acceptable and registered as it is.
    int32_t id = -1;
    // AddDesign returns 1 only when it registers a new design. It returns 0 both for a build it
    // already has and for one left pending, so callers must take the outcome from the id, which is
    // written in all these cases.
    EXPECT_EQ(tech.AddDesign(Design(K(Rover, 0), K(Gun, 0)), &id), 1);
    EXPECT_EQ(tech.FindDesign(id)->parts[0][0], K(Gun, 0));
    // With a registered design of the newer version, adding the older build finds that one.
    const int32_t newer = tech.RegisterDesign(Design(K(Rover, 0), K(Gun, 1), K(Radar, 0)));
    EXPECT_EQ(tech.AddDesign(Design(K(Rover, 0), K(Gun, 0), K(Radar, 0)), &id), 0);
    EXPECT_EQ(id, newer);

    // A chassis the player lacks: pending with a fresh id and no name.
    int32_t pending = -1;
    EXPECT_EQ(tech.AddDesign(Design(K(Hover, 0), K(Gun, 0)), &pending), 0);
    // Ids 0 and 1 went to the two registered designs, so the pending one takes 2 from the same
    // counter.
    EXPECT_EQ(pending, 2);
    ASSERT_NE(tech.FindPendingDesign(pending), nullptr);
    EXPECT_TRUE(tech.FindPendingDesign(pending)->name.IsEmpty());
    EXPECT_EQ(tech.FindDesign(pending), nullptr);
    EXPECT_EQ(tech.AddDesign(Design(K(Hover, 0), K(Gun, 0)), &id), 0);
    EXPECT_EQ(id, pending) << "the same pending design";

    // Engines brings the Hover. The waiting design moves to the registered list under its old id,
    // and unlike a direct AddDesign it gets the newest gun on the way.
    tech.CompleteResearch(Engines);
    EXPECT_EQ(tech.pendingDesigns.GetCount(), 0);
    const CUnitDesign* arrived = tech.FindDesign(pending);
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->parts[0][0], K(Gun, 1)) << "upgraded when registered";
    EXPECT_EQ(Text(arrived->name), Wide(*arrived));
    EXPECT_EQ(arrived->price, 300u + 30);
    // The mask keeps only the chassis kind, 2 for the Hover.
    EXPECT_EQ(arrived->flags & 7u, 2u);
    // Still 3, since arriving from the pending list uses up no further id.
    EXPECT_EQ(tech.nextDesignId, 3);
}

TEST_F(DesignTest, ResearchMovesDesignsToNewVersionsAndKeepsChosenNames)
{
    CUnitDesign generated = Design(K(Rover, 0), K(Gun, 0));
    generated.shieldIndex = 0;
    CUnitDesign chosen = Design(K(Rover, 0), K(Radar, 0), K(Gun, 0));
    // This differs from what the namer would produce, which is what marks the name as chosen and
    // keeps it through later upgrades.
    chosen.name = u"Mine";
    const int32_t a = tech.RegisterDesign(generated);
    const int32_t b = tech.RegisterDesign(chosen);

    tech.CompleteResearch(Optics);
    const CUnitDesign& first = *tech.FindDesign(a);
    EXPECT_EQ(first.parts[0][0], K(Gun, 1));
    EXPECT_EQ(Text(first.name), Wide(first)) << "the generated name follows the new part";
    // Rover version 0 costs 100, gun version 1 costs 30 instead of 20, and shield level 0 costs
    // 50, giving 180.
    EXPECT_EQ(first.price, 100u + 30 + 50);
    EXPECT_EQ(tech.FindDesign(b)->parts[1][0], K(Gun, 1));
    EXPECT_EQ(Text(tech.FindDesign(b)->name), u"Mine");

    tech.CompleteResearch(Armour);
    EXPECT_EQ(tech.FindDesign(a)->templateRef, K(Rover, 1));
    EXPECT_EQ(tech.FindDesign(a)->shieldIndex, 1) << "the better shield, up to the chassis' highest level";
    // Chassis and shield both moved up a version: 150 for the Rover and 80 for the shield, with
    // the gun still at 30, give 260.
    EXPECT_EQ(tech.FindDesign(a)->price, 150u + 30 + 80);
    EXPECT_EQ(Text(tech.FindDesign(a)->name), Wide(*tech.FindDesign(a)));
    EXPECT_EQ(Text(tech.FindDesign(b)->name), u"Mine");
    EXPECT_EQ(tech.FindDesign(b)->shieldIndex, 1) << "every design of that chassis";

    // Version 0 of a shield type gives designs without a shield level 0.
    CUnitDesignList list;
    list.Append(Design(K(Rover, 0)));
    // The call works on the list it is given, not on the registered designs. Version 1 leaves a
    // design without a shield at -1; version 0 then gives it level 0, and its price becomes 100 +
    // 50.
    tech.UnlockDesignShields(&list, K(Shields, 1));
    EXPECT_EQ(list[0].shieldIndex, -1);
    tech.UnlockDesignShields(&list, K(Shields, 0));
    EXPECT_EQ(list[0].shieldIndex, 0);
    EXPECT_EQ(list[0].price, 150u);
}

TEST_F(DesignTest, UpdatesRemovalsAndMovesChangeOnlyRegisteredDesigns)
{
    const int32_t civil = tech.RegisterDesign(Design(K(Rover, 0), K(Radar, 0)));
    const int32_t other = tech.RegisterDesign(Design(K(Rover, 0)));
    // The copy carries the id of the stored design, and that id is how UpdateDesign finds what to
    // replace.
    CUnitDesign update = *tech.FindDesign(civil);
    update.parts[0][0] = K(Gun, 0);
    EXPECT_EQ(tech.UpdateDesign(update), 2) << "civil to military";
    EXPECT_EQ(tech.FindDesign(civil)->price, 120u);
    // The result is 2 only for the change from civil to military. A repeat with nothing new gives
    // 1, and so does an id that is not registered, which adds no design.
    EXPECT_EQ(tech.UpdateDesign(update), 1);
    update.designNumber = 40;
    EXPECT_EQ(tech.UpdateDesign(update), 1);
    EXPECT_EQ(tech.FindDesign(40), nullptr);

    // Designs without a parent are put at the front, so the order was other, civil before this
    // move.
    tech.MoveDesignAfter(other, civil);
    EXPECT_EQ(Order(), (std::vector<int32_t>{civil, other}));
    // A target that is not in the list leaves the order alone.
    tech.MoveDesignAfter(civil, 99);
    EXPECT_EQ(Order(), (std::vector<int32_t>{civil, other}));

    // The 5 shows that a failed removal overwrites the id with -1.
    int32_t id = 5;
    EXPECT_EQ(tech.RemoveDesignLike(Design(K(Hover, 0)), &id), 0);
    EXPECT_EQ(id, -1);
    CUnitDesign like = Design(K(Rover, 0));
    like.extraPairs.Add({52, 1}); // preset commands do not count
    EXPECT_EQ(tech.RemoveDesignLike(like, &id), 1);
    EXPECT_EQ(id, other);
    EXPECT_EQ(tech.DeleteDesign(civil), 1);
    EXPECT_EQ(tech.DeleteDesign(civil), 0);
    // This is the build that was just removed as id 1, yet it gets 2.
    EXPECT_EQ(tech.RegisterDesign(Design(K(Rover, 0))), 2) << "ids are never given again";
}

TEST_F(DesignTest, FamiliesStayTogether)
{
    const int32_t root = tech.RegisterDesign(Design(K(Rover, 0)));
    const int32_t late = tech.RegisterDesign(Design(K(Rover, 0), K(Radar, 0)));
    const int32_t child = tech.RegisterDesign(Design(K(Rover, 0), K(Gun, 0), -1, root));
    EXPECT_EQ(Order(), (std::vector<int32_t>{late, root, child})) << "no parent: at the front; a child after it";

    // A design whose parent is unknown goes first; a design whose own parent is unknown goes
    // before its registered child.
    const int32_t orphan = tech.RegisterDesign(Design(K(Rover, 0), K(Gun, 0), K(Radar, 0), 4));
    EXPECT_EQ(Order().front(), orphan);
    // Moved away from the front, so that the next check can tell "before its child" from "at the
    // front".
    tech.MoveDesignAfter(orphan, child);
    EXPECT_EQ(tech.RegisterDesign(Design(K(Rover, 0), K(Radar, 0), K(Radar, 0), 99)), 4);
    EXPECT_EQ(Order(), (std::vector<int32_t>{late, root, child, 4, orphan}));

    // A pending design's descendant is placed after the nearest registered ancestor.
    int32_t pending = -1;
    tech.AddDesign(Design(K(Hover, 0), -1, -1, root), &pending);
    // The climb goes from the pending parent to root, which is registered, so the design lands
    // directly behind root and ahead of the older child.
    const int32_t grandchild = tech.RegisterDesign(Design(K(Rover, 0), K(Gun, 0), K(Gun, 0), pending));
    EXPECT_EQ(Order(), (std::vector<int32_t>{late, root, grandchild, child, 4, orphan}));

    // A design that is its own parent has none.
    CUnitDesign self = Design(K(Rover, 0), K(Radar, 0), K(Gun, 0), tech.nextDesignId);
    const int32_t own = tech.RegisterDesign(self);
    EXPECT_EQ(Order().front(), own);
    EXPECT_EQ(tech.FindDesign(own)->relatedDesign, -1);

    // Pending designs that name each other end the climb.
    int32_t loopA = -1;
    int32_t loopB = -1;
    // This one gets id 8 and names 9, the id loopB receives on the next line; loopB in turn names
    // 8.
    tech.AddDesign(Design(K(Hover, 0), K(Gun, 0), -1, tech.nextDesignId + 1), &loopA);
    tech.AddDesign(Design(K(Hover, 0), K(Radar, 0), -1, loopA), &loopB);
    EXPECT_EQ(tech.FindPendingDesign(loopA)->relatedDesign, loopB);
    const int32_t lost = tech.RegisterDesign(Design(K(Rover, 0), K(Radar, 0), K(Gun, 0), loopA));
    EXPECT_EQ(Order().front(), lost);
}

TEST_F(DesignTest, PresetCommandsTakeOnlySignedByteCommands)
{
    BuildCommandInfoTable();
    const int32_t id = tech.RegisterDesign(Design(K(Rover, 0)));
    int32_t pending = -1;
    tech.AddDesign(Design(K(Hover, 0)), &pending);

    struct Case {
        int32_t design, command, value, result;
    };
    // A result of 1 needs a registered design and an accepted command. The pending design gives 0
    // although its pair is stored, as the count further down shows, whereas commands 4, 135 and 7
    // are refused.
    for (const Case& c : {Case{id, 52, 3, 1}, Case{id, 20, -1, 1}, Case{id, 52, 4, 1}, Case{pending, 70, 1, 0},
                          Case{id, 4, 1, 0}, Case{id, 135, 1, 0}, Case{id, 7, 1, 0}, Case{77, 52, 1, 0}})
        EXPECT_EQ(tech.SetDesignPresetCommand(c.design, c.command, c.value), c.result) << c.command;
    const CPairArray& pairs = tech.FindDesign(id)->extraPairs;
    ASSERT_EQ(pairs.GetCount(), 2);
    // Pairs are kept in order of command: 20 was set after 52 but stands before it.
    EXPECT_EQ(pairs[0], (SDesignPair{20, -1}));
    // Setting a command again replaces its value, so the earlier 3 is gone.
    EXPECT_EQ(pairs[1], (SDesignPair{52, 4}));
    EXPECT_EQ(tech.FindPendingDesign(pending)->extraPairs.GetCount(), 1);
    // A value of 0 removes the pair, while -1 above was stored like any other value.
    EXPECT_EQ(tech.SetDesignPresetCommand(id, 20, 0), 1);
    EXPECT_EQ(pairs.GetCount(), 1);
}

TEST_F(DesignTest, FiguresSumTheWeaponsWithTheAmmunitionThePlayerHas)
{
    SDesignFigures f;
    tech.GetDesignFigures(Design(-1), &f);
    EXPECT_EQ(f.hitPoints, 0);
    // Without a chassis the flag is -1; a chassis whose weapons cannot hit air reports 0 for air
    // instead.
    EXPECT_EQ(f.groundFlag, -1);

    // Each gun: 40 HP and 5 EL per shot over an interval of 10 ticks, as damage per 20 ticks;
    // range 8 + 2; ground only; 4 shots.
    tech.GetDesignFigures(Design(K(Rover, 0), K(Gun, 0), K(Gun, 0)), &f);
    EXPECT_EQ(f.hitPoints, 500);
    EXPECT_EQ(f.armour, 20);
    EXPECT_EQ(f.groundFlag, 1);
    // Each gun does 40 x 20 / 10 = 80, and two make 160; the EL figure is 5 x 2 x 2 = 20. Damage
    // and shots add up over the guns, but range does not.
    EXPECT_EQ(f.groundHpDamage, 160);
    EXPECT_EQ(f.groundElDamage, 20);
    EXPECT_EQ(f.groundRange, 10);
    EXPECT_EQ(f.airFlag, 0);
    EXPECT_EQ(f.airHpDamage, -1);
    EXPECT_EQ(f.shots, 8);
    EXPECT_EQ(f.special, -1);

    // The better shell after research; the second gun also hits air.
    tech.CompleteResearch(Optics);
    tech.GetDesignFigures(Design(K(Rover, 0), K(Gun, 0), K(Gun, 1)), &f);
    // Both guns count against ground targets and give 240, while only the second counts against
    // air and gives 120.
    EXPECT_EQ(f.groundHpDamage, 240);
    EXPECT_EQ(f.groundRange, 11);
    EXPECT_EQ(f.airFlag, 1);
    EXPECT_EQ(f.airHpDamage, 120);
    EXPECT_EQ(f.airRange, 11);
}

} // namespace
} // namespace techtest
