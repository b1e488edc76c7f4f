// The new-level and open-level dialogs of the editor's menu, the level listing the open dialog
// shows, and the opening of every editor dialog by its command.

#include "editor/editor_object_panel.h"
#include "editor/level_editor.h"

#include "core/io/files/file_system.h"
#include "core/text/translation.h"
#include "interface/layout/input_dispatch.h"
#include "platform/resources/dialog_template.h"
#include "ui/controls/button.h"
#include "ui/controls/list_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/dialog.h"
#include "world/save/level_files.h"
#include "world/save/level_info.h"
#include "world/terrain/terrain_set.h"
#include "world/tiles/tile_planes.h"

#include <cstring>
#include <string_view>

namespace {

constexpr const char* kLevelPattern = "Levels\\*.mis";

// The control id of a size radio with the level width and height it selects.
struct SLevelSize {
    int32_t radio, width, height;
};
constexpr SLevelSize kSizes[] = {{1133, 96, 96}, {1048, 160, 160}, {1134, 192, 256}, {1135, 256, 256}, {1145, 64, 80}};

// Null when the current interface controller is not the level editor; the dialog procedures then
// leave everything to the default one.
CLevelEditor* Editor() { return dynamic_cast<CLevelEditor*>(InterfaceController()); }

// A control that is missing or is not a button counts as unchecked.
bool Checked(CDialog* dialog, int32_t id)
{
    auto* button = dynamic_cast<CButton*>(dialog->GetItem(id));
    return button != nullptr && button->IsChecked() != 0;
}

void Check(CDialog* dialog, int32_t id, bool checked)
{
    if (auto* button = dynamic_cast<CButton*>(dialog->GetItem(id)))
        button->SetChecked(checked ? 1 : 0);
}

int32_t ListSelection(CDialog* dialog, int32_t id)
{
    auto* list = dynamic_cast<CListBox*>(dialog->GetItem(id));
    return list != nullptr ? list->GetCurSel() : -1;
}

// Both lists get the same order and the same selection, so a row number means the same level in
// either of them and in `levels`.
void FillLists(CDialog* dialog, const SLevelList& levels, int selection)
{
    if (auto* titles = dynamic_cast<CListBox*>(dialog->GetItem(1130))) {
        titles->ResetContent();
        titles->AddStrings(levels.titles);
        titles->SetCurSel(selection);
    }
    if (auto* names = dynamic_cast<CListBox*>(dialog->GetItem(1131))) {
        // These pointers borrow the texts held by `levels.names`.
        std::vector<const char*> texts;
        for (const CRefString& name : levels.names)
            texts.push_back(name.GetText());
        names->ResetContent();
        names->AddStringsA(texts);
        names->SetCurSel(selection);
    }
}

} // namespace

// The terrain radios show the sets the file system has; the one of the current world is checked.
void ShowTerrainRadios(CDialog* dialog)
{
    // Goes from the world's terrain key to the set's file name and from that to its index, which
    // is compared with the radios below.
    CRefString setName;
    FileSystem().GetNameByKey(&setName, Planes().terrainKey);
    const int current = TerrainSetIndexFromFileName(setName.GetText());
    // Set numbers start at 1 and indices at 0: Teren3 belongs to control 1139 and index 2.
    for (int i = 1; i <= 8; ++i) {
        CRefString name;
        name.Format("Teren%d", i);
        uint8_t key[16];
        TerrainSetKeyByName(name.GetText(), key);
        bool found = false;
        for (const uint8_t b : key)
            found |= b != 0;
        if (auto* radio = dynamic_cast<CControl*>(dialog->GetItem(1136 + i))) {
            radio->ShowControl(found ? 1 : 0);
            Check(dialog, 1136 + i, i - 1 == current);
        }
    }
}

