// The command buttons of the selection panel: a paged grid with one button per shown entry of the
// controller's command list, a picture button where the entry names a usable skin and a text
// button otherwise. The skinned entries that show a state (the fixed group) may keep a place on
// every page, ended by a separator; the rest pages by grid rows or columns. Each button has a
// tooltip of its entry's description and, when the entry may name it, the bound key.
//
// The entry words this grid reads: the first flag word marks the fixed group, the third an
// advanced entry, the fourth the second state (the second label, description and skin), the fifth
// a hidden entry, the sixth an entry whose tooltip may name its key; the picture word is the
// skin number (-1: a text button).

#include "interface/panels/command_panel.h"

#include "core/text/translate_callback.h"
#include "interface/panels/panel_console_variables.h"
#include "interface/panels/panel_controller.h"
#include "interface/controller/options/interface_options.h"
#include "interface/controller/options/shortcut_keys.h"
#include "interface/panels/panel_skins.h"
#include "interface/panels/styled_text.h"
#include "objects/commands/command_list.h"
#include "ui/controls/button.h"
#include "ui/controls/control.h"
#include "ui/dialog.h"
#include "ui/skin.h"
#include "ui/text/attached_text.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <iterator>
#include <cstdlib>

namespace {

constexpr uint32_t kButtonStyle = 0x90000000;
constexpr uint32_t kSeparatorStyle = 0x90000000;
// Commands whose entries never become buttons: the builder's terrain works (its page of the
// building panel offers them) and command 0.
constexpr int32_t kExcludedCommands[7] = {31, 34, 33, 30, 29, 32, 0};

bool IsExcluded(int32_t command)
{
    return std::find(std::begin(kExcludedCommands), std::end(kExcludedCommands), command) !=
           std::end(kExcludedCommands);
}

bool Fixed(const CCommandListEntry& e) { return e.hasValueList != 0; }
bool Advanced(const CCommandListEntry& e) { return e.optionBit2 != 0; }
bool Alternate(const CCommandListEntry& e) { return e.textsDiffer != 0; }
bool Hidden(const CCommandListEntry& e) { return e.stateA != 0; }
bool ShowsKey(const CCommandListEntry& e) { return e.stateB != 0; }

int32_t G() { return static_cast<int32_t>(4.0f * Toolkit().GetHorizontalScale()) / 2; }

// A text button's height: the skin's fixed height, or its font's line over its frame.
int32_t TextButtonHeight()
{
    const int32_t height = PanelSkinHeight(PanelSkin::TextButton);
    if (height > 0)
        return height;
    return PanelTextSize(CRefWString(u" "), PanelSkin::TextButton, false).height + std::abs(height);
}

} // namespace

bool CCommandPanel::IsValidSkin(int32_t skin) const { return skin >= 0 && PanelSkinExists(skin); }

bool CCommandPanel::IsShownEntry(const CCommandListEntry& entry) const
{
    return !IsExcluded(entry.command) && !Hidden(entry) && (!Advanced(entry) || PanelController().IsAdvancedMode());
}

// The second state's skin wins when it is usable, otherwise the normal one serves both states; -1
// asks for a text button.
int32_t CCommandPanel::EntrySkin(const CCommandListEntry& entry) const
{
    if (Alternate(entry) && IsValidSkin(entry.titleData))
        return entry.titleData;
    return IsValidSkin(entry.valueData) ? entry.valueData : -1;
}

const SUiRect& CCommandPanel::GridArea() const
{
    return m_view == ePanelBuilding || m_view == ePanelTransporter ? m_buildingArea : m_unitArea;
}

