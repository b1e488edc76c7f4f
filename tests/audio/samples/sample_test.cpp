/*
 * Feeds hand-built wave files to the reader and then exercises the sample cache over a test data
 * folder. The reader tests change one valid mono 16-bit wave in small ways and check which
 * variants are refused and how accepted data is padded to a multiple of 8 bytes. The cache tests
 * follow a sample record from LoadWave through sharing, unloading and the last Release, which
 * takes it out of the cache. Sample lengths expected there include the padding, so they can exceed
 * the number of values written.
 */
#include "audio/samples/sample_cache.h"
#include "audio/samples/sound_sample.h"
#include "audio/samples/wave_file.h"
#include "audio/audio_files.h"
#include "core/io/streams/memory_stream.h"
#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace sample_test {

using audiotest::MonoWave;
using audiotest::SWaveBytes;

// The rate is the one the caller demands; a file with another rate in its header is refused, not
// converted.
bool ReadFromBytes(std::vector<uint8_t> bytes, int32_t rate, SWaveData* out)
{
    void* block = bytes.data();
    int length = static_cast<int>(bytes.size());
    CMemoryStream stream(&block, &length, kStreamRead);
    return ReadWaveFile(stream, rate, out);
}

TEST(WaveFiles, AcceptOnlyMonoSixteenBitPcmAtTheOutputRate)
{
    struct SCase {
        const char* what;
        SWaveBytes wave;
        bool accepted;
    };
    std::vector<SCase> cases;
    // Starts each case from the same valid wave, so only what the change touches can cause a
    // refusal.
    auto add = [&](const char* what, bool accepted, auto change) {
        SWaveBytes w = MonoWave({1, 2, 3, 4});
        change(w);
        cases.push_back({what, w, accepted});
    };
    add("the plain wave", true, [](SWaveBytes&) {});
    add("a format chunk of 18 bytes", false, [](SWaveBytes& w) { w.formatSize = 18; });
    add("8-bit samples", false, [](SWaveBytes& w) {
        // The block alignment moves along with the sample width, 1 channel x 1 byte = 1, to keep
        // the header consistent. The stereo case does the same with 2 x 2 = 4.
        w.bits = 8;
        w.blockAlign = 1;
    });
    add("two channels", false, [](SWaveBytes& w) {
        w.channels = 2;
        w.blockAlign = 4;
    });
    add("44100 Hz at 22050", false, [](SWaveBytes& w) { w.rate = 44100; });
    add("a compressed format", false, [](SWaveBytes& w) { w.tag = 3; });
    // Four samples fill 8 bytes, so a claim of 9 is too long by a single byte.
    add("a data chunk longer than the file", false, [](SWaveBytes& w) { w.claimedDataSize = 9; });
    // Rounding this size up to a multiple of 8 in 32-bit arithmetic would wrap to 0, so the size
    // has to be refused before such a sum can be relied on.
    add("a data chunk of four gigabytes", false, [](SWaveBytes& w) { w.claimedDataSize = 0xFFFFFFFF; });
    add("no data at all", true, [](SWaveBytes& w) { w.data.clear(); });
    add("a file that ends after its chunks", false, [](SWaveBytes& w) {
        w.chunks.push_back({"LIST", std::vector<uint8_t>(3)});
        w.data.clear();
        w.claimedDataSize = 0;
    });
    for (const SCase& c : cases) {
        std::vector<uint8_t> bytes = c.wave.Build();
        // The label also selects the cut, so both strings must change together. Uncut, the file
        // would end in an empty data chunk, which is accepted like the case before it.
        if (std::strcmp(c.what, "a file that ends after its chunks") == 0)
            bytes.resize(bytes.size() - 8); // no "data" chunk
        SWaveData data;
        EXPECT_EQ(ReadFromBytes(bytes, 22050, &data), c.accepted) << c.what;
    }
    // A cut anywhere inside the header is refused.
    const std::vector<uint8_t> whole = MonoWave({1, 2}).Build();
    // The header is 12 bytes of RIFF, 24 of format chunk and 8 of data chunk header, 44 in total,
    // so cuts 0 to 43 all fall inside it.
    for (size_t cut = 0; cut < 44; ++cut) {
        SWaveData data;
        EXPECT_FALSE(ReadFromBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + cut), 22050, &data)) << cut;
    }
}

