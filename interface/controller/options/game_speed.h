#pragma once
// The game's speed is its game rate, the game ticks a second (20 at the start). The speed keys
// change it in steps of 5 between 5 and 50; in a network game only the network steps change it,
// applied on every peer alike when a speed command arrives, so that all peers run at one rate.
// A rate below 5 can only come from the console or the "GameRate" option: a step down keeps it
// (never below 1, since a rate of 0 has no tick period), and a rate of 0 is refused.

#include <cstdint>

namespace GameSpeed {
constexpr uint32_t kDefault = 20;
constexpr uint32_t kMaximum = 50;
constexpr uint32_t kMinimumStep = 5;
constexpr uint32_t kStep = 5;
} // namespace GameSpeed

// rate + 5, at most 50.
uint32_t GameSpeedStepUp(uint32_t rate);
// rate - 5 from 10 on; 5 from 5 to 9; a rate below 5 stays (at least 1).
uint32_t GameSpeedStepDown(uint32_t rate);

// The local steps: nothing in a network game; the rate afterwards.
uint32_t IncreaseGameSpeed();
uint32_t DecreaseGameSpeed();
uint32_t ResetGameSpeed();
// The rate becomes the argument (not in a network game); false for 0, which is refused.
bool SetGameSpeed(uint32_t rate);
// The network steps, in every game: the new rate.
uint32_t IncreaseGameSpeedNet();
uint32_t DecreaseGameSpeedNet();
uint32_t ResetGameSpeedNet();

// Switches the controller's command lists to the other kind; the bar's check button follows.
void ToggleAdvancedCommands();
