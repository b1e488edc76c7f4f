/*
 * Exercises CHashMap through its lookups and through the node layout below them. Keys are hashed
 * into buckets, whose number is the first constructor argument; nodes are cut from blocks whose
 * size is the second. String keys ignore case, while numbers and 16-byte keys compare exactly.
 */
#include "core/containers/hash_map.h"

#include <gtest/gtest.h>

#include <vector>

TEST(HashMap, NamesIgnoreCase)
{
    CHashMap<CRefString, int> map;
    map[CRefString("Textures")] = 1;
    map.SetAt(CRefString("Meshes"), 2);
    map.SetAt(CRefString("TEXTURES"), 3); // same key
    EXPECT_EQ(map.GetCount(), 2);
    ASSERT_NE(map.Find("textures"), nullptr);
    EXPECT_EQ(*map.Find("textures"), 3);
    int v = 0;
    EXPECT_TRUE(map.Lookup("MESHES", v));
    EXPECT_EQ(v, 2);
    EXPECT_FALSE(map.Lookup("Sound", v));
    EXPECT_TRUE(map.RemoveKey("meshes"));
    EXPECT_FALSE(map.RemoveKey("meshes"));
    EXPECT_EQ(map.GetCount(), 1);

    CHashMap<CRefWString, CRefWString> wide(1511);
    wide[CRefWString(u"\u00C9t\u00E9")] = CRefWString(u"summer");
    // Both accented letters differ in case from the stored key, so the folding must reach beyond
    // ASCII.
    ASSERT_NE(wide.Find(u"\u00E9T\u00C9"), nullptr);
    EXPECT_TRUE(*wide.Find(u"\u00E9T\u00C9") == u"summer");
}

TEST(HashMap, KeysOfEveryKind)
{
    CHashMap<uint32_t, int> ids(7);
    for (uint32_t i = 0; i < 100; ++i)
        ids[i * 7] = static_cast<int>(i); // every key in one bucket
    EXPECT_EQ(ids.GetCount(), 100);
    // 693 is 99 * 7 and shares bucket 0 with the other keys, while 694 % 7 is 1.
    EXPECT_EQ(*ids.Find(693u), 99);
    EXPECT_EQ(ids.Find(694u), nullptr);

    CHashMap<SKey16, int> keys;
    SKey16 a{}, b{};
    // Only the last byte differs, so the comparison has to cover the full 16.
    b.bytes[15] = 1;
    keys[a] = 10;
    keys[b] = 11;
    EXPECT_EQ(*keys.Find(a), 10);
    EXPECT_EQ(*keys.Find(b), 11);
}

TEST(HashMap, NodesComeFromBlocksInOrderAndAreReused)
{
    CHashMap<uint32_t, int> map(1, 4);
    std::vector<const int*> slots;
    for (uint32_t k = 0; k < 4; ++k)
        slots.push_back(&(map[k] = 0));
    // One block of four nodes, handed out first to last.
    for (int i = 1; i < 4; ++i)
        EXPECT_GT(slots[i], slots[i - 1]);
    EXPECT_EQ(reinterpret_cast<const char*>(slots[3]) - reinterpret_cast<const char*>(slots[0]),
              3 * static_cast<std::ptrdiff_t>(sizeof(CHashMap<uint32_t, int>::SNode)));
    // A removed node is the next one handed out, with its value cleared.
    map[2] = 55;
    map.RemoveKey(2u);
    EXPECT_EQ(&map[9], slots[2]);
    EXPECT_EQ(map[9], 0);

    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0);
    map[1] = 1;
    EXPECT_EQ(map.GetCount(), 1);
}

TEST(HashMap, WalkOrderFollowsBuckets)
{
    CHashMap<uint32_t, CRefString> map(5);
    // 9 and 4 give 4 modulo 5, 3 and 8 give 3; a new node goes to the head of its bucket, so 8
    // comes before 3.
    for (uint32_t k : {9u, 3u, 4u, 8u})
        map[k] = CRefString("v");
    std::vector<uint32_t> order;
    map.ForEach([&](uint32_t key, const CRefString&) { order.push_back(key); });
    // Buckets 3, 4 (9 was inserted before 4 and sits under it in bucket 4).
    EXPECT_EQ(order, (std::vector<uint32_t>{8, 3, 4, 9}));
}
