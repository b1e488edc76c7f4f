/*
 * Keeps a scrolling list of text items and the drop-down variant that serves a combo box. Texts,
 * measured sizes, data bytes and selection flags sit in parallel arrays indexed by item, while
 * m_items holds elements just for the rows on screen, its row 0 being item m_top. Insertions and
 * deletions change the arrays first, then refit the scroll bars through UpdateBars, and last patch
 * or rebuild the rows. Mouse, key and scroll handlers move the selection or m_top and report
 * through the virtual Notify, which the drop list redirects to its combo box.
 */
#include "ui/controls/list_box.h"

#include "core/text/code_page.h"
#include "ui/controls/combo_box.h"
#include "ui/dialog.h"
#include "ui/text/game_font.h"
#include "ui/skin.h"
#include "ui/text/text_markup.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>

namespace {

// This is a character code, compared with KeyCharacter; the kVk values below are compared with the
// low byte of the key.
constexpr uint32_t kKeyEnter = 13;
constexpr uint32_t kVkPageUp = 0x21;
constexpr uint32_t kVkPageDown = 0x22;
constexpr uint32_t kVkUp = 0x26;
constexpr uint32_t kVkDown = 0x28;
// The kHeld values are bits of the buttons and flags arguments, so several can be set at once.
constexpr uint32_t kHeldShift = 0x4;
constexpr uint32_t kHeldCtrl = 0x8;
constexpr uint32_t kHeldLeft = 0x1;
constexpr uint32_t kHeldRight = 0x2;
constexpr uint32_t kHeldMiddle = 0x10;

// A key packs the virtual key in bits 0 to 7 and its character in bits 8 to 23, so 0x0D0D gives
// character 13.
uint32_t KeyCharacter(uint32_t key) { return (key >> 8) & 0xFFFF; }

// Compares one UTF-16 unit at a time through towlower, so the result follows the current C locale
// and texts of different length are unequal.
bool EqualNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

// The drag distance: the larger of |dx| and |dy| plus half the smaller.
int32_t DragDistance(int32_t dx, int32_t dy)
{
    const int32_t ax = std::abs(dx), ay = std::abs(dy);
    // Approximates the straight-line distance in whole numbers: dx 6 and dy -4 give 6 + 4 / 2 = 8.
    return std::max(ax, ay) + std::min(ax, ay) / 2;
}

// The threshold grows with the horizontal scale and is cut to a whole number: a scale of 1.5 gives
// 7.
int32_t DragThreshold() { return static_cast<int32_t>(5.0f * Toolkit().GetHorizontalScale()); }

} // namespace

// ---- CListTexts ----

void CListTexts::Insert(size_t index, const CRefWString& text)
{
    // The vector holds raw pointers that this class owns; Erase and Clear delete what is allocated
    // here.
    CRefWString* held = new CRefWString(text);
    m_texts.insert(m_texts.begin() + static_cast<std::ptrdiff_t>(index), held);
}

// The index must be valid, as nothing here checks it; DeleteString does so before calling.
void CListTexts::Erase(size_t index)
{
    delete m_texts[index];
    m_texts.erase(m_texts.begin() + static_cast<std::ptrdiff_t>(index));
}

void CListTexts::Clear()
{
    for (CRefWString* text : m_texts)
        delete text;
    m_texts.clear();
}

size_t CListTexts::UpperBound(const CRefWString& text) const
{
    // The place found is after any equal texts, so equal items keep the order they were added in.
    // The order is by character code, which puts "Z" before "a", and the search relies on the
    // texts being in that order already.
    const auto at = std::upper_bound(m_texts.begin(), m_texts.end(), text,
                                     [](const CRefWString& a, const CRefWString* b) { return a.View() < b->View(); });
    return static_cast<size_t>(at - m_texts.begin());
}

// ---- CListItem ----

int CListItem::GetState() { return (m_state & kControlHidden) != 0 ? -1 : static_cast<int>(m_state & 0x3FFF); }

uint32_t CListItem::GetTextFormat()
{
    const uint32_t base = (m_state & 0x10000) != 0 ? 0xE1u : 0xA1u;
    // The format has room for ten bits of the horizontal scroll from bit 12 up, so a scroll of 5
    // adds 0x5000. GetTextScroll reports the whole value.
    return base | eTextLeft | ((static_cast<uint32_t>(m_scrollX) & 0x3FF) << 12);
}

void CListItem::GetTextScroll(uint32_t, int32_t* x, int32_t* y)
{
    *x = m_scrollX;
    *y = 0;
}

// A row's parent is its list box, not the dialog that holds the list.
CUIElement* CListItem::GetParentDialog() { return m_owner; }

void CListItem::SetSelectedLook(bool selected)
{
    const uint32_t before = m_state;
    // Bit 0 works in reverse: clear means selected, set means not selected. MakeItem creates rows
    // with it set.
    m_state = selected ? (m_state & ~1u) : (m_state | 1u);
    if (m_state != before)
        Refresh();
}

// ---- CListBox ----

CListBox::~CListBox()
{
    // Items are reference counted and may outlive the list, so their link to it is cut before the
    // references are released.
    for (TRefPtr<CListItem>& item : m_items)
        item->DropOwner();
    m_items.clear();
}

