// Laying an element's text out into glyph quads (CUIElement::LayoutText): the lines come from
// SplitTextLines, each line is read by ParseRichText under the markup, and wrapped paragraphs
// are collected word by word by a paragraph builder that breaks, aligns and stacks their lines
// when they close.

#include "ui/element.h"
#include "ui/text/game_font.h"
#include "ui/skin.h"
#include "ui/text/text_measure.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

namespace {

// A stop opens a column that reaches to the next stop, or to the client width for the last one.
// The stops outlive the line that defined them, so later lines of the same text start in the first
// column.
struct STabStop {
    int32_t position = 0; // pixels from the line's start x
    char16_t align = u'l';
};

// Classes of the last character a paragraph saw.
enum class ECharClass { kSpace, kUnderscore, kPicture, kLetter };

using CQuadList = std::vector<int32_t>;

// The lines of an open paragraph, each a list of words, each a list of text quad indices.
struct SParagraph {
    bool open = false;
    // All x values are absolute pixels. While the paragraph is open `y` is the one baseline its
    // lines share; only closing spreads them downwards.
    int32_t left = 0, right = 0, firstStart = 0, pen = 0, y = 0, spacing = 0;
    char16_t align = u'l';
    // Class of the previous item, not the current one: AddToWord and ParagraphPlace read it to
    // tell whether the next quad continues a word.
    ECharClass last = ECharClass::kSpace;
    // Holds at least one line while the paragraph is open, since Wrap, AddToWord and
    // ParagraphPlace call back() on it unchecked.
    std::vector<std::vector<CQuadList>> lines;
    // Indices into `lines` as collected, empty lines included.
    std::unordered_set<int32_t> forcedBreaks; // lines ended by a forced break
};

// One object lays out one whole text: ParseRichText is called for its lines in order, then
// CloseParagraph if a paragraph is still open. Font, colour, blink, reveal, tab stops and an open
// paragraph carry over from line to line; the current column, its overflow and the white flag
// start afresh on each line.
class CTextLayout {
public:
    CTextLayout(CUIElement& element, CDrawBlock& block, const SUiRect& clip, uint32_t format, CGameFont* font,
                uint32_t colour, int32_t textLength)
        : m_element(element), m_block(block), m_clip(clip), m_format(format), m_elementFont(font), m_font(font),
          m_startColour(colour), m_colour(colour), m_textLength(textLength), m_revealClock(Toolkit().GetFrameCounter())
    {
    }
    ~CTextLayout() { ReleaseRef(&m_sound); }

    // Lays out one line (its text ends with the character that ended it, or a space); y moves
    // from the line's top to the next line's. Writes the line's edit record when asked.
    void ParseRichText(std::u16string_view line, int32_t firstIndex, int32_t startX, int32_t* y,
                       SEditLineRecord* record);
    // Aligns and stacks the collected lines and adds their run lists to the block. `y` is only
    // written: it receives the paragraph's own final y, whatever it held before.
    void CloseParagraph(int32_t* y, int32_t startX);
    bool ParagraphOpen() const { return m_para.open; }

private:
    CDrawPart* Quad(int32_t index) const { return m_block.m_textQuads[index]; }
    // Takes over the caller's reference: the array holds the quad from here on, so a caller must
    // not release it again. The index stays the quad's name in words, columns and run lists.
    int32_t AddQuad(CDrawPart* quad)
    {
        const int32_t index = m_block.m_textQuads.Add(quad);
        quad->Release();
        return index;
    }
    // Turns true in the middle of a text, as soon as a paragraph opens; pictures placed after that
    // are no longer cut to the clip rectangle.
    bool Scrolling() const { return m_element.m_scrollingText != 0; }
    int32_t Space() const { return m_font->GetAdvance(u' '); }

    void HandleTag(const SMarkupTag& tag, int32_t charIndex, int32_t startX, int32_t baseline, int32_t* pen,
                   SEditLineRecord* record);
    void DrawCharacter(char16_t c, int32_t charIndex, int32_t startX, int32_t baseline, int32_t* pen,
                       SEditLineRecord* record);
    void DrawUnderscore(int32_t baseline, int32_t pen);
    void DrawPicture(const SMarkupTag& tag, int32_t charIndex, int32_t startX, int32_t baseline, int32_t* pen,
                     SEditLineRecord* record);
    // Files a made quad: the run list, the tab column, the paragraph word, the reveal, the edit
    // record.
    void FileQuad(int32_t index, bool white, int32_t charIndex, int32_t intendedLeft, SEditLineRecord* record);
    void Reveal(CDrawPart* quad, bool white);
    // Whether the character of that advance is dropped from its tab column.
    bool DroppedFromColumn(int32_t startX, int32_t pen, int32_t advance);
    void MoveToStop(int32_t index, int32_t startX, int32_t* pen);
    // Paragraph: where the next item of that width goes (a wrap when it passes the right edge).
    int32_t ParagraphPlace(int32_t width, bool white);
    void Wrap(bool insideWord);
    void AddToWord(int32_t index);
    void MoveQuads(const CQuadList& quads, int32_t dx, int32_t dy);
    void AlignColumns(int32_t startX);

