#pragma once
// Object streams: a graph of counted, saveable objects that point at each other written as one
// byte stream, each object once, in full, where it is first referenced; every later reference is
// its 4-byte id. Reading rebuilds the graph, creating each object through the class registry the
// first time its id occurs and handing out the same object for every later reference (cycles
// included). Plain fields go through the ordinary stream operations, interleaved with references
// in the order each class's load and save use.
//
// Byte layout of a reference (little-endian): id (4; 0 = no object), then on the id's first
// occurrence the class id (4) and the object's saved fields. Ids are numbers the writing stream
// assigns (1, 2, 3, ...), meaningful only within one stream.
//
// The object stream does its own buffering and compression and forwards its raw operations to a
// base stream that it owns. A failure of the object stream (an object that failed to save or
// load, an unregistered class) is passed on to the base when the stream is detached, so a file
// written through a failed object stream is not kept as good.

#include <cstdint>
#include <unordered_map>

#include "core/io/stream.h"

class CRefPersistent;

class CObjectStream : public CStream {
public:
    // Objects nested deeper than this (a reference met while loading or saving another, and so
    // on) fail the stream with error state 2 instead of exhausting the call stack.
    static constexpr int kMaxNesting = 4096;

    // Opens itself with the base's mode, data start and size; owns the base from now on.
    explicit CObjectStream(CStream* base);
    // Without a base; Attach gives it one.
    CObjectStream();
    ~CObjectStream() override;

    // 1 when the stream could be opened over `base` (which it owns from now on), else 0.
    int Attach(CStream* base);
    // Closes the object stream, then closes and deletes the base, and takes over the base's final
    // state (closed and 0). 0 when the object stream or the base failed: the base then saw the
    // failure as well.
    int Detach();
    int Close() override { return Detach(); }

    CObjectStream& WriteReference(CRefPersistent* object);
    // *out receives the object or null; a later reference to the same object yields the same
    // pointer without adding a reference.
    CObjectStream& ReadReference(CRefPersistent** out);

    int RawRead(void* buffer, int* count, int position) override;
    int RawWrite(const void* buffer, int* count, int position) override;
    int Sync() override;

    CStream* GetBase() const { return m_base; }

private:
    void TakeBaseState();

    CStream* m_base = nullptr;
    std::unordered_map<const CRefPersistent*, uint32_t> m_written;
    std::unordered_map<uint32_t, CRefPersistent*> m_read;
    uint32_t m_nextId = 0;
    int m_nesting = 0;
};

// For load and save operations, which receive a plain stream: a reference through the object
// stream; on any other stream the reference cannot be stored, and the stream is put into error
// state 2 (a load then yields null).
void WriteObjectReference(CStream* stream, CRefPersistent* object);
void ReadObjectReference(CStream* stream, CRefPersistent** out);

// The class registry (which lives with the object model) installs how class ids are written in
// front of objects and how objects are made from them. Until it does, no object can be stored.
using WriteClassIdFunction = bool (*)(CStream* stream, const CRefPersistent* object);
using CreateFromClassIdFunction = CRefPersistent* (*)(CStream* stream);
void SetObjectStreamClassIo(WriteClassIdFunction write, CreateFromClassIdFunction read);
