/*
 * Keeps a small cache of ready-made pictures for each interface element and paints the front one.
 * Placing an element stores its rectangle and empties the cache; Refresh then brings a picture
 * matching the current state, text and selection to slot 0, and only after that can the element be
 * drawn or hit. Draw and Refresh run on the element first and then on its children. Quads hold
 * screen coordinates, so moving an element shifts its cached pictures, while scrolling text leaves
 * the quads alone and adds m_textOffset at draw time.
 */
#include "ui/element.h"

#include "ui/text/game_font.h"
#include "ui/skin.h"
#include "ui/text/text_markup.h"
#include "ui/toolkit.h"

#include <climits>

CDrawBlock::~CDrawBlock()
{
    // The caret is a raw pointer that holds a reference, so unlike the quad arrays it has to be
    // released by hand.
    ReleaseRef(&m_caret);
    m_textQuads.SetSize(0);
    m_lines.clear();
    m_selectionQuads.SetSize(0);
    m_frameQuads.SetSize(0);
}

// Shifts the quads in place, so a cached picture stays usable after a move without a new layout.
void CDrawBlock::Offset(int32_t dx, int32_t dy)
{
    for (CDrawPartArray* list : {&m_frameQuads, &m_selectionQuads, &m_textQuads})
        for (CDrawPart* part : *list)
            if (part != nullptr)
                part->Offset(dx, dy);
    if (m_caret != nullptr)
        m_caret->Offset(dx, dy);
    m_editTopY += dy;
}

CUIElement::CUIElement() = default;

CUIElement::~CUIElement() { m_blocks.SetSize(0); }

// Returns 0 before any member is written, so a refused placement leaves the element as it was.
int CUIElement::Place(const SUiRect& rect, CSkin* skin)
{
    if (skin != nullptr) {
        if (skin->GetPart(0) == nullptr)
            return 0;
        // The frame holds four border widths, not a rectangle. With borders of 8 and 8, a width of
        // 100 leaves 84, while a width of 10 gives -6 and is refused; exactly 0 is accepted.
        const SUiRect frame = skin->GetFrame();
        const int32_t width = rect.Width() - frame.left - frame.right;
        const int32_t height = rect.Height() - frame.top - frame.bottom;
        if (width < 0 || height < 0)
            return 0;
        // A fixed size of 0 or less puts no limit on that dimension.
        if (skin->m_fixedWidth > 0 && skin->m_fixedWidth != rect.Width())
            return 0;
        if (skin->m_fixedHeight > 0 && skin->m_fixedHeight != rect.Height())
            return 0;
    }
    m_skin = skin;
    m_rect = rect;
    // kPlacedWithSkin (0x41) contains the kPlacedPlain bit, so the test at the top of Refresh lets
    // both kinds through.
    m_placement = skin != nullptr ? kPlacedWithSkin : kPlacedPlain;
    // The old pictures belong to the previous rectangle and skin. With none left, HitTest fails
    // until the next Refresh.
    m_blocks.SetSize(0);
    return 1;
}

SUiRect CUIElement::GetClientRect()
{
    SUiRect client = m_rect;
    if (m_skin != nullptr) {
        const SUiRect frame = m_skin->GetFrame();
        client.left += frame.left;
        client.top += frame.top;
        client.right -= frame.right;
        client.bottom -= frame.bottom;
    }
    return client;
}

SUiRect CUIElement::GetContentSize()
{
    const SUiRect content = GetContentRect();
    return {0, 0, content.Width(), content.Height()};
}

bool CUIElement::HitTest(int32_t x, int32_t y)
{
    return m_rect.Contains(x, y) && m_blocks.GetCount() > 0 && (m_placement & kPlacedHidden) == 0;
}

