// Talk messages: the talk pack's pauses, rows, texts and saved form, and the world player's
// reports (speaker, queue, map marks and signs, silencing) and object voices.

#include "tests/players/players_fixture.h"

#include "core/io/streams/memory_stream.h"
#include "core/text/translation.h"
#include "objects/parameters/parameter_database.h"
#include "players/race_table.h"
#include "players/world/talk_sounds.h"
#include "world/world.h"
#include "world/world_services.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace playertest::talk_test {
namespace {

constexpr int32_t kUnitDelays = 0x00400000;
constexpr int32_t kBuildingDelays = 0x00400001;
constexpr int32_t kPlayerDelays = 0x00400002;
constexpr int32_t kTalkSounds = 0x00400003;

// What the interface and the sound engine were asked to do.
class RecordingInterface : public IGameInterface {
public:
    void ShowTalkText(const char16_t* text) override { lines.emplace_back(text); }
    std::vector<std::u16string> lines;
};

class RecordingSounds : public ITalkSounds {
public:
    void PlayTalkSample(CSoundSet* /*set*/, int index) override { samples.push_back(index); }
    void PlayObjectSound(CGameObject* /*object*/, CSoundSet* /*set*/, int index, int argument) override
    {
        objectSounds.push_back(index * 10 + argument);
    }
    int NoProductionSpeech() override { return noProductionSpeech; }
    std::vector<int> samples;
    std::vector<int> objectSounds;
    int noProductionSpeech = 0;
};

class FakeBuilding : public RecordingActive {
public:
    uint32_t GetClassId() const override { return CTalkDescriptionPack::kBuildingClass; }
};

// A stream's bytes written by `save`.
template <class F>
std::vector<uint8_t> Written(F&& save)
{
    void* data = nullptr;
    int length = 0;
    {
        CMemoryStream stream(&data, &length, kStreamWrite);
        save(stream);
    }
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
    std::free(data);
    return bytes;
}

class SilencingMission : public IMissionScript {
public:
    uint32_t GetFlags() override { return flags; }
    uint32_t flags = 0;
};

class TalkTest : public PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        // Race 0 names the three delay records and the talk sound set (links 9 to 12).
        SParameterRecord race;
        race.values.resize(45);
        for (int link = 0; link < 14; ++link)
            race.values[size_t(13 + 2 * link)].number = -1;
        race.values[31].number = kUnitDelays;
        race.values[33].number = kBuildingDelays;
        race.values[35].number = kPlayerDelays;
        race.values[37].number = kTalkSounds;
        SParameterTable table;
        table.race = 0;
        table.category = 10;
        table.records.push_back(race);
        database.GetTables().push_back(table);
        RaceTable().Build(database);
        // Unit talks pause 1 s, building talks 4 s; player talks pause 0 s by default and have
        // sign colour 2 blinking 3 s.
        services.AddRecord(kUnitDelays, "UnitDelays", "").numbers = {{12, 1}, {13, 7}, {14, 2}};
        services.AddRecord(kBuildingDelays, "BuildingDelays", "").numbers = {{12, 4}, {13, 9}, {14, 0}};
        objtest::FakeRecord& player = services.AddRecord(kPlayerDelays, "PlayerDelays", "");
        player.numbers.clear();
        for (int i = 0; i < CTalkDescriptionPack::kTalks; ++i)
            player.numbers[3 * i + 1] = 2, player.numbers[3 * i + 2] = 3;
        player.numbers[3 * 0] = 10;     // talk 0 pauses 10 s
        player.numbers[3 * 1 + 1] = -1; // talk 1 has no sign
        services.AddSoundSet(kTalkSounds);
        ProgramContext().Bind<ITalkSounds>(&sounds);
        GameRecord().tickCount = 1000;

