// NetworkTick: the step that handles everything the transport's thread recorded, in a fixed
// order: the enumerated sessions, the player table, the resynchronisation notice, connection
// results, deferred send completions, received messages, the turn steps and the waiting status,
// the clock correction and the timers. It runs on the main thread before a network game and on
// the game thread during one, always under the network lock.

#include "net/net_session.h"
#include "net/session_local.h"

#include "net/net_game_link.h"
#include "net/turn_channel.h"
#include "net/turn_receiver.h"
#include "net/voice/voice_chat.h"

#include <string>

void CNetSession::NetworkTick()
{
    if (m_status == 0)
        return;
    CNetworkLockScope lock(m_lock);
    ReportSessionList();
    ReportPlayers();

    if ((m_status & SessionStatus::kResync) != 0) {
        m_status &= ~SessionStatus::kResync;
        if (m_callbacks.hostMigrated) {
            const uint32_t hostBit = m_status & SessionStatus::kHosting;
            // The notice may close the session; it runs with the lock given back (taken once
            // here, so one release frees it unless the caller holds it too).
            m_lock.Release();
            const int goOn = m_callbacks.hostMigrated(hostBit);
            m_lock.Acquire();
            if (goOn == 0 || m_status == 0)
                return;
        }
    }

    if ((m_status & SessionStatus::kConnectFailed) != 0) {
        m_status &= ~(SessionStatus::kConnectFailed | SessionStatus::kDirectAddress);
        if (m_callbacks.connectResult)
            m_callbacks.connectResult(0xFFFFFFFFu);
    }
    if ((m_status & SessionStatus::kWrongPassword) != 0) {
        m_status &= ~SessionStatus::kWrongPassword;
        if (m_callbacks.connectResult)
            m_callbacks.connectResult(PeerResult::kInvalidPassword);
    }
    if ((m_status & SessionStatus::kConnecting) != 0 && (m_status & SessionStatus::kJoined) != 0) {
        m_status &= ~SessionStatus::kConnecting;
        StartVoice(false);
        m_game.HandSessionToVoice();
        if (m_callbacks.connectResult)
            m_callbacks.connectResult(0);
    }

    if ((m_status & SessionStatus::kCompletions) != 0) {
        m_status &= ~SessionStatus::kCompletions;
        std::vector<TRefPtr<CNetObject>> deferred;
        deferred.swap(m_deferred);
        for (TRefPtr<CNetObject>& object : deferred)
            object->OnSendComplete(m_peer);
    }

    if ((m_status & SessionStatus::kReceived) != 0) {
        m_status &= ~SessionStatus::kReceived;
        std::vector<std::unique_ptr<SReceived>> received;
        received.swap(m_received);
        for (const std::unique_ptr<SReceived>& message : received) {
            if (m_status == 0)
                break; // a handler closed the session
            DispatchMessage(*message);
        }
    }
    if (m_status == 0)
        return;

    if ((m_status & SessionStatus::kGameRunning) != 0) {
        // A new host runs no turn step until it has resynchronised: an entry it issued or
        // collected before would take a number that the fetched history must have, and the
        // peers would execute different streams.
        if ((m_status & SessionStatus::kResync) == 0 && !m_migrating)
            RunTurnSteps();
        ShowNetWaitStatus();
    }
    UpdateNetClockCorrection();
    RunTimers();
    if (m_voice.Get() != nullptr)
        m_voice->Pump();
}

