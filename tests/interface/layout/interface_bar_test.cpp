// The interface bar: golden places of its buttons and labels by interface mode, mirroring, hide
// mask and the worlds in play; the tooltips and their switch; the land name and its tooltip.

#include "interface/layout/interface_bar.h"

#include "interface/controller/game_interface.h"
#include "interface/controller/options/shortcut_keys.h"
#include "interface/layout/interface_layout.h"
#include "tests/interface/layout/layout_fixture.h"
#include "tests/ui/text_fixture.h"
#include "ui/controls/button.h"
#include "ui/controls/control.h"
#include "ui/menu.h"
#include "ui/text/attached_text.h"
#include "world/world.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace interface_bar_test {

using layouttest::AddSkin;

// The layout's skins, the bar's buttons of the widths below and labels in a font whose digits
// are 6 pixels wide (the land name 60 pixels, money and energy 42), a tooltip skin, and worlds
// in the given slots (the one in slot 0 shown by the current viewport when there is one).
struct SBarFixture : layouttest::SLayoutFixture {
    // The fixture owns the worlds while the slots hold plain pointers to them, so the slots must
    // be emptied before this vector goes.
    std::vector<std::unique_ptr<CWorld>> worlds;
    explicit SBarFixture(std::vector<int> slots = {0}, bool tunnels = false)
    {
        // Pairs of skin record and width. The widths set the golden places: a button of 20 that
        // starts at 12 ends at 32, and the next one starts 12 pixels further on, at 44.
        for (const auto& [record, width] : std::vector<std::pair<int32_t, int32_t>>{
                 {25, 18}, {26, 16}, {27, 20}, {28, 20}, {57, 22}, {58, 22}, {86, 24}, {176, 20}, {177, 20}, {178, 20}})
            AddSkin(scope.toolkit, record, width, 0, 0, 1, 1);
        AddSkin(scope.toolkit, CAttachedText::kTooltipSkin, 0, 0, 0, 1, 1);
        scope.toolkit.AddFont(textfixture::MakeFixedFont());
        TRefPtr<CSkin> label = TRefPtr<CSkin>::Adopt(new CSkin);
        label->m_parts.Set(0, textfixture::MakeTextPart(0, 0).Get());
        scope.toolkit.SetSkin(24, label.Get());
        for (int slot : slots) {
            worlds.push_back(std::make_unique<CWorld>());
            worlds.back()->hasTunnels = tunnels ? 1 : 0;
            SetWorldSlot(slot, worlds.back().get());
        }
        // The current viewport shows the first slot listed, or -1 for no world when the list is
        // empty.
        scope.host.worlds[0] = slots.empty() ? -1 : slots.front();
        scope.state.currentViewport = 0;
        scope.state.mode = 0;
        scope.state.flags = 1 | kInterfaceBarAtBottom | kInterfaceMapShown;
    }
    ~SBarFixture()
    {
        // The windows are closed first, while the worlds they were built from still exist. The
        // slots are cleared next, and the vector frees the worlds after this body has run.
        CloseInterfaceWindows(0);
        for (int slot = 0; slot < kWorldSlots; ++slot)
            SetWorldSlot(slot, nullptr);
        // The tooltip switch is shared by all tests and some of them set it to 0, so it is put
        // back on here.
        ControllerFlags().showOtherToolTips = 1;
    }
    // A cast of null gives null, so an item left off the bar comes back as null. The bar itself
    // must exist before this is called.
    CControl* Item(int32_t id) { return dynamic_cast<CControl*>(scope.state.bar->GetItem(id)); }
};

// The full list of items looked for. An item missing from here would not be noticed if it turned
// up on the bar where a case leaves it out.
constexpr int32_t kItems[] = {BarItem::Map,         BarItem::Panel,    BarItem::NextLand,  BarItem::LandName,
                              BarItem::Tunnels,     BarItem::Advanced, BarItem::Research,  BarItem::Constructor,
                              BarItem::Alliance,    BarItem::GiveMoney, BarItem::Objectives, BarItem::Energy,
                              BarItem::Money};

