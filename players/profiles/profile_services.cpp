/*
 * Connects the rest of the program to the player profiles: command-line names become profile names
 * for loading and creating, and campaign questions are answered from the current profile's two
 * lists.
 */
#include "players/profiles/profile_services.h"

#include "core/text/code_page.h"
#include "players/profiles/profiles.h"

#include <string>

CRefWString ProfileNameFromCommandLine(const char* text)
{
    std::u16string wide;
    // When the bytes are not well-formed UTF-8, the same text is converted by ToWideString
    // instead.
    if (FromUtf8(text, &wide))
        return CRefWString(std::u16string_view(wide));
    return ToWideString(text);
}

CProfiles& CPlayerProfilesService::Target() const { return m_profiles != nullptr ? *m_profiles : Profiles(); }

int CPlayerProfilesService::LoadPlayerProfile(const char* name)
{
    return Target().LoadProfile(ProfileNameFromCommandLine(name));
}

int CPlayerProfilesService::CreatePlayerProfile(const char* name)
{
    return Target().CreateProfile(ProfileNameFromCommandLine(name));
}

bool CProfileCampaignLists::ListsCampaign(int list, const char* name)
{
    return list == 0 ? Profiles().HasCampaignName(name) != 0 : Profiles().HasDisabledCampaignName(name) != 0;
}

void BindProfileServices(bool bind)
{
    // Static, because the bound pointer is used after this function has returned.
    static CProfileCampaignLists lists;
    ProgramContext().Bind<ICampaignProfile>(bind ? &lists : nullptr);
}
