#include "lobby/lobby_service.h"

#include "platform/settings/settings.h"

SLobbyEnvironment CLobbyService::Environment()
{
    SSettingValue value;
    std::string file;
    if (Settings().Section(kSettingsKey).Find(kTrustedCertificatesValue, &value))
        value.GetString(&file);
    m_pump.SetTrustedCertificates(file);
    SLobbyEnvironment environment;
    environment.sockets = &m_pump;
    environment.textures = m_textures;
    return environment;
}
