// The skirmish game type of the sample data, as the program starts the sample level with it: a
// player that has lost every unit and building is defeated by the game type's script, and the
// last player left in the game wins. The game end reaches the recording host in place of the
// lobby and the end-of-game message.
#include "app/torvane/program_active_world.h"
#include "players/builtins/player_game_end.h"
#include "players/builtins/player_script_host.h"
#include "players/mission/mission_script.h"
#include "players/mission/world_mission.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "tests/tools/sample_game_fixture.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_record.h"
#include "world/game/game_step.h"
#include "world/missions/mission_manager.h"
#include "world/missions/missions.h"
#include "world/world.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace sample_game_end_test {
namespace {

class CRecordingHost : public IPlayerScriptHost {
public:
    void SetLobbyPlayStatus(int status) override { statuses.push_back(status); }
    void ShowMessageBox(const char16_t* text) override { boxes.emplace_back(text != nullptr ? text : u""); }
    std::vector<int> statuses;
    std::vector<std::u16string> boxes;
};

class SampleGameEndTest : public sampletest::SampleGameTest {
protected:
    void BindClasses() override
    {
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindWeaponClassServices();
        BindMissionScripts(true);
        ProgramContext().Bind<CGuestHandles>(&scripts.Handles());
        ProgramContext().Bind<IPlayerScriptHost>(&host);
    }
    void TearDown() override
    {
        SampleGameTest::TearDown();
        ProgramContext().Bind<IPlayerScriptHost>(nullptr);
        ProgramContext().Bind<CGuestHandles>(nullptr);
        BindMissionScripts(false);
    }
    static CWorldPlayer* WorldPlayerOf(int index)
    {
        CPlayer* player = GetPlayerSlot(index);
        return player != nullptr ? player->GetWorldPlayer(0) : nullptr;
    }
    static int32_t EndValue()
    {
        auto* mission = dynamic_cast<CWorldMission*>(GetWorldSlot(0)->missionScript.get());
        return mission != nullptr ? mission->Mission().GetEndValue() : -1;
    }
    // Game ticks until the game type's next check has run twice.
    static void Play(int ticks)
    {
        for (int tick = 0; tick < ticks; ++tick)
            GameStep(0);
    }

    CProgramActiveWorld activeWorld;
    CRecordingHost host;
};

TEST_F(SampleGameEndTest, TheLastPlayerLeftWinsTheSkirmish)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1, "Skirmish"), 1);
    ASSERT_NE(WorldPlayerOf(0), nullptr);
    ASSERT_NE(WorldPlayerOf(1), nullptr);
    Play(120);
    EXPECT_TRUE(IsInGame(*WorldPlayerOf(0)));
    EXPECT_TRUE(IsInGame(*WorldPlayerOf(1)));
    EXPECT_TRUE(host.statuses.empty()) << "both players still have units";

    CWorldPlayer::RemovePlayerObjects(1, 1);
    Play(120);
    EXPECT_FALSE(IsInGame(*WorldPlayerOf(1))) << "the computer player is defeated";
    EXPECT_TRUE(IsInGame(*WorldPlayerOf(0)));
    // The local player won. The stand-in game sets its second player up as a human player (the
    // computer players are not built), so the win counts for the lobby; against a computer
    // player it would report no result.
    const int expected = GetPlayerSlot(1)->playerType == CPlayer::kComputerPlayerType ? 2 : 1;
    EXPECT_EQ(host.statuses, std::vector<int>{expected});
    EXPECT_TRUE(host.IsEndOfGameMessageShown());
    EXPECT_EQ(EndValue(), 1);
}

TEST_F(SampleGameEndTest, TheLocalPlayerWithoutUnitsOrBuildingsIsDefeated)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1, "Skirmish"), 1);
    Play(60);
    CWorldPlayer::RemovePlayerObjects(0, 1);
    Play(120);
    EXPECT_FALSE(IsInGame(*WorldPlayerOf(0)));
    EXPECT_EQ(host.statuses, std::vector<int>{0}) << "a lost game for the lobby";
    EXPECT_EQ(EndValue(), 0);
    ASSERT_EQ(host.boxes.size(), 1u) << "one end-of-game message";
}

} // namespace
} // namespace sample_game_end_test