// Gives an index from 0, so control 1139 gives 2. With no radio checked the answer is 0, the first
// set.
int FirstCheckedTerrain(CDialog* dialog)
{
    for (int i = 0; i < 8; ++i)
        if (Checked(dialog, 1137 + i))
            return i;
    return 0;
}

// Titles and names are appended in pairs, so the same index in both describes one level. The order
// is that of the file search; sorting is left to SortLevelList.
SLevelList ListEditorLevels(bool listHidden)
{
    SLevelList levels;
    CFileSystem& files = FileSystem();
    CRefString found;
    // A negative handle means no search was opened, so there is nothing to close on this return.
    const int handle = files.FindFirst(kLevelPattern, &found);
    if (handle < 0)
        return levels;
    const char* pattern = kLevelPattern;
    // The backslash stands at index 6, so names start at 7 and "Levels\a.mis" leaves "a.mis".
    const size_t nameStart = std::strchr(pattern, '\\') != nullptr ? std::strchr(pattern, '\\') - pattern + 1 : 0;
    // The first pass handles the file FindFirst gave. A `continue` still goes on to FindNext, so a
    // skipped file does not end the search.
    for (int more = 0; more >= 0; more = files.FindNext(handle, &found)) {
        const std::string path = found.GetText();
        if (path.size() <= nameStart)
            continue;
        const char* name = path.c_str() + nameStart;
        // Names that begin with "!" are listed only on request.
        if (!listHidden && name[0] == '!')
            continue;
        SFileInfo info;
        // The header is read by the file's key, so a file without one cannot be listed; nor can
        // one whose header fails to read.
        if (files.FindFile(path.c_str(), &info) == nullptr || !info.hasKey)
            continue;
        CLevelInfo header;
        if (ReadLevelHeader(info.key.bytes, &header, 0) == 0)
            continue;
        // The level's name serves as the key for its translation. An empty name is not looked up
        // and gives an empty title.
        CRefWString title = ToWideString(header.name.c_str());
        if (!title.IsEmpty())
            title = CRefWString(Translate(header.name.c_str()));
        // The stored name has neither folder nor extension; this is the form later given to
        // LoadLevel.
        const char* dot = std::strchr(name, '.');
        levels.titles.push_back(title);
        levels.names.emplace_back(std::string(name, dot != nullptr ? size_t(dot - name) : std::strlen(name)).c_str());
    }
    files.FindClose(handle);
    return levels;
}

// Selection sort that swaps titles and names together, so pairs stay matched. `s` is a selected
// row, followed through the swaps and returned: names c, a, b with s = 0 become a, b, c and give
// 2. A selection of -1 matches no row and comes back as -1.
int SortLevelList(SLevelList& list, bool byTitle, int s)
{
    const int count = static_cast<int>(list.names.size());
    // Compares plain code values, so capital Latin letters come before small ones.
    auto less = [&](int a, int b) {
        if (byTitle)
            return std::u16string_view(list.titles[a].GetText()) < std::u16string_view(list.titles[b].GetText());
        // Unsigned bytes, as the code units of the titles are.
        const std::string_view x(list.names[a].GetText()), y(list.names[b].GetText());
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char c, char d) {
            return static_cast<unsigned char>(c) < static_cast<unsigned char>(d);
        });
    };
    for (int i = 0; i + 1 < count; ++i) {
        int m = i;
        for (int j = i + 1; j < count; ++j)
            if (less(j, m))
                m = j;
        if (m == i)
            continue;
        std::swap(list.titles[i], list.titles[m]);
        std::swap(list.names[i], list.names[m]);
        // The `else` matters: without it a selection just moved from i to m would be moved
        // straight back.
        if (s == i)
            s = m;
        else if (s == m)
            s = i;
    }
    return s;
}

