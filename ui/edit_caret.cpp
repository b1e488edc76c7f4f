// Edit mode of elements: the caret and selection quads over a laid-out text, and the character
// under a point. Both read the per-line edit records of the draw block: a line's quads are the
// block's text quads from the previous record's count up to its own, one per character.

#include "ui/element.h"
#include "ui/element_frame.h"
#include "ui/text/game_font.h"
#include "ui/skin.h"
#include "ui/text/text_markup.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The highest value of a 10-bit field is reserved for "none", so real positions end at 1022.
constexpr int32_t kPackedNone = 1023;
constexpr int32_t kCaretBlinkPeriod = 10;

// The selection word holds caret, start and end from the lowest bits up. Caret 5, start 2 and end
// 7 pack to 5 + (2 << 10) + (7 << 20), and a shift of 10 gives back 2.
int32_t Unpack(uint32_t word, int shift) { return static_cast<int32_t>((word >> shift) & 0x3FF); }

// The quads of line `line` of a block: [first, last) in its text quads, or false when the
// records do not match the quads.
bool LineQuads(const CDrawBlock& block, size_t line, int32_t* first, int32_t* last)
{
    *first = line == 0 ? 0 : block.m_editLines[line - 1].quadsAfter;
    *last = block.m_editLines[line].quadsAfter;
    // Callers index the text quads with this range, so it must be checked first. An empty range
    // passes, and callers test for it themselves.
    return *first >= 0 && *first <= *last && *last <= block.m_textQuads.GetCount();
}

// The quad of character `index` of a line whose quads start at `first`, or null.
CDrawPart* CharQuad(const CDrawBlock& block, const SEditLineRecord& record, int32_t first, int32_t last, int64_t index)
{
    // Characters map to quads by their distance from the line's first character: with first 12 and
    // firstChar 30, character 33 is quad 15. The range test comes before the cast to 32 bits.
    const int64_t at = first + (index - record.firstChar);
    if (at < first || at >= last)
        return nullptr;
    return block.m_textQuads[static_cast<int32_t>(at)];
}

} // namespace

// A caret of -1 means there is none; a missing start or end becomes kEditOpen, each independently
// of the other.
SEditSelection CUIElement::GetEditSelection()
{
    const uint32_t word = GetSelection();
    SEditSelection out;
    const int32_t caret = Unpack(word, 0), start = Unpack(word, 10), end = Unpack(word, 20);
    out.caret = caret == kPackedNone ? -1 : caret;
    out.start = start == kPackedNone ? kEditOpen : start;
    out.end = end == kPackedNone ? kEditOpen : end;
    return out;
}

void CUIElement::GetTextScroll(uint32_t format, int32_t* x, int32_t* y)
{
    *x = TextScrollX(format);
    *y = TextScrollY(format);
}

