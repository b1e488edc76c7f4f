/*
 * Opens, closes and moves the three docked windows (mini-map, information panel, list panel) so
 * that they give way to each other in order. The Show functions record the wanted state in the
 * interface flags and start a transition if the windows are free to move. Message 275 then steps
 * the transitions once per frame, and message 20 compares flags with visibility and starts the
 * next step until the two agree. The game lets windows follow one another, while the editor moves
 * them one at a time. Views are laid out again when the panel or list changes its rectangle.
 */
#include "interface/layout/panel_docking.h"

#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"
#include "interface/layout/viewport_placement.h"
#include "ui/toolkit.h"
#include "world/game/game_record.h"

namespace {

constexpr int32_t kBarMapItem = 8448;
constexpr int32_t kBarPanelItem = 8449;

// These four tests answer false for a missing window, so callers may treat an absent window as
// hidden and at rest.
bool Visible(const TRefPtr<CDialog>& w) { return w && (w->GetStyle() & kDialogVisible) != 0; }
bool Moving(const TRefPtr<CDialog>& w) { return w && w->GetPhase() != 0; }
bool Opened(const TRefPtr<CDialog>& w) { return w && (w->GetStyle() & kDialogOpened) != 0; }
bool Follows(const TRefPtr<CDialog>& w) { return w && (w->GetStateWord() & kDialogDockMarker) != 0; }

void SetFollow(const TRefPtr<CDialog>& w, bool follow)
{
    if (!w)
        return;
    // The marker shares the state word with other bits, so only that bit is changed. GameTimer
    // reads it to decide whether a window is carried along by another.
    const uint32_t state = w->GetStateWord();
    w->SetStateWord(follow ? state | kDialogDockMarker : state & ~kDialogDockMarker);
}

void Show(const TRefPtr<CDialog>& w, bool show)
{
    if (w)
        w->ShowWindow(show ? 5 : 0);
}

void SetFlag(uint32_t flag, bool set)
{
    SInterfaceState& s = InterfaceState();
    s.flags = set ? s.flags | flag : s.flags & ~flag;
}

// The same hide-mask bit that SetInterfaceMode tests for the list.
bool MissionHidesList() { return (InterfaceHost().HideMask() & 0x1000000) != 0; }

// The panel built anew, hidden, with its beside-map bit set to agree with the map flag.
void RebuildHiddenPanel()
{
    // The builder works from the current flags, so they are arranged for it and put back
    // afterwards. Callers must have the map flag at its new value already, since the beside-map
    // bit is derived from it.
    SInterfaceState& s = InterfaceState();
    const uint32_t kept = s.flags;
    s.flags &= ~(kInterfacePanelShown | kInterfacePanelBesideMap | kInterfacePanelWasShown);
    if (kept & kInterfaceMapShown)
        s.flags |= kInterfacePanelBesideMap;
    // Counts the list as shown for the time of the build whenever the window exists; the caller's
    // value returns with `kept`.
    if (s.listPanel)
        s.flags |= kInterfaceListShown;
    s.flags |= kInterfacePanelRebuild;
    if (kept & kInterfacePanelShown)
        s.flags |= kInterfacePanelWasShown;
    RebuildInfoPanel();
    // Restores the saved flags except the beside-map bit, which must go on describing the panel
    // just built, and drops the two bits used only during the rebuild. Starting with map and panel
    // shown but beside-map clear, the result is all three set.
    s.flags = (kept & ~(kInterfacePanelBesideMap | kInterfacePanelRebuild | kInterfacePanelWasShown)) |
              (s.flags & kInterfacePanelBesideMap);
}

// True when the panel was built for the other map state, so its position no longer fits.
bool PanelBesideMapDisagrees(bool mapVisible)
{
    return InterfaceState().Has(kInterfacePanelBesideMap) != mapVisible;
}

void RelayoutViews()
{
    // Any one of the suspend bits is enough to hold the layout back.
    if ((InterfaceState().flags & kInterfaceSuspendMask) != 0)
        return;
    // Dividers first: the views are fitted into the room they mark out.
    PlaceViewDividers();
    LayoutViewports();
}

void MoveConsoleStrip()
{
    SInterfaceState& s = InterfaceState();
    if (!s.consoleStrip)
        return;
    int atTop = 0;
    const SUiRect rect = ConsoleStripRect(&atTop);
    // `now` refers to the strip's live rectangle; both offsets are worked out before OffsetBy
    // moves it. Only the position is compared and corrected, not the size.
    const SUiRect& now = s.consoleStrip->GetRect();
    if (now.left != rect.left || now.top != rect.top)
        s.consoleStrip->OffsetBy(rect.left - now.left, rect.top - now.top);
}

void DropFocusOfHidden(CDialog* dialog)
{
    const SInterfaceState& s = InterfaceState();
    // Pairs each docked window with its wanted flag, so focus is dropped only from a window meant
    // to be hidden, not from one that hides briefly to make way. The members are references, valid
    // for this call only.
    const struct {
        const TRefPtr<CDialog>& window;
        uint32_t flag;
    } windows[] = {{s.miniMap, kInterfaceMapShown}, {s.infoPanel, kInterfacePanelShown}, {s.listPanel, kInterfaceListShown}};
    for (const auto& w : windows)
        if (w.window.Get() == dialog && !s.Has(w.flag) && Toolkit().GetFocusElement() == dialog)
            Toolkit().SetFocusElement(nullptr, 0);
}

int32_t GameTimer()
{
    SInterfaceState& s = InterfaceState();
    // The docked windows each bring their timer message here; the first in a frame steps them all,
    // and later ones return at once. Without the stamp a transition would advance several times
    // per frame. The answer 1 counts as handled.
    if (s.dockingFrameStamp == s.frameCounter)
        return 1;
    s.dockingFrameStamp = s.frameCounter;
    const int32_t extra = InterfaceHost().SelectionPanelExtraHeight();
    bool relayout = false;
    // Without a list panel the map leads and the panel may follow it.
    if (!s.listPanel) {
        // Taken before the map's tick, so the panel still follows on the tick in which the map
        // arrives. A map whose visibility differs from its flag counts as busy even when it is not
        // moving.
        const bool mapBusy = Moving(s.miniMap) || (s.miniMap && Visible(s.miniMap) != s.Has(kInterfaceMapShown));
        if (s.miniMap)
            s.miniMap->OnTimerTick(nullptr, 0, 0, 0);
        if (s.infoPanel) {
            const SUiRect before = s.infoPanel->GetRect();
            const bool follow = mapBusy && Follows(s.infoPanel);
            // Read again after the map's tick, which may have changed its visibility; the extra
            // height is passed only while map and flag still differ.
            const bool mapDisagrees = s.miniMap && Visible(s.miniMap) != s.Has(kInterfaceMapShown);
            s.infoPanel->OnTimerTick(follow ? s.miniMap.Get() : nullptr, follow ? 1 : 0, 0, mapDisagrees ? extra : 0);
            relayout = !(before == s.infoPanel->GetRect());
        } else {
            // With no panel there is no rectangle to compare, so the views are laid out every
            // frame.
            relayout = true;
        }
    } else {
        // With a list panel the list leads: it is stepped first, the map follows only when marked
        // and the list is busy, and the panel is always given the list to follow. The old
        // rectangles are saved before any tick so that movement can be detected.
        const bool listBusy = Moving(s.listPanel) || (s.infoPanel && Visible(s.infoPanel) != s.Has(kInterfacePanelShown));
        const SUiRect listBefore = s.listPanel->GetRect();
        const SUiRect panelBefore = s.infoPanel ? s.infoPanel->GetRect() : SUiRect{};
        s.listPanel->OnTimerTick(nullptr, 0, 0, InterfaceHost().ConstructionPanelExtra());
        if (s.miniMap) {
            const bool follow = listBusy && Follows(s.miniMap);
            s.miniMap->OnTimerTick(follow ? s.listPanel.Get() : nullptr, follow ? 1 : 0, 0, 0);
        }
        if (s.infoPanel)
            s.infoPanel->OnTimerTick(s.listPanel.Get(), 1, 0, 0);
        relayout = !(listBefore == s.listPanel->GetRect()) ||
                   (s.infoPanel && !(panelBefore == s.infoPanel->GetRect()));
    }
    if (relayout)
        RelayoutViews();
    return 1;
}

int32_t GameTransitionEnded(CDialog* dialog)
{
    SInterfaceState& s = InterfaceState();
    int32_t answer = 0;
    // A negative current viewport falls back to viewport 0.
    if (dialog == s.miniMap.Get())
        UpdateCornerBox(s.currentViewport < 0 ? 0 : s.currentViewport);
    DropFocusOfHidden(dialog);
    // Decides only when all three windows are at rest. Switching the map on with the panel open
    // therefore runs in stages: the panel hides, its end rebuilds it for the new map state and
    // shows the map, and the map's end brings the panel back.
    if (!Moving(s.miniMap) && !Moving(s.infoPanel) && !Moving(s.listPanel)) {
        const bool mapWanted = s.Has(kInterfaceMapShown);
        // The panel is rebuilt only while both it and the map are out of sight, so its change of
        // place is not seen.
        if (s.infoPanel && PanelBesideMapDisagrees(mapWanted) && !Visible(s.miniMap) && !Visible(s.infoPanel)) {
            RebuildHiddenPanel();
            answer = 1;
        }
        if (s.miniMap && mapWanted && !Visible(s.miniMap)) {
            // The panel occupies the place laid out without a map, so it has to leave before the
            // map comes in; its own end message leads back here.
            if (Visible(s.infoPanel)) {
                Show(s.infoPanel, false);
                Show(s.listPanel, false);
            } else {
                Show(s.miniMap, true);
                if (s.infoPanel && !s.listPanel && s.Has(kInterfacePanelShown))
                    SetFollow(s.infoPanel, true);
            }
        } else if (s.miniMap && !mapWanted && Visible(s.miniMap)) {
            // On the way out the windows leave together, and the markers let the timer carry one
            // along with the other.
            if (Visible(s.infoPanel)) {
                Show(s.infoPanel, false);
                Show(s.listPanel, false);
                if (!s.listPanel)
                    SetFollow(s.infoPanel, true);
                SetFollow(s.miniMap, true);
            }
            Show(s.miniMap, false);
        } else if (s.infoPanel && s.Has(kInterfacePanelShown) && !Visible(s.infoPanel)) {
            // Reached only when the map already agrees with its flag. The list returns with the
            // panel only if its own flag asks for it.
            Show(s.infoPanel, true);
            if (s.Has(kInterfaceListShown))
                Show(s.listPanel, true);
        } else if (s.infoPanel && !s.Has(kInterfacePanelShown) && Visible(s.infoPanel)) {
            Show(s.infoPanel, false);
            Show(s.listPanel, false);
        }
    }
    MoveConsoleStrip();
    // 1 tells the caller that the panel was replaced during this call.
    return answer;
}

int32_t EditorTimer()
{
    SInterfaceState& s = InterfaceState();
    // Uses a stamp of its own, separate from the one for the game's docking.
    if (s.editorDockingFrameStamp == s.frameCounter)
        return 1;
    s.editorDockingFrameStamp = s.frameCounter;
    const SUiRect panelBefore = s.infoPanel ? s.infoPanel->GetRect() : SUiRect{};
    const SUiRect listBefore = s.listPanel ? s.listPanel->GetRect() : SUiRect{};
    // No leader is passed, so editor windows do not follow one another; the loop goes over
    // pointers to avoid copying the references.
    for (const TRefPtr<CDialog>* w : {&s.miniMap, &s.infoPanel, &s.listPanel})
        if (*w)
            (*w)->OnTimerTick(nullptr, 0, 0, 0);
    if ((s.infoPanel && !(panelBefore == s.infoPanel->GetRect())) ||
        (s.listPanel && !(listBefore == s.listPanel->GetRect())))
        RelayoutViews();
    return 1;
}

// The editor chains its windows strictly: map, panel, list; a window earlier in the chain moves
// only while the windows after it are hidden.
int32_t EditorTransitionEnded(CDialog* dialog)
{
    SInterfaceState& s = InterfaceState();
    const bool mapWanted = s.Has(kInterfaceMapShown), panelWanted = s.Has(kInterfacePanelShown);
    const bool listWanted = s.Has(kInterfaceListShown);
    if (!Moving(s.miniMap) && !Moving(s.infoPanel) && !Moving(s.listPanel)) {
        // Each call takes one step at most. Hiding the map with everything open hides the list,
        // then the panel, then the map; the later ends show the rebuilt panel and finally the
        // list, because their flags stayed set throughout.
        if (s.miniMap && Visible(s.miniMap) != mapWanted) {
            if (Visible(s.listPanel))
                Show(s.listPanel, false);
            else if (Visible(s.infoPanel))
                Show(s.infoPanel, false);
            else
                Show(s.miniMap, mapWanted);
        } else if (s.infoPanel && Visible(s.infoPanel) != panelWanted) {
            if (Visible(s.listPanel)) {
                Show(s.listPanel, false);
            } else {
                // The rebuild waits until the panel is hidden, and just before showing is the last
                // moment to match it to the map.
                if (!Visible(s.infoPanel) && PanelBesideMapDisagrees(Visible(s.miniMap)))
                    RebuildHiddenPanel();
                Show(s.infoPanel, panelWanted);
            }
        } else if (s.listPanel && Visible(s.listPanel) != listWanted) {
            Show(s.listPanel, listWanted);
        }
    }
    if (dialog == s.miniMap.Get())
        UpdateCornerBox(s.currentViewport < 0 ? 0 : s.currentViewport);
    DropFocusOfHidden(dialog);
    MoveConsoleStrip();
    return 0;
}

bool IsEditorMode() { return InterfaceState().mode == kInterfaceModeEditor; }

} // namespace

