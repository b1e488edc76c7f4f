// The channel screen (kind 12): built in code over the front end's empty screen window. The chat
// of the channel, the lists of users, channels and games, the server and channel names, the
// service's counts, the buttons, and the input line with its local ignore commands.
#include "core/text/translate_format.h"
#include "core/text/translation.h"
#include "interface/layout/console_window.h"
#include "interface/layout/interface_layout.h"
#include "screens/lobby/lobby_dialogs.h"
#include "screens/lobby/lobby_screens.h"
#include "screens/multiplayer/setup_texts.h"
#include "ui/controls/button.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/controls/picture_controls.h"
#include "ui/skin.h"
#include "ui/text/game_font.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace lobbyui;

// Control ids of the dialog. The same numbers arrive as `wparam` in the screen's messages, so the
// ids that are handled there must stay distinct.
constexpr int32_t kBanner = 1382;
constexpr int32_t kBannerBandFrame = 0;
constexpr int32_t kBannerPictures[2] = {1430, 1431};
constexpr int32_t kSelector = 1392;
constexpr int32_t kList = 1395;
constexpr int32_t kServerLine = 1391;
constexpr int32_t kCounts = 1393;
constexpr int32_t kChat = 1372;
constexpr int32_t kInput = 1383;
constexpr int32_t kNewChannel = 1384;
constexpr int32_t kNewGame = 1233;
constexpr int32_t kWhisper = 1386;
constexpr int32_t kLadder = 1024;
constexpr int32_t kMonthLadder = 1026;
constexpr int32_t kWeekLadder = 1025;
constexpr int32_t kBack = 2;
constexpr int32_t kInputLength = 2048;
// A message number, not a control id: ChannelScreenSteps switches on it.
constexpr uint32_t kShownAgain = 20;

// Looked up anew for every message instead of being kept, since Back replaces the current client.
// Callers must expect null.
CGameLobbyClient* Client()
{
    CLobbyScreens* screens = LobbyScreens();
    return screens != nullptr ? screens->Current() : nullptr;
}

// The layout counts in these lines, so the height never falls below 8, and 16 stands in when the
// skin or its font is absent.
int32_t LineHeight()
{
    CSkin* skin = GetSkinRecord(kListBoxSkin);
    CGameFont* font = skin != nullptr ? skin->GetPartFont(0) : nullptr;
    return font != nullptr ? std::max<int32_t>(font->GetLineHeight(), 8) : 16;
}

// A height fixed by the skin is used unscaled; only the fallback of 24 follows the scale, for
// example 30 at a scale of 1.25.
int32_t ButtonHeight(float s)
{
    CSkin* skin = GetSkinRecord(kPushButtonSkin);
    return skin != nullptr && skin->m_fixedHeight > 0 ? skin->m_fixedHeight : int32_t(std::lround(24 * s));
}

void AddButton(CDialog* dialog, int32_t id, const char* key, uint32_t style, const SUiRect& rect)
{
    TRefPtr<CButton> button = TRefPtr<CButton>::Adopt(new CButton);
    button->Create(CRefWString(Translate(key)), style, rect, dialog, id, nullptr);
}

void AddStatic(CDialog* dialog, int32_t id, const CRefWString& text, uint32_t style, const SUiRect& rect)
{
    TRefPtr<CStaticText> label = TRefPtr<CStaticText>::Adopt(new CStaticText);
    label->Create(text, style, rect, dialog, id, nullptr);
}

CListBox* AddList(CDialog* dialog, int32_t id, uint32_t style, const SUiRect& rect)
{
    TRefPtr<CListBox> list = TRefPtr<CListBox>::Adopt(new CListBox);
    if (!list->Create(style, rect, dialog, id, nullptr))
        return nullptr;
    // The local reference ends on return, so the plain pointer is good only as long as the dialog
    // holds the list.
    return list.Get();
}

void AddPicture(CDialog* dialog, int32_t id, const char* file, uint32_t style, uint32_t extended, const SUiRect& rect)
{
    TRefPtr<CTextureImage> picture = TRefPtr<CTextureImage>::Adopt(new CTextureImage);
    picture->CreateA(file, style, extended, rect, dialog, id);
}

