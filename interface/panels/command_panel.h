#pragma once
// CCommandPanel: the selection panel of the in-game interface, the part of the bottom panel window
// (and, reduced, of the properties pop-up) that shows what the local player has selected and lets
// the player act on it. Open this header first for the panels.
//
// It shows a turning 3-D preview of the selected object with its name and health and shield bars,
// or six lines of statistics (the two preview modes, one setting shared by every panel); the
// members of a group selection as a list or a description; a paged grid of command buttons built
// from the controller's command list (command_buttons.cpp); and a status text for buildings and
// transporters (command_panel_texts.cpp). Clicks on its children become operations of the
// interface controller (panel_controller.h), which turns them into orders.
//
// The panel is no window itself: a window that derives from CDialog and from it gives it its
// dialog part as the parent of the children and a slot that holds the described object, lays it
// out once it is placed, calls UpdateSelectionPanel every frame and forwards the toolkit messages of
// the children to SelectionPanelCommand. Every child is re-created by Layout; every other
// operation writes a child only when what it shows changes, so a frame in which nothing changed
// touches no control.
//
// Files of this folder: command_panel.cpp (layout, views, frame update, messages),
// command_panel_texts.cpp (names, statistics, bars, status texts), command_buttons.cpp (the
// command grid), bottom_panel.h (the window that holds the panel at the screen edge),
// panel_object_queries.h (what it reads of objects), panel_controller.h (what it asks of the
// controller), panel_console_variables.h, preview_meshes.h (the preview models of every animated
// button) and styled_text.h (wrapping and stripping marked-up texts). The option values come from
// ../controller/interface_options.h, the shortcut texts of the tooltips from ../controller/shortcut_keys.h. The tab
// button grid of the construction pages is ../tabs/.

#include "core/containers/ref_object.h"
#include "core/text/ref_string.h"
#include "interface/interface_state.h"
#include "ui/ui_rect.h"

#include <cstdint>
#include <vector>

class CAnimButton;
class CAttachedText;
class CButton;
class CControl;
class CCommandList;
struct CCommandListEntry;
class CDialog;
class CGameObject;
class CListBox;
class CProgressBar;
class CSkin;
class CStaticText;

// Control ids of the panel's children.
namespace PanelItem {
constexpr int32_t Preview = 0x6000;
constexpr int32_t Title = 0x6001;
constexpr int32_t Corner = 0x6002;
constexpr int32_t HealthBar = 0x6003;
constexpr int32_t HealthBarWithShield = 0x6004;
constexpr int32_t ShieldBar = 0x6005;
constexpr int32_t GroupList = 0x6006;
constexpr int32_t PageBack = 0x600C;
constexpr int32_t PageForward = 0x600D;
constexpr int32_t Status = 0x600F;
constexpr int32_t Separator = 0x6010;
constexpr int32_t InfoLine0 = 0x6100; // ... 0x6105
constexpr int32_t CommandButton0 = 0x6180;
} // namespace PanelItem

// The views of the panel.
enum EPanelView : uint8_t {
    ePanelNone = 0,
    ePanelUnit = 1,
    ePanelGroup = 2,
    ePanelBuilding = 3,
    ePanelTransporter = 4
};

// The preview mode of every panel, the interface state's: the model with name and bars, or six
// lines of statistics.
EPreviewMode& PanelPreviewMode();

// The stale marks that fill a cache so that the next comparison redraws: values no statistic takes.
constexpr uint32_t kStaleMarks[6] = {0xABCDEFAB, 0xBCDEFABC, 0xCDEFABCD, 0xDEFABCDE, 0xEFABCDEF, 0xFABCDEFA};

// The name of an object as the panels show it: a platoon's and another commandable object's own
// name; a building of type kind 12 that makes something: the product's type name; else the
// translated type name ("translate" + record name; empty without a record or a translation).
CRefWString GetObjectDisplayName(CGameObject* object);

class CCommandPanel {
public:
    // The slot holds the described object (one reference); the panel empties it.
    explicit CCommandPanel(TRefPtr<CGameObject>* heldSlot);
    virtual ~CCommandPanel();
    CCommandPanel(const CCommandPanel&) = delete;
    CCommandPanel& operator=(const CCommandPanel&) = delete;

    // --- the six virtual operations ---
    // Every frame: a changed layout option lays out again; the bars, statistics and status texts
    // follow what their objects hold now.
    virtual void UpdateSelectionPanel();
    // Chooses and fills the view for the current selection; 1.
    virtual int SelectPanelView(int force);
    // 1: the panel owns the preview with its name, bars and statistics lines.
    virtual int HasPreview() { return 1; }
    // 1: a status area is kept beside the building command area.
    virtual int HasStatusArea() { return 1; }
    // 1: page buttons that cannot be used stay visible but disabled.
    virtual int KeepsPageButtons() { return 1; }

