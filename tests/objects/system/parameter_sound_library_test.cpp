/*
 * Checks the way from a template's sound reference to shared sound sets, using fake records and a
 * data folder with real wave and pack bytes. An object finds the library through ProgramContext,
 * and the library reads the record and gets the set from the caches. Sets are counted references,
 * so the caches must be empty once the object and the test have let go.
 */
#include "objects/system/parameter_sound_library.h"

#include "audio/audio_files.h"
#include "audio/packs/wave_pack.h"
#include "audio/samples/sample_cache.h"
#include "objects/game_object.h"
#include "tests/objects/object_fakes.h"

#include <gtest/gtest.h>

using namespace objtest;

namespace {

// Builds a pack with a single entry in its first group; the volume later tells which pack was
// loaded.
std::vector<uint8_t> PackOf(uint32_t volume, const char* wave)
{
    SWavePackFile pack;
    pack.groupSizes[0] = 1;
    pack.entries.push_back({volume, wave});
    return audiotest::WavePackBytes(pack);
}

// The member order matters: packs refer to samples and sets to packs, so they are built in this
// order and destroyed in reverse.
struct SSoundData : audiotest::SDataFolder {
    CSampleCache samples{&fs};
    CWavePackCache packs{samples};
    CSoundSetCache sets{packs, nullptr};
    SSoundData()
    {
        samples.SetOutputRate(22050);
        Put("Wave22KH\\hum.wav", audiotest::MonoWave({3, 3, 3, 3}).Build());
        Put("sounds\\hum.wpk", PackOf(70, "hum.wav"));
        // Used in place of a named pack that has no file, such as "missing" in the test.
        Put("sounds\\SND_DEFAULT.wpk", PackOf(100, "hum.wav"));
    }
};

} // namespace

// The program's library reads a sound-pack record (value 0 the slot count, then a pack name or
// none per slot) and hands the objects the sound's shared sets.
TEST(ParameterSoundLibrary, ObjectsGetTheSetsOfTheirSoundPackRecords)
{
    FakeServices services; // the records
    SSoundData data;
    CParameterSoundLibrary library(data.sets);
    ProgramContext().Bind<CSoundLibrary>(&library);
    FakeRecord& record = services.records[0x80003];
    record.numbers = {{0, 3}};
    // Value 2 is left out, so the middle one of the three slots has no name.
    record.texts = {{1, "hum"}, {3, "missing"}};
    // A count beyond the record's values is cut to them.
    services.records[0x80004].numbers = {{0, 1000}};
    services.AddMesh("body");
    // Number 9 of the object's template holds the reference of its sound-pack record.
    services.AddRecord(0x10000, "sounding", "body").numbers[9] = 0x80003;

    std::vector<std::string> names;
    ASSERT_TRUE(library.GetPackNames(0x80003, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"hum", "", "missing"}));
    ASSERT_TRUE(library.GetPackNames(0x80004, &names));
    EXPECT_EQ(names.size(), 63u);
    EXPECT_FALSE(library.GetPackNames(0x80009, &names));

    auto* object = new CGameObject;
    ASSERT_EQ(object->InitFromTemplate(0x10000), 1);
    CSoundSet* set = object->GetSoundSet();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetPackCount(), 3);
    ASSERT_NE(set->GetPack(0), nullptr);
    EXPECT_EQ(set->GetPack(0)->GetVolume(0), 70u);
    // A slot without a name stays null, unlike a named slot whose file is missing, which gets the
    // default pack.
    EXPECT_EQ(set->GetPack(1), nullptr);
    EXPECT_STREQ(set->GetPack(2)->GetName().GetText(), "SND_DEFAULT");
    CSoundSet* again = library.AcquireSoundSet(0x80003);
    EXPECT_EQ(again, set) << "objects of one record share its set";
    // AcquireSoundSet gave the test its own reference; the object's keeps the set alive until the
    // object goes.
    again->Release();
    object->Release();
    EXPECT_EQ(data.sets.GetCount(), 0);
    EXPECT_EQ(data.packs.GetCount(), 0);
    // A reference without a record still gives a set, without packs.
    CSoundSet* none = library.AcquireSoundSet(0x80009);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetPackCount(), 0);
    none->Release();
    // Unbound before the library, a local of this test, is destroyed.
    ProgramContext().Bind<CSoundLibrary>(nullptr);
}
