/*
 * Pins down when the id list reallocates and how it subtracts one list from another. Results are
 * read back through the data pointer and the count, so spare capacity does not enter the
 * comparison.
 */
#include "interface/session/id_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> Ids(const CIdList& list) { return {list.GetData(), list.GetData() + list.GetCount()}; }

TEST(IdListTest, GrowsAsTheOrderPathReusesIt)
{
    CIdList list;
    list.Add(1);
    EXPECT_EQ(list.GetCapacity(), 10);
    const uint32_t five[5] = {1, 2, 3, 4, 5};
    list.Assign(five, 5);
    EXPECT_EQ(list.GetCapacity(), 10) << "enough room: copied in place";
    const uint32_t twelve[12] = {};
    list.Assign(twelve, 12);
    EXPECT_EQ(list.GetCapacity(), 12) << "short: exactly n";
    list.Clear();
    list.Append(five, 5);
    list.Append(five, 5);
    list.Append(five, 3);
    // The third append needs 10 + 3 = 13 places, one more than the 12 reached before.
    EXPECT_EQ(list.GetCapacity(), 13) << "short: exactly count + n";
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3}));
}

TEST(IdListTest, RemoveEachTakesEachIdOnceAndKeepsTheOrder)
{
    // Duplicates count one by one: {7, 7} takes the first two sevens and leaves the last, and a
    // second 3 finds nothing more to remove.
    const struct {
        std::vector<uint32_t> list, removed, left;
    } cases[] = {
        {{1, 2, 3, 4, 5}, {2, 4}, {1, 3, 5}},
        {{1, 2, 3, 4, 5}, {4, 2}, {1, 3, 5}},
        {{7, 1, 7, 2, 7}, {7, 7}, {1, 2, 7}},
        {{1, 2, 3}, {9, 3, 3}, {1, 2}},
        {{1, 2, 3}, {}, {1, 2, 3}},
        {{}, {1}, {}},
        {{5, 5}, {5, 5, 5}, {}},
    };
    for (const auto& c : cases) {
        CIdList list;
        list.Assign(c.list.data(), static_cast<int32_t>(c.list.size()));
        list.RemoveEach(c.removed.data(), static_cast<int32_t>(c.removed.size()));
        EXPECT_EQ(Ids(list), c.left);
    }
}

} // namespace
