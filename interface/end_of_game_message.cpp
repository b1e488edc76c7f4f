/*
 * Puts the end-of-game text in a message box and records quit requests, both by way of the shared
 * interface state.
 */
#include "interface/end_of_game_message.h"

#include "interface/controller/game_interface.h"
#include "interface/interface_state.h"
#include "interface/layout/input_dispatch.h"
#include "interface/layout/interface_layout.h"
#include "ui/message_box.h"

int ShowEndGameMessage(const char16_t* text)
{
    SInterfaceState& s = InterfaceState();
    if (text == nullptr) {
        s.endMissionAnswer = kIdYes;
        return 1;
    }
    // A nonzero mark means this game's text was already shown, so no second box opens.
    if (CGameInterface* controller = InterfaceController(); controller != nullptr && controller->MarkEndMessageShown())
        return 1;
    // A style file without the message's own look gets the default box.
    if (ShowMessageBox(CRefWString(text), 0, nullptr, &s.endMissionAnswer, GetSkinRecord(kSkinEndMessage)) == nullptr)
        ShowMessageBox(CRefWString(text), 0, nullptr, &s.endMissionAnswer);
    return 1;
}

void ShowEndGameMessageNet(const char16_t* text) { ShowEndGameMessage(text); }

void SetQuitRequest(int afterDialog)
{
    // Flags are only added, so an earlier request stays set beside the new one.
    InterfaceState().flags |= afterDialog == 1 ? kInterfaceQuitOnDialogEnd : kInterfaceQuitOnFrontEnd;
}
