/*
 * Writes lobby results and announcements to the screen text for hosts that keep the base methods,
 * and offers announcements to a bound message box as well. The end-of-game message passes a
 * once-per-game flag and then takes the ordinary message box path.
 */
#include "players/builtins/player_script_host.h"

#include "core/text/screen_print.h"
#include "core/text/code_page.h"

namespace {
IPlayerScriptHost g_default;
const TServiceSlot<IPlayerScriptHost> g_hostSlot{"IPlayerScriptHost", &g_default};
const TServiceSlot<IPlayerMessageBox> g_messageBoxSlot{"IPlayerMessageBox", nullptr};

const char* StatusName(int status)
{
    switch (status) {
    case 0:
        return "defeat";
    case 1:
        return "victory";
    default:
        return "no result";
    }
}
} // namespace

void IPlayerScriptHost::SetLobbyPlayStatus(int status)
{
    m_lastStatus = status;
    ScreenPrintf("\nLobby play status: %s", StatusName(status));
}

void IPlayerScriptHost::ShowEndOfGameMessage(const char16_t* text)
{
    if (m_endMessageShown)
        return;
    // Set before the box is shown, so a later call returns above until ResetForNewGame clears the
    // flag.
    m_endMessageShown = true;
    ShowMessageBox(text);
}

void IPlayerScriptHost::ShowMessageBox(const char16_t* text)
{
    // The line goes to the screen text (and with it the log) whether or not a box shows it.
    if (IPlayerMessageBox* box = g_messageBoxSlot.Find())
        box->Show(text != nullptr ? text : u"");
    const std::string line = text != nullptr ? ToUtf8(text) : std::string();
    ScreenPrintf("\n%s", line.c_str());
}

IPlayerScriptHost& PlayerScriptHost() { return g_hostSlot.Get(); }
