// The end of a game on the screen: the victory or defeat text in the standard message box, shown
// once per game; its OK writes the end-mission answer, which the interface windows' procedure
// turns into the front end on the next frame; a script's end without a text answers Yes at once.
// The quit requests set the interface's two quit flags.

#include "interface/end_of_game_message.h"
#include "interface/interface_state.h"
#include "interface/player_script_host.h"

#include "core/io/file_system.h"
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

} // namespace end_of_game_message_test
