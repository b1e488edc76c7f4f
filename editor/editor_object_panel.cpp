/*
 * Turns clicks, list picks and slider moves on the editor's tabbed tool panel into numbered editor
 * messages, and shows the editor's state on the same controls. BuildToolPanel takes over a dialog,
 * builds its pages and fills them from a state snapshot; after that HandleMessage receives the
 * controls' events and posts messages instead of touching the level itself. Controls are found by
 * page kind and id through Control(), which gives null for an absent page, and the small helpers
 * accept that null. The objects page also keeps the last three palette picks for the preview
 * dialog, and its row, column and item must be posted in that order.
 */
#include "editor/editor_object_panel.h"

#include "core/text/translation.h"
#include "editor/editor_state.h"
#include "editor/level_editor.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "objects/commands/command.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/control.h"
#include "ui/controls/list_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tab_control.h"
#include "ui/skin.h"
#include "ui/text/attached_text.h"
#include "ui/text/text_measure.h"
#include "ui/toolkit.h"
#include "ui/dialog.h"

#include <cstdio>
#include <cstring>

namespace {

// The interface skin's static texts, whose font measures the tips.
constexpr int32_t kStaticTextSkin = 2;

// The eight terrain kind texts, in kind order.
constexpr const char* kTerrainKindKeys[kTerrainKinds] = {
    "translateEditorTextureSoil2",  "translateEditorTextureRock1",  "translateEditorTextureRock2",
    "translateEditorTextureSoil1",  "translateEditorTextureGrass1", "translateEditorTextureSand1",
    "translateEditorTextureSand2",  "translateEditorTextureGrass2"};

// A dynamic cast of null gives null, so a missing control and one of another class take the same
// path in the helpers below: they do nothing or return a neutral value.
template <class T>
T* As(CUIElement* element)
{
    return dynamic_cast<T*>(element);
}

// Works for combo boxes and plain list boxes alike. The result is -1 when the element is missing,
// is neither kind, or is a combo without a drop list, so callers must test for a negative row
// before using it as an index.
int32_t Selection(CUIElement* element)
{
    if (auto* combo = As<CComboBox>(element))
        return combo->GetList() != nullptr ? combo->GetList()->GetCurSel() : -1;
    if (auto* list = As<CListBox>(element))
        return list->GetCurSel();
    return -1;
}

// Replaces the whole content and leaves choosing an entry to the caller, usually through Select().
void Fill(CUIElement* element, const std::vector<CRefWString>& texts)
{
    if (auto* combo = As<CComboBox>(element)) {
        if (CDropList* list = combo->GetList()) {
            list->ResetContent();
            list->AddStrings(texts);
        }
        // The edit part of a combo keeps its own text, so it is emptied here; otherwise the
        // caption of an entry from the previous list would stay visible above the new one.
        combo->SetText(CRefWString());
    } else if (auto* list = As<CListBox>(element)) {
        list->ResetContent();
        list->AddStrings(texts);
    }
}

void Select(CUIElement* element, int32_t index)
{
    if (auto* combo = As<CComboBox>(element))
        combo->SetCurSel(index);
    else if (auto* list = As<CListBox>(element))
        list->SetCurSel(index);
}

void SetChecked(CUIElement* element, bool checked)
{
    if (auto* button = As<CButton>(element))
        button->SetChecked(checked ? 1 : 0);
}

// A missing button counts as unchecked, so the flags built from it come out as 0.
bool IsChecked(CUIElement* element)
{
    auto* button = As<CButton>(element);
    return button != nullptr && button->IsChecked() != 0;
}

// The range is set before the position so that the position is applied under the new limits and
// not under those of an earlier use. The object option sliders need this: 1443 runs 0 to 100 for
// one kind and 1 to 4 for another.
void SetTrack(CUIElement* element, int32_t minimum, int32_t maximum, int32_t position)
{
    if (auto* bar = As<CTrackBar>(element)) {
        bar->SetRange(minimum, maximum, 0);
        bar->SetPos(position);
    }
}

// Returns 0 for a missing slider, which may lie below the slider's own minimum: the generator's
// 1307 starts at 1.
int32_t TrackPos(CUIElement* element)
{
    auto* bar = As<CTrackBar>(element);
    return bar != nullptr ? bar->GetPos() : 0;
}

void Show(CUIElement* element, bool shown)
{
    if (auto* control = As<CControl>(element))
        control->ShowControl(shown ? 1 : 0);
}

void SetText(CUIElement* element, const CRefWString& text)
{
    if (auto* control = As<CControl>(element))
        control->SetText(text);
}

void Post(uint16_t number, int32_t parameter) { PostEditorMessage(number, parameter); }

// In palette cells of these two types the group itself is the pick: it enters the recent list as
// item 0, and a page change posts no item for it.
bool IsPickCell(int type) { return type == 3 || type == 4; }

} // namespace

