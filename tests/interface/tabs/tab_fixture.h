/*
 * Builds tab button panels on a toolkit with known skins and lets a test set, field by field, what
 * the panel's virtual questions answer. SetUp saves the program-wide options and registers the
 * skins; a test then gets a configured page from Standalone or InTab, gives it entries with Fill
 * and reads it through the small static helpers. The fixture owns the pages, so the raw pointers
 * handed out are good until TearDown. The options are shared by the whole program, which is why
 * TearDown puts them back after the pages are gone.
 */
#pragma once
// Tab button panels on a toolkit of the test's own (the composite controls' fixture: a dialog at
// (0, 0)-(640, 480), tab controls of skin 8), a test panel whose answers the test sets, and the
// skins of the grid: arrows 41/42 (16 wide, grown by 10-pixel steps), 43/44 (16 high, grown by
// 10-pixel steps), 52 the texts' font, 120 the grid buttons (2-pixel frame, border record 2),
// 17 overlay bars (6 high), 121 first bars (4 high), 122 badges (8 x 8).

#include "interface/panels/panel_console_variables.h"
#include "interface/controller/options/interface_options.h"
#include "interface/tabs/tab_button_panel.h"
#include "tests/ui/controls_fixture.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tab_control.h"
#include "ui/text/attached_text.h"
#include "ui/tooltips/two_stage_tooltip.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tabfixture {

using namespace controlsfixture;

// A panel with no behaviour of its own: each override returns a field, hands out a skin or notes
// the call. Set the fields before Create, or call Rebuild after a change.
class CTestTabs : public CTabButtonPanel {
public:
    // Returned unchanged by IsVertical, GetRowCount and GetColumnCount; a test that wants a grid
    // of known size sets them.
    int32_t vertical = -1, rows = -1, columns = -1;
    bool tooltips = false, second = false, nameInTooltip = true, label = false, detail = false, detailInTooltip = false,
         extra = false, extraInTooltip = false, overlays = false, checks = false, toggle = false, badges = false,
         firstBar = false;
    int rightAnswer = 0;
    // Clicks in the order they arrived, such as "click 3", "double 3" or "right 0".
    std::vector<std::string> log;
    std::map<int32_t, int> modelRequests;

    bool WantsTooltips() override { return tooltips; }
    bool HasSecondTooltipText() override { return second; }
    bool NameInTooltip() override { return nameInTooltip; }
    bool HasLabel() override { return label; }
    bool HasDetailText() override { return detail; }
    bool DetailTextInTooltip() override { return detailInTooltip; }
    // The brackets prove that the text went through this method: a stored "300" shows as "[300]".
    // The extra text is copied as it is, so the two can be told apart.
    void FormatDetailText(const CRefWString& stored, CRefWString& out) override
    {
        out = CRefWString(u"[");
        out += stored;
        out += u']';
    }
    bool HasExtraText() override { return extra; }
    bool ExtraTextInTooltip() override { return extraInTooltip; }
    void FormatExtraText(const CRefWString& stored, CRefWString& out) override { out = stored; }
    bool HasOverlayBars() override { return overlays; }
    bool HasCheckMarks() override { return checks; }
    bool ToggleCheckOnClick() override { return toggle; }
    bool HasBadges() override { return badges; }
    bool HasFirstBar() override { return firstBar; }
    CSkin* GetFirstBarSkin() override { return Toolkit().GetSkin(121); }
    int32_t IsVertical() override { return vertical; }
    int32_t GetRowCount() override { return rows; }
    int32_t GetColumnCount() override { return columns; }
    CSkin* GetButtonSkin() override { return Toolkit().GetSkin(120); }
    int OnEntryClicked(int32_t entry, int doubleClick) override
    {
        log.push_back((doubleClick != 0 ? "double " : "click ") + std::to_string(entry));
        return 0;
    }
    // The answer goes back to the panel, so a test can try both outcomes through rightAnswer.
    int OnEntryRightClicked(int32_t entry) override
    {
        log.push_back("right " + std::to_string(entry));
        return rightAnswer;
    }
    bool GetEntryModel(int32_t entry, CPreviewMeshes&, SPreviewSetting* view) override
    {
        // Counted before the answer is known, so requests for entries without a model count as
        // well.
        ++modelRequests[entry];
        // Odd entries have a view and even ones have none: entry 1 answers true, entry 2 false. A
        // filled page thus holds both kinds, and the meshes are left untouched.
        if (entry % 2 == 1) {
            *view = SPreviewSetting{1.0f, 1.0f, 4.0f, 0.0f, 1.0f};
            return true;
        }
        return false;
    }
};

