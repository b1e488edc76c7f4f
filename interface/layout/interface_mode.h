#pragma once
// The interface modes (game modes 0..2, editor 3, front end 4, before the interface 5): the
// switch that builds the viewports and their view cameras from the world table and lays the
// interface out for the new mode, the reactions to worlds entering and leaving play, the rebuild
// of the in-game windows, and the interface's console entries. It sits above the state
// (interface_state.h), the viewports (viewports.h), the layout pass (interface_layout.h) and the
// viewports' placement (viewport_placement.h), which it drives.

class CConsole;
class CWorld;

// Sets the interface mode, rebuilding the viewports from the worlds in play; with `build` the
// interface is laid out for the new mode, otherwise its windows are closed.
void SetInterfaceMode(int mode, int build);
// A world started or was loaded / ends.
void AddWorldToViewports(CWorld* world);
void RemoveWorldFromViewports(CWorld* world);
// Rebuilds the in-game windows and fits the viewports again.
void RebuildInterfaceLayout();
// After the mission script changed the interface hide mask.
void ApplyMissionInterfaceMask();
// 1 when the vertical view divider does not exist.
int IsViewDividerMissing();
// The tabbed panel of the interface (the tab control of its list panel) shows tab `index`;
// nothing without that panel or for a tab it does not have.
void SetViewTab(int index);

// The interface's console entries, registered in order until a name is taken; the state's
// variablesRegistered ends as 1 only when all ten were added. The program's console by default.
int RegisterInterfaceConsoleVariables();
int RegisterInterfaceConsoleVariables(CConsole& console);
