// The level's properties dialog and the Save As dialog. Each keeps the message it will post
// from its opening to its end and posts it to the editor's queue when it ends.

#include "editor/editor_object_panel.h"
#include "editor/level_editor.h"

#include "core/text/translation.h"
#include "interface/layout/input_dispatch.h"
#include "ui/controls/button.h"
#include "ui/controls/scroll_bar.h"
#include "ui/dialog.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

namespace {

CLevelEditor* Editor() { return dynamic_cast<CLevelEditor*>(InterfaceController()); }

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
        if (!d.properties)
            d.properties = TRefPtr<CCommand>::Adopt(new CEditorPropertiesRecord(385));
        PostHeld(d.properties);
        break;
    default:
        break;
    }
    return DefaultDialogProc(dialog, message, id, value);
}

int32_t SaveAsDialogProc(CDialog* dialog, uint32_t message, int32_t id, int32_t value)
{
    CLevelEditor* editor = Editor();
    if (editor == nullptr)
        return DefaultDialogProc(dialog, message, id, value);
    SEditorDialogs& d = editor->GetToolPanel().Dialogs();
    if (message == 1) {
        d.saveAs = TRefPtr<CCommand>::Adopt(new CEditorPropertiesRecord(426));
    } else if ((message == 0 || message == 1281) && (id == 1 || (id == 1132 && value == 1))) {
        CRefString name;
        dialog->GetItemTextA(1132, &name);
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

int32_t PlayerListDialogProc(CDialog* dialog, uint32_t message, int32_t id, int32_t value)
{
    return DefaultDialogProc(dialog, message, id, value);
}

void CEditorObjectPanel::OpenPlayerListDialog(int /*players*/) {}