    // The command list the buttons show (the properties window's own list of one object).
    void UseCommandList(CCommandList* list) { m_commandList = list; }
    // The dialog that receives the children (the deriving window's own dialog part).
    void SetParent(CDialog* parent) { m_parent = parent; }
    CDialog* GetParent() const { return m_parent; }

    // (Re)creates every child for the parent's current content rectangle.
    void Layout();
    void ShowUnitView(bool own, CGameObject* object);
    void ShowGroupView(bool own);
    void ShowBuildingView(bool own);
    void ShowTransporterView(bool own);
    void ShowEmptyView();
    // Hold the object (null: the first live selected one) and fill the view.
    void ShowUnit(CGameObject* object);
    void ShowGroup();
    void ShowBuilding(CGameObject* object);
    void ShowTransporter(CGameObject* object);
    // The held object changed (kind 1 or 2): preview and texts are loaded again.
    void OnObjectChanged(CGameObject* object, int kind);
    void ForgetHeldObject();
    // The order-recording buttons: none in these panels.
    int SetFirstModeButton(int /*pressed*/) { return 0; }
    int SetSecondModeButton(int /*pressed*/) { return 0; }
    // Runs command-list row `row` (a command key).
    void ExecuteCommandEntry(int32_t row);
    // The toolkit messages of the children: 1 handled, 0 for the container.
    int SelectionPanelCommand(uint32_t message, int32_t wparam, int32_t lparam);
    // Flips the preview mode of every panel and shows it in this one (nothing in the group view).
    void TogglePreviewMode();
    void LoadPreview(CGameObject& object);

    // --- the information texts (command_panel_texts.cpp) ---
    void ShowObjectInfo(CGameObject& object);
    void SetBars(int32_t health, int32_t healthMax, int32_t shield, int32_t shieldMax);
    void ShowUnitStats(CGameObject& object);
    void SetUnitStatLines(int32_t kind, int32_t health, int32_t shield, int32_t shieldMax, int32_t armour,
                          int32_t damage, int32_t range, int32_t ammunition, int32_t mined);
    void SetPlatoonStatLines(int32_t members, int32_t health, int32_t damage);
    void ShowGroupDescription(int32_t count);
    void ShowBuildingStatus();
    void ShowTransporterStatus();

    // --- the command buttons (command_buttons.cpp) ---
    void LayoutCommandButtons();
    void CreateCommandButtons(int32_t pagePosition);
    void DestroyCommandButtons();
    void PageBack();
    void PageForward();
    void UpdatePageButtons();
    // The entries' states changed: texts, skins and tooltips follow in place.
    void RefreshCommandButtons();
    void RefreshCommandButton(int32_t row);
    void RebuildTooltips(int all);

    // --- what the panel shows (tests and the containers read it) ---
    EPanelView GetView() const { return m_view; }
    bool IsHorizontal() const { return m_horizontal; }
    CGameObject* GetHeldObject() const;
    CAnimButton* GetPreview() const { return m_preview.Get(); }
    CStaticText* GetTitle() const { return m_title.Get(); }
    CStaticText* GetInfoLine(int i) const { return i >= 0 && i < 6 ? m_infoLines[i].Get() : nullptr; }
    CProgressBar* GetHealthBar() const { return m_hpBar.Get(); }
    CProgressBar* GetHealthBarWithShield() const { return m_hpBarWithShield.Get(); }
    CProgressBar* GetShieldBar() const { return m_shieldBar.Get(); }
    CListBox* GetGroupList() const { return m_groupList.Get(); }
    CButton* GetPageButton(bool forward) const { return forward ? m_pageForward.Get() : m_pageBack.Get(); }
    CStaticText* GetStatusText() const { return m_statusText.Get(); }
    int32_t GetButtonCount() const { return static_cast<int32_t>(m_buttons.size()); }
    CButton* GetButton(int32_t n) const;
    int32_t GetButtonRow(int32_t n) const;
    int32_t GetButtonSkin(int32_t n) const;
    const CRefWString& GetButtonTooltipText(int32_t n) const;
    CAttachedText* GetButtonTooltip(int32_t n) const;
    CAttachedText* GetPreviewTooltip() const { return m_previewTooltip.Get(); }
    int32_t GetPagePosition() const { return m_pagePosition; }
    int32_t GetLastShown() const { return m_lastShown; }
    int32_t GetShownCount() const { return m_shownCount; }
    int32_t GetFixedCount() const { return m_fixedCount; }
    bool HasNoFixedGroup() const { return m_noFixedGroup; }
    int32_t GetTextButtonWidth() const { return m_textButtonWidth; }
    const SUiRect& GetUnitArea() const { return m_unitArea; }
    const SUiRect& GetBuildingArea() const { return m_buildingArea; }
    const SUiRect& GetStatusArea() const { return m_statusArea; }

private:
    // The statistics the lines or bars last showed: nine unit values, or four bar values, or the
    // platoon's three.
    using SStatCache = uint32_t[10];

