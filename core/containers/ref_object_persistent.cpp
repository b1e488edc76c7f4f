/*
 * Gives saveable counted objects zeroed storage and deletes them at count 0, after which the
 * pointer is dead.
 */
#include "core/containers/ref_object_persistent.h"

#include "core/app/memory.h"

void* CRefObjectPersistent::operator new(size_t size) { return AllocateZeroed(size); }

void CRefObjectPersistent::operator delete(void* memory) { FreeMemory(memory); }

int32_t CRefObjectPersistent::Release()
{
    int32_t count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}
