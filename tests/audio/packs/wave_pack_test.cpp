/*
 * Builds wave packs in memory, puts them into a test data folder and checks what the pack reader,
 * the pack and sound set caches and the reload command make of them. A pack's entries form one
 * flat list with group 0 ahead of group 1, and the indexes checked here are positions in that
 * list. References run from sound sets to packs to samples, so a released set or pack must also
 * let go of what it holds, which the cache counts show. Steps within a cache test build on each
 * other, because pack files are added or replaced between one acquire and the next.
 */
#include "audio/packs/sound_set.h"
#include "audio/packs/wave_pack.h"
#include "audio/samples/sample_cache.h"
#include "audio/samples/sound_sample.h"
#include "audio/audio_files.h"
#include "core/console/console.h"
#include "core/io/streams/memory_stream.h"
#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace wave_pack_test {

using audiotest::MonoWave;

bool ReadBytes(std::vector<uint8_t> bytes, SWavePackFile* out)
{
    // The stream is given the addresses of these two locals and reads from the by-value copy of
    // the bytes. That copy outlives it, as the stream is destroyed first on return.
    void* block = bytes.data();
    int length = static_cast<int>(bytes.size());
    CMemoryStream stream(&block, &length, kStreamRead);
    return ReadWavePackFile(stream, out);
}

// Entry i of group 1 ends up at index groupSizes[0] + i. With groups of 2 and 1 entries, the
// single entry of group 1 has index 2.
SWavePackFile Pack(std::vector<SWavePackEntry> group0, std::vector<SWavePackEntry> group1 = {})
{
    SWavePackFile pack;
    pack.groupSizes[0] = static_cast<int32_t>(group0.size());
    pack.groupSizes[1] = static_cast<int32_t>(group1.size());
    pack.entries = group0;
    pack.entries.insert(pack.entries.end(), group1.begin(), group1.end());
    return pack;
}

// Writes the lowest byte first: 0x7FFFFFFF becomes FF FF FF 7F. The four bytes must already exist,
// since the vector is not grown.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(WavePackFiles, RoundTripAndRefusals)
{
    // Counting 5 bytes plus the name for an entry, as the fuzz test below does, these take 18 + 17
    // + 5 = 40 bytes after the 20-byte header. A block length patched to 20 therefore ends inside
    // the second entry.
    const SWavePackFile pack = Pack({{80, "units\\yes.wav"}, {100, "units\\no.wav"}}, {{50, ""}});
    const std::vector<uint8_t> good = audiotest::WavePackBytes(pack);
    SWavePackFile read;
    ASSERT_TRUE(ReadBytes(good, &read));
    EXPECT_EQ(read.groupSizes[0], 2);
    EXPECT_EQ(read.groupSizes[1], 1);
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(read.entries[1].volume, 100u);
    EXPECT_EQ(read.entries[1].wave, "units\\no.wav");
    EXPECT_EQ(read.entries[2].wave, "");

    struct SCase {
        const char* what;
        size_t at;
        uint32_t value;
    } const cases[] = {
        {"wrong magic", 0, 0x004B5058},
        {"version 1", 4, 1},
        {"more entries than the block holds", 12, 4},
        {"a huge group", 8, 0x7FFFFFFF},
        {"a block longer than the file", 16, static_cast<uint32_t>(good.size())},
        {"a block too short for its entries", 16, 20},
    };
    // One header field is patched per case, so a refusal can be traced to that field alone.
    for (const SCase& c : cases) {
        std::vector<uint8_t> bad = good;
        PutU32(bad, c.at, c.value);
        SWavePackFile out;
        // The 99 is a marker: a reader that filled in the group sizes before it had checked the
        // whole file would overwrite it.
        out.groupSizes[0] = 99;
        EXPECT_FALSE(ReadBytes(bad, &out)) << c.what;
        EXPECT_EQ(out.groupSizes[0], 99) << c.what << ": left untouched";
    }
    // The last name without its terminator runs past the block.
    std::vector<uint8_t> cut = good;
    cut.pop_back();
    // The length field is lowered to match the shortened file. Otherwise the file would be refused
    // for a block longer than itself, and the missing terminator would go untested.
    PutU32(cut, 16, static_cast<uint32_t>(cut.size() - 20));
    EXPECT_FALSE(ReadBytes(cut, &read));
    // Twelve bytes end right after the first group size, before the second one and the block
    // length.
    std::vector<uint8_t> shortHeader(good.begin(), good.begin() + 12);
    EXPECT_FALSE(ReadBytes(shortHeader, &read));
}

