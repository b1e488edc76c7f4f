// The tab button panel's entries, scrolling, messages and mouse handling.

#include "interface/tabs/tab_button_panel.h"

#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/panels/panel_console_variables.h"
#include "interface/controller/options/interface_options.h"
#include "interface/panels/panel_skins.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/control.h"
#include "ui/controls/scroll_bar.h"
#include "ui/input.h"
#include "ui/text/attached_text.h"
#include "ui/toolkit.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kPageStyle = 0x10000001;
// Mouse button bits of the flag word.
constexpr uint32_t kRightButton = 0x02;
constexpr uint32_t kMiddleButton = 0x10;
// Scan codes of the two Shift keys.
constexpr uint8_t kScanLeftShift = 0x2A;
constexpr uint8_t kScanRightShift = 0x36;

// Either Shift key counts; without an input object the answer is false, so the arrows scroll by a
// single step.
bool ShiftHeld()
{
    const CInput* input = InterfaceInput();
    return input != nullptr && (input->IsKeyDown(kScanLeftShift) || input->IsKeyDown(kScanRightShift));
}

// LastPosition needs rounding up, not down, to reach the end of the list. With 30 entries, 12
// slots and a step of 4, the 18 hidden entries give position 20, which shows entries 20 to 29 and
// leaves two slots empty; position 16 would stop at entry 27. A step of 0 or less returns the
// value unchanged, which avoids a division by zero.
int32_t RoundUp(int32_t value, int32_t step) { return step > 0 ? (value + step - 1) / step * step : value; }

} // namespace

CTabButtonPanel::CTabButtonPanel()
{
    // This is the same option that EnableScrollBack and EnableScrollForward read live; the copy
    // lets a user of the panel notice that it has changed since.
    m_arrowOption = PanelOptions().onlyRequiredTooltips;
    m_descriptionsOption = PanelOptions().showDescriptionsAsTooltips;
}

CTabButtonPanel::~CTabButtonPanel()
{
    DestroyTooltips();
    m_entries.clear();
}

int CTabButtonPanel::CreateInTab(CTabControl* tabs, int32_t index, const CRefWString& titleWhenWide,
                                 const CRefWString& titleWhenTall, CSkin* pageSkin, CSkin* tabSkin)
{
    if (tabs == nullptr)
        return 0;
    const SUiRect rect = tabs->GetContentRect();
    CTabPage::Create(kPageStyle, rect, pageSkin);
    // A square page counts as tall, since the width must be strictly greater.
    const CRefWString title = rect.Width() > rect.Height() ? titleWhenWide : titleWhenTall;
    // The page that is current before the insertion is told that it is being left, so that it
    // hides its tooltips. It has to be fetched before InsertPage, which may change what the
    // control holds at that index.
    if (auto* current = dynamic_cast<CTabButtonPanel*>(tabs->GetPage(tabs->GetCurrent())))
        current->OnPageSwitched(1, 0);
    tabs->InsertPage(index, this, &title, tabSkin);
    const SInterfaceState& state = InterfaceState();
    // Create was given no parent, so the root is looked up only after InsertPage has put the page
    // into the tab control.
    CUIElement* top = GetRoot(this);
    m_inBottomPanel = top != nullptr && top == state.infoPanel.Get();
    m_inBuildPanel = !m_inBottomPanel && top != nullptr && top == state.listPanel.Get();
    return Layout(rect);
}

// Returns the new entry's index. Texts, bar values and badge data are kept only if the matching
// virtual says the panel has them; otherwise the field keeps its default, such as -1 for a bar.
// The scroll arrows are not updated here, so a fill ends with ApplySavedScrollPosition, which does
// that.
int32_t CTabButtonPanel::AddEntry(const CRefWString& name, const CRefWString& description,
                                  const CRefWString& detailText, const CRefWString& extraText, const CRefWString& label,
                                  int32_t firstBarValue, int32_t secondBarValue, int32_t badgeSkin,
                                  int32_t badgeEnabled)
{
    SEntry entry;
    entry.name = name;
    entry.description = description;
    if (HasBadges()) {
        entry.badgeSkin = badgeSkin;
        entry.badgeEnabled = badgeEnabled;
    }
    if (HasLabel())
        entry.label = label;
    if (HasDetailText())
        entry.detail = detailText;
    if (HasExtraText())
        entry.extra = extraText;
    if (HasFirstBar())
        entry.firstBar = firstBarValue;
    if (HasSecondBar())
        entry.secondBar = secondBarValue;
    m_entries.push_back(std::move(entry));
    const int32_t index = m_entryCount++;
    // While the entries still fit the grid, slot and entry index are the same number, which holds
    // because Clear has set m_firstVisible to 0. With 12 slots, entries 0 to 11 get controls at
    // once and entry 12 is only stored until a scroll reaches it.
    if (m_entryCount <= m_visibleCount)
        CreateSlot(index, index);
    return index;
}

