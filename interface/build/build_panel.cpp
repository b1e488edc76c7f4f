/*
 * Runs the build window: a tab control with a buildings page, three production pages and a builder
 * page, and a separate direction panel that follows the window's position and visibility. The
 * window procedure passes input to the current page and drives Update from the timer. Update waits
 * until the player has a world, then compares factories, design count and kept builder with
 * remembered values and refills only the pages concerned. The On... notices trigger the same
 * refills directly once the window is ready. Scroll positions and the current tab are handed to
 * the panel controller when the window ends and read back when the tabs are made.
 */
#include "interface/build/build_panel.h"

#include "interface/build/builder_tab_page.h"
#include "interface/build/building_tab_page.h"
#include "interface/build/production_tab_page.h"
#include "interface/build/transport_dir_panel.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/panels/panel_controller.h"
#include "interface/panels/panel_skins.h"
#include "interface/session/pause_notice.h"
#include "objects/game_object.h"
#include "players/player.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "ui/controls/tab_control.h"

namespace {

constexpr uint32_t kMessageEnded = 2;
constexpr uint32_t kMessageSlideFinished = 20;
constexpr uint32_t kMessageTimer = 275;
constexpr int32_t kFrameSkin = 165;
constexpr int32_t kPageSkin = 167;
constexpr int32_t kPanelTabSkin = 168;
constexpr int32_t kBuildingTabSkin = 169;
constexpr int32_t kBuilderTabSkin = 173;
constexpr int32_t kFactoryKind13 = 13;
constexpr int32_t kFactoryKind15 = 15;

// The mask keeps the index within 0 to 3. Without a world player it is -1, which makes the callers
// leave saved scroll positions alone.
int32_t WorldIndex()
{
    CWorldPlayer* worldPlayer = PanelController().WorldPlayer();
    return worldPlayer != nullptr ? worldPlayer->GetWorldIndex() & 3 : -1;
}

// A page that cannot be filled yet stores its own scroll position and applies it again.
template <class Page>
void FillOrKeep(Page* page, bool ready)
{
    if (ready) {
        page->Fill();
    } else {
        page->SaveScrollPosition();
        page->ApplySavedScrollPosition();
    }
}

} // namespace

CBuildPanel::CBuildPanel() = default;

CBuildPanel::~CBuildPanel()
{
    // Ended without asking the controller: the window may go after the game session did.
    CloseDirectionPanel(false);
}

int CBuildPanel::Create(const SUiRect& rect, bool shown)
{
    if (CDialog::Create(shown ? kShownStyle : kHiddenStyle, rect, PanelSkinAt(kFrameSkin)) == 0)
        return 0;
    // The tabs are made only after the window is open. A message handled before that finds no
    // pages, because GetPage answers null while m_tabs is null.
    if (Open(&BuildPanelProc, 0, 0, 0) != 1)
        return 0;
    CreateBuildingTabs();
    return 1;
}

bool CBuildPanel::WorldIsReady() const
{
    CWorldPlayer* worldPlayer = PanelController().WorldPlayer();
    return worldPlayer != nullptr && worldPlayer->GetWorld() != nullptr;
}

