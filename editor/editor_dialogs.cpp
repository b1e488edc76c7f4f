// The level's properties dialog and the Save As dialog. Each keeps the message it will post
// from its opening to its end and posts it to the editor's queue when it ends.

#include "editor/editor_object_panel.h"
#include "editor/level_editor.h"

#include "core/text/translation.h"
#include "interface/layout/input_dispatch.h"
#include "ui/controls/button.h"
#include "ui/controls/scroll_bar.h"
#include "ui/dialog.h"
#include "interface/interface_host.h"
#include "players/player.h"
#include "players/race_table.h"
#include "ui/controls/control.h"
#include "world/game/game_record.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <algorithm>
#include <cstdio>

namespace {

// Null when the active interface controller is not the level editor. The dialog procedures then
// leave the message to the default handling.
CLevelEditor* Editor() { return dynamic_cast<CLevelEditor*>(InterfaceController()); }

// Posts the held message and lets go of it, so a second call posts nothing. The extra reference is
// meant for the queue; when the post is refused (0) it is released here, as nobody else would do
// so.
void PostHeld(TRefPtr<CCommand>& held)
{
    if (!held)
        return;
    CCommand* message = held.Get();
    message->AddRef();
    if (PostEditorMessage(message) == 0)
        message->Release();
    held = TRefPtr<CCommand>();
}

// Changes the current world's water level at once, clamped by ClampSeaLevel. The map is redrawn
// only if it is showing this very world.
void SetSeaLevel(int level)
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return;
    world->waterLevel = ClampSeaLevel(level);
    IWorldMapServices& map = *WorldServices().worldMap;
    if (map.ShownWorld() == world)
        map.RedrawAll();
}

} // namespace

void ShowTerrainRadios(CDialog* dialog);
int FirstCheckedTerrain(CDialog* dialog);

// Message 1 fills the dialog, message 0 is a button press and message 2 the end. OK stores a
// filled record (413) in the shared dialog state before closing, and the end posts it. The sea
// level is previewed in the world while the slider moves, which is why its old value is kept for
// Cancel.
int32_t PropertiesDialogProc(CDialog* dialog, uint32_t message, int32_t id, int32_t value)
{
    CLevelEditor* editor = Editor();
    if (editor == nullptr)
        return DefaultDialogProc(dialog, message, id, value);
    SEditorDialogs& d = editor->GetToolPanel().Dialogs();
    CWorld* world = ::CurrentWorld();
    switch (message) {
    case 1: {
        const SEditorState& s = EditorState();
        if (auto* sea = dynamic_cast<CTrackBar*>(dialog->GetItem(1170))) {
            // The slider ranges over the sea levels the editor's land can have.
            sea->SetRange(0, kMaxEditorAltitude, 0);
            sea->SetPos(world != nullptr ? world->waterLevel : 0);
        }
        // Drops what an earlier opening may have left. The end of the dialog takes an empty holder
        // to mean that OK was not pressed.
        d.properties = TRefPtr<CCommand>();
        // Cancel puts the sea level back as it was when the dialog opened.
        d.savedSeaLevel = world != nullptr ? world->waterLevel : 0;
        ShowTerrainRadios(dialog);
        dialog->SetItemTextString(1131, s.levelTitle);
        dialog->SetItemTextFromString(1132, s.levelFileName);
        break;
    }
    case 0:
        if (id == 1) {
            CRefString fileName, title;
            dialog->GetItemTextA(1132, &fileName);
            dialog->GetItemTextA(1131, &title);
            if (!IsValidLevelName(fileName.GetText())) {
                editor->ReportEditorError("translateEditorInvalidName", fileName.GetText());
                // Leaves before a record is made or the dialog ended, so the user can correct the
                // name.
                return 1;
            }
            TRefPtr<CEditorPropertiesRecord> record =
                TRefPtr<CEditorPropertiesRecord>::Adopt(new CEditorPropertiesRecord(413));
            record->fileName = fileName;
            record->title = title;
            record->value1 = FirstCheckedTerrain(dialog);
            // The world keeps its liquid (water or lava).
            record->value2 = world != nullptr ? world->levelInfo.waterKind : 1;
            auto* sea = dynamic_cast<CTrackBar*>(dialog->GetItem(1170));
            // The slider's position is taken as the new sea level; if the dialog has no such
            // control, the world's present level is sent.
            record->value3 = sea != nullptr ? sea->GetPos() : (world != nullptr ? world->waterLevel : 0);
            d.properties = TRefPtr<CCommand>(record.Get());
            dialog->EndDialog(-1);
        } else if (id == 2) {
            SetSeaLevel(d.savedSeaLevel);
            dialog->EndDialog(-1);
        }
        break;
    case kMessageBarMoving:
    case kMessageBarFinal:
        if (id == 1170) {
            SetSeaLevel(value);
            return 1;
        }
        break;
    case 2:
        // Without a record from OK, as after Cancel, a bare record (385) is posted instead, so the
        // editor's queue gets a message for either outcome.
        if (!d.properties)
            d.properties = TRefPtr<CCommand>::Adopt(new CEditorPropertiesRecord(385));
        PostHeld(d.properties);
        break;
    default:
        break;
    }
    return DefaultDialogProc(dialog, message, id, value);
}

