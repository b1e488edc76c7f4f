#pragma once
// A bottom panel window with its selection panel on a toolkit of the test's own (the fixed-metric
// fonts of text_fixture.h), a fake controller whose selection, command list and orders the test
// sets and reads, fake objects whose statistics and status values the test sets, fake options and
// a translation table of the test's own. The panel's window is 408 x 66 pixels at (0, 400), its
// content 400 x 58 (a horizontal panel), so that:
//   preview 58 x 58 at the content's left; unit grid area x 64..388 (2 rows of 24-pixel buttons);
//   page buttons 16 x 20 at x 388..404, forward above the middle (y 413..433), back below;
//   building area x 66..228 (after the page buttons are moved in: ..244); status area x 248..404.
// Skins: 2 status font, 3 text buttons (20 high), 7 margins, 8 (names skin 40, 30 wide: a
// standard tooltip width of 50), 19 tooltips, 20 animated buttons, 41/42 page buttons, 52 names,
// 68/69 bars, 85 separator (2 wide), 100 grid cell (24 x 24), 150-159 command pictures (24 x 24).

#include "interface/panels/bottom_panel.h"
#include "interface/panels/command_panel.h"
#include "interface/panels/panel_console_variables.h"
#include "interface/panels/panel_controller.h"
#include "interface/panels/panel_object_queries.h"
#include "interface/panels/panel_options.h"
#include "core/text/translate_callback.h"
#include "objects/active/active.h"
#include "objects/commands/command_info.h"
#include "objects/commands/command_list.h"
#include "players/world/world_player.h"
#include "tests/ui/controls_fixture.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/button.h"
#include "ui/controls/list_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/text/attached_text.h"
#include "world/tiles/cell_lists.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace panelfixture {

using namespace textfixture;

class CPanelObject : public CActive {
public:
    CTypeMask classId = ClassId::Unit;
    CWorldPlayer* owner = nullptr;
    CPanelObject() { SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed); }
    uint32_t GetClassId() const override { return classId; }
    CWorldPlayer* GetOwner() override { return owner; }
    void Kill() { ClearFlagBits(ObjectFlag::Initialised); }
};

struct SObjectData {
    CRefWString name;
    SBarValues bars{100, 100, 0, 0};
    SUnitStatistics stats;
    int32_t members = 0, totalHealth = 0, totalDamage = -1;
    bool isBuilding = false;
    SBuildingStatus building;
    bool isTransporter = false;
    STransporterStatus transporter;
    int32_t typeKind = -1, product = -1;
};

class CFakeQueries : public IPanelObjectQueries {
public:
    std::map<const CGameObject*, SObjectData> data;
    SObjectData& Of(CGameObject& o) { return data[&o]; }
    CRefWString OwnName(CGameObject& o) override { return Of(o).name; }
    int32_t BuildingTypeKind(CGameObject& o) override { return Of(o).typeKind; }
    int32_t CurrentProductType(CGameObject& o) override { return Of(o).product; }
    SBarValues Bars(CGameObject& o) override { return Of(o).bars; }
    SUnitStatistics UnitStatistics(CGameObject& o) override { return Of(o).stats; }
    void PlatoonTotals(CGameObject& o, int32_t* members, int32_t* health, int32_t* damage) override
    {
        *members = Of(o).members;
        *health = Of(o).totalHealth;
        *damage = Of(o).totalDamage;
    }
    int32_t ColourIndex(CGameObject&) override { return 3; }
    bool BuildingStatus(CGameObject& o, SBuildingStatus* out) override
    {
        *out = Of(o).building;
        return Of(o).isBuilding;
    }
    bool TransporterStatus(CGameObject& o, STransporterStatus* out) override
    {
        *out = Of(o).transporter;
        return Of(o).isTransporter;
    }
};

class CFakeController : public IPanelController {
public:
    CObjectRefArray* selection = nullptr;
    int32_t local = 1;
    CCommandList list;
    bool advanced = false;
    uint32_t changes = 0;
    std::vector<std::string> log;
    ~CFakeController() override { delete selection; }
    bool Exists() override { return true; }
    CObjectRefArray* Selection() override { return selection; }
    void DeleteSelection() override
    {
        delete selection;
        selection = nullptr;
    }
    int32_t LocalPlayerNumber() override { return local; }
    CCommandList* CommandList() override { return &list; }
    bool IsAdvancedMode() override { return advanced; }
    uint32_t SelectionChangeCount() override { return changes; }
    void ExecuteCommand(const CCommandListEntry& entry, int32_t row, CGameObject* target) override
    {
        log.push_back("execute " + std::to_string(entry.command) + " row " + std::to_string(row) +
                      (target != nullptr ? " on a target" : ""));
    }
    void SelectGroupMember(int32_t row) override { log.push_back("select member " + std::to_string(row)); }
    void CentreOnGroupMember(int32_t row) override { log.push_back("centre on member " + std::to_string(row)); }
    void CentreOnSelection() override { log.push_back("centre on selection"); }
};

