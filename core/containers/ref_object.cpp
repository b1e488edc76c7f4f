/*
 * Gives counted objects zeroed storage and deletes them when the last reference goes; the helpers
 * drop references held in plain records.
 */
#include "core/containers/ref_object.h"

#include "core/app/memory.h"

void* CRefObject::operator new(size_t size) { return AllocateZeroed(size); }

void CRefObject::operator delete(void* memory) { FreeMemory(memory); }

int32_t CRefObject::Release()
{
    // A local copy is returned because the member no longer exists after the delete.
    int32_t count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

void DestroyRefHolder(SRefHolder* holder, int flags)
{
    if (holder == nullptr)
        return;
    ReleaseRef(&holder->object);
    if ((flags & 1) != 0)
        delete holder;
}

void ReleaseStringAndObject(SStringAndObject* record)
{
    ReleaseRef(&record->object);
    record->object = nullptr;
    record->name.Empty();
}

void NoOpCallback(void*, void*) {}