// Creates its record (426) on opening and posts it however the dialog ends. Only an accepted name
// is written into it, so after Cancel the record goes out with the file name it was created with.
int32_t SaveAsDialogProc(CDialog* dialog, uint32_t message, int32_t id, int32_t value)
{
    CLevelEditor* editor = Editor();
    if (editor == nullptr)
        return DefaultDialogProc(dialog, message, id, value);
    SEditorDialogs& d = editor->GetToolPanel().Dialogs();
    if (message == 1) {
        // Replaces any record of an earlier opening, so an old file name cannot be carried over.
        d.saveAs = TRefPtr<CCommand>::Adopt(new CEditorPropertiesRecord(426));
    } else if ((message == 0 || message == 1281) && (id == 1 || (id == 1132 && value == 1))) {
        CRefString name;
        dialog->GetItemTextA(1132, &name);
        // An empty name is not reported as an error: the dialog closes and the record stays
        // without a name, as with Cancel.
        if (!name.IsEmpty()) {
            // A name that is no level name, or a hidden one, is refused here and the dialog
            // stays open for another.
            if (!IsValidLevelName(name.GetText()) || (EditorState().singlePlayerLevel == 0 && name.GetText()[0] == '!')) {
                editor->ReportEditorError("translateEditorInvalidName", name.GetText());
                return 1;
            }
            if (auto* record = dynamic_cast<CEditorPropertiesRecord*>(d.saveAs.Get()))
                record->fileName = name;
        }
        dialog->EndDialog(-1);
    } else if ((message == 0 || message == 1281) && id == 2) {
        dialog->EndDialog(-1);
    } else if (message == 2) {
        PostHeld(d.saveAs);
    }
    return DefaultDialogProc(dialog, message, id, value);
}

// Race numbers that have a record, in ascending order. Gaps in the table are skipped, so a
// position in the list is not a race number: with records 0, 1 and 3, position 2 is race 3.
std::vector<int32_t> PresentRaces()
{
    std::vector<int32_t> races;
    for (int32_t race = 0; race < RaceTable().GetCount(); ++race)
        if (RaceTable().GetRecord(race) != nullptr)
            races.push_back(race);
    return races;
}

// Turns the rows of the player list into the block that is sent. Players without a row keep race
// -1. A row with no valid column gets race 0. Rows with a player number outside 0..15 are ignored,
// which also keeps the array index and the shift in bounds.
SPlayerBlock PlayerBlockFromChoices(const std::vector<SPlayerRow>& rows, const std::vector<int32_t>& races)
{
    SPlayerBlock block;
    for (int32_t& race : block.races)
        race = -1;
    for (const SPlayerRow& row : rows) {
        if (row.player < 0 || row.player >= 16)
            continue;
        // The column's race: the same race-list index the row was checked by when it opened.
        block.races[row.player] =
            row.column >= 0 && row.column < static_cast<int>(races.size()) ? races[static_cast<size_t>(row.column)] : 0;
        if (row.deleted)
            block.deleteMask |= 1u << row.player;
    }
    return block;
}

namespace {

// Race buttons are numbered consecutively from the first id, row after row. Delete boxes are
// numbered by player, not by row, so player 3 has 1379 in whichever row it stands.
constexpr int32_t kFirstRaceButton = 1307;
constexpr int32_t kFirstDeleteBox = 1376;
constexpr uint32_t kChild = 0x90000000;
constexpr uint32_t kRadio = 0x1009, kCheckBox = 0x1003;

// The players in the list: the existing players, numbers 0..15 in order.
std::vector<int> ListedPlayers()
{
    std::vector<int> players;
    for (int i = 0; i < 16; ++i)
        if (GetPlayerSlot(i) != nullptr)
            players.push_back(i);
    return players;
}

} // namespace

