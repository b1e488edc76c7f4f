/*
 * Builds a button from dialog style bits and turns mouse and key input into clicks. CreateEx works
 * out state, kind and skin, then places one control with an optional caption beside it, or lets
 * CreateGroupBox assemble a frame, a title and edge pieces. A press sets the pressed bit and takes
 * the parent's focus; OnLeftUp clears it, applies the automatic check rules and calls Notify, and
 * a key release ends in the same method. Captions and pieces are positioned from m_placedAt and
 * m_rect, so CreateControl has to run before they are made.
 */
#include "ui/controls/button.h"

#include "ui/dialog.h"
#include "ui/text/game_font.h"
#include "ui/skin.h"
#include "ui/text/text_markup.h"
#include "ui/text/text_measure.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The skin a word of a button skin's piece record names, or null.
CSkin* RecordSkin(const CSkin* skin, int word)
{
    int32_t length = 0;
    const int32_t* record = skin->GetPart(0) != nullptr ? skin->FindPartRecord(0, kTagButtonPieces, &length) : nullptr;
    if (record == nullptr || length <= word)
        return nullptr;
    return Toolkit().GetSkin(record[word]);
}

// A C integer literal at the start of the text (the skin number of style 0x40).
int32_t ParseSkinNumber(const CRefWString& text)
{
    // Characters outside ASCII become spaces, which strtol skips before the number and stops at
    // after it. Base 0 lets the prefix choose the radix: "20", "0x14" and "024" all give 20, and
    // text without a number gives 0.
    std::string narrow;
    for (char16_t c : text.View())
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : ' ');
    return static_cast<int32_t>(std::strtol(narrow.c_str(), nullptr, 0));
}

int32_t FixedSize(const CSkin* skin, bool width)
{
    if (skin == nullptr)
        return 0;
    return std::abs(width ? skin->m_fixedWidth : skin->m_fixedHeight);
}

} // namespace

CButton::~CButton()
{
    // Each piece points back at this button and may be kept alive by another holder, so the back
    // pointer goes before the reference does.
    for (CControlPart*& piece : m_pieces) {
        if (piece != nullptr)
            piece->DropOwner();
        ReleaseRef(&piece);
        piece = nullptr;
    }
    ReleaseRef(&m_caption);
}

// The caption is created against the dialog and then taken out of its children, which leaves it to
// this button's GetChild. The rectangle refers to the placed position: a button placed at left 100
// and now at 60 shifts its caption by -40.
CTextControl* CButton::MakeCaption(const CRefWString& text, uint32_t state, const SUiRect& rect, CSkin* skin,
                                   CDialog* owner)
{
    auto* caption = new CTextControl;
    caption->CreateText(text, state, rect, skin, owner, 0, kPlacePixels);
    if (owner != nullptr)
        owner->RemoveChild(caption);
    // Moved with the owner's slide, like the button.
    caption->OffsetBy(m_rect.left - m_placedAt.left, m_rect.top - m_placedAt.top);
    return caption;
}

// Takes the first free slot, so the pieces stand without gaps from index 0, which GetChild relies
// on. A rectangle without width adds nothing, and neither does a fifth piece.
void CButton::AddPiece(const SUiRect& rect, CSkin* skin)
{
    if (rect.Width() <= 0)
        return;
    for (CControlPart*& slot : m_pieces) {
        if (slot != nullptr)
            continue;
        slot = new CControlPart(this);
        slot->Place(rect, skin);
        slot->OffsetBy(m_rect.left - m_placedAt.left, m_rect.top - m_placedAt.top);
        return;
    }
}

