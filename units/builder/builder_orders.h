#pragma once
// The testing command "Test.BuilderOrder" (one of the hidden testing commands: it acts only once
// "Test.Enable" has run, never in a network game, and for the world player the interface
// controls): it hands that player's builders a build command as the command panel would, with
// the line "28 x, y, direction template" (a building on the tiles of the map facing direction
// 0..3) or "n x1, y1, x2, y2" for n = 29 (trench), 30 (flat terrain), 31 (wall) or 32 (road).

// Registers it with the console; 1 when registered.
int RegisterBuilderOrderCommand();
