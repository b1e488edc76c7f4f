#pragma once
// CEditorObjectPanel: the level editor's tool panel, the tab pages in the interface's panel
// dialog through which the user picks a tool and its settings (textures, altitudes, objects,
// water and resources, tunnels, the terrain generator, the view), and the owner of the editor's
// menu. It never changes the level itself: every action on a page becomes an editor message,
// carried out in the editor's next frame. The pages are built in code to the size of the tab
// area and the measured texts (tool_panel_pages.cpp, with the button grid of button_grid.h); the
// dialogs the menu opens are in editor_dialogs.cpp and level_dialogs.cpp.

#include "interface/controller/controller_menu.h"
#include "interface/panels/preview_meshes.h"
#include "core/containers/ref_object.h"
#include "objects/commands/command.h"
#include "core/text/ref_string.h"
#include "ui/ui_rect.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCommand;
class CDialog;
class CTabPage;
class CUIElement;

// What the panel reads of the editor's object palette: its rows, the columns of a row, the items
// of a cell, the kind of a cell (3 and 4 are cells that are the pick themselves) and the palette's
// page switches ("TabTextures" ... "TabView", "Resources"). The program binds the palette.
class IToolPanelPalette {
public:
    virtual ~IToolPanelPalette() = default;
    virtual std::vector<CRefWString> RowNames() const { return {}; }
    virtual std::vector<CRefWString> ColumnNames(int /*row*/) const { return {}; }
    virtual std::vector<CRefWString> ItemNames(int /*row*/, int /*column*/) const { return {}; }
    virtual int CellType(int /*row*/, int /*column*/) const { return 0; }
    // The meshes and the view of an item's preview; 0 when the item has no known template.
    virtual int ItemPreview(int /*row*/, int /*column*/, int /*item*/, CPreviewMeshes& /*meshes*/,
                            SPreviewSetting* /*view*/) const
    {
        return 0;
    }
    // Every page is on without a palette; so are the resource controls.
    virtual int TabSwitch(const char* /*name*/) const { return 1; }
};

// The values the panel's pages start from, from the editor (CLevelEditor::GetPanelState).
struct SToolPanelState {
    uint32_t flags = 0;
    int32_t terrainKind = 0, terrainSize = 0;
    // Bit i set while terrain kind i may not be painted over.
    uint32_t kindMask = 0;
    int32_t altitudeKind = 0, altitudeSize = 0, altitudeForce = 0;
    int32_t resourceBrush = 0, resourceStep = 0;
    int32_t tunnelKind = 0;
    uint32_t tunnelVariants = 0;
    int32_t tunnelSize = 0;
    const IToolPanelPalette* palette = nullptr;
    int32_t paletteRow = 0, paletteColumn = 0, paletteItem = -1;
    int32_t hitPoints = 0;
    int32_t damaged = 0;
};

// The panel's page kinds, in build order.
namespace PanelPage {
constexpr int kTextures = 0;
constexpr int kAltitudes = 1;
constexpr int kObjects = 2;
constexpr int kSpecials = 3;
constexpr int kTunnels = 4;
constexpr int kGenerator = 5;
constexpr int kView = 6;
constexpr int kCount = 7;
} // namespace PanelPage

// The editor menu's resource number.
constexpr uint16_t kEditorMenuResource = 126;

// The id of the tab control in the interface's panel dialog that holds the pages.
constexpr int32_t kToolPanelTabsId = 8479;

// A recent object pick of the objects page; a negative part means an empty slot.
struct SRecentPick {
    int32_t row = -1, column = -1, item = -1;
    bool operator==(const SRecentPick&) const = default;
};

// The levels the open-level dialog lists: entry i of both arrays is one level.
struct SLevelList {
    std::vector<CRefWString> titles;
    std::vector<CRefString> names;
};

// Every "Levels\*.mis" whose header reads: its title (translated) and its name without folder
// and extension; names beginning with '!' only when listHidden.
SLevelList ListEditorLevels(bool listHidden);
// Sorts both arrays by title (byTitle) or by name, case-sensitively by code units, the first of
// equal keys kept first; answers where the entry at `selection` went (-1 stays -1).
int SortLevelList(SLevelList& list, bool byTitle, int selection);

// A row of the player list as the user left it: the player, the checked race column (-1 none)
// and the delete box.
struct SPlayerRow {
    int player = 0;
    int column = -1;
    bool deleted = false;
};
// The races of the race list that have a record, in list order: the player list's columns.
std::vector<int32_t> PresentRaces();
// The player list's answer: the race of each player slot (-1 for an empty slot) and the slots to
// delete (bit i for slot i).
struct SPlayerBlock {
    int32_t races[16];
    uint32_t deleteMask = 0;
};
// The player list's answer from its rows: each listed player's race is the race of its checked
// column (0 with none checked; -1 for players not listed), the deleted ones in the mask.
SPlayerBlock PlayerBlockFromChoices(const std::vector<SPlayerRow>& rows, const std::vector<int32_t>& races);

// The data of the editor's dialogs, from their opening to their end (one of each is open at a
// time).
struct SEditorDialogs {
    TRefPtr<CCommand> newLevel;
    TRefPtr<CCommand> properties;
    TRefPtr<CCommand> saveAs;
    TRefPtr<CCommand> playerList;
    SLevelList levels;
    int chosenLevel = -1;
    int savedSeaLevel = 0;
};

