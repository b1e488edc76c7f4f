// The interface's option values and small services: "ShowClock" stored in the front end and, in a
// game, the clock and wind written again; the building panel's saved page positions within their
// ranges; the local race's unit sound sets acquired once each; the usable world rectangle inside
// the border and the view limits.

#include "interface/controller/options/interface_options.h"

#include "interface/controller/game_interface.h"
#include "objects/parameters/parameter_files.h"
#include "render/camera/camera_world_host.h"
#include "render/camera/views.h"
#include "tests/interface/game_interface_access.h"
#include "tests/players/players_fixture.h"
#include "world/game/game_session.h"

#include "players/profiles/profiles.h"

#include <gtest/gtest.h>

namespace interface_options_test {
namespace {

using TestAccess = SGameInterfaceTestAccess;

// Gives each test a fresh controller on top of the players' fixture and enters it in the game
// record, the place where code outside the test can find it.
class InterfaceOptionsTest : public playertest::PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        controller = TRefPtr<CGameInterface>::Adopt(new CGameInterface);
        GameRecord().interface = controller.Get();
    }
    void TearDown() override
    {
        // The world player is taken off while the players still exist; the game record is cleared
        // before the reference goes, and the base fixture is torn down last.
        controller->SetWorldPlayer(nullptr, -1);
        GameRecord().interface = nullptr;
        controller = TRefPtr<CGameInterface>();
        PlayersTest::TearDown();
    }
    TRefPtr<CGameInterface> controller;
};

TEST_F(InterfaceOptionsTest, ShowClockRedrawsTheIndicatorsOnlyInAGame)
{
    SToolbarState& toolbar = TestAccess::Toolbar(*controller);
    const struct {
        EGameState state;
        // True where SetShowClock is expected to reset the shown wind and clock values, which
        // makes the next drawing write them again.
        bool forgotten;
    } cases[] = {{eGameFrontEnd, false}, {eGameSingle, true}, {eGameEditor, true}};
    for (const auto& c : cases) {
        GameRecord().state = c.state;
        // 7 and 3 only have to differ from the two reset values checked below, so that a reset can
        // be told from no change.
        toolbar.windShown[0] = 7;
        toolbar.clockShown[0] = 3;
        SetShowClock(0);
        EXPECT_EQ(GetShowClock(), 0);
        EXPECT_EQ(toolbar.windShown[0] == int32_t(0x80000000u), c.forgotten) << c.state;
        EXPECT_EQ(toolbar.clockShown[0] == 255, c.forgotten) << c.state;
    }
    // The option and the game state outlive the test, so both are set again for the tests that
    // follow.
    SetShowClock(1);
    GameRecord().state = eGameStarting;
}

TEST_F(InterfaceOptionsTest, SavedPagePositionsStayWithinTheirRanges)
{
    // The highest pair accepted: worlds run from 0 to 3 and pages from 0 to 4. The loop below goes
    // one step past each end, where a position of 9 is set and 0 must be read back.
    controller->SetSavedPagePosition(3, 4, 17);
    EXPECT_EQ(controller->GetSavedPagePosition(3, 4), 17);
    for (auto [world, page] : {std::pair{4, 0}, std::pair{0, 5}, std::pair{-1, 0}, std::pair{0, -1}}) {
        controller->SetSavedPagePosition(world, page, 9);
        EXPECT_EQ(controller->GetSavedPagePosition(world, page), 0) << world << " " << page;
    }
    Profiles().Current() = SPlayerProfile{}; // whatever an earlier test of the program loaded
    EXPECT_EQ(controller->GetPlayerProfile(), nullptr) << "no profile is loaded";
}

