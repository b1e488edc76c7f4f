/*
 * Runs the dialog that lists saved games and lets the player save, load or delete one.
 * ShowSaveLoadDialog picks the layout and opens it with SaveLoadDialogProc, whose init message
 * fills lists and numbers, one slot per tab. Commands, keys and double clicks lead to OnSave,
 * OnLoad and OnDelete; where a yes or no is needed, AskConfirmation notes the question in pending
 * and the timer message lets OnConfirmAnswer act on the reply. A load itself waits for OnEnded,
 * which reads chosenFile, chosenMode and cancelled, so these must be set before EndDialog.
 */
#include "screens/saves/save_load_dialog.h"

#include "core/text/translate_format.h"
#include "core/text/translation.h"
#include "interface/front_end/front_end.h"
#include "interface/front_end/interface_window_proc.h"
#include "interface/interface_state.h"
#include "interface/layout/console_window.h"
#include "interface/layout/interface_layout.h"
#include "interface/layout/viewport_placement.h"
#include "platform/resources/dialog_template.h"
#include "players/race_table.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/controls/tab_control.h"
#include "ui/message_box.h"
#include "ui/skin.h"
#include "ui/toolkit.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/save/saved_game.h"

namespace {

constexpr uint32_t kMessageCommand = 0;
constexpr uint32_t kMessageInit = 1;
constexpr uint32_t kMessageEnded = 2;
constexpr uint32_t kMessageKeyUp = 257;
constexpr uint32_t kMessageTimer = 275;
constexpr uint32_t kMessageDoubleClick = 515;
constexpr uint32_t kKeyBackspace = 8;
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kYesNo = 4;
constexpr uint32_t kPageStyle = 0x10000001;
// The skins of the tab control and of its pages (frameless).
constexpr int32_t kTabControlSkinRecord = 27;
constexpr int32_t kTabPageSkinRecord = 29;
// The list box of a tab page: visible, in screen pixels, a vertical bar, notifying.
constexpr uint32_t kPageListStyle = 0x90A00020;
constexpr int32_t kExitKind = ScreenKind::ExitAsk;

bool InFrontEnd() { return GameRecord().state == eGameFrontEnd; }
// Null outside the front end, so boxes opened over a game are given no skin of their own.
CSkin* BoxSkin() { return InFrontEnd() ? GetSkinRecord(kSkinQuestionBox) : nullptr; }

// The code is the low 16 bits only; OnEnded keeps the upper bits when it stores a new one.
int32_t CurrentCode() { return int32_t(InterfaceState().screenCode & 0xFFFF); }
int32_t CurrentIndex() { return ScreenCodeIndex(CurrentCode()); }

void Centre(CDialog* box, const SUiRect& over)
{
    const SUiRect& r = box->GetRect();
    // Half of the leftover space goes on each side: a box 300 wide over an area from 0 to 800
    // lands at 250.
    box->MoveTo(over.left + (over.Width() - r.Width()) / 2, over.top + (over.Height() - r.Height()) / 2, 0);
}

bool RaceHasSaves(int32_t race) { return (GetRaceMenuFlags(race) & RaceMenuFlag::HasSaves) != 0; }

CSaveLoadDialog* AsDialog(CDialog* dialog) { return dynamic_cast<CSaveLoadDialog*>(dialog); }

} // namespace

int32_t& SaveLoadAnswer()
{
    // Static, so the address handed to a message box stays valid even when the dialog that asked
    // is gone. -1 means not answered yet.
    static int32_t answer = -1;
    return answer;
}

CSaveLoadDialog::~CSaveLoadDialog()
{
    // Gives back the reference taken in ShowSaveLoadDialog. Where OnEnded releases it itself, it
    // clears parent first, so it is not released twice.
    if (parent != nullptr)
        parent->Release();
}

CListBox* CSaveLoadDialog::CurrentList()
{
    // Every tab page has its own list box under the same item id, so the lookup must go through
    // the current page.
    if (auto* tabs = dynamic_cast<CTabControl*>(GetItem(SaveLoadItem::Tabs))) {
        CTabPage* page = tabs->GetPage(tabs->GetCurrent());
        return page != nullptr ? dynamic_cast<CListBox*>(page->GetItem(SaveLoadItem::List)) : nullptr;
    }
    return dynamic_cast<CListBox*>(GetItem(SaveLoadItem::List));
}