CRefWString CCommandPanel::MakeCommandTooltip(const CCommandListEntry& entry) const
{
    CRefWString text = Alternate(entry) && !entry.titleHint.IsEmpty() ? entry.titleHint : entry.valueHint;
    // The description is wrapped before the key is added, so the key keeps a line of its own
    // whatever the wrapping does.
    WrapStyledText(text, 2 * m_textButtonWidth, PanelSkinAt(PanelSkin::Tooltip), -1, false, false);
    if (!ShowsKey(entry) || PanelConsoleVariables().showShortcutsInToolTips == 0)
        return text;
    IShortcutKeys& keys = ShortcutKeys();
    const int32_t action = keys.CommandAction(entry.command);
    const CRefWString key = action >= 0 ? keys.ShortcutText(action, true) : CRefWString();
    if (!key.IsEmpty()) {
        text += u'\n';
        text += key;
    }
    return text;
}

// The button vectors run in parallel, one slot per button number, and must be cleared together. A
// tooltip is destroyed before the button it is attached to. Slots may be empty, because a tooltip
// can fail to attach and a button can fail to be made again.
void CCommandPanel::DestroyCommandButtons()
{
    for (size_t n = 0; n < m_buttons.size(); ++n) {
        if (m_buttonTooltips[n])
            m_buttonTooltips[n]->Destroy();
        if (m_buttons[n])
            m_buttons[n]->Destroy();
    }
    m_buttons.clear();
    m_buttonSkins.clear();
    m_buttonRows.clear();
    m_buttonTooltips.clear();
    m_hasTooltip.clear();
    m_tooltipTexts.clear();
    if (m_separator) {
        m_separator->Destroy();
        m_separator = TRefPtr<CStaticText>();
    }
}

// Counts the shown entries, decides whether the fixed group can stay on every page, and makes the
// first page. The counts also serve as positions in the shown order: later code takes the fixed
// entries as 0 to m_fixedCount - 1 and the skinned ones as 0 to m_skinnedCount - 1, with the text
// buttons after them. Run it again when the list or the set of shown entries changes, since paging
// relies on these counts.
void CCommandPanel::LayoutCommandButtons()
{
    const int32_t g = G();
    const SUiRect& area = GridArea();
    if (m_horizontal)
        m_textRows = std::max((area.Height() - g) / (TextButtonHeight() + g), 0);

    m_shownCount = m_skinnedCount = m_fixedCount = 0;
    if (m_commandList != nullptr) {
        CCommandList& list = *m_commandList;
        // An entry whose skin is unusable becomes a text button at the end of the list, where the
        // walk meets it again; each entry moves at most once.
        int32_t moves = list.GetCount();
        for (int32_t i = 0; i < list.GetCount();) {
            CCommandListEntry& entry = list[i];
            if (!IsShownEntry(entry)) {
                ++i;
                continue;
            }
            if (entry.valueData != -1 && !IsValidSkin(entry.valueData) && moves-- > 0) {
                // This changes the command list itself, so the entry remains a text button in
                // later layouts, and the walk does not move it a second time.
                entry.valueData = -1;
                // The index stays after a move, because the next entry has slid into this place:
                // with A unusable, A B C becomes B C A and place 0 now holds B.
                list.MoveToEnd(i);
                if (i == list.GetCount() - 1)
                    ++i;
                continue;
            }
            ++m_shownCount;
            if (IsValidSkin(entry.valueData)) {
                ++m_skinnedCount;
                if (Fixed(entry))
                    ++m_fixedCount;
            }
            ++i;
        }
    }

    // Without a usable grid cell skin there is no way to measure the room, so the fixed group then
    // pages along with the rest.
    m_noFixedGroup = true;
    const int32_t cellWidth = PanelSkinWidth(PanelSkin::GridCell);
    if (PanelSkinExists(PanelSkin::GridCell) && cellWidth > 0) {
        const int32_t cellHeight = std::abs(PanelSkinHeight(PanelSkin::GridCell));
        int32_t rows = 1, columns = 1;
        if (m_horizontal) {
            rows = std::max((area.Height() - g) / (cellHeight + g), 1);
            // The separator's room is taken off the direction in which the groups follow each
            // other: the width here, the height in the vertical layout.
            const int32_t separator = PanelSkinExists(PanelSkin::SeparatorHorizontal)
                                          ? std::abs(PanelSkinWidth(PanelSkin::SeparatorHorizontal)) + g
                                          : 0;
            columns = (area.Width() - g - separator) / (cellWidth + g);
        } else {
            columns = std::max((m_textButtonWidth - g) / (cellWidth + g), 1);
            const int32_t separator = PanelSkinExists(PanelSkin::SeparatorVertical)
                                          ? std::abs(PanelSkinHeight(PanelSkin::SeparatorVertical)) + g
                                          : 0;
            rows = (area.Height() - g - separator) / (cellHeight + g);
        }
        const int32_t unit = m_horizontal ? rows : columns;
        // The fixed group takes whole columns (horizontal) or whole rows (vertical), so its size
        // is rounded up. With 3 columns and 4 rows, 7 fixed entries take 9 of 12 cells and the
        // group stays; 10 take all 12, leaving nothing for the other entries, and the group is
        // given up. The unit is at least 1, so the division holds.
        const int32_t rounded = (m_fixedCount + unit - 1) / unit * unit;
        m_noFixedGroup = rows * columns <= rounded;
    }
    // A standing fixed group is made apart from the page, so the first page then begins right
    // behind it.
    CreateCommandButtons(m_noFixedGroup ? 0 : m_fixedCount);
    UpdatePageButtons();
}

