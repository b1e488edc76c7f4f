// The computer player's record lists: the one growth rule, the references they hold, their saved
// form, and the tile bit maps.
#include "ai/ai_player.h"

#include "core/io/streams/memory_stream.h"
#include "support/owned_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct SGrowCase {
    int32_t count;      // elements before (-1: no storage yet)
    int32_t growStep;
    int32_t newCount;
    int32_t capacity;   // expected afterwards
};

class AIListGrowth : public ::testing::TestWithParam<SGrowCase> {};

// Room grows by the list's step or, when the step is 0, by an eighth of the old size held between
// 4 and 1024: 80 / 8 = 10 gives 90, and 9000 / 8 = 1125 is cut to 1024 and gives 10024. If the new
// count still does not fit, it becomes the capacity itself, as with 10 + 3 = 13 against 40.
TEST_P(AIListGrowth, CapacityFollowsTheGrowStepOrAnEighthClampedToFourAndAThousand)
{
    const SGrowCase c = GetParam();
    CAIIntList list;
    if (c.count >= 0)
        list.SetSize(c.count, c.growStep, 1);
    else
        list.SetSize(0, c.growStep, 0);
    // The -1 leaves the grow step of the first call in force; the case 10, 3, 11 reaches 13 only
    // because of that.
    list.SetSize(c.newCount, -1, 1);
    EXPECT_EQ(list.Count(), c.newCount);
    EXPECT_EQ(list.Capacity(), c.capacity);
    for (const SAIIntEntry& e : list)
        EXPECT_EQ(e.value, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AIListGrowth,
                         ::testing::Values(SGrowCase{16, 0, 17, 20},        // 16 / 8 = 2, clamped to 4
                                           SGrowCase{80, 0, 81, 90},        // 80 / 8
                                           SGrowCase{10, 3, 11, 13},        // its own step
                                           SGrowCase{10, 3, 40, 40},        // at least the new count
                                           SGrowCase{9000, 0, 9001, 10024}, // clamped to 1024
                                           SGrowCase{-1, 0, 5, 5},          // no storage: exactly n
                                           SGrowCase{8, 0, 3, 8}));         // shrinking keeps the room

// A counted object whose count the test reads.
struct SCounted {
    // A new team starts with one reference, which the destructor gives back; the lists' references
    // come on top of it.
    CAITeam* team = new CAITeam;
    ~SCounted() { team->Release(); }
};

TEST(AIList, EmptyingWithTheFreeFlagReleasesEachReferenceOnceAndTheStorage)
{
    SCounted a, b;
    for (int free : {1, 0}) {
        CAITeamList list;
        // Append takes over a reference and adds none itself, hence the AddRef before it. Team a
        // goes in twice: 1 + 2 = 3.
        for (CAITeam* team : {a.team, b.team, a.team}) {
            team->AddRef();
            list.Append(SAITeamEntry{team});
        }
        EXPECT_EQ(a.team->m_refCount, 3);
        list.SetSize(0, -1, free);
        EXPECT_EQ(a.team->m_refCount, 1);
        EXPECT_EQ(b.team->m_refCount, 1);
        EXPECT_EQ(list.HasStorage(), free == 0);
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST(AIList, RemovingKeepsTheOrderAndSwapRemovingMovesTheLastEntryIn)
{
    CAIIntList list;
    for (int v : {1, 2, 3, 4})
        list.Append(SAIIntEntry{v});
    // 1 2 3 4 becomes 1 3 4 here; the swap removal below then puts 4 in place of 1 and leaves 4 3.
    list.RemoveAt(1);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[1].value, 3);
    list.TakeSwapLast(0);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0].value, 4);
    EXPECT_EQ(list[1].value, 3);
}

template <class List>
std::string SaveList(List& list)
{
    void* block = nullptr;
    int length = 0;
    {
        // The inner scope destroys the stream before block and length are read; the block then
        // belongs to this function, which frees it.
        CMemoryStream out(&block, &length, kStreamWrite);
        CSaveWriter writer(out);
        list.Walk(writer);
    }
    std::string bytes(static_cast<char*>(block), size_t(length));
    std::free(block);
    return bytes;
}

TEST(AIList, SavedListsReadBackWithTheirGrowStep)
{
    CAIPointList points;
    points.SetSize(0, 7, 0);
    points.Append(SAIPoint{1, -2, 3});
    points.Append(SAIPoint{-32768, 32767, 0});
    CAIRequestList requests;
    requests.Append(SAIRequest{-1, 6});
    requests.Append(SAIRequest{5, 21});

    // Both lists lie back to back, so the second reads correctly only if the first takes exactly
    // its own bytes.
    testsupport::COwnedStream in(SaveList(points) + SaveList(requests));
    CLoadReader reader(in);
    CAIPointList points2;
    CAIRequestList requests2;
    points2.Walk(reader);
    requests2.Walk(reader);
    ASSERT_EQ(in.GetError(), kStreamGood);
    ASSERT_EQ(points2.Count(), 2);
    EXPECT_EQ(points2.GrowStep(), 7);
    EXPECT_EQ(points2[1].x, -32768);
    EXPECT_EQ(points2[1].y, 32767);
    ASSERT_EQ(requests2.Count(), 2);
    EXPECT_EQ(requests2[1].value, 5);
    EXPECT_EQ(requests2[1].slot, 21);
    EXPECT_EQ(SaveList(points2), SaveList(points));
}

TEST(AIList, ADamagedCountIsRefusedAndAShortListKeepsWhatWasRead)
{
    CAIIntList list;
    list.Append(SAIIntEntry{9});
    const std::string whole = SaveList(list);

    std::string negative = whole;
    // The count comes first, low byte first, so byte 3 holds its sign bit: 1 becomes 0x80000001.
    negative[3] = char(0x80); // count < 0
    testsupport::COwnedStream bad(negative);
    CLoadReader badReader(bad);
    CAIIntList read;
    read.Walk(badReader);
    EXPECT_EQ(bad.GetError(), kStreamRefused);
    EXPECT_EQ(read.Count(), 0);

    std::string longer = whole;
    longer[0] = 3; // three announced, one there
    testsupport::COwnedStream shortStream(longer);
    CLoadReader shortReader(shortStream);
    read.Walk(shortReader);
    EXPECT_NE(shortStream.GetError(), kStreamGood);
    ASSERT_GE(read.Count(), 1);
    EXPECT_EQ(read[0].value, 9);
}

TEST(AITileBits, BitOrderIsXAnd31OfWordXPlus256YShiftedByFive)
{
    std::array<uint32_t, kTileMapWords> map{};
    // 255 + 256 * 255 = 65535, and 65535 >> 5 = 2047 is the last word; 255 & 31 = 31 is its top
    // bit.
    SetTileBit(map.data(), 255, 255);
    EXPECT_EQ(map[kTileMapWords - 1], 0x80000000u);
    EXPECT_NE(TestTileBit(map.data(), 255, 255), 0);
    SetTileBit(map.data(), 33, 1);
    // (33 + 256) >> 5 = 9 and 33 & 31 = 1, so word 9 holds 2. Tile 32 is bit 0 of the same word
    // and must stay clear.
    EXPECT_EQ(map[(33 + 256) >> 5], 2u);
    EXPECT_EQ(TestTileBit(map.data(), 32, 1), 0);
    // Outside the map nothing is written or read.
    SetTileBit(map.data(), 0, 256);
    // Without a range check this would reach word 2048, one past the end.
    EXPECT_EQ(TestTileBit(map.data(), 0, 256), 0);
}

} // namespace