bool CButton::CreateEx(const CRefWString& text, uint32_t style, uint32_t extendedStyle, const SUiRect& rect,
                       CDialog* owner, int32_t id, CSkin* skin)
{
    uint32_t state = (style & kStyleVisible) != 0 ? 0 : kControlHidden;
    if ((style & kStyleDisabled) != 0)
        state |= kControlDisabled;
    if ((style & kStyleGroup) != 0)
        state |= kControlGroupStart;
    uint32_t kind = 0;
    switch (style & 0xF) {
    case 0:
        kind = kButtonPush;
        break;
    case 1:
        kind = kButtonDefault;
        break;
    case 2:
        kind = kButtonCheckBox;
        break;
    case 3:
        kind = kButtonCheckBox | kButtonAutomatic;
        break;
    case 4:
        kind = kButtonRadio;
        break;
    case 9:
        kind = kButtonRadio | kButtonAutomatic;
        break;
    default:
        break;
    }
    // The automatic bit enters the state before the mask strips it from kind, which is compared as
    // a bare kind from here on: style 3 leaves 0xB0000 in the state and 0x30000 in kind.
    state |= kind;
    if ((extendedStyle & 0x10) != 0)
        state |= kButtonSpinning;
    kind &= kButtonKindMask;

    CToolkit& toolkit = Toolkit();
    bool skinFromText = false;
    if ((style & kButtonStyleSkinNumber) != 0) {
        skin = toolkit.GetSkin(ParseSkinNumber(text));
        skinFromText = true;
    }
    // Settled before the default lookup, so a check box that takes the push button skin here gets
    // no caption skin and keeps its text in m_text.
    if (skin == nullptr && (style & kButtonStylePushLike) != 0)
        skin = toolkit.GetSkin(kPushButtonSkin);
    CSkin* captionSkin = nullptr;
    if (skin == nullptr) {
        const int32_t entry = kind == kButtonPush || kind == kButtonDefault ? kPushButtonSkin
                              : kind == kButtonCheckBox                     ? kCheckBoxSkin
                              : kind == kButtonRadio                        ? kRadioButtonSkin
                                                                            : kGroupBoxSkin;
        skin = toolkit.GetSkin(entry);
        if (skin != nullptr && (kind == kButtonCheckBox || kind == kButtonRadio || kind == 0))
            captionSkin = RecordSkin(skin, 0);
    }
    if (skin == nullptr)
        return false;
    const bool pixels = (style & kStylePopup) != 0;

    if (kind == 0)
        return CreateGroupBox(text, style, rect, owner, id, state, skin, captionSkin);

    // Read from the full text now, because m_text ends up empty when a caption carries the words.
    m_mnemonic = FindMnemonicCharacter(text);
    m_text = captionSkin != nullptr || skinFromText ? CRefWString() : text;
    const bool textLeft = (style & kButtonStyleTextLeft) != 0;
    CreateControl(state | kTextCentred | kTextMiddle, rect, skin, owner, id,
                  (pixels ? kPlacePixels : 0) | (textLeft ? kPlaceKeepRight : kPlaceKeepLeft));
    if (captionSkin != nullptr && !text.View().empty()) {
        // The caption gets what the placed box leaves of the rectangle: with 10 to 110 and a box
        // at 10 to 23 it runs from 24 to 110. With the text on the left it ends one pixel before
        // the box instead.
        SUiRect area = pixels ? rect : ScaleToOwner(rect, owner);
        if (textLeft)
            area.right = m_placedAt.left - 1;
        else
            area.left = m_placedAt.right + 1;
        if (area.Width() > 0)
            m_caption = MakeCaption(text, CTextControl::AlignmentState(style), area, captionSkin, owner);
        m_text = CRefWString();
    }
    if (m_caption != nullptr) {
        // MakeCaption was given alignment bits only. Clearing the whole mask first also removes
        // look bits that the button does not have.
        m_caption->SetStateBits(kControlLookMask, false);
        m_caption->SetStateBits(m_state & kControlLookMask, true);
    }
    return true;
}

