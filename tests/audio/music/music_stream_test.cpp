/*
 * Checks the music stream that hands out a Layer II track block by block. Load produces the first
 * block, and each AtEnd call that returns non-zero has replaced it with the next and set the
 * position back to 0. CountBlocks drives this sequence for the tests on whole, cut, damaged and
 * missing tracks. Streams are released through Release, which returns 0 here when the last
 * reference goes.
 */
#include "audio/music/music_stream.h"
#include "audio/audio_files.h"
#include "audio/layer2_stream.h"
#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <cstring>

namespace music_stream_test {

// Copies the bytes into memory that the stream takes over, so the vector may go away. The caller
// must call Release on the result. Empty input skips the copy because an empty vector may give a
// null pointer, which memcpy does not accept.
CMusicStream* FromBytes(const std::vector<uint8_t>& bytes)
{
    auto memory = std::make_unique<COwnedMemoryStream>(static_cast<int>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(memory->Data(), bytes.data(), bytes.size());
    return CMusicStream::CreateFromMemory(std::move(memory));
}

// Blocks a loaded stream hands out, the first included.
int CountBlocks(CMusicStream* stream)
{
    if (!stream->Load(1))
        return 0;
    int blocks = 1;
    // Starting from a non-zero position makes the first check in the loop prove that AtEnd resets
    // it.
    uint32_t position = 7;
    while (stream->AtEnd(&position) != 0) {
        EXPECT_EQ(position, 0u);
        EXPECT_EQ(stream->length, 576u);
        ++blocks;
        // A stream that never reported its end would hang the test without this limit.
        if (blocks > 1000)
            break;
    }
    return blocks;
}

TEST(MusicStream, EveryWholeFrameIsHeardTheLastOneToo)
{
    CMusicStream* stream = FromBytes(audiotest::RandomLayer2Stream(1, 5));
    EXPECT_EQ(stream->GetName(), "");
    EXPECT_EQ(stream->stereo, 1);
    EXPECT_EQ(stream->loaded, 0);
    EXPECT_EQ(CountBlocks(stream), 5);
    uint32_t position = 0;
    EXPECT_EQ(stream->AtEnd(&position), 0) << "it stays ended";
    EXPECT_EQ(stream->Release(), 0);
}

TEST(MusicStream, ACutLastFrameAndFramesWithWrongCheckWordsAreNotHeard)
{
    std::vector<uint8_t> cut = audiotest::RandomLayer2Stream(2, 4);
    // Losing 10 bytes leaves the fourth frame incomplete, so three blocks remain.
    cut.resize(cut.size() - 10);
    CMusicStream* stream = FromBytes(cut);
    EXPECT_EQ(CountBlocks(stream), 3);
    stream->Release();

    std::mt19937 random(3);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 5; ++i) {
        audiotest::SLayer2Frame f = audiotest::RandomLayer2Frame(random, 10, 0, 0, 0, true);
        // Wrong check words at the start, in the middle and at the end cover three paths: Load
        // must pass over the first, AtEnd the third, and the fifth must end the track without a
        // block.
        f.breakCrc = i == 0 || i == 2 || i == 4;
        const std::vector<uint8_t> frame = audiotest::WriteLayer2Frame(f);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    stream = FromBytes(bytes);
    EXPECT_EQ(CountBlocks(stream), 2) << "no empty block is handed out";
    stream->Release();
}

TEST(MusicStream, LoadsOnceAndAddressesFramesOfTheBlock)
{
    CMusicStream* stream = FromBytes(audiotest::RandomLayer2Stream(4, 2));
    ASSERT_EQ(stream->Load(1), 1);
    EXPECT_EQ(stream->length, 576u);
    // 576 frames of two 16-bit samples take 576 * 4 = 2304 bytes; by the same measure, 10 frames
    // are 40 bytes below.
    EXPECT_EQ(stream->dataSize, 2304u);
    // The 0 means that nothing was loaded by this call, not that the stream is unusable: the block
    // stays as it was.
    EXPECT_EQ(stream->Load(1), 0) << "loaded already";
    EXPECT_EQ(stream->length, 576u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(stream->GetData(10)) -
                  reinterpret_cast<const uint8_t*>(stream->GetData(0)),
              40);
    stream->Release();
}

TEST(MusicStream, AFileThatIsMissingOrNoTrackDoesNotLoad)
{
    audiotest::SDataFolder folder;
    ASSERT_TRUE(folder.Put("Music\\Good.tws", audiotest::RandomLayer2Stream(5, 3)));
    ASSERT_TRUE(folder.Put("Music\\Bad.tws", {1, 2, 3, 4, 5, 6}));
    // The name differs from the stored one in case, so the lookup has to ignore it.
    CMusicStream* good = CMusicStream::Create("Music\\good.tws", &folder.fs);
    EXPECT_EQ(CountBlocks(good), 3);
    good->Release();
    testing::internal::CaptureStderr();
    for (const char* name : {"Music\\Missing.tws", "Music\\Bad.tws"}) {
        // Create returns a stream even for a missing file; the failure appears only in Load, and
        // the stream must still be released.
        CMusicStream* stream = CMusicStream::Create(name, &folder.fs);
        EXPECT_EQ(stream->Load(1), 0) << name;
        EXPECT_EQ(stream->loaded, 0) << name;
        EXPECT_EQ(stream->Release(), 0);
    }
    testing::internal::GetCapturedStderr();
    // Never loaded at all.
    EXPECT_EQ(FromBytes({})->Release(), 0);
}

TEST(MusicStream, DamagedTracksEndCleanly)
{
    testing::internal::CaptureStderr();
    int heard = 0;
    testsupport::FuzzReader(
        {audiotest::RandomLayer2Stream(6, 3, 10, 0, true), audiotest::RandomLayer2Stream(7, 3, 6, 1)}, 300,
        [&](const uint8_t* data, size_t size) {
            CMusicStream* stream = FromBytes(std::vector<uint8_t>(data, data + size));
            const int blocks = CountBlocks(stream);
            EXPECT_LE(blocks, 64);
            heard += blocks;
            stream->Release();
        });
    testing::internal::GetCapturedStderr();
    EXPECT_GT(heard, 0);
}

} // namespace music_stream_test
