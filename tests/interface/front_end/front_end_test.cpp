// The front end's screen machine over the program's dialog resources: a screen's own resource,
// else its kind's, else the background alone; the profile screen's own procedure sees its
// opening, and a new player typed there goes on to the main menu; the version label of the main menu, once; the exit question and the code that leaves
// at once; the quit request when the front end comes back (also left by a campaign script that
// leaves the game for a loose file); the slide show's buttons.

#include "interface/front_end/front_end.h"

#include "core/io/files/file_system.h"
#include "interface/campaign_screens.h"
#include "interface/campaign_views.h"
#include "interface/front_end/interface_window_proc.h"
#include "interface/layout/interface_layout.h"
#include "platform/system/data_protection.h"
#include "players/campaign/campaign_front_builtins.h"
#include "players/profiles/profile_screen.h"
#include "players/profiles/profiles.h"
#include "support/temp_dir.h"
#include "tests/script/script_test_fakes.h"
#include "tests/interface/interface_fakes.h"
#include "tests/interface/layout/layout_fixture.h"
#include "ui/controls/button.h"
#include "ui/message_box.h"
#include "ui/ui_fakes.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"

#include <gtest/gtest.h>

#include <string>

namespace front_end_test {

struct CCountingPacing : IGamePacingService {
    int quits = 0;
    void PostQuit() override { ++quits; }
};

// The front end on a 640 x 480 screen, with the sample data's pictures.
struct SFrontEndScope {
    SInterfaceScope scope;
    CRecordingRenderer renderer;
    CCountingPacing pacing;
    IGamePacingService* previousPacing = GameServices().pacing;