void CNetSession::ReportSessionList()
{
    constexpr uint8_t kBoth = SessionListState::kEnumerating | SessionListState::kChanged;
    if ((m_hosts.state & kBoth) == kBoth) {
        if (m_callbacks.sessionList) {
            m_callbacks.sessionList(nullptr);
            for (const TRefPtr<CSessionEntry>& entry : m_hosts.entries)
                if ((entry->state & SessionEntryState::kLive) != 0)
                    m_callbacks.sessionList(entry.Get());
        }
        m_hosts.state &= static_cast<uint8_t>(~SessionListState::kChanged);
    }
    const uint64_t now = NowMs();
    const uint64_t maxAge = 3ull * m_providerCaps.defaultEnumRetryIntervalMs;
    for (size_t i = 0; i < m_hosts.entries.size();) {
        CSessionEntry& entry = *m_hosts.entries[i];
        if ((entry.state & SessionEntryState::kRepeated) != 0)
            entry.state &= static_cast<uint8_t>(~SessionEntryState::kRepeated);
        else if ((entry.state & SessionEntryState::kNew) != 0)
            entry.state &= static_cast<uint8_t>(~SessionEntryState::kNew);
        else if (now - entry.timeStampMs > maxAge)
            entry.state &= static_cast<uint8_t>(~SessionEntryState::kLive);
        if ((entry.state & SessionEntryState::kLive) == 0) {
            m_hosts.entries.erase(m_hosts.entries.begin() + static_cast<std::ptrdiff_t>(i));
            m_hosts.state |= SessionListState::kChanged;
        } else {
            ++i;
        }
    }
}

void CNetSession::ReportPlayers()
{
    if ((m_status & (SessionStatus::kHosting | SessionStatus::kJoined)) == 0 || m_playersChanged == 0)
        return;
    if (m_callbacks.playerListEntry)
        m_callbacks.playerListEntry(-1, nullptr);
    for (int slot = 0; slot < kSlots; ++slot) {
        SSessionPlayer& player = m_players[slot];
        if ((player.flags & SessionPlayerFlag::kChanged) != 0) {
            if ((player.flags & SessionPlayerFlag::kJoined) != 0) {
                player.flags = (player.flags & ~SessionPlayerFlag::kJoined) | SessionPlayerFlag::kPresent;
                m_turns.SetActive(slot, true);
                if (m_callbacks.playerJoined)
                    m_callbacks.playerJoined(slot, player.name.GetText());
            }
            if ((player.flags & SessionPlayerFlag::kLeft) != 0) {
                player.flags &= ~(SessionPlayerFlag::kLeft | SessionPlayerFlag::kPresent);
                m_turns.SetActive(slot, false);
                // A new host that resynchronises no longer waits for a player that left: the
                // reports of those who stay may be complete now (a host left alone resyncs at
                // once), and one whose history was awaited is replaced by the next best.
                if (m_migrating && (m_status & SessionStatus::kHosting) != 0) {
                    if (player.id == m_historyFrom)
                        m_historyFrom = 0;
                    CheckResyncComplete();
                }
                if (m_callbacks.playerLeft)
                    m_callbacks.playerLeft(slot, player.name.GetText());
            }
            player.flags &= ~SessionPlayerFlag::kChanged;
        }
        if ((player.flags & SessionPlayerFlag::kPresent) != 0 && m_callbacks.playerListEntry)
            m_callbacks.playerListEntry(slot, player.name.GetText());
    }
    m_playersChanged = 0;
}

