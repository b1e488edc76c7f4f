// The player information of a session and the pause notice.

#include "tests/interface/order_path_fixture.h"

#include "interface/session/net_messages.h"
#include "interface/session/pause_notice.h"
#include "interface/session/player_information.h"
#include "interface/layout/viewport_placement.h"
#include "core/io/files/file_system.h"
#include "support/temp_dir.h"
#include "tests/objects/headed_file.h"
#include "world/game/game_record.h"
#include "tests/interface/game_interface_access.h"

namespace ordertest {
namespace {

class PlayerInformationTest : public OrderPathTest {
protected:
    // Activation has to follow the base set-up, which creates the session and the controllers. It
    // makes each controller ask for its own announcement, and the first test relies on that.
    void SetUp() override
    {
        OrderPathTest::SetUp();
        for (CGameInterface* controller : gi)
            controller->Activate();
    }
};

TEST_F(PlayerInformationTest, TheFlagIsSetWhenTheLastPresentPlayerWasHeard)
{
    for (int k = 0; k < kPeers; ++k) {
        EXPECT_EQ(TestAccess::Countdowns(*gi[k]).sendInfoRequest, 1)
            << "activation in a session asks for the announcement";
        EXPECT_EQ(TestAccess::Net(*gi[k]).playerInfo[k].present, 1);
    }
    // The peers announce themselves one after another, and the flag is compared on all of them
    // after each delivery: with three peers it stays 0 after peers 0 and 1 and becomes 1 after
    // peer 2. A peer's own announcement also counts only once it comes back.
    for (int k = 0; k < kPeers; ++k) {
        ring.sender = k;
        gi[k]->Update(0);
        ASSERT_EQ(ring.queued.size(), 1u);
        EXPECT_EQ(ring.queued[0].bytes.size(), 52u) << "no unit scripts: no keys";
        Deliver();
        for (int peer = 0; peer < kPeers; ++peer)
            EXPECT_EQ(TestAccess::Net(*gi[peer]).allPlayerInfo, k == kPeers - 1 ? 1 : 0) << "after " << k;
    }
    // One announcement leaves three entries, one from each peer that heard it, the sender
    // included.
    EXPECT_EQ(ring.log, (std::vector<std::string>{"voice 0 1", "voice 0 1", "voice 0 1", "voice 1 1", "voice 1 1",
                                                  "voice 1 1", "voice 2 1", "voice 2 1", "voice 2 1"}));
    EXPECT_TRUE(host.banners.empty()) << "zero banner keys install nothing";
}

// Banner files of the profile "Ann", with their keys, known to the file system.
class BannerFiles {
public:
    // The keys are filled in even when no file is written, and their byte ranges do not overlap,
    // so a comparison can tell which of the two was recorded.
    BannerFiles(bool banner, bool stat)
    {
        for (int i = 0; i < 16; ++i) {
            bannerKey.bytes[i] = static_cast<uint8_t>(0x40 + i);
            statKey.bytes[i] = static_cast<uint8_t>(0x80 + i);
        }
        if (banner)
            Add("Players\\Ann\\BannerUser.tex", "Players/Ann/BannerUser.tex", bannerKey);
        if (stat)
            Add("Players\\Ann\\BannerUserStat.tex", "Players/Ann/BannerUserStat.tex", statKey);
    }
    // The file system outlives this object. Without the unregistering, the names would still be
    // known in the next case, which may expect them to be absent. The temporary directory goes
    // only after this body has run.
    ~BannerFiles()
    {
        for (const std::string& name : m_names)
            FileSystem().Unregister(name.c_str());
    }
    SKey16 bannerKey{}, statKey{};

private:
    // The file is written with the key in its header and then made known under the name the
    // program uses, with backslashes; the path on disk uses slashes.
    void Add(const char* name, const char* file, const SKey16& key)
    {
        objtest::WriteHeadedFile(m_dir.File(file), &key, "banner", 0, "pixels");
        FileSystem().RegisterPath(m_dir.Path().string().c_str(), name);
        m_names.push_back(name);
    }
    testsupport::TempDir m_dir;
    std::vector<std::string> m_names;
};

TEST_F(PlayerInformationTest, BannersThatEveryPeerHasAreInstalledAndRecorded)
{
    host.playerName = "Ann";
    players[1]->SetSideColor(6);
    // The two results are independent: only the plain banner is installed, while the recorded key
    // prefers the statistics banner when both exist. The 6 after the file name is the side colour
    // given to player 1 above.
    const struct {
        bool banner, stat;
        const char* installed;
        int recorded; // 0 none, 1 the banner key, 2 the statistics banner key
    } cases[] = {
        {false, false, nullptr, 0},
        {true, false, "Players\\Ann\\BannerUser.tex 6", 1},
        {false, true, nullptr, 2},
        {true, true, "Players\\Ann\\BannerUser.tex 6", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.banner) + std::to_string(c.stat));
        BannerFiles files(c.banner, c.stat);
        // A known key is set before each case, so that "nothing recorded" can be told from a key
        // left over from the case before.
        const uint8_t untouched[16] = {1, 2, 3};
        players[1]->SetStatBannerKey(untouched);
        host.banners.clear();
        ring.sender = 1;
        gi[1]->SendPlayerInformation();
        Deliver();
        // The three peers share one file system in this process, so a registered file is present
        // for all of them and each installs the banner once.
        EXPECT_EQ(host.banners.size(), c.installed != nullptr ? 3u : 0u);
        if (c.installed != nullptr) {
            EXPECT_EQ(host.banners[0], c.installed);
        }
        uint8_t key[16];
        players[1]->GetStatBannerKey(key);
        const uint8_t* want = c.recorded == 1   ? files.bannerKey.bytes
                              : c.recorded == 2 ? files.statKey.bytes
                                                : untouched;
        EXPECT_EQ(std::memcmp(key, want, 16), 0);
        std::vector<SKey16> local;
        ListLocalFileKeys(&local);
        EXPECT_EQ(local.size(), static_cast<size_t>(c.banner) + static_cast<size_t>(c.stat));
    }
}

TEST_F(PlayerInformationTest, TheSizeFieldHoldsEveryKeyOfALongList)
{
    SPlayerInfoSlot slot;
    slot.scriptKeys.resize(5000);
    // The numbers start at 1, so the keys are all different and none is zero; the key at index
    // 4999 therefore holds 5000.
    for (size_t i = 0; i < slot.scriptKeys.size(); ++i)
        PutU32(slot.scriptKeys[i].bytes, static_cast<uint32_t>(i + 1));
    slot.bannerKey[3] = 9;
    SByteBuffer buffer;
    const uint32_t size = WritePlayerInfoMessage(buffer, 1, 0, slot);
    // 52 + 16 * 5000 = 80052 does not fit in 16 bits; cut to them it would read 14516, and most of
    // the keys would be lost.
    EXPECT_EQ(size, 52u + 16 * 5000);
    EXPECT_EQ(GetU32(buffer.bytes.data() + 4), size) << "not cut to its low 16 bits";
    gi[0]->ApplyNetCommand(buffer.bytes.data(), size, 1);
    const SPlayerInfoSlot& got = TestAccess::Net(*gi[0]).playerInfo[1];
    EXPECT_EQ(got.received, 1);
    ASSERT_EQ(got.scriptKeys.size(), 5000u);
    EXPECT_EQ(GetU32(got.scriptKeys[4999].bytes), 5000u);
    EXPECT_EQ(got.bannerKey[3], 9);
    EXPECT_EQ(FindFileKey(got.scriptKeys, slot.scriptKeys[17].bytes), 17);
    // The first four bytes are zero, which no key in the list has, so the search has to run
    // through to the end and answer -1.
    const uint8_t absent[16] = {0, 0, 0, 0, 0xEE};
    EXPECT_EQ(FindFileKey(got.scriptKeys, absent), -1);
    // A count beyond the bytes received is refused.
    gi[0]->ApplyNetCommand(buffer.bytes.data(), size - 16, 2);
    // The last key is missing while the message still announces 5000. It is sent as player 2,
    // whose slot has received nothing yet, so a partial acceptance would show.
    EXPECT_EQ(TestAccess::Net(*gi[0]).playerInfo[2].received, 0);
}

TEST_F(PlayerInformationTest, DesignsWaitForTheInformationOfEveryone)
{
    CUnitDesign design;
    design.name = u"A";
    ring.sender = 0;
    gi[0]->SubmitUnitDesign(design);
    EXPECT_TRUE(ring.queued.empty());
    for (int k = 0; k < kPeers; ++k) {
        ring.sender = k;
        gi[k]->SendPlayerInformation();
    }
    Deliver();
    ring.sender = 0;
    gi[0]->SubmitUnitDesign(design);
    // Exactly one message: the design submitted too early was dropped and is not sent later, once
    // the information is complete.
    EXPECT_EQ(ring.queued.size(), 1u);
}

TEST_F(PlayerInformationTest, PauseBlocksInputOnlyInASessionOrAReplay)
{
    // Flags 2 and 4 count as a session and 0x400 as a running replay. 0x10400 is a replay that has
    // ended, so a pause no longer blocks input, just as in a local game.
    const struct {
        uint32_t flags;
        bool paused;
        int blocked;
    } cases[] = {
        {0, true, 0}, {2, true, 1}, {4, true, 1}, {2, false, 0}, {0x400, true, 1}, {0x10400, true, 0},
    };
    for (const auto& c : cases) {
        GameSessionFlags() = c.flags;
        pacing.paused = c.paused;
        EXPECT_EQ(IsInputBlockedByPause(), c.blocked) << std::hex << c.flags << " " << c.paused;
    }
}

TEST_F(PlayerInformationTest, TheHostsPauseNoticeCarriesTheServerPrefix)
{
    ring.host = 0;
    ring.sender = 0;
    // The prefix depends on the peer showing the notice being the host: peer 0 gets it, peer 1
    // does not, although the pause is the same.
    gi[0]->ShowPauseState(1);
    EXPECT_EQ(host.status, u"translateServerPausePrefixtranslatePauseMode");
    ring.sender = 1;
    gi[1]->ShowPauseState(1);
    EXPECT_EQ(host.status, u"translatePauseMode");
    GameSessionFlags() = 0;
    ring.sender = 0;
    gi[0]->ShowPauseState(1);
    EXPECT_EQ(host.status, u"translatePauseMode") << "no session, no prefix";
    // Ending the pause clears the status line whatever it holds, not only the pause text.
    host.status = u"another text";
    gi[0]->ShowPauseState(0);
    EXPECT_EQ(host.status, u"");
    pacing.paused = true;
    // The 3 is planted so that the 255 found afterwards must have been written by the refresh.
    TestAccess::Toolbar(*gi[0]).clockShown[0] = 3;
    gi[0]->RefreshPauseState();
    EXPECT_EQ(host.status, u"translatePauseMode");
    EXPECT_EQ(TestAccess::Toolbar(*gi[0]).clockShown[0], 255);
    pacing.paused = false;
    gi[0]->RefreshPauseState();
    EXPECT_EQ(host.status, u"");
}

TEST_F(PlayerInformationTest, AnOrderResumingALocalGameClearsTheNotice)
{
    GameSessionFlags() = 0;
    const EGameState state = GameRecord().state;
    // The record is global, so the interface and the state are kept and put back; otherwise it
    // would go on pointing at this fixture's controller after the test.
    IGameInterface* previous = GameRecord().interface;
    GameRecord().state = eGameSingle;
    GameRecord().interface = gi[0];
    // PauseGame names no controller, so the record has to point at gi[0] before this call for the
    // notice to reach it.
    PauseGame(1);
    EXPECT_EQ(host.status, u"translatePauseMode");
    Select(0, {0});
    Issue(0, new CCommand(5));
    EXPECT_FALSE(pacing.paused);
    EXPECT_EQ(host.status, u"");
    GameRecord().interface = previous;
    GameRecord().state = state;
    DrainQueued();
}

} // namespace
} // namespace ordertest