class CFakeOptions : public IPanelOptions {
public:
    int32_t values[5] = {1, 0, 1, 1, 1};
    std::map<int32_t, std::u16string> shortcuts;
    int32_t Value(EPanelOption option) override { return values[int(option)]; }
    bool CommandShortcutText(int32_t command, CRefWString* out) override
    {
        auto it = shortcuts.find(command);
        if (it == shortcuts.end())
            return false;
        *out = CRefWString(std::u16string_view(it->second));
        return true;
    }
};

// The test's translations; a key without one shows itself.
inline std::map<std::string, std::u16string>& TestTexts()
{
    static std::map<std::string, std::u16string> texts;
    return texts;
}
inline int TestTranslate(CRefWString& out, const char* key)
{
    auto it = TestTexts().find(key);
    if (it == TestTexts().end())
        return TranslateKeyAsText(out, key);
    out = CRefWString(std::u16string_view(it->second));
    return 1;
}

class PanelTest : public ::testing::Test {
protected:
    static constexpr int kLocal = 1, kForeign = 2;
    static constexpr int32_t kPicture = 150;

    void SetUp() override
    {
        if (FindCommandInfo(5) == nullptr)
            BuildCommandInfoTable();
        consoleSaved = PanelConsoleVariables();
        previousTranslate = SetTranslateCallback(&TestTranslate);
        TestTexts() = {
            {"translateInterfaceButtonWidth", u"Button width"},
            {"translateUnitsHPFormat", u"HP %d"},
            {"translateUnitsShieldFormat", u"Shield %d"},
            {"translateUnitsArmourFormat", u"Armour %d"},
            {"translateUnitsDamageFormat", u"Damage %d"},
            {"translateUnitsAmmoFormat", u"Ammo %d"},
            {"translateUnitsAmmoMinerFormat", u"Ammo %d mines %d"},
            {"translateUnitsRangeFormat", u"Range %d"},
            {"translateUnitsCountFormat", u"Members %d"},
            {"translateUnitsTotalHPFormat", u"Total HP %d"},
            {"translateUnitsTotalDamageFormat", u"Total damage %d"},
            {"translateGroupDescrTitle", u"Group"},
            {"translateGroupDescrCountFormat", u"%d units"},
            {"translateInterfaceUnitDisabled", u"Disabled"},
            {"translateInterfaceUnitComplitelyDisabled", u"Completely disabled"},
            {"translateBuildingAccumulatorEnergy", u"Energy %d %%"},
            {"translateBuildingPowerOn", u"On"},
            {"translateBuildingPowerOff", u"Off"},
            {"translateBuildingAccumulatorCharging", u"Charging"},
            {"translateBuildingAccumulatorDischarging", u"Discharging"},
            {"translateBuildingMineExploited", u"Exploited"},
            {"translateBuildingMineMoneyLeft", u"Left %d"},
            {"translateBuildingLimitsTitle", u"Limits"},
            {"translateBuildingMilitaryUnitsLimitLeft", u"Military units still free %d"},
            {"translateBuildingMilitaryUnitsLimitLeftShort", u"MU %d"},
            {"translateBuildingCivilBuildingsLimitLeft", u"Civil %d"},
            {"translateBuildingCivilBuildingsLimitLeftShort", u"CB %d"},
            {"translateTransporterWaiting", u"Waiting"},
            {"translateTransporterCountUnits", u"%d aboard %d of %d"},
            {"translateCommandGroupDefault", u"Group command"},
        };
        SetPanelObjectQueries(&queries);
        SetPanelController(&controller);
        SetPanelOptions(&options);
        for (int i = 0; i < 3; ++i)
            worldPlayers[i].playerIndex = i;

        f.toolkit.SetSkin(0, MakeSkin(4).Get());
        f.toolkit.SetSkin(2, MakeTextSkin(0, 0).Get());
        TRefPtr<CSkin> textButton = MakeTextSkin(2, 0);
        textButton->m_fixedHeight = 20;
        f.toolkit.SetSkin(3, textButton.Get());
        f.toolkit.SetSkin(7, MakeSkin(2).Get());
        TRefPtr<CSkin> named = MakeSkin(0);
        controlsfixture::SetRecords(named.Get(), -1, {{2, {40}}});
        f.toolkit.SetSkin(8, named.Get());
        TRefPtr<CSkin> listButton = MakeSkin(0, 30, 30);
        listButton->m_fixedWidth = 30;
        f.toolkit.SetSkin(40, listButton.Get());
        f.toolkit.SetSkin(19, MakeTextSkin(2, 0).Get());
        f.toolkit.SetSkin(20, MakeTextSkin(2, 0).Get());
        for (int32_t page : {41, 42}) {
            TRefPtr<CSkin> arrow = MakeSkin(2, 12, 8);
            arrow->m_fixedWidth = 16;
            f.toolkit.SetSkin(page, arrow.Get());
        }
        f.toolkit.SetSkin(52, MakeTextSkin(0, 0).Get());
        for (int32_t bar : {68, 69}) {
            TRefPtr<CSkin> skin = MakeSkin(1, 30, 4);
            skin->m_fixedHeight = 6;
            f.toolkit.SetSkin(bar, skin.Get());
        }
        TRefPtr<CSkin> separator = MakeSkin(0, 2, 2);
        separator->m_fixedWidth = 2;
        f.toolkit.SetSkin(85, separator.Get());
        TRefPtr<CSkin> cell = MakeSkin(0, 24, 24);
        cell->m_fixedWidth = cell->m_fixedHeight = 24;
        f.toolkit.SetSkin(100, cell.Get());
        for (int32_t picture = kPicture; picture < kPicture + 10; ++picture)
            f.toolkit.SetSkin(picture, cell.Get());
    }
    void TearDown() override
    {
        if (panel) {
            panel->EndDialog(0);
            panel = TRefPtr<CBottomPanel>();
        }
        objects.clear();
        SetPanelObjectQueries(nullptr);
        SetPanelController(nullptr);
        SetPanelOptions(nullptr);
        SetTranslateCallback(previousTranslate);
        PanelConsoleVariables() = consoleSaved;
    }

