#pragma once
// The stand-in for the front end's first screen, until the front end exists: once the interface
// is laid out, a set-up game starts on the sample level "First" with one local player, shown in
// one view over the whole window from the player's start point. Until the interface controller
// exists, the game's controller is a stand-in too: it only remembers the world player it
// controls, which is what drawing asks of it.

#include "interface/game_interface_service.h"
#include "world/game_services.h"

class CStandInInterfaceServices final : public IInterfaceServices {
public:
    IGameInterface* CreateInterface() override;
    int CurrentViewIndex() override;
};

class CFirstScreenInterface final : public CGameInterfaceService {
public:
    using CGameInterfaceService::CGameInterfaceService;
    void LayoutInterface(int width, int height) override;

private:
    bool m_shown = false;
};

// Starts the level and points one full-window view at the local player's start; false when the
// level cannot be started.
bool ShowFirstScreen(const char* level, int width, int height);
