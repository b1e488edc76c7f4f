/*
 * Creates, retires and finally drops the lobby's clients, and moves the front end between the
 * lobby screens. Screens and outside callers reach the one bound CLobbyScreens through
 * LobbyScreens(), and the entry points answer 0 when none is bound. A screen change becomes a code
 * from MakeLobbyScreenCode; it ends the open dialog with that code, or goes to the host when no
 * lobby dialog is open. Clients that are let go pass through Retire and stay alive until a later
 * ReleaseRetired, so code still running inside one of them keeps a valid object.
 */
#include "screens/lobby/lobby_screens.h"

#include "core/text/translate_format.h"
#include "core/text/translation.h"
#include "interface/front_end/front_end.h"
#include "interface/interface_state.h"
#include "lobby/lobby_service.h"
#include "screens/lobby/lobby_dialogs.h"

#include <algorithm>
#include <chrono>

namespace {

// Bound by the program at start-up.
const TServiceSlot<CLobbyScreens> g_lobbySlot{"CLobbyScreens", nullptr, TServiceSlot<CLobbyScreens>::Default::Absent};

} // namespace

int32_t MakeLobbyScreenCode(int32_t kind)
{
    // The high byte of the current screen code is kept and the low byte replaced: with 0x0204
    // showing, kind 12 gives 0x020C.
    const uint32_t code = InterfaceState().screenCode & 0xFFFF;
    return int32_t((code & 0xFF00) | uint32_t(kind & 0xFF));
}

void FormatServerText(CRefWString& out, const std::string& key, const char16_t* argument)
{
    CRefWString translation;
    // A key without a translation is shown as its own text, and the argument is then left out.
    if (key.empty() || FindTranslation(translation, key.c_str()) == 0) {
        std::u16string text(key.begin(), key.end());
        // Where char is signed, widening sign-extends: byte 0xE9 arrives as 0xFFE9. Going through
        // unsigned char brings it back to 0x00E9.
        for (char16_t& c : text)
            c = char16_t(static_cast<unsigned char>(c));
        out = CRefWString(text.c_str());
        return;
    }
    FormatTranslatedText(out, key.c_str(), {argument != nullptr ? argument : u""});
}

