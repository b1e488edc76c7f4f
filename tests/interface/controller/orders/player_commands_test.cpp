// Player commands built by the interface and interface commands executed on receipt.

#include "tests/interface/order_path_fixture.h"
#include "tests/interface/game_interface_access.h"

#include "core/text/translation.h"
#include "interface/session/net_messages.h"
#include "players/world/computer_players.h"
#include "players/world/world_player.h"
#include "support/owned_stream.h"
#include "world/game/game_record.h"
#include "world/world.h"

#include <functional>

namespace ordertest {
namespace {

// Covers both ends of the player command path. The Order calls of an interface must leave one
// filled command, together with the selected objects, in the world player's pending orders.
// Interface commands take the other way: Receive issues them as a given sender, picks the payload
// off the ring and has peer 0 execute it. Results are read from what the fixture records, such as
// the lines in host, the calls in ring.log and the rate in pacing; these records pile up unless a
// test clears them. The announcement tests at the end skip the ring and call the interface
// directly.
class PlayerCommandsTest : public OrderPathTest {
protected:
    // Issues an interface command from `sender` and lets peer 0 alone execute it (each peer has
    // its own pacing and world map in a real session).
    void Receive(int sender, uint16_t number, uint8_t b0 = 0, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0,
                 int32_t value = 0)
    {
        CCommand* command = new CCommand(number);
        const uint8_t bytes[4] = {b0, b1, b2, b3};
        // Only the first four bytes can be set from here. m_bytes is longer than that, as the
        // six-byte row for command 346 below shows.
        std::memcpy(command->m_bytes, bytes, 4);
        command->m_parameter = value;
        Issue(sender, command);
        // A failed assertion leaves only this helper, so the calling test runs on and its own
        // checks must hold without the command having been executed.
        ASSERT_EQ(ring.queued.size(), 1u);
        // Copied before the queue is cleared, because the element dies with it. The queue has to
        // be empty again for the size check of the next Receive.
        const SPayload p = ring.queued[0];
        ring.queued.clear();
        // The sender handed over is the one the ring recorded, not one named in the command's
        // bytes.
        gi[0]->ApplyNetCommand(p.bytes.data(), static_cast<uint32_t>(p.bytes.size()), p.sender);
    }
};

TEST_F(PlayerCommandsTest, BuildersFillTheirCommandsForTheSelection)
{
    GameSessionFlags() = 0;
    CGameInterface& g = *gi[1];
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Multi-byte values go in low byte first: 0x01020304 becomes {4, 3, 2, 1}. Of the key, bytes 1
    // to 6 are compared in m_bytes, 9 to 12 appear as the parameter 0x0C0B0A09 and 13 to 16 as
    // templateA 0x100F0E0D. Rows without a template expect templateA to stay -1. The relation
    // commands 340 to 342 put the local player 1 first, while the answer 343 starts with the other
    // player.
    const struct {
        std::function<void()> order;
        uint16_t number;
        std::vector<uint8_t> bytes;
        int32_t parameter;
        int32_t templateA;
    } cases[] = {
        {[&] { g.OrderDeleteDesign(41); }, 336, {0, 0, 0, 0}, 41, -1},
        {[&] { g.OrderMoveDesign(41, 0x01020304); }, 337, {4, 3, 2, 1}, 41, -1},
        {[&] { g.OrderDeclareEnemy(2); }, 340, {1, 2, 0, 0}, 0, -1},
        {[&] { g.OrderDeclareNeutral(2); }, 341, {1, 2, 0, 0}, 0, -1},
        {[&] { g.OrderRequestAlliance(0); }, 342, {1, 0, 0, 0}, 0, -1},
        {[&] { g.OrderAnswerAllianceRequest(2, 1); }, 343, {2, 1, 0, 1}, 0, -1},
        {[&] { g.OrderGiveSelectedUnits(2); }, 344, {2, 0, 0, 0}, 0, -1},
        {[&] { g.OrderGiveMoney(0, 500); }, 345, {0, 0, 0, 0}, 500, -1},
        {[&] { g.OrderChangeScript(key); }, 346, {1, 2, 3, 4, 5, 6}, 0x0C0B0A09, 0x100F0E0D},
        {[&] { g.OrderCancelPurchase(kUnitTemplate); }, 348, {0, 0, 0, 0}, 0, kUnitTemplate},
        {[&] { g.OrderSetResearchPaused(1); }, 349, {1, 0, 0, 0}, 0, -1},
        {[&] { g.OrderSetProductionPaused(0); }, 350, {0, 0, 0, 0}, 0, -1},
        {[&] { g.OrderUpgradeAllShields(); }, 351, {0, 0, 0, 0}, 0, -1},
        {[&] { g.OrderSetTransportDirection(6); }, 352, {6, 0, 0, 0}, 0, -1},
    };
    Select(1, {2, 3});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        c.order();
        CWorldPlayer& wp = *WorldPlayer(1);
        ASSERT_EQ(wp.pendingOrders.size(), 1u);
        const CCommand& command = *wp.pendingOrders[0].command;
        EXPECT_EQ(command.GetNumber(), c.number);
        EXPECT_EQ(std::vector<uint8_t>(command.m_bytes, command.m_bytes + c.bytes.size()), c.bytes);
        EXPECT_EQ(command.m_parameter, c.parameter);
        EXPECT_EQ(command.m_templateA, c.templateA);
        // The selection travels with every command in the table, even with those that concern no
        // object, such as giving money.
        EXPECT_EQ(wp.pendingOrders[0].objects.GetCount(), 2);
        // Empties the pending orders, so that the next row again finds exactly one.
        DrainQueued();
    }
    // Read once after the whole table, so the values show what all the orders together left
    // behind, not which order set them.
    EXPECT_EQ(TestAccess::Countdowns(g).dialogCountdown, 5);
    EXPECT_EQ(TestAccess::Countdowns(g).commandListRebuild, 1);
    EXPECT_EQ(TestAccess::Countdowns(g).descriptionCountdown, 0);
}

// A notice appears exactly when the rate changed. Command 164 stops at 50 and 165 takes off 5 but
// stops at 5, so 12 gives 7 and 7 gives 5; a rate of 3, already below that limit, is left alone
// and not raised.
TEST_F(PlayerCommandsTest, SpeedNoticesStopAtTheLimits)
{
    const struct {
        uint32_t before;
        uint16_t number;
        uint32_t after;
        bool notice;
    } cases[] = {
        {49, 164, 50, true}, {50, 164, 50, false}, {20, 166, 20, false}, {25, 166, 20, true},
        {12, 165, 7, true},  {7, 165, 5, true},    {5, 165, 5, false},   {3, 165, 3, false},
    };
    players[1]->SetName(u"Ann");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " " + std::to_string(c.number));
        pacing.rate = c.before;
        host.lines.clear();
        Receive(1, c.number);
        EXPECT_EQ(pacing.rate, c.after);
        EXPECT_EQ(host.lines.size(), c.notice ? 1u : 0u);
    }
    EXPECT_EQ(DrainQueued(), "") << "interface commands never reach the world player";
}