// Sets the caption and attaches the tip only if the tip is wider than the control. It is the tip
// that is measured, not the caption, since a caption may be a short form of it. With a control 80
// wide, a tip of width 80 is left out and one of 81 is attached.
void SetTextWithOverflowTip(CUIElement* element, const CRefWString& text, const CRefWString& tip)
{
    auto* control = As<CControl>(element);
    if (control == nullptr)
        return;
    control->SetText(text);
    // A tip of an earlier caption never stays with this one.
    control->AttachText(nullptr);
    // An empty tip ends the work here, after the old attachment has been removed, so passing one
    // is also the way to clear a tip.
    if (tip.GetLength() == 0)
        return;
    CSkin* skin = Toolkit().GetSkin(kStaticTextSkin);
    const STextSize size =
        MeasureMarkupText(std::u16string_view(tip.GetText()), 0, skin != nullptr ? skin->GetPartFont(0) : nullptr, 0);
    if (size.width <= control->GetRect().Width())
        return;
    TRefPtr<CAttachedText> attached = TRefPtr<CAttachedText>::Adopt(new CAttachedText(Toolkit()));
    attached->Attach(tip, control);
}

CEditorObjectPanel::CEditorObjectPanel() = default;

CEditorObjectPanel::~CEditorObjectPanel() { Destroy(); }

// Can run more than once, as the destructor calls it too: a second run finds empty references and
// does nothing further. The pages are deleted from the tab control first, while m_pages and
// m_dialog still hold their references, and only then are those dropped.
void CEditorObjectPanel::Destroy()
{
    // A dialog that has already been closed is not asked for its controls; just the references to
    // it are let go.
    if (m_dialog && m_dialog->IsAlive() != 0)
        if (auto* tabs = As<CTabControl>(m_dialog->GetItem(kToolPanelTabsId)))
            for (int i = tabs->GetPageCount() - 1; i >= 0; --i)
                tabs->DeletePage(i);
    for (TRefPtr<CTabPage>& page : m_pages)
        page = TRefPtr<CTabPage>();
    m_menu.reset();
    m_dialog = TRefPtr<CDialog>();
    m_previews = TRefPtr<CDialog>();
    m_previewsOpen = false;
}

void CEditorObjectPanel::ResetMenu() { m_menu = CControllerMenu::LoadResource(kEditorMenuResource); }

CTabPage* CEditorObjectPanel::Page(int kind) const
{
    // Once the interface has closed the panel dialog (at the program's end it goes before the
    // edited world), its pages' looks may be gone: nothing may be shown on them any more.
    if (!m_dialog || m_dialog->IsAlive() == 0)
        return nullptr;
    const int index = PageOfKind(kind);
    return index >= 0 ? m_pages[index].Get() : nullptr;
}

// The lookup used for nearly every control here. The page kind must match the page that holds the
// id: an id asked for on another page gives null, and the helpers then silently skip the work.
CUIElement* CEditorObjectPanel::Control(int kind, int32_t id) const
{
    CTabPage* page = Page(kind);
    return page != nullptr ? page->GetItem(id) : nullptr;
}

// Returns 1 when the panel stands and 0 when there is no dialog, no tab control, a tab area higher
// than wide, or a failure in BuildPages. It can be called again for a new dialog; the old page
// references are dropped first, even if the call then fails.
int CEditorObjectPanel::BuildToolPanel(CDialog* dialog, const SToolPanelState& state)
{
    for (TRefPtr<CTabPage>& page : m_pages)
        page = TRefPtr<CTabPage>();
    if (dialog == nullptr)
        return 0;
    auto* tabs = As<CTabControl>(dialog->GetItem(kToolPanelTabsId));
    if (tabs == nullptr)
        return 0;
    // Deleting from the last page down keeps the indices of the remaining pages valid.
    for (int i = tabs->GetPageCount() - 1; i >= 0; --i)
        tabs->DeletePage(i);
    const SUiRect area = tabs->GetClientRect();
    if (area.Height() > area.Width())
        return 0;
    // Both members must be set before FillPages: Page() answers null without a living m_dialog,
    // which would leave every control unfilled, and the object lists take their names from
    // m_palette.
    m_dialog = TRefPtr<CDialog>(dialog);
    m_palette = state.palette;
    if (BuildPages(dialog, area) == 0)
        return 0;
    FillPages(state);
    // The page index survives a rebuild, so the panel opens again on the page last used. It falls
    // back to the first page when the new panel has fewer pages, for example index 5 with 4 pages.
    if (m_currentPage < 0 || m_currentPage >= m_pageCount)
        m_currentPage = 0;
    if (m_pageCount > 0) {
        tabs->SelectPage(m_currentPage);
        // Called directly so that the tool belonging to the opening page is posted, and the list
        // window shown or hidden, at the first display as well.
        OnPageChanged(dialog, m_currentPage);
    }
    return 1;
}

