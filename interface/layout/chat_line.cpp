/*
 * Places, opens and runs the one-line entry above a view. The opening call works out a rectangle
 * and hands the dialog to its procedure, which builds the controls on message 1, changes the
 * addressee on the arrow keys and passes the text on when Enter ends it. Addressee and mask live
 * in the shared interface state, so they outlast the dialog and the next opening starts from them.
 */
#include "interface/layout/chat_line.h"

#include "core/console/console.h"
#include "core/text/code_page.h"
#include "interface/interface_state.h"
#include "interface/layout/chat_addressee.h"
#include "interface/session/order_session.h"
#include "interface/layout/interface_layout.h"
#include "interface/layout/viewports.h"
#include "ui/controls/control.h"
#include "ui/controls/edit_box.h"
#include "ui/text/text_measure.h"
#include "ui/text/game_font.h"
#include "ui/skin.h"
#include "world/game/game_record.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t kChatWindowStyle = 0x10400001;
// Visible, popup (screen pixels), keep the caret in view horizontally.
constexpr uint32_t kChatEditStyle = 0x90000080;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeyArrowUp = 38;
constexpr int32_t kKeyArrowDown = 40;
// The addressee's label: visible, left, no wrapping, in screen pixels.
constexpr uint32_t kChatLabelStyle = 0x9080000C;
constexpr uint32_t kMeasureFlags = 64;
// The interface mode of a network game.
constexpr int32_t kInterfaceModeNetwork = 2;

// The shadow offset may be negative, so its absolute value is added. Without a skin or font the
// height is 0, and OpenChatLine then opens nothing.
int32_t ChatLineHeight()
{
    const CSkin* skin = GetSkinRecord(kSkinFullScreen);
    const CGameFont* font = skin != nullptr ? skin->GetPartFont(0) : nullptr;
    return font != nullptr ? font->GetLineHeight() + std::abs(font->GetShadowY()) : 0;
}

int32_t VisibleTop(const TRefPtr<CDialog>& window) { return window->GetVisibleRect().top; }

