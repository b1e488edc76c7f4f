#pragma once
// The players as the world layer sees them: the player subsystem's CPlayer and CWorldPlayer. The
// world layer creates, ticks, saves and removes players through their virtual operations.

#include "players/player.h"
#include "players/world/world_player.h"