// Message 1 prepares the controls, message 0 handles the buttons (id 1 confirms, id 2 cancels) and
// message 2 posts the result. `d.newLevel` carries the record from confirming to posting, and
// stays empty on cancel.
int32_t NewLevelDialogProc(CDialog* dialog, uint32_t message, int32_t id, int32_t value)
{
    CLevelEditor* editor = Editor();
    if (editor == nullptr)
        return DefaultDialogProc(dialog, message, id, value);
    SEditorDialogs& d = editor->GetToolPanel().Dialogs();
    if (message == 1) {
        if (auto* sea = dynamic_cast<CTrackBar*>(dialog->GetItem(1170))) {
            // The sea level stays within the altitudes the editor writes.
            sea->SetRange(0, kMaxEditorAltitude, 0);
            sea->SetPos(2048);
        }
        for (int i = 1137; i <= 1144; ++i)
            Check(dialog, i, false);
        // Preselects the 96 x 96 level. In this dialog item 1131 is the title field, while in the
        // open dialog the same id is the list of names.
        Check(dialog, 1133, true);
        dialog->SetItemTextString(1131, CRefWString(Translate("translateEditorNoname")));
        ShowTerrainRadios(dialog);
        // Drops any record left from before, so that a cancelled dialog posts nothing.
        d.newLevel = TRefPtr<CCommand>();
    } else if (message == 0 && id == 1) {
        CRefString fileName, title;
        dialog->GetItemTextA(1150, &fileName);
        dialog->GetItemTextA(1131, &title);
        if (!IsValidLevelName(fileName.GetText())) {
            // A file name that is no level name cannot be created; the dialog stays open.
            editor->ReportEditorError("translateEditorInvalidName", fileName.GetText());
            return 1;
        }
        // value1 takes the terrain index, value3 the sea level, value4 and value5 the width and
        // height. The 64 x 64 set below stands only if no size radio is checked.
        TRefPtr<CEditorPropertiesRecord> record = TRefPtr<CEditorPropertiesRecord>::Adopt(new CEditorPropertiesRecord(411));
        record->value1 = FirstCheckedTerrain(dialog);
        record->value2 = 1;
        auto* sea = dynamic_cast<CTrackBar*>(dialog->GetItem(1170));
        record->value3 = sea != nullptr ? sea->GetPos() : 2048;
        record->value4 = 64;
        record->value5 = 64;
        for (const SLevelSize& size : kSizes)
            if (Checked(dialog, size.radio)) {
                record->value4 = size.width;
                record->value5 = size.height;
                break;
            }
        record->fileName = fileName;
        // A level without a title is given its file name as title.
        record->title = title.IsEmpty() ? fileName : title;
        // Stored before the dialog ends, because the message 2 branch takes it from here. Both
        // buttons end with -1, so only this field tells them apart.
        d.newLevel = TRefPtr<CCommand>(record.Get());
        dialog->EndDialog(-1);
    } else if (message == 0 && id == 2) {
        dialog->EndDialog(-1);
    } else if (message == 2) {
        if (d.newLevel) {
            CCommand* record = d.newLevel.Get();
            // Adds a reference for the message queue. If posting fails, nobody takes it over and
            // it is released here; the dialog's own reference is dropped afterwards in either
            // case.
            record->AddRef();
            if (PostEditorMessage(record) == 0)
                record->Release();
            d.newLevel = TRefPtr<CCommand>();
        }
    }
    return DefaultDialogProc(dialog, message, id, value);
}

