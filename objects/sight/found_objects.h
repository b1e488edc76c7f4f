#pragma once
// The found-object list: one program-wide list of {counted object, key} that the object searches
// fill (keyed by distance) and their callers then walk with an iteration index. One search
// overwrites the results of the previous one, so a caller reads its results before the next
// search runs. The list is emptied whenever the game state changes.

#include <climits>
#include <cstdint>

#include "core/containers/dyn_array.h"

class CGameObject;
class CStream;

struct SFoundObject {
    CGameObject* object; // holds one reference
    int32_t key;
};

// New slots are {none, INT32_MAX}; releasing a slot drops its reference.
struct SFoundObjectElement {
    static void Construct(SFoundObject* slot) { *slot = {nullptr, INT32_MAX}; }
    static void Release(SFoundObject* slot);
};

class CFoundObjectArray {
public:
    int32_t GetCount() const { return m_items.GetCount(); }
    const SFoundObject& operator[](int32_t i) const { return m_items[i]; }
    // Appends the object with one reference of its own.
    void Append(CGameObject* object, int32_t key);
    // Releases every entry; the storage stays.
    void Clear()
    {
        if (m_items.GetCount() > 0)
            m_items.SetSize(0, -1, 0);
    }
    // Ascending by key; equal keys in no particular order.
    void SortByKey();
    // The object stream form: a count, then per element an object reference and a 32-bit key.
    // Replaces the content; 0 with the stream in error state on failure.
    int Load(CStream* stream);

    // The iteration index of NextFoundObject.
    int32_t index = 0;

private:
    CDynArray<SFoundObject, SFoundObjectElement> m_items;
};

// The program-wide list.
CFoundObjectArray& FoundObjectsList();
// Releases every entry of the list (called on every game-state change).
void ClearFoundObjects();