// Takes one of two routes: it copies the quads of a donor block with an equal selection, or builds
// them from the block's edit records. The second route needs the text quads, edit lines and top
// position to be filled in beforehand.
void CUIElement::BuildCaretAndSelection(CDrawBlock* block, CDrawBlock* donor)
{
    if (block == nullptr || m_skin == nullptr)
        return;
    const SEditSelection sel = GetEditSelection();
    const int state = GetState();
    uint16_t partId = 0;
    CSkinPart* part = GetStatePart(state, &partId);
    if (part == nullptr)
        return;
    // Stored so that this block can later serve as a donor and be compared.
    block->m_editSelection = sel;

    // Only the selections are compared, so the donor must hold the same text layout; its quads are
    // merely shifted.
    if (donor != nullptr && donor->m_editSelection == sel) {
        uint16_t donorId = 0;
        CSkinPart* donorPart = GetStatePart(donor->m_partId, &donorId);
        int32_t dx = 0, dy = 0;
        if (donorPart != nullptr) {
            // The text moves with the left and top borders of the state's part: a left border of 8
            // after one of 5 shifts the copies 3 to the right.
            dx = part->m_rects[kRectLeft].rect.Width() - donorPart->m_rects[kRectLeft].rect.Width();
            dy = part->m_rects[kRectTop].rect.Height() - donorPart->m_rects[kRectTop].rect.Height();
        }
        for (CDrawPart* quad : donor->m_selectionQuads) {
            CDrawPart* copy = new CDrawPart(*quad);
            copy->Offset(dx, dy);
            block->m_selectionQuads.Add(copy);
            // The list holds its own reference, so the one from new is given back.
            copy->Release();
        }
        if (sel.caret >= 0 && donor->m_caret != nullptr) {
            ReleaseRef(&block->m_caret);
            block->m_caret = new CDrawPart(*donor->m_caret);
            block->m_caret->Offset(dx, dy);
        }
        return;
    }

    // Leftovers are dropped first; the loop below relies on a null caret to know that none has
    // been placed yet.
    block->m_selectionQuads.SetSize(0);
    ReleaseRef(&block->m_caret);
    block->m_caret = nullptr;
    // White stays in use when the part has no text colour record.
    uint32_t colour = 0xFFFFFFFF;
    if (const int32_t* record = m_skin->FindPartRecord(partId, kTagTextColour))
        colour = static_cast<uint32_t>(record[0]);
    CGameFont* font = m_skin->GetPartFont(partId);

    // The selection picture: rectangle 0 of part 0 of the skin that record 1 of the frame names.
    const SSkinRect* selectionPiece = nullptr;
    CToolkitTexture* selectionTexture = nullptr;
    if (const int32_t* record = m_skin->FindPartRecord(0, kTagSelectionSkin)) {
        if (CSkin* skin = Toolkit().GetSkin(record[0]))
            if (CSkinPart* selectionPart = skin->GetPart(0)) {
                selectionPiece = &selectionPart->m_rects[kRectCentre];
                // The low 8 bits choose the texture and the bits above are passed on for the quad:
                // 0x305 gives texture 5 and 3. A negative value leaves the quad without a texture.
                if (selectionPiece->picture >= 0)
                    selectionTexture = Toolkit().GetTexture(selectionPiece->picture & 0xFF);
            }
    }
    // A reversed selection, such as start 7 and end 3, is not swapped; it draws nothing. The caret
    // is still built.
    const bool drawSelection = selectionPiece != nullptr && selectionPiece->rect.Width() > 0 &&
                               !(sel.end < sel.start && sel.start != kEditOpen);
    const SUiRect client = GetClientRect();
    const int32_t lineHeight = font != nullptr ? font->GetLineHeight() : 0;

    for (size_t i = 0; i < block->m_editLines.size(); ++i) {
        const SEditLineRecord& record = block->m_editLines[i];
        if (record.empty)
            continue;
        int32_t first = 0, last = 0;
        if (!LineQuads(*block, i, &first, &last) || first == last)
            continue;
        const int32_t f = record.firstChar, l = record.lastChar;
        const int32_t c = sel.caret;
        // A position shared by the end of one line and the start of the next goes to the earlier
        // line if that line has a quad for it, since only the first caret found is kept. A caret
        // on a line's first character also needs the record's firstUnclipped flag.
        if (font != nullptr && block->m_caret == nullptr && c >= 0 &&
            ((f < c && c <= l) || (c == f && record.firstUnclipped))) {
            if (CDrawPart* at = CharQuad(*block, record, first, last, c)) {
                const int32_t dx = font->GetShadowX();
                // With a negative shadow offset the caret is moved right by that amount: -2 adds
                // 2.
                const int32_t x = at->m_rect.left + (dx < 0 ? -dx : 0);
                const int64_t y64 = int64_t(block->m_editTopY) + int64_t(lineHeight) * int64_t(i);
                const int32_t y = static_cast<int32_t>(std::clamp<int64_t>(y64, INT32_MIN / 2, INT32_MAX / 2));
                block->m_caret = font->MakeGlyphQuad(u'|', x, y, client, colour, kCaretBlinkPeriod, 0, false, false);
            }
        }
        if (!drawSelection)
            continue;
        // A selection starting before this line, or with an open start, begins at the first quad;
        // one starting after the line leaves the pointer null and the line is skipped.
        CDrawPart* startQuad = nullptr;
        if (sel.start == kEditOpen || sel.start <= f)
            startQuad = block->m_textQuads[first];
        else if (sel.start <= l)
            startQuad = CharQuad(*block, record, first, last, sel.start);
        if (startQuad == nullptr || sel.end <= f)
            continue;
        int32_t right = 0;
        // The selection ends at the left edge of its end character. When it runs past the line, it
        // stops at the left edge of the last quad: with characters 0 to 4, a selection from 1 to 9
        // covers quads 1 to 3.
        if (sel.end > l)
            right = block->m_textQuads[last - 1]->m_rect.left;
        else if (CDrawPart* endQuad = CharQuad(*block, record, first, last, sel.end))
            right = endQuad->m_rect.left;
        else
            continue;
        const SUiRect rect{startQuad->m_rect.left, startQuad->m_rect.top, right, startQuad->m_rect.bottom};
        // Equal start and end give width 0 and therefore no quad.
        if (rect.Height() <= 0 || rect.Width() <= 0)
            continue;
        AddPatchQuad(block->m_selectionQuads, rect, selectionPiece->rect, selectionTexture,
                     selectionPiece->picture >= 0 ? selectionPiece->picture >> 8 : 0, 0);
    }
}

// Gives -1 when no line is hit, and otherwise a character of the line, even for a point beside its
// text.
int32_t CUIElement::CharFromPoint(int32_t x, int32_t y)
{
    CDrawBlock* block = GetFirstBlock();
    if ((m_placement & kPlacedHidden) != 0 || block == nullptr || block->m_editLines.empty() || !m_rect.Contains(x, y))
        return -1;
    uint16_t partId = 0;
    GetStatePart(block->m_partId, &partId);
    const CGameFont* font = m_skin != nullptr ? m_skin->GetPartFont(partId) : nullptr;
    if (font == nullptr || font->GetLineHeight() <= 0)
        return -1;
    const int64_t line = (int64_t(y) - int64_t(block->m_editTopY)) / font->GetLineHeight();
    if (line < 0 || line >= static_cast<int64_t>(block->m_editLines.size()))
        return -1;
    const SEditLineRecord& record = block->m_editLines[static_cast<size_t>(line)];
    if (record.empty)
        return -1;
    int32_t first = 0, last = 0;
    // A line without usable quads can still take the caret at its first character.
    if (!LineQuads(*block, static_cast<size_t>(line), &first, &last) || first == last)
        return record.firstChar;
    if (x < block->m_textQuads[first]->m_rect.left)
        return record.firstChar;
    for (int32_t q = first; q < last; ++q) {
        const SUiRect& r = block->m_textQuads[q]->m_rect;
        // The right edge is excluded, so a point on the border of two touching quads belongs to
        // the right one.
        if (r.left <= x && x < r.right)
            return record.firstChar + (q - first);
    }
    // No quad contains the point, usually because it lies right of the text, so the last character
    // is taken: firstChar 30 with quads 12 to 16 gives 34.
    return record.firstChar + (last - first - 1);
}
