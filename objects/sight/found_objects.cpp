/*
 * Fills, sorts and loads the list of search results, which holds one reference per non-null entry.
 * Append takes that reference, Load keeps the one that comes with the object it reads, and Release
 * gives it back.
 */
#include "objects/sight/found_objects.h"

#include <algorithm>

#include "core/app/game_session_parts.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "objects/game_object.h"

void SFoundObjectElement::Release(SFoundObject* slot)
{
    if (slot->object != nullptr)
        slot->object->Release();
    *slot = {nullptr, INT32_MAX};
}

void CFoundObjectArray::Append(CGameObject* object, int32_t key)
{
    if (object != nullptr)
        object->AddRef();
    m_items.Add({object, key});
}

void CFoundObjectArray::SortByKey()
{
    // Entries move as plain pairs, so sorting changes no reference count.
    std::sort(m_items.begin(), m_items.end(),
              [](const SFoundObject& a, const SFoundObject& b) { return a.key < b.key; });
}

int CFoundObjectArray::Load(CStream* stream)
{
    Clear();
    index = 0;
    uint32_t count = 0;
    if (!stream->Read(&count, 4).IsGood())
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The stream gives the entry its reference.
        CGameObject* object = ReadHeldObject<CGameObject>(stream);
        int32_t key = 0;
        stream->Read(&key, 4);
        if (!stream->IsGood()) {
            // This object is not in the list yet, so its reference must be dropped here; entries
            // added in earlier rounds stay.
            if (object)
                object->Release();
            return 0;
        }
        m_items.Add({object, key});
    }
    return 1;
}

CFoundObjectArray& FoundObjectsList()
{
    struct SFoundObjects {
        CFoundObjectArray list;
    };
    return SessionPart<SFoundObjects>().list;
}

void ClearFoundObjects()
{
    // Clear leaves the iteration index alone, so it is reset separately.
    FoundObjectsList().Clear();
    FoundObjectsList().index = 0;
}