// The line numbers follow the order of the words in the selector's text, users, channels, games,
// so both must change together. No selection (-1) gives null, which ShowList ignores.
LobbyList* ListOfLine(CGameLobbyClient& client, int32_t line)
{
    switch (line) {
    case 0:
        return &client.Users();
    case 1:
        return &client.Channels();
    case 2:
        return &client.Games();
    default:
        return nullptr;
    }
}

void ShowList(CGameLobbyClient& client, LobbyList* list)
{
    if (list == nullptr)
        return;
    // The list must be made current first, because RefillLobbyList takes its entries from the
    // client's current list.
    client.SetCurrentList(list);
    RefillLobbyList();
}

// The entry of the current list behind the list box's selected line; null when none.
const SLobbyListEntry* SelectedEntry(CGameLobbyClient& client, CDialog* dialog)
{
    // RefillLobbyList inserts the entries in list order, so a line's number is also the entry's
    // index. The bounds check covers a list that has become shorter since the box was filled.
    const int32_t line = ListSelection(Item<CListBox>(dialog, kList));
    LobbyList* list = client.CurrentList();
    if (line < 0 || list == nullptr || size_t(line) >= list->size())
        return nullptr;
    return &(*list)[size_t(line)];
}

// Remembers the selected name as the target of a later whisper, with "$" before a game and "#"
// before a channel: channel "Foo" becomes "#Foo". Without a selected entry the former target
// stays.
void OnSelection(CGameLobbyClient& client, CDialog* dialog)
{
    const SLobbyListEntry* entry = SelectedEntry(client, dialog);
    if (entry == nullptr)
        return;
    if (client.CurrentList() == &client.Games())
        client.Selection() = CRefWString((u"$" + std::u16string(entry->text.View())).c_str());
    else if (client.CurrentList() == &client.Channels())
        client.Selection() = CRefWString((u"#" + std::u16string(entry->text.View())).c_str());
    else
        client.Selection() = entry->text;
}

void OnDoubleClick(CGameLobbyClient& client, CDialog* dialog)
{
    const SLobbyListEntry* entry = SelectedEntry(client, dialog);
    if (entry == nullptr)
        return;
    // `entry` points into one of the client's lists. The copy stays valid even if a call below
    // changes that list.
    const CRefWString text = entry->text;
    if (client.CurrentList() == &client.Users()) {
        client.SendWhois(text.GetText());
    } else if (client.CurrentList() == &client.Games()) {
        // The name is stored before the dialog opens, so that it is in place for the dialog's
        // procedure.
        client.GameToJoin() = text;
        OpenLobbyDialog(LobbyDialog::kGame, JoinGameDialogProc);
    } else if (client.CurrentList() == &client.Channels()) {
        client.SendJoin(text.GetText());
    }
}

void LocalLine(const char* key, const std::u16string& name)
{
    // The name is quoted so that markup characters in it are shown as text. The line goes to the
    // chat list only and is not sent.
    CRefWString line;
    FormatTranslatedText(line, key, {QuoteMarkup(name).c_str()});
    AddLobbyChatLine(line.GetText());
}

// A line of the input line beginning with "/": the ignore commands are handled here; true then.
bool IgnoreCommand(CGameLobbyClient& client, const std::u16string& text)
{
    // Matching is case-sensitive. "/ignore Bob" has 11 characters, more than 8, and yields "Bob";
    // "/ignore " alone has exactly 8 and is not taken as a command here. Taking the first 12
    // characters of a shorter text just gives the whole text, and the rest from position 12 is
    // looked at only after those 12 matched, so no access runs past the end.
    const std::u16string_view view(text);
    CLobbyIgnoreList& ignored = client.Ignored();
    if (view.size() > 8 && view.substr(0, 8) == u"/ignore ") {
        const std::u16string name = Trim(view.substr(8));
        LocalLine(ignored.Add(name) ? "translateUserAddedToIgnored" : "translateUserAlreadyIgnored", name);
        return true;
    }
    if (view.size() > 10 && view.substr(0, 10) == u"/unignore ") {
        const std::u16string name = Trim(view.substr(10));
        LocalLine(ignored.Remove(name) ? "translateUserRemovedFromIgnored" : "translateUserNotFoundInIgnored", name);
        return true;
    }
    // The bare command, or the command followed by blanks.
    if (view.substr(0, 12) == u"/unignoreall" && Trim(view.substr(12)).empty()) {
        ignored.Clear();
        LocalLine("translateAllUsersRemovedFromIgnored", u"");
        return true;
    }
    return false;
}

