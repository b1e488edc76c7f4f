#pragma once
// The game-wide research settings: the research cost and time divisors (1 by default, never
// below 1; mission scripts and console commands set them) and the rule that the campaigns with
// archive tag 14 or 18 use the campaign cost and time of research records. The world layer
// installs them as the research records' rules (objects/parameters/research_record.h) when the
// game world starts.

#include "objects/parameters/research_record.h"

#include <cstdint>

class CGameResearchRules : public CResearchRules {
public:
    bool UsesCampaignValues() const override;
    int32_t GetCostDivisor() const override { return m_costDivisor; }
    int32_t GetTimeDivisor() const override { return m_timeDivisor; }
    // A value of 0 or below is ignored.
    void SetCostDivisor(int32_t n);
    void SetTimeDivisor(int32_t n);

private:
    int32_t m_costDivisor = 1;
    int32_t m_timeDivisor = 1;
};

// The program's one instance.
CGameResearchRules& GameResearchRules();
