#pragma once
// CUnitDesignerDialog: the full-screen designer the local player opens during a game. Mode 0 is
// the unit designer: a vehicle design is put together from a chassis, a shield and the weapons of
// up to four slots with their sub-slot items, named, given a script, and added to the player's
// design list or put in place of a listed design. Mode 1 is the building upgrade designer: the
// equipment of one of the player's buildings is changed and ordered as an upgrade.
//
// Files: unit_designer_dialog.cpp (opening, the dialog procedure, drag and wheel, the per-frame
// refresh, the clean-up), designer_layout.cpp (the controls and where they go), designer_choices
// .cpp (the radio list, the offered elements, choosing and clearing, completeness),
// designer_element_strip.cpp (the element buttons and their scrolling), designer_figures.cpp
// (figures and preview), designer_design_list.cpp (new, load, add, update, script choices and
// reset) and design_tab_panel.h (the design pages). The pure rules the dialog applies are in
// designer_rules.h and designer_layout.h, where tests reach them without a window.
//
// The designer never changes the design list itself: finished designs go to the interface
// controller's order path, and the list's change notification brings them back. Main thread only,
// inside the frame; the shared building lists below are the designer's program-wide values.

#include "core/containers/dyn_array.h"
#include "core/containers/ref_object.h"
#include "objects/designs/unit_design.h"
#include "screens/designer/designer_layout.h"
#include "world/tiles/cell_lists.h"
#include "ui/dialog.h"

#include <cstdint>
#include <vector>

class CAnimButton;
class CAttachedText;
class CButton;
class CComboBox;
class CControl;
class CDesignTabPanel;
class CEditBox;
class CGameObject;
class CPlayerTech;
class CPreviewMeshes;
class CProgressBar;
class CStaticText;
class CTabControl;
class CWorldPlayer;
struct SDesignFigures;

// Control ids of the designer.
namespace DesignerItem {
constexpr int32_t DesignTabs = 24606;
constexpr int32_t PageScrollBack = 24593;
constexpr int32_t PageScrollForward = 24594;
constexpr int32_t PageEntry0 = 0x6200;
constexpr int32_t PageEntryEnd = 0x6280;
constexpr int32_t RadioFrame = 24616;
constexpr int32_t ElementFrame = 24617;
constexpr int32_t MiddleFrame = 24618;
constexpr int32_t FiguresFrame = 24619;
constexpr int32_t BuildingFrame = 24621;
constexpr int32_t ElementBack = 24623;
constexpr int32_t ElementForward = 24624;
constexpr int32_t Label = 24625;
constexpr int32_t BuildingName = 24626;
constexpr int32_t NameBox = 24627;
constexpr int32_t ScriptLabel = 24628;
constexpr int32_t ScriptBox = 24629;
constexpr int32_t SecondaryAction = 24630;
constexpr int32_t PrimaryAction = 24631;
constexpr int32_t Close = 24632;
constexpr int32_t Preview = 24633;
constexpr int32_t BodyFigures = 24634;
constexpr int32_t WeaponFigures = 24635;
constexpr int32_t CostFigure = 24636;
constexpr int32_t TimeFigure = 24637;
constexpr int32_t NewDesign = 24638;
constexpr int32_t NewCaption = 24639;
constexpr int32_t MoveRight = 24640;
constexpr int32_t MoveLeft = 24641;
constexpr int32_t Delete = 24642;
constexpr int32_t Store = 24643;
constexpr int32_t BuildingBack = 24644;
constexpr int32_t BuildingForward = 24645;
constexpr int32_t Money = 24646;
constexpr int32_t MoneyLabel = 24647;
constexpr int32_t PausedInfo = 24648;
constexpr int32_t PauseProduction = 24649;
constexpr int32_t UpgradeAllShields = 24650;
constexpr int32_t CommandFrame = 24651;
constexpr int32_t CommandForward = 24652;
constexpr int32_t CommandBack = 24653;
constexpr int32_t Radio0 = 0x6600;
constexpr int32_t Element0 = 0x6680;
constexpr int32_t ElementName0 = 0x6700;
constexpr int32_t ElementPrice0 = 0x6780;
constexpr int32_t Building0 = 0x6800;
constexpr int32_t Command0 = 0x6B80;
} // namespace DesignerItem

