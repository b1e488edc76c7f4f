// Campaign and global built-ins called with arguments a script may pass: any words, null and
// unreadable text addresses and texts of any bytes, in any order, in a game and in the front end.
// Nothing crashes or reads out of bounds (the sanitizers), at most one interface controller ever
// lives, side colours stay 0..15, the interface flags change only in their own bits and the part
// mask only in its 27.
#include "tests/players/campaign/campaign_front_fixture.h"

#include <gtest/gtest.h>

#include "support/fuzz.h"
#include "world/missions/mission_manager.h"

namespace campaign_front_test {
namespace {

constexpr int kIndices[] = {410, 411, 412, 413, 414, 415, 416, 417, 418, 421, 422, 423, 424, 426, 427, 428, 429, 430,
                            431, 432, 433, 434, 435, 436, 437, 2212, 2213, 2214, 2215, 2216, 2221, 2222, 2223, 2226,
                            2227, 2228, 2250};

// Reads the input front to back; zeros once it runs out.
class CInput {
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t Word()
    {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w |= uint32_t(Byte()) << (8 * i);
        return w;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

TEST_F(CampaignFrontTest, ScriptArgumentsOfAnyKindAreHandledWithinTheirRanges)
{
    EnterWorld(0, 0, 0, 64, 64);
    EnterWorld(2, 64, 0, 64, 64);
    EnterPlayer(0);
    EnterPlayer(5);

    std::vector<testsupport::Bytes> seeds;
    // Each call: an index byte, then per parameter a word (ints) or a kind byte and text (strings).
    seeds.push_back({32, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 1, 'x', 0, 33, 0, 0, 0, 0, 2, 0, 0, 0});
    seeds.push_back({19, 5, 0, 0, 0, 1, 0, 0, 0, 200, 0, 0, 0, 100, 0, 0, 0, 64, 0, 0, 0, 255, 255, 255, 255, 1,
                     0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0});
    seeds.push_back({0xFF, 25, 2, 4, 'P', 'a', 'r', 's', 1, 3, 2, 2, 'A', 'B', 0xFF, 6, 0, 0, 0, 0});
    seeds.push_back({9, 10, 0, 0, 0, 14, 1, 0, 0, 0, 12, 2, 5, 'K', 'e', 'y', 0, 0});

    testsupport::FuzzReader(seeds, 3000, [&](const uint8_t* data, size_t size) {
        CInput in(data, size);
        for (int calls = 0; calls < 64 && !in.AtEnd(); ++calls) {
            const uint8_t pick = in.Byte();
            if (pick == 0xFF) { // switch between a game and the front end
                GameRecord().state = GameRecord().state == eGameFrontEnd ? eGameCampaign : eGameFrontEnd;
                continue;
            }
            const int index = kIndices[pick % std::size(kIndices)];
            const SBuiltinDescriptor& d = GetBuiltinDescriptor(index);
            std::vector<uint32_t> words;
            for (int p = 0; p < d.ParamCount(); ++p) {
                if (d.params[size_t(p)] != EScriptType::Str) {
                    words.push_back(in.Word());
                    continue;
                }
                const uint8_t kind = in.Byte() % 3;
                if (kind == 0) {
                    words.push_back(0);
                } else if (kind == 1) {
                    words.push_back(0xDEAD0000u);
                } else {
                    std::string text;
                    for (uint8_t n = in.Byte() % 40; n > 0; --n)
                        text.push_back(char(in.Byte() | 1)); // no NUL inside a text
                    words.push_back(Str(text.c_str()));
                }
            }
            CallFromHost(index, words, &memory);
        }
        EXPECT_LE(interfaces.alive, 1);
        for (int i = 0; i < kPlayerSlots; ++i)
            if (const CPlayer* player = GetPlayerSlot(i)) {
                EXPECT_GE(player->GetSideColor(), 0);
                EXPECT_LT(player->GetSideColor(), 16);
            }
        EXPECT_EQ(GetPlayerSlot(15), nullptr) << "CreatePlayer never makes player 15";
        EXPECT_EQ(views.flags & ~((1u << 21) | (1u << 23) | (1u << 24)), 0u);
        EXPECT_EQ(MissionManager().State().interfaceFlags & ~((1u << 27) - 1), 0u);
        GameRecord().state = eGameCampaign;
        views.log.clear();
        screens.log.clear();
        sounds.log.clear();
        memory.m_texts.clear();
    });
}

} // namespace
} // namespace campaign_front_test
