// The sample data's parameter file, loaded as the game loads it: through the file system by the
// key of "Parameters\Torvane.par".
#include "build_config.h"
#include "core/io/files/file_system.h"
#include "interface/controller/music_playlist.h"
#include "objects/active/active.h"
#include "objects/parameters/parameter_files.h"
#include "players/production/production_values.h"
#include "players/race_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SampleParametersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.MountPattern(TORVANE_DEFAULT_DATA_DIR, ">");
        database.InitNameHashes(199, 101);
    }

    int32_t Value(const char* record, int index)
    {
        const CTemplateRecord* r = database.GetRecord(database.FindRecordByName(record));
        return r != nullptr ? r->GetValue(index) : -12345;
    }

    CFileSystem files;
    CParameterDatabase database;
};

TEST_F(SampleParametersTest, LoadsCheckedAndLinked)
{
    ASSERT_NE(GetDefaultParameterFileKey(&files), SKey16{});
    ASSERT_EQ(OpenParameterFile(&database, &files), 1);
    for (const std::string& line : database.GetLastCheckReport())
        ADD_FAILURE() << line;
    EXPECT_TRUE(database.GetLastCheckResult());

    // Templates by name, with their classes and the kinds the game derives from them.
    EXPECT_EQ(Value("ScoutRover", 0), 0x300101);
    EXPECT_EQ(Value("headquarters", 0), 0x10101);
    EXPECT_EQ(Value("LightCannon", 0), 0x102);
    EXPECT_EQ(database.UnitKindOfTemplate(database.FindRecordByName("Gunship")), 3);
    EXPECT_EQ(database.UnitKindOfTemplate(database.FindRecordByName("GunTank")), 1);

    // Name links: the race names its buildings and units; unset links hold none.
    EXPECT_EQ(Value("Vanguard", 13), database.FindRecordByName("Headquarters"));
    EXPECT_EQ(Value("Vanguard", 15), database.FindRecordByName("VanguardMusic"));
    EXPECT_EQ(Value("VanguardStandIn", 19), -1);
    CRaceTable races;
    races.Build(database);
    EXPECT_STREQ(races.GetKey(1), "Vanguard") << "the race of side 1, by its key";
    // The race's talks: three delay tables of 6, 6 and 23 rows and the talk sound set.
    EXPECT_EQ(races.GetLink(1, ERaceLink::UnitTalkDelays), database.FindRecordByName("UnitTalkDelays"));
    EXPECT_EQ(races.GetLink(1, ERaceLink::BuildingTalkDelays), database.FindRecordByName("BuildingTalkDelays"));
    EXPECT_EQ(races.GetLink(1, ERaceLink::PlayerTalkDelays), database.FindRecordByName("PlayerTalkDelays"));
    EXPECT_EQ(races.GetLink(1, ERaceLink::TalkSoundSet), database.FindRecordByName("PlayerTalkSounds"));
    // The race's music pack: after four single names, the calm lists and the combat list.
    const int32_t pack = races.GetLink(1, ERaceLink::MusicPack);
    ASSERT_EQ(pack, database.FindRecordByName("VanguardMusic"));
    const CTemplateRecord* music = database.GetRecord(pack);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetValueCount(), 28);
    EXPECT_STREQ(music->GetText(1), "Menu");
    EXPECT_STREQ(music->GetText(4), "Calm*");
    EXPECT_EQ(music->GetText(5), nullptr);
    EXPECT_STREQ(music->GetText(20), "Combat*");
    EXPECT_EQ(database.GetRecord(races.GetLink(1, ERaceLink::PlayerTalkDelays))->GetValueCount(), 69);
    EXPECT_EQ(Value("PlayerTalkDelays", 66), 15) << "the last row, sabotage detected";
    EXPECT_EQ(Value("ScoutRover", 9), -1);
    EXPECT_EQ(Value("ScoutRover", 27), -1);

    // Effects, fragments and passive kinds name each other: impact, children, collapse, remains.
    EXPECT_EQ(Value("Explosion", 13), database.FindRecordByName("SmokePuff"));
    EXPECT_EQ(Value("Debris", 13), database.FindRecordByName("Scorch1"));
    EXPECT_EQ(Value("Debris", 25), database.FindRecordByName("DebrisChip"));
    EXPECT_EQ(Value("Debris", 34), -1);
    EXPECT_EQ(Value("Watchtower", 13), database.FindRecordByName("TowerCollapse"));
    EXPECT_EQ(Value("Watchtower", 28), database.FindRecordByName("LampSmoke"));
    EXPECT_EQ(Value("RepairKit", 0), 0x1020201);
    // Moving ground units carry the dust that lays their tracks, and leave tracks on sand; the
    // dust names its ground mark by the mark's place in the file.
    EXPECT_EQ(Value("GunTank", 45), database.FindRecordByName("Dust"));
    EXPECT_EQ(Value("ScoutRover", 55), database.FindRecordByName("SandTracks1"));
    EXPECT_EQ(Value("Dust", 24), database.FindRecordByName("TrackMark"));
    EXPECT_EQ(Value("ScoutRover", 47), -1) << "no effect of its own on sand";
    // The gun tanks, ordered at a landing zone (flag word bit 0), are brought in through it by
    // the gate transporter; their voice-set slot stays a name link that names none.
    for (const char* tank : {"GunTank", "GunTankMk2"}) {
        EXPECT_NE(Value(tank, 21) & 1, 0) << tank;
        EXPECT_EQ(ProductionField(database.GetRecord(database.FindRecordByName(tank)), ProductionValue::DeliveryKind), 1u)
            << tank;
        EXPECT_EQ(Value(tank, ActiveValue::VoiceSet), -1) << tank;
    }

    // The sample buildings: each names the copula that erects it (by the copula's size), the
    // copulas are kind 12 and stand on either layer, the base cannot be sold.
    struct SBuilding {
        const char* name;
        int kind;
        const char* copula;
    };
    for (const SBuilding& b : {SBuilding{"Headquarters", 5, "Copula3"}, SBuilding{"Barracks", 0, "Copula2"},
                               SBuilding{"Factory", 0, "Copula3"}, SBuilding{"PowerPlant", 1, "Copula2"},
                               SBuilding{"Extractor", 4, "Copula2"}}) {
        EXPECT_EQ(Value(b.name, 0), 0x10101) << b.name;
        EXPECT_EQ(Value(b.name, 33), b.kind) << b.name;
        EXPECT_EQ(Value(b.name, 48), database.FindRecordByName(b.copula)) << b.name;
        EXPECT_GT(Value(b.name, 6), 0) << b.name << ": a price";
        EXPECT_GT(Value(b.name, 7), 20) << b.name << ": paid in several instalments";
        EXPECT_EQ(Value(b.name, 52), -1) << b.name << ": not storable, no pick-up copula";
        EXPECT_EQ(Value(b.name, 53), -1) << b.name << ": no tunnel floor";
        EXPECT_EQ(Value(b.name, 35) & 0x10, 0x10) << b.name << ": stands on the surface";
        EXPECT_EQ(Value(b.name, 81), database.FindRecordByName("DustCloud")) << b.name;
    }
    EXPECT_EQ(Value("Headquarters", 35) & 0x1000, 0x1000);
    EXPECT_EQ(Value("PowerPlant", 65), 100) << "power produced";
    EXPECT_GT(Value("Factory", 61), 0) << "power needed";
    EXPECT_GT(Value("Extractor", 71), 0) << "extraction period";
    for (const char* copula : {"Copula2", "Copula3"}) {
        EXPECT_EQ(Value(copula, 33), 12) << copula;
        EXPECT_EQ(Value(copula, 35) & 0x30, 0x30) << copula;
        EXPECT_EQ(Value(copula, 48), -1) << copula;
        EXPECT_EQ(database.GetTables()[size_t(database.FindRecordByName(copula) >> 16)].race, 0) << copula;
    }

    // Special-update link 3 leads to the nine experience levels.
    EXPECT_EQ(database.GetSpecialUpdateLink(0), database.FindRecordByName("__SPECIAL_UPDATES_FIRST__"));
    EXPECT_EQ(database.GetSpecialUpdateLink(3), database.FindRecordByName("Veteran0"));
    // Links 1 and 2 lead to the animated buttons' preview settings.
    EXPECT_EQ(database.GetSpecialUpdateLink(1), database.FindRecordByName("PreviewSetting0"));
    EXPECT_EQ(database.GetSpecialUpdateLink(2), database.FindRecordByName("PreviewSetting0"));
    ExperienceTable levels;
    EXPECT_TRUE(database.BuildExperienceTable(levels));
    EXPECT_EQ(levels[8][0], 1300);

    // Research links and prerequisites are resolved to entry indices.
    const int32_t flight = database.FindDataByName("FlightControl");
    const int32_t cannon = database.FindDataByName("HeavyCannonResearch");
    ASSERT_GE(flight, 0);
    ASSERT_GE(cannon, 0);
    EXPECT_EQ(database.GetResearch()[size_t(cannon)].requiredIndices, std::vector<int32_t>{flight});
    const auto* heavy =
        static_cast<const SParameterRecord*>(database.GetRecord(database.FindRecordByName("HeavyCannon")));
    ASSERT_NE(heavy, nullptr);
    EXPECT_EQ(heavy->researchLinks, std::vector<int32_t>{cannon});

    // Every research needs only researches listed before it: the graph resolves and has no
    // cycle; one research needs two others.
    const std::vector<SResearchRecord>& research = database.GetResearch();
    for (const SResearchRecord& entry : research) {
        EXPECT_GT(entry.cost, 0) << entry.GetName();
        EXPECT_GT(entry.time, 0) << entry.GetName();
    }
    bool needsTwo = false;
    for (size_t i = 0; i < research.size(); ++i) {
        for (int32_t required : research[i].requiredIndices)
            EXPECT_TRUE(required >= 0 && size_t(required) < i) << research[i].GetName();
        needsTwo = needsTwo || research[i].GetRequiredCount() >= 2;
    }
    EXPECT_TRUE(needsTwo);
}