bool CButton::CreateGroupBox(const CRefWString& text, uint32_t style, const SUiRect& rect, CDialog* owner, int32_t id,
                             uint32_t state, CSkin* skin, CSkin* captionSkin)
{
    const bool pixels = (style & kStylePopup) != 0;
    const SUiRect item = pixels ? rect : ScaleToOwner(rect, owner);
    STextSize title;
    CGameFont* titleFont =
        captionSkin != nullptr && captionSkin->GetPart(0) != nullptr ? captionSkin->GetPartFont(0) : nullptr;
    const bool hasTitle = captionSkin != nullptr && !text.View().empty();
    if (hasTitle)
        title = MeasureMarkupText(text.View(), eTextNoMnemonic, titleFont, 0);
    CSkin* topSkin = RecordSkin(skin, 1);
    CSkin* leftSkin = RecordSkin(skin, 2);
    CSkin* rightSkin = RecordSkin(skin, 3);
    const int32_t topHeight = FixedSize(topSkin, false);

    SUiRect box = item;
    // The title straddles the top edge and the frame starts below that edge. With item.top 100, a
    // title 14 high and an edge 4 high, the title covers 100 to 114, the edge pieces 107 to 111,
    // and the frame starts at 111.
    box.top += title.height / 2 + topHeight;
    m_text = CRefWString();
    CreateControl(state, box, skin, owner, id, kPlacePixels);

    const SUiRect frame = skin->GetFrame();
    // For an item from 10 to 210 and a title 60 wide, style 0x300 centres the title at 80, and
    // 0x200 with a right frame of 4 starts it at 142.
    int32_t titleLeft = item.left + 2 * frame.left;
    if ((style & 0x300) == 0x300)
        titleLeft = (item.left + item.right - title.width) / 2;
    else if ((style & 0x300) == 0x200)
        titleLeft = item.right - 2 * frame.right - title.width;
    const SUiRect titleRect{titleLeft, item.top, titleLeft + title.width, item.top + title.height};
    if (hasTitle && title.width > 0) {
        uint32_t captionState = kTextCentred | kTextMiddle;
        captionState |= state & (kControlHidden | kControlDisabled | kControlGroupStart);
        m_caption = MakeCaption(text, captionState, titleRect, captionSkin, owner);
    }
    const int32_t edgeTop = item.top + title.height / 2;
    const int32_t leftWidth = FixedSize(leftSkin, true), rightWidth = FixedSize(rightSkin, true);
    // The top edge runs between the two end pieces. A title cuts it into two strips, which
    // together with the ends fill the four slots; AddPiece drops a strip for which the title
    // leaves no room.
    const int32_t innerLeft = m_placedAt.left + leftWidth, innerRight = m_placedAt.right - rightWidth;
    if (leftSkin != nullptr)
        AddPiece({m_placedAt.left, edgeTop, m_placedAt.left + leftWidth, edgeTop + topHeight}, leftSkin);
    if (rightSkin != nullptr)
        AddPiece({m_placedAt.right - rightWidth, edgeTop, m_placedAt.right, edgeTop + topHeight}, rightSkin);
    if (topSkin != nullptr) {
        if (m_caption != nullptr) {
            AddPiece({innerLeft, edgeTop, titleRect.left, edgeTop + topHeight}, topSkin);
            AddPiece({titleRect.right, edgeTop, innerRight, edgeTop + topHeight}, topSkin);
        } else {
            AddPiece({innerLeft, edgeTop, innerRight, edgeTop + topHeight}, topSkin);
        }
    }
    if (m_caption != nullptr) {
        m_caption->SetStateBits(kControlLookMask, false);
        m_caption->SetStateBits(m_state & kControlLookMask, true);
    }
    Refresh();
    return true;
}

bool CButton::CreateA(const char* text, uint32_t style, const SUiRect& rect, CDialog* owner, int32_t id, CSkin* skin)
{
    return Create(ToWideString(text != nullptr ? text : ""), style, rect, owner, id, skin);
}

