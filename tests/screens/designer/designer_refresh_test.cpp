// What reaches the open designer: buildings that come and go while the upgrade designer shows
// them (a current building that leaves hands the edit over), the commands of the chosen script
// and what the design can serve of them, and a completed research that keeps the player's edit.

#include "tests/screens/designer/designer_fixture.h"

#include "screens/designer/building_upgrade.h"
#include "screens/designer/design_scripts.h"

#include <cstring>

namespace designertest {
namespace {

// A building of the player: the Tower template, listed in the world player's building list.
class CTower : public playertest::RecordingActive {
public:
    uint32_t GetClassId() const override { return ClassId::Building; }
};

class DesignerRefreshTest : public DesignerTest {
protected:
    void TearDown() override
    {
        for (TRefPtr<CTower>& tower : towers)
            tower->ClearFlagBits(ObjectFlag::Alive);
        towers.clear();
        ProgramContext().Bind<IDesignScripts>(nullptr);
        DesignerTest::TearDown();
    }
    CTower* AddTower()
    {
        towers.push_back(TRefPtr<CTower>::Adopt(new CTower));
        CTower* tower = towers.back().Get();
        EXPECT_TRUE(tower->SwitchTemplate(K(Tower, 0)));
        tower->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed);
        tower->SetOwner(WorldPlayer());
        WorldPlayer()->AddBuilding(tower, 0);
        return tower;
    }
    // A tower attached to another building: it is listed with the attached buildings.
    CTower* AttachTower()
    {
        CTower* tower = AddTower();
        WorldPlayer()->RemoveBuilding(tower);
        WorldPlayer()->AddSecondaryBuilding(nullptr, tower, 0, 0);
        return tower;
    }
    // The tower dies: it leaves the world and its owner's list, which tells the controller.
    void Destroy(CTower* tower)
    {
        tower->ClearFlagBits(ObjectFlag::Alive);
        WorldPlayer()->RemoveBuilding(tower);
    }
    int32_t CellOf(CGameObject* object) { return UpgradableObjects().IndexOf(object) - designer->Geometry().firstBuilding; }
    // A click on a building's cell (with Ctrl: every building of the same equipment too).
    void ClickCell(CGameObject* object, bool ctrl)
    {
        designer->SelectBuilding(CellOf(object), ctrl, false);
    }

