#pragma once
// The chat line: a one-line window with an edit box (item 8484) that Return over a view opens
// above the docked windows. Outside network games the typed line runs as a console command when
// Return ends it; Esc closes it without running anything. Opening any other dialog closes it
// (the toolkit removes a focused dialog that holds item 8484).
//
// In a network game a label in front of the edit box names the addressee (chat_addressee.h); Up
// and Down step through those that can receive, and Return sends the text to them through the
// session. With nobody left to receive the line does not open.

#include "ui/dialog.h"
#include "ui/ui_rect.h"

// Item of the addressee label in front of the edit box.
constexpr int32_t kChatLabelItem = 1387;
// Skin record of the chat line's edit box.
constexpr int32_t kSkinChatEdit = 50;

// Where the chat line goes for the current layout: above viewport 0's bottom and the docked
// windows, clear of the console strip. Empty without viewport 0.
SUiRect ChatLineRect();
// Opens the chat line as a modal window that takes the typing; 1 (also when nothing opens).
int OpenChatLine();
// The chat line's dialog procedure.
int32_t ChatDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
