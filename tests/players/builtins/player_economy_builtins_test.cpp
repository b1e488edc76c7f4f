// The player built-ins of money, limits, recycling, diplomacy and identity, called as a script
// calls them with a world player as the receiver.
#include "tests/players/players_fixture.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/text/screen_print.h"
#include "platform/x86/guest_handles.h"
#include "script/builtins/native_table.h"
#include "tests/script/script_test_fakes.h"
#include "world/missions/mission_manager.h"

namespace playertest {
namespace economy_builtins_test {

// Calls the built-ins by index through CallFromHost and checks three things: the returned word,
// the fields of the player objects and the text the printer recorded. Call puts the receiver's
// handle in front of the arguments and clears the printer, so Reported speaks of the latest call.
// SetUp makes four players in world 0 and installs an interface that records diplomacy
// announcements in order. A receiver of -1 goes out as handle word 0, which is how the tests reach
// the path without a player.
constexpr int kAddMoney = 1250, kSetMoney = 1249, kGetMoney = 1248, kGetMoneyCollected = 1203;
constexpr int kSetAlly = 1245, kSetNeutral = 1246, kSetEnemy = 1247;
constexpr int kIsNeutral = 1136, kIsAlly = 1137, kIsEnemy = 1138;

// Keeps the announcements as {a, b, code} in call order, so one comparison of the list checks the
// players, the codes and the sequence together.
class AnnouncingInterface : public IGameInterface {
public:
    void AnnounceDiplomacyChange(int a, int b, int code) override { announced.push_back({a, b, code}); }
    std::vector<std::array<int, 3>> announced;
};

class PlayerEconomyBuiltinsTest : public PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        ProgramContext().Bind<CGuestHandles>(&handles);
        EnterWorld(0, 0, 0, 64, 64);
        // Players 0 and 1 are human, 2 and 3 computer players.
        for (int i = 0; i < 4; ++i) {
            // The type is 1 for the human players and 16 for the computer ones. A null player
            // fails the ASSERT, and a fatal failure in SetUp keeps the test body from running on a
            // null pointer.
            players[i] = CreatePlayerObject(i, i, 0, i < 2 ? 1 : 16, i == 0 ? 1 : 0, 0, nullptr);
            ASSERT_NE(players[i], nullptr);
        }
        GameRecord().interface = &gi;
    }
    void TearDown() override
    {
        // The game record and the context hold plain pointers to members of this fixture, so both
        // are cleared before the base tears down and the members are destroyed.
        GameRecord().interface = nullptr;
        ProgramContext().Bind<CGuestHandles>(nullptr);
        PlayersTest::TearDown();
    }
    uint32_t Handle(int player)
    {
        // A script names a player by its world player in world 0, not by the CPlayer, and the
        // handle is asked for through the CRefPersistent base.
        return handles.HandleOf(static_cast<CRefPersistent*>(players[player]->GetWorldPlayer(0)));
    }
    CWorldPlayer& WorldPlayer(int player) { return *players[player]->GetWorldPlayer(0); }
    // Calls the built-in with player `receiver`'s world player (-1: none) and the arguments.
    int32_t Call(int index, int receiver, std::vector<uint32_t> args)
    {
        // Word 0 is the receiver: Call(kSetMoney, 0, {100}) sends {Handle(0), 100}.
        std::vector<uint32_t> words{receiver >= 0 ? Handle(receiver) : 0};
        words.insert(words.end(), args.begin(), args.end());
        printer.m_text.clear();
        // The result word is read as signed, so 0xFFFFFFEC comes back as -20.
        return int32_t(CallFromHost(index, words, &memory).result);
    }
    bool Reported(const std::string& name) const
    {
        // A report contains "(handle)->Name(". The closing "(" in the pattern keeps GetMoney from
        // matching a report of GetMoneyCollected.
        return printer.m_text.find(")->" + name + "(") != std::string::npos;
    }
    static uint16_t Bit(int i) { return uint16_t(1u << i); }

    CGuestHandles handles;
    CFakeGuestMemory memory;
    CRecordingPrinter printer;
    AnnouncingInterface gi;
    CPlayer* players[4] = {};
};