TEST(InterfaceBar, ItsElementsStandByModeMirroringHideMaskAndWorlds)
{
    struct SPlace {
        int32_t item, left, right;
    };
    struct SCase {
        const char* name;
        int32_t mode;
        // Mirroring sends the map and panel buttons to the right, and the labels then start left
        // of them: the panel begins at 576, so the energy ends at 564. With the map button hidden,
        // the panel stays at the left even when mirrored.
        bool mirrored;
        // Hidden items leave no gap. Without research the constructor button moves from 218 to
        // 184, which is research's width of 22 plus the gap of 12, and without the energy the
        // money takes its place at 586 to 628.
        uint32_t hideMask;
        // The slots that hold a world. One world in slot 0 gives no next land button, while the
        // cases with a world in slot 2 or with two worlds have one.
        std::vector<int> worlds;
        // Whether the worlds have tunnels. The editor case shows the tunnels button even with this
        // false.
        bool tunnels;
        // Two cursors fill the bar. The left one starts at 12 and moves on by an item's width plus
        // 12: 12 to 32, 44 to 64, 76 to 136. The right one starts at 640 - 12 = 628 and moves back
        // in the same way: the energy takes 586 to 628, the money 532 to 574.
        std::vector<SPlace> places; // every other item is left out
    };
    const SCase cases[] = {
        {"a game with one world in slot 0",
         0,
         false,
         0,
         {0},
         false,
         {{BarItem::Map, 12, 32},
          {BarItem::Panel, 44, 64},
          {BarItem::LandName, 76, 136},
          {BarItem::Advanced, 148, 172},
          {BarItem::Research, 184, 206},
          {BarItem::Constructor, 218, 240},
          {BarItem::Alliance, 252, 272},
          {BarItem::GiveMoney, 284, 304},
          {BarItem::Objectives, 316, 336},
          {BarItem::Energy, 586, 628},
          {BarItem::Money, 532, 574}}},
        {"mirrored: the map and panel buttons at the right",
         0,
         true,
         0,
         {0},
         false,
         {{BarItem::Map, 608, 628},
          {BarItem::Panel, 576, 596},
          {BarItem::LandName, 12, 72},
          {BarItem::Advanced, 84, 108},
          {BarItem::Research, 120, 142},
          {BarItem::Constructor, 154, 176},
          {BarItem::Alliance, 188, 208},
          {BarItem::GiveMoney, 220, 240},
          {BarItem::Objectives, 252, 272},
          {BarItem::Energy, 522, 564},
          {BarItem::Money, 468, 510}}},
        {"mirrored without the map button, one world in slot 2 with tunnels",
         0,
         true,
         0x80,
         {2},
         true,
         {{BarItem::Panel, 12, 32},
          {BarItem::NextLand, 44, 62},
          {BarItem::LandName, 74, 134},
          {BarItem::Tunnels, 146, 162},
          {BarItem::Advanced, 174, 198},
          {BarItem::Research, 210, 232},
          {BarItem::Constructor, 244, 266},
          {BarItem::Alliance, 278, 298},
          {BarItem::GiveMoney, 310, 330},
          {BarItem::Objectives, 342, 362},
          {BarItem::Energy, 586, 628},
          {BarItem::Money, 532, 574}}},
        {"the mission hides research and the energy",
         0,
         false,
         0x2000 | 0x100000,
         {0},
         false,
         {{BarItem::Map, 12, 32},
          {BarItem::Panel, 44, 64},
          {BarItem::LandName, 76, 136},
          {BarItem::Advanced, 148, 172},
          {BarItem::Constructor, 184, 206},
          {BarItem::Alliance, 218, 238},
          {BarItem::GiveMoney, 250, 270},
          {BarItem::Objectives, 282, 302},
          {BarItem::Money, 586, 628}}},
        {"the editor with two worlds: map, panel, next land, land name and tunnels",
         kInterfaceModeEditor,
         false,
         0,
         {0, 1},
         false,
         {{BarItem::Map, 12, 32},
          {BarItem::Panel, 44, 64},
          {BarItem::NextLand, 76, 94},
          {BarItem::LandName, 106, 166},
          {BarItem::Tunnels, 178, 194}}},
    };
    for (const SCase& c : cases) {
        // A new fixture for each case, because its destructor closes the windows and empties the
        // slots the previous case filled.
        SBarFixture f(c.worlds, c.tunnels);
        f.scope.state.mode = c.mode;
        if (c.mirrored)
            f.scope.state.flags |= kInterfaceMirrored;
        f.scope.host.hideMask = c.hideMask;
        ASSERT_EQ(BuildInterfaceWindows(), 1) << c.name;
        ASSERT_TRUE(f.scope.state.bar) << c.name;
        for (const int32_t item : kItems) {
            const SPlace* place = nullptr;
            // Keeps the matching place, or leaves null when the case does not list the item, which
            // then must not be on the bar.
            for (const SPlace& p : c.places)
                place = p.item == item ? &p : place;
            CControl* control = f.Item(item);
            if (place == nullptr) {
                EXPECT_EQ(control, nullptr) << c.name << ": item " << item << " is left out";
                continue;
            }
            ASSERT_NE(control, nullptr) << c.name << ": item " << item;
            EXPECT_EQ(control->GetRect().left, place->left) << c.name << ": item " << item;
            EXPECT_EQ(control->GetRect().right, place->right) << c.name << ": item " << item;
            // The bar stands at the bottom of a 480-pixel screen, so all its items share the top
            // 456, whatever the mode or mirroring.
            EXPECT_EQ(control->GetRect().top, 456) << c.name << ": item " << item;
        }
    }

    // A mission that hides the bar: none, and no button to press.
    SBarFixture f;
    f.scope.host.hideMask = 0x40;
    // Building succeeds without a bar as well, so the result alone does not mean that state.bar
    // can be used.
    ASSERT_EQ(BuildInterfaceWindows(), 1);
    EXPECT_FALSE(f.scope.state.bar);
}