// Makes button n and appends one slot to each parallel vector. The number n must equal the current
// button count, because the tooltip is attached through that index and the control number is
// derived from it. Nothing is appended when the window cannot be made, and the empty result ends
// the caller's pass.
TRefPtr<CButton> CCommandPanel::MakeCommandButton(const CCommandListEntry& entry, int32_t row, int32_t n,
                                                  const SUiRect& rect, int32_t skin)
{
    CRefWString label;
    if (skin == -1) {
        if (Alternate(entry)) {
            if (!entry.optionCaption.IsEmpty())
                label = entry.optionCaption;
            else
                TranslateKey(label, "translateCommandGroupDefault");
        } else {
            label = entry.caption;
        }
    }
    TRefPtr<CButton> button = TRefPtr<CButton>::Adopt(new CButton);
    if (!button->Create(label, kButtonStyle, rect, m_parent, PanelItem::CommandButton0 + n,
                        PanelSkinAt(skin == -1 ? PanelSkin::TextButton : skin)))
        return {};
    m_buttons.push_back(button);
    m_buttonSkins.push_back(skin);
    m_buttonRows.push_back(static_cast<int16_t>(row));
    m_buttonTooltips.emplace_back();
    m_hasTooltip.push_back(0);
    m_tooltipTexts.emplace_back();
    // The description is tested by itself, since the composed tooltip can be non-empty through its
    // key line alone.
    const bool description =
        !(Alternate(entry) && !entry.titleHint.IsEmpty() ? entry.titleHint : entry.valueHint).IsEmpty();
    if (PanelOptions().showCommandTooltips != 0 && description) {
        m_tooltipTexts.back() = MakeCommandTooltip(entry);
        if (!m_tooltipTexts.back().IsEmpty()) {
            m_hasTooltip.back() = 1;
            AttachButtonTooltip(n);
        }
    }
    return button;
}

// Replaces the tooltip of button n with one showing m_tooltipTexts[n], which must be set
// beforehand. The slot stays empty when the button is missing or the attachment fails.
void CCommandPanel::AttachButtonTooltip(int32_t n)
{
    const size_t i = size_t(n);
    if (m_buttonTooltips[i])
        m_buttonTooltips[i]->Destroy();
    m_buttonTooltips[i] = TRefPtr<CAttachedText>();
    TRefPtr<CAttachedText> tooltip = TRefPtr<CAttachedText>::Adopt(new CAttachedText(Toolkit()));
    if (m_buttons[i] && tooltip->Attach(m_tooltipTexts[i], m_buttons[i].Get()) != 0)
        m_buttonTooltips[i] = tooltip;
}