// Copies the snapshot into the controls, page by page, and skips pages that were not built. Most
// of it only sets controls, but the objects page also posts messages, because choosing a row,
// column and item goes through the same functions as a click.
void CEditorObjectPanel::FillPages(const SToolPanelState& s)
{
    using namespace PanelPage;
    if (Page(kTextures) != nullptr) {
        std::vector<CRefWString> kinds;
        for (const char* key : kTerrainKindKeys)
            kinds.emplace_back(Translate(key));
        Fill(Control(kTextures, 1439), kinds);
        Select(Control(kTextures, 1439), s.terrainKind);
        Fill(Control(kTextures, 1440), kinds);
        // The second list allows several selected rows, one for each set bit of the mask: a
        // kindMask of 5 selects rows 0 and 2.
        if (auto* hold = As<CListBox>(Control(kTextures, 1440)))
            for (int i = 0; i < kTerrainKinds; ++i)
                hold->SetSel(i, (s.kindMask >> i) & 1);
        SetTrack(Control(kTextures, 1056), 0, 7, s.terrainSize);
        SetChecked(Control(kTextures, 1268), (s.flags & EditorFlag::kTrashMode) != 0);
        SetChecked(Control(kTextures, 1269), (s.flags & EditorFlag::kAutoRock) != 0);
    }
    if (Page(kAltitudes) != nullptr) {
        SetChecked(Control(kAltitudes, 1072 + s.altitudeKind), true);
        SetTrack(Control(kAltitudes, 1097), 1, 24, s.altitudeSize);
        SetTrack(Control(kAltitudes, 1057), 5, 20, s.altitudeForce);
    }
    if (Page(kObjects) != nullptr) {
        Fill(Control(kObjects, 1434), m_palette != nullptr ? m_palette->RowNames() : std::vector<CRefWString>{});
        // Row, column and item are restored in this order because each step refills the list of
        // the next one. The handling of 405 also resets the column and item, and that of 406
        // resets the item, so posting them in another order would lose the later choice.
        if (s.paletteRow >= 0) {
            Select(Control(kObjects, 1434), s.paletteRow);
            FillColumns(s.paletteRow);
            Post(405, s.paletteRow);
            OnGroupSelected(nullptr, 0);
        }
        if (s.paletteColumn >= 0) {
            Select(Control(kObjects, 1435), s.paletteColumn);
            OnGroupSelected(nullptr, s.paletteColumn);
        }
        if (s.paletteItem >= 0) {
            Select(Control(kObjects, 1436), s.paletteItem);
            OnItemSelected(nullptr, s.paletteItem);
        }
        SetChecked(Control(kObjects, 1108), s.damaged != 0);
        // The calls above have pushed picks of their own, including column 0 on the way to the
        // real column. The recent list is therefore set afresh to the one current pick, with item
        // 0 standing in when no item is chosen.
        m_recent[0] = {s.paletteRow, s.paletteColumn, s.paletteItem < 0 ? 0 : s.paletteItem};
        m_recent[1] = m_recent[2] = SRecentPick{};
        m_recentCount = 1;
    }
    if (Page(kSpecials) != nullptr && Switch("Resources")) {
        SetTrack(Control(kSpecials, 1447), 1, 5, s.resourceBrush);
        SetTrack(Control(kSpecials, 1448), 5, 15, s.resourceStep);
    }
    if (Page(kTunnels) != nullptr) {
        for (int i = 0; i < 4; ++i)
            SetChecked(Control(kTunnels, 1209 + i), i == s.tunnelKind);
        // Box i shows bit i of the variant mask, the same layout OnCommand uses to build the mask
        // again.
        for (int i = 0; i < 16; ++i)
            SetChecked(Control(kTunnels, 1213 + i), ((s.tunnelVariants >> i) & 1) != 0);
        for (int i = 0; i < 3; ++i)
            SetChecked(Control(kTunnels, 1229 + i), i + 1 == s.tunnelSize);
    }
    if (Page(kGenerator) != nullptr) {
        // The state snapshot has no values for the generator sliders, so a rebuild puts them back
        // to these fixed positions.
        SetTrack(Control(kGenerator, 1305), 100, 1000, 1000);
        SetTrack(Control(kGenerator, 1307), 1, 10, 5);
    }
    if (Page(kView) != nullptr) {
        // The margin box shows whether the margin is drawn: it is at the start of the editor,
        // before any message 403 set the flag.
        SetChecked(Control(kView, 1308), true);
        // The two camera boxes show one flag and its opposite, so exactly one of them is checked.
        SetChecked(Control(kView, 1309), (s.flags & EditorFlag::kFreeCamera) != 0);
        SetChecked(Control(kView, 1310), (s.flags & EditorFlag::kFreeCamera) == 0);
    }
}

