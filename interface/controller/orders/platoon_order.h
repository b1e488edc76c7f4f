#pragma once
// Forming a platoon from the local player's selection: command 332 goes to the world player with
// the selection of the current world, which groups the units (and the free members of selected
// platoons) into a new platoon in its next tick. The console command "interface.FormPlatoon"
// gives it for the controller the game record names.

class CConsole;
class CGameInterface;

// Issues command 332 for the selection; 0 (nothing sent) with fewer than two selected objects.
int OrderFormPlatoon(CGameInterface& gi);
int RegisterFormPlatoonCommand(CConsole& console);
