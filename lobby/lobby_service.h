#pragma once
// CLobbyService: what the program makes once for the online lobby. It owns the socket pump that
// the main loop runs once a frame (ILobbyService::PumpSockets), and gives every lobby client
// what it works with (SLobbyEnvironment): the sockets, the file system and the banner textures
// the program binds.
//
// Secure connections trust the system's certificate authorities and, when the setting
// "Network\Corvanet" "TrustedCertificates" names a PEM file, the certificates in it (the test
// lobby server of tools/ writes its own there).

#include "core/app/app_services.h"
#include "lobby/lobby_client.h"
#include "platform/sockets/socket_pump.h"

#include <string>

class CLobbyService final : public ILobbyService {
public:
    static constexpr const char* kSettingsKey = "Network\\Corvanet";
    static constexpr const char* kTrustedCertificatesValue = "TrustedCertificates";

    CLobbyService() = default;
    CLobbyService(const CLobbyService&) = delete;
    CLobbyService& operator=(const CLobbyService&) = delete;

    void PumpSockets() override { m_pump.Pump(0); }

    // The banner textures' maker (null: none).
    void SetTextures(ILobbyTextures* textures) { m_textures = textures; }
    ILobbyTextures* Textures() const { return m_textures; }
    // What a new client is given; reads the trusted certificates' setting again.
    SLobbyEnvironment Environment();
    CSocketPump& Sockets() { return m_pump; }

private:
    CSocketPump m_pump;
    ILobbyTextures* m_textures = nullptr;
};
