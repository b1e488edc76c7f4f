#pragma once
// CEditBox: the toolkit's text entry, single or multiple lines, with a caret and a selection, the
// editing and navigation keys, a character filter through the dialog procedure, password
// display, digits-only entry, a length limit, clipboard copy, cut and paste, scrolling that keeps
// the caret in view and optional scroll bars (it is a scroll view). The text is laid out and drawn
// in edit mode from GetDisplayText, GetTextFormat and GetEditSelection; caret, selection and
// scroll offsets are full character indices and pixels, so texts of any length edit alike.
//
// Messages to the root dialog's procedure (wparam the id): 258 before a typed character is
// inserted (lparam the character; 0 drops it), 262 before an editing or navigation key (lparam
// the virtual key; 0 drops it), 1281 Enter in a single-line box, 1024 then 768 after every change
// of text, caret or selection, 528 a left click while focused, 516/517/519/520 right and middle
// presses and releases of a single-line box.
//
// The clipboard holds UTF-16 text with CR LF line ends; the box keeps LF alone.

#include "ui/controls/scroll_view.h"

#include <cstdint>
#include <string>

class CGameFont;

// State bits of edit boxes (beyond those of controls and scroll views).
constexpr uint32_t kEditFocused = 0x2;
constexpr uint32_t kEditCentred = 0x100000;
constexpr uint32_t kEditRight = 0x200000;
constexpr uint32_t kEditWrap = 0x400000;
constexpr uint32_t kEditMarkup = 0x800000;
constexpr uint32_t kEditDigits = 0x1000000;
constexpr uint32_t kEditReadOnly = 0x2000000;
constexpr uint32_t kEditPassword = 0x4000000;
constexpr uint32_t kEditMultiLine = 0x8000000;
constexpr uint32_t kEditKeepCaretX = 0x10000000;
constexpr uint32_t kEditKeepCaretY = 0x20000000;
constexpr int32_t kEditBoxSkin = 6;

// Edit messages.
constexpr uint32_t kMessageEditCharacter = 258;
constexpr uint32_t kMessageEditKey = 262;
constexpr uint32_t kMessageEditChanged = 768;
constexpr uint32_t kMessageEditChanging = 1024;
constexpr uint32_t kMessageEditEnter = 1281;

class CEditBox : public CScrollView {
public:
    // Resource styles: 0x1 centred, 0x2 right, 0x4 multi-line, 0x20 password, 0x40 / 0x80 keep the
    // caret in view vertically / horizontally, 0x100 wrap, 0x400 limit the length to what the box
    // shows, 0x800 read-only, 0x2000 digits only, WS_VSCROLL / WS_HSCROLL always a bar, WS_BORDER
    // markup. A null skin means entry 6.
    bool Create(uint32_t style, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin);

    // Replaces the selection by the text (as much as the length limit leaves room for: a Tab as up
    // to 8 spaces, a line feed kept in a multi-line box, other control characters as spaces);
    // answers the caret after the inserted characters.
    int32_t InsertText(std::u16string_view text);
    void DeleteSelection();
    void UpdateScrolling(int measure);
    // The caret's place relative to the text origin in pixels.
    void GetCaretPoint(int32_t* x, int32_t* y);
    void Copy();
    void Paste();

    CRefWString GetDisplayText() override;
    uint32_t GetTextFormat() override;
    uint32_t GetSelection() override;
    SEditSelection GetEditSelection() override;
    void GetTextScroll(uint32_t format, int32_t* x, int32_t* y) override;
    int OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons) override;
    int OnLeftDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnRightDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnRightUp(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMiddleDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMiddleUp(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftClick(int32_t x, int32_t y, uint32_t buttons) override;
    int OnKeyDown(uint32_t key, uint32_t flags) override;
    int OnFocus(int gained) override;
    void SetFocusedChild(CUIElement* child, int capture) override;
    CRefWString GetText() override;
    int SetText(const CRefWString& text) override;
    int Enable(int enable) override;
    int OnHScroll(int32_t position, int final) override;
    int OnVScroll(int32_t position, int final) override;
    // Sends (message, id, lparam) to the root dialog's procedure.
    virtual int Notify(uint32_t message, int32_t lparam);

    int32_t GetCaret() const { return m_caret; }
    void SetCaret(int32_t caret) { m_caret = caret; }
    int32_t GetSelectionStart() const { return m_selStart; }
    int32_t GetSelectionEnd() const { return m_selEnd; }
    void SetSelectionRange(int32_t start, int32_t end);
    int32_t GetOffsetX() const { return m_offsetX; }
    int32_t GetOffsetY() const { return m_offsetY; }
    // Scrolls the text to a pixel offset (not lines, as the scroll bar does) and redraws.
    void SetOffsetY(int32_t pixels);
    int32_t GetMaxLength() const { return m_maxLength; }
    void SetMaxLength(int32_t length) { m_maxLength = length; }
    const std::u16string& Text() const { return m_text; }
    bool IsEditable() const { return m_caret >= 0 && (m_state & kEditReadOnly) == 0; }
    bool HasSelection() const { return m_selEnd >= m_selStart; }

private:
    CGameFont* Font() const;
    int32_t LineHeight() const;
    int32_t LineStart(int32_t index) const;
    int32_t LineEnd(int32_t index) const;
    void MoveCaretByKey(uint32_t vk, uint32_t flags);
    bool DragScroll(int32_t x, int32_t y);
    int ReleaseButton(int32_t x, int32_t y, uint32_t buttons, uint32_t message);
    int32_t BarStep(int32_t position, int32_t delta);

    int32_t m_caret = 0;
    int32_t m_selStart = 0;
    int32_t m_selEnd = -1;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    int32_t m_maxLength = INT32_MAX;
    std::u16string m_text;
    uint32_t m_drag = 0;
    int32_t m_dragX = 0;
    int32_t m_dragY = 0;
};

// Sets or clears "never a horizontal bar" (SetStyleFlag) or "never a vertical bar"
// (SetVerticalStyleFlag) of a control; screens call them before filling edit and list boxes.
void SetStyleFlag(CControl* control, bool on);
void SetVerticalStyleFlag(CControl* control, bool on);
