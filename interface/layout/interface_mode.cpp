/*
 * Switches the interface between game, editor and front end, and keeps the viewports in step with
 * the worlds in play. SetInterfaceMode drops the old viewports, settles flags and scheme, builds
 * cameras and viewports from the world table, stores the mode and only then lays the windows out
 * or closes them. AddWorldToViewports and RemoveWorldFromViewports patch the existing viewports
 * instead, and rebuild the windows only when the tunnel button must come or go. The shared state
 * is the record behind InterfaceState(); its currentViewport is -1 once the main viewport has been
 * removed.
 */
#include "interface/layout/interface_mode.h"

#include "core/console/console.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"
#include "interface/layout/viewport_placement.h"
#include "interface/layout/viewports.h"
#include "players/world/world_player.h"
#include "render/camera/views.h"
#include "ui/controls/tab_control.h"
#include "ui/toolkit.h"
#include "world/game/game_record.h"
#include "world/missions/mission_manager.h"
#include "world/missions/results_data.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

// Bits of the host's hide mask, not of the state's flags: a set bit here means the matching shown
// flag is cleared.
constexpr uint32_t kHideList = 0x1000000;
constexpr uint32_t kHidePanel = 0x2000000;
constexpr uint32_t kHideMap = 0x4000000;
constexpr uint32_t kHideTunnelButton = 0x800;
constexpr int32_t kItemTunnelButton = 8453;
// The front end's scheme (string resource 5644).
constexpr const char* kFrontEndScheme = "Interface";

// A range test, so it depends on the game states from eGameCampaign to eGameEditor staying
// contiguous; the editor counts as a game state.
bool IsGameState(int state) { return state >= eGameCampaign && state <= eGameEditor; }

CWorld* ControllerWorld()
{
    // Null at either step, no controller or no controlled player, ends as a null world.
    IGameInterface* controller = GameRecord().interface;
    CWorldPlayer* player = controller != nullptr ? controller->ControlledWorldPlayer() : nullptr;
    return player != nullptr ? player->GetWorld() : nullptr;
}

// Viewports 1 and 2 shown exactly while the side views are.
void ShowSideViews()
{
    // The loop starts at 1 because the main viewport's visibility does not depend on the side-view
    // flag.
    const bool side = InterfaceState().Has(kInterfaceSideViews);
    for (int i = 1; i < kViewportCount; ++i)
        if (CViewport* viewport = GetViewport(i))
            viewport->SetVisible(side);
}

// The front-end screen a game or the editor returns to.
void ChooseReturnScreen(int leftMode)
{
    // The screen code is packed by bytes: kind in the lowest, sub above it, then the `high` byte,
    // and a top byte that is kept. For example 0x01020005 has kind 5, sub 0 and high 0x020000;
    // without result rows the new code is 0x020003, stored as 0x01020003. Kinds 0 and 1 keep their
    // code unless the editor is being left.
    SInterfaceState& s = InterfaceState();
    const uint32_t c = s.screenCode;
    const uint32_t kind = c & 0xFF, sub = (c >> 8) & 0xFF, high = c & 0xFF0000;
    uint32_t code = c;
    if (kind != 1 && kind != 0) {
        if (ResultsData().rows.GetCount() > 0)
            code = high | (sub << 8) | 9;
        else if (sub == 0)
            code = high | 3;
        else if (sub == 255)
            // A game of the online lobby goes back to its channel screen (kind 12).
            code = high | (255u << 8) | (InterfaceHost().RejoinLobbyChannel() ? 12u : 4u);
        else
            code = high | 1;
    }
    // Comes last so that leaving the editor overrides the choice above, pending results included;
    // the sub byte is dropped.
    if (leftMode == kInterfaceModeEditor)
        code = high | 1;
    // The rebuilt codes lack the top byte, so it is put back here; where code is still c the OR
    // changes nothing.
    s.screenCode = (c & 0xFF000000u) | code;
}

