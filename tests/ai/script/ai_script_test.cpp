// The computer player's own script: loaded by name, stepped once at once and then once per main
// tick (waits counted down), stepped at a person's first tick only, and destroyed when replaced.
#include "tests/ai/ai_fixture.h"

#include "script/modules/script_module.h"
#include "script/modules/script_module_map.h"
#include "script/script_instance.h"
#include "tests/script/script_runtime_fakes.h"

#include <gtest/gtest.h>

namespace {

using namespace aitest;

class AIScriptTest : public AITest {
protected:
    void SetUp() override
    {
        AITest::SetUp();
        files.AddBuilt("Scripts\\AIPlayers\\Values.qso", "ai_values");
    }
    void TearDown() override
    {
        AITest::TearDown();
        ScriptModuleCache().Free();
    }
    // The values the script handed in, in order.
    static std::vector<int32_t> Values(const CAIPlayer& ai)
    {
        std::vector<int32_t> values;
        for (const SAIIntEntry& e : ai.scriptValues)
            values.push_back(e.value);
        return values;
    }

    scripttest::SScriptMachine script;
    scripttest::CFakeModuleFiles files;
};

TEST_F(AIScriptTest, ALoadedScriptRunsAtOnceAndThenAfterItsWaitOnEveryMainTick)
{
    CPlayer* player = MakePlayer(1);
    CAIPlayer* ai = AI(player);
    Call(1152, player->GetWorldPlayer(0), {Text("Values")});
    ASSERT_NE(ai->GetScriptInstance(), nullptr);
    EXPECT_EQ(Values(*ai), (std::vector<int32_t>{0}));
    // The first tick steps it once (wait 2 -> 1); main ticks from world tick 11 step it again.
    RunTicks(player, 1, 1);
    EXPECT_EQ(Values(*ai), (std::vector<int32_t>{0}));
    RunTicks(player, 2, 10);
    EXPECT_EQ(Values(*ai), (std::vector<int32_t>{0})) << "no main tick before world tick 11";
    RunTicks(player, 11, 12);
    EXPECT_EQ(Values(*ai), (std::vector<int32_t>{0, 1}));
    RunTicks(player, 13, 15);
    EXPECT_EQ(Values(*ai), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(script.errors.empty());
}

TEST_F(AIScriptTest, APersonsScriptRunsWhenLoadedAndAtTheFirstTickOnly)
{
    CPlayer* person = MakePlayer(0, 1);
    CAIPlayer* ai = AI(person);
    Call(1152, person->GetWorldPlayer(0), {Text("Values")});
    ai->GetScriptInstance()->SetWaitCounter(0);
    RunTicks(person, 1, 100);
    EXPECT_EQ(Values(*ai), (std::vector<int32_t>{0, 1}));
}

TEST_F(AIScriptTest, AReplacedScriptIsDestroyedAndAMissingOneChangesNothing)
{
    CPlayer* player = MakePlayer(1);
    CAIPlayer* ai = AI(player);
    CWorldPlayer* me = player->GetWorldPlayer(0);
    Call(1152, me, {Text("Values")});
    CScriptInstance* first = ai->GetScriptInstance();
    ASSERT_NE(first, nullptr);
    Call(1152, me, {Text("NoSuchScript")});
    EXPECT_EQ(ai->GetScriptInstance(), first);

    // The same name again: the cached module, a new instance; the old one is gone with its
    // module reference, so only the new instance holds the module.
    Call(1152, me, {Text("Values")});
    CScriptInstance* second = ai->GetScriptInstance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ScriptModuleCache().Count(), 1);
    EXPECT_EQ(second->GetModule()->m_refCount, 1) << "the replaced instance let go of the module";
    EXPECT_EQ(Values(*ai), (std::vector<int32_t>{0, 0}));
    ai->AttachScriptInstance(nullptr);
    EXPECT_EQ(ai->GetScriptInstance(), nullptr);
    EXPECT_EQ(ScriptModuleCache().Count(), 0) << "detaching destroys the last instance";
    EXPECT_TRUE(script.errors.empty());
}

} // namespace