// The controller's game menu: its title on the bar, at the right cursor after the labels (left of
// the money), opening upwards from a bar at the bottom; a mission may hide it.
TEST(InterfaceBar, TheControllersGameMenuFollowsTheLabelsAtTheRight)
{
    for (const bool hidden : {false, true}) {
        SBarFixture f;
        f.scope.host.hideMask = hidden ? 0x40000 : 0;
        TRefPtr<CGameInterface> controller = TRefPtr<CGameInterface>::Adopt(new CGameInterface);
        // The menu checked below exists once the controller is active, and the controller must be
        // in the game record before the windows are built, since the bar takes the menu from
        // there.
        controller->Activate();
        ASSERT_NE(controller->GetMenu(), nullptr);
        GameRecord().interface = controller.Get();
        ASSERT_EQ(BuildInterfaceWindows(), 1);
        const TRefPtr<CMenu>& menu = f.scope.state.barMenu;
        EXPECT_EQ(bool(menu), !hidden);
        if (menu) {
            ASSERT_EQ(menu->GetItemCount(), 1);
            const SUiRect title = menu->GetItem(0)->GetRect();
            // The menu continues the right cursor: the money starts at 532, so the title ends at
            // 532 - 12 = 520.
            EXPECT_EQ(title.right, f.Item(BarItem::Money)->GetRect().left - 12);
            EXPECT_EQ(title.bottom, 480);
        }
        // Holds with the menu shown and hidden, as the labels are placed before it.
        EXPECT_EQ(f.Item(BarItem::Energy)->GetRect().right, 628) << "the labels keep their places";
        // The controller is declared after the fixture and so is released before the fixture's
        // destructor runs. The windows are closed and the record is cleared here, while the
        // controller is still alive.
        CloseInterfaceWindows(0);
        GameRecord().interface = nullptr;
    }
}