void CButton::SetBit(uint32_t bit, bool set)
{
    // The caption keeps its own state, so a bit set on the button alone would leave the text
    // beside it looking as before.
    if (m_caption != nullptr)
        m_caption->SetStateBits(bit, set);
    SetStateBits(bit, set);
}

void CButton::SetChecked(int checked) { SetBit(kControlChecked, checked != 0); }

void CButton::Destroy()
{
    if (m_caption != nullptr) {
        ReleaseRef(&m_caption);
        m_caption = nullptr;
    }
    CControl::Destroy();
}

CRefWString CButton::GetText() { return m_caption != nullptr ? m_caption->GetText() : m_text; }

int CButton::SetText(const CRefWString& text)
{
    if ((m_state & kButtonKindMask) != 0)
        m_mnemonic = FindMnemonicCharacter(text);
    if (m_caption != nullptr)
        return m_caption->SetText(text);
    m_text = text;
    Refresh();
    return 1;
}

// A caption takes index 0 and shifts the pieces by one: index 2 is m_pieces[1] with a caption and
// m_pieces[2] without.
CUIElement* CButton::GetChild(int32_t index)
{
    if (m_caption != nullptr) {
        if (index == 0)
            return m_caption;
        --index;
    }
    for (int32_t k = 0; k < 4; ++k) {
        if (m_pieces[k] == nullptr)
            return nullptr;
        if (k == index)
            return m_pieces[k];
    }
    return nullptr;
}

bool CButton::HitTest(int32_t x, int32_t y)
{
    const uint32_t kind = m_state & kButtonKindMask;
    if ((m_state & kControlDisabled) != 0 || kind == 0)
        return false;
    // Check boxes and radio buttons answer over box and caption together, at the caption's height.
    // This path bypasses CUIElement::HitTest, so the block count and the hidden placement are
    // tested here.
    if (kind >= kButtonCheckBox && m_caption != nullptr) {
        const SUiRect& c = m_caption->GetRect();
        const SUiRect both{std::min(m_rect.left, c.left), c.top, std::max(m_rect.right, c.right), c.bottom};
        return both.Contains(x, y) && m_blocks.GetCount() > 0 && (m_placement & kPlacedHidden) == 0;
    }
    return CUIElement::HitTest(x, y);
}

void CButton::PlayStateSound()
{
    const int state = GetState();
    // Part keys are 16 bits wide; without the range test a state of 0x10001 would be cut down to 1
    // and find another state's part.
    if (m_skin == nullptr || state < 0 || state > 0xFFFF)
        return;
    TRefPtr<CSkinPart> part;
    CSkinPart* found = nullptr;
    if (m_skin->m_parts.Find(static_cast<uint16_t>(state), &found) == 0)
        return;
    part = TRefPtr<CSkinPart>::Adopt(found);
    const int32_t sound = part->GetHandle();
    if (sound >= 0 && sound < static_cast<int32_t>(Toolkit().Sounds().size()))
        Toolkit().Host().PlayInterfaceSound(sound);
}

int CButton::OnMouseMove(int32_t x, int32_t y, uint32_t /*buttons*/)
{
    int capture = 0;
    CUIElement* owner = GetParentDialog();
    // Focus without capture does not count: OnMnemonic takes the focus with capture 0, and moving
    // the mouse must not undo a press made from the keyboard.
    if (owner != nullptr && owner->GetFocusedChild(&capture) == this && capture != 0)
        SetBit(kControlPressed, HitTest(x, y));
    return -1;
}

int CButton::OnLeftDown(int32_t /*x*/, int32_t /*y*/, uint32_t /*buttons*/)
{
    if ((m_state & kControlPressed) != 0)
        return 1;
    SetBit(kControlPressed, true);
    PlayStateSound();
    if (CUIElement* owner = GetParentDialog())
        owner->SetFocusedChild(this, 1);
    return 1;
}