// The bar has its tunnel button exactly when some world with a tunnel level is in play and the
// mission shows the button; a change rebuilds the windows.
void RebuildWhenTunnelButtonChanges(bool anyTunnels)
{
    SInterfaceState& s = InterfaceState();
    if (GameRecord().state == eGameEditor || (InterfaceHost().HideMask() & kHideTunnelButton) != 0 || !s.bar)
        return;
    // The built bar itself records the last decision, so a rebuild happens only when the answer
    // differs from what is on screen.
    const bool hasButton = s.bar->GetItem(kItemTunnelButton) != nullptr;
    if (anyTunnels != hasButton)
        RebuildInterfaceLayout();
}

int32_t CreateCommand(const char* scheme)
{
    const SInterfaceState& s = InterfaceState();
    return LayoutInterface(s.screenWidth, s.screenHeight, scheme, 0);
}

void GroundCommand(int32_t mode)
{
    // A negative current viewport means there is no view whose camera mode could be set.
    if (InterfaceState().currentViewport >= 0)
        InterfaceHost().SetViewportCameraMode(mode);
}

void PanelCommand(int32_t shown) { InterfaceHost().ShowInterfacePanel(shown); }
void MapCommand(int32_t shown) { InterfaceHost().ShowInterfaceMap(shown); }
void ListCommand(int32_t shown) { InterfaceHost().ShowInterfaceList(shown); }

} // namespace

