/*
 * Answers the research records' questions from one instance built on first use; a refused divisor
 * leaves the last good one in place.
 */
#include "world/research_settings.h"

#include "world/game_record.h"

bool CGameResearchRules::UsesCampaignValues() const { return IsCampaignTag14() || IsCampaignTag18(); }

void CGameResearchRules::SetCostDivisor(int32_t n)
{
    if (n > 0)
        m_costDivisor = n;
}

void CGameResearchRules::SetTimeDivisor(int32_t n)
{
    if (n > 0)
        m_timeDivisor = n;
}

CGameResearchRules& GameResearchRules()
{
    static CGameResearchRules rules;
    return rules;
}