bool CListBox::Create(uint32_t style, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin)
{
    uint32_t state = ControlStateFromStyle(style);
    // The selection modes exclude one another: 0x4000 wins over 0x8, and 0x8 over 0x800. With none
    // of them no mode bit is added.
    if ((style & 0x4000) != 0)
        state |= kListNoSelection;
    else if ((style & 0x8) != 0)
        state |= kListMultiple;
    else if ((style & 0x800) != 0)
        state |= kListExtended;
    if ((style & 0x2) != 0)
        state |= kListSorted;
    if ((style & 0x1000) != 0 || (style & 0x200000) != 0)
        state |= kViewAlwaysVertical;
    if ((style & 0x100000) != 0)
        state |= kViewAlwaysHorizontal;
    if ((style & 0x10) != 0)
        state |= kViewNeverVertical;
    if ((style & 0x20) != 0)
        state |= kViewNeverHorizontal;
    // This style works in reverse: the list keeps the focus unless 0x400 is given.
    if ((style & 0x400) == 0)
        state |= kListKeepsFocus;
    if ((style & kStyleBorder) != 0)
        state |= kListMarkup;
    if (skin == nullptr)
        skin = Toolkit().GetSkin(kListBoxSkin);
    if (!CScrollView::Create(state, rect, skin, parent, id, (style & kStylePopup) != 0 ? kPlacePixels : 0))
        return false;
    // A permanent bar gets an empty range here, since there are no items yet; UpdateBars sets the
    // real range as items arrive.
    if ((m_state & kViewAlwaysVertical) != 0)
        SetVerticalScroll(0, 0);
    if ((m_state & kViewAlwaysHorizontal) != 0)
        SetHorizontalScroll(0, 0);
    return true;
}

// The base bits must match those in CListItem::GetTextFormat, or the measured sizes would not fit
// the text as the rows draw it.
uint32_t CListBox::ItemFormat() const { return ((m_state & kListMarkup) != 0 ? 0xE1u : 0xA1u) | eTextLeft; }

CSkin* CListBox::ItemSkin() const { return PieceSkin(m_skin, 3); }

CGameFont* CListBox::ItemFont() const
{
    const CSkin* skin = ItemSkin();
    // Without a row skin there is no font, and Measure passes the null on.
    return skin != nullptr ? skin->GetPartFont(0) : nullptr;
}

STextSize CListBox::Measure(const CRefWString& text) const
{
    return MeasureMarkupText(text.View(), ItemFormat(), ItemFont(), 0);
}

CListItem* CListBox::GetItemElement(int32_t row) const
{
    // Out-of-range rows, including the -1 that ShownRow answers, give null, so the two calls can
    // be chained without a check between them.
    return row >= 0 && row < GetShownCount() ? m_items[static_cast<size_t>(row)].Get() : nullptr;
}

bool CListBox::IsSelected(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return false;
    // In single mode m_selected alone decides and the flags are not consulted. In the other modes
    // the flags decide, and m_selected serves as the anchor or current item of an extended list.
    if (GetMode() == kListSingle)
        return index == m_selected;
    return m_flags[static_cast<size_t>(index)] != 0;
}

int32_t CListBox::CountFitting(int32_t* total)
{
    const int32_t height = GetClientRect().Height();
    int64_t sum = 0;
    int32_t count = 0;
    // The row that carries the sum past the area's height is still counted: a height of 100 with
    // rows of 30 gives 4 rows and a total of 120.
    for (int32_t i = std::max(m_top, 0); i < GetCount() && sum <= height; ++i) {
        sum += m_sizes[static_cast<size_t>(i)].height;
        ++count;
    }
    if (total != nullptr)
        *total = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
    return count;
}

int32_t CListBox::MaxTop()
{
    const int64_t height = GetClientRect().Height();
    int64_t sum = 0;
    int32_t top = GetCount();
    // Walks up from the last item while whole rows still fit. With ten rows of 30 in a height of
    // 100, three fit (90) and a fourth would need 120, so the answer is 7.
    while (top > 0 && sum + m_sizes[static_cast<size_t>(top - 1)].height <= height) {
        sum += m_sizes[static_cast<size_t>(top - 1)].height;
        --top;
    }
    // Even a single item taller than the area can be the top.
    return top == GetCount() ? std::max(GetCount() - 1, 0) : top;
}

int32_t CListBox::Widest() const
{
    // The width is cached along with the number of items that share it. A full scan is needed just
    // after the last of the widest items has gone or after everything was measured again.
    if (m_widestStale) {
        m_widest = 0;
        m_widestCount = 0;
        for (const STextSize& size : m_sizes) {
            if (size.width > m_widest) {
                m_widest = size.width;
                m_widestCount = 0;
            }
            if (size.width == m_widest)
                ++m_widestCount;
        }
        m_widestStale = false;
    }
    return m_widest;
}

