// The game's research settings as research records see them once the world layer installs them.

#include "world/research_settings.h"

#include <gtest/gtest.h>

#include "world/game_record.h"

TEST(ResearchSettings, CampaignTagsAndDivisorsReachTheRecords)
{
    // The rules are installed by address, so ResearchRules::Set(nullptr) has to run before this
    // local object goes out of scope.
    CGameResearchRules rules;
    ResearchRules::Set(&rules);
    SResearchRecord record;
    record.campaignCost = 900;
    record.cost = 1005;
    record.campaignTime = 2;
    record.time = 3;

    rules.SetCostDivisor(10);
    rules.SetTimeDivisor(0); // ignored
    rules.SetCostDivisor(-3); // ignored
    // The refused -3 leaves the divisor at 10, and 1005 / 10 truncates to 100.
    EXPECT_EQ(record.GetCost(), 100);
    EXPECT_EQ(record.GetTimeTicks(), 3600);

    const int32_t tag = GameRecord().campaignTag;
    // Under either tag the record answers from its campaign fields: 900 / 10 = 90, and time 2
    // instead of 3.
    for (int32_t campaign : {14, 18}) {
        GameRecord().campaignTag = campaign;
        EXPECT_EQ(record.GetCost(), 90) << campaign;
        EXPECT_EQ(record.GetTimeValue(), 2) << campaign;
    }
    GameRecord().campaignTag = tag;
    ResearchRules::Set(nullptr);
}