// Sorts control events by message and then by control id. The result is 1 for every message,
// including those that are ignored.
int CEditorObjectPanel::HandleMessage(CDialog* dialog, uint32_t message, int32_t id, int32_t value)
{
    switch (message) {
    case 0:
        OnCommand(dialog, id);
        break;
    case kMessageComboChange:
        // A new row makes the old columns and items invalid. The columns are refilled and 405 is
        // posted before OnGroupSelected posts 406 for column 0, since the handling of 405 clears
        // what 406 sets.
        if (id == 1434) {
            const int32_t row = Selection(Control(PanelPage::kObjects, 1434));
            FillColumns(row);
            Post(405, row);
            OnGroupSelected(dialog, 0);
        } else if (id == 1435) {
            OnGroupSelected(dialog, Selection(Control(PanelPage::kObjects, 1435)));
        }
        break;
    // The two terrain lists differ in meaning: 1439 posts the chosen kind, while 1440 posts the
    // kind to flip. The handler of 363 toggles the entry, so each change of a row must be posted
    // exactly once or the list and the editor disagree.
    case kMessageListSelection:
        if (id == 1436)
            OnItemSelected(dialog, value);
        else if (id == 1439)
            Post(365, value);
        else if (id == 1440)
            Post(363, value);
        break;
    case 20:
        // The panel is in again on the objects page: the object panel comes out beside it.
        if (m_currentPage == PageOfKind(PanelPage::kObjects) && (InterfaceState().flags & kInterfacePanelShown) != 0) {
            if (!m_previewsOpen)
                ShowRecentPreviews(-1);
            InterfaceHost().ShowInterfaceList(1);
        }
        break;
    case 273:
        OpenCommandDialog(id, 0);
        break;
    // Positions are posted while the bar is still moving as well as at the end, so the editor
    // follows the drag. The first group of bars posts the tool's size or value with 398, the
    // second its strength, step or density with 399.
    case kMessageBarMoving:
    case kMessageBarFinal:
        if (id == 1056 || id == 1097 || id == 1443 || id == 1447)
            Post(398, value);
        else if (id == 1057 || id == 1445 || id == 1448)
            Post(399, value);
        break;
    case kMessageTabChanging:
        if (id == kToolPanelTabsId)
            OnPageChanged(dialog, value);
        break;
    default:
        break;
    }
    return 1;
}