void SetInterfaceMode(int mode, int build)
{
    SInterfaceState& s = InterfaceState();
    // Read before s.mode is overwritten further down; ChooseReturnScreen needs the mode being
    // left.
    const int leftMode = s.mode;
    DeleteViewports();
    s.endMissionAnswer = -1;
    s.statusLine.ClearPending();
    s.musicCountdown = 0;
    CCameraSystem& system = Cameras();

    // Takes in every mode from the front end upwards. These modes have no views, use the fixed
    // scheme and clear the suspend bits, so a suspension does not carry over into the next game.
    if (mode >= kInterfaceModeFrontEnd) {
        ClearViewCameras();
        system.viewsEnabled = 0;
        s.scheme = CRefString(kFrontEndScheme);
        s.flags &= ~kInterfaceSuspendMask;
        ChooseReturnScreen(leftMode);
    } else {
        const uint32_t hide = InterfaceHost().HideMask();
        if (mode == kInterfaceModeEditor) {
            // The editor ignores the mission's hide mask: it starts with map and panel side by
            // side and the list hidden, but already marked to sit beside the panel.
            s.flags = (s.flags & ~kInterfaceListShown) | kInterfacePanelShown | kInterfaceMapShown |
                      kInterfacePanelBesideMap | kInterfaceListBesidePanel;
        } else {
            // Sets or clears a group of flags at once. The map flag and the beside-map flag move
            // together, so the panel leaves room for a map only when one is shown: a hide mask of
            // 0x4000000 clears both and sets the list and panel flags.
            auto set = [&](uint32_t bits, bool on) { s.flags = on ? s.flags | bits : s.flags & ~bits; };
            set(kInterfaceListShown, (hide & kHideList) == 0);
            set(kInterfacePanelShown, (hide & kHidePanel) == 0);
            set(kInterfaceMapShown | kInterfacePanelBesideMap, (hide & kHideMap) == 0);
        }
        system.viewsEnabled = 1;

        // One camera per world and viewport, indexed by world first; empty world slots stay null.
        // The creation references are held here until the viewports have been built.
        CViewportCamera* made[kWorldSlots][kViewportCount] = {};
        bool anyWorld = false;
        for (int w = 0; w < kWorldSlots; ++w) {
            CWorld* world = GetWorldSlot(w);
            if (world == nullptr)
                continue;
            anyWorld = true;
            for (int v = 0; v < kViewportCount; ++v) {
                made[w][v] = new CViewportCamera;
                made[w][v]->Init(world, "");
            }
        }
        // The code below treats a negative slot as no current world.
        const int currentWorld = WorldSlotOf(ControllerWorld());
        // Turns the table round: a viewport wants its cameras ordered by world slot, so this
        // gathers column v of `made`.
        auto slotsOf = [&](int v, CViewportCamera* out[kCameraSlots]) {
            for (int w = 0; w < kWorldSlots; ++w)
                out[w] = made[w][v];
        };
        auto create = [&](int v, int slot, bool shown, bool activate) {
            CViewportCamera* slots[kCameraSlots];
            slotsOf(v, slots);
            s.viewports[v].reset(new CViewport(v, slots, slot, shown, activate));
        };
        // Three cases follow. With slot 0 filled, viewports 0 and 1 look at it and viewport 2 at
        // the controlled player's world, or at slot 0 if there is none. Viewports 1 and 2 are
        // visible only with the side-view flag.
        const bool side = s.Has(kInterfaceSideViews);
        if (GetWorldSlot(0) != nullptr) {
            create(0, 0, true, true);
            create(1, 0, side, false);
            create(2, currentWorld >= 0 ? currentWorld : 0, side, false);
        } else if (GameRecord().interface == nullptr || !anyWorld) {
            // Without a controller or without worlds the viewports still get created on slot 0,
            // although that slot is empty, so that later code finds them.
            create(0, 0, true, true);
            create(1, 0, side, false);
            create(2, 0, side, false);
        } else {
            // Slot 0 is empty here but some world exists, so when the player has no world the
            // search settles on the lowest filled slot.
            int d = currentWorld;
            for (int w = 0; d < 0 && w < kWorldSlots; ++w)
                if (GetWorldSlot(w) != nullptr)
                    d = w;
            // b and third are the other two of slots 1 to 3, in cyclic order after d: d = 1 gives
            // 2 and 3, d = 2 gives 3 and 1, d = 3 gives 1 and 2.
            const int b = d == 3 ? 1 : d + 1;
            const int third = d == 1 ? 3 : d == 2 ? 1 : 2;
            const uint32_t mask = MissionManager().GetAvailableWorlds();
            create(0, d, true, true);
            for (const auto& [v, w] : {std::pair{1, b}, std::pair{2, third}}) {
                // A side viewport gets its own world, shown whatever the side-view flag says, only
                // if that world is loaded and its bit is in the mission's mask. With d = 2 and
                // mask 8, viewport 1 can show world 3, while viewport 2 falls back to world 2
                // because bit 1 is clear.
                if (GetWorldSlot(w) != nullptr && (mask & (1u << w)) != 0)
                    create(v, w, true, true);
                else
                    create(v, d, side, false);
            }
        }
        // Drops the creation references; from here on the cameras live only through the references
        // others took.
        for (auto& row : made)
            for (CViewportCamera* camera : row)
                if (camera != nullptr)
                    camera->Release();
        // Side viewports may have been created with activation on, so the main view is activated
        // after them.
        system.ActivateView(0);
        s.currentViewport = 0;
        s.scheme = CRefString(InterfaceHost().ProfileScheme(mode));
    }
    s.mode = mode;
    InterfaceHost().ResetChatAddressee();

    // Mode, flags, scheme and viewports are already in place at this point; only the windows are
    // left out.
    if (build == 0) {
        CloseInterfaceWindows(0);
        return;
    }
    // Looked up again because the front-end branch never searched. Game and editor windows are
    // laid out only once a world exists; the front end needs none.
    bool anyWorld = false;
    for (int w = 0; w < kWorldSlots; ++w)
        anyWorld = anyWorld || GetWorldSlot(w) != nullptr;
    if (mode >= kInterfaceModeFrontEnd || anyWorld)
        LayoutInterface(s.screenWidth, s.screenHeight, s.scheme.GetText(), 0);
}

