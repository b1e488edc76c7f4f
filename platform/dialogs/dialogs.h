#pragma once
// Modal dialogs made from dialog templates (dialog_template.h), shown with GTK 3. A dialog's
// behaviour lives in a procedure object: it is told when the dialog opens, when a control is
// used (the control's id and a notification: 0 for a click, 1 for a new list selection) and when
// the dialog goes; it reads and changes the controls through IDialog and ends the dialog with a
// result. Changes the procedure makes itself send no notifications.
//
// Dialog units become pixels with the base units of the template's 8-point font (6 x 13 pixels
// for 4 x 8 units). Without a display (no X server) no dialog can be shown: DialogsAvailable is
// false and RunModalDialog returns kDialogNotShown.
//
// Depends on GTK 3 (in the implementation only).

#include "platform/resources/dialog_template.h"

#include <string>

namespace platform {

enum class EMessageButtons { Ok, YesNo };

// Answers of a message box.
constexpr int kAnswerOk = 1;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;
// The result of a dialog that could not be shown.
constexpr int kDialogNotShown = -100;
// List notifications.
constexpr int kNotifyClicked = 0;
constexpr int kNotifySelectionChanged = 1;

class IDialogProcedure;

class IDialog {
public:
    virtual ~IDialog() = default;

    virtual bool HasControl(int id) const = 0;
    // A control's text; id 0 is the dialog's caption.
    virtual std::string GetText(int id) const = 0;
    virtual void SetText(int id, const std::string& text) = 0;
    virtual void Show(int id, bool shown) = 0;
    virtual void Check(int id, bool checked) = 0;
    virtual bool IsChecked(int id) const = 0;

    // List boxes and combo boxes: lines in order, the current line (-1 for none).
    virtual void ClearList(int id) = 0;
    virtual void AddLine(int id, const std::string& line) = 0;
    virtual int CurrentLine(int id) const = 0;
    virtual void SetCurrentLine(int id, int line) = 0;
    // The distance of a list's tab stop, in dialog units.
    virtual void SetTabStop(int id, int dialogUnits) = 0;

    // Greys the whole dialog out while it is busy (or gives it back).
    virtual void Enable(bool enabled) = 0;
    // Delivers the command `id` (notification 0) once the current one is done.
    virtual void PostCommand(int id) = 0;
    virtual void End(int result) = 0;

    virtual int MessageBox(const std::string& text, const std::string& caption, EMessageButtons buttons) = 0;
    // A modal dialog owned by this one; its result.
    virtual int RunChild(const SDialogTemplate& layout, IDialogProcedure& procedure) = 0;
};

class IDialogProcedure {
public:
    virtual ~IDialogProcedure() = default;
    virtual void OnInit(IDialog& dialog) = 0;
    virtual void OnCommand(IDialog& dialog, int id, int notification) = 0;
    virtual void OnDestroy(IDialog& /*dialog*/) {}
};

// Whether dialogs can be shown (a display is there); asked once, then remembered.
bool DialogsAvailable();
// Runs the dialog until its procedure ends it: the result it ended with, kDialogNotShown when
// no dialog can be shown.
int RunModalDialog(const SDialogTemplate& layout, IDialogProcedure& procedure);
// A message box without owner: kAnswerOk, kAnswerYes or kAnswerNo (kAnswerOk without display).
int ShowMessageBox(const std::string& text, const std::string& caption, EMessageButtons buttons);

} // namespace platform
