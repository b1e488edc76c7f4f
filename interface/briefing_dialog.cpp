/*
 * Opens and runs the modal dialog for the current mission's briefings and goals. The dialog
 * procedure builds both tab pages when the dialog starts, steps through the briefings on button
 * commands, picks up new pages and goals on the timer, and takes its pause back when the dialog
 * ends. Which briefing is shown and the open, refresh and paused bits are kept outside the dialog,
 * so the shown page outlasts the window. Goal texts are cut into lines by NextTextLine, which has
 * JustifyLine widen each line that breaks at a space.
 */
#include "interface/briefing_dialog.h"

#include "audio/engine/sound_engine.h"
#include "core/text/translation.h"
#include "interface/controller/controller_services.h"
#include "interface/layout/interface_layout.h"
#include "interface/layout/viewport_placement.h"
#include "players/mission/mission_script.h"
#include "players/mission/world_mission.h"
#include "ui/controls/button.h"
#include "ui/controls/edit_box.h"
#include "ui/text/game_font.h"
#include "ui/skin.h"
#include "ui/controls/tab_control.h"
#include "ui/toolkit.h"
#include "world/game/game_services.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kDialogStyle = 0x10400001;
constexpr uint32_t kPageStyle = 0x10000001;
constexpr uint32_t kControl = kStyleVisible | kStylePopup;
// Read-only multi-line text that wraps and keeps its lines in view.
constexpr uint32_t kBriefingTextStyle = kControl | 0x4 | 0x40 | 0x100 | 0x800;
constexpr int32_t kDialogWidth = 440;
constexpr int32_t kDialogHeight = 320;
constexpr int32_t kMargin = 8;
constexpr int32_t kRowHeight = 24;
constexpr int32_t kTabControlSkinRecord = 27;
constexpr int32_t kTabPageSkinRecord = 29;
constexpr int32_t kGoalBoxSkin = kCheckBoxSkin;
// The shared id of goal boxes and goal lines, which nothing here looks up again.
constexpr int32_t kNoItem = 0xFFFF;

// Null without a world and also when the world's script is of another kind than CWorldMission; a
// cast of a null script gives null too. Callers must check before using it.
CMissionScript* CurrentMission()
{
    CWorld* world = CurrentWorld();
    if (world == nullptr)
        return nullptr;
    auto* mission = dynamic_cast<CWorldMission*>(world->missionScript.get());
    return mission != nullptr ? &mission->Mission() : nullptr;
}

// Without a mission the count is 0, so the paging code treats that case like a mission without
// briefings.
int32_t BriefingCount()
{
    const CMissionScript* mission = CurrentMission();
    return mission != nullptr ? const_cast<CMissionScript*>(mission)->Briefings().GetCount() : 0;
}

CTabControl* Tabs(CDialog* dialog) { return dynamic_cast<CTabControl*>(dialog->GetItem(kBriefingTabs)); }

// The page of the tab control: 0 the briefings, 1 the goals.
CTabPage* Page(CDialog* dialog, int32_t index)
{
    CTabControl* tabs = Tabs(dialog);
    return tabs != nullptr ? tabs->GetPage(index) : nullptr;
}

void SetCounter(CDialog* dialog)
{
    // The index counts from 0 and the label from 1: index 2 of 5 pages reads "3/5". Without pages
    // the index is not used and the label is "0/0".
    const int32_t count = BriefingCount();
    std::string text = std::to_string(count > 0 ? BriefingPageIndex() + 1 : 0) + "/" + std::to_string(count);
    dialog->SetItemTextA(kBriefingCounter, text.c_str());
}

void ShowBriefing(CDialog* dialog)
{
    const int32_t index = BriefingPageIndex();
    CMissionScript* mission = CurrentMission();
    // An index outside the briefings leaves the text box as it was.
    if (index < 0 || mission == nullptr || index >= mission->Briefings().GetCount())
        return;
    dialog->SetItemTextString(kBriefingText, mission->Briefings()[index]);
}

bool AddButton(CDialog* owner, const char16_t* text, const SUiRect& rect, int32_t id)
{
    TRefPtr<CButton> button = TRefPtr<CButton>::Adopt(new CButton);
    return button->Create(CRefWString(text), kControl, rect, owner, id, nullptr);
}