// Makes the page that begins at shown entry p: first the fixed group if it stands on every page,
// then the entries from p on until the area is full. All earlier buttons are destroyed, so
// pointers to them must not be kept across this call.
void CCommandPanel::CreateCommandButtons(int32_t p)
{
    m_pagePosition = p;
    DestroyCommandButtons();
    // One before p means that nothing is shown yet, which also holds if the method returns early.
    m_lastShown = p - 1;
    if (m_commandList == nullptr || m_parent == nullptr)
        return;
    CCommandList& list = *m_commandList;
    const int32_t g = G();
    const SUiRect& area = GridArea();
    const int32_t startX = m_horizontal ? area.left + g : area.left + (area.Width() - m_textButtonWidth) / 2;
    const int32_t startY = area.top + g;
    int32_t x = startX, y = startY;
    int32_t lastWidth = 0, lastHeight = 0, inRow = 0;

    // The shown entries' rows, in shown order.
    std::vector<int32_t> shown;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (IsShownEntry(list[i]))
            shown.push_back(i);

    const auto newColumn = [&] {
        x += lastWidth + g;
        y = startY;
    };
    const auto newRow = [&] {
        // An empty row is not ended, so two breaks in succession leave no blank line.
        if (inRow == 0)
            return;
        x = startX;
        y += lastHeight + g;
        inRow = 0;
    };
    int32_t madeInSecondPass = 0;
    // Places the shown entries from `from` up to but not including `to`, continuing at the shared
    // x and y. It stops at the first button that does not fit or cannot be made; `second` marks
    // the paged entries, whose number determines m_lastShown.
    const auto pass = [&](int32_t from, int32_t to, bool second) {
        for (int32_t k = from; k < to && k < int32_t(shown.size()); ++k) {
            const int32_t row = shown[size_t(k)];
            const CCommandListEntry& entry = list[row];
            const int32_t skin = EntrySkin(entry);
            int32_t w = m_textButtonWidth, h = TextButtonHeight();
            if (skin != -1) {
                w = std::abs(PanelSkinWidth(skin));
                h = std::abs(PanelSkinHeight(skin));
                // The first picture button measures the grid while the count is still negative,
                // and the paging steps reuse the result. An area 100 high with gap 2 and buttons
                // 30 high gives 98 / 32 = 3 rows.
                if (m_horizontal && m_gridRows < 0) {
                    m_gridRows = (area.Height() - g) / (h + g);
                } else if (!m_horizontal && m_gridColumns < 0) {
                    m_gridColumns = (m_textButtonWidth - g) / (w + g);
                    // The leftover width is spread between the columns: width 200, buttons 60 wide
                    // and gap 4 give 196 / 64 = 3 columns and a gap of (200 - 180) / 2 = 10. A
                    // single column has nothing to spread and takes the plain gap.
                    m_columnGap = m_gridColumns < 2 ? g : (m_textButtonWidth - m_gridColumns * w) / (m_gridColumns - 1);
                }
            }
            if (m_horizontal) {
                // A button too tall for the area stays at the top of its column; moving on would
                // only leave an empty column behind.
                if (y + h > area.bottom && y != startY)
                    newColumn();
                if (x + w > area.right)
                    return;
            } else {
                // A text button takes the whole width, so it begins a row of its own; a picture
                // button does so when the row is full.
                if (skin == -1 || (m_gridColumns > 0 && inRow >= m_gridColumns))
                    newRow();
                if (y + h > area.bottom)
                    return;
            }
            const int32_t n = GetButtonCount();
            if (!MakeCommandButton(entry, row, n, {x, y, x + w, y + h}, skin))
                return;
            if (second)
                ++madeInSecondPass;
            lastWidth = w;
            lastHeight = h;
            // The last fixed and the last skinned entry end their row or column even if it is not
            // full, so that the next group begins on a fresh one. The paging steps allow for these
            // breaks.
            const bool lastSkinned = k == m_skinnedCount - 1;
            const bool lastFixed = k == m_fixedCount - 1;
            if (m_horizontal) {
                y += h + g;
                if (lastSkinned || lastFixed)
                    newColumn();
            } else if (skin == -1) {
                // Counting the text button as one in the row lets newRow advance, which it refuses
                // for an empty row.
                inRow = 1;
                newRow();
            } else {
                x += w + (m_columnGap > 0 ? m_columnGap : g);
                ++inRow;
                if (lastSkinned || lastFixed || (m_gridColumns > 0 && inRow >= m_gridColumns))
                    newRow();
            }
        }
    };

    if (!m_noFixedGroup && m_fixedCount > 0) {
        // This pass is not counted, because the fixed entries are no part of the page's range.
        pass(0, m_fixedCount, false);
        const int32_t separatorSkin = m_horizontal ? PanelSkin::SeparatorHorizontal : PanelSkin::SeparatorVertical;
        if (PanelSkinExists(separatorSkin)) {
            SUiRect rect;
            if (m_horizontal) {
                rect = {x, area.top + g, x + std::abs(PanelSkinWidth(separatorSkin)), area.bottom - g};
                x = rect.right + g;
                y = startY;
            } else {
                // The last fixed row may still be open, and the separator has to lie below it.
                newRow();
                rect = {area.left + g, y, area.right - g, y + std::abs(PanelSkinHeight(separatorSkin))};
                y = rect.bottom + g;
                x = startX;
            }
            m_separator = TRefPtr<CStaticText>::Adopt(new CStaticText);
            if (!m_separator->Create(CRefWString(), kSeparatorStyle, rect, m_parent, PanelItem::Separator,
                                     PanelSkinAt(separatorSkin)))
                m_separator = TRefPtr<CStaticText>();
            lastWidth = 0;
        }
    }
    pass(p, int32_t(shown.size()), true);
    // With p = 6 and 5 buttons made, the last shown entry is 10. If none fitted, the result is p -
    // 1.
    m_lastShown = p + madeInSecondPass - 1;
}

