#pragma once
// The interface controller's answers to its placement cursor: the tiles its current view shows,
// the tile under the mouse, the current world's selection, its world player, the selection
// option and the pause.

#include "interface/placement/placement_host.h"

class CGameInterface;

class CControllerPlacementHost : public IPlacementHost {
public:
    explicit CControllerPlacementHost(CGameInterface& controller) : m_controller(controller) {}

    bool GetViewRect(STileRect* rect) override;
    int ViewLayer() override;
    bool GetMouseTile(int32_t* x, int32_t* y) override;
    CObjectRefArray* Selection() override;
    CWorldPlayer* ControllerWorldPlayer() override;
    int32_t SelectionType() override;
    bool IsGamePaused() override;

private:
    CGameInterface& m_controller;
};

// Gives the controller the game's placement cursor, answered by the controller itself.
void InstallPlacementCursor(CGameInterface& controller);
