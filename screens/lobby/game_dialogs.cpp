// The small dialogs of the channel screen: create a game, join a game, create a channel; and the
// helpers the lobby's screens share.
#include "core/text/code_page.h"
#include "core/text/translate_format.h"
#include "core/text/translation.h"
#include "interface/front_end/front_end.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"
#include "platform/resources/dialog_template.h"
#include "screens/lobby/lobby_dialogs.h"
#include "screens/lobby/lobby_screens.h"
#include "screens/multiplayer/setup_texts.h"
#include "ui/controls/control.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/toolkit.h"

#include <cmath>

namespace lobbyui {

// Only an edit box is asked directly; other controls are read through GetItemText. Without an edit
// box or a dialog the result is empty.
std::u16string Text(CDialog* dialog, int32_t id)
{
    // An edit box's own text: a password box shows only stars.
    if (auto* edit = Item<CEditBox>(dialog, id))
        return edit->Text();
    CRefWString text;
    if (dialog != nullptr)
        dialog->GetItemText(id, &text);
    return text.GetText();
}

void Show(CDialog* dialog, int32_t id, bool show)
{
    if (auto* control = Item<CControl>(dialog, id))
        control->ShowControl(show ? 1 : 0);
}

void SetLimit(CDialog* dialog, int32_t id, int32_t length)
{
    if (auto* edit = Item<CEditBox>(dialog, id))
        edit->SetMaxLength(length);
}

// Cuts the translation at its semicolons. "M;F" gives two parts, "M;" gives "M" and an empty one,
// and an empty text gives one empty part, so the result holds at least one entry.
std::vector<CRefWString> SplitTranslation(const char* key)
{
    std::vector<CRefWString> parts;
    const std::u16string text = Translate(key);
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(u';', start);
        // When no semicolon is left, end is npos and the count is larger than the remainder, so
        // substr takes the rest. After a trailing semicolon start equals the text's length, which
        // substr still accepts.
        parts.emplace_back(text.substr(start, end - start).c_str());
        if (end == std::u16string::npos)
            return parts;
        start = end + 1;
    }
}

std::u16string Trim(std::u16string_view text)
{
    // Space and the control characters from tab to carriage return count as blank; other spaces,
    // such as the no-break space, stay.
    auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::u16string(text);
}

// A disabled or hidden list counts as having no selection, even when a row is current in it.
// Callers test for a negative answer.
int32_t ListSelection(CListBox* list)
{
    if (list == nullptr || (list->GetStateBits() & (kControlDisabled | kControlHidden)) != 0)
        return -1;
    return list->GetCurSel();
}

CRefWString Widen(const CRefString& text)
{
    std::u16string wide;
    // The cast matters where char is signed: the byte 0xE9 would reach the conversion as -23
    // instead of 233.
    for (const char* c = text.GetText(); *c != 0; ++c)
        wide.push_back(CodePageCharToWide(static_cast<uint8_t>(*c)));
    return CRefWString(wide.c_str());
}

// Gives one byte for each UTF-16 unit, so a character stored as two units becomes two bytes.
CRefString Narrow(std::u16string_view text)
{
    std::string narrow;
    for (char16_t c : text)
        narrow.push_back(char(WideCharToCodePage(c)));
    return CRefString(narrow.c_str());
}

} // namespace lobbyui

using namespace lobbyui;

