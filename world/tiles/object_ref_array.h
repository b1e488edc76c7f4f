#pragma once
// CObjectRefArray: a growable array of counted references to game objects, as the cell lists,
// player lists and world-owned lists hold them. An entry whose object is no longer initialised
// is dead: whoever walks the array drops dead entries as it meets them (releasing the reference
// and moving the later entries down) and looks at the same index again. Dropping dead entries
// never deletes the array itself; only the removal of a live entry by its owner does that.

#include "core/containers/dyn_array.h"

#include <cstdint>

// The element type T provides AddRef and Release, and an overload of
// bool IsObjectInitialised(const T&) found by argument-dependent lookup says whether an entry
// is live.
template <class T>
class TObjectRefArray : public TRefPtrArray<T> {
public:
    using TRefPtrArray<T>::TRefPtrArray;

    // The live entry at index i after dropping the dead entries found there; null when the
    // array ends before i.
    T* LiveAt(int32_t i)
    {
        while (i < this->m_count) {
            T* object = this->m_data[i];
            if (object != nullptr && IsObjectInitialised(*object))
                return object;
            this->RemoveAt(i);
        }
        return nullptr;
    }

    // Drops every dead entry.
    void DropDead()
    {
        for (int32_t i = 0; LiveAt(i) != nullptr; ++i) {
        }
    }

    // Index of the object (live or dead), or -1.
    int32_t IndexOf(const T* object) const
    {
        T* const* const begin = this->m_data;
        T* const* const end = begin + this->m_count;
        for (T* const* entry = begin; entry != end; ++entry)
            if (*entry == object)
                return static_cast<int32_t>(entry - begin);
        return -1;
    }
};
