#include "audio/music/music_control.h"

#include "audio/engine/sound_engine.h"
#include "core/console/console.h"

void SMusicPlayState::ResetWords()
{
    currentIndex = -1;
    currentList = 0;
    for (int32_t& position : nextPositions)
        position = -1;
    repeatCount = 0;
    combatFlag = 0;
    lastCombatTick = -1;
    countdown = -1;
}

CSoundEngine* CMusicControl::Engine() const { return m_engine != nullptr ? m_engine : SoundEngine(); }

void CMusicControl::SetPlayMusic(int32_t on)
{
    m_switch = on;
    CSoundEngine* engine = Engine();
    if (m_game != nullptr) {
        // The next tick picks a track; off stops the one playing.
        if (on != 0) {
            m_game->countdown = 0;
        } else if (engine != nullptr) {
            engine->StopMusic();
        }
        m_game->playingList = 0;
        return;
    }
    if (on == 0 && engine != nullptr) {
        engine->Variables().trackLoop = 0;
        engine->StopMusic();
    }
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
        const bool loops = engine != nullptr && engine->Variables().trackLoop == 1;
        if ((loops || status.newRequest) && status.hasPending)
            return;
    }
    if (state.countdown > 0) {
        --state.countdown;
        return;
    }
    state.countdown = kCheckPeriod;
    if (!status.playing)
        state.playingList = 0;
    if (state.combatFlag != 0 && state.playingList != SMusicPlayState::kCombatList)
        Play(state, SMusicPlayState::kCombatList);
    state.combatFlag = 0;
    if (state.playingList != 0)
        return;
    const uint32_t seconds = gameRate != 0 ? (tick - uint32_t(state.lastCombatTick)) / gameRate : 0;
    if (state.lastCombatTick != -1 && int32_t(seconds) > 0 && int32_t(seconds) < kCombatSeconds) {
        Play(state, SMusicPlayState::kCombatList);
        return;
    }
    // The calm list follows the time of day: list 1 by day, list 2 by night.
    const uint32_t x = (tick >> 6) & 255;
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
    position = (position + 1) % count;
    state.currentList = list;
    state.repeatCount = list == SMusicPlayState::kCombatList ? 1 : 0;
    state.currentIndex = position;
    const CRefString& name = tracks[position];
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
