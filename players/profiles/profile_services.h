#pragma once
// The profiles as the rest of the program reaches them: the start-up's "-player NAME"
// (IPlayerProfiles, core/app/app_services.h) and the game flow's campaign lists
// (ICampaignProfile, world/missions/missions.h). The player subsystem's profile save and saves
// folder are CPlayerSubsystem's (players/player_services.h).

#include "core/app/app_services.h"
#include "core/text/ref_string.h"
#include "world/missions/missions.h"

class CProfiles;

// A name from the command line: UTF-8 when it is well-formed UTF-8, else the code page.
CRefWString ProfileNameFromCommandLine(const char* text);

class CPlayerProfilesService : public IPlayerProfiles {
public:
    // The program's profiles unless others are given.
    explicit CPlayerProfilesService(CProfiles* profiles = nullptr) : m_profiles(profiles) {}
    int LoadPlayerProfile(const char* name) override;
    int CreatePlayerProfile(const char* name) override;

private:
    CProfiles& Target() const;
    CProfiles* m_profiles;
};

// The campaigns the current profile switched on (list 0) and off (list 1).
class CProfileCampaignLists : public ICampaignProfile {
public:
    bool ListsCampaign(int list, const char* name) override;
};

// Installs (true) or removes the profiles' answers to the game flow.
void BindProfileServices(bool bind);
