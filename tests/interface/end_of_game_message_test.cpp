// The end of a game on the screen: the victory or defeat text in the standard message box, shown
// once per game; its OK writes the end-mission answer, which the interface windows' procedure
// turns into the front end on the next frame; a script's end without a text answers Yes at once.
// The quit requests set the interface's two quit flags.

#include "interface/end_of_game_message.h"
#include "interface/interface_state.h"
#include "interface/player_script_host.h"
#include "interface/front_end/interface_window_proc.h"
#include "interface/session/order_session.h"
#include "players/builtins/player_script_host.h"

#include "core/io/files/file_system.h"
#include "platform/settings/settings.h"
#include "tests/interface/order_path_fixture.h"
#include "tests/interface/viewport_fixture.h"
#include "ui/controls/control.h"
#include "ui/message_box.h"
#include "ui/ui_fakes.h"
#include "world/game/game_services.h"

#include <gtest/gtest.h>

#include <string>

namespace end_of_game_message_test {

struct SEndOfGameScope : interfacetest::SViewportScope {
    CRecordingRenderer renderer;
    ordertest::CFakePacing pacing;
    IGamePacingService* previousPacing = GameServices().pacing;
    CInterfacePlayerScriptHost endOfGame;

    SEndOfGameScope()
    {
        Settings().UseMemory();
        toolkit.SetRenderer(&renderer);
        FileSystem().Reset();
        FileSystem().MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
        EXPECT_EQ(toolkit.ReloadInterfaceSkins("Interface\\Default.dat"), 1);
        GameServices().pacing = &pacing;
    }
    ~SEndOfGameScope()
    {
        while (CDialog* box = Box())
            box->EndDialog(-1);
        GameServices().pacing = previousPacing;
        toolkit.FreeInterfaceStyle();
        FileSystem().Reset();
    }
    // The open message boxes (those with an OK button), the last one shown, or null.
    CDialog* Box(int* count = nullptr)
    {
        CDialog* last = nullptr;
        int n = 0;
        for (int32_t i = 0; i < toolkit.GetWindowCount(); ++i)
            if (auto* dialog = dynamic_cast<CDialog*>(toolkit.GetWindow(i));
                dialog != nullptr && dialog->IsAlive() && dialog->GetItem(kIdOk) != nullptr) {
                last = dialog;
                ++n;
            }
        if (count != nullptr)
            *count = n;
        return last;
    }
};

TEST(EndOfGameMessage, TheTextIsShownOnceAndItsOkEndsTheGame)
{
    SEndOfGameScope f;
    SInterfaceState& s = InterfaceState();
    f.endOfGame.ShowEndOfGameMessage(u"Defeat. You have lost the game.");
    ASSERT_NE(f.Box(), nullptr) << f.toolkit.GetWindowCount();
    EXPECT_TRUE(f.endOfGame.IsEndOfGameMessageShown());
    EXPECT_FALSE(f.pacing.paused) << "the game goes on behind the box";
    // One message per game.
    f.endOfGame.ShowEndOfGameMessage(u"Victory! You have won the game.");
    int boxes = 0;
    f.Box(&boxes);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(s.endMissionAnswer, -1) << "it waits for the player";
    f.Box()->SendMessage(0, kIdOk, 0);
    EXPECT_EQ(f.Box(), nullptr);
    EXPECT_EQ(s.endMissionAnswer, kIdOk);
    EXPECT_EQ(f.pacing.quits, 0) << "the front end comes back instead of the program ending";
}

TEST(EndOfGameMessage, AScriptsEndWithoutATextAnswersYesAtOnce)
{
    SEndOfGameScope f;
    f.endOfGame.ShowEndOfGameMessage(nullptr);
    EXPECT_EQ(f.Box(), nullptr);
    EXPECT_EQ(InterfaceState().endMissionAnswer, kIdYes);
}

TEST(EndOfGameMessage, QuitRequestsSetTheirFlag)
{
    const struct {
        int afterDialog;
        uint32_t flag;
    } cases[] = {{1, kInterfaceQuitOnDialogEnd}, {0, kInterfaceQuitOnFrontEnd}};
    for (const auto& c : cases) {
        SEndOfGameScope f;
        InterfaceState().flags &= ~(kInterfaceQuitOnDialogEnd | kInterfaceQuitOnFrontEnd);
        SetQuitRequest(c.afterDialog);
        EXPECT_EQ(InterfaceState().flags & (kInterfaceQuitOnDialogEnd | kInterfaceQuitOnFrontEnd), c.flag);
    }
}

// The end-mission answer, looked at once a frame: Yes (the game menu's end question) and OK (the
// end-of-game message) leave for the front end; a player who ends a game set up from the menus or
// a network game tells the lobby that it no longer plays, and a network game closes its session.
// No changes nothing.
TEST(EndOfGameMessage, TheAnswerLeavesTheGameAndTheSession)
{
    struct CRecordingSession : IOrderSession {
        int closed = 0;
        void CloseSession() override { ++closed; }
    };
    struct CRecordingLobby : IPlayerScriptHost {
        std::vector<int> statuses;
        void SetLobbyPlayStatus(int status) override { statuses.push_back(status); }
    };
    const struct {
        const char* name;
        EGameState state;
        int32_t answer;
        bool leaves;
        int lobbyReports, closes;
    } cases[] = {
        {"no", eGameSingle, kIdNo, false, 0, 0},
        {"yes in a skirmish", eGameSingle, kIdYes, true, 1, 0},
        {"the message's OK in a skirmish", eGameSingle, kIdOk, true, 0, 0},
        {"yes in a network game", eGameNetwork, kIdYes, true, 1, 1},
        {"OK in a network game", eGameNetwork, kIdOk, true, 0, 1},
        {"yes in a campaign", eGameCampaign, kIdYes, true, 0, 0},
    };
    for (const auto& c : cases) {
        SEndOfGameScope f;
        CRecordingSession session;
        CRecordingLobby lobby;
        ProgramContext().Bind<IOrderSession>(&session);
        ProgramContext().Bind<IPlayerScriptHost>(&lobby);
        GameRecord().state = c.state;
        f.state.mode = 0;
        f.state.endMissionAnswer = c.answer;
        TRefPtr<CDialog> window = TRefPtr<CDialog>::Adopt(new CDialog);
        ASSERT_NE(window->Create(0x10400001, {0, 0, 10, 10}, nullptr), 0);
        InterfaceWindowProc(window.Get(), 275, 0, 0);
        EXPECT_EQ(f.state.endMissionAnswer, -1) << c.name;
        EXPECT_EQ(GameRecord().state == eGameFrontEnd, c.leaves) << c.name;
        EXPECT_EQ(int(lobby.statuses.size()), c.lobbyReports) << c.name;
        if (!lobby.statuses.empty()) {
            EXPECT_EQ(lobby.statuses[0], 0) << c.name;
        }
        EXPECT_EQ(session.closed, c.closes) << c.name;
        ProgramContext().Bind<IOrderSession>(nullptr);
        ProgramContext().Bind<IPlayerScriptHost>(nullptr);
    }
}

} // namespace end_of_game_message_test