    CUIElement& m_element;
    CDrawBlock& m_block;
    SUiRect m_clip;
    uint32_t m_format;
    CGameFont* m_elementFont;
    CGameFont* m_font;
    uint32_t m_startColour;
    uint32_t m_colour;
    int32_t m_textLength;
    int32_t m_blinkPeriod = 0;
    // Start in the high 16 bits, length in the low 16.
    uint32_t m_blinkWord = 0;
    // Mode letter in the high 16 bits ('c' per character, 'w' per word), frames per step in the
    // low 16; 0 means no reveal.
    uint32_t m_revealWord = 0;
    // The frame at which the next revealed quad appears. It starts at the current frame and only
    // moves forward, over all lines of the text.
    uint32_t m_revealClock;
    CRefObject* m_sound = nullptr; // counted
    bool m_lastWhite = true;       // for word reveals
    std::vector<STabStop> m_stops;
    // Index of the current column, -1 for none; stays -1 while a paragraph is open.
    int32_t m_tab = -1;
    // Once set, the rest of the column is dropped until MoveToStop clears it.
    bool m_overflow = false;
    // Kept the same length as m_stops, because FileQuad indexes it with m_tab.
    std::vector<CQuadList> m_columns; // per tab stop, its quads on this line (not left-aligned)
    SParagraph m_para;
    int32_t m_lineBottom = 0;      // the bottom of the current line (baseline + descent part)
    int32_t m_closedY = INT32_MIN; // the y below a paragraph closed on the current line
    bool m_atLineEnd = false;      // the character being drawn ends its line
};

// Decides where paragraphs may break and where word reveals step. A no-break space (160) is not in
// the list, so it counts as a letter and holds its word together.
bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == 240; }

// With stops at 0 and 50 and startX 10, the first column spans 10 to 60: a character of advance 8
// at pen 55 would end at 63 and is dropped. The last column has no right limit here.
bool CTextLayout::DroppedFromColumn(int32_t startX, int32_t pen, int32_t advance)
{
    if (m_tab < 0 || m_para.open || m_tab >= static_cast<int32_t>(m_stops.size()))
        return false;
    const int32_t stop = startX + m_stops[static_cast<size_t>(m_tab)].position;
    const bool last = m_tab + 1 >= static_cast<int32_t>(m_stops.size());
    const int32_t next = last ? INT32_MAX : startX + m_stops[static_cast<size_t>(m_tab) + 1].position;
    // The pen can lie left of its stop when a tag has moved the current stop to the right.
    if (pen < stop || (!last && pen + advance > next))
        m_overflow = true;
    // Answers the kept flag, not just this test, so a narrow character after a dropped wide one
    // does not slip into the gap.
    return m_overflow;
}

// The index must be a valid one of m_stops; the callers check it.
void CTextLayout::MoveToStop(int32_t index, int32_t startX, int32_t* pen)
{
    m_tab = index;
    *pen = startX + m_stops[static_cast<size_t>(index)].position;
    m_overflow = false;
}

void CTextLayout::MoveQuads(const CQuadList& quads, int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    for (int32_t index : quads)
        Quad(index)->Offset(dx, dy);
}

// White characters get no appear frame, as there is nothing to show. The quad takes its own
// reference to the sound, so it may outlive this layout and a later change of sound.
void CTextLayout::Reveal(CDrawPart* quad, bool white)
{
    if (m_revealWord == 0 || white)
        return;
    quad->m_appearFrame = m_revealClock;
    if (m_sound != nullptr) {
        m_sound->AddRef();
        ReleaseRef(&quad->m_sound);
        quad->m_sound = m_sound;
    }
}

void CTextLayout::FileQuad(int32_t index, bool white, int32_t charIndex, int32_t intendedLeft, SEditLineRecord* record)
{
    CDrawPart* quad = Quad(index);
    if (record != nullptr) {
        if (record->empty) {
            record->empty = false;
            record->firstChar = charIndex;
            // A glyph cut at the left edge has a larger left side than intended, which is how the
            // record learns that its first character is clipped.
            record->firstUnclipped = quad->m_rect.left == intendedLeft;
        }
        record->lastChar = charIndex;
    }
    // Quads of an open paragraph are left out here, because their final lines are known only when
    // it closes; CloseParagraph adds their run lists then.
    if (!m_para.open && !m_block.m_lines.empty() && (!white || !m_para.open))
        m_block.m_lines.back().push_back(index);
    // The character that ends the line belongs to no column: a column ends at its last glyph.
    if (m_tab >= 0 && !m_para.open && !m_atLineEnd && m_stops[static_cast<size_t>(m_tab)].align != u'l')
        m_columns[static_cast<size_t>(m_tab)].push_back(index);
    if (m_para.open && !white)
        AddToWord(index);
    Reveal(quad, white);
}

void CTextLayout::AddToWord(int32_t index)
{
    auto& line = m_para.lines.back();
    // Works only because callers update m_para.last after filing the quad: here it still describes
    // the character before.
    if (line.empty() || m_para.last == ECharClass::kSpace)
        line.emplace_back();
    line.back().push_back(index);
}

// Example for a word moved down: left edge 10, word starting at 90, pen at 115. The shift is -80,
// so the word starts at 10 and the pen follows to 35, right behind it.
void CTextLayout::Wrap(bool insideWord)
{
    auto& previous = m_para.lines.back();
    std::vector<CQuadList> moved;
    if (insideWord && previous.size() > 1) {
        // The whole last word goes down to the new line.
        moved.push_back(std::move(previous.back()));
        previous.pop_back();
        const int32_t dx = m_para.left - Quad(moved[0].front())->m_rect.left;
        MoveQuads(moved[0], dx, 0);
        m_para.pen += dx;
    } else {
        m_para.pen = m_para.left;
        // A word longer than the line is cut here: the next character starts a new word.
        m_para.last = ECharClass::kSpace;
    }
    // Must stay the last step: growing `lines` may move its elements and would leave the reference
    // `previous` dangling.
    m_para.lines.push_back(std::move(moved));
}

