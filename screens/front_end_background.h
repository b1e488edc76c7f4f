#pragma once
// The full-screen picture that screens of the front end and several in-game screens (save and
// load, campaign choice, results, video) stand over: a plain window with one picture control
// (item 55539) whose texture is chosen from the screen code of the screen it stands behind,
// through the background links of "Interface\BkgLinks.dat" and a chain of fallbacks that always
// ends at the default picture (code 0). The screen that uses it makes it, holds it while it is
// shown and ends it with itself. Its procedure also finishes a quit that the player confirmed in
// a message box while no game runs.

#include "core/text/ref_string.h"
#include "ui/dialog.h"

#include <cstdint>

class FrontEndBackgroundWindow : public CDialog {
public:
    static constexpr int32_t kKind = 14;
    int32_t DialogKind() const { return kKind; }

    // Over the rectangle, modal, with the picture of the screen code (second code -1: none).
    int OpenForScreen(const SUiRect& rect, uint32_t code, int32_t secondCode, int pausing);
    // The same with the picture of a name (null or unknown: the default picture).
    int OpenWithPicture(const SUiRect& rect, const char* picture, int pausing);

    // The picture chosen for the codes, and for a name.
    static void PictureForScreen(uint32_t code, int32_t secondCode, CRefString* out);
    static void PictureForName(const char* picture, CRefString* out);

private:
    int OpenWith(const SUiRect& rect, const CRefString& picture, int pausing);
};

int32_t FrontEndBackgroundProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
