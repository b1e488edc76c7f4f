#pragma once
// Start-up of the computer players: the program binds them with the other subsystems. Binding
// installs the factory that gives every world player its CAIPlayer, the reader of their option
// word and the player-type built-ins that tune them; unbinding puts the defaults back.

#include <string>

void BindComputerPlayers(bool bind);
// "Computer player steps not built yet: A, B, ..." for the program's start-up log, or
// "Computer player steps: all built." when none is left.
std::string AIStepSeamsLine();
