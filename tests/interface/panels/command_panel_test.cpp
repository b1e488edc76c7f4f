// The selection panel: its views for what is selected, the information texts and bars, the
// per-frame update that writes nothing while nothing changes, and the messages of its children.
#include "tests/interface/panels/panel_fixture.h"
#include "tests/objects/object_fakes.h"

#include <algorithm>

namespace command_panel_test {

using namespace panelfixture;

// Adds nothing to the shared fixture; gtest takes the name of the suite from this class.
class CommandPanel : public PanelTest {};

TEST_F(CommandPanel, TheLayoutCutsAHorizontalPanelIntoPreviewGridPageButtonsAndStatusArea)
{
    MakePanel();
    CCommandPanel& p = *panel;
    EXPECT_TRUE(p.IsHorizontal());
    ASSERT_NE(p.GetPreview(), nullptr);
    // The preview is 58 pixels square. The unit area starts 2 pixels behind it and ends at 388,
    // where the page buttons begin; these are 16 wide and reach the panel's last used column at
    // 404.
    EXPECT_EQ(p.GetPreview()->GetRect(), (SUiRect{4, 404, 62, 462}));
    EXPECT_EQ(p.GetUnitArea(), (SUiRect{64, 404, 388, 462}));
    EXPECT_EQ(p.GetBuildingArea(), (SUiRect{66, 404, 228, 462})) << "six whole grid cells, less the page button";
    // In the building view the page buttons start at 228 and end at 228 + 16 = 244, so 4 pixels
    // stay free before the status area.
    EXPECT_EQ(p.GetStatusArea(), (SUiRect{248, 404, 404, 462}));
    // The middle of the height is (404 + 462) / 2 = 433. Each button is 20 high, and the two meet
    // there.
    EXPECT_EQ(p.GetPageButton(true)->GetRect(), (SUiRect{388, 413, 404, 433})) << "forward above the middle";
    EXPECT_EQ(p.GetPageButton(false)->GetRect(), (SUiRect{388, 433, 404, 453}));
    EXPECT_EQ(p.GetView(), ePanelNone);
    // The layout creates the controls even with nothing selected; they stay hidden until a view
    // needs them.
    EXPECT_FALSE(Shown(p.GetPreview()));
    EXPECT_FALSE(Shown(p.GetPageButton(false)));
}

TEST_F(CommandPanel, ViewsFollowTheSelection)
{
    MakePanel();
    CPanelObject* unit = Make(ClassId::Unit);
    Data(unit).name = CRefWString(u"Scout");
    // This entry stays in the controller's list for the whole test, so whether it gets a button
    // depends on the selection alone.
    AddEntry(5, kPicture);
    Select({unit});
    EXPECT_EQ(panel->GetView(), ePanelUnit);
    EXPECT_EQ(panel->GetHeldObject(), unit);
    EXPECT_TRUE(Shown(panel->GetPreview()));
    EXPECT_TRUE(Shown(panel->GetHealthBar())) << "no shield: the health bar alone";
    EXPECT_FALSE(Shown(panel->GetShieldBar()));
    EXPECT_TRUE(Shown(panel->GetPageButton(true)));
    EXPECT_EQ(panel->GetButtonCount(), 1);
    EXPECT_TRUE(panel->GetPreviewTooltip() != nullptr) << "the name is the preview's tooltip";
    EXPECT_EQ(std::u16string(panel->GetPreviewTooltip()->GetText().View()), u"Scout");

    CPanelObject* shielded = Make(ClassId::Unit);
    // Health is 50 of 100 and the shield 30 of 60. The bars take percentages, so both stand at 50.
    // Having a shield also replaces the plain health bar with the one used beside a shield bar.
    Data(shielded).bars = {50, 100, 30, 60};
    Select({shielded});
    EXPECT_FALSE(Shown(panel->GetHealthBar()));
    EXPECT_TRUE(Shown(panel->GetHealthBarWithShield()));
    EXPECT_TRUE(Shown(panel->GetShieldBar()));
    EXPECT_EQ(panel->GetHealthBarWithShield()->GetPos(), 50);
    EXPECT_EQ(panel->GetShieldBar()->GetPos(), 50);

    CPanelObject* enemy = Make(ClassId::Unit, kForeign);
    Select({enemy});
    EXPECT_EQ(panel->GetButtonCount(), 0) << "no commands for another player's object";
    EXPECT_FALSE(Shown(panel->GetPageButton(true)));

    CPanelObject* second = Make(ClassId::Unit);
    // The unit from the start is selected again together with another local one; the command
    // button, gone for the foreign object, comes back.
    Select({unit, second});
    EXPECT_EQ(panel->GetView(), ePanelGroup);
    EXPECT_TRUE(Shown(panel->GetPreview()));
    EXPECT_FALSE(Shown(panel->GetTitle()));
    EXPECT_TRUE(Shown(panel->GetInfoLine(0)));
    EXPECT_EQ(InfoLines()[0], u"Group");
    EXPECT_EQ(InfoLines()[1], u"2 units");
    EXPECT_EQ(panel->GetButtonCount(), 1);

    // The survivor of a pair shows its unit view; a selection of only dead objects none.
    second->Kill();
    // The selection still lists two objects, but the view is chosen by the living ones, so this
    // counts as a single unit.
    Select({unit, second});
    EXPECT_EQ(panel->GetView(), ePanelUnit);
    unit->Kill();
    Select({unit, second});
    EXPECT_EQ(panel->GetView(), ePanelNone);
    // The panel changes the controller here and not just its own view: after showing a selection
    // of dead objects, the selection pointer is null.
    EXPECT_EQ(controller.selection, nullptr) << "the dead selection is dropped";
    EXPECT_FALSE(Shown(panel->GetPreview()));
    EXPECT_EQ(panel->GetButtonCount(), 0);
}

TEST_F(CommandPanel, BuildingsAndTransportersMoveThePageButtonsAndShowAStatus)
{
    MakePanel();
    CPanelObject* mine = Make(ClassId::Building);
    Data(mine).isBuilding = true;
    Data(mine).building.kind = 4;
    // With no money left the text is a word of its own instead of an amount of 0.
    Data(mine).building.moneyLeft = 0;
    Select({mine});
    EXPECT_EQ(panel->GetView(), ePanelBuilding);
    EXPECT_EQ(panel->GetPageButton(true)->GetRect().left, 228) << "moved to the building area's end";
    ASSERT_NE(panel->GetStatusText(), nullptr);
    EXPECT_EQ(Text(panel->GetStatusText()), u"Exploited");
    // The text box keeps 2 pixels from the status area's edge at 248, which leaves 156 - 4 = 152
    // pixels for a line.
    EXPECT_EQ(panel->GetStatusText()->GetRect().left, 250) << "inside the status area";

    CPanelObject* unit = Make(ClassId::Unit);
    Select({unit});
    EXPECT_EQ(panel->GetPageButton(true)->GetRect().left, 388) << "back in the unit area";
    // The status text is removed and not merely hidden, so its pointer has to be asked for again
    // after each selection.
    EXPECT_EQ(panel->GetStatusText(), nullptr);

    CPanelObject* transporter = Make(ClassId::Transporter);
    Data(transporter).isTransporter = true;
    // The first value yields the word Waiting; the other three appear in the text in this order.
    Data(transporter).transporter = {1, 3, 5, 12};
    Select({transporter});
    EXPECT_EQ(panel->GetView(), ePanelTransporter);
    EXPECT_EQ(Text(panel->GetStatusText()), u"Waiting\n3 aboard 5 of 12");
}

TEST_F(CommandPanel, AStableFrameMakesNoControlWrites)
{
    MakePanel();
    CPanelObject* unit = Make(ClassId::Unit);
    Data(unit).bars = {80, 100, 10, 20};
    for (int32_t command : {5, 7, 10})
        AddEntry(command, kPicture);
    CPanelObject* building = Make(ClassId::Building);
    Data(building).isBuilding = true;
    Data(building).building.kind = 2;
    Data(building).building.needsPower = true;
    Data(building).building.switchedOn = true;
    Data(building).building.stored = 40;
    Data(building).building.capacity = 80;

    // The modes and the two kinds of object fill different controls, so each of the four
    // combinations has to prove that it compares before it writes.
    for (bool statistics : {false, true})
        for (CPanelObject* held : {unit, building}) {
            SCOPED_TRACE(statistics ? "statistics" : "model");
            PanelPreviewMode() = statistics ? EPreviewMode::Statistics : EPreviewMode::Model;
            Select({held});
            // The first update may still write something that the selection left open, so the
            // count is taken after it.
            panel->UpdateSelectionPanel();
            const uint64_t settled = Writes();
            for (int frame = 0; frame < 5; ++frame)
                panel->UpdateSelectionPanel();
            EXPECT_EQ(Writes(), settled) << "nothing changed, nothing written";

            // The bars feed the model view, stats the statistics lines and stored the building's
            // status. Changing them together gives each of the four passes something visible to
            // write.
            Data(held).bars.health -= 5;
            Data(held).stats.health -= 5;
            Data(held).building.stored += 10;
            panel->UpdateSelectionPanel();
            EXPECT_GT(Writes(), settled) << "a changed value is shown";
            const uint64_t again = Writes();
            // One update has to catch up completely. If this second one wrote again, a remembered
            // value would not have been renewed by the first.
            panel->UpdateSelectionPanel();
            EXPECT_EQ(Writes(), again);
        }
    // The mode does not follow the selection and stays as it was last set, so Model is put back;
    // the test of the preview click expects it at its start.
    PanelPreviewMode() = EPreviewMode::Model;
}

TEST_F(CommandPanel, StatisticsLinesByDisablingOwnershipAndEquipment)
{
    MakePanel();
    PanelPreviewMode() = EPreviewMode::Statistics;
    struct SCase {
        const char* what;
        int owner;
        // In the order of the initialisers: disabling, health, shield, a value that is not
        // printed, armour, damage, range, ammunition and mines. A -1 leaves its part out of the
        // text.
        SUnitStatistics stats;
        std::vector<std::u16string> lines;
    };
    // Six lines are available. A disabled armed unit would need seven (Disabled, HP, Shield,
    // Armour, Damage, Ammo, Range), so its shield is dropped; without a weapon there is room, and
    // the shield stays. A shield of 0 gets no line either, and the lines after a missing one move
    // up. Mines alone are shown as the ammunition, 6 in the miner's case.
    const SCase cases[] = {
        {"an armed unit",
         kLocal,
         {0, 90, 5, 10, 3, 12, 4, 7, -1},
         {u"HP 90", u"Shield 5", u"Armour 3", u"Damage 12", u"Ammo 7", u"Range 4"}},
        {"a disabled armed unit has no shield line",
         kLocal,
         {1, 90, 5, 10, 3, 12, 4, 7, -1},
         {u"Disabled", u"HP 90", u"Armour 3", u"Damage 12", u"Ammo 7", u"Range 4"}},
        {"a disabled unit without a weapon keeps it",
         kLocal,
         {2, 90, 5, 10, 3, -1, -1, -1, -1},
         {u"Completely disabled", u"HP 90", u"Shield 5", u"Armour 3", u"", u""}},
        {"a miner without ammunition",
         kLocal,
         {0, 40, 0, 0, 1, -1, -1, -1, 6},
         {u"HP 40", u"Armour 1", u"Ammo 6", u"", u"", u""}},
        {"ammunition and mines",
         kLocal,
         {0, 40, 0, 0, 1, -1, -1, 2, 6},
         {u"HP 40", u"Armour 1", u"Ammo 2 mines 6", u"", u"", u""}},
        {"an enemy unit shows no equipment",
         kForeign,
         {1, 90, 5, 10, 3, 12, 4, 7, -1},
         {u"Disabled", u"HP 90", u"", u"", u"", u""}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case selects a new object on the same panel, so a line filled by the case before
        // has to be emptied when this one does not use it.
        CPanelObject* unit = Make(ClassId::Unit, c.owner);
        Data(unit).stats = c.stats;
        Select({unit});
        EXPECT_EQ(InfoLines(), c.lines);
        EXPECT_TRUE(Shown(panel->GetInfoLine(0)));
        EXPECT_FALSE(Shown(panel->GetTitle()));
    }
    // A platoon sums its members.
    CPanelObject* platoon = Make(ClassId::Platoon);
    // The platoon's lines come from its totals and not from stats. No total damage is set yet, so
    // that line stays empty.
    Data(platoon).members = 3;
    Data(platoon).totalHealth = 250;
    Select({platoon});
    EXPECT_EQ(InfoLines(), (std::vector<std::u16string>{u"Members 3", u"Total HP 250", u"", u"", u"", u""}));
    // Changed under the same selection: the next update has to add the missing line.
    Data(platoon).totalDamage = 30;
    panel->UpdateSelectionPanel();
    EXPECT_EQ(InfoLines()[2], u"Total damage 30");
    PanelPreviewMode() = EPreviewMode::Model;
}

TEST_F(CommandPanel, BuildingStatusTexts)
{
    MakePanel();
    struct SCase {
        const char* what;
        SBuildingStatus status;
        std::u16string text;
    };
    // The next three statuses are copies of this one with a field or two changed, so it has to be
    // complete before they are made. Its share is 30 of 120, or 25 %.
    SBuildingStatus accumulator;
    accumulator.kind = 2;
    accumulator.needsPower = true;
    accumulator.switchedOn = true;
    accumulator.charging = true;
    accumulator.stored = 30;
    accumulator.capacity = 120;
    SBuildingStatus empty = accumulator;
    // With a capacity of 0 there is nothing to divide by, and the share has to come out as 0
    // although 5 is stored.
    empty.capacity = 0;
    empty.stored = 5;
    // charging is still set in this copy, but a building that is switched off does not show that
    // line; the energy line remains.
    SBuildingStatus off = accumulator;
    off.switchedOn = false;
    SBuildingStatus marked = accumulator;
    marked.marked = true;
    SBuildingStatus mine;
    mine.kind = 4;
    mine.moneyLeft = 740;
    const SCase cases[] = {
        {"a charging accumulator", accumulator, u"On\nCharging\nEnergy 25 %"},
        {"an accumulator without capacity holds 0 %", empty, u"On\nCharging\nEnergy 0 %"},
        {"switched off", off, u"Off\nEnergy 25 %"},
        {"being dismantled shows nothing", marked, u""},
        {"a mine with money left", mine, u"Left 740"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CPanelObject* building = Make(ClassId::Building);
        Data(building).isBuilding = true;
        Data(building).building = c.status;
        Select({building});
        // The control exists even when its text is empty, as for the marked building.
        ASSERT_NE(panel->GetStatusText(), nullptr);
        EXPECT_EQ(Text(panel->GetStatusText()), c.text);
    }
}

TEST_F(CommandPanel, TheLimitsTextIsMeasuredOnceAndShortenedWhenTooWide)
{
    MakePanel();
    CPanelObject* zone = Make(ClassId::Building);
    Data(zone).isBuilding = true;
    // A reference into the data that the panel reads, so the changes below take effect at the next
    // update without another selection.
    SBuildingStatus& s = Data(zone).building;
    s.kind = 13;
    // A limit decides whether its line appears, and the number printed is the free count: 10 with
    // 4 free gives "MU 4". Limits left unset get no line.
    s.limits[0] = 10;
    s.freeCounts[0] = 4;
    s.limits[3] = 5;
    s.freeCounts[3] = 5;
    Select({zone});
    // The long military line does not fit the 152-pixel box: the short forms; three lines of 13
    // pixels fit its height: the title too.
    EXPECT_EQ(Text(panel->GetStatusText()), u"Limits\nMU 4\nCB 5");
    // A changed count replaces the number and keeps the short form chosen before.
    s.freeCounts[0] = 3;
    panel->UpdateSelectionPanel();
    EXPECT_EQ(Text(panel->GetStatusText()), u"Limits\nMU 3\nCB 5");
    // Without the military line the civil one fits in its long form, so the choice between long
    // and short must not outlive a change of the limits.
    s.limits[0] = 0;
    panel->UpdateSelectionPanel();
    EXPECT_EQ(Text(panel->GetStatusText()), u"Limits\nCivil 5") << "a changed limit is measured anew";
}

TEST_F(CommandPanel, ThePreviewTogglesTheModeExceptInTheGroupViewAndJustAfterAListPick)
{
    MakePanel();
    CPanelObject* unit = Make(ClassId::Unit);
    Select({unit});
    ASSERT_EQ(PanelPreviewMode(), EPreviewMode::Model);
    panel->SelectionPanelCommand(0, PanelItem::Preview, 0);
    EXPECT_EQ(PanelPreviewMode(), EPreviewMode::Statistics);
    EXPECT_TRUE(Shown(panel->GetInfoLine(0)));
    EXPECT_FALSE(Shown(panel->GetHealthBar()));
    panel->SelectionPanelCommand(0, PanelItem::Preview, 0);
    EXPECT_EQ(PanelPreviewMode(), EPreviewMode::Model);

    Select({unit, Make(ClassId::Unit)});
    panel->SelectionPanelCommand(0, PanelItem::Preview, 0);
    EXPECT_EQ(PanelPreviewMode(), EPreviewMode::Model) << "the group view has no modes";

    PanelConsoleVariables().showSelGroupList = 1;
    // The list appears when a group is shown after the switch, so a group is selected again.
    Select({unit, Make(ClassId::Unit)});
    ASSERT_TRUE(Shown(panel->GetGroupList()));
    EXPECT_EQ(panel->GetGroupList()->GetCount(), 2);
    panel->GetGroupList()->SetCurSel(1);
    // The pick happens at frame 100. The click at 104 comes 4 frames later and is ignored; the one
    // at 106 comes 6 frames later and toggles the mode.
    f.toolkit.SetFrameCounter(100);
    panel->SelectionPanelCommand(17, PanelItem::GroupList, 0);
    EXPECT_EQ(controller.log.back(), "select member 1");
    // The test itself makes the selection that follows a pick. It leads to the unit view, where a
    // click on the preview would normally toggle.
    Select({unit});
    f.toolkit.SetFrameCounter(104);
    panel->SelectionPanelCommand(0, PanelItem::Preview, 0);
    EXPECT_EQ(PanelPreviewMode(), EPreviewMode::Model) << "a click within five frames of the pick";
    f.toolkit.SetFrameCounter(106);
    panel->SelectionPanelCommand(0, PanelItem::Preview, 0);
    EXPECT_EQ(PanelPreviewMode(), EPreviewMode::Statistics);
    PanelPreviewMode() = EPreviewMode::Model;
}

TEST_F(CommandPanel, RightClicksCentreTheCamera)
{
    MakePanel();
    CPanelObject* unit = Make(ClassId::Unit);
    Select({unit});
    // The point lies inside the preview, which spans 4 to 62 across and 404 to 462 down. A result
    // of 1 means that the message was handled.
    EXPECT_EQ(panel->SelectionPanelCommand(517, 0, PackPoint(20, 420)), 1);
    EXPECT_EQ(controller.log.back(), "centre on selection");
    EXPECT_EQ(panel->SelectionPanelCommand(517, 0, PackPoint(300, 420)), 0) << "beside the preview";

    PanelConsoleVariables().showSelGroupList = 1;
    Select({unit, Make(ClassId::Unit)});
    // With the group list shown, the same area picks a member by row. The point is below both
    // rows, so the index is held at 1, the last one.
    EXPECT_EQ(panel->SelectionPanelCommand(517, 0, PackPoint(20, 460)), 1);
    EXPECT_EQ(controller.log.back(), "centre on member 1") << "below the last row: the last member";
}

TEST_F(CommandPanel, ALayoutOptionChangeLaysThePanelOutAgain)
{
    MakePanel();
    CPanelObject* unit = Make(ClassId::Unit);
    Select({unit});
    ASSERT_NE(panel->GetHealthBar(), nullptr);
    // The per-frame update notices a changed layout option and lays the panel out anew. Pointers
    // to its children taken before that have to be fetched again.
    PanelOptions().showHPProgress = 0;
    panel->UpdateSelectionPanel();
    EXPECT_EQ(panel->GetHealthBar(), nullptr);
    EXPECT_EQ(panel->GetView(), ePanelUnit) << "and shows the selection again";
    // Without the descriptions as tooltips the name goes into the title.
    PanelOptions().showDescriptionsAsTooltips = 0;
    Data(unit).name = CRefWString(u"Scout");
    panel->UpdateSelectionPanel();
    EXPECT_EQ(Text(panel->GetTitle()), u"Scout");
    EXPECT_EQ(panel->GetPreviewTooltip(), nullptr);
}

TEST_F(CommandPanel, AButtonClickRunsItsRowAndACommandWithoutDescriptorIsSwallowed)
{
    MakePanel();
    AddEntry(5, kPicture);
    AddEntry(999, kPicture + 1);
    Select({Make(ClassId::Unit)});
    ASSERT_EQ(panel->GetButtonCount(), 2);
    // The button's number is the item id less CommandButton0; what gets executed is the list row
    // behind that button.
    EXPECT_EQ(panel->SelectionPanelCommand(0, PanelItem::CommandButton0, 0), 1);
    // Compares the whole log, so neither the selection nor the click may have caused any other
    // entry.
    EXPECT_EQ(controller.log, std::vector<std::string>{"execute 5 row 0"});
    // A command without a descriptor still gets a button. Its click reports 1 like any other, but
    // the log keeps its single entry.
    EXPECT_EQ(panel->SelectionPanelCommand(0, PanelItem::CommandButton0 + 1, 0), 1);
    EXPECT_EQ(controller.log.size(), 1u) << "handled, nothing issued";
    EXPECT_EQ(panel->SelectionPanelCommand(0, PanelItem::CommandButton0 + 2, 0), 0) << "no such button";
    panel->ExecuteCommandEntry(0);
    EXPECT_EQ(controller.log.back(), "execute 5 row 0");
}

TEST(ObjectDisplayName, PlatoonsAndCommandablesByNameBuildingsByTheirProduct)
{
    objtest::FakeServices services;
    services.AddRecord(0x30000, "Factory", "");
    services.AddRecord(0x30001, "Tower", "");
    // Knows one key, made of "translate" and the record's name. For other keys it empties the
    // output and returns 0, which stands for a missing text.
    CTranslateFunction translator([](CRefWString& out, const char* key) {
        if (std::string(key) == "translateTower") {
            out = CRefWString(u"Gun tower");
            return 1;
        }
        out.Empty();
        return 0;
    });
    // Bind returns the translator bound before, which is put back at the end. Both fakes are
    // locals, so neither may stay bound after the test.
    ITranslator* const previous = ProgramContext().Bind<ITranslator>(&translator);
    CFakePanelQueries queries;
    ProgramContext().Bind<IPanelObjectQueries>(&queries);
    TRefPtr<CPanelObject> copula = TRefPtr<CPanelObject>::Adopt(new CPanelObject);
    copula->classId = ClassId::Building;
    // With typeKind 12 the name comes from the product's record: 0x30001 is Tower, whose key has a
    // text.
    queries.Of(*copula).typeKind = 12;
    queries.Of(*copula).product = 0x30001;
    EXPECT_EQ(std::u16string(GetObjectDisplayName(copula.Get()).View()), u"Gun tower");
    // With this typeKind the product is ignored although it is still set. A missing text gives an
    // empty name and not the untranslated one.
    queries.Of(*copula).typeKind = 1;
    EXPECT_EQ(std::u16string(GetObjectDisplayName(copula.Get()).View()), u"") << "its own type lacks a text";
    TRefPtr<CPanelObject> platoon = TRefPtr<CPanelObject>::Adopt(new CPanelObject);
    platoon->classId = ClassId::Platoon;
    // This name has no translation in the fake and is still returned, so a platoon's name is used
    // as it stands.
    queries.Of(*platoon).name = CRefWString(u"Alpha");
    EXPECT_EQ(std::u16string(GetObjectDisplayName(platoon.Get()).View()), u"Alpha");
    EXPECT_TRUE(GetObjectDisplayName(nullptr).IsEmpty());
    ProgramContext().Bind<IPanelObjectQueries>(nullptr);
    ProgramContext().Bind<ITranslator>(previous);
}

} // namespace command_panel_test
