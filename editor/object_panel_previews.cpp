// The object panel: the editor's list window, beside the tool panel while its objects page is
// shown, with three turning previews of the most recent object picks (the most recent at the
// bottom). A click on a preview picks that object again.

#include "editor/editor_object_panel.h"

#include "editor/editor_state.h"
#include "editor/level_editor.h"
#include "interface/front_end/interface_window_proc.h"
#include "interface/layout/input_dispatch.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_box.h"
#include "ui/dialog.h"

#include <algorithm>

namespace {

constexpr uint32_t kPreviewStyle = 0x90000000 | 0x1009;
constexpr uint32_t kGroupFlag = 0x20000;
// The preview's turn, in tenths of pi a frame.
constexpr float kPreviewTurn = -0.1f;

// Null while some other interface is current, so callers have to test the result before using it.
CLevelEditor* Editor() { return dynamic_cast<CLevelEditor*>(InterfaceController()); }

// Reads the selected row from either kind of control, so callers need not know whether a list is a
// combo box or a plain list box. A null element, another kind of control and a combo box without
// its list all give -1.
int32_t ListSelection(CUIElement* element)
{
    if (auto* combo = dynamic_cast<CComboBox*>(element))
        return combo->GetList() != nullptr ? combo->GetList()->GetCurSel() : -1;
    if (auto* list = dynamic_cast<CListBox*>(element))
        return list->GetCurSel();
    return -1;
}

} // namespace

void CEditorObjectPanel::OpenPreviews(CDialog* dialog)
{
    m_previews = TRefPtr<CDialog>(dialog);
    if (Page(PanelPage::kObjects) == nullptr || dialog == nullptr)
        return;
    const SUiRect r = dialog->GetClientRect();
    const int32_t longer = std::max(r.Width(), r.Height()), shorter = std::min(r.Width(), r.Height());
    // A third of the longer side, unless the shorter side is smaller still. A client area of 100
    // by 330 gives side 100, since 330 / 3 = 110 does not fit the width, and gap (330 - 300) / 4 =
    // 7; one of 120 by 300 gives side 100 and gap 0.
    const int32_t side = longer / 3 < shorter ? longer / 3 : shorter;
    // The room the three previews leave is spread evenly above, between and below them.
    const int32_t gap = std::max(0, (r.Height() - 3 * side) / 4);
    // Button ids run upwards from the bottom, so that id kFirstPreviewButton + n shows m_recent[n]
    // and a click can be turned into an index by subtraction alone.
    static constexpr int32_t kTopDown[3] = {kFirstPreviewButton + 2, kFirstPreviewButton + 1, kFirstPreviewButton};
    for (int i = 0; i < 3; ++i) {
        const int32_t top = r.top + gap + i * (side + gap);
        TRefPtr<CAnimButton> button = TRefPtr<CAnimButton>::Adopt(new CAnimButton);
        button->Create(kPreviewStyle | (i == 0 ? kGroupFlag : 0), {r.left, top, r.right, top + side}, dialog,
                       kTopDown[i], nullptr);
    }
    m_previewsOpen = true;
    const int32_t row = ListSelection(Control(PanelPage::kObjects, 1434));
    const int32_t column = ListSelection(Control(PanelPage::kObjects, 1435));
    // Cells of types 3 and 4 count as item 0 whatever the item list has selected; ChooseRecent
    // likewise leaves the item list alone for them.
    const bool pickCell = m_palette != nullptr && (m_palette->CellType(row, column) == 3 || m_palette->CellType(row, column) == 4);
    const int32_t item = pickCell ? 0 : ListSelection(Control(PanelPage::kObjects, 1436));
    const int slot = FindRecent({row, column, item});
    // Slot 3 matches none of the buttons 0 to 2, so a selection that is not among the recent picks
    // leaves no shown pick checked.
    ShowRecentPreviews(slot < 0 ? 3 : slot);
}

// Once the reference is dropped, CheckPreview and ShowRecentPreviews return at once, so both may
// be called while the panel is closed.
void CEditorObjectPanel::ClosePreviews()
{
    m_previews = TRefPtr<CDialog>();
    m_previewsOpen = false;
}

