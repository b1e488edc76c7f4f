/*
 * Turns a data file's 16-byte key into a nonzero value, derived once and then kept, and forwards
 * the shell's tick and state queries to the session.
 */
#include "net/network_service.h"

#include "core/io/files/file_system.h"
#include "net/net_session.h"

uint32_t DataCompatibilityOf(const uint8_t key[16])
{
    uint32_t crc = 0;
    for (int i = 0; i < 16; ++i) {
        crc ^= key[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    // 0 means "not derived yet" to DeriveDataCompatibility, so it cannot be a result.
    return crc == 0 ? 0xFFFFFFFFu : crc;
}

void CNetworkSessionService::DeriveDataCompatibility(const char* parameterFile)
{
    if (m_compatibility != 0)
        return;
    // Stays zeroed if the path is null or no key is found; that outcome is kept too.
    uint8_t key[16] = {};
    SFileInfo info;
    if (parameterFile != nullptr && FileSystem().FindFile(parameterFile, &info) != nullptr && info.GetKey() != nullptr)
        for (int i = 0; i < 16; ++i)
            key[i] = info.GetKey()->bytes[i];
    m_compatibility = DataCompatibilityOf(key);
}

bool CNetworkSessionService::IsNetworkGame() { return m_session.IsGameRunning() && m_session.IsNetworkGame(); }

// The session takes the network lock itself.
void CNetworkSessionService::NetworkTick() { m_session.NetworkTick(); }

uint32_t CNetworkSessionService::SessionAllowedTick() { return m_session.AllowedTick(); }

bool CNetworkSessionService::IsSessionPaused() { return m_session.IsPaused(); }
