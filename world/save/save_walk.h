#pragma once
// One walk over a class's saved fields serves both directions: a class writes
// `template <class W> void Walk(W& w)` that names its fields in saved order, and runs it with a
// CSaveWriter to save and a CLoadReader to load. Numbers are little-endian; references go
// through the object stream. A reader that meets a damaged member marks the stream refused and
// goes on with the next member, as loaders of saved games do; the caller judges the stream.

#include "core/containers/array_stream.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/string_stream.h"
#include "objects/parameters/record_names.h"
#include "world/tiles/cell_lists.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

class CSaveWriter {
public:
    static constexpr bool kLoading = false;
    explicit CSaveWriter(CStream& stream) : s(stream) {}

    template <class T>
    void Value(T& value)
    {
        if constexpr (std::is_same_v<T, float>)
            WriteValue(s, std::bit_cast<uint32_t>(value));
        else
            WriteValue(s, value);
    }
    template <class T, size_t N>
    void Values(T (&values)[N])
    {
        for (T& v : values)
            Value(v);
    }
    void Bytes(uint8_t* bytes, int count) { s.Write(bytes, count); }
    void Text(CRefString& text) { WriteString(s, text); }
    void WideText(CRefWString& text) { WriteWString(s, text); }
    // A template reference by its record's name.
    void RecordName(int32_t& templateRef) { WriteRecordName(&s, templateRef); }
    template <class T, class P>
    void Array(CDynArray<T, P>& array)
    {
        if (!SaveArray(s, array))
            Fail();
    }
    void ObjectList(CObjectRefArray& list)
    {
        if (!SaveObjectList(s, list))
            Fail();
    }
    // Slots of counted references, empty ones included: count, then each reference.
    void Slots(CObjectRefArray& slots)
    {
        WriteValue(s, uint32_t(slots.GetCount()));
        for (CGameObject* object : slots)
            WriteObjectReference(&s, object);
    }
    // A counted reference (the holder keeps one reference on the object).
    template <class T>
    void Held(T*& object)
    {
        WriteObjectReference(&s, object);
    }
    // A plain link (no reference).
    template <class T>
    void Link(T*& object)
    {
        WriteObjectReference(&s, object);
    }
    void Fail() { s.SetError(kStreamRefused); }

    CStream& s;
};

class CLoadReader {
public:
    static constexpr bool kLoading = true;
    explicit CLoadReader(CStream& stream) : s(stream) {}

    template <class T>
    void Value(T& value)
    {
        if constexpr (std::is_same_v<T, float>) {
            uint32_t bits = std::bit_cast<uint32_t>(value);
            ReadValue(s, bits);
            value = std::bit_cast<float>(bits);
        } else {
            ReadValue(s, value);
        }
    }
    template <class T, size_t N>
    void Values(T (&values)[N])
    {
        for (T& v : values)
            Value(v);
    }
    void Bytes(uint8_t* bytes, int count) { s.Read(bytes, count); }
    void Text(CRefString& text) { ReadString(s, text); }
    void WideText(CRefWString& text) { ReadWString(s, text); }
    void RecordName(int32_t& templateRef) { templateRef = ReadRecordName(&s); }
    template <class T, class P>
    void Array(CDynArray<T, P>& array)
    {
        if (!LoadArray(s, array))
            Fail();
    }
    void ObjectList(CObjectRefArray& list)
    {
        if (!LoadObjectList(s, list))
            Fail();
    }
    void Slots(CObjectRefArray& slots)
    {
        slots.RemoveAll();
        uint32_t count = 0;
        if (!ReadValue(s, count))
            return;
        if (count > kMaxSavedRefArrayCount) {
            Fail();
            return;
        }
        slots.SetSize(int32_t(count));
        for (uint32_t i = 0; i < count && s.IsGood(); ++i) {
            CGameObject* object = ReadHeldObject<CGameObject>(&s);
            slots.SetAt(int32_t(i), object);
            if (object != nullptr)
                object->Release();
        }
    }
    template <class T>
    void Held(T*& object)
    {
        T* loaded = ReadHeldObject<T>(&s);
        if (object != nullptr)
            object->Release();
        object = loaded;
    }
    template <class T>
    void Link(T*& object)
    {
        object = ReadLinkedObject<T>(&s);
    }
    void Fail()
    {
        if (s.GetError() == kStreamGood || s.GetError() == kStreamEnd)
            s.SetError(kStreamRefused);
    }

    CStream& s;
};