bool CListBox::UpdateBars()
{
    const SUiRect before = GetClientRect();
    // One bar takes room from the other direction: a vertical bar narrows the area, which may call
    // for a horizontal bar, which in turn shortens it. The passes repeat until the area stays the
    // same, three at the most.
    for (int pass = 0; pass < 3; ++pass) {
        const SUiRect client = GetClientRect();
        if ((m_state & kViewNeverVertical) == 0) {
            // The vertical range counts items, with MaxTop as its end, while the horizontal range
            // below counts pixels.
            if (m_totalHeight > client.Height())
                SetVerticalScroll(0, MaxTop());
            else if (GetVerticalBar() != nullptr)
                SetVerticalScroll(0, 0);
        }
        if ((m_state & kViewNeverHorizontal) == 0) {
            const int32_t widest = Widest();
            if (widest > client.Width())
                SetHorizontalScroll(0, widest - client.Width());
            else if (GetHorizontalBar() != nullptr)
                SetHorizontalScroll(0, 0);
        }
        if (GetClientRect() == client)
            break;
    }
    if (GetHorizontalBar() != nullptr && (GetHorizontalBar()->GetStateBits() & kControlDisabled) == 0)
        m_scrollX = GetHorizontalBar()->GetPos();
    else
        m_scrollX = 0;
    // True tells the caller that the area changed, so that rows placed earlier no longer fit it
    // and must be rebuilt.
    return !(GetClientRect() == before);
}

// Brings the thumb in line with m_top; needed after changes of the top that did not come from the
// bar itself.
void CListBox::FollowThumb()
{
    if (CScrollBar* bar = GetVerticalBar())
        if ((bar->GetStateBits() & kControlDisabled) == 0)
            bar->SetPos(m_top, 1);
}

TRefPtr<CListItem> CListBox::MakeItem(int32_t index, int32_t top)
{
    const SUiRect client = GetClientRect();
    const size_t at = static_cast<size_t>(index);
    const uint32_t markup = (m_state & kListMarkup) != 0 ? 0x10000u : 0u;
    // The data byte goes into bits 8 to 15, so data 3 gives 0x8301 without markup. GetState passes
    // on bits 0 to 13, which include the low six bits of the data.
    const uint32_t state = 0x8001u | (uint32_t(m_data[at]) << 8) | markup;
    TRefPtr<CListItem> item = TRefPtr<CListItem>::Adopt(new CListItem(this, m_texts[at], m_scrollX, state));
    // The last row is cut at the bottom of the area: a top of 90 and a height of 30 with the area
    // ending at 100 give a row from 90 to 100. The 64-bit sum keeps a huge height from
    // overflowing.
    const int32_t bottom = static_cast<int32_t>(std::min<int64_t>(int64_t(top) + m_sizes[at].height, client.bottom));
    item->Place({client.left, top, client.right, bottom}, ItemSkin());
    item->SetSelectedLook(IsSelected(index));
    item->Refresh();
    return item;
}

void CListBox::DropLastRow()
{
    // The owner link is cut before the reference is released, as in the destructor.
    m_items.back()->DropOwner();
    m_items.pop_back();
}

// Completes the rows downwards from the last good one. It expects the arrays and m_top to be up to
// date and the remaining rows to lie without gaps from the top of the area.
void CListBox::FillRows()
{
    const SUiRect client = GetClientRect();
    // A row cut at the bottom is made again whole (and cut again where it ends).
    while (!m_items.empty()) {
        const int32_t last = m_top + GetShownCount() - 1;
        const SUiRect& rect = m_items.back()->GetRect();
        // The last row may stay if it lies wholly inside the area and has its full measured
        // height. The test against GetCount comes before m_sizes is read, which keeps the index in
        // range.
        if (rect.top < client.bottom && rect.bottom <= client.bottom && last < GetCount() &&
            rect.Height() == m_sizes[static_cast<size_t>(last)].height)
            break;
        DropLastRow();
    }
    int32_t top = m_items.empty() ? client.top : m_items.back()->GetRect().bottom;
    for (int32_t index = m_top + GetShownCount(); index < GetCount() && top < client.bottom; ++index) {
        m_items.push_back(MakeItem(index, top));
        top = m_items.back()->GetRect().bottom;
    }
}

// Makes the rows anew from m_top; used when the top or the area has changed, so that shifting the
// old rows would not do.
void CListBox::BuildItems()
{
    for (TRefPtr<CListItem>& item : m_items)
        item->DropOwner();
    m_items.clear();
    FillRows();
}

// Expects the arrays to hold the new item already and m_top to be adjusted, because MakeItem reads
// both the text and the size from the arrays.
void CListBox::RowInserted(int32_t index)
{
    const int32_t row = index - m_top;
    // A row equal to the shown count is allowed: it is the place directly below the last row.
    if (row < 0 || row > GetShownCount()) {
        BuildItems();
        return;
    }
    const int32_t top = row > 0 ? m_items[static_cast<size_t>(row - 1)]->GetRect().bottom : GetClientRect().top;
    TRefPtr<CListItem> item = MakeItem(index, top);
    const int32_t height = item->GetRect().Height();
    for (size_t i = static_cast<size_t>(row); i < m_items.size(); ++i)
        m_items[i]->OffsetBy(0, height);
    m_items.insert(m_items.begin() + row, item);
    const int32_t bottom = GetClientRect().bottom;
    // Rows pushed wholly below the area go. An item added below an area that is already full gets
    // a height of 0 with its top at the bottom edge, and so is dropped here too.
    while (!m_items.empty() && m_items.back()->GetRect().top >= bottom)
        DropLastRow();
    FillRows();
}

