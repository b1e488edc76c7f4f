// The controller's game menu: the program's four menu resources, the menu the controller loads
// for its kind of game, and the refusal of damaged menu data.
#include "interface/controller/controller_menu.h"

#include "interface/controller/game_interface.h"
#include "platform/resources/resource_file.h"
#include "tests/interface/controller/menu_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace menutest;

TEST(ControllerMenuTest, TheProgramsMenusHoldTheirCommands)
{
    struct SCase {
        uint16_t number;
        std::vector<uint16_t> commands;
    };
    // Commands are compared in order, so a swapped pair fails like a missing item. The separator
    // in 8194 counts as an item whose command is 0.
    const SCase cases[] = {
        {8192, {kLoad, kSave, kRestart, kGoals, kOptions, kEnd}},
        {8193, {kLoad, kSave, kRestart, kOptions, kEnd}},
        {8194, {kOptions, 0, kEnd}}, // a separator between them
        {8195, {kLoad, kSave, kRestart, kGoals, kOptions, kEnd}},
    };
    for (const SCase& c : cases) {
        const std::unique_ptr<CControllerMenu> menu = CControllerMenu::LoadResource(c.number);
        ASSERT_NE(menu, nullptr) << c.number;
        // The next line indexes item 0, so an empty menu has to stop the test here.
        ASSERT_EQ(menu->Items().size(), 1u) << c.number;
        const SMenuItem& main = menu->Items()[0];
        EXPECT_TRUE(main.IsPopup());
        EXPECT_EQ(main.text, u"translateMenuGameMain");
        std::vector<uint16_t> commands;
        for (const SMenuItem& item : main.items)
            commands.push_back(item.command);
        EXPECT_EQ(commands, c.commands) << c.number;
        // The commands sit one level below the popup, so HasCommand has to look into nested items
        // to find kGoals.
        EXPECT_EQ(menu->HasCommand(kGoals), c.number == 8192 || c.number == 8195) << c.number;
    }
    EXPECT_EQ(CControllerMenu::LoadResource(8196), nullptr) << "no such menu";
}

TEST(ControllerMenuTest, TheControllerLoadsTheMenuOfASingleGame)
{
    TRefPtr<CGameInterface> controller = TRefPtr<CGameInterface>::Adopt(new CGameInterface);
    EXPECT_EQ(controller->GetMenu(), nullptr);
    controller->Activate();
    const CControllerMenu* menu = controller->GetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->HasCommand(kSave));
    // Having kSave rules out 8194 and lacking kGoals rules out 8192 and 8195, so of the four menus
    // 8193 fits.
    EXPECT_FALSE(menu->HasCommand(kGoals));
    // A second activation keeps the menu it has; loading a game loads it anew.
    controller->Activate();
    // The addresses are compared: a freshly loaded menu with equal contents would not pass.
    EXPECT_EQ(controller->GetMenu(), menu);
    controller->AfterLoad();
    ASSERT_NE(controller->GetMenu(), nullptr);
    EXPECT_TRUE(controller->GetMenu()->HasCommand(kEnd));
}

TEST(ControllerMenuTest, DamagedMenuDataIsRefused)
{
    const std::vector<uint8_t> good = TwoItemMenu();
    ASSERT_NE(CControllerMenu::Parse(good.data(), good.size()), nullptr);
    // The full length was accepted just above, so each refusal from 0 to size - 1 bytes is due to
    // the cut.
    for (size_t size = 0; size < good.size(); ++size)
        EXPECT_EQ(CControllerMenu::Parse(good.data(), size), nullptr) << "cut at " << size;

    SMenuBytes noLast;
    noLast.Item(0, kOptions, u"options");
    SMenuBytes version;
    // The item that follows is well formed, so the changed first byte alone must cause the
    // refusal.
    version.bytes[0] = 1;
    version.Item(SMenuItem::kLast, kOptions, u"options");
    SMenuBytes deep;
    // This makes kMaxDepth + 2 nested popups. Each is the last item of its level, so nothing but
    // the depth is wrong.
    for (int i = 0; i <= CControllerMenu::kMaxDepth + 1; ++i)
        deep.Popup(SMenuItem::kLast, u"p");
    deep.Item(SMenuItem::kLast, kEnd, u"end");
    std::vector<uint8_t> trailing = good;
    trailing.push_back(7);
    trailing.push_back(0);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a level without its last item", noLast.bytes},
        {"an unknown version", version.bytes},
        {"popups nested too deep", deep.bytes},
        {"bytes after the menu", trailing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CControllerMenu::Parse(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
    // A null pointer with a non-zero length must be refused before a byte is read.
    EXPECT_EQ(CControllerMenu::Parse(nullptr, 4), nullptr);
}

} // namespace
