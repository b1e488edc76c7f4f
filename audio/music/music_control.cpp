/*
 * Chooses music tracks and posts them to the sound engine, which starts and fades them on its own.
 * Game music runs through Tick, which decides when a list is due, and Play, which advances that
 * list; menu and results music resolve a pack name and draw a random file from it. The two paths
 * share the on/off switch and the engine, while the engine's trackLoop variable keeps menu and
 * results tracks repeating. The engine may be null, so it is tested before use.
 */
#include "audio/music/music_control.h"

#include "audio/engine/sound_engine.h"
#include "core/console/console.h"
#include "platform/cpu/clock.h"

namespace {

// The music pack's names.
constexpr int kNameNoRace = 0;
constexpr int kNameFrontEnd = 1;
constexpr int kNameResultsNonZero = 2;
constexpr int kNameResultsZero = 3;

IMusicPacks g_noPacks;
const TServiceSlot<IMusicPacks> g_packsSlot{"IMusicPacks", &g_noPacks};

} // namespace

void SMusicPlayState::ResetWords()
{
    // The value -1 makes the first pick of a list land on track 0, and a countdown of -1 lets the
    // next Tick check at once. playingList is not touched.
    currentIndex = -1;
    currentList = 0;
    for (int32_t& position : nextPositions)
        position = -1;
    repeatCount = 0;
    combatFlag = 0;
    lastCombatTick = -1;
    countdown = -1;
}

CMusicControl::CMusicControl(CSoundEngine* engine)
    : m_engine(engine), m_pickSeed(static_cast<uint32_t>(SystemClock().NowNs()))
{
}

// Looked up on each call, so a control built before the program's engine still finds it later.
CSoundEngine* CMusicControl::Engine() const { return m_engine != nullptr ? m_engine : SoundEngine(); }

IMusicPacks& CMusicControl::Packs() const { return g_packsSlot.Get(); }

void CMusicControl::SetPlayMusic(int32_t on)
{
    // Stored first because PlayMenuMusic returns at once while the switch is 0.
    m_switch = on;
    CSoundEngine* engine = Engine();
    if (m_game != nullptr) {
        // The next tick picks a track; off stops the one playing.
        if (on != 0) {
            m_game->countdown = 0;
        } else if (engine != nullptr) {
            engine->StopMusic();
        }
        // Tick picks nothing while this is nonzero, so clearing it is what lets the music start
        // afresh.
        m_game->playingList = 0;
        return;
    }
    if (on != 0) {
        PlayMenuMusic(m_frontEndRace);
    } else if (engine != nullptr) {
        // With the loop still set, the mixer would start the pending track again once the stopped
        // voice is gone.
        engine->Variables().trackLoop = 0;
        engine->StopMusic();
    }
}

// A linear congruential step that wraps at 32 bits and returns bits 16 to 30, so 0 to 32767. Seed
// 1 becomes 2745024 and yields 41; among 5 tracks that picks index 1.
uint32_t CMusicControl::NextPick()
{
    m_pickSeed = m_pickSeed * 214013u + 2531011u;
    return (m_pickSeed >> 16) & 0x7fff;
}

void CMusicControl::PlayRandomTrack(const char* pattern)
{
    CStringArray candidates;
    Packs().AppendTracks(pattern, candidates);
    const int32_t count = candidates.GetCount();
    // Also keeps the modulo below from dividing by zero.
    if (count == 0)
        return;
    const CRefString& track = candidates[static_cast<int32_t>(NextPick() % uint32_t(count))];
    if (CSoundEngine* engine = Engine())
        engine->PlayMusic(track.GetText(), 0, 0, 1);
}

void CMusicControl::PlayMenuMusic(int32_t race)
{
    if (m_switch == 0)
        return;
    CSoundEngine* engine = Engine();
    // A track that is already fading out for a stop or a newer request does not count as playing,
    // so a new one is posted.
    if (engine != nullptr && race == m_frontEndRace && engine->Variables().trackLoop == 1) {
        const SMusicStatus status = engine->GetMusicStatus();
        if (status.playing && !status.stopRequested)
            return;
    }
    IMusicPacks& packs = Packs();
    const char* pattern = nullptr;
    if (packs.HasRace(race)) {
        m_frontEndRace = race;
        pattern = packs.PackName(race, kNameFrontEnd);
    } else {
        m_frontEndRace = 0;
        const int32_t first = packs.FirstRace();
        // Without any race there is no pack to play from.
        pattern = first >= 0 ? packs.PackName(first, kNameNoRace) : nullptr;
    }
    if (engine != nullptr)
        engine->Variables().trackLoop = 1;
    if (pattern != nullptr)
        PlayRandomTrack(pattern);
}

