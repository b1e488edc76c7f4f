#include "objects/class_registry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Entries whose create functions return distinct sentinels, so the test sees which one ran.
CRefPersistent* const kSentinelA = reinterpret_cast<CRefPersistent*>(uintptr_t(0x1000));
CRefPersistent* const kSentinelB = reinterpret_cast<CRefPersistent*>(uintptr_t(0x2000));
SClassEntry g_entryA{nullptr, 0x40000000u, 8, [] { return kSentinelA; }};
SClassEntry g_entryB{nullptr, 0x20000004u, 8, [] { return kSentinelB; }};
SClassEntry g_entryFailing{nullptr, 0x10000004u, 8, []() -> CRefPersistent* { return nullptr; }};
struct RegisterTestEntries {
    RegisterTestEntries()
    {
        ClassRegistry::Register(&g_entryA);
        ClassRegistry::Register(&g_entryB);
        ClassRegistry::Register(&g_entryFailing);
    }
} g_registerTestEntries;
} // namespace

TEST(ClassRegistry, CreatesByExactIdAndNewestEntryIsHead)
{
    EXPECT_EQ(CreateObjectByClassId(0x40000000u), kSentinelA);
    EXPECT_EQ(CreateObjectByClassId(0x20000004u), kSentinelB);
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
