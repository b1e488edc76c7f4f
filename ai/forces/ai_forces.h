#pragma once
// The duel estimate of the computer player: own units and enemy units are matched one after
// another, and the balance of the time the own side needs to kill against the time the enemy
// needs decides whether one more own unit is needed or the next enemy can be taken on. All
// arithmetic is in 64 bits and saturates, so that every peer of a network game comes to the same
// answer; a unit that cannot hurt the other (a divisor of 0 or less) takes "forever".

#include "ai/ai_player.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace AIDuel {

// f in 1/128: hit points and damage times f >> 7, the range term range times f >> 9.
struct SScaled {
    int64_t hitPoints = 0;
    int64_t damage = 0;
    int64_t rangeTerm = 0;
    int64_t armour = 0;
};
SScaled Scale(const CAIPlayer::SDesignFigures& enemy, int32_t f);
// The time the own unit needs to kill the (scaled) enemy, and the time the enemy needs for the
// own unit.
int64_t OwnTime(const CAIPlayer::SDesignFigures& own, const SScaled& enemy);
int64_t EnemyTime(const SScaled& enemy, const CAIPlayer::SDesignFigures& own);
int64_t SaturatingAdd(int64_t a, int64_t b);
int64_t SaturatingSub(int64_t a, int64_t b);

enum class ERule {
    MoreWhileAboveZero,  // defence assembly and the team's comparison: another unit while > 0
    MoreWhileNotNegative // attack assembly: another unit while >= 0
};

struct SResult {
    int taken = 0;        // own units taken
    bool noOwn = false;   // not even a first own unit
    bool noEnemy = false; // no enemy with damage above 0 (the first own unit is taken)
    bool won = false;     // the enemies were used up before the own units
};

// `next` yields the next own unit's profile (false when the own side is used up); the enemies are
// taken in order, those whose scaled damage is 0 or less never count.
SResult Run(const std::function<bool(CAIPlayer::SDesignFigures*)>& next,
            const std::vector<CAIPlayer::SDesignFigures>& enemies, int32_t f, ERule rule);

} // namespace AIDuel
