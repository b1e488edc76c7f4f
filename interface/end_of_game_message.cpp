#include "interface/end_of_game_message.h"

#include "core/text/translation.h"
#include "interface/layout/interface_layout.h"
#include "interface/layout/viewport_placement.h"
#include "ui/controls/button.h"
#include "ui/controls/control.h"
#include "ui/toolkit.h"
#include "world/game/game_services.h"
#include "world/missions/mission_manager.h"
#include "world/world_list.h"

namespace {

constexpr uint32_t kDialogStyle = 0x10400001;
constexpr uint32_t kControl = kStyleVisible | kStylePopup;
constexpr uint32_t kCentredText = 1;
constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 104;
constexpr int32_t kMargin = 12;
constexpr int32_t kRowHeight = 24;
constexpr int32_t kButtonWidth = 80;
// The look of the box: the framed fill of the hover texts.
constexpr int32_t kBoxSkin = 19;

bool BuildBox(CDialog* dialog, const CRefWString& text)
{
    const SUiRect client = dialog->GetClientRect();
    TRefPtr<CStaticText> label = TRefPtr<CStaticText>::Adopt(new CStaticText);
    if (!label->Create(text, kControl | kCentredText,
                       {client.left + kMargin, client.top + kMargin, client.right - kMargin,
                        client.bottom - 2 * kMargin - kRowHeight},
                       dialog, 0xFFFF, nullptr))
        return false;
    const int32_t left = (client.left + client.right - kButtonWidth) / 2;
    const int32_t top = client.bottom - kMargin - kRowHeight;
    TRefPtr<CButton> ok = TRefPtr<CButton>::Adopt(new CButton);
    return ok->Create(CRefWString(Translate("translateDialogButtonOK")), kControl,
                      {left, top, left + kButtonWidth, top + kRowHeight}, dialog, kEndOfGameOk, nullptr);
}

} // namespace

// The end of the game ends the mission, whose results follow (the results screen, when the
// mission's snapshot holds a player). Without a mission, and without a front end to return to,
// it ends the program.
void EndTheGame()
{
    if (GetWorldSlot(0) == nullptr) {
        GameServices().pacing->PostQuit();
        return;
    }
    PauseGame(0);
    MissionManager().RequestMissionEndFromInterface();
}

int32_t EndOfGameDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    switch (message) {
    case 1:
        PauseGame(1);
        break;
    case 0:
        if (wparam == kEndOfGameOk) {
            dialog->EndDialog(1);
            return 1;
        }
        break;
    case 256:
        if ((lparam & 0xFF) == 13 || (lparam & 0xFF) == 27) {
            dialog->EndDialog(1);
            return 1;
        }
        break;
    case 2:
        EndTheGame();
        break;
    default:
        break;
    }
    return DefaultDialogProc(dialog, message, wparam, lparam);
}

bool OpenEndOfGameBox(const char16_t* text)
{
    TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
    if (dialog->Create(kDialogStyle, CenterRectOnScreen(kWidth, kHeight), GetSkinRecord(kBoxSkin)) == 0 ||
        !BuildBox(dialog.Get(), CRefWString(text)))
        return false;
    dialog->Open(EndOfGameDialogProc, 0, 1, 0);
    return true;
}
