// The game's research settings as research records see them once the world layer installs them.

#include "world/game/research_settings.h"

#include <gtest/gtest.h>

#include "script/builtins/native_table.h"
#include "world/game/game_record.h"
#include "world/missions/missions.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Keeps the game's tuning values as they were before the test.
class ResearchSettings : public ::testing::Test {
protected:
    // The tuning values are shared by the whole program, so they are copied out here and written
    // back in TearDown. The rules are bound so that research records can find their divisors.
    void SetUp() override
    {
        std::copy(GameTuningValues(), GameTuningValues() + 5, kept.begin());
        ProgramContext().Bind<const CResearchRules>(&GameResearchRules());
    }
    void TearDown() override
    {
        ProgramContext().Bind<const CResearchRules>(nullptr);
        // Undoes the binding made by the builtin test; the other tests run it without having bound
        // anything.
        UnbindResearchBuiltins();
        std::copy(kept.begin(), kept.end(), GameTuningValues());
    }
    std::array<int32_t, 5> kept{};
};

TEST_F(ResearchSettings, CampaignTagsAndDivisorsReachTheRecords)
{
    CGameResearchRules& rules = GameResearchRules();
    SResearchRecord record;
    record.campaignCost = 900;
    record.cost = 1005;
    record.campaignTime = 2;
    record.time = 3;

    // Cost is a whole division, 1005 / 10 = 100. The time of 3 gives 3 * 1200 = 3600 ticks while
    // its divisor is still 1, and 360 once it is 10.
    rules.SetCostDivisor(10);
    rules.SetTimeDivisor(0);  // ignored
    rules.SetCostDivisor(-3); // ignored
    EXPECT_EQ(record.GetCost(), 100);
    EXPECT_EQ(record.GetTimeTicks(), 3600);
    rules.SetTimeDivisor(10);
    EXPECT_EQ(record.GetTimeTicks(), 360);

    // The fixture keeps only the tuning values, so the tag is saved and restored by the test
    // itself.
    const int32_t tag = GameRecord().campaignTag;
    // With either tag the campaign fields replace the normal ones: 900 / 10 = 90 and a time of 2.
    for (int32_t campaign : {14, 18}) {
        GameRecord().campaignTag = campaign;
        EXPECT_EQ(record.GetCost(), 90) << campaign;
        EXPECT_EQ(record.GetTimeValue(), 2) << campaign;
    }
    GameRecord().campaignTag = tag;
}

TEST_F(ResearchSettings, TheDivisorsAreTheGamesTuningValuesAndNeverBelowOne)
{
    CGameResearchRules& rules = GameResearchRules();
    rules.SetCostDivisor(4);
    rules.SetTimeDivisor(6);
    EXPECT_EQ(GameTuningValues()[TuningValue::ResearchCostDivisor], 4);
    EXPECT_EQ(GameTuningValues()[TuningValue::ResearchTimeDivisor], 6);
    // A value that reached the tuning values some other way still divides by at least 1.
    for (int32_t stored : {0, -7}) {
        GameTuningValues()[TuningValue::ResearchCostDivisor] = stored;
        GameTuningValues()[TuningValue::ResearchTimeDivisor] = stored;
        EXPECT_EQ(rules.GetCostDivisor(), 1) << stored;
        EXPECT_EQ(rules.GetTimeDivisor(), 1) << stored;
    }
}

TEST_F(ResearchSettings, MissionBuiltinsSetTheDivisorsAndIgnoreValuesBelowOne)
{
    BindResearchBuiltins();
    struct Case {
        int index;
        int which;
    };
    for (Case c : {Case{2163, TuningValue::ResearchCostDivisor}, Case{2162, TuningValue::ResearchTimeDivisor}}) {
        GameTuningValues()[c.which] = 1;
        // 5 comes first and must survive the three refused values after it.
        for (int32_t value : {5, 0, -1, INT32_MIN}) {
            // Script arguments travel as unsigned words: -1 arrives as 4294967295 and must be read
            // as signed again to be refused.
            const uint32_t words[] = {static_cast<uint32_t>(value)};
            SBuiltinCall call{c.index, words};
            EXPECT_EQ(CallBuiltin(call), 0u);
            EXPECT_FALSE(call.endScriptCall) << c.index;
            EXPECT_EQ(GameTuningValues()[c.which], 5) << c.index << " " << value;
        }
    }
}

} // namespace
