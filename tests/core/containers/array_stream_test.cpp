/*
 * Saves arrays through a memory stream and loads them back, and also feeds LoadArray images that
 * are built by hand, damaged or fuzzed. An image starts with a 4-byte count and a 4-byte grow
 * step, followed by the elements. CImage keeps one block that is first written and then read
 * through the same stream object, so Writer has to be called before Reader or Written. The loading
 * file version is state outside the streams that decides how wide strings are read.
 */
#include "core/containers/array_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/containers/ref_object_persistent.h"
#include "core/containers/string_array.h"
#include "core/io/streams/memory_stream.h"
#include "support/fuzz.h"

namespace {

// A memory image written by one stream and read back by another.
class CImage {
public:
    CMemoryStream& Writer()
    {
        // The stream works through the addresses of m_block and m_length, so the image has to stay
        // in place while the stream is open.
        m_stream.Open(&m_block, &m_length, kStreamWrite, 0, 256);
        return m_stream;
    }
    CMemoryStream& Reader()
    {
        // Closing the writer ends its use of the block before the same stream object reopens it
        // for reading.
        m_stream.Close();
        m_stream.Open(&m_block, &m_length, kStreamRead, -1, 0);
        return m_stream;
    }
    // The bytes written so far (closes the writer).
    std::vector<uint8_t> Written()
    {
        m_stream.Close();
        auto* p = static_cast<const uint8_t*>(m_block);
        return std::vector<uint8_t>(p, p + m_length);
    }
    ~CImage()
    {
        // The stream is closed before the block is freed, since members are destroyed only after
        // this body has run.
        m_stream.Close();
        FreeMemory(m_block);
    }

private:
    void* m_block = nullptr;
    int m_length = 0;
    CMemoryStream m_stream;
};

} // namespace

TEST(ArrayStream, RoundTripsEveryElementKind)
{
    CImage image;
    CIntArray numbers(7);
    for (int v : {1, -2, 300000})
        numbers.Add(v);
    CStringArray names("Meshes,,Textures", ',');
    CWStringArray texts(u"\u00E9t\u00E9|\u4E2D", u'|');
    CMemoryStream& out = image.Writer();
    EXPECT_EQ(SaveArray(out, numbers), 1);
    EXPECT_EQ(SaveArray(out, names), 1);
    EXPECT_EQ(SaveArray(out, texts), 1);

    CIntArray numbersIn;
    // The old entry shows that loading replaces the contents: the count afterwards is 3, not 4.
    CStringArray namesIn("stale", ',');
    CWStringArray textsIn;
    CMemoryStream& in = image.Reader();
    ASSERT_EQ(LoadArray(in, numbersIn), 1);
    ASSERT_EQ(LoadArray(in, namesIn), 1);
    ASSERT_EQ(LoadArray(in, textsIn), 1);
    ASSERT_EQ(numbersIn.GetCount(), 3);
    EXPECT_EQ(numbersIn[2], 300000);
    EXPECT_EQ(numbersIn.GetGrowStep(), 7);
    ASSERT_EQ(namesIn.GetCount(), 3);
    EXPECT_STREQ(namesIn[0].GetText(), "Meshes");
    EXPECT_TRUE(namesIn[1].IsEmpty());
    ASSERT_EQ(textsIn.GetCount(), 2);
    EXPECT_TRUE(textsIn[1] == u"\u4E2D");
}

TEST(ArrayStream, WideStringFormAndGrowStepMinusOne)
{
    // count 2, grow step -1, "A\u00E9" as 2 UTF-16 characters, then an empty string.
    const uint8_t image[] = {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 'A', 0, 0xE9, 0, 0, 0, 0, 0};
    void* block = std::malloc(sizeof image);
    std::memcpy(block, image, sizeof image);
    int length = sizeof image;
    {
        CMemoryStream in(&block, &length, kStreamRead);
        CWStringArray texts;
        texts.SetSize(0, 9, 1);
        ASSERT_EQ(LoadArray(in, texts), 1);
        EXPECT_EQ(texts.GetGrowStep(), 9); // -1 keeps the array's step
        ASSERT_EQ(texts.GetCount(), 2);
        EXPECT_TRUE(texts[0] == u"A\u00E9");
        EXPECT_TRUE(texts[1].IsEmpty());
    }
    std::free(block);

    // Saving writes the array's own step (0 here) and the same string forms.
    CImage written;
    // The trailing separator yields a second, empty string, matching the two strings of the image
    // above.
    CWStringArray texts(u"A\u00E9|", u'|');
    SaveArray(written.Writer(), texts);
    std::vector<uint8_t> expected(image, image + sizeof image);
    // Bytes 4 to 7 hold the grow step, the one field where the -1 of the image differs from the 0
    // saved.
    expected[4] = expected[5] = expected[6] = expected[7] = 0;
    EXPECT_EQ(written.Written(), expected);
}

