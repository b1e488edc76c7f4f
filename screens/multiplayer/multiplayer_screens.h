#pragma once
// The multiplayer screens of the front end: the provider choice (screen 0xFF04), the sessions
// found on the network (0xFF05) with hosting and joining, the connecting dialog (170), and the
// game setup of the host (0xFF06) and of a joined player (0xFF07). They drive the session
// (net/net_session.h) and show the common setup (multiplayer_setup.h); the program makes one
// CMultiplayerScreens and binds it in the program's context (ProgramContext().Bind<CMultiplayerScreens>), and the front
// end's screen machine calls the procedures of screen kinds 4 to 7 (MultiplayerScreenProcedure).

#include "core/app/program_context.h"
#include "screens/lobby/lobby_screens.h"
#include "screens/multiplayer/multiplayer_setup.h"
#include "screens/multiplayer/setup_world.h"
#include "ui/dialog.h"

#include <cstdint>
#include <vector>

class CNetSession;
class CSoundEngine;
class CSessionEntry;

namespace MultiplayerMode {
constexpr uint32_t kNone = 0;
constexpr uint32_t kProviders = 1;
constexpr uint32_t kSessions = 2;
constexpr uint32_t kHostSetup = 3;
constexpr uint32_t kClientSetup = 4;
constexpr uint32_t kConnecting = 5;
} // namespace MultiplayerMode

class CMultiplayerScreens final : public ISetupView, public ILobbyGameHost {
public:
    explicit CMultiplayerScreens(CNetSession& session);
    ~CMultiplayerScreens() override;

    int32_t ProviderScreen(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
    int32_t SessionListScreen(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
    int32_t SetupScreen(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam, bool host);
    int32_t ConnectingDialog(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);

    // The sound engine the countdown plays its sound through (null: silent).
    void SetSoundEngine(CSoundEngine* sounds) { m_sounds = sounds; }

    uint32_t Mode() const { return m_mode; }
    CMultiplayerSetup& Setup() { return m_setup; }

    // ISetupView.
    void ShowSlot(int slot) override;
    void RefreshSlots() override;
    void ShowSettings() override;
    void AddChatLine(const std::u16string& line) override;
    void OnCountdown(uint32_t count) override;

    // ILobbyGameHost (lobby_games.cpp): a game of the online lobby is set up on these screens.
    static constexpr int32_t kLobbyGamePort = 17771;
    bool HostLobbyGame() override;
    bool JoinLobbyGame(uint32_t address) override;
    bool IsNetworkActive() override;
    void CloseSession() override;
    int AddSessionTimer(CNetTimer* timer) override;
    void RemoveSessionTimer(CNetTimer* timer) override;
    bool IsFrontEnd() override;
    bool IsLobbyGame() const { return m_lobbyGame; }

private:
    // A lobby game's setup: left (back to the lobby's channel; the text, when given, goes to the
    // lobby's chat), its chat target, its '/' lines, its start.
    void LeaveLobbyGame(const char* key, CDialog* from);
    void AttachLobbyChat(CDialog* dialog, bool attach);
    bool SendLobbyChat(const std::u16string& text);
    void OnLobbyGameStarted();
    std::u16string LobbyPlayerName() const;
    void FillCallbacks();
    void OnConnectResult(uint32_t result);
    void AddSessionLine(const CSessionEntry* entry);
    void CreateSession(CDialog* dialog);
    void OpenConnectingDialog();
    void CloseConnectingDialog();
    // Back to the session list (restarting its search when it is the open screen).
    void ShowSessionList();
    void JoinSelected(CDialog* dialog);
    void InitSetup(CDialog* dialog, bool host);
    void SetupCommand(CDialog* dialog, int32_t id, int32_t value, bool host);
    void HostSlotChoice(int slot, int choice);
    // A joined player's click on a seat: an open one is asked for.
    void AskForSeat(int slot);
    // What every slot's redraw asks of the game type and the races.
    struct SSlotRules {
        bool choose = false;  // the game type lets players choose races (its event 9)
        bool raceBox = false; // the race lists offer a choice
    };
    SSlotRules SlotRules();
    void ShowSlot(int slot, const SSlotRules& rules);
    // The option rows of the chosen game type with the settings' values (host: combo boxes).
    void ShowOptions();
    void DefaultOptions(const FileKey& gameType, int32_t options[kSetupOptions]);
    void SendChat(CDialog* dialog, bool host);
    void Leave();
    std::u16string PlayerName() const;
    std::u16string SlotName(int slot) const;
    std::vector<CRefWString> RaceChoices() const;

    CNetSession& m_session;
    CProgramSetupWorld m_world;
    CMultiplayerSetup m_setup;
    uint32_t m_mode = MultiplayerMode::kNone;
    TRefPtr<CDialog> m_screen;
    int32_t m_screenCode = 0; // the code of the open screen
    TRefPtr<CDialog> m_connecting;
    std::vector<TRefPtr<CSessionEntry>> m_sessions;
    int32_t m_selectedSession = -1;
    std::vector<SSetupChoice> m_gameTypes;
    std::vector<SSetupChoice> m_maps;
    std::vector<FileKey> m_computers;
    std::vector<SSetupOption> m_options; // the rows of the game type m_optionsOf
    FileKey m_optionsOf{};
    uint64_t m_lastRedrawMs = 0;
    int32_t m_positionEntry[kSetupSlots] = {}; // race entry of each shown slot's start position, -1 none
    CSoundEngine* m_sounds = nullptr;
    bool m_host = false;
    bool m_lobbyGame = false;
};

// The procedure of a multiplayer screen kind (4 to 7), or null.
DialogProc MultiplayerScreenProcedure(int32_t kind);
