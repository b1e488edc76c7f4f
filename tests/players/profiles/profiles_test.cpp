// Player profiles and their files: finding by the stored name, folder names, creating, loading
// (both versions), saving, the sealed password and deleting a profile's folder.

#include "tests/players/profiles/profile_fixture.h"

#include "core/app/command_line.h"
#include "core/io/streams/file_stream.h"
#include "players/profiles/profile_services.h"

#include <sys/stat.h>
#include <unistd.h>

namespace profiletest {
namespace {

// Tests the profile files from both sides: files built byte by byte check the reader, and files
// written by the program are read back through a second CProfiles. The usual path is to create or
// put a file, load it, change the current record and save; creating alone does not touch the
// current record. Many tests are about refusals, so bad names, damaged files and linked folders
// are followed by checks that the current profile, or the files outside, stayed as they were.
class NameList : public IProfileNameList {
public:
    void InsertString(const CRefWString& name) override { names.emplace_back(name.View()); }
    std::vector<std::u16string> names;
};

TEST_F(ProfilesTest, FolderNamesAreCleanedAndRefusedWhenOnlyDotsAndSpaces)
{
    // Characters a folder name cannot hold become underscores, eight of them between x and y,
    // while control characters and \x7F are dropped. If nothing is left, the folder is "_".
    // Cleaning comes before the test for dots and spaces, so "\t.." shrinks to ".." and is
    // refused, while "..a" passes. A character outside the code page becomes "-".
    const struct {
        std::u16string name;
        const char* path; // "" when refused
    } cases[] = {
        {u"Alice", "Players\\Alice\\UserInfo.dat"},
        {u"a/b", "Players\\a_b\\UserInfo.dat"},
        {u"x\\:*?\"<>|y", "Players\\x________y\\UserInfo.dat"},
        {u"", "Players\\_\\UserInfo.dat"},
        {u"tab\tand\nline\x7F", "Players\\tabandline\\UserInfo.dat"},
        {u"\x01\x02", "Players\\_\\UserInfo.dat"},
        {u"caf\u00e9", "Players\\caf\xe9\\UserInfo.dat"},
        {u"\u4e2d", "Players\\-\\UserInfo.dat"},
        {u"..", ""},
        {u".", ""},
        {u" . ", ""},
        {u"\t..", ""},
        {u"..a", "Players\\..a\\UserInfo.dat"},
    };
    for (const auto& c : cases) {
        const CRefString path = profiles.MakeNewProfilePath(W(c.name));
        EXPECT_STREQ(path.GetText(), c.path) << std::string(c.name.begin(), c.name.end());
        // A path that was made must also pass the check applied to profile paths, or the new
        // profile could not be used; the refused names give an empty path.
        if (*c.path != '\0') {
            EXPECT_TRUE(CProfiles::IsProfileFilePath(path.GetText()));
        }
    }
}

TEST_F(ProfilesTest, TakenFoldersAreNumbered)
{
    // Both a/b and a:b clean to the folder a_b. A taken folder gets a two-digit number, so 01 and
    // then 02 follow.
    Put("Players\\a_b\\UserInfo.dat", ProfileBytes::File(5, u"a/b"));
    EXPECT_STREQ(profiles.MakeNewProfilePath(W(u"a/b")).GetText(), "Players\\a_b01\\UserInfo.dat");
    Put("Players\\a_b01\\UserInfo.dat", ProfileBytes::File(5, u"a:b"));
    EXPECT_STREQ(profiles.MakeNewProfilePath(W(u"a:b")).GetText(), "Players\\a_b02\\UserInfo.dat");
}

TEST_F(ProfilesTest, OnlyDirectChildrenOfPlayersAreProfileFiles)
{
    // Three parts are required: Players, one folder, and UserInfo.dat, with case ignored. A slash
    // inside the folder part is refused too, because "a/.." would look like one name between
    // backslashes yet climb out of its folder on the disk.
    const struct {
        const char* path;
        bool accepted;
    } cases[] = {
        {"Players\\Bob\\UserInfo.dat", true},     {"players\\Bob\\userinfo.DAT", true},
        {"Players\\..\\UserInfo.dat", false},     {"Players\\.\\UserInfo.dat", false},
        {"Players\\a\\b\\UserInfo.dat", false},   {"Players\\\\UserInfo.dat", false},
        {"Other\\Bob\\UserInfo.dat", false},      {"Players\\Bob\\Other.dat", false},
        {"Players\\a/..\\UserInfo.dat", false},   {"Players\\Bob", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CProfiles::IsProfileFilePath(c.path), c.accepted) << c.path;
    EXPECT_FALSE(CProfiles::IsProfileFilePath(nullptr));
}

TEST_F(ProfilesTest, CreatingRefusesBadAndTakenNames)
{
    // Bob is created first so that the list below can hold a taken name. It is refused for the
    // stored name, not for the folder, since a taken folder alone would only be numbered.
    ASSERT_EQ(profiles.CreateProfile(W(u"Bob")), 1);
    for (const char16_t* name : {u"", u"#x", u"$x", u"%x", u"@x", u"a<b", u"Bob", u"..", u" "})
        EXPECT_EQ(profiles.CreateProfile(W(name)), 0) << std::string(name, name + std::char_traits<char16_t>::length(name));
    EXPECT_EQ(profiles.CreateProfile(W(u"x#$%@")), 1) << "the marks count only as the first character";
}

TEST_F(ProfilesTest, ANewProfileLoadsWithItsDefaults)
{
    SProfileCampaign none;
    SProfileCampaign withVideo{CRefString("Moon"), CRefString("moonintro"), CRefString("MoonScheme")};
    SProfileCampaign missingVideo{CRefString("Mars"), CRefString("nothere"), CRefString()};
    // Set before creating, because a new profile's seen videos are filled from this table. Entry 0
    // has no name and the video of Mars does not exist, which leaves one list, for campaign 1.
    host.campaigns = {none, withVideo, missingVideo};
    // The campaign gives only the bare name "moonintro"; the folder and the extension are added by
    // the lookup.
    Put("Video\\moonintro.twv", "video");
    // Creating calls the host's ResetOptions, which sets "Classic" through this same object.
    // "Mine" shows whether that leaks into the current record.
    profiles.Current().gameInterfaceScheme = "Mine";

    ASSERT_EQ(profiles.CreateProfile(W(u"New One")), 1);
    EXPECT_TRUE(Known("Players\\New One\\UserInfo.dat"));
    EXPECT_TRUE(profiles.Current().name.IsEmpty()) << "creating does not make the profile current";
    EXPECT_STREQ(profiles.Current().gameInterfaceScheme.GetText(), "Mine") << "the current record keeps its scheme";

    ASSERT_EQ(profiles.LoadProfile(W(u"New One")), 1);
    SPlayerProfile& p = profiles.Current();
    EXPECT_EQ(Text(p.name), u"New One");
    EXPECT_STREQ(p.folder.GetText(), "Players\\New One\\");
    EXPECT_TRUE(p.accountName.IsEmpty());
    EXPECT_TRUE(p.accountPassword.IsEmpty());
    EXPECT_EQ(p.designLists.GetCount(), 0);
    ASSERT_EQ(p.seenVideos.GetCount(), 1) << "only the campaign whose intro video exists";
    ASSERT_NE(p.seenVideos.Find(1), nullptr);
    ASSERT_EQ(p.seenVideos.Find(1)->GetCount(), 1);
    EXPECT_STREQ((*p.seenVideos.Find(1))[0].GetText(), "moonintro");
    EXPECT_STREQ(p.gameInterfaceScheme.GetText(), "Classic") << "the options' defaults set the schemes";
    EXPECT_STREQ(p.editorInterfaceScheme.GetText(), "Builder");
    EXPECT_EQ(p.campaignInterfaceSchemes.GetCount(), 0);
    EXPECT_EQ(p.enabledCampaigns.GetCount(), 0);
    EXPECT_EQ(p.disabledCampaigns.GetCount(), 0);
    // An unset value is -1 here, not 0; the test of damaged files relies on it to recognise fields
    // that were not read.
    EXPECT_EQ(p.reservedValue1, -1);
    EXPECT_EQ(p.reservedValue2, -1);
    EXPECT_TRUE(p.reservedText.IsEmpty());
    for (uint8_t b : p.reservedBlock)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(host.options[0], 0xD5) << "the default options were written and applied";
}

TEST_F(ProfilesTest, NamesMatchExactlyAndTheFirstFileWins)
{
    Put("Players\\one\\UserInfo.dat", ProfileBytes::File(5, u"Bob", 0x01));
    Put("Players\\two\\UserInfo.dat", ProfileBytes::File(5, u"bob", 0x02));
    // The explicit length keeps the zero byte inside the string: 3 + 1 + 14 characters make 18.
    // The version byte is 6, and the next file is shorter than the four-byte header, so neither
    // may be listed or stop a search.
    Put("Players\\bad\\UserInfo.dat", std::string("UI\0\x06 not a profile", 18));
    Put("Players\\cut\\UserInfo.dat", "UI");

    EXPECT_EQ(profiles.FindProfileFile(W(u"Bob")), CRefString("Players\\one\\UserInfo.dat"));
    EXPECT_EQ(profiles.FindProfileFile(W(u"bob")), CRefString("Players\\two\\UserInfo.dat"));
    EXPECT_TRUE(profiles.FindProfileFile(W(u"BOB")).IsEmpty());
    EXPECT_TRUE(profiles.FindProfileFile(W(u"Bo")).IsEmpty());
    // The finds above end both ways, early on a match and after the last file without one, and
    // each way must give its search slot back.
    EXPECT_EQ(files.GetSearchSlotCount(), 0) << "every search is closed";

    NameList list;
    EXPECT_EQ(profiles.ListProfiles(list), 1);
    // The order of the files is not relied on. Sorted, "Bob" comes before "bob" because capitals
    // have the lower codes.
    std::sort(list.names.begin(), list.names.end());
    EXPECT_EQ(list.names, (std::vector<std::u16string>{u"Bob", u"bob"})) << "files of other versions are left out";

    CFileSystem empty;
    CProfiles none(&empty, &host);
    NameList nothing;
    EXPECT_EQ(none.ListProfiles(nothing), 0);
}

TEST_F(ProfilesTest, VersionFourReadsEveryWideTextAsBytes)
{
    const double before = GetLoadingFileVersion();
    // In version 4 the é is the single byte E9, widened to U+00E9. Reading two bytes per character
    // would shift the fields after the name, so the account and scheme checks also show that the
    // reader stayed in step.
    Put("Players\\Bob\\UserInfo.dat", ProfileBytes::File(4, u"Bob\u00e9"));
    ASSERT_EQ(profiles.LoadProfile(W(u"Bob\u00e9")), 1);
    const SPlayerProfile& p = profiles.Current();
    EXPECT_EQ(Text(p.name), u"Bob\u00e9");
    EXPECT_STREQ(p.accountName.GetText(), "account");
    EXPECT_STREQ(p.gameInterfaceScheme.GetText(), "Game");
    EXPECT_EQ(GetLoadingFileVersion(), before) << "the text mode of other readers is left as it was";
}

TEST_F(ProfilesTest, LoadingMarksAndAppliesTheOptionsAndKeepsReservedFields)
{
    Put("Players\\Ann\\UserInfo.dat", ProfileBytes::File(5, u"Ann", 0x01));
    ASSERT_EQ(profiles.LoadProfile(W(u"Ann")), 1);
    EXPECT_EQ(host.applies, 1);
    // Loading sets the mark bits in one byte, turning 0x01 into 0xC1; the other bytes reach the
    // host as stored.
    for (int i = 0; i < kOptionsRecordSize; ++i)
        ASSERT_EQ(host.options[size_t(i)], i == kOptionsMarkOffset ? 0xC1 : 0x01) << "byte " << i;
    const SPlayerProfile& p = profiles.Current();
    EXPECT_STREQ(p.reservedText.GetText(), "kept");
    EXPECT_EQ(p.reservedValue1, 7);
    // The file holds this as an unsigned 32-bit number; it has to come back signed.
    EXPECT_EQ(p.reservedValue2, -9);
    ASSERT_EQ(p.reservedList1.GetCount(), 1);
    EXPECT_STREQ(p.reservedList1[0].GetText(), "r1");
    EXPECT_EQ(p.reservedBlock[15], 0x5A);
    // The list is indexed by campaign, so its empty first text must be kept for "Desert" to stay
    // at campaign 1.
    ASSERT_EQ(p.campaignInterfaceSchemes.GetCount(), 2);
    EXPECT_STREQ(p.campaignInterfaceSchemes[1].GetText(), "Desert");
    ASSERT_NE(p.seenVideos.Find(2), nullptr);
    EXPECT_STREQ((*p.seenVideos.Find(2))[0].GetText(), "intro");
}

// A file cut anywhere before the end of the options is not a profile: the current one stays
// whole. A file cut among the reserved fields still loads.
TEST_F(ProfilesTest, ADamagedFileLeavesTheCurrentProfileAlone)
{
    ASSERT_EQ(profiles.CreateProfile(W(u"Keep")), 1);
    ASSERT_EQ(profiles.LoadProfile(W(u"Keep")), 1);
    profiles.AddCampaignName("Moon");
    const std::string whole = ProfileBytes::File(5, u"Cut");
    const size_t optionsEnd = OptionsEnd(whole);
    // With the name "Cut" the first cut leaves only the header. 12 falls inside the name, which
    // ends at byte 14, and 40 inside the campaign number of the seen videos, bytes 37 to 40. The
    // last two cuts leave the options record 100 bytes and 1 byte short.
    for (size_t cut : {size_t(4), size_t(12), size_t(40), optionsEnd - 100, optionsEnd - 1}) {
        Put("Players\\Cut\\UserInfo.dat", whole.substr(0, cut));
        EXPECT_EQ(profiles.LoadProfile(W(u"Cut")), 0) << "cut at " << cut;
        EXPECT_EQ(Text(profiles.Current().name), u"Keep");
        EXPECT_EQ(profiles.HasCampaignName("Moon"), 1);
        EXPECT_STREQ(profiles.Current().folder.GetText(), "Players\\Keep\\");
    }
    const int applied = host.applies;
    // Keeps the 16-byte block, the 8 bytes of "kept" with its length, and 2 of the 4 bytes of the
    // first value. The text is therefore read and the value is not.
    Put("Players\\Cut\\UserInfo.dat", whole.substr(0, optionsEnd + 16 + 8 + 2));
    EXPECT_EQ(profiles.LoadProfile(W(u"Cut")), 1);
    EXPECT_EQ(host.applies, applied + 1);
    EXPECT_STREQ(profiles.Current().reservedText.GetText(), "kept");
    EXPECT_EQ(profiles.Current().reservedValue1, -1) << "fields past the end keep a new profile's values";
}

TEST_F(ProfilesTest, SavingWritesTheCurrentRecordBack)
{
    EXPECT_EQ(profiles.SaveProfile(), 0) << "no current profile file";
    ASSERT_EQ(profiles.CreateProfile(W(u"Round")), 1);
    ASSERT_EQ(profiles.LoadProfile(W(u"Round")), 1);
    SPlayerProfile& p = profiles.Current();
    p.accountName = "player@example";
    CUnitDesign design;
    design.name = W(u"Scout");
    p.designLists.FindOrInsert(3).Append(design);
    // The third key is 17 * 16 = 272. Three of the keys share a bucket, so the order in which they
    // are written depends on the chain, which the comparison of the saved files below needs.
    for (uint32_t key : {0u, 16u, 17u * 16u, 5u})
        p.seenVideos.FindOrInsert(key).Add(CRefString("v"));
    p.enabledCampaigns.Add(CRefString("Moon"));
    p.reservedValue2 = 42;
    // Saving takes the options from the host, so they are set just before it. Loading applies a
    // marked copy to the host, and without the refill before each later save the files would
    // differ in that byte as well.
    host.options.fill(0x33);
    ASSERT_EQ(profiles.SaveProfile(), 1);
    const std::string first = Get("Players\\Round\\UserInfo.dat");

    CProfiles other(&files, &host);
    ASSERT_EQ(other.LoadProfile(W(u"Round")), 1);
    SPlayerProfile& q = other.Current();
    EXPECT_STREQ(q.accountName.GetText(), "player@example");
    ASSERT_NE(q.designLists.Find(3), nullptr);
    ASSERT_EQ(q.designLists.Find(3)->GetCount(), 1);
    EXPECT_EQ(Text((*q.designLists.Find(3))[0].name), u"Scout");
    EXPECT_EQ(q.seenVideos.GetCount(), 4);
    EXPECT_EQ(q.reservedValue2, 42);
    EXPECT_EQ(host.options[kOptionsMarkOffset], 0x33 | kOptionsMarkBits);
    // A table read back puts each entry at the front of its chain, so entries that share a bucket
    // (keys 0, 5 and 272 here) are written in the other order; a second round puts them back.
    host.options.fill(0x33);
    ASSERT_EQ(other.SaveProfile(), 1);
    const std::string second = Get("Players\\Round\\UserInfo.dat");
    EXPECT_EQ(second.size(), first.size());
    EXPECT_NE(second, first);
    CProfiles third(&files, &host);
    ASSERT_EQ(third.LoadProfile(W(u"Round")), 1);
    host.options.fill(0x33);
    ASSERT_EQ(third.SaveProfile(), 1);
    // Two reversals give back the first order, so equal bytes show that loading and saving changed
    // nothing else.
    EXPECT_EQ(Get("Players\\Round\\UserInfo.dat"), first);
}

TEST_F(ProfilesTest, ThePasswordIsStoredSealed)
{
    ASSERT_EQ(profiles.CreateProfile(W(u"Sec")), 1);
    ASSERT_EQ(profiles.LoadProfile(W(u"Sec")), 1);
    profiles.Current().accountPassword = "hunter2-secret";
    ASSERT_EQ(profiles.SaveProfile(), 1);
    EXPECT_EQ(Get("Players\\Sec\\UserInfo.dat").find("hunter2-secret"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("keys/protection.key").c_str(), &st), 0);
    // The mask 077 covers the rights of the group and of others: mode 0600 leaves 0, while 0644
    // would leave 044.
    EXPECT_EQ(st.st_mode & 077, 0u) << "only the user reads the key";

    // A second object unseals the password with the same key file, whose path SetUp fixed for the
    // whole test.
    CProfiles other(&files, &host);
    ASSERT_EQ(other.LoadProfile(W(u"Sec")), 1);
    EXPECT_STREQ(other.Current().accountPassword.GetText(), "hunter2-secret");
}

TEST_F(ProfilesTest, AClearPasswordIsTakenAndSealedAtTheNextSave)
{
    ProfileBytes b;
    // Built by hand because ProfileBytes::File leaves the password empty. The file stops right
    // after the options, which is enough for it to load.
    b.Magic(5).Wide(u"Old", 5).Narrow("acct").Narrow("plain-pass").U32(0).U32(0);
    b.Narrow("").Narrow("").List({}).List({}).List({}).Options(0);
    Put("Players\\Old\\UserInfo.dat", b.bytes);
    ASSERT_EQ(profiles.LoadProfile(W(u"Old")), 1);
    EXPECT_STREQ(profiles.Current().accountPassword.GetText(), "plain-pass");
    ASSERT_EQ(profiles.SaveProfile(), 1);
    EXPECT_EQ(Get("Players\\Old\\UserInfo.dat").find("plain-pass"), std::string::npos);
}

TEST_F(ProfilesTest, DeletingRemovesTheFolderTreeWithoutFollowingLinks)
{
    ASSERT_EQ(profiles.CreateProfile(W(u"Gone")), 1);
    // Put registers the file besides writing it, so deleting has to drop this nested name from the
    // file system as well as from the disk.
    Put("Players\\Gone\\Saves\\Skirmish\\000001.sav", "save");
    Put("Players\\Gone\\notes.txt", "n");
    // Outside the profile: a folder and a file that links inside the profile point at.
    testsupport::WriteTextFile(dir.File("outside/keep.txt"), "keep");
    // The links must go with the folder while their targets stay; a walk that entered linkdir
    // would remove keep.txt outside.
    ASSERT_EQ(::symlink(dir.File("outside").c_str(), Real("Players\\Gone\\linkdir").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("outside/keep.txt").c_str(), Real("Players\\Gone\\linkfile").c_str()), 0);

    // The argument is the path of the profile file, but the whole folder around it is removed.
    EXPECT_EQ(profiles.DeleteProfileFolder("Players\\Gone\\UserInfo.dat"), 1);
    EXPECT_FALSE(std::filesystem::exists(Real("Players\\Gone")));
    EXPECT_FALSE(Known("Players\\Gone\\UserInfo.dat"));
    EXPECT_FALSE(Known("Players\\Gone\\Saves\\Skirmish\\000001.sav"));
    EXPECT_EQ(testsupport::ReadTextFile(dir.File("outside/keep.txt")), "keep");
    EXPECT_TRUE(profiles.FindProfileFile(W(u"Gone")).IsEmpty());
}

TEST_F(ProfilesTest, DeletingRefusesFoldersOutsidePlayersAndLinkedFolders)
{
    testsupport::WriteTextFile(dir.File("precious/UserInfo.dat"), "p");
    // Besides being a file to protect, this makes the Players folder, which the link below needs
    // as its parent.
    testsupport::WriteTextFile(dir.File("Players/x/keep"), "k");
    ASSERT_EQ(::symlink(dir.File("precious").c_str(), Real("Players\\linked").c_str()), 0);
    // The linked and the missing folder have the form of a valid profile path, so only a look at
    // the disk can refuse them. The others fail by their form: "Players\\x\\.." would mean Players
    // itself.
    for (const char* path : {"Players\\linked\\UserInfo.dat", "Players\\..\\UserInfo.dat", "precious\\UserInfo.dat",
                             "Players\\x\\..\\UserInfo.dat", "Players\\missing\\UserInfo.dat"})
        EXPECT_EQ(profiles.DeleteProfileFolder(path), 0) << path;
    EXPECT_EQ(testsupport::ReadTextFile(dir.File("precious/UserInfo.dat")), "p");
    EXPECT_EQ(testsupport::ReadTextFile(dir.File("Players/x/keep")), "k");
    EXPECT_TRUE(std::filesystem::is_symlink(Real("Players\\linked")));
}

TEST_F(ProfilesTest, NoProfileIsWrittenThroughALinkedFolder)
{
    std::filesystem::create_directories(dir.File("elsewhere"));
    // No profile has been created yet, so the parent folder of the link has to be made here.
    std::filesystem::create_directories(Real("Players"));
    ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), Real("Players\\Evil").c_str()), 0);
    // The name itself is acceptable and not taken. The folder it leads to is a link, and writing
    // through it would put UserInfo.dat into elsewhere.
    EXPECT_EQ(profiles.CreateProfile(W(u"Evil")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere/UserInfo.dat")));
}

// "-player NAME" at start-up: the profile is made in the output folder and becomes current; a
// second start selects it.
TEST_F(ProfilesTest, TheCommandLineCreatesOrSelectsARealProfile)
{
    class Interface : public IGameInterfaceService {
    public:
        void SkipProfileScreen() override { ++skips; }
        int skips = 0;
    } gameInterface;
    CPlayerProfilesService service(&profiles);
    // The bytes C3 AB are the UTF-8 form of ë. The name holds it as U+00EB, and the folder as the
    // single code page byte EB.
    ApplyCommandLine("-player Zo\xc3\xab", service, gameInterface);
    EXPECT_EQ(gameInterface.skips, 1);
    EXPECT_EQ(Text(profiles.Current().name), u"Zo\u00eb");
    EXPECT_TRUE(Known("Players\\Zo\xeb\\UserInfo.dat"));
    // A new profile has no campaigns switched on, so this saved name tells the stored profile from
    // one made again.
    profiles.AddCampaignName("Moon");
    ASSERT_EQ(profiles.SaveProfile(), 1);

    CProfiles later(&files, &host);
    CPlayerProfilesService again(&later);
    // The option is matched without regard to case. This CProfiles has no current profile yet, so
    // the name has to be found among the files.
    ApplyCommandLine("-PLAYER Zo\xc3\xab", again, gameInterface);
    EXPECT_EQ(gameInterface.skips, 2);
    EXPECT_EQ(later.HasCampaignName("moon"), 1) << "the stored profile was selected, not made anew";
    // E9 would begin a longer UTF-8 sequence, but the text ends there, so the bytes are read as
    // code page text, where E9 is é.
    EXPECT_EQ(Text(ProfileNameFromCommandLine("caf\xe9")), u"caf\u00e9") << "text that is not UTF-8 is code page";
}

} // namespace
} // namespace profiletest
