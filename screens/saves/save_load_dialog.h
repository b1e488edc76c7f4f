#pragma once
// The save and load dialog: one dialog for saving the running game, loading a save in the game,
// and loading from the front end, where it shows one tab per campaign race that has saves of its
// own plus the skirmish tab. It lists the saves of a game mode (save_list.h), takes a typed
// description, saves as a new number, overwrites or deletes a save after a Yes/No question and
// checks a save (version, missing files, changed land) before loading it. Questions never wait:
// the message box writes its answer into the dialog's answer slot, which the dialog's timer
// polls. A save that fails says so in a message box and keeps the dialog open.
//
// The game interface opens it to save (0) and to load (1) over the game (return screen -1); the
// front end opens it for its load screens over the screen's background window, with the screen
// that follows when the dialog ends without loading (1 the main menu, which shows the tabs).

#include "core/text/ref_string.h"
#include "screens/saves/save_list.h"
#include "ui/dialog.h"

#include <cstdint>
#include <vector>

class CListBox;

namespace SaveLoadItem {
constexpr int32_t List = 1369;
constexpr int32_t Description = 1177;
constexpr int32_t Save = 40324;
constexpr int32_t Load = 1370;
constexpr int32_t Delete = 40341;
constexpr int32_t Cancel = 2;
constexpr int32_t Exit = 21;
constexpr int32_t Tabs = 1049;
} // namespace SaveLoadItem

// The dialog resources.
namespace SaveLoadResource {
constexpr uint16_t Save = 157;
constexpr uint16_t LoadInGame = 15542;
constexpr uint16_t LoadInFrontEnd = 15530;
constexpr uint16_t LoadWithTabs = 15540;
} // namespace SaveLoadResource

class CSaveLoadDialog : public CDialog {
public:
    static constexpr int32_t kKind = 17;
    int32_t DialogKind() const { return kKind; }

    enum EMode : int32_t { eSave = 0, eLoad = 1, eLoadWithTabs = 2 };
    enum EQuestion : int32_t { eNoQuestion = 0, eOverwrite = 1, eDelete = 2, eLoadChangedLand = 3 };

    ~CSaveLoadDialog() override;

    // The steps of the procedure.
    void Init();
    void OnSave();
    void OnLoad();
    void OnDelete();
    // Asks the question of a kind with the text of the key and its argument.
    void AskConfirmation(int32_t kind, const char* key, const CRefWString& argument);
    // 1 when the timer message was taken (a question waits or was answered).
    int OnConfirmAnswer();
    void OnEnded(int32_t result);

    // The list box of the current tab page (or the dialog's own), null without one; its list,
    // and the selected line (-1 none).
    CListBox* CurrentList();
    SSaveListEntry* CurrentEntry();
    int32_t SelectedLine();

    CDialog* parent = nullptr; // counted
    int32_t pausedByDialog = 0;
    int32_t mode = eSave;
    int32_t returnScreen = -1;
    int32_t pending = eNoQuestion;
    int32_t cancelled = 1;
    CRefWString defaultDescription;
    CRefString chosenFile;
    int32_t chosenMode = 0;
    std::vector<SSaveListEntry> lists;
    std::vector<SSaveNumbers> numbers;
    int32_t confirmationIndex = -1;

private:
    void BuildList(int32_t listMode, CListBox* box, size_t slot, bool writeIndex);
    void BuildTabs();
    void ShowError(const char* key, const CRefWString* argument);
    // Saves over a path; true when written (the console line follows), false after the error box.
    bool SaveTo(const char* path, const CRefWString& description);
    CRefWString TypedDescription();
};

// The program-wide answer slot of the dialog's questions: -1 while unanswered.
int32_t& SaveLoadAnswer();

// Makes and opens the dialog: mode 0 save or 1 load (1 with a return screen whose low byte is 1
// shows the tabs), the screen that follows in the front end (-1 in the game), and the background
// window it stands over (none in the game; the dialog ends it when it ends). The dialog, or null
// when it cannot be made.
TRefPtr<CSaveLoadDialog> ShowSaveLoadDialog(int32_t mode, int32_t returnScreen, CDialog* parent);

int32_t SaveLoadDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
