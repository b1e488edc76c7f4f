// The turn channels and receivers on their own: one hosting session over a transport that only
// records what is sent, fed with turn messages built by the test.

#include "net_fixture.h"

#include <algorithm>

namespace turn_exchange_test {

using namespace nettest;

// Drives the turn exchange by hand, without a network: the transport records what is sent, and the
// tests play its other side by calling the session's message handler. Commands go from the client
// channel to the collector, which forwards them into the host channel; host turns go to the
// executor, which hands them to the game. Nothing completes or steps by itself, so a test must
// finish sends, call Update() or NetworkTick() and advance the game tick on its own. The last
// tests check STurnBook alone: pause votes, turn length and the choice of slots.
constexpr uint32_t kHostId = 0x100;
constexpr uint32_t kPeerId = 0x101;
constexpr uint32_t kOtherId = 0x102;

// A transport that records every send; the players are the host and the peers, the host local
// unless the test joins as the peer.
class CRecordingPeer final : public IPeerTransport {
public:
    // `type` holds just the first byte of the message, which is enough to tell small type numbers
    // apart; the whole message is in `bytes`.
    struct SSent {
        uint32_t to;
        uint32_t type;
        std::vector<uint8_t> bytes;
    };
    uint32_t Initialize(IPeerMessageHandler* h) override
    {
        // The tests call this handler directly to report players, connections and received
        // messages.
        handler = h;
        return PeerResult::kOk;
    }
    std::vector<SNetGuid> EnumServiceProviders() override { return {kTcpIpProvider}; }
    uint32_t GetSPCaps(const SNetGuid&, SProviderCaps*) override { return PeerResult::kOk; }
    uint32_t SetPeerInfo(const SPeerInfo&) override { return PeerResult::kOk; }
    uint32_t GetPeerInfo(uint32_t id, SPeerInfo* out) override
    {
        out->name = id == kHostId ? u"Host" : u"Peer";
        // The local flag follows localId, so changing that field makes the session see a different
        // player as its own. The host flag stays with kHostId.
        out->flags = (id == localId ? PlayerFlag::kLocal : 0) | (id == kHostId ? PlayerFlag::kHost : 0);
        return PeerResult::kOk;
    }
    uint32_t Host(const SSessionDesc&, const SNetAddress&) override { return PeerResult::kOk; }
    uint32_t EnumHosts(const SNetGuid&, const SNetAddress*, const SNetAddress&, uint32_t, uint32_t, uint32_t,
                       uint64_t*) override
    {
        return PeerResult::kFailed;
    }
    uint32_t Connect(const SSessionDesc&, const SNetAddress&, const SNetAddress&, uint64_t* handle) override
    {
        *handle = ++handles;
        // The connection stays pending until the test delivers a kConnectComplete message.
        return PeerResult::kPending;
    }
    uint32_t SendTo(uint32_t id, const uint8_t* data, uint32_t size, uint32_t, void*, uint64_t* handle,
                    uint32_t) override
    {
        // The bytes are copied so that a test can still read them after later sends. A message
        // shorter than four bytes is recorded with type 0.
        sent.push_back({id, size >= 4 ? data[0] : 0u, std::vector<uint8_t>(data, data + size)});
        if (handle != nullptr)
            *handle = ++handles;
        // Pending leaves the send in flight; no completion follows from here, and Drain() supplies
        // it instead.
        return PeerResult::kPending;
    }
    uint32_t CancelAsyncOperation(uint64_t) override { return PeerResult::kOk; }
    uint32_t Close() override { return PeerResult::kOk; }
    uint32_t DestroyPeer(uint32_t) override { return PeerResult::kOk; }
    uint32_t GetApplicationDesc(SSessionDesc*) override { return PeerResult::kOk; }
    uint32_t SetApplicationDesc(const SSessionDesc&) override { return PeerResult::kOk; }
    uint32_t GetRoundTripMs(uint32_t, uint32_t*) override { return PeerResult::kOk; }
    // Received bytes belong to the test that delivers them, so there is nothing to release.
    void ReturnBuffer(uint64_t) override {}