// With the right edge at 100, a glyph of width 8 at pen 96 would end at 104 and wraps first. The
// returned x is the pen after such a wrap.
int32_t CTextLayout::ParagraphPlace(int32_t width, bool white)
{
    // A glyph wider than the whole paragraph is still placed on an empty line; wrapping would only
    // leave an empty line behind and not help it fit.
    const bool lineHasQuads = !m_para.lines.back().empty();
    if (m_para.pen + width > m_para.right && (lineHasQuads || white))
        Wrap(!white && m_para.last != ECharClass::kSpace);
    const int32_t x = m_para.pen;
    m_para.pen += width;
    return x;
}

// Draws the mnemonic mark at the pen without advancing it, so the next character lands above it.
// In a paragraph the mark joins the word of that character and moves down with it when the word
// wraps.
void CTextLayout::DrawUnderscore(int32_t baseline, int32_t pen)
{
    const int32_t x = m_para.open ? m_para.pen : pen;
    const int32_t y = (m_para.open ? m_para.y : baseline) - m_font->GetAscent();
    CDrawPart* quad =
        m_font->MakeGlyphQuad(u'_', x, y, m_clip, m_colour, m_blinkPeriod, m_blinkWord, false, Scrolling());
    if (quad == nullptr)
        return;
    const int32_t index = AddQuad(quad);
    // Passes no edit record and the index -1, since the mark stands for no character of the text.
    FileQuad(index, false, -1, x, nullptr);
    if (m_para.open)
        m_para.last = ECharClass::kUnderscore;
}

// Order matters: the column check comes first, so a dropped character neither moves the pen nor
// steps the reveal clock. In a paragraph the position comes from ParagraphPlace, and the caller's
// pen is kept equal to the paragraph's.
void CTextLayout::DrawCharacter(char16_t c, int32_t charIndex, int32_t startX, int32_t baseline, int32_t* pen,
                                SEditLineRecord* record)
{
    const bool edit = (m_format & eTextEdit) != 0;
    const int32_t space = Space();
    int32_t advance = m_font->GetAdvance(c);
    const bool control = !edit && (c == u'\t' || c == u'\f');
    // Outside edit mode a tab is a fixed 8 spaces, while a form feed goes to the next multiple of
    // 8 spaces counted from x 0. With a space of 5 and the pen at 93 it advances (93 / 40 + 1) *
    // 40 - 93 = 27.
    if (!edit && c == u'\t')
        advance = 8 * space;
    else if (!edit && c == u'\f')
        advance = space > 0 ? (*pen / (8 * space) + 1) * 8 * space - *pen : 0;
    if (DroppedFromColumn(startX, *pen, advance))
        return;
    const bool white = IsWhite(c);
    const uint32_t mode = m_revealWord >> 16;
    // The step comes before the character. In mode 'c' with 3 frames and the clock at 100, "a b"
    // gives a frame 103 and b frame 109, as the space takes a step too. In mode 'w' only the first
    // character after white steps.
    if (m_revealWord != 0 && (mode == u'c' || (mode == u'w' && m_lastWhite && !white)))
        m_revealClock += m_revealWord & 0xFFFF;
    m_lastWhite = white;
    // Control characters only make room: no quad is made and in a paragraph they end the word.
    if (control) {
        *pen += advance;
        if (m_para.open) {
            m_para.pen += advance;
            m_para.last = ECharClass::kSpace;
        }
        return;
    }
    int32_t x = *pen, top = baseline - m_font->GetAscent();
    if (m_para.open) {
        // White space in a paragraph becomes a gap between words rather than a quad, so that
        // closing can move the words freely.
        if (white && m_block.m_textQuads.GetCount() > 0) {
            ParagraphPlace(advance, true);
            m_para.last = ECharClass::kSpace;
            *pen = m_para.pen;
            return;
        }
        x = ParagraphPlace(advance, white);
        // Every line of the paragraph is drawn at the same height for now; stacking needs the
        // heights of the finished lines.
        top = m_para.y - m_font->GetAscent();
        *pen = m_para.pen;
    } else {
        *pen += advance;
    }
    CDrawPart* quad =
        m_font->MakeGlyphQuad(c, x, top, m_clip, m_colour, m_blinkPeriod, m_blinkWord, false, Scrolling());
    if (quad != nullptr) {
        const int32_t index = AddQuad(quad);
        // A shadow to the left widens the quad on that side: with x 40 and a shadow of -2 the
        // unclipped quad starts at 38.
        FileQuad(index, white, charIndex, x + std::min(m_font->GetShadowX(), 0), record);
    }
    if (m_para.open)
        m_para.last = white ? ECharClass::kSpace : ECharClass::kLetter;
}