// Called after the item has left the arrays; the row number still refers to m_items, which
// contains its element.
void CListBox::RowDeleted(int32_t row)
{
    if (row < 0 || row >= GetShownCount()) {
        BuildItems();
        return;
    }
    const int32_t height = m_items[static_cast<size_t>(row)]->GetRect().Height();
    m_items[static_cast<size_t>(row)]->DropOwner();
    m_items.erase(m_items.begin() + row);
    // The rows below close the gap, and FillRows then restores a last row that was cut and adds
    // those that now have room.
    for (size_t i = static_cast<size_t>(row); i < m_items.size(); ++i)
        m_items[i]->OffsetBy(0, -height);
    FillRows();
}

int32_t CListBox::ShownRow(int32_t index) const
{
    const int32_t row = index - m_top;
    return row >= 0 && row < GetShownCount() ? row : -1;
}

void CListBox::ShowSelectedLook(int32_t index, bool selected)
{
    // An item that is off screen needs no update, since MakeItem asks IsSelected when the row is
    // created.
    if (CListItem* item = GetItemElement(ShownRow(index)))
        item->SetSelectedLook(selected);
}

bool CListBox::MoveTop(int32_t top)
{
    // The top is limited so that the last page stays filled. Unlike OnVScroll, this move sends no
    // kMessageListTop.
    top = std::clamp(top, 0, MaxTop());
    if (top == m_top)
        return false;
    m_top = top;
    BuildItems();
    FollowThumb();
    return true;
}

int CListBox::InsertString(int32_t index, const CRefWString& text, uint8_t data)
{
    // -1 appends, as the count does: callers that append that way must not lose their item.
    if (index == -1)
        index = GetCount();
    // The result tells success (1) or refusal (0), not the index at which the item ended up.
    if (index < 0 || index > GetCount())
        return 0;
    const STextSize size = Measure(text);
    if ((m_state & kListSorted) != 0) {
        // A sorted list replaces the requested index, though that index must have passed the range
        // check above.
        index = static_cast<int32_t>(m_texts.UpperBound(text));
    }
    const size_t at = static_cast<size_t>(index);
    // The four arrays must receive the item at the same index, as the rest of the class reads them
    // side by side.
    m_texts.Insert(at, text);
    m_sizes.insert(m_sizes.begin() + index, size);
    m_data.insert(m_data.begin() + index, data);
    m_flags.insert(m_flags.begin() + index, 0);
    m_totalHeight += size.height;
    // A new widest item restarts the count, which the next test then raises to 1; an item of equal
    // width just adds one.
    if (!m_widestStale && size.width > m_widest) {
        m_widest = size.width;
        m_widestCount = 0;
    }
    if (!m_widestStale && size.width == m_widest)
        ++m_widestCount;
    // Keeps the selection on the same item when the new one goes in at or before it.
    if (m_selected >= index)
        ++m_selected;
    bool shown = false;
    // Raising the top with the item count keeps the same rows on screen when the insertion is
    // above them.
    if (index < m_top && (m_state & kViewNeverVertical) == 0)
        ++m_top;
    else
        shown = index >= m_top && index <= m_top + GetShownCount();
    const bool barsChanged = UpdateBars();
    // Patching the rows works just while the area and the top stay the same; otherwise they are
    // rebuilt with the top back in range.
    if (barsChanged || m_top > MaxTop()) {
        m_top = std::min(m_top, MaxTop());
        BuildItems();
    } else if (shown) {
        RowInserted(index);
    }
    FollowThumb();
    return 1;
}

int CListBox::DeleteString(int32_t index)
{
    if (index < 0 || index >= GetCount())
        return 0;
    // The size must be read before the arrays are erased below.
    m_totalHeight -= m_sizes[static_cast<size_t>(index)].height;
    // Removing the last item of the widest width makes the cached width stale; Widest then scans
    // when next asked.
    if (!m_widestStale && m_sizes[static_cast<size_t>(index)].width == m_widest && --m_widestCount <= 0)
        m_widestStale = true;
    m_texts.Erase(static_cast<size_t>(index));
    m_sizes.erase(m_sizes.begin() + index);
    m_data.erase(m_data.begin() + index);
    m_flags.erase(m_flags.begin() + index);
    // Deleting the selected item leaves nothing selected, and a selection further down moves up
    // with its item. No message is sent for either.
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
    // The row is worked out before UpdateBars and against the old m_items, which still has an
    // element for the deleted item.
    int32_t shownRow = -1;
    if (index < m_top)
        --m_top;
    else if (index < m_top + GetShownCount())
        shownRow = index - m_top;
    const bool barsChanged = UpdateBars();
    if (barsChanged || m_top > MaxTop()) {
        m_top = std::min(m_top, MaxTop());
        BuildItems();
    } else if (shownRow >= 0) {
        RowDeleted(shownRow);
    } else {
        FillRows(); // the last rows may have room for more now
    }
    FollowThumb();
    return 1;
}

int CListBox::AddStrings(const std::vector<CRefWString>& texts)
{
    for (const CRefWString& text : texts)
        InsertString(GetCount(), text, 0);
    return 1;
}

int CListBox::AddStringsA(const std::vector<const char*>& texts)
{
    // A null pointer adds an empty item, so the number of items added equals the number of entries
    // given.
    for (const char* text : texts)
        InsertString(GetCount(), ToWideString(text != nullptr ? text : ""), 0);
    return 1;
}