void AddWorldToViewports(CWorld* world)
{
    SInterfaceState& s = InterfaceState();
    const int state = GameRecord().state;
    if (!IsGameState(state) || world == nullptr)
        return;
    // Each existing viewport gets a camera of its own for the new world, and the local reference
    // is given up once the viewport has been handed the camera.
    for (auto& viewport : s.viewports) {
        if (!viewport)
            continue;
        CViewportCamera* camera = new CViewportCamera;
        camera->Init(world, "");
        viewport->SetCamera(camera, false, -1);
        camera->Release();
    }
    // No main viewport means the last usable world had gone, so the whole set is made anew around
    // this one, replacing side viewports that may remain. Just this world's camera slot is filled;
    // with a negative slot the viewports start without cameras.
    if (!s.viewports[0]) {
        const int slot = WorldSlotOf(world);
        const bool side = s.Has(kInterfaceSideViews);
        for (int v = 0; v < kViewportCount; ++v) {
            CViewportCamera* slots[kCameraSlots] = {};
            CViewportCamera* camera = nullptr;
            if (slot >= 0) {
                camera = new CViewportCamera;
                camera->Init(world, "");
                slots[slot] = camera;
            }
            s.viewports[v].reset(new CViewport(v, slots, slot, v == 0 || side, v == 0));
            if (camera != nullptr)
                camera->Release();
        }
        s.currentViewport = 0;
    }
    // Tests the interface mode, whereas the check at the top tests the game state; in editor or
    // front-end mode the cameras are added but the windows stay as they are.
    if (s.mode >= kInterfaceModeEditor)
        return;
    LayoutViewports();
    InterfaceHost().RefreshInterfaceBar();
    // A world without tunnels cannot make the button necessary, so only one with tunnels triggers
    // the check.
    if (state != eGameEditor && world->hasTunnels != 0)
        RebuildWhenTunnelButtonChanges(true);
}

void RemoveWorldFromViewports(CWorld* world)
{
    SInterfaceState& s = InterfaceState();
    // May be negative when the world is not in the table; the steps below that need a slot test
    // for it.
    const int removed = WorldSlotOf(world);
    TRefPtrArray<CViewportCamera>& list = s.viewCameras;
    // Runs backwards because RemoveAt shifts the later entries down.
    for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
        if (list[i] != nullptr && list[i]->GetWorld() == world) {
            CViewportCamera* camera = list[i];
            // The extra reference keeps the camera alive across RemoveAt, so if it was the last
            // one, destruction happens after the array is consistent again.
            camera->AddRef();
            list.RemoveAt(i);
            camera->Release();
        }
    }
    const uint32_t mask = MissionManager().GetAvailableWorlds();
    for (int v = 0; v < kViewportCount; ++v) {
        CViewport* viewport = GetViewport(v);
        if (viewport == nullptr)
            continue;
        // A viewport showing the leaving world moves to the lowest other slot that is loaded and
        // in the mission's mask. With slot 1 leaving, worlds in 2 and 3 and mask 12, that is slot
        // 2.
        if (viewport->CurrentWorldIndex() == removed && removed >= 0) {
            int other = -1;
            for (int j = 0; j < kWorldSlots && other < 0; ++j)
                if (j != removed && GetWorldSlot(j) != nullptr && (mask & (1u << j)) != 0)
                    other = j;
            // Nothing is left to show, so the viewport goes; `viewport` now dangles, and the
            // continue keeps the SetCamera call below from using it.
            if (other < 0) {
                s.viewports[v].reset();
                continue;
            }
            ShowWorldInViewport(other, v, 0);
        }
        // Done after the switch, so the slot is emptied when the viewport no longer shows it. A
        // null camera names no world, hence the explicit slot.
        if (removed >= 0)
            viewport->SetCamera(nullptr, false, removed);
    }
    if (!s.viewports[0]) {
        s.currentViewport = -1;
        Cameras().SetViewCount(0);
    }
    // The leaving world may still be in the table and is skipped by pointer, or its tunnels would
    // keep the button.
    bool anyTunnels = false;
    for (int w = 0; w < kWorldSlots; ++w)
        if (CWorld* other = GetWorldSlot(w); other != nullptr && other != world && other->hasTunnels != 0)
            anyTunnels = true;
    if (!anyTunnels)
        RebuildWhenTunnelButtonChanges(false);
}