// Byte 0 tells pause (1) from resume (0). Both refresh the dialog, but only the pause writes a
// line.
TEST_F(PlayerCommandsTest, PauseNoticeNamesTheSenderInItsColour)
{
    players[2]->SetName(u"Bo");
    players[2]->SetSideColor(5);
    Receive(2, 163, 0);
    EXPECT_EQ(host.dialogRefreshes, 1);
    EXPECT_TRUE(host.lines.empty());
    Receive(2, 163, 1);
    EXPECT_EQ(host.dialogRefreshes, 2);
    ASSERT_EQ(host.lines.size(), 1u);
    // Without a language file the format is its key.
    EXPECT_EQ(host.lines[0], u"translateNetMessagePauseOn");
    // With one, the sender's name in its side colour fills the format.
    const std::string key = "translateNetMessagePauseOn";
    const std::u16string text = u"%s paused";
    // The length is given because the string would otherwise end before its zero byte.
    std::string file("LAN\0", 4);
    auto word = [&](uint32_t v) { file.append(reinterpret_cast<const char*>(&v), 4); };
    word(2);
    word(1);
    word(static_cast<uint32_t>(key.size()));
    file += key;
    // The key's length counts bytes, the text's counts 16-bit units: "%s paused" is written as 9
    // and followed by 18 bytes.
    word(static_cast<uint32_t>(text.size()));
    file.append(reinterpret_cast<const char*>(text.data()), 2 * text.size());
    testsupport::COwnedStream language(file);
    ASSERT_EQ(Translations().LoadFile(language), 1);
    Receive(2, 163, 1);
    // The translations are shared state, so they are cleared before the next assertion can end the
    // test.
    Translations().Clear();
    ASSERT_EQ(host.lines.size(), 2u);
    EXPECT_EQ(host.lines[1], u"<0xFF000105>Bo<*> paused") << "an opaque colour tag of eight digits";
}