// Places an inline picture like one wide letter: it can wrap, be dropped from a column and step
// the reveal. A missing texture leaves the pen where it was.
void CTextLayout::DrawPicture(const SMarkupTag& tag, int32_t charIndex, int32_t startX, int32_t baseline, int32_t* pen,
                              SEditLineRecord* record)
{
    TRefPtr<CToolkitTexture> texture;
    const SPictureSize size = MeasurePicture(tag, &texture);
    if (!size.found)
        return;
    const int32_t w = size.width, d = size.height;
    if (DroppedFromColumn(startX, *pen, w))
        return;
    if (m_revealWord != 0 && ((m_revealWord >> 16) == u'c' || ((m_revealWord >> 16) == u'w' && m_lastWhite)))
        m_revealClock += m_revealWord & 0xFFFF;
    m_lastWhite = false;
    int32_t x = *pen;
    int32_t line = baseline;
    if (m_para.open) {
        x = ParagraphPlace(w, false);
        line = m_para.y;
        *pen = m_para.pen;
    } else {
        *pen += w;
    }
    int32_t top = line - d; // "b" and any unknown letter: the bottom on the baseline
    // About two thirds of the picture go above the baseline: a height of 30 puts 20 above and 10
    // below, a height of 10 puts 7 above and 3 below.
    if (tag.pictureAlign == u'j')
        top = line - (2 * d + 1) / 3;
    else if (tag.pictureAlign == u't')
        top = line - m_font->GetAscent();
    SUiRect rect{x, top, x + w, top + d};
    float source[4] = {float(size.source[0]), float(size.source[1]), float(size.source[2]), float(size.source[3])};
    // The source rectangle shrinks in step with the drawn one, so the picture is cut and not
    // squeezed. Drawn 40 wide from 80 texels, a cut of 10 pixels at the left skips 20 texels.
    if (!Scrolling()) {
        const SUiRect cut{std::max(rect.left, m_clip.left), std::max(rect.top, m_clip.top),
                          std::min(rect.right, m_clip.right), std::min(rect.bottom, m_clip.bottom)};
        // The pen has already moved, so the text behind an invisible picture keeps its place. The
        // test also rules out a width or height of 0 before the divisions below.
        if (cut.Width() <= 0 || cut.Height() <= 0)
            return;
        const float sx = (source[2] - source[0]) / float(w), sy = (source[3] - source[1]) / float(d);
        source[0] += float(cut.left - rect.left) * sx;
        source[2] -= float(rect.right - cut.right) * sx;
        source[1] += float(cut.top - rect.top) * sy;
        source[3] -= float(rect.bottom - cut.bottom) * sy;
        rect = cut;
    }
    IToolkitRenderer& renderer = Toolkit().Renderer();
    const float nearBias = 32.0f * renderer.GetNearTexelBias(), farBias = 32.0f * renderer.GetFarTexelBias();
    const float iw = float(texture->GetWidth()), ih = float(std::max(texture->GetHeight(), 1));
    // Order: left, right, top, bottom, unlike the left, top, right, bottom of `source`.
    const float uv[4] = {(source[0] + nearBias) / iw, (source[2] + farBias) / iw, (source[1] + nearBias) / ih,
                         (source[3] + farBias) / ih};
    CDrawPart* quad = new CDrawPart(rect);
    quad->Set(uv, texture.Get(), 0, 0xFFFFFFFF, 0, true, false, 0, 0);
    const int32_t clientBottom = m_element.GetClientRect().bottom;
    quad->m_visibleBottom = std::min(rect.bottom, clientBottom);
    // The share of the picture below the client area. A picture from 90 to 130 over a client
    // bottom of 120 gives 10 / 40 = 0.25, so the correction is a quarter of its v span. Cut
    // pictures end at the clip, so this matters for scrolling text.
    const float below = rect.Height() > 0 ? float(rect.bottom - clientBottom) / float(rect.Height()) : 0.0f;
    if (below > 0.0f && below < 1.0f)
        quad->m_bottomVCorrection = (uv[3] - uv[2]) * below;
    if ((tag.animMode == u'b' || tag.animMode == u'l') && (tag.animFrames & 0xFFFF) != 0)
        quad->Animate(Toolkit().GetFrameCounter(), static_cast<uint32_t>(tag.animFrames & 0xFFFF), tag.animMode == u'l',
                      tag.animMode == u'b');
    const int32_t index = AddQuad(quad);
    FileQuad(index, false, charIndex, x, record);
    if (m_para.open)
        m_para.last = ECharClass::kLetter;
    m_block.m_textures.Add(texture.Get());
}

