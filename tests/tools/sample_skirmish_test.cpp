// A skirmish on the sample level played out by two computer players of the sample race, one in
// each start: both build beyond the buildings the level gave them and get units they did not
// start with; two runs of it are the same game tick by tick, command by command.
#include "ai/ai_command_log.h"
#include "ai/ai_lists.h"
#include "app/torvane/program_active_world.h"
#include "objects/active/active_services.h"
#include "weapons/weapon_object_services.h"
#include "ai/ai_player.h"
#include "ai/ai_services.h"
#include "ai/forces/ai_team.h"
#include "buildings/building.h"
#include "core/containers/tables.h"
#include "players/mission/world_mission.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "tests/support/determinism.h"
#include "tests/tools/sample_game_fixture.h"
#include "world/game/game_record.h"
#include "world/game/game_state.h"
#include "world/game/game_step.h"
#include "world/missions/mission_manager.h"
#include "world/missions/missions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

class SampleSkirmishTest : public sampletest::SampleGameTest {
protected:
    // The program's own binding: its active world and the weapons' classes.
    void BindClasses() override
    {
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindWeaponClassServices();
    }
    void BindMore() override
    {
        SampleGameTest::BindMore();
        BindMissionScripts(true);
        BindComputerPlayers(true);
        // The game type's mission script names players by the handles of the program's scripts.
        ProgramContext().Bind<CGuestHandles>(&scripts.Handles());
    }
    void TearDown() override
    {
        SetAICommandLog(nullptr);
        SampleGameTest::TearDown();
        ProgramContext().Bind<CGuestHandles>(nullptr);
        BindComputerPlayers(false);
        BindMissionScripts(false);
    }

    CProgramActiveWorld activeWorld;

    struct SSide {
        CWorldPlayer* worldPlayer = nullptr;
        std::set<CGameObject*> buildingsAtStart;
        std::set<CGameObject*> unitsAtStart;
        int baseX = 0, baseY = 0; // the first building the level gave it
        bool built = false, gotUnits = false, attacked = false, firedOnBuilding = false;
        CGameObject* newUnit = nullptr; // the first unit it did not start with
    };

    static std::set<CGameObject*> Live(CObjectRefArray** list)
    {
        std::set<CGameObject*> live;
        for (int32_t i = -1; NextLiveObject(list, &i);)
            live.insert((**list)[i]);
        return live;
    }

    static void Start(SSide (&sides)[2])
    {
        ASSERT_EQ(StartLevelOfComputers("First", 1, "Skirmish"), 1);
        for (int p = 0; p < 2; ++p) {
            CPlayer* player = GetPlayerSlot(p);
            ASSERT_NE(player, nullptr);
            EXPECT_EQ(player->playerType, CPlayer::kComputerPlayerType) << "player " << p;
            SSide& side = sides[p];
            side.worldPlayer = player->GetWorldPlayer(0);
            ASSERT_NE(side.worldPlayer, nullptr);
            ASSERT_NE(AIPlayerOf(side.worldPlayer), nullptr) << "player " << p << " has a computer player";
            EXPECT_NE(AIPlayerOf(side.worldPlayer)->GetScriptInstance(), nullptr) << "player " << p << "'s script";
            side.buildingsAtStart = Live(side.worldPlayer->GetBuildingList());
            side.unitsAtStart = Live(side.worldPlayer->GetUnitList());
            ASSERT_FALSE(side.buildingsAtStart.empty());
            // The first in the player's list, not the first of the set: the set is ordered by
            // address, which depends on what the process allocated before this game.
            int32_t i = -1;
            ASSERT_TRUE(NextLiveObject(side.worldPlayer->GetBuildingList(), &i));
            CGameObject* first = (**side.worldPlayer->GetBuildingList())[i];
            side.baseX = first->GetTileX();
            side.baseY = first->GetTileY();
        }
        // The first slot is still the local one: its player gets the interface.
        EXPECT_EQ(GetPlayerSlot(0)->isLocal, 0x20);
    }

