#include "world/tiles/object_ref_array.h"

#include <gtest/gtest.h>

namespace {

// A counted object with an initialised flag, counting its deletions.
struct SFakeObject {
    int refs = 1;
    bool initialised = true;
    int* deleted = nullptr;
    void AddRef() { ++refs; }
    int Release()
    {
        if (--refs == 0) {
            ++*deleted;
            delete this;
            return 0;
        }
        return refs;
    }
};

bool IsObjectInitialised(const SFakeObject& o) { return o.initialised; }

TEST(ObjectRefArray, WalkDropsDeadEntriesAndKeepsLiveOnes)
{
    int deleted = 0;
    TObjectRefArray<SFakeObject> list;
    SFakeObject* objects[5];
    for (auto*& o : objects) {
        o = new SFakeObject{1, true, &deleted};
        list.Add(o);
    }
    // Dead: the first, and two in a row in the middle (the walk must test the same index again).
    objects[0]->initialised = false;
    objects[2]->initialised = false;
    objects[3]->initialised = false;
    for (auto* o : objects)
        o->Release(); // the list holds the last reference
    EXPECT_EQ(deleted, 0);

    std::vector<SFakeObject*> seen;
    for (int32_t i = 0; SFakeObject* o = list.LiveAt(i); ++i)
        seen.push_back(o);
    EXPECT_EQ(seen, (std::vector<SFakeObject*>{objects[1], objects[4]}));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(list.IndexOf(objects[4]), 1);

    objects[4]->initialised = false;
    list.DropDead();
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.LiveAt(1), nullptr);
    list.RemoveAll();
    EXPECT_EQ(deleted, 5);
}

TEST(ObjectRefArray, GrowsByTheArrayRule)
{
    int deleted = 0;
    SFakeObject* o = new SFakeObject{1, true, &deleted};
    TObjectRefArray<SFakeObject> list;
    for (int i = 0; i < 5; ++i)
        list.Add(o);
    EXPECT_EQ(o->refs, 6);
    EXPECT_EQ(list.GetCapacity(), 5); // 1, then +4 (count / 8 clamped up to 4)
    list.RemoveAll();
    EXPECT_EQ(o->refs, 1);
    o->Release();
    EXPECT_EQ(deleted, 1);
}

} // namespace