// Slot 0 is the picture that gets drawn. A matching cached block is moved there, otherwise a new
// one is built, borrowing what it can from the blocks already cached.
void CUIElement::Refresh()
{
    if ((m_placement & kPlacedPlain) == 0)
        return;
    Toolkit().CountRefresh();
    const int state = GetState();
    // A negative state hides the element but keeps its blocks for when it returns. Children are
    // not refreshed, and Draw does not reach them while the hidden bit is set. For example, flags
    // 0x41 become 0x81.
    if (state < 0) {
        m_placement = (m_placement | kPlacedHidden) & ~kPlacedSkinBit;
        return;
    }
    if (m_skin == nullptr) {
        // Nothing to draw; one empty block per state still makes the element hittable.
        int32_t found = -1;
        for (int32_t i = 0; i < m_blocks.GetCount() && found < 0; ++i)
            if (m_blocks[i]->m_partId == state)
                found = i;
        if (found < 0) {
            CDrawBlock* block = new CDrawBlock;
            block->m_partId = state;
            m_blocks.InsertAt(0, block);
            // The array holds its own reference, so the one from creation is given up here.
            block->Release();
            if (m_blocks.GetCount() > kMaxDrawBlocks)
                m_blocks.SetSize(kMaxDrawBlocks);
        } else if (found > 0) {
            std::swap(m_blocks[0], m_blocks[found]);
        }
    } else {
        // These values are read once and form the key a cached block must match.
        const CRefWString text = GetDisplayText();
        const uint32_t format = GetTextFormat();
        const uint32_t selection = GetSelection();
        // Outside edit mode the default record is used, so this field compares equal and cannot
        // spoil a match.
        const SEditSelection edit = (format & kTextEditBit) != 0 ? GetEditSelection() : SEditSelection{};
        int32_t scrollX = 0, scrollY = 0;
        GetTextScroll(format, &scrollX, &scrollY);
        uint16_t partId = 0;
        const CSkinPart* part = GetStatePart(state, &partId);
        const CGameFont* font = part != nullptr ? m_skin->GetPartFont(partId) : nullptr;
        const SUiRect size = part != nullptr ? part->m_rects[kRectCentre].rect : SUiRect{};
        int32_t hit = -1;
        CDrawBlock* frameDonor = nullptr;
        CDrawBlock* layoutDonor = nullptr;
        // Looks for three things: an exact match, a block of the same state whose frame can be
        // reused, and a block of another state whose text layout can be reused. When a button goes
        // from state 0 to 4 with the same label, block 0 can lend its text; going back to 0 is
        // then an exact match.
        for (int32_t i = 0; i < m_blocks.GetCount(); ++i) {
            CDrawBlock* block = m_blocks[i];
            if (block->m_partId == state) {
                if (block->m_text == text && block->m_format == format && block->m_selection == selection &&
                    block->m_editSelection == edit && block->m_scrollX == scrollX && block->m_scrollY == scrollY) {
                    hit = i;
                    break;
                }
                if (frameDonor == nullptr)
                    frameDonor = block;
            } else if (layoutDonor == nullptr && block->m_text == text && block->m_format == format &&
                       block->m_scrollX == scrollX && block->m_scrollY == scrollY && block->m_partId >= 0) {
                uint16_t otherId = 0;
                const CSkinPart* other = GetStatePart(block->m_partId, &otherId);
                // Layout depends on the font and on the space for the text, so both must agree
                // before the quads of another state can be taken over.
                if (other != nullptr && part != nullptr && m_skin->GetPartFont(otherId) == font &&
                    other->m_rects[kRectCentre].rect.Width() == size.Width() &&
                    other->m_rects[kRectCentre].rect.Height() == size.Height())
                    layoutDonor = block;
            }
        }
        if (hit > 0) {
            // Holds a reference across the removal; without it RemoveAt could destroy the block
            // before it is inserted again.
            TRefPtr<CDrawBlock> moved(m_blocks[hit]);
            m_blocks.RemoveAt(hit);
            m_blocks.InsertAt(0, moved.Get());
        } else if (hit < 0) {
            // Adopt takes over the reference from creation, so no separate Release is needed here.
            TRefPtr<CDrawBlock> block = TRefPtr<CDrawBlock>::Adopt(new CDrawBlock);
            block->m_partId = state;
            block->m_format = format;
            block->m_text = text;
            block->m_selection = selection;
            block->m_editSelection = edit;
            block->m_scrollX = scrollX;
            block->m_scrollY = scrollY;
            // The donors are plain pointers into m_blocks, so all building must finish before the
            // insertion and trimming below, which may drop a donor.
            BuildFrame(block.Get(), frameDonor);
            // An edit field is laid out even when empty, because the caret step that follows works
            // on a laid-out block.
            if (!text.View().empty() || (format & kTextEditBit) != 0)
                LayoutText(block.Get(), layoutDonor);
            if ((format & kTextEditBit) != 0)
                BuildCaretAndSelection(block.Get(), layoutDonor);
            m_blocks.InsertAt(0, block.Get());
            // New blocks enter at the front, so trimming drops those at the back.
            if (m_blocks.GetCount() > kMaxDrawBlocks)
                m_blocks.SetSize(kMaxDrawBlocks);
        }
    }
    m_placement &= ~(kPlacedHidden | kPlacedSkinBit);
    // Children are numbered from 0 without gaps; the first null ends the walk.
    for (int32_t i = 0;; ++i) {
        CUIElement* child = GetChild(i);
        if (child == nullptr)
            break;
        child->Refresh();
    }
}

