#include "objects/system/class_registry.h"

#include "core/io/saved/object_stream.h"
#include "core/io/saved/serializable.h"
#include "core/io/streams/stream.h"

#include <cassert>

namespace {
// Constant-initialised, so it is null before any registration runs, whatever the order of the
// static initialisers.
SClassEntry* g_classRegistryHead = nullptr;

// Object streams write and read class ids through the registry. Every registration calls into
// this file, so the wiring is linked whenever any class can be made.
struct SObjectStreamWiring {
    SObjectStreamWiring();
} s_objectStreamWiring;
} // namespace

bool ClassRegistry::Register(SClassEntry* entry)
{
    const bool taken = Find(entry->classId) != nullptr;
    assert(!taken && "two classes registered with one class id");
    if (taken)
        return false;
    entry->next = g_classRegistryHead;
    g_classRegistryHead = entry;
    return true;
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

bool WriteObjectClassId(CStream* stream, const CRefPersistent* object)
{
    const CTypeMask classId = object->GetClassId();
    if (!ClassRegistry::Find(classId))
        return false;
    const uint8_t bytes[4] = {uint8_t(classId), uint8_t(classId >> 8), uint8_t(classId >> 16), uint8_t(classId >> 24)};
    stream->Write(bytes, 4);
    return stream->IsGood();
}

CRefPersistent* ReadObjectWithClassId(CStream* stream)
{
    uint8_t bytes[4] = {};
    stream->Read(bytes, 4);
    if (!stream->IsGood())
        return nullptr;
    const CTypeMask classId =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return CreateObjectByClassId(classId);
}

SObjectStreamWiring::SObjectStreamWiring() { SetObjectStreamClassIo(&WriteObjectClassId, &ReadObjectWithClassId); }
