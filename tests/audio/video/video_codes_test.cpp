/*
 * Checks the constant code tables as data, without running a decoder. The first test turns each
 * table into plain bit strings, adds the special codes that share its code space, and then
 * compares the strings pairwise and sums the share of bit space they cover. After that it checks
 * the decoded values the tables carry. The second test checks that the coefficient scan is a
 * permutation of the 64 block positions.
 */
#include "audio/video/video_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drops the spaces that group digits in a code, so that the string's length is the code's length
// in bits, which the coverage sum relies on.
std::string Bits(const char* code)
{
    std::string s;
    for (const char* c = code; *c != '\0'; ++c)
        if (*c != ' ')
            s += *c;
    return s;
}

} // namespace

// Each code table is prefix-free and leaves exactly the gaps the format leaves (counted as the
// share of all bit strings that no code starts), so a mistyped code shows as an overlap or a
// changed gap.
TEST(VideoCodes, TablesArePrefixFreeWithTheirKnownGaps)
{
    struct STable {
        const char* name;
        std::vector<std::string> codes;
        double gap;
    };
    auto codesOf = [](const auto& table) {
        std::vector<std::string> out;
        for (const auto& c : table)
            out.push_back(Bits(c.bits));
        return out;
    };
    std::vector<STable> tables = {
        {"address increments", codesOf(kAddressIncrementCodes), 11.0 / 1024},
        {"P macroblock types", codesOf(kPredictedMacroblockTypes), 1.0 / 64},
        {"block patterns", codesOf(kBlockPatternCodes), 1.0 / 256},
        {"motion magnitudes", codesOf(kMotionCodes), 131.0 / 256},
        {"luma DC sizes", codesOf(kLumaDcSizeCodes), 1.0 / 128},
        {"chroma DC sizes", codesOf(kChromaDcSizeCodes), 1.0 / 256},
        {"coefficients", codesOf(kCoefficientCodes), 1.0 / 4096},
    };
    // The indices follow the order of the list above: 0 is the address increments, 6 the
    // coefficients. Without these extra codes the gaps would come out too large.
    tables[0].codes.push_back(Bits(kAddressStuffingCode));
    tables[0].codes.push_back(Bits(kAddressEscapeCode));
    tables[6].codes.push_back(Bits(kEndOfBlockCode));
    tables[6].codes.push_back(Bits(kCoefficientEscapeCode));
    for (const STable& t : tables) {
        double covered = 0;
        for (size_t i = 0; i < t.codes.size(); ++i) {
            // A code of n bits starts 1 in 2^n of all bit strings: "1" covers 1/2, "011" covers
            // 1/8.
            covered += 1.0 / double(uint64_t(1) << t.codes[i].size());
            // Both orders of a pair are tried, so a code listed twice fails too.
            for (size_t j = 0; j < t.codes.size(); ++j)
                ASSERT_TRUE(i == j || t.codes[j].rfind(t.codes[i], 0) != 0)
                    << t.name << ": " << t.codes[i] << " starts " << t.codes[j];
        }
        EXPECT_DOUBLE_EQ(1.0 - covered, t.gap) << t.name;
    }
    // Every run/level pair appears once, and the values of the other tables are their indices.
    for (size_t i = 0; i < std::size(kCoefficientCodes); ++i)
        for (size_t j = i + 1; j < std::size(kCoefficientCodes); ++j)
            ASSERT_FALSE(kCoefficientCodes[i].run == kCoefficientCodes[j].run &&
                         kCoefficientCodes[i].level == kCoefficientCodes[j].level);
    for (int32_t i = 0; i < 33; ++i)
        EXPECT_EQ(kAddressIncrementCodes[i].value, i + 1);
    std::vector<bool> patterns(64, false);
    for (const SVideoCode& c : kBlockPatternCodes)
        patterns[static_cast<size_t>(c.value)] = true;
    // Pattern 0 is left out of the count; 1 to 63 must all occur.
    EXPECT_EQ(std::count(patterns.begin() + 1, patterns.end(), true), 63);
}

TEST(VideoCodes, ScanVisitsEveryPositionOnce)
{
    std::vector<int> seen(64, 0);
    for (uint8_t n : kZigzagScan)
        ++seen[n];
    EXPECT_EQ(seen, std::vector<int>(64, 1));
    // A transposed scan would also visit each position once; these entries fix its direction.
    EXPECT_EQ(kZigzagScan[1], 1);
    EXPECT_EQ(kZigzagScan[2], 8);
    EXPECT_EQ(kZigzagScan[63], 63);
}
