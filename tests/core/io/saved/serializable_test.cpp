/*
 * Tests the saved form and the lifetime of reference-counted objects. CRefPersistent is saved to
 * memory, its bytes are compared, and altered copies are loaded into new objects. CTracked then
 * follows an object down to its last Release through counters that live outside it, so they can
 * still be read once the object is gone.
 */
#include "core/io/saved/serializable.h"
#include "core/io/io_helpers.h"

#include <gtest/gtest.h>

namespace {

struct SCounters {
    int uninitialised = 0;
    int destroyed = 0;
};

class CTracked : public CRefPersistent {
public:
    explicit CTracked(SCounters* counters) : m_counters(counters) {}
    ~CTracked() override { ++m_counters->destroyed; }
    void Uninitialise() override
    {
        // Uninitialise has to run before the destructor: there a virtual call would no longer
        // reach overrides of more derived classes.
        EXPECT_EQ(m_counters->destroyed, 0) << "uninitialised while still whole";
        ++m_counters->uninitialised;
        CRefPersistent::Uninitialise();
    }

private:
    SCounters* m_counters;
};

} // namespace

TEST(Serializable, RefPersistentSavesFlagsThenCount)
{
    CRefPersistent saved;
    saved.SetInitialised();
    saved.AddRef();
    saved.AddRef();
    // A new object already counts its creator, so two AddRef calls give 3.
    ASSERT_EQ(saved.m_refCount, 3);
    const iotest::Bytes bytes = iotest::WriteToMemory(kStreamWrite, [&](CStream& s) { EXPECT_EQ(saved.Save(&s), 1); });
    EXPECT_EQ(bytes, (iotest::Bytes{1, 0, 0, 0, 3, 0, 0, 0}));

    // The count in the stream is skipped, whatever it says (a damaged stream's INT_MIN too):
    // the object keeps the count of its real holders.
    for (int32_t savedCount : {3, INT32_MIN}) {
        // Bytes 4 to 7 are overwritten with the count, lowest byte first; INT32_MIN becomes 0, 0,
        // 0, 0x80.
        iotest::Bytes stored = bytes;
        for (int i = 0; i < 4; ++i)
            stored[size_t(4 + i)] = uint8_t(uint32_t(savedCount) >> (8 * i));
        CRefPersistent loaded;
        iotest::CBytesReader reader(stored);
        EXPECT_EQ(loaded.Load(&reader), 1);
        EXPECT_EQ(reader.GetError(), kStreamGood);
        EXPECT_EQ(loaded.m_flags, 1u);
        EXPECT_EQ(loaded.m_refCount, 1);
    }

    // A short stream: the load still answers 1, the stream tells.
    const iotest::Bytes shortBytes(bytes.begin(), bytes.begin() + 5);
    iotest::CBytesReader shortReader(shortBytes);
    CRefPersistent partial;
    EXPECT_EQ(partial.Load(&shortReader), 1);
    EXPECT_EQ(shortReader.GetError(), kStreamEnd);

    CSerializable plain;
    EXPECT_TRUE(iotest::WriteToMemory(kStreamWrite, [&](CStream& s) { EXPECT_EQ(plain.Save(&s), 1); }).empty());
    EXPECT_EQ(plain.GetClassId(), 0u);
}

TEST(Serializable, LastReleaseUninitialisesOnlyInitialisedObjects)
{
    // An object never marked as initialised is destroyed without the Uninitialise call.
    for (bool initialised : {true, false}) {
        SCounters counters;
        auto* object = new CTracked(&counters);
        if (initialised)
            object->SetInitialised();
        EXPECT_EQ(object->AddRef(), 2);
        EXPECT_EQ(object->Release(), 1);
        EXPECT_EQ(counters.destroyed, 0);
        EXPECT_EQ(object->Release(), 0);
        EXPECT_EQ(counters.destroyed, 1);
        EXPECT_EQ(counters.uninitialised, initialised ? 1 : 0);
    }
}