void CUIElement::Draw(uint32_t flags)
{
    if ((m_placement & kPlacedHidden) != 0 || m_blocks.GetCount() == 0)
        return;
    DrawBlocks(flags);
    for (int32_t i = 0;; ++i) {
        CUIElement* child = GetChild(i);
        if (child == nullptr)
            break;
        // The overlay flag applies to this element only and is not passed down.
        child->Draw(flags & ~kDrawOverlay);
    }
}

void CUIElement::DrawBlocks(uint32_t flags)
{
    CDrawBlock* block = GetFirstBlock();
    if (block == nullptr)
        return;
    CToolkit& toolkit = Toolkit();
    IToolkitRenderer& renderer = toolkit.Renderer();
    const uint32_t frame = toolkit.GetFrameCounter();
    // Runs before the visible lines are worked out, so an offset moved by the scroll function
    // takes effect in this same frame.
    if (m_scrollState != 0)
        StepTextScroll(frame, m_scrollMode);
    renderer.SetDither(true);
    for (CDrawPart* part : block->m_frameQuads)
        part->Draw(renderer, frame, flags);
    for (CDrawPart* part : block->m_selectionQuads)
        part->Draw(renderer, frame, flags);
    renderer.SetDither(false);
    if (IsScrollingText() == 0) {
        for (CDrawPart* part : block->m_textQuads)
            part->Draw(renderer, frame, flags);
    } else {
        if (m_linesDirty != 0)
            UpdateVisibleLines();
        const int32_t lineCount = static_cast<int32_t>(block->m_lines.size());
        bool stopped = false;
        // With no visible line both bounds are -1 and the loop does not run.
        for (int32_t line = m_firstVisibleLine; line >= 0 && line <= m_lastVisibleLine && line < lineCount && !stopped;
             ++line) {
            const std::vector<int32_t>& runs = block->m_lines[static_cast<size_t>(line)];
            for (int32_t run = 0; run < static_cast<int32_t>(runs.size()); ++run) {
                const int32_t index = runs[static_cast<size_t>(run)];
                if (index < 0 || index >= block->m_textQuads.GetCount())
                    continue;
                // A zero result means the run is not fully revealed; it and everything after it
                // wait for a later frame.
                if (block->m_textQuads[index]->DrawScrolled(renderer, frame, m_textOffset, flags) != 0)
                    continue;
                // Not revealed yet: follow the reveal down when it reaches below the box.
                int32_t nextLine = line, nextRun = run;
                // NextRun moves copies, so the loop's own counters stay untouched.
                if (CDrawPart* next = NextRun(&nextLine, &nextRun))
                    ScrollRunIntoView(next);
                m_linesDirty = 1;
                // The break leaves only the inner loop; this flag ends the outer one.
                stopped = true;
                break;
            }
        }
    }
    if (block->m_caret != nullptr)
        block->m_caret->Draw(renderer, frame, flags);
    renderer.SetDither(true);
}

// Steps over empty lines: with lines {0,1}, {}, {2}, the run after (0,1) is (2,0). When null is
// returned, *line and *run keep their values.
CDrawPart* CUIElement::NextRun(int32_t* line, int32_t* run)
{
    CDrawBlock* block = GetFirstBlock();
    if (block == nullptr || *line < 0)
        return nullptr;
    const auto& lines = block->m_lines;
    int32_t l = *line, r = *run + 1;
    while (l < static_cast<int32_t>(lines.size())) {
        const auto& runs = lines[static_cast<size_t>(l)];
        if (r < static_cast<int32_t>(runs.size())) {
            const int32_t index = runs[static_cast<size_t>(r)];
            if (index < 0 || index >= block->m_textQuads.GetCount())
                return nullptr;
            *line = l;
            *run = r;
            return block->m_textQuads[index];
        }
        ++l;
        r = 0;
    }
    return nullptr;
}