// Applies one tag to the layout state; `charIndex` is the index of its '<' and stands for the tag
// in the edit record. Tags without a case are ignored.
void CTextLayout::HandleTag(const SMarkupTag& tag, int32_t charIndex, int32_t startX, int32_t baseline, int32_t* pen,
                            SEditLineRecord* record)
{
    const int32_t clientWidth = m_element.GetClientRect().Width();
    switch (tag.kind) {
    // Goes straight to DrawCharacter, so a '<' or '&' given this way is drawn and not read as
    // markup.
    case SMarkupTag::kCharacter:
        DrawCharacter(static_cast<char16_t>(tag.value), charIndex, startX, baseline, pen, record);
        break;
    case SMarkupTag::kColourReset:
        if (m_font == m_elementFont) {
            m_colour = m_startColour;
        } else {
            m_colour = 0xFFFFFFFF;
            // A font from the font skin takes back the colour of the first part that uses it, or
            // stays 0xFFFFFFFF when that part has none. Part numbers are 16 bits wide, hence the
            // upper limit.
            if (CSkin* skin = Toolkit().GetSkin(kFontSkin))
                for (int32_t part = 0; part < skin->m_parts.GetCount() && part <= 0xFFFF; ++part)
                    if (skin->GetPart(static_cast<uint16_t>(part)) != nullptr &&
                        skin->GetPartFont(static_cast<uint16_t>(part)) == m_font) {
                        const int32_t* record = skin->FindPartRecord(static_cast<uint16_t>(part), kTagTextColour);
                        if (record != nullptr)
                            m_colour = static_cast<uint32_t>(record[0]);
                        break;
                    }
        }
        break;
    case SMarkupTag::kColour:
        m_colour = static_cast<uint32_t>(tag.value);
        break;
    case SMarkupTag::kColourByte:
        // Replaces one byte and keeps the other three: 0xFF112233 with shift 8 and value 0xAB
        // becomes 0xFF11AB33.
        m_colour = (m_colour & ~(0xFFu << tag.shift)) | (static_cast<uint32_t>(tag.value) << tag.shift);
        break;
    case SMarkupTag::kBreak:
        if (m_para.open) {
            // Recorded before the new line is added, so the number is that of the line being
            // ended. Closing uses it to leave such a line unjustified.
            m_para.forcedBreaks.insert(static_cast<int32_t>(m_para.lines.size()) - 1);
            m_para.lines.emplace_back();
            m_para.pen = m_para.left;
            m_para.last = ECharClass::kSpace;
            *pen = m_para.pen;
        }
        break;
    case SMarkupTag::kReveal:
        // Another mode letter leaves the running reveal as it is. 'w' with 5 frames is stored as
        // 0x00770005.
        if (tag.mode == u'c' || tag.mode == u'w')
            m_revealWord = (static_cast<uint32_t>(tag.mode) << 16) | static_cast<uint32_t>(tag.value & 0xFFFF);
        if (tag.hasSound) {
            ReleaseRef(&m_sound);
            m_sound = Toolkit().Host().FindRevealSound(tag.sound);
        }
        break;
    case SMarkupTag::kFontElement:
        m_font = m_elementFont;
        m_colour = m_startColour;
        break;
    case SMarkupTag::kFontPart: {
        uint32_t colour = 0;
        // With a missing part both font and colour stay unchanged, so the text goes on in its
        // present look.
        if (CGameFont* font = FontSkinFont(tag.value, &colour)) {
            m_font = font;
            m_colour = colour;
        }
        break;
    }
    case SMarkupTag::kPicture:
        DrawPicture(tag, charIndex, startX, baseline, pen, record);
        break;
    case SMarkupTag::kBlinkOff:
        m_blinkPeriod = 0;
        m_blinkWord = 0;
        break;
    case SMarkupTag::kBlink:
        m_blinkPeriod = static_cast<int32_t>(tag.value);
        m_blinkWord = (static_cast<uint32_t>(tag.start) << 16) |
                      (tag.length >= 0 ? static_cast<uint32_t>(tag.length) & 0xFFFF : 0);
        break;
    case SMarkupTag::kParagraphOpen: {
        // Opening over an open paragraph starts the new one; the old lines stay as placed.
        m_para = SParagraph{};
        m_para.open = true;
        // Margins, first indent and spacing come from the text, so they are clamped to keep the
        // sums within 32 bits.
        m_para.left = startX + static_cast<int32_t>(std::clamp<int64_t>(tag.margin, -65536, 65536));
        m_para.right = m_clip.right - static_cast<int32_t>(std::clamp<int64_t>(tag.margin, -65536, 65536));
        m_para.firstStart = m_para.left + static_cast<int32_t>(std::clamp<int64_t>(tag.first, -65536, 65536));
        m_para.pen = m_para.firstStart;
        // A percentage of the element font's line height, whatever font is current: 150 with a
        // height of 20 gives 30.
        m_para.spacing = static_cast<int32_t>(m_elementFont->GetLineHeight() *
                                              std::clamp<int64_t>(tag.spacing, -100000, 100000) / 100);
        m_para.y = m_lineBottom;
        m_para.align = tag.mode;
        m_para.lines.emplace_back();
        m_tab = -1;
        // Switches off picture clipping for all that follows and makes LayoutText keep the run
        // lists at the end.
        m_element.m_scrollingText = 1;
        *pen = m_para.pen;
        break;
    }
    case SMarkupTag::kParagraphClose:
        if (m_para.open) {
            int32_t y = m_para.y;
            CloseParagraph(&y, startX);
            // Remembered for ParseRichText, which continues the next line below the paragraph
            // instead of below this line.
            m_closedY = y;
            *pen = startX;
        }
        break;
    case SMarkupTag::kParagraphSpace:
        // The pen goes to the paragraph's first-line start measured from its left edge.
        if (m_para.open) {
            m_para.pen = m_para.firstStart + m_para.left - startX;
            *pen = m_para.pen;
        }
        break;
    case SMarkupTag::kTabNext:
        if (!m_para.open && m_tab + 1 < static_cast<int32_t>(m_stops.size()))
            MoveToStop(m_tab + 1, startX, pen);
        break;
    case SMarkupTag::kTabPrevious:
        if (!m_para.open && m_tab >= 1)
            MoveToStop(m_tab - 1, startX, pen);
        break;
    case SMarkupTag::kTabMove:
        if (!m_para.open && tag.value >= 1 && tag.value <= static_cast<int64_t>(m_stops.size()))
            MoveToStop(static_cast<int32_t>(tag.value - 1), startX, pen);
        break;
    case SMarkupTag::kTabDefine: {
        const int64_t count = static_cast<int64_t>(m_stops.size());
        // Stops are numbered from 1 and can only be changed or added at the end, so the list has
        // no gaps. An open paragraph ignores tab tags altogether.
        if (m_para.open || tag.value < 1 || tag.value > count + 1)
            break;
        if (tag.percent && (tag.position < 0 || tag.position > 100))
            break;
        // For a client width of 200, 25 percent gives 50. The range test after this applies to
        // both forms.
        const int64_t position = tag.percent ? clientWidth * tag.position / 100 : tag.position;
        if (position < 0 || position > clientWidth)
            break;
        // Redefining a stop changes its position only; the alignment stays that of the first
        // definition.
        if (tag.value <= count) {
            m_stops[static_cast<size_t>(tag.value - 1)].position = static_cast<int32_t>(position);
            if (tag.value == 1) {
                *pen = startX + static_cast<int32_t>(position);
                m_overflow = false;
            }
            break;
        }
        m_stops.push_back({static_cast<int32_t>(position), tag.mode});
        m_columns.resize(m_stops.size());
        // The very first stop is entered at once, so the text after its definition already belongs
        // to the column.
        if (m_stops.size() == 1)
            MoveToStop(0, startX, pen);
        break;
    }
    default:
        break;
    }
}

