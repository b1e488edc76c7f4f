#pragma once
// The stand-in for the front end's first screen, until the front end exists: once the interface
// is laid out, a set-up game starts on the sample level "First" with the local player and a
// second player in the level's other start. The game flow makes the player's interface controller
// and the interface's viewports; the main view's camera then starts behind the player's start,
// looking towards the middle of the map, zoomed out.

#include "interface/controller/game_interface_service.h"

struct SAppServices;

class CFirstScreenInterface final : public CGameInterfaceService {
public:
    using CGameInterfaceService::CGameInterfaceService;
    void LayoutInterface(int width, int height) override;
    // Once the level has started, the log names the services still on their stand-ins.
    void ReportStandInsOf(const SAppServices* services) { m_services = services; }

private:
    bool m_shown = false;
    const SAppServices* m_services = nullptr;
};

// Starts the level and points the main view over the local player's start; false when the level
// cannot be started.
bool ShowFirstScreen(const char* level);
