/*
 * Takes the player from the choice of provider through the session list and the connecting dialog
 * to the game setup, for host and joined player alike. Free dialog procedures find the
 * CMultiplayerScreens object and pass their messages to it, while network events reach it through
 * the callbacks set in FillCallbacks. Setup choices are sent through m_setup, and the display
 * methods read the state back from there. m_mode tells which stage owns the network session;
 * closing steps read it to decide what to shut down, so it has to be set before EndDialog is
 * called.
 */
#include "screens/multiplayer/multiplayer_screens.h"

#include "audio/engine/sound_engine.h"
#include "audio/play/sound_play.h"
#include "audio/samples/sample_cache.h"
#include "core/io/files/file_system.h"
#include "core/text/translation.h"
#include "net/net_session.h"
#include "players/profiles/profiles.h"
#include "players/race_table.h"
#include "screens/multiplayer/setup_texts.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/message_box.h"
#include "interface/front_end/front_end.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"

#include <algorithm>
#include <string>

namespace {

// Bound by the program at start-up.
const TServiceSlot<CMultiplayerScreens> g_screensSlot{"CMultiplayerScreens", nullptr,
                                                      TServiceSlot<CMultiplayerScreens>::Default::Absent};

// The controls of the screens.
constexpr int32_t kProviderList = 1196;
constexpr int32_t kAddress = 1199;
constexpr int32_t kConfirmProvider = 65285;
constexpr int32_t kSessionList = 1235;
constexpr int32_t kSessionName = 1234;
constexpr int32_t kPassword = 1205;
constexpr int32_t kCreateSession = 65286;
constexpr int32_t kJoinSession = 65287;
// Slot controls count up from a base: slot 3 has its name at 1328, its race box at 1345 and its
// latency at 1463.
constexpr int32_t kSlotName = 1325;
constexpr int32_t kSlotRace = 1342;
constexpr int32_t kSlotPing = 1460;
constexpr int32_t kGameType = 1316;
constexpr int32_t kMapList = 1297;
constexpr int32_t kMapTerrain = 1157;
constexpr int32_t kMapSize = 1341;
constexpr int32_t kStartPositions = 1159;
constexpr int32_t kRandomPositions = 1363;
constexpr int32_t kOptionCaption = 1357;
constexpr int32_t kOptionValue = 1118;
constexpr int32_t kChatList = 1372;
constexpr int32_t kChatInput = 1373;
constexpr int32_t kOwnReady = 1048;
// The same number as kConfirmProvider; the screen that receives the command decides which of the
// two is meant.
constexpr int32_t kBack = 65285;
constexpr int32_t kStart = 65307;
// The host's ready boxes have no common base (slot 0 is 1048, slot 1 is 1440), so they are looked
// up by slot.
constexpr int32_t kHostReady[kSetupSlots] = {1048, 1440, 1441, 1442, 1443, 1451, 1452, 1453,
                                             1444, 1445, 1446, 1447, 1448, 1449, 1450};
// The run skips 1055: slot 5 is 1054 and slot 6 is 1056. The player's own box, kOwnReady, is not
// in this table, which lets SetupCommand treat the ids here as mere indicators.
constexpr int32_t kClientReady[kSetupSlots] = {1049, 1050, 1051, 1052, 1053, 1054, 1056, 1057,
                                               1058, 1059, 1060, 1061, 1062, 1063, 1064};
constexpr int32_t kProviderScreen = 0xFF04;
constexpr int32_t kSessionScreen = 0xFF05;
constexpr int32_t kHostScreen = 0xFF06;
constexpr int32_t kClientScreen = 0xFF07;
constexpr const char* kConnectingDialog = "DIALOG170";
constexpr int32_t kConnectingBack = 2;
constexpr int32_t kMessageClick = 528;

// Gives null for a null dialog, a missing control and a control of another type alike, so callers
// need a single test.
template <class T>
T* Item(CDialog* dialog, int32_t id)
{
    return dialog != nullptr ? dynamic_cast<T*>(dialog->GetItem(id)) : nullptr;
}

void Show(CDialog* dialog, int32_t id, bool show)
{
    if (auto* control = Item<CControl>(dialog, id))
        control->ShowControl(show ? 1 : 0);
}

std::u16string Text(CDialog* dialog, int32_t id)
{
    CRefWString text;
    if (dialog != nullptr)
        dialog->GetItemText(id, &text);
    return text.GetText();
}

std::u16string Trim(std::u16string text)
{
    while (!text.empty() && text.front() == u' ')
        text.erase(text.begin());
    while (!text.empty() && text.back() == u' ')
        text.pop_back();
    return text;
}

// "name:port" into its parts; port 0 when none is given.
void SplitPort(const std::u16string& text, std::u16string* name, uint32_t* port)
{
    const size_t colon = text.find(u':');
    *name = text.substr(0, colon);
    *port = 0;
    if (colon == std::u16string::npos)
        return;
    // Reading stops at the first character that is no digit and as soon as the value passes 65535,
    // so the number stays below 655360 and cannot overflow. "game:17771" gives 17771 and
    // "game:12ab" gives 12, while "game:99999" reaches 99999 and is then set to 0, as if no port
    // had been typed.
    for (size_t i = colon + 1; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && *port < 65536; ++i)
        *port = *port * 10 + static_cast<uint32_t>(text[i] - u'0');
    if (*port > 65535)
        *port = 0;
}

std::u16string Number(uint32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

void Append(CListBox* list, const CRefWString& text) { list->InsertString(list->GetCount(), text); }

// The old entries go first, so an index into the texts is also the index of the combo box entry.
// Commands rely on this when they turn a selection into a race, game type or computer player.
void FillCombo(CComboBox* combo, const std::vector<CRefWString>& texts)
{
    if (combo == nullptr || combo->GetList() == nullptr)
        return;
    combo->GetList()->ResetContent();
    for (const CRefWString& text : texts)
        Append(combo->GetList(), text);
}

// A free procedure holds no object, so the screens object is looked up again for each message.
// Without one the message is answered with 1 and nothing else happens.
int32_t ProviderProc(CDialog* d, uint32_t m, int32_t w, int32_t l)
{
    CMultiplayerScreens* screens = g_screensSlot.Find();
    return screens != nullptr ? screens->ProviderScreen(d, m, w, l) : 1;
}
int32_t SessionProc(CDialog* d, uint32_t m, int32_t w, int32_t l)
{
    CMultiplayerScreens* screens = g_screensSlot.Find();
    return screens != nullptr ? screens->SessionListScreen(d, m, w, l) : 1;
}
int32_t HostProc(CDialog* d, uint32_t m, int32_t w, int32_t l)
{
    CMultiplayerScreens* screens = g_screensSlot.Find();
    return screens != nullptr ? screens->SetupScreen(d, m, w, l, true) : 1;
}
int32_t ClientProc(CDialog* d, uint32_t m, int32_t w, int32_t l)
{
    CMultiplayerScreens* screens = g_screensSlot.Find();
    return screens != nullptr ? screens->SetupScreen(d, m, w, l, false) : 1;
}
int32_t ConnectingProc(CDialog* d, uint32_t m, int32_t w, int32_t l)
{
    CMultiplayerScreens* screens = g_screensSlot.Find();
    return screens != nullptr ? screens->ConnectingDialog(d, m, w, l) : DefaultDialogProc(d, m, w, l);
}

} // namespace

// The kind equals the low byte of the screen code, so kProviderScreen (0xFF04) is kind 4 and
// kClientScreen (0xFF07) is kind 7. Other kinds, and a missing screens object, give null.
DialogProc MultiplayerScreenProcedure(int32_t kind)
{
    if (g_screensSlot.Find() == nullptr)
        return nullptr;
    switch (kind) {
    case 4:
        return ProviderProc;
    case 5:
        return SessionProc;
    case 6:
        return HostProc;
    case 7:
        return ClientProc;
    default:
        return nullptr;
    }
}

CMultiplayerScreens::CMultiplayerScreens(CNetSession& session) : m_session(session), m_setup(session, m_world) {}

// The setup's view pointer and the session's callbacks both lead back to this object. They have to
// be cleared here because the session is held by reference and is not destroyed along with the
// screens.
CMultiplayerScreens::~CMultiplayerScreens()
{
    m_setup.SetView(nullptr);
    SSessionCallbacks& callbacks = m_session.Callbacks();
    callbacks = SSessionCallbacks{};
}

std::u16string CMultiplayerScreens::PlayerName() const
{
    const std::u16string name = CurrentProfile().name.GetText();
    return name.empty() ? u"Player" : name;
}

// Points the session's events at this object, under the network lock because the callbacks are
// replaced as a group. The lambdas capture this, which is why the destructor has to reset them.
void CMultiplayerScreens::FillCallbacks()
{
    CNetworkLockScope lock(m_session.Lock());
    SSessionCallbacks& c = m_session.Callbacks();
    c.streamMode = 0x6000;
    c.fileReceived = [this](int slot, const uint8_t key[16]) { m_setup.OnFileReceived(slot, key); };
    c.connectResult = [this](uint32_t result) { OnConnectResult(result); };
    c.playerLeft = [this](int slot, const char16_t*) { m_setup.OnPlayerLeft(slot); };
    c.playerJoined = [this](int slot, const char16_t*) { m_setup.OnPlayerJoined(slot); };
    c.chatReceived = [this](int slot, const char16_t* text) {
        const SSessionPlayer& player = m_session.Player(slot);
        AddChatLine(ChatLine(player.name.GetText(), text));
    };
    // A running game is left alone and the answer is 1. During the setup Leave closes the session
    // first, and then the open screen, if there is one, ends with the provider screen's code.
    c.hostMigrated = [this](uint32_t) {
        if (m_session.IsGameRunning())
            return 1;
        // The setup cannot go on without its host.
        Leave();
        if (m_screen)
            m_screen->EndDialog(kProviderScreen);
        return 0;
    };
    c.sessionList = [this](const CSessionEntry* entry) { AddSessionLine(entry); };
    SFileInfo info;
    SNetGuid key;
    if (FileSystem().FindFile("Torvane.exe", &info) != nullptr && info.hasKey)
        std::copy(std::begin(info.key.bytes), std::end(info.key.bytes), key.bytes);
    m_session.SetApplicationKey(key);
}

// ---- the provider screen ----------------------------------------------------------------------

int32_t CMultiplayerScreens::ProviderScreen(CDialog* dialog, uint32_t message, int32_t wparam, int32_t /*lparam*/)
{
    switch (message) {
    case 1: {
        m_screen = TRefPtr<CDialog>(dialog);
        m_screenCode = kProviderScreen;
        // In kSessions mode the player comes back from the session list and the session layer was
        // not closed, so it is not started a second time. The test has to come before m_mode is
        // overwritten below.
        if (m_mode != MultiplayerMode::kSessions)
            m_session.StartSession();
        if (auto* list = Item<CListBox>(dialog, kProviderList)) {
            list->ResetContent();
            Append(list, CRefWString(u"TCP/IP"));
            Append(list, CRefWString(u"Corvanet"));
            list->SetCurSel(0);
        }
        m_mode = MultiplayerMode::kProviders;
        m_lobbyGame = false;
        m_setup.SetLobbyGame(m_lobbyGame);
        m_setup.Reset();
        FillCallbacks();
        return 1;
    }
    case 0:
    case kMessageListActivate:
        if (wparam != kConfirmProvider && !(message == kMessageListActivate && wparam == kProviderList))
            return 1;
        {
            auto* list = Item<CListBox>(dialog, kProviderList);
            if (list != nullptr && list->GetCurSel() == 1) {
                OpenLobby(dialog);
                return 0;
            }
            if (list == nullptr || list->GetCurSel() != 0)
                return 0;
            m_session.SelectServiceProvider(0);
            const std::u16string address = Trim(Text(dialog, kAddress));
            if (address.empty()) {
                // The mode is changed before the dialog ends, because the step for message 2
                // closes the network session in modes other than kSessions and kConnecting.
                m_mode = MultiplayerMode::kSessions;
                dialog->EndDialog(kSessionScreen);
                return 0;
            }
            // A typed address: the session found there is joined at once.
            std::u16string host;
            uint32_t port = 0;
            SplitPort(address, &host, &port);
            m_setup.Reset();
            // The lock covers the steps from stopping the old enumeration to opening the
            // connecting dialog. OpenConnectingDialog also sets kConnecting, the one mode in which
            // OnConnectResult acts on an outcome.
            CNetworkLockScope lock(m_session.Lock());
            m_session.StopHostEnumeration();
            // The connecting dialog waits over this screen for the outcome.
            if (m_session.BuildHostAddress(host.c_str(), port != 0 ? port : 0xFFFF, PlayerName().c_str(), u"", 0) &&
                m_session.StartHostEnumeration())
                OpenConnectingDialog();
        }
        return 0;
    case 2:
        // In these two modes the next screen goes on using the network session. Otherwise the
        // player leaves multiplayer from here, and the session is closed.
        if (m_mode != MultiplayerMode::kSessions && m_mode != MultiplayerMode::kConnecting) {
            m_sessions.clear();
            m_session.CloseSession();
            m_mode = MultiplayerMode::kNone;
        }
        m_screen = TRefPtr<CDialog>();
        return 1;
    default:
        return 1;
    }
}

// ---- the session list ---------------------------------------------------------------------------

int32_t CMultiplayerScreens::SessionListScreen(CDialog* dialog, uint32_t message, int32_t wparam, int32_t /*lparam*/)
{
    switch (message) {
    case 1:
        m_screen = TRefPtr<CDialog>(dialog);
        m_screenCode = kSessionScreen;
        m_selectedSession = -1;
        m_mode = MultiplayerMode::kSessions;
        m_session.ReleaseHostAddress();
        m_session.StartHostEnumeration();
        return 1;
    case 0:
        if (wparam == kCreateSession) {
            CreateSession(dialog);
            return 0;
        }
        if (wparam == kJoinSession) {
            JoinSelected(dialog);
            return 0;
        }
        return 1;
    case kMessageListActivate:
        if (wparam == kSessionList)
            JoinSelected(dialog);
        return 1;
    case 2:
        m_sessions.clear();
        // In kConnecting mode a host or join attempt is under way, so the session is left as it
        // is.
        if (m_mode != MultiplayerMode::kConnecting)
            m_session.StopHostEnumeration();
        m_screen = TRefPtr<CDialog>();
        return 1;
    default:
        return 1;
    }
}

// A null entry empties the collected sessions and the box; an entry adds one session and one line.
// Box line i thus belongs to m_sessions[i], which JoinSelected relies on when it turns the
// selected line into an entry.
void CMultiplayerScreens::AddSessionLine(const CSessionEntry* entry)
{
    auto* list = Item<CListBox>(m_mode == MultiplayerMode::kSessions ? m_screen.Get() : nullptr, kSessionList);
    // The player's selection is kept while the lines are made again.
    if (list != nullptr && list->GetCurSel() >= 0)
        m_selectedSession = list->GetCurSel();
    if (entry == nullptr) {
        m_sessions.clear();
        if (list != nullptr)
            list->ResetContent();
        return;
    }
    SSessionLineInfo info;
    const std::u16string name = entry->name.GetText();
    info.sessionName = name;
    info.roundTripMs = entry->latency;
    info.players = entry->desc.currentPlayers;
    info.maxPlayers = entry->desc.maxPlayers;
    const std::vector<uint8_t>& data = entry->desc.gameData;
    info.hasData = !data.empty();
    info.started = info.hasData && data[0] != 0;
    std::u16string map;
    // Byte 0 is the started flag and the map name follows as 16-bit characters, low byte first, up
    // to a zero or the end of the data. The bytes 00 41 00 42 00 mean a game that has not started
    // on map "AB". The test i + 1 < size keeps a single byte left at the end from being read as
    // half a character.
    for (size_t i = 1; i + 1 < data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (c == 0)
            break;
        map.push_back(c);
    }
    info.mapName = map;
    m_sessions.push_back(TRefPtr<CSessionEntry>(const_cast<CSessionEntry*>(entry)));
    if (list != nullptr) {
        Append(list, CRefWString(SessionLine(info).c_str()));
        const int32_t wanted = std::min<int32_t>(m_selectedSession, static_cast<int32_t>(m_sessions.size()) - 1);
        if (m_selectedSession >= 0 && wanted != list->GetCurSel())
            list->SetCurSel(wanted);
    }
}

void CMultiplayerScreens::CreateSession(CDialog* dialog)
{
    const std::u16string text = Trim(Text(dialog, kSessionName));
    if (text.empty())
        return;
    std::u16string name;
    uint32_t port = 0;
    SplitPort(text, &name, &port);
    m_setup.Reset();
    CNetworkLockScope lock(m_session.Lock());
    // Without a typed port -1 is passed. When hosting fails the enumeration starts again and the
    // screen stays open, so the list keeps filling and the player can try another name or port.
    if (m_session.HostSession(name.c_str(), PlayerName().c_str(), Text(dialog, kPassword).c_str(),
                              port != 0 ? static_cast<int32_t>(port) : -1) == 0) {
        m_session.ReleaseHostAddress();
        m_session.StartHostEnumeration();
        return;
    }
    m_sessions.clear();
    // With kConnecting set, closing the session list does not stop the host enumeration; InitSetup
    // then changes the mode to kHostSetup.
    m_mode = MultiplayerMode::kConnecting;
    dialog->EndDialog(kHostScreen);
}

void CMultiplayerScreens::JoinSelected(CDialog* dialog)
{
    auto* list = Item<CListBox>(dialog, kSessionList);
    const int32_t index = list != nullptr ? list->GetCurSel() : -1;
    if (index < 0 || index >= static_cast<int32_t>(m_sessions.size()))
        return;
    CSessionEntry* entry = m_sessions[static_cast<size_t>(index)].Get();
    // A game that has started, or has not published its setup yet, cannot be joined.
    if (entry->desc.gameData.empty() || entry->desc.gameData[0] != 0)
        return;
    m_setup.Reset();
    CNetworkLockScope lock(m_session.Lock());
    m_session.JoinSession(entry, PlayerName().c_str(), Text(dialog, kPassword).c_str());
    // The list stays behind the connecting dialog until the outcome opens the next screen.
    if (auto* sessions = Item<CListBox>(dialog, kSessionList))
        sessions->ResetContent();
    OpenConnectingDialog();
}

// Receives the outcome of a join attempt and picks the next screen. Success leads to the client's
// setup screen; a failure leads back to the lobby for a lobby game and to the session list
// otherwise.
void CMultiplayerScreens::OnConnectResult(uint32_t result)
{
    m_sessions.clear();
    // An outcome nobody waits for (the player went back from the connecting dialog) changes
    // nothing.
    if (m_mode != MultiplayerMode::kConnecting)
        return;
    CloseConnectingDialog();
    // The result counts as a failure when its top bit is set: 0 is a success, and 0xFFFFFFFF is -1
    // as a signed number. On success m_mode stays kConnecting, so the closing steps of the
    // provider and session screens leave the network session open for the setup screen.
    if (static_cast<int32_t>(result) >= 0) {
        if (m_screen)
            m_screen->EndDialog(kClientScreen);
        else if (m_lobbyGame)
            ReplaceFrontEndScreen(kClientScreen);
        return;
    }
    // Other failures have no text of their own. A lobby game then falls back to the general
    // connection text, while outside the lobby no box is shown and the session list simply
    // returns.
    const char* key = result == PeerResult::kInvalidPassword ? "translateInvalidPassword"
                      : result == 0xFFFFFFFFu                 ? "translateConnectionFailed"
                                                              : nullptr;
    if (m_lobbyGame) {
        LeaveLobbyGame(key != nullptr ? key : "translateConnectionFailed", nullptr);
        return;
    }
    if (key != nullptr)
        ShowMessageBox(CRefWString(Translate(key)), 0, nullptr, nullptr, GetSkinRecord(kSkinQuestionBox));
    ShowSessionList();
}

// On the session list itself the enumeration is started again in place. On another screen the
// dialog ends with the session list's code, and kSessions, set first, keeps the provider screen's
// closing step from closing the network session. Without a screen the mode alone changes.
void CMultiplayerScreens::ShowSessionList()
{
    m_mode = MultiplayerMode::kSessions;
    if (m_screen && m_screenCode == kSessionScreen) {
        m_session.ReleaseHostAddress();
        m_session.StartHostEnumeration();
    } else if (m_screen) {
        m_screen->EndDialog(kSessionScreen);
    }
}

// ---- the connecting dialog ----------------------------------------------------------------------

void CMultiplayerScreens::OpenConnectingDialog()
{
    // The mode changes before the dialog is built, so an outcome that comes meanwhile is already
    // acted on.
    m_mode = MultiplayerMode::kConnecting;
    CloseConnectingDialog();
    TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
    if (dialog->CreateFromResource(kConnectingDialog, GetSkinRecord(kSkinQuestionBox)) == 0 || dialog->Open(ConnectingProc, 0, 1, 0) != 1)
        return;
    const SUiRect& r = dialog->GetRect();
    const SInterfaceState& state = InterfaceState();
    // Centres the dialog on the screen: at a screen width of 800 a dialog 300 wide starts at x =
    // 250.
    dialog->MoveTo((state.screenWidth - r.Width()) / 2, (state.screenHeight - r.Height()) / 2, 0);
    m_connecting = dialog;
}

// The member is cleared before EndDialog, so a call that comes back in through the closing dialog
// finds nothing left to close. The local reference keeps the dialog alive until EndDialog has
// returned.
void CMultiplayerScreens::CloseConnectingDialog()
{
    TRefPtr<CDialog> dialog = m_connecting;
    m_connecting = TRefPtr<CDialog>();
    if (dialog)
        dialog->EndDialog(-1);
}

int32_t CMultiplayerScreens::ConnectingDialog(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    if (message == 0 && wparam == kConnectingBack) {
        // Back pressed in a dialog that is no longer the current one is swallowed, since its
        // attempt has already been settled.
        if (m_connecting.Get() != dialog)
            return 0;
        m_connecting = TRefPtr<CDialog>();
        // A lobby game has no session list to return to, so LeaveLobbyGame closes the session and
        // chooses the screen.
        if (m_lobbyGame) {
            dialog->EndDialog(-1);
            LeaveLobbyGame(nullptr, nullptr);
            return 0;
        }
        // The attempt is given up: a fresh session, so that a late answer joins nothing.
        m_sessions.clear();
        m_session.CloseSession();
        m_session.StartSession();
        m_session.SelectServiceProvider(0);
        dialog->EndDialog(-1);
        ShowSessionList();
        return 0;
    }
    // The comparison matters when a newer connecting dialog is already open: the closing of the
    // older one must not clear the member that refers to the newer.
    if (message == 2 && m_connecting.Get() == dialog)
        m_connecting = TRefPtr<CDialog>();
    return DefaultDialogProc(dialog, message, wparam, lparam);
}

// ---- the game setup screens --------------------------------------------------------------------

std::vector<CRefWString> CMultiplayerScreens::RaceChoices() const
{
    // The order of the entries is a contract, since the selected index is sent as the slot's race.
    // With three races there are 7 entries: random at 0, the races at 1 to 3 and the
    // translateChooseRaceNo texts at 4 to 6. Two races give 3 entries, and a single race gives
    // just itself at index 0, without a random entry.
    std::vector<CRefWString> texts;
    const std::vector<int> races = const_cast<CProgramSetupWorld&>(m_world).PlayableRaces();
    if (races.size() >= 2)
        texts.emplace_back(Translate("translateChooseRaceRandom"));
    for (int race : races) {
        CRefWString name;
        texts.push_back(GetRaceName(name, race));
    }
    if (races.size() >= 3)
        for (int race : races) {
            const std::string key = std::string("translateChooseRaceNo") + RaceTable().GetKey(race);
            texts.emplace_back(Translate(key.c_str()));
        }
    return texts;
}

std::u16string CMultiplayerScreens::SlotName(int slot) const
{
    const SSetupSlot& s = const_cast<CMultiplayerSetup&>(m_setup).Slot(slot);
    switch (s.type) {
    case SlotType::kOpen:
        return Translate("translateInterfacePlayerNone");
    case SlotType::kClosed:
        return Translate("translateMultiplayerSlotClosed");
    // The name is the computer player's file without its folder and its last four characters, so
    // "Folder\Easy.abc" becomes "Easy". Names of four characters or fewer are kept whole. An empty
    // name means the key has no known file here yet, and the downloading text is shown in its
    // place.
    case SlotType::kComputer: {
        CRefString file;
        FileSystem().GetNameByKey(&file, s.computer.data());
        std::string name = file.GetText();
        const size_t slash = name.find_last_of('\\');
        name = name.substr(slash == std::string::npos ? 0 : slash + 1);
        if (name.size() > 4)
            name.resize(name.size() - 4);
        return name.empty() ? std::u16string(Translate("translateDownloadingFile")) : ToWideString(name.c_str()).GetText();
    }
    default:
        return s.occupant >= 0 ? m_session.Player(s.occupant).name.GetText() : u"";
    }
}

// Prepares either setup screen in an order that matters. Screen, role and mode come first because
// the display methods do nothing without them; the view and the handlers are connected before
// OpenScreen and before the host sends its first settings; and the combo boxes are filled before
// RefreshSlots selects entries in them.
void CMultiplayerScreens::InitSetup(CDialog* dialog, bool host)
{
    m_screen = TRefPtr<CDialog>(dialog);
    m_screenCode = host ? kHostScreen : kClientScreen;
    m_host = host;
    m_sessions.clear();
    m_mode = host ? MultiplayerMode::kHostSetup : MultiplayerMode::kClientSetup;
    m_setup.SetView(this);
    m_setup.RegisterHandlers();
    const std::vector<CRefWString> races = RaceChoices();
    m_computers = m_world.ComputerPlayers();
    for (int i = 0; i < kSetupSlots; ++i) {
        FillCombo(Item<CComboBox>(dialog, kSlotRace + i), races);
        if (host) {
            // The entry numbers are shared with HostSlotChoice and ShowSlot: 0 is open, 1 is
            // closed, 2 is the host himself and 3 + i is m_computers[i]. A change of order here
            // has to be made in both of them.
            std::vector<CRefWString> choices = {CRefWString(Translate("translateInterfacePlayerNone")),
                                                CRefWString(Translate("translateMultiplayerSlotClosed")),
                                                CRefWString(PlayerName().c_str())};
            for (const FileKey& key : m_computers) {
                CRefString file;
                FileSystem().GetNameByKey(&file, key.data());
                std::string name = file.GetText();
                const size_t slash = name.find_last_of('\\');
                name = name.substr(slash == std::string::npos ? 0 : slash + 1, std::string::npos);
                if (name.size() > 4)
                    name.resize(name.size() - 4);
                choices.push_back(ToWideString(name.c_str()));
            }
            FillCombo(Item<CComboBox>(dialog, kSlotName + i), choices);
        }
    }
    if (host) {
        // Both lists are kept in members because a selection arrives as an index, which
        // SetupCommand turns into the key at the same place.
        m_gameTypes = m_world.ScanGameTypes();
        m_maps = m_world.ScanMaps();
        std::vector<CRefWString> names;
        for (const SSetupChoice& type : m_gameTypes)
            names.emplace_back(type.name.c_str());
        FillCombo(Item<CComboBox>(dialog, kGameType), names);
        if (auto* list = Item<CListBox>(dialog, kMapList)) {
            list->ResetContent();
            for (const SSetupChoice& map : m_maps)
                Append(list, CRefWString(map.name.c_str()));
        }
    }
    // The option rows show once a game type is chosen.
    m_options.clear();
    m_optionsOf = FileKey{};
    ShowOptions();
    m_setup.OpenScreen();
    // The host starts with the first game type, its default options and the first map. If either
    // list is empty, nothing is sent and the setup stays without these settings.
    if (host && !m_gameTypes.empty() && !m_maps.empty()) {
        int32_t options[kSetupOptions] = {};
        DefaultOptions(m_gameTypes[0].key, options);
        m_setup.SendCompleteSettings(m_gameTypes[0].key, m_maps[0].key, options);
    }
    if (auto* box = Item<CButton>(dialog, 1390))
        box->SetChecked(1);
    RefreshSlots();
}

int32_t CMultiplayerScreens::SetupScreen(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam, bool host)
{
    switch (message) {
    case 1:
        InitSetup(dialog, host);
        AttachLobbyChat(dialog, true);
        return 1;
    case 275: {
        m_setup.OnScreenTimer();
        // Checked straight after the timer step, since that step may have started the game;
        // nothing below may touch the old screen then.
        if (m_setup.GameStarted()) {
            // The game has taken the screen over: its windows are gone.
            OnLobbyGameStarted();
            m_mode = MultiplayerMode::kNone;
            m_screen = TRefPtr<CDialog>();
            return 1;
        }
        const uint64_t now = m_session.NowMs();
        // The timer comes more often than the slots need redrawing; once a second is enough to
        // keep the shown latencies current.
        if (now - m_lastRedrawMs > 1000) {
            m_lastRedrawMs = now;
            RefreshSlots();
        }
        return 1;
    }
    case 0:
        // Leave closes the session but not the dialog, so the dialog is ended here, by
        // LeaveLobbyGame for a lobby game and directly otherwise.
        if (wparam == kBack) {
            Leave();
            if (m_lobbyGame)
                LeaveLobbyGame(nullptr, dialog);
            else
                dialog->EndDialog(kProviderScreen);
            return 0;
        }
        // Every command of these screens is their own (no button names a screen).
        SetupCommand(dialog, wparam, -1, host);
        return 0;
    case kMessageComboChange:
    case kMessageListSelection:
        // For selections lparam carries the chosen index. Plain commands pass -1 instead, which
        // fails the value >= 0 tests in SetupCommand, so a mere click on a list is not taken for a
        // choice.
        SetupCommand(dialog, wparam, lparam, host);
        return 1;
    case kMessageEditEnter:
        if (wparam == kChatInput)
            SendChat(dialog, host);
        return 0;
    case kMessageClick:
        // A joined player asks for a seat by clicking its name: id 1328 is slot 3.
        if (!host && wparam >= kSlotName && wparam < kSlotName + kSetupSlots)
            AskForSeat(wparam - kSlotName);
        return 1;
    case 2:
        AttachLobbyChat(dialog, false);
        m_setup.UnregisterHandlers();
        m_setup.SetView(nullptr);
        m_screen = TRefPtr<CDialog>();
        // After the game has started the mode is kNone and has to stay so; just a setup that is
        // still in progress falls back to kProviders.
        if (m_mode == MultiplayerMode::kHostSetup || m_mode == MultiplayerMode::kClientSetup)
            m_mode = MultiplayerMode::kProviders;
        return 1;
    default:
        return 1;
    }
}

void CMultiplayerScreens::SetupCommand(CDialog* dialog, int32_t id, int32_t value, bool host)
{
    // The ready indicators only show: a click on one is undone at once.
    for (int i = 0; i < kSetupSlots; ++i)
        if (id == (host ? kHostReady : kClientReady)[i] && !(id == kOwnReady && !host)) {
            ShowSlot(i);
            return;
        }
    // From here on the settings are fixed while the countdown runs, for the host as well as for
    // joined players.
    if (m_setup.CountdownRunning())
        return;
    const int local = m_session.LocalSlot();
    if (host && id == kStart) {
        m_setup.PressStart();
    } else if (!host && id == kOwnReady) {
        if (auto* box = Item<CButton>(dialog, kOwnReady))
            m_setup.SendReady(box->IsChecked() != 0);
    } else if (host && id == kRandomPositions) {
        auto* box = Item<CButton>(dialog, kRandomPositions);
        SSettingsMessage m;
        // The mask names the fields that count in the message, so the other settings keep their
        // values.
        m.mask = SettingsMask::kRandomPositions;
        m.randomPositions = box != nullptr && box->IsChecked() != 0 ? 1 : 0;
        m_setup.SendSettings(m);
        // The box is set from the stored settings, not from the click, so it shows what m_setup
        // holds after the send.
        if (box != nullptr)
            box->SetChecked(m_setup.Settings().randomPositions);
    } else if (host && id == kGameType && value >= 0 && value < static_cast<int32_t>(m_gameTypes.size())) {
        // Another game type starts at its own options' values.
        SSettingsMessage m;
        // Each option has its own bit from 16 up, so option 3 is 0x80000. A new game type marks
        // the whole range of options, because the values chosen for the old type would index the
        // wrong lists.
        m.mask = SettingsMask::kGameType | SettingsMask::kOptions;
        m.gameType = m_gameTypes[static_cast<size_t>(value)].key;
        for (int i = 0; i < kSetupOptions; ++i)
            m.mask |= 1u << (16 + i);
        DefaultOptions(m.gameType, m.options);
        m_setup.SendSettings(m);
    } else if (host && id >= kOptionValue && id < kOptionValue + kSetupOptions && value >= 0) {
        const int option = id - kOptionValue;
        // A combo box event can name a row or value that the current game type does not have, so
        // both indexes are checked against the loaded rows before they are sent.
        if (option >= static_cast<int>(m_options.size()) ||
            value >= static_cast<int32_t>(m_options[static_cast<size_t>(option)].values.size()))
            return;
        SSettingsMessage m;
        m.mask = SettingsMask::kOptions | 1u << (16 + option);
        m.options[option] = value;
        m_setup.SendSettings(m);
    } else if (host && id == kMapList && value >= 0 && value < static_cast<int32_t>(m_maps.size())) {
        SSettingsMessage m;
        m.mask = SettingsMask::kMap;
        m.map = m_maps[static_cast<size_t>(value)].key;
        m_setup.SendSettings(m);
    } else if (host && id >= kSlotName && id < kSlotName + kSetupSlots && value >= 0) {
        HostSlotChoice(id - kSlotName, value);
    } else if (id >= kSlotRace && id < kSlotRace + kSetupSlots && value >= 0) {
        const int slot = id - kSlotRace;
        // The host chooses the race for computer slots and passes the computer's key along to keep
        // it. A human slot is changed just by the player who sits in it, so the host cannot choose
        // for others.
        const SSetupSlot& s = m_setup.Slot(slot);
        if (host && s.type == SlotType::kComputer)
            m_setup.SendSlot(slot, value, SlotType::kComputer, 3, s.computer);
        else if (s.type == SlotType::kHuman && s.occupant == local)
            m_setup.SendSlot(slot, value, SlotType::kHuman, m_session.LocalId());
    }
}

void CMultiplayerScreens::AskForSeat(int slot)
{
    // Only an open seat, and not once the countdown runs; the race the player has goes along.
    if (m_setup.CountdownRunning() || m_setup.Slot(slot).type != SlotType::kOpen)
        return;
    // A player without a slot gives a negative number here, and the request then carries race
    // entry 0.
    const int own = m_setup.SlotOf(m_session.LocalSlot());
    m_setup.SendSlot(slot, own >= 0 ? m_setup.Slot(own).race : 0, SlotType::kHuman, m_session.LocalId());
}

// Carries out the host's choice in a slot's name box, using the entry numbers set up in InitSetup.
// A joined player who sits in the slot is first sent to the first other open slot, where there is
// one, because the send that follows gives the seat away. The slot's race is kept through the
// change.
void CMultiplayerScreens::HostSlotChoice(int slot, int choice)
{
    const SSetupSlot& s = m_setup.Slot(slot);
    const int race = s.race;
    int open = -1;
    for (int i = 0; i < kSetupSlots && open < 0; ++i)
        if (i != slot && m_setup.Slot(i).type == SlotType::kOpen)
            open = i;
    const uint32_t self = m_session.LocalId();
    // Moves neither the host himself nor a computer player, and does nothing when no other slot is
    // open.
    const auto moveHuman = [&] {
        if (s.type == SlotType::kHuman && s.occupant != m_session.LocalSlot() && open >= 0)
            m_setup.SendSlot(open, race, SlotType::kHuman, m_session.Player(s.occupant).id);
    };
    if (choice == 0) {
        m_setup.SendSlot(slot, race, SlotType::kOpen, 0);
    } else if (choice == 1) {
        moveHuman();
        m_setup.SendSlot(slot, race, SlotType::kClosed, 1);
    } else if (choice == 2) {
        // The host may not take a seat from another player who would have no open slot to move to.
        if (s.type == SlotType::kHuman && s.occupant != m_session.LocalSlot() && open < 0)
            return;
        moveHuman();
        m_setup.SendSlot(slot, race, SlotType::kHuman, self);
    } else if (choice - 3 < static_cast<int>(m_computers.size())) {
        moveHuman();
        // Choice 5 stands for m_computers[2], as the first three entries are not computers.
        m_setup.SendSlot(slot, race, SlotType::kComputer, static_cast<uint32_t>(choice),
                         m_computers[static_cast<size_t>(choice - 3)]);
    }
}

void CMultiplayerScreens::SendChat(CDialog* dialog, bool host)
{
    // The input line is cleared at once, whatever becomes of the text. On the host the markup is
    // stripped before the test for a lobby command, so it is the stripped text that has to begin
    // with '/'. Lobby commands are not sent to the players of the session.
    std::u16string text = Text(dialog, kChatInput);
    dialog->SetItemText(kChatInput, u"");
    if (text.empty())
        return;
    if (host)
        text = StripChatMarkup(text);
    if (m_lobbyGame && SendLobbyChat(text))
        return;
    m_session.SendChatTextToSlot(-1, text.c_str());
}

// Gives up the setup without closing a screen; the caller chooses where to go. The handlers are
// unregistered before the session closes, so that the closing does not reach a setup about to be
// reset. With kProviders as the mode, the provider screen starts the session layer again when it
// opens.
void CMultiplayerScreens::Leave()
{
    m_setup.UnregisterHandlers();
    m_session.CloseSession();
    m_setup.Reset();
    m_mode = MultiplayerMode::kProviders;
}

// ---- the view -----------------------------------------------------------------------------------

CMultiplayerScreens::SSlotRules CMultiplayerScreens::SlotRules()
{
    SSlotRules rules;
    // Until a game type is known the players cannot choose races; the world is not asked about an
    // unset key.
    rules.choose = m_setup.HasGameType() && m_world.PlayersChooseRaces(m_setup.Settings().gameType);
    rules.raceBox = m_world.PlayableRaces().size() >= 2; // the race list has two entries or more
    return rules;
}

// For a change to one slot; RefreshSlots passes the rules in, so that they are not worked out
// again for each slot.
void CMultiplayerScreens::ShowSlot(int slot) { ShowSlot(slot, SlotRules()); }

void CMultiplayerScreens::ShowSlot(int slot, const SSlotRules& rules)
{
    CDialog* dialog = m_screen.Get();
    if (dialog == nullptr || (m_mode != MultiplayerMode::kHostSetup && m_mode != MultiplayerMode::kClientSetup))
        return;
    const SSetupSlot& s = m_setup.Slot(slot);
    const int local = m_session.LocalSlot();
    if (m_host) {
        if (auto* combo = Item<CComboBox>(dialog, kSlotName + slot)) {
            // The value -1 stays for another human and for a computer player that is not in
            // m_computers. Neither has an entry in the list, so the name is written into the box
            // as text.
            int entry = s.type == SlotType::kOpen ? 0 : s.type == SlotType::kClosed ? 1 : -1;
            if (s.type == SlotType::kHuman && s.occupant == local)
                entry = 2;
            for (size_t i = 0; s.type == SlotType::kComputer && i < m_computers.size(); ++i)
                if (m_computers[i] == s.computer)
                    entry = 3 + static_cast<int>(i);
            // A list that is dropped down is left alone; otherwise the redraw each second would
            // disturb the host while he chooses.
            if (!combo->IsListShown()) {
                if (entry >= 0)
                    combo->SetCurSel(entry);
                else
                    combo->SetText(CRefWString(SlotName(slot).c_str()));
            }
        }
    } else {
        dialog->SetItemText(kSlotName + slot, SlotName(slot).c_str());
    }
    const bool occupied = s.type == SlotType::kComputer || s.type == SlotType::kHuman;
    const bool choose = rules.choose;
    Show(dialog, kSlotRace + slot, occupied && rules.raceBox);
    if (auto* race = Item<CComboBox>(dialog, kSlotRace + slot)) {
        const bool own = s.type == SlotType::kHuman && s.occupant == local;
        // A player may change his own race and the host that of computer players, the same rule
        // SetupCommand applies when the choice arrives.
        race->Enable(choose && (own || (m_host && s.type == SlotType::kComputer)) ? 1 : 0);
        // A game type that does not let players choose gives each the race of its start position.
        const int32_t entry = choose ? s.race : m_positionEntry[slot];
        if (!race->IsListShown() && entry >= 0)
            race->SetCurSel(entry);
    }
    const int32_t readyId = (m_host ? kHostReady : kClientReady)[slot];
    // The host's own slot has no ready box, as he begins the game with the start button.
    const bool showReady = s.type == SlotType::kHuman && s.occupant >= 0 &&
                           m_session.Player(s.occupant).id != m_session.HostId();
    Show(dialog, readyId, showReady);
    if (auto* box = Item<CButton>(dialog, readyId))
        box->SetChecked((m_setup.Readiness() >> slot) & 1);
    const bool ping = s.type == SlotType::kHuman && s.occupant >= 0 && s.occupant != local;
    Show(dialog, kSlotPing + slot, ping);
    if (ping)
        dialog->SetItemText(kSlotPing + slot, Number(m_session.GetPlayerLatency(s.occupant)).c_str());
}

void CMultiplayerScreens::RefreshSlots()
{
    CDialog* dialog = m_screen.Get();
    if (dialog == nullptr || (m_mode != MultiplayerMode::kHostSetup && m_mode != MultiplayerMode::kClientSetup))
        return;
    SSetupMap map;
    // Without a map, or while its file cannot be read, no slot is shown, and the moves below find
    // no open seat either, so the players stay where they are.
    const int shown = m_setup.HasMap() && m_world.ReadMap(m_setup.Settings().map, &map) ? map.UsedCount() : 0;
    // The race entry of each shown slot's start position (the used positions in order).
    const std::vector<int> races = m_world.PlayableRaces();
    std::fill(std::begin(m_positionEntry), std::end(m_positionEntry), -1);
    // Slots follow the used start positions in order: with positions 0, 2 and 5 in use, slot 1
    // belongs to position 2. The stored number is an entry of the race box, so it is one higher
    // than the index in races when the random entry stands first: the second of two races gives 1
    // + 1 = 2. A race that is not playable leaves -1, and ShowSlot then keeps the selection.
    for (int position = 0, slot = 0; position < kSetupSlots && slot < shown; ++position) {
        if (!map.used[position])
            continue;
        const auto at = std::find(races.begin(), races.end(), map.race[position]);
        if (at != races.end())
            m_positionEntry[slot] = static_cast<int32_t>(at - races.begin()) + (races.size() >= 2 ? 1 : 0);
        ++slot;
    }
    // The game type's race rule is asked once for all the slots.
    const SSlotRules rules = SlotRules();
    for (int i = 0; i < kSetupSlots; ++i) {
        const bool visible = i < shown;
        Show(dialog, kSlotName + i, visible);
        if (visible) {
            ShowSlot(i, rules);
            continue;
        }
        Show(dialog, kSlotRace + i, false);
        Show(dialog, (m_host ? kHostReady : kClientReady)[i], false);
        Show(dialog, kSlotPing + i, false);
        // A human in a seat the map does not have moves to the first open seat it has (the host
        // moves anybody, a joined player asks for himself).
        const SSetupSlot& s = m_setup.Slot(i);
        if (s.type != SlotType::kHuman || s.occupant < 0 || (!m_host && s.occupant != m_session.LocalSlot()))
            continue;
        int open = -1;
        // The search ends at the last shown slot, because an open seat beyond it would be hidden
        // as well and the player would have to move again.
        for (int j = 0; j < shown && open < 0; ++j)
            if (m_setup.Slot(j).type == SlotType::kOpen)
                open = j;
        if (open >= 0)
            m_setup.SendSlot(open, s.race, SlotType::kHuman, m_session.Player(s.occupant).id);
    }
}

void CMultiplayerScreens::ShowSettings()
{
    CDialog* dialog = m_screen.Get();
    if (dialog == nullptr || (m_mode != MultiplayerMode::kHostSetup && m_mode != MultiplayerMode::kClientSetup))
        return;
    const SSettingsMessage& settings = m_setup.Settings();
    // The host has lists to choose from, so the current entries are found by key and selected. For
    // a joined player the same two ids take plain text, and the names come from the files.
    if (m_host) {
        for (size_t i = 0; i < m_gameTypes.size(); ++i)
            if (m_setup.HasGameType() && m_gameTypes[i].key == settings.gameType)
                if (auto* combo = Item<CComboBox>(dialog, kGameType); combo != nullptr && !combo->IsListShown())
                    combo->SetCurSel(static_cast<int32_t>(i));
        for (size_t i = 0; i < m_maps.size(); ++i)
            if (m_setup.HasMap() && m_maps[i].key == settings.map)
                if (auto* list = Item<CListBox>(dialog, kMapList))
                    list->SetCurSel(static_cast<int32_t>(i));
    } else {
        // Three cases: no setting received yet, a key whose file is not here yet, and a known
        // file. The last loses its folder and its last four characters, as in SlotName.
        const auto nameOf = [&](bool has, const FileKey& key) -> std::u16string {
            if (!has)
                return Translate("translateDownoading");
            const std::string file = m_world.FileOfKey(key);
            if (file.empty())
                return Translate("translateDownloadingFile");
            const size_t slash = file.find_last_of('\\');
            std::string name = file.substr(slash == std::string::npos ? 0 : slash + 1);
            if (name.size() > 4)
                name.resize(name.size() - 4);
            return ToWideString(name.c_str()).GetText();
        };
        dialog->SetItemText(kGameType, nameOf(m_setup.HasGameType(), settings.gameType).c_str());
        dialog->SetItemText(kMapList, nameOf(m_setup.HasMap(), settings.map).c_str());
    }
    if (auto* box = Item<CButton>(dialog, kRandomPositions))
        box->SetChecked(settings.randomPositions);
    ShowOptions();
    SSetupMap map;
    if (m_setup.HasMap() && m_world.ReadMap(settings.map, &map)) {
        // The width alone decides: 96 is still small, 97 to 160 medium, 161 to 192 large, and
        // anything wider extra large. If the map cannot be read, the texts shown before stay.
        const char* size = map.width <= 96    ? "translateEditorNewSmall"
                           : map.width <= 160 ? "translateEditorNewMedium"
                           : map.width <= 192 ? "translateEditorNewLarge"
                                              : "translateEditorNewExtraLarge";
        dialog->SetItemText(kMapSize, Translate(size));
        dialog->SetItemText(kStartPositions, Number(static_cast<uint32_t>(map.UsedCount())).c_str());
        dialog->SetItemText(kMapTerrain, map.name.c_str());
    }
}

void CMultiplayerScreens::DefaultOptions(const FileKey& gameType, int32_t options[kSetupOptions])
{
    const std::vector<SSetupOption> rows = m_world.OptionRows(gameType);
    // The whole array is filled: options beyond the game type's rows become 0, and rows beyond
    // kSetupOptions are ignored.
    for (int i = 0; i < kSetupOptions; ++i)
        options[i] = i < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(i)].value : 0;
}