// Goes back to the page start from which PageForward would have come. The difficulty is the short
// steps at the ends of the fixed and the skinned group, which have to be found again from the
// position alone. F is the end of the fixed entries, K the end of the skinned ones, and R the
// length of a grid column or row.
void CCommandPanel::PageBack()
{
    const int32_t a = m_pagePosition;
    const int32_t F = m_fixedCount;
    const int32_t K = m_skinnedCount;
    const int32_t start = m_noFixedGroup ? 0 : F;
    const int32_t R = m_horizontal ? m_gridRows : m_gridColumns;
    if (a != start) {
        // The step from the text buttons back to the start of the last picture row or column. With
        // F = 4, K = 12 and R = 3, going forward visits 4, 7, 10 and 12. Back from 12 the step
        // begins as 12 - 3 * 3 = 3; the unfilled end of the fixed group adds 6 - 4 = 2, and 5 % 3
        // = 2 leads to 10.
        const auto realign = [&] {
            int32_t step = a - R * ((K - 1) / R);
            if (F < K && F % R != 0) {
                step += R * (F / R + 1) - F;
                if (step > R)
                    step %= R;
            }
            return step;
        };
        int32_t step = 1;
        if (m_horizontal) {
            if (a < K) {
                // R is not positive while no picture button has measured the grid or when none
                // fits, so the text rows serve instead and the divisions below are skipped.
                step = R > 0 ? R : m_textRows;
                if (R > 0 && a >= F && a - R < F)
                    step = a - R * ((F - 1) / R);
            } else {
                step = m_textRows;
                if (a - m_textRows < K && R > 0)
                    step = realign();
            }
        } else {
            // The vertical layout moves through the text buttons one at a time, each being a row
            // of its own.
            if (a > K)
                step = 1;
            else if (a == K)
                step = R > 0 ? realign() : 1;
            else {
                step = std::max(R, 1);
                // Crossing back into the fixed group undoes a short step: with F = 4 and R = 3,
                // going forward visits 0, 3, 4 and 7, so from 4 the step is 4 - 3 * 1 = 1.
                if (R > 0 && a >= F && a - R < F)
                    step = a - R * ((F - 1) / R);
            }
        }
        // At least one entry is stepped, as the row counts can be zero, and the result is held at
        // the first page.
        step = std::max(step, 1);
        CreateCommandButtons(std::max(a - step, start));
    }
    UpdatePageButtons();
}

