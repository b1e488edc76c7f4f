// The briefing and goals dialog over the sample interface scheme: its counter and page buttons,
// the refresh that a new briefing asks for, closing keys and the game's pause, the goals page
// appended in place, and the line breaking and justification of goal texts.

#include "interface/briefing_dialog.h"

#include "core/io/files/file_system.h"
#include "core/text/code_page.h"
#include "platform/settings/settings.h"
#include "ui/ui_fakes.h"
#include "players/mission/mission_script.h"
#include "players/mission/world_mission.h"
#include "tests/interface/order_path_fixture.h"
#include "tests/interface/viewport_fixture.h"
#include "ui/controls/edit_box.h"
#include "ui/text/game_font.h"
#include "ui/controls/tab_control.h"
#include "world/game/game_services.h"

#include <gtest/gtest.h>

#include <string>

namespace briefing_dialog_test {

using interfacetest::SViewportScope;

// The sample scheme's skins, a world whose mission holds the texts, and a pacing to pause.
struct SBriefingScope : SViewportScope {
    CRecordingRenderer renderer;
    ordertest::CFakePacing pacing;
    IGamePacingService* previousPacing = GameServices().pacing;
    CWorld* world = nullptr;

    SBriefingScope()
    {
        Settings().UseMemory();
        toolkit.SetRenderer(&renderer);
        FileSystem().Reset();
        FileSystem().MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
        EXPECT_EQ(toolkit.ReloadInterfaceSkins("Interface\\Default.dat"), 1);
        GameServices().pacing = &pacing;
        world = AddWorld(0);
        world->missionScript = std::make_unique<CWorldMission>(*world, nullptr);
        SetCurrentWorld(world);
        ResetBriefingDialogState();
        BriefingPageIndex() = 0;
        ProgramContext().Bind<IBriefingDialogOpener>(&opener);
    }
    ~SBriefingScope()
    {
        if (CDialog* dialog = Dialog())
            dialog->EndDialog(-1);
        ProgramContext().Bind<IBriefingDialogOpener>(nullptr);
        ResetBriefingDialogState();
        GameServices().pacing = previousPacing;
        toolkit.FreeInterfaceStyle();
        FileSystem().Reset();
    }
    CMissionScript& Mission() { return static_cast<CWorldMission&>(*world->missionScript).Mission(); }
    void AddBriefing(const char16_t* text) { Mission().Briefings().Add(CRefWString(text)); }
    void AddGoal(int32_t n, const char16_t* text, int32_t state)
    {
        SMissionGoal* goal = Mission().GoalAt(n);
        goal->text = CRefWString(text);
        goal->state = state;
        goal->enabled = 1;
    }
    // The open dialog, or null.
    CDialog* Dialog()
    {
        for (int32_t i = 0; i < toolkit.GetWindowCount(); ++i)
            if (auto* dialog = dynamic_cast<CDialog*>(toolkit.GetWindow(i));
                dialog != nullptr && dialog->GetItem(kBriefingTabs) != nullptr)
                return dialog;
        return nullptr;
    }
    std::string Text(int32_t id)
    {
        CRefString text;
        Dialog()->GetItemTextA(id, &text);
        return text.GetText();
    }
    void Command(int32_t id) { Dialog()->SendMessage(0, id, 0); }
    int32_t CurrentTab() { return static_cast<CTabControl*>(Dialog()->GetItem(kBriefingTabs))->GetCurrent(); }
    // Static texts of the goals page, in order.
    std::vector<std::string> GoalLines()
    {
        CTabPage* page = static_cast<CTabControl*>(Dialog()->GetItem(kBriefingTabs))->GetPage(1);
        std::vector<std::string> lines;
        for (int32_t i = 0; CUIElement* child = page->GetChild(i); ++i)
            if (auto* text = dynamic_cast<CStaticText*>(child)) {
                lines.push_back(ToUtf8(text->GetText().GetText()));
            }
        return lines;
    }
    CBriefingDialogOpener opener;
};

TEST(BriefingDialog, PagesStepThroughTheBriefingsAndRefreshWhenOneIsAdded)
{
    SBriefingScope f;
    f.AddBriefing(u"First orders");
    f.AddBriefing(u"Second orders");
    f.AddBriefing(u"Third orders");
    EXPECT_EQ(ShowBriefingDialog(1), 1);
    ASSERT_NE(f.Dialog(), nullptr);
    EXPECT_EQ(f.CurrentTab(), 0);
    EXPECT_EQ(f.Text(kBriefingCounter), "3/3");
    EXPECT_EQ(f.Text(kBriefingText), "Third orders");
    EXPECT_TRUE(f.pacing.paused);
    EXPECT_NE(BriefingDialogState() & (BriefingState::kOpen | BriefingState::kPausedGame), 0u);

    f.Command(kBriefingPrevious);
    f.Command(kBriefingPrevious);
    EXPECT_EQ(f.Text(kBriefingCounter), "1/3");
    EXPECT_EQ(f.Text(kBriefingText), "First orders");
    f.Command(kBriefingPrevious);
    EXPECT_EQ(f.Text(kBriefingCounter), "1/3");

    // A new briefing while open: only a refresh request, answered on the next timer message.
    f.AddBriefing(u"Fourth orders");
    EXPECT_EQ(ShowBriefingDialog(1), 1);
    EXPECT_EQ(f.Text(kBriefingCounter), "1/3");
    f.toolkit.SendTimerToTopWindows();
    EXPECT_EQ(f.Text(kBriefingCounter), "1/4");
    EXPECT_EQ(f.Text(kBriefingText), "First orders");
    EXPECT_EQ(BriefingDialogState() & BriefingState::kRefreshPending, 0u);

    // Escape closes it and the game runs again.
    f.toolkit.RouteKeyDown(27, 0);
    EXPECT_EQ(f.Dialog(), nullptr);
    EXPECT_FALSE(f.pacing.paused);
    EXPECT_EQ(BriefingDialogState(), 0u);
}

// Opened while the current world's mission has no pages yet (the campaign's mission world not
// yet the current one), the dialog shows "0/0"; once pages are there its next timer message shows
// the newest, with its counter, rather than an empty page.
TEST(BriefingDialog, ADialogOpenedBeforeItsPagesShowsTheNewestOnceTheyCome)
{
    SBriefingScope f;
    SetCurrentWorld(nullptr);
    EXPECT_EQ(ShowBriefingDialog(1), 1);
    ASSERT_NE(f.Dialog(), nullptr);
    EXPECT_EQ(f.Text(kBriefingCounter), "0/0");
    f.AddBriefing(u"First orders");
    f.AddBriefing(u"Second orders");
    SetCurrentWorld(f.world);
    EXPECT_EQ(ShowBriefingDialog(1), 1);
    f.toolkit.SendTimerToTopWindows();
    EXPECT_EQ(f.Text(kBriefingCounter), "2/2");
    EXPECT_EQ(f.Text(kBriefingText), "Second orders");
    f.Command(kBriefingPrevious);
    EXPECT_EQ(f.Text(kBriefingCounter), "1/2");
    EXPECT_EQ(f.Text(kBriefingText), "First orders");
    // Return closes it like OK.
    f.toolkit.RouteKeyDown(13, 0);
    EXPECT_EQ(f.Dialog(), nullptr);
    EXPECT_FALSE(f.pacing.paused);
}

TEST(BriefingDialog, GoalsPageListsShownGoalsAndAppendsNewOnes)
{
    SBriefingScope f;
    f.pacing.paused = true;
    f.AddGoal(0, u"Reach the field", 1);
    f.Mission().GoalAt(1)->text = CRefWString(u"Hidden goal");
    f.AddGoal(2, u"Hold the bridge", 2);
    ShowBriefingDialog(0);
    ASSERT_NE(f.Dialog(), nullptr);
    EXPECT_EQ(f.CurrentTab(), 1);
    EXPECT_EQ(f.Text(kBriefingCounter), "0/0");
    EXPECT_EQ(f.GoalLines(), (std::vector<std::string>{"Reach the field", "Hold the bridge"}));

    // Goals shown since are added below the others, each once, also one listed before a goal
    // already on the page.
    f.Mission().GoalAt(1)->enabled = 1;
    f.AddGoal(3, u"Return home", 0);
    ShowBriefingDialog(0);
    f.toolkit.SendTimerToTopWindows();
    EXPECT_EQ(f.GoalLines(),
              (std::vector<std::string>{"Reach the field", "Hold the bridge", "Hidden goal", "Return home"}));

    f.Command(1);
    EXPECT_EQ(f.Dialog(), nullptr);
    // A game paused before the dialog stays paused.
    EXPECT_TRUE(f.pacing.paused);
}

std::unique_ptr<CGameFont> SansFont()
{
    SFontRecord record;
    record.face = "Sans";
    record.height = 12;
    SFontSource source;
    source.useCache = false;
    return CGameFont::Create(record, 1.0f, source);
}

int32_t Width(const CGameFont& font, std::u16string_view text)
{
    int32_t w = 0;
    for (const char16_t c : text)
        w += font.GetAdvance(c);
    return w;
}

TEST(BriefingDialog, JustifiedLinesSpreadTheirExtraSpaces)
{
    const std::unique_ptr<CGameFont> font = SansFont();
    ASSERT_NE(font, nullptr);
    const int32_t space = font->GetAdvance(u' ');
    struct SCase {
        std::u16string text;
        int32_t gaps, extra;
        std::u16string expected;
    } cases[] = {
        {u"aa bb cc dd ee ff", 5, 2, u"aa  bb cc  dd ee ff"},
        {u"aa bb cc dd", 3, 5, u"aa   bb  cc   dd"},
        {u"aa bb cc dd", 3, 0, u"aa bb cc dd"},
        {u"aa bb cc dd", 0, 4, u"aa bb cc dd"},
        {u"aabbccdd", 1, 4, u"aabbccdd"},
    };
    for (const SCase& c : cases) {
        const int32_t used = Width(*font, c.text);
        EXPECT_EQ(JustifyLine(c.text, 0, int32_t(c.text.size()), used, c.gaps, *font, used + c.extra * space),
                  c.expected)
            << int(c.gaps) << " " << c.extra;
    }
}

TEST(BriefingDialog, GoalTextsBreakAtSpacesWithoutCountingTags)
{
    const std::unique_ptr<CGameFont> font = SansFont();
    ASSERT_NE(font, nullptr);
    const std::u16string text = u"<0xFFFF0000>alpha<*> beta gamma delta epsilon zeta eta theta";
    // Room for "alpha beta" and a little more, but not for "gamma".
    const int32_t width = Width(*font, u"alpha beta ga");
    int32_t position = 0;
    std::vector<std::u16string> lines;
    while (position >= 0)
        lines.push_back(NextTextLine(text, &position, width, *font));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 12), u"<0xFFFF0000>");
    EXPECT_NE(lines[0].find(u"beta"), std::u16string::npos);
    EXPECT_EQ(lines[0].find(u"gamma"), std::u16string::npos);
    std::u16string joined;
    for (const std::u16string& line : lines) {
        // Tags take no room: no line is wider than the width without them.
        std::u16string plain;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == u'<')
                i = line.find(u'>', i);
            else
                plain += line[i];
        }
        EXPECT_LE(Width(*font, plain), width);
        // Justification only adds spaces.
        for (const char16_t c : line)
            if (c != u' ' || joined.empty() || joined.back() != u' ')
                joined += c;
        if (!joined.empty() && joined.back() != u' ')
            joined += u' ';
    }
    EXPECT_EQ(joined, text + u" ");
    // The last line is not widened.
    EXPECT_EQ(lines.back().find(u"  "), std::u16string::npos);

    // A word wider than the line is cut, and every call makes progress.
    const std::u16string word = u"abcdefghijklmnopqrstuvwxyz";
    position = 0;
    std::u16string pieces;
    for (int guard = 0; position >= 0 && guard < 100; ++guard)
        pieces += NextTextLine(word, &position, Width(*font, u"abcde"), *font);
    EXPECT_EQ(position, -1);
    EXPECT_EQ(pieces, word);
}

} // namespace briefing_dialog_test
