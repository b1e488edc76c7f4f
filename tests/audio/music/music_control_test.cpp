// The music control's game music: which list a check picks (by the time of day, or the combat
// list after a hit), the order within a list, the period of the checks, the music switch, a
// video's sound track left alone, and the picked track played by the engine's music requests.

#include "audio/music/music_control.h"

#include "audio/engine_rig.h"
#include "audio/layer2_stream.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace music_control_test {
namespace {

// Three calm tracks, two night tracks, one combat track.
SMusicPlayState Lists()
{
    SMusicPlayState state;
    for (const char* name : {"Music\\Day0.tws", "Music\\Day1.tws", "Music\\Day2.tws"})
        state.lists[0].Add(CRefString(name));
    for (const char* name : {"Music\\Night0.tws", "Music\\Night1.tws"})
        state.lists[1].Add(CRefString(name));
    state.lists[2].Add(CRefString("Music\\Fight.tws"));
    return state;
}

// One check at a tick (the countdown run out first): the list it picked, 0 for none.
int CheckAt(CMusicControl& control, SMusicPlayState& state, uint32_t tick, uint32_t rate = 20)
{
    state.countdown = 0;
    state.playingList = 0;
    state.currentList = 0;
    control.Tick(state, tick, rate);
    return state.currentList;
}

TEST(MusicControl, AListPlaysItsTracksInTurn)
{
    CMusicControl control;
    SMusicPlayState state = Lists();
    for (int32_t expected : {0, 1, 2, 0, 1}) {
        control.Play(state, 1);
        EXPECT_EQ(state.currentIndex, expected);
        EXPECT_EQ(state.currentList, 1);
        EXPECT_EQ(state.repeatCount, 0);
    }
    control.Play(state, 2);
    EXPECT_EQ(state.currentIndex, 0) << "each list keeps its own place";
    control.Play(state, 1);
    EXPECT_EQ(state.currentIndex, 2);
    control.Play(state, 3);
    EXPECT_EQ(state.repeatCount, 1);
    EXPECT_EQ(state.playingList, 3);
    // An empty list changes nothing; a place a saved game brought beyond the list starts over.
    SMusicPlayState empty;
    control.Play(empty, 1);
    EXPECT_EQ(empty.currentList, 0);
    EXPECT_EQ(empty.playingList, 0);
    state.nextPositions[0] = 1000;
    control.Play(state, 1);
    EXPECT_EQ(state.currentIndex, 0);
}

TEST(MusicControl, ChecksPickByTimeOfDayAndByCombat)
{
    CMusicControl control;
    SMusicPlayState state = Lists();
    EXPECT_EQ(CheckAt(control, state, 64 * 64), 1) << "x = 64: day";
    EXPECT_EQ(CheckAt(control, state, 64 * 202), 1);
    EXPECT_EQ(CheckAt(control, state, 64 * 203), 2) << "x = 203: night";
    EXPECT_EQ(CheckAt(control, state, 64 * 63), 2);
    // The last hit at tick 1000, 20 ticks a second: 19 whole seconds later still a combat pick,
    // 20 seconds later a calm one.
    state.lastCombatTick = 1000;
    EXPECT_EQ(CheckAt(control, state, 1399), 3);
    EXPECT_EQ(CheckAt(control, state, 1400), 2);
    EXPECT_EQ(CheckAt(control, state, 1010), 2) << "less than a second: no combat pick";
    // A hit since the last check switches to the combat list at once.
    state.NoteCombat(64 * 100);
    EXPECT_EQ(CheckAt(control, state, 64 * 100), 3);
    EXPECT_EQ(state.combatFlag, 0);
}

TEST(MusicControl, OnlyEverySixtyFirstCallChecks)
{
    CMusicControl control;
    SMusicPlayState state = Lists();
    state.countdown = 0;
    int checks = 0;
    for (int call = 0; call < 100; ++call) {
        state.playingList = 0;
        const int32_t before = state.currentIndex;
        control.Tick(state, 64 * 100, 20);
        checks += state.currentIndex != before ? 1 : 0;
    }
    // Checks at calls 1 and 62; 38 calls counted down since.
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(state.countdown, 60 - 38);
}

TEST(MusicControl, TheSwitchStopsAndRestartsTheGameMusic)
{
    CMusicControl control;
    SMusicPlayState state = Lists();
    control.SetGameState(&state);
    state.countdown = 30;
    state.playingList = 2;
    control.SetPlayMusic(0);
    EXPECT_EQ(control.IsMusicOn(), 0);
    EXPECT_EQ(state.playingList, 0);
    EXPECT_EQ(CheckAt(control, state, 64 * 100), 0) << "no pick while off";
    state.countdown = 30;
    control.SetPlayMusic(1);
    EXPECT_EQ(state.countdown, 0) << "the next tick picks";
    EXPECT_EQ(CheckAt(control, state, 64 * 100), 1);
}

struct SMusicRig : audiotest::SEngineRig {
    SMusicRig()
    {
        EXPECT_EQ(Start(), 1);
        EXPECT_TRUE(folder.Put("Music\\Day0.tws", audiotest::RandomLayer2Stream(5, 40)));
        EXPECT_TRUE(folder.Put("Video\\Intro.tws", audiotest::RandomLayer2Stream(6, 40)));
    }
    std::string Playing()
    {
        for (int i = 0; i < engine->GetVoiceCount(); ++i) {
            const SVoiceView v = engine->GetVoice(i);
            if (v.sample != nullptr && v.sample->stereo != 0)
                return v.sample->GetName();
        }
        return "-";
    }
};

TEST(MusicControl, ThePickedTrackPlaysOnTheEngineAndAVideoKeepsTheMusic)
{
    SMusicRig rig;
    CMusicControl control(rig.engine.get());
    SMusicPlayState state;
    state.lists[0].Add(CRefString("Music\\Day0.tws"));
    state.countdown = 0;
    control.Tick(state, 64 * 100, 20);
    EXPECT_EQ(state.playingList, 1);
    rig.Play(441);
    EXPECT_EQ(rig.Playing(), "Music\\Day0.tws");
    EXPECT_EQ(rig.engine->GetMusicStatus().volumeClass, eMusicGameTrack);

    // A video's sound track plays: the checks leave it alone.
    ASSERT_EQ(rig.engine->PlayMusic("Video\\Intro.tws", 1, 1, 0), 1);
    rig.Play(441);
    state.countdown = 0;
    state.currentList = 0;
    control.Tick(state, 64 * 100, 20);
    EXPECT_EQ(state.currentList, 0);
    EXPECT_EQ(state.countdown, 0) << "not even counted down";
}

// Races with music packs over the rig's music folder: a pattern names one file, or with a
// trailing '*' every file of the folder that starts with it.
class CFakePacks : public IMusicPacks {
public:
    std::map<int32_t, std::map<int, std::string>> races;
    std::vector<std::string> files;
    int32_t FirstRace() override { return races.empty() ? -1 : races.begin()->first; }
    bool HasRace(int32_t race) override { return races.count(race) != 0; }
    const char* PackName(int32_t race, int index) override
    {
        auto r = races.find(race);
        if (r == races.end())
            return nullptr;
        auto n = r->second.find(index);
        return n == r->second.end() ? nullptr : n->second.c_str();
    }
    void AppendTracks(const char* name, CStringArray& list) override
    {
        std::string pattern = name;
        const bool prefix = !pattern.empty() && pattern.back() == '*';
        if (prefix)
            pattern.pop_back();
        for (const std::string& f : files)
            if (prefix ? f.rfind(pattern, 0) == 0 : f == pattern)
                list.Add(CRefString(("Music\\" + f + ".tws").c_str()));
    }
};

struct SMenuMusicRig : SMusicRig {
    CMusicControl control{engine.get()};
    CFakePacks packs;
    SMenuMusicRig()
    {
        previousPacks = ProgramContext().Bind<IMusicPacks>(&packs);
        control.SeedPicks(7);
        packs.files = {"Menu", "WinA", "WinB", "Lost"};
        for (const std::string& f : packs.files)
            EXPECT_TRUE(folder.Put(("Music\\" + f + ".tws").c_str(), audiotest::RandomLayer2Stream(5, 40)));
        packs.races[1] = {{0, "Lost"}, {1, "Menu"}, {2, "Win*"}, {3, "Lost"}};
        packs.races[2] = {{1, "Menu"}};
    }
    ~SMenuMusicRig() { ProgramContext().Bind<IMusicPacks>(previousPacks); }
    IMusicPacks* previousPacks = nullptr;
    // A few mixer passes: a stopped track goes and a requested one starts.
    void Settle() { Play(441 * 4); }
    // The track the engine was asked for since the last pass, once it plays; "-" for none.
    std::string Requested()
    {
        if (!engine->GetMusicStatus().newRequest)
            return "-";
        Settle();
        return Playing();
    }
};

TEST(MenuMusic, FrontEndAndResultsMusicFollowTheRaceAndTheResult)
{
    struct SCase {
        const char* what;
        int32_t race;
        int32_t result; // -1: front-end music
        const char* expected; // a prefix of the track name, "-" for none
        int32_t frontEndRace;
    } const cases[] = {
        {"front end", 1, -1, "Music\\Menu", 1},
        {"a race that does not exist plays name 0 of the first race", 7, -1, "Music\\Lost", 0},
        {"results after a non-zero result", 1, 1, "Music\\Win", -1},
        {"results after result 0", 1, 0, "Music\\Lost", -1},
        {"a pack without the name plays nothing", 2, 1, "-", -1},
        {"results of a race that does not exist", 9, 0, "Music\\Lost", 2},
    };
    for (const SCase& c : cases) {
        SMenuMusicRig rig;
        // Race 2's front-end music played and was stopped.
        rig.control.PlayMenuMusic(2);
        rig.Settle();
        rig.engine->StopMusic();
        rig.engine->Variables().trackLoop = 0;
        rig.Settle();
        if (c.result == -1)
            rig.control.PlayMenuMusic(c.race);
        else
            rig.control.PlayResultsMusic(c.race, c.result);
        const std::string requested = rig.Requested();
        EXPECT_EQ(requested.rfind(c.expected, 0), 0u) << c.what << ": " << requested;
        EXPECT_EQ(rig.engine->Variables().trackLoop, 1) << c.what;
        EXPECT_EQ(rig.control.GetFrontEndRace(), c.frontEndRace) << c.what;
        if (requested != "-")
            EXPECT_EQ(rig.engine->GetMusicStatus().volumeClass, eMusicInterface) << c.what;
        else
            EXPECT_EQ(rig.Playing(), "-") << c.what;
    }
}

TEST(MenuMusic, TheSameRacesMusicIsNotRestartedAndTheSwitchStopsAndRestartsIt)
{
    SMenuMusicRig rig;
    rig.control.PlayMenuMusic(1);
    rig.Settle();
    ASSERT_EQ(rig.Playing(), "Music\\Menu.tws");
    rig.control.PlayMenuMusic(1);
    EXPECT_EQ(rig.Requested(), "-") << "the race's music already loops";

    rig.control.SetPlayMusic(0);
    rig.Settle();
    EXPECT_EQ(rig.Playing(), "-");
    EXPECT_EQ(rig.engine->Variables().trackLoop, 0);
    rig.control.PlayMenuMusic(1);
    EXPECT_EQ(rig.Requested(), "-") << "nothing while the music is off";
    rig.control.SetPlayMusic(1);
    rig.Settle();
    EXPECT_EQ(rig.Playing(), "Music\\Menu.tws") << "on again: the front-end race's music";
}

TEST(MenuMusic, PicksUseTheirOwnGeneratorAndNoRaceMeansNoMusic)
{
    // The game's shared generator is not touched: a seeded control picks the same sequence
    // whatever else draws random numbers, and every candidate comes up.
    SMenuMusicRig rig;
    std::set<std::string> picked;
    std::vector<std::string> sequence;
    for (int i = 0; i < 40; ++i) {
        rig.control.PlayResultsMusic(1, 1);
        sequence.push_back(rig.Requested());
        picked.insert(sequence.back());
    }
    EXPECT_EQ(picked, (std::set<std::string>{"Music\\WinA.tws", "Music\\WinB.tws"}));
    SMenuMusicRig again;
    for (int i = 0; i < 40; ++i) {
        again.control.PlayResultsMusic(1, 1);
        EXPECT_EQ(again.Requested(), sequence[size_t(i)]) << i;
    }

    SMenuMusicRig none;
    none.packs.races.clear();
    none.control.PlayMenuMusic(3);
    none.control.PlayResultsMusic(3, 0);
    EXPECT_EQ(none.Requested(), "-");
    EXPECT_EQ(none.control.GetFrontEndRace(), 0);
}

} // namespace
} // namespace music_control_test