int32_t GameDockingProc(CDialog* dialog, uint32_t message, int32_t /*wparam*/, int32_t /*lparam*/)
{
    if (message == 275)
        return GameTimer();
    if (message == 20)
        return GameTransitionEnded(dialog);
    // 0 leaves other messages to the caller.
    return 0;
}

int32_t EditorDockingProc(CDialog* dialog, uint32_t message, int32_t /*wparam*/, int32_t /*lparam*/)
{
    if (message == 275)
        return EditorTimer();
    if (message == 20)
        return EditorTransitionEnded(dialog);
    return 0;
}

int32_t InterfacePanelProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    // Only the docked windows take part; every other window steps its own transition.
    const SInterfaceState& s = InterfaceState();
    if (dialog != s.miniMap.Get() && dialog != s.infoPanel.Get() && dialog != s.listPanel.Get())
        return 0;
    return IsEditorMode() ? EditorDockingProc(dialog, message, wparam, lparam)
                          : GameDockingProc(dialog, message, wparam, lparam);
}

void ShowMiniMapGame(int show)
{
    SInterfaceState& s = InterfaceState();
    const bool want = show != 0;
    // Leaves early when the flag already holds the wish, even if the transition towards it is
    // still running.
    if (!s.miniMap || s.Has(kInterfaceMapShown) == want)
        return;
    // The map cannot start now: only its marker is cleared, and the flag set at the end lets
    // GameTransitionEnded catch up once the windows are at rest.
    if (!Opened(s.miniMap) || Moving(s.infoPanel) || (Visible(s.infoPanel) && Moving(s.listPanel))) {
        SetFollow(s.miniMap, false);
    } else {
        // Showing the map has to wait while the panel is visible; hiding it, or showing it with
        // the panel away, starts at once.
        if (!(want && Visible(s.infoPanel)))
            Show(s.miniMap, want);
        if (Visible(s.infoPanel)) {
            Show(s.infoPanel, false);
            Show(s.listPanel, false);
            // Only on the way out do the windows move together, so only then are the markers set.
            if (!want) {
                SetFollow(s.miniMap, true);
                if (!s.listPanel)
                    SetFollow(s.infoPanel, true);
            }
        } else if (s.infoPanel && PanelBesideMapDisagrees(want)) {
            // Set ahead of the common assignment below because RebuildHiddenPanel reads the map
            // flag to place the panel.
            SetFlag(kInterfaceMapShown, want);
            RebuildHiddenPanel();
        }
    }
    // Recorded even when nothing could start, as this flag is what the transition code works
    // towards.
    SetFlag(kInterfaceMapShown, want);
    InterfaceHost().SetBarItemChecked(kBarMapItem, want);
}

