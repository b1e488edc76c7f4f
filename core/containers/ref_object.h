#pragma once
// CRefObject: the minimal reference-counted root of objects that are not saved with games
// (interface elements, device records, script type descriptors, file-system entries). A new
// object has one reference; whoever stores a pointer adds one and releases it when the pointer
// is dropped; the last release deletes the object. Objects are allocated zeroed (every field is 0
// before the constructor runs); a class that comes from a pool overrides operator new/delete.
//
// Counts are plain integers: objects cross threads only under the frame semaphore.

#include <cstddef>
#include <cstdint>

#include "core/text/ref_string.h"

class CRefObject {
public:
    CRefObject() : m_refCount(1) {}
    CRefObject(const CRefObject&) = delete;
    CRefObject& operator=(const CRefObject&) = delete;
    virtual ~CRefObject() = default;

    static void* operator new(size_t size);
    static void operator delete(void* memory);

    void AddRef() { ++m_refCount; }
    // Count - 1; at 0 the object is deleted. Returns the new count.
    int32_t Release();
    int32_t GetRefCount() const { return m_refCount; }

protected:
    int32_t m_refCount;
};

// Drops the reference held in *slot: 0 when the slot is null, otherwise the new count (the object
// is deleted at 0). The slot itself is left unchanged.
template <class T>
int32_t ReleaseRef(T* const* slot)
{
    return (slot != nullptr && *slot != nullptr) ? (*slot)->Release() : 0;
}

// The same for slots whose dead entries are being removed from a list (the slot is left as is).
template <class T>
void ReleaseRefSlot(T* const* slot)
{
    ReleaseRef(slot);
}

// A holder of one counted object pointer.
struct SRefHolder {
    CRefObject* object = nullptr;
};

// Releases the held object (as ReleaseRef) and deletes the holder when bit 0 of flags is set
// (the holder must then come from new).
void DestroyRefHolder(SRefHolder* holder, int flags);

// A record of a name and a counted object.
struct SStringAndObject {
    CRefString name;
    CRefObject* object = nullptr;
};

// Releases the object (as ReleaseRef) and clears its slot, then releases the string.
void ReleaseStringAndObject(SStringAndObject* record);

// Does nothing: passed where a callback of two arguments is required and no action is wanted.
void NoOpCallback(void* a, void* b);

// An owning counted pointer for C++ code: adds a reference when it stores one, releases it when
// the pointer is replaced or dropped.
template <class T>
class TRefPtr {
public:
    TRefPtr() = default;
    TRefPtr(T* object) : m_object(object)
    {
        if (m_object != nullptr)
            m_object->AddRef();
    }
    TRefPtr(const TRefPtr& other) : TRefPtr(other.m_object) {}
    TRefPtr(TRefPtr&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    ~TRefPtr() { ReleaseRef(&m_object); }
    TRefPtr& operator=(TRefPtr other) noexcept
    {
        T* old = m_object;
        m_object = other.m_object;
        other.m_object = old;
        return *this;
    }
    // Takes over a reference the caller already holds (a freshly made object).
    static TRefPtr Adopt(T* object)
    {
        TRefPtr p;
        p.m_object = object;
        return p;
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};