TEST(WavePackFiles, DamagedPacksAreRefusedOrReadWithinTheirBlock)
{
    const std::vector<testsupport::Bytes> seeds = {
        audiotest::WavePackBytes(Pack({{80, "a.wav"}, {100, "bb.wav"}, {7, ""}}, {{50, "c.wav"}})),
        audiotest::WavePackBytes(Pack({}, {}))};
    int accepted = 0;
    testsupport::FuzzReader(seeds, 3000, [&](const uint8_t* data, size_t size) {
        SWavePackFile pack;
        if (!ReadBytes(std::vector<uint8_t>(data, data + size), &pack))
            return;
        ++accepted;
        // A failed ASSERT in this lambda leaves only the current call, not the test.
        ASSERT_EQ(pack.entries.size(), static_cast<size_t>(pack.groupSizes[0]) + pack.groupSizes[1]);
        size_t bytes = 0;
        // Five bytes plus the name is the least an entry can take up, so a sum above the input
        // size would mean that a name was read from beyond the input.
        for (const SWavePackEntry& e : pack.entries)
            bytes += 5 + e.wave.size();
        ASSERT_LE(bytes, size);
    });
    // Guards against an empty success: if the reader refused whatever it was given, the checks in
    // the lambda would never run.
    EXPECT_GT(accepted, 1);
}

// A data folder with waves and packs, the caches over it.
struct SPackFolder : audiotest::SDataFolder {
    // Order matters: the sample cache needs the file system of the base, and the pack cache needs
    // the sample cache. Destruction runs the other way, so the packs go before the samples.
    CSampleCache samples{&fs};
    CWavePackCache packs{samples};
    SPackFolder()
    {
        // Has to come before the first load, because the rate selects the folder that waves are
        // read from, here Wave22KH.
        samples.SetOutputRate(22050);
        Put("Wave22KH\\one.wav", MonoWave({1, 1, 1, 1}).Build());
        Put("Wave22KH\\two.wav", MonoWave({2, 2, 2, 2}).Build());
        // Samples of value 9 occur in no other wave here, so reading a 9 proves that the default
        // wave was used.
        Put("Wave22KH\\Default\\Default.wav", MonoWave({9, 9, 9, 9}).Build());
    }
    void PutPack(const char* name, const SWavePackFile& pack)
    {
        // Being in a helper, a failed ASSERT returns from PutPack only and the calling test
        // carries on.
        ASSERT_TRUE(Put((std::string("sounds\\") + name + ".wpk").c_str(), audiotest::WavePackBytes(pack)));
    }
};