// Keeps the pages, the tab control and the saved options for one test.
class TabTest : public ControlsTest {
protected:
    void SetUp() override
    {
        // The base comes first: the toolkit that takes the skins below and the dialog that InTab
        // uses as parent belong to it.
        ControlsTest::SetUp();
        consoleSaved = PanelConsoleVariables();
        optionsSaved = PanelOptions();
        PanelOptions().showDescriptionsAsTooltips = 0; // descriptions as tooltips off unless a test sets it
        for (int32_t n : {41, 42}) {
            TRefPtr<CSkin> arrow = MakeSkin(0, 16, 10);
            arrow->m_fixedWidth = 16;
            f.toolkit.SetSkin(n, arrow.Get());
        }
        // The other way round from the pair above: here the height is fixed at 16 and the width is
        // free.
        for (int32_t n : {43, 44}) {
            TRefPtr<CSkin> arrow = MakeSkin(0, 10, 16);
            arrow->m_fixedHeight = 16;
            f.toolkit.SetSkin(n, arrow.Get());
        }
        f.toolkit.SetSkin(52, MakeTextSkin(0, 0).Get());
        f.toolkit.SetSkin(19, MakeTextSkin(2, 0).Get());
        TRefPtr<CSkin> button = MakeTextSkin(2, 0);
        SetRecords(button.Get(), 0, {{3, {2}}});
        f.toolkit.SetSkin(120, button.Get());
        TRefPtr<CSkin> overlay = MakeSkin(1, 30, 4);
        overlay->m_fixedHeight = 6;
        f.toolkit.SetSkin(17, overlay.Get());
        TRefPtr<CSkin> bar = MakeSkin(1, 30, 2);
        bar->m_fixedHeight = 4;
        f.toolkit.SetSkin(121, bar.Get());
        TRefPtr<CSkin> badge = MakeSkin(0, 8, 8);
        badge->m_fixedWidth = badge->m_fixedHeight = 8;
        f.toolkit.SetSkin(122, badge.Get());
    }
    void TearDown() override
    {
        // Pages go first, then the tab control, and the base fixture with its dialog and toolkit
        // last, since the controls were built on those.
        pages.clear();
        if (tabs) {
            tabs->Destroy();
            tabs = TRefPtr<CTabControl>();
        }
        PanelOptions() = optionsSaved;
        PanelConsoleVariables() = consoleSaved;
        ControlsTest::TearDown();
    }

    // A page of its own (in no tab control) over the rectangle.
    CTestTabs* Standalone(const SUiRect& rect, void (*configure)(CTestTabs&) = nullptr)
    {
        // Adopt takes over the reference that new created. The vector may move its smart pointers
        // as it grows, but the panels stay where they are, so pointers returned earlier remain
        // good.
        pages.push_back(TRefPtr<CTestTabs>::Adopt(new CTestTabs));
        CTestTabs* page = pages.back().Get();
        // Runs before Create and Layout, so both already see the test's answers. The parameter is
        // a plain function pointer, so a lambda passed here cannot capture.
        if (configure != nullptr)
            configure(*page);
        // EXPECT and not ASSERT, because a fatal assertion can be used just in functions that
        // return void.
        EXPECT_EQ(page->Create(0x10000001, rect, nullptr), 1);
        EXPECT_EQ(page->Layout(rect), 1);
        return page;
    }
    // A page inserted into the fixture's tab control (made on first use) at the end.
    CTestTabs* InTab(void (*configure)(CTestTabs&) = nullptr)
    {
        if (!tabs) {
            tabs = TRefPtr<CTabControl>::Adopt(new CTabControl);
            EXPECT_TRUE(tabs->Create(kStyleVisible | kStylePopup, {10, 10, 330, 150}, dialog.Get(), 900, nullptr));
        }
        pages.push_back(TRefPtr<CTestTabs>::Adopt(new CTestTabs));
        CTestTabs* page = pages.back().Get();
        if (configure != nullptr)
            configure(*page);
        // The page count serves as the index, which appends: the first page becomes 0, the second
        // 1.
        EXPECT_EQ(page->CreateInTab(tabs.Get(), tabs->GetPageCount(), CRefWString(u"Wide"), CRefWString(u"Tall"),
                                    nullptr, nullptr),
                  1);
        return page;
    }
    static void Fill(CTestTabs& page, int count)
    {
        for (int i = 0; i < count; ++i) {
            // Names count up from "Entry A", so index 2 is "Entry C". Past 26 entries the last
            // character is no longer a letter.
            const std::u16string name = u"Entry " + std::u16string(1, char16_t(u'A' + i));
            // Apart from the name the entries are alike; tests look for "d" as the detail text and
            // "x" as the extra text.
            page.AddEntry(CRefWString(std::u16string_view(name)), CRefWString(u"About it"), CRefWString(u"d"),
                          CRefWString(u"x"), CRefWString(), 50, -1, 122, 1);
        }
    }
    static bool Shown(CControl* control)
    {
        // A missing control counts as not shown, so callers need no null check of their own.
        return control != nullptr && (control->GetStateBits() & kControlHidden) == 0;
    }
    static bool Enabled(CControl* control)
    {
        return control != nullptr && (control->GetStateBits() & kControlDisabled) == 0;
    }
    static std::u16string TextOf(CControl* control)
    {
        return control != nullptr ? std::u16string(control->GetText().View()) : u"<none>";
    }
    // The count of slots whose button is shown.
    static int ShownButtons(CTestTabs& page)
    {
        int shown = 0;
        for (int32_t s = 0; s < page.GetSlotCount(); ++s)
            shown += Shown(page.GetSlotButton(s)) ? 1 : 0;
        return shown;
    }

    SPanelOptions optionsSaved;
    // Empty until InTab is first called; tests with standalone pages never make it.
    TRefPtr<CTabControl> tabs;
    std::vector<TRefPtr<CTestTabs>> pages;
    SPanelConsoleVariables consoleSaved;
};

} // namespace tabfixture