    // One tick, then what each side has reached so far.
    static void Step(SSide (&sides)[2])
    {
        GameStep(0);
        for (int p = 0; p < 2; ++p) {
            SSide& side = sides[p];
            const SSide& enemy = sides[1 - p];
            CObjectRefArray** buildings = side.worldPlayer->GetBuildingList();
            for (int32_t i = -1; !side.built && NextLiveObject(buildings, &i);) {
                CBuilding* b = CBuilding::From((**buildings)[i]);
                side.built = b != nullptr && side.buildingsAtStart.count(b) == 0 && !b->IsCopula();
            }
            CObjectRefArray** units = side.worldPlayer->GetUnitList();
            for (int32_t i = -1; NextLiveObject(units, &i);) {
                CGameObject* unit = (**units)[i];
                if (!side.gotUnits && side.unitsAtStart.count(unit) == 0) {
                    side.gotUnits = true;
                    side.newUnit = unit;
                }
                CGameObject* target = AIUnit::WeaponTarget(unit);
                side.firedOnBuilding = side.firedOnBuilding || (target != nullptr && CBuilding::From(target) != nullptr &&
                                                                target->GetOwner() == enemy.worldPlayer);
                side.attacked = side.attacked || std::max(std::abs(unit->GetTileX() - enemy.baseX),
                                                          std::abs(unit->GetTileY() - enemy.baseY)) <= 20;
            }
        }
    }

    // Plays until every side has reached what `done` asks of it, at most `ticks` ticks; the tick
    // it took.
    template <class Done>
    static int PlayUntil(SSide (&sides)[2], int ticks, Done done)
    {
        int t = 0;
        for (; t < ticks && !std::all_of(std::begin(sides), std::end(sides), done); ++t)
            Step(sides);
        return t;
    }
};

TEST_F(SampleSkirmishTest, BothComputerPlayersBuildAndProduce)
{
    SSide sides[2];
    ASSERT_NO_FATAL_FAILURE(Start(sides));
    const int t = PlayUntil(sides, 12000, [](const SSide& s) { return s.built && s.gotUnits; });
    for (int p = 0; p < 2; ++p) {
        EXPECT_TRUE(sides[p].built) << "player " << p << " raised a building of its own";
        EXPECT_TRUE(sides[p].gotUnits) << "player " << p << " got units it did not start with";
        // The computer player took the new unit into its pools, as it takes every unit that joins;
        // from there a team may already have drawn it.
        const CAIPlayer* ai = AIPlayerOf(sides[p].worldPlayer);
        ASSERT_NE(ai, nullptr);
        bool pooled = false;
        for (const CAIObjectList& pool : ai->groundPools)
            pooled = pooled || IndexOfObject(pool, sides[p].newUnit) >= 0;
        for (const CAIObjectList& pool : ai->airPools)
            pooled = pooled || IndexOfObject(pool, sides[p].newUnit) >= 0;
        for (const auto& list : ai->teamLists)
            for (const SAITeamEntry& entry : list)
                for (int32_t m = 0; entry.team != nullptr && m < entry.team->members.Count(); ++m)
                    pooled = pooled || entry.team->members[m].unit == sides[p].newUnit;
        EXPECT_TRUE(pooled) << "player " << p << "'s computer player pools its new unit or has it in a team";
    }
    std::printf("both built and produced by tick %d\n", t);
}

// A computer player chooses its enemy by itself only among players that are not computer players
// and declares the other computer players neutral, so here neither finds one; the skirmish's
// mission script then gives each the other as its enemy and declares it so. Both send teams that
// reach the other's base and fire on its buildings.
TEST_F(SampleSkirmishTest, BothComputerPlayersAttackTheOtherBase)
{
    SSide sides[2];
    ASSERT_NO_FATAL_FAILURE(Start(sides));
    const int t = PlayUntil(sides, 20000, [](const SSide& s) { return s.attacked && s.firedOnBuilding; });
    for (int p = 0; p < 2; ++p) {
        const CAIPlayer* ai = AIPlayerOf(sides[p].worldPlayer);
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->enemyPlayer, 1 - p) << "player " << p << "'s chosen enemy";
        const CPlayer* player = GetPlayerSlot(p);
        EXPECT_NE(player->enemyMask & GetPlayerSlot(1 - p)->playerBit, 0) << "player " << p << " is at war";
        EXPECT_EQ(player->neutralMask & GetPlayerSlot(1 - p)->playerBit, 0);
        EXPECT_EQ(ai->features2 & AIFeature2::ShareMoney, 0u) << "sides at war pool no money";
        EXPECT_TRUE(sides[p].attacked) << "player " << p << "'s units reached the other base";
        EXPECT_TRUE(sides[p].firedOnBuilding) << "player " << p << "'s units fired on a building of the other";
    }
    std::printf("both attacked by tick %d\n", t);
}

