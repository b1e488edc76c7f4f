#pragma once
// Saving one object into bytes through the object stream and loading it back, for the tests of
// saved forms: a round trip that saves again must give the same bytes.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/memory_stream.h"
#include "core/io/object_stream.h"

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

} // namespace objecttest