// Moves on by one grid row or column, or by one text step, without crossing the end of a group.
// With F = 4, K = 12 and R = 3 the position 10 advances by 2 to 12, not by 3. Nothing moves when
// the last shown entry is already on the page.
void CCommandPanel::PageForward()
{
    if (m_lastShown < m_shownCount - 1) {
        const int32_t a = m_pagePosition;
        const int32_t F = m_fixedCount;
        const int32_t K = m_skinnedCount;
        const int32_t R = m_horizontal ? m_gridRows : m_gridColumns;
        int32_t step;
        if (a < K) {
            const int32_t target = a < F ? F : K;
            step = target - a;
            if (R > 0)
                step = std::min(step, R);
        } else {
            step = m_horizontal ? m_textRows : 1;
        }
        CreateCommandButtons(a + std::max(step, 1));
    }
    UpdatePageButtons();
}

// Must follow each change of page, since it compares m_pagePosition and m_lastShown with the ends
// of the list. With 11 shown entries forward is usable up to m_lastShown = 9. A button that cannot
// be used is hidden or disabled, depending on the options.
void CCommandPanel::UpdatePageButtons()
{
    const int32_t start = m_noFixedGroup ? 0 : m_fixedCount;
    const bool back = m_pagePosition != start;
    const bool forward = m_lastShown < m_shownCount - 1;
    const bool hideUnusable = PanelOptions().onlyRequiredTooltips != 0 || KeepsPageButtons() == 0;
    for (auto [button, usable] : {std::pair{m_pageBack.Get(), back}, std::pair{m_pageForward.Get(), forward}}) {
        if (button == nullptr)
            continue;
        if (hideUnusable)
            ShowChild(button, usable);
        else
            EnableChild(button, usable);
    }
}

// Brings button n in line with its entry without laying the page out again. False means that its
// row has left the list or its slot is empty. When the picture was replaced, `recreated` tells the
// caller that the tooltip is gone and has to be attached again.
bool CCommandPanel::RefreshButtonState(int32_t n, bool* recreated)
{
    *recreated = false;
    const size_t i = size_t(n);
    const int32_t row = m_buttonRows[i];
    if (m_commandList == nullptr || row < 0 || row >= m_commandList->GetCount() || !m_buttons[i])
        return false;
    const CCommandListEntry& entry = (*m_commandList)[row];
    if (m_buttonSkins[i] == -1) {
        const CRefWString& label = Alternate(entry) ? entry.optionCaption : entry.caption;
        if (!(m_buttons[i]->GetText() == label))
            m_buttons[i]->SetText(label);
    } else {
        const int32_t skin = EntrySkin(entry);
        // Without a usable skin the present picture stays; a picture button does not turn into a
        // text button here.
        if (skin != -1 && skin != m_buttonSkins[i]) {
            const SUiRect rect = m_buttons[i]->GetRect();
            if (m_buttonTooltips[i]) {
                m_buttonTooltips[i]->Destroy();
                m_buttonTooltips[i] = TRefPtr<CAttachedText>();
            }
            m_buttons[i]->Destroy();
            TRefPtr<CButton> button = TRefPtr<CButton>::Adopt(new CButton);
            // The new button takes the old place and control number, so the neighbours need not
            // move; a skin of another size is not measured here.
            if (!button->Create(CRefWString(), kButtonStyle, rect, m_parent, PanelItem::CommandButton0 + n,
                                PanelSkinAt(skin)))
                button = TRefPtr<CButton>();
            m_buttons[i] = button;
            m_buttonSkins[i] = skin;
            *recreated = true;
        }
    }
    return true;
}