SSaveListEntry* CSaveLoadDialog::CurrentEntry()
{
    // Without tabs the one list is slot 0; with tabs the slot is the tab's index. The returned
    // pointer goes into lists and becomes invalid when BuildList enlarges it.
    size_t slot = 0;
    if (auto* tabs = dynamic_cast<CTabControl*>(GetItem(SaveLoadItem::Tabs))) {
        if (tabs->GetCurrent() < 0)
            return nullptr;
        slot = size_t(tabs->GetCurrent());
    }
    return slot < lists.size() ? &lists[slot] : nullptr;
}

int32_t CSaveLoadDialog::SelectedLine()
{
    CListBox* list = CurrentList();
    SSaveListEntry* entry = CurrentEntry();
    if (list == nullptr || entry == nullptr)
        return -1;
    const int32_t line = list->GetCurSel();
    // A result of 0 or more promises that CurrentEntry() is not null and has this row; callers
    // index with it unchecked.
    return line >= 0 && line < entry->names.GetCount() ? line : -1;
}

void CSaveLoadDialog::BuildList(int32_t listMode, CListBox* box, size_t slot, bool writeIndex)
{
    // Both vectors grow together, and before the references below are taken, because a resize can
    // move the elements.
    if (lists.size() <= slot) {
        lists.resize(slot + 1);
        numbers.resize(slot + 1);
    }
    SSaveListEntry& entry = lists[slot];
    SSaveNumbers& found = numbers[slot];
    ListSaveFiles(listMode, mode == eSave, &entry, &found);
    entry.mode = listMode;
    // Has to come before the box is filled, since box lines are used as row indexes.
    SortSaveList(entry, found);
    if (box == nullptr)
        return;
    uint64_t newest = 0;
    const int32_t line = FillSaveListBox(*box, entry, &newest);
    // A save list gets no index file and no preselected line, so a typed description makes a new
    // save unless the player picks a line to overwrite.
    if (writeIndex) {
        WriteSaveIndex(listMode, entry, found);
        if (line >= 0) {
            box->SetCurSel(line);
            box->ScrollToItem(line);
        }
    }
}

void CSaveLoadDialog::BuildTabs()
{
    auto* resourceTabs = dynamic_cast<CTabControl*>(GetItem(SaveLoadItem::Tabs));
    if (resourceTabs == nullptr)
        return;
    // The resource's control has the toolkit's default look, which the interface's style gives to
    // other windows; it is made again in its place with the interface's tab look (as the
    // briefing's tabs have it), whose tabs can hold the pages.
    const SUiRect at = resourceTabs->GetRect();
    // The rectangle was copied first because its control goes away here. The replacement takes the
    // same item id, so later GetItem calls find it.
    resourceTabs->Destroy();
    TRefPtr<CTabControl> made = TRefPtr<CTabControl>::Adopt(new CTabControl);
    if (!made->Create(kStyleVisible | kStylePopup, at, this, SaveLoadItem::Tabs, GetSkinRecord(kTabControlSkinRecord)))
        return;
    CTabControl* tabs = made.Get();
    std::vector<int32_t> modes;
    std::vector<CRefWString> titles;
    for (int32_t race = 0; race < RaceTable().GetCount(); ++race) {
        if (!RaceHasSaves(race))
            continue;
        CRefWString name;
        modes.push_back(race);
        titles.push_back(GetRaceName(name, race));
    }
    // Skirmish, mode 0, comes after the races; modes and titles must stay the same length, as one
    // index reads both.
    modes.push_back(0);
    titles.emplace_back(Translate("translateLoadTabSkirmish"));
    const SUiRect body = tabs->GetClientRect();
    int32_t best = -1;
    uint64_t bestTime = 0;
    for (size_t i = 0; i < modes.size(); ++i) {
        TRefPtr<CTabPage> page = TRefPtr<CTabPage>::Adopt(new CTabPage);
        if (page->Create(kPageStyle, {0, 0, body.Width(), body.Height()}, GetSkinRecord(kTabPageSkinRecord)) == 0 ||
            tabs->InsertPage(tabs->GetPageCount(), page.Get(), &titles[i], nullptr) == 0)
            continue;
        const SUiRect area = page->GetClientRect();
        TRefPtr<CListBox> box = TRefPtr<CListBox>::Adopt(new CListBox);
        box->Create(kPageListStyle, area, page.Get(), SaveLoadItem::List, nullptr);
        // Counted from the pages really inserted, not from i. If the page for i = 1 fails, i = 2
        // becomes slot 1, which is the tab index CurrentEntry looks up.
        const size_t slot = size_t(tabs->GetPageCount() - 1);
        BuildList(modes[i], box.Get(), slot, true);
        uint64_t newest = 0;
        // A tab without saves returns -1 and does not compete; the first tab with one wins even if
        // its time is 0.
        if (FindNewestSave(lists[slot], &newest) >= 0 && (best < 0 || newest > bestTime)) {
            // A strictly newer time wins: on equal times the earlier tab.
            best = int32_t(slot);
            bestTime = newest;
        }
    }
    tabs->SelectPage(best >= 0 ? best : 0);
}

