#pragma once
// CCreditsTextBox: the read-only edit box of the credits screen's scrolling text. Setting its
// text fixes the largest scroll position, so that the text scrolls until its last line stands a
// fifth of the box's height below the top, and pulls a scroll position beyond it back. Trailing
// and leading empty lines do not count.

#include "ui/controls/edit_box.h"

#include <cstdint>
#include <string_view>

// The largest scroll position of a text of that many lines (line feeds) in a box of that height:
// from the top of the first line with characters to the bottom of the last, less four fifths of
// the box; 0 without such a line.
int32_t CreditsMaxScroll(std::u16string_view text, int32_t lineHeight, int32_t boxHeight);

class CCreditsTextBox : public CEditBox {
public:
    int SetText(const CRefWString& text) override;
    int32_t GetMaxScroll() const { return m_maxScroll; }

private:
    int32_t m_maxScroll = 0;
};