// Maps a button id to a message. Runs of neighbouring ids are handled by subtracting the first id,
// so the order of the ids in the dialog resource is part of the contract; the single ids follow in
// the switch.
void CEditorObjectPanel::OnCommand(CDialog* /*dialog*/, int32_t id)
{
    // Reads the box as it stands when the command arrives and gives 1 or 0. The page kind has to
    // be the one that holds the button, otherwise the result is 0.
    auto state = [&](int kind) { return IsChecked(Control(kind, id)) ? 1 : 0; };
    using namespace PanelPage;
    if (id >= 1072 && id <= 1082) {
        Post(365, id - 1072);
    } else if (id >= 1209 && id <= 1212) {
        Post(365, id - 1209);
    } else if (id >= 1213 && id <= 1228) {
        // The mask is collected from all sixteen boxes and not just the clicked one, because
        // message 399 replaces the whole value.
        uint32_t mask = 0;
        for (int i = 0; i < 16; ++i)
            if (IsChecked(Control(kTunnels, 1213 + i)))
                mask |= 1u << i;
        // At least one variant has to stay on. If the last checked box is cleared, it is checked
        // again and its bit alone is sent: for id 1215 the mask becomes 1 << 2, which is 4.
        if (mask == 0) {
            SetChecked(Control(kTunnels, id), true);
            mask = 1u << (id - 1213);
        }
        Post(399, static_cast<int32_t>(mask));
    } else if (id >= 1229 && id <= 1231) {
        // Sizes count from 1, so ids 1229 to 1231 give 1 to 3, matching the comparison with i + 1
        // in FillPages.
        Post(398, id - 1228);
    } else if (id >= 1449 && id <= 1457) {
        // These buttons are shared by several kinds of object, and m_objectOptionKind, stored by
        // the last ShowObjectOptions, decides what a click means. With any other kind the click is
        // dropped.
        if (m_objectOptionKind == 11) {
            // The buttons are not laid out in order of orientation, so the table translates them.
            // Id 1453 has index 4 and gives 2, and id 1452 has index 3 and gives 3, the same pairs
            // as kSides in ShowObjectOptions; the two tables must be changed together.
            static constexpr int kOrientation[] = {0, 1, 2, 3, 2, 5, 6, 7, 8};
            Post(424, kOrientation[id - 1449]);
        } else if (m_objectOptionKind == 13) {
            // The first button posts 0 and the second 1, which the handler turns into a move of
            // -10 or +10 in height. The button is unchecked at once because it is a step and not a
            // state, and can then be pressed again.
            Post(425, id - 1449);
            SetChecked(Control(kObjects, id), false);
        } else if (m_objectOptionKind == 14) {
            Post(424, id - 1449);
        }
    } else {
        switch (id) {
        case 1052: Post(400, state(kTextures)); break;
        case 1053: Post(401, state(kTextures)); break;
        case 1168: Post(402, state(kTextures)); break;
        case 1236: Post(384, state(kAltitudes)); break;
        case 1268: Post(360, state(kTextures)); break;
        case 1269: Post(361, state(kTextures)); break;
        case 1108: Post(415, state(kObjects)); break;
        case 1248: Post(364, 8); break;
        case 1267: Post(364, 10); break;
        case 1238: Post(416, state(kSpecials)); break;
        case 1389: Post(417, state(kSpecials)); break;
        case 1239:
        case 1316:
        case 1324:
            // Whichever of the three boxes was clicked, all three are sent. The handler sets or
            // clears every one of these flags from the parameter, so sending just the clicked one
            // would switch the other two off.
            Post(423, (IsChecked(Control(kTunnels, 1239)) ? 0x800 : 0) | (IsChecked(Control(kTunnels, 1316)) ? 0x10 : 0) |
                          (IsChecked(Control(kTunnels, 1324)) ? 0x4 : 0));
            break;
        case 1281: Post(408, -1); break;
        case 1282: Post(408, 1); break;
        case 1327: Post(409, state(kObjects)); break;
        case 1302: Post(421, state(kGenerator)); break;
        case 1303: Post(420, state(kGenerator)); break;
        case 1318: Post(419, state(kGenerator)); break;
        case 1321: Post(422, 1); break;
        case 1304: PostGeneratorMessage(1); break;
        case 1306: PostGeneratorMessage(0); break;
        case 1308: Post(403, state(kView)); break;
        // This box and 1310 act as a pair: a click on either sets the other to the opposite. For
        // message 404 the parameter 0 asks for the editor's camera and 1 for the restored camera
        // values, hence the reversed numbers in the two cases.
        case 1309: {
            const bool editorView = IsChecked(Control(kView, 1309));
            SetChecked(Control(kView, 1310), !editorView);
            Post(404, editorView ? 0 : 1);
            break;
        }
        case 1310: {
            const bool gameView = IsChecked(Control(kView, 1310));
            SetChecked(Control(kView, 1309), !gameView);
            Post(404, gameView ? 1 : 0);
            break;
        }
        default:
            break;
        }
    }
}

// Collects the generator settings into a properties record, since a plain message carries just one
// parameter. The kind goes in that parameter and the slider values in the record.
void CEditorObjectPanel::PostGeneratorMessage(int kind)
{
    auto* record = new CEditorPropertiesRecord(418);
    record->m_parameter = kind;
    const float height = static_cast<float>(TrackPos(Control(PanelPage::kGenerator, 1305)));
    const int32_t p = TrackPos(Control(PanelPage::kGenerator, 1307));
    // The slider works in opposite directions for the two kinds. Kind 1 falls from 1.20 at
    // position 1 to 0.66 at 10, with 0.96 at the default 5; kind 0 rises from 0.247 to 0.49, with
    // 0.355 at 5.
    const float sharpness = kind == 1 ? 1.26f - 0.06f * static_cast<float>(p) : 0.22f + 0.027f * static_cast<float>(p);
    // The bits of the floats are copied unchanged into the record's fields, not converted to whole
    // numbers; a plain assignment to an integer field would turn a sharpness of 0.96 into 0.
    std::memcpy(&record->value1, &height, sizeof height);
    std::memcpy(&record->value2, &sharpness, sizeof sharpness);
    record->value3 = IsChecked(Control(PanelPage::kGenerator, 1317)) ? 0 : 1;
    // A posted record belongs to the queue, which releases it after handling. When posting fails
    // nobody else will, so the reference is released here.
    if (PostEditorMessage(record) == 0)
        record->Release();
}