bool CUIElement::ScrollRunIntoView(CDrawPart* run)
{
    const int32_t bottom = GetClientRect().bottom;
    // With a client bottom of 200, a run bottom of 190 and an offset of 30, the run would end at
    // 220, so the offset becomes 10. Text that already fits is not moved.
    if (bottom < run->m_rect.bottom + m_textOffset) {
        m_textOffset = bottom - run->m_rect.bottom;
        OnTextScrolled();
    }
    return static_cast<uint32_t>(bottom) < static_cast<uint32_t>(run->m_rect.bottom + m_textOffset);
}

// Keeps the current skin and, unlike Place, does not test the rectangle against it.
void CUIElement::SetRectangle(const SUiRect& rect)
{
    m_rect = rect;
    m_placement = kPlacedWithSkin;
    m_blocks.SetSize(0);
}

int CUIElement::OffsetBy(int32_t dx, int32_t dy)
{
    // Every cached block moves, not just the first, since any of them may come back to the front
    // later.
    for (CDrawBlock* block : m_blocks)
        if (block != nullptr)
            block->Offset(dx, dy);
    m_rect.Offset(dx, dy);
    // Called once the element's own rectangle has moved but before its children have.
    OnOffset(dx, dy);
    for (int32_t i = 0;; ++i) {
        CUIElement* child = GetChild(i);
        if (child == nullptr)
            break;
        child->OffsetBy(dx, dy);
    }
    return 1;
}

// The extreme edge among the quads of one line: the largest bottom or the smallest top.
static int32_t LineEdge(const CDrawBlock& block, const std::vector<int32_t>& line, bool bottom)
{
    // Starts at the opposite extreme so the first valid quad wins; a line without valid quads
    // returns this start value.
    int32_t edge = bottom ? INT32_MIN : INT32_MAX;
    for (int32_t index : line) {
        if (index < 0 || index >= block.m_textQuads.GetCount() || block.m_textQuads[index] == nullptr)
            continue;
        const SUiRect& r = block.m_textQuads[index]->m_rect;
        edge = bottom ? std::max(edge, r.bottom) : std::min(edge, r.top);
    }
    return edge;
}

// Also returns null for a null block, so callers may dereference the block once they have a line.
// The pointer leads into m_lines and lasts only while that is unchanged.
static const std::vector<int32_t>* FirstNonEmptyLine(const CDrawBlock* block, bool fromEnd)
{
    if (block == nullptr)
        return nullptr;
    const auto& lines = block->m_lines;
    for (size_t k = 0; k < lines.size(); ++k) {
        const auto& line = lines[fromEnd ? lines.size() - 1 - k : k];
        if (!line.empty())
            return &line;
    }
    return nullptr;
}

// Puts the bottom of the last non-empty line on the client top: with top 100 and line bottom 340
// the offset is -240.
void CUIElement::PlaceTextAboveClient()
{
    const CDrawBlock* block = GetFirstBlock();
    if (const auto* line = FirstNonEmptyLine(block, true))
        m_textOffset = GetClientRect().top - LineEdge(*block, *line, true);
}

// Puts the top of the first non-empty line on the client bottom: with bottom 300 and line top 100
// the offset is 200.
void CUIElement::PlaceTextBelowClient()
{
    const CDrawBlock* block = GetFirstBlock();
    if (const auto* line = FirstNonEmptyLine(block, false))
        m_textOffset = GetClientRect().bottom - LineEdge(*block, *line, false);
}

