// Damaged calls of the text built-ins: any member of any family, of both types, with argument
// words that name the key, a UTF-16 text (unterminated, overlong or odd-sized), nothing, or a
// random value, must neither crash nor read out of bounds, and may only touch the texts of the
// worlds that exist.
#include "tests/players/texts/text_builtins_fixture.h"

#include <gtest/gtest.h>

#include "players/player.h"
#include "players/texts/text_builtin_frame.h"
#include "players/texts/text_builtins.h"
#include "players/world/world_player.h"
#include "support/fuzz.h"

namespace text_builtins_fuzz_test {
namespace {

using namespace texttest;

// The indices a call may name: the twelve families and the plain and key-only forms.
int IndexFrom(uint32_t value)
{
    static const int kSingles[] = {1098, 1099, 1116, 1117, 1118, 2160};
    const uint32_t families = 12 * 126;
    value %= families + uint32_t(std::size(kSingles));
    if (value >= families)
        return kSingles[value - families];
    const int first = value < 5 * 126 ? 438 : 1254 - 5 * 126;
    return first + int(value);
}

TEST_F(TextBuiltinsTest, FuzzedCallsStayInBounds)
{
    CWorld* world = EnterMissionWorld(0);
    Call(2154, world, {0, 0, 10, 10});
    CWorldPlayer* player = EnterPlayer(0)->GetWorldPlayer(0);
    ASSERT_NE(player, nullptr);
    player->GetOwner()->isLocal = 1;
    const uint32_t playerHandle = handles.HandleOf(static_cast<CRefPersistent*>(player));
    const uint32_t missionHandle = MissionOf(world).Handle();
    const uint32_t key = memory.Key("K<%0><%1><%2><%3><%4><%5><%6>");

    testsupport::Bytes seed;
    for (int i = 0; i < 64; ++i)
        seed.push_back(uint8_t(i * 37 + 11));
    testsupport::Bytes wideSeed(seed);
    wideSeed.insert(wideSeed.end(), 9000, uint8_t('w'));

    testsupport::FuzzReader({seed, wideSeed}, 1500, [&](const uint8_t* data, size_t size) {
        auto byte = [&](size_t i) { return i < size ? data[i] : uint8_t(0); };
        auto word = [&](size_t i) {
            return uint32_t(byte(i)) | uint32_t(byte(i + 1)) << 8 | uint32_t(byte(i + 2)) << 16 |
                   uint32_t(byte(i + 3)) << 24;
        };
        // The UTF-16 text is what follows the words, as many units as there are, unterminated.
        const size_t wordsEnd = 4 + 16 * 4;
        std::u16string wide;
        for (size_t i = wordsEnd; i + 1 < size; i += 2)
            wide.push_back(char16_t(data[i] | data[i + 1] << 8));
        memory.wide.clear();
        const uint32_t text = memory.Wide(wide);

        const int index = IndexFrom(word(0));
        const int count = GetBuiltinDescriptor(index).WordCount();
        std::vector<uint32_t> words;
        for (int i = 0; i < count; ++i) {
            const uint32_t raw = word(4 + size_t(i) * 4);
            switch (raw & 7) {
            case 0:
                words.push_back(0);
                break;
            case 1:
                words.push_back(key);
                break;
            case 2:
                words.push_back(text);
                break;
            case 3:
                words.push_back(index < 1254 ? playerHandle : missionHandle);
                break;
            default:
                words.push_back(i == 0 ? (index < 1254 ? playerHandle : missionHandle) : raw >> 3);
                break;
            }
        }
        CallWords(index, words);
    });
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_LE(board.Toolbar(0, slot)->text.GetLength(), 7 * textbuiltins::kMaxStringUnits + 64);
        EXPECT_GE(board.Toolbar(0, slot)->colour, -1);
        EXPECT_LT(board.Toolbar(0, slot)->colour, 16);
    }
    EXPECT_LE(MissionOf(world).Goals().GetCount(), CMissionScript::kMaxGoals);
}

} // namespace
} // namespace text_builtins_fuzz_test