// Searches backwards from tab index to page kind, because the tab index of a kind depends on which
// pages were built. A negative current page matches nothing, so it cannot be taken for a page
// marked as absent by a negative index.
int CEditorObjectPanel::CurrentPageKind() const
{
    for (int k = 0; k < PanelPage::kCount; ++k)
        if (m_currentPage >= 0 && m_pageOfKind[k] == m_currentPage)
            return k;
    return -1;
}

// Lets the specials page return to the tool its buttons show. Resources come before water, and if
// neither is checked the plain view tool is used, so that opening the page changes nothing in the
// level.
int CEditorObjectPanel::SpecialsTool() const
{
    if (Switch("Resources") && IsChecked(Control(PanelPage::kSpecials, 1248)))
        return EditorTool::kResources;
    if (IsChecked(Control(PanelPage::kSpecials, 1267)))
        return EditorTool::kWater;
    return EditorTool::kView;
}

// Runs on a tab change and once from BuildToolPanel. The page index is stored first, because
// CurrentPageKind works from it.
void CEditorObjectPanel::OnPageChanged(CDialog* /*dialog*/, int index)
{
    m_currentPage = index;
    const int kind = CurrentPageKind();
    // The object panel (the editor's list window) is out only beside the objects page.
    IInterfaceHost& host = InterfaceHost();
    switch (kind) {
    case PanelPage::kTextures:
        host.ShowInterfaceList(0);
        Post(364, EditorTool::kTerrain);
        break;
    case PanelPage::kAltitudes:
        host.ShowInterfaceList(0);
        Post(364, EditorTool::kAltitudes);
        break;
    case PanelPage::kObjects: {
        // The lists still hold the choice from the last visit while the editor has switched to
        // another tool since, so the whole choice is posted again in the order row, column, item.
        const int32_t row = Selection(Control(kind, 1434)), column = Selection(Control(kind, 1435)),
                      item = Selection(Control(kind, 1436));
        Post(405, row);
        Post(406, column);
        // The item goes last because handling 406 clears it. A cell that is a pick by itself has
        // no item to send.
        if (item >= 0 && (m_palette == nullptr || !IsPickCell(m_palette->CellType(row, column))))
            Post(365, item);
        if ((InterfaceState().flags & kInterfacePanelShown) != 0) {
            if (!m_previewsOpen)
                ShowRecentPreviews(-1);
            host.ShowInterfaceList(1);
        }
        break;
    }
    case PanelPage::kSpecials:
        host.ShowInterfaceList(0);
        Post(364, SpecialsTool());
        break;
    case PanelPage::kTunnels:
        host.ShowInterfaceList(0);
        Post(364, EditorTool::kTunnels);
        break;
    case PanelPage::kGenerator:
        Post(364, 0);
        // Parameter 0 makes the same undo call that the invert command makes before it changes the
        // altitudes; button 1321 sends 1 instead.
        Post(422, 0);
        host.ShowInterfaceList(0);
        break;
    default:
        break;
    }
}

// The newest pick is in slot 0 and the oldest falls out of slot 2. Callers look the pick up with
// FindRecent first, which keeps the same pick from filling two slots.
void CEditorObjectPanel::PushRecent(const SRecentPick& pick)
{
    m_recent[2] = m_recent[1];
    m_recent[1] = m_recent[0];
    m_recent[0] = pick;
    if (m_recentCount < 3)
        ++m_recentCount;
}

// Compares just the used slots, since the remaining ones hold blank picks. A pick that is found
// keeps its slot and is not moved to the front.
int CEditorObjectPanel::FindRecent(const SRecentPick& pick) const
{
    for (int i = 0; i < m_recentCount; ++i)
        if (m_recent[i] == pick)
            return i;
    return -1;
}

// Leaves the first column selected, which agrees with the handler of 405 setting the palette
// column to 0. The item list is not touched; callers go on with OnGroupSelected for that.
void CEditorObjectPanel::FillColumns(int32_t row)
{
    Fill(Control(PanelPage::kObjects, 1435),
         m_palette != nullptr ? m_palette->ColumnNames(row) : std::vector<CRefWString>{});
    Select(Control(PanelPage::kObjects, 1435), 0);
}

// Refills the items for the given column, updates the recent picks and posts the column. The row
// is read from its combo, so the row must be selected before this is called.
void CEditorObjectPanel::OnGroupSelected(CDialog* /*dialog*/, int column)
{
    const int32_t row = Selection(Control(PanelPage::kObjects, 1434));
    Fill(Control(PanelPage::kObjects, 1436),
         m_palette != nullptr ? m_palette->ItemNames(row, column) : std::vector<CRefWString>{});
    if (m_palette == nullptr || !IsPickCell(m_palette->CellType(row, column))) {
        CheckPreview(-1);
    } else {
        // The start and mark point groups are picks themselves.
        const SRecentPick pick{row, column, 0};
        const int slot = FindRecent(pick);
        if (slot < 0) {
            PushRecent(pick);
            ShowRecentPreviews(0);
        } else if (m_previews) {
            if (!m_previewsOpen)
                ShowRecentPreviews(-1);
            CheckPreview(slot);
        }
    }
    // Posted last and in every case, even when the group is already among the recent picks: the
    // preview work above concerns the display alone.
    Post(406, column);
}

