#pragma once
// Player profiles: what belongs to one person across games (name, online account, saved unit
// designs, interface schemes, campaigns switched on and off, videos seen, game options). Each
// profile is one "UserInfo.dat" (player_profile.h) in a folder of its own under "Players" in the
// file system's output folder; exactly one profile is current, and its record is the one that
// the rest of the program reads and changes and that SaveProfile writes back.
//
// Profiles are found by the name stored in their file (exactly, case and all), never by their
// folder's name: folder names are made from the profile name with every character that a path
// cannot carry replaced, and numbered when taken. A folder is written or deleted only when it is
// a direct child of "Players" and not a symbolic link, and deleting a folder tree never follows a
// link out of it.
//
// CProfiles holds the current record and works over one file system; the program has one
// (Profiles()), tests make their own. What profiles need of the subsystems above them (the game
// options, the interface mode and layout, the campaign table) comes through IProfileHost.

#include "core/containers/string_array.h"
#include "core/text/ref_string.h"
#include "players/profiles/player_profile.h"

#include <cstdint>
#include <vector>

class CFileSystem;
class CProfiles;

// The campaign index values of the game flow.
constexpr int kCampaignSkirmish = 0;
constexpr int kCampaignNetwork = 255;

// The interface modes that select a scheme.
constexpr int kProfileModeGame = 0;
constexpr int kProfileModeEditor = 3;
constexpr int kProfileModeFrontEnd = 4;
constexpr int kProfileModeNone = 5;

// One record of the campaign table.
struct SProfileCampaign {
    CRefString name;
    CRefString introVideo;
    CRefString defaultScheme;
};

class IProfileHost {
public:
    virtual ~IProfileHost() = default;
    // The options record of the current options, applying a record, and resetting the options to
    // their defaults (which also gives the profile its default interface schemes through
    // SetProfileRecordForType). Until an options service exists the record a profile carried is
    // kept as it was read, so that saving writes it back unchanged.
    virtual void BuildOptionsRecord(SOptionsRecord* record) { *record = m_options; }
    virtual void ApplyOptionsRecord(const SOptionsRecord& record) { m_options = record; }
    virtual void ResetOptions(CProfiles& /*profiles*/) { m_options.fill(0); }
    // The interface mode (0..2 game, 3 editor, 4 front end, 5 none yet).
    virtual int InterfaceMode() { return kProfileModeNone; }
    // Lays the interface out again with the scheme; the layout's result.
    virtual int LayoutInterface(const char* /*scheme*/) { return 0; }
    // The current campaign index: 255 in a network game, else 0 (skirmish) while the game flow
    // keeps no campaign table.
    virtual int CampaignIndex();
    virtual int CampaignCount() { return 0; }
    // The record of a campaign index; false when the table has none there.
    virtual bool GetCampaign(int /*index*/, SProfileCampaign* /*out*/) { return false; }

private:
    SOptionsRecord m_options{};
};

// The profile screen's list (and any other list of profile names).
class IProfileNameList {
public:
    virtual ~IProfileNameList() = default;
    virtual void InsertString(const CRefWString& name) = 0;
};

class CProfiles {
public:
    // The program's file system and a host with the defaults when none are given.
    explicit CProfiles(CFileSystem* files = nullptr, IProfileHost* host = nullptr);
    CProfiles(const CProfiles&) = delete;
    CProfiles& operator=(const CProfiles&) = delete;

    SPlayerProfile& Current() { return m_current; }
    IProfileHost& Host() { return m_host != nullptr ? *m_host : m_defaultHost; }
    // Null restores the default host.
    void SetHost(IProfileHost* host) { m_host = host; }

    // --- profiles and their files ---
    // The path of the profile file that stores exactly this name; empty when none does.
    CRefString FindProfileFile(const CRefWString& name);
    // Appends the stored name of every profile file; 0 when no file matched the pattern.
    int ListProfiles(IProfileNameList& list);
    // A "UserInfo.dat" path in a folder of its own that does not exist yet; empty when the name
    // cannot make a folder name (only dots and spaces).
    CRefString MakeNewProfilePath(const CRefWString& name);
    // Whether a name may be given to a new profile: not empty, not beginning with '#', '$', '%'
    // or '@', without '<'.
    static bool IsValidProfileName(const CRefWString& name);
    // Writes a new profile of that name (not made current): 1 when written.
    int CreateProfile(const CRefWString& name);
    // Makes the named profile current: 1 when its file was read. A file that cannot be read
    // leaves the current profile as it was.
    int LoadProfile(const CRefWString& name);
    // Writes the current profile back to its file: 1 when written, 0 without a file.
    int SaveProfile();
    // Deletes the folder of a profile file: 1 on success.
    int DeleteProfileFolder(const char* path);
    // Deletes every file and folder under the folder (name in the file system, real path on the
    // disk), then the folder; symbolic links are deleted, never followed. 0 when the folder
    // cannot be listed.
    int DeleteFolderTree(const char* name, const char* real);
    // Whether a file-system name is "Players\<one folder>\UserInfo.dat".
    static bool IsProfileFilePath(const char* path);

    // --- settings of the current profile ---
    // The interface scheme of a mode (-1: the current mode).
    CRefString GetModeProfileRecord(int mode);
    // Stores the scheme of a mode (-1: the current one) and lays the interface out with it.
    int SetModeProfileRecord(const char* name, int mode);
    // Stores the scheme of a type (-1 editor, 0 game, 1.. campaign index); 1.
    int SetProfileRecordForType(const char* name, int type);
    // The saved games' folder of a campaign index, ending in a backslash.
    void GetSavesFolder(CRefString* out, int index);
    void GetModeSavesFolder(CRefString* out);
    void AddCampaignName(const char* name) { AddName(m_current.enabledCampaigns, name); }
    void RemoveCampaignName(const char* name) { RemoveName(m_current.enabledCampaigns, name); }
    int HasCampaignName(const char* name) const { return FindName(m_current.enabledCampaigns, name) >= 0; }
    void AddDisabledCampaignName(const char* name) { AddName(m_current.disabledCampaigns, name); }
    void RemoveDisabledCampaignName(const char* name) { RemoveName(m_current.disabledCampaigns, name); }
    int HasDisabledCampaignName(const char* name) const { return FindName(m_current.disabledCampaigns, name) >= 0; }
    // Switches a campaign on (or off): out of the other list, into this one, profile saved.
    void EnableCampaign(const char* name, bool enable);
    // The design list of a race, made empty on first use.
    CUnitDesignList& GetProfileDesigns(int race) { return m_current.designLists.FindOrInsert(uint32_t(race)); }
    // The seen videos of the current campaign, made empty on first use.
    CStringArray& GetCampaignVideoList();
    // The index of the video in that list; a new name is appended and the profile saved.
    int AddSeenVideo(const char* name);

private:
    CFileSystem& Files() const;
    bool IsValidCampaign(int index, SProfileCampaign* out = nullptr);
    // The campaign schemes list made at least index + 1 long.
    CRefString& CampaignScheme(int index);
    // Whether the folder of a profile file is a real folder (or not there yet), not a link.
    bool IsSafeProfileFolder(const char* path) const;
    static int FindName(const CStringArray& list, const char* name);
    static void AddName(CStringArray& list, const char* name);
    static void RemoveName(CStringArray& list, const char* name);

    CFileSystem* m_files;
    IProfileHost* m_host;
    IProfileHost m_defaultHost;
    SPlayerProfile m_current;
};

// The program's profiles (over the program's file system).
CProfiles& Profiles();
// The record of the current profile.
inline SPlayerProfile& CurrentProfile() { return Profiles().Current(); }