uint32_t ILobbyGameHost::TickCount()
{
    using namespace std::chrono;
    // The 32-bit count wraps about every 49.7 days, so compare two values by their unsigned
    // difference, not by size.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// m_noHost also comes through here, so screens can change without a multiplayer host.
int ILobbyGameHost::ShowScreen(int32_t code) { return ReplaceFrontEndScreen(code); }

int ReplaceFrontEndScreen(int32_t code)
{
    SInterfaceState& s = InterfaceState();
    if (s.frontEndScreen && s.frontEndScreen->IsAlive()) {
        // This reference keeps the dialog alive through EndDialog, even if frontEndScreen is
        // changed during the call.
        TRefPtr<CDialog> screen(s.frontEndScreen);
        return screen->EndDialog(code);
    }
    return ShowFrontEndScreen(code);
}

CLobbyScreens::CLobbyScreens(CLobbyService& service, ILobbyGameHost* host) : m_service(service), m_host(host) {}

CLobbyScreens::~CLobbyScreens()
{
    // Unbinds only itself; if another instance has been bound meanwhile, that one stays.
    if (LobbyScreens() == this)
        ProgramContext().Bind<CLobbyScreens>(nullptr);
    // The session must not keep a timer of a client that goes now.
    if (m_current && m_host != nullptr)
        m_host->RemoveSessionTimer(m_current.get());
    m_chatTarget = TRefPtr<CListBox>();
    m_active = TRefPtr<CDialog>();
    m_candidates.clear();
    m_current.reset();
    m_retired.clear();
}

std::shared_ptr<CGameLobbyClient> CLobbyScreens::MakeClient()
{
    return std::make_shared<CGameLobbyClient>(m_service.Environment());
}

void CLobbyScreens::SetCurrent(std::shared_ptr<CGameLobbyClient> client)
{
    // Without this check the client would be current and on the retired list at once.
    if (client == m_current)
        return;
    Retire(std::move(m_current));
    m_current = std::move(client);
}

void CLobbyScreens::ClearCandidates()
{
    for (auto& candidate : m_candidates)
        Retire(std::move(candidate));
    m_candidates.clear();
}

void CLobbyScreens::RemoveCandidate(CGameLobbyClient* client)
{
    const auto it = std::find_if(m_candidates.begin(), m_candidates.end(),
                                 [&](const std::shared_ptr<CGameLobbyClient>& c) { return c.get() == client; });
    if (it == m_candidates.end())
        return;
    // The move leaves an empty pointer in the list, so the erase must follow.
    Retire(std::move(*it));
    m_candidates.erase(it);
}

void CLobbyScreens::Retire(std::shared_ptr<CGameLobbyClient> client)
{
    if (client)
        m_retired.push_back(std::move(client));
}

void CLobbyScreens::ReleaseRetired()
{
    // A retired client's connection ends now; its destructor may not run inside its own event.
    std::vector<std::shared_ptr<CGameLobbyClient>> retired;
    // Swapped into a local list first: a client retired while these disconnect lands in m_retired
    // and waits for the next call.
    retired.swap(m_retired);
    for (auto& client : retired)
        if (client.use_count() == 1)
            client->Disconnect();
    retired.clear();
}

CLobbyScreens* LobbyScreens() { return g_lobbySlot.Find(); }

int32_t RunLobbyScreenSteps(LobbyScreenSteps steps, CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    CLobbyScreens* screens = LobbyScreens();
    if (screens == nullptr)
        return 1;
    // The comparison matters when the next screen has already made itself active: the old one's
    // end must not clear it.
    if (message == 2 && screens->ActiveDialog() == dialog)
        screens->SetActiveDialog(nullptr);
    return steps(screens, dialog, message, wparam, lparam);
}

DialogProc LobbyScreenProcedure(int32_t kind)
{
    if (LobbyScreens() == nullptr)
        return nullptr;
    switch (kind) {
    case LobbyScreen::kConnecting:
        return ConnectingScreenProc;
    case LobbyScreen::kLogin:
        return LoginScreenProc;
    case LobbyScreen::kChannel:
        return ChannelScreenProc;
    case LobbyScreen::kServerChoice:
        return ServerChoiceScreenProc;
    default:
        return nullptr;
    }
}

int OpenLobby(CDialog* from)
{
    if (LobbyScreens() == nullptr)
        return 0;
    // An existing client is kept, so opening the lobby again does not replace it.
    if (LobbyScreens()->Current() == nullptr)
        LobbyScreens()->SetCurrent(LobbyScreens()->MakeClient());
    if (from != nullptr)
        return from->EndDialog(MakeLobbyScreenCode(LobbyScreen::kServerChoice));
    return ShowLobbyScreen(LobbyScreen::kServerChoice);
}

int ShowLobbyScreen(int32_t kind)
{
    const int32_t code = MakeLobbyScreenCode(kind);
    if (LobbyScreens() != nullptr && LobbyScreens()->ActiveDialog() != nullptr) {
        TRefPtr<CDialog> dialog(LobbyScreens()->ActiveDialog());
        return dialog->EndDialog(code);
    }
    return LobbyScreens() != nullptr ? LobbyScreens()->Host().ShowScreen(code) : 0;
}

// True also means that LobbyScreens() and Current() are not null; callers below use both unchecked
// after it.
bool IsLobbyConnected()
{
    CLobbyScreens* screens = LobbyScreens();
    return screens != nullptr && screens->Current() != nullptr && screens->Current()->IsSocketOpen();
}

int SetLobbyPlayStatus(int result)
{
    if (!IsLobbyConnected() || result < eGameResultNone || result > eGameResultNeutral)
        return 0;
    CGameLobbyClient* client = LobbyScreens()->Current();
    // SendGameResult takes no argument, so the result has to be in slot 0 before the call.
    client->GamePlayerSlots()[0].values[1] = result;
    client->SendGameResult();
    return 1;
}

int RejoinLobbyChannel(bool openScreen)
{
    if (!IsLobbyConnected())
        return 0;
    CGameLobbyClient* client = LobbyScreens()->Current();
    // A copy, so the text handed to SendJoin stays valid even if the session's channel changes
    // during the call.
    const CRefWString channel = client->Session().currentChannel;
    if (channel.IsEmpty())
        return 0;
    client->SendJoin(channel.GetText());
    if (openScreen && LobbyScreens()->ActiveDialog() == nullptr)
        LobbyScreens()->Host().ShowScreen(MakeLobbyScreenCode(LobbyScreen::kChannel));
    return 1;
}

int AnnounceLobbyGameStart()
{
    if (LobbyScreens() == nullptr || LobbyScreens()->Current() == nullptr)
        return 0;
    return LobbyScreens()->Current()->SendGameStart() ? 1 : 0;
}

int RegisterLobbyWithSession()
{
    if (LobbyScreens() == nullptr || LobbyScreens()->Current() == nullptr)
        return 0;
    CGameLobbyClient* client = LobbyScreens()->Current();
    // Stamped before the timer is added, so a timer that starts does not begin with an older
    // activity time.
    client->SetActivityTime(LobbyScreens()->Host().TickCount());
    return LobbyScreens()->Host().AddSessionTimer(client);
}

int SendLobbyRawLine(const char16_t* text)
{
    if (!IsLobbyConnected())
        return 0;
    return LobbyScreens()->Current()->SendRawLine(text) ? 1 : 0;
}