void CNetSession::DispatchMessage(const SReceived& received)
{
    const SReceiveMsg& message = received.message;
    if (message.data == nullptr || message.size < 4)
        return;
    // Messages of senders that are not players of the table are dropped.
    const int slot = FindSlot(message.senderId);
    if (slot < 0 || (m_players[slot].flags &
                     (SessionPlayerFlag::kJoined | SessionPlayerFlag::kPresent | SessionPlayerFlag::kLeft)) == 0)
        return;
    const uint32_t first = ReadU32(message.data);
    switch (first & 0xFFFF) {
    case SessionMsg::kChat:
        if (m_callbacks.chatReceived) {
            // The text up to its terminator or the end of the message, whichever comes first.
            std::u16string text;
            for (uint32_t at = 4; at + 1 < message.size; at += 2) {
                const char16_t c = static_cast<char16_t>(ReadU16(message.data + at));
                if (c == 0)
                    break;
                text.push_back(c);
            }
            m_callbacks.chatReceived(slot, text.c_str());
        }
        return;
    case SessionMsg::kClientTurn:
        HandleTurnMessage(message.senderId, slot, message.data, message.size);
        return;
    case SessionMsg::kHostTurn:
        if ((m_status & SessionStatus::kResync) != 0)
            ResyncPlayers();
        HandleTurnMessage(message.senderId, slot, message.data, message.size);
        return;
    case SessionMsg::kTurnResendRequest:
        HandleResendRequest(message.senderId, message.data, message.size);
        return;
    case SessionMsg::kResyncQuery:
        if ((m_status & SessionStatus::kHosting) != 0)
            OnResyncQueryAtHost(slot, message.data, message.size);
        else
            OnResyncQueryAtPeer(slot, message.data, message.size);
        return;
    case SessionMsg::kResyncHistory:
        OnResyncHistory(slot, message.data, message.size);
        return;
    case SessionMsg::kSetup: {
        const auto it = m_setupHandlers.find(first);
        if (it != m_setupHandlers.end() && it->second) {
            const SetupMessageHandler handler = it->second; // it may unregister itself
            handler(slot, message.data, message.size);
        }
        return;
    }
    case SessionMsg::kFileChunk:
    case SessionMsg::kFileStart:
    case 3:
    case 4:
    case SessionMsg::kFileWindowSlide:
        HandleFileReceiverMessage(message.senderId, message.data, message.size);
        return;
    case SessionMsg::kFileResendRequest:
    case SessionMsg::kFileWindowAck:
        HandleFileSenderMessage(message.senderId, message.data, message.size);
        return;
    case VoiceMsg::kType:
        if (m_voice.Get() != nullptr)
            TRefPtr<CVoiceChat>(m_voice)->OnMessage(message.senderId, message.data, message.size);
        return;
    default:
        // 8 to 10 and the types above 17 are never sent.
        return;
    }
}

void CNetSession::HandleTurnMessage(uint32_t senderId, int slot, const uint8_t* data, uint32_t size)
{
    const uint32_t type = ReadU32(data);
    CTurnReceiver* receiver = type == SessionMsg::kClientTurn ? m_collector.Get()
                              : type == SessionMsg::kHostTurn ? m_executor.Get()
                                                              : nullptr;
    if (receiver == nullptr)
        return;
    STurnMessage message;
    if (!m_wire.ReadTurn(data, size, &message))
        return;
    receiver->OnTurnMessage(senderId, slot, message, m_peer);
}

void CNetSession::HandleResendRequest(uint32_t senderId, const uint8_t* data, uint32_t size)
{
    if (size < 12 || ReadU32(data) != SessionMsg::kTurnResendRequest)
        return;
    const auto first = static_cast<int32_t>(ReadU32(data + 4));
    const auto last = static_cast<int32_t>(ReadU32(data + 8));
    if ((m_status & SessionStatus::kHosting) != 0) {
        if (m_hostChannel.Get() != nullptr)
            m_hostChannel->ResendRange(senderId, first, last, m_peer);
    } else if (m_clientChannel.Get() != nullptr && senderId == m_hostId) {
        // A client channel's entries are taken in by the host's collector alone: only the host
        // asks for them again.
        m_clientChannel->ResendRange(m_clientChannel->target, first, last, m_peer);
    }
}

void CNetSession::RunTurnSteps()
{
    // Each of the two steps on its own: a fault in one skips only that step.
    try {
        if (m_collector.Get() != nullptr)
            m_collector->Update(m_peer);
        if (m_executor.Get() != nullptr)
            m_executor->Update(m_peer);
    } catch (...) {
    }
    try {
        if (m_hostChannel.Get() != nullptr)
            m_hostChannel->Send(m_peer);
        if (m_clientChannel.Get() != nullptr)
            m_clientChannel->Send(m_peer);
    } catch (...) {
    }
}

void CNetSession::RunTimers()
{
    for (size_t i = 0; i < m_timers.size();) {
        CNetTimer* timer = m_timers[i];
        if (timer->IsDue() && !timer->Fire()) {
            m_timers.erase(m_timers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}
