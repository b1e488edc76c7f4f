#pragma once
// What the other parts of the game ask about the computer players that steer world players, and
// which worlds a player can reach. A world player holds its computer player (`aiPlayer`) as an
// opaque counted object; its option word comes through a reader that the computer players
// install. Without a reader no world player has options, so no computer player takes part in
// gifts, spying or alliance offers.

#include <cstdint>

class CPlayer;
class CRefPersistent;
class CWorldPlayer;

using AIOptionReader = uint32_t (*)(CRefPersistent& aiPlayer);
// Null removes the reader.
void SetAIOptionReader(AIOptionReader reader);

// The option word of the computer player that steers the world player; 0 when none does. Bit 0
// admits the player to alliance and gift offers.
uint32_t GetAIOptionWord(const CWorldPlayer& worldPlayer);
// 1 when an ally of the world player's owner (the owner's alliance mask over players 0..15) has a
// world player in the same world whose computer player has option bit 0 set; else 0.
int HasAlliedAI(const CWorldPlayer& worldPlayer);
// 1 when the player has a world player in world slot `world` and the mission makes that world
// available ("AI.AvailableWorlds"); else 0.
int HasWorldPlayerWithTech(const CPlayer& player, int world);