        world0 = EnterWorld(0, 0, 0, 64, 64);
        world1 = EnterWorld(1, 64, 0, 64, 64);
        world0->missionScript = std::make_unique<SilencingMission>();
        world0->tickCount = 100;
        world1->tickCount = 100;
        player0 = CreatePlayerObject(0, 0, 0, 1, 1, 0, nullptr);
        ASSERT_NE(player0, nullptr);
        shown = player0->GetWorldPlayer(0);
        hidden = player0->GetWorldPlayer(1);
        shown->SetInterface(&gi);
    }
    void TearDown() override
    {
        shown->SetInterface(nullptr);
        ProgramContext().Bind<ITalkSounds>(nullptr);
        RaceTable().Clear();
        GameRecord().tickCount = 0;
        PlayersTest::TearDown();
    }
    SilencingMission& Mission() { return static_cast<SilencingMission&>(*world0->missionScript); }
    // The tick counter moves on and every world player works its queue.
    void Advance(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            ++GameRecord().tickCount;
            shown->ProcessTalkQueue();
        }
    }

    CParameterDatabase database;
    RecordingInterface gi;
    RecordingSounds sounds;
    CWorld* world0 = nullptr;
    CWorld* world1 = nullptr;
    CPlayer* player0 = nullptr;
    CWorldPlayer* shown = nullptr;
    CWorldPlayer* hidden = nullptr;
};

TEST_F(TalkTest, ThePackAllowsATalkOnceItsPauseHasPassedInWholeSeconds)
{
    CTalkDescriptionPack pack;
    pack.SetRace(0);
    // A never-played talk may play at once, whatever its pause.
    EXPECT_EQ(pack.CanPlayTalk(0), 1);
    EXPECT_EQ(pack.playerTicks[0], 1000);
    struct Case {
        int elapsed;
        int allowed;
    } cases[] = {{199, 0}, {200, 1}}; // 10 s at 20 ticks a second
    for (const Case& c : cases) {
        pack.playerTicks[0] = 1000;
        GameRecord().tickCount = uint32_t(1000 + c.elapsed);
        EXPECT_EQ(pack.CanPlayTalk(0), c.allowed) << c.elapsed;
        // Only a yes stamps the time.
        EXPECT_EQ(pack.playerTicks[0], c.allowed ? 1000 + c.elapsed : 1000) << c.elapsed;
    }
    // A pause of 0 allows the talk every tick; indexes outside the table never play.
    EXPECT_EQ(pack.CanPlayTalk(3), 1);
    EXPECT_EQ(pack.CanPlayTalk(3), 1);
    EXPECT_EQ(pack.CanPlayTalk(-1), 0);
    EXPECT_EQ(pack.CanPlayTalk(CTalkDescriptionPack::kTalks), 0);
}

TEST_F(TalkTest, UnitTalksOfBuildingsUseTheBuildingRowsAndSoundsScaleTheirDuration)
{
    CTalkDescriptionPack pack;
    pack.SetRace(0);
    RecordingActive* unit = MakeObject(shown);
    FakeBuilding* building = MakeObject<FakeBuilding>(shown);
    int32_t sound = 0;
    int32_t duration = 0;
    EXPECT_EQ(pack.GetUnitTalkSound(unit, 4, &sound, &duration), 1);
    EXPECT_EQ(sound, 7);
    EXPECT_EQ(duration, 40); // 2 s
    EXPECT_EQ(pack.GetUnitTalkSound(building, 4, &sound, &duration), 1);
    EXPECT_EQ(sound, 9);
    EXPECT_EQ(duration, 0);                                // 0 stays as stored
    EXPECT_EQ(pack.GetTalkSound(1, &sound, &duration), 0); // no sound
    EXPECT_EQ(pack.GetTalkSound(99, &sound, &duration), 0);

    // The unit and the building keep separate ticks: a unit talk does not hold a building off.
    EXPECT_EQ(pack.CanPlayUnitTalk(unit, 4), 1);
    EXPECT_EQ(pack.CanPlayUnitTalk(building, 4), 1);
    GameRecord().tickCount += 20;
    EXPECT_EQ(pack.CanPlayUnitTalk(unit, 4), 1);     // 1 s passed
    EXPECT_EQ(pack.CanPlayUnitTalk(building, 4), 0); // 4 s needed
    EXPECT_EQ(pack.CanPlayUnitTalk(unit, 6), 0);
}

