#pragma once
// The toolkit's message box: a centred, modal dialog with a message and a row of standard
// buttons whose captions come from the translation of "translateInterfaceStandardButtons" (split
// at ";": OK, Cancel, Yes, No, Retry, Abort, Ignore). The type word picks the button set (low four
// bits: 0 OK, 1 OK Cancel, 2 Abort Retry Ignore, 3 Yes No Cancel, 4 Yes No, 5 Retry Cancel, 7
// Cancel; the rest none), the default button (bits 8-10), pausing the game while it is open
// (0x1000, when the game is not paused already) and the open parameter (0x2000 makes it 0).
//
// It never waits: the box is in the window list when the function returns, and the pressed
// button's id (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No) reaches the caller's
// procedure or, with the default procedure, the caller's answer variable (-1 until then).

#include "ui/dialog.h"

#include <cstdint>

class CSkin;

// Type bits.
constexpr uint32_t kMessageBoxButtonsMask = 0xF;
constexpr uint32_t kMessageBoxDefaultShift = 8;
constexpr uint32_t kMessageBoxDefaultMask = 0x700;
constexpr uint32_t kMessageBoxPause = 0x1000;
constexpr uint32_t kMessageBoxParameterZero = 0x2000;

// Button ids.
constexpr int32_t kIdOk = 1;
constexpr int32_t kIdCancel = 2;
constexpr int32_t kIdAbort = 3;
constexpr int32_t kIdRetry = 4;
constexpr int32_t kIdIgnore = 5;
constexpr int32_t kIdYes = 6;
constexpr int32_t kIdNo = 7;

// Shows the box; null when it could not be made. Null skins: skin table entries 0 (dialog) and
// 2 (text); the buttons use entry 3. With lift the box moves up by its buttons' distance from its
// top. The answer variable, when given, must outlive the box.
CDialog* ShowMessageBox(const CRefWString& message, uint32_t type, DialogProc procedure = nullptr,
                        int32_t* answer = nullptr, CSkin* dialogSkin = nullptr, CSkin* textSkin = nullptr,
                        bool lift = false);
// The same for an 8-bit message (system code page).
CDialog* ShowMessageBoxA(const char* message, uint32_t type, DialogProc procedure = nullptr, int32_t* answer = nullptr,
                         CSkin* dialogSkin = nullptr, CSkin* textSkin = nullptr, bool lift = false);
// A box with the text and an OK button, nobody waiting for the answer (the players' script
// announcements); false when it could not be shown (no skins loaded yet).
bool ShowNoticeBox(const char16_t* text);
// The procedure of boxes shown without one: a button ends the box, stores its id in the answer
// variable and resumes a game the box paused.
int32_t QuestionDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