// With a person in the game the computer player chooses the person by itself; the skirmish's
// mission script leaves both as they are: the person's relations stay as the game made them and
// its (idle) computer player gets no enemy.
TEST_F(SampleSkirmishTest, WithALocalPlayerTheComputerPlayerKeepsItsOwnChoice)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1, "Skirmish"), 1);
    CPlayer* person = GetPlayerSlot(0);
    CPlayer* computer = GetPlayerSlot(1);
    ASSERT_NE(person, nullptr);
    ASSERT_NE(computer, nullptr);
    const uint16_t enemies = person->enemyMask, neutrals = person->neutralMask;
    for (int t = 0; t < 400; ++t) // eight checks of the mission script
        GameStep(0);
    const CAIPlayer* theirs = AIPlayerOf(computer->GetWorldPlayer(0));
    const CAIPlayer* mine = AIPlayerOf(person->GetWorldPlayer(0));
    ASSERT_NE(theirs, nullptr);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(theirs->enemyPlayer, 0);
    EXPECT_NE(computer->enemyMask & person->playerBit, 0);
    EXPECT_NE(theirs->features2 & AIFeature2::ShareMoney, 0u);
    EXPECT_EQ(mine->enemyPlayer, -1);
    EXPECT_EQ(person->enemyMask, enemies);
    EXPECT_EQ(person->neutralMask, neutrals);
}

// The skirmish as a simulation of the determinism harness: each run starts the level in a fresh
// game session and records the computer players' commands; its state is the random streams, the
// players' money and every live object's id, position and hit points.
class CSkirmishSimulation : public determinism::ISimulation {
public:
    CAICommandLog log;

    void Start(uint32_t /*seed*/) override
    {
        InitWorld();
        EnterGameState(eGameFrontEnd);
        SetAICommandLog(&log);
        ASSERT_EQ(StartLevelOfComputers("First", 1, "Skirmish"), 1);
    }
    void Apply(const determinism::SCommand& /*command*/) override {}
    void Step() override { GameStep(0); }
    uint64_t StateHash() override
    {
        uint64_t hash = determinism::HashBytes(&RandomStates(), sizeof(SRandomStates));
        const uint32_t tick = GameRecord().tickCount;
        hash = determinism::HashBytes(&tick, sizeof tick, hash);
        for (int p = 0; p < 2; ++p) {
            CPlayer* player = GetPlayerSlot(p);
            if (player == nullptr)
                continue;
            hash = determinism::HashBytes(&player->money, sizeof player->money, hash);
            CWorldPlayer* worldPlayer = player->GetWorldPlayer(0);
            if (worldPlayer == nullptr)
                continue;
            for (CObjectRefArray** list : {worldPlayer->GetUnitList(), worldPlayer->GetBuildingList()})
                for (int32_t i = -1; NextLiveObject(list, &i);) {
                    auto* object = dynamic_cast<CMapObject*>((**list)[i]);
                    if (object == nullptr)
                        continue;
                    const SMapPosition& at = object->GetPosition();
                    const int32_t words[] = {object->GetObjectId(), at.x, at.y, at.z, object->GetHitPoints()};
                    hash = determinism::HashBytes(words, sizeof words, hash);
                }
            if (const CAIPlayer* ai = AIPlayerOf(worldPlayer)) {
                const int32_t words[] = {ai->plannedBuildings.Count(), ai->pendingUnits.Count(),
                                         ai->builderUnits.Count(), int32_t(ai->features), ai->enemyPlayer};
                hash = determinism::HashBytes(words, sizeof words, hash);
            }
        }
        return hash;
    }
    void Stop() override
    {
        SetAICommandLog(nullptr);
        ShutdownWorld();
    }
};

TEST_F(SampleSkirmishTest, TwoRunsGiveTheSameCommandsAndTheSameGame)
{
    constexpr uint32_t kTicks = 8000;
    CSkirmishSimulation runs[2];
    const std::vector<uint64_t> hashes[2] = {determinism::Run(runs[0], 1, {}, kTicks),
                                             determinism::Run(runs[1], 1, {}, kTicks)};
    const std::vector<SAICommandRecord>& a = runs[0].log.Records();
    const std::vector<SAICommandRecord>& b = runs[1].log.Records();
    // The log has orders of both players, building orders among them.
    std::set<int> givers;
    std::set<int> numbers;
    for (const SAICommandRecord& r : a) {
        givers.insert(r.player);
        numbers.insert(r.command);
    }
    EXPECT_EQ(givers, (std::set<int>{0, 1}));
    EXPECT_TRUE(numbers.count(28) + numbers.count(347) > 0) << "a building was ordered";
    EXPECT_EQ(numbers.count(303), 1u) << "production was ordered";

    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        ASSERT_EQ(FormatAICommandRecord(a[i]), FormatAICommandRecord(b[i])) << "command " << i;
    EXPECT_EQ(a.size(), b.size());
    for (uint32_t t = 0; t < kTicks; ++t)
        ASSERT_EQ(hashes[0][t], hashes[1][t]) << "the runs part at tick " << t;
}

} // namespace