bool AddText(CDialog* owner, std::u16string_view text, const SUiRect& rect, int32_t id)
{
    TRefPtr<CStaticText> label = TRefPtr<CStaticText>::Adopt(new CStaticText);
    return label->Create(CRefWString(text), kControl | 12, rect, owner, id, nullptr);
}

// The page type is a parameter so that the caller gets its own class back; the goals page needs
// this for its list of placed goals. Pages are appended, so the order of the calls decides their
// index. An empty pointer means failure.
template <class Page>
TRefPtr<Page> MakePage(CTabControl* tabs, const char* titleKey)
{
    const SUiRect body = tabs->GetClientRect();
    TRefPtr<Page> page = TRefPtr<Page>::Adopt(new Page);
    if (page->Create(kPageStyle, {0, 0, body.Width(), body.Height()}, GetSkinRecord(kTabPageSkinRecord)) == 0)
        return {};
    const CRefWString title(Translate(titleKey));
    if (tabs->InsertPage(tabs->GetPageCount(), page.Get(), &title, nullptr) == 0)
        return {};
    return page;
}

void BuildBriefingsPage(CDialog* dialog, CTabPage* page)
{
    const SUiRect r = page->GetClientRect();
    // The button row is measured up from the bottom edge and the text box takes the height that
    // remains above it.
    const int32_t rowTop = r.bottom - kMargin - kRowHeight;
    TRefPtr<CEditBox> text = TRefPtr<CEditBox>::Adopt(new CEditBox);
    text->Create(kBriefingTextStyle, {r.left + kMargin, r.top + kMargin, r.right - kMargin, rowTop - kMargin}, page,
                 kBriefingText, nullptr);
    AddText(page, u"", {r.left + kMargin, rowTop, r.left + kMargin + 80, rowTop + kRowHeight}, kBriefingCounter);
    const int32_t button = 2 * kRowHeight;
    // 88 is the counter's width of 80 plus one margin of 8. With buttons 48 wide, "<" starts at
    // left + 96 and ">" at left + 152.
    int32_t x = r.left + kMargin + 88;
    AddButton(page, u"<", {x, rowTop, x + button, rowTop + kRowHeight}, kBriefingPrevious);
    x += button + kMargin;
    AddButton(page, u">", {x, rowTop, x + button, rowTop + kRowHeight}, kBriefingNext);
    // Two buttons at the right edge that the dialog hides when it opens.
    x = r.right - kMargin - button;
    AddButton(page, u"", {x, rowTop, x + button, rowTop + kRowHeight}, kBriefingExtraA);
    x -= button + kMargin;
    AddButton(page, u"", {x, rowTop, x + button, rowTop + kRowHeight}, kBriefingExtraB);
    (void)dialog;
}

// The goals page keeps which goals it shows and where the next one goes, so that goals shown
// later are added below the others, each once.
class CGoalsPage final : public CTabPage {
public:
    // Indices into the mission's goal array, in the order they were placed. An index stays valid
    // only while the goals keep their places in that array.
    std::vector<int32_t> placed;
    // The top of the next goal, read only once `placed` holds something.
    int32_t nextTop = 0;
};

