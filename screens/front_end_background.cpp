/*
 * Chooses the texture path for a background picture and opens a dialog window that shows it.
 * OpenForScreen starts from screen codes and OpenWithPicture from a name; both resolve a path
 * first and then meet in OpenWith, which creates the window, gives it the picture control and
 * opens it with FrontEndBackgroundProc.
 */
#include "screens/front_end_background.h"

#include "core/io/files/file_system.h"
#include "core/text/resource_path.h"
#include "interface/front_end/front_end.h"
#include "interface/interface_state.h"
#include "interface/layout/background_links.h"
#include "ui/controls/picture_controls.h"
#include "ui/message_box.h"
#include "world/game/game_record.h"
#include "world/game/game_state.h"

namespace {

constexpr uint32_t kStringBackground = 5641;
constexpr uint32_t kWindowStyle = 0x10400001;

bool Known(const char* path)
{
    SFileInfo info;
    return path != nullptr && path[0] != 0 && FileSystem().FindFile(path, &info) != nullptr;
}

bool CodePicture(uint32_t code, CRefString* out)
{
    if (ResourceFileExists(kStringBackground, "", code & 0xFFFF) == 0)
        return false;
    FormatResourcePath(out, kStringBackground, "", code & 0xFFFF);
    return true;
}

void DefaultPicture(CRefString* out) { FormatResourcePath(out, kStringBackground, "", 0u); }

} // namespace

// Candidates run from the most specific to the least. For code 0x1234 these are the link of
// 0x1234, picture 0x1234, the picture of the second code, picture 0x1200 and finally picture 0.
void FrontEndBackgroundWindow::PictureForScreen(uint32_t code, int32_t secondCode, CRefString* out)
{
    CRefString link;
    // A link counts only if its target file can be found, so a link to a missing file falls
    // through to the numbered pictures.
    if (LookupBackgroundLinkById(code & 0xFFFF, &link) != 0 && Known(link.GetText())) {
        *out = link;
        return;
    }
    if (CodePicture(code, out))
        return;
    if (secondCode != -1 && CodePicture(uint32_t(secondCode), out))
        return;
    if (CodePicture(code & 0xFF00, out))
        return;
    DefaultPicture(out);
}

void FrontEndBackgroundWindow::PictureForName(const char* picture, CRefString* out)
{
    CRefString link;
    if (picture != nullptr && LookupBackgroundLink(picture, &link) != 0 && Known(link.GetText())) {
        *out = link;
        return;
    }
    if (Known(picture)) {
        *out = picture;
        return;
    }
    DefaultPicture(out);
}

int FrontEndBackgroundWindow::OpenWith(const SUiRect& rect, const CRefString& picture, int pausing)
{
    // The window has to exist before the picture control, which is created with it as parent.
    if (Create(kWindowStyle, rect, nullptr) == 0)
        return 0;
    TRefPtr<CTextureImage> image = TRefPtr<CTextureImage>::Adopt(new CTextureImage);
    image->CreateA(picture.GetText(), kBackgroundPictureStyle, kBackgroundPictureRect, rect, this,
                   kBackgroundPictureItem);
    Open(FrontEndBackgroundProc, 0, 1, pausing);
    return 1;
}

int FrontEndBackgroundWindow::OpenForScreen(const SUiRect& rect, uint32_t code, int32_t secondCode, int pausing)
{
    CRefString picture;
    PictureForScreen(code, secondCode, &picture);
    return OpenWith(rect, picture, pausing);
}

int FrontEndBackgroundWindow::OpenWithPicture(const SUiRect& rect, const char* picture, int pausing)
{
    CRefString chosen;
    PictureForName(picture, &chosen);
    return OpenWith(rect, chosen, pausing);
}

int32_t FrontEndBackgroundProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    if (message == 275 && GameRecord().state == eGameCampaign) {
        SInterfaceState& s = InterfaceState();
        if (s.endMissionAnswer == kIdOk || s.endMissionAnswer == kIdYes) {
            // Resetting the answer before the state change makes one confirmation act only once,
            // even if the message comes again.
            s.endMissionAnswer = -1;
            SetGameState(eGameFrontEnd);
            return 1;
        }
    }
    return DefaultDialogProc(dialog, message, wparam, lparam);
}