    IPeerMessageHandler* handler = nullptr;
    std::vector<SSent> sent;
    uint64_t handles = 0;
    uint32_t localId = kHostId;
};

class TurnExchangeTest : public ::testing::Test {
protected:
    // Builds a hosting session with two players. Some tests call it again in mid-test to get a new
    // session, and the game's player data is set again with it.
    void SetUp() override
    {
        session = std::make_unique<CNetSession>(
            [this] {
                auto peer = std::make_unique<CRecordingPeer>();
                // Ownership passes to the session, and the raw pointer is renewed whenever the
                // session asks for a transport.
                transport = peer.get();
                return peer;
            },
            game, clock);
        session->StartSession();
        session->SelectServiceProvider(0);
        ASSERT_EQ(session->HostSession(u"Game", u"Host", u"", -1), 1);
        // Plays the transport's part, announcing the host's own player first and then the peer.
        for (uint32_t id : {kHostId, kPeerId}) {
            SPlayerMsg created{id};
            transport->handler->OnPeerMessage(PeerMsg::kCreatePlayer, &created);
        }
        session->NetworkTick();
        // Ties the ids to the game's players 0 and 1, in agreement with game.local and
        // game.players below.
        session->SetGamePlayer(kHostId, 0);
        session->SetGamePlayer(kPeerId, 1);
        game.local = 0;
        game.players = 2;
    }
    void TearDown() override { session->CloseSession(); }

