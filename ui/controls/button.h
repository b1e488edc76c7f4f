#pragma once
// CButton: push button, default push button, check box, radio button and group box, made from
// the button styles of dialog resources (the low four bits: 0 push, 1 default push, 2 check box,
// 3 automatic check box, 4 radio button, 9 automatic radio button; anything else a group box).
//
// Check boxes and radio buttons of the standard skins draw their box with the button's skin and
// their text with a separate caption beside it; a group box is a frame with a title caption and
// edge pieces left and right of the title. The caption and the pieces are owned by the button,
// not by the dialog: they are drawn and refreshed as the button's children.
//
// Behaviour: a press captures the mouse; moving off the button lets it spring back, moving back
// presses it again, and a release over it is one click: automatic check boxes toggle, automatic
// radio buttons check themselves and clear the others of their group, and the root dialog's
// procedure receives the command message 0 with the button's id (none for id -1). The mnemonic
// (the character after "&") or Enter for a default push button presses it from the keyboard;
// the key's release clicks it.

#include "ui/controls/control.h"

#include <cstdint>

class CSkin;

// Button kinds (state bits 0x70000).
constexpr uint32_t kButtonKindMask = 0x70000;
constexpr uint32_t kButtonPush = 0x10000;
constexpr uint32_t kButtonDefault = 0x20000;
constexpr uint32_t kButtonCheckBox = 0x30000;
constexpr uint32_t kButtonRadio = 0x40000;
constexpr uint32_t kButtonAutomatic = 0x80000;
constexpr uint32_t kButtonSpinning = 0x100000;

// Skin table entries of the standard button looks.
constexpr int32_t kPushButtonSkin = 3;
constexpr int32_t kCheckBoxSkin = 4;
constexpr int32_t kRadioButtonSkin = 5;
constexpr int32_t kGroupBoxSkin = 7;
// Tag of the record naming a button's caption skin (word 0) and a group box's edge skins
// (words 1-3: top edge, left end, right end).
constexpr uint16_t kTagButtonPieces = 2;

// Resource style bits buttons read.
constexpr uint32_t kButtonStyleSkinNumber = 0x40;
constexpr uint32_t kButtonStyleTextLeft = 0x20;
constexpr uint32_t kButtonStylePushLike = 0x1000;

class CButton : public CTextControl {
public:
    CButton() = default;
    ~CButton() override;

    bool CreateEx(const CRefWString& text, uint32_t style, uint32_t extendedStyle, const SUiRect& rect, CDialog* owner,
                  int32_t id, CSkin* skin);
    bool Create(const CRefWString& text, uint32_t style, const SUiRect& rect, CDialog* owner, int32_t id, CSkin* skin)
    {
        return CreateEx(text, style, 0, rect, owner, id, skin);
    }
    bool CreateA(const char* text, uint32_t style, const SUiRect& rect, CDialog* owner, int32_t id, CSkin* skin);

    int IsChecked() const { return static_cast<int>(m_state & kControlChecked); }
    void SetChecked(int checked);

    void Destroy() override;
    int IsRadioButton() override { return (m_state & kButtonKindMask) == kButtonRadio ? 1 : 0; }
    CRefWString GetText() override;
    int SetText(const CRefWString& text) override;

    CUIElement* GetChild(int32_t index) override;
    bool HitTest(int32_t x, int32_t y) override;
    int OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftUp(int32_t x, int32_t y, uint32_t buttons) override;
    int OnKeyDown(uint32_t key, uint32_t flags) override;
    int OnKeyUp(uint32_t key, uint32_t flags) override;
    int OnMnemonic(char16_t character) override;
    int Enable(int enable) override;
    // Sends (message, id, lparam) to the root dialog's procedure.
    virtual int Notify(uint32_t message, int32_t lparam);

    int32_t GetMnemonic() const { return m_mnemonic; }
    CTextControl* GetCaption() const { return m_caption; }
    CControlPart* GetFramePiece(int index) const { return index >= 0 && index < 4 ? m_pieces[index] : nullptr; }

private:
    // Sets or clears a state bit on the caption, then on the button.
    void SetBit(uint32_t bit, bool set);
    void PlayStateSound();
    bool CreateGroupBox(const CRefWString& text, uint32_t style, const SUiRect& rect, CDialog* owner, int32_t id,
                        uint32_t state, CSkin* skin, CSkin* captionSkin);
    CTextControl* MakeCaption(const CRefWString& text, uint32_t state, const SUiRect& rect, CSkin* skin,
                              CDialog* owner);
    void AddPiece(const SUiRect& rect, CSkin* skin);

    CTextControl* m_caption = nullptr; // counted
    CControlPart* m_pieces[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t m_mnemonic = -1;
};
