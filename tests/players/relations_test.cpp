// Relations between players: the masks and their copies, alliances by proposal and answer with
// their announcements, declarations of enemies and neutrals, and covering the exploration grid.

#include "tests/players/players_fixture.h"

#include "world/world.h"

#include <array>
#include <vector>

namespace playertest {
namespace {

class AnnouncingInterface : public IGameInterface {
public:
    void AnnounceDiplomacyChange(int a, int b, int code) override { announced.push_back({a, b, code}); }
    std::vector<std::array<int, 3>> announced;
};

class RelationsTest : public PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        EnterWorld(0, 0, 0, 64, 64);
        // Players 0 and 1 are human, 2 and 3 computer players (kind 16).
        for (int i = 0; i < 4; ++i) {
            players[i] = CreatePlayerObject(i, i, 0, i < 2 ? 1 : 16, i == 0 ? 1 : 0, 0, nullptr);
            ASSERT_NE(players[i], nullptr);
        }
        GameRecord().interface = &gi;
    }
    void TearDown() override
    {
        GameRecord().interface = nullptr;
        PlayersTest::TearDown();
    }
    static uint16_t Bit(int i) { return uint16_t(1u << i); }

    AnnouncingInterface gi;
    CPlayer* players[4] = {};
};

TEST_F(RelationsTest, MasksMoveBetweenRelationsAndTheWorldPlayersFollow)
{
    CPlayer& p = *players[0];
    p.MakeAlly(Bit(1) | Bit(2));
    EXPECT_EQ(p.allyMask, Bit(1) | Bit(2));
    EXPECT_EQ(p.enemyMask, uint16_t(~(Bit(0) | Bit(1) | Bit(2))));
    EXPECT_EQ(p.sightShareMask, Bit(0) | Bit(1) | Bit(2));
    EXPECT_EQ(p.notSightShareMask, uint16_t(~p.sightShareMask));
    EXPECT_EQ(p.GetWorldPlayer(0)->sightShareMask, p.sightShareMask);
    p.MakeNeutral(Bit(2));
    EXPECT_EQ(p.allyMask, Bit(1));
    EXPECT_EQ(p.neutralMask, Bit(2));
    EXPECT_EQ(p.GetWorldPlayer(0)->sightShareMask, Bit(0) | Bit(1));
    p.MakeEnemy(Bit(1) | Bit(2));
    EXPECT_EQ(p.allyMask | p.neutralMask, 0);
    EXPECT_EQ(p.sightShareMask, Bit(0));

    // A mask with the player's own bit changes nothing, also for a whole alliance.
    const uint16_t before[3] = {p.allyMask, p.enemyMask, players[1]->allyMask};
    p.MakeAlly(Bit(0) | Bit(1));
    p.MakeEnemy(Bit(0));
    p.FormAlliance(Bit(0) | Bit(1));
    EXPECT_EQ(p.allyMask, before[0]);
    EXPECT_EQ(p.enemyMask, before[1]);
    EXPECT_EQ(players[1]->allyMask, before[2]);

    // An alliance is made on both sides.
    p.FormAlliance(Bit(1) | Bit(3));
    EXPECT_EQ(p.allyMask, Bit(1) | Bit(3));
    EXPECT_EQ(players[1]->allyMask, Bit(0));
    EXPECT_EQ(players[3]->allyMask, Bit(0));
    EXPECT_EQ(players[2]->allyMask, 0);
}