    std::vector<TRefPtr<CTower>> towers;
};

TEST_F(DesignerRefreshTest, BuildingsThatComeAndGoKeepTheStripCurrentAndTheEditPassesOn)
{
    CTower* first = AddTower();
    CTower* second = AddTower();
    Open(1, first);
    ASSERT_EQ(UpgradableObjects().GetCount(), 2);
    EXPECT_EQ(DesignerBuilding().Get(), first);

    // A building that comes while the designer is open gets its cell.
    CTower* third = AddTower();
    EXPECT_EQ(UpgradableObjects().GetCount(), 3);
    EXPECT_EQ(designer->GetBuildingButtonCount(), std::min<int32_t>(3, designer->Geometry().visibleBuildings));

    // Ctrl selects every tower of the same equipment with the first; the change is a gun.
    ClickCell(first, true);
    EXPECT_EQ(DesignerMultiSelection().GetCount(), 2);
    Choose(0, K(techtest::Gun, 0));
    EXPECT_GT(designer->GetUpgradeCost(), 0);

    // The current tower dies: the first tower selected with it takes over, with the gun.
    Destroy(first);
    EXPECT_EQ(UpgradableObjects().GetCount(), 2);
    EXPECT_EQ(DesignerBuilding().Get(), second);
    EXPECT_EQ(designer->Edit().editState, DesignerEdit::Building);
    EXPECT_EQ(designer->Edit().selectedIndex, UpgradableObjects().IndexOf(second));
    EXPECT_EQ(designer->Edit().editedEntry.places[0].part, K(techtest::Gun, 0)) << "the change carries over";
    EXPECT_EQ(DesignerMultiSelection().GetCount(), 1);
    EXPECT_EQ(DesignerMultiSelection()[0], third);

    // A plain click drops the others; when the current tower dies then, nothing stays selected.
    ClickCell(second, false);
    EXPECT_EQ(DesignerMultiSelection().GetCount(), 0);
    Destroy(second);
    EXPECT_EQ(designer->Edit().editState, DesignerEdit::None);
    EXPECT_EQ(designer->Edit().selectedIndex, -1);
    EXPECT_EQ(designer->Edit().selectedPage, -1);
    EXPECT_EQ(UpgradableObjects().GetCount(), 1);
}

TEST_F(DesignerRefreshTest, TheFirstShieldOnOfferBringsTheButtonThatBuysShieldsForEveryBuilding)
{
    Texts()["translateUpgradeAllShieldsInBuildings"] = u"All shields";
    CPlayerTech& tech = *player->tech;
    const CSortedIntList offered = tech.shieldTypes;
    ASSERT_GT(offered.GetCount(), 0);
    CTower* tower = AddTower();
    CTower* attached = AttachTower();
    const int32_t gap = DesignerScaled(10, f.toolkit.GetVerticalScale());
    const auto rect = [&](int32_t id) {
        CUIElement* item = designer->GetItem(id);
        return item != nullptr ? item->GetRect() : SUiRect{};
    };
    // The text button or the old image button: either way the money texts end 10s left of it.
    for (int32_t old : {0, 1}) {
        SCOPED_TRACE(old);
        PanelConsoleVariables().oldUpgradeAllShieldsButton = old;
        Open(1, tower);
        ASSERT_NE(designer->GetItem(DesignerItem::UpgradeAllShields), nullptr) << "a shield is on offer";
        EXPECT_EQ(rect(DesignerItem::Money).right, rect(DesignerItem::UpgradeAllShields).left - gap);
        Close();

        tech.shieldTypes = CSortedIntList();
        Open(1, tower);
        EXPECT_EQ(designer->GetItem(DesignerItem::UpgradeAllShields), nullptr);
        EXPECT_EQ(rect(DesignerItem::Money).right, rect(DesignerItem::Close).left - gap);
        EXPECT_EQ(UpgradableObjects().IndexOf(attached), -1) << "without shields an attached tower has nothing to buy";
        const SUiRect label = rect(DesignerItem::MoneyLabel), paused = rect(DesignerItem::PausedInfo);

        // The first shield the player can buy: the button comes, the texts move left for it and
        // the attached tower joins the strip.
        tech.shieldTypes = offered;
        designer->UpdateDesigner();
        const SUiRect button = rect(DesignerItem::UpgradeAllShields);
        ASSERT_GT(button.Width(), 0);
        EXPECT_EQ(button.right, rect(DesignerItem::Close).left - (old != 0 ? 0 : DesignerScaled(2, f.toolkit.GetVerticalScale())));
        EXPECT_EQ(rect(DesignerItem::Money).right, button.left - gap);
        const int32_t moved = rect(DesignerItem::Money).right - (rect(DesignerItem::Close).left - gap);
        EXPECT_EQ(rect(DesignerItem::MoneyLabel).left, label.left + moved);
        EXPECT_EQ(rect(DesignerItem::PausedInfo).left, paused.left + moved);
        EXPECT_NE(UpgradableObjects().IndexOf(attached), -1);
        EXPECT_EQ(DesignerBuilding().Get(), tower) << "the edit stays";
        designer->UpdateDesigner();
        EXPECT_EQ(rect(DesignerItem::Money).right, button.left - gap) << "made once";

        // Its click orders the shields for every building.
        WorldPlayer()->pendingOrders.clear();
        Command(DesignerItem::UpgradeAllShields);
        ASSERT_EQ(WorldPlayer()->pendingOrders.size(), 1u);
        EXPECT_EQ(WorldPlayer()->pendingOrders[0].command->GetNumber(), 351);
        RunOrders();
        EXPECT_NE(designer->IsAlive(), 0) << "the designer stays open";
        Close();
    }
}

TEST_F(DesignerRefreshTest, ACellTellsItsBuildingsStateInCaptionsOrInItsTooltip)
{
    Texts()["translateBuildingDisabled"] = u"Disabled";
    Texts()["translateBuildingStateUpgrading"] = u"Upgrading";
    CTower* tower = AddTower();
    tower->SetFlagBits(ObjectFlag::Disabled);
    Open(1, tower);
    const auto caption = [&](int32_t id) {
        auto* text = dynamic_cast<CControl*>(designer->GetItem(id));
        if (text == nullptr)
            if (CAnimButton* cell = designer->GetBuildingButton(0); cell != nullptr && cell->GetOverlay() != nullptr)
                text = dynamic_cast<CControl*>(cell->GetOverlay()->GetItem(id));
        return text != nullptr ? std::u16string(text->GetText().View()) : std::u16string(u"<none>");
    };
    EXPECT_EQ(caption(DesignerItem::Building0 + 0x180), u"Disabled");
    EXPECT_EQ(caption(DesignerItem::Building0 + 0x200), u"") << "not being upgraded";
    Close();

    // With descriptions as tooltips the cell has no captions: its tooltip names the state.
    PanelOptions().showDescriptionsAsTooltips = 1;
    Open(1, tower);
    EXPECT_EQ(caption(DesignerItem::Building0 + 0x180), u"<none>");
    EXPECT_EQ(caption(DesignerItem::Building0 + 0x80), u"<none>");
}

TEST_F(DesignerRefreshTest, EveryPreviewIsDrawnInTheControlledPlayersSideColour)
{
    player->sideColour = 0x00A0B0C0;
    const auto colourOf = [&](CUIElement* element) {
        auto* button = dynamic_cast<CAnimButton*>(element);
        return button != nullptr ? button->GetViewWord() : -1;
    };
    Open(0);
    EXPECT_EQ(colourOf(designer->GetItem(DesignerItem::NewDesign)), 0x00A0B0C0) << "the new-design button";
    ASSERT_GT(designer->GetElementButtonCount(), 0);
    EXPECT_EQ(colourOf(designer->GetElementButton(0)), 0x00A0B0C0) << "an element";
    Close();
    CTower* tower = AddTower();
    Open(1, tower);
    EXPECT_EQ(colourOf(designer->GetPreview()), 0x00A0B0C0) << "the design preview";
    EXPECT_EQ(colourOf(designer->GetBuildingButton(0)), 0x00A0B0C0) << "a building cell";
}

TEST(BuildingCellStateTest, NoPowerIsToldBeforeDisabled)
{
    const struct {
        bool first, second, disabled;
        const char* key;
    } rows[] = {
        {false, false, false, nullptr},
        {false, false, true, "translateBuildingDisabled"},
        {true, false, true, "translateBuildingNoPower"},
        {false, true, false, "translateBuildingNoPower"},
    };
    for (const auto& row : rows) {
        SBuildingCellState state;
        state.noPower[0] = row.first;
        state.noPower[1] = row.second;
        state.disabled = row.disabled;
        const char* key = BuildingCellStateKey(state);
        EXPECT_STREQ(key, row.key) << row.first << row.second << row.disabled;
    }
}

// Two scripts: the default one declares nothing, "Patrol" declares the commands 5, 18, 21 and 27
// with two options each.
class CTestScripts : public IDesignScripts {
public:
    void ListDesignScripts(int32_t, int32_t, int32_t, std::vector<SDesignerScriptChoice>* choices,
                           std::vector<CRefWString>* names) override
    {
        choices->assign(2, SDesignerScriptChoice());
        (*choices)[1].words[0] = kPatrol;
        names->assign({CRefWString(u"Default"), CRefWString(u"Patrol")});
    }
    void ListDesignCommands(const SDesignerScriptChoice& choice, const CUnitDesignEntry&, uint8_t key[16],
                            std::vector<SDesignerCommand>* commands) override
    {
        std::memcpy(key, choice.words, 16);
        commands->clear();
        if (choice.words[0] != kPatrol)
            return;
        for (int32_t number : {5, 18, 21, 27})
            commands->push_back({number, {{CRefWString(u"Off"), -1, 0}, {CRefWString(u"On"), 3, 0}}});
    }
    static constexpr uint32_t kPatrol = 7;
};

std::vector<int32_t> Numbers(const std::vector<SDesignerCommand>& commands)
{
    std::vector<int32_t> out;
    for (const SDesignerCommand& command : commands)
        out.push_back(command.number);
    return out;
}

TEST_F(DesignerRefreshTest, TheChosenScriptsCommandsAreOfferedAsFarAsTheDesignServesThem)
{
    CTestScripts scripts;
    ProgramContext().Bind<IDesignScripts>(&scripts);
    Open();
    Choose(RadioCode::Chassis, K(techtest::Rover, 0));
    Choose(0, K(techtest::Gun, 0));
    Choose(1, K(techtest::Radar, 0));
    EXPECT_TRUE(designer->Edit().commands.empty()) << "the default script declares none";

    CComboBox* box = dynamic_cast<CComboBox*>(designer->GetItem(DesignerItem::ScriptBox));
    ASSERT_NE(box, nullptr);
    box->SetCurSel(1);
    designer->HandleMessage(kMessageComboChange, DesignerItem::ScriptBox, 1);
    EXPECT_EQ(designer->Edit().scriptKey[0], CTestScripts::kPatrol);
    // The Rover is a unit chassis without the siege flag: no 27. The radar is a tool that can do
    // none of 18 and 21.
    EXPECT_EQ(Numbers(designer->Edit().commands), (std::vector<int32_t>{5}));
    EXPECT_NE(designer->GetItem(DesignerItem::Command0), nullptr) << "the grid shows it";

    const struct {
        int32_t tool;
        std::vector<int32_t> numbers;
    } rows[] = {
        {K(Arm, 0), {5, 18}}, // an arm that upgrades, but neither repairs nor converts
        {-1, {5, 18, 21}},    // no tool: the tool commands stay
    };
    for (const auto& row : rows) {
        designer->MutableEdit().editedEntry.places[1].part = row.tool;
        designer->RebuildCommandList(1);
        EXPECT_EQ(Numbers(designer->Edit().commands), row.numbers) << std::hex << row.tool;
    }
    std::vector<SDesignerCommand> siege{{27, {}}};
    CUnitDesignEntry noChassis;
    DropUnservedCommands(noChassis, &siege);
    EXPECT_EQ(siege.size(), 1u) << "only a unit chassis is asked for the siege flag";
}

TEST_F(DesignerRefreshTest, AResearchReplacesTheChosenWeaponByItsNewVersionAndKeepsTheChoice)
{
    CTestScripts scripts;
    ProgramContext().Bind<IDesignScripts>(&scripts);
    Open();
    Choose(RadioCode::Chassis, K(techtest::Rover, 0));
    Choose(1, K(techtest::Radar, 0));
    Choose(0, K(techtest::Gun, 0));
    const int32_t item = designer->Edit().currentRadioItem;
    ASSERT_EQ(designer->Edit().radioCodes[size_t(item)], 0);
    TypeName(u"Hunter");
    CComboBox* box = dynamic_cast<CComboBox*>(designer->GetItem(DesignerItem::ScriptBox));
    ASSERT_TRUE(box != nullptr && box->GetList() != nullptr);
    box->SetCurSel(1);
    designer->HandleMessage(kMessageComboChange, DesignerItem::ScriptBox, 1);

    // The research makes the gun's second version the one the technology offers.
    player->tech->CompleteResearch(techtest::Optics);
    controller->OnResearchCompleted(techtest::Optics, 1);

    const SDesignPlace& slot = designer->Edit().editedEntry.places[0];
    EXPECT_EQ(slot.part, K(techtest::Gun, 1));
    EXPECT_EQ(designer->Edit().editedEntry.places[1].part, K(techtest::Radar, 0));
    EXPECT_EQ(designer->Edit().editState, DesignerEdit::NewDesign);
    ASSERT_EQ(designer->Edit().currentRadioItem, item) << "the weapon's radio item stays checked";
    const int32_t chosen = designer->Edit().chosenElement;
    ASSERT_GE(chosen, 0);
    EXPECT_EQ(designer->Edit().elementRefs[size_t(chosen)], K(techtest::Gun, 1)) << "and so does its element";
    EXPECT_EQ(NameBoxText(), u"Hunter") << "a typed name stays";
    EXPECT_EQ(box->GetList()->GetCurSel(), 1) << "and so does the script";
    EXPECT_EQ(Numbers(designer->Edit().commands), (std::vector<int32_t>{5})) << "with its commands";
}

} // namespace
} // namespace designertest