// Adds every shown goal the page does not hold yet, in goal order, below those it holds.
void PlaceGoals(CGoalsPage* page)
{
    // Runs when the page is built and again for each refresh. It adds controls and never moves or
    // removes those already there, so it can be repeated freely.
    CMissionScript* mission = CurrentMission();
    const CSkin* boxSkin = GetSkinRecord(kGoalBoxSkin);
    const CSkin* textSkin = GetSkinRecord(2);
    CGameFont* font = textSkin != nullptr ? textSkin->GetPartFont(0) : nullptr;
    if (mission == nullptr || font == nullptr)
        return;
    // The unit of the whole layout: the wider of the box and a line of text, so that neither
    // overlaps the next row. The skin's width may be negative, hence the abs.
    const int32_t w = std::max(boxSkin != nullptr ? std::abs(boxSkin->m_fixedWidth) : 0, font->GetLineHeight());
    const SUiRect r = page->GetClientRect();
    // One unit of margin, one for the box and half a unit of gap. With w = 16 the box covers 16 to
    // 32 and the text starts at 40.
    const int32_t textLeft = r.left + w + w * 3 / 2;
    const int32_t textRight = r.right - w;
    int32_t y = page->placed.empty() ? r.top + w : page->nextTop;
    CMissionGoalArray& goals = mission->Goals();
    for (int32_t g = 0; g < goals.GetCount(); ++g) {
        const SMissionGoal& goal = goals[g];
        // Goals that are not enabled stay unrecorded, so a later call still adds them once they
        // are.
        if (goal.enabled == 0 || std::find(page->placed.begin(), page->placed.end(), g) != page->placed.end())
            continue;
        page->placed.push_back(g);
        TRefPtr<CButton> box = TRefPtr<CButton>::Adopt(new CButton);
        // The box is disabled because it only displays the state. States 1 and 2 are passed on as
        // they are, and every other value gives 0.
        if (box->Create(CRefWString(u""), kControl | 0x3 | kStyleDisabled, {r.left + w, y, r.left + 2 * w, y + w}, page,
                        kNoItem, nullptr))
            box->SetChecked(goal.state == 1 ? 1 : goal.state == 2 ? 2 : 0);
        const std::u16string_view text = goal.text.View();
        // A goal without text starts at -1, and the do loop still runs once: it gets one empty
        // line, which keeps its row beside the box.
        int32_t position = text.empty() ? -1 : 0;
        do {
            const std::u16string line =
                position < 0 ? std::u16string() : NextTextLine(text, &position, textRight - textLeft, *font);
            AddText(page, line, {textLeft, y, textRight, y + w}, kNoItem);
            y += w;
        } while (position >= 0);
        // A free row between goals. With w = 16, a goal of two lines at 16 has them at 16 and 32,
        // and the next goal starts at 64.
        y += w;
    }
    page->nextTop = y;
}

// Skips a tag from its "<" at i; answers the index after its ">" (">>" inside does not close it).
size_t SkipTag(std::u16string_view text, size_t i)
{
    for (size_t j = i + 1; j < text.size(); ++j) {
        if (text[j] != u'>')
            continue;
        // Both characters of a ">>" are stepped over. In "<a>>b>c" the scan passes the pair at 2
        // and 3, closes at 5 and answers 6, the index of "c".
        if (j + 1 < text.size() && text[j + 1] == u'>') {
            ++j;
            continue;
        }
        return j + 1;
    }
    // A tag that is never closed swallows the rest of the text.
    return text.size();
}

} // namespace

std::u16string JustifyLine(std::u16string_view text, int32_t start, int32_t end, int32_t used, int32_t gaps,
                           const CGameFont& font, int32_t width)
{
    const std::u16string_view chars = text.substr(size_t(start), size_t(std::max(end - start, 0)));
    const int32_t space = font.GetAdvance(u' ');
    // Only whole spaces can be added: with 30 pixels left and a space of 4, extra is 7 and 2
    // pixels stay free at the right.
    const int32_t extra = space > 0 ? (width - used) / space : 0;
    const size_t first = chars.find(u' ');
    if (gaps <= 0 || extra < 1 || first == std::u16string_view::npos)
        return std::u16string(chars);
    // With fewer extra spaces than gaps, one goes to every step-th gap: 2 extra over 5 gaps give
    // step 2, which widens the first and third gap.
    int32_t step = gaps / extra;
    int32_t per = 1;
    if (step == 0) {
        step = 1;
        // With at least as many extra spaces as gaps, each gap gets a share rounded up, and the
        // share shrinks on the way. For 7 extra over 3 gaps it starts at 3 and the gaps receive 3,
        // 2 and 2.
        per = (extra + gaps - 1) / gaps;
    }
    int32_t threshold = (per - 1) * gaps;
    int32_t inserted = 0;
    // The line is copied up to and including its first space, so that the added spaces always go
    // directly behind an existing one.
    std::u16string line(chars.substr(0, first + 1));
    size_t current = first + 1;
    for (;;) {
        size_t found = current;
        int32_t seen = 0;
        for (; found < chars.size(); ++found)
            if (chars[found] == u' ' && ++seen == step)
                break;
        // No further gap to stop at: what is still owed goes in here, before the rest of the line.
        if (found >= chars.size()) {
            line.append(size_t(std::max(extra - inserted, 0)), u' ');
            line.append(chars.substr(current));
            return line;
        }
        line.append(size_t(std::max(per, 0)), u' ');
        inserted += per;
        // The share drops by one as soon as the smaller share is enough for what remains. In the
        // example of 7 over 3, threshold 6 is compared with the 4 still owed after the first gap.
        if (threshold >= extra - inserted) {
            --per;
            threshold -= gaps;
        }
        line.append(chars.substr(current, found + 1 - current));
        current = found + 1;
        if (inserted >= extra) {
            line.append(chars.substr(current));
            return line;
        }
    }
}