void CEditorObjectPanel::OnItemSelected(CDialog* /*dialog*/, int item)
{
    const int32_t row = Selection(Control(PanelPage::kObjects, 1434)),
                  column = Selection(Control(PanelPage::kObjects, 1435));
    // Just a complete choice becomes a recent pick, but the item is posted below in any case, so a
    // cleared selection of -1 also reaches the editor.
    if (row >= 0 && column >= 0 && item >= 0) {
        const SRecentPick pick{row, column, item};
        const int slot = FindRecent(pick);
        if (slot < 0) {
            PushRecent(pick);
            ShowRecentPreviews(0);
        } else {
            CheckPreview(slot);
        }
    }
    Post(365, item);
}

// Kind 2 gives the lava captions, 0 and 1 the water ones; other values leave the captions as they
// are. The buttons and their messages stay the same.
void CEditorObjectPanel::SetLiquidKind(int kind)
{
    if (kind < 0 || kind > 2 || Page(PanelPage::kSpecials) == nullptr)
        return;
    const bool lava = kind == 2;
    SetText(Control(PanelPage::kSpecials, 1267), CRefWString(Translate(lava ? "translateEditorLava" : "translateEditorWater")));
    SetText(Control(PanelPage::kSpecials, 1238),
            CRefWString(Translate(lava ? "translateEditorUndoLava" : "translateEditorUndoWater")));
    SetText(Control(PanelPage::kSpecials, 1389),
            CRefWString(Translate(lava ? "translateEditorRemoveLava" : "translateEditorRemoveWater")));
}

// Value 8 writes to the first amount field and 9 to the second, which the editor's step uses for
// the count at the cursor's cell. The largest 32-bit amount has ten digits and fits the buffer.
void CEditorObjectPanel::ShowResourceAmount(int which, uint32_t amount)
{
    if (Page(PanelPage::kSpecials) == nullptr || !Switch("Resources") || (which != 8 && which != 9))
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%u", amount);
    SetText(Control(PanelPage::kSpecials, which == 8 ? 1325 : 1326), ToWideString(text));
}

void CEditorObjectPanel::SelectPageKind(int kind)
{
    const int index = PageOfKind(kind);
    if (index < 0 || !m_dialog)
        return;
    if (auto* tabs = As<CTabControl>(m_dialog->GetItem(kToolPanelTabsId))) {
        // Stored before the tab is selected, so that code asking for the current page kind during
        // the selection already gets the new page.
        m_currentPage = index;
        tabs->SelectPage(index);
    }
}

// Reads the names again for the row and column already chosen. It neither selects an item nor
// posts a message, so a caller that wants the selection back uses SelectItem.
void CEditorObjectPanel::RefillItemList()
{
    if (Page(PanelPage::kObjects) == nullptr)
        return;
    const int32_t row = Selection(Control(PanelPage::kObjects, 1434)),
                  column = Selection(Control(PanelPage::kObjects, 1435));
    Fill(Control(PanelPage::kObjects, 1436),
         m_palette != nullptr ? m_palette->ItemNames(row, column) : std::vector<CRefWString>{});
}

// A label of 0 changes the number and keeps the caption; 4 names it a marker, and other values
// name it a player.
void CEditorObjectPanel::ShowNumber(int number, int label)
{
    if (Page(PanelPage::kObjects) == nullptr)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    SetText(Control(PanelPage::kObjects, 1280), ToWideString(text));
    if (label != 0)
        SetText(Control(PanelPage::kObjects, 1373),
                CRefWString(Translate(label == 4 ? "translateEditorMarker" : "translateEditorPlayer")));
}

// Accepts -1 for no selection. An index past the end is ignored, which matters when the list was
// refilled with fewer items. No message is posted from here.
void CEditorObjectPanel::SelectItem(int index)
{
    auto* list = As<CListBox>(Control(PanelPage::kObjects, 1436));
    if (list != nullptr && index >= -1 && index < list->GetCount())
        list->SetCurSel(index);
}