    void MakePanel()
    {
        panel = TRefPtr<CBottomPanel>::Adopt(new CBottomPanel);
        ASSERT_EQ(panel->Create({0, 400, 408, 466}, true, f.toolkit.GetSkin(0)), 1);
    }
    CPanelObject* Make(CTypeMask id, int owner = kLocal)
    {
        objects.push_back(TRefPtr<CPanelObject>::Adopt(new CPanelObject));
        objects.back()->classId = id;
        objects.back()->owner = owner >= 0 ? &worldPlayers[owner] : nullptr;
        return objects.back().Get();
    }
    SObjectData& Data(CGameObject* o) { return queries.Of(*o); }
    // Makes the objects the selection and lets the panel see the change at its next frame.
    void Select(std::vector<CPanelObject*> chosen)
    {
        delete controller.selection;
        controller.selection = nullptr;
        if (!chosen.empty()) {
            controller.selection = new CObjectRefArray;
            for (CPanelObject* o : chosen)
                controller.selection->Add(o);
        }
        ++controller.changes;
        panel->UpdateSelectionPanel();
    }
    // An entry of the command list; skin -1 makes a text button.
    CCommandListEntry& AddEntry(int32_t command, int32_t skin, const char16_t* label = u"Label",
                                const char16_t* description = u"Does it")
    {
        CCommandListEntry entry;
        entry.command = command;
        entry.caption = CRefWString(label);
        entry.valueHint = CRefWString(description);
        entry.valueData = skin;
        entry.stateB = 1;
        entry.optionFlags = controller.list.GetCount();
        controller.list.Update(entry);
        return controller.list[controller.list.GetCount() - 1];
    }
    static bool Shown(CControl* control)
    {
        return control != nullptr && (control->GetStateBits() & kControlHidden) == 0;
    }
    static bool Enabled(CControl* control) { return control != nullptr && (control->GetStateBits() & kControlDisabled) == 0; }
    static std::u16string Text(CControl* control) { return control != nullptr ? std::u16string(control->GetText().View()) : u"<none>"; }
    std::vector<std::u16string> InfoLines()
    {
        std::vector<std::u16string> lines;
        for (int i = 0; i < 6; ++i)
            lines.push_back(Text(panel->GetInfoLine(i)));
        return lines;
    }
    uint64_t Writes() const { return f.toolkit.GetRefreshCount(); }

    STextFixture f;
    CFakeQueries queries;
    CFakeController controller;
    CFakeOptions options;
    CWorldPlayer worldPlayers[3];
    std::vector<TRefPtr<CPanelObject>> objects;
    TRefPtr<CBottomPanel> panel;
    SPanelConsoleVariables consoleSaved;
    TranslateCallback previousTranslate = nullptr;
};

} // namespace panelfixture