std::u16string NextTextLine(std::u16string_view text, int32_t* position, int32_t width, const CGameFont& font)
{
    const int32_t start = *position;
    // A position outside the text ends the caller's loop with -1 instead of reading past the end.
    if (start < 0 || size_t(start) >= text.size()) {
        *position = -1;
        return {};
    }
    // lastBreak is the last space that still fits, and breakWidth is the width of the line in
    // front of it.
    int32_t running = 0, spaces = 0, lastBreak = -1, breakWidth = 0;
    for (size_t i = size_t(start); i < text.size();) {
        const char16_t c = text[i];
        // Tags and line feeds are left out of the measuring but not out of the result, since the
        // line is cut from the original text.
        if (c == u'<') {
            i = SkipTag(text, i);
            continue;
        }
        if (c == u'\n') {
            ++i;
            continue;
        }
        running += font.GetAdvance(c);
        // The comparison is strict: a line that reaches `width` exactly already counts as full.
        if (running < width && c == u' ') {
            lastBreak = int32_t(i);
            breakWidth = running - font.GetAdvance(c);
            ++spaces;
        }
        if (running >= width) {
            // The break's own space belongs to neither line. With 10 pixels per character and a
            // width of 100, "aaaa bbbb cccc" reaches 100 at the second space; the line is "aaaa
            // bbbb", 90 wide, and the next one starts at 10. One extra space then fills it.
            int32_t at = lastBreak;
            int32_t used = breakWidth;
            if (c == u' ') {
                at = int32_t(i);
                used = running - font.GetAdvance(c);
            }
            if (at < 0) {
                // One word wider than the line: it is cut before the character that overflows
                // (after it when it is the line's first, so that every line takes something).
                at = std::max(int32_t(i), start + 1);
                *position = size_t(at) >= text.size() ? -1 : at;
                return std::u16string(text.substr(size_t(start), size_t(at - start)));
            }
            *position = size_t(at) + 1 >= text.size() ? -1 : at + 1;
            return JustifyLine(text, start, at, used, spaces, font, width);
        }
        ++i;
    }
    *position = -1;
    return std::u16string(text.substr(size_t(start)));
}

bool BuildBriefingDialog(CDialog* dialog, int32_t selector)
{
    const SUiRect client = dialog->GetClientRect();
    const int32_t okTop = client.bottom - kMargin - kRowHeight;
    TRefPtr<CTabControl> tabs = TRefPtr<CTabControl>::Adopt(new CTabControl);
    if (!tabs->Create(kControl, {client.left + kMargin, client.top + kMargin, client.right - kMargin, okTop - kMargin},
                      dialog, kBriefingTabs, GetSkinRecord(kTabControlSkinRecord)))
        return false;
    const int32_t okWidth = 80;
    const int32_t okLeft = (client.left + client.right - okWidth) / 2;
    // Item id 1 is the one the dialog procedure takes as the command to close.
    AddButton(dialog, Translate("translateDialogButtonOK"), {okLeft, okTop, okLeft + okWidth, okTop + kRowHeight}, 1);

    // The briefings page must be made first: Page and the final SelectPage count on briefings at 0
    // and goals at 1.
    TRefPtr<CTabPage> briefings = MakePage<CTabPage>(tabs.Get(), "translateDialogBriefings");
    if (!briefings)
        return false;
    BuildBriefingsPage(dialog, briefings.Get());
    TRefPtr<CGoalsPage> goals = MakePage<CGoalsPage>(tabs.Get(), "translateDialogGoals");
    if (!goals)
        return false;
    PlaceGoals(goals.Get());

    const int32_t count = BriefingCount();
    // An index that still fits is kept, so reopening shows the same briefing. Otherwise the newest
    // is chosen; with no briefings this stores -1.
    if (BriefingPageIndex() < 0 || BriefingPageIndex() >= count)
        BriefingPageIndex() = count - 1;
    SetCounter(dialog);
    ShowBriefing(dialog);
    tabs->SelectPage(selector == 0 ? 1 : 0);
    return true;
}