// Radio item codes: the chassis, the shield, the weapon of slot 0..3 and the sub-slot item of
// slot code - 4.
namespace RadioCode {
constexpr int32_t Chassis = -2;
constexpr int32_t Shield = -1;
constexpr int32_t FirstSubSlot = 4;
} // namespace RadioCode

// Edit states.
namespace DesignerEdit {
constexpr int32_t None = 0;
constexpr int32_t Building = 1;
constexpr int32_t NewDesign = 2;
constexpr int32_t ListedDesign = 3;
} // namespace DesignerEdit

// Four words copied into the edited entry's script key when the script is chosen.
struct SDesignerScriptChoice {
    uint32_t words[4] = {};
};

struct SDesignerCommandOption {
    CRefWString text;
    int32_t icon = -1;
    int32_t unused = 0;
};

struct SDesignerCommand {
    int32_t number = 0;
    std::vector<SDesignerCommandOption> options;
};

// The program-wide values of the designer: the objects of the building strip, the current
// building, the further buildings that take the same upgrade, and the interface's full-screen
// flag (1 while a full-screen screen is open).
CObjectRefArray& UpgradableObjects();
TRefPtr<CGameObject>& DesignerBuilding();
CObjectRefArray& DesignerMultiSelection();
int32_t& FullScreenDialogOpen();

class CUnitDesignerDialog : public CDialog {
public:
    // What the dialog edits and offers; the fields keep the names of the designer's state record.
    struct SEdit {
        int32_t mode = 0;
        int32_t editState = DesignerEdit::None;
        int32_t pausedGame = 0;
        int32_t awaitingDesign = 0;
        int32_t awaitedDesignId = -1;
        CUnitDesign originalDesign;
        int32_t shownMoney = 0;
        int32_t editedDesignId = -1;
        std::vector<SDesignerScriptChoice> scriptChoices;
        int32_t templateClassKinds[3] = {-1, 13, 13};
        CUnitDesignEntry editedEntry;
        int32_t currentRadioItem = -1;
        int32_t selectedIndex = -1;
        int32_t selectedPage = -1;
        int32_t chosenElement = -1;
        std::vector<int32_t> radioCodes;
        std::vector<int32_t> elementRefs;
        std::vector<int32_t> elementPrices;
        int32_t addEnabled = 0;
        int32_t updateEnabled = 0;
        int32_t shownProductionPaused = 0;
        uint8_t scriptKey[16] = {};
        std::vector<SDesignerCommand> commands;
        int32_t firstCommand = 0;
    };
    // The display options copied at construction.
    struct SOptions {
        int32_t hideUnusable = 0;
        int32_t descriptionsAsTooltips = 0;
        int32_t showHpBars = 0;
        int32_t showShieldBars = 0;
    };
    // The drag of a strip with the right or middle button.
    struct SDrag {
        int32_t dragPressed = 0;
        int32_t dragging = 0;
        int32_t dragAnchorX = 0;
        int32_t dragAnchorY = 0;
        int32_t dragAccum = 0;
    };
    enum class EStrip { Elements, Buildings };

    CUnitDesignerDialog();
    ~CUnitDesignerDialog() override;