// The saved scroll position survives, so a user can save it, clear, fill again and return to the
// same place.
void CTabButtonPanel::Clear()
{
    DestroyTooltips();
    DestroySlots();
    m_entries.clear();
    m_entryCount = 0;
    m_firstVisible = 0;
}

// Null stands both for a slot out of range and for a control the slot does not have, so callers
// test one result. The getters below follow the same rule.
CAnimButton* CTabButtonPanel::GetSlotButton(int32_t slot) const
{
    return slot >= 0 && slot < GetSlotCount() ? m_slots[size_t(slot)].button.Get() : nullptr;
}
CStaticText* CTabButtonPanel::GetSlotLabel(int32_t slot) const
{
    return slot >= 0 && slot < GetSlotCount() ? m_slots[size_t(slot)].label.Get() : nullptr;
}
CStaticText* CTabButtonPanel::GetSlotDetail(int32_t slot) const
{
    return slot >= 0 && slot < GetSlotCount() ? m_slots[size_t(slot)].detail.Get() : nullptr;
}
CStaticText* CTabButtonPanel::GetSlotExtra(int32_t slot) const
{
    return slot >= 0 && slot < GetSlotCount() ? m_slots[size_t(slot)].extra.Get() : nullptr;
}
CProgressBar* CTabButtonPanel::GetSlotFirstBar(int32_t slot) const
{
    return slot >= 0 && slot < GetSlotCount() ? m_slots[size_t(slot)].firstBar.Get() : nullptr;
}
CProgressBar* CTabButtonPanel::GetSlotSecondBar(int32_t slot) const
{
    return slot >= 0 && slot < GetSlotCount() ? m_slots[size_t(slot)].secondBar.Get() : nullptr;
}
CProgressBar* CTabButtonPanel::GetSlotOverlayBar(int32_t slot) const
{
    return slot >= 0 && slot < GetSlotCount() ? m_slots[size_t(slot)].overlay.Get() : nullptr;
}
CBadgeButton* CTabButtonPanel::GetSlotBadge(int32_t slot) const
{
    return slot >= 0 && slot < GetSlotCount() ? m_slots[size_t(slot)].badge.Get() : nullptr;
}
CAttachedText* CTabButtonPanel::GetTooltip(int32_t i) const
{
    return i >= 0 && i < GetTooltipCount() ? m_tooltips[size_t(i)].Get() : nullptr;
}

// Changes the stored mark only; the button in the slot is not touched here.
void CTabButtonPanel::SetEntryCheckMark(int32_t index, int32_t checked)
{
    if (SEntry* entry = Entry(index))
        entry->checkMark = checked;
}

// By default all entries share the side colour of the player who owns the controlled world player.
// If any link of that chain is missing, the colour is 0.
int32_t CTabButtonPanel::GetEntryColour(int32_t /*entry*/)
{
    IGameInterface* controller = GameRecord().interface;
    CWorldPlayer* worldPlayer = controller != nullptr ? controller->ControlledWorldPlayer() : nullptr;
    const CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    return player != nullptr ? player->GetSideColor() : 0;
}

CSkin* CTabButtonPanel::GetOverlaySkin() { return PanelSkinAt(PanelSkin::Overlay); }
CSkin* CTabButtonPanel::GetButtonSkin() { return PanelSkinAt(PanelSkin::AnimButton); }

// --- scrolling ---------------------------------------------------------------------------------

int32_t CTabButtonPanel::LastPosition() const { return RoundUp(std::max(0, m_entryCount - m_visibleCount), Step()); }

// The option chooses how an arrow that leads nowhere is switched off: through ShowControl when it
// is set, through Enable when it is not. Since the option can change while the panel lives,
// ResetScrollArrows clears what the other way left behind.
void CTabButtonPanel::EnableScrollBack(bool on)
{
    if (!m_scrollBack)
        return;
    if (PanelOptions().onlyRequiredTooltips != 0)
        m_scrollBack->ShowControl(on ? 5 : 0);
    else
        m_scrollBack->Enable(on ? 1 : 0);
}

