#pragma once
// The binding of the multiplayer session (net/net_session.h) to the game: one object that is
// both the interface's order path (IOrderSession: the controller's payloads go into the
// session's turn channel) and the session's link to the game (INetGameLink: executed commands go
// to the local interface controller, departed players are handed over through it, the waiting
// status goes to the info line, and the game thread's clock is the program's pacing).
//
// The program makes one and binds it (main.cpp); the chat line's addressees steer the session's
// voice chat through it.

#include "interface/session/order_session.h"
#include "net/net_game_link.h"

class CGamePacing;
class CNetSession;

class CNetSessionLink : public IOrderSession, public INetGameLink {
public:
    void Bind(CNetSession* session) { m_session = session; }
    void SetPacing(CGamePacing* pacing) { m_pacing = pacing; }

    // IOrderSession.
    int QueuePlayerCommand(const uint8_t* bytes, uint32_t size) override;
    bool IsHost() override;
    int HostPlayerIndex() override;
    int FindPlayerSlot(int playerIndex) override;
    void RemoveSlotPlayer(int slot) override;
    int UseNetVoice() override { return m_useNetVoice; }
    void SetUseNetVoice(int on) override { m_useNetVoice = on != 0 ? 1 : 0; }
    void UpdateVoicePlayers(int mask) override;
    bool VoiceChatActive() override;
    uint32_t VoiceTargets() override;
    void SetVoiceTargets(uint32_t mask) override;
    int SendChatText(const char16_t* text, uint32_t mask) override;
    void CloseSession() override;

    // INetGameLink.
    uint32_t GameTick() override;
    uint32_t GameRate() override;
    int64_t TicksBehind() override;
    void AdjustTickPeriod(int32_t perMille, int32_t boundPerMille) override;
    void ApplyNetCommand(const uint8_t* data, uint32_t size, int gamePlayer) override;
    bool IsHandOverCandidate(int gamePlayer) override;
    void IssuePlayerHandOver(int gamePlayer) override;
    int LocalGamePlayer() override;
    uint32_t PlayerColour(int gamePlayer) override;
    CRefWString PlayerName(int gamePlayer) override;
    void ShowNetStatusText(const char16_t* text) override;

private:
    CNetSession* m_session = nullptr;
    CGamePacing* m_pacing = nullptr;
    CRefWString m_lastStatus;
    int m_useNetVoice = 0;
};