void CListBox::ResetContent()
{
    m_texts.Clear();
    m_sizes.clear();
    m_flags.clear();
    m_data.clear();
    m_totalHeight = 0;
    m_widest = 0;
    m_widestCount = 0;
    m_widestStale = false;
    m_top = 0;
    m_selected = -1;
    m_scrollX = 0;
    // Bars that exist get an empty range, because the old one would refer to items that are gone.
    if (GetHorizontalBar() != nullptr)
        SetHorizontalScroll(0, 0);
    if (GetVerticalBar() != nullptr)
        SetVerticalScroll(0, 0);
    BuildItems();
}

int32_t CListBox::GetText(int32_t index, CRefWString* out) const
{
    // On failure the output stays untouched and the result is -1, which tells it apart from the
    // length 0 of an empty text.
    if (index < 0 || index >= GetCount())
        return -1;
    *out = m_texts[static_cast<size_t>(index)];
    return static_cast<int32_t>(out->View().size());
}

int32_t CListBox::FindStringExact(int32_t start, const CRefWString& text) const
{
    const int32_t count = GetCount();
    // The accepted starts run from -1 to count - 2. An empty list fails this test as well, which
    // keeps the remainder below from dividing by zero.
    if (start < -1 || start > count - 2)
        return -1;
    // The search begins after start, wraps round and tries start itself last: with five items and
    // start 3 the order is 4, 0, 1, 2, 3.
    for (int32_t k = 1; k <= count; ++k) {
        const int32_t i = (start + k) % count;
        if (EqualNoCase(m_texts[static_cast<size_t>(i)].View(), text.View()))
            return i;
    }
    return -1;
}

int CListBox::ScrollToItem(int32_t index)
{
    if (GetCount() == 0)
        return 1;
    index = std::clamp(index, 0, GetCount() - 1);
    int32_t top = m_top;
    const int64_t height = GetClientRect().Height();
    // Scrolls no further than needed: an item above the area becomes the top, one already in view
    // changes nothing.
    if (index < top) {
        top = index;
    } else {
        // Raise the top until the item's bottom lies inside the area.
        auto bottomOf = [this](int32_t from, int32_t item) {
            int64_t sum = 0;
            for (int32_t i = from; i <= item; ++i)
                sum += m_sizes[static_cast<size_t>(i)].height;
            return sum;
        };
        int64_t bottom = bottomOf(top, index);
        // With rows of 30, a height of 100, top 0 and index 5, the bottom falls from 180 to 150,
        // 120 and 90, so the top becomes 3. An item taller than the area stops the loop by
        // becoming the top itself.
        while (top < index && bottom > height) {
            bottom -= m_sizes[static_cast<size_t>(top)].height;
            ++top;
        }
    }
    if (top != m_top) {
        m_top = top;
        BuildItems();
    }
    FollowThumb();
    return 1;
}

void CListBox::SetTopIndex(int32_t index)
{
    m_top = std::clamp(index, 0, MaxTop());
    // Rebuilds the rows even if the top did not change, unlike MoveTop.
    BuildItems();
    FollowThumb();
}

int32_t CListBox::ItemFromPoint(int32_t x, int32_t y)
{
    const SUiRect client = GetClientRect();
    if (!client.Contains(x, y) || m_items.empty())
        return -1;
    const int32_t height = m_items.front()->GetRect().Height();
    if (height <= 0)
        return -1;
    // Takes the rows to be as high as the first one: 65 pixels below the top with rows of 30 is
    // row 2. HitItem tests the real rectangles instead.
    const int32_t row = (y - client.top) / height;
    return row < GetShownCount() ? row + m_top : -1;
}

int32_t CListBox::HitItem(int32_t x, int32_t y) const
{
    for (int32_t row = GetShownCount() - 1; row >= 0; --row)
        if (m_items[static_cast<size_t>(row)]->GetRect().Contains(x, y))
            return m_top + row;
    return -1;
}

void CListBox::SizeToContent(int32_t width)
{
    // State bit 0x10 measures with wrapping at the given width in place of a single line, so an
    // item may become several lines high.
    const uint32_t format =
        (m_state & 0x10) != 0 ? (ItemFormat() & ~uint32_t(eTextSingleLine)) | eTextWrap : ItemFormat();
    int64_t height = 0;
    m_totalHeight = 0;
    for (size_t i = 0; i < m_texts.size(); ++i) {
        m_sizes[i] = MeasureMarkupText(m_texts[i].View(), format, ItemFont(), width);
        height += m_sizes[i].height;
    }
    m_totalHeight = height;
    m_widestStale = true;
    const SUiRect frame = m_skin != nullptr ? m_skin->GetFrame() : SUiRect{};
    SUiRect rect = m_rect;
    // The width given is that of the content; the skin's frame is added around it and around the
    // summed heights.
    rect.right = rect.left + frame.left + width + frame.right;
    rect.bottom =
        static_cast<int32_t>(std::min<int64_t>(int64_t(rect.top) + frame.top + height + frame.bottom, INT32_MAX));
    Place(rect, m_skin);
    Refresh();
    // Comes last because the rows depend on both the new rectangle and the new sizes.
    BuildItems();
}

int32_t CListBox::SetCurSel(int32_t index)
{
    // An index of -1 is valid and clears the selection, so the result -1 covers both that and a
    // refusal.
    if (GetMode() != kListSingle || index < -1 || index >= GetCount())
        return -1;
    // The old row must lose its look while m_selected still names it. No message is sent here; the
    // input handlers do that themselves.
    ShowSelectedLook(m_selected, false);
    m_selected = index;
    ShowSelectedLook(m_selected, true);
    if (index >= 0)
        ScrollToItem(index);
    return index;
}

