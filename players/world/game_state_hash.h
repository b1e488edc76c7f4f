#pragma once
// The hash of what every copy of a lockstep game must agree on after the same tick: the game-logic
// and map-effect random streams (the visual variants follow each player's own view), the tick, and
// every player's money and live units and buildings in every world (id, position, hit points).
// Nothing of a player's own view (selection, camera, sight of the interface) goes in, so two
// computers playing one network game give the same hash. "Test.StateHash N", a testing aid that
// only reads, prints it at every game tick that is a multiple of N, in every kind of game.

#include <cstdint>

uint64_t GameStepHash();
int RegisterStateHashCommand();