TEST_F(RelationsTest, AProposalWaitsForItsAnswerAndTheAnswerIsAnnounced)
{
    CPlayer& a = *players[1];
    CPlayer& b = *players[0];
    a.ProposeAlliance(1, 0);
    EXPECT_EQ(a.allianceOffersSent, Bit(0));
    EXPECT_EQ(b.allianceOffersReceived, Bit(1));
    EXPECT_EQ(b.GetFirstOfferFrom(), 1);
    // A second proposal of the same player keeps one place in the queue.
    a.ProposeAlliance(1, 0);
    EXPECT_EQ(b.allianceOfferQueue.GetCount(), 1);

    struct Case {
        const char* what;
        int accept;
        bool allies;
        std::vector<std::array<int, 3>> announced;
    } cases[] = {{"accepted", 1, true, {{1, 0, 0}}}, {"refused", 0, false, {{1, 0, 4}}}};
    for (const Case& c : cases) {
        a.MakeEnemy(Bit(0));
        b.MakeEnemy(Bit(1));
        a.ProposeAlliance(1, 0);
        gi.announced.clear();
        b.AnswerAlliance(1, 0, c.accept);
        EXPECT_EQ(a.allianceOffersSent, 0) << c.what;
        EXPECT_EQ(b.allianceOffersReceived, 0) << c.what;
        EXPECT_EQ(b.GetFirstOfferFrom(), -1) << c.what;
        EXPECT_EQ((a.allyMask & Bit(0)) != 0, c.allies) << c.what;
        EXPECT_EQ((b.allyMask & Bit(1)) != 0, c.allies) << c.what;
        EXPECT_EQ(gi.announced, c.announced) << c.what;
    }

    // Accepting a proposal that is gone changes nothing and says nothing.
    a.MakeEnemy(Bit(0));
    b.MakeEnemy(Bit(1));
    gi.announced.clear();
    b.AnswerAlliance(1, 0, 1);
    EXPECT_EQ(a.allyMask, 0);
    EXPECT_TRUE(gi.announced.empty());
}

TEST_F(RelationsTest, ProposalsQueueOldestFirstAndLeaveTheQueueFromAnyPlace)
{
    CPlayer& b = *players[0];
    for (int proposer : {3, 1, 2})
        b.SetOfferReceived(proposer, 1);
    b.SetOfferReceived(1, 0);
    ASSERT_EQ(b.allianceOfferQueue.GetCount(), 2);
    EXPECT_EQ(b.allianceOfferQueue[0], 3);
    EXPECT_EQ(b.allianceOfferQueue[1], 2);
    EXPECT_EQ(b.allianceOffersReceived, Bit(2) | Bit(3));
    b.SetOfferReceived(3, 0);
    EXPECT_EQ(b.GetFirstOfferFrom(), 2);
    b.SetOfferReceived(16, 1); // no such player
    EXPECT_EQ(b.allianceOfferQueue.GetCount(), 1);
}

TEST_F(RelationsTest, AComputerPlayerAnswersAtOnce)
{
    // A computer player accepts another computer player and refuses a human (no computer player
    // of its own accepts alliances yet).
    players[3]->ProposeAlliance(3, 2);
    EXPECT_EQ(players[3]->allyMask, Bit(2));
    EXPECT_EQ(players[2]->allyMask, Bit(3));
    players[0]->ProposeAlliance(0, 2);
    EXPECT_EQ(players[0]->allyMask, 0);
    EXPECT_EQ(players[0]->allianceOffersSent, 0);
    EXPECT_EQ(gi.announced, (std::vector<std::array<int, 3>>{{3, 2, 0}, {0, 2, 4}}));
}