int CButton::OnLeftUp(int32_t x, int32_t y, uint32_t /*buttons*/)
{
    // The focus change and Notify run code that may drop the last reference to this button, so it
    // is held until the method returns.
    TRefPtr<CUIElement> held(this);
    const int32_t id = m_id;
    SetBit(kControlPressed, false);
    if (CUIElement* owner = GetParentDialog())
        owner->SetFocusedChild(nullptr, 0);
    if (!HitTest(x, y))
        return 1;
    if ((m_state & kButtonAutomatic) != 0) {
        const uint32_t kind = m_state & kButtonKindMask;
        if (kind == kButtonCheckBox) {
            SetBit(kControlChecked, (m_state & kControlChecked) == 0);
        } else if (kind == kButtonRadio) {
            if ((m_state & kControlChecked) != 0)
                return 1;
            int32_t start = 0;
            if (m_owner != nullptr && m_owner->FindGroupStart(this, &start) != nullptr) {
                // A group ends before the next control with the group bit; the start carries that
                // bit itself, hence i > start. With the bit on children 3 and 7, children 3 to 6
                // are cleared, this button among them, and it is checked afterwards.
                for (int32_t i = start; i < m_owner->GetChildCount(); ++i) {
                    auto* control = dynamic_cast<CControl*>(m_owner->GetChild(i));
                    if (control == nullptr)
                        continue;
                    if (i > start && (control->GetStateBits() & kControlGroupStart) != 0)
                        break;
                    if (control->IsRadioButton() == 0)
                        continue;
                    // SetBit also reaches the other button's caption, which SetStateBits would
                    // leave looking checked.
                    if (auto* radio = dynamic_cast<CButton*>(control))
                        radio->SetBit(kControlChecked, false);
                    else
                        control->SetStateBits(kControlChecked, false);
                }
            }
            SetBit(kControlChecked, true);
        }
    }
    // An automatic button has changed its check by now; without an id only the sound and the
    // message are left out.
    if (id == -1)
        return 1;
    PlayStateSound();
    Notify(0, 0);
    return 1;
}

int CButton::OnKeyDown(uint32_t key, uint32_t /*flags*/) { return OnMnemonic(static_cast<char16_t>(key)); }

int CButton::OnKeyUp(uint32_t /*key*/, uint32_t /*flags*/)
{
    // The centre of the rectangle stands in for the mouse position, so that the hit test in
    // OnLeftUp can accept the release.
    return OnLeftUp((m_rect.left + m_rect.right) / 2, (m_rect.top + m_rect.bottom) / 2, 0);
}

int CButton::OnMnemonic(char16_t character)
{
    if ((m_state & (kControlDisabled | kControlHidden)) != 0)
        return 0;
    const bool accepted = (m_mnemonic != -1 && character == m_mnemonic) ||
                          ((m_state & kButtonKindMask) == kButtonDefault && character == 13);
    if (!accepted)
        return 0;
    // A repeated key finds the button already down and is accepted without another sound.
    if ((m_state & kControlPressed) != 0)
        return 1;
    SetBit(kControlPressed, true);
    PlayStateSound();
    if (CUIElement* owner = GetParentDialog())
        owner->SetFocusedChild(this, 0);
    return 1;
}

int CButton::Enable(int enable)
{
    // The focus is given up whether the call enables or disables, so a mouse press in progress
    // loses its capture.
    CUIElement* owner = GetParentDialog();
    if (owner != nullptr && owner->GetFocusedChild(nullptr) == this)
        owner->SetFocusedChild(nullptr, 0);
    // Read before the bits change: the result is nonzero when the button was disabled until now.
    const uint32_t before = m_state;
    SetStateBits(kControlPressed, false);
    if (m_caption != nullptr)
        m_caption->Enable(enable);
    SetStateBits(kControlDisabled, enable == 0);
    return static_cast<int>(before & kControlDisabled);
}

// The combo box's button overrides this to send its click to the combo box instead of the root.
int CButton::Notify(uint32_t message, int32_t lparam) { return SendToRoot(message, lparam); }