void CMusicControl::PlayResultsMusic(int32_t race, int32_t endResult)
{
    if (m_switch == 0)
        return;
    IMusicPacks& packs = Packs();
    const char* pattern = nullptr;
    if (packs.HasRace(race)) {
        // Results tracks loop too; without this, PlayMenuMusic for the same race would take the
        // results track for its own and keep it.
        m_frontEndRace = -1;
        pattern = packs.PackName(race, endResult != 0 ? kNameResultsNonZero : kNameResultsZero);
    } else {
        const int32_t first = packs.FirstRace();
        pattern = first >= 0 ? packs.PackName(first, kNameNoRace) : nullptr;
    }
    if (CSoundEngine* engine = Engine())
        engine->Variables().trackLoop = 1;
    if (pattern != nullptr)
        PlayRandomTrack(pattern);
}

void CMusicControl::Tick(SMusicPlayState& state, uint32_t tick, uint32_t gameRate)
{
    if (m_switch == 0)
        return;
    CSoundEngine* engine = Engine();
    const SMusicStatus status = engine != nullptr ? engine->GetMusicStatus() : SMusicStatus{};
    // A video's sound track keeps the music while it plays or waits to start.
    if (status.volumeClass == eMusicVideoTrack) {
        if (status.playing)
            return;
        // The same conditions under which the mixer starts a pending track, so game music does not
        // replace a video track about to begin.
        const bool loops = engine != nullptr && engine->Variables().trackLoop == 1;
        if ((loops || status.newRequest) && status.hasPending)
            return;
    }
    if (state.countdown > 0) {
        --state.countdown;
        return;
    }
    // The next 60 calls only count down and the 61st checks again.
    state.countdown = kCheckPeriod;
    if (!status.playing)
        state.playingList = 0;
    // A hit cuts a calm track short, but a combat track already playing is not restarted.
    if (state.combatFlag != 0 && state.playingList != SMusicPlayState::kCombatList)
        Play(state, SMusicPlayState::kCombatList);
    state.combatFlag = 0;
    if (state.playingList != 0)
        return;
    // Whole seconds: at 25 ticks per second a hit at tick 1000 counts from tick 1025 to 1499. A
    // rate of 0 gives 0, which the test below rejects.
    const uint32_t seconds = gameRate != 0 ? (tick - uint32_t(state.lastCombatTick)) / gameRate : 0;
    if (state.lastCombatTick != -1 && int32_t(seconds) > 0 && int32_t(seconds) < kCombatSeconds) {
        Play(state, SMusicPlayState::kCombatList);
        return;
    }
    // The calm list follows the time of day: list 1 by day, list 2 by night.
    const uint32_t x = (tick >> 6) & 255;
    // One day lasts 256 x 64 = 16384 ticks; list 1 covers ticks 4096 to 12991 of it.
    Play(state, x >= 64 && x <= 202 ? 1 : 2);
}

void CMusicControl::Play(SMusicPlayState& state, int list)
{
    if (list < 1 || list > SMusicPlayState::kLists)
        return;
    CStringArray& tracks = state.lists[list - 1];
    const int32_t count = tracks.GetCount();
    if (count == 0)
        return;
    int32_t& position = state.nextPositions[list - 1];
    // A position a saved game brought that the lists of this run cannot have starts over.
    if (position < -1 || position >= count)
        position = -1;
    // Goes round the list: with 4 tracks, -1 leads to 0 and 3 leads back to 0.
    position = (position + 1) % count;
    state.currentList = list;
    state.repeatCount = list == SMusicPlayState::kCombatList ? 1 : 0;
    state.currentIndex = position;
    const CRefString& name = tracks[position];
    // The position has already moved on, so the next check tries the following track instead of
    // this one again.
    if (name.IsEmpty())
        return;
    if (CSoundEngine* engine = Engine())
        engine->PlayMusic(name.GetText(), 0, 0, 0);
    state.playingList = list;
}

CMusicControl& MusicControl()
{
    static CMusicControl control;
    return control;
}

namespace {

void PlayMusicCommand(int32_t on) { MusicControl().SetPlayMusic(on); }

} // namespace

int RegisterMusicCommand(CConsole& console)
{
    return CConsoleEntry().MakeCommandInt(&PlayMusicCommand, "Sound.PlayMusic").Register(console);
}
