#pragma once
// Saving one object into bytes through the object stream and loading it back, for the tests of
// saved forms: a round trip that saves again must give the same bytes.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "objects/system/class_registry.h"

namespace objecttest {

// The object stream's bytes for one reference to object.
inline std::vector<uint8_t> SaveObject(CRefPersistent* object)
{
    void* data = nullptr;
    int length = 0;
    CObjectStream writer(std::make_unique<CMemoryStream>(&data, &length, kStreamWrite));
    writer.WriteReference(object);
    EXPECT_EQ(writer.Detach(), 1);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
    std::free(data);
    return bytes;
}

// The object read back from bytes written by SaveObject; null (and a failed expectation) when the
// stream refused them.
inline CRefPersistent* LoadObject(std::vector<uint8_t> bytes)
{
    CRefPersistent* loaded = nullptr;
    void* data = bytes.data();
    int length = static_cast<int>(bytes.size());
    CObjectStream reader(std::make_unique<CMemoryStream>(&data, &length, kStreamRead));
    reader.ReadReference(&loaded);
    EXPECT_TRUE(reader.IsGood());
    if (!reader.IsGood() && loaded != nullptr) {
        loaded->Release();
        loaded = nullptr;
    }
    return loaded;
}

// One load of (possibly damaged) saved bytes: the references read and whether the load ended good.
struct SRecordedLoad {
    std::vector<CRefPersistent*> read;
    std::vector<CRefPersistent*> made; // every object the registry made during the load
    bool good = false;
};

namespace detail {
inline std::vector<CRefPersistent*>*& RecordingInto()
{
    static std::vector<CRefPersistent*>* into = nullptr;
    return into;
}

inline CRefPersistent* RecordingCreate(CStream* stream)
{
    CRefPersistent* object = ReadObjectWithClassId(stream);
    if (object && RecordingInto())
        RecordingInto()->push_back(object);
    return object;
}
} // namespace detail

// Reads up to maxReferences references from bytes, recording every object the registry makes so
// that the cycles of a good load (which are the game's to break) can be broken before release.
inline SRecordedLoad LoadRecorded(const uint8_t* bytes, size_t size, int maxReferences)
{
    SRecordedLoad load;
    detail::RecordingInto() = &load.made;
    SetObjectStreamClassIo(WriteObjectClassId, detail::RecordingCreate);
    void* block = const_cast<uint8_t*>(bytes);
    int length = static_cast<int>(size);
    {
        CObjectStream reader(std::make_unique<CMemoryStream>(&block, &length, kStreamRead));
        for (int i = 0; i < maxReferences && reader.IsGood(); ++i) {
            CRefPersistent* out = nullptr;
            reader.ReadReference(&out);
            if (out)
                load.read.push_back(out);
        }
        load.good = reader.EndLoad() == 1;
    }
    SetObjectStreamClassIo(WriteObjectClassId, ReadObjectWithClassId);
    detail::RecordingInto() = nullptr;
    return load;
}

// Holds (or lets go of) every object a good load made: a test that runs the loaded objects (a
// tick, a departure) keeps them alive meanwhile, since one that goes lets go of what it held.
inline void HoldMade(const SRecordedLoad& load)
{
    if (load.good)
        for (CRefPersistent* object : load.made)
            object->AddRef();
}
inline void LetGoOfMade(const SRecordedLoad& load)
{
    if (load.good)
        for (CRefPersistent* object : load.made)
            object->Release();
}

// Lets go of a load as the world would: a good load's objects drop their links to each other
// (each held meanwhile so none goes mid-way), then the references read are released.
inline void ReleaseRecordedLoad(const SRecordedLoad& load)
{
    HoldMade(load);
    if (load.good)
        for (CRefPersistent* object : load.made)
            object->DropObjectLinks();
    LetGoOfMade(load);
    for (CRefPersistent* object : load.read)
        object->Release();
}

} // namespace objecttest
