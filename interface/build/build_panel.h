#pragma once
// CBuildPanel: the in-game window from which the local player builds and produces: one tab
// control with five pages of type buttons. Page 0 lists the buildings the player orders, pages
// 1 to 3 the unit designs the player's factories can make (armed tanks, armed helicopters, civil
// units), page 4 what the builder unit the controller keeps for the current world can build. The
// interface layout makes it (through the host's construction-panel factory); its window
// procedure drives it every frame and the controller's notices refill its pages. The pages keep
// their first visible entry per world in the controller.

#include "core/containers/ref_object.h"
#include "ui/dialog.h"

#include <cstdint>

class CBuilderTabPage;
class CBuildingTabPage;
class CGameObject;
class CProductionTabPage;
class CTabButtonPanel;
class CTabControl;
class CTransportDirPanel;

class CBuildPanel : public CDialog {
public:
    static constexpr int32_t kDialogKind = 4;
    static constexpr uint32_t kShownStyle = 0x10400001;
    static constexpr uint32_t kHiddenStyle = 0x400001;
    static constexpr int32_t kTabControlId = 0x601E;
    static constexpr int32_t kPageCount = 5;

    CBuildPanel();
    ~CBuildPanel() override;

    int32_t GetDialogKind() const { return kDialogKind; }
    // Makes and opens the window with its tab control and pages; 1, 0 when the window cannot be
    // made.
    int Create(const SUiRect& rect, bool shown);
    void CreateBuildingTabs();

    // --- what the controller and the window procedure call ---
    void Update();
    void MarkReady();
    void OnWorldPlayerChanged();
    void SaveScrollPositions();
    void RestoreScrollPositions();
    // Refills the pages of the kinds asked for: buildings, production, builder; 0 without tabs.
    int RefillPages(bool buildings, bool production, bool builder);
    void OnDesignsChanged();
    void OnResearchChanged();
    void OnBuildTypesChanged();
    void OnBuildingAdded(CGameObject* building);
    void OnBuildingRemoved(CGameObject* building);
    void ReleasePageModels();
    CBuildingTabPage* GetBuildingPage() const;
    CBuilderTabPage* GetBuilderPage() const;
    CTabButtonPanel* GetPage(int32_t index) const;
    CTabControl* GetTabControl() const { return m_tabs.Get(); }
    // The production entry under the mouse (design and index) and its page; null and -1 when the
    // mouse is not over one.
    CProductionTabPage* GetProductionEntryUnderCursor(int32_t* design, int32_t* index);
    bool IsReady() const { return m_ready != 0; }
    // The transport direction panel on top of the window (null while none) and the height it adds
    // above the window (0 without one).
    CTransportDirPanel* GetDirectionPanel() const { return m_directionPanel.Get(); }
    int32_t GetDirectionPanelHeight() const;
    // The window ends: the direction panel is hidden unless docked (when asked), and ended.
    void CloseDirectionPanel(bool hideUnlessDocked);

    // The direction panel follows the window when it moves and when it is shown or hidden.
    int OnOffset(int32_t dx, int32_t dy) override;
    int ShowWindow(int command) override;

    int OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons) override;

private:
    bool WorldIsReady() const;
    // The factory kinds the world player had at the last look: the production pages are refilled
    // when the first one of a kind comes or the last one goes.
    void WatchFactories();

    TRefPtr<CTabControl> m_tabs;
    TRefPtr<CTransportDirPanel> m_directionPanel;
    int32_t m_ready = 0;
    int32_t m_factoryKinds = -1;
    int32_t m_designCount = -1;
    int32_t m_builderSeen = 0;
    CGameObject* m_lastBuilder = nullptr; // not counted: compared only
};

// The building panel's window procedure.
int32_t BuildPanelProc(CDialog* window, uint32_t message, int32_t wparam, int32_t lparam);
// The building panel the interface layout holds; null when it holds none.
CBuildPanel* RunningBuildPanel();