void CTabButtonPanel::EnableScrollForward(bool on)
{
    if (!m_scrollForward)
        return;
    if (PanelOptions().onlyRequiredTooltips != 0)
        m_scrollForward->ShowControl(on ? 5 : 0);
    else
        m_scrollForward->Enable(on ? 1 : 0);
}

void CTabButtonPanel::UpdateScrollArrows()
{
    if (m_visibleCount < m_entryCount) {
        EnableScrollBack(m_firstVisible > 0);
        // Compares the slots with the entries from m_firstVisible on: with 30 entries and 12
        // slots, position 17 still leaves 13 and keeps the arrow on, while position 18 leaves 12
        // and turns it off.
        EnableScrollForward(m_visibleCount < m_entryCount - m_firstVisible);
    } else {
        EnableScrollBack(false);
        EnableScrollForward(false);
    }
}

void CTabButtonPanel::ResetScrollArrows()
{
    for (CButton* arrow : {m_scrollBack.Get(), m_scrollForward.Get()}) {
        if (arrow == nullptr)
            continue;
        // Both ways of switching off are undone before UpdateScrollArrows applies the live one.
        // With the option set, ShowControl is left to that call, which sets it for both arrows
        // anyway.
        arrow->Enable(1);
        if (PanelOptions().onlyRequiredTooltips == 0)
            arrow->ShowControl(5);
    }
    UpdateScrollArrows();
}

// A page of 0 moves by one step, any other value by a full grid. With 30 entries, 12 slots and a
// step of 3, paging goes from 0 to 12 and then, as only 6 entries lie beyond the grid, to
// LastPosition at 18. At the end of the list nothing is refreshed.
void CTabButtonPanel::ScrollForward(int page)
{
    if (m_visibleCount < m_entryCount - m_firstVisible) {
        if (page == 0)
            m_firstVisible += Step();
        else if (m_visibleCount < m_entryCount - m_firstVisible - m_visibleCount)
            m_firstVisible += m_visibleCount;
        else
            m_firstVisible = LastPosition();
        Refresh();
    }
    UpdateScrollArrows();
}

void CTabButtonPanel::ScrollBack(int page)
{
    if (m_firstVisible != 0) {
        // A page back stops at 0: with 12 slots, position 18 goes to 6 and position 6 goes to 0.
        if (page != 0)
            m_firstVisible = m_visibleCount < m_firstVisible ? m_firstVisible - m_visibleCount : 0;
        else
            m_firstVisible = std::max(0, m_firstVisible - Step());
        Refresh();
    }
    UpdateScrollArrows();
}

void CTabButtonPanel::SetScrollPosition(int32_t position)
{
    const int32_t step = std::max(Step(), 1);
    // The position is rounded down to a whole step, so 7 with a step of 3 becomes 6. A position
    // with no more than a gridful left after it becomes LastPosition, which is 0 when all entries
    // fit.
    if (m_visibleCount < m_entryCount - position)
        m_firstVisible = std::max(0, position) / step * step;
    else
        m_firstVisible = LastPosition();
    if (m_visibleCount < m_entryCount)
        Refresh();
    UpdateScrollArrows();
}

// Called after a refill, when the list may have become shorter than it was at SaveScrollPosition;
// a saved position too near the new end is moved to LastPosition. The controls are bound again
// only if the position really changes.
void CTabButtonPanel::ApplySavedScrollPosition()
{
    if (m_entryCount - m_savedFirstVisible < m_visibleCount)
        m_savedFirstVisible = LastPosition();
    if (m_savedFirstVisible != m_firstVisible) {
        m_firstVisible = m_savedFirstVisible;
        Refresh();
    }
    UpdateScrollArrows();
}

// --- tabs --------------------------------------------------------------------------------------

bool CTabButtonPanel::IsCurrentPage()
{
    auto* tabs = dynamic_cast<CTabControl*>(GetParentDialog());
    return tabs == nullptr || tabs->GetPage(tabs->GetCurrent()) == this;
}

