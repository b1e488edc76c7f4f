/*
 * Resets the music words, with -1 for no track, position or combat tick yet, and notes building
 * activity, which moves a negative countdown to 0.
 */
#include "interface/controller/music_state.h"

void SMusicState::Reset(int32_t race)
{
    raceIndex = race;
    currentIndex = -1;
    currentList = 0;
    for (int32_t& position : nextPositions)
        position = -1;
    repeatCount = 0;
    combatFlag = 0;
    lastCombatTick = -1;
    countdown = -1;
    playingList = 0;
    pendingActivity = 0;
}

void SMusicState::NoteBuildingActivity(int active)
{
    if (countdown < 0) {
        pendingActivity = active;
        countdown = 0;
    } else if (active == 0) {
        pendingActivity = 0;
    }
}