void CMultiplayerScreens::ShowOptions()
{
    CDialog* dialog = m_screen.Get();
    if (dialog == nullptr)
        return;
    // The rows are read again only when the game type changed (or its script has just arrived).
    const FileKey gameType = m_setup.HasGameType() ? m_setup.Settings().gameType : FileKey{};
    // Empty rows count as not yet loaded, so each call tries again until the script of the game
    // type can be read. A type without options is therefore read again each time too.
    if (gameType != m_optionsOf || m_options.empty()) {
        m_optionsOf = gameType;
        m_options = gameType != FileKey{} ? m_world.OptionRows(gameType) : std::vector<SSetupOption>{};
        if (m_host)
            for (size_t k = 0; k < m_options.size() && k < kSetupOptions; ++k) {
                std::vector<CRefWString> texts;
                for (const std::u16string& text : m_options[k].values)
                    texts.emplace_back(text.c_str());
                FillCombo(Item<CComboBox>(dialog, kOptionValue + static_cast<int32_t>(k)), texts);
            }
    }
    for (int k = 0; k < kSetupOptions; ++k) {
        const bool shown = k < static_cast<int>(m_options.size());
        Show(dialog, kOptionCaption + k, shown);
        Show(dialog, kOptionValue + k, shown);
        if (!shown)
            continue;
        const SSetupOption& option = m_options[static_cast<size_t>(k)];
        // An option's value is an index into its list of texts, not the text or amount itself.
        const int32_t value = m_setup.Settings().options[k];
        dialog->SetItemText(kOptionCaption + k, option.caption.c_str());
        if (m_host) {
            if (auto* combo = Item<CComboBox>(dialog, kOptionValue + k); combo != nullptr && !combo->IsListShown())
                combo->SetCurSel(value);
        } else {
            // The index came from the host and may not fit the rows known here, so one outside the
            // list shows an empty text.
            const bool known = value >= 0 && value < static_cast<int32_t>(option.values.size());
            dialog->SetItemText(kOptionValue + k, known ? option.values[static_cast<size_t>(value)].c_str() : u"");
        }
    }
}

void CMultiplayerScreens::AddChatLine(const std::u16string& line)
{
    // Without an open screen that has a chat list, the line is dropped.
    if (auto* list = Item<CListBox>(m_screen.Get(), kChatList)) {
        Append(list, CRefWString(line.c_str()));
        list->ScrollToItem(list->GetCount() - 1);
    }
}

void CMultiplayerScreens::OnCountdown(uint32_t count)
{
    // Counts 0 to 5 show the numbers 6 down to 1; from 6 on the start text is shown. The test also
    // keeps 6 - count from wrapping round, as both are unsigned.
    AddChatLine(count < 6 ? Number(6 - count) : std::u16string(Translate("translateMultiplayerStartSession")));
    // The chat line is written even when there is no sound engine; only the countdown sound is
    // left out then.
    if (m_sounds == nullptr)
        return;
    if (CSoundSample* sample = m_sounds->GetSamples()->LoadWave("Interface\\Countdown.wav", 1)) {
        PlayInterfaceSound(*m_sounds, sample);
        // The voice keeps its own reference.
        sample->Release();
    }
}