void OnEnter(CGameLobbyClient& client, CDialog* dialog)
{
    // The text is read before the box is emptied; the box is emptied even when the line turns out
    // to be a command.
    const std::u16string text = Text(dialog, kInput);
    dialog->SetItemText(kInput, u"");
    if (text.empty())
        return;
    // Commands other than the ignore ones go to the server as typed, slash included, and without
    // the markup stripping that chat text gets.
    if (text[0] == u'/') {
        if (!IgnoreCommand(client, text))
            client.SendRawLine(text.c_str());
        return;
    }
    const std::u16string stripped = StripChatMarkup(text);
    // The button's checked state decides at the moment of sending: checked sends to the name
    // OnSelection stored last, otherwise the text goes to the channel.
    auto* whisper = Item<CButton>(dialog, kWhisper);
    if (whisper != nullptr && whisper->IsChecked() != 0)
        client.SendWhisper(client.Selection().GetText(), stripped.c_str());
    else
        client.SendChannelText(stripped.c_str());
}

void Back(CDialog* dialog)
{
    CLobbyScreens* screens = LobbyScreens();
    if (CGameLobbyClient* client = screens->Current()) {
        // The connection is closed before the lists are emptied, and the current list is unset
        // with them, so that nothing refills the box from this client.
        client->Disconnect();
        client->Users().clear();
        client->Channels().clear();
        client->Games().clear();
        client->SetCurrentList(nullptr);
    }
    // A fresh client takes the place of the old one before the dialog ends, so the server choice
    // starts without the old session's state. `client` is not used after this point.
    screens->SetCurrent(screens->MakeClient());
    dialog->EndDialog(MakeLobbyScreenCode(LobbyScreen::kServerChoice));
}

} // namespace