TEST_F(PlayerCommandsTest, VoiceAndSignsUseTheSessionsSender)
{
    // The voice switch names player 2 but comes from player 1: player 1's setting changes.
    Receive(1, 169, 2, 0, 0, 1);
    EXPECT_EQ(ring.log, std::vector<std::string>{"voice 1 1"});
    // Signs: player 0 is allied with player 1, not with player 2.
    players[0]->allyMask = 0x2;
    CWorld& world = *WorldPlayer(0)->GetWorld();
    // Each row compares the real sender with a claimed one. Bit 1 of the mask 0x2 admits player 1.
    // Player 2 claiming to be player 1 is still refused, and player 0 sees its own sign although
    // its own bit is clear. The last row has to leave a sign, since the coordinates are read after
    // the loop.
    const struct {
        int sender;
        int32_t claimed;
        int signs;
    } cases[] = {{1, 1, 1}, {2, 2, 0}, {2, 1, 0}, {0, 0, 1}};
    for (const auto& c : cases) {
        world.signs.RemoveAll();
        Receive(c.sender, 264, 10, 12, 1, 0, c.claimed);
        EXPECT_EQ(world.signs.GetCount(), c.signs) << "sender " << c.sender;
    }
    EXPECT_EQ(world.signs[0].x, 10);
    EXPECT_EQ(world.signs[0].y, 12);
}

TEST_F(PlayerCommandsTest, OnlyTheHostOrTheLeaverAnnouncesThatAPlayerLeft)
{
    ring.host = 0;
    gi[0]->ResetPlayerInformation();
    // Player 0 and 1 have been heard from; 2 not yet.
    TestAccess::Net(*gi[0]).playerInfo[0].received = 1;
    TestAccess::Net(*gi[0]).playerInfo[1].received = 1;
    // Player 1 is neither the host nor the one leaving, so nothing may change.
    Receive(1, 170, 2);
    EXPECT_TRUE(ring.log.empty());
    EXPECT_EQ(TestAccess::Net(*gi[0]).playerInfo[2].present, 1);
    EXPECT_EQ(TestAccess::Net(*gi[0]).allPlayerInfo, 0);
    // The host may announce a departure, but slot 200 belongs to no player.
    Receive(0, 170, 200);
    EXPECT_TRUE(ring.log.empty());
    Receive(0, 170, 2);
    EXPECT_EQ(ring.log, std::vector<std::string>{"remove slot 2"});
    EXPECT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(TestAccess::Net(*gi[0]).playerInfo[2].present, 0);
    EXPECT_EQ(TestAccess::Net(*gi[0]).allPlayerInfo, 1) << "the player that was missing left";
}

// Here the leaver reports itself. Its slot goes, yet player 1 is present and unheard, so the
// information stays incomplete.
TEST_F(PlayerCommandsTest, ALeaverDoesNotCompleteTheInformationWhileAnotherIsMissing)
{
    gi[0]->ResetPlayerInformation();
    TestAccess::Net(*gi[0]).playerInfo[0].received = 1;
    Receive(2, 170, 2);
    EXPECT_EQ(ring.log, std::vector<std::string>{"remove slot 2"});
    EXPECT_EQ(TestAccess::Net(*gi[0]).allPlayerInfo, 0) << "player 1 is still missing";
}