TEST_F(PlayerEconomyBuiltinsTest, MoneyBuiltinsAddTheirAmountToTheCollectedTotals)
{
    CWorldPlayer& me = WorldPlayer(0);
    // Starting at 40 tells adding from overwriting: 40 + 100 gives 140, where a plain store would
    // leave 100.
    me.statistics.words[0] = 40;
    me.statistics.words[2] = 40;
    Call(kSetMoney, 0, {100});
    EXPECT_EQ(players[0]->money, 100);
    EXPECT_EQ(me.statistics.words[0], 140) << "the new amount, not the difference";
    EXPECT_EQ(me.statistics.words[2], 140);
    Call(kSetMoney, 0, {30});
    // The totals go 140 + 30 = 170, then 170 - 50 = 120, while the money goes 30 - 50 = -20. A
    // negative amount therefore lowers the collected totals too.
    Call(kAddMoney, 0, {uint32_t(-50)});
    EXPECT_EQ(Call(kGetMoney, 0, {}), -20) << "money may go negative";
    EXPECT_EQ(Call(kGetMoneyCollected, 0, {}), 120);
    EXPECT_EQ(me.statistics.words[2], 120);
    EXPECT_EQ(me.statistics.words[1], 0);
    // Totals wrap as 32-bit words.
    players[0]->money = 0x7FFFFFFF;
    Call(kAddMoney, 0, {1});
    EXPECT_EQ(players[0]->money, int32_t(0x80000000));
    EXPECT_TRUE(printer.m_text.empty());

    // A missing receiver: the report with receiver word 0, nothing changed.
    for (int index : {kSetMoney, kAddMoney}) {
        Call(index, -1, {5});
        EXPECT_TRUE(Reported(GetBuiltinDescriptor(index).name));
        EXPECT_NE(printer.m_text.find("(00000000)->"), std::string::npos);
    }
    EXPECT_EQ(Call(kGetMoney, -1, {}), 0);
    EXPECT_TRUE(Reported("GetMoney"));
}

TEST_F(PlayerEconomyBuiltinsTest, LimitsAreStoredUncheckedPerGroup)
{
    // Get, set, enable per group: civil buildings, military buildings, civil units, military units.
    const struct {
        // Index of the getter; the setter is the next index and the enabling call the one after,
        // so 1191 goes with 1192 and 1193.
        int get;
        SLimitGroup CPlayer::*group;
    } groups[] = {{1191, &CPlayer::civilBuildingsLimit},
                  {1194, &CPlayer::militaryBuildingsLimit},
                  {1197, &CPlayer::civilUnitsLimit},
                  {1200, &CPlayer::militaryUnitsLimit}};
    // Moves down by 10 per group (-5, -15, -25, -35), so a write that landed in another group
    // would not match that group's expected value.
    int32_t value = -5;
    for (const auto& g : groups) {
        EXPECT_EQ(Call(g.get, 1, {}), 50000) << "a fresh player";
        Call(g.get + 1, 1, {uint32_t(value)});
        Call(g.get + 2, 1, {uint32_t(value - 1)});
        EXPECT_EQ(Call(g.get, 1, {}), value);
        // The switch keeps the whole word, -6 in the first round, rather than being folded to 0 or
        // 1.
        EXPECT_EQ((players[1]->*g.group).enabled, value - 1);
        EXPECT_EQ((players[1]->*g.group).count, 0);
        value -= 10;
        Call(g.get + 1, -1, {1});
        EXPECT_TRUE(Reported(GetBuiltinDescriptor(g.get + 1).name));
        EXPECT_EQ(printer.m_text.find("->" + std::string(GetBuiltinDescriptor(g.get + 1).name) + "(1"),
                  std::string::npos)
            << "no argument in the report";
    }
}

TEST_F(PlayerEconomyBuiltinsTest, RecyclePercentsKeepTheirLowByte)
{
    // Kind -1 sets the percent for the whole range at once; kinds 0, 4 and 18 are read back below.
    // Kind 19 is past the end and reads as 0.
    Call(1174, 0, {uint32_t(-1), 75});
    EXPECT_EQ(Call(1173, 0, {18}), 75);
    EXPECT_EQ(Call(1173, 0, {0}), 75);
    EXPECT_EQ(Call(1173, 0, {19}), 0);
    Call(1174, 0, {3, 300});
    // 300 is 256 + 44, so its low byte is 44. In the same way 256 is stored as 0 further down.
    EXPECT_EQ(Call(1173, 0, {3}), 44);
    Call(1174, 0, {19, 10});
    EXPECT_EQ(Call(1173, 0, {4}), 75) << "kind 19 changes nothing";
    Call(1172, 0, {256});
    EXPECT_EQ(Call(1171, 0, {}), 0);
    EXPECT_TRUE(printer.m_text.empty());
    Call(1174, -1, {1, 2});
    EXPECT_NE(printer.m_text.find("(00000000)->SetBuildingTypeRecyclePercent("), std::string::npos);
}