void CSaveLoadDialog::Init()
{
    if (mode == eLoadWithTabs) {
        BuildTabs();
    } else {
        const int32_t listMode = returnScreen != -1 ? (returnScreen >> 8) & 0xFF : CurrentIndex();
        BuildList(CurrentIndex(), dynamic_cast<CListBox*>(GetItem(SaveLoadItem::List)), 0, mode != eSave);
        lists[0].mode = listMode;
        if (mode == eSave) {
            // The play time goes into defaultDescription itself, so OnConfirmAnswer can later
            // restore the very text shown here.
            AppendPlayTime(&defaultDescription);
            SetItemTextString(SaveLoadItem::Description, defaultDescription);
        }
    }
    if (CListBox* list = CurrentList())
        list->TakeFocus(0);
    // Only a game that is not yet paused is paused, and the flag records it; a pause that was
    // there before the dialog survives it.
    if (GameRecord().state < eGameEditor && !GameServices().pacing->IsGamePaused()) {
        PauseGame(1);
        pausedByDialog = 1;
    }
}

CRefWString CSaveLoadDialog::TypedDescription()
{
    CRefWString text;
    GetItemText(SaveLoadItem::Description, &text);
    return text;
}

void CSaveLoadDialog::ShowError(const char* key, const CRefWString* argument)
{
    CRefWString text;
    if (argument != nullptr)
        TranslateWithText(text, key, argument->GetText());
    else
        text = Translate(key);
    ShowMessageBox(text, 0, nullptr, nullptr, BoxSkin());
}

bool CSaveLoadDialog::SaveTo(const char* path, const CRefWString& description)
{
    // On 0 the false result makes OnSave and OnConfirmAnswer return before EndDialog.
    if (SaveGame(path, description.GetText(), 1) == 0) {
        // The dialog stays open: the player may try another description or cancel.
        ShowError("translateSaveLoadErrorSaveMessage", nullptr);
        return false;
    }
    ShowConsoleLine(Translate("translateConsoleSaveMessage"));
    return true;
}

void CSaveLoadDialog::OnSave()
{
    if (dynamic_cast<CTabControl*>(GetItem(SaveLoadItem::Tabs)) != nullptr && CurrentEntry() == nullptr)
        return;
    const CRefWString description = TypedDescription();
    if (description.IsEmpty())
        return;
    const int32_t line = SelectedLine();
    // A selected line means overwriting, and nothing is written yet: confirmationIndex keeps the
    // row asked about and OnConfirmAnswer does the save.
    if (line >= 0) {
        confirmationIndex = line;
        AskConfirmation(eOverwrite, "translateSaveLoadOverwriteMessage", CurrentEntry()->descriptions[size_t(line)]);
        return;
    }
    CRefString path;
    // The save dialog has its single list in slot 0. With no list at all, the empty SSaveNumbers
    // gives number 0.
    MakeSaveFileName(&path, NextSaveNumber(numbers.empty() ? SSaveNumbers{} : numbers[0]));
    if (!SaveTo(path.GetText(), description))
        return;
    cancelled = 0;
    EndDialog(-1);
}