TEST(WaveFiles, SkipOtherChunksByTheirExactSizeAndPadTheBlock)
{
    SWaveBytes w;
    // Stepping over 6 bytes instead of 5 would miss the start of the data chunk by one.
    w.chunks.push_back({"LIST", {9, 9, 9, 9, 9}}); // odd: no pad byte follows
    w.data.resize(1001);
    // Neighbouring bytes differ, so data copied from a shifted position fails the comparison.
    for (size_t i = 0; i < w.data.size(); ++i)
        w.data[i] = static_cast<uint8_t>(i * 7 + 1);
    SWaveData data;
    ASSERT_TRUE(ReadFromBytes(w.Build(), 22050, &data));
    // 1001 bytes round up to 126 x 8 = 1008, which makes 504 samples; the last 7 bytes are zero
    // padding.
    EXPECT_EQ(data.dataSize, 1008u);
    EXPECT_EQ(data.length, 504u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.pcm.get());
    EXPECT_EQ(std::memcmp(bytes, w.data.data(), 1001), 0);
    for (int i = 1001; i < 1008; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
}

TEST(WaveFiles, WriterAndReaderRoundTrip)
{
    const std::vector<int16_t> values = {0, 1, -1, 32767, -32768, 1234, -4321, 7};
    void* block = nullptr;
    int length = 0;
    {
        // The inner scope ends the stream before block and length are read. The block then belongs
        // to the test, which copies it and frees it.
        CMemoryStream out(&block, &length, kStreamWrite);
        ASSERT_TRUE(WriteWaveFile(out, 44100, 1, values.data(), static_cast<uint32_t>(values.size())));
    }
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    std::free(block);
    SWaveData data;
    ASSERT_TRUE(ReadFromBytes(bytes, 44100, &data));
    // Eight samples are 16 bytes, already a multiple of 8, so no padding is added and the values
    // compare one to one.
    ASSERT_EQ(data.length, 8u);
    EXPECT_EQ(std::vector<int16_t>(data.pcm.get(), data.pcm.get() + 8), values);
}

TEST(WaveFiles, DamagedFilesAreRefusedOrReadWhole)
{
    SWaveBytes w = MonoWave({100, -100, 200, -200, 300, -300});
    w.chunks.push_back({"LIST", {1, 2, 3}});
    w.chunks.push_back({"fact", {4, 0, 0, 0}});
    int accepted = 0;
    testsupport::FuzzReader({w.Build(), MonoWave({5}).Build()}, 3000, [&](const uint8_t* data, size_t size) {
        SWaveData wave;
        if (!ReadFromBytes(std::vector<uint8_t>(data, data + size), 22050, &wave))
            return;
        ++accepted;
        ASSERT_EQ(wave.dataSize % 8, 0u);
        ASSERT_EQ(wave.length * 2, wave.dataSize);
        // Adding up the samples touches each one, so a length beyond the allocated block can show
        // up under a memory checker.
        int64_t sum = 0;
        for (uint32_t i = 0; i < wave.length; ++i)
            sum += wave.pcm[i];
        (void)sum;
    });
    EXPECT_GT(accepted, 0);
}

struct SSampleFolder : audiotest::SDataFolder {
    CSampleCache cache{&fs};
    SSampleFolder() { cache.SetOutputRate(22050); }
    // The rate goes into the wave's header, while the folder is part of the name. A wave loads
    // only if both suit the cache's output rate.
    void PutWave(const char* name, const std::vector<int16_t>& values, uint32_t rate = 22050)
    {
        ASSERT_TRUE(Put(name, MonoWave(values, rate).Build()));
    }
};

TEST(SampleCache, NamesThatDifferInCaseShareOneRecord)
{
    SSampleFolder f;
    f.PutWave("Wave22KH\\Units\\Shot.wav", {1, 2, 3});
    CSoundSample* a = f.cache.LoadWave("Units\\Shot.wav", 1);
    CSoundSample* b = f.cache.LoadWave("UNITS\\shot.WAV", 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(f.cache.GetCount(), 1);
    // Three samples are 6 bytes, padded to 8, which counts as 4 samples.
    EXPECT_EQ(a->length, 4u);
    EXPECT_EQ(a->loaded, 1);
    EXPECT_EQ(a->Release(), 1);
    EXPECT_EQ(b->Release(), 0);
    EXPECT_EQ(f.cache.GetCount(), 0) << "the last reference takes the record out";
    // The empty cache takes a new sample.
    CSoundSample* c = f.cache.LoadWave("units\\shot.wav", 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(f.cache.GetCount(), 1);
    c->Release();
}

TEST(SampleCache, AWaveThatCannotBeReadFallsBackToTheDefaultWave)
{
    SSampleFolder f;
    // The file exists in the right folder, but its 44100 Hz header makes the reader refuse it at
    // 22050.
    f.PutWave("Wave22KH\\Loud.wav", {9, 9}, 44100);
    EXPECT_EQ(f.cache.LoadWave("Loud.wav", 1), nullptr) << "no default wave yet";
    EXPECT_EQ(f.cache.GetCount(), 0);
    f.PutWave("Wave22KH\\Default\\Default.wav", {5, 6, 7, 8, 9});
    EXPECT_EQ(f.cache.LoadWave("Loud.wav", 0), nullptr) << "only with the default flag";
    CSoundSample* s = f.cache.LoadWave("Loud.wav", 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetName(), "Loud.wav") << "the record keeps its own name";
    // This length comes from the default wave: 5 samples are 10 bytes, padded to 16, hence 8
    // samples.
    EXPECT_EQ(s->length, 8u);
    EXPECT_EQ(*s->GetData(2), 7);
    s->Release();
}

TEST(SampleCache, TheOutputRateChoosesTheFolder)
{
    SSampleFolder f;
    // The two files hold different values, so the first sample tells which folder was read.
    f.PutWave("Wave22KH\\A.wav", {1});
    f.PutWave("Wave44KH\\A.wav", {2, 2}, 44100);
    f.cache.SetOutputRate(0);
    EXPECT_EQ(f.cache.LoadWave("A.wav", 1), nullptr) << "nothing before the engine runs";
    f.cache.SetOutputRate(44100);
    CSoundSample* s = f.cache.LoadWave("A.wav", 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(*s->GetData(0), 2);
    s->Release();
}

TEST(SampleCache, AnUnloadedRecordIsHandedOutWithoutReadingItsFile)
{
    SSampleFolder f;
    f.PutWave("Wave22KH\\Gone.wav", {4, 4, 4, 4});
    CSoundSample* s = f.cache.LoadWave("Gone.wav", 1);
    ASSERT_NE(s, nullptr);
    // Drops the data but keeps the record in the cache, since s still holds its reference.
    s->Unload();
    EXPECT_EQ(s->loaded, 0);
    f.Remove("Wave22KH\\Gone.wav");
    // Finds the record by name and returns it as it is, so a non-null result does not mean that
    // data is present; loaded tells.
    CSoundSample* again = f.cache.LoadWave("Gone.wav", 1);
    EXPECT_EQ(again, s);
    EXPECT_EQ(again->loaded, 0);
    EXPECT_EQ(again->Load(0), 0) << "the file is gone now";
    again->Release();
    s->Release();
}

TEST(SampleCache, PrivateWavesAreNotShared)
{
    SSampleFolder f;
    f.PutWave("Wave22KH\\Loop.wav", std::vector<int16_t>(16, 3));
    CSoundSample* shared = f.cache.LoadWave("Loop.wav", 1);
    CSoundSample* own = f.cache.LoadPrivateWave("Loop.wav", 1);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    own->loopStart = 8;
    EXPECT_EQ(shared->loopStart, 0);
    // The private sample is not counted by the cache, yet it is reference counted and must be
    // released by its owner.
    EXPECT_EQ(f.cache.GetCount(), 1);
    EXPECT_EQ(own->Release(), 0);
    shared->Release();
}

TEST(SampleCache, ThreadsLoadingAndReleasingOneNameLeaveNothingBehind)
{
    SSampleFolder f;
    f.PutWave("Wave22KH\\Busy.wav", {1, 2, 3, 4});
    // Threads count their failures here and the test checks the total after both have joined.
    std::atomic<int> failures{0};
    auto work = [&] {
        // The count can drop to 0 on each round, so one thread may look the name up just as the
        // other releases the last reference. The alternating case makes both spellings meet in one
        // record.
        for (int i = 0; i < 300; ++i) {
            CSoundSample* s = f.cache.LoadWave(i % 2 ? "busy.wav" : "BUSY.WAV", 1);
            if (s == nullptr || s->length != 4)
                ++failures;
            if (s != nullptr)
                s->Release();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(f.cache.GetCount(), 0);
}

} // namespace sample_test