int CListBox::SetSel(int32_t index, int state)
{
    const uint32_t mode = GetMode();
    if (mode == kListSingle || mode == kListNoSelection || index < 0 || index >= GetCount())
        return -1;
    SetFlag(index, state != 0, false);
    return 1;
}

void CListBox::SetFlag(int32_t index, bool selected, bool notify)
{
    uint8_t& flag = m_flags[static_cast<size_t>(index)];
    // Setting a flag to its present value ends here, so notify reports real changes alone.
    if ((flag != 0) == selected)
        return;
    flag = selected ? 1 : 0;
    ShowSelectedLook(index, selected);
    if (notify)
        Notify(kMessageListSelection, index);
}

int CListBox::Notify(uint32_t code, int32_t lparam) { return SendToRoot(code, lparam); }

CUIElement* CListBox::GetChild(int32_t index)
{
    if (index < 0)
        return nullptr;
    // The rows come first and the scroll view's own children after them: with five rows shown,
    // index 6 is view child 1.
    if (index < GetShownCount())
        return m_items[static_cast<size_t>(index)].Get();
    return GetViewChild(index - GetShownCount());
}

int CListBox::OnLeftDown(int32_t x, int32_t y, uint32_t buttons)
{
    // While an inner element such as a scroll bar has the focus, the press belongs to it. The
    // reference keeps it alive if its handler leads to its release.
    if (CUIElement* inner = GetFocusedInner()) {
        TRefPtr<CUIElement> held(inner);
        return inner->OnLeftDown(x, y, buttons);
    }
    TRefPtr<CUIElement> held(this);
    if (CUIElement* owner = GetParentDialog())
        owner->SetFocusedChild(this, 1);
    const uint32_t mode = GetMode();
    if (mode == kListNoSelection)
        return 0;
    const int32_t hit = HitItem(x, y);
    if (hit < 0)
        return m_items.empty() ? 0 : 1;
    if (mode == kListSingle) {
        // Clicking the item that is already selected still sends the message below.
        if (m_selected != hit)
            SetCurSel(hit);
        Notify(kMessageListSelection, hit);
    } else if (mode == kListMultiple) {
        // SetFlag stays silent so that the click is reported once, by the call that follows.
        SetFlag(hit, m_flags[static_cast<size_t>(hit)] == 0, false);
        Notify(kMessageListSelection, hit);
    } else if ((buttons & kHeldShift) != 0 && m_selected >= 0) {
        // The anchor stays where it is, so further Shift clicks extend from the same item.
        const int32_t anchor = m_selected;
        const bool ctrl = (buttons & kHeldCtrl) != 0;
        if (anchor != hit) {
            const int32_t low = std::min(anchor, hit), high = std::max(anchor, hit);
            // With anchor 3 and a hit on 6, items 0 to 2 are cleared, 4 to 6 set, and 7 onwards
            // cleared, with a message for each flag that changes. The anchor's own flag is left
            // alone, and holding Ctrl skips the clearing.
            if (!ctrl)
                for (int32_t i = 0; i < low; ++i)
                    SetFlag(i, false, true);
            for (int32_t i = hit > anchor ? anchor + 1 : hit; i <= (hit > anchor ? hit : anchor - 1); ++i)
                SetFlag(i, true, true);
            if (!ctrl)
                for (int32_t i = high + 1; i < GetCount(); ++i)
                    SetFlag(i, false, true);
        }
    } else {
        // Ctrl toggles the clicked item and leaves the others; a plain click makes it the sole
        // selection.
        if ((buttons & kHeldCtrl) != 0) {
            SetFlag(hit, m_flags[static_cast<size_t>(hit)] == 0, false);
        } else {
            for (int32_t i = 0; i < GetCount(); ++i)
                if (i != hit)
                    SetFlag(i, false, true);
            SetFlag(hit, true, false);
        }
        // The clicked item becomes the anchor for a later Shift click.
        m_selected = hit;
        Notify(kMessageListSelection, hit);
    }
    return 1;
}

int CListBox::OnLeftUp(int32_t x, int32_t y, uint32_t buttons)
{
    if (CUIElement* inner = GetFocusedInner()) {
        TRefPtr<CUIElement> held(inner);
        return inner->OnLeftUp(x, y, buttons);
    }
    // Ends the capture taken by the press and, unless the list keeps the focus, gives the focus up
    // as well.
    if (CUIElement* owner = GetParentDialog())
        owner->SetFocusedChild((m_state & kListKeepsFocus) != 0 ? this : nullptr, 0);
    return 0;
}

int CListBox::OnRightDown(int32_t, int32_t, uint32_t)
{
    if (CUIElement* owner = GetParentDialog())
        owner->SetFocusedChild(this, 1);
    return 1;
}

int CListBox::OnMiddleDown(int32_t x, int32_t y, uint32_t buttons) { return OnRightDown(x, y, buttons); }

int CListBox::ReleaseButton(int32_t x, int32_t y, uint32_t buttons, uint32_t message)
{
    TRefPtr<CUIElement> held(this);
    // Must be read before the next line clears the drag bits, since it decides whether the release
    // counts as a click.
    const bool dragged = (m_state & kListDragging) != 0;
    m_state &= ~(kListDragArmed | kListDragging);
    // While the left button is still down its press needs the focus, so it is not given up yet.
    if ((buttons & kHeldLeft) == 0)
        if (CUIElement* owner = GetParentDialog())
            owner->SetFocusedChild(nullptr, 0);
    // A release that ends a drag sends nothing.
    if (!dragged)
        Notify(message, PackPointWord(x, y));
    return 1;
}