// The rows of both lists index `d.levels`, so whatever reorders that list must refill the
// controls. The choice is kept in `d.chosenLevel` and loaded on message 2.
int32_t OpenLevelDialogProc(CDialog* dialog, uint32_t message, int32_t id, int32_t value)
{
    CLevelEditor* editor = Editor();
    if (editor == nullptr)
        return DefaultDialogProc(dialog, message, id, value);
    SEditorDialogs& d = editor->GetToolPanel().Dialogs();
    switch (message) {
    case 1:
        d.levels = ListEditorLevels(EditorState().singlePlayerLevel != 0);
        // The sort works in place and is finished before FillLists starts, so the lists are filled
        // in the new order. Nothing is selected at first, and 1394, sorting by name, is checked to
        // match.
        FillLists(dialog, d.levels, SortLevelList(d.levels, false, -1));
        Check(dialog, 1394, true);
        break;
    case 0:
    case 515:
        // 1393 sorts by title and 1394 by name; the selected level stays selected at its new row.
        if (id == 1393 || id == 1394) {
            FillLists(dialog, d.levels, SortLevelList(d.levels, id == 1393, ListSelection(dialog, 1130)));
        } else if (id == 1 || id == 2 || id == 1130 || id == 1131) {
            // Message 0 from a list does not choose a level, but 515 from one does, just like id
            // 1.
            if (message == 0 && (id == 1130 || id == 1131))
                break;
            // Cancelling stores -1, which the range test at message 2 turns away. Reading one list
            // is enough, since the selections are kept equal.
            d.chosenLevel = id == 2 ? -1 : ListSelection(dialog, 1130);
            dialog->EndDialog(-1);
        }
        break;
    case kMessageListSelection:
        // Copies the selection to the other list, so title and name of one level are marked
        // together.
        if (id == 1130 || id == 1131)
            if (auto* other = dynamic_cast<CListBox*>(dialog->GetItem(id == 1130 ? 1131 : 1130)))
                other->SetCurSel(ListSelection(dialog, id));
        break;
    case kMessageListTop:
        // Copies the scroll position too, which keeps the matching rows side by side.
        if (id == 1130 || id == 1131) {
            auto* from = dynamic_cast<CListBox*>(dialog->GetItem(id));
            auto* to = dynamic_cast<CListBox*>(dialog->GetItem(id == 1130 ? 1131 : 1130));
            if (from != nullptr && to != nullptr)
                to->SetTopIndex(from->GetTopIndex());
        }
        break;
    case 2:
        // Loading comes before the list is emptied, because the name passed belongs to it.
        if (d.chosenLevel >= 0 && d.chosenLevel < static_cast<int>(d.levels.names.size()))
            editor->LoadLevel(d.levels.names[d.chosenLevel].GetText());
        d.levels = SLevelList{};
        break;
    default:
        break;
    }
    return DefaultDialogProc(dialog, message, id, value);
}

// Picks a procedure and a template number for the command, then builds, centres and opens the
// dialog. The player list has an opener of its own and returns early; an unknown command does
// nothing.
void CEditorObjectPanel::OpenCommandDialog(int command, intptr_t parameter)
{
    DialogProc procedure = nullptr;
    uint16_t resource = 0;
    switch (command) {
    case EditorMenu::kNew:
        procedure = &NewLevelDialogProc;
        resource = 128;
        break;
    case EditorMenu::kOpen:
        procedure = &OpenLevelDialogProc;
        resource = 127;
        break;
    case EditorMenu::kProperties:
        procedure = &PropertiesDialogProc;
        resource = 129;
        break;
    case EditorMenu::kSaveAs:
        procedure = &SaveAsDialogProc;
        resource = 15517;
        break;
    case EditorMenu::kPlayerList:
        OpenPlayerListDialog(static_cast<int>(parameter));
        return;
    default:
        return;
    }
    platform::SDialogTemplate layout;
    TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
    // The template is loaded first, as the dialog is created from it. If either step fails,
    // nothing opens.
    if (!platform::LoadProgramDialog(resource, &layout) || dialog->CreateFromTemplate(layout, nullptr) == 0)
        return;
    // The dialogs open over the middle of the screen.
    const SUiRect rect = dialog->GetRect();
    // Needs the size the template gave the dialog, so it comes after creation.
    const SUiRect centred = CenterRectOnScreen(rect.Width(), rect.Height());
    dialog->MoveTo(centred.left, centred.top, 0);
    dialog->Open(procedure, static_cast<int32_t>(parameter), 1, 0);
}
