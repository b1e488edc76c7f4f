#pragma once
// Controls: the elements that live inside a dialog. A CControl knows its owner dialog (not
// counted: the dialog's child list holds the control) and its id, keeps a state word whose low
// bits are the skin part of its look, may carry one attached hover text, and hands its mouse and
// key events to the procedure of its root dialog as (message, id, y << 16 | x). CTextControl
// adds a text and the format its state bits ask for; CStaticText is the label of dialog
// resources; CControlPart is a piece drawn for a control (the edges of a group box).
//
// Creation takes a rectangle in dialog units (scaled by the toolkit's factors and moved into the
// owner's client area) or, with place flag kPlacePixels, in screen pixels.

#include "core/text/ref_string.h"
#include "ui/element.h"

#include <cstdint>

class CAttachedText;
class CDialog;

// State bits of controls.
constexpr uint32_t kControlDisabled = 0x1;
constexpr uint32_t kControlPressed = 0x4;
constexpr uint32_t kControlChecked = 0x8;
constexpr uint32_t kControlLookMask = 0x3FFF;
constexpr uint32_t kControlHidden = 0x4000;
constexpr uint32_t kControlAlive = 0x8000;
constexpr uint32_t kControlGroupStart = 0x80000000;
// Text bits.
constexpr uint32_t kTextClickable = 0x400000;
constexpr uint32_t kTextPlain = 0x800000;
constexpr uint32_t kTextHasMarkup = 0x1000000;
constexpr uint32_t kTextWraps = 0x2000000;
constexpr uint32_t kTextAtTop = 0x4000000;
constexpr uint32_t kTextMiddle = 0x8000000;
constexpr uint32_t kTextAtBottom = 0x10000000;
constexpr uint32_t kTextAtRight = 0x20000000;
constexpr uint32_t kTextCentred = 0x40000000;

// Place flags of CreateControl.
constexpr uint32_t kPlaceKeepTop = 0x1;
constexpr uint32_t kPlaceKeepBottom = 0x2;
constexpr uint32_t kPlaceKeepLeft = 0x4;
constexpr uint32_t kPlaceKeepRight = 0x8;
constexpr uint32_t kPlacePixels = 0x10;

// Resource style bits controls read.
constexpr uint32_t kStyleVisible = 0x10000000;
constexpr uint32_t kStyleDisabled = 0x8000000;
constexpr uint32_t kStyleGroup = 0x20000;
constexpr uint32_t kStyleBorder = 0x800000;
constexpr uint32_t kStylePopup = 0x80000000;

// The hover answer of a clickable static text (the router's cursor code).
constexpr int kClickableHoverAnswer = 271;

// The lower-case character after the first ampersand (not the last character), or -1.
int32_t FindMnemonicCharacter(const CRefWString& text);

class CControl : public CUIElement {
public:
    CControl() = default;
    ~CControl() override;

    int Close() override;
    int IsAlive() override { return (m_state & kControlAlive) != 0 ? 1 : 0; }
    CUIElement* GetParentDialog() override;
    int GetState() override;
    CUIElement* ElementFromPoint(int32_t x, int32_t y) override;
    int OnMouseMove(int32_t, int32_t, uint32_t) override { return -1; }
    int OnMouseWheel(int32_t, int32_t, int32_t, uint32_t) override { return 0; }
    int OnLeftDown(int32_t x, int32_t y, uint32_t) override { return Forward(513, x, y); }
    int OnLeftUp(int32_t x, int32_t y, uint32_t) override { return Forward(514, x, y); }
    int OnRightDown(int32_t x, int32_t y, uint32_t) override { return Forward(516, x, y); }
    int OnRightUp(int32_t x, int32_t y, uint32_t) override { return Forward(517, x, y); }
    int OnMiddleDown(int32_t x, int32_t y, uint32_t) override { return Forward(519, x, y); }
    int OnMiddleUp(int32_t x, int32_t y, uint32_t) override { return Forward(520, x, y); }
    int OnLeftClick(int32_t x, int32_t y, uint32_t) override { return Forward(528, x, y); }
    int OnLeftDoubleClick(int32_t x, int32_t y, uint32_t) override { return Forward(515, x, y); }
    int OnRightClick(int32_t x, int32_t y, uint32_t) override { return Forward(529, x, y); }
    int OnRightDoubleClick(int32_t x, int32_t y, uint32_t) override { return Forward(518, x, y); }
    int OnMiddleClick(int32_t x, int32_t y, uint32_t) override { return Forward(530, x, y); }
    int OnMiddleDoubleClick(int32_t x, int32_t y, uint32_t) override { return Forward(521, x, y); }
    int OnKeyDown(uint32_t key, uint32_t) override { return SendToRoot(256, static_cast<int32_t>(key)); }
    int OnKeyUp(uint32_t key, uint32_t) override { return SendToRoot(257, static_cast<int32_t>(key)); }
    CUIElement* FindItem(int32_t id) override { return id == m_id ? this : nullptr; }
    int TakeMnemonic(char16_t character) override { return OnMnemonic(character); }
    void SetDisplayText(const CRefWString& text) override { SetText(text); }