void ShowInfoPanelGame(int show)
{
    SInterfaceState& s = InterfaceState();
    const bool want = show != 0;
    if (!s.infoPanel)
        return;
    // If the map or list is moving, only the flags below change and the panel follows later from
    // GameTransitionEnded.
    if (Opened(s.infoPanel) && !Moving(s.miniMap) && !Moving(s.listPanel)) {
        // A panel in motion or in view is not rebuilt; only a resting hidden one is adapted to the
        // map.
        if (!Moving(s.infoPanel) && !Visible(s.infoPanel) && PanelBesideMapDisagrees(Visible(s.miniMap)))
            RebuildHiddenPanel();
        Show(s.infoPanel, want);
        Show(s.listPanel, want);
    }
    SetFlag(kInterfacePanelShown, want);
    // The list's wish goes along with the panel's, except when the mission hides the list; then
    // its flag keeps its value.
    if (!MissionHidesList())
        SetFlag(kInterfaceListShown, want);
    InterfaceHost().SetBarItemChecked(kBarPanelItem, want);
}

void ShowListPanelGame(int show)
{
    SInterfaceState& s = InterfaceState();
    if (!s.listPanel)
        return;
    if (Opened(s.listPanel) && !Moving(s.miniMap) && !Moving(s.infoPanel))
        Show(s.listPanel, show != 0);
    // There is no bar item to tick for the list, so the flag is the only record.
    SetFlag(kInterfaceListShown, show != 0);
}

