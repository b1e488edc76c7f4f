#pragma once
// What the player profiles ask of the interface: the interface mode that selects a scheme, laying
// the interface out again with a scheme the player chose, and the game options of the profile's
// options block. The options belong to the options store (screens/), which the program binds
// here (ProgramContext().Bind<IProfileOptions>); until then the profiles keep the block they read, so that saving
// writes it back unchanged. The campaign table keeps the profiles' own defaults until the game
// flow has one.

#include "core/app/program_context.h"
#include "players/profiles/profiles.h"

// The options store as the profiles use it.
class IProfileOptions {
public:
    virtual ~IProfileOptions() = default;
    // The block of the live options; applying a block read from a profile; the defaults.
    virtual void BuildOptionsRecord(SOptionsRecord* record) = 0;
    virtual void ApplyOptionsRecord(const SOptionsRecord& record) = 0;
    virtual void ResetOptions(CProfiles& profiles) = 0;
};

// The options bound in the program's context (ProgramContext().Bind<IProfileOptions>); while none
// are, the profiles keep their blocks as read.

class CInterfaceProfileHost : public IProfileHost {
public:
    void BuildOptionsRecord(SOptionsRecord* record) override;
    void ApplyOptionsRecord(const SOptionsRecord& record) override;
    void ResetOptions(CProfiles& profiles) override;
    int InterfaceMode() override;
    // The scheme becomes the interface's, and the interface is laid out with it at the screen's
    // size: the layout's result.
    int LayoutInterface(const char* scheme) override;
};

// Installs (true) the interface's host in the program's profiles, or the default (false).
void BindInterfaceProfileHost(bool bind);
