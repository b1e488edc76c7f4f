#pragma once
// A bottom panel window with its selection panel on a toolkit of the test's own (the fixed-metric
// fonts of text_fixture.h), a fake controller whose selection, command list and orders the test
// sets and reads, fake objects whose statistics and status values the test sets, fake key bindings and
// a translation table of the test's own. The panel's window is 408 x 66 pixels at (0, 400), its
// content 400 x 58 (a horizontal panel), so that:
//   preview 58 x 58 at the content's left; unit grid area x 64..388 (2 rows of 24-pixel buttons);
//   page buttons 16 x 20 at x 388..404, forward above the middle (y 413..433), back below;
//   building area x 66..228 (after the page buttons are moved in: ..244); status area x 248..404.
// Skins: 2 status font, 3 text buttons (20 high), 7 margins, 8 (names skin 40, 30 wide: a
// standard tooltip width of 50), 19 tooltips, 20 animated buttons, 41/42 page buttons, 52 names,
// 68/69 bars, 85 separator (2 wide), 100 grid cell (24 x 24), 150-159 command pictures (24 x 24).

#include "core/text/translate_callback.h"
#include "interface/controller/options/interface_options.h"
#include "interface/panels/bottom_panel.h"
#include "interface/panels/panel_console_variables.h"
#include "objects/commands/command_info.h"
#include "tests/interface/panels/panel_fakes.h"
#include "tests/ui/controls_fixture.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/button.h"
#include "ui/controls/list_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/text/attached_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace panelfixture {

using namespace textfixture;

class PanelTest : public ::testing::Test {
protected:
    static constexpr int kLocal = 1, kForeign = 2;
    static constexpr int32_t kPicture = 150;

    void SetUp() override
    {
        if (FindCommandInfo(5) == nullptr)
            BuildCommandInfoTable();
        consoleSaved = PanelConsoleVariables();
        previousTranslate = ProgramContext().Bind<ITranslator>(&translator);
        SetPanelTexts();
        ProgramContext().Bind<IPanelObjectQueries>(&queries);
        ProgramContext().Bind<IPanelController>(&controller);
        optionsSaved = PanelOptions();
        ProgramContext().Bind<IShortcutKeys>(&shortcuts);
        for (int i = 0; i < 3; ++i)
            worldPlayers[i].playerIndex = i;

        InstallPanelSkins(f.toolkit, kPicture);
    }
    void TearDown() override
    {
        if (panel) {
            panel->EndDialog(0);
            panel = TRefPtr<CBottomPanel>();
        }
        objects.clear();
        ProgramContext().Bind<IPanelObjectQueries>(nullptr);
        ProgramContext().Bind<IPanelController>(nullptr);
        PanelOptions() = optionsSaved;
        ProgramContext().Bind<IShortcutKeys>(nullptr);
        ProgramContext().Bind<ITranslator>(previousTranslate);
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
    static bool Enabled(CControl* control)
    {
        return control != nullptr && (control->GetStateBits() & kControlDisabled) == 0;
    }
    static std::u16string Text(CControl* control)
    {
        return control != nullptr ? std::u16string(control->GetText().View()) : u"<none>";
    }
    std::vector<std::u16string> InfoLines()
    {
        std::vector<std::u16string> lines;
        for (int i = 0; i < 6; ++i)
            lines.push_back(Text(panel->GetInfoLine(i)));
        return lines;
    }
    uint64_t Writes() const { return f.toolkit.GetRefreshCount(); }

    STextFixture f;
    CFakePanelQueries queries;
    CFakeController controller;
    CFakeShortcuts shortcuts;
    SPanelOptions optionsSaved;
    CWorldPlayer worldPlayers[3];
    std::vector<TRefPtr<CPanelObject>> objects;
    TRefPtr<CBottomPanel> panel;
    SPanelConsoleVariables consoleSaved;
    CTranslateFunction translator{&TestTranslate};
    ITranslator* previousTranslate = nullptr;
};

} // namespace panelfixture
