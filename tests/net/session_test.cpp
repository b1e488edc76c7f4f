// The session layer: hosting and joining through enumeration, the player table and its reports,
// passwords, newcomers refused, chat, latency, setup handlers, the direct-address mode and the
// ageing of enumerated sessions.

#include "net_fixture.h"

#include <algorithm>

namespace session_test {

using namespace nettest;

// Runs whole sessions against each other over an in-memory network and checks what each side's
// player table, status flags and callbacks show. A test starts peers through the fixture or by
// hand, acts on one session, then pumps so that messages travel and the sessions handle them;
// results are read only after that. A call that returns 1 or true has merely started a join, whose
// outcome arrives later in connectResults. Peers set up by hand start the session, set the
// application key and select the provider before they host or enumerate.
class SessionTest : public NetTest {};

TEST_F(SessionTest, ThreePeersJoinAndEveryTableHoldsThemAll)
{
    StartSession(3);
    for (size_t i = 0; i < peers.size(); ++i) {
        CNetSession& s = *peers[i]->session;
        // The two flags exclude each other here: the host has kHosting without kJoined, a joiner
        // the reverse.
        EXPECT_EQ(s.Status() & (SessionStatus::kJoined | SessionStatus::kHosting),
                  i == 0 ? SessionStatus::kHosting : SessionStatus::kJoined);
        EXPECT_EQ(s.HostId(), peers[0]->session->LocalId());
        int present = 0;
        for (int slot = 0; slot < CNetSession::kSlots; ++slot)
            if ((s.Player(slot).flags & SessionPlayerFlag::kPresent) != 0)
                ++present;
        EXPECT_EQ(present, 3) << "peer " << i;
        EXPECT_EQ(s.Player(s.LocalSlot()).id, s.LocalId());
        EXPECT_NE(s.Player(s.LocalSlot()).flags & SessionPlayerFlag::kLocal, 0u);
    }
    // The host saw its own player and the two newcomers join, in order.
    EXPECT_EQ(peers[0]->joined, (std::vector<std::string>{"0 Host", "1 Peer1", "2 Peer2"}));
    // A joiner is told of its successful connection once.
    EXPECT_EQ(peers[2]->connectResults, std::vector<uint32_t>{0});
    // Latency: 0 for the local slot and an absent slot, the round trip for another player.
    CNetSession& host = *peers[0]->session;
    EXPECT_EQ(host.GetPlayerLatency(host.LocalSlot()), 0u);
    // Slot 7 is empty in a session of three.
    EXPECT_EQ(host.GetPlayerLatency(7), 0u);
    // Latency is asked by slot, so the player's id is first looked up in the host's own table.
    EXPECT_EQ(host.GetPlayerLatency(host.FindSlot(peers[1]->session->LocalId())), CMemoryNetwork::kRoundTripMs);
}

TEST_F(SessionTest, APlayerThatLeavesAndComesBackTakesTheFirstFreeEntry)
{
    StartSession(3);
    CNetSession& host = *peers[0]->session;
    // Taken before the session closes, because the player comes back under another id.
    const uint32_t oldId = peers[1]->session->LocalId();
    const int oldSlot = host.FindSlot(oldId);
    peers[1]->session->CloseSession();
    Pump(2);
    EXPECT_EQ(peers[0]->left, std::vector<std::string>{std::to_string(oldSlot) + " Peer1"});
    EXPECT_EQ(host.Player(oldSlot).flags & (SessionPlayerFlag::kPresent | SessionPlayerFlag::kJoined), 0u);
    // Leaving clears the flags but not the id, so a leftover id alone does not mean that a player
    // is there.
    EXPECT_EQ(host.Player(oldSlot).id, oldId) << "the entry keeps its id";
    ASSERT_TRUE(Join(*peers[1], u"Again", u""));
    Pump(2);
    const uint32_t newId = peers[1]->session->LocalId();
    EXPECT_NE(newId, oldId);
    // The newcomer overwrites the entry that was left, which is also why the old id is no longer
    // found below.
    EXPECT_EQ(host.FindSlot(newId), oldSlot);
    EXPECT_EQ(host.FindSlot(oldId), -1) << "the old id no longer names a player";
}

TEST_F(SessionTest, AWrongPasswordIsRefusedAndTheRightOneAdmitted)
{
    StartSession(1, u"secret");
    SPeer& wrong = AddPeer();
    // True although the password is wrong: the refusal comes afterwards, through connectResults.
    ASSERT_TRUE(Join(wrong, u"Wrong", u"guess"));
    Pump(3);
    EXPECT_EQ(wrong.connectResults, std::vector<uint32_t>{PeerResult::kInvalidPassword});
    // A refused joiner must not stay in the connecting state either.
    EXPECT_EQ(wrong.session->Status() & (SessionStatus::kJoined | SessionStatus::kConnecting), 0u);

    SPeer& right = AddPeer();
    ASSERT_TRUE(Join(right, u"Right", u"secret"));
    // No pump is needed in between: the admission has been reported by the time Join() returns.
    EXPECT_EQ(right.connectResults, std::vector<uint32_t>{0});
}

TEST_F(SessionTest, NewcomersAreRefusedOnceClosedAndThrownOutOfARunningGame)
{
    StartSession(1);
    CNetSession& host = *peers[0]->session;
    host.CloseToNewcomers();
    SPeer& refused = AddPeer();
    ASSERT_TRUE(Join(refused, u"Refused", u""));
    Pump(3);
    // A closed session gives the general failure value, not a reason of its own as a wrong
    // password does.
    EXPECT_EQ(refused.connectResults, std::vector<uint32_t>{0xFFFFFFFFu});

    // A game that runs without being closed first: the newcomer gets in and is thrown out.
    SPeer& other = AddPeer();
    other.session->StartSession();
    other.session->SetApplicationKey(kApplication);
    other.session->SelectServiceProvider(0);
    ASSERT_EQ(other.session->HostSession(u"Other", u"Host2", u"", -1), 1);
    Pump(2);
    // The clock starts without CloseToNewcomers(), so the connection itself is still accepted and
    // the running game has to turn the player away.
    other.session->StartNetworkGameClock();
    SPeer& late = AddPeer();
    late.session->StartSession();
    late.session->SetApplicationKey(kApplication);
    late.session->SelectServiceProvider(0);
    late.session->StartHostEnumeration();
    Pump(3);
    TRefPtr<CSessionEntry> entry;
    // Two games are being hosted by now, so the entry is picked by its name and not by its place
    // in the list.
    for (const TRefPtr<CSessionEntry>& e : late.session->HostList().entries)
        if (Narrow(e->name.GetText()) == "Other")
            entry = e;
    ASSERT_TRUE(entry);
    // The network lock is held around JoinSession(), as it is around the registering of handlers
    // further down.
    late.session->AcquireNetworkLock();
    ASSERT_EQ(late.session->JoinSession(entry.Get(), u"Late", u""), 1);
    late.session->ReleaseNetworkLock();
    Pump(5);
    int present = 0;
    for (int slot = 0; slot < CNetSession::kSlots; ++slot)
        present += (other.session->Player(slot).flags & SessionPlayerFlag::kPresent) != 0 ? 1 : 0;
    EXPECT_EQ(present, 1) << "only the host plays";
    // The host's own player is the one join reported; the late one was thrown out without being
    // announced.
    EXPECT_EQ(other.joined.size(), 1u);
}

TEST_F(SessionTest, ChatReachesThePlayersOfTheMaskOnly)
{
    StartSession(3);
    CNetSession& host = *peers[0]->session;
    // The mask has one bit for each slot: 1 << 2 is 4 and names slot 2 alone, while the mask 0
    // below names nobody.
    host.SendChatText(u"to two", 1u << 2);
    EXPECT_EQ(host.SendChatTextToSlot(0, u""), 0) << "an empty text is not sent";
    host.SendChatText(u"nobody", 0);
    Pump(2);
    EXPECT_TRUE(peers[1]->chat.empty());
    ASSERT_EQ(peers[2]->chat.size(), 1u);
    // The slot in front of the text is the sender's, looked up in the receiver's table.
    EXPECT_EQ(peers[2]->chat[0], std::to_string(peers[2]->session->FindSlot(host.LocalId())) + " to two");
}

TEST_F(SessionTest, SetupMessagesReachTheirHandlerAndStrangersAreDropped)
{
    StartSession(2);
    CNetSession& host = *peers[0]->session;
    std::vector<std::string> got;
    host.AcquireNetworkLock();
    // The type is the first four bytes read as little-endian, so 10 00 03 00 becomes 0x30010. The
    // handler gets the whole message: its size of 5 includes the type, and the payload starts at
    // m[4].
    EXPECT_EQ(host.RegisterSetupHandler(0x30010,
                                        [&](int slot, const uint8_t* m, uint32_t size) {
                                            got.push_back(std::to_string(slot) + ":" + std::to_string(size) + ":" +
                                                          std::to_string(m[4]));
                                        }),
              1);
    EXPECT_EQ(host.RegisterSetupHandler(0x30010, nullptr), 0) << "the first handler stays";
    host.ReleaseNetworkLock();
    const uint8_t registered[] = {0x10, 0, 3, 0, 42};
    const uint8_t unregistered[] = {0x10, 0, 4, 0, 43};
    const uint8_t neverSent[] = {9, 0, 0, 0, 44};
    CNetSession& client = *peers[1]->session;
    client.SendToPlayer(registered, sizeof(registered), host.LocalId());
    client.SendToPlayer(unregistered, sizeof(unregistered), host.LocalId());
    client.SendToPlayer(neverSent, sizeof(neverSent), host.LocalId());
    Pump(2);
    // One entry shows that neither the type without a handler nor type 9 ended up with this
    // handler.
    EXPECT_EQ(got, std::vector<std::string>{std::to_string(host.FindSlot(client.LocalId())) + ":5:42"});
    host.AcquireNetworkLock();
    EXPECT_EQ(host.UnregisterSetupHandler(0x30010), 1);
    EXPECT_EQ(host.UnregisterSetupHandler(0x30010), 0);
    host.ReleaseNetworkLock();
}

TEST_F(SessionTest, TheHostMigrationNoticeCanEndTheTickBeforeMessagesAreHandled)
{
    StartSession(3);
    SPeer& second = *peers[1];
    std::vector<uint32_t> notices;
    second.session->Callbacks().hostMigrated = [&](uint32_t hostBit) {
        notices.push_back(hostBit);
        // Returning 0 from the notice is what ends the tick before the waiting messages are
        // handled.
        return 0;
    };
    peers[0]->session->CloseSession();
    peers[2]->session->SendChatTextToSlot(-1, u"hello");
    // Moves the messages without ticking the sessions, so that the second peer can be ticked by
    // hand and looked at between its two ticks.
    network.Pump();
    second.session->NetworkTick();
    // The player that joined first hosts now; the notice ended the tick, the chat waits.
    EXPECT_EQ(notices, std::vector<uint32_t>{SessionStatus::kHosting});
    EXPECT_NE(second.session->Status() & SessionStatus::kHosting, 0u);
    EXPECT_TRUE(second.chat.empty());
    second.session->NetworkTick();
    EXPECT_EQ(second.chat.size(), 1u);
    // The second tick handles the chat that waited and does not repeat the notice.
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(SessionTest, DirectAddressJoinsTheFirstSuitableAnswerOrFailsAfterItsTimeOut)
{
    StartSession(1);
    const uint32_t hostPort = 1; // the first peer made
    SPeer& direct = AddPeer();
    CNetSession& s = *direct.session;
    s.StartSession();
    s.SetApplicationKey(kApplication);
    s.SelectServiceProvider(0);
    // The host publishes no game data: without the accept-any flag it is never joined.
    ASSERT_EQ(s.BuildHostAddress(u"mem", hostPort, u"Direct", u"", 0), 1);
    ASSERT_EQ(s.StartHostEnumeration(), 1);
    Pump(200);
    EXPECT_EQ(direct.connectResults, std::vector<uint32_t>{0xFFFFFFFFu});
    // Failure also leaves the direct-address mode, so the address is built again before the second
    // attempt.
    EXPECT_EQ(s.Status() & SessionStatus::kDirectAddress, 0u);

    const uint8_t setup[] = {1, 2, 3};
    // Publishing game data is the one thing changed on the host between the failed attempt and the
    // one that succeeds.
    peers[0]->session->SetSessionGameData(setup, sizeof(setup));
    ASSERT_EQ(s.BuildHostAddress(u"mem", hostPort, u"Direct", u"", 0), 1);
    ASSERT_EQ(s.StartHostEnumeration(), 1);
    Pump(10);
    // Results add up over both attempts: first the failure, then the 0 of the connection.
    EXPECT_EQ(direct.connectResults, (std::vector<uint32_t>{0xFFFFFFFFu, 0}));
    EXPECT_NE(s.Status() & SessionStatus::kJoined, 0u);
    EXPECT_TRUE(s.HostList().entries.empty());
}

TEST_F(SessionTest, EnumeratedSessionsAreReportedAndAgeOutWhenTheirHostStops)
{
    StartSession(1);
    SPeer& browser = AddPeer();
    CNetSession& s = *browser.session;
    std::vector<std::string> reports;
    // A null entry marks the beginning of a list, and the entries follow one by one. A "start"
    // with nothing after it therefore means an empty list.
    s.Callbacks().sessionList = [&](const CSessionEntry* entry) {
        reports.push_back(entry == nullptr ? "start" : Narrow(entry->name.GetText()));
    };
    s.StartSession();
    s.SetApplicationKey(kApplication);
    s.SelectServiceProvider(0);
    ASSERT_EQ(s.StartHostEnumeration(), 1);
    // Kept to show that the second start leaves the running enumeration in place instead of
    // opening another.
    const uint64_t handle = s.HostList().handle;
    EXPECT_EQ(s.StartHostEnumeration(), 1) << "a running enumeration is kept";
    EXPECT_EQ(s.HostList().handle, handle);
    Pump(3);
    ASSERT_EQ(s.HostList().entries.size(), 1u);
    EXPECT_EQ(reports, (std::vector<std::string>{"start", "Game"}));
    // Repeated answers keep it; once the host closes it ages out after three periods.
    Pump(3 * CMemoryNetwork::kEnumRetryMs);
    EXPECT_EQ(s.HostList().entries.size(), 1u);
    peers[0]->session->CloseSession();
    // Five periods are more than the three after which a silent host's entry is dropped.
    Pump(5 * CMemoryNetwork::kEnumRetryMs);
    EXPECT_TRUE(s.HostList().entries.empty());
    EXPECT_EQ(reports.back(), "start") << "the list was reported empty";
}

TEST_F(SessionTest, CloseIsSafeInEveryStateAndTwice)
{
    SPeer& peer = AddPeer();
    // Closing reports success even before the session was started, and again when nothing is left
    // to close.
    EXPECT_EQ(peer.session->CloseSession(), 1);
    EXPECT_EQ(peer.session->CloseSession(), 1);
    peer.session->StartSession();
    EXPECT_EQ(peer.session->CloseSession(), 1);
    EXPECT_EQ(peer.session->Status(), 0u);
    EXPECT_EQ(peer.session->QueuePlayerCommand(nullptr, 0), 0);
}

TEST_F(SessionTest, TimersFireUntilTheyAskToLeave)
{
    StartSession(1);
    // Due at every check, it counts down from 3: Fire() returns true with 2 and 1 left and false
    // at 0, so it fires three times in the five pumps. By then the session has let go of it, which
    // matters because it lives on this function's stack.
    struct CCountdown : CNetTimer {
        int left = 3;
        int fired = 0;
        bool IsDue() override { return true; }
        bool Fire() override
        {
            ++fired;
            return --left > 0;
        }
    } timer;
    CNetSession& s = *peers[0]->session;
    EXPECT_EQ(s.AddNetTimer(&timer), 1);
    // The same timer cannot be entered twice.
    EXPECT_EQ(s.AddNetTimer(&timer), 0);
    Pump(5);
    EXPECT_EQ(timer.fired, 3);
    EXPECT_EQ(s.RemoveNetTimer(&timer), 0) << "it left by itself";
}

} // namespace session_test