// Button states come first, because RefreshButtonState also proves that the row is still in the
// list before it is used as an index below. Tooltip texts are only stored in the loop, and one
// rebuild at the end attaches them all.
void CCommandPanel::RefreshCommandButtons()
{
    if (m_commandList == nullptr)
        return;
    const int32_t count = std::min(m_commandList->GetCount(), GetButtonCount());
    bool stored = false;
    for (int32_t n = 0; n < count; ++n) {
        bool recreated = false;
        if (!RefreshButtonState(n, &recreated))
            continue;
        if (PanelOptions().showCommandTooltips == 0)
            continue;
        const CRefWString text = MakeCommandTooltip((*m_commandList)[m_buttonRows[size_t(n)]]);
        if (recreated || !(text == m_tooltipTexts[size_t(n)])) {
            m_tooltipTexts[size_t(n)] = text;
            m_hasTooltip[size_t(n)] = text.IsEmpty() ? 0 : 1;
            stored = true;
        }
    }
    if (stored)
        RebuildTooltips(1);
}

// Takes a list row, not a button number, and does nothing if that row has no button on the current
// page. The tooltip is renewed only where one was attached.
void CCommandPanel::RefreshCommandButton(int32_t row)
{
    const auto found = std::find(m_buttonRows.begin(), m_buttonRows.end(), row);
    if (found == m_buttonRows.end())
        return;
    const int32_t n = static_cast<int32_t>(found - m_buttonRows.begin());
    const size_t i = size_t(n);
    // This reference keeps the old tooltip object alive, since RefreshButtonState may empty the
    // slot while its text and state are still read below.
    const TRefPtr<CAttachedText> old = m_buttonTooltips[i];
    bool recreated = false;
    if (!RefreshButtonState(n, &recreated) || PanelOptions().showCommandTooltips == 0 || !old)
        return;
    const CRefWString text = MakeCommandTooltip((*m_commandList)[row]);
    if (!recreated && text == old->GetText())
        return;
    // A tooltip that was switched off must not come back on through the replacement, so its state
    // is carried over.
    const bool enabled = (old->GetStateBits() & CAttachedText::kSwitchedOff) == 0;
    m_tooltipTexts[i] = text;
    m_hasTooltip[i] = 1;
    AttachButtonTooltip(n);
    if (!enabled && m_buttonTooltips[i])
        m_buttonTooltips[i]->SetVisible(0);
}

// With `all` 0 only the preview's tooltip is renewed; otherwise the buttons' tooltips are made
// again from the stored texts too. It does not compose texts, so changed ones must be in
// m_tooltipTexts before the call.
void CCommandPanel::RebuildTooltips(int all)
{
    if (all != 0)
        for (TRefPtr<CAttachedText>& tooltip : m_buttonTooltips)
            if (tooltip) {
                tooltip->Destroy();
                tooltip = TRefPtr<CAttachedText>();
            }
    ReleasePreviewTooltip();
    if (all != 0)
        for (size_t i = 0; i < m_buttons.size(); ++i)
            if (m_hasTooltip[i] != 0)
                AttachButtonTooltip(int32_t(i));
    // The preview's tooltip was released above in either case and returns only while the option is
    // on and there is a text for it; the title is then emptied.
    if (PanelOptions().showDescriptionsAsTooltips != 0 && m_preview && !m_previewTooltipText.IsEmpty()) {
        if (m_title && !m_title->GetText().IsEmpty())
            m_title->SetText(CRefWString());
        AttachPreviewTooltip(m_previewTooltipText);
    }
}