TEST_F(RelationsTest, DeclarationsAnswerAnAllyInKindAndWithdrawProposals)
{
    CPlayer& a = *players[0];
    CPlayer& b = *players[1];
    struct Case {
        const char* what;
        bool neutral;      // SetNeutral instead of SetEnemy
        bool bWasAlly;     // B an ally of A before, and A of B
        uint16_t bViewOfA; // 0 ally, 1 neutral, 2 enemy afterwards
        int code;
    } cases[] = {{"enemy of an ally", false, true, 2, 2},
                 {"neutral to an ally", true, true, 1, 1},
                 {"enemy of a neutral", false, false, 1, 2}};
    for (const Case& c : cases) {
        if (c.bWasAlly) {
            a.MakeAlly(Bit(1));
            b.MakeAlly(Bit(0));
        } else {
            a.MakeNeutral(Bit(1));
            b.MakeNeutral(Bit(0));
        }
        // Pending proposals both ways are withdrawn on A's side.
        a.ProposeAlliance(0, 1);
        gi.announced.clear();
        if (c.neutral)
            a.SetNeutral(0, 1);
        else
            a.SetEnemy(0, 1);
        EXPECT_EQ((c.neutral ? a.neutralMask : a.enemyMask) & Bit(1), Bit(1)) << c.what;
        const uint16_t masks[3] = {b.allyMask, b.neutralMask, b.enemyMask};
        EXPECT_EQ(masks[c.bViewOfA] & Bit(0), Bit(0)) << c.what;
        EXPECT_EQ(a.allianceOffersSent, 0) << c.what;
        EXPECT_EQ(b.allianceOffersReceived, 0) << c.what;
        EXPECT_EQ(b.GetFirstOfferFrom(), -1) << c.what;
        EXPECT_EQ(gi.announced, (std::vector<std::array<int, 3>>{{0, 1, c.code}})) << c.what;
    }
    // Declaring again what A already holds changes nothing and is not announced again.
    gi.announced.clear();
    a.SetEnemy(0, 1);
    a.SetEnemy(0, 1);
    a.SetNeutral(0, 1);
    a.SetNeutral(0, 1);
    EXPECT_EQ(gi.announced, (std::vector<std::array<int, 3>>{{0, 1, 1}}));
    // An empty slot makes the command do nothing.
    gi.announced.clear();
    a.SetEnemy(0, 9);
    a.ProposeAlliance(9, 0);
    a.AnswerAlliance(0, 9, 1);
    EXPECT_TRUE(gi.announced.empty());
}

TEST_F(RelationsTest, TheWorldPlayersCommandsReachTheRelations)
{
    CCommand* command = MakeCommand(CommandNumber::ProposeAlliance);
    command->m_bytes[0] = 0;
    command->m_bytes[1] = 1;
    players[0]->GetWorldPlayer(0)->QueueOrder(command, nullptr);
    command->Release();
    players[0]->GetWorldPlayer(0)->Tick(0);
    EXPECT_EQ(players[1]->GetFirstOfferFrom(), 0);
    // The answer names the proposer, then the answering player, whose world player carries it.
    command = MakeCommand(CommandNumber::AnswerAlliance);
    command->m_bytes[0] = 0;
    command->m_bytes[1] = 1;
    command->m_bytes[3] = 1;
    players[1]->GetWorldPlayer(0)->QueueOrder(command, nullptr);
    command->Release();
    players[1]->GetWorldPlayer(0)->Tick(0);
    EXPECT_EQ(players[0]->allyMask, Bit(1));
    EXPECT_EQ(players[1]->allyMask, Bit(0));
    EXPECT_EQ(gi.announced.back(), (std::array<int, 3>{0, 1, 0}));
}

TEST_F(RelationsTest, AWorldIsCoveredForAJoiningPlayerOverTheSameCellsThatSightUncovers)
{
    // A second world whose right edge is tile 128: cell columns 16 to 31.
    CWorld* world = EnterWorld(1, 64, 0, 64, 64);
    uint16_t* grid = FogPlane(0);
    for (int i = 0; i < kFogGridSize * kFogGridSize; ++i)
        grid[i] = 0;
    FogPlane(1)[0] = 0;
    CPlayer& p = *players[1];
    p.OnWorldRemoved(world, 0);
    p.CreateWorldPlayer(world, 0);
    for (int cx : {15, 16, 31, 32})
        EXPECT_EQ(grid[CellIndex(cx, 0)] & Bit(1), cx >= 16 && cx <= 31 ? Bit(1) : 0) << cx;
    EXPECT_EQ(FogPlane(1)[CellIndex(31, 15)] & Bit(1), Bit(1));
    p.ClearSightInRect(world, 0);
    for (int cx = 0; cx < kFogGridSize; ++cx)
        EXPECT_EQ(grid[CellIndex(cx, 15)], 0) << cx;
}

} // namespace
} // namespace playertest