TEST_F(SampleParametersTest, DescribedAsACompleteSet)
{
    CRefString path;
    CRefWString text;
    uint32_t word = 1;
    ASSERT_TRUE(DescribeParameterFile(GetDefaultParameterFileKey(&files), &path, &text, &word, &files));
    EXPECT_STREQ(path.GetText(), "Parameters\\Torvane.par");
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(word & 0x10000u, 0u);
}

} // namespace

namespace {

// The program's database as start-up makes it: loading the standard file hands the experience
// levels to the active objects.
TEST(SampleParametersProgram, LoadingGivesActiveObjectsTheirExperienceLevels)
{
    CFileSystem files;
    files.MountPattern(TORVANE_DEFAULT_DATA_DIR, ">");
    StartParameterDatabase();
    ASSERT_EQ(OpenParameterFile(nullptr, &files), 1);
    EXPECT_EQ(CActive::GetExperienceValue(1, 0), 50);
    EXPECT_EQ(CActive::GetExperienceValue(1, 2), 5) << "hit-point bonus in percent";
    EXPECT_EQ(CActive::GetExperienceValue(8, 0), 1300);

    StopParameterDatabase();
    const ExperienceTable none = {};
    CActive::LoadExperienceTable(none, false);
}

} // namespace

// The sample race's game music: the interface's playlist expands the music pack's track patterns
// into the ".tws" tracks the sample data holds.
namespace {

std::vector<std::string> Names(const CStringArray& list)
{
    std::vector<std::string> out;
    for (const CRefString& name : list)
        out.emplace_back(name.GetText());
    return out;
}

TEST(SampleMusicPlaylist, TheRacesPackListsTheSampleTracks)
{
    FileSystem().Reset();
    FileSystem().MountPattern(TORVANE_DEFAULT_DATA_DIR, ">");
    StartParameterDatabase();
    ASSERT_EQ(OpenParameterFile(nullptr, &FileSystem()), 1);
    BuildRaceTable();
    {
        CMusicPlaylist playlist;
        playlist.SetRace(1);
        EXPECT_EQ(Names(playlist.State().lists[0]), std::vector<std::string>{"Music\\Calm1.tws"});
        EXPECT_EQ(Names(playlist.State().lists[1]), std::vector<std::string>{"Music\\Calm1.tws"});
        EXPECT_EQ(Names(playlist.State().lists[2]), std::vector<std::string>{"Music\\Combat1.tws"});
        EXPECT_EQ(playlist.State().currentIndex, -1);
        // The same race again keeps lists and state; race 0 keeps the lists.
        playlist.State().nextPositions[0] = 0;
        playlist.SetRace(1);
        EXPECT_EQ(playlist.State().nextPositions[0], 0);
        playlist.SetRace(0);
        EXPECT_EQ(playlist.State().nextPositions[0], -1);
        EXPECT_EQ(playlist.State().lists[2].GetCount(), 1);
        // A pattern without matches adds nothing.
        CStringArray none;
        AppendTrackFiles("NoSuchTrack*", none);
        AppendTrackFiles(nullptr, none);
        EXPECT_EQ(none.GetCount(), 0);
    }
    StopParameterDatabase();
    RaceTable().Clear();
    FileSystem().Reset();
}

} // namespace