// The dialog procedures of the editor's menu commands (editor_dialogs.cpp, level_dialogs.cpp).
int32_t NewLevelDialogProc(CDialog* dialog, uint32_t message, int32_t id, int32_t value);
int32_t OpenLevelDialogProc(CDialog* dialog, uint32_t message, int32_t id, int32_t value);
int32_t PropertiesDialogProc(CDialog* dialog, uint32_t message, int32_t id, int32_t value);
int32_t SaveAsDialogProc(CDialog* dialog, uint32_t message, int32_t id, int32_t value);
int32_t PlayerListDialogProc(CDialog* dialog, uint32_t message, int32_t id, int32_t value);
// The object panel: the editor's list window with the previews of the three recent object
// picks (object_panel_previews.cpp); the program opens the list window with it.
int32_t EditorObjectPanelProc(CDialog* dialog, uint32_t message, int32_t id, int32_t value);

// The object panel's preview buttons: recent pick i is shown by button kFirstPreviewButton + i.
constexpr int32_t kFirstPreviewButton = 1239;

// Sets a control's caption; a tip wider than the control is attached to it as its hover text
// (one that fits leaves none), and no tip takes an attached one away.
void SetTextWithOverflowTip(CUIElement* control, const CRefWString& text, const CRefWString& tip);

class CEditorObjectPanel {
public:
    CEditorObjectPanel();
    virtual ~CEditorObjectPanel();
    CEditorObjectPanel(const CEditorObjectPanel&) = delete;
    CEditorObjectPanel& operator=(const CEditorObjectPanel&) = delete;

    // Takes the tabs out of the panel dialog's tab control and releases the pages and the menu.
    void Destroy();
    // The editor's menu, read again from its resource; null when the resource cannot be read.
    void ResetMenu();
    const CControllerMenu* GetMenu() const { return m_menu.get(); }

    // Rebuilds every page in the tab control of `dialog` and fills the pages from the state:
    // 1, or 0 when the dialog has no tab control, its tab area is higher than wide or a page
    // cannot be inserted.
    int BuildToolPanel(CDialog* dialog, const SToolPanelState& state);
    // The messages of the panel dialog the editor hands on; always 1.
    int HandleMessage(CDialog* dialog, uint32_t message, int32_t id, int32_t value);

    void SetLiquidKind(int kind);
    void ShowResourceAmount(int which, uint32_t amount);
    void SelectPageKind(int kind);
    void RefillItemList();
    void ShowNumber(int number, int label);
    void SelectItem(int index);
    void ShowObjectOptions(int kind, int value1, int value2);
    // Opens the dialog of the command (the editor's New, Open, Properties and Save As, and the
    // player list); unknown commands open nothing.
    void OpenCommandDialog(int command, intptr_t parameter);
    void OpenPlayerListDialog(int players);
    // The control setters of the editor's keys and tools.
    void SetSliderValue(int which, int value);
    void SetOptionChecked(int value);
    void SelectOption(int value, int which);

    // The object panel (object_panel_previews.cpp): its preview buttons made in its dialog and
    // shown from the recent picks, and given back when the dialog closes.
    void OpenPreviews(CDialog* dialog);
    void ClosePreviews();
    bool PreviewsOpen() const { return m_previewsOpen; }
    // The recent picks drawn in their buttons, the one at `highlight` checked.
    void ShowRecentPreviews(int highlight);
    // Picks recent pick `index` again on the objects page.
    void ChooseRecent(int index);

    // The tab index of a page kind, -1 when that page was not built.
    int PageOfKind(int kind) const { return kind >= 0 && kind < PanelPage::kCount ? m_pageOfKind[kind] : -1; }
    int PageCount() const { return m_pageCount; }
    int CurrentPage() const { return m_currentPage; }
    // The kind of the page shown, -1 for none.
    int CurrentPageKind() const;
    // The tool the specials page works with: resources or water as its option is checked, else
    // the view tool.
    int SpecialsTool() const;
    CTabPage* Page(int kind) const;
    const SRecentPick* RecentPicks() const { return m_recent; }
    int RecentCount() const { return m_recentCount; }
    int ObjectOptionKind() const { return m_objectOptionKind; }

    SEditorDialogs& Dialogs() { return m_dialogs; }

    // The page-building steps (tool_panel_pages.cpp): the pages whose switches are on, in the
    // order of their kinds, inserted into the tab control over the tab area.
    int BuildPages(CDialog* dialog, const SUiRect& area);

private:
    void OnCommand(CDialog* dialog, int32_t id);
    void OnPageChanged(CDialog* dialog, int index);
    void OnGroupSelected(CDialog* dialog, int column);
    void OnItemSelected(CDialog* dialog, int item);
    void FillPages(const SToolPanelState& state);
    void PushRecent(const SRecentPick& pick);
    // The slot of the recent pick, -1 when it is not one.
    int FindRecent(const SRecentPick& pick) const;
    // Checks preview button `slot` and unchecks the others (none for -1).
    void CheckPreview(int slot);
    // Refills the columns of the row in combo box 1435 and selects the first.
    void FillColumns(int32_t row);
    void PostGeneratorMessage(int kind);
    // The control of that id on the page of the kind, or null.
    CUIElement* Control(int kind, int32_t id) const;
    bool Switch(const char* name) const { return m_palette == nullptr || m_palette->TabSwitch(name) != 0; }

    TRefPtr<CTabPage> m_pages[PanelPage::kCount];
    std::unique_ptr<CControllerMenu> m_menu;
    int m_currentPage = -1;
    const IToolPanelPalette* m_palette = nullptr;
    SRecentPick m_recent[3];
    int m_recentCount = 0;
    int m_pageOfKind[PanelPage::kCount] = {-1, -1, -1, -1, -1, -1, -1};
    int m_pageCount = 0;
    int m_objectOptionKind = 0;
    TRefPtr<CDialog> m_dialog;
    SEditorDialogs m_dialogs;
    // The object panel's dialog while it exists, and whether it is open.
    TRefPtr<CDialog> m_previews;
    bool m_previewsOpen = false;
};