void ShowMiniMapEditor(int show)
{
    SInterfaceState& s = InterfaceState();
    const bool want = show != 0;
    if (!s.miniMap || s.Has(kInterfaceMapShown) == want)
        return;
    // Takes just the first step of the chain: the last visible window after the map is hidden, and
    // EditorTransitionEnded carries on from there. The flags of list and panel stay set, which is
    // why they come back afterwards.
    if (Opened(s.miniMap)) {
        if (!Visible(s.infoPanel))
            Show(s.miniMap, want);
        else if (Visible(s.listPanel))
            Show(s.listPanel, false);
        else
            Show(s.infoPanel, false);
    }
    SetFlag(kInterfaceMapShown, want);
    InterfaceHost().SetBarItemChecked(kBarMapItem, want);
}

void ShowInfoPanelEditor(int show)
{
    SInterfaceState& s = InterfaceState();
    const bool want = show != 0;
    if (!s.infoPanel || s.Has(kInterfacePanelShown) == want)
        return;
    if (Opened(s.infoPanel) && !Moving(s.miniMap) && !Moving(s.listPanel)) {
        // The list comes after the panel in the chain and must go first; the panel's own change
        // follows when the list's transition ends.
        if (Visible(s.listPanel)) {
            Show(s.listPanel, false);
        } else {
            if (!Visible(s.infoPanel) && PanelBesideMapDisagrees(Visible(s.miniMap)))
                RebuildHiddenPanel();
            Show(s.infoPanel, want);
        }
    }
    SetFlag(kInterfacePanelShown, want);
    InterfaceHost().SetBarItemChecked(kBarPanelItem, want);
    // Tests the game state, not the interface mode that chose this function, so the host is told
    // only while the editor is really running.
    if (GameRecord().state == eGameEditor)
        InterfaceHost().OnEditorPanelShown(want ? 1 : 0);
}