TEST_F(TalkTest, ThePackSavesItsTicksAndTextsAndAMissingTranslationSavesEmpty)
{
    CTalkDescriptionPack pack;
    pack.SetRace(0);
    // Without a translation every text is empty.
    for (int i = 0; i < CTalkDescriptionPack::kTalks; ++i)
        EXPECT_TRUE(pack.GetDescription(i).IsEmpty()) << i;
    pack.unitTicks[0] = 5;
    pack.buildingTicks[5] = 6;
    pack.playerTicks[22] = 7;
    pack.descriptions[1] = u"Hi";
    const std::vector<uint8_t> bytes = Written([&pack](CStream& stream) { EXPECT_EQ(pack.Save(stream), 1); });
    // The layout: 35 ticks, then 23 texts as a count and UTF-16 characters.
    std::vector<uint8_t> expected;
    auto put32 = [&expected](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            expected.push_back(uint8_t(v >> (8 * i)));
    };
    for (int i = 0; i < 35; ++i)
        put32(i == 0 ? 5u : i == 11 ? 6u : i == 34 ? 7u : uint32_t(CTalkDescriptionPack::kNeverPlayed));
    for (int i = 0; i < 23; ++i) {
        put32(i == 1 ? 2 : 0);
        if (i == 1)
            expected.insert(expected.end(), {'H', 0, 'i', 0});
    }
    ASSERT_EQ(bytes, expected);

    void* data = expected.data();
    int length = int(expected.size());
    CMemoryStream stream(&data, &length, kStreamRead);
    CTalkDescriptionPack loaded;
    ASSERT_EQ(loaded.Load(stream), 1);
    EXPECT_EQ(loaded.unitTicks[0], 5);
    EXPECT_EQ(loaded.buildingTicks[5], 6);
    EXPECT_EQ(loaded.playerTicks[22], 7);
    EXPECT_EQ(std::u16string(loaded.GetDescription(1).View()), u"Hi");
    // The rows are not saved: a loaded pack has none until it is bound to its race.
    EXPECT_EQ(loaded.playerRows[0].pause, 0);

    // A cut stream fails.
    int cutLength = 100;
    CMemoryStream cut(&data, &cutLength, kStreamRead);
    CTalkDescriptionPack damaged;
    EXPECT_EQ(damaged.Load(cut), 0);
}

TEST_F(TalkTest, QueuedReportsWaitForTheRestOfThreeSecondsAndFallDueTogether)
{
    // Tick 1000: the first report plays at once.
    EXPECT_EQ(shown->PlayTalk(3, 1), 1);
    EXPECT_EQ(sounds.samples, std::vector<int>{3});
    EXPECT_EQ(shown->lastTalkTick, 1000);
    // 10 ticks later a second report of the same index and a third of another wait 50 ticks.
    Advance(10);
    EXPECT_EQ(shown->PlayTalk(3, 1), 1);
    EXPECT_EQ(shown->PlayTalk(4, 1), 1);
    ASSERT_EQ(shown->talkQueue.GetCount(), 2);
    EXPECT_EQ(shown->talkQueue[0].ticksLeft, 50);
    EXPECT_EQ(shown->talkQueue[1].position.z, -1);
    // A report without the queue flag plays at once, and the queue does not move lastTalkTick.
    EXPECT_EQ(shown->PlayTalk(6, 0), 1);
    EXPECT_EQ(sounds.samples, (std::vector<int>{3, 6}));
    Advance(50);
    EXPECT_EQ(sounds.samples, (std::vector<int>{3, 6}));
    Advance(1);
    EXPECT_EQ(sounds.samples, (std::vector<int>{3, 6, 3, 4}));
    EXPECT_EQ(shown->talkQueue.GetCount(), 0);
    EXPECT_EQ(shown->lastTalkTick, 1010);
}

TEST_F(TalkTest, ReportsWithinTheirPauseAreDroppedQueuedOrNot)
{
    EXPECT_EQ(shown->PlayTalk(0, 0), 1);
    Advance(100); // 5 of the 10 seconds
    EXPECT_EQ(shown->PlayTalk(0, 0), 0);
    EXPECT_EQ(shown->PlayTalk(0, 1), 0);
    EXPECT_EQ(shown->talkQueue.GetCount(), 0);
    EXPECT_EQ(sounds.samples, std::vector<int>{0});
}