int CListBox::OnRightUp(int32_t x, int32_t y, uint32_t buttons) { return ReleaseButton(x, y, buttons, 517); }

int CListBox::OnMiddleUp(int32_t x, int32_t y, uint32_t buttons) { return ReleaseButton(x, y, buttons, 520); }

bool CListBox::DragScroll(int32_t x, int32_t y)
{
    const int32_t threshold = DragThreshold();
    // The origin is taken at the first move with the button held, not at the press.
    if ((m_state & kListDragArmed) == 0) {
        m_dragX = x;
        m_dragY = y;
        m_state |= kListDragArmed;
        if (CUIElement* owner = GetParentDialog())
            owner->SetFocusedChild(this, 1);
    }
    if ((m_state & kListDragging) == 0) {
        // Small movements do not start a drag, so the release still counts as a click. Once begun,
        // the drag goes on without this test.
        if (DragDistance(x - m_dragX, y - m_dragY) < threshold)
            return false;
        m_state |= kListDragging;
    }
    if (std::abs(y - m_dragY) >= threshold) {
        // Moving the mouse up brings later items into view, as if the content were pulled, by one
        // item for each call.
        const int32_t top = y < m_dragY ? m_top + 1 : m_top - 1;
        const int32_t clamped = std::clamp(top, 0, MaxTop());
        if (clamped != m_top) {
            OnVScroll(clamped, 1);
            FollowThumb();
        }
    }
    // Putting the cursor back to the origin makes the next move start from there, so the distance
    // does not add up.
    Toolkit().System().SetInputCursor(m_dragX * 8, m_dragY * 8);
    return true;
}

int CListBox::OnMouseMove(int32_t x, int32_t y, uint32_t buttons)
{
    if ((m_state & kListFocused) != 0 && (buttons & (kHeldRight | kHeldMiddle)) != 0) {
        TRefPtr<CUIElement> held(this);
        // The answer is 2 while dragging and -1 until the threshold is reached.
        return DragScroll(x, y) ? 2 : -1;
    }
    m_state &= ~(kListDragArmed | kListDragging);
    if ((buttons & kHeldLeft) == 0) {
        if (CUIElement* owner = GetParentDialog()) {
            // If the list still has the capture although the left button is up, it is released and
            // the focus kept.
            int capture = 0;
            if (owner->GetFocusedChild(&capture) == this && capture != 0)
                owner->SetFocusedChild(this, 0);
        }
    }
    return CScrollView::OnMouseMove(x, y, buttons);
}

int CListBox::OnMouseWheel(int32_t, int32_t, int32_t delta, uint32_t)
{
    // One wheel event moves one item whatever the size of delta; a delta of zero or less moves
    // down.
    const int32_t top = std::clamp(delta >= 1 ? m_top - 1 : m_top + 1, 0, MaxTop());
    if (top != m_top) {
        OnVScroll(top, 1);
        // OnVScroll does not move the thumb, so callers other than the bar do it afterwards.
        FollowThumb();
    }
    return 1;
}

int CListBox::OnLeftDoubleClick(int32_t x, int32_t y, uint32_t)
{
    if (HitItem(x, y) < 0)
        return 0;
    Notify(kMessageListActivate, PackPointWord(x, y));
    return 1;
}