void AddNewGoals(CDialog* dialog)
{
    // The cast also gives null when the tab control or the page is not there.
    auto* goals = dynamic_cast<CGoalsPage*>(Page(dialog, 1));
    if (goals == nullptr)
        return;
    PlaceGoals(goals);
    goals->Refresh();
}

int32_t BriefingDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    uint32_t& state = BriefingDialogState();
    switch (message) {
    case 1:
        ControllerServices().ConstructionPanelTabTooltips(0);
        // A failed build returns before the open bit is set and before the game is paused.
        if (!BuildBriefingDialog(dialog, lparam))
            return 0;
        state |= BriefingState::kOpen;
        // The bit records that this dialog paused the game, so that closing does not end a pause
        // that was there before. A missing pacing service counts as a running game.
        if (IGamePacingService* pacing = GameServices().pacing; pacing == nullptr || !pacing->IsGamePaused()) {
            state |= BriefingState::kPausedGame;
            PauseGame(1);
        }
        for (const int32_t id : {kBriefingExtraB, kBriefingExtraA})
            if (auto* control = dynamic_cast<CControl*>(dialog->GetItem(id)))
                control->ShowControl(0);
        break;
    case 0:
        if (wparam == 1) {
            // Returning 1 here skips the default procedure at the end; the cases that break go
            // through it.
            state &= ~BriefingState::kOpen;
            dialog->EndDialog(-1);
            return 1;
        }
        if (wparam == kBriefingNext || wparam == kBriefingPrevious) {
            const int32_t count = BriefingCount();
            int32_t& index = BriefingPageIndex();
            // The index stops at both ends. A press there only writes the same counter and text
            // again.
            if (wparam == kBriefingNext && index < count - 1)
                ++index;
            else if (wparam == kBriefingPrevious && index > 0)
                --index;
            SetCounter(dialog);
            ShowBriefing(dialog);
        }
        break;
    case 256:
        // Enter (13) and Escape (27) close the dialog just as OK does.
        if ((lparam & 0xFF) == 13 || (lparam & 0xFF) == 27) {
            state &= ~BriefingState::kOpen;
            dialog->EndDialog(-1);
            return 1;
        }
        break;
    case 275:
        // The request is taken once: the bit goes first, then the counter gets the new total and
        // the goals page its new goals. The briefing being read stays in place.
        if ((state & BriefingState::kRefreshPending) != 0) {
            state &= ~BriefingState::kRefreshPending;
            SetCounter(dialog);
            AddNewGoals(dialog);
        }
        // A dialog that opened before the mission's pages could be seen (the current world not
        // yet the mission's) shows no page: once there are pages it shows the newest, as an
        // opening does, instead of an empty page under a counter of 0.
        if (const int32_t count = BriefingCount();
            count > 0 && (BriefingPageIndex() < 0 || BriefingPageIndex() >= count)) {
            BriefingPageIndex() = count - 1;
            SetCounter(dialog);
            ShowBriefing(dialog);
        }
        break;
    case 2:
        ControllerServices().ConstructionPanelTabTooltips(1);
        // Cleared here as well, for an end that did not come through OK or the keys.
        state &= ~BriefingState::kOpen;
        // The briefing's speech stops with the dialog.
        if (CSoundEngine* engine = SoundEngine())
            engine->StopSampleVoices();
        if ((state & BriefingState::kPausedGame) != 0) {
            PauseGame(0);
            state &= ~BriefingState::kPausedGame;
        }
        break;
    default:
        break;
    }
    return DefaultDialogProc(dialog, message, wparam, lparam);
}

bool CBriefingDialogOpener::OpenBriefingDialog(int32_t parameter)
{
    // Answers false when the window cannot be created or Open gives anything but 1.
    TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
    if (dialog->Create(kDialogStyle, CenterRectOnScreen(kDialogWidth, kDialogHeight), GetSkinRecord(0)) == 0)
        return false;
    return dialog->Open(BriefingDialogProc, parameter, 1, 0) == 1;
}