void CBuildPanel::CreateBuildingTabs()
{
    m_tabs = TRefPtr<CTabControl>::Adopt(new CTabControl);
    if (!m_tabs->Create(0x90000000, GetClientRect(), this, kTabControlId, PanelSkinAt(kPanelTabSkin))) {
        // A null m_tabs stands for a window without pages; the methods that need the tab control
        // test for it.
        m_tabs = nullptr;
        return;
    }
    // Read once so that all five pages start in the same state. If it is 0 here, Update fills the
    // pages when the world appears.
    m_ready = WorldIsReady() ? 1 : 0;
    const bool ready = m_ready != 0;

    // The page order is fixed: GetBuildingPage reads index 0 and GetBuilderPage index 4, with the
    // production pages at 1 to 3 between them.
    TRefPtr<CBuildingTabPage> buildings = TRefPtr<CBuildingTabPage>::Adopt(new CBuildingTabPage);
    buildings->CreateInTab(m_tabs.Get(), 0, CRefWString(), CRefWString(), PanelSkinAt(kPageSkin),
                           PanelSkinAt(kBuildingTabSkin));
    FillOrKeep(buildings.Get(), ready);
    // Chassis family and use for each production page; row i becomes page i + 1, so the civil page
    // is page 3.
    const int32_t families[3][2] = {{CProductionTabPage::kTanks, CProductionTabPage::kArmed},
                                    {CProductionTabPage::kHelicopters, CProductionTabPage::kArmed},
                                    {CProductionTabPage::kAllChassis, CProductionTabPage::kCivil}};
    for (int32_t i = 0; i < 3; ++i) {
        TRefPtr<CProductionTabPage> page = TRefPtr<CProductionTabPage>::Adopt(new CProductionTabPage);
        page->Create(m_tabs.Get(), i + 1, families[i][0], families[i][1], CProductionTabPage::kAllSites, ready);
    }
    TRefPtr<CBuilderTabPage> builder = TRefPtr<CBuilderTabPage>::Adopt(new CBuilderTabPage);
    builder->CreateInTab(m_tabs.Get(), 4, CRefWString(), CRefWString(), PanelSkinAt(kPageSkin),
                         PanelSkinAt(kBuilderTabSkin));
    FillOrKeep(builder.Get(), ready);
    // Remembered now so that the first comparison in Update does not take the present builder for
    // a new one.
    m_lastBuilder = PanelController().KeptBuilder();

    // Pages are told of a switch before it happens. The first argument marks the page being left,
    // the second the page being entered.
    const int32_t current = m_tabs->GetCurrent();
    if (current != -1 && current != 0) {
        if (CTabButtonPanel* page = GetPage(current))
            page->OnPageSwitched(1, 0);
        if (CTabButtonPanel* first = GetPage(0))
            first->OnPageSwitched(0, 1);
        m_tabs->SelectPage(0);
    }
    // Must come after all pages exist, since it sets each one's scroll position and may select the
    // saved tab in place of page 0.
    RestoreScrollPositions();
    // The pages and their controls take their looks from their skins.
    Refresh();

    CloseDirectionPanel(true);
    m_directionPanel = TRefPtr<CTransportDirPanel>::Adopt(new CTransportDirPanel);
    // Without the panel the window still works: every use of m_directionPanel checks it first.
    if (m_directionPanel->Create(this, (GetStyle() & kDialogVisible) != 0) == 0)
        m_directionPanel = TRefPtr<CTransportDirPanel>();
}

void CBuildPanel::CloseDirectionPanel(bool hideUnlessDocked)
{
    if (!m_directionPanel)
        return;
    // The local reference keeps the panel alive to the end of the function, while the cleared
    // member makes any call back into this window find no panel.
    TRefPtr<CTransportDirPanel> panel = m_directionPanel;
    m_directionPanel = TRefPtr<CTransportDirPanel>();
    panel->DetachBuildPanel();
    if (hideUnlessDocked && !panel->IsDocked())
        panel->FollowVisibility(false);
    // Ended at once, without sliding out.
    panel->SetSlide(0, 0, 0);
    panel->EndDialog(-1);
}

int32_t CBuildPanel::GetDirectionPanelHeight() const
{
    return m_directionPanel ? m_directionPanel->GetHeight() : 0;
}

int CBuildPanel::OnOffset(int32_t dx, int32_t dy)
{
    if (m_directionPanel) {
        // A slide of the direction panel stops: it stands where the window puts it.
        m_directionPanel->SetStateWord(m_directionPanel->GetStateWord() & ~0xFF000000u);
        // ComputePosition gives the place where the panel should stand, but OffsetBy takes a
        // distance: a target of 300 with the panel at 280 moves it by 20.
        int32_t x = 0, y = 0;
        m_directionPanel->ComputePosition(&x, &y);
        const SUiRect& now = m_directionPanel->GetRect();
        m_directionPanel->OffsetBy(x - now.left, y - now.top);
    }
    return CDialog::OnOffset(dx, dy);
}

