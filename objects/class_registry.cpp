#include "objects/class_registry.h"

namespace {
// Constant-initialised, so it is null before any registration runs, whatever the order of the
// static initialisers.
SClassEntry* g_classRegistryHead = nullptr;
} // namespace

void ClassRegistry::Register(SClassEntry* entry)
{
    entry->next = g_classRegistryHead;
    g_classRegistryHead = entry;
}

const SClassEntry* ClassRegistry::Head() { return g_classRegistryHead; }

const SClassEntry* ClassRegistry::Find(CTypeMask classId)
{
    for (const SClassEntry* entry = g_classRegistryHead; entry; entry = entry->next)
        if (entry->classId == classId)
            return entry;
    return nullptr;
}

CRefPersistent* CreateObjectByClassId(CTypeMask classId)
{
    const SClassEntry* entry = ClassRegistry::Find(classId);
    return entry && entry->create ? entry->create() : nullptr;
}
