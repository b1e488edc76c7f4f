#include "objects/system/class_registry.h"

#include "core/io/saved/serializable.h"
#include "objects/system/object_pool.h"

#include "objects/game_object.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {
// Objects whose tag tells which entry's create function ran.
struct Tagged : CRefPersistent {
    Tagged(int t, CTypeMask id) : tag(t), classId(id) {}
    uint32_t GetClassId() const override { return classId; }
    int tag;
    CTypeMask classId;
};
SClassEntry g_entryA{nullptr, 0x40000000u, 8, []() -> CRefPersistent* { return new Tagged(1, 0x40000000u); }};
SClassEntry g_entryB{nullptr, 0x20000004u, 8, []() -> CRefPersistent* { return new Tagged(2, 0x20000004u); }};
SClassEntry g_entryFailing{nullptr, 0x10000004u, 8, []() -> CRefPersistent* { return nullptr; }};
struct RegisterTestEntries {
    RegisterTestEntries()
    {
        ClassRegistry::Register(&g_entryA);
        ClassRegistry::Register(&g_entryB);
        ClassRegistry::Register(&g_entryFailing);
    }
} g_registerTestEntries;

// A pooled class: the registry makes it in a slot of its pool.
class PooledRecord : public CRefPersistent {
    TORVANE_POOLED_CLASS(PooledRecord)
public:
    static constexpr CTypeMask kClassId = 0x08000004u;
    uint32_t GetClassId() const override { return kClassId; }
    int32_t payload[6] = {};
};
TORVANE_DEFINE_POOL(PooledRecord, true)
TClassRegistration<PooledRecord> g_pooledRegistration;

int CreatedTag(CTypeMask classId)
{
    CRefPersistent* object = CreateObjectByClassId(classId);
    if (!object)
        return 0;
    const int tag = static_cast<Tagged*>(object)->tag;
    object->Release();
    return tag;
}
} // namespace

TEST(ClassRegistry, CreatesByExactIdAndNewestEntryIsHead)
{
    EXPECT_EQ(CreatedTag(0x40000000u), 1);
    EXPECT_EQ(CreatedTag(0x20000004u), 2);
    EXPECT_EQ(CreateObjectByClassId(0x10000004u), nullptr); // create function failed
    for (CTypeMask unknown : {0x4u, 0x3u, 0x60000000u, 0x40000001u})
        EXPECT_EQ(CreateObjectByClassId(unknown), nullptr) << std::hex << unknown;

    // A walk from the head meets the classes in the reverse order of registration.
    std::vector<const SClassEntry*> order;
    for (const SClassEntry* e = ClassRegistry::Head(); e; e = e->next)
        if (e == &g_entryA || e == &g_entryB || e == &g_entryFailing)
            order.push_back(e);
    EXPECT_EQ(order, (std::vector<const SClassEntry*>{&g_entryFailing, &g_entryB, &g_entryA}));
}

TEST(ClassRegistry, PooledClassesAreMadeInTheirPool)
{
    CObjectPool& pool = PooledRecord::GetPool();
    const int before = pool.GetLiveCount();
    CRefPersistent* object = CreateObjectByClassId(PooledRecord::kClassId);
    ASSERT_NE(object, nullptr);
    int block = -1, slot = -1;
    EXPECT_TRUE(pool.Locate(object, &block, &slot));
    EXPECT_EQ(pool.GetLiveCount(), before + 1);
    EXPECT_EQ(object->m_refCount, 1);
    EXPECT_EQ(ClassRegistry::Find(PooledRecord::kClassId)->objectSize, sizeof(PooledRecord));
    object->Release(); // the last release gives the slot back
    EXPECT_EQ(pool.GetLiveCount(), before);
}

// Every class linked into this program, the game's and the tests' alike: no two share an id, and
// each entry's create function makes an object that reports the entry's id (a create function may
// fail, as one fake here does, but never makes another class).
TEST(ClassRegistry, EveryEntryHasItsOwnIdAndCreatesThatClass)
{
    std::set<CTypeMask> ids;
    int created = 0;
    for (const SClassEntry* e = ClassRegistry::Head(); e; e = e->next) {
        SCOPED_TRACE(testing::Message() << std::hex << e->classId);
        EXPECT_TRUE(ids.insert(e->classId).second) << "registered twice";
        EXPECT_EQ(ClassRegistry::Find(e->classId), e);
        CRefPersistent* object = e->create ? e->create() : nullptr;
        if (!object)
            continue;
        ++created;
        EXPECT_EQ(object->GetClassId(), e->classId);
        EXPECT_EQ(object->m_refCount, 1);
        object->Release();
    }
    // The walk saw the game's own classes, not only this file's fakes.
    for (CTypeMask id : {ClassId::GameObject, ClassId::MapObject, ClassId::MapEffect})
        EXPECT_EQ(ids.count(id), 1u) << std::hex << id;
    EXPECT_GE(created, 8);
}

TEST(ClassRegistryDeathTest, SecondClassWithATakenIdIsRefused)
{
    static SClassEntry duplicate{nullptr, g_entryA.classId, 8, []() -> CRefPersistent* { return nullptr; }};
    EXPECT_DEBUG_DEATH(ClassRegistry::Register(&duplicate), "one class id");
    // Release builds go on with the first class: the id still makes it.
    EXPECT_EQ(ClassRegistry::Find(g_entryA.classId), &g_entryA);
    EXPECT_EQ(CreatedTag(g_entryA.classId), 1);
}
