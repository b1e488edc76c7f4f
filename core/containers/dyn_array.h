#pragma once
// CDynArray: the program's growable array, one template for every element kind. Storage is
// allocated zeroed and every slot that comes into use starts empty; the array owns its elements
// by the kind's policy (SArrayElement below):
//   - plain values and plain pointers: releasing does nothing;
//   - strings and records holding strings or nested arrays: releasing runs the destructor;
//   - counted object pointers (CRefPtrArray): releasing drops one reference.
// Growth: when the storage is too small, the capacity grows by the grow step, or with a step of
// 0 by count/8 clamped to 4..1024, and at least to the new count. Elements are moved bit by bit
// when the storage is replaced, so element types must not point into themselves (strings,
// counted pointers, records and nested arrays all qualify).
//
// Element access by index is checked in debug builds: an index outside 0..count-1 is a
// programming error and stops there instead of reading or writing past the elements.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/app/memory.h"
#include "core/containers/ref_object.h"

// Element policy for values, pointers, strings and records: construct = value-initialise,
// release = destroy.
template <class T>
struct SArrayElement {
    static void Construct(T* slot) { new (slot) T(); }
    static void Release(T* slot) { slot->~T(); }
};

// Element policy of counted object pointers: an empty slot is null; releasing drops a reference.
template <class T>
struct SRefPtrElement {
    static void Construct(T** slot) { *slot = nullptr; }
    static void Release(T** slot)
    {
        ReleaseRef(slot);
        *slot = nullptr;
    }
};

template <class T, class Policy = SArrayElement<T>>
class CDynArray {
public:
    using value_type = T;