void ShowListPanelEditor(int show)
{
    SInterfaceState& s = InterfaceState();
    const bool want = show != 0;
    if (!s.listPanel || s.Has(kInterfaceListShown) == want)
        return;
    if (Opened(s.listPanel) && !Moving(s.infoPanel)) {
        // The list was built for one state of the panel. If the panel's visibility now differs,
        // the flag is changed first, because the builder reads it, and the list is rebuilt while
        // still hidden. A list built beside the panel is thus built anew when opened with the
        // panel away.
        if (!Visible(s.listPanel) && s.Has(kInterfaceListBesidePanel) != Visible(s.infoPanel)) {
            SetFlag(kInterfaceListBesidePanel, Visible(s.infoPanel));
            RebuildEditorListPanel();
        }
        Show(s.listPanel, want);
    }
    // Set even when the list could not move yet; EditorTransitionEnded shows or hides it later.
    SetFlag(kInterfaceListShown, want);
}

// These entry points choose by interface mode, the same test InterfacePanelProc uses, so a request
// and its later messages are handled by the same set of rules.
void ShowInterfaceMapWindow(int show) { IsEditorMode() ? ShowMiniMapEditor(show) : ShowMiniMapGame(show); }
void ShowInterfacePanelWindow(int show) { IsEditorMode() ? ShowInfoPanelEditor(show) : ShowInfoPanelGame(show); }
void ShowInterfaceListWindow(int show) { IsEditorMode() ? ShowListPanelEditor(show) : ShowListPanelGame(show); }