// Strict comparisons: rectangles that only share an edge do not overlap, so a line set right on
// top of the strip counts as clear of it.
bool Overlaps(const SUiRect& a, const SUiRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

SUiRect ChatLineRect()
{
    const SInterfaceState& s = InterfaceState();
    const CViewport* view = GetViewport(0);
    if (view == nullptr)
        return {};
    const int32_t line = ChatLineHeight();
    const int32_t left = view->rect.left + 5;
    // On a screen 1200 wide with the view at 0, the line runs from 5 to 2 * 1200 / 3 - 5 = 795.
    const int32_t right = view->rect.left + 2 * s.screenWidth / 3 - 5;
    int32_t bottom = view->rect.bottom - 5;
    const bool editor = s.mode == kInterfaceModeEditor;
    const bool mirrored = s.Has(kInterfaceMirrored);
    const bool mapShown = s.Has(kInterfaceMapShown);
    if (editor) {
        if (s.LayoutVariant() == 1 && mapShown && !mirrored) {
            // Starts from the view's bottom again, so that the gap of 5 is taken once: a view
            // bottom of 600 and a mini map top of 450 give 445, and with neither window the result
            // is 595 as before.
            int32_t top = bottom + 5;
            if (s.miniMap)
                top = std::min(top, VisibleTop(s.miniMap));
            if (s.infoPanel)
                top = std::min(top, VisibleTop(s.infoPanel));
            bottom = top - 5;
        }
    } else if (!mapShown || mirrored) {
        // With the map hidden or the layout mirrored, the mini map plays no part; only a shown
        // info panel sets the bottom.
        if (s.infoPanel && s.Has(kInterfacePanelShown))
            bottom = VisibleTop(s.infoPanel) - 5;
    } else {
        int32_t top = bottom + 5;
        if (s.miniMap)
            top = std::min(top, VisibleTop(s.miniMap));
        if (s.infoPanel)
            top = std::min(top, VisibleTop(s.infoPanel));
        bottom = std::min(bottom, top - 5);
    }
    SUiRect rect{left, bottom - line, right, bottom};
    // Clear of the console strip (one line of script console texts at most is shown).
    if (s.consoleStrip) {
        const SUiRect strip = s.consoleStrip->GetRect();
        if (Overlaps(rect, strip)) {
            // The bottom moves first because the top is derived from it.
            rect.bottom = strip.top;
            rect.top = rect.bottom - line;
        }
    }
    return rect;
}

int OpenChatLine()
{
    const SUiRect rect = ChatLineRect();
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return 1;
    TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
    if (dialog->Create(kChatWindowStyle, rect, GetSkinRecord(kSkinFullScreen)) == 0)
        return 1;
    dialog->Open(ChatDialogProc, 0, 1, 0);
    return 1;
}

namespace {

// Decides whether the line has an addressee at all; SendOrRun goes by the interface mode instead.
bool NetworkGame() { return GameRecord().state == eGameNetwork; }

// The label of the addressee at the left of the client rectangle (in a network game) and the
// edit box over the rest, which takes the focus; false when the edit box cannot be made.
bool BuildChatControls(CDialog* dialog, const std::u16string& label)
{
    const SUiRect client = dialog->GetClientRect();
    int32_t left = client.left;
    // Outside a network game the label is empty and the edit box gets the full width. A label 60
    // wide in a client from 0 to 400 leaves the edit box 60 to 400.
    if (!label.empty()) {
        CSkin* skin = GetSkinRecord(kSkinChatEdit);
        const STextSize size =
            MeasureMarkupText(label, kMeasureFlags, skin != nullptr ? skin->GetPartFont(0) : nullptr, 0);
        TRefPtr<CStaticText> text = TRefPtr<CStaticText>::Adopt(new CStaticText);
        text->Create(CRefWString(label.c_str()), kChatLabelStyle, {left, client.top, left + size.width, client.bottom},
                     dialog, kChatLabelItem, skin);
        left += size.width;
    }
    TRefPtr<CEditBox> edit = TRefPtr<CEditBox>::Adopt(new CEditBox);
    if (!edit->Create(kChatEditStyle, {left, client.top, client.right, client.bottom}, dialog, kChatLineItem,
                      GetSkinRecord(kSkinChatEdit)))
        return false;
    SetStyleFlag(edit.Get(), true);
    dialog->SetFocusedChild(edit.Get(), 0);
    dialog->Refresh();
    return true;
}

void RemoveChatControls(CDialog* dialog)
{
    // Both items go, since BuildChatControls makes them anew under the same numbers; an item that
    // is not there is passed over.
    for (const int32_t item : {kChatLabelItem, kChatLineItem})
        if (CUIElement* element = dialog->GetItem(item))
            dialog->RemoveChild(element);
}

// Up and Down in a network game: the next or the previous addressee that can receive; the line
// closes when none can.
int32_t ChangeAddressee(CDialog* dialog, bool forward)
{
    SInterfaceState& s = InterfaceState();
    const int32_t before = s.chatAddressee;
    const std::u16string label = CycleChatAddressee(CurrentChatRoster(), &s.chatAddressee, &s.chatMask, forward);
    if (s.chatMask == 0) {
        dialog->EndDialog(-1);
        return 0;
    }
    // The edit box starts where the label ends, so a new label means building both again.
    if (s.chatAddressee != before) {
        RemoveChatControls(dialog);
        BuildChatControls(dialog, label);
        if (OrderSession().VoiceChatActive())
            OrderSession().SetVoiceTargets(s.chatMask);
    }
    return 1;
}

void SendOrRun(const std::u16string& line)
{
    SInterfaceState& s = InterfaceState();
    if (s.mode == kInterfaceModeNetwork) {
        IOrderSession& session = OrderSession();
        // Opening the line sets the mask without telling the voice client, so the targets are
        // matched here before the text goes out.
        if (session.VoiceChatActive() && session.VoiceTargets() != s.chatMask)
            session.SetVoiceTargets(s.chatMask);
        session.SendChatText(line.c_str(), s.chatMask);
        return;
    }
    // One extra element leaves room for the terminator; the string is then cut back to the
    // converted text, so that its size does not count trailing zeros.
    std::string narrow(line.size() + 1, '\0');
    WideToCodePage(narrow.data(), line.c_str(), static_cast<int32_t>(narrow.size()));
    narrow.resize(std::char_traits<char>::length(narrow.c_str()));
    ExecuteConsoleLine(narrow.c_str(), 1);
}

} // namespace

int32_t ChatDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    SInterfaceState& s = InterfaceState();
    switch (message) {
    case 1: {
        std::u16string label;
        if (NetworkGame()) {
            // One back and forward again: the last addressee stays while it can still receive.
            s.chatAddressee -= 1;
            // A stored 0 has become -1 here, and the first step leads back to 0. A stored
            // addressee that can no longer receive gives way to the next one that can.
            label = CycleChatAddressee(CurrentChatRoster(), &s.chatAddressee, &s.chatMask, true);
            if (s.chatMask == 0)
                return 0;
        }
        if (!BuildChatControls(dialog, label))
            return 0;
        break;
    }
    case kMessageEditKey:
        if (lparam == kKeyEscape) {
            dialog->EndDialog(-1);
            return 0;
        }
        // Up steps to the higher index, Down to the lower, both wrapping round.
        if (NetworkGame() && (lparam == kKeyArrowUp || lparam == kKeyArrowDown))
            return ChangeAddressee(dialog, lparam == kKeyArrowUp);
        break;
    case kMessageEditEnter:
        if (wparam == kChatLineItem && lparam == 1) {
            CRefWString text;
            dialog->GetItemText(kChatLineItem, &text);
            // Copied out before the dialog ends, because the text is read from its edit box;
            // sending or running it comes after EndDialog.
            const std::u16string line(text.View());
            dialog->EndDialog(-1);
            SendOrRun(line);
        }
        break;
    default:
        break;
    }
    return DefaultDialogProc(dialog, message, wparam, lparam);
}