namespace {

constexpr int32_t kTitle = 1430;
constexpr int32_t kName = 1156;
constexpr int32_t kPasswordTitle = 1431;
constexpr int32_t kPassword = 1205;
constexpr int32_t kConfirm = 1;
constexpr int32_t kCancel = 2;
// Applies to the name and the password alike.
constexpr int32_t kNameLength = 20;
constexpr uint8_t kNoGuid[16] = {};

// Null when there are no lobby screens or no current client, so each caller has to test it.
CGameLobbyClient* Client()
{
    CLobbyScreens* screens = LobbyScreens();
    return screens != nullptr ? screens->Current() : nullptr;
}

// Opening of the three: top right of the screen, the texts, the limits.
void OpenNameDialog(CDialog* dialog, const char* title, const char* passwordTitle, const char* button,
                    const char* cancel)
{
    const float hs = Toolkit().GetHorizontalScale(), vs = Toolkit().GetVerticalScale();
    const int32_t width = dialog->GetRect().Width();
    const int32_t screenWidth = InterfaceState().screenWidth;
    // The margin of 8 grows with the screen scale. On a screen 1024 wide, with a scale of 1.5 and
    // a dialog 300 wide, the left edge is 1024 - 12 - 300 = 712.
    dialog->MoveTo(screenWidth - int32_t(std::lround(8 * hs)) - width, int32_t(std::lround(8 * vs)), -1);
    dialog->SetItemText(kTitle, Translate(title));
    // The channel dialog passes null here, as it asks for no password.
    if (passwordTitle != nullptr)
        dialog->SetItemText(kPasswordTitle, Translate(passwordTitle));
    dialog->SetItemText(kConfirm, Translate(button));
    dialog->SetItemText(kCancel, Translate(cancel));
    // Both ids are tried for all three dialogs; an id without an edit box is passed over.
    for (int32_t id : {kName, kPassword})
        if (auto* edit = Item<CEditBox>(dialog, id)) {
            edit->SetMaxLength(kNameLength);
            SetStyleFlag(edit, true);
        }
}

// What the game dialogs share: Enter and Tab in the edits, Cancel.
int32_t CommonKeys(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam, bool withPassword)
{
    // For this message wparam is the id of the edit box in which Enter was pressed.
    if (message == kMessageEditEnter && (wparam == kName || (withPassword && wparam == kPassword))) {
        // Sends what the confirm button sends, so Enter goes through the same checks in
        // NameDialogSteps as a click.
        dialog->SendMessage(0, kConfirm, 0);
        return 0;
    }
    // Tab switches between the two boxes: from the name to the password, otherwise back to the
    // name. Without a password box the key is left to the default procedure.
    if (withPassword && message == kMessageEditCharacter && lparam == u'\t') {
        if (CUIElement* next = dialog->GetItem(wparam == kName ? kPassword : kName))
            dialog->SetFocusedChild(next, 0);
        return 0;
    }
    if (message == 0 && wparam == kCancel) {
        dialog->EndDialog(-1);
        return 0;
    }
    // Means not handled. The handled cases return 0, which is why NameDialogSteps tests for an
    // answer of 0 or more.
    return -1;
}

// What the three do once open: the common keys, and on the confirm button, with a name typed and
// a client to send it with, the dialog's own step (confirm(client, name)) before the dialog ends.
template <class Confirm>
int32_t NameDialogSteps(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam, bool withPassword,
                        Confirm confirm)
{
    if (const int32_t answer = CommonKeys(dialog, message, wparam, lparam, withPassword); answer >= 0)
        return answer;
    if (message == 0 && wparam == kConfirm) {
        const std::u16string name = Text(dialog, kName);
        CGameLobbyClient* client = Client();
        // The click is used up but the dialog stays open, so the player can still type a name.
        if (name.empty() || client == nullptr)
            return 0;
        // Must run before EndDialog, because the create and join steps still read the password
        // from the dialog's edit box.
        confirm(*client, name);
        dialog->EndDialog(-1);
        return 0;
    }
    return DefaultDialogProc(dialog, message, wparam, lparam);
}

} // namespace

// Returns an empty pointer when the template cannot be loaded, the controls cannot be created or
// the dialog does not open.
TRefPtr<CDialog> OpenLobbyDialog(uint16_t resource, DialogProc procedure)
{
    platform::SDialogTemplate layout;
    // The pointer owns the dialog from here on, so the early returns below need no cleanup of
    // their own.
    TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
    // The front end's question boxes' frame and background.
    if (!platform::LoadProgramDialog(resource, &layout) ||
        dialog->CreateFromTemplate(layout, GetSkinRecord(kSkinQuestionBox)) == 0)
        return {};
    if (dialog->Open(procedure, 0, 1, 0) != 1)
        return {};
    return dialog;
}

int32_t CreateGameDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    // Message 1 arrives when the dialog opens; the texts and limits are set before any other step.
    if (message == 1) {
        OpenNameDialog(dialog, "translateCreateOrJoinGameGameTitle", "translateCreateOrJoinGamePasswdTitle",
                       "translateCreateOrJoinGameButtonCreate", "translateCreateOrJoinGameButtonCancel");
        return 1;
    }
    return NameDialogSteps(dialog, message, wparam, lparam, true,
                           [dialog](CGameLobbyClient& client, const std::u16string& name) {
                               client.SendCreateGame(name.c_str(), Text(dialog, kPassword).c_str(), kNoGuid);
                           });
}

int32_t JoinGameDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    if (message == 1) {
        OpenNameDialog(dialog, "translateCreateOrJoinGameGameTitle", "translateCreateOrJoinGamePasswdTitle",
                       "translateCreateOrJoinGameButtonJoin", "translateCreateOrJoinGameButtonCancel");
        // Fills in the game remembered by the client, so the player only has to add a password or
        // confirm.
        if (CGameLobbyClient* client = Client())
            dialog->SetItemTextString(kName, client->GameToJoin());
        return 1;
    }
    return NameDialogSteps(
        dialog, message, wparam, lparam, true, [dialog](CGameLobbyClient& client, const std::u16string& name) {
            // Stored before the request goes out, because OnJoinGameResult finds the game and
            // words its errors by this name, which may differ from the one filled in at opening.
            client.GameToJoin() = CRefWString(name.c_str());
            // False means that no request is under way, so no result event will follow and the
            // player has to be told here. A wrong password is reported later, through
            // OnJoinGameResult.
            if (!client.SendJoinGame(name.c_str(), Text(dialog, kPassword).c_str(), kNoGuid)) {
                // Not a wrong password: the game is not listed here, or the line could not be sent.
                CRefWString line;
                FormatTranslatedText(line, "translateCorvanetJoinFailed_s", {QuoteMarkup(name).c_str()});
                AddLobbyChatLine(line.GetText());
            }
        });
}

int32_t CreateChannelDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    if (message == 1) {
        OpenNameDialog(dialog, "translateCreateChannelTitle", nullptr, "translateCreateChannelButtonCreate",
                       "translateCreateChannelButtonCancel");
        return 1;
    }
    // With no password box, Enter counts only in the name box and Tab is not handled specially.
    return NameDialogSteps(dialog, message, wparam, lparam, false,
                           [](CGameLobbyClient& client, const std::u16string& name) { client.SendJoin(name.c_str()); });
}