void CUIElement::StepTextScroll(uint32_t now, int32_t mode)
{
    if (m_scrollState == 1) {
        const CDrawBlock* block = GetFirstBlock();
        // Modes 0 and 2 start with text in view, the first line at the top or the last line at the
        // bottom. Modes 1 and 3 start with it just outside, above or below. Other values keep the
        // current offset.
        switch (mode) {
        case 0:
            if (const auto* line = FirstNonEmptyLine(block, false))
                m_textOffset = GetClientRect().top - LineEdge(*block, *line, false);
            break;
        case 2:
            if (const auto* line = FirstNonEmptyLine(block, true))
                m_textOffset = GetClientRect().bottom - LineEdge(*block, *line, true);
            break;
        case 1:
            PlaceTextAboveClient();
            break;
        case 3:
            PlaceTextBelowClient();
            break;
        default:
            break;
        }
        m_scrollStart = now;
        m_scrollState = 2;
    }
    if (m_scrollFunction != nullptr) {
        const int32_t before = m_textOffset;
        // The unsigned subtraction gives the right number of elapsed frames even if the counter
        // wraps.
        m_scrollFunction(this, now - m_scrollStart, &m_textOffset);
        if (m_textOffset != before)
            m_linesDirty = 1;
    }
}

void CUIElement::UpdateVisibleLines()
{
    CDrawBlock* block = GetFirstBlock();
    if (block == nullptr)
        return;
    const SUiRect client = GetClientRect();
    const auto& lines = block->m_lines;
    const int32_t count = static_cast<int32_t>(lines.size());
    // The first quad stands for its whole line; null means the line has no say in the range.
    auto firstQuad = [&](int32_t line) -> CDrawPart* {
        if (lines[line].empty())
            return nullptr;
        const int32_t index = lines[line][0];
        return index >= 0 && index < block->m_textQuads.GetCount() ? block->m_textQuads[index] : nullptr;
    };
    auto forQuads = [&](int32_t line, auto&& action) {
        for (int32_t index : lines[line])
            if (index >= 0 && index < block->m_textQuads.GetCount() && block->m_textQuads[index] != nullptr)
                action(*block->m_textQuads[index]);
    };
    auto restore = [](CDrawPart& q) {
        q.m_visibleTop = q.m_rect.top;
        q.m_visibleBottom = q.m_rect.bottom;
        q.m_topVCorrection = 0.0f;
        q.m_bottomVCorrection = 0.0f;
    };

    // Lines whose first quad ends above the client top lie before the visible range.
    int32_t first = 0;
    for (int32_t i = 0; i < count; ++i) {
        CDrawPart* q = firstQuad(i);
        if (q != nullptr && q->m_rect.bottom + m_textOffset < client.top)
            first = i + 1;
    }
    while (first < count && lines[first].empty())
        ++first;
    // Stays at the final line when the text ends before the client bottom.
    int32_t last = count - 1;
    for (int32_t i = first; i < count; ++i) {
        CDrawPart* q = firstQuad(i);
        if (q != nullptr && q->m_rect.bottom + m_textOffset >= client.bottom) {
            last = i;
            break;
        }
    }
    // Undoes earlier cuts on every line, because a line that was at an edge may now lie in the
    // middle.
    for (int32_t i = 0; i < count; ++i)
        forQuads(i, restore);
    if (first < count) {
        forQuads(first, [&](CDrawPart& q) {
            const int32_t cut = client.top - m_textOffset - q.m_rect.top;
            q.m_visibleTop = std::max(q.m_rect.top, client.top - m_textOffset);
            const int32_t height = q.m_rect.Height();
            if (height > 0 && cut > 0 && cut < height)
                q.m_topVCorrection = (q.m_uv[3] - q.m_uv[2]) * (float(cut) / float(height));
        });
        // If one line is both first and last, it receives both cuts, which use separate fields.
        forQuads(last, [&](CDrawPart& q) {
            const int32_t cut = q.m_rect.bottom - (client.bottom - m_textOffset);
            q.m_visibleBottom = std::min(q.m_rect.bottom, client.bottom - m_textOffset);
            const int32_t height = q.m_rect.Height();
            if (height > 0 && cut > 0 && cut < height)
                q.m_bottomVCorrection = (q.m_uv[3] - q.m_uv[2]) * (float(cut) / float(height));
        });
    }
    m_firstVisibleLine = first < count ? first : -1;
    m_lastVisibleLine = first < count ? last : -1;
    m_linesDirty = 0;
}

// An element without a parent is its own root, and null gives null.
CUIElement* GetRoot(CUIElement* element)
{
    while (element != nullptr) {
        CUIElement* parent = element->GetParentDialog();
        if (parent == nullptr)
            break;
        element = parent;
    }
    return element;
}