int CBuildPanel::ShowWindow(int command)
{
    // The visible bit is compared before and after the base call, so the direction panel hears
    // only of real changes, whatever the command was.
    const bool wasVisible = (GetStyle() & kDialogVisible) != 0;
    const int answer = CDialog::ShowWindow(command);
    const bool visible = (GetStyle() & kDialogVisible) != 0;
    if (m_directionPanel && visible != wasVisible)
        m_directionPanel->FollowVisibility(visible);
    return answer;
}

// The page loops in this file end at the first index for which this answers null. A tab page of
// another class in the middle would therefore hide the pages behind it from them.
CTabButtonPanel* CBuildPanel::GetPage(int32_t index) const
{
    return m_tabs ? dynamic_cast<CTabButtonPanel*>(m_tabs->GetPage(index)) : nullptr;
}

CBuildingTabPage* CBuildPanel::GetBuildingPage() const { return dynamic_cast<CBuildingTabPage*>(GetPage(0)); }

CBuilderTabPage* CBuildPanel::GetBuilderPage() const { return dynamic_cast<CBuilderTabPage*>(GetPage(4)); }

// Each flag selects one kind of page, and pages of the other kinds keep their content and are not
// touched. Answers 0 only without a tab control.
int CBuildPanel::RefillPages(bool buildings, bool production, bool builder)
{
    if (!m_tabs)
        return 0;
    for (int32_t i = 0; CTabButtonPanel* page = GetPage(i); ++i) {
        if (auto* b = dynamic_cast<CBuildingTabPage*>(page); b != nullptr && buildings)
            b->Fill();
        else if (auto* p = dynamic_cast<CProductionTabPage*>(page); p != nullptr && production)
            p->Fill();
        else if (auto* k = dynamic_cast<CBuilderTabPage*>(page); k != nullptr && builder)
            k->Fill();
    }
    // Takes the remembered values at the time of the refill, so that the next Update does not
    // refill for a change that is already shown.
    if (production)
        WatchFactories();
    return 1;
}

void CBuildPanel::WatchFactories()
{
    CWorldPlayer* worldPlayer = PanelController().WorldPlayer();
    // Bit 1 stands for a factory of kind 13 and bit 2 for one of kind 15, so both together give 3.
    // Only presence counts: a second factory of the same kind changes nothing.
    int32_t kinds = 0;
    if (worldPlayer != nullptr) {
        kinds |= worldPlayer->FindBuildingOfKind(kFactoryKind13, -1, -1) != nullptr ? 1 : 0;
        kinds |= worldPlayer->FindBuildingOfKind(kFactoryKind15, -1, -1) != nullptr ? 2 : 0;
    }
    m_factoryKinds = kinds;
    const CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    // Without a player or his tech the count is 0, like a player without designs.
    m_designCount = player != nullptr && player->tech != nullptr ? player->tech->designs.GetCount() : 0;
}

void CBuildPanel::MarkReady()
{
    m_ready = 1;
    RefillPages(true, true, true);
}

