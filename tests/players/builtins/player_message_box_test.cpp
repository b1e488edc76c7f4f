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

std::vector<std::u16string> g_boxes;
bool g_boxShown = true;

bool RecordBox(const char16_t* text)
{
    g_boxes.emplace_back(text);
    return g_boxShown;
}

} // namespace

// The announcements of the players' scripts (a script's message, a player's end of game) go to
// the message box the program bound, and to the screen text only while no box can be shown.
TEST(PlayerMessageBox, AnnouncementsGoToTheBoundBoxElseToTheScreenText)
{
    CPrintedLines lines;
    IScreenTextPrinter* previous = SetScreenTextPrinter(&lines);
    IPlayerScriptHost host;
    host.ShowMessageBox(u"unbound");
    EXPECT_EQ(lines.printed, "\nunbound");

    g_boxes.clear();
    g_boxShown = true;
    SetPlayerMessageBox(&RecordBox);
    lines.printed.clear();
    host.ShowMessageBox(u"in a box");
    host.ShowEndOfGameMessage(u"defeated");
    host.ShowEndOfGameMessage(u"again");
    EXPECT_EQ(g_boxes, (std::vector<std::u16string>{u"in a box", u"defeated"}));
    EXPECT_EQ(lines.printed, "");

    g_boxShown = false;
    host.ShowMessageBox(u"no skins yet");
    EXPECT_EQ(lines.printed, "\nno skins yet");

    SetPlayerMessageBox(nullptr);
    SetScreenTextPrinter(previous);
}