TEST_F(TalkTest, TheSpeakerIsTheLocalPlayersWorldPlayerWithTheInterface)
{
    // A report of the world player of a world that is not on screen is spoken by the one that is.
    EXPECT_EQ(hidden->PlayTalk(7, 0), 1);
    EXPECT_EQ(sounds.samples, std::vector<int>{7});
    EXPECT_EQ(shown->lastTalkTick, 1000);
    EXPECT_EQ(hidden->lastTalkTick, 0);
    EXPECT_EQ(shown->talkPack.playerTicks[7], 1000);

    // A player that is not local, or a mission of the reporting world that silences talk, has no
    // speaker; a talk index outside the table has none either.
    world1->missionScript = std::make_unique<SilencingMission>();
    auto& mission1 = static_cast<SilencingMission&>(*world1->missionScript);
    struct Case {
        const char* what;
        int local;
        uint32_t missionFlags;
        int talk;
        bool speaks;
    } cases[] = {{"local", 1, 0, 8, true},
                 {"not local", 0, 0, 8, false},
                 {"talk silenced", 1, 8, 8, false},
                 {"unit talk silenced only", 1, 4, 8, true},
                 {"no such talk", 1, 0, -1, false}};
    for (const Case& c : cases) {
        player0->isLocal = c.local;
        mission1.flags = c.missionFlags;
        EXPECT_EQ(hidden->ChooseSpeaker(c.talk), c.speaks ? shown : nullptr) << c.what;
    }
    player0->isLocal = 1;
    mission1.flags = 0;
    shown->SetInterface(nullptr);
    EXPECT_EQ(hidden->ChooseSpeaker(8), nullptr);
    shown->SetInterface(&gi);
}

TEST_F(TalkTest, TheTextGoesToTheConsoleOfTheSpeaker)
{
    shown->talkPack.descriptions[5] = u"Unit ready.";
    EXPECT_EQ(shown->PlayTalk(5, 0), 1);
    EXPECT_EQ(gi.lines, std::vector<std::u16string>{u"Unit ready."});
    // An empty text shows nothing but the sample still plays.
    EXPECT_EQ(shown->PlayTalk(4, 0), 1);
    EXPECT_EQ(gi.lines.size(), 1u);
    EXPECT_EQ(sounds.samples, (std::vector<int>{5, 4}));
}

TEST_F(TalkTest, SilencedReportsAreNotHeardButAPlainReportStillStampsTheTime)
{
    sounds.noProductionSpeech = 1;
    GameRecord().tickCount = 2000;
    EXPECT_EQ(shown->PlayTalk(5, 0), 0);
    EXPECT_EQ(shown->lastTalkTick, 2000); // stamped before the test
    EXPECT_EQ(shown->PlayTalkEvent(5, nullptr, 0), 0);
    EXPECT_TRUE(sounds.samples.empty());
    // A report with a place is stamped only when it is heard.
    GameRecord().tickCount = 2100;
    Mission().flags = 8;
    SMapPosition at{256 * 3, 256 * 4, 0};
    EXPECT_EQ(shown->PlayTalkEvent(6, &at, 0), 0);
    EXPECT_EQ(shown->lastTalkTick, 2000);
    // Without a talk sound set (a player that is not local) nothing is heard either.
    Mission().flags = 0;
    shown->talkSoundSet->Release();
    shown->talkSoundSet = nullptr;
    EXPECT_EQ(shown->PlayTalk(7, 0), 0);
    EXPECT_TRUE(sounds.samples.empty());
}

TEST_F(TalkTest, AReportWithAPlaceMarksTheMapAndANewResourceFieldWaitsForTheWorldsFirstTicks)
{
    world0->signs.RemoveAll();
    SMapPosition at{uint16_t(256 * 5 + 17), uint16_t(256 * 9), uint16_t(1 << 13 | 40)};
    EXPECT_EQ(shown->PlayTalkEvent(9, &at, 0), 1);
    EXPECT_EQ(player0->alertMarks[0], (SMarkPosition{int16_t(256 * 5 + 17), int16_t(256 * 9), int16_t(1 << 13 | 40)}));
    ASSERT_EQ(world0->signs.GetCount(), 1);
    EXPECT_EQ(world0->signs[0].x, 5);
    EXPECT_EQ(world0->signs[0].y, 9);
    EXPECT_EQ(world0->signs[0].layer, 1);
    // Talk 1 has no sign colour: a mark but no sign.
    EXPECT_EQ(shown->PlayTalkEvent(1, &at, 0), 1);
    EXPECT_EQ(world0->signs.GetCount(), 1);

    world0->tickCount = 37;
    EXPECT_EQ(shown->PlayTalkEvent(11, &at, 0), 0);
    world0->tickCount = 38;
    EXPECT_EQ(shown->PlayTalkEvent(11, &at, 0), 1);
    EXPECT_EQ(sounds.samples, (std::vector<int>{9, 1, 11}));
}