TEST_F(PlayerEconomyBuiltinsTest, DeclarationsRunThePlayerCommandsAtOnce)
{
    players[0]->FormAlliance(Bit(1));
    // The alliance is set up directly on the player, and its announcements are dropped so that the
    // list below starts with the first built-in.
    gi.announced.clear();
    // Breaking an alliance is mutual.
    Call(kSetEnemy, 0, {Handle(1)});
    EXPECT_EQ(players[0]->enemyMask & Bit(1), Bit(1));
    EXPECT_EQ(players[1]->enemyMask & Bit(0), Bit(0));
    // A declaration against a neutral player is one-sided.
    players[0]->MakeNeutral(Bit(2));
    // Neutrality is set from both sides, so that the declaration that follows can change player
    // 0's view and leave player 2's as it was.
    players[2]->MakeNeutral(Bit(0));
    Call(kSetEnemy, 0, {Handle(2)});
    EXPECT_NE(Call(kIsEnemy, 0, {Handle(2)}), 0);
    EXPECT_NE(Call(kIsNeutral, 2, {Handle(0)}), 0);
    Call(kSetNeutral, 0, {Handle(1)});
    EXPECT_EQ(Call(kIsNeutral, 0, {Handle(1)}), 2) << "the player bit, not 1";

    // Towards a computer player that accepts: the alliance at once; towards a human: an offer.
    Call(kSetAlly, 3, {Handle(2)});
    // The answer is the other player's bit: 4 for player 2, and 8 for player 3 in the opposite
    // direction.
    EXPECT_EQ(Call(kIsAlly, 3, {Handle(2)}), 4);
    EXPECT_EQ(Call(kIsAlly, 2, {Handle(3)}), 8);
    Call(kSetAlly, 0, {Handle(1)});
    EXPECT_EQ(Call(kIsAlly, 0, {Handle(1)}), 0);
    // An offer leaves the ally masks alone and is noted on both sides: as sent by player 0 and as
    // received by player 1.
    EXPECT_EQ(players[0]->allianceOffersSent, Bit(1));
    EXPECT_EQ(players[1]->allianceOffersReceived, Bit(0));
    // With itself nothing changes.
    const uint16_t allies = players[0]->allyMask;
    Call(kSetAlly, 0, {Handle(0)});
    EXPECT_EQ(players[0]->allyMask, allies);
    EXPECT_NE(Call(kIsAlly, 0, {Handle(0)}), 0) << "a player is its own friend";
    // Entries are {from, to, code}. In this run code 2 goes with SetEnemy, 1 with SetNeutral, 0
    // with the alliance made at once and 3 with the offer. The direct MakeNeutral calls and the
    // call of player 0 on itself add no entry.
    EXPECT_EQ(gi.announced, (std::vector<std::array<int, 3>>{{0, 1, 2}, {0, 2, 2}, {0, 1, 1}, {3, 2, 0}, {0, 1, 3}}));
    EXPECT_TRUE(printer.m_text.empty());

    // A missing player on either side: the report, nothing run; the tests answer 0 quietly.
    Call(kSetEnemy, 0, {0});
    EXPECT_TRUE(Reported("SetEnemy"));
    Call(kSetAlly, -1, {Handle(1)});
    EXPECT_TRUE(Reported("SetAlly"));
    EXPECT_EQ(gi.announced.size(), 5u);
    EXPECT_EQ(Call(kIsAlly, -1, {Handle(1)}), 0);
    EXPECT_EQ(Call(kIsEnemy, 0, {0}), 0);
    EXPECT_TRUE(printer.m_text.empty());
}

TEST_F(PlayerEconomyBuiltinsTest, GiveSwitchesAndIdentity)
{
    EXPECT_EQ(Call(1121, 1, {}), 1);
    EXPECT_EQ(Call(1140, 1, {}), 1);
    Call(1122, 1, {0});
    Call(1141, 1, {7});
    EXPECT_EQ(players[1]->canGiveUnits, 0);
    // The switch stores 7 as given; it is not reduced to 1.
    EXPECT_EQ(players[1]->canGiveMoney, 7);
    Call(1122, -1, {3});
    EXPECT_EQ(Call(1121, -1, {}), 0);
    EXPECT_TRUE(printer.m_text.empty()) << "the switches answer quietly";

    // 1186 answers player 3's bit, 1 << 3 = 8, while 1185 answers the plain number 3.
    EXPECT_EQ(Call(1186, 3, {}), 8);
    EXPECT_EQ(Call(1185, 3, {}), 3);
    Call(1183, 3, {16});
    // Side colours end at 15, so 16 is refused and the colour from before the call, 3, stays.
    EXPECT_EQ(Call(1184, 3, {}), 3) << "16 is no side colour";
    Call(1183, 3, {15});
    EXPECT_EQ(Call(1184, 3, {}), 15);
    players[3]->race = 2;
    EXPECT_EQ(Call(1170, 3, {}), 2);
    EXPECT_TRUE(printer.m_text.empty());
    Call(1186, -1, {});
    EXPECT_TRUE(Reported("GetIFF"));

    Call(1205, 2, {memory.StoreText("translateNoSuchName")});
    EXPECT_EQ(std::u16string(players[2]->GetName()), u"translateNoSuchName") << "a key without a translation is itself";
    const uint32_t name = uint32_t(Call(1204, 2, {}));
    ASSERT_NE(name, 0u);
    // UTF-16 characters ending in a zero character.
    const std::string& stored = memory.m_texts[name];
    // The name has 19 characters, so the expected size is 2 * 19 + 1 = 39 bytes. The low byte of a
    // character comes first: 't', then zero.
    ASSERT_EQ(stored.size(), 2 * std::strlen("translateNoSuchName") + 1);
    EXPECT_EQ(stored[0], 't');
    EXPECT_EQ(stored[1], '\0');
    EXPECT_EQ(stored.back(), '\0');
    // A null text is reported like a missing player, and the former name stays.
    Call(1205, 2, {0});
    EXPECT_TRUE(Reported("SetName"));
    EXPECT_EQ(std::u16string(players[2]->GetName()), u"translateNoSuchName");
}

} // namespace economy_builtins_test
} // namespace playertest
