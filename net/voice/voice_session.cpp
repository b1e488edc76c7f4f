// The session's side of the voice chat: the voice object made, started and stopped with the
// session, its messages routed to it, and the choice of the players the local player talks to.

#include "net/net_session.h"

#include "net/net_game_link.h"
#include "net/voice/voice_chat.h"

void CNetSession::StartVoice(bool host)
{
    StopVoice();
    m_voice = TRefPtr<CVoiceChat>::Adopt(new CVoiceChat(*this, m_voiceAudio));
    // A failure leaves voice chat off for this session; the game goes on without it.
    m_voice->Start(host);
}

void CNetSession::StopVoice()
{
    if (m_voice.Get() != nullptr)
        m_voice->Stop();
    m_voice = TRefPtr<CVoiceChat>();
}

bool CNetSession::UpdateVoicePlayers(uint32_t targetMask)
{
    CNetworkLockScope lock(m_lock);
    CVoiceChat* voice = m_voice.Get();
    if (voice == nullptr || voice->State() != CVoiceChat::kConnected)
        return false;
    m_voiceTargetMask = targetMask & 0xFFFF;
    voice->Targets().Clear();
    const int controlled = m_game.LocalGamePlayer();
    const int localBit = controlled >= 0 && controlled < 16 ? 1 << controlled : 0;
    // Every game player number a player of the session can have.
    for (int p = 0; p < 16; ++p) {
        const int slot = FindSlotOfGamePlayer(p);
        if (slot < 0 || (m_players[slot].flags & SessionPlayerFlag::kPresent) == 0)
            continue;
        const bool target = controlled >= 0 && (m_voiceMuteMask & localBit) == 0 && p != controlled &&
                            (m_voiceTargetMask & (1u << p)) != 0 && (m_voiceMuteMask & (1u << p)) == 0;
        if (target)
            voice->Targets().Add(m_players[slot].id);
        else
            voice->Targets().Remove(m_players[slot].id);
    }
    return voice->SetTransmitTargets(voice->Targets().Ids()) == 0;
}

void CNetSession::SetVoiceMuted(int gamePlayer, int unmute)
{
    if (gamePlayer < 0 || gamePlayer >= 16)
        return;
    {
        CNetworkLockScope lock(m_lock);
        if (unmute != 0)
            m_voiceMuteMask &= ~(1u << gamePlayer);
        else
            m_voiceMuteMask |= 1u << gamePlayer;
    }
    UpdateVoicePlayers(m_voiceTargetMask);
}

bool CNetSession::HearsVoiceOf(uint32_t playerId) const
{
    const int slot = FindSlot(playerId);
    if (slot < 0 || (m_players[slot].flags & SessionPlayerFlag::kPresent) == 0)
        return false;
    const int gamePlayer = GamePlayerOf(playerId);
    return gamePlayer < 0 || gamePlayer >= 16 || (m_voiceMuteMask & (1u << gamePlayer)) == 0;
}