TEST(WavePacks, PicksNeverRepeatTheLastEntryOfTheirGroup)
{
    SPackFolder f;
    f.PutPack("talk",
              Pack({{10, "one.wav"}, {20, "two.wav"}, {30, "missing.wav"}}, {{40, "one.wav"}, {50, "two.wav"}}));
    f.PutPack("alone", Pack({{60, "two.wav"}}));
    CWavePack* pack = f.packs.AcquireWavePack("talk");
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(pack->GetEntryCount(), 5);
    // A missing wave gets the default wave.
    EXPECT_EQ(pack->GetSample(2)->GetName(), "missing.wav");
    EXPECT_EQ(pack->GetSample(2)->GetData(0)[0], 9);
    EXPECT_EQ(pack->GetSample(0), pack->GetSample(3)) << "one sample record for one name";

    std::set<int32_t> seen;
    for (uint32_t seed = 0; seed < 200; ++seed) {
        // Reset on each round, because ChooseEntry stores its own pick as the last index. With 1
        // fixed as the last pick, indexes 0 and 2 are the ones left in group 0.
        pack->SetLastIndex(1);
        uint32_t volume = 0;
        CSoundSample* s = pack->ChooseEntry(&volume, 0, seed * 7919u);
        const int32_t index = pack->GetLastIndex();
        ASSERT_NE(index, 1) << "group 0 never repeats its last pick";
        ASSERT_TRUE(index == 0 || index == 2);
        EXPECT_EQ(s, pack->GetSample(index));
        EXPECT_EQ(volume, pack->GetVolume(index));
        seen.insert(index);
    }
    // Both remaining entries must turn up over the 200 seeds; a choice stuck on one of them would
    // pass the checks inside the loop.
    EXPECT_EQ(seen, (std::set<int32_t>{0, 2}));
    // Group 1 of two entries after index 0: (0 + 1) mod 2 + 3 entries of group 0.
    pack->SetLastIndex(0);
    uint32_t volume = 0;
    pack->ChooseEntry(&volume, 1, 12345);
    EXPECT_EQ(pack->GetLastIndex(), 4);
    EXPECT_EQ(volume, 50u);
    // Another group takes entry 0.
    EXPECT_EQ(pack->ChooseEntry(&volume, 5, 1), pack->GetSample(0));

    CWavePack* alone = f.packs.AcquireWavePack("alone");
    // With a single entry there is nothing else to pick, so the rule against repeats gives way and
    // entry 0 comes back for each seed.
    for (uint32_t seed = 0; seed < 20; ++seed)
        EXPECT_EQ(alone->ChooseEntry(&volume, 0, seed), alone->GetSample(0));
    // An empty group gives nothing.
    EXPECT_EQ(alone->ChooseEntry(&volume, 1, 3), nullptr);
    // The volume is set to 0 along with the null result, not left at the value of the previous
    // pick.
    EXPECT_EQ(volume, 0u);
    alone->Release();
    pack->Release();
    EXPECT_EQ(f.packs.GetCount(), 0);
}

TEST(WavePacks, MissingPacksShareTheDefaultPackWhichIsTriedOnlyWhenNeeded)
{
    SPackFolder f;
    EXPECT_EQ(f.packs.AcquireWavePack("nothing"), nullptr) << "no default pack either";
    // Added after a failed acquire on purpose: the earlier failure must not be remembered for the
    // next call.
    f.PutPack("SND_DEFAULT", Pack({{100, "one.wav"}}));
    CWavePack* first = f.packs.AcquireWavePack("nothing");
    CWavePack* second = f.packs.AcquireWavePack("Other");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Two different missing names lead to one pack, but each acquire counts, so both pointers need
    // their own Release.
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_STREQ(first->GetName().GetText(), "SND_DEFAULT");
    // The missing name is tried again: once it is there, it is its own pack.
    f.PutPack("nothing", Pack({{5, "two.wav"}}));
    CWavePack* own = f.packs.AcquireWavePack("NOTHING");
    // The pack handed out earlier for this name stays the default pack; only a new acquire finds
    // the new file.
    ASSERT_NE(own, first);
    EXPECT_EQ(own->GetVolume(0), 5u);
    // A reload reads every pack again in place; a pack whose file is now damaged keeps its entries.
    f.PutPack("nothing", Pack({{6, "one.wav"}, {7, "two.wav"}}));
    // Five bytes cannot hold the 20-byte header, so the reload has to refuse this file.
    f.Put("sounds\\SND_DEFAULT.wpk", {'W', 'P', 'K', 0, 1});
    f.packs.ReloadAllWavePacks();
    // Checked through the pointer acquired before the reload, which shows that holders need not
    // acquire again.
    EXPECT_EQ(own->GetEntryCount(), 2);
    EXPECT_EQ(own->GetVolume(1), 7u);
    EXPECT_EQ(first->GetEntryCount(), 1);
    own->Release();
    first->Release();
    second->Release();
    EXPECT_EQ(f.packs.GetCount(), 0);
    // The empty cache takes packs again.
    CWavePack* again = f.packs.AcquireWavePack("nothing");
    ASSERT_NE(again, nullptr);
    again->Release();
}

