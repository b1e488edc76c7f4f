#pragma once
// Helpers shared by the transporter's files.

#include <cstdint>

#include "objects/map_position.h"

namespace transporter_local {

// Holds one reference on `object` in `slot` (dropping the old one).
template <class T, class U>
void Hold(T*& slot, U* object)
{
    if (object != nullptr)
        object->AddRef();
    if (slot != nullptr)
        slot->Release();
    slot = object;
}

template <class T>
void Drop(T*& slot)
{
    T* old = slot;
    slot = nullptr;
    if (old != nullptr)
        old->Release();
}

// Octagonal distance: the larger axis difference plus half the smaller.
int Octagonal(const SMapPosition& a, const SMapPosition& b);
int Octagonal(int dx, int dy);

} // namespace transporter_local
