#include "tests/players/players_fixture.h"

#include "world/game/game_record.h"
#include "world/world.h"
#include "world/world_services.h"

#include <string>

namespace playertest {
namespace {

// A player that records the steps of its tick that belong to other parts of the player, with
// the world current at each and what the world players' order step had done by then.
class RecordingPlayer : public CPlayer {
public:
    void ProcessBuildingOrders() override { Log("building orders"); }
    void PayOrders() override { Log("pay orders"); }
    void ResearchStep() override { Log("research"); }
    void PayIncomeInstalments() override { Log("income"); }
    void CountDownSpying() override { Log("spying"); }
    void RunDelayedActions() override { Log("delayed actions"); }
    void KeepWorldTransporter() override { Log("world transporter"); }
    void DesignChooserTick(uint32_t flags) override { Log("design chooser " + std::to_string(flags)); }
    void Log(const std::string& step)
    {
        steps.push_back(step);
        worldAtStep.push_back(CurrentWorld());
        marksAtStep.push_back(alertTicks[0]);
    }
    std::vector<std::string> steps;
    std::vector<CWorld*> worldAtStep;
    std::vector<int32_t> marksAtStep;
};

TEST_F(PlayersTest, SetupMakesAWorldPlayerForEachWorldInPlayAndResetsTheRelations)
{
    CWorld* first = EnterWorld(0, 0, 0, 64, 64);
    CWorld* third = EnterWorld(2, 128, 0, 64, 64);
    CPlayer* player = CreatePlayerObject(5, 7, 2, 16, 0, 0, nullptr);
    ASSERT_NE(player, nullptr);

    EXPECT_EQ(player->playerIndex, 5);
    EXPECT_EQ(player->playerBit, 1 << 5);
    EXPECT_EQ(player->sideColour, 7);
    EXPECT_EQ(player->race, 2);
    EXPECT_EQ(player->playerType, 2);
    EXPECT_EQ(std::u16string(player->GetName()), u""); // a computer player without a name has none
    EXPECT_EQ(player->sightShareMask, 1 << 5);
    EXPECT_EQ(player->enemyMask, uint16_t(~(1 << 5)));
    EXPECT_EQ(player->notSightShareMask, uint16_t(~(1 << 5)));
    EXPECT_EQ(player->allyMask | player->neutralMask | player->spiedByMask, 0);

    ASSERT_NE(player->GetWorldPlayer(0), nullptr);
    EXPECT_EQ(player->GetWorldPlayer(1), nullptr);
    ASSERT_NE(player->GetWorldPlayer(2), nullptr);
    EXPECT_EQ(player->GetWorldPlayer(3), nullptr);
    EXPECT_EQ(player->GetWorldPlayer(4), nullptr);
    ASSERT_EQ(int(player->productionQueues.size()), 2);
    EXPECT_EQ(player->productionQueues[0].worldIndex, 0);
    EXPECT_EQ(player->productionQueues[1].worldIndex, 2);
    for (int i : {0, 2}) {
        CWorldPlayer* worldPlayer = player->GetWorldPlayer(i);
        EXPECT_EQ(worldPlayer->GetOwner(), player);
        EXPECT_EQ(worldPlayer->GetWorld(), i == 0 ? first : third);
        EXPECT_EQ(worldPlayer->GetWorldIndex(), i);
        EXPECT_EQ(worldPlayer->playerIndex, 5);
        EXPECT_EQ(worldPlayer->sightShareMask, 1 << 5);
        EXPECT_EQ(worldPlayer->worldRole, 0);
    }
    // Nothing is explored by the new player anywhere, on either layer.
    for (int layer : {0, 1})
        for (int cell : {0, 1000, kFogCellCount - 1})
            EXPECT_NE(FogPlane(layer)[cell] & (1 << 5), 0) << layer << " " << cell;
}

TEST_F(PlayersTest, ANewWorldReopensTransportsToAndFromItAndShroudsItsArea)
{
    EnterWorld(0, 0, 0, 64, 64);
    CPlayer* player = EnterPlayer(3);
    player->transportAllowed[0 * 4 + 1] = 0;
    player->transportAllowed[1 * 4 + 0] = 0;
    player->transportAllowed[2 * 4 + 3] = 0;
    FogPlane(0)[0 * kFogGridSize + 20] = 0; // cell (20, 0) explored, inside world 1

    EnterWorld(1, 64, 0, 64, 64);
    ASSERT_NE(player->GetWorldPlayer(1), nullptr);
    EXPECT_EQ(player->GetWorldPlayer(1)->worldRole, 1);
    for (int j = 0; j < kWorldSlots; ++j) {
        EXPECT_EQ(player->IsAllowedTransportFromWorldToWorld(1, j), 1) << j;
        EXPECT_EQ(player->IsAllowedTransportFromWorldToWorld(j, 1), 1) << j;
    }
    EXPECT_EQ(player->IsAllowedTransportFromWorldToWorld(2, 3), 0); // not about the new world
    EXPECT_EQ(player->IsAllowedTransportFromWorldToWorld(4, 1), 0);
    EXPECT_NE(FogPlane(0)[20] & (1 << 3), 0);
    ASSERT_EQ(int(player->productionQueues.size()), 2);
    EXPECT_EQ(player->productionQueues[1].worldIndex, 1);
}

TEST_F(PlayersTest, TheTickRunsItsStepsInOrderAfterTheWorldPlayers)
{
    CWorld* first = EnterWorld(0, 0, 0, 64, 64);
    CWorld* second = EnterWorld(1, 64, 0, 64, 64);
    RecordingPlayer player;
    player.Setup(1 << 2, 0, 0, 2, 0, "rec");
    ASSERT_EQ(player.firstTick, 1);
    // An order for each world player: their order step must be done before the player's steps.
    CCommand* command = MakeCommand(352);
    command->m_bytes[0] = 1;
    player.GetWorldPlayer(0)->QueueOrder(command, nullptr);
    command->m_bytes[0] = 2;
    player.GetWorldPlayer(1)->QueueOrder(command, nullptr);
    command->Release();
    player.AddMapMark({1, 2, 0});
    SetCurrentWorld(first);

    EXPECT_EQ(player.Tick(5), 1);

    EXPECT_EQ(player.firstTick, 0);
    EXPECT_EQ(player.steps, (std::vector<std::string>{"building orders", "pay orders", "research", "income", "spying",
                                                      "delayed actions", "world transporter", "design chooser 5"}));
    // World players ticked first, each with its world current, which is not restored.
    EXPECT_EQ(player.GetWorldPlayer(0)->buildingsTransportDir, 2 * 32); // the command is shared
    EXPECT_EQ(player.GetWorldPlayer(1)->buildingsTransportDir, 2 * 32);
    EXPECT_EQ(player.worldAtStep.front(), second);
    EXPECT_EQ(CurrentWorld(), second);
    // The map marks count down between research and the income instalments.
    const int32_t full = 30 * 20;
    EXPECT_EQ(player.marksAtStep[2], full);
    EXPECT_EQ(player.marksAtStep[3], full - 1);
}

TEST_F(PlayersTest, DeadScriptUnitsAreReleasedUnlessKept)
{
    EnterWorld(0, 0, 0, 64, 64);
    CPlayer* player = EnterPlayer(1);
    CWorldPlayer* worldPlayer = player->GetWorldPlayer(0);
    RecordingActive* dead = MakeObject(worldPlayer);
    RecordingActive* kept = MakeObject(worldPlayer);
    RecordingActive* alive = MakeObject(worldPlayer);
    for (CActive* unit : {static_cast<CActive*>(dead), static_cast<CActive*>(kept), static_cast<CActive*>(alive)})
        player->scriptUnits.Add(unit);
    player->scriptUnitKeep.Add(0);
    player->scriptUnitKeep.Add(1);
    dead->ClearFlagBits(ObjectFlag::Alive);
    kept->ClearFlagBits(ObjectFlag::Alive);

    player->Tick(0);

    ASSERT_EQ(player->scriptUnits.GetCount(), 3); // slots stay; only their objects go
    EXPECT_EQ(player->scriptUnits[0], nullptr);
    EXPECT_EQ(player->scriptUnits[1], kept);
    EXPECT_EQ(player->scriptUnits[2], alive);
}

TEST_F(PlayersTest, MapMarksTakeTheSlotsInTurnAndExpireAfterThirtySeconds)
{
    CPlayer player;
    const SMarkPosition a{1, 1, 0}, b{2, 2, 0}, c{3, 3, 1}, d{4, 4, 0};
    player.AddMapMark(a);
    player.Tick(0);
    player.AddMapMark(a); // the same place again: no new slot, no fresh thirty seconds
    EXPECT_EQ(player.nextAlertMark, 1);
    EXPECT_EQ(player.alertTicks[0], 599);

    player.AddMapMark(b);
    player.AddMapMark(a); // not the newest mark: takes a slot
    player.Tick(0);
    player.AddMapMark(d); // a fourth mark overwrites the oldest
    EXPECT_EQ(player.alertMarks[0], d);
    EXPECT_EQ(player.alertMarks[1], b);
    EXPECT_EQ(player.alertMarks[2], a);
    EXPECT_EQ(player.nextAlertMark, 1);
    player.AddMapMark(c);

    for (int i = 0; i < 599; ++i)
        player.Tick(0);
    EXPECT_EQ(player.alertMarks[2], SMarkPosition{}); // a was shown 600 ticks ago
    EXPECT_EQ(player.alertMarks[2].z, -1);
    EXPECT_EQ(player.alertMarks[0], d);
    EXPECT_EQ(player.alertMarks[1], c);
    player.Tick(0);
    EXPECT_EQ(player.alertMarks[0], SMarkPosition{});
    EXPECT_EQ(player.alertMarks[1], SMarkPosition{});
}

TEST_F(PlayersTest, SideColoursOutsideTheSixteenAreIgnored)
{
    CPlayer player;
    EXPECT_EQ(player.GetSideColor(), 0);
    for (auto [colour, expected] : {std::pair{15, 15}, {16, 15}, {-1, 15}, {0, 0}}) {
        player.SetSideColor(colour);
        EXPECT_EQ(player.GetSideColor(), expected) << colour;
    }
}

// An interface that controls one world player.
class CControllingInterface : public IGameInterface {
public:
    CWorldPlayer* controlled = nullptr;
    CWorldPlayer* ControlledWorldPlayer() override { return controlled; }
};

// The worlds keep their shared map bits (21 and 22) in the option word of the local player, the
// owner of the world player that the interface controls; a world made later takes them from it.
TEST_F(PlayersTest, TheWorldsSharedMapBitsLiveInTheLocalPlayersOptionWord)
{
    CWorld* world = EnterWorld(0, 0, 0, 64, 64);
    CPlayer* me = EnterPlayer(0);
    EXPECT_EQ(WorldServices().players->LocalPlayerOptionWord(), nullptr) << "no interface, no local player";
    CControllingInterface face;
    face.controlled = me->GetWorldPlayer(0);
    GameRecord().interface = &face;
    ASSERT_EQ(WorldServices().players->LocalPlayerOptionWord(), &me->m_flags);
    world->SetFlags(world->flags | (1u << 21));
    EXPECT_NE(me->m_flags & (1u << 21), 0u);
    world->SetFlags(world->flags & ~(1u << 21));
    EXPECT_EQ(me->m_flags & (1u << 21), 0u);
    me->m_flags |= 1u << 21;
    world->SyncFlagsAndPlayers();
    EXPECT_NE(world->flags & (1u << 21), 0u);
    GameRecord().interface = nullptr;
}

} // namespace
} // namespace playertest
