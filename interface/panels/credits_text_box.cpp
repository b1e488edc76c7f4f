/*
 * Finds the first and last lines of a text that hold characters, derives from them how far the
 * credits may scroll, and renews that limit when the box gets a text.
 */
#include "interface/panels/credits_text_box.h"

#include "ui/skin.h"
#include "ui/text/game_font.h"

int32_t CreditsMaxScroll(std::u16string_view text, int32_t lineHeight, int32_t boxHeight)
{
    int32_t line = 0, first = -1, last = -1;
    bool filled = false;
    for (char16_t c : text) {
        if (c == u'\n') {
            if (filled) {
                if (first < 0)
                    first = line;
                last = line;
            }
            filled = false;
            ++line;
        } else if (c != u'\r') {
            filled = true;
        }
    }
    if (filled) {
        if (first < 0)
            first = line;
        last = line;
    }
    if (first < 0)
        return 0;
    return (last + 1) * lineHeight - first * lineHeight - 4 * boxHeight / 5;
}

int CCreditsTextBox::SetText(const CRefWString& text)
{
    const int result = CEditBox::SetText(text);
    const CSkin* skin = GetSkin();
    const CGameFont* font = skin != nullptr ? skin->GetPartFont(0) : nullptr;
    m_maxScroll = CreditsMaxScroll(Text(), font != nullptr ? font->GetLineHeight() : 0, GetClientRect().Height());
    if (m_maxScroll < GetOffsetY())
        SetOffsetY(m_maxScroll);
    return result;
}