// Shows the controls that fit the selected kind of object. All of them are hidden and their labels
// emptied first, so each case below names only what it needs and an unknown kind leaves the area
// empty.
void CEditorObjectPanel::ShowObjectOptions(int kind, int value1, int value2)
{
    using PanelPage::kObjects;
    if (Page(kObjects) == nullptr)
        return;
    Show(Control(kObjects, 1443), false);
    Show(Control(kObjects, 1445), false);
    SetText(Control(kObjects, 1444), CRefWString());
    SetText(Control(kObjects, 1446), CRefWString());
    Show(Control(kObjects, 1108), false);
    for (int id = 1449; id <= 1454; ++id)
        Show(Control(kObjects, id), false);
    // Kept for OnCommand, which reads the shared buttons 1449 and up by this kind. It must change
    // together with the visible buttons, or a click would post the message of another kind.
    m_objectOptionKind = kind;
    auto label = [&](int32_t id, const char* key) { SetText(Control(kObjects, id), CRefWString(Translate(key))); };
    auto track = [&](int32_t id, int32_t low, int32_t high, int32_t position) {
        Show(Control(kObjects, id), true);
        SetTrack(Control(kObjects, id), low, high, position);
    };
    auto option = [&](int32_t id, const CRefWString& text, bool checked, const CRefWString& tip = CRefWString()) {
        Show(Control(kObjects, id), true);
        SetTextWithOverflowTip(Control(kObjects, id), text, tip);
        SetChecked(Control(kObjects, id), checked);
    };
    switch (kind) {
    case 5:
        track(1443, 0, 100, value1);
        label(1444, "translateEditorHPlevel");
        Show(Control(kObjects, 1108), true);
        break;
    case 6:
        track(1443, 1, 4, value1);
        track(1445, 1, 4, value2);
        label(1444, "translateEditorBrushSize");
        label(1446, "translateEditorBrushForce");
        break;
    case 7:
        track(1443, 1, 2, value1);
        label(1444, "translateEditorBridgeSize");
        Show(Control(kObjects, 1108), true);
        break;
    case 11: {
        label(1446, "translateEditorEdgeCornerOrientation");
        // Pairs each button with its orientation; value2 selects the checked one. With value2 at
        // 2, button 1453 is checked and the other three are cleared.
        static constexpr struct {
            int32_t id;
            int orientation;
            const char* key;
        } kSides[] = {{1449, 0, "translateEditorUp"}, {1450, 1, "translateEditorRight"},
                      {1453, 2, "translateEditorDown"}, {1452, 3, "translateEditorLeft"}};
        for (const auto& side : kSides)
            option(side.id, CRefWString(Translate(side.key)), side.orientation == value2);
        break;
    }
    case 13:
        label(1446, "translateEditorSingleBridgeHeight");
        option(1449, ToWideString("-"), false);
        option(1450, ToWideString("+"), false);
        break;
    case 14:
        label(1446, "translateEditorLocomotiveMode");
        // Mode 0 to 2 takes buttons 1449 to 1451. Each has a short caption and a full text as its
        // tip, so mode 1 uses the keys ending in 1short and 1; the tip appears only if the full
        // text is too wide for the button.
        for (int mode = 0; mode < 3; ++mode) {
            char key[64], tipKey[64];
            std::snprintf(key, sizeof key, "translateEditorLocomotiveMode%dshort", mode);
            std::snprintf(tipKey, sizeof tipKey, "translateEditorLocomotiveMode%d", mode);
            option(1449 + mode, CRefWString(Translate(key)), mode == value2, CRefWString(Translate(tipKey)));
        }
        break;
    default:
        break;
    }
}

// Moves a slider to follow a value changed elsewhere, leaving its range alone. An unlisted number
// selects no slider and the call has no effect.
void CEditorObjectPanel::SetSliderValue(int which, int value)
{
    CUIElement* bar = which == 1   ? Control(PanelPage::kAltitudes, 1097)
                      : which == 2 ? Control(PanelPage::kTextures, 1056)
                      : which == 6 ? Control(PanelPage::kObjects, 1443)
                      : which == 8 ? Control(PanelPage::kSpecials, 1447)
                                   : nullptr;
    if (auto* track = As<CTrackBar>(bar))
        track->SetPos(value);
}

void CEditorObjectPanel::SetOptionChecked(int value) { SetChecked(Control(PanelPage::kTunnels, 1316), value != 0); }

// With which at 1, all eleven altitude buttons are cleared before the chosen one is checked, so a
// value of 3 leaves just 1075 on. With 2, the value is a row of the terrain kind list.
void CEditorObjectPanel::SelectOption(int value, int which)
{
    if (which == 1) {
        for (int id = 1072; id <= 1082; ++id)
            SetChecked(Control(PanelPage::kAltitudes, id), false);
        SetChecked(Control(PanelPage::kAltitudes, 1072 + value), true);
    } else if (which == 2) {
        Select(Control(PanelPage::kTextures, 1439), value);
    }
}
