#pragma once
// A player shares a target player's sight: every player of the spying player's friends mask
// (its allies and itself) joins the target's spied-by mask and sees what the target's objects
// see; the spy value of each is kept by the target. Switching it off removes the same players,
// also those that spy on the target by a call of their own.

#include <cstdint>

class CPlayer;

void SpyOnPlayer(CPlayer& spy, CPlayer& target, int32_t on, int32_t value);
