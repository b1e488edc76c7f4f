/*
 * Pins the storage and ownership rules of the dynamic arrays: how capacity grows, when storage is
 * kept or freed, and when elements are released. SetSize takes the count, the grow step (-1 leaves
 * it as it was) and a flag that decides whether unneeded storage is given up. The pointer and
 * string arrays add reference counting, which CCounted and GetRefCount make visible. String arrays
 * are also split from text and sorted.
 */
#include "core/containers/dyn_array.h"

#include <gtest/gtest.h>

#include "core/containers/string_array.h"

namespace {

// Counts live instances so that release policies can be checked.
class CCounted : public CRefObject {
public:
    explicit CCounted(int* live) : m_live(live) { ++*m_live; }
    ~CCounted() override { --*m_live; }

private:
    int* m_live;
};

} // namespace

// From empty, the capacity is exactly the count. Later growth adds the step to the old capacity,
// where step 0 means an eighth of the size, held between 4 and 1024. For 9000 that is 1125, cut to
// 1024, giving 10024; step 3 turns 10 into 13.
TEST(DynArray, GrowthRule)
{
    struct Case {
        int32_t step, first, second, capacity;
    };
    const Case cases[] = {
        {0, 1, 2, 5},             // empty -> 1 is exact, then the step of 4
        {0, 80, 81, 90},          // 80/8 = 10
        {0, 80, 95, 95},          // the new count wins over capacity + step
        {0, 16000, 16001, 17024}, // 16000/8 clamped to 1024
        {0, 9000, 9001, 10024},
        {3, 10, 11, 13}, // an explicit step
    };
    for (const Case& c : cases) {
        CIntArray a;
        a.SetSize(c.first, c.step, 1);
        EXPECT_EQ(a.GetCapacity(), c.first);
        a.SetSize(c.second);
        EXPECT_EQ(a.GetCapacity(), c.capacity) << c.first << " -> " << c.second;
        EXPECT_EQ(a.GetCount(), c.second);
    }
}

TEST(DynArray, ShrinkKeepsOrFreesAndRegrowthZeroes)
{
    CIntArray a;
    for (int i = 1; i <= 6; ++i)
        a.Add(i);
    a.SetSize(0, -1, 0);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_NE(a.GetData(), nullptr);
    a.SetSize(3, -1, 0);
    // The OR is 0 only if the three slots are zero, so the old 1, 2 and 3 are gone.
    EXPECT_EQ(a[0] | a[1] | a[2], 0);
    a.SetSize(0, -1, 1);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetCapacity(), 0);
    a.SetSize(2, 7, 1);
    EXPECT_EQ(a.GetGrowStep(), 7);
    a.SetSize(3, -1, 1);
    EXPECT_EQ(a.GetGrowStep(), 7);
}

TEST(DynArray, ReserveKeepsTheElementsAndLaterGrowthInPlace)
{
    CIntArray a;
    a.Reserve(8); // from no storage
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), 8);
    a.Add(5);
    a.Add(6);
    a.SetSize(1, -1, 0); // a dropped slot that the reserve must hand back zeroed
    a.Reserve(64);
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a.GetCapacity(), 64);
    EXPECT_EQ(a[0], 5);
    // An unchanged address proves that growing to the reserved 64 moved nothing.
    const int* data = a.GetData();
    a.SetSize(64, -1, 0);
    EXPECT_EQ(a.GetData(), data);
    for (int i = 1; i < 64; ++i)
        EXPECT_EQ(a[i], 0) << i;
    a.Reserve(10); // never shrinks
    EXPECT_EQ(a.GetCapacity(), 64);
}

TEST(DynArray, InsertRemoveAndSelfAdd)
{
    CIntArray a;
    for (int v : {1, 2, 3})
        a.Add(v);
    // 1 2 3 becomes 1 9 9 2 3, then 9 9 2 3; index 99 lies past the end, so 7 lands at index 4 and
    // leaves no gap.
    a.InsertAt(1, 9, 2);
    a.RemoveAt(0);
    a.InsertAt(99, 7);
    const int want[] = {9, 9, 2, 3, 7};
    ASSERT_EQ(a.GetCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], want[i]);
    // Only two elements remain from index 3 on, so the count of 99 is cut to them and 9 9 2 stays.
    a.RemoveAt(3, 99);
    EXPECT_EQ(a.GetCount(), 3);
    EXPECT_EQ(a.Find(2), 2);
    EXPECT_EQ(a.Find(42), -1);

    CStringArray s;
    s.Add(CRefString("first"));
    for (int i = 0; i < 10; ++i)
        s.Add(s[0]); // the element is copied before the storage moves
    EXPECT_STREQ(s[10].GetText(), "first");
    // The eleven entries share one text, each with its own reference.
    EXPECT_EQ(s[0].GetRefCount(), 11);
}