// Runs once the line is complete, because the free room is known only from the column's last
// glyph. With the next stop at 100, startX 10 and a last glyph ending at 80, the room is 30:
// right-aligned text moves by 30, centred text by 15.
void CTextLayout::AlignColumns(int32_t startX)
{
    const int32_t clientWidth = m_element.GetClientRect().Width();
    for (size_t k = 0; k < m_columns.size() && k < m_stops.size(); ++k) {
        CQuadList& column = m_columns[k];
        if (column.empty())
            continue;
        const int32_t next = k + 1 < m_stops.size() ? m_stops[k + 1].position : clientWidth;
        const int32_t dx = next + startX - Quad(column.back())->m_rect.right;
        if (m_stops[k].align == u'r')
            MoveQuads(column, dx, 0);
        else if (m_stops[k].align == u'c')
            MoveQuads(column, dx / 2, 0);
        // Emptied for the next line, which fills the same columns with new quads.
        column.clear();
    }
}

void CTextLayout::ParseRichText(std::u16string_view line, int32_t firstIndex, int32_t startX, int32_t* y,
                                SEditLineRecord* record)
{
    // Matches the half space of room that measuring counts at the line start; a tab stop overrides
    // it.
    int32_t pen = startX + Space() / 2;
    m_tab = -1;
    if (!m_stops.empty() && !m_para.open)
        MoveToStop(0, startX, &pen);
    m_overflow = false;
    // The measuring starts at the smaller of this value and the font's ascent, so the largest
    // integer lets the font decide.
    int32_t ascent = INT32_MAX;
    // A copy, so that measuring ahead does not change m_font: the tags must switch it again, one
    // by one, while the line is drawn.
    CGameFont* measureFont = m_font;
    const STextSize size = MeasureTextLine(line, m_format, m_elementFont, nullptr, &ascent, &measureFont);
    *y += ascent;
    const int32_t baseline = *y;
    const int32_t descentPart = size.height - ascent;
    // With y 100, ascent 12 and height 16 the baseline is 112 and the bottom 116. A paragraph
    // opened on this line starts from that bottom.
    m_lineBottom = baseline + descentPart;
    m_closedY = INT32_MIN;
    // Every line gets its run list; they are dropped at the end unless the text scrolls by lines.
    if (!m_para.open)
        m_block.m_lines.emplace_back();
    // Lets the first character of each line count as the start of a word for word reveals.
    m_lastWhite = true;

    const bool markup = ReadsMarkup(m_format);
    const bool mnemonic = (m_format & (eTextNoMnemonic | eTextEdit)) == 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char16_t c = line[i];
        const int32_t charIndex = firstIndex + static_cast<int32_t>(i);
        m_atLineEnd = i + 1 == line.size();
        if (markup && c == u'<') {
            SMarkupTag tag;
            ReadMarkupTag(line, i, &tag);
            HandleTag(tag, charIndex, startX, baseline, &pen, record);
            // The loop's own increment then lands on the character after the tag.
            i = tag.end - 1;
            continue;
        }
        if (mnemonic && c == u'&') {
            // An '&' at the very end of the text has no character to underline. The '&' itself is
            // not drawn in either case.
            if (charIndex < m_textLength - 1)
                DrawUnderscore(baseline, pen);
            continue;
        }
        DrawCharacter(c, charIndex, startX, baseline, &pen, record);
    }
    AlignColumns(startX);
    if (record != nullptr)
        record->quadsAfter = m_block.m_textQuads.GetCount();
    // The line's descent part is added in both cases, to the baseline or to the y of the closed
    // paragraph.
    if (m_closedY != INT32_MIN)
        *y = m_closedY;
    *y += descentPart;
}