    // The session again, now joined as the peer to the host, with one more peer beside it.
    void JoinAsPeer()
    {
        session->CloseSession();
        session->StartSession();
        session->SelectServiceProvider(0);
        // Must come after the provider is selected, since a transport newly made by the factory
        // starts out with the host as its local player, and before the players are announced,
        // since GetPeerInfo() reads it.
        transport->localId = kPeerId;
        TRefPtr<CSessionEntry> entry = TRefPtr<CSessionEntry>::Adopt(new CSessionEntry());
        session->AcquireNetworkLock();
        ASSERT_EQ(session->JoinSession(entry.Get(), u"Peer", u""), 1);
        session->ReleaseNetworkLock();
        for (uint32_t id : {kHostId, kPeerId, kOtherId}) {
            SPlayerMsg created{id};
            transport->handler->OnPeerMessage(PeerMsg::kCreatePlayer, &created);
        }
        // Completes by hand the connection that Connect() left pending.
        SConnectCompleteMsg connected{0, PeerResult::kOk};
        transport->handler->OnPeerMessage(PeerMsg::kConnectComplete, &connected);
        session->NetworkTick();
        ASSERT_NE(session->Status() & SessionStatus::kJoined, 0u);
        ASSERT_EQ(session->ClientChannel()->target, kHostId);
    }
    // A message from a player, handled by the next network tick.
    void Deliver(uint32_t sender, const std::vector<uint8_t>& bytes)
    {
        // The message points into the caller's bytes, and the pending result means that the
        // session still holds them. They stay valid because the tick that handles them runs before
        // this method returns.
        SReceiveMsg message{sender, bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
        ASSERT_EQ(transport->handler->OnPeerMessage(PeerMsg::kReceive, &message), PeerResult::kPending);
        session->NetworkTick();
    }

    // A client-turn (or host-turn) message whose newest entry is `newest`, carrying the entries
    // newest down to newest - count + 1; entry n holds the byte n.
    STurnMessage Message(uint32_t type, uint32_t newest, uint32_t count, uint32_t issuer = kPeerId,
                         uint32_t executed = 0)
    {
        std::vector<TRefPtr<CTurnEntry>> entries;
        std::vector<CTurnEntry*> raw;
        for (uint32_t i = 0; i < count; ++i) {
            // Newest first: newest 12 with count 3 gives the bytes 12, 11, 10. The count may be at
            // most newest + 1, as there is no entry below 0.
            const uint8_t byte = static_cast<uint8_t>(newest - i);
            entries.push_back(TRefPtr<CTurnEntry>::Adopt(new CTurnEntry(&byte, 1, issuer, 0)));
            raw.push_back(entries.back().Get());
        }
        const uint8_t* bytes = nullptr;
        uint32_t size = 0;
        EXPECT_TRUE(wire.BuildTurn(type, newest, executed, raw.data(), count, &bytes, &size));
        STurnMessage message;
        // Reading the built bytes back gives the receivers a message in the form the wire
        // delivers.
        EXPECT_TRUE(reader.ReadTurn(bytes, size, &message));
        return message;
    }
    void Receive(CTurnReceiver& receiver, uint32_t sender, const STurnMessage& message)
    {
        // Goes straight to one receiver without a network tick, so the test decides when Update()
        // runs.
        receiver.OnTurnMessage(sender, session->FindSlot(sender), message, transport);
    }
    // What the host channel sends after the collector forwarded: the bytes of the entries.
    std::vector<int> Forwarded()
    {
        // Update() moves the accepted entries from the collector into the host channel, in order.
        session->Collector()->Update(transport);
        std::vector<int> bytes;
        for (const SRecordingView& view : Drain(*session->HostChannel()))
            bytes.push_back(view.byte);
        return bytes;
    }
    struct SRecordingView {
        int byte;
        uint32_t issuer;
    };
    // Entries waiting in a channel, taken out by sending them one by one.
    std::vector<SRecordingView> Drain(CTurnChannel& channel)
    {
        std::vector<SRecordingView> out;
        // Alternates between sending and completing until the channel has nothing pending and
        // nothing in flight. Without the completion the first send would stay in flight and the
        // loop would not end.
        while (channel.Pending() > 0 || (channel.flags & CTurnChannel::kInFlight) != 0) {
            if ((channel.flags & CTurnChannel::kInFlight) != 0) {
                // The result has to be stored before OnSendComplete() runs, as the call itself is
                // not given it.
                channel.sendResult = PeerResult::kOk;
                channel.OnSendComplete(transport);
                continue;
            }
            channel.Send(transport);
        }
        // Reads the channel's history, oldest first, and not just what this call sent, so entries
        // drained earlier show up again. An entry that is not exactly one byte long is shown as
        // -1.
        for (const TRefPtr<CTurnEntry>& entry : channel.History())
            out.push_back({entry->data.size() == 1 ? entry->data[0] : -1, entry->playerId});
        return out;
    }

    // The game and the clock are declared before the session that is built on them, so they are
    // destroyed after it.
    CFakeGame game;
    CFakeClock clock{1'000'000'000ull};
    CRecordingPeer* transport = nullptr;
    std::unique_ptr<CNetSession> session;
    CTurnWire wire;
    CTurnWire reader;
};

TEST_F(TurnExchangeTest, TheRingRefusesATwentyFirstPendingCommandAndOversizedOnes)
{
    // Nothing is sent in this loop, so each command stays pending and the ring fills exactly.
    for (int i = 0; i < CTurnChannel::kRingCapacity; ++i) {
        const uint8_t byte = static_cast<uint8_t>(i);
        ASSERT_EQ(session->QueuePlayerCommand(&byte, 1), 1) << i;
    }
    const uint8_t more = 99;
    EXPECT_EQ(session->QueuePlayerCommand(&more, 1), 0);
    EXPECT_EQ(session->ClientChannel()->Pending(), CTurnChannel::kRingCapacity);
    EXPECT_NE(session->ClientChannel()->flags & CTurnChannel::kRingFull, 0u);

    // Emptied first, so that size is the only ground left for refusing the next command.
    session->ClientChannel()->Reset(transport);
    std::vector<uint8_t> big(kMaxTurnEntryBytes + 1, 7);
    EXPECT_EQ(session->QueuePlayerCommand(big.data(), static_cast<uint32_t>(big.size())), 0);
    // One byte less brings the command to exactly kMaxTurnEntryBytes, which is still accepted.
    big.pop_back();
    EXPECT_EQ(session->QueuePlayerCommand(big.data(), static_cast<uint32_t>(big.size())), 1);
}

TEST_F(TurnExchangeTest, EachMessageCarriesTheNewestEntryAndTheTwoBefore)
{
    CTurnChannel& channel = *session->ClientChannel();
    for (uint8_t i = 0; i < 4; ++i)
        channel.QueueEntry(&i, 1, kHostId);
    // Completes each send before the next one, so the four entries leave in four messages.
    Drain(channel);
    std::vector<std::string> got;
    for (const CRecordingPeer::SSent& s : transport->sent) {
        STurnMessage m;
        ASSERT_TRUE(reader.ReadTurn(s.bytes.data(), static_cast<uint32_t>(s.bytes.size()), &m));
        std::string line = std::to_string(m.newest) + ":";
        for (const SEntryView& e : m.entries)
            line += std::to_string(e.data[0]);
        got.push_back(line);
    }
    // Read as the newest number, then the entries from new to old: "2:210" carries 2, 1 and 0, and
    // "3:321" no longer carries 0. The first two messages are shorter because fewer entries exist.
    // Repeating entries lets a receiver get over the loss of up to two messages in a row.
    EXPECT_EQ(got, (std::vector<std::string>{"0:0", "1:10", "2:210", "3:321"}));
    EXPECT_EQ(channel.lastSent, 3);
}

// The receiver's three cases and the draining of entries that came ahead of a gap.
TEST_F(TurnExchangeTest, AGapIsAskedForAndFilledInOrder)
{
    CTurnReceiver& collector = *session->Collector();
    // The count is 1, 2 and then 3, so after the first message each one repeats entries that were
    // already accepted.
    for (uint32_t n = 0; n <= 8; ++n)
        Receive(collector, kPeerId, Message(SessionMsg::kClientTurn, n, std::min(n + 1, 3u)));
    ASSERT_EQ(collector.LastAccepted(1), 8);
    transport->sent.clear();

    // Carries 12, 11 and 10 while 8 was the last accepted, so 9 alone is absent.
    Receive(collector, kPeerId, Message(SessionMsg::kClientTurn, 12, 3));
    EXPECT_EQ(collector.LastAccepted(1), 8) << "a gap accepts nothing yet";
    ASSERT_EQ(transport->sent.size(), 1u);
    const std::vector<uint8_t>& request = transport->sent[0].bytes;
    EXPECT_EQ(ReadU32(request.data()), SessionMsg::kTurnResendRequest);
    // The range asked for runs from the last accepted + 1 to the newest - 1, here 9 to 11,
    // although 10 and 11 came with the message.
    EXPECT_EQ(ReadU32(request.data() + 4), 9u);
    EXPECT_EQ(ReadU32(request.data() + 8), 11u);
    EXPECT_EQ(transport->sent[0].to, kPeerId);

    // Of 9, 8 and 7 only 9 is new. It closes the gap, and the entries kept from message 12 follow
    // at once, so the last accepted jumps from 8 to 12.
    Receive(collector, kPeerId, Message(SessionMsg::kClientTurn, 9, 3));
    EXPECT_EQ(collector.LastAccepted(1), 12);
    std::vector<int> order = Forwarded();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    // Old and repeated messages change nothing.
    Receive(collector, kPeerId, Message(SessionMsg::kClientTurn, 12, 3));
    Receive(collector, kPeerId, Message(SessionMsg::kClientTurn, 5, 3));
    // Forwarded() emptied the ring, so an entry accepted twice would show up here.
    EXPECT_EQ(collector.Pending(), 0);
    EXPECT_EQ(collector.LastAccepted(1), 12);
}

TEST_F(TurnExchangeTest, AFirstMessageIsTakenOnlyWithinTheWindow)
{
    struct SCase {
        uint32_t newest;
        uint32_t count;
        int32_t accepted;
    };
    // A sender's first message is accepted only if it reaches down to entry 0, that is if count is
    // newest + 1. {2, 3} carries 2, 1, 0 and is taken; {3, 3} ends at 1 and {2, 1} holds 2 alone,
    // so the last accepted stays at -1.
    const SCase cases[] = {{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 3, -1}, {7, 3, -1}, {2, 1, -1}};
    for (const SCase& c : cases) {
        SetUp(); // a fresh session for each case
        Receive(*session->Collector(), kPeerId, Message(SessionMsg::kClientTurn, c.newest, c.count));
        EXPECT_EQ(session->Collector()->LastAccepted(1), c.accepted) << c.newest << "/" << c.count;
    }
}

TEST_F(TurnExchangeTest, TheCollectorNamesTheSenderAsIssuerAndTheExecutorHearsOnlyTheHost)
{
    // A peer that claims the host's entries gets them booked as its own.
    Receive(*session->Collector(), kPeerId, Message(SessionMsg::kClientTurn, 0, 1, kHostId));
    session->Collector()->Update(transport);
    ASSERT_EQ(session->HostChannel()->Pending(), 1);
    const std::vector<SRecordingView> forwarded = Drain(*session->HostChannel());
    ASSERT_EQ(forwarded.size(), 1u);
    // The message named the host as issuer; the collector replaced that with the player it came
    // from.
    EXPECT_EQ(forwarded[0].issuer, kPeerId);

    CTurnReceiver& executor = *session->Executor();
    // For the executor the sender decides whether a turn is heard: the same entry is ignored from
    // the peer and taken from the host, whoever issued it.
    Receive(executor, kPeerId, Message(SessionMsg::kHostTurn, 0, 1, kPeerId));
    EXPECT_EQ(executor.Pending(), 0);
    Receive(executor, kHostId, Message(SessionMsg::kHostTurn, 0, 1, kPeerId));
    EXPECT_EQ(executor.Pending(), 1);
}

TEST_F(TurnExchangeTest, AFullRingTakesWhatFitsAndTheRestComesAgain)
{
    CTurnReceiver& executor = *session->Executor();
    const int hostSlot = session->FindSlot(kHostId);
    // The game may not step, so nothing is executed and the ring fills.
    game.tick = session->AllowedTick() - 1;
    // One entry per message, numbered 0 to capacity - 2, leaves exactly one place free.
    for (uint32_t n = 0; n < CTurnReceiver::kRingCapacity - 1; ++n)
        Receive(executor, kHostId, Message(SessionMsg::kHostTurn, n, 1, kHostId));
    ASSERT_EQ(executor.Pending(), CTurnReceiver::kRingCapacity - 1);
    const uint32_t top = CTurnReceiver::kRingCapacity - 1;
    // Brings `top` and top + 1 for a single free place. The older one goes in, so that the
    // accepted numbers stay without a gap.
    Receive(executor, kHostId, Message(SessionMsg::kHostTurn, top + 1, 2, kHostId));
    EXPECT_EQ(executor.Pending(), CTurnReceiver::kRingCapacity);
    EXPECT_EQ(executor.LastAccepted(hostSlot), static_cast<int32_t>(top)) << "only the entry that fitted";
    // Executing makes room; the next message brings the entry that was left out.
    game.tick = session->AllowedTick();
    // The game may step again, so Update() executes entries and frees places in the ring.
    executor.Update(transport);
    // Carries top + 2, top + 1 and top: the last is a repeat, and the entry that found no room
    // earlier comes in together with the newest.
    Receive(executor, kHostId, Message(SessionMsg::kHostTurn, top + 2, 3, kHostId));
    EXPECT_EQ(executor.LastAccepted(hostSlot), static_cast<int32_t>(top + 2));
}

TEST_F(TurnExchangeTest, MessagesOfStrangersAreDroppedWithoutEnteringThem)
{
    std::vector<std::string> chat;
    session->Callbacks().chatReceived = [&](int slot, const char16_t*) { chat.push_back(std::to_string(slot)); };
    // Type 0 in four bytes, then the text "h" as UTF-16 with its terminator.
    const uint8_t hello[] = {0, 0, 0, 0, 'h', 0, 0, 0};
    // Unlike Deliver(), this does not tick, so the messages of both senders wait for the same
    // tick.
    auto receive = [&](uint32_t sender) {
        SReceiveMsg message{sender, hello, sizeof(hello), 0};
        return transport->handler->OnPeerMessage(PeerMsg::kReceive, &message);
    };
    // Accepted like a known player's message at this point; that it is dropped shows only after
    // the tick.
    EXPECT_EQ(receive(0x999), PeerResult::kPending);
    EXPECT_EQ(receive(kPeerId), PeerResult::kPending);
    session->NetworkTick();
    EXPECT_EQ(chat, std::vector<std::string>{std::to_string(session->FindSlot(kPeerId))});
    EXPECT_EQ(session->FindSlot(0x999), -1) << "the stranger was not entered";
    // A player that left no longer speaks once its departure is reported.
    SPlayerMsg gone{kPeerId};
    transport->handler->OnPeerMessage(PeerMsg::kDestroyPlayer, &gone);
    // The departure is handled in this tick, before the player's next message arrives.
    session->NetworkTick();
    receive(kPeerId);
    session->NetworkTick();
    EXPECT_EQ(chat.size(), 1u);
}

// A client channel's entries go to the host's collector, so only the host may ask for them
// again; a request of another peer makes the client send nothing.
TEST_F(TurnExchangeTest, AClientResendsItsEntriesOnlyWhenTheHostAsks)
{
    JoinAsPeer();
    CTurnChannel& channel = *session->ClientChannel();
    for (uint8_t i = 0; i < 5; ++i)
        ASSERT_EQ(session->QueuePlayerCommand(&i, 1), 1);
    // Sends and completes the five entries, so that nothing but a resend can follow.
    Drain(channel);
    ASSERT_EQ(channel.lastSent, 4);
    std::vector<uint8_t> request(12, 0);
    WriteU32(request.data(), SessionMsg::kTurnResendRequest);
    // The first and last entry wanted, both inclusive: 1 to 3.
    WriteU32(request.data() + 4, 1);
    WriteU32(request.data() + 8, 3);

    // Removes the five ordinary sends from the record, so that what is counted below was caused by
    // the request.
    transport->sent.clear();
    Deliver(kOtherId, request);
    EXPECT_TRUE(transport->sent.empty());

    Deliver(kHostId, request);
    std::vector<std::string> resent;
    for (const CRecordingPeer::SSent& sent : transport->sent) {
        STurnMessage m;
        ASSERT_TRUE(reader.ReadTurn(sent.bytes.data(), static_cast<uint32_t>(sent.bytes.size()), &m));
        EXPECT_EQ(sent.to, kHostId);
        resent.push_back(std::to_string(m.newest) + "/" + std::to_string(m.entries.size()));
    }
    // "3/3" means newest 3 with three entries, namely 3, 2 and 1, so one message covers the whole
    // range.
    EXPECT_EQ(resent, (std::vector<std::string>{"3/3"})) << "entries 1 to 3 in one message";
}

// Peers learn one by one that the host left. A peer that learnt sooner reports to the player
// that will host before that player knows it does: the report is kept, and once the departure
// is reported the new host resynchronises and issues turns again.
TEST_F(TurnExchangeTest, AReportThatComesBeforeTheNewHostKnowsItHostsIsKept)
{
    JoinAsPeer();
    session->StartNetworkGameClock();
    session->NetworkTick();
    std::vector<uint8_t> report(8, 0);
    WriteU32(report.data(), SessionMsg::kResyncQuery);
    // Turns count from 0, so this value, -1 as a signed number, stands for a peer before its first
    // turn.
    WriteU32(report.data() + 4, 0xFFFFFFFFu); // it has executed nothing
    // Arrives while kHostId is still the host, so the session cannot act on it yet.
    Deliver(kOtherId, report);

    SPlayerMsg gone{kHostId};
    transport->handler->OnPeerMessage(PeerMsg::kDestroyPlayer, &gone);
    SHostMigrateMsg migrate{kPeerId};
    // Hosting passes to this session within the call itself: the status is checked before another
    // tick.
    transport->handler->OnPeerMessage(PeerMsg::kHostMigrate, &migrate);
    ASSERT_NE(session->Status() & SessionStatus::kHosting, 0u);
    transport->sent.clear();
    // Three turn lengths of ticks give the new host time to finish resynchronising and to issue
    // turns. The game's tick is moved by hand because no game loop runs here.
    for (int i = 0; i < 3 * session->TurnLength(); ++i) {
        session->NetworkTick();
        ++game.tick;
    }
    // The report that came early is the sole one delivered, so the resynchronisation could not
    // rely on a later one.
    EXPECT_EQ(session->Status() & SessionStatus::kResync, 0u);
    EXPECT_GT(session->Turns().issuedTurns, 0u) << "the new host issues turns";
    const bool sentTurn = std::any_of(transport->sent.begin(), transport->sent.end(),
                                      [](const CRecordingPeer::SSent& s) { return s.type == SessionMsg::kHostTurn; });
    EXPECT_TRUE(sentTurn);
}

TEST(TurnBookTest, PauseVotes)
{
    struct SCase {
        const char* name;
        std::vector<int> requests; // slots in order; slot 0 is the host
        int hostPause;
        int clientPause;
    };
    // A vote switches the pause on or off. Five votes of slot 1 go on, off, on, off, on and leave
    // it paused; a sixth lifts it. For the host just the pausing votes count: of its eleven, the
    // ninth is the fifth pause, the tenth lifts it, and the eleventh has no effect.
    const SCase cases[] = {
        {"a player pauses", {1}, 0, 1},
        {"and lifts it", {1, 1}, 0, 0},
        {"the host lifts a player's pause without counting", {1, 0}, 0, 0},
        {"the host pauses", {0}, 1, 0},
        {"no player lifts the host's pause", {0, 1}, 1, 0},
        {"a sixth request of a player only lifts", {1, 1, 1, 1, 1, 1}, 0, 0},
        {"a fifth one still pauses", {1, 1, 1, 1, 1}, 0, 1},
        {"the host pauses at most five times", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
    };
    for (const SCase& c : cases) {
        STurnBook book;
        book.Start(0);
        for (int slot : c.requests)
            book.PauseVote(slot, 0);
        EXPECT_EQ(book.hostPause, c.hostPause) << c.name;
        EXPECT_EQ(book.clientPause, c.clientPause) << c.name;
    }
    // A separate book, because the table compares the pause states and not the number of requests
    // counted.
    STurnBook book;
    book.Start(0);
    book.PauseVote(1, 0);
    book.PauseVote(0, 0);
    EXPECT_EQ(book.slots[0].pauseRequests, 0) << "lifting a player's pause is no request";
}

TEST(TurnBookTest, ATurnIsAtLeastOneTick)
{
    STurnBook book;
    book.Start(0);
    // A turn is a quarter of the argument, rounded down: 20 gives 5 and 60 gives 15. For 3 and 1
    // the division yields 0, which is raised to 1.
    EXPECT_EQ(book.TurnLength(20), 5);
    EXPECT_EQ(book.TurnLength(60), 15);
    EXPECT_EQ(book.TurnLength(4), 1);
    EXPECT_EQ(book.TurnLength(3), 1);
    EXPECT_EQ(book.TurnLength(1), 1);
}

TEST(TurnBookTest, ChoicesKeepTheEarlierSlotOnTiesAndFollowChanges)
{
    STurnBook book;
    book.Start(0);
    // Slot 1 is left inactive, so it can be neither the most lagging nor the one with the fewest
    // confirmed, though it has neither been heard nor confirmed anything.
    for (int slot : {0, 2, 3})
        book.SetActive(slot, true);
    // Heard() notes the number of issued turns at that moment, so the slots heard below stand at
    // 4.
    book.issuedTurns = 4;
    book.Heard(0);
    book.Heard(3);
    EXPECT_EQ(book.mostLagging, 2) << "never heard";
    book.Heard(2);
    EXPECT_EQ(book.mostLagging, 0) << "all heard at 4: the earliest slot";
    book.Confirm(3, 7);
    EXPECT_EQ(book.mostConfirmed, 3);
    // Slots 0 and 2 have both confirmed nothing, and the earlier one wins the tie.
    EXPECT_EQ(book.fewestConfirmed, 0);
    book.SetActive(0, false);
    // Making slot 0 inactive triggers a new choice, which falls on slot 2.
    EXPECT_EQ(book.fewestConfirmed, 2);
    // The distance between the most and the fewest confirmed: 7 of slot 3 less 0 of slot 2.
    EXPECT_EQ(book.Spread(), 7);
}

} // namespace turn_exchange_test
