// Host enumeration: the search for sessions of this game, and the direct-address mode, in which
// the search asks only a typed host and joins the first suitable session that answers.

#include "net/net_session.h"

int CNetSession::StartHostEnumeration()
{
    if ((m_hosts.state & SessionListState::kEnumerating) != 0 && m_hosts.handle != 0)
        return 1;
    if (m_peer == nullptr)
        return 0;
    CNetworkLockScope lock(m_lock);
    m_hosts.state |= SessionListState::kEnumerating;
    // The next network tick drops every entry that has not answered again by then.
    for (TRefPtr<CSessionEntry>& entry : m_hosts.entries)
        entry->state = 0;
    const bool direct = (m_status & SessionStatus::kDirectAddress) != 0;
    uint32_t timeout = 0xFFFFFFFFu;
    if (direct) {
        SProviderCaps caps;
        if (m_peer->GetSPCaps(m_provider, &caps) == PeerResult::kOk)
            timeout = 3 * caps.defaultEnumRetryIntervalMs;
    }
    const uint32_t result = m_peer->EnumHosts(m_applicationKey, m_hasHostAddress ? &m_hostAddress : nullptr, m_device,
                                              direct ? 0 : 0xFFFFFFFFu, 0, timeout, &m_hosts.handle);
    if (result != PeerResult::kPending) {
        m_status &= ~SessionStatus::kDirectAddress;
        m_hosts.state &= static_cast<uint8_t>(~SessionListState::kEnumerating);
        m_hosts.handle = 0;
        return 0;
    }
    // The end of a direct-address search without a join counts as a failed connection.
    if (direct)
        m_connectHandle = m_hosts.handle;
    return 1;
}

int CNetSession::StopHostEnumeration()
{
    CNetworkLockScope lock(m_lock);
    if ((m_hosts.state & SessionListState::kEnumerating) != 0 && m_hosts.handle != 0 && m_peer != nullptr)
        m_peer->CancelAsyncOperation(m_hosts.handle);
    ClearHostList();
    return 1;
}

void CNetSession::ClearHostList() { m_hosts.Clear(); }

void CNetSession::OnEnumAnswer(const SEnumHostsResponseMsg& answer)
{
    if (answer.desc == nullptr)
        return;
    const uint64_t now = NowMs();
    if ((m_status & SessionStatus::kDirectAddress) == 0) {
        if (CSessionEntry* entry = m_hosts.FindInstance(answer.desc->instance)) {
            entry->desc.currentPlayers = answer.desc->currentPlayers;
            entry->latency = answer.roundTripMs;
            if (entry->desc.gameData != answer.desc->gameData)
                entry->desc.gameData = answer.desc->gameData;
            entry->state = (entry->state & SessionEntryState::kLive) != 0
                               ? SessionEntryState::kLive | SessionEntryState::kRepeated
                               : SessionEntryState::kLive | SessionEntryState::kNew;
            entry->timeStampMs = now;
        } else {
            m_hosts.Add(answer, now, true);
        }
        m_hosts.state |= SessionListState::kChanged;
        return;
    }
    // A host that publishes no game data is not a session of this game in setup, unless any
    // session will do.
    if (answer.desc->gameData.empty() && (m_status & SessionStatus::kAcceptAny) == 0)
        return;
    TRefPtr<CSessionEntry> entry(m_hosts.Add(answer, now, false));
    m_hosts.state |= SessionListState::kChanged;
    const std::u16string name(m_players[0].name.View());
    JoinSession(entry.Get(), name.c_str(), m_password.c_str());
    m_status &= ~SessionStatus::kDirectAddress;
    ClearHostList();
}
