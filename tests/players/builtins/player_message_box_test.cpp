#include "core/text/screen_print.h"
#include "players/builtins/player_script_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CPrintedLines final : public IScreenTextPrinter {
public:
    int Print(std::string_view text) override
    {
        printed += text;
        return 0;
    }
    std::string printed;
};

class CRecordedBoxes final : public IPlayerMessageBox {
public:
    bool Show(const char16_t* text) override
    {
        boxes.emplace_back(text);
        return true;
    }
    std::vector<std::u16string> boxes;
};

} // namespace

// The announcements of the players' scripts (a script's message, a player's end of game) go to
// the message box the program bound, and always to the screen text (and the log).
TEST(PlayerMessageBox, AnnouncementsGoToTheBoundBoxElseToTheScreenText)
{
    CPrintedLines lines;
    IScreenTextPrinter* previous = ProgramContext().Bind<IScreenTextPrinter>(&lines);
    IPlayerScriptHost host;
    host.ShowMessageBox(u"unbound");
    EXPECT_EQ(lines.printed, "\nunbound");

    CRecordedBoxes recorded;
    ProgramContext().Bind<IPlayerMessageBox>(&recorded);
    lines.printed.clear();
    host.ShowMessageBox(u"in a box");
    host.ShowEndOfGameMessage(u"defeated");
    host.ShowEndOfGameMessage(u"again");
    EXPECT_EQ(recorded.boxes, (std::vector<std::u16string>{u"in a box", u"defeated"}));
    EXPECT_EQ(lines.printed, "\nin a box\ndefeated");

    ProgramContext().Bind<IPlayerMessageBox>(nullptr);
    ProgramContext().Bind<IScreenTextPrinter>(previous);
}
