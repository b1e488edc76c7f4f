#pragma once
// Dialogs built from the program's dialog resources (resources/*.rc, read by
// platform/resources/dialog_template.h) and the control factory. The dialog rectangle and every
// item's rectangle are in dialog units (turned into pixels by the toolkit's scale factors); the
// text of buttons and static items is a translation key. Standard window classes (by atom) make
// the toolkit's buttons, edit boxes, static texts, list boxes, scroll bars and combo boxes; six
// class names of the game's own ("msctls_trackbar32", "msctls_progress32", "SysTabControl32",
// "Tex", "Video", "AnimButton", matched without regard to case) make its track bars, progress
// bars, tab controls, pictures, videos and animated 3-D buttons. Extended templates give each
// item's extended style to the factory; classic ones give 0 and create each control as soon as
// it is read.

#include "ui/dialog.h"

#include <cstdint>

// Factory kinds of the class names; the standard classes use their atoms (0x80 to 0x85).
constexpr int32_t kControlKindTrackBar = 0;
constexpr int32_t kControlKindProgress = 1;
constexpr int32_t kControlKindTabs = 2;
constexpr int32_t kControlKindPicture = 3;
constexpr int32_t kControlKindVideo = 4;
constexpr int32_t kControlKindAnimButton = 5;
constexpr int32_t kControlAtomButton = 0x80;
constexpr int32_t kControlAtomEdit = 0x81;
constexpr int32_t kControlAtomStatic = 0x82;
constexpr int32_t kControlAtomListBox = 0x83;
constexpr int32_t kControlAtomScrollBar = 0x84;
constexpr int32_t kControlAtomComboBox = 0x85;

// The factory kind of a class name, -1 for a name that is none of the six.
int32_t ControlKindOfClass(const char* className);

// Makes one control of a template item in the dialog: 1 when the kind is known (even when the
// control refused to be created), 0 for an unknown kind.
int CreateDialogControl(CDialog* dialog, int32_t kind, const SUiRect& rect, uint32_t style, uint32_t extendedStyle,
                        int32_t id, int32_t titleOrdinal, const CRefWString& text);
