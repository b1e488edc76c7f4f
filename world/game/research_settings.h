#pragma once
// The game-wide research settings: the research cost and time divisors and the rule that the
// campaigns with archive tag 14 or 18 use the campaign cost and time of research records. The
// divisors are two of the game's tuning values (world/missions/missions.h), so they are reset by game
// starts and travel with saved games; they are never below 1. Mission scripts set them through
// their two built-ins, the hidden console commands set them to 10. The world layer installs the
// rules for the research records (objects/parameters/research_record.h) when the game world
// starts.

#include "objects/parameters/research_record.h"

#include <cstdint>

class CGameResearchRules : public CResearchRules {
public:
    bool UsesCampaignValues() const override;
    int32_t GetCostDivisor() const override;
    int32_t GetTimeDivisor() const override;
    // A value of 0 or below is ignored.
    void SetCostDivisor(int32_t n);
    void SetTimeDivisor(int32_t n);
};

// The program's one instance.
CGameResearchRules& GameResearchRules();

// Binds (and unbinds) the mission scripts' built-ins that set the two divisors.
void BindResearchBuiltins();
void UnbindResearchBuiltins();