void CTextLayout::CloseParagraph(int32_t* y, int32_t /*startX*/)
{
    SParagraph& p = m_para;
    p.open = false;
    struct SLine {
        std::vector<CQuadList>* words;
        bool forced;
        int32_t start;
    };
    std::vector<SLine> lines;
    // Lines without quads are left out, so two forced breaks in a row add no blank line. The
    // original index is used for the forced break and the first-line start before it is lost.
    for (size_t k = 0; k < p.lines.size(); ++k) {
        bool any = false;
        for (const CQuadList& word : p.lines[k])
            any = any || !word.empty();
        if (any)
            lines.push_back(
                {&p.lines[k], p.forcedBreaks.count(static_cast<int32_t>(k)) != 0, k == 0 ? p.firstStart : p.left});
    }
    // Both helpers need a word with quads, filed from left to right.
    auto wordLeft = [&](const CQuadList& w) { return Quad(w.front())->m_rect.left; };
    auto wordRight = [&](const CQuadList& w) { return Quad(w.back())->m_rect.right; };
    for (size_t k = 0; k < lines.size(); ++k) {
        std::vector<CQuadList>& words = *lines[k].words;
        // Must come before the measuring below, which reads the first and last quad of words.
        words.erase(std::remove_if(words.begin(), words.end(), [](const CQuadList& w) { return w.empty(); }),
                    words.end());
        const int32_t first = wordLeft(words.front()), last = wordRight(words.back());
        char16_t align = p.align;
        if (align == u'a' && lines[k].forced)
            align = u'l';
        if (align == u'r') {
            for (const CQuadList& w : words)
                MoveQuads(w, p.right - last, 0);
        } else if (align == u'c') {
            // Example: edges 10 and 110, words from 10 to 70. The shift is (120 - 80) / 2 = 20,
            // which leaves 20 pixels on both sides.
            for (const CQuadList& w : words)
                MoveQuads(w, (p.left + p.right - first - last) / 2, 0);
        } else if (align == u'a') {
            int64_t widths = 0;
            for (const CQuadList& w : words)
                widths += wordRight(w) - wordLeft(w);
            // Example: start 10, right edge 110, words of 20, 30 and 20 pixels. The 30 pixels left
            // over make two gaps of 15, so the words start at 10, 45 and 90 and the last ends at
            // 110.
            const double gap =
                words.size() > 1 ? double(p.right - lines[k].start - widths) / double(words.size() - 1) : 0.0;
            // The last line, a line of one word and a line with less than a pixel per gap are not
            // spread.
            if (words.size() > 1 && k + 1 < lines.size() && gap >= 1.0) {
                // Kept as a fraction, so that rounding does not add up over the words and the last
                // one still meets the right edge.
                double x = lines[k].start;
                for (const CQuadList& w : words) {
                    const int32_t width = wordRight(w) - wordLeft(w);
                    MoveQuads(w, static_cast<int32_t>(x) - wordLeft(w), 0);
                    x += width + gap;
                }
            } else {
                MoveQuads(words.front(), lines[k].start - first, 0);
            }
        } else {
            for (const CQuadList& w : words)
                MoveQuads(w, lines[k].start - first, 0);
        }
    }
    // Stacking: each line goes below the one before it by the spacing (all lines were collected
    // on the same baseline).
    auto edge = [&](const SLine& line, bool bottom) {
        int32_t value = bottom ? INT32_MIN : INT32_MAX;
        for (const CQuadList& w : *line.words)
            for (int32_t index : w)
                value = bottom ? std::max(value, Quad(index)->m_rect.bottom) : std::min(value, Quad(index)->m_rect.top);
        return value;
    };
    if (lines.size() == 1) {
        p.y += p.spacing;
    } else if (lines.size() > 1) {
        // All edges are read before any line moves; the offsets are sums over these first
        // positions.
        std::vector<int32_t> tops, bottoms;
        for (const SLine& line : lines) {
            tops.push_back(edge(line, false));
            bottoms.push_back(edge(line, true));
        }
        int32_t offset = 0;
        for (size_t k = 1; k < lines.size(); ++k) {
            // Example: lines from top 88 to bottom 104 with a spacing of 4 move by 20, then by 40.
            // The second line then starts at 108, 4 below the first.
            offset += bottoms[k - 1] + p.spacing - tops[k];
            for (const CQuadList& w : *lines[k].words)
                MoveQuads(w, 0, offset);
        }
        p.y += offset;
    }
    // One run list per visible line, added only now that words no longer change lines.
    for (const SLine& line : lines) {
        CQuadList all;
        for (const CQuadList& w : *line.words)
            all.insert(all.end(), w.begin(), w.end());
        m_block.m_lines.push_back(std::move(all));
    }
    *y = p.y;
    p.lines.clear();
}

// The skin part that shows a state; part 0 when the skin has none for it.
CSkinPart* PartForState(CSkin* skin, int state, uint16_t* id)
{
    *id = 0;
    if (skin == nullptr)
        return nullptr;
    // The range test comes before the cast, which would otherwise turn a large state into some
    // other part's number.
    if (state > 0 && state <= 0xFFFF && skin->GetPart(static_cast<uint16_t>(state)) != nullptr) {
        *id = static_cast<uint16_t>(state);
        return skin->GetPart(*id);
    }
    // The answer can still be null when the skin has no part 0; the id stays 0.
    return skin->GetPart(0);
}

} // namespace

CSkinPart* CUIElement::GetStatePart(int state, uint16_t* id) const
{
    uint16_t local = 0;
    return PartForState(m_skin, state, id != nullptr ? id : &local);
}

