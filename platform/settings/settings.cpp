// The program's two settings stores and the setting-read rule.
#include "platform/settings/settings.h"

#include <cstdio>
#include <cstdlib>

// Takes a value of any type, unlike Read; the machine key is asked only when the user key does not
// deliver one.
bool CSettingsSection::Find(const std::string& name, SSettingValue* out) const
{
    return m_user.QueryValue(name, out) == eSettingsOk || m_machine.QueryValue(name, out) == eSettingsOk;
}

// The rule behind the typed readers. The type of defaultValue is the wanted type, and a value of
// another type is passed over, so a string in the user key does not hide a dword of the same name
// in the machine key.
SSettingValue CSettingsSection::Read(const std::string& name, const SSettingValue& defaultValue) const
{
    SSettingValue value;
    if (m_user.QueryValue(name, &value) == eSettingsOk && value.type == defaultValue.type)
        return value;
    if (m_machine.QueryValue(name, &value) == eSettingsOk && value.type == defaultValue.type)
        return value;
    // A const read can therefore change the user store. The outcome is not looked at: the default
    // is returned even if it could not be stored.
    m_user.SetValue(name, defaultValue);
    return defaultValue;
}

uint32_t CSettingsSection::ReadDword(const std::string& name, uint32_t defaultValue) const
{
    uint32_t result = defaultValue;
    // A dword value of a wrong size is kept out by the store, so this cannot fail.
    Read(name, SSettingValue::Dword(defaultValue)).GetDword(&result);
    return result;
}

std::string CSettingsSection::ReadString(const std::string& name, const std::string& defaultValue) const
{
    std::string result;
    Read(name, SSettingValue::String(defaultValue)).GetString(&result);
    return result;
}

std::vector<uint8_t> CSettingsSection::ReadBinary(const std::string& name,
                                                  const std::vector<uint8_t>& defaultValue) const
{
    return Read(name, SSettingValue::Binary(defaultValue)).data;
}

CSettings::CSettings() : m_user(kUserHiveName, false), m_machine(kMachineHiveName, true) {}

void CSettings::UseMemory()
{
    m_user.UseMemory();
    m_machine.UseMemory();
}

bool CSettings::OpenFiles(const std::string& userPath, const std::string& machinePath)
{
    bool ok = true;
    // Both files are loaded even when the first has problems, so one damaged file does not cost
    // the settings of the other.
    for (CSettingsStore* store : {&m_user, &m_machine}) {
        const std::string& path = store == &m_user ? userPath : machinePath;
        if (store->LoadFile(path))
            continue;
        ok = false;
        std::fprintf(stderr, "settings: problems in %s; what could be read is used\n", path.c_str());
        for (const std::string& problem : store->Problems())
            std::fprintf(stderr, "  %s\n", problem.c_str());
    }
    return ok;
}

CSettingsKey CSettings::UserRoot() { return m_user.Root().CreateKey(kSettingsRootPath); }

CSettingsKey CSettings::MachineRoot() { return m_machine.Root().OpenKey(kSettingsRootPath); }

CSettingsSection CSettings::Section(const std::string& subPath)
{
    return CSettingsSection(UserRoot().CreateKey(subPath), MachineRoot().OpenKey(subPath));
}

CSettings& Settings()
{
    // Built on the first call and shared by the later ones.
    static CSettings settings;
    return settings;
}

std::string DefaultUserSettingsPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // Only an absolute path counts; an unset, empty or relative value falls back to HOME.
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        // With HOME unset or empty the result is ./.config/torvane/user.reg, relative to the
        // current directory.
        folder = std::string(home && home[0] ? home : ".") + "/.config";
    }
    return folder + "/torvane/user.reg";
}

std::string MachineSettingsPath(const std::string& dataDir) { return dataDir + "/machine.reg"; }
