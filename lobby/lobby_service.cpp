/*
 * Fills the record a lobby client works with, after handing the certificate file named in the
 * settings to the one socket pump that the clients share by pointer.
 */
#include "lobby/lobby_service.h"

#include "platform/settings/settings.h"

SLobbyEnvironment CLobbyService::Environment()
{
    // The user's value, else the machine's; reading makes no key.
    std::string file;
    if (Settings().UserRoot().OpenKey(kSettingsKey).QueryString(kTrustedCertificatesValue, &file) != 0)
        Settings().MachineRoot().OpenKey(kSettingsKey).QueryString(kTrustedCertificatesValue, &file);
    m_pump.SetTrustedCertificates(file);
    SLobbyEnvironment environment;
    environment.sockets = &m_pump;
    environment.textures = m_textures;
    return environment;
}
