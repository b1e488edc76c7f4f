#pragma once
// Placing the viewports (viewports.h) on the screen and what they show: the viewports fill the
// room the interface windows leave (the main view beside the vertical divider and the side views
// above and below the horizontal one when the side views are on), the compass box sits in the
// top-right corner of the current viewport, a viewport switches its world and its level
// (surface or tunnel level), two viewports exchange their worlds, and the views are hidden while
// a dialog covers them. The interface's pause switch lives here too.

// Fits the viewports into the free area and places the compass box of the current viewport.
void LayoutViewports();
// Places the compass box in the corner of viewport 0..2.
void UpdateCornerBox(int viewport);
// Makes the viewport show world slot `world`: 0 when the mission may not show it, else 1.
int ShowWorldInViewport(int world, int viewport, int force);
// Puts the viewport's current camera on the surface (1) or the tunnel level (0). 1.
int SetViewportCameraMode(int surface, int viewport);
// 1 when viewport -1 (the current one) .. 2 exists and its current camera is on the surface.
int IsViewportCameraFlagClear(int viewport);
// Exchanges what viewports a and b (0..2) show.
void SwapViewportWorlds(int a, int b);
// Hides (1) or restores (0) the game views while a dialog covers them.
void SetInterfaceViewsSuspended(int suspend);
// Pauses (1) or resumes (0) the game from the interface: 0 in a campaign, single mission or
// set-up game; any other game state is answered with itself and nothing changes.
int PauseGame(int pause);