// Peer 0's interface tells its player of relation changes that concern it, and of nothing else.
TEST_F(PlayerCommandsTest, DiplomacyChangesAreAnnouncedToTheLocalPlayerWhenItIsConcerned)
{
    CGameInterface& g = *gi[0];
    // Player 0 is the local one. Code 0 is shown whichever side it is on, codes 1 to 3 only when
    // it comes second, and code 4 only when it comes first.
    const struct {
        int a, b, code;
        const char16_t* line; // null: nothing shown
    } cases[] = {
        {0, 1, 0, u"translateDialogPlayerBecomeAlly"},    {1, 0, 0, u"translateDialogPlayerBecomeAlly"},
        {1, 0, 1, u"translateDialogPlayerBecomeNeutral"}, {0, 1, 1, nullptr},
        {1, 0, 2, u"translateDialogPlayerBecomeEnemy"},   {0, 1, 2, nullptr},
        {1, 0, 3, u"translateDialogAllianceRequest"},     {0, 1, 3, nullptr},
        {0, 1, 4, u"translateDialogAllianceRejected"},    {1, 0, 4, nullptr},
        {1, 2, 2, nullptr} /* between two others */,      {0, 9, 0, nullptr} /* no such player */,
    };
    for (const auto& c : cases) {
        host.lines.clear();
        g.AnnounceDiplomacyChange(c.a, c.b, c.code);
        if (c.line == nullptr) {
            EXPECT_TRUE(host.lines.empty()) << c.a << " " << c.b << " " << c.code;
        } else {
            ASSERT_EQ(host.lines.size(), 1u) << c.a << " " << c.b << " " << c.code;
            EXPECT_EQ(host.lines[0], c.line);
        }
    }
    // Two computer players make no line at all.
    players[0]->playerType = 2;
    players[1]->playerType = 2;
    host.lines.clear();
    // The same call gave a line in the table above, so the player types alone silence it.
    g.AnnounceDiplomacyChange(1, 0, 2);
    EXPECT_TRUE(host.lines.empty());
}

// A computer player whose first option bit is clear keeps its diplomacy quiet; so does every
// campaign with one of the two special archive tags.
TEST_F(PlayerCommandsTest, QuietComputerPlayersAndSpecialCampaignsAnnounceNothing)
{
    CGameInterface& g = *gi[0];
    players[1]->playerType = 2;
    CWorldPlayer* computer = players[1]->GetWorldPlayer(0);
    ASSERT_NE(computer, nullptr);
    computer->aiPlayer = new CRefPersistent;
    struct SWordReader final : IAIOptionReader {
        uint32_t word = 0;
        uint32_t OptionWord(CRefPersistent&) override { return word; }
    } reader;
    // The context now points at a local object, so it must be unbound before the test returns.
    ProgramContext().Bind<IAIOptionReader>(&reader);
    // The words differ only in bit 0, and the expected number of lines equals the word: none for
    // 0, one for 1.
    for (uint32_t word : {0u, 1u}) {
        reader.word = word;
        host.lines.clear();
        g.AnnounceDiplomacyChange(0, 1, 4);
        EXPECT_EQ(host.lines.size(), size_t(word)) << "option word " << word;
    }
    // The reader still answers 1 here, so the silence comes from the campaign tag and not from the
    // option bit.
    for (int32_t tag : {14, 18}) {
        GameRecord().campaignTag = tag;
        host.lines.clear();
        g.AnnounceDiplomacyChange(1, 0, 2);
        EXPECT_TRUE(host.lines.empty()) << tag;
    }
    GameRecord().campaignTag = -1;
    ProgramContext().Bind<IAIOptionReader>(nullptr);
    computer->aiPlayer->Release();
    computer->aiPlayer = nullptr;
}

// Two texts are offered in each round, but the empty one never makes a line, so the switch yields
// one line or none.
TEST_F(PlayerCommandsTest, TalkTextsReachTheConsoleWhileTheSwitchIsOn)
{
    CGameInterface& g = *gi[0];
    const int32_t before = ControllerFlags().showPlayerTalkDescription;
    for (int32_t on : {1, 0}) {
        ControllerFlags().showPlayerTalkDescription = on;
        host.lines.clear();
        g.ShowTalkText(u"Unit ready.");
        g.ShowTalkText(u"");
        EXPECT_EQ(host.lines.size(), on != 0 ? 1u : 0u);
    }
    // The flag is global. The checks above are EXPECTs, which do not leave the test, so this
    // restore is reached even when they fail.
    ControllerFlags().showPlayerTalkDescription = before;
}

} // namespace
} // namespace ordertest
