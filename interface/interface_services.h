#pragma once
// The game interface as the game flow reaches it (IInterfaceServices): the interface modes with
// their viewports and view cameras, the controller of a new game, the views that follow worlds
// entering and leaving play, the suspension of the views, the pause, and the interface's part
// of saved games. The program installs one in GameServices() at start-up.

#include "world/game/game_services.h"

class CInterfaceServices : public IInterfaceServices {
public:
    void SetInterfaceMode(int state, int newLayout) override;
    IGameInterface* CreateInterface() override;
    void LayOutInterface() override;
    int CurrentViewIndex() override;
    int ViewWorldSlot(int view) override;
    void OnWorldAdded(CWorld* world) override;
    void ForgetWorld(CWorld* world) override;
    void SetViewsSuspended(int suspended) override;
    int SaveInterfaceData(CStream& stream) override;
    int LoadInterfaceData(CStream& stream) override;
    bool IsGamePaused() override;
    void PauseGame(bool pause) override;
    // The controller switches to the results screen.
    void ShowMissionResults(int result) override;
    void ShowWorldInView(int view, CWorld* world) override;
    void ShowMissionWorldInView(int view, int worldSlot) override;
    // The tile under the mouse pointer (the pick of the last drawn frame), the level the current
    // view shows, and its cells as the local player's controller sees them.
    bool CursorTile(int* x, int* y) override;
    int CurrentViewLayer() override;
    bool CurrentViewCells(STileRect* cells) override;
    bool ViewShowsCell(int cellX, int cellY) override;
};
