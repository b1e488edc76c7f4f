// The host decides when a turn ends: every turn length it puts a turn-end marker into the host
// channel, unless a player lags too far behind (it then resends to the laggards and waits) or
// the spread of the players' executed turns has grown too large (hold). At every issue it hands
// the players that left the session over to the game.

#include "net/net_game_link.h"
#include "net/net_session.h"
#include "net/turn_channel.h"
#include "net/turn_receiver.h"

#include <algorithm>

void CNetSession::IssueTurn(IPeerTransport* peer)
{
    CTurnChannel* host = m_hostChannel.Get();
    if (host == nullptr)
        return;
    const uint32_t tick = m_game.GameTick();
    if (static_cast<int32_t>(tick - (m_turns.lastIssueTick + static_cast<uint32_t>(TurnLength()))) < 0)
        return;

    // Hold.
    const int32_t spread = m_turns.Spread();
    const int complete = m_executor.Get() != nullptr ? m_executor->CountCompleteTurns() : 0;
    if (spread > m_turns.spreadLimit || complete >= m_turns.spreadLimit / 2) {
        host->flags |= CTurnChannel::kHold;
    } else if ((host->flags & CTurnChannel::kHold) != 0 && spread <= 1 && complete <= 1) {
        host->flags &= ~CTurnChannel::kHold;
    }

    // Lag.
    const STurnSlot& lagging = m_turns.slots[m_turns.mostLagging];
    const bool lags =
        m_turns.issuedTurns - static_cast<uint32_t>(lagging.lastHeard) >= static_cast<uint32_t>(m_turns.lagLimit);
    const bool neverHeard = m_turns.issuedTurns == 0 && lagging.lastHeard == -1;
    if (lags || neverHeard || (host->flags & CTurnChannel::kHold) != 0) {
        ResendToLaggingPlayers(peer);
        return;
    }

    HandOverDepartedPlayers();
    const uint8_t marker =
        m_turns.hostPause != 0 || m_turns.clientPause != 0 ? TurnMarker::kPausedTurnEnd : TurnMarker::kTurnEnd;
    // A turn end that finds the ring full is issued again on the next step, not counted as issued.
    if (host->QueueEntry(&marker, 1, m_localId) == 0)
        return;
    ++m_turns.issuedTurns;
    m_turns.lastIssueTick = tick;
}

void CNetSession::ResendToLaggingPlayers(IPeerTransport* peer)
{
    CTurnChannel& host = *m_hostChannel.Get();
    const uint32_t tick = m_game.GameTick();
    const bool hold = (host.flags & CTurnChannel::kHold) != 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        const SSessionPlayer& player = m_players[slot];
        if ((player.flags & SessionPlayerFlag::kPresent) == 0)
            continue;
        const bool lags = (hold && slot == m_turns.fewestConfirmed) ||
                          m_turns.issuedTurns - static_cast<uint32_t>(m_turns.slots[slot].lastHeard) >=
                              static_cast<uint32_t>(m_turns.lagLimit);
        if (!lags || static_cast<int32_t>(tick - host.slotResendTick[slot]) <= TurnLength())
            continue;
        if (host.lastSent <= 0 || FindSlot(player.id) < 0)
            return;
        if (!host.ResendRange(player.id, std::max(host.lastSent - 2, 0), host.lastSent, peer))
            return;
        host.slotResendTick[slot] = tick;
    }
}

void CNetSession::HandOverDepartedPlayers()
{
    for (int gamePlayer = 0; gamePlayer < 16; ++gamePlayer) {
        if (gamePlayer == m_game.LocalGamePlayer() || !m_game.IsHandOverCandidate(gamePlayer))
            continue;
        for (int slot = 0; slot < kSlots; ++slot) {
            const SSessionPlayer& player = m_players[slot];
            if ((player.flags & SessionPlayerFlag::kPresent) != 0 || player.id == 0)
                continue;
            if (GamePlayerOf(player.id) == gamePlayer)
                m_game.IssuePlayerHandOver(gamePlayer);
        }
    }
}