// With three pages, page 2 is followed by page 0. If no page is current (-1), page 0 is selected
// without any notices, and with a single page the notices are skipped because it would be leaving
// for itself.
void CTabButtonPanel::SelectNextTab()
{
    auto* tabs = dynamic_cast<CTabControl*>(GetParentDialog());
    if (tabs == nullptr)
        return;
    const int32_t n = tabs->GetPageCount();
    const int32_t c = tabs->GetCurrent();
    int32_t next;
    if (c < n - 1) {
        next = c + 1;
        if (next == -1)
            return;
    } else {
        if (n < 1)
            return;
        next = 0;
    }
    if (c != -1 && c != next) {
        // Pages of other types may share the tab control; the cast passes over them, so only
        // panels of this class are told.
        if (auto* current = dynamic_cast<CTabButtonPanel*>(tabs->GetPage(c)))
            current->OnPageSwitched(1, 0);
        if (auto* following = dynamic_cast<CTabButtonPanel*>(tabs->GetPage(next)))
            following->OnPageSwitched(0, 1);
    }
    tabs->SelectPage(next);
}

// Hides the tooltips of a page being left and shows those of one being entered. Exactly one of the
// two flags must be set; otherwise nothing happens.
void CTabButtonPanel::OnPageSwitched(int leaving, int entering)
{
    if (!TooltipsOn())
        return;
    if (leaving != 0 && entering == 0) {
        for (TRefPtr<CAttachedText>& tooltip : m_tooltips)
            if (tooltip)
                tooltip->SetVisible(0);
    } else if (entering != 0 && leaving == 0) {
        for (TRefPtr<CAttachedText>& tooltip : m_tooltips)
            if (tooltip)
                tooltip->SetVisible(1);
    }
}

// --- messages ----------------------------------------------------------------------------------

int32_t CTabButtonPanel::SendMessage(uint32_t message, int32_t wparam, int32_t lparam)
{
    // The panel's own handler goes first, and 0 from it means not handled, which passes the
    // message on to the base page. An override of OnPanelMessage must therefore return nonzero to
    // keep a message.
    if (const int32_t handled = OnPanelMessage(message, wparam, lparam))
        return handled;
    return CTabPage::SendMessage(message, wparam, lparam);
}

// Returns the slot, not the entry, so callers add m_firstVisible. Slots past the last entry are
// skipped, and -1 means that no bound button lies under the point.
int32_t CTabButtonPanel::SlotUnderPoint(int32_t x, int32_t y) const
{
    for (int32_t s = 0; s < GetSlotCount() && m_firstVisible + s < m_entryCount; ++s) {
        const CAnimButton* button = m_slots[size_t(s)].button.Get();
        if (button != nullptr && button->GetRect().Contains(x, y))
            return s;
    }
    return -1;
}

// Switches tabs only if the panel and the console variable both allow it and the point lies inside
// the root window, so a button released outside leaves the tab alone.
bool CTabButtonPanel::NextTabRule(int32_t x, int32_t y)
{
    if (!RightClickSwitchesTab() || PanelConsoleVariables().rightListClickSwitchesTab == 0)
        return false;
    CUIElement* top = GetRoot(this);
    if (top == nullptr || !top->GetClientRect().Contains(x, y))
        return false;
    SelectNextTab();
    return true;
}

int CTabButtonPanel::OnPanelMessage(uint32_t message, int32_t wparam, int32_t lparam)
{
    // The low 16 bits hold x and the next 16 hold y: 0x00640032 gives x 50 and y 100.
    const int32_t x = lparam & 0xFFFF;
    const int32_t y = (lparam >> 16) & 0xFFFF;
    switch (message) {
    case 0:
        if (wparam == TabItem::ScrollBack) {
            ScrollBack(ShiftHeld() ? 1 : 0);
            return 1;
        }
        if (wparam == TabItem::ScrollForward) {
            ScrollForward(ShiftHeld() ? 1 : 0);
            return 1;
        }
        if (wparam >= TabItem::Button0) {
            const int32_t slot = wparam - TabItem::Button0;
            // Rejects empty slots at the end of the list as well as ids of the later families: a
            // label's id, from 0x6280 on, would give a slot of 128 or more.
            if (slot >= m_visibleCount || m_firstVisible + slot >= m_entryCount)
                return 0;
            SEntry& entry = m_entries[size_t(m_firstVisible + slot)];
            // With ToggleCheckOnClick the stored mark flips before OnEntryClicked runs, so the
            // handler sees the new state. Without it the button is set back to the stored mark,
            // and only the panel's user decides when that changes.
            if (HasCheckMarks()) {
                if (ToggleCheckOnClick())
                    entry.checkMark = entry.checkMark != 0 ? 0 : 1;
                else if (CAnimButton* button = GetSlotButton(slot))
                    button->SetChecked(entry.checkMark);
            }
            OnEntryClicked(m_firstVisible + slot, 0);
            return 1;
        }
        return 0;
    case 2:
        return 1;
    case 515: {
        const int32_t slot = SlotUnderPoint(x, y);
        if (slot < 0)
            return 0;
        OnEntryClicked(m_firstVisible + slot, 1);
        return 1;
    }
    case 516:
    case 519:
        // Takes the parent's focus when the button goes down, and the matching release cases below
        // give it back.
        if (CUIElement* parent = GetParentDialog())
            parent->SetFocusedChild(this, 1);
        return 1;
    case 517: {
        if (CUIElement* parent = GetParentDialog())
            parent->SetFocusedChild(nullptr, 0);
        // A release that ends a drag must not also count as a right click, so it returns before
        // the entry and the tab rule are asked.
        if (m_dragging) {
            m_dragPending = m_dragging = false;
            m_dragSumX = m_dragSumY = 0;
            return 0;
        }
        const int32_t slot = SlotUnderPoint(x, y);
        // The entry has the first say; only if its handler returns 0 does the click fall through
        // to the tab rule.
        if (slot >= 0 && OnEntryRightClicked(m_firstVisible + slot) != 0)
            return 1;
        return NextTabRule(x, y) ? 1 : 0;
    }
    case 520:
        if (CUIElement* parent = GetParentDialog())
            parent->SetFocusedChild(nullptr, 0);
        if (m_dragging)
            return 0;
        return NextTabRule(x, y) ? 1 : 0;
    default:
        return 0;
    }
}

