// The campaign and global built-ins around the missions: game time, the campaign's players and the
// local interface, cameras per view, interface flags and parts, media requests, messages, the
// front end's values and the profile's campaign lists, called as a module calls them.
#include "tests/players/campaign/campaign_front_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/parameters/parameter_database.h"
#include "players/campaign/campaign_front.h"
#include "core/io/files/file_system.h"
#include "players/profiles/profiles.h"
#include "support/temp_dir.h"
#include "players/race_table.h"
#include "script/builtins/native_table.h"
#include "tests/script/script_test_fakes.h"
#include "world/missions/loading_progress.h"
#include "world/missions/mission_manager.h"

namespace campaign_front_test {
namespace {

// Calls the built-ins by index and watches what they reach: views, screens and sounds keep logs of
// strings, while the game record, loading state, mission state and profile are read directly. Logs
// grow until a test clears them, so an exact comparison covers the calls since the last clear.
// Some built-ins act only with an interface, which the tests get by entering a world, then a
// player, then calling kSetLocalPlayer. Others turn on whether the game record is in the front-end
// state.
constexpr int kGetGameTime = 421, kSetGameTime = 422, kGetGameTicks = 2250;
constexpr int kCreatePlayer = 2223, kGetSideColor = 2222, kSetSideColor = 2221, kSetLocalPlayer = 2226;
constexpr int kSetCameraInView = 432, kSetCamera = 433, kMoveCameraInView = 430, kMoveCamera = 431;
constexpr int kSaveCamera = 437, kRestoreCamera = 436, kSaveCameraOfView = 435, kRestoreCameraOfView = 434;
constexpr int kEnableCameraScroll = 428, kEnableOption24 = 429, kShowInterfaceParts = 415, kSelectTab = 411;
constexpr int kStartMusic = 418, kPlaySoundSample = 417, kPlaySoundClass = 416, kPlayVideo = 427;
constexpr int kPlayCampaignVideo = 410, kShowMessage = 426, kSetEndPicture = 414, kLeaveGame = 423;
constexpr int kAddMissionName = 412, kAddCampaignName = 413, kSetLoadingSteps = 2228;
constexpr int kCloseScreensAfterLoading = 2227, kGetMissionSetMask = 424, kSetParameterFiles1 = 2216;

TEST_F(CampaignFrontTest, GameTimeIsTheTimeOfDayOfTheTickCounter)
{
    // A day is 0x4000 ticks, or 256 units of 64 ticks. 0x1800 is 6144, and 6144 / 64 = 96 = 0x60.
    GameRecord().tickCount = 0x1800;
    EXPECT_EQ(Call(kGetGameTicks, {}), 0x1800u);
    EXPECT_EQ(Call(kGetGameTime, {}), 0x60u);

    // Time 10 is tick 640 of a day. The counter stands at 6144, already past it, so the next match
    // lies in the following day at 0x4000 + 640.
    Call(kSetGameTime, {10});
    EXPECT_EQ(Call(kGetGameTime, {}), 10u);
    EXPECT_EQ(GameRecord().tickCount, 0x4000u + 640) << "forward into the next day, never back";
    Call(kSetGameTime, {10});
    EXPECT_EQ(GameRecord().tickCount, 0x8000u + 640) << "at 640 already: a whole day on";
    GameRecord().tickCount = 0x8000 + 100;
    Call(kSetGameTime, {10});
    EXPECT_EQ(GameRecord().tickCount, 0x8000u + 640) << "before 640 within the day: the same day";

    // Only a time of day is taken; larger values and negative ones change nothing.
    for (int32_t n : {256, 597, -1}) {
        Call(kSetGameTime, {uint32_t(n)});
        EXPECT_EQ(GameRecord().tickCount, 0x8000u + 640) << n;
    }
    // Within its day this is tick 0x3FC0 = 16320, and 16320 / 64 = 255, the last time of day there
    // is.
    GameRecord().tickCount = 0xFFFFC0;
    EXPECT_EQ(Call(kGetGameTime, {}), 255u);
}

TEST_F(CampaignFrontTest, CreatePlayerMakesTheCampaignsPlayerOfAKnownRace)
{
    // Rows 3 and 4 are made with races 2 and 0. The numbers 15 and -1 are refused with a race that
    // is otherwise accepted, and the races 1, 3 and -1 with numbers that are otherwise free, so a
    // row fails for one reason at a time.
    const struct {
        int32_t number, race, computer;
        bool made;
    } cases[] = {
        {3, 2, 1, true}, {4, 0, 0, true},   {15, 0, 1, false}, {-1, 0, 1, false},
        {5, 1, 1, false}, {6, 3, 1, false}, {7, -1, 0, false},
    };
    for (const auto& c : cases) {
        Call(kCreatePlayer, {uint32_t(c.number), uint32_t(c.race), uint32_t(c.computer), Str("x")});
        CPlayer* player = GetPlayerSlot(c.number);
        EXPECT_EQ(player != nullptr, c.made) << c.number << " race " << c.race;
        if (player == nullptr)
            continue;
        const SPlayerFacts facts = PlayerObjects::Get().GetFacts(player);
        EXPECT_EQ(facts.race, c.race);
        EXPECT_EQ(facts.local, c.computer == 0) << "only a human player is local";
        EXPECT_NE(facts.keepOnWorldRemoval, 0) << "marked as the campaign's";
        // The type is 2 for a computer player and 1 for a human one.
        EXPECT_EQ(player->playerType, c.computer != 0 ? 2 : 1);
        EXPECT_EQ(player->name.GetLength(), 0) << "the name argument is not used";
    }
    // A number already taken keeps its player.
    CPlayer* three = GetPlayerSlot(3);
    // Asks for a different race and a human this time; the unchanged pointer shows that player 3
    // was not replaced.
    Call(kCreatePlayer, {3, 0, 0, 0});
    EXPECT_EQ(GetPlayerSlot(3), three);
}

TEST_F(CampaignFrontTest, SideColoursOfPlayers)
{
    EnterPlayer(3)->SetSideColor(5);
    EXPECT_EQ(Call(kGetSideColor, {3}), 5u);
    EXPECT_EQ(Call(kGetSideColor, {4}), 0u) << "no player";
    EXPECT_EQ(Call(kGetSideColor, {uint32_t(-1)}), 0u);
    EXPECT_EQ(Call(kGetSideColor, {99}), 0u);
    // The order of the rows matters: 15 is stored first, so that the refused 16 and -1 have a
    // value to leave in place. The last row shows that 0 is a real colour.
    const struct {
        int32_t colour;
        uint32_t after;
    } cases[] = {{15, 15}, {16, 15}, {-1, 15}, {0, 0}};
    for (const auto& c : cases) {
        Call(kSetSideColor, {3, uint32_t(c.colour)});
        EXPECT_EQ(Call(kGetSideColor, {3}), c.after) << c.colour;
    }
    Call(kSetSideColor, {20, 1}); // no player of that number: nothing
}

TEST_F(CampaignFrontTest, SetLocalPlayerReusesTheOneController)
{
    // Worlds 0 and 2 exist before the players enter, and slot 1 stays empty on purpose for the
    // fallback rows below.
    EnterWorld(0, 0, 0, 64, 64);
    EnterWorld(2, 64, 0, 64, 64);
    CPlayer* zero = EnterPlayer(0);
    CPlayer* three = EnterPlayer(3);

    Call(kSetLocalPlayer, {3, 2});
    ASSERT_NE(GameRecord().interface, nullptr);
    EXPECT_EQ(GameRecord().interface->ControlledWorldPlayer(), three->GetWorldPlayer(2));
    // Kept to show that later calls point this same controller at another player rather than make
    // a new one.
    IGameInterface* controller = GameRecord().interface;

    // The two fallbacks differ. A bad world slot keeps the player and takes world slot 0; a bad
    // player number takes player 0 and drops the wanted slot as well, so {2, 2} ends in world slot
    // 0 although slot 2 holds a world. The final row returns to slot 2 to show that earlier
    // fallbacks leave nothing behind.
    const struct {
        uint32_t number, slot;
        CPlayer* player;
        int worldSlot;
    } cases[] = {
        {0, 0, zero, 0},
        {3, 1, three, 0},           // slot 1 holds no world: world slot 0
        {2, 2, zero, 0},            // no player 2: player 0 in world slot 0
        {4, 2, zero, 0},            // beyond the highest player: player 0
        {99, 2, zero, 0},           // out of range: player 0
        {uint32_t(-5), 9, zero, 0}, // both out of range
        {3, uint32_t(-1), three, 0},
        {3, 2, three, 2},
    };
    for (const auto& c : cases) {
        Call(kSetLocalPlayer, {c.number, c.slot});
        EXPECT_EQ(GameRecord().interface, controller) << c.number << "/" << c.slot;
        EXPECT_EQ(GameRecord().interface->ControlledWorldPlayer(), c.player->GetWorldPlayer(c.worldSlot))
            << c.number << "/" << c.slot;
        EXPECT_EQ(interfaces.alive, 1) << "no controller made beside the program's";
    }
}

TEST_F(CampaignFrontTest, SetLocalPlayerWithoutPlayersDoesNothing)
{
    // There is not even a player 0 to fall back on, so no controller is made.
    Call(kSetLocalPlayer, {5, 0});
    EXPECT_EQ(GameRecord().interface, nullptr);
    EXPECT_EQ(interfaces.alive, 0);
}

TEST_F(CampaignFrontTest, CamerasActOnTheNamedViewAndTheCurrentViewsMode)
{
    EnterWorld(1, 0, 0, 64, 64);
    // SetCameraInView(x, y, distance, alpha, view angle, lock, slot, view).
    Call(kSetCameraInView, {40, 50, 900, 64, uint32_t(-1), 0, 1, 2});
    EXPECT_EQ(views.log, (Log{"show 1 in 2", "mode locked", "snap 2", "set 2"}));
    ASSERT_EQ(views.last.size(), 5u);
    EXPECT_FLOAT_EQ(views.last[0], 40.0f);
    EXPECT_FLOAT_EQ(views.last[2], 900.0f);
    // Alpha counts 256 steps to a full turn: 64 * pi / 128 is pi / 2. The values are x, y,
    // distance, alpha and view angle, in that order.
    EXPECT_NEAR(views.last[3], 3.1415925f / 2, 1e-6) << "a quarter turn";
    EXPECT_LT(views.last[4], 0.0f) << "a negative value keeps the camera's own";
    views.log.clear();

    // Without a view argument the call goes to view -1, which stands for the current one.
    Call(kSetCamera, {1, 2, 3, 0, 0, 1, 1});
    EXPECT_EQ(views.log, (Log{"show 1 in -1", "mode free", "snap -1", "set -1"}));
    views.log.clear();

    // MoveCamera(x, y, distance, alpha, view angle, lock, slot, steps, turn[, view]): no jump.
    Call(kMoveCameraInView, {1, 2, 3, 128, 4, 1, 1, 30, 0, 0});
    Call(kMoveCamera, {1, 2, 3, 4, 5, 0, 1, 12, 1});
    EXPECT_EQ(views.log,
              (Log{"show 1 in 0", "mode free", "move 0 over 30 turning down", "show 1 in -1", "mode locked",
                   "move -1 over 12 turning up"}));
    EXPECT_NEAR(views.last[3], 4 * 3.1415925f / 128, 1e-6);
    views.log.clear();

    // Nothing for a slot without a world, a view outside -1..2 or one that does not exist.
    for (std::vector<uint32_t> words : {std::vector<uint32_t>{1, 2, 3, 4, 5, 0, 0, 1},
                                        std::vector<uint32_t>{1, 2, 3, 4, 5, 0, 4, 1},
                                        std::vector<uint32_t>{1, 2, 3, 4, 5, 0, 1, 3},
                                        std::vector<uint32_t>{1, 2, 3, 4, 5, 0, 1, uint32_t(-2)}})
        Call(kSetCameraInView, words);
    // With a single view, view 1 lies inside the accepted range and still does not exist.
    views.views = 1;
    Call(kSetCameraInView, {1, 2, 3, 4, 5, 0, 1, 1});
    // No view is current, so the form without a view argument has nothing to act on.
    views.current = -1;
    Call(kSetCamera, {1, 2, 3, 4, 5, 0, 1});
    EXPECT_TRUE(views.log.empty()) << ::testing::PrintToString(views.log);

    // A world the view may not show stops before the camera.
    views.current = 0;
    // The attempt to show the world is logged, but mode, snap and set do not follow once it is
    // refused.
    views.showAllowed = false;
    Call(kSetCamera, {1, 2, 3, 4, 5, 0, 1});
    EXPECT_EQ(views.log, (Log{"show 1 in -1"}));
}

TEST_F(CampaignFrontTest, SavedCamerasOfViews)
{
    Call(kSaveCamera, {});
    Call(kRestoreCamera, {});
    // Only -1 and 2 reach the views; 3 and -2 leave no line in the log. View -1 gives the same
    // lines as the calls without a view.
    for (int32_t view : {-1, 2, 3, -2}) {
        Call(kSaveCameraOfView, {uint32_t(view)});
        Call(kRestoreCameraOfView, {uint32_t(view)});
    }
    EXPECT_EQ(views.log, (Log{"save -1", "restore -1", "save -1", "restore -1", "save 2", "restore 2"}));
}

TEST_F(CampaignFrontTest, InterfaceFlagsPartsAndTab)
{
    Call(kEnableCameraScroll, {0});
    Call(kEnableOption24, {0});
    // The bits are inverted: 1 << 23 and 1 << 24 mean switched off. Any nonzero argument, such as
    // the 7 below, clears the bit.
    EXPECT_EQ(views.flags, (1u << 23) | (1u << 24)) << "set while the option is off";
    Call(kEnableCameraScroll, {7});
    EXPECT_EQ(views.flags, 1u << 24);

    // A reference to the live mission state, so each check below reads what the latest call left.
    uint32_t& parts = MissionManager().State().interfaceFlags;
    parts = 0;
    Call(kShowInterfaceParts, {0, 1});
    EXPECT_TRUE(views.log.empty()) << "no parts: no layout";
    Call(kShowInterfaceParts, {0xFFFFFFFF, 1});
    EXPECT_EQ(parts, 0x07FFFFFFu) << "cut to 27 bits";
    // Cut to 27 bits, 0xF8000005 is 5; taking bits 0 and 2 out of 0x07FFFFFF leaves 0x07FFFFFA.
    // The high bits have no effect.
    Call(kShowInterfaceParts, {0xF8000005, 0});
    EXPECT_EQ(parts, 0x07FFFFFAu);
    EXPECT_EQ(views.log, (Log{"layout", "layout"}));

    Call(kSelectTab, {2});
    EXPECT_TRUE(screens.log.empty()) << "no interface";
    // Gives the local interface that the same call lacked above; the tab is then selected once.
    EnterWorld(0, 0, 0, 64, 64);
    EnterPlayer(0);
    Call(kSetLocalPlayer, {0, 0});
    Call(kSelectTab, {2});
    EXPECT_EQ(screens.log, (Log{"tab 2"}));
}

TEST_F(CampaignFrontTest, MusicAndSoundsNeedANameAndAClass)
{
    Call(kStartMusic, {Str("Theme")});
    Call(kStartMusic, {0});
    Call(kPlaySoundSample, {Str("Click")});
    Call(kPlaySoundSample, {0});
    // Classes 0 and 9 are the ends of the accepted range; 10 and -1 play nothing. A plain sample
    // is logged with class -1.
    for (int32_t soundClass : {0, 9, 10, -1})
        Call(kPlaySoundClass, {Str("Boom"), uint32_t(soundClass)});
    Call(kPlaySoundClass, {0, 3});
    EXPECT_EQ(sounds.log, (Log{"music Theme", "sample Click -1", "sample Boom 0", "sample Boom 9"}));
}

TEST_F(CampaignFrontTest, VideosMessagesAndLeavingTheGame)
{
    Call(kPlayCampaignVideo, {Str("Intro"), Str("text"), 3});
    // In the front end a video is not played at once: its name and value wait in the loading
    // state, and the screen log keeps just the first one.
    GameRecord().state = eGameFrontEnd;
    Call(kPlayCampaignVideo, {Str("Outro"), 0, 4});
    EXPECT_EQ(screens.log, (Log{"video Intro/text/3"}));
    EXPECT_EQ(LoadingState().videoPending, 1) << "the front end plays it next";
    EXPECT_EQ(LoadingState().videoName, "Outro");
    EXPECT_EQ(LoadingState().videoValue, 4);
    screens.log.clear();

    Call(kPlayVideo, {Str("Missing")});
    EXPECT_TRUE(screens.log.empty()) << "no interface, no file";

    Call(kShowMessage, {Str("keyText")});
    // Leaving works without a name and with a name that has no file; the file decides the flag
    // alone.
    Call(kLeaveGame, {0});
    Call(kLeaveGame, {Str("Levels\\NoSuchFile.mis")});
    EXPECT_EQ(screens.log, (Log{"message keyText", "leave", "leave"}));
    EXPECT_EQ(views.flags & (1u << 21), 0u) << "only a loose file sets the flag";
}

// With its file there, a video is recorded as seen in the profile and played; a loose file named
// by LeaveGame sets the flag that ends the program when the front end comes back.
TEST_F(CampaignFrontTest, VideoAndLeaveFilesThatExist)
{
    // Holds the real files for the length of the test. They are registered under names with
    // backslashes, the form the built-ins look for: the script says "Intro" and the file is
    // Video\Intro.twv.
    testsupport::TempDir dir;
    dir.Write("Video/Intro.twv", "video");
    dir.Write("Levels/Farewell.mis", "farewell");
    FileSystem().RegisterPath(dir.Path().string().c_str(), "Video\\Intro.twv");
    FileSystem().RegisterPath(dir.Path().string().c_str(), "Levels\\Farewell.mis");
    // A fresh profile, so that the count of seen videos below starts from nothing.
    CurrentProfile() = SPlayerProfile();

    Call(kPlayVideo, {Str("Intro")});
    EXPECT_TRUE(screens.log.empty()) << "no interface yet";
    EnterWorld(0, 0, 0, 64, 64);
    EnterPlayer(0);
    Call(kSetLocalPlayer, {0, 0});
    Call(kPlayVideo, {Str("Intro")});
    // Outro has no registered file, so it is neither played nor recorded: the list still has one
    // entry after three calls.
    Call(kPlayVideo, {Str("Outro")});
    EXPECT_EQ(screens.log, (Log{"video Intro//0"}));
    EXPECT_EQ(Profiles().GetCampaignVideoList().GetCount(), 1);

    Call(kLeaveGame, {Str("Levels\\Farewell.mis")});
    EXPECT_EQ(views.flags & (1u << 21), 1u << 21);
}

TEST_F(CampaignFrontTest, LoadingScreenValues)
{
    Call(kSetEndPicture, {Str("End")});
    EXPECT_EQ(LoadingState().pictureName, "End");
    Call(kSetEndPicture, {0});
    EXPECT_EQ(LoadingState().pictureName, "") << "null clears it";
    // The count of steps is at least 1: 5 is kept, while 0 and -3 become 1.
    for (auto [n, expected] : {std::pair{5, 5}, {0, 1}, {-3, 1}}) {
        Call(kSetLoadingSteps, {uint32_t(n)});
        EXPECT_EQ(LoadingState().loadingCount, expected) << n;
    }
    // Cleared first, so that the 1 below can only come from the call.
    LoadingState().resultsPending = 0;
    Call(kCloseScreensAfterLoading, {});
    EXPECT_EQ(LoadingState().resultsPending, 1);
    MissionManager().State().availableWorlds = 5;
    EXPECT_EQ(Call(kGetMissionSetMask, {}), 5u);
}

TEST_F(CampaignFrontTest, ProfileListsMoveNamesBetweenThem)
{
    SPlayerProfile& profile = CurrentProfile();
    // The profile is shared by the whole program, so it is reset here and again at the end;
    // otherwise names would leak into other tests.
    profile = SPlayerProfile();
    Call(kAddMissionName, {Str("Alpha")});
    EXPECT_EQ(Profiles().HasDisabledCampaignName("Alpha"), 1);
    // Enabling a campaign also takes its name off the disabled list, so a name added first as a
    // mission moves from one list to the other.
    Call(kAddCampaignName, {Str("ALPHA")});
    EXPECT_EQ(Profiles().HasDisabledCampaignName("Alpha"), 0) << "compared without regard to case";
    EXPECT_EQ(Profiles().HasCampaignName("Alpha"), 1);
    Call(kAddCampaignName, {Str("alpha")});
    EXPECT_EQ(profile.enabledCampaigns.GetCount(), 1) << "once";

    GameRecord().state = eGameFrontEnd;
    Call(kAddCampaignName, {Str("Beta")});
    // A null name, again in the front-end state, where nothing is added.
    Call(kAddCampaignName, {0});
    EXPECT_EQ(Profiles().HasCampaignName("Beta"), 0) << "only in a game";
    profile = SPlayerProfile();
}

// Only the front end loads parameter files; the race table follows the loaded files.
TEST_F(CampaignFrontTest, ParameterFilesOnlyInTheFrontEnd)
{
    const int races = RaceTable().GetCount();
    // With no races to begin with, the unchanged count and the later 0 could not be told apart.
    ASSERT_GT(races, 0);
    Call(kSetParameterFiles1, {Str("Parameters\\Other.par")});
    EXPECT_EQ(RaceTable().GetCount(), races) << "nothing in a game";
    GameRecord().state = eGameFrontEnd;
    // The same call as before; only the game state differs, so the state alone accounts for the
    // change.
    Call(kSetParameterFiles1, {Str("Parameters\\Other.par")});
    EXPECT_EQ(RaceTable().GetCount(), 0) << "the program's files (none here) and their races";
}

} // namespace
} // namespace campaign_front_test
