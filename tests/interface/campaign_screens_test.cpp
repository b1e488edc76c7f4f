// The interface's answers to the campaign built-ins that reach its screens and to the player
// built-ins that reach this machine's camera and message box: the player's camera moves through
// the campaign's camera service, messages go where the campaign's messages go, the tabbed panel
// switches its tab and leaving the game answers yes to leaving, without quitting the program.
#include "core/console/console.h"
#include "core/console/console_entry.h"
#include "core/io/files/file_system.h"
#include "interface/campaign_screens.h"
#include "interface/campaign_views.h"
#include "interface/interface_state.h"
#include "ui/message_box.h"
#include "interface/controller/controller_services.h"
#include "interface/layout/interface_layout.h"
#include "interface/layout/interface_mode.h"
#include "interface/player_script_host.h"
#include "platform/settings/settings.h"
#include "tests/interface/viewport_fixture.h"
#include "ui/controls/tab_control.h"
#include "ui/ui_fakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace campaign_screens_test {
namespace {

using interfacetest::SViewportScope;

// The campaign's screens as a test sees them: the messages they were given.
class CRecordingScreens : public ICampaignScreens {
public:
    void ShowMessage(const CRefWString& text) override { messages.emplace_back(text.View()); }
    std::vector<std::u16string> messages;
};

TEST(PlayerScriptHostTest, ThePlayersCameraMovesThroughTheCampaignsCameraService)
{
    SViewportScope scope;
    scope.AddWorld(0);
    scope.MakeController();
    SetInterfaceMode(1, 0);
    CInterfaceCampaignViews views;
    ProgramContext().Bind<ICampaignViews>(&views);
    CInterfacePlayerScriptHost host;

    CCamera* camera = Cameras().ViewCamera(0);
    ASSERT_NE(camera, nullptr);
    const float distance = camera->distance;
    host.SetCamera(300, 400, -1, 64, -1, 1, 0);
    EXPECT_FLOAT_EQ(camera->x, 300.0f);
    EXPECT_FLOAT_EQ(camera->y, 400.0f);
    EXPECT_FLOAT_EQ(camera->distance, distance) << "a negative value keeps the camera's own";
    EXPECT_EQ(camera->smoothing, 0) << "set at once";

    host.MoveCamera(20, 30, -1, -1, -1, 1, 0, 40, 1);
    EXPECT_EQ(camera->smoothing, 1) << "moved over its steps";
    camera->smoothing = 0;
    host.MoveCamera(20, 30, -1, -1, -1, 1, 3, 40, 1);
    EXPECT_EQ(camera->smoothing, 0) << "a world slot without a world moves nothing";
    ProgramContext().Bind<ICampaignViews>(nullptr);
}

TEST(PlayerScriptHostTest, MessageBoxesGoWhereTheCampaignsMessagesGo)
{
    CRecordingScreens screens;
    ProgramContext().Bind<ICampaignScreens>(&screens);
    CInterfacePlayerScriptHost host;
    host.ShowMessageBox(u"Eliminated");
    host.ShowMessageBox(nullptr);
    EXPECT_EQ(screens.messages, (std::vector<std::u16string>{u"Eliminated", u""}));
    ProgramContext().Bind<ICampaignScreens>(nullptr);
}

int g_quits = 0;
void CountQuit() { ++g_quits; }

TEST(CampaignScreensTest, LeavingTheGameAnswersYesToLeavingAndDoesNotQuitTheProgram)
{
    // The program registers "Quit"; here a stand-in counts it (the console keeps the first).
    CConsoleEntry().MakeCommand(&CountQuit, "Quit").Register();
    const int before = g_quits;
    InterfaceState().endMissionAnswer = -1;
    CInterfaceCampaignScreens screens;
    screens.RequestLeaveGame();
    EXPECT_EQ(g_quits, before);
    // The interface's next timer message carries the yes out: the game goes to the front end.
    EXPECT_EQ(InterfaceState().endMissionAnswer, kIdYes);
    InterfaceState().endMissionAnswer = -1;
}

TEST(CampaignScreensTest, TheTabbedPanelSwitchesToTheTab)
{
    SViewportScope scope;
    // The sample scheme's skins (the tab control's among them).
    CRecordingRenderer renderer;
    Settings().UseMemory();
    scope.toolkit.SetRenderer(&renderer);
    FileSystem().Reset();
    FileSystem().MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
    ASSERT_EQ(scope.toolkit.ReloadInterfaceSkins("Interface\\Default.dat"), 1);
    CInterfaceCampaignScreens screens;
    screens.SelectTab(1); // no panel: nothing happens

    scope.state.listPanel = TRefPtr<CDialog>::Adopt(new CDialog);
    ASSERT_NE(scope.state.listPanel->Create(0x10400001, {0, 300, 300, 480}, nullptr), 0);
    // The scheme's tab control and tab page skins, as the interface's dialogs take them.
    TRefPtr<CTabControl> tabs = TRefPtr<CTabControl>::Adopt(new CTabControl);
    ASSERT_TRUE(tabs->Create(kStyleVisible | kStylePopup, {10, 310, 290, 470}, scope.state.listPanel.Get(), 40,
                             GetSkinRecord(27)));
    std::vector<TRefPtr<CTabPage>> pages;
    const SUiRect body = tabs->GetClientRect();
    for (const char16_t* title : {u"A", u"B", u"C"}) {
        pages.push_back(TRefPtr<CTabPage>::Adopt(new CTabPage));
        ASSERT_EQ(pages.back()->Create(0x10000001, {0, 0, body.Width(), body.Height()}, GetSkinRecord(29)), 1);
        const CRefWString name(title);
        ASSERT_EQ(tabs->InsertPage(tabs->GetPageCount(), pages.back().Get(), &name, nullptr), 1);
    }
    tabs->SelectPage(0);
    screens.SelectTab(2);
    EXPECT_EQ(tabs->GetCurrent(), 2);
    screens.SelectTab(3);
    screens.SelectTab(-1);
    EXPECT_EQ(tabs->GetCurrent(), 2) << "tabs the panel does not have are ignored";
    tabs = TRefPtr<CTabControl>();
    scope.state.listPanel = TRefPtr<CDialog>();
    scope.toolkit.FreeInterfaceStyle();
    FileSystem().Reset();
}


// The controller's screens as a test sees them: the videos it finds and shows.
class CVideoServices : public IControllerServices {
public:
    bool VideoFileExists(const std::string& file) override { return file == "intro0.twv"; }
    void RecordVideoName(const std::string& name) override { seen.push_back(name); }
    void ShowVideoScreen(const std::string& name) override { shown.push_back(name); }
    std::vector<std::string> seen, shown;
};

TEST(CampaignScreensTest, ACampaignsVideoPlaysWhenItsFileIsThere)
{
    SViewportScope scope;
    scope.AddWorld(0);
    scope.MakeController();
    CVideoServices services;
    ProgramContext().Bind<IControllerServices>(&services);
    CInterfaceCampaignScreens screens;
    screens.ShowVideo("intro0", "", 0);
    screens.ShowVideo("missing", "", 0);
    screens.ShowVideo("", "", 0);
    EXPECT_EQ(services.shown, (std::vector<std::string>{"intro0"}));
    EXPECT_EQ(services.seen, (std::vector<std::string>{"intro0"})) << "the profile notes the video as seen";
    ProgramContext().Bind<IControllerServices>(nullptr);
}

} // namespace
} // namespace campaign_screens_test