// Turns a move with the right or middle button held into scrolling. The first such move only notes
// the origin; a later one starts the drag once it is far enough away, and from then on the
// movement is summed until it is worth one step.
int CTabButtonPanel::OnMouseMove(int32_t x, int32_t y, uint32_t buttons)
{
    if ((buttons & (kRightButton | kMiddleButton)) == 0) {
        m_dragPending = m_dragging = false;
        m_dragSumX = m_dragSumY = 0;
        return CTabPage::OnMouseMove(x, y, buttons);
    }
    if (!m_dragPending) {
        m_dragPending = true;
        m_dragOriginX = x;
        m_dragOriginY = y;
        m_dragSumX = m_dragSumY = 0;
    } else if (!m_dragging) {
        const int32_t dx = std::abs(m_dragOriginX - x);
        const int32_t dy = std::abs(m_dragOriginY - y);
        // Estimates the straight distance without a square root: 4 across and 3 down give 4 + 1 =
        // 5, which just starts a drag at a scale of 1.
        const int32_t distance = std::max(dx, dy) + std::min(dx, dy) / 2;
        if (distance >= static_cast<int32_t>(5.0f * Toolkit().GetVerticalScale())) {
            m_dragging = true;
            // The origin moves to the current point, so the distance spent on starting the drag
            // does not count towards scrolling.
            m_dragOriginX = x;
            m_dragOriginY = y;
        }
    }
    if (!m_dragging)
        return -1;
    int32_t& sum = m_horizontal ? m_dragSumX : m_dragSumY;
    // Adds only this move's offset, because the pointer is put back at the origin after each one;
    // without that the same distance would be counted again and again.
    sum += m_horizontal ? x - m_dragOriginX : y - m_dragOriginY;
    // The minimum of 1 matters while the button sizes are still 0: a threshold of 0 would be met
    // by a sum of 0, and each move would scroll.
    const int32_t threshold = std::max((m_horizontal ? m_buttonHeight : m_buttonWidth) / 3, 1);
    if (std::abs(sum) >= threshold) {
        // Dragging left or up gives a negative sum and goes forward, as if the grid were pulled
        // along. Any excess over the threshold is dropped, so one move scrolls by one step at
        // most.
        const bool forward = sum < 0;
        sum = 0;
        if (forward) {
            ScrollForward(0);
        } else {
            if (m_firstVisible != 0) {
                m_firstVisible = std::max(0, m_firstVisible - Step());
                Refresh();
            }
            UpdateScrollArrows();
        }
    }
    // The pointer stays where the drag began while the grid moves under it.
    Toolkit().System().SetInputCursor(m_dragOriginX * 8, m_dragOriginY * 8);
    return 2;
}

int CTabButtonPanel::OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons)
{
    // A wheel turn outside the page goes to the base class; inside, it moves one step whatever the
    // size of delta, with positive values going back.
    if (!GetClientRect().Contains(x, y))
        return CTabPage::OnMouseWheel(x, y, delta, buttons);
    if (delta < 1)
        ScrollForward(0);
    else
        ScrollBack(0);
    UpdateScrollArrows();
    return 1;
}
