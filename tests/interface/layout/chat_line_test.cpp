// The chat line: its place above the docked windows and clear of the console strip, typing into
// its edit box, Return running the line as a console command and Esc closing it unrun.

#include "interface/layout/chat_line.h"

#include "core/console/console.h"
#include "interface/layout/interface_mode.h"
#include "tests/interface/viewport_fixture.h"
#include "ui/edit_box.h"
#include "ui/game_font.h"
#include "ui/skin.h"

#include <gtest/gtest.h>

namespace chat_line_test {

using interfacetest::SViewportScope;

// The index passed as `font` becomes the first value of part 0's data. Line() later reads the font
// back through GetPartFont(0), so the expected heights come from the same font the chat line is
// drawn with.
TRefPtr<CSkin> FontSkin(int32_t font)
{
    TRefPtr<CSkin> skin = TRefPtr<CSkin>::Adopt(new CSkin);
    TRefPtr<CSkinPart> part = TRefPtr<CSkinPart>::Adopt(new CSkinPart);
    part->m_rects[kRectCentre].rect = {0, 0, 8, 8};
    part->m_data = {font, 0, -1};
    skin->m_parts.Set(0, part.Get());
    return skin;
}

// One world in play in viewport 0 (the whole screen), skins 2 and 50 with a 12-pixel font.
struct SChatScope : SViewportScope {
    SChatScope()
    {
        AddWorld(0);
        MakeController();
        state.flags = 0;
        SetInterfaceMode(1, 0);
        // The expected edges come from this rect: 480 - 5 = 475 at the bottom, and two thirds of
        // 640 at the right.
        GetViewport(0)->rect = {0, 0, 640, 480};
        SFontRecord record;
        record.face = "Sans";
        record.height = 12;
        SFontSource source;
        source.useCache = false;
        toolkit.AddFont(CGameFont::Create(record, 1.0f, source));
        toolkit.SetSkin(2, FontSkin(0).Get());
        toolkit.SetSkin(50, FontSkin(0).Get());
    }
    ~SChatScope()
    {
        // Runs from the last window down, so a dialog that leaves the toolkit's list as it ends
        // does not shift the ones still to be visited.
        for (int32_t i = toolkit.GetWindowCount() - 1; i >= 0; --i)
            if (auto* dialog = dynamic_cast<CDialog*>(toolkit.GetWindow(i)))
                dialog->EndDialog(-1);
    }
    int32_t Line() const { return toolkit.GetSkin(2)->GetPartFont(0)->GetLineHeight(); }
    // The open chat line, or null.
    CDialog* ChatLine()
    {
        // The chat line is known by the item it holds, not by a kept pointer, so the same search
        // also shows that it has closed.
        for (int32_t i = 0; i < toolkit.GetWindowCount(); ++i)
            if (auto* dialog = dynamic_cast<CDialog*>(toolkit.GetWindow(i)); dialog && dialog->GetItem(kChatLineItem))
                return dialog;
        return nullptr;
    }
    void Type(const char* text)
    {
        // The character goes in the second byte and the key code below it stays 0: 'N' (0x4E) is
        // sent as 0x4E00. The uint8_t cast stops a negative char from spreading its sign into the
        // upper bits.
        for (const char* c = text; *c != '\0'; ++c)
            toolkit.RouteKeyDown(uint32_t(uint8_t(*c)) << 8, 0);
    }
};

TEST(ChatLine, StandsAboveTheViewsBottomAndClearOfTheConsoleStrip)
{
    SChatScope f;
    const int32_t line = f.Line();
    ASSERT_GT(line, 0);
    // Whole-number division gives 2 * 640 / 3 = 426, less 5 is 421. The height is exactly one line
    // of the font.
    EXPECT_EQ(ChatLineRect(), (SUiRect{5, 475 - line, 2 * 640 / 3 - 5, 475}));

    // A strip over that place pushes the line above it.
    f.state.consoleStrip = TRefPtr<CDialog>::Adopt(new CDialog);
    ASSERT_NE(f.state.consoleStrip->Create(0x10400001, {0, 460, 640, 480}, f.toolkit.GetSkin(2)), 0);
    // The strip's top at 460 is higher than 475, so it becomes the bottom edge itself, with no
    // 5-pixel gap.
    EXPECT_EQ(ChatLineRect(), (SUiRect{5, 460 - line, 2 * 640 / 3 - 5, 460}));

    // A shown mini-map on the left: the line goes above it.
    f.state.flags |= kInterfaceMapShown;
    f.state.miniMap = TRefPtr<CDialog>::Adopt(new CDialog);
    ASSERT_NE(f.state.miniMap->Create(0x10400001, {0, 300, 128, 460}, f.toolkit.GetSkin(2)), 0);
    // The strip is still set at 460, but the map's top is higher: 300 - 5 = 295.
    EXPECT_EQ(ChatLineRect().bottom, 295);
    f.state.miniMap = TRefPtr<CDialog>();
    f.state.consoleStrip = TRefPtr<CDialog>();
}

TEST(ChatLine, ReturnRunsTheTypedLineAsAConsoleCommandAndCloses)
{
    SChatScope f;
    ASSERT_EQ(OpenChatLine(), 1);
    CDialog* chat = f.ChatLine();
    ASSERT_NE(chat, nullptr);
    auto* edit = dynamic_cast<CEditBox*>(chat->GetItem(kChatLineItem));
    ASSERT_NE(edit, nullptr);
    f.Type("NoSuchCommand 12");
    EXPECT_EQ(edit->Text(), u"NoSuchCommand 12");

    // Taken before Return is sent, so `before` is also the index of the entry the command adds.
    const int32_t before = Console().GetHistory().GetCount();
    // Return carries both its character and its key code, 0x0D0D in all, unlike the letters above,
    // which have no key code.
    f.toolkit.RouteKeyDown((13u << 8) | 0x0D, 0);
    EXPECT_EQ(f.ChatLine(), nullptr);
    ASSERT_EQ(Console().GetHistory().GetCount(), before + 1);
    EXPECT_STREQ(Console().GetHistory()[before].GetText(), "NoSuchCommand 12");
}

TEST(ChatLine, EscClosesWithoutRunningAndANetworkGameOpensNothing)
{
    SChatScope f;
    OpenChatLine();
    ASSERT_NE(f.ChatLine(), nullptr);
    f.Type("Quit");
    // A line that ran would add an entry, as the previous test shows, so an unchanged count means
    // that "Quit" was dropped.
    const int32_t before = Console().GetHistory().GetCount();
    f.toolkit.RouteKeyDown(27, 0);
    EXPECT_EQ(f.ChatLine(), nullptr);
    EXPECT_EQ(Console().GetHistory().GetCount(), before);

    GameRecord().state = eGameNetwork;
    // The result is 1 here too, so it does not tell whether a chat line is now open; the search
    // below does.
    EXPECT_EQ(OpenChatLine(), 1);
    EXPECT_EQ(f.ChatLine(), nullptr);
}

TEST(ChatLine, AnotherDialogOpeningClosesIt)
{
    SChatScope f;
    OpenChatLine();
    ASSERT_NE(f.ChatLine(), nullptr);
    TRefPtr<CDialog> other = TRefPtr<CDialog>::Adopt(new CDialog);
    ASSERT_NE(other->Create(0x10400001, {100, 100, 200, 200}, f.toolkit.GetSkin(2)), 0);
    other->Open(nullptr, 0, 1, 0);
    EXPECT_EQ(f.ChatLine(), nullptr);
    other->EndDialog(0);
}

} // namespace chat_line_test
