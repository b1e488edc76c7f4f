/*
 * Forwards calls between the interface and the session, testing for null whichever object a call
 * needs, so the link can be used before Bind or SetPacing has run. Calls from the interface go to
 * m_session; without one they do nothing or return 0, false or -1. Clock queries go to m_pacing,
 * while commands and hand-overs go to the interface controller, which is looked up anew at each
 * call. The state the link keeps for itself is the last status text and the voice setting.
 */
#include "interface/session/net_session_link.h"

#include "ai/ai_player.h"
#include "core/app/game_pacing.h"
#include "interface/controller/game_interface.h"
#include "interface/interface_host.h"
#include "interface/layout/input_dispatch.h"
#include "net/net_session.h"
#include "net/voice/voice_chat.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"

// Without a session the payload is dropped and the result is 0, the same value the interface gives
// for a full ring, so a caller cannot tell the two apart.
int CNetSessionLink::QueuePlayerCommand(const uint8_t* bytes, uint32_t size)
{
    return m_session != nullptr ? m_session->QueuePlayerCommand(bytes, size) : 0;
}

bool CNetSessionLink::IsHost() { return m_session != nullptr && (m_session->Status() & SessionStatus::kHosting) != 0; }

int CNetSessionLink::HostPlayerIndex()
{
    // Two steps: the host is known by its session id, which is then mapped to a game player index.
    return m_session != nullptr ? m_session->GamePlayerOf(m_session->HostId()) : -1;
}

int CNetSessionLink::FindPlayerSlot(int playerIndex)
{
    return m_session != nullptr ? m_session->FindSlotOfGamePlayer(playerIndex) : -1;
}

void CNetSessionLink::RemoveSlotPlayer(int slot)
{
    // The slot is checked before it is used to look up the player, so the -1 that FindPlayerSlot
    // gives for an unknown player can be passed straight in and removes nobody.
    if (m_session != nullptr && slot >= 0 && slot < CNetSession::kSlots)
        m_session->RemoveSessionPlayer(m_session->Player(slot).id);
}

int CNetSessionLink::SendChatText(const char16_t* text, uint32_t mask)
{
    return m_session != nullptr ? m_session->SendChatText(text, mask) : 0;
}

void CNetSessionLink::CloseSession()
{
    if (m_session != nullptr)
        m_session->CloseSession();
}

uint32_t CNetSessionLink::GameTick() { return m_pacing != nullptr ? m_pacing->GameThreadTick() : 0; }

// The fallback is 20 and not 0 like its neighbours, so a caller that divides by the rate still
// gets a defined result.
uint32_t CNetSessionLink::GameRate() { return m_pacing != nullptr ? m_pacing->GameRate() : 20; }

int64_t CNetSessionLink::TicksBehind() { return m_pacing != nullptr ? m_pacing->TicksBehind() : 0; }

void CNetSessionLink::AdjustTickPeriod(int32_t perMille, int32_t boundPerMille)
{
    if (m_pacing != nullptr)
        m_pacing->AdjustTickPeriod(perMille, boundPerMille);
}

void CNetSessionLink::ApplyNetCommand(const uint8_t* data, uint32_t size, int gamePlayer)
{
    if (CGameInterface* controller = InterfaceController())
        controller->ApplyNetCommand(data, size, gamePlayer);
}

// True for a known player other than the local one, unless a computer player without the InGame
// flag runs it. If the controller or either world player is missing, the computer player test is
// skipped and the answer stays true.
bool CNetSessionLink::IsHandOverCandidate(int gamePlayer)
{
    const CPlayer* player = GetPlayerSlot(gamePlayer);
    if (player == nullptr || gamePlayer == LocalGamePlayer())
        return false;
    // A computer player that has left the game is not handed over.
    const CGameInterface* controller = InterfaceController();
    const CWorldPlayer* local = controller != nullptr ? controller->GetWorldPlayer() : nullptr;
    // The player is looked up in the local player's world, so the local world player has to be
    // found first.
    const CWorldPlayer* worldPlayer = local != nullptr ? player->GetWorldPlayer(local->GetWorldIndex()) : nullptr;
    // The cast gives null for a player that no CAIPlayer runs, and such a player falls through to
    // true.
    if (worldPlayer != nullptr)
        if (const auto* computer = dynamic_cast<const CAIPlayer*>(worldPlayer->aiPlayer))
            return (computer->features & AIFeature::InGame) != 0;
    return true;
}

void CNetSessionLink::IssuePlayerHandOver(int gamePlayer)
{
    if (CGameInterface* controller = InterfaceController())
        controller->IssuePlayerHandOver(gamePlayer);
}

// The result is -1 while there is no controller or it has no world player yet; IsHandOverCandidate
// then excludes no valid index as the local one.
int CNetSessionLink::LocalGamePlayer()
{
    const CGameInterface* controller = InterfaceController();
    return controller != nullptr && controller->GetWorldPlayer() != nullptr ? controller->GetWorldPlayer()->playerIndex
                                                                            : -1;
}

uint32_t CNetSessionLink::PlayerColour(int gamePlayer)
{
    // For an empty player slot the index itself serves as the side colour number. A colour value
    // of 0x00336699 is returned as 0xFF336699.
    const CPlayer* player = GetPlayerSlot(gamePlayer);
    // Opaque: the side colours are kept without alpha, and a colour tag takes all 32 bits.
    return InterfaceHost().SideColourValue(player != nullptr ? player->GetSideColor() : gamePlayer) | 0xFF000000u;
}

CRefWString CNetSessionLink::PlayerName(int gamePlayer)
{
    const CPlayer* player = GetPlayerSlot(gamePlayer);
    return CRefWString(player != nullptr ? player->GetName() : u"");
}

// The remembered text starts empty, so an empty first status is skipped, while an empty one after
// a real status counts as a change and clears the line.
void CNetSessionLink::ShowNetStatusText(const char16_t* text)
{
    // The line changes only when the text does, so text the player typed there meanwhile stays
    // until the status has something new to say.
    if (text == nullptr || m_lastStatus.View() == std::u16string_view(text))
        return;
    m_lastStatus = CRefWString(text);
    InterfaceHost().SetStatusText(text);
}

// Ends in the same session call as SetVoiceTargets; the cast keeps the bit pattern of the signed
// mask.
void CNetSessionLink::UpdateVoicePlayers(int mask)
{
    if (m_session != nullptr)
        m_session->UpdateVoicePlayers(static_cast<uint32_t>(mask));
}

bool CNetSessionLink::VoiceChatActive()
{
    // The tests run from left to right, so the voice client is asked for its state only once it is
    // known to exist; a state other than kConnected counts as inactive.
    return m_session != nullptr && m_session->Voice() != nullptr &&
           m_session->Voice()->State() == CVoiceChat::kConnected;
}

uint32_t CNetSessionLink::VoiceTargets() { return m_session != nullptr ? m_session->VoiceTargetMask() : 0; }

void CNetSessionLink::SetVoiceTargets(uint32_t mask)
{
    if (m_session != nullptr)
        m_session->UpdateVoicePlayers(mask);
}