void RebuildInterfaceLayout()
{
    // The bar stands for the in-game windows: without it there is nothing to rebuild.
    if (!InterfaceState().bar)
        return;
    // The build sequence places the dividers, fits the viewports, shows the side views by the
    // flag and clears the focus.
    BuildInterfaceWindows();
    ShowSideViews();
    Toolkit().SetFocusElement(nullptr, 0);
}

void ApplyMissionInterfaceMask()
{
    SInterfaceState& s = InterfaceState();
    const uint32_t hide = InterfaceHost().HideMask();
    // Works only if panel or list is on: both are then switched on and the mask takes away what
    // the mission hides. With just the panel on and a mask of 0, the list comes on too. If both
    // are off they stay off, and the map flag is not touched.
    if ((s.flags & (kInterfacePanelShown | kInterfaceListShown)) != 0) {
        s.flags |= kInterfacePanelShown | kInterfaceListShown;
        if ((hide & kHideList) != 0)
            s.flags &= ~kInterfaceListShown;
        if ((hide & kHidePanel) != 0)
            s.flags &= ~kInterfacePanelShown;
    }
    if (s.verticalDivider)
        RebuildInterfaceLayout();
}

int IsViewDividerMissing() { return InterfaceState().verticalDivider ? 0 : 1; }

void SetViewTab(int index)
{
    CDialog* panel = InterfaceState().listPanel.Get();
    for (int32_t i = 0; panel != nullptr && i < panel->GetChildCount(); ++i)
        if (auto* tabs = dynamic_cast<CTabControl*>(panel->GetChild(i))) {
            // Only the first tab control among the children counts. An index out of range or the
            // page already showing leaves it alone, and the search ends either way.
            if (index >= 0 && index < tabs->GetPageCount() && index != tabs->GetCurrent())
                tabs->SelectPage(index);
            return;
        }
}

int RegisterInterfaceConsoleVariables() { return RegisterInterfaceConsoleVariables(Console()); }

int RegisterInterfaceConsoleVariables(CConsole& console)
{
    SInterfaceState& s = InterfaceState();
    // Cleared first, so an early return leaves the mark at 0.
    s.variablesRegistered = 0;
    // The variables are bound to addresses inside the state record, which must therefore outlive
    // the console entries. AutoFlip shares the flags word with the window flags and is confined to
    // its own bit by the mask.
    const CConsoleEntry entries[] = {
        CConsoleEntry().MakeIntCommandString(&CreateCommand, "GameInterface.Create"),
        CConsoleEntry().MakeIntCommandInt(&SetInterfaceScheme, "GameInterface.Scheme"),
        CConsoleEntry().MakeCommandInt(&GroundCommand, "GameInterface.Ground"),
        CConsoleEntry().MakeCommandInt(&PanelCommand, "GameInterface.Panel"),
        CConsoleEntry().MakeCommandInt(&MapCommand, "GameInterface.Map"),
        CConsoleEntry().MakeCommandInt(&ListCommand, "GameInterface.List"),
        CConsoleEntry().MakeDwordVariable(&s.flags, "GameInterface.AutoFlip").SetBitMask(kInterfaceAutoFlip),
        CConsoleEntry().MakeIntVariable(&s.wideVertPanel, "interface.WideVertPanel"),
        CConsoleEntry().MakeIntVariable(&s.wheelZoomFactor, "interface.WheelZoomFactor").SetRange(1, 100),
        CConsoleEntry().MakeIntVariable(&s.leftRightZoomMap, "interface.LeftRightZoomMap"),
    };
    // Stops at the first refusal; entries registered before it are not taken back here.
    for (const CConsoleEntry& entry : entries)
        if (entry.Register(console) == 0)
            return 0;
    s.variablesRegistered = 1;
    return 1;
}