TEST_F(InterfaceOptionsTest, TheLocalRacesUnitSoundsArePreloadedOnceEach)
{
    // Race 3's chassis: two share sound set 40, one flies with the movement class without sounds,
    // one has none; race 2's is not the local race's.
    CParameterDatabase& database = ParameterDatabase();
    database.Clear();
    // Makes a table with one record. The movement class sits above the low three bits of value 43,
    // so class 2 is stored as 16; 60 values are enough for index 43 to exist.
    const auto chassis = [](int32_t race, int32_t soundSet, int32_t movementClass) {
        SParameterTable table;
        table.race = race;
        table.category = 1;
        SParameterRecord record;
        record.values.resize(60);
        record.SetNumber(0, 0x300101);
        record.SetNumber(9, soundSet);
        record.SetNumber(43, movementClass << 3);
        table.records.push_back(record);
        return table;
    };
    for (const SParameterTable& table : {chassis(3, 40, 1), chassis(3, 40, 1), chassis(3, 41, 2), chassis(3, -1, 1),
                                         chassis(2, 42, 1), chassis(3, 43, 1)})
        database.GetTables().push_back(table);
    for (int32_t id : {40, 41, 42, 43})
        services.AddSoundSet(id);
    CWorld* world = EnterWorld(0, 0, 0, 32, 32);
    (void)world;
    CPlayer* player = EnterPlayer(0);
    player->race = 3;
    controller->PreloadRaceSoundSets();
    // The race comes from the world player, so a preload before one is set must hold nothing.
    EXPECT_EQ(controller->HeldSoundSetCount(), 0) << "nothing without a world player";
    controller->SetWorldPlayer(player->GetWorldPlayer(0), -1);
    controller->PreloadRaceSoundSets();
    // Of the six tables only sets 40 and 43 remain: the second 40 is a duplicate, 41 has the
    // silent class, -1 names no set and 42 belongs to race 2.
    EXPECT_EQ(controller->HeldSoundSetCount(), 2);
    // One reference is there from the start, as the untouched sets 41 and 42 show, and the
    // controller adds one, however many chassis share the set.
    EXPECT_EQ(services.soundSets[40]->refs, 2);
    EXPECT_EQ(services.soundSets[43]->refs, 2);
    EXPECT_EQ(services.soundSets[41]->refs, 1) << "the silent movement class";
    EXPECT_EQ(services.soundSets[42]->refs, 1) << "another race";
    // A second preload lets the first sets go.
    controller->PreloadRaceSoundSets();
    // The count would be 3 if the second preload kept the references of the first.
    EXPECT_EQ(services.soundSets[40]->refs, 2);
    controller->SetWorldPlayer(nullptr, -1);
    controller = TRefPtr<CGameInterface>::Adopt(new CGameInterface);
    // The record has to follow the replacement, since the controller it was given in SetUp is
    // gone.
    GameRecord().interface = controller.Get();
    EXPECT_EQ(services.soundSets[40]->refs, 1) << "the controller's end releases them";
    database.Clear();
}

TEST_F(InterfaceOptionsTest, TheUsableWorldRectangleKeepsInsideBorderAndLimits)
{
    CWorldCameraHost host(CurrentGameSession());
    Cameras().SetHost(&host);
    CWorld* world = EnterWorld(0, 0, 0, 128, 128);
    world->margin = 10;
    STileRect r;
    ASSERT_TRUE(controller->GetUsableWorldRect(&r));
    // A border of 10 plus one more tile gives 11. On the far sides the result is the last usable
    // tile, so the exclusive edge loses 1 and then the same 11, which makes 12.
    EXPECT_EQ(r.left, world->rect.left + 11);
    EXPECT_EQ(r.top, world->rect.top + 11);
    EXPECT_EQ(r.right, world->rect.right - 12);
    EXPECT_EQ(r.bottom, world->rect.bottom - 12);
    // The tighter bound wins on each side: left 30 lies inside the border's 11, while top 5 lies
    // outside it and is ignored. Right 90 and bottom 60 are exclusive, so the last tiles are 89
    // and 59.
    host.areas[0] = STileRect{30, 5, 90, 60};
    ASSERT_TRUE(controller->GetUsableWorldRect(&r));
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, world->rect.top + 11);
    EXPECT_EQ(r.right, 89);
    EXPECT_EQ(r.bottom, 59);
    // The host is a local of this test, so the cameras must drop it before it goes out of scope.
    Cameras().SetHost(nullptr);
    RemoveWorld(nullptr, 1);
    EXPECT_FALSE(controller->GetUsableWorldRect(&r));
}

} // namespace
} // namespace interface_options_test