void CSaveLoadDialog::OnDelete()
{
    const int32_t line = SelectedLine();
    if (line < 0)
        return;
    confirmationIndex = line;
    AskConfirmation(eDelete, "translateSaveLoadDeleteMessage", CurrentEntry()->descriptions[size_t(line)]);
}

void CSaveLoadDialog::OnLoad()
{
    const int32_t line = SelectedLine();
    SSaveListEntry* entry = CurrentEntry();
    if (line < 0 || entry == nullptr)
        return;
    const CRefString& file = entry->names[line];
    SSaveSummary summary;
    const int check = ReadSaveInfo(file.GetText(), &summary);
    CRefWString name;
    switch (check) {
    // Only the choice is stored here; OnEnded loads the file after the dialog has closed.
    case eSaveReady:
        chosenFile = file;
        chosenMode = entry->mode;
        cancelled = 0;
        EndDialog(-1);
        return;
    // The choice is stored before the question, so a yes has only to clear cancelled and end the
    // dialog.
    case eSaveLevelChanged:
        chosenFile = file;
        chosenMode = entry->mode;
        confirmationIndex = line;
        name = ToWideString(summary.missingName.GetText());
        AskConfirmation(eLoadChangedLand, "translateSaveLoadWarningLandChanged", name);
        return;
    case eSaveLevelMissing:
    case eSaveParameterMissing:
        name = ToWideString(summary.missingName.GetText());
        ShowError("translateSaveLoadErrorMissingFileMessage", &name);
        return;
    // Any result not named above is reported as a version error, and the dialog stays open.
    default:
        ShowError("translateSaveLoadErrorVersionMessage", nullptr);
        return;
    }
}

void CSaveLoadDialog::AskConfirmation(int32_t kind, const char* key, const CRefWString& argument)
{
    CRefWString text;
    TranslateWithText(text, key, argument.GetText());
    // Reset before the box receives the address; a leftover answer would otherwise be taken as the
    // reply to this question.
    SaveLoadAnswer() = -1;
    CDialog* box = ShowMessageBox(text, kYesNo, nullptr, &SaveLoadAnswer(), BoxSkin());
    if (box == nullptr) {
        // Without a box no answer can come, and a question left pending would make OnConfirmAnswer
        // claim each timer message.
        pending = eNoQuestion;
        return;
    }
    Centre(box, GetRect());
    Toolkit().SetFocusElement(box, 1);
    pending = kind;
}

int CSaveLoadDialog::OnConfirmAnswer()
{
    // 0 means no question is open. In all other cases the result is 1, also while the player is
    // still deciding, and the timer handler goes no further.
    if (pending == eNoQuestion)
        return 0;
    int32_t& answer = SaveLoadAnswer();
    if (answer == -1)
        return 1;
    const int32_t kind = pending;
    // Cleared before acting, so one answer is carried out once.
    pending = eNoQuestion;
    const bool yes = answer == kIdYes;
    answer = -1;
    SSaveListEntry* entry = CurrentEntry();
    const int32_t line = SelectedLine();
    // The selection may have changed since the question was asked. Acting on another row would
    // overwrite or delete a save the player did not confirm.
    if (!yes || entry == nullptr || line != confirmationIndex || line < 0)
        return 1;
    switch (kind) {
    case eOverwrite:
        // The description is read again now, so the text in the edit box at the time of the answer
        // is what gets saved.
        if (!SaveTo(entry->names[line].GetText(), TypedDescription()))
            return 1;
        cancelled = 0;
        EndDialog(-1);
        break;
    case eDelete: {
        const CRefWString deleted = entry->descriptions[size_t(line)];
        // If the file could not be deleted, its row stays in the list.
        if (DeleteSave(entry->names[line].GetText()) == 0)
            break;
        // The text box is reset only if it still shows the deleted save's description; other typed
        // text is kept.
        if (mode == eSave && TypedDescription() == deleted)
            SetItemTextString(SaveLoadItem::Description, defaultDescription);
        if (CListBox* list = CurrentList())
            list->DeleteString(line);
        // Box line, name, description and number leave at the same index, so the rows after them
        // still match: deleting row 2 of 5 turns rows 3 and 4 into 2 and 3.
        entry->names.RemoveAt(line);
        entry->descriptions.erase(entry->descriptions.begin() + line);
        // entry points into lists, so its distance from the start is the slot of the matching
        // numbers.
        if (SSaveNumbers* n = &numbers[size_t(entry - lists.data())]; size_t(line) < n->numbers.size())
            n->numbers.erase(n->numbers.begin() + line);
        break;
    }
    case eLoadChangedLand:
        cancelled = 0;
        EndDialog(-1);
        break;
    default:
        break;
    }
    return 1;
}