TEST(WavePacks, TheConsoleCommandReloadsTheProgramsPacks)
{
    SPackFolder f;
    f.PutPack("talk", Pack({{10, "one.wav"}}));
    CWavePack* pack = f.packs.AcquireWavePack("talk");
    ASSERT_NE(pack, nullptr);
    CConsole console;
    ASSERT_EQ(RegisterWavePackCommand(console), 1);
    EXPECT_EQ(RegisterWavePackCommand(console), 0) << "the name is taken";
    f.PutPack("talk", Pack({{10, "one.wav"}, {20, "two.wav"}}));
    console.ExecuteLine("Wavepack.ReloadAll", 0);
    EXPECT_EQ(pack->GetEntryCount(), 1) << "no packs are the program's";
    {
        // The command reaches f.packs only while this scope lives. The same line run before it
        // changed nothing, and afterwards WavePacks() is null again.
        CWavePackScope scope(f.packs);
        console.ExecuteLine("Wavepack.ReloadAll", 0);
    }
    EXPECT_EQ(pack->GetEntryCount(), 2);
    EXPECT_EQ(WavePacks(), nullptr);
    pack->Release();
}

// Sound-pack records of a test: id -> names.
class CRecords : public ISoundPackRecords {
public:
    std::map<uint32_t, std::vector<std::string>> records;
    bool GetPackNames(uint32_t id, std::vector<std::string>* names) override
    {
        // Uses find so that asking for an unknown id adds no record. An id with an empty list
        // still returns true, which keeps "no packs" apart from "no record".
        auto it = records.find(id);
        if (it == records.end())
            return false;
        *names = it->second;
        return true;
    }
};

TEST(SoundSets, SetsShareTheirRecordsPacksAndLeaveTheirCacheWithTheLastReference)
{
    SPackFolder f;
    f.PutPack("step", Pack({{80, "one.wav"}}));
    f.PutPack("SND_DEFAULT", Pack({{100, "two.wav"}}));
    CRecords records;
    // Slots 0 and 2 name one pack in different case, slot 1 is unnamed, and "gone" has no file and
    // so gets the default pack.
    records.records[0x80005] = {"step", "", "STEP", "gone"};
    records.records[0x80006] = {};
    CSoundSetCache sets(f.packs, &records);
    CSoundSet* set = sets.AcquireSoundSet(0x80005);
    ASSERT_EQ(set->GetPackCount(), 4);
    EXPECT_EQ(set->GetId(), 0x80005u);
    EXPECT_EQ(set->GetPack(0), set->GetPack(2)) << "names differing in case share the pack";
    // Each slot holds its own reference, so one pack in two slots counts 2.
    EXPECT_EQ(set->GetPack(0)->GetRefCount(), 2);
    EXPECT_EQ(set->GetPack(1), nullptr) << "an unnamed slot holds no pack";
    ASSERT_NE(set->GetPack(3), nullptr);
    EXPECT_STREQ(set->GetPack(3)->GetName().GetText(), "SND_DEFAULT");
    EXPECT_EQ(set->GetPack(4), nullptr);
    EXPECT_EQ(set->GetPack(-1), nullptr);
    EXPECT_EQ(sets.AcquireSoundSet(0x80005), set);
    EXPECT_EQ(set->GetRefCount(), 2);
    // No packs, and no record at all, still make sets.
    CSoundSet* empty = sets.AcquireSoundSet(0x80006);
    CSoundSet* none = sets.AcquireSoundSet(0x90001);
    EXPECT_EQ(empty->GetPackCount(), 0);
    EXPECT_EQ(none->GetPackCount(), 0);
    EXPECT_EQ(sets.GetCount(), 3);
    EXPECT_EQ(empty->Release(), 0);
    EXPECT_EQ(none->Release(), 0);
    // The set was acquired twice, so the first Release leaves 1 and the second ends it; the
    // pointer must not be used after that.
    EXPECT_EQ(set->Release(), 1);
    EXPECT_EQ(set->Release(), 0);
    EXPECT_EQ(sets.GetCount(), 0);
    EXPECT_EQ(f.packs.GetCount(), 0) << "the packs went with the set";
    EXPECT_EQ(f.samples.GetCount(), 0) << "and their samples with them";
}

} // namespace wave_pack_test
