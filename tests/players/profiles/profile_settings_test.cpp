// The settings a profile keeps for the rest of the game: schemes per interface mode and
// campaign, saves folders, campaigns switched on and off, and the videos already seen.

#include "tests/players/profiles/profile_fixture.h"

#include "core/text/translate_callback.h"
#include "core/text/translation.h"
#include "support/owned_stream.h"
#include "world/missions/missions.h"
#include "players/profiles/profile_services.h"

namespace profiletest {
namespace {

// Checks what the current profile answers to the rest of the game: the interface scheme, the saves
// folder, the campaigns switched on or off and the videos seen. SetUp creates and loads one
// profile, and the host's campaign and mode fields then steer the lookups. Changes are read back
// through the same object and, where saving matters, through a second CProfiles that loads the
// file. Some tests also fill or bind state shared by the whole program, and it is released again
// before the next test.
void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// A language file of 8-bit texts.
std::string LanguageFile(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // The length of 4 takes in the literal's closing zero, so the header is L, A, N and a zero
    // byte.
    std::string out("LAN", 4);
    PutU32(out, 1);
    PutU32(out, uint32_t(entries.size()));
    for (const auto& [key, text] : entries) {
        PutU32(out, uint32_t(key.size()));
        out += key;
        PutU32(out, uint32_t(text.size()));
        out += text;
    }
    return out;
}

class ProfileSettingsTest : public ProfilesTest {
protected:
    void SetUp() override
    {
        ProfilesTest::SetUp();
        // The index is the campaign number. Entry 0 has no name, so GetCampaign refuses it;
        // campaign 1 brings a default scheme, campaign 2 has a name but no default, and 3 is
        // already out of range.
        host.campaigns = {SProfileCampaign{},
                          SProfileCampaign{CRefString("Moon"), CRefString(), CRefString("MoonScheme")},
                          SProfileCampaign{CRefString("Mars"), CRefString(), CRefString()}};
        ASSERT_EQ(profiles.CreateProfile(W(u"Set")), 1);
        ASSERT_EQ(profiles.LoadProfile(W(u"Set")), 1);
        // Replaces the "Classic" and "Builder" that the host's ResetOptions gave the new profile.
        profiles.Current().gameInterfaceScheme = "Game";
        profiles.Current().editorInterfaceScheme = "Editor";
    }
    void TearDown() override
    {
        Translations().Clear();
        ProfilesTest::TearDown();
    }
    std::string Scheme(int mode) { return profiles.GetModeProfileRecord(mode).GetText(); }
};

TEST_F(ProfileSettingsTest, SchemesAreChosenByModeAndCampaign)
{
    // In mode 0 a campaign known to the host uses its own scheme, so 1 gives "MoonScheme", while
    // 0, 3 and 255 fall back to the game's. Mode 3 gives the editor's scheme whatever the
    // campaign, and the other modes here give the game's.
    const struct {
        int campaign;
        int mode; // -1: the host's mode 2
        const char* scheme;
    } cases[] = {
        {0, 0, "Game"},       {255, 0, "Game"},   {1, 0, "MoonScheme"},
        {3, 0, "Game"},       {1, 1, "Game"},     {1, 2, "Game"},       {1, 3, "Editor"},
        {1, 4, "Game"},       {1, 5, "Game"},     {0, 3, "Editor"},     {1, -1, "Game"},
    };
    host.mode = 2;
    for (const auto& c : cases) {
        host.campaign = c.campaign;
        EXPECT_EQ(Scheme(c.mode), c.scheme) << "campaign " << c.campaign << " mode " << c.mode;
    }
    // Campaign 2 has no default: its entry stays empty and the game's scheme is not used for it.
    host.campaign = 2;
    EXPECT_EQ(Scheme(0), "");
    // The new profile began with an empty list; lookups alone have grown it to reach index 2.
    ASSERT_GE(profiles.Current().campaignInterfaceSchemes.GetCount(), 3);
    EXPECT_STREQ(profiles.Current().campaignInterfaceSchemes[1].GetText(), "MoonScheme")
        << "the campaign's default is copied into its entry";
}

TEST_F(ProfileSettingsTest, SettingASchemeStoresItForTheModeAndLaysOut)
{
    host.campaign = 1;
    // 7 is what the fake host's LayoutInterface returns, so the setter hands the layout's result
    // back to its caller.
    EXPECT_EQ(profiles.SetModeProfileRecord("Dune", 0), 7);
    EXPECT_EQ(Scheme(0), "Dune");
    // Stored for mode 2 and read back for mode 1: both use the game's scheme.
    EXPECT_EQ(profiles.SetModeProfileRecord("Wide", 2), 7);
    EXPECT_EQ(Scheme(1), "Wide");
    EXPECT_EQ(profiles.SetModeProfileRecord("Tools", 3), 7);
    EXPECT_EQ(Scheme(3), "Tools");
    host.mode = 4;
    // -1 is replaced by the host's mode, 4 here. The scheme is laid out, but the three reads below
    // still give the earlier values.
    EXPECT_EQ(profiles.SetModeProfileRecord("Menu", -1), 7);
    EXPECT_EQ(Scheme(0), "Dune");
    EXPECT_EQ(Scheme(1), "Wide");
    EXPECT_EQ(Scheme(3), "Tools") << "the front end stores nothing";
    EXPECT_EQ(host.layouts, (std::vector<std::string>{"Dune", "Wide", "Tools", "Menu"}));
    host.campaign = 0;
    // Campaign 0 has no scheme entry, so the scheme is only laid out, and reading mode 0 falls
    // back to the game's "Wide".
    EXPECT_EQ(profiles.SetModeProfileRecord("Skirmish", 0), 7);
    EXPECT_EQ(Scheme(0), "Wide") << "mode 0 outside a campaign stores nothing";
}

TEST_F(ProfileSettingsTest, SchemesByType)
{
    // The type picks the place: -1 the editor, 0 the game, a positive number that campaign. Types
    // 9 and 255 lie outside the host's table yet also return 1, so the result does not tell
    // whether anything was stored.
    EXPECT_EQ(profiles.SetProfileRecordForType("E", -1), 1);
    EXPECT_EQ(profiles.SetProfileRecordForType("G", 0), 1);
    EXPECT_EQ(profiles.SetProfileRecordForType("M", 2), 1);
    EXPECT_EQ(profiles.SetProfileRecordForType("X", 9), 1);
    EXPECT_EQ(profiles.SetProfileRecordForType("N", 255), 1);
    EXPECT_EQ(Scheme(3), "E");
    EXPECT_EQ(Scheme(1), "G");
    host.campaign = 2;
    EXPECT_EQ(Scheme(0), "M");
    // Indexes 0 to 2 make three entries; storing for type 9 would have needed a longer list.
    EXPECT_EQ(profiles.Current().campaignInterfaceSchemes.GetCount(), 3) << "invalid campaigns store nothing";
}

TEST_F(ProfileSettingsTest, SavesFoldersByCampaign)
{
    ProgramContext().Bind<ITranslator>(&TranslationTableLookup());
    testsupport::COwnedStream language(LanguageFile({{"translateSavesDirectorySkirmish", "Skirmish"},
                                                     {"translateSavesDirectoryNetwork", "Network"},
                                                     {"translateSavesMoon", "Moon Saves"}}));
    ASSERT_EQ(LoadLanguageFile(language), 1);
    // Indexes 0 and 255 have translated folders of their own, and campaign 1 is looked up by a key
    // ending in its name, Moon. Index 7 is no campaign, so the answer is the bare profile folder.
    const struct {
        int index;
        const char* folder;
    } cases[] = {
        {0, "Players\\Set\\Skirmish\\"},
        {255, "Players\\Set\\Network\\"},
        {1, "Players\\Set\\Moon Saves\\"},
        {7, "Players\\Set\\"},
    };
    for (const auto& c : cases) {
        // The old text must be replaced, not appended to, even when no folder name is found.
        CRefString out("stale");
        profiles.GetSavesFolder(&out, c.index);
        EXPECT_STREQ(out.GetText(), c.folder) << c.index;
    }
    host.campaign = 255;
    CRefString mode;
    profiles.GetModeSavesFolder(&mode);
    EXPECT_STREQ(mode.GetText(), "Players\\Set\\Network\\");
    // The folder lacks its closing backslash, so one has to be added before the saves folder is
    // joined.
    profiles.Current().folder = "Players\\NoSlash";
    profiles.GetSavesFolder(&mode, 0);
    EXPECT_STREQ(mode.GetText(), "Players\\NoSlash\\Skirmish\\");
    // The program context outlives this test, so the binding is taken back.
    ProgramContext().Bind<ITranslator>(nullptr);
}

TEST_F(ProfileSettingsTest, CampaignListsIgnoreCaseAndOnWins)
{
    profiles.AddCampaignName("ALPHA");
    profiles.AddCampaignName("Alpha");
    EXPECT_EQ(profiles.Current().enabledCampaigns.GetCount(), 1);
    EXPECT_EQ(profiles.HasCampaignName("alpha"), 1);
    // Adding to one list does not take the name out of the other, so Alpha is now in both.
    // EnableCampaign, further down, moves a name between them.
    profiles.AddDisabledCampaignName("alpha");
    profiles.AddDisabledCampaignName("Beta");

    BindProfileServices(true);
    // The program's profiles answer the game flow: make this test's record theirs.
    std::swap(Profiles().Current(), profiles.Current());
    std::vector<int> states;
    // The states are 0 for switched on, 1 for switched off and -1 for a name in neither list.
    MarkCampaignStates({"Alpha", "Beta", "Gamma"}, &states);
    EXPECT_EQ(states, (std::vector<int>{0, 1, -1})) << "a campaign in both lists counts as switched on";
    // Swapping back returns this test's record for the checks below and leaves the program's own
    // profiles as they were.
    std::swap(Profiles().Current(), profiles.Current());
    BindProfileServices(false);

    profiles.RemoveCampaignName("aLpHa");
    EXPECT_EQ(profiles.HasCampaignName("Alpha"), 0);
    profiles.EnableCampaign("BETA", true);
    EXPECT_EQ(profiles.HasCampaignName("Beta"), 1);
    EXPECT_EQ(profiles.HasDisabledCampaignName("Beta"), 0);
    profiles.EnableCampaign("Beta", false);
    EXPECT_EQ(profiles.HasCampaignName("Beta"), 0);
    EXPECT_EQ(profiles.HasDisabledCampaignName("beta"), 1);
    CProfiles stored(&files, &host);
    ASSERT_EQ(stored.LoadProfile(W(u"Set")), 1);
    EXPECT_EQ(stored.HasDisabledCampaignName("Beta"), 1) << "switching saves the profile";
}

TEST_F(ProfileSettingsTest, ASeenVideoIsRecordedAndSavedOnce)
{
    host.campaign = 2;
    EXPECT_EQ(profiles.GetCampaignVideoList().GetCount(), 0);
    // A save asks the host to build an options record, so this counter stands for the number of
    // saves.
    const int saves = host.builds;
    // The result is the name's index in the campaign's list, whether it was just added or already
    // there.
    EXPECT_EQ(profiles.AddSeenVideo("Intro"), 0);
    EXPECT_EQ(profiles.AddSeenVideo("Outro"), 1);
    EXPECT_EQ(host.builds, saves + 2);
    EXPECT_EQ(profiles.AddSeenVideo("Intro"), 0);
    EXPECT_EQ(host.builds, saves + 2) << "seeing a video again saves nothing";
    EXPECT_EQ(profiles.AddSeenVideo("intro"), 2) << "names match with case";
    host.campaign = 0;
    EXPECT_EQ(profiles.GetCampaignVideoList().GetCount(), 0) << "each campaign has its own list";

    CProfiles stored(&files, &host);
    ASSERT_EQ(stored.LoadProfile(W(u"Set")), 1);
    ASSERT_NE(stored.Current().seenVideos.Find(2), nullptr);
    EXPECT_EQ(stored.Current().seenVideos.Find(2)->GetCount(), 3);
}

} // namespace
} // namespace profiletest