    SFrontEndScope()
    {
        scope.toolkit.SetRenderer(&renderer);
        // Plain looks for the texts, the buttons and the dialogs.
        for (const int32_t record : {0, 2, 3, kSkinQuestionBox})
            layouttest::AddSkin(scope.toolkit, record, 0, 0, 0, 1, 1);
        scope.state.mode = kInterfaceModeFrontEnd;
        scope.state.screenWidth = 640;
        scope.state.screenHeight = 480;
        GameRecord().state = eGameFrontEnd;
        GameServices().pacing = &pacing;
        FileSystem().Reset();
        FileSystem().MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
    }
    ~SFrontEndScope()
    {
        CloseInterfaceWindows(0);
        GameServices().pacing = previousPacing;
        GameRecord().state = eGameStarting;
        FileSystem().Reset();
    }
    CDialog* Screen() { return scope.state.frontEndScreen.Get(); }
    CDialog* Background() { return scope.state.frontEndBackground.Get(); }
    int32_t Code() const { return int32_t(scope.state.screenCode & 0xFFFF); }
};

TEST(FrontEnd, AScreenIsItsOwnResourceElseItsKindsElseTheBackgroundAlone)
{
    SFrontEndScope f;
    // The main menu of campaign index 2 has no resource of its own: the main menu's.
    ASSERT_EQ(ShowFrontEndScreen(0x0201), 1);
    EXPECT_EQ(f.Code(), 0x0201);
    ASSERT_NE(f.Screen(), nullptr);
    EXPECT_NE(f.Screen()->GetItem(3), nullptr) << "the skirmish button";
    ASSERT_NE(f.Background(), nullptr);
    EXPECT_NE(f.Background()->GetItem(kBackgroundPictureItem), nullptr);
    // The campaign screen has no resource at all: its background alone.
    ASSERT_EQ(ShowFrontEndScreen(0x0208), 1);
    EXPECT_EQ(f.Screen(), nullptr);
    EXPECT_NE(f.Background(), nullptr);
    // A campaign's mission selection, which its games come back to, cannot be made yet: the
    // main menu instead of a background without a way on.
    ASSERT_EQ(ShowFrontEndScreen(0x0112), 1);
    EXPECT_EQ(f.Code(), 1);
    ASSERT_NE(f.Screen(), nullptr);
    EXPECT_NE(f.Screen()->GetItem(3), nullptr);
    // The player profiles: the screen is known to its own procedure when it opens, which sets
    // itself up then (before, the screen's buttons ended it with their codes unseen).
    ASSERT_EQ(ShowFrontEndScreen(0), 1);
    ASSERT_NE(f.Screen(), nullptr);
    EXPECT_NE(f.scope.state.screenState, nullptr);
}

// A new player's name typed on the profile screen makes the profile and loads it; loading applies
// the profile's options, which lay the front end out again as the program's options do (the
// profile screen is made anew meanwhile), and the main menu follows all the same.
TEST(FrontEnd, ANewPlayerTypedOnTheProfileScreenGoesOnToTheMainMenu)
{
    SFrontEndScope f;
    testsupport::TempDir dir;
    FileSystem().SetOutputPath(dir.Path().string().c_str());
    SetUserDataKeyPath(dir.File("keys/protection.key"));
    struct CLayingOutHost : IProfileHost {
        void ApplyOptionsRecord(const SOptionsRecord& record) override
        {
            IProfileHost::ApplyOptionsRecord(record);
            ::LayoutInterface(640, 480, "", 0);
        }
    } host;
    Profiles().SetHost(&host);
    ASSERT_EQ(ShowFrontEndScreen(0), 1);
    ASSERT_NE(f.Screen(), nullptr);
    f.Screen()->SetItemText(ProfileScreenControl::kName, u"Eve");
    InterfaceWindowProc(f.Screen(), 0, ProfileScreenControl::kOk, 0);
    EXPECT_EQ(f.Code(), 1) << "the main menu";
    ASSERT_NE(f.Screen(), nullptr);
    EXPECT_NE(f.Screen()->GetItem(3), nullptr) << "the skirmish button";
    EXPECT_EQ(std::u16string(Profiles().Current().name.View()), u"Eve");
    Profiles().SetHost(nullptr);
    SetUserDataKeyPath("");
    // The loaded profile goes with the test's folder.
    Profiles().Current() = SPlayerProfile{};
}

TEST(FrontEnd, TheMainMenuShowsItsVersionLabelOnce)
{
    SFrontEndScope f;
    ASSERT_EQ(ShowFrontEndScreen(1), 1);
    const auto labels = [&] {
        int count = 0;
        for (int32_t i = 0; i < f.Background()->GetChildCount(); ++i)
            if (auto* control = dynamic_cast<CControl*>(f.Background()->GetChild(i)))
                count += control->GetId() == kVersionLabelItem ? 1 : 0;
        return count;
    };
    EXPECT_EQ(labels(), 1);
    InterfaceWindowProc(f.Screen(), 1, 0, 0);
    InterfaceWindowProc(f.Background(), 1, 0, 0);
    EXPECT_EQ(labels(), 1);
}

TEST(FrontEnd, TheExitAsksFirstAndCode22LeavesAtOnce)
{
    SFrontEndScope f;
    ASSERT_EQ(ShowFrontEndScreen(1), 1);
    CDialog* menu = f.Screen();
    ASSERT_NE(menu, nullptr);
    // The exit button asks; nothing ends until the answer is there.
    EXPECT_EQ(InterfaceWindowProc(menu, 0, 21, 0), 1);
    EXPECT_EQ(f.Screen(), menu);
    EXPECT_EQ(f.pacing.quits, 0);
    // No answers no.
    f.scope.state.exitAnswer = 7;
    InterfaceWindowProc(menu, 275, 0, 0);
    EXPECT_EQ(f.scope.state.exitAnswer, -1);
    EXPECT_EQ(f.pacing.quits, 0);
    // Yes ends the screen with the exit code, which quits.
    InterfaceWindowProc(menu, 0, 21, 0);
    f.scope.state.exitAnswer = 6;
    InterfaceWindowProc(menu, 275, 0, 0);
    EXPECT_EQ(f.pacing.quits, 1);

    ASSERT_EQ(ShowFrontEndScreen(1), 1);
    EXPECT_EQ(InterfaceWindowProc(f.Screen(), 0, 22, 0), 1);
    EXPECT_EQ(f.pacing.quits, 2) << "code 22 leaves without a question";
}

TEST(FrontEnd, TheQuitRequestEndsTheProgramWhenTheFrontEndComesBack)
{
    SFrontEndScope f;
    f.scope.state.flags |= kInterfaceQuitOnFrontEnd;
    EXPECT_EQ(ShowFrontEndScreen(-1), 1);
    EXPECT_EQ(f.pacing.quits, 1);
    EXPECT_EQ(f.Background(), nullptr);
    EXPECT_EQ(f.Screen(), nullptr);
}

// A campaign script that leaves the game naming a loose file of the data (as a mission run from
// its own file does) ends the program when the front end comes back; with a name that is no
// loose file the player is back in the menus. Either way the interface answers yes to leaving.
TEST(FrontEnd, LeavingTheGameForALooseFileEndsTheProgramWhenTheFrontEndComesBack)
{
    constexpr int kLeaveGame = 423;
    CInterfaceCampaignViews views;
    CInterfaceCampaignScreens screens;
    ProgramContext().Bind<ICampaignViews>(&views);
    ProgramContext().Bind<ICampaignScreens>(&screens);
    BindCampaignFrontBuiltins(true);
    const struct {
        const char* name;
        int quits;
    } rows[] = {{"Interface\\Default.dat", 1}, {"Levels\\NoSuchLevel.mis", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SFrontEndScope f;
        f.scope.state.endMissionAnswer = -1;
        CFakeGuestMemory memory;
        CallFromHost(kLeaveGame, {memory.StoreText(row.name)}, &memory);
        EXPECT_EQ(f.scope.state.endMissionAnswer, kIdYes);
        EXPECT_EQ(ShowFrontEndScreen(-1), 1);
        EXPECT_EQ(f.pacing.quits, row.quits);
        EXPECT_EQ(f.Background() != nullptr, row.quits == 0) << "the menus show only when the program goes on";
        f.scope.state.endMissionAnswer = -1;
    }
    BindCampaignFrontBuiltins(false);
    ProgramContext().Bind<ICampaignViews>(nullptr);
    ProgramContext().Bind<ICampaignScreens>(nullptr);
}

// The sample data has the slides 0x0014 and 0x0114: the first has no previous button, the last
// no next one, and each has its exit button.
TEST(FrontEnd, TheSlideShowOffersTheSlidesThatExist)
{
    SFrontEndScope f;
    ASSERT_EQ(ShowFrontEndScreen(0x0014), 1);
    ASSERT_NE(f.Background(), nullptr);
    EXPECT_NE(f.Background()->GetItem(0x0016), nullptr) << "exit";
    EXPECT_NE(f.Background()->GetItem(0x0114), nullptr) << "next";
    auto* next = dynamic_cast<CButton*>(f.Background()->GetItem(0x0114));
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->GetStateBits() & kScreenCodeButton, 0u) << "the next slide's code ends the screen";
    ASSERT_EQ(ShowFrontEndScreen(0x0114), 1);
    EXPECT_NE(f.Background()->GetItem(0x0116), nullptr) << "exit";
    EXPECT_NE(f.Background()->GetItem(0x0014), nullptr) << "previous";
    EXPECT_EQ(f.Background()->GetItem(0x0214), nullptr) << "no slide 2";
    // A slide's button ends the screen with its code, and the next slide follows.
    InterfaceWindowProc(f.Background(), 0, 0x0014, 0);
    EXPECT_EQ(f.Code(), 0x0014);
}

} // namespace front_end_test
