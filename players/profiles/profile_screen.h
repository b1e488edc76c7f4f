#pragma once
// The profile screen of the front end: a list of the profiles (control 1240), a name field
// (1241), a delete button (1366) and OK (1). The screen's flow is here; the dialog it runs in is
// the toolkit's, reached through IProfileScreenDialog, which the front end binds when it shows
// the screen.
//
// - Opening fills the list with every profile and selects the first entry.
// - Delete asks whether the selected profile should go; the answer is looked at on the next
//   timer message, and on Yes the entry leaves the list and the profile's folder is deleted.
// - OK (or Enter) with a name typed: a name beginning with '#', '$', '%' or '@', or holding '<',
//   is refused with a message; otherwise the profile of that name is loaded, or created and
//   loaded, and the screen ends. With no name typed, the selected profile is loaded.
// - A double click on an entry loads that profile and ends the screen as OK does.

#include "core/text/ref_string.h"

class CProfiles;

namespace ProfileScreenControl {
constexpr int kOk = 1;
constexpr int kList = 1240;
constexpr int kName = 1241;
constexpr int kDelete = 1366;
} // namespace ProfileScreenControl

// The message box answer for Yes.
constexpr int kMessageBoxYes = 6;

class IProfileScreenDialog {
public:
    virtual ~IProfileScreenDialog() = default;
    // The list (control 1240).
    virtual void ListAppend(const CRefWString& text) = 0;
    virtual void ListDelete(int index) = 0;
    // The selected index, negative when none.
    virtual int ListSelection() = 0;
    virtual void ListSelect(int index) = 0;
    virtual CRefWString ListText(int index) = 0;
    // The name field (control 1241).
    virtual CRefWString NameText() = 0;
    // A message box with Yes and No for the translation key; the answer (6 for Yes) is stored
    // into *answer when the player gives it.
    virtual void AskYesNo(const char* key, int* answer) = 0;
    // A message box with the translation of the key.
    virtual void ShowMessage(const char* key) = 0;
    // The screen is done (1 for OK).
    virtual void EndScreen(int result) = 0;
};

class CProfileScreen {
public:
    // The program's profiles unless others are given.
    explicit CProfileScreen(IProfileScreenDialog& dialog, CProfiles* profiles = nullptr);

    void OnOpen();
    // A button (OK, Delete) or Enter (as OK).
    void OnCommand(int control);
    void OnTimer();
    // A double click on the list entry.
    void OnDoubleClick(int index);

    // The stored answer of the deletion question (-1 when none is waiting).
    int PendingAnswer() const { return m_answer; }

private:
    CProfiles& Target() const;
    void Confirm();
    void AskDeletion();
    // Loads the profile; on success the screen ends with OK.
    bool LoadAndEnd(const CRefWString& name);

    IProfileScreenDialog& m_dialog;
    CProfiles* m_profiles;
    int m_answer = -1;
    int m_deleteIndex = -1;
    CRefString m_deletePath;
};
