// The official game-type identifiers of "gamescripts.txt": one identifier a line, blanks trimmed,
// each field little-endian as the bytes of a key; lines that are not one whole identifier are
// skipped, and a damaged file never reads past its end.

#include "screens/game_settings/skirmish_lists.h"

#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game_type_keys_test {

std::string Hex(const SKey16& key)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : key.bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(GameTypeKeys, EachLineHoldsOneIdentifierInTheKeysByteOrder)
{
    const std::vector<SKey16> keys = ParseGameTypeKeys("6a1f3c20-5b7d-4e19-8c2a-3d4e5f607182\n"
                                                       "  \t00000001-0002-0003-0405-060708090a0b \r\n"
                                                       "\n"
                                                       "not an identifier\n"
                                                       "6a1f3c20-5b7d-4e19-8c2a-3d4e5f6071\n"      // too short
                                                       "6a1f3c20-5b7d-4e19-8c2a-3d4e5f607182 x\n"  // more after it
                                                       "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF");     // no line end
    ASSERT_EQ(keys.size(), 3u);
    // The sample's skirmish game type carries this key.
    EXPECT_EQ(Hex(keys[0]), "203c1f6a7d5b194e8c2a3d4e5f607182");
    EXPECT_EQ(Hex(keys[1]), "01000000020003000405060708090a0b");
    EXPECT_EQ(Hex(keys[2]), std::string(32, 'f'));
}

TEST(GameTypeKeys, DamagedFilesAreReadSafely)
{
    const std::string text = "6a1f3c20-5b7d-4e19-8c2a-3d4e5f607182\n00000001-0002-0003-0405-060708090a0b\n";
    testsupport::FuzzReader({testsupport::Bytes(text.begin(), text.end())}, 400, [](const uint8_t* data, size_t size) {
        const std::vector<SKey16> keys = ParseGameTypeKeys(std::string(reinterpret_cast<const char*>(data), size));
        EXPECT_LE(keys.size(), size / 36 + 1);
    });
}

} // namespace game_type_keys_test