    // Leaves the owner: the attached text is destroyed and released, the owner's focus dropped
    // when it was this control.
    virtual void Destroy();
    virtual int OnMnemonic(char16_t /*character*/) { return 0; }
    virtual CRefWString GetText() { return {}; }
    virtual int SetText(const CRefWString& /*text*/) { return 0; }
    // Answers the previous visibility (nonzero: was visible).
    virtual int ShowControl(int show);
    virtual int IsRadioButton() { return 0; }
    // Answers the previous disabled bit.
    virtual int Enable(int enable);
    virtual int TakeFocus(int capture);

    // The common creation step: scale and move the rectangle, fit it to the skin, place it, join
    // the owner and refresh unless hidden. Always 1.
    int CreateControl(uint32_t state, const SUiRect& rect, CSkin* skin, CDialog* owner, int32_t id,
                      uint32_t placeFlags);
    int32_t GetId() const { return m_id; }
    uint32_t GetStateBits() const { return m_state; }
    CDialog* GetOwner() const { return m_owner; }
    // Sets or clears bits; a change refreshes, and a hidden control hides its attached text.
    void SetStateBits(uint32_t bits, bool set);
    // Replaces the attached element (counted; the old one released).
    void AttachText(CAttachedText* element);
    CAttachedText* GetAttached() const { return m_attached; }
    CRefString GetTextA();

    // The rectangle of a dialog-unit rectangle in the owner's client area.
    static SUiRect ScaleToOwner(const SUiRect& rect, CDialog* owner);

protected:
    int Forward(uint32_t message, int32_t x, int32_t y) { return SendToRoot(message, PackPointWord(x, y)); }
    int SendToRoot(uint32_t message, int32_t lparam);
    static int32_t PackPointWord(int32_t x, int32_t y)
    {
        return static_cast<int32_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
    }
    // The attached text follows a change of the state word: hidden with a hidden control.
    void HideAttachedWithControl();

    CDialog* m_owner = nullptr;
    SUiRect m_placedAt;                  // where creation placed it, before the owner's slide moved it
    CAttachedText* m_attached = nullptr; // counted
    int32_t m_id = 0;
    uint32_t m_state = 0;
};

class CTextControl : public CControl {
public:
    CRefWString GetDisplayText() override { return m_text; }
    CRefWString GetText() override { return m_text; }
    int SetText(const CRefWString& text) override;
    uint32_t GetTextFormat() override;
    int CreateText(const CRefWString& text, uint32_t state, const SUiRect& rect, CSkin* skin, CDialog* owner,
                   int32_t id, uint32_t placeFlags);

    // The state bits of a text control for a resource text alignment (0x300 across, 0xC00 down).
    static uint32_t AlignmentState(uint32_t style);

protected:
    CRefWString m_text;
};

class CStaticText : public CTextControl {
public:
    // Only the static kinds 0 (left), 1 (centre), 2 (right) and 12 (left, no wrap) are made.
    // A null skin means skin table entry 2.
    bool Create(const CRefWString& text, uint32_t style, const SUiRect& rect, CDialog* owner, int32_t id, CSkin* skin);
    bool CreateA(const char* text, uint32_t style, const SUiRect& rect, CDialog* owner, int32_t id, CSkin* skin);
    uint32_t GetTextFormat() override;
    CUIElement* ElementFromPoint(int32_t x, int32_t y) override;
    int OnMouseMove(int32_t, int32_t, uint32_t) override
    {
        return (m_state & kTextClickable) != 0 ? kClickableHoverAnswer : -1;
    }
};

// A piece drawn for a control: it shows the control's look and belongs to its dialog.
class CControlPart : public CUIElement {
public:
    explicit CControlPart(CControl* owner) : m_owner(owner) {}
    CUIElement* GetParentDialog() override;
    int GetState() override { return m_owner != nullptr ? m_owner->GetState() : -1; }
    int Close() override { return 1; }
    int IsAlive() override { return 1; }
    void DropOwner() { m_owner = nullptr; }

private:
    CControl* m_owner; // not counted: the control owns its parts
};