// Lays the screen out from the edges inwards. `ym` is the lower edge of the content and `y0` the
// upper one; the left column takes a fifth of the window's width, the right area the rest. Sizes
// passed through `S` follow the horizontal scale, while `margin` and the line height are used as
// they are. Works without a client too.
int BuildChannelScreen(CDialog* dialog, const char* banner1, const char* banner2)
{
    CGameLobbyClient* client = Client();
    const SUiRect area = dialog->GetClientRect();
    const float s = Toolkit().GetHorizontalScale() > 0 ? Toolkit().GetHorizontalScale() : 1.0f;
    auto S = [s](double v) { return int32_t(std::lround(v * s)); };
    const int32_t L = area.left, T = area.top, R = area.right, B = area.bottom;
    const int32_t line = LineHeight();
    const int32_t margin = 12;
    const int32_t buttonHeight = ButtonHeight(s);
    const int32_t bandFrame = S(4);
    const int32_t x0 = L + S(15), x1 = R - S(15), y0 = T + S(15);
    const bool banners = (banner1 != nullptr && *banner1 != 0) || (banner2 != nullptr && *banner2 != 0);
    int32_t ym = B - S(15);
    if (banners) {
        const int32_t ya = B - S(5) - S(60), yb = B - S(5);
        AddStatic(dialog, kBannerBandFrame, CRefWString(), 0x90000000, {L, ya - S(5) - bandFrame, R, ya - S(5)});
        const char* files[2] = {banner1, banner2};
        const int32_t width = S(234);
        const bool both = banner1 != nullptr && *banner1 != 0 && banner2 != nullptr && *banner2 != 0;
        if (both) {
            // The free width is split into three gaps: left, middle and right. A window 1024 wide
            // at scale 1 leaves 994 - 468 = 526, so the gap is 175 and the pictures start at 190
            // and 599.
            const int32_t gap = (x1 - x0 - 2 * width) / 3;
            for (int i = 0; i < 2; ++i) {
                const int32_t left = x0 + gap + i * (width + gap);
                AddPicture(dialog, kBannerPictures[i], files[i], 0xd0000000, 0xe83b, {left, ya, left + width, yb});
            }
        } else {
            // The index picks both the control id and the file, so a lone second banner keeps its
            // own id while it is centred like a first one.
            const int i = banner1 != nullptr && *banner1 != 0 ? 0 : 1;
            const int32_t left = x0 + (x1 - x0 - width) / 2;
            AddPicture(dialog, kBannerPictures[i], files[i], 0xd0000000, 0xe83b, {left, ya, left + width, yb});
        }
        ym = ya - S(5) - bandFrame - S(8);
    }
    // The left column: the list and the selector below it.
    const int32_t xs = x0 + (R - L) / 5;
    // Room for the selector's three lines plus the margin: with `ym` 753 and a line height of 16
    // it starts at 693.
    const int32_t selectorTop = ym - 3 * line - margin;
    // The lines are appended in the order of the translated text; ListOfLine depends on that
    // order.
    if (CListBox* selector = AddList(dialog, kSelector, 0x90810101, {x0, selectorTop, xs, ym}))
        for (const CRefWString& text : SplitTranslation("translateUsers_Channels_Games"))
            selector->InsertString(selector->GetCount(), text);
    AddList(dialog, kList, 0x90a10103, {x0, y0, xs, selectorTop - margin / 2});
    // The right area: the banner picture, the server line, the counts, the chat and the buttons.
    const int32_t xr = xs + S(8);
    // The picture is a fifth as high as it is wide, so everything below it moves with the window's
    // width.
    const int32_t pictureBottom = y0 + (x1 - xr) / 5;
    AddPicture(dialog, kBanner, "Banners\\BannerDef.tex", 0xd0000051, 0xf8f8, {xr, y0, x1, pictureBottom});
    CRefWString serverLine, counts;
    // Without a client both texts stay empty, but their controls are still made and the layout
    // does not change.
    if (client != nullptr) {
        FormatTranslatedText(serverLine, "translateBNServer_sChannel_s2",
                             {client->GetServerName(), client->Session().currentChannel});
        const SLobbySession& session = client->Session();
        FormatTranslatedText(counts, "translateBNPlayers_d_dGames_d_dChannels_d",
                             {session.playersA, session.playersB, session.gamesA, session.gamesB, session.channels});
    }
    const int32_t serverTop = pictureBottom + S(8);
    AddStatic(dialog, kServerLine, serverLine, 0x90800001, {xr, serverTop, x1, serverTop + line});
    AddStatic(dialog, kCounts, counts, 0x90800001, {xr, serverTop + line, x1, serverTop + 2 * line});
    const int32_t yt = serverTop + 2 * line + S(5);
    // The chat and the input line get 65 percent of the right area, the buttons what remains
    // beyond a small gap.
    const int32_t xc = xr + (x1 - xr) * 65 / 100;
    const int32_t inputTop = ym - line - margin;
    AddList(dialog, kChat, 0x90a10101, {xr, yt, xc, inputTop - S(8)});
    TRefPtr<CEditBox> input = TRefPtr<CEditBox>::Adopt(new CEditBox);
    if (input->Create(0x90010080, {xr, inputTop, xc, ym}, dialog, kInput, nullptr)) {
        input->SetMaxLength(kInputLength);
        SetStyleFlag(input.Get(), true);
    }
    const int32_t bx = xc + S(8);
    const struct {
        int32_t id;
        const char* key;
        uint32_t style;
    } buttons[] = {{kNewChannel, "translateCorvanetNewChannel", 0x90000000},
                   {kNewGame, "translateCorvanetNewGame", 0x90000000},
                   {kWhisper, "transtaleCorvanetWhisper", 0x90001003},
                   {kLadder, "translateCorvanetLadder", 0x90000000},
                   {kMonthLadder, "translateCorvanetMonthLadder", 0x90000000},
                   {kWeekLadder, "translateCorvanetWeekLadder", 0x90000000}};
    // The height is divided by seven although six buttons are placed here, which leaves the last
    // share for the Back button. Multiplying before dividing keeps the rounding from adding up:
    // for a height of 537 the tops lie at 0, 76, 153 and so on to 383.
    for (int k = 0; k < 6; ++k) {
        const int32_t top = yt + k * (ym - yt) / 7;
        AddButton(dialog, buttons[k].id, buttons[k].key, buttons[k].style, {bx, top, x1, top + buttonHeight});
    }
    // Set from the bottom up, so its lower edge lines up with the input line's.
    AddButton(dialog, kBack, "translateCorvanetChannelBack", 0x90000000, {bx, ym - buttonHeight, x1, ym});
    return 1;
}

