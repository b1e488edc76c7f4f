// The program's binding of the multiplayer session to the interface: an order the controller
// issues in a network game goes into the session, comes back with the executed turn and reaches
// the world player; the link answers the interface's questions about the session.

#include "tests/interface/order_path_fixture.h"

#include "interface/layout/chat_addressee.h"
#include "interface/session/net_session_link.h"
#include "net/net_session.h"
#include "support/memory_network.h"
#include "world/game/game_record.h"

namespace net_session_link_test {
namespace {

using ordertest::OrderPathTest;

// The link with the game thread's tick counter moved by the test.
class CTickedLink : public CNetSessionLink {
public:
    uint32_t GameTick() override { return tick; }
    uint32_t tick = 100;
};

class NetSessionLinkTest : public OrderPathTest {
protected:
    void SetUp() override
    {
        OrderPathTest::SetUp();
        ProgramContext().Bind<IOrderSession>(&link);
        GameRecord().interface = gi[0];
        gi[0]->AddRef();
        session = std::make_unique<CNetSession>([this] { return network.CreatePeer(); }, link);
        link.Bind(session.get());
        session->StartSession();
        session->SelectServiceProvider(0);
        ASSERT_EQ(session->HostSession(u"Game", u"Host", u"", -1), 1);
        for (int i = 0; i < 3; ++i)
            Tick();
        session->SetGamePlayer(session->LocalId(), 0);
        session->StartNetworkGameClock();
    }
    void TearDown() override
    {
        session->CloseSession();
        session.reset();
        if (GameRecord().interface == gi[0]) {
            GameRecord().interface = nullptr;
            gi[0]->Release();
        }
        OrderPathTest::TearDown();
    }
    void Tick()
    {
        network.Pump();
        session->WaitForSendThread();
        session->NetworkTick();
        ++link.tick;
    }

    CMemoryNetwork network;
    CTickedLink link;
    std::unique_ptr<CNetSession> session;
};

TEST_F(NetSessionLinkTest, AnOrderComesBackWithItsTurnAndReachesTheWorldPlayer)
{
    Select(0, {0, 1});
    auto* command = new CCommand(7);
    command->m_bytes[0] = 12;
    Issue(0, command);
    EXPECT_EQ(DrainQueued(), "") << "nothing happens before the turn is executed";
    std::string queued;
    for (int i = 0; i < 40 && queued.empty(); ++i) {
        Tick();
        queued = DrainQueued();
    }
    EXPECT_EQ(queued, "p0 7 t0 [" + std::to_string(Id(0, 0)) + " " + std::to_string(Id(0, 1)) + "];");
}

TEST_F(NetSessionLinkTest, TheLinkAnswersForTheSession)
{
    EXPECT_TRUE(link.IsHost());
    EXPECT_EQ(link.HostPlayerIndex(), 0);
    const int slot = session->FindSlot(session->LocalId());
    EXPECT_EQ(link.FindPlayerSlot(0), slot);
    EXPECT_EQ(link.FindPlayerSlot(1), -1);
    EXPECT_EQ(link.LocalGamePlayer(), 0);
    EXPECT_TRUE(link.IsHandOverCandidate(1)) << "another human player of the game";
    EXPECT_FALSE(link.IsHandOverCandidate(0)) << "the local player";
    EXPECT_FALSE(link.IsHandOverCandidate(9)) << "no player";
    // The side colours are kept without alpha; the colour tags of the waiting text and of the
    // chat's addressee take all 32 bits, so a colour without alpha would draw the name unseen.
    EXPECT_EQ(link.PlayerColour(0), 0xFF000100u + uint32_t(GetPlayerSlot(0)->GetSideColor()));
    EXPECT_EQ(CurrentChatRoster().colour[0], link.PlayerColour(0));
    link.RemoveSlotPlayer(slot);
    EXPECT_EQ(link.HostPlayerIndex(), -1) << "the game dropped the player";
}

} // namespace
} // namespace net_session_link_test