// Fills `block` with the quads of the current text, either by copying a block that holds the same
// text or by splitting, placing and parsing line by line. The block's quad list has to be empty at
// the start, because run lists and edit records name quads by index.
void CUIElement::LayoutText(CDrawBlock* block, CDrawBlock* donor)
{
    const CRefWString text = GetDisplayText();
    const uint32_t format = GetTextFormat();
    const int state = GetState();
    const SUiRect client = GetClientRect();
    uint16_t partId = 0;
    CSkinPart* part = GetStatePart(state, &partId);
    CGameFont* font = part != nullptr ? m_skin->GetPartFont(partId) : nullptr;
    uint32_t colour = 0xFFFFFFFF;
    if (part != nullptr)
        if (const int32_t* record = m_skin->FindPartRecord(partId, kTagTextColour))
            colour = static_cast<uint32_t>(record[0]);
    block->m_text = text;
    block->m_format = format;

    if (donor != nullptr) {
        // The same text laid out for another look: the quads in the new colour, moved by the
        // difference of the frames.
        uint16_t donorId = 0;
        CSkinPart* donorPart = GetStatePart(donor->m_partId, &donorId);
        // The text sits inside the frame, so it moves by the change of the frame's left width and
        // top height: 6 instead of 4 pixels at the left shifts it by 2.
        const int32_t dx = part != nullptr && donorPart != nullptr
                               ? part->m_rects[kRectLeft].rect.Width() - donorPart->m_rects[kRectLeft].rect.Width()
                               : 0;
        const int32_t dy = part != nullptr && donorPart != nullptr
                               ? part->m_rects[kRectTop].rect.Height() - donorPart->m_rects[kRectTop].rect.Height()
                               : 0;
        for (CDrawPart* quad : donor->m_textQuads) {
            CDrawPart* copy = new CDrawPart(*quad, colour);
            // Keeps a running reveal going: the copy appears at the same frame as its source and
            // does not start over.
            copy->m_appearFrame = quad->m_appearFrame;
            copy->Offset(dx, dy);
            block->m_textQuads.Add(copy);
            copy->Release();
        }
        for (CToolkitTexture* texture : donor->m_textures)
            block->m_textures.Add(texture);
        // The copies were added in the donor's order, so its indices fit the new list unchanged.
        block->m_lines = donor->m_lines;
        if ((format & eTextEdit) != 0)
            block->m_editTopY = donor->m_editTopY + dy;
        block->m_editLines = donor->m_editLines;
        return;
    }
    if (font == nullptr)
        return;

    // Points into `text`, which must live until the layout is finished.
    const std::u16string_view view = text.View();
    std::vector<STextLine> lines;
    SplitTextLines(view, format, font, client.Width(), &lines);
    int32_t textHeight = 0;
    for (const STextLine& line : lines)
        textHeight += line.height;
    const int32_t dy = font->GetShadowY();
    int32_t scrollX = 0, scrollY = 0;
    GetTextScroll(format, &scrollX, &scrollY);
    // A vertical scroll overrides the alignment. Centring leaves room for the shadow: a client
    // height of 50, a shadow of 2 and a text height of 16 give a top margin of (50 - 2 - 16) / 2 =
    // 16.
    int32_t y = 0;
    if (scrollY != 0)
        y = client.top - scrollY;
    else if ((format & eTextTop) != 0)
        y = client.top + (dy < 0 ? -dy : 0);
    else if ((format & eTextBottom) != 0)
        y = client.bottom - font->GetLineHeight() * static_cast<int32_t>(lines.size()) - (dy > 0 ? dy : 0);
    else
        y = client.top + (client.Height() - std::abs(dy) - textHeight) / 2;
    if ((format & eTextEdit) != 0)
        block->m_editTopY = y;

    // Reset before the first line is parsed, since an opening paragraph sets it and Scrolling()
    // reads it all along.
    m_scrollingText = 0;
    CTextLayout layout(*this, *block, client, format, font, colour, static_cast<int32_t>(view.size()));
    // Declared outside the loop because `lineText` may point into it while the line is parsed.
    std::u16string padded;
    for (const STextLine& line : lines) {
        const size_t start = static_cast<size_t>(line.start), count = static_cast<size_t>(line.count);
        // substr throws for a start beyond the end, hence the limit. A line may also count one
        // character more than the text has; the gap is filled with a space below.
        std::u16string_view lineText = view.substr(std::min(start, view.size()), count);
        if (lineText.size() < count) {
            padded.assign(lineText);
            padded.resize(count, u' ');
            lineText = padded;
        }
        int32_t startX = client.left;
        if (scrollX != 0)
            startX = client.left - scrollX;
        else if ((format & eTextRight) != 0)
            startX = client.right - line.width;
        else if ((format & eTextLeft) == 0)
            startX = client.left + (client.Width() - line.width) / 2;
        SEditLineRecord record;
        record.firstChar = line.start;
        layout.ParseRichText(lineText, line.start, startX, &y, (format & eTextEdit) != 0 ? &record : nullptr);
        if ((format & eTextEdit) != 0) {
            // A line without a recorded quad still gets a range, its own first character.
            if (record.empty)
                record.firstChar = record.lastChar = line.start;
            block->m_editLines.push_back(record);
        }
    }
    // A paragraph the text never closes is finished here; otherwise its lines would stay unaligned
    // on top of each other.
    if (layout.ParagraphOpen())
        layout.CloseParagraph(&y, client.left);
    if (m_scrollingText != 0) {
        m_linesDirty = 1;
        m_textOffset = 0;
    } else {
        block->m_lines.clear();
    }
}