void CSaveLoadDialog::OnEnded(int32_t result)
{
    // The pause is checked again because the game may have been resumed by other means while the
    // dialog was open.
    if (pausedByDialog != 0 && GameServices().pacing->IsGamePaused())
        PauseGame(0);
    pausedByDialog = 0;
    if (mode == eSave) {
        // parent stays set on this path, so its reference is released by the destructor.
        if (parent != nullptr && parent->IsAlive())
            parent->EndDialog(-1);
        return;
    }
    // This function takes over the reference, and each path below releases it once.
    CDialog* background = parent;
    parent = nullptr;
    if (cancelled == 0 && !chosenFile.IsEmpty()) {
        if (mode == eLoadWithTabs) {
            // The screen that follows the load belongs to the campaign or the skirmish.
            SInterfaceState& s = InterfaceState();
            // A campaign's mode goes into the second byte: mode 3 gives 3 * 256 + 18 = 786.
            // Skirmish, mode 0, gives plain 3.
            const uint32_t code = chosenMode != 0 ? uint32_t(((chosenMode & 0xFF) << 8) + 18) : 3u;
            s.screenCode = (s.screenCode & 0xFFFF0000u) | (s.screenCode & 0xFF0000u) | code;
        }
        // After a successful load no front-end screen is shown. A failed one continues below like
        // a cancelled dialog.
        if (LoadGame(chosenFile.GetText(), 1) != 0) {
            if (background != nullptr) {
                if (background->IsAlive())
                    background->EndDialog(-1);
                background->Release();
            }
            return;
        }
    }
    if (background != nullptr) {
        if (background->IsAlive())
            background->EndDialog(-1);
        background->Release();
    }
    if (!InFrontEnd())
        return;
    if ((result & 0xFF) == kExitKind) {
        InterfaceWindowProc(this, kMessageEnded, 0, result);
        return;
    }
    // A returnScreen of -1 names no screen to go back to, so the main menu opens.
    ShowFrontEndScreen(returnScreen == -1 ? ScreenKind::MainMenu : returnScreen);
}

