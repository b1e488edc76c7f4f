#pragma once
// What the player profiles ask of the interface: the interface mode that selects a scheme, and
// laying the interface out again with a scheme the player chose. The game options and the
// campaign table keep the profiles' own defaults (players/profiles/profiles.h) until the
// subsystems that own them exist.

#include "players/profiles/profiles.h"

class CInterfaceProfileHost : public IProfileHost {
public:
    int InterfaceMode() override;
    // The scheme becomes the interface's, and the interface is laid out with it at the screen's
    // size: the layout's result.
    int LayoutInterface(const char* scheme) override;
};

// Installs (true) the interface's host in the program's profiles, or the default (false).
void BindInterfaceProfileHost(bool bind);