    CDynArray() = default;
    explicit CDynArray(int32_t growStep) : m_growStep(growStep) {}
    CDynArray(const CDynArray&) = delete;
    CDynArray& operator=(const CDynArray&) = delete;
    CDynArray(CDynArray&& other) noexcept { Swap(other); }
    CDynArray& operator=(CDynArray&& other) noexcept
    {
        if (this != &other) {
            SetSize(0, -1, 1);
            Swap(other);
        }
        return *this;
    }
    virtual ~CDynArray() { SetSize(0, -1, 1); }

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetGrowStep() const { return m_growStep; }
    bool IsEmpty() const { return m_count == 0; }
    T* GetData() { return m_data; }
    const T* GetData() const { return m_data; }
    T& operator[](int32_t i)
    {
        assert(i >= 0 && i < m_count && "array index out of range");
        return m_data[i];
    }
    const T& operator[](int32_t i) const
    {
        assert(i >= 0 && i < m_count && "array index out of range");
        return m_data[i];
    }
    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }

    // Sets the count to newCount (negative counts as 0). A grow step other than -1 is stored
    // first. With newCount 0 and freeIfEmpty set the elements are released and the storage
    // freed; otherwise the storage is kept, dropped slots are released and new slots start empty.
    void SetSize(int32_t newCount, int32_t growStep = -1, int freeIfEmpty = 1)
    {
        if (growStep != -1)
            m_growStep = growStep;
        if (newCount < 0)
            newCount = 0;
        if (newCount == 0 && freeIfEmpty != 0) {
            ReleaseRange(0, m_count);
            FreeMemory(m_data);
            m_data = nullptr;
            m_count = m_capacity = 0;
            return;
        }
        if (m_data != nullptr && m_capacity >= newCount) {
            if (newCount > m_count)
                ConstructRange(m_count, newCount);
            else
                ReleaseRange(newCount, m_count);
            m_count = newCount;
            return;
        }
        if (m_data != nullptr) {
            int32_t step = m_growStep != 0 ? m_growStep : std::clamp(m_count / 8, 4, 1024);
            int64_t wanted = static_cast<int64_t>(m_capacity) + (step > 0 ? step : 0);
            int32_t capacity =
                wanted > newCount ? static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX / 2)) : newCount;
            // Elements move bit by bit; the slots past the count come back zeroed.
            std::memset(static_cast<void*>(m_data + m_count), 0, sizeof(T) * (m_capacity - m_count));
            m_data = static_cast<T*>(ReallocateZeroed(m_data, sizeof(T) * static_cast<size_t>(m_capacity),
                                                      sizeof(T) * static_cast<size_t>(capacity)));
            m_capacity = capacity;
        } else {
            m_data = Allocate(newCount);
            m_capacity = newCount;
            m_count = 0;
        }
        ConstructRange(m_count, newCount);
        m_count = newCount;
    }

    // Appends a copy of value (for counted pointers: one more reference); returns its index.
    int32_t Add(const T& value)
    {
        int32_t index = m_count;
        if (index < m_capacity) { // room left: the storage does not move
            Policy::Construct(m_data + index);
            ++m_count;
            Store(index, value);
            return index;
        }
        T copy(value); // value may be an element of this array
        SetSize(m_count + 1);
        Store(index, std::move(copy));
        return index;
    }

    // Inserts count copies of value before index (clamped to 0..count).
    void InsertAt(int32_t index, const T& value, int32_t count = 1)
    {
        if (count <= 0)
            return;
        T copy(value);
        index = std::clamp(index, 0, m_count);
        int32_t old = m_count;
        SetSize(m_count + count);
        // The new tail slots are empty (they hold nothing to release): slide over them.
        std::memmove(static_cast<void*>(m_data + index + count), static_cast<const void*>(m_data + index),
                     sizeof(T) * (old - index));
        ConstructRange(index, index + count);
        for (int32_t i = index; i < index + count; ++i)
            Store(i, copy);
    }

    // Releases count elements from index and closes the gap.
    void RemoveAt(int32_t index, int32_t count = 1)
    {
        if (index < 0 || count <= 0 || index >= m_count)
            return;
        count = std::min(count, m_count - index);
        ReleaseRange(index, index + count);
        std::memmove(static_cast<void*>(m_data + index), static_cast<const void*>(m_data + index + count),
                     sizeof(T) * (m_count - index - count));
        m_count -= count;
        std::memset(static_cast<void*>(m_data + m_count), 0, sizeof(T) * count);
    }

    // Releases every element and frees the storage.
    void RemoveAll() { SetSize(0, -1, 1); }

    // Makes room for at least `capacity` elements without changing the count, so that later
    // growth up to it does not allocate.
    void Reserve(int32_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        if (m_data == nullptr) {
            m_data = Allocate(capacity);
            m_count = 0;
        } else {
            // As in SetSize: the slots past the count come back zeroed.
            std::memset(static_cast<void*>(m_data + m_count), 0, sizeof(T) * (m_capacity - m_count));
            m_data = static_cast<T*>(ReallocateZeroed(m_data, sizeof(T) * static_cast<size_t>(m_capacity),
                                                      sizeof(T) * static_cast<size_t>(capacity)));
        }
        m_capacity = capacity;
    }

    // Replaces element i (releasing the old one; counted pointers take a new reference).
    void SetAt(int32_t i, const T& value)
    {
        assert(i >= 0 && i < m_count && "array index out of range");
        T copy(value);
        Store(i, std::move(copy));
    }

    // Index of the first element equal to value, or -1.
    template <class V>
    int32_t Find(const V& value) const
    {
        for (int32_t i = 0; i < m_count; ++i)
            if (m_data[i] == value)
                return i;
        return -1;
    }

    void Swap(CDynArray& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_growStep, other.m_growStep);
    }

protected:
    static T* Allocate(int32_t n) { return static_cast<T*>(AllocateZeroed(sizeof(T) * static_cast<size_t>(n))); }

    void ConstructRange(int32_t from, int32_t to)
    {
        for (int32_t i = from; i < to; ++i)
            Policy::Construct(m_data + i);
    }
    void ReleaseRange(int32_t from, int32_t to)
    {
        for (int32_t i = from; i < to; ++i)
            Policy::Release(m_data + i);
    }
    void Store(int32_t i, T value)
    {
        if constexpr (std::is_same_v<Policy, SRefPtrElement<std::remove_pointer_t<T>>>) {
            if (value != nullptr)
                value->AddRef();
            Policy::Release(m_data + i);
            m_data[i] = value;
        } else {
            m_data[i] = std::move(value);
        }
    }

    T* m_data = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_growStep = 0;
};

using CPtrArray = CDynArray<void*>;
using CWordArray = CDynArray<uint16_t>;
using CDwordArray = CDynArray<uint32_t>;
using CIntArray = CDynArray<int32_t>;

// Array of counted object pointers: each element holds one reference.
template <class T>
using TRefPtrArray = CDynArray<T*, SRefPtrElement<T>>;
using CRefPtrArray = TRefPtrArray<CRefObject>;

// 1 when key is below element (unsigned): the comparison of binary searches over sorted arrays
// of 32-bit keys.
inline int LessUnsigned(uint32_t key, uint32_t element) { return key < element ? 1 : 0; }
