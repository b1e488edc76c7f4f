/*
 * Drives CMenu with simulated mouse input and checks what it reports and how it lays out its
 * lists. Open is given RecordMenu as the callback, and RecordMenu appends each message to
 * g_menuMessages, which the tests then read. That list is global, so SetUp empties it before a
 * test starts. Presses, moves and releases go through the fixture's toolkit by screen position,
 * and each test ends with Dismiss.
 */
#include "controls_fixture.h"
#include "platform/resources/menu_template.h"
#include "ui/menu.h"

#include <gtest/gtest.h>

using namespace controlsfixture;

namespace {

std::vector<std::string> g_menuMessages;

// Stores a callback as "message:wparam", so command 8202 sent with message 273 becomes "273:8202".
// The menu and the last argument are dropped, so no test can check them.
int32_t RecordMenu(CMenu*, uint32_t message, int32_t wparam, int32_t)
{
    g_menuMessages.push_back(std::to_string(message) + ":" + std::to_string(wparam));
    return 1;
}

class MenuTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        f.toolkit.SetSkin(kMenuSkin, MakeTextSkin(0, 0).Get());
        g_menuMessages.clear();
    }
    // Gives the midpoint as a rectangle of no size, so left and top are the point to click. {100,
    // 460, 150, 476} gives (125, 468).
    static SUiRect Centre(CUIElement* e)
    {
        const SUiRect r = e->GetRect();
        const int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        return {x, y, x, y};
    }
    void Press(CUIElement* target, int32_t x, int32_t y)
    {
        f.toolkit.RouteLeftDown(x, y, 1);
        (void)target;
    }
    void Release(int32_t x, int32_t y) { f.toolkit.RouteLeftUp(x, y, 0); }
};

} // namespace

TEST_F(MenuTest, TheGameMenuIsABarWhoseListSendsItsCommands)
{
    std::vector<platform::SMenuTemplateItem> items;
    ASSERT_TRUE(platform::LoadProgramMenu(8194, &items));
    TRefPtr<CMenu> menu = TRefPtr<CMenu>::Adopt(new CMenu(items));
    ASSERT_EQ(menu->GetItemCount(), 1);
    CMenu* title = menu->GetItem(0)->AsMenu();
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->GetItemCount(), 3);
    EXPECT_EQ(std::u16string(title->GetItem(0)->GetText().View()), u"translateMenuOptions");
    EXPECT_NE(title->GetItem(1)->GetStateBits() & kMenuSeparator, 0u);
    EXPECT_EQ(title->GetItem(2)->GetCommand(), 8202);

    SUiRect anchor{0, 0, 0, 0};
    ASSERT_TRUE(menu->Open(&anchor, &RecordMenu, 0, 42));
    // Open has already called back once by now, and the whole list is compared, so a second
    // message would fail here.
    EXPECT_EQ(g_menuMessages, std::vector<std::string>{"1:0"});
    EXPECT_NE(title->GetStateBits() & kMenuShown, 0u);
    EXPECT_NE(title->GetItem(2)->GetStateBits() & kMenuHidden, 0u) << "the list waits for its title";
    EXPECT_FALSE(title->Open(&anchor, nullptr, 0, 0)) << "a submenu does not open itself";
    // Press the title: its list shows; release over the last item: 273 with its command.
    const SUiRect t = Centre(title);
    Press(title, t.left, t.top);
    Release(t.left, t.top);
    EXPECT_EQ(title->GetItem(2)->GetStateBits() & kMenuHidden, 0u);
    const SUiRect end = Centre(title->GetItem(2));
    f.toolkit.RouteMouseMove(end.left, end.top, 1);
    EXPECT_NE(title->GetItem(2)->GetStateBits() & kMenuHighlighted, 0u);
    Press(title, end.left, end.top);
    Release(end.left, end.top);
    // Only the last entry is compared, since other messages may come before the choice. The wparam
    // is the command checked on item 2 above.
    EXPECT_EQ(g_menuMessages.back(), "273:8202");
    EXPECT_NE(title->GetItem(2)->GetStateBits() & kMenuHidden, 0u) << "choosing closes the lists";
    EXPECT_EQ(f.toolkit.GetFocusElement(), nullptr);
    menu->Dismiss();
}

TEST_F(MenuTest, PressingOutsideClosesTheListsWithoutAChoice)
{
    std::vector<platform::SMenuTemplateItem> items;
    ASSERT_TRUE(platform::LoadProgramMenu(8192, &items));
    TRefPtr<CMenu> menu = TRefPtr<CMenu>::Adopt(new CMenu(items));
    SUiRect anchor{0, 0, 0, 0};
    ASSERT_TRUE(menu->Open(&anchor, &RecordMenu, 0, 0));
    CMenu* title = menu->GetItem(0)->AsMenu();
    const SUiRect t = Centre(title);
    Press(title, t.left, t.top);
    Release(t.left, t.top);
    // Away from the title and its list. The last message must then be 16 with wparam 0 rather than
    // a 273 with a command.
    Press(title, 600, 460);
    EXPECT_EQ(g_menuMessages.back(), "16:0");
    for (int32_t i = 0; i < title->GetItemCount(); ++i)
        EXPECT_NE(title->GetItem(i)->GetStateBits() & kMenuHidden, 0u);
    menu->Dismiss();
}

TEST_F(MenuTest, AListWithoutRoomBelowOpensUpward)
{
    TRefPtr<CMenu> menu = TRefPtr<CMenu>::Adopt(new CMenu);
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(menu->InsertItem(-1, kMenuFlagAlways, nullptr, 100 + i, "translateItem"));
    // A separator takes no room and marks its neighbours as ends of their groups.
    ASSERT_TRUE(menu->InsertItem(2, kMenuFlagAlways | kMenuFlagSeparator, nullptr, 0, nullptr));
    EXPECT_FALSE(menu->InsertItem(9, 0, nullptr, 1, "x")) << "past the end";
    SUiRect anchor{100, 460, 150, 476};
    ASSERT_TRUE(menu->Open(&anchor, &RecordMenu, kMenuLayoutList, 0));
    for (int32_t i = 0; i < menu->GetItemCount(); ++i) {
        // The separator at index 2 takes no room, so its rectangle is not checked.
        if (i != 2) {
            EXPECT_LE(menu->GetItem(i)->GetRect().bottom, 476) << i;
        }
    }
    EXPECT_LT(menu->GetItem(5)->GetRect().top, menu->GetItem(0)->GetRect().top) << "the first item nearest the anchor";
    // The list grows upward and y grows downward, so item 3 sits directly on top of item 1
    // although the separator lies between them by index.
    EXPECT_EQ(menu->GetItem(3)->GetRect().bottom, menu->GetItem(1)->GetRect().top) << "no room for the separator";
    // The separator splits the indices into 0-1 and 3-5. First and last follow the index, not the
    // screen: item 5 is the topmost, yet it is the last of its group.
    EXPECT_NE(menu->GetItem(0)->GetStateBits() & kMenuColumnFirst, 0u);
    EXPECT_NE(menu->GetItem(1)->GetStateBits() & kMenuColumnLast, 0u);
    EXPECT_NE(menu->GetItem(3)->GetStateBits() & kMenuColumnFirst, 0u);
    EXPECT_NE(menu->GetItem(5)->GetStateBits() & kMenuColumnLast, 0u);
    menu->Dismiss();
}