TEST_F(TalkTest, AQueuedReportPlaysItsMarkOnlyWhenItHasAPlace)
{
    world0->signs.RemoveAll();
    EXPECT_EQ(shown->PlayTalk(3, 1), 1);
    SMapPosition at{256 * 2, 256 * 2, 0};
    EXPECT_EQ(shown->PlayTalkEvent(9, &at, 1), 1);
    EXPECT_EQ(shown->PlayTalk(4, 1), 1);
    Advance(61);
    EXPECT_EQ(sounds.samples, (std::vector<int>{3, 9, 4}));
    EXPECT_EQ(world0->signs.GetCount(), 1);
    EXPECT_EQ(player0->nextAlertMark, 1);
}

TEST_F(TalkTest, ObjectVoicesPlayForEveryWorldPlayerUnlessTheMissionSilencesThem)
{
    world0->signs.RemoveAll();
    RecordingActive* unit = MakeObject(shown);
    objtest::FakeSoundSet voice;
    shown->PlayUnitTalk(unit, &voice, 4, 1);
    shown->PlayUnitTalk(unit, &voice, 4, 0); // within its pause
    shown->PlayUnitTalk(unit, nullptr, 3, 0);
    shown->PlayUnitTalk(unit, &voice, -1, 0);
    EXPECT_EQ(sounds.objectSounds, std::vector<int>{41});
    // The voice with a place marks the map; the unit table's sound 7 is the sign colour.
    GameRecord().tickCount += 20;
    SMapPosition at{256 * 6, 256 * 7, 0};
    shown->PlayUnitTalkAt(unit, &voice, 4, at, 0);
    EXPECT_EQ(sounds.objectSounds, (std::vector<int>{41, 40}));
    ASSERT_EQ(world0->signs.GetCount(), 1);
    EXPECT_EQ(world0->signs[0].x, 6);
    EXPECT_EQ(player0->alertMarks[0].x, 256 * 6);
    // A world player of another player plays them as well; the mission's bit 2 silences them.
    CWorldPlayer* other = EnterPlayer(1)->GetWorldPlayer(0);
    other->PlayUnitTalk(unit, &voice, 0, 0);
    EXPECT_EQ(sounds.objectSounds.size(), 3u);
    Mission().flags = 4;
    GameRecord().tickCount += 100;
    shown->PlayUnitTalk(unit, &voice, 0, 0);
    EXPECT_EQ(sounds.objectSounds.size(), 3u);
}

TEST_F(TalkTest, OnlyALocalOwnerGetsTheTalkSoundSetAndALoadBringsItBack)
{
    EXPECT_NE(shown->talkSoundSet, nullptr);
    CWorldPlayer* other = EnterPlayer(1)->GetWorldPlayer(0);
    EXPECT_EQ(other->talkSoundSet, nullptr);
    // Binding again replaces the set (the reference count stays the same).
    const int refs = services.soundSets[kTalkSounds]->refs;
    shown->OnRaceChanged();
    EXPECT_EQ(services.soundSets[kTalkSounds]->refs, refs);
    // A race without a record has none.
    player0->race = 5;
    shown->OnRaceChanged();
    EXPECT_EQ(shown->talkSoundSet, nullptr);
    EXPECT_EQ(services.soundSets[kTalkSounds]->refs, refs - 1);
}

TEST_F(TalkTest, TheObjectModelsReportsReachTheWorldPlayer)
{
    // The players' service is what objects call: a lost unit is reported through it.
    SMapPosition at{256, 256, 0};
    ActiveServices::Get().PlayTalkEvent(hidden, 8, &at, 0);
    ActiveServices::Get().PlayTalk(hidden, 1, 0);
    EXPECT_EQ(sounds.samples, (std::vector<int>{8, 1}));
}

} // namespace
} // namespace playertest::talk_test
