#pragma once
// SMusicState: the controller's music controller as the game keeps it: which track list and
// track it picked last, whether and when the local player's units were last under fire, and the
// countdown to its next check. The controller sets it up when it attaches to a world player,
// notes combat and building activity in it, and saves its ten words with the game (race index to
// countdown), so that a loaded game goes on with the same music state. Choosing and playing the
// tracks belongs to the sound side (IControllerServices::TickMusic).

#include <cstdint>

struct SMusicState {
    static constexpr int kSavedWords = 10;

    int32_t raceIndex = 0;
    int32_t currentIndex = 0;
    int32_t currentList = 0;
    int32_t nextPositions[3] = {};
    int32_t repeatCount = 0;
    int32_t combatFlag = 0;
    int32_t lastCombatTick = 0;
    int32_t countdown = 0;
    // Not saved: the list of the track now playing (0 none) and the building activity waiting for
    // the next check.
    int32_t playingList = 0;
    int32_t pendingActivity = 0;

    // Set up for a race (or side) value: nothing picked yet, no combat, the next check at once.
    void Reset(int32_t race);
    // A unit of the local player was hit at that game tick.
    void NoteCombat(int32_t tick)
    {
        combatFlag = 1;
        lastCombatTick = tick;
    }
    // A building of the kind that plays music became active or inactive: while no check is
    // counting down the activity is noted and the check comes at once; an inactive report
    // otherwise clears what waits.
    void NoteBuildingActivity(int active);

    // The saved words in their order.
    template <class Walk>
    void WalkSavedWords(Walk& walk)
    {
        walk.Word(raceIndex);
        walk.Word(currentIndex);
        walk.Word(currentList);
        for (int32_t& position : nextPositions)
            walk.Word(position);
        walk.Word(repeatCount);
        walk.Word(combatFlag);
        walk.Word(lastCombatTick);
        walk.Word(countdown);
    }
};
