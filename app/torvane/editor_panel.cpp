#include "editor_panel.h"

#include "editor/editor_object_panel.h"
#include "editor/level_editor.h"
#include "interface/front_end/interface_window_proc.h"
#include "interface/interface_state.h"
#include "interface/layout/input_dispatch.h"
#include "interface/layout/interface_layout.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_box.h"
#include "ui/controls/tab_control.h"
#include "world/game/game_record.h"

namespace {

constexpr uint32_t kDialogInit = 272;
// The interface scheme's tab control: a frame round the body, whose record names the tabs' look.
constexpr int32_t kSkinTabControl = 27;

CLevelEditor* Editor()
{
    return GameRecord().state == eGameEditor ? dynamic_cast<CLevelEditor*>(InterfaceController()) : nullptr;
}

} // namespace

void AddEditorToolPanel(CDialog* panel)
{
    if (panel == nullptr)
        return;
    TRefPtr<CTabControl> tabs = TRefPtr<CTabControl>::Adopt(new CTabControl);
    tabs->Create(kInterfaceControlStyle, panel->GetClientRect(), panel, kItemEditorTabs,
                 GetSkinRecord(kSkinTabControl));
}

int32_t EditorPanelProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    CLevelEditor* editor = Editor();
    if (editor != nullptr && dialog != nullptr && dialog == InterfaceState().infoPanel.Get()) {
        switch (message) {
        case kMessagePanelBuilt:
            // The interface built the panel: the editor builds its pages in it.
            InterfaceWindowProc(dialog, message, wparam, lparam);
            editor->OnDialogMessage(dialog, kDialogInit, 0, 1);
            return 1;
        case 20:
            // The panel came in or went out: the interface moves its windows on, the editor's
            // object panel follows the panel.
        {
            const int32_t answer = InterfaceWindowProc(dialog, message, wparam, lparam);
            editor->OnDialogMessage(dialog, message, wparam, lparam);
            return answer;
        }
        case 0:
        case kMessageComboChange:
        case kMessageListSelection:
        case 276:
        case 277:
        case kMessageTabChanging:
            editor->OnDialogMessage(dialog, message, wparam, lparam);
            return 1;
        default:
            break;
        }
    }
    return InterfaceWindowProc(dialog, message, wparam, lparam);
}
