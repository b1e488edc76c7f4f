#pragma once
// One walk over a class's saved fields for both directions: the writer and the reader take the
// same list of calls, so the two directions cannot drift apart. Values are written as they lie
// in memory (little-endian); object references go through the object stream.

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/game_object.h"

struct SSavedFieldWriter {
    CStream* stream;
    template <class T>
    void Value(T& value)
    {
        WriteValue(*stream, value);
    }
    template <class T>
    void Reference(T*& object)
    {
        WriteObjectReference(stream, object);
    }
};

struct SSavedFieldReader {
    CStream* stream;
    const CRefPersistent* holder;
    template <class T>
    void Value(T& value)
    {
        ReadValue(*stream, value);
    }
    // The slot gives up what it held and takes the stream's object with the reference the read
    // made for it.
    template <class T>
    void Reference(T*& object)
    {
        T* old = object;
        object = nullptr;
        if (old != nullptr)
            old->Release();
        object = ReadHeldObject<T>(stream, holder);
    }
};