    int OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons) override;
    virtual int GetDialogKind() { return 8; }

    // Opens the designer (once, right after construction): pauses the game when the options say
    // so, covers the screen, builds the controls. 1.
    int Open(int32_t mode, CGameObject* building);
    bool IsUnitMode() const { return m_edit.mode == 0; }
    bool IsBuildingMode() const { return m_edit.mode == 1; }
    // Once per frame while the designer is the controller's shown full-screen dialog.
    void UpdateDesigner();
    // A network pause message changed the pause state.
    void UpdatePausedInfo();
    // The dialog procedure's work; every message answers 1.
    int32_t HandleMessage(uint32_t message, int32_t wparam, int32_t lparam);
    // Drag scrolling of one strip: -1 before the drag starts, 2 while it runs, else the dialog's.
    int DragScroll(int32_t x, int32_t y, uint32_t buttons, EStrip strip);

    // --- layout (designer_layout.cpp) ---
    void BuildUnitDesigner();

    // --- choices (designer_choices.cpp) ---
    void ApplyEditedEntry(const CUnitDesignEntry& entry);
    void AddRadioItem(int32_t index, const CRefWString& text, int32_t code);
    int32_t FindRadioItem(int32_t code) const;
    void ListElementChoices(int32_t code);
    int32_t CurrentElementIndex(int32_t code) const;
    void ShowRadioItem();
    void ChooseElement(int32_t element);
    void ClearElement();
    void OnEntryChanged(int32_t code, bool rebuildRadioList, bool subSlotCleared);
    // Decides whether the edit can be added or can replace the listed design (or be ordered as an
    // upgrade) and shows the action buttons accordingly.
    void CheckEditedDesign();
    // The caption a radio item of that code shows for the edited entry.
    CRefWString RadioCaption(int32_t code) const;

    // --- the element strip (designer_element_strip.cpp) ---
    void FillElementStrip(int32_t first);
    int32_t ElementButtonIndex(int32_t element) const;
    void ClearElementStrip();
    void UpdateElementArrows();
    void SetElementBackArrow(bool usable);
    void SetElementForwardArrow(bool usable);
    void ScrollElementsBack(int page);
    void ScrollElementsForward(int page);
    // Fills the strip from the first column that shows the element.
    void ShowElement(int32_t element);
    // The element of visible button `button` becomes the choice; with advance the next radio
    // item is checked and shown.
    void PickElementButton(int32_t button, bool advance);

    // --- figures and preview (designer_figures.cpp) ---
    void UpdatePreviewAndFigures(bool reloadMeshes);
    void ShowPreview(const CUnitDesignEntry& entry);
    void ShowEmptyPreview();
    void GetBodyFigures(CUnitDesign& design, int32_t* cost, int32_t* buildTime, int32_t* hitPoints, int32_t* shield,
                        int32_t* armour, int32_t* speed);
    void ShowBodyFigures(int show, int32_t hitPoints, int32_t shield, int32_t armour, int32_t speed);
    void ShowWeaponFigures(int show, const SDesignFigures& figures);
    void ShowCost(int show, int32_t cost);
    void ShowBuildTime(int show, int32_t ticks);
    // All four blocks of a listed design.
    void ShowDesignFigures(const CUnitDesign& design);

    // --- the design list (designer_design_list.cpp) ---
    void NewDesign();
    void LoadDesign(int32_t designId);
    void SelectDesignById(int32_t designId);
    void SelectPageForDesign(const CUnitDesign& design);
    void AddDesignToList();
    void UpdateDesign();
    void ReadNameBox(CRefWString& name, const CUnitDesignEntry& entry);
    void RefreshScriptChoices(const uint8_t key[16]);
    void UpdateActionButtons();
    void ResetEdit();
    // The commands of the chosen script that the edited design can serve, with their options;
    // the grid shows them from the start (resetScroll) or from where it stood.
    void RebuildCommandList(int resetScroll);
    void ShowCommandPage(int32_t first);
    void ClearCommandTooltips();
    void UpdateCommandArrows();
    // The design list changed (designId changed, moved behind otherId, added or removed): the
    // pages are refilled, an awaited design is taken up again, and the selected design keeps its
    // selection where it went (in view when it was in view or was the one that changed).
    void OnDesignListChanged(int32_t designId, int32_t otherId, int32_t flag);
    void OnDesignRemoved(int32_t designId);
    // The selected design goes into the player's profile, or out of it when it is there.
    void SaveDesignToProfile();
    // Clears the check mark and the checked button of the selected design.
    void ClearDesignSelection();

    // A click on the preview: adds or updates the edit when it can be, else shows the current
    // building in its strip or the selected design in its page.
    void OnPreviewClicked();

    // --- the building strip and the upgrade (designer_buildings.cpp) ---
    // Lists the upgradable objects again and remakes the strip; keep: the multi-selection keeps
    // what is still listed (else it is made again from the current building).
    void RefreshUpgradableList(bool keep);
    void FillBuildingStrip(int32_t first);
    void ClearBuildingStrip();
    void UpdateBuildingArrows();
    // A click on cell `cell`: with sameEquipment (Ctrl) every listed building of the same
    // equipment joins; with keep the multi-selection stays; the building is loaded.
    void SelectBuilding(int32_t cell, bool sameEquipment, bool keep);
    void ScrollBuildingsBack(int page);
    void ScrollBuildingsForward(int page);
    void ShowBuilding(int32_t index);
    void LoadFromBuilding(CGameObject* building);
    void SelectSameBuildings(CGameObject* building);
    // The price of the edit's change over the current building and the multi-selection.
    int32_t GetUpgradeCost();
    // Orders the change for every building concerned; nothing when nothing changes.
    void ApplyUpgrade();
    // The per-frame HP and shield bars.
    void UpdateBuildingBars();
    // The preview and the upgrading caption of a listed building's visible cell follow it.
    void RefreshBuildingCell(CGameObject* building);

    // --- what the designer is told while it is shown (designer_refresh.cpp) ---
    // The building list or the list of attached buildings gained (added) or lost an object.
    void OnObjectListChanged(CGameObject* object, bool added);
    void OnBuildingAdded(CGameObject* object);
    void OnUpgradableAdded(CGameObject* object);
    void OnUpgradableRemoved(CGameObject* object);
    // An object's state changed (a building started or ended an upgrade, bought a shield).
    void OnObjectStateChanged(CGameObject* object, int32_t argument);
    // A research completed: the edit is rebuilt against the new technology.
    void OnTechnologyChanged();
    int32_t GetBuildingButtonCount() const;
    CAnimButton* GetBuildingButton(int32_t cell) const;

    // --- what the dialog holds ---
    const SEdit& Edit() const { return m_edit; }
    SEdit& MutableEdit() { return m_edit; }
    const SOptions& Options() const { return m_options; }
    const SDesignerGeometry& Geometry() const { return m_geometry; }
    SDesignerGeometry& MutableGeometry() { return m_geometry; }
    const SDrag& Drag() const { return m_drag; }
    CDesignTabPanel* GetPage(int32_t index) const;
    int32_t GetPageCount() const { return static_cast<int32_t>(m_pages.size()); }
    CDesignTabPanel* CurrentPage() const;
    CTabControl* GetDesignTabs() const { return m_designTabs.Get(); }
    CAnimButton* GetPreview() const { return m_preview.Get(); }
    CButton* GetRadioButton(int32_t index) const;
    int32_t GetRadioCount() const { return static_cast<int32_t>(m_radioButtons.size()); }
    CAnimButton* GetElementButton(int32_t index) const;
    int32_t GetElementButtonCount() const { return static_cast<int32_t>(m_elementButtons.size()); }
    CStaticText* GetElementPriceText(int32_t index) const;
    CStaticText* GetStatText(int32_t index) const { return index >= 0 && index < 4 ? m_statTexts[index].Get() : nullptr; }
    // The technology of the controlled player (null without one).
    CPlayerTech* Tech() const;
    CWorldPlayer* WorldPlayer() const;
    // The side colour of the controlled player, in which every preview of the dialog is drawn (0
    // without one).
    int32_t SideColour() const;