void CBuildPanel::Update()
{
    // A script may have turned the world player's direction.
    if (m_directionPanel)
        m_directionPanel->SetDirection(-1);
    // Until the world is there nothing else is compared or updated. The update that finds it fills
    // all pages and leaves the comparing to the next one.
    if (m_ready == 0) {
        if (WorldIsReady())
            MarkReady();
        return;
    }
    // The notices the controller does not send yet are seen here: the first factory of a kind
    // built or the last one lost, a design added or removed, another kept builder.
    const int32_t kinds = m_factoryKinds, designs = m_designCount;
    // WatchFactories overwrites both members, so the old values have to be copied before this
    // call.
    WatchFactories();
    if (kinds != m_factoryKinds || designs != m_designCount)
        RefillPages(false, true, false);
    // The pointers are only compared, so an earlier builder that no longer exists is not accessed
    // here.
    if (CGameObject* builder = PanelController().KeptBuilder(); builder != m_lastBuilder) {
        m_lastBuilder = builder;
        RefillPages(false, false, true);
    }
    // The builder page has no work of its own in the timer; it changes by refills alone.
    for (int32_t i = 0; CTabButtonPanel* page = GetPage(i); ++i) {
        if (auto* b = dynamic_cast<CBuildingTabPage*>(page))
            b->Update();
        else if (auto* p = dynamic_cast<CProductionTabPage*>(page))
            p->Update();
    }
}

void CBuildPanel::OnWorldPlayerChanged()
{
    // The refill comes before the positions, which are then read for the new player's world. A
    // window that is not ready skips the refill, because MarkReady will do it.
    if (m_ready != 0)
        RefillPages(true, true, true);
    RestoreScrollPositions();
    if (m_directionPanel)
        m_directionPanel->SetDirection(-1);
}

void CBuildPanel::SaveScrollPositions()
{
    const int32_t world = WorldIndex();
    if (!m_tabs)
        return;
    // Positions are kept per world and page and are skipped without a world. The current tab is
    // one value for all worlds and is saved either way.
    for (int32_t i = 0; CTabButtonPanel* page = GetPage(i); ++i)
        if (world >= 0)
            PanelController().SetSavedPagePosition(world, i, page->GetFirstVisible());
    PanelController().SetSavedPageIndex(m_tabs->GetCurrent());
}

void CBuildPanel::RestoreScrollPositions()
{
    if (!m_tabs)
        return;
    const int32_t world = WorldIndex();
    for (int32_t i = 0; CTabButtonPanel* page = GetPage(i); ++i)
        if (world >= 0)
            page->SetScrollPosition(PanelController().SavedPagePosition(world, i));
    const int32_t saved = PanelController().SavedPageIndex();
    // The saved index may not suit this window, so it is checked against the page count before
    // use.
    if (PanelController().Exists() && saved != m_tabs->GetCurrent() && saved >= 0 && saved < m_tabs->GetPageCount()) {
        if (CTabButtonPanel* page = GetPage(m_tabs->GetCurrent()))
            page->OnPageSwitched(1, 0);
        if (CTabButtonPanel* page = GetPage(saved))
            page->OnPageSwitched(0, 1);
        m_tabs->SelectPage(saved);
    }
}

void CBuildPanel::OnDesignsChanged()
{
    // Before the window is ready a notice can be dropped: MarkReady fills every page anyway.
    if (m_ready != 0)
        RefillPages(false, true, false);
}

void CBuildPanel::OnResearchChanged()
{
    if (m_ready != 0)
        RefillPages(true, true, true);
}

void CBuildPanel::OnBuildTypesChanged()
{
    if (m_ready != 0)
        RefillPages(true, false, true);
}

void CBuildPanel::OnBuildingAdded(CGameObject* /*building*/)
{
    if (m_ready == 0)
        return;
    // The building itself is not looked at. With one factory of kind 13 standing, another leaves
    // the value at 1 and the pages as they are.
    const int32_t kinds = m_factoryKinds;
    WatchFactories();
    if (kinds != m_factoryKinds)
        RefillPages(false, true, false);
}

// The comparison works in both directions, so the loss of the last factory of a kind is noticed in
// the same way.
void CBuildPanel::OnBuildingRemoved(CGameObject* building) { OnBuildingAdded(building); }

void CBuildPanel::ReleasePageModels()
{
    for (int32_t i = 0; CTabButtonPanel* page = GetPage(i); ++i)
        page->Rebuild();
}

