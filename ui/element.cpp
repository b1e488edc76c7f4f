#include "ui/element.h"

#include "ui/skin.h"
#include "ui/toolkit.h"

#include <climits>

CDrawBlock::~CDrawBlock()
{
    ReleaseRef(&m_caret);
    m_textQuads.SetSize(0);
    m_lines.clear();
    m_selectionQuads.SetSize(0);
    m_frameQuads.SetSize(0);
}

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

int CUIElement::Place(const SUiRect& rect, CSkin* skin)
{
    if (skin != nullptr) {
        if (skin->GetPart(0) == nullptr)
            return 0;
        const SUiRect frame = skin->GetFrame();
        const int32_t width = rect.Width() - frame.left - frame.right;
        const int32_t height = rect.Height() - frame.top - frame.bottom;
        if (width < 0 || height < 0)
            return 0;
        if (skin->m_fixedWidth > 0 && skin->m_fixedWidth != rect.Width())
            return 0;
        if (skin->m_fixedHeight > 0 && skin->m_fixedHeight != rect.Height())
            return 0;
    }
    m_skin = skin;
    m_rect = rect;
    m_placement = skin != nullptr ? kPlacedWithSkin : kPlacedPlain;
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

void CUIElement::Refresh()
{
    const int state = GetState();
    if (state < 0) {
        m_placement = (m_placement | kPlacedHidden) & ~kPlacedSkinBit;
    } else {
        m_placement &= ~kPlacedHidden;
        if (m_skin != nullptr)
            m_placement |= kPlacedSkinBit;
        // The block of this state goes first; one made earlier for it is reused.
        int32_t found = -1;
        for (int32_t i = 0; i < m_blocks.GetCount(); ++i)
            if (m_blocks[i] != nullptr && m_blocks[i]->m_partId == state)
                found = i;
        if (found < 0) {
            CDrawBlock* donor = GetFirstBlock();
            CDrawBlock* block = new CDrawBlock;
            block->m_partId = state;
            BuildFrame(block, donor);
            LayoutText(block, donor);
            m_blocks.SetSize(m_blocks.GetCount() + 1);
            found = m_blocks.GetCount() - 1;
            m_blocks[found] = block;
        }
        if (found != 0)
            std::swap(m_blocks[0], m_blocks[found]);
    }
    for (int32_t i = 0;; ++i) {
        CUIElement* child = GetChild(i);
        if (child == nullptr)
            break;
        child->Refresh();
    }
}

void CUIElement::Draw(uint32_t flags)
{
    if ((m_placement & kPlacedHidden) != 0)
        return;
    CToolkit& toolkit = Toolkit();
    if (CDrawBlock* block = GetFirstBlock()) {
        for (CDrawPartArray* list : {&block->m_frameQuads, &block->m_selectionQuads, &block->m_textQuads})
            for (CDrawPart* part : *list)
                if (part != nullptr)
                    part->Draw(toolkit.Renderer(), toolkit.GetFrameCounter(), flags);
        if (block->m_caret != nullptr)
            block->m_caret->Draw(toolkit.Renderer(), toolkit.GetFrameCounter(), flags);
    }
    for (int32_t i = 0;; ++i) {
        CUIElement* child = GetChild(i);
        if (child == nullptr)
            break;
        child->Draw(flags);
    }
}

int CUIElement::OffsetBy(int32_t dx, int32_t dy)
{
    for (CDrawBlock* block : m_blocks)
        if (block != nullptr)
            block->Offset(dx, dy);
    m_rect.Offset(dx, dy);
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
    int32_t edge = bottom ? INT32_MIN : INT32_MAX;
    for (int32_t index : line) {
        if (index < 0 || index >= block.m_textQuads.GetCount() || block.m_textQuads[index] == nullptr)
            continue;
        const SUiRect& r = block.m_textQuads[index]->m_rect;
        edge = bottom ? std::max(edge, r.bottom) : std::min(edge, r.top);
    }
    return edge;
}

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

void CUIElement::PlaceTextAboveClient()
{
    const CDrawBlock* block = GetFirstBlock();
    if (const auto* line = FirstNonEmptyLine(block, true))
        m_textOffset = GetClientRect().top - LineEdge(*block, *line, true);
}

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
    int32_t last = count - 1;
    for (int32_t i = first; i < count; ++i) {
        CDrawPart* q = firstQuad(i);
        if (q != nullptr && q->m_rect.bottom + m_textOffset >= client.bottom) {
            last = i;
            break;
        }
    }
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
