// The order path: orders, batches and designs locally and through a session of three peers.

#include "tests/interface/order_path_fixture.h"
#include "tests/interface/game_interface_access.h"

#include "interface/session/net_messages.h"
#include "objects/designs/unit_design.h"
#include "support/fuzz.h"
#include "world/game/game_record.h"

#include <random>

namespace ordertest {
namespace {

constexpr uint16_t kMove = 5;

CCommand* Order(uint16_t number = kMove)
{
    auto* command = new CCommand(number);
    command->m_bytes[0] = 7;
    command->m_parameter = 1234;
    return command;
}

// An order message has a 40-byte header: the list mode is at byte 36, the 16-bit count at byte 38,
// and the ids follow with 4 bytes apiece. Tests that read raw bytes below depend on these offsets.
uint8_t ModeOf(const SPayload& p) { return p.bytes[36]; }
uint32_t CountOf(const SPayload& p) { return GetU16(p.bytes.data() + 38); }

class NetOrdersTest : public OrderPathTest {
protected:
    // "[id id ...]" of peer 0's units.
    std::string UnitsText(const std::vector<int>& indices)
    {
        std::string out = "[";
        for (size_t i = 0; i < indices.size(); ++i)
            out += (i ? " " : "") + std::to_string(Id(0, indices[i]));
        return out + "]";
    }
    // Every peer's copy of a sender's list equals the sender's own last-sent list.
    void ExpectListsAgree(int sender)
    {
        // The loop includes the sender's own peer: its copy in senderLists is filled by the
        // message coming back, apart from lastSent, which belongs to sending. Both must agree, or
        // a later delta would be applied to the wrong base.
        for (int k = 0; k < kPeers; ++k)
            EXPECT_EQ(Ids(TestAccess::Net(*gi[k]).senderLists[sender]), Ids(TestAccess::Net(*gi[sender]).lastSent))
                << "peer " << k;
    }
};

TEST_F(NetOrdersTest, SelectionChangesTravelAsDeltasAndEveryPeerOrdersTheSameUnits)
{
    // The steps are one sequence, not independent cases: each mode follows from the list the step
    // before it left behind. From seven units to {0, 1, 4, 5, 6} two ids are removed and five
    // remain, so the two removed ids are sent instead of the five that stay. Reordering the rows
    // changes the expected modes.
    const struct {
        std::vector<int> selection;
        uint8_t mode;
        uint32_t count;
    } steps[] = {
        {{0, 1, 2, 3, 4}, UnitListMode::Full, 5},
        {{0, 1, 2, 3, 4}, UnitListMode::Unchanged, 0},
        {{0, 1, 2, 3, 4, 5, 6}, UnitListMode::Appended, 2},
        {{0, 1, 4, 5, 6}, UnitListMode::Removed, 2},
        {{7, 8}, UnitListMode::Full, 2},          // 5 -> 2: the difference is not below 2
        {{0, 1, 2, 3, 4}, UnitListMode::Full, 5}, // 2 -> 5, unrelated
        {{4, 3, 2, 1, 0}, UnitListMode::Full, 5}, // same units, another order
        {{}, UnitListMode::Full, 0},
        {{}, UnitListMode::Unchanged, 0},
    };
    for (const auto& step : steps) {
        Select(0, step.selection);
        Issue(0, Order());
        // The message is inspected before Deliver, which empties the queue; the next step again
        // expects to find exactly one message.
        ASSERT_EQ(ring.queued.size(), 1u);
        const SPayload& p = ring.queued[0];
        EXPECT_EQ(ModeOf(p), step.mode);
        EXPECT_EQ(CountOf(p), step.count);
        // The size follows the ids carried, not the units ordered: the appended step orders seven
        // units but carries two ids, 40 + 4 * 2 = 48 bytes. The same size is repeated in the
        // message at byte 4.
        EXPECT_EQ(p.bytes.size(), 40 + 4 * step.count);
        EXPECT_EQ(GetU32(p.bytes.data() + 4), p.bytes.size());
        // Deliver gives one string for each message. It reads as player, command number, target id
        // and units, so "p0 5 t0 [...]" is player 0's command 5 without a target.
        EXPECT_EQ(Deliver(), std::vector<std::string>{"p0 5 t0 " + UnitsText(step.selection) + ";"});
        ExpectListsAgree(0);
    }
    // An order naming one unit sends that unit alone and makes it the last-sent list.
    Issue(0, Order(), units[0][9]);
    EXPECT_EQ(ModeOf(ring.queued[0]), UnitListMode::Full);
    EXPECT_EQ(Deliver(), std::vector<std::string>{"p0 5 t0 " + UnitsText({9}) + ";"});
    EXPECT_EQ(Ids(TestAccess::Net(*gi[0]).lastSent), std::vector<uint32_t>{Id(0, 9)});
    ExpectListsAgree(0);
    // Selecting the unit that was just ordered on its own needs no ids at all, because the single
    // order has already replaced the last-sent list with {9}.
    Select(0, {9});
    Issue(0, Order());
    EXPECT_EQ(ModeOf(ring.queued[0]), UnitListMode::Unchanged);
    EXPECT_EQ(Deliver(), std::vector<std::string>{"p0 5 t0 " + UnitsText({9}) + ";"});
}

TEST_F(NetOrdersTest, IdsTravelAsLowHalvesThenHighHalves)
{
    uint32_t ids[3] = {0x00020001, 0x00040003, 0x00060005};
    // The first argument picks the direction: 1 splits the ids into halves, 0 joins them again.
    // Both work in place on the caller's array. 0x00020001 puts its low half 1 at position 0 and
    // its high half 2 at position 3, behind the low halves of the other two ids.
    gi[0]->SplitIdHalves(1, ids, 3);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(ids);
    const uint32_t halves[6] = {1, 3, 5, 2, 4, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetU16(b + 2 * i), halves[i]);
    gi[0]->SplitIdHalves(0, ids, 3);
    EXPECT_EQ(ids[0], 0x00020001u);
    EXPECT_EQ(ids[2], 0x00060005u);
}

// A message the session refuses never reaches the peers, so the sender's list must not change
// either: the next order is still a delta against what the peers know.
TEST_F(NetOrdersTest, ARefusedMessageLeavesTheLastSentListAsThePeersKnowIt)
{
    Select(0, {0, 1, 2});
    Issue(0, Order());
    Deliver();
    Select(0, {0, 1, 2, 3});
    // The refusal comes while the selection differs from the last-sent list, so an update made too
    // early would show: lastSent would hold four ids while the peers still know three.
    ring.accept = false;
    Issue(0, Order());
    EXPECT_TRUE(ring.queued.empty());
    EXPECT_EQ(Ids(TestAccess::Net(*gi[0]).lastSent), (std::vector<uint32_t>{Id(0, 0), Id(0, 1), Id(0, 2)}));
    ring.accept = true;
    Issue(0, Order());
    // Appended proves that the delta was computed afresh from the three ids the peers know. Had
    // the refused order moved the list on, this one would go out as Unchanged and the peers would
    // order only three units.
    EXPECT_EQ(ModeOf(ring.queued[0]), UnitListMode::Appended);
    EXPECT_EQ(Deliver(), std::vector<std::string>{"p0 5 t0 " + UnitsText({0, 1, 2, 3}) + ";"});
    ExpectListsAgree(0);
}

// Random selections of two senders, with the ring refusing some messages: every delivered order
// goes to exactly the sender's live selection on every peer, the peers' copies of the lists
// follow the senders', and every payload is a well-formed order (never a session kind).
TEST_F(NetOrdersTest, RandomSelectionsAlwaysReachEveryPeerAsTheSendersSelection)
{
    // The fixed seed makes a run repeatable, so the step number printed on a failure leads back to
    // the same selection.
    std::mt19937 random(20261216);
    std::vector<int> selection[2];
    for (int step = 0; step < 400; ++step) {
        const int sender = step % 2;
        std::vector<int>& s = selection[sender];
        const int kind = static_cast<int>(random() % 6);
        if (kind == 0 && !s.empty()) {
            s.erase(s.begin() + static_cast<long>(random() % s.size()));
        } else if (kind == 1) {
            // The unit may already be selected, so lists with repeated ids occur here. The
            // expected text below repeats them too, which means that the deltas have to keep
            // duplicates and their order.
            s.push_back(static_cast<int>(random() % kUnits));
        } else if (kind == 2) {
            s.clear();
            for (int n = static_cast<int>(random() % kUnits); n > 0; --n)
                s.push_back(static_cast<int>(random() % kUnits));
        } else if (kind == 3 && s.size() > 2) {
            // Cuts between one unit and one more than half the list off the end, but never down to
            // nothing: 7 units lose 1 to 3, and 3 units lose exactly 1. Such a shortening gives
            // the removal delta something to do.
            s.resize(s.size() - 1 - random() % (s.size() / 2));
        }
        // (kinds 4 and 5 keep the selection)
        Select(sender, s);
        ring.accept = random() % 5 != 0;
        const bool single = random() % 10 == 0;
        // The unit is drawn even when the order goes to the selection, so a step takes the same
        // number of draws here either way.
        const int singleUnit = static_cast<int>(random() % kUnits);
        if (single)
            Issue(sender, Order(), units[sender][singleUnit]);
        else
            Issue(sender, Order());
        if (!ring.accept) {
            // A refused order must leave nothing queued, and since the selection stays changed,
            // the sender's next accepted order has to cover the changes of both steps.
            ASSERT_TRUE(ring.queued.empty());
        } else {
            ASSERT_EQ(ring.queued.size(), 1u);
            const SPayload& p = ring.queued[0];
            ASSERT_EQ(p.bytes[0], NetMessage::kOrder);
            ASSERT_EQ(GetU32(p.bytes.data() + 4), p.bytes.size());
            std::string expected = "p" + std::to_string(sender) + " 5 t0 [";
            // An order naming one unit goes to that unit and not to the selection, yet it also
            // becomes the last-sent list. The sender's next order to its selection is therefore a
            // delta against this one unit.
            const std::vector<int> sent = single ? std::vector<int>{singleUnit} : s;
            for (size_t i = 0; i < sent.size(); ++i)
                expected += (i ? " " : "") + std::to_string(Id(sender, sent[i]));
            ASSERT_EQ(Deliver(), std::vector<std::string>{expected + "];"}) << "step " << step;
        }
        // Both senders are checked after every step, also after a refusal, because a message of
        // one sender must not disturb the list kept for the other.
        ExpectListsAgree(0);
        ExpectListsAgree(1);
    }
}

TEST_F(NetOrdersTest, TargetsAndTemplateReferencesDecideWhetherAnOrderIsKept)
{
    Select(0, {0, 1});
    // A map object travels as its id.
    CCommand* attack = Order(6);
    // The target belongs to player 1 while the order comes from player 0; the id alone is enough
    // for the peers to find the object again.
    attack->SetTarget(units[1][0]);
    Issue(0, attack);
    EXPECT_EQ(Deliver(), std::vector<std::string>{"p0 6 t" + std::to_string(Id(1, 0)) + " " + UnitsText({0, 1}) + ";"});
    // A target that is not a map object travels as 0.
    CGameObject notOnTheMap;
    CCommand* other = Order(6);
    other->SetTarget(&notOnTheMap);
    Issue(0, other);
    // The target id is the 32-bit value at byte 32, just before the list mode.
    EXPECT_EQ(GetU32(ring.queued[0].bytes.data() + 32), 0u);
    Deliver();
    // A target that is gone by the time the turn runs drops the order; the peers' lists still
    // follow the sender's, so the next unchanged order reaches the same units.
    Select(0, {0, 1, 2});
    attack = Order(6);
    attack->SetTarget(units[1][1]);
    Issue(0, attack);
    // The object is unregistered between sending and delivery, so the message still carries a
    // valid-looking id and only the lookup on arrival fails. Unregistering it earlier would test
    // the sender instead.
    ObjectIdRegistry().Unregister(units[1][1]);
    EXPECT_EQ(Deliver(), std::vector<std::string>{""});
    ExpectListsAgree(0);
    Issue(0, Order());
    // Units {0, 1, 2} were new in the dropped order. Unchanged is only right because the peers
    // took over its unit list before giving up the order itself.
    EXPECT_EQ(ModeOf(ring.queued[0]), UnitListMode::Unchanged);
    // A unit that is gone leaves the order to the others.
    ObjectIdRegistry().Unregister(units[0][1]);
    // The order is already queued when unit 1 disappears, so its id is still in the peers' lists.
    // It is passed over when the ids are turned into units, and units 0 and 2 get the order.
    EXPECT_EQ(Deliver(), std::vector<std::string>{"p0 5 t0 " + UnitsText({0, 2}) + ";"});
    // A template reference that names no record drops the order.
    CCommand* build = Order(7);
    build->m_templateA = 0x7FFF0003;
    Issue(0, build);
    EXPECT_EQ(Deliver(), std::vector<std::string>{""});
    build = Order(7);
    build->m_templateA = kUnitTemplate;
    Issue(0, build);
    EXPECT_EQ(Deliver().size(), 1u);
}

TEST_F(NetOrdersTest, TheChangeScriptKeyArrivesWholeAndOnlyOnceEveryPlayerWasHeard)
{
    const uint8_t key[16] = {0xC7, 0xC7, 0xC7, 0xC7, 0x01, 0x20, 0x01, 0x20, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0x09, 0x01};
    Select(0, {3});
    gi[0]->OrderChangeScript(key);
    EXPECT_TRUE(ring.queued.empty()) << "sent before all player information arrived";
    // The countdown is 1 even though no message went out, so the command list is still due for a
    // rebuild after the held-back call.
    EXPECT_EQ(TestAccess::Countdowns(*gi[0]).commandListRebuild, 1);
    TestAccess::Net(*gi[0]).allPlayerInfo = 1;
    // The controller is called directly here and not through Issue, so the test itself tells the
    // ring which peer is sending.
    ring.sender = 0;
    gi[0]->OrderChangeScript(key);
    ASSERT_EQ(ring.queued.size(), 1u);
    EXPECT_EQ(std::memcmp(ring.queued[0].bytes.data() + 14, key, 16), 0);
    // The payload is copied because clearing the queue on the next line would leave a reference
    // dangling.
    const SPayload payload = ring.queued[0];
    ring.queued.clear();
    // The message is applied to one peer by hand instead of through Deliver, since the test needs
    // the command object itself and not its text.
    gi[2]->ApplyNetCommand(payload.bytes.data(), static_cast<uint32_t>(payload.bytes.size()), 0);
    ASSERT_EQ(WorldPlayer(0)->pendingOrders.size(), 1u);
    const CCommand& received = *WorldPlayer(0)->pendingOrders[0].command;
    EXPECT_EQ(received.GetNumber(), 346);
    uint8_t back[16];
    // The key has no field of its own. Its 16 bytes are spread over four fields of the command: 6
    // in m_bytes, 2 in m_keyBytes, 4 in m_parameter and 4 in m_templateA. In the message they lie
    // together from byte 14, so moving one of these fields would tear the key apart.
    std::memcpy(back, received.m_bytes, 6);
    std::memcpy(back + 6, received.m_keyBytes, 2);
    std::memcpy(back + 8, &received.m_parameter, 4);
    std::memcpy(back + 12, &received.m_templateA, 4);
    EXPECT_EQ(std::memcmp(back, key, 16), 0);
    // The drain comes last because received still refers to the command in the pending orders.
    DrainQueued();
}

TEST_F(NetOrdersTest, ABatchGroupsOrdersThatDifferOnlyInTheirTarget)
{
    Select(0, {0, 1});
    auto upgrade = [&](uint16_t number, CGameObject* target) {
        CCommand* c = Order(number);
        c->SetTarget(target);
        return c;
    };
    // Two upgrades of one kind merge into one message; another command with the same
    // parameters does not join them.
    CCommand* batch[3] = {upgrade(300, units[0][5]), upgrade(300, units[0][6]), upgrade(301, units[0][7])};
    ring.sender = 0;
    gi[0]->IssueCommandBatch(batch, 3);
    ASSERT_EQ(ring.queued.size(), 2u);
    // In this mode the list carries the targets' ids instead of units. The receiver makes one
    // order from each of them, which is why one message yields two orders with an empty unit list.
    EXPECT_EQ(ModeOf(ring.queued[0]), UnitListMode::Targets);
    EXPECT_EQ(CountOf(ring.queued[0]), 2u);
    EXPECT_EQ(Deliver(), (std::vector<std::string>{"p0 300 t" + std::to_string(Id(0, 5)) + " [];p0 300 t" +
                                                       std::to_string(Id(0, 6)) + " [];",
                                                   "p0 301 t" + std::to_string(Id(0, 7)) + " [];"}));
    EXPECT_EQ(TestAccess::Net(*gi[0]).lastSent.GetCount(), 0) << "explicit targets never change the unit list";
    // The batch call leaves the test's own reference to each command in place, so it is given up
    // here, after the results were compared.
    for (CCommand* c : batch)
        c->Release();
    // When every command stands alone each goes with its own target and the selection.
    CCommand* single[2] = {upgrade(300, units[0][5]), upgrade(301, units[0][6])};
    // With nothing to merge, the batch falls back to ordinary orders. Command 301 shows the
    // difference: in the batch above it went out without units, here it carries the selection.
    gi[0]->IssueCommandBatch(single, 2);
    EXPECT_EQ(Deliver(),
              (std::vector<std::string>{"p0 300 t" + std::to_string(Id(0, 5)) + " " + UnitsText({0, 1}) + ";",
                                        "p0 301 t" + std::to_string(Id(0, 6)) + " " + UnitsText({0, 1}) + ";"}));
    for (CCommand* c : single)
        c->Release();
}

TEST_F(NetOrdersTest, WithoutASessionOrdersGoToTheWorldPlayerAndResumeAPausedGame)
{
    GameSessionFlags() = 0;
    // The game state is global to the program, so it is saved here and put back at the end for the
    // tests that follow.
    const EGameState state = GameRecord().state;
    GameRecord().state = eGameSingle;
    pacing.paused = true;
    Select(0, {0, 1});
    Issue(0, Order());
    EXPECT_TRUE(ring.queued.empty());
    EXPECT_EQ(DrainQueued(), "p0 5 t0 " + UnitsText({0, 1}) + ";");
    EXPECT_FALSE(pacing.paused);
    EXPECT_EQ(TestAccess::Countdowns(*gi[0]).resumeCountdown, 0);
    Issue(0, Order(), units[0][4]);
    EXPECT_EQ(DrainQueued(), "p0 5 t0 " + UnitsText({4}) + ";");
    CCommand* batch[2] = {Order(300), Order(301)};
    pacing.paused = true;
    // The pause is set again first, because the order before has already lifted it; the batch has
    // to resume the game by itself.
    gi[0]->IssueCommandBatch(batch, 2);
    EXPECT_EQ(DrainQueued(), "p0 300 t0 " + UnitsText({0, 1}) + ";p0 301 t0 " + UnitsText({0, 1}) + ";");
    EXPECT_FALSE(pacing.paused);
    for (CCommand* c : batch)
        c->Release();
    CUnitDesign design;
    design.designNumber = 4;
    gi[0]->SubmitUnitDesign(design);
    gi[0]->SubmitChangedUnitDesign(design);
    EXPECT_EQ(DrainQueued(), "p0 design+ 4;p0 design* 4;");
    // A replayed session archive takes the session path until it has ended.
    GameSessionFlags() = 0x400;
    Issue(0, Order());
    EXPECT_EQ(ring.queued.size(), 1u);
    ring.queued.clear();
    // The second flag marks the replay as ended, and orders take the local path again: nothing
    // enters the ring and the world player gets the order at once.
    GameSessionFlags() = 0x400 | 0x10000;
    Issue(0, Order());
    EXPECT_TRUE(ring.queued.empty());
    EXPECT_EQ(DrainQueued().substr(0, 4), "p0 5");
    GameRecord().state = state;
}

// The fields get distinct, non-default values, so that one that is lost or swapped on the way
// shows up. The related design is set to 99 precisely because the message does not carry it: the
// receiver must end with -1.
CUnitDesign SampleDesign()
{
    CUnitDesign design;
    design.designNumber = 17;
    design.relatedDesign = 99;
    design.templateRef = playertest::PlayersTest::kUnitTemplate;
    design.flags = 0x100;
    design.time = 300;
    design.price = 1500;
    design.shieldIndex = 2;
    for (int i = 0; i < 16; ++i)
        design.identifier[i] = static_cast<uint8_t>(i * 7);
    design.parts[1][0] = playertest::PlayersTest::kUnitTemplate;
    design.extraPairs.Add(SDesignPair{3, 4});
    design.extraPairs.Add(SDesignPair{5, 6});
    design.name = u"Hornet";
    return design;
}

TEST_F(NetOrdersTest, DesignsTravelWholeOnceEveryPlayerWasHeard)
{
    const CUnitDesign design = SampleDesign();
    ring.sender = 0;
    gi[0]->SubmitUnitDesign(design);
    EXPECT_TRUE(ring.queued.empty());
    TestAccess::Net(*gi[0]).allPlayerInfo = 1;
    gi[0]->SubmitUnitDesign(design);
    gi[0]->SubmitChangedUnitDesign(design);
    ASSERT_EQ(ring.queued.size(), 2u);
    // Six characters of 2 bytes, two extra pairs of 8 bytes and 97 further bytes make 12 + 16 + 97
    // = 125.
    EXPECT_EQ(ring.queued[0].bytes.size(), 2u * 6 + 8 * 2 + 97);
    EXPECT_EQ(ring.queued[1].bytes[0], NetMessage::kChangedDesign);
    CUnitDesign back;
    ASSERT_EQ(
        gi[1]->UnpackUnitDesign(ring.queued[0].bytes.data(), static_cast<uint32_t>(ring.queued[0].bytes.size()), back),
        1);
    EXPECT_EQ(back.designNumber, 17);
    EXPECT_EQ(back.relatedDesign, -1) << "not carried";
    EXPECT_EQ(back.templateRef, design.templateRef);
    EXPECT_EQ(back.flags, design.flags);
    EXPECT_EQ(back.price, design.price);
    EXPECT_EQ(back.shieldIndex, 2);
    EXPECT_EQ(std::memcmp(back.identifier, design.identifier, 16), 0);
    EXPECT_EQ(back.parts[1][0], design.parts[1][0]);
    EXPECT_TRUE(back.extraPairs.SameAs(design.extraPairs));
    EXPECT_EQ(std::u16string(back.name.GetText()), u"Hornet");
    EXPECT_EQ(Deliver(), (std::vector<std::string>{"p0 design+ 17;", "p0 design* 17;"}));
}

TEST_F(NetOrdersTest, ADamagedDesignIsDropped)
{
    TestAccess::Net(*gi[0]).allPlayerInfo = 1;
    ring.sender = 0;
    gi[0]->SubmitUnitDesign(SampleDesign());
    const std::vector<uint8_t> good = ring.queued[0].bytes;
    ring.queued.clear();
    // The name starts behind the 92-byte header and the sample's two extra pairs of 8 bytes, at
    // byte 108. Giving SampleDesign another number of pairs moves it.
    const uint32_t nameAt = 92 + 16;
    // A size of 0 means that the value is written at the offset; any other size cuts the message
    // there instead. The six letters fill bytes 108 to 119, so the terminator case overwrites byte
    // 120 onwards, and a cut at 114 leaves three letters.
    const struct {
        const char* what;
        uint32_t offset;
        uint32_t value;
        size_t size;
    } cases[] = {
        {"template reference of no record", 16, 0x7FFF0001, 0},
        {"part reference of no record", 60, 0x00050777, 0},
        {"extra pairs beyond the message", 84, 1000, 0},
        {"name beyond the message", 88, 0x40000000, 0},
        {"no terminator", nameAt + 12, 0x00410041, 0},
        {"shorter than its header", 0, 0, 91},
        {"cut inside the name", 0, 0, nameAt + 6},
    };
    for (const auto& c : cases) {
        // Damage starts from a fresh copy each time, so a case fails for its own reason and not
        // for one left by the case before.
        std::vector<uint8_t> bad = good;
        if (c.size != 0)
            bad.resize(c.size);
        else
            PutU32(bad.data() + c.offset, c.value);
        for (int k = 0; k < kPeers; ++k)
            gi[k]->ApplyNetCommand(bad.data(), static_cast<uint32_t>(bad.size()), 0);
        EXPECT_EQ(DrainQueued(), "") << c.what;
    }
}

TEST_F(NetOrdersTest, MessagesOfUnknownSendersSessionKindsAndDamagedBytesAreIgnored)
{
    // Three kinds of message are collected as seeds: an order, a design and a player information.
    // The order comes first, and the checks below rely on it being seeds[0].
    Select(0, {0, 1, 2, 3, 4});
    Issue(0, Order());
    TestAccess::Net(*gi[0]).allPlayerInfo = 1;
    gi[0]->SubmitUnitDesign(SampleDesign());
    gi[0]->SendPlayerInformation();
    std::vector<testsupport::Bytes> seeds;
    for (const SPayload& p : ring.queued)
        seeds.push_back(p.bytes);
    ring.queued.clear();
    for (int sender : {-1, 16, 200, 5}) {
        gi[1]->ApplyNetCommand(seeds[0].data(), static_cast<uint32_t>(seeds[0].size()), sender);
        EXPECT_EQ(DrainQueued(), "") << "sender " << sender;
    }
    // These kinds are tried at the full length of an order and as a single byte, so the kind has
    // to be judged before anything behind it is read.
    for (uint8_t kind : {0xFD, 0xFE, 0xFF}) {
        std::vector<uint8_t> session = seeds[0];
        session[0] = kind;
        gi[1]->ApplyNetCommand(session.data(), static_cast<uint32_t>(session.size()), 0);
        gi[1]->ApplyNetCommand(&kind, 1, 0);
        EXPECT_EQ(DrainQueued(), "");
    }
    // No result is compared here, since a changed message may still form a valid order; the point
    // is that reading ends properly for any bytes and lengths. Draining after each message keeps
    // accepted orders from piling up.
    testsupport::FuzzReader(seeds, 3000, [&](const uint8_t* data, size_t size) {
        gi[1]->ApplyNetCommand(data, static_cast<uint32_t>(size), 0);
        DrainQueued();
    });
}

} // namespace
} // namespace ordertest