int RefillLobbyList()
{
    CLobbyScreens* screens = LobbyScreens();
    CGameLobbyClient* client = Client();
    CListBox* box = screens != nullptr ? Item<CListBox>(screens->ActiveDialog(), kList) : nullptr;
    // Returns 0 and leaves the box as it is while no list is current, as is the case right after
    // the screen opens.
    if (client == nullptr || client->CurrentList() == nullptr || box == nullptr)
        return 0;
    box->ResetContent();
    // Only the shown text is quoted. SelectedEntry goes back to the entry by its index, so the
    // names sent to the server are the unquoted ones. Of `data` just the low eight bits reach the
    // box.
    for (const SLobbyListEntry& entry : *client->CurrentList())
        box->InsertString(box->GetCount(), CRefWString(QuoteMarkup(entry.text.View()).c_str()), uint8_t(entry.data));
    // Takes the focus away from the input line; a caller that wants it there must set it again
    // afterwards, as the kShownAgain step does.
    Toolkit().SetFocusElement(box, 0);
    return 1;
}

int AddLobbyChatLine(const char16_t* text)
{
    CLobbyScreens* screens = LobbyScreens();
    if (screens == nullptr || text == nullptr)
        return 0;
    // A target set through SetLobbyChatTarget comes first; otherwise the chat list of the active
    // dialog is used. The line is dropped with result 0 when neither exists.
    CListBox* target = screens->ChatTarget();
    if (target == nullptr)
        target = Item<CListBox>(screens->ActiveDialog(), kChat);
    if (target == nullptr)
        return 0;
    // The list's border and scroll bar take their width off the lines.
    const int32_t width = target->GetRect().Width() - 3 * 4 - 16 / 2;
    CSkin* skin = target->GetSkin();
    CGameFont* font = skin != nullptr ? skin->GetPartFont(0) : nullptr;
    // A list 300 wide wraps at 280, and the wrap width never falls below 16, however narrow the
    // list. When wrapping fails, the text goes in as one unwrapped line.
    std::vector<std::u16string> lines;
    if (WrapTextLines(text, std::max<int32_t>(width, 16), 0, font, &lines) == 0)
        lines.assign(1, text);
    for (const std::u16string& line : lines)
        target->InsertString(target->GetCount(), CRefWString(line.c_str()));
    // The limit counts wrapped lines, not messages, so the oldest message may lose its first lines
    // while the rest of it stays. Trimming comes before scrolling because it shifts the index of
    // the last line.
    while (target->GetCount() > kLobbyChatLines)
        target->DeleteString(0);
    target->ScrollToItem(target->GetCount() - 1);
    return 1;
}

int SetLobbyChatTarget(CListBox* list)
{
    CLobbyScreens* screens = LobbyScreens();
    if (screens == nullptr)
        return 0;
    // Null hands the chat back to the active dialog. The result then tells whether that dialog has
    // a chat list, so lines added now would be shown.
    screens->SetChatTarget(list);
    if (list != nullptr)
        return 1;
    return Item<CListBox>(screens->ActiveDialog(), kChat) != nullptr ? 1 : 0;
}

