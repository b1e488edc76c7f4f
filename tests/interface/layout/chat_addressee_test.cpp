// The chat line's addressees in a network game: Up and Down step through everybody, the allies,
// the allies with the neutral players and the single players, each only while somebody of them
// can receive; the label names the addressee, a single player in the player's colour.

#include "interface/layout/chat_addressee.h"

#include <gtest/gtest.h>

#include <string>

namespace chat_addressee_test {

// Player 0 is the local one; the others as given.
SChatRoster Roster(std::initializer_list<int> receivers, uint16_t allies = 0, uint16_t neutral = 0)
{
    SChatRoster roster;
    roster.localPlayer = 0;
    roster.canReceive[0] = true;
    roster.allianceMask = allies;
    roster.neutralMask = neutral;
    for (int n : receivers) {
        roster.canReceive[n] = true;
        roster.colour[n] = 0xFF112233u + uint32_t(n);
        roster.name[n] = u"P" + std::u16string(1, char16_t(u'0' + n));
    }
    return roster;
}

struct SStep {
    int32_t index;
    uint16_t mask;
};

// The addressees reached by stepping `count` times from index 0.
std::vector<SStep> Steps(const SChatRoster& roster, bool forward, int count, std::vector<std::u16string>* labels)
{
    std::vector<SStep> steps;
    int32_t index = 0;
    uint16_t mask = 0;
    for (int i = 0; i < count; ++i) {
        const std::u16string label = CycleChatAddressee(roster, &index, &mask, forward);
        steps.push_back({index, mask});
        if (labels != nullptr)
            labels->push_back(label);
    }
    return steps;
}

TEST(ChatAddressee, UpAndDownStepThroughThoseThatCanReceive)
{
    struct SCase {
        const char* name;
        SChatRoster roster;
        bool forward;
        std::vector<std::pair<int32_t, uint16_t>> expected;
    };
    const SCase cases[] = {
        // Two players, no allies: Up from everybody skips 1 and 2 and names the other player,
        // another Up comes back to everybody.
        {"two players without allies", Roster({1}), true, {{4, 0x2}, {0, 0xFFFF}, {4, 0x2}}},
        {"the same the other way", Roster({1}), false, {{4, 0x2}, {0, 0xFFFF}}},
        // An ally and a neutral player: the allies, then the allies with the neutral ones, then
        // each player, the local one left out.
        {"an ally, a neutral player and an enemy",
         Roster({1, 2, 3}, 0x2, 0x4),
         true,
         {{1, 0x2}, {2, 0x6}, {4, 0x2}, {5, 0x4}, {6, 0x8}, {0, 0xFFFF}}},
        // A computer player or a defeated one cannot receive: only player 3 is left.
        {"only the last player receives", Roster({3}, 0x4), true, {{6, 0x8}, {0, 0xFFFF}}},
    };
    for (const SCase& c : cases) {
        const std::vector<SStep> steps = Steps(c.roster, c.forward, int(c.expected.size()), nullptr);
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].index, c.expected[i].first) << c.name << " step " << i;
            EXPECT_EQ(steps[i].mask, c.expected[i].second) << c.name << " step " << i;
        }
    }
}

TEST(ChatAddressee, NobodyLeftGivesNoAddresseeAndTheOnlyOneStays)
{
    // Every other player defeated: none, and the line does not open.
    SChatRoster alone = Roster({});
    int32_t index = 0;
    uint16_t mask = 0xFFFF;
    EXPECT_EQ(CycleChatAddressee(alone, &index, &mask, true), u"");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(mask, 0);
    // The line opens one step back and forward again: the addressee stays while it receives.
    SChatRoster two = Roster({5});
    index = 8 - 1;
    CycleChatAddressee(two, &index, &mask, true);
    EXPECT_EQ(index, 8);
    EXPECT_EQ(mask, 1u << 5);
    // A player who left: the next one that can receive.
    two.canReceive[5] = false;
    two.canReceive[6] = true;
    index = 8 - 1;
    CycleChatAddressee(two, &index, &mask, true);
    EXPECT_EQ(index, 9);
}

TEST(ChatAddressee, ASinglePlayerIsNamedInThePlayersColour)
{
    // Without translations the key stands for its text; the name takes the place of "%s" when the
    // translation has one, so here the colour tag goes round the key alone.
    SChatRoster roster = Roster({2});
    int32_t index = 4;
    uint16_t mask = 0;
    const std::u16string label = CycleChatAddressee(roster, &index, &mask, true);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(label.rfind(u"<0xff112235>", 0), 0u) << std::string(label.begin(), label.end());
    EXPECT_EQ(label.substr(label.size() - 3), u"<*>");
    // With the voice client active the keys name voice and chat together.
    roster.voice = true;
    index = 0;
    const std::u16string all = CycleChatAddressee(roster, &index, &mask, false);
    EXPECT_NE(all.find(u"NetVoice"), std::u16string::npos) << std::string(all.begin(), all.end());
}

} // namespace chat_addressee_test
