// The end of a game on the screen: the victory or defeat text in a box over the paused game, shown
// once per game; OK, Return or Escape end the game (here: the program's quit); a script's end
// without a text ends it at once.

#include "interface/end_of_game_message.h"
#include "interface/player_script_host.h"

#include "core/io/files/file_system.h"
#include "platform/settings/settings.h"
#include "tests/interface/order_path_fixture.h"
#include "tests/interface/viewport_fixture.h"
#include "ui/controls/control.h"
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
    // The open box, or null.
    CDialog* Box()
    {
        for (int32_t i = 0; i < toolkit.GetWindowCount(); ++i)
            if (auto* dialog = dynamic_cast<CDialog*>(toolkit.GetWindow(i));
                dialog != nullptr && dialog->GetItem(kEndOfGameOk) != nullptr && dialog->IsAlive())
                return dialog;
        return nullptr;
    }
    int Boxes()
    {
        int count = 0;
        for (int32_t i = 0; i < toolkit.GetWindowCount(); ++i)
            if (auto* dialog = dynamic_cast<CDialog*>(toolkit.GetWindow(i)); dialog != nullptr && dialog->IsAlive())
                count += dialog->GetItem(kEndOfGameOk) != nullptr ? 1 : 0;
        return count;
    }
    // The box's texts, its OK button's caption among them.
    std::string Texts()
    {
        std::string texts;
        for (int32_t i = 0; CUIElement* child = Box()->GetChild(i); ++i)
            if (auto* control = dynamic_cast<CTextControl*>(child))
                texts += ToNarrowString(control->GetText().GetText()).GetText() + std::string("|");
        return texts;
    }
};

TEST(EndOfGameMessage, TheTextStaysOverThePausedGameUntilThePlayerEndsIt)
{
    const struct {
        const char* what;
        int key; // 0: the OK button
    } ways[] = {{"OK", 0}, {"Return", 13}, {"Escape", 27}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        SEndOfGameScope f;
        f.endOfGame.ShowEndOfGameMessage(u"Defeat. You have lost the game.");
        ASSERT_NE(f.Box(), nullptr);
        EXPECT_EQ(f.Texts(), "Defeat. You have lost the game.|translateDialogButtonOK|") << "the text and OK";
        EXPECT_TRUE(f.pacing.paused);
        EXPECT_TRUE(f.endOfGame.IsEndOfGameMessageShown());
        // One message per game.
        f.endOfGame.ShowEndOfGameMessage(u"Victory! You have won the game.");
        EXPECT_EQ(f.Boxes(), 1);
        f.toolkit.SendTimerToTopWindows();
        EXPECT_EQ(f.pacing.quits, 0) << "it waits for the player";
        if (way.key != 0)
            f.toolkit.RouteKeyDown(uint32_t(way.key), 0);
        else
            f.Box()->SendMessage(0, kEndOfGameOk, 0);
        EXPECT_EQ(f.Box(), nullptr);
        EXPECT_EQ(f.pacing.quits, 1);
    }
    // A new game may show its own message; a null text ends the game without one.
    SEndOfGameScope f;
    f.endOfGame.ResetForNewGame();
    f.endOfGame.ShowEndOfGameMessage(nullptr);
    EXPECT_EQ(f.Box(), nullptr);
    EXPECT_EQ(f.pacing.quits, 1);
}

} // namespace end_of_game_message_test
