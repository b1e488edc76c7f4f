#pragma once
// The end of the game for one player in one world. Whether a world player is still in the game,
// and whether its result still waits for the lobby, are bit 0 of its computer player's first
// feature word and bit 31 of the second (the world player's stand-in words while no computer
// player keeps them, players/tech/computer_player_view.h).
//
// Victory and Defeat act on this machine only for the local player: its mission's end value, the
// lobby's play status (a won game only when a human opponent in the same world has already left
// the game; only the first result of a game is reported as won or lost) and the one end-of-game
// message (IPlayerScriptHost, player_script_host.h). Defeat is final: the player leaves the game
// everywhere, its money goes to the first computer player of another number, and its orders in
// the world are cancelled with their payments refunded.

#include <cstdint>

class CWorldPlayer;

// The two feature words of the world player (never null).
uint32_t* GameFeatureWords(CWorldPlayer& worldPlayer);
bool IsInGame(CWorldPlayer& worldPlayer);
// Callers have checked that the world player is in the game.
void Victory(CWorldPlayer& worldPlayer);
void Defeat(CWorldPlayer& worldPlayer);