TEST(InterfaceBar, TheTogglesShowTheirStateAndTheTooltipsFollowTheirSwitch)
{
    {
        struct CMapKey : IShortcutKeys {
            // Command 220 has an action here and all others give -1, so the map button alone can
            // get a key line in its tooltip.
            int32_t CommandAction(int32_t command) override { return command == 220 ? 7 : -1; }
            CRefWString ShortcutText(int32_t action, bool withPrefix) override
            {
                return CRefWString(action == 7 && withPrefix ? u"Key: M" : u"");
            }
        } keys;
        // Bound just for the build: the tooltip texts are made then, and the checks further down
        // still find the key line after the binding is gone.
        ProgramContext().Bind<IShortcutKeys>(&keys);
        SBarFixture f;
        // Cleared before the build, because the buttons take their first state from the flags. The
        // map's flag stays set by the fixture, so the two toggles start out different.
        f.scope.state.flags &= ~kInterfacePanelShown;
        ASSERT_EQ(BuildInterfaceWindows(), 1);
        ProgramContext().Bind<IShortcutKeys>(nullptr);
        // The cast is not checked for null, so this may be asked only for items that are buttons
        // on the bar.
        const auto checked = [&](int32_t item) { return dynamic_cast<CButton*>(f.Item(item))->IsChecked() != 0; };
        EXPECT_TRUE(checked(BarItem::Map));
        EXPECT_FALSE(checked(BarItem::Panel));
        SetBarButtonChecked(BarItem::Panel, true);
        EXPECT_TRUE(checked(BarItem::Panel));
        // Without translations a key stands for its text; the map's command (220) has a key here.
        for (const auto& [item, key] : std::vector<std::pair<int32_t, std::u16string>>{
                 {BarItem::Map, u"translateInterfaceBarMap\nKey: M"},
                 {BarItem::Research, u"translateInterfaceBarResearch"},
                 {BarItem::Objectives, u"translateInterfaceBarObjectives"},
                 {BarItem::Money, u"translateInterfaceBarMoney"}}) {
            ASSERT_NE(f.Item(item), nullptr) << item;
            ASSERT_NE(f.Item(item)->GetAttached(), nullptr) << item;
            // The tooltip is the text's key, followed by a line break and the shortcut when there
            // is one. Without a shortcut there is no empty second line.
            EXPECT_EQ(std::u16string(f.Item(item)->GetAttached()->GetText().GetText()), key);
        }
    }
    SBarFixture f;
    // Set after the fixture and before the build, since the switch decides whether tooltips are
    // attached at all.
    ControllerFlags().showOtherToolTips = 0;
    ASSERT_EQ(BuildInterfaceWindows(), 1);
    for (const int32_t item : kItems) {
        if (CControl* control = f.Item(item)) {
            EXPECT_EQ(control->GetAttached(), nullptr) << item;
        }
    }
}

// The land name is the translation of the world's name; one wider than its label (ten average
// characters) is shown whole in its tooltip, unless the tooltips are switched off.
TEST(InterfaceBar, ALongLandNameGetsItsWholeTextAsTooltip)
{
    struct SCase {
        const char* name;
        int32_t switchOn;
        bool tooltip;
    };
    // The label has room for ten average characters. "Shore" has 5 and fits; the other name has 28
    // and does not, so its tooltip depends on the switch alone.
    const SCase cases[] = {
        {"Shore", 1, false},
        {"translateTheFarNorthernShore", 1, true},
        {"translateTheFarNorthernShore", 0, false},
    };
    for (const SCase& c : cases) {
        SBarFixture f;
        // The name must be in place before the build, which is when the label takes its text.
        f.worlds[0]->levelInfo.name = c.name;
        ControllerFlags().showOtherToolTips = c.switchOn;
        ASSERT_EQ(BuildInterfaceWindows(), 1) << c.name;
        CControl* label = f.Item(BarItem::LandName);
        ASSERT_NE(label, nullptr);
        CRefWString text;
        f.scope.state.bar->GetItemText(BarItem::LandName, &text);
        // Copies the 16-bit characters one by one into a plain string, which is exact here because
        // the names are ASCII.
        const std::string shown(text.View().begin(), text.View().end());
        // The label keeps the whole name even when it is too wide to show, so the text is the same
        // with and without a tooltip.
        EXPECT_EQ(shown, c.name);
        EXPECT_EQ(label->GetAttached() != nullptr, c.tooltip) << c.name << " " << c.switchOn;
    }
}

} // namespace interface_bar_test