CProductionTabPage* CBuildPanel::GetProductionEntryUnderCursor(int32_t* design, int32_t* index)
{
    *design = -1;
    *index = -1;
    // Both results already hold -1 here, so the caller finds them defined on each early return.
    if (!m_tabs)
        return nullptr;
    auto* page = dynamic_cast<CProductionTabPage*>(GetPage(m_tabs->GetCurrent()));
    if (page == nullptr)
        return nullptr;
    if (page->GetEntryAtCursor(design, index) == -1)
        return nullptr;
    return page;
}

int CBuildPanel::OnMouseMove(int32_t x, int32_t y, uint32_t buttons)
{
    // The current page gets the mouse first; the dialog handles it only when there is no such
    // page.
    if (CTabButtonPanel* page = m_tabs ? GetPage(m_tabs->GetCurrent()) : nullptr)
        return page->OnMouseMove(x, y, buttons);
    return CDialog::OnMouseMove(x, y, buttons);
}

int CBuildPanel::OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons)
{
    if (CTabButtonPanel* page = m_tabs ? GetPage(m_tabs->GetCurrent()) : nullptr)
        return page->OnMouseWheel(x, y, delta, buttons);
    return CDialog::OnMouseWheel(x, y, delta, buttons);
}

int32_t BuildPanelProc(CDialog* window, uint32_t message, int32_t wparam, int32_t lparam)
{
    auto* panel = dynamic_cast<CBuildPanel*>(window);
    if (panel == nullptr)
        return DefaultDialogProc(window, message, wparam, lparam);
    // The interface host sees every message of this window first and can end its handling with a
    // nonzero answer.
    if (InterfaceHost().PanelPreDispatch(window, message, wparam, lparam) != 0)
        return 1;
    CTabControl* tabs = panel->GetTabControl();
    switch (message) {
    case 1:
        return 1;
    case kMessageTimer:
        panel->Update();
        return DefaultDialogProc(window, message, wparam, lparam);
    case kMessageEnded:
        // The positions are read from the pages, so this comes before the pages are told of the
        // end.
        panel->SaveScrollPositions();
        panel->CloseDirectionPanel(true);
        for (int32_t i = 0; CTabButtonPanel* page = panel->GetPage(i); ++i)
            page->OnPanelMessage(message, wparam, lparam);
        return 1;
    case kMessageSlideFinished: {
        // Slot tooltips exist only while the list is shown, so they are made or released once the
        // slide has finished.
        const bool shown = InterfaceState().Has(kInterfaceListShown);
        for (int32_t i = 0; CTabButtonPanel* page = panel->GetPage(i); ++i) {
            if (shown)
                page->CreateSlotTooltips();
            else
                page->ReleaseSlotTooltips();
        }
        return 1;
    }
    case kMessageTabChanging:
        // lparam is the tab to come while GetCurrent still gives the old one. Going from 0 to 3,
        // page 0 gets (1, 0), page 3 gets (0, 1) and the others (0, 0).
        for (int32_t i = 0; CTabButtonPanel* page = panel->GetPage(i); ++i)
            page->OnPageSwitched(tabs != nullptr && i == tabs->GetCurrent() ? 1 : 0, i == lparam ? 1 : 0);
        return 1;
    default:
        // The pause holds back only the messages that reach this case; the timer, the end, the
        // slide and tab changes are handled above it.
        if (IsInputBlockedByPause() != 0)
            return 1;
        // A page that answers nonzero has used the message, and the default procedure does not see
        // it.
        if (CTabButtonPanel* page = tabs != nullptr ? panel->GetPage(tabs->GetCurrent()) : nullptr)
            if (page->OnPanelMessage(message, wparam, lparam) != 0)
                return 1;
        return DefaultDialogProc(window, message, wparam, lparam);
    }
}

// Null when no list panel is there or when it is a panel of another kind.
CBuildPanel* RunningBuildPanel() { return dynamic_cast<CBuildPanel*>(InterfaceState().listPanel.Get()); }
