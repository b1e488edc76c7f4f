#pragma once
// The session as the program's shell sees it (core/app/app_services.h): the network tick, whether
// a network game runs (then the game thread ticks the session and steps only as far as the
// turns allow), and the data-compatibility value that tells peers with other game data apart.

#include "core/app/app_services.h"

#include <cstdint>

class CNetSession;

class CNetworkSessionService final : public INetworkSession {
public:
    explicit CNetworkSessionService(CNetSession& session) : m_session(session) {}

    void DeriveDataCompatibility(const char* parameterFile) override;
    bool IsNetworkGame() override;
    void NetworkTick() override;
    uint32_t SessionAllowedTick() override;
    bool IsSessionPaused() override;

    // 0 until derived; never 0 afterwards.
    uint32_t DataCompatibility() const { return m_compatibility; }

private:
    CNetSession& m_session;
    uint32_t m_compatibility = 0;
};

// CRC-32 (reflected polynomial 0xEDB88320) of the bytes, starting from 0, without the final
// inversion; 0 becomes 0xFFFFFFFF.
uint32_t DataCompatibilityOf(const uint8_t key[16]);