int CListBox::OnKeyDown(uint32_t key, uint32_t flags)
{
    // Without a selection there is no item to start from, and the key is reported as not handled.
    if (m_selected < 0)
        return 0;
    TRefPtr<CUIElement> held(this);
    const int32_t oldTop = m_top;
    const uint32_t vk = key & 0xFF;
    const uint32_t mode = GetMode();
    if (KeyCharacter(key) == kKeyEnter) {
        // Enter acts as a double click at the centre of the selected row, so both arrive in the
        // same form. If that row is scrolled out of view nothing is sent.
        if (CListItem* item = GetItemElement(ShownRow(m_selected))) {
            const SUiRect& r = item->GetRect();
            Notify(kMessageListActivate, PackPointWord((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        }
    } else if (mode == kListSingle) {
        // Up and Down stop at the ends, while Page Up and Page Down go straight to the first and
        // last item.
        int32_t next = m_selected;
        if (vk == kVkUp)
            next = std::max(m_selected - 1, 0);
        else if (vk == kVkDown)
            next = std::min(m_selected + 1, GetCount() - 1);
        else if (vk == kVkPageUp)
            next = 0;
        else if (vk == kVkPageDown)
            next = GetCount() - 1;
        if (next != m_selected && next >= 0) {
            SetCurSel(next);
            Notify(kMessageListSelection, next);
        }
    } else if (mode == kListExtended) {
        int32_t next = m_selected;
        if (vk == kVkUp)
            next = std::max(m_selected - 1, 0);
        else if (vk == kVkDown)
            next = std::min(m_selected + 1, GetCount() - 1);
        else if ((flags & kHeldShift) == 0 && vk == kVkPageUp)
            next = 0;
        else if ((flags & kHeldShift) == 0 && vk == kVkPageDown)
            next = GetCount() - 1;
        if (next != m_selected) {
            // Shift toggles the item moved to and leaves the others; without it the flag of the
            // item just left is cleared and the new one set.
            if ((flags & kHeldShift) != 0) {
                m_selected = next;
                SetFlag(next, m_flags[static_cast<size_t>(next)] == 0, false);
            } else {
                SetFlag(m_selected, false, false);
                m_selected = next;
                SetFlag(next, true, false);
            }
        }
        ScrollToItem(m_selected);
    }
    // SetCurSel and ScrollToItem move the top without a message, so a change is found by
    // comparison and reported once.
    if (m_top != oldTop)
        Notify(kMessageListTop, m_top);
    return 1;
}

int CListBox::OnFocus(int gained)
{
    CScrollView::OnFocus(gained);
    if (gained != 0)
        m_state |= kListFocused;
    else
        m_state &= ~(kListFocused | kListDragArmed | kListDragging);
    Refresh();
    return 1;
}

void CListBox::SetFocusedChild(CUIElement* child, int capture)
{
    if (child != GetFocusedInner()) {
        // The former inner element is forgotten before the new one is set, and a null child leaves
        // none.
        ForgetInner();
        if (child != nullptr)
            CScrollView::SetFocusedChild(child, capture);
    }
    CUIElement* owner = GetParentDialog();
    if (owner == nullptr)
        return;
    // The parent is told that the list itself has the focus, not the inner element; the list then
    // passes the presses on.
    if ((m_state & kListKeepsFocus) != 0 || child != nullptr)
        owner->SetFocusedChild(this, capture);
    else
        owner->SetFocusedChild(nullptr, 0);
}

int CListBox::Enable(int enable)
{
    // An inner element that has the focus must learn that it lost it before the list forgets it.
    if (enable == 0 && (m_state & kListFocused) != 0 && GetFocusedInner() != nullptr) {
        TRefPtr<CUIElement> inner(GetFocusedInner());
        inner->OnFocus(0);
        ForgetInner();
    }
    return CControl::Enable(enable);
}

int CListBox::OnVScroll(int32_t position, int)
{
    // The position is an item index, not pixels. Nothing happens if the content fits the area.
    if (position == m_top || position >= GetCount() || m_totalHeight <= GetClientRect().Height())
        return 0;
    const int32_t top = std::clamp(position, 0, MaxTop());
    if (top == m_top)
        return 0;
    m_top = top;
    BuildItems();
    // Sent after the rows are rebuilt, so a receiver that asks for rows finds the new ones.
    Notify(kMessageListTop, m_top);
    return 1;
}

int CListBox::OnHScroll(int32_t position, int)
{
    m_scrollX = std::max(position, 0);
    // A sideways move does not change which items show, so the rows are updated in place; rows
    // made later take m_scrollX in MakeItem.
    for (TRefPtr<CListItem>& item : m_items) {
        item->SetScrollX(m_scrollX);
        item->Refresh();
    }
    Refresh();
    return 1;
}

// ---- CDropList ----

bool CDropList::Create(const SUiRect& rect, CDialog* parent, CComboBox* combo, bool visible, bool disabled, bool markup,
                       bool noVertical, bool noHorizontal, CSkin* skin)
{
    // Set before the base class creates the control, so that GetParentDialog already answers the
    // combo box if asked meanwhile.
    m_combo = combo;
    uint32_t style = kStylePopup;
    if (visible)
        style |= kStyleVisible;
    if (disabled)
        style |= kStyleDisabled;
    // Markup travels as the border style, which CListBox::Create turns into kListMarkup.
    if (markup)
        style |= kStyleBorder;
    if (noVertical)
        style |= 0x10;
    if (noHorizontal)
        style |= 0x20;
    if (!CListBox::Create(style, rect, parent, 0, skin))
        return false;
    // The dialog serves for creation alone; afterwards the list's focus requests go to the combo
    // box through GetParentDialog.
    if (parent != nullptr)
        parent->RemoveChild(this);
    return true;
}

CUIElement* CDropList::GetParentDialog() { return m_combo; }

int CDropList::OnLeftDown(int32_t x, int32_t y, uint32_t buttons)
{
    // Besides holding the focus, this bit records that the mouse is in use; Notify reads it, and
    // OnKeyDown clears it.
    m_state |= kListKeepsFocus;
    return CListBox::OnLeftDown(x, y, buttons);
}

int CDropList::OnKeyDown(uint32_t key, uint32_t flags)
{
    if (KeyCharacter(key) == kKeyEnter) {
        if (m_combo == nullptr)
            return 0;
        // The reference keeps the combo box alive through the call. Enter is handed to it as a
        // press at (-1, -1) and does not activate a row.
        TRefPtr<CUIElement> combo(m_combo);
        return m_combo->OnLeftDown(-1, -1, 0);
    }
    m_state &= ~kListKeepsFocus;
    return CListBox::OnKeyDown(key, flags);
}

int CDropList::Notify(uint32_t code, int32_t lparam)
{
    if (m_combo == nullptr)
        return 0;
    // A value that comes from the mouse is passed as it is and one from the keys as its
    // complement, so item 3 arrives as 3 or as -4. Item 0 becomes -1, which keeps the two cases
    // apart.
    return m_combo->OnListNotify(code, (m_state & kListKeepsFocus) != 0 ? lparam : ~lparam);
}
