/*
 * Follows reference counts from creation, where they start at 1, to the release that destroys the
 * object. CProbe objects are passed through a plain pointer, a holder struct, a record with a name
 * and TRefPtr, and their destructor raises a counter in the test. The last test covers a key
 * object that carries 16 bytes.
 */
#include "core/containers/ref_object.h"
#include "core/containers/ref_key.h"

#include <gtest/gtest.h>

namespace {

class CProbe : public CRefObject {
public:
    explicit CProbe(int* destroyed) : m_destroyed(destroyed) {}
    ~CProbe() override { ++*m_destroyed; }
    int m_untouched; // left to the zeroed allocation

private:
    int* m_destroyed;
};

} // namespace

TEST(RefObject, ReleaseRefAndHolders)
{
    int destroyed = 0;
    auto* p = new CProbe(&destroyed);
    EXPECT_EQ(p->GetRefCount(), 1);
    EXPECT_EQ(p->m_untouched, 0);
    // The count goes from 1 to 2 here, then to 1 and 0 through the two ReleaseRef calls, each
    // returning what is left.
    p->AddRef();
    EXPECT_EQ(ReleaseRef(&p), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(ReleaseRef(&p), 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_NE(p, nullptr); // the slot is not cleared

    CProbe* none = nullptr;
    // A null slot is accepted and reports 0.
    EXPECT_EQ(ReleaseRef(&none), 0);

    // Flags 0 releases the object and keeps the holder; bit 0 frees the holder too.
    SRefHolder kept;
    kept.object = new CProbe(&destroyed);
    DestroyRefHolder(&kept, 0);
    EXPECT_EQ(destroyed, 2);
    auto* owned = new SRefHolder;
    owned->object = new CProbe(&destroyed);
    DestroyRefHolder(owned, 1);
    EXPECT_EQ(destroyed, 3);

    SStringAndObject record{CRefString("name"), new CProbe(&destroyed)};
    ReleaseStringAndObject(&record);
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(record.object, nullptr);
    EXPECT_TRUE(record.name.IsEmpty());
}

TEST(RefObject, RefPtrKeepsOneReferencePerHolder)
{
    int destroyed = 0;
    {
        auto ptr = TRefPtr<CProbe>::Adopt(new CProbe(&destroyed));
        // Adopt takes over the creation reference without adding one, so only this copy raises the
        // count to 2.
        TRefPtr<CProbe> copy = ptr;
        EXPECT_EQ(ptr->GetRefCount(), 2);
        copy = TRefPtr<CProbe>();
        EXPECT_EQ(ptr->GetRefCount(), 1);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(RefObject, KeyBytesFollowTheCount)
{
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    auto* key = new CRefKey(bytes);
    EXPECT_EQ(std::memcmp(GetKeyBytes(key), bytes, 16), 0);
    EXPECT_EQ(HashKey16(GetKeyBytes(key)), HashKey16(bytes));
    EXPECT_EQ(key->Release(), 0);
}