TEST(ArrayStream, OldFilesHoldWideStringsAsBytes)
{
    // A count of 3 is followed by one byte per character here, and 0xE9 widens to U+00E9.
    const uint8_t image[] = {3, 0, 0, 0, 'a', 0xE9, 'c'};
    void* block = std::malloc(sizeof image);
    std::memcpy(block, image, sizeof image);
    int length = sizeof image;
    SetLoadingFileVersion(20.0);
    {
        CMemoryStream in(&block, &length, kStreamRead);
        CRefWString text;
        EXPECT_EQ(ReadWString(in, text), 1);
        EXPECT_TRUE(text == u"a\u00E9c");
    }
    // The version outlasts this test, so it is set again for tests that load two-byte characters.
    SetLoadingFileVersion(kWideTextFileVersion);
    std::free(block);
}

TEST(ArrayStream, DamagedCountsAreRefused)
{
    struct Case {
        std::vector<uint8_t> image;
        // Elements left in the array after the refusal; in the first case the one complete string
        // stays.
        int32_t loaded;
    };
    const Case cases[] = {
        {{5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'x'}, 1},             // five strings promised, one there
        {{1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'x'}, 0}, // a string of 2^31 - 1 bytes
        {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 0},                  // 2^32 - 1 strings, none there
        {{2, 0, 0}, 0},                                             // header cut short
        {{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}, 0},      // an absurd grow step
        {{1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 0},      // a negative grow step other than -1
    };
    for (const Case& c : cases) {
        void* block = std::malloc(c.image.size());
        std::memcpy(block, c.image.data(), c.image.size());
        int length = static_cast<int>(c.image.size());
        {
            CMemoryStream in(&block, &length, kStreamRead);
            CStringArray names;
            EXPECT_EQ(LoadArray(in, names), 0);
            EXPECT_FALSE(in.IsGood());
            EXPECT_EQ(names.GetCount(), c.loaded);
        }
        std::free(block);
    }
}

TEST(ArrayStream, FuzzedImagesNeverCrash)
{
    CImage image;
    CWStringArray texts(u"alpha|beta||\u00E9", u'|');
    CMemoryStream& out = image.Writer();
    SaveArray(out, texts);
    CStringArray names("x,yy,zzz", ',');
    SaveArray(out, names);
    const std::vector<uint8_t> seed = image.Written();

    testsupport::FuzzReader({seed}, 2000, [](const uint8_t* data, size_t size) {
        // One extra byte keeps the request above zero, as malloc(0) may return null.
        void* block = std::malloc(size + 1);
        std::memcpy(block, data, size);
        int length = static_cast<int>(size);
        {
            CMemoryStream stream(&block, &length, kStreamRead);
            CWStringArray a;
            CStringArray b;
            // The results are ignored because a damaged image may fail; the second load also runs
            // on a stream that the first may have left failed.
            LoadArray(stream, a);
            LoadArray(stream, b);
        }
        std::free(block);
    });
}

TEST(RefObjectPersistent, CountsAndRootDefaults)
{
    // Overrides neither Save, Load nor GetClassId, so the calls below reach the base class. The
    // counter lives in the test and can be read after the object is gone.
    class CRecord : public CRefObjectPersistent {
    public:
        explicit CRecord(int* destroyed) : m_destroyed(destroyed) {}
        ~CRecord() override { ++*m_destroyed; }
        int* m_destroyed;
    };
    int destroyed = 0;
    auto* record = new CRecord(&destroyed);
    EXPECT_EQ(record->GetRefCount(), 1);
    EXPECT_EQ(record->GetClassId(), 0u);
    CImage image;
    EXPECT_EQ(record->Save(&image.Writer()), 1);
    EXPECT_EQ(record->Load(&image.Reader()), 1);
    record->AddRef();
    EXPECT_EQ(record->Release(), 1);
    EXPECT_EQ(record->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}