int32_t SaveLoadDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    CSaveLoadDialog* d = AsDialog(dialog);
    if (d == nullptr)
        return DefaultDialogProc(dialog, message, wparam, lparam);
    // EndDialog could drop the last other reference while a method of the dialog is still running,
    // so one is held until the message is done.
    const TRefPtr<CDialog> keep(dialog);
    switch (message) {
    case kMessageInit:
        d->Init();
        break;
    case kMessageCommand:
        switch (wparam) {
        case SaveLoadItem::Cancel:
            d->cancelled = 1;
            d->EndDialog(-1);
            return 1;
        case SaveLoadItem::Load:
            d->OnLoad();
            return 1;
        case SaveLoadItem::Save:
            d->OnSave();
            return 1;
        case SaveLoadItem::Delete:
            d->OnDelete();
            return 1;
        default:
            return InterfaceWindowProc(dialog, message, wparam, lparam);
        }
    case kMessageTimer:
        // An open question comes first; the exit answer is looked at only when there is none.
        if (d->OnConfirmAnswer() != 0)
            return 1;
        if (InFrontEnd()) {
            int32_t& exit = InterfaceState().exitAnswer;
            if (exit != -1) {
                if (exit == kIdYes)
                    InterfaceWindowProc(dialog, kMessageCommand, MakeScreenCode(CurrentIndex(), kExitKind), 0);
                // Set back to -1 so that the next timer message does not handle the same answer
                // again.
                exit = -1;
                return 1;
            }
        }
        break;
    case kMessageListSelection:
        // Picking a line copies its description into the text box, so an overwrite keeps the old
        // description unless the player edits it.
        if (wparam == SaveLoadItem::List && d->mode == CSaveLoadDialog::eSave) {
            const int32_t line = d->SelectedLine();
            if (line >= 0)
                d->SetItemTextString(SaveLoadItem::Description, d->CurrentEntry()->descriptions[size_t(line)]);
        }
        break;
    case kMessageKeyUp:
        // The key word comes in lparam (wparam is the control's id, or 0 from the dialog).
        switch (uint32_t(lparam) & 0xFF) {
        case kKeyBackspace:
            d->OnDelete();
            return 1;
        case kKeyEscape:
            // When saving, Escape first drops the selection, which turns the next save into a new
            // file; pressed again, it cancels the dialog.
            if (d->mode == CSaveLoadDialog::eSave && d->SelectedLine() >= 0) {
                d->CurrentList()->SetCurSel(-1);
            } else {
                d->cancelled = 1;
                d->EndDialog(-1);
            }
            return 1;
        case kKeyReturn:
            if (d->mode == CSaveLoadDialog::eSave)
                d->OnSave();
            return 1;
        default:
            break;
        }
        break;
    case kMessageDoubleClick:
        if (d->SelectedLine() >= 0) {
            if (d->mode == CSaveLoadDialog::eSave)
                d->OnSave();
            else
                d->OnLoad();
            return 1;
        }
        break;
    case kMessageEnded:
        d->OnEnded(lparam);
        return 1;
    default:
        break;
    }
    return DefaultDialogProc(dialog, message, wparam, lparam);
}

TRefPtr<CSaveLoadDialog> ShowSaveLoadDialog(int32_t mode, int32_t returnScreen, CDialog* parent)
{
    // A load that returns to the main menu belongs to no single mode, so it gets the tabs. Only
    // the low byte of returnScreen is compared, whatever index sits above it.
    if (mode == CSaveLoadDialog::eLoad && returnScreen != -1 && (returnScreen & 0xFF) == ScreenKind::MainMenu)
        mode = CSaveLoadDialog::eLoadWithTabs;
    uint16_t resource = SaveLoadResource::Save;
    if (mode == CSaveLoadDialog::eLoadWithTabs)
        resource = SaveLoadResource::LoadWithTabs;
    else if (mode == CSaveLoadDialog::eLoad)
        resource = GameRecord().state < eGameFrontEnd ? SaveLoadResource::LoadInGame : SaveLoadResource::LoadInFrontEnd;
    TRefPtr<CSaveLoadDialog> dialog = TRefPtr<CSaveLoadDialog>::Adopt(new CSaveLoadDialog);
    // Both fields must be set before Open, because Init reads them to decide what to list.
    dialog->mode = mode;
    dialog->returnScreen = returnScreen;
    if (parent != nullptr) {
        // The dialog holds its own reference to the parent; on the failure returns below, the
        // destructor gives it back.
        parent->AddRef();
        dialog->parent = parent;
    }
    platform::SDialogTemplate layout;
    if (!platform::LoadProgramDialog(resource, &layout) || dialog->CreateFromTemplate(layout, nullptr) == 0)
        return {};
    if (dialog->Open(SaveLoadDialogProc, 0, 1, 0) != 1)
        return {};
    if (returnScreen == -1) {
        // Over the game: in the middle of the screen above the interface bar.
        const SInterfaceState& s = InterfaceState();
        SUiRect free{0, 0, s.screenWidth, s.screenHeight};
        if (s.bar) {
            const SUiRect bar = s.bar->GetRect();
            // A bar in the lower half leaves the space above it, otherwise the space below. On a
            // screen 768 high, a bar with its top at 568 is past 384, so the free area ends at
            // 568.
            if (bar.top > free.Height() / 2)
                free.bottom = bar.top;
            else
                free.top = bar.bottom;
        }
        Centre(dialog.Get(), free);
        Toolkit().SetFocusElement(dialog.Get(), 1);
    }
    return dialog;
}
