#pragma once
// The controller's smaller state objects, beside the order state, the box selection, the hover,
// the toolbar and the groups: whom it serves (SControllerPlayer), the selection of every world
// (SSelectionState), its countdowns and one-shot flags (SControllerCountdowns) and what it keeps
// for the panels and dialogs around the views (SPanelState). CGameInterface holds one of each,
// privately; most of their fields are part of the saved layout (game_interface_save.cpp).

#include "core/containers/ref_object.h"
#include "core/io/saved/serializable.h"
#include "interface/controller/controller_menu.h"
#include "interface/controller/controller_services.h"
#include "interface/controller/orders/toolbar_state.h"
#include "objects/game_object.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_rect.h"

#include <cstdint>
#include <memory>

class CWorldPlayer;

// Which world player the controller acts for and which world it shows.
struct SControllerPlayer {
    CWorldPlayer* worldPlayer = nullptr;
    int32_t playerIndex = 0;
    int32_t currentWorld = 0;
    // The game tick of the player's last action.
    int32_t lastActionTick = 0;

    // The current world's playable tiles: its rectangle inside the border, right and bottom
    // exclusive; empty without a world.
    STileRect PlayableRect() const;
};

// The selection of every world and what refreshes it.
struct SSelectionState {
    CObjectRefArray* selections[kControllerWorlds] = {};
    // The builder whose construction list the panel shows, per world.
    TRefPtr<CGameObject> currentBuilders[kControllerWorlds];
    int32_t selectionRefresh = 0;
    // Bit w: world w's selection is refreshed at the next tick.
    int32_t refreshWorlds = 0;
    int32_t selectionCountdown = 0;
    // Not saved: counts every change of the selection.
    uint32_t changeCount = 0;

    // The address of a world's selection pointer (the world number taken modulo the worlds).
    CObjectRefArray** Slot(int world) { return &selections[world & (kControllerWorlds - 1)]; }
    // World w's selection is refreshed at the next tick (nothing for a world out of range).
    void MarkForRefresh(int world)
    {
        if (world < 0 || world >= kControllerWorlds)
            return;
        selectionRefresh = 1;
        refreshWorlds |= 1 << world;
    }
    bool IsMarkedForRefresh(int world) const { return (refreshWorlds & (1 << world)) != 0; }
    // The refresh was done.
    void ClearRefreshMarks()
    {
        selectionRefresh = 0;
        refreshWorlds = 0;
    }
    // The builder of a world; null when none or out of range.
    CGameObject* Builder(int world) const
    {
        return world >= 0 && world < kControllerWorlds ? currentBuilders[world].Get() : nullptr;
    }
};

// The controller's countdowns (in ticks; -1: not running) and one-shot flags.
struct SControllerCountdowns {
    int32_t firstFrame = 1;
    int32_t dialogCountdown = 0;
    int32_t descriptionCountdown = 15;
    int32_t placementCountdown = -1;
    int32_t pendingPlacementKind = 0;
    int32_t pauseCountdown = -1;
    int32_t resumeCountdown = -1;
    int32_t endMessageShown = 0;
    int32_t commandListRebuild = 0;
    int32_t sendInfoRequest = 0;
};

// What the controller keeps for the panels, the bar and the dialogs around the views.
struct SPanelState {
    int32_t feedbackImage = 0;
    uint8_t recordingState = 0;
    // The panel frame statics and the designer object: only carried through a load (released
    // after it), since their panels are made anew in every session.
    TRefPtr<CRefPersistent> panelObjects[3];
    TRefPtr<CRefPersistent> designerObject;
    int32_t advancedCommands = 0;
    int32_t panelPages[kControllerWorlds][5] = {};
    int32_t bottomPanelTab = 0; // the bottom panel's current tab, kept with its page values
    int32_t mapTerrainMode = 0; // the mini-map's terrain mode (application flags 0x600000)
    int32_t reservedWord = 0;   // saved and loaded; nothing reads it
    // The transport direction panel stands docked (extended above the building panel); kept
    // here so that a panel made anew takes it.
    int32_t transportPanelDocked = 1;
    // Not saved: the one in-game screen or dialog the controller opened (its kind tells which)
    // and the controller menu (null while none is loaded).
    TRefPtr<IScreenDialog> openDialog;
    std::unique_ptr<CControllerMenu> menu;

    // The open dialog when it is of this kind, alive and shown; else null.
    IScreenDialog* ShownDialog(int kind) const
    {
        IScreenDialog* dialog = openDialog.Get();
        if (dialog == nullptr || dialog->IsAlive() == 0 || dialog->Kind() != kind || dialog->IsShown() == 0)
            return nullptr;
        return dialog;
    }

    // The objects carried through a load go.
    void ReleaseSessionObjects()
    {
        for (TRefPtr<CRefPersistent>& object : panelObjects)
            object = TRefPtr<CRefPersistent>();
        designerObject = TRefPtr<CRefPersistent>();
    }
};