namespace {

// Most steps return 1; a return of 0 marks an input line or a button that was dealt with here.
// Steps that need the client do nothing without one.
int32_t ChannelScreenSteps(CLobbyScreens* screens, CDialog* dialog, uint32_t message, int32_t wparam,
                           int32_t /*lparam*/)
{
    CGameLobbyClient* client = Client();
    switch (message) {
    case 1:
        // No setup screen is open beside the channel screen: its chat is the chat again.
        SetLobbyChatTarget(nullptr);
        if (screens->Host().IsNetworkActive())
            screens->Host().CloseSession();
        BuildChannelScreen(dialog, client != nullptr ? client->BannerFile(0).GetText() : nullptr,
                           client != nullptr ? client->BannerFile(1).GetText() : nullptr);
        // A null current list is the sign for the step of message 275 to fill the list box, so the
        // screen opens with the box still empty.
        if (client != nullptr)
            client->SetCurrentList(nullptr);
        // Must come after the building and before the first chat line: AddLobbyChatLine finds the
        // chat list through the active dialog.
        screens->SetActiveDialog(dialog);
        // The login message is quoted to be shown as plain text, while the queued lines below are
        // added as they are, markup included. The queue comes second, so the login message stands
        // above it.
        if (client != nullptr && !client->Session().loginMessage.IsEmpty())
            AddLobbyChatLine(QuoteMarkup(client->Session().loginMessage.View()).c_str());
        if (client != nullptr)
            for (const CRefWString& line : client->TakeChatQueue())
                AddLobbyChatLine(line.GetText());
        return 1;
    case 275:
        screens->ReleaseRetired();
        // Runs only until a list is current, so it does not reset the user's selection on later
        // messages, and it waits while a network session is active. With nothing selected in the
        // selector it shows the users.
        if (client != nullptr && client->CurrentList() == nullptr && !screens->Host().IsNetworkActive()) {
            const int32_t line = ListSelection(Item<CListBox>(dialog, kSelector));
            ShowList(*client, ListOfLine(*client, line < 0 ? 0 : line));
        }
        return 1;
    case kShownAgain:
        if (client != nullptr)
            ShowList(*client, &client->Users());
        // ShowList has just moved the focus to the list box, so setting it on the input line has
        // to come second.
        if (CUIElement* input = dialog->GetItem(kInput))
            Toolkit().SetFocusElement(input, 0);
        return 1;
    case kMessageListSelection:
        if (client == nullptr)
            return 1;
        // A selector without a selected line gives a null list, and the list shown before stays.
        if (wparam == kSelector)
            ShowList(*client, ListOfLine(*client, ListSelection(Item<CListBox>(dialog, kSelector))));
        else if (wparam == kList)
            OnSelection(*client, dialog);
        return 1;
    case kMessageListActivate:
        if (client != nullptr && wparam == kList)
            OnDoubleClick(*client, dialog);
        return 1;
    case kMessageEditEnter:
        if (client != nullptr && wparam == kInput) {
            OnEnter(*client, dialog);
            return 0;
        }
        return 1;
    case 0: {
        if (client == nullptr)
            return 1;
        // Text in the input line serves as the name for a new channel or game and skips the
        // dialog. Unlike in OnEnter, the line is not emptied afterwards.
        const std::u16string input = Text(dialog, kInput);
        switch (wparam) {
        case kNewChannel:
            if (!input.empty())
                client->SendJoin(input.c_str());
            else
                OpenLobbyDialog(LobbyDialog::kCreateChannel, CreateChannelDialogProc);
            return 0;
        case kNewGame:
            if (!input.empty()) {
                const uint8_t none[16] = {};
                client->SendCreateGame(input.c_str(), u"", none);
            } else {
                OpenLobbyDialog(LobbyDialog::kGame, CreateGameDialogProc);
            }
            return 0;
        case kLadder:
            client->SendLadderRequest(eLadderAllTime);
            return 0;
        case kWeekLadder:
            client->SendLadderRequest(eLadderWeek);
            return 0;
        case kMonthLadder:
            client->SendLadderRequest(eLadderMonth);
            return 0;
        case kBack:
            // Back replaces the current client, so nothing may use `client` after it.
            Back(dialog);
            return 0;
        // A click needs no step here: OnEnter reads the button's state when a line is sent.
        case kWhisper:
            return 1;
        default:
            return 1;
        }
    }
    default:
        return 1;
    }
}

} // namespace

int32_t ChannelScreenProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    // The wrapper supplies the `screens` argument, which the steps use without a null check of
    // their own.
    return RunLobbyScreenSteps(ChannelScreenSteps, dialog, message, wparam, lparam);
}