TEST(DynArray, ReleasePolicies)
{
    int live = 0;
    {
        CRefPtrArray refs;
        auto* a = new CCounted(&live);
        auto* b = new CCounted(&live);
        refs.Add(a);
        refs.Add(b);
        refs.Add(a);
        a->Release(); // the array now holds the only references
        b->Release();
        EXPECT_EQ(a->GetRefCount(), 2);
        refs.RemoveAt(0);
        EXPECT_EQ(live, 2);
        refs.SetSize(1, -1, 0); // drops the second reference of a
        EXPECT_EQ(live, 1);
        refs.SetAt(0, nullptr);
        EXPECT_EQ(live, 0);
        refs.Add(new CCounted(&live)); // stored with a second reference
        // Slot 0 still holds the null pointer, so the new object is at index 1. Dropping the
        // creation reference leaves the array's, which goes with the array at the end of the
        // scope.
        refs[1]->Release();
    }
    EXPECT_EQ(live, 0);

    CStringArray strings;
    CRefString text("shared");
    strings.Add(text);
    strings.Add(text);
    EXPECT_EQ(text.GetRefCount(), 3);
    strings.SetSize(1, -1, 0);
    EXPECT_EQ(text.GetRefCount(), 2);
    strings.RemoveAll();
    EXPECT_EQ(text.GetRefCount(), 1);
}

TEST(StringArray, Split)
{
    struct Case {
        const char* text;
        std::vector<const char*> pieces;
    };
    // There is one more piece than there are separators, except that empty or null text gives
    // none.
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}}, {",x,", {"", "x", ""}}, {"single", {"single"}}, {"", {}}, {nullptr, {}},
    };
    for (const Case& c : cases) {
        CStringArray a(c.text, ',');
        ASSERT_EQ(a.GetCount(), static_cast<int32_t>(c.pieces.size())) << (c.text ? c.text : "(null)");
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_STREQ(a[static_cast<int32_t>(i)].GetText(), c.pieces[i]);
    }
    CStringArray a("x;y", ';');
    EXPECT_EQ(a.InsertSplit(1, "p;q", ';'), 2);
    EXPECT_STREQ(a[1].GetText(), "p");
    EXPECT_STREQ(a[2].GetText(), "q");
    EXPECT_STREQ(a[3].GetText(), "y");

    CWStringArray w(u"\u00E9|b", u'|');
    ASSERT_EQ(w.GetCount(), 2);
    EXPECT_TRUE(w[0] == u"\u00E9");
}

TEST(StringArray, SortMoreThanEight)
{
    CStringArray a("kilo,Alpha,juliet,bravo,India,charlie,hotel,delta,golf,echo,Foxtrot,alpha", ',');
    a.Sort(false);
    const char* noCase[] = {"Alpha",   "alpha", "bravo", "charlie", "delta",  "echo",
                            "Foxtrot", "golf",  "hotel", "India",   "juliet", "kilo"};
    for (int i = 0; i < 12; ++i)
        EXPECT_STREQ(a[i].GetText(), noCase[i]) << i;
    // By byte value capitals sort before small letters, so India now precedes alpha.
    a.Sort(true);
    const char* byByte[] = {"Alpha", "Foxtrot", "India", "alpha", "bravo", "charlie"};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(a[i].GetText(), byByte[i]) << i;
}

TEST(DynArray, LessUnsigned)
{
    // As a signed number 0xFFFFFFFF would be -1 and so less than 1.
    EXPECT_EQ(LessUnsigned(1, 0xFFFFFFFFu), 1);
    EXPECT_EQ(LessUnsigned(0xFFFFFFFFu, 1), 0);
    EXPECT_EQ(LessUnsigned(5, 5), 0);
}

TEST(DynArrayDeathTest, IndexOutsideTheElementsStopsDebugBuilds)
{
    CIntArray a;
    a.SetSize(3);
    a.SetSize(2, -1, 0); // capacity 3 stays: index 2 is storage, not an element
    EXPECT_DEBUG_DEATH(a[2] = 1, "out of range");
    EXPECT_DEBUG_DEATH(a[-1] = 1, "out of range");
    EXPECT_DEBUG_DEATH(a.SetAt(2, 1), "out of range");
    const CIntArray& view = a;
    EXPECT_DEBUG_DEATH((void)view[5], "out of range");
}
