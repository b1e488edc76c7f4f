#pragma once
// CRefObjectPersistent: the saveable root (class id, load and save with the root's defaults)
// with a reference count of 1 after construction. Records of the computer player derive from it.
// The count itself is not part of the stream form.

#include <cstddef>
#include <cstdint>

#include "core/io/serializable.h"

class CRefObjectPersistent : public CSerializable {
public:
    CRefObjectPersistent() = default;
    CRefObjectPersistent(const CRefObjectPersistent&) = delete;
    CRefObjectPersistent& operator=(const CRefObjectPersistent&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* memory);

    void AddRef() { ++m_refCount; }
    // Count - 1; at 0 the object is deleted. Returns the new count.
    int32_t Release();
    int32_t GetRefCount() const { return m_refCount; }

protected:
    int32_t m_refCount = 1;
};