private:
    friend class CDesignTabPanel;

    // The controls of the building strip's cells and the values their bars show.
    struct SBuildingStrip {
        std::vector<TRefPtr<CAnimButton>> buttons;
        std::vector<TRefPtr<CAttachedText>> tooltips;
        std::vector<TRefPtr<CStaticText>> names;
        std::vector<TRefPtr<CStaticText>> states;
        std::vector<TRefPtr<CStaticText>> upgrades;
        // Per cell: the HP bar shown while the building has no shield, the one shown (below the
        // shield bar) while it has one, and the shield bar.
        std::vector<TRefPtr<CProgressBar>> hpBars;
        std::vector<TRefPtr<CProgressBar>> hpBarsLow;
        std::vector<TRefPtr<CProgressBar>> shieldBars;
        std::vector<int32_t> lastHp;
        std::vector<int32_t> lastShield;
    };

    void CleanUp();
    void ReleaseTooltips(std::vector<TRefPtr<CAttachedText>>& tooltips);
    void SetControlText(int32_t id, const CRefWString& text);
    void ShowItem(int32_t id, bool show);
    CEditBox* NameBox() const;
    CComboBox* ScriptBox() const;
    void SetArrowUsable(int32_t id, bool usable);
    // designer_layout.cpp
    void CreateProductionButton(const SUiRect& content, const SUiRect& closeRect);
    // Mode 1: the button that buys shields for all buildings, left of the close button, when the
    // console asks for it and the technology offers a shield; the width it takes from the title
    // row (0 without it).
    int32_t CreateUpgradeAllShieldsButton(const SUiRect& closeRect);
    // The production pause button shows the player's production state.
    void RefreshProductionButton();
    void CreateDesignPages(const SUiRect& area);
    void CreateStripArrows(const SUiRect& frame, int32_t backId, int32_t forwardId);
    void CreateNameAndScript(const SUiRect& action);
    void CreateCommandGrid(const SUiRect& frame);
    void CreateDesignListButtons(const SUiRect& area);
    void CreateNewDesignButton(const SUiRect& square);
    void AddFixedTooltip(CUIElement* control, const CRefWString& text);
    // designer_buildings.cpp
    void AddBuildingCell(int32_t cell, CGameObject* object);
    // The preview of a visible cell shows the object's meshes.
    void LoadCellPreview(CAnimButton& button, CGameObject& object);
    // Switches a visible cell between its shielded and unshielded bars.
    void ShowCellShield(int32_t cell, bool shield);
    // designer_refresh.cpp: the edit is loaded again by `reload` and what the player had chosen
    // is put back where the building or the technology still allows it.
    template <class Reload>
    void CarryEditOver(Reload reload);
    // Puts back the copied shield and the copied parts, re-mapped to the technology; whether
    // anything was put back.
    bool PutBackEdit(const CUnitDesignEntry& copy, const CUnitDesignEntry& own, bool remapAll);
    // Checks the radio item of the code and chooses the element of the reference again; whether
    // an element was chosen.
    bool CheckAgain(int32_t code, int32_t ref);
    // Checks the buttons of the visible selected buildings, unchecks the others.
    void CheckVisibleSelection();
    // designer_element_strip.cpp
    void AddElementButton(int32_t column, int32_t row, int32_t element);
    int32_t OfferedCount() const { return static_cast<int32_t>(m_edit.elementRefs.size()); }
    // designer_choices.cpp
    bool IsEditComplete() const;
    void ReadScriptChoice(CUnitDesignEntry& entry);
    // designer_design_list.cpp
    void StartNewDesignRadio();
    void NameFollowsEquipment(CUnitDesignEntry& entry);
    void SwitchToPage(int32_t index);

    SEdit m_edit;
    SOptions m_options;
    SDesignerGeometry m_geometry;
    SDrag m_drag;

    TRefPtr<CStaticText> m_moneyText;
    TRefPtr<CTabControl> m_designTabs;
    TRefPtr<CAnimButton> m_preview;
    TRefPtr<CButton> m_secondaryActionButton;
    TRefPtr<CButton> m_primaryActionButton;
    TRefPtr<CStaticText> m_statTexts[4];
    std::vector<TRefPtr<CAttachedText>> m_fixedTooltips;
    std::vector<TRefPtr<CButton>> m_radioButtons;
    std::vector<TRefPtr<CAnimButton>> m_elementButtons;
    std::vector<TRefPtr<CAttachedText>> m_elementTooltips;
    std::vector<TRefPtr<CStaticText>> m_elementNameTexts;
    std::vector<TRefPtr<CStaticText>> m_elementPriceTexts;
    std::vector<TRefPtr<CButton>> m_commandButtons;
    std::vector<TRefPtr<CAttachedText>> m_commandTooltips;
    std::vector<TRefPtr<CDesignTabPanel>> m_pages;
    SBuildingStrip m_buildingStrip;
};

// The dialog procedure of the designer.
int32_t UnitDesignerProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