// Builds its controls on message 1, reads them back on OK and posts the result at the end. The
// lists of races and players are made anew for each message, and control ids are derived from
// positions in them. Both must therefore be the same at OK as at the opening, or a button would be
// read for another player or race.
int32_t PlayerListDialogProc(CDialog* dialog, uint32_t message, int32_t id, int32_t value)
{
    CLevelEditor* editor = Editor();
    if (editor == nullptr)
        return DefaultDialogProc(dialog, message, id, value);
    SEditorDialogs& d = editor->GetToolPanel().Dialogs();
    const std::vector<int32_t> races = PresentRaces();
    const std::vector<int> players = ListedPlayers();
    if (message == 1) {
        // Only OK fills this again, so a dialog ended in another way posts nothing.
        d.playerList = TRefPtr<CCommand>();
        // A table, one text line a row: the player number, a button per race, the delete box.
        const SUiRect client = dialog->GetClientRect();
        // The client width is shared among the races plus three columns: 640 pixels and 5 races
        // give 80 each. A column is at least 60 wide.
        const int32_t line = 20, columnWidth = std::max<int32_t>(60, client.Width() / int32_t(races.size() + 3));
        auto cell = [&](int column, int row) {
            const int32_t x = client.left + 8 + column * columnWidth, y = client.top + 8 + row * (line + 4);
            return SUiRect{x, y, x + columnWidth - 4, y + line};
        };
        auto label = [&](const CRefWString& text, const SUiRect& r) {
            TRefPtr<CStaticText> t = TRefPtr<CStaticText>::Adopt(new CStaticText);
            t->Create(text, kChild, r, dialog, 0, nullptr);
        };
        label(CRefWString(Translate("translateEditorPlayer")), cell(0, 0));
        for (size_t c = 0; c < races.size(); ++c) {
            CRefWString name;
            label(GetRaceName(name, races[c]), cell(int(c) + 1, 0));
        }
        label(CRefWString(Translate("translateEditorDelete")), cell(int(races.size()) + 1, 0));
        // Runs on across the rows in the order the OK branch counts them. With 5 races the second
        // row starts at 1312.
        int32_t id = kFirstRaceButton;
        for (size_t r = 0; r < players.size(); ++r) {
            char number[8];
            std::snprintf(number, sizeof number, "%d", players[r]);
            label(ToWideString(number), cell(0, int(r) + 1));
            const int32_t race = GetPlayerSlot(players[r])->race;
            for (size_t c = 0; c < races.size(); ++c, ++id) {
                TRefPtr<CButton> button = TRefPtr<CButton>::Adopt(new CButton);
                // The first button of each row starts a new group, so that checking a race for one
                // player does not clear the choice of another.
                button->Create(CRefWString(), kChild | kRadio | (c == 0 ? kStyleGroup : 0), cell(int(c) + 1, int(r) + 1),
                               dialog, id, nullptr);
                // A player whose race is not in the list gets no checked button. If it stays so,
                // its row is read back with column -1.
                button->SetChecked(races[c] == race ? 1 : 0);
            }
            TRefPtr<CButton> remove = TRefPtr<CButton>::Adopt(new CButton);
            remove->Create(CRefWString(Translate("translateEditorDelete")), kChild | kCheckBox,
                           cell(int(races.size()) + 1, int(r) + 1), dialog, kFirstDeleteBox + players[r], nullptr);
        }
        // Row 0 holds the headings and the players follow from row 1, so this leaves one empty
        // line above the buttons.
        const int row = int(players.size()) + 2;
        TRefPtr<CButton> ok = TRefPtr<CButton>::Adopt(new CButton);
        ok->Create(CRefWString(Translate("translateDialogButtonOK")), kChild, cell(0, row), dialog, 1, nullptr);
        TRefPtr<CButton> cancel = TRefPtr<CButton>::Adopt(new CButton);
        cancel->Create(CRefWString(Translate("translateDialogButtonCancel")), kChild, cell(1, row), dialog, 2, nullptr);
    } else if (message == 0 && id == 1) {
        std::vector<SPlayerRow> rows;
        int32_t button = kFirstRaceButton;
        for (const int player : players) {
            // Starts with no column chosen; the loop below replaces -1 if it finds a checked
            // button.
            SPlayerRow row{player, -1, false};
            for (size_t c = 0; c < races.size(); ++c, ++button)
                if (auto* radio = dynamic_cast<CButton*>(dialog->GetItem(button)); radio != nullptr && radio->IsChecked())
                    row.column = int(c);
            auto* remove = dynamic_cast<CButton*>(dialog->GetItem(kFirstDeleteBox + player));
            row.deleted = remove != nullptr && remove->IsChecked() != 0;
            rows.push_back(row);
        }
        auto* record = new CEditorPlayerRecord();
        // Works on the same races list the buttons were just counted by, so a column leads back to
        // the right race number.
        record->block = PlayerBlockFromChoices(rows, races);
        d.playerList = TRefPtr<CCommand>::Adopt(record);
        dialog->EndDialog(-1);
    } else if (message == 0 && id == 2) {
        d.playerList = TRefPtr<CCommand>();
        dialog->EndDialog(-1);
    } else if (message == 2) {
        PostHeld(d.playerList);
        // The interface list is shown again on every end, whether or not a message was posted.
        InterfaceHost().ShowInterfaceList(1);
    }
    return DefaultDialogProc(dialog, message, id, value);
}

// Sizes the window for the table that the dialog procedure builds: 5 races give 8 columns of 80,
// so 640 wide, and 4 players give 8 lines of 24 plus 16, so 208 high. The argument should be the
// number of listed players, or the rows and the buttons below them will not match the height.
void CEditorObjectPanel::OpenPlayerListDialog(int players)
{
    const size_t races = PresentRaces().size();
    const int32_t width = std::max<int32_t>(320, static_cast<int32_t>(races + 3) * 80);
    const int32_t height = (players + 4) * 24 + 16;
    TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
    // The dialog is opened only if its window could be created; otherwise the local reference is
    // simply dropped.
    if (dialog->Create(kDialogVisible | kDialogPixels | kDialogFrame, CenterRectOnScreen(width, height), nullptr) != 0)
        dialog->Open(&PlayerListDialogProc, players, 1, 0);
}