// Checks one button and unchecks the other two; a slot outside 0 to 2 unchecks all three.
void CEditorObjectPanel::CheckPreview(int slot)
{
    if (!m_previews)
        return;
    for (int i = 0; i < 3; ++i)
        if (auto* button = dynamic_cast<CAnimButton*>(m_previews->GetItem(kFirstPreviewButton + i)))
            button->SetChecked(i == slot ? 1 : 0);
}

void CEditorObjectPanel::ShowRecentPreviews(int highlight)
{
    if (!m_previews)
        return;
    // With fewer than three picks the remaining buttons are not touched.
    for (int i = 0; i < std::min(m_recentCount, 3); ++i) {
        auto* button = dynamic_cast<CAnimButton*>(m_previews->GetItem(kFirstPreviewButton + i));
        if (button == nullptr)
            continue;
        for (uint32_t key = 0; key < 5; ++key)
            button->RemoveKey(key);
        const SRecentPick& pick = m_recent[i];
        CPreviewMeshes meshes;
        SPreviewSetting view{0.0f, 0.5f, 0.0f, 0.0f, 0.0f};
        const bool empty = pick.row < 0 || pick.column < 0 || pick.item < 0;
        // An empty pick is caught before the palette is asked. When the palette fails, whatever it
        // put into the meshes or the view is thrown away, so the button is given a cleared set
        // with the default view.
        if (empty || m_palette == nullptr || m_palette->ItemPreview(pick.row, pick.column, pick.item, meshes, &view) == 0) {
            meshes.ClearAll();
            view = SPreviewSetting{0.0f, 0.5f, 0.0f, 0.0f, 0.0f};
        }
        button->SetMeshes(meshes.Slots(), 0, view.z, view.x, view.y, view.alpha, view.beta);
        if (empty)
            continue;
        button->SetRotation(kPreviewTurn, 0.0f, 0.0f);
        button->SetChecked(i == highlight ? 1 : 0);
    }
}

// Replays a pick through the panel's own controls, from row to column to item, because each list
// depends on the choice before it.
void CEditorObjectPanel::ChooseRecent(int index)
{
    if (index < 0 || index >= 3)
        return;
    // A copy, so the values stay the same even if the calls below reorder the recent picks.
    const SRecentPick pick = m_recent[index];
    if (pick.row < 0 || pick.column < 0 || pick.item < 0 || Page(PanelPage::kObjects) == nullptr)
        return;
    using PanelPage::kObjects;
    if (auto* rows = dynamic_cast<CComboBox*>(Control(kObjects, 1434)))
        rows->SetCurSel(pick.row);
    // The column list has to be filled for the new row before a column can be selected in it.
    FillColumns(pick.row);
    PostEditorMessage(405, pick.row);
    OnGroupSelected(nullptr, 0);
    if (auto* columns = dynamic_cast<CComboBox*>(Control(kObjects, 1435)))
        columns->SetCurSel(pick.column);
    OnGroupSelected(nullptr, pick.column);
    const int type = m_palette != nullptr ? m_palette->CellType(pick.row, pick.column) : 0;
    if (type != 3 && type != 4) {
        auto* items = dynamic_cast<CListBox*>(Control(kObjects, 1436));
        if (items != nullptr && pick.item < items->GetCount())
            items->SetCurSel(pick.item);
        PostEditorMessage(365, pick.item);
    }
    CheckPreview(index);
}

// Opening and closing still go on to the default procedure after the panel has done its part; a
// click on a preview and message 275 end here with 1.
int32_t EditorObjectPanelProc(CDialog* dialog, uint32_t message, int32_t id, int32_t value)
{
    CLevelEditor* editor = Editor();
    if (editor == nullptr)
        return DefaultDialogProc(dialog, message, id, value);
    CEditorObjectPanel& panel = editor->GetToolPanel();
    switch (message) {
    case 1:
        panel.OpenPreviews(dialog);
        break;
    case 0:
        if (id >= kFirstPreviewButton && id < kFirstPreviewButton + 3) {
            panel.ChooseRecent(id - kFirstPreviewButton);
            return 1;
        }
        break;
    case 2:
        panel.ClosePreviews();
        break;
    case 20:
        return InterfaceWindowProc(dialog, message, id, value);
    case 275:
        return 1;
    default:
        break;
    }
    return DefaultDialogProc(dialog, message, id, value);
}
