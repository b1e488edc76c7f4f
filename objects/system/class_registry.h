#pragma once
// The run-time class registry: one static entry per saveable class, holding its class id, the
// size of one object and its create function. It turns a class id read from a stream or taken
// from a template record into a new object (reference count 1) of that class, and writes and reads
// the class ids in front of objects in object streams.
//
// Entries are linked among the static initialisers, before main, and never change afterwards, so
// the list is read without a lock. A class registers with one static TClassRegistration in the
// .cpp that defines its operations, so the registration is linked together with the class.

#include <cstdint>
#include <new>
#include <type_traits>

#include "objects/system/type_mask.h"

class CRefPersistent;
class CStream;

using ClassCreateFunction = CRefPersistent* (*)();

struct SClassEntry {
    SClassEntry* next = nullptr; // the entry registered before this one
    CTypeMask classId = 0;
    uint32_t objectSize = 0;
    ClassCreateFunction create = nullptr;
};

namespace ClassRegistry {
// Links `entry` (a static record that lives for the whole run) at the head of the list. An id
// that another class already holds is refused (false, nothing linked) and stops a debug build:
// which class a stream's id would make must not depend on the order of the static initialisers.
bool Register(SClassEntry* entry);
// The head of the list: the class registered last.
const SClassEntry* Head();
// The entry of a class id, or null.
const SClassEntry* Find(CTypeMask classId);
} // namespace ClassRegistry

// A new object of the class registered under `classId` (reference count 1), or null when no class
// has that id or its memory cannot be obtained.
CRefPersistent* CreateObjectByClassId(CTypeMask classId);

// Writes the object's class id (32-bit little-endian) when its class is registered; true when the
// stream is open and free of error afterwards. An unregistered class writes nothing: false.
bool WriteObjectClassId(CStream* stream, const CRefPersistent* object);

// Reads a 32-bit class id and creates an object of that class (not yet loaded); null when the
// stream is not good afterwards or the id is not registered.
CRefPersistent* ReadObjectWithClassId(CStream* stream);

// Creates one object of T: from T's pool when the class is pooled (TORVANE_POOLED_CLASS), else
// from the general heap; null when the memory cannot be obtained.
template <class T>
CRefPersistent* CreateInstance()
{
    if constexpr (requires { T::GetPool(); })
        return new T;
    else
        return new (std::nothrow) T;
}

// Registers T under T::kClassId at static initialisation: `static TClassRegistration<CFoo> s_reg;`
template <class T>
class TClassRegistration {
public:
    TClassRegistration()
    {
        m_entry.classId = T::kClassId;
        m_entry.objectSize = uint32_t(sizeof(T));
        m_entry.create = &CreateInstance<T>;
        ClassRegistry::Register(&m_entry);
    }

private:
    SClassEntry m_entry;
};
