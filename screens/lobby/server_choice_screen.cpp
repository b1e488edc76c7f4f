// The server choice screen (kind 14) and the connecting screen (kind 10).
#include "core/io/files/file_system.h"
#include "core/text/translation.h"
#include "players/profiles/profiles.h"
#include "screens/lobby/lobby_dialogs.h"
#include "screens/lobby/lobby_screens.h"
#include "screens/lobby/server_list.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/message_box.h"

namespace {

using namespace lobbyui;

constexpr int32_t kServerList = 1051;
constexpr int32_t kConnect = 1429;
constexpr int32_t kAdd = 1018;
constexpr int32_t kDelete = 133;
constexpr int32_t kNewName = 1156;
constexpr int32_t kNewAddress = 1157;
constexpr int32_t kConnectingText = 1387;

// The client information block: the program file's key and the language version's text.
std::vector<uint8_t> ClientInfoBlock(uint8_t key[16], CRefWString* language)
{
    SFileInfo info;
    // The key stays all zero when the program file is not found or carries no key, so the 16 bytes
    // at the front of the block are defined either way.
    std::fill(key, key + 16, uint8_t(0));
    if (FileSystem().FindFile("Torvane.exe", &info) != nullptr && info.hasKey)
        std::copy(std::begin(info.key.bytes), std::end(info.key.bytes), key);
    *language = CRefWString(Translate("translateLanguageVersion"));
    const CRefString text = Narrow(language->View());
    std::vector<uint8_t> block(key, key + 16);
    // The length counts the 8-bit characters and goes in as four bytes, low byte first: a text of
    // 5 characters gives 05 00 00 00, the text then starts at offset 20 and the block is 25 bytes
    // long.
    const uint32_t length = uint32_t(text.GetLength());
    for (int i = 0; i < 4; ++i)
        block.push_back(uint8_t(length >> (8 * i)));
    block.insert(block.end(), text.GetText(), text.GetText() + length);
    return block;
}

// Gives one client what it needs and starts its login at one address. Key, language and block are
// handed over before Connect is called. Account name and password come from the current profile,
// so the candidates of a fastest-server search log in with the same account and differ in their
// address.
void StartConnection(CGameLobbyClient& client, const std::vector<uint8_t>& block, const uint8_t key[16],
                     const CRefWString& language, const CRefWString& address)
{
    client.SetProgramKey(key);
    client.SetLanguageVersion(language);
    client.Create(block.data(), uint32_t(block.size()));
    const SPlayerProfile& profile = CurrentProfile();
    const CRefWString name = Widen(profile.accountName);
    const CRefWString password = Widen(profile.accountPassword);
    const int port = LobbyScreens() != nullptr ? LobbyScreens()->ServerPort() : kLobbyServerPort;
    client.Connect(address.GetText(), port, name.GetText(), password.GetText());
}

// Saves the list and builds it again from the stored text, so the box shows what a later load will
// read. The save has to come first because LoadServerList empties the very list it is given.
void Reload(CGameLobbyClient& client, CDialog* dialog)
{
    SaveServerList(client.ServerList());
    auto* box = Item<CListBox>(dialog, kServerList);
    // The box is emptied here because LoadServerList adds the choose-fastest line just when the
    // box has no lines, and puts the servers after whatever it finds.
    if (box != nullptr)
        box->ResetContent();
    LoadServerList(&client.ServerList(), box);
}

void Connect(CLobbyScreens& screens, CDialog* dialog)
{
    auto* box = Item<CListBox>(dialog, kServerList);
    CGameLobbyClient* current = screens.Current();
    const int32_t line = ListSelection(box);
    if (line < 0 || current == nullptr)
        return;
    std::vector<SLobbyServer>& servers = current->ServerList();
    uint8_t key[16];
    CRefWString language;
    const std::vector<uint8_t> block = ClientInfoBlock(key, &language);
    if (line > 0) {
        if (size_t(line - 1) >= servers.size())
            return;
        // Set before the dialog ends: the step for message 2 lets go of the current client while
        // this flag is false, and the connecting screen still needs that client.
        screens.ServerChoiceConnecting() = true;
        StartConnection(*current, block, key, language, servers[size_t(line - 1)].address);
    } else {
        screens.ServerChoiceConnecting() = true;
        // Candidates left from an earlier search are dropped, so that index i in the new list
        // belongs to servers[i]. The current client lends its server list here and is not itself
        // connected.
        screens.ClearCandidates();
        for (size_t i = 0; i < servers.size(); ++i)
            screens.Candidates().push_back(screens.MakeClient());
        // Connections start once every candidate is listed: a refusal may come at once.
        const auto candidates = screens.Candidates();
        // The loop walks a copy of the candidate list, so a change to the screens' own list during
        // StartConnection does not shift the indexes.
        for (size_t i = 0; i < candidates.size() && i < servers.size(); ++i)
            StartConnection(*candidates[i], block, key, language, servers[i].address);
    }
    dialog->EndDialog(MakeLobbyScreenCode(LobbyScreen::kConnecting));
}

int32_t ServerChoiceScreenSteps(CLobbyScreens* screens, CDialog* dialog, uint32_t message, int32_t wparam,
                                int32_t lparam)
{
    switch (message) {
    case 1: {
        screens->ServerChoiceConnecting() = false;
        auto* box = Item<CListBox>(dialog, kServerList);
        if (box == nullptr)
            return 0;
        // The server list lives in the current client, so there has to be one before the list is
        // loaded.
        if (screens->Current() == nullptr)
            screens->SetCurrent(screens->MakeClient());
        LoadServerList(&screens->Current()->ServerList(), box);
        for (int32_t id : {kNewName, kNewAddress})
            if (auto* edit = Item<CControl>(dialog, id))
                SetStyleFlag(edit, true);
        return 1;
    }
    case 275:
        screens->ReleaseRetired();
        if (CGameLobbyClient* current = screens->Current()) {
            // The texts are moved out before the first box is shown. Each is shown once this way,
            // and one that arrives meanwhile waits in the client's list for the next message 275.
            std::vector<CRefWString> pending;
            pending.swap(current->PendingMessages());
            for (const CRefWString& text : pending)
                ShowMessageBox(text, 0);
        }
        return 1;
    case 0:
        if (screens->Current() == nullptr)
            return 1;
        if (wparam == kAdd) {
            const std::u16string name = Trim(Text(dialog, kNewName));
            const std::u16string address = Trim(Text(dialog, kNewAddress));
            // A server without a name or an address could not be read back or reached.
            if (name.empty() || address.empty())
                return 0;
            SLobbyServer server;
            server.name = CRefWString(name.c_str());
            server.address = CRefWString(address.c_str());
            server.displayLine = ServerDisplayLine(server.name, server.address);
            screens->Current()->ServerList().push_back(std::move(server));
            Reload(*screens->Current(), dialog);
            dialog->SetItemText(kNewName, u"");
            dialog->SetItemText(kNewAddress, u"");
            return 0;
        }
        if (wparam == kDelete) {
            auto* box = Item<CListBox>(dialog, kServerList);
            std::vector<SLobbyServer>& servers = screens->Current()->ServerList();
            const int32_t line = ListSelection(box);
            if (line > 0 && size_t(line - 1) < servers.size()) {
                servers.erase(servers.begin() + (line - 1));
                Reload(*screens->Current(), dialog);
            }
            return 0;
        }
        if (wparam == kConnect) {
            Connect(*screens, dialog);
            return 0;
        }
        return 1;
    case kMessageListActivate:
        if (wparam == kServerList && screens->Current() != nullptr) {
            Connect(*screens, dialog);
            return 0;
        }
        return 1;
    case 2:
        // Saving comes before SetCurrent(nullptr), since the list belongs to the client that is
        // let go there.
        if (CGameLobbyClient* current = screens->Current())
            SaveServerList(current->ServerList());
        if (!screens->ServerChoiceConnecting())
            screens->SetCurrent(nullptr);
        (void)lparam;
        return 1;
    default:
        return 1;
    }
}

int32_t ConnectingScreenSteps(CLobbyScreens* screens, CDialog* dialog, uint32_t message, int32_t wparam,
                              int32_t /*lparam*/)
{
    switch (message) {
    case 1:
        screens->SetActiveDialog(dialog);
        dialog->SetItemText(kConnectingText, Translate(screens->Candidates().empty()
                                                           ? "translateCorvanetConnectingToServer"
                                                           : "translateCorvanetSearchingForFastestServer"));
        return 1;
    case 275:
        screens->ReleaseRetired();
        return 1;
    case 0:
        if (wparam != LobbyScreen::kMultiplayer)
            return 1;
        // The client itself is kept, so the server choice screen finds it again. Its messages are
        // cleared because that screen would show them as boxes at its next message 275.
        if (CGameLobbyClient* current = screens->Current()) {
            current->Disconnect();
            current->PendingMessages().clear();
        }
        screens->ClearCandidates();
        dialog->EndDialog(MakeLobbyScreenCode(LobbyScreen::kServerChoice));
        return 0;
    default:
        return 1;
    }
}

} // namespace

int32_t ServerChoiceScreenProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    return RunLobbyScreenSteps(ServerChoiceScreenSteps, dialog, message, wparam, lparam);
}

int32_t ConnectingScreenProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    return RunLobbyScreenSteps(ConnectingScreenSteps, dialog, message, wparam, lparam);
}