    void StaleStatCache();
    void StaleStatusCache();
    bool Own(CGameObject& object) const;
    // The command-button grid's area: the building area in the building and transporter views.
    const SUiRect& GridArea() const;
    void ShowChild(CControl* child, bool show);
    void EnableChild(CControl* child, bool enable);
    // Moves the page buttons into the building area (or back).
    void MovePageButtons(bool intoBuildingArea);
    // The preview-mode children of a shown object view.
    void ShowModelChildren(bool platoon, bool hasShield);
    void ReleasePreviewTooltip();
    void AttachPreviewTooltip(const CRefWString& text);
    void ShowPageButtons(bool own);
    // The common step of the object views.
    void ShowObjectView(EPanelView view, bool own, CGameObject* object);
    // Holds the object: one reference in the slot.
    void Hold(CGameObject* object);
    void FillObjectView(CGameObject* object, bool building);
    void ReplaceStatusText(const CRefWString& text);
    void UpdateShownStatistics();
    // The command buttons' pieces.
    CRefWString MakeCommandTooltip(const CCommandListEntry& entry) const;
    int32_t EntrySkin(const CCommandListEntry& entry) const;
    bool IsValidSkin(int32_t skin) const;
    bool IsShownEntry(const CCommandListEntry& entry) const;
    // Creates button n for the entry of `row` at the cursor; false when the next one does not fit.
    TRefPtr<CButton> MakeCommandButton(const CCommandListEntry& entry, int32_t row, int32_t n, const SUiRect& rect,
                                       int32_t skin);
    void AttachButtonTooltip(int32_t n);
    bool RefreshButtonState(int32_t n, bool* recreated);

    CDialog* m_parent = nullptr; // not counted: the panel is part of it
    TRefPtr<CGameObject>* m_held;
    TRefPtr<CAnimButton> m_preview;
    TRefPtr<CStaticText> m_title;
    TRefPtr<CStaticText> m_corner;
    TRefPtr<CStaticText> m_infoLines[6];
    TRefPtr<CProgressBar> m_hpBar;
    TRefPtr<CProgressBar> m_hpBarWithShield;
    TRefPtr<CProgressBar> m_shieldBar;
    TRefPtr<CListBox> m_groupList;
    TRefPtr<CButton> m_pageBack;
    TRefPtr<CButton> m_pageForward;
    TRefPtr<CStaticText> m_statusText;
    TRefPtr<CStaticText> m_separator;
    TRefPtr<CAttachedText> m_previewTooltip;
    CRefWString m_previewTooltipText;

    bool m_horizontal = true;
    int32_t m_textButtonWidth = 0;
    int32_t m_titleWidth = 0;
    int32_t m_tooltipWidth = 0;
    SUiRect m_unitArea;
    SUiRect m_buildingArea;
    SUiRect m_statusArea;
    int32_t m_pageButtonShiftX = 0;
    int32_t m_pageButtonShiftY = 0;
    bool m_pageButtonsMoved = false;
    EPanelView m_view = ePanelNone;
    bool m_own = false;
    bool m_platoon = false;
    CCommandList* m_commandList = nullptr; // the controller's
    // "ShowCommandTooltips", "ShowDescriptionsAsTooltips", "OnlyRequiredTooltips", "ShowHPProgress"
    // and "ShowShieldProgress" at the last layout.
    int32_t m_optionCopies[5] = {};
    uint32_t m_groupListClickFrame = 0;
    bool m_groupListClicked = false;
    SStatCache m_statCache = {};
    // The building or transporter status last shown, and the limits text's two measurements
    // (fits in height, too wide; -1 not measured).
    uint32_t m_statusCache[12] = {};
    int32_t m_limitsFit = -1;
    int32_t m_limitsTooWide = -1;

    // The command grid.
    std::vector<TRefPtr<CButton>> m_buttons;
    std::vector<int32_t> m_buttonSkins;
    std::vector<int16_t> m_buttonRows;
    std::vector<TRefPtr<CAttachedText>> m_buttonTooltips;
    std::vector<uint8_t> m_hasTooltip;
    std::vector<CRefWString> m_tooltipTexts;
    int32_t m_pagePosition = 0;
    int32_t m_lastShown = -1;
    int32_t m_shownCount = 0;
    int32_t m_skinnedCount = 0;
    int32_t m_fixedCount = 0;
    bool m_noFixedGroup = true;
    int32_t m_gridRows = -1;
    int32_t m_gridColumns = -1;
    int32_t m_columnGap = -1;
    int32_t m_textRows = 0;
};

// Destroys every control of a dialog (the panel's layout starts from an empty parent).
void DestroyDialogChildren(CDialog* dialog);
