#pragma once
// Text tests on a font of fixed metrics: every letter 6 pixels wide ("i" 2, "W" 10, "_" 8), the
// space 4, line height 13 with ascent 10 and descent 3, no glyph pictures. A toolkit of the
// test's own holds that font as font 0, a taller one (line 20, ascent 15) as font 1, and text
// skins built in code; CTextElement shows any text, format and state.

#include "platform/fonts/font_face.h"
#include "ui/element.h"
#include "ui/text/game_font.h"
#include "ui/skin.h"
#include "ui/text/text_markup.h"
#include "ui_fakes.h"

#include <cstdio>
#include <memory>
#include <string>

namespace textfixture {

class CFixedFace : public CFontFace {
public:
    explicit CFixedFace(int32_t ascent = 10, int32_t descent = 3) { m_metrics = {ascent, descent, ascent + descent}; }
    const SFontMetrics& GetMetrics() const override { return m_metrics; }
    int32_t GetAdvance(char16_t code) override
    {
        // The font adds one pixel to every advance it reads (see CGameFont::Create).
        switch (code) {
        case u' ':
            return 3;
        case u'i':
            return 1;
        case u'W':
            return 9;
        case u'_':
            return 7;
        case u'\n':
            return 0;
        default:
            return 5;
        }
    }
    void DrawCharacter(char16_t, SGlyphMask*) override {}

private:
    SFontMetrics m_metrics;
};

inline std::unique_ptr<CGameFont> MakeFixedFont(int8_t dx = 0, int8_t dy = 0, int32_t ascent = 10, int32_t descent = 3)
{
    SFontRecord record;
    record.face = "Fixed";
    record.height = static_cast<int16_t>(ascent + descent);
    record.shadowX = dx;
    record.shadowY = dy;
    SFontSource noCache;
    noCache.files = nullptr;
    return CGameFont::CreateWithFace(record, std::make_unique<CFixedFace>(ascent, descent), noCache);
}

// A part with borders of `border` texels around a centre of w x h, the font `font` and (when
// not 0) a text colour.
inline TRefPtr<CSkinPart> MakeTextPart(int32_t border, int32_t font, uint32_t colour = 0, int32_t w = 32,
                                       int32_t h = 32, int32_t picture = -1)
{
    TRefPtr<CSkinPart> part = TRefPtr<CSkinPart>::Adopt(new CSkinPart);
    part->m_rects[kRectCentre].rect = {border, border, border + w, border + h};
    part->m_rects[kRectTop].rect = {border, 0, border + w, border};
    part->m_rects[kRectBottom].rect = {border, border + h, border + w, 2 * border + h};
    part->m_rects[kRectLeft].rect = {0, border, border, border + h};
    part->m_rects[kRectRight].rect = {border + w, border, 2 * border + w, border + h};
    part->m_rects[kRectTopLeft].rect = {0, 0, border, border};
    part->m_rects[kRectTopRight].rect = {border + w, 0, 2 * border + w, border};
    part->m_rects[kRectBottomLeft].rect = {0, border + h, border, 2 * border + h};
    part->m_rects[kRectBottomRight].rect = {border + w, border + h, 2 * border + w, 2 * border + h};
    for (SSkinRect& r : part->m_rects)
        r.picture = picture;
    part->m_data = {font, 0};
    if (colour != 0) {
        part->m_data.push_back(static_cast<int32_t>((uint32_t(kTagTextColour) << 16) | 1u));
        part->m_data.push_back(static_cast<int32_t>(colour));
    }
    part->m_data.push_back(-1);
    return part;
}

inline TRefPtr<CSkin> MakeTextSkin(int32_t border, int32_t font, uint32_t colour = 0)
{
    TRefPtr<CSkin> skin = TRefPtr<CSkin>::Adopt(new CSkin);
    skin->m_parts.Set(0, MakeTextPart(border, font, colour).Get());
    skin->m_fixedWidth = -2 * border;
    skin->m_fixedHeight = -2 * border;
    return skin;
}

// A toolkit with the two fixed fonts and the font skin (entry 99: parts 0 and 1 with their
// colours).
struct STextFixture : SToolkitFixture {
    CGameFont* font = nullptr;
    CGameFont* tall = nullptr;
    STextFixture()
    {
        toolkit.AddFont(MakeFixedFont());
        toolkit.AddFont(MakeFixedFont(0, 0, 15, 5));
        font = toolkit.GetFont(0);
        tall = toolkit.GetFont(1);
        TRefPtr<CSkin> fonts = TRefPtr<CSkin>::Adopt(new CSkin);
        fonts->m_parts.Set(0, MakeTextPart(0, 0, 0xFF00FF00).Get());
        fonts->m_parts.Set(1, MakeTextPart(0, 1, 0xFF0000FF).Get());
        toolkit.SetSkin(kFontSkin, fonts.Get());
    }
};

// An element that shows a text under a format and a state.
class CTextElement : public CUIElement {
public:
    CRefWString text;
    uint32_t format = eTextLeft | eTextTop;
    int state = 0;
    int scrolled = 0;
    CRefWString GetDisplayText() override { return text; }
    uint32_t GetTextFormat() override { return format; }
    int GetState() override { return state; }
    int OnTextScrolled() override
    {
        ++scrolled;
        return 0;
    }
};

inline TRefPtr<CTextElement> MakeTextElement(const SUiRect& rect, CSkin* skin, const char16_t* text, uint32_t format)
{
    TRefPtr<CTextElement> e = TRefPtr<CTextElement>::Adopt(new CTextElement);
    e->text = CRefWString(text);
    e->format = format;
    e->Place(rect, skin);
    return e;
}

// The text quads of a block as "left,top,right,bottom" each, colour added when it is not white,
// appearance frame when set; one line per quad.
inline std::string QuadTable(const CDrawBlock& block)
{
    std::string out;
    char line[96];
    for (const CDrawPart* q : block.m_textQuads) {
        std::snprintf(line, sizeof line, "%d,%d,%d,%d", q->m_rect.left, q->m_rect.top, q->m_rect.right,
                      q->m_rect.bottom);
        out += line;
        if (q->m_colour != 0xFFFFFFFF) {
            std::snprintf(line, sizeof line, " #%08X", q->m_colour);
            out += line;
        }
        if (q->m_appearFrame != 0) {
            std::snprintf(line, sizeof line, " @%u", q->m_appearFrame);
            out += line;
        }
        out += "\n";
    }
    return out;
}

} // namespace textfixture
