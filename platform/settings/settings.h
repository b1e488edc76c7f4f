#pragma once
// Settings: the store that stands where the game keeps its configuration.
//
// Two stores hold the settings: the user store (read and written by the program) and the machine
// store (written by the installation, read-only to the program: changes fail with
// eSettingsAccessDenied). Both keep the program's keys under kSettingsRootPath. A setting is read
// from the user store first, then from the machine store; when neither holds it, its default is
// written into the user store and used (CSettingsSection::ReadDword and its kin).
//
// Each store is a REGEDIT4 text file: the user file under $XDG_CONFIG_HOME/torvane (or
// ~/.config/torvane), the machine file beside the game data. Tests point the stores at their own
// files or keep them in memory (CSettings::UseMemory).
//
// Depends on nothing but the C++ library and POSIX file calls.

#include "platform/settings/settings_store.h"

#include <cstdint>
#include <string>
#include <vector>

// The program's root key in both stores.
inline constexpr char kSettingsRootPath[] = "Software\\Kestrune\\Torvane\\BaseGame";
inline constexpr char kUserHiveName[] = "HKEY_CURRENT_USER";
inline constexpr char kMachineHiveName[] = "HKEY_LOCAL_MACHINE";

// One key of the program's root opened in both stores (the user key created when missing).
class CSettingsSection {
public:
    CSettingsSection() = default;
    CSettingsSection(CSettingsKey user, CSettingsKey machine) : m_user(std::move(user)), m_machine(std::move(machine))
    {
    }

    const CSettingsKey& User() const { return m_user; }
    const CSettingsKey& Machine() const { return m_machine; }

    // The value from the user key, else from the machine key. Returns false when neither holds it.
    bool Find(const std::string& name, SSettingValue* out) const;

    // A setting read: the value of the wanted type from the user key, else from the machine key;
    // when neither holds one, the default is written into the user key and returned. A value of
    // another type counts as missing.
    uint32_t ReadDword(const std::string& name, uint32_t defaultValue) const;
    std::string ReadString(const std::string& name, const std::string& defaultValue) const;
    std::vector<uint8_t> ReadBinary(const std::string& name, const std::vector<uint8_t>& defaultValue) const;

private:
    SSettingValue Read(const std::string& name, const SSettingValue& defaultValue) const;

    CSettingsKey m_user;
    CSettingsKey m_machine;
};

class CSettings {
public:
    CSettings(); // both stores empty and in memory
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // Empties both stores and keeps them in memory only.
    void UseMemory();
    // Loads the user and the machine store from their files; changes to the user store are saved
    // to its file. A damaged or unreadable file is reported on stderr and read as far as it is
    // valid; the result is then false.
    bool OpenFiles(const std::string& userPath, const std::string& machinePath);

    CSettingsStore& UserStore() { return m_user; }
    CSettingsStore& MachineStore() { return m_machine; }

    // The program's root key: in the user store created when missing; in the machine store an
    // invalid key when missing.
    CSettingsKey UserRoot();
    CSettingsKey MachineRoot();
    // A key below the root in both stores ("Sound", "Graphics\Enumeration"; "" for the root).
    CSettingsSection Section(const std::string& subPath);

private:
    CSettingsStore m_user;
    CSettingsStore m_machine;
};

// The program's settings (in memory until the start-up opens the files).
CSettings& Settings();

// $XDG_CONFIG_HOME/torvane/user.reg, or $HOME/.config/torvane/user.reg.
std::string DefaultUserSettingsPath();
// The machine file beside the data: dataDir/machine.reg.
std::string MachineSettingsPath(const std::string& dataDir);
