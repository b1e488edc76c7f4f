#pragma once
// The built-ins of the player script type whose receiver is a world player: script data and
// unit lists, counts and hand-overs of units and buildings (player_builtins_lists.cpp); research,
// commands, unit designs, count limits and research variants (player_builtins_tech.cpp); start
// points, hidden map cells, camera, statistics and the game end (player_builtins_game_end.cpp);
// spying, statistics values, world-map signs, strikes, transport between worlds and main base
// (player_builtins_world.cpp). The receiver word is the world player's guest handle in the
// script runtime's handle table; an unknown handle counts as a missing receiver.
//
// The built-ins that make or inspect units beyond their class (creating units and buildings,
// unit kinds, saved units) belong to the units subsystem and are bound there.

// Binds (or unbinds) all of them, with the mission type's GetPlayer through which a mission or
// game-type script reaches the world players of its world.
void BindPlayerBuiltins(bool bind);
