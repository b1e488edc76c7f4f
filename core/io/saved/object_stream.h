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
// Ownership while loading. The stream never trusts a reference count written in the stream: it
// keeps one reference of its own on every object it made until the whole load ends, and each
// counted read (ReadReference) gives the holder a reference of its own, so an object's count is
// the number of holders that really took it. A link (ReadLink) is a plain pointer for holders
// that the object's counted holders outlive (a carrier, an owner, a script's handle). At the end
// of the load (EndLoad, or Detach) the stream drops its own references. A load is good only
// when every object it made is held by a counted holder that can be reached from the caller's
// own reads: an object that only links point at, or only a detached cycle holds, marks the
// stream damaged. A holder link (ReadHolderLink, a carried object's link to its carrier) must
// point at an object that took a counted reference to the linking one by the end of the load:
// only such a holder clears the link before either of them goes, so a link to any other object
// could outlive what it points at. A failed load is taken back whole: every object it made drops
// its links and the stream's reference, so each is freed exactly once, and what the caller still
// holds from it are empty objects that the caller only releases.
//
// The object stream does its own buffering and compression and forwards its raw operations to a
// base stream that it owns. A failure of the object stream (an object that failed to save or
// load, an unregistered class, a damaged graph) is passed on to the base when the stream is
// detached, so a file written through a failed object stream is not kept as good.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/io/saved/serializable.h"
#include "core/io/streams/stream.h"

class CObjectStream : public CStream {
public:
    // Objects nested deeper than this (a reference met while loading or saving another, and so
    // on) fail the stream with kStreamRefused instead of exhausting the call stack.
    static constexpr int kMaxNesting = 4096;

    // Opens itself with the base's mode, data start and size.
    explicit CObjectStream(std::unique_ptr<CStream> base);
    // Without a base; Attach gives it one.
    CObjectStream();
    ~CObjectStream() override;

    // 1 when the stream could be opened over `base`, else 0.
    int Attach(std::unique_ptr<CStream> base);
    // Ends a load (EndLoad), closes the object stream, then closes and deletes the base, and
    // takes over the base's final state (closed and 0). 0 when the object stream or the base
    // failed: the base then saw the failure as well.
    int Detach();
    int Close() override { return Detach(); }

    CObjectStream& WriteReference(CRefPersistent* object);
    // Counted: *out receives the object with a reference that the caller now owns, or null. The
    // same object comes back for every later reference to its id, with one more reference each.
    CObjectStream& ReadReference(CRefPersistent** out);
    // A plain link: *out receives the object without a reference, or null.
    CObjectStream& ReadLink(CRefPersistent** out);
    // A plain link to an object that holds the one being loaded (see above).
    CObjectStream& ReadHolderLink(CRefPersistent** out);
    // Ends the load: checks that every object made is held (see above), takes a failed load
    // back, and drops the stream's own references. 1 for a good load: no reference or object
    // failed to read and the stream is good or only at its end (plain reads past the last object
    // spoil nothing). A later read starts a new graph. A writing stream: 1 while it is good.
    int EndLoad();

    int RawRead(void* buffer, int* count, int position) override;
    int RawWrite(const void* buffer, int* count, int position) override;
    int Sync() override;

    CStream* GetBase() const { return m_base.get(); }

private:
    // An object this stream made while loading.
    struct SMadeObject {
        CRefPersistent* object;
        bool takenByCaller; // counted by a holder outside the graph (a root of the load)
    };

    enum EReadKind { eCounted, eLink, eHolderLink };
    CObjectStream& ReadObject(CRefPersistent** out, EReadKind kind);
    void TakeBaseState();
    bool EveryObjectIsHeld() const;
    bool EveryHolderLinkIsHeld() const;
    void TakeBackLoad();

    std::unique_ptr<CStream> m_base;
    std::unordered_map<const CRefPersistent*, uint32_t> m_written;
    uint32_t m_nextId = 0;
    int m_nesting = 0;

    std::unordered_map<uint32_t, uint32_t> m_read; // id -> index in m_made
    std::vector<SMadeObject> m_made;
    std::vector<uint32_t> m_loading;                    // indices being loaded, innermost last
    std::vector<std::pair<uint32_t, uint32_t>> m_holds; // counted reads: {holder, held} indices
    std::vector<std::pair<uint32_t, uint32_t>> m_holderLinks; // {linked holder, linking object} indices
    bool m_loadFailed = false;                          // a reference or an object's load failed since the load began
};

// For load and save operations, which receive a plain stream: a reference through the object
// stream; on any other stream the reference cannot be stored, and the stream is put into
// kStreamRefused (a load then yields null). ReadObjectReference is counted, ReadObjectLink is not.
void WriteObjectReference(CStream* stream, CRefPersistent* object);
void ReadObjectReference(CStream* stream, CRefPersistent** out);
void ReadObjectLink(CStream* stream, CRefPersistent** out);
// A holder link (see CObjectStream::ReadHolderLink); on another stream as ReadObjectLink.
void ReadObjectHolderLink(CStream* stream, CRefPersistent** out);

// A counted reference to an object of kind T, or null. An object of another kind, or `holder`
// itself (an object never holds itself), marks the stream damaged (kStreamRefused): the
// reference is given back and the result is null.
template <class T>
T* ReadHeldObject(CStream* stream, const CRefPersistent* holder = nullptr)
{
    CRefPersistent* loaded = nullptr;
    ReadObjectReference(stream, &loaded);
    T* object = dynamic_cast<T*>(loaded);
    if (loaded && (!object || loaded == holder)) {
        loaded->Release();
        stream->SetError(kStreamRefused);
        return nullptr;
    }
    return object;
}

// The same as a plain link.
template <class T>
T* ReadLinkedObject(CStream* stream, const CRefPersistent* holder = nullptr)
{
    CRefPersistent* loaded = nullptr;
    ReadObjectLink(stream, &loaded);
    T* object = dynamic_cast<T*>(loaded);
    if (loaded && (!object || loaded == holder)) {
        stream->SetError(kStreamRefused);
        return nullptr;
    }
    return object;
}

// The same as a holder link: the object linked to must hold `holder`, the one being loaded.
template <class T>
T* ReadLinkedHolder(CStream* stream, const CRefPersistent* holder)
{
    CRefPersistent* loaded = nullptr;
    ReadObjectHolderLink(stream, &loaded);
    T* object = dynamic_cast<T*>(loaded);
    if (loaded && (!object || loaded == holder)) {
        stream->SetError(kStreamRefused);
        return nullptr;
    }
    return object;
}

// The class registry (which lives with the object model) installs how class ids are written in
// front of objects and how objects are made from them. Until it does, no object can be stored.
using WriteClassIdFunction = bool (*)(CStream* stream, const CRefPersistent* object);
using CreateFromClassIdFunction = CRefPersistent* (*)(CStream* stream);
void SetObjectStreamClassIo(WriteClassIdFunction write, CreateFromClassIdFunction read);
