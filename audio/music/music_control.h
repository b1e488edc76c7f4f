#pragma once
// The music control: which game track plays. During a game the local player's interface holds a
// playlist of its race's tracks in three lists (two of calm tracks, one of combat tracks) with the
// nine state words below, saved with the game; once per game tick the control checks every 61st
// call whether the track has ended and picks the next one, from the combat list while the
// player's units were hit in the last 20 seconds of game time, otherwise from one of the calm
// lists by the time of day. Tracks are ".tws" music streams that the sound engine's music
// requests play (music_requests.cpp), streamed in the game track class.
//
// The music switch ("Sound.PlayMusic", the option "PlayTrack") turns the music on and off; it is
// program-wide. The playlist of the running game registers its state here, so that the switch
// restarts or stops its music at once; without one (the front end) off stops the music and its
// looping, and on plays the front end's music again.
//
// The front end and the results screen play a looping random track of a race's music pack (name 1
// of the pack in the front end, names 2 and 3 after a mission ended with a non-zero or zero
// result, name 0 when the race does not exist: the first race's). Their random picks come from a
// generator of the control's own, seeded from the clock, never from the game's random streams,
// which a lockstep simulation may be stepping meanwhile. Without any race nothing plays.
//
// Main or game thread, never both at once; the mixer thread is reached only through the engine's
// music requests.

#include "core/app/program_context.h"
#include "core/containers/string_array.h"

#include <cstdint>

class CConsole;
class CSoundEngine;

struct SMusicPlayState {
    static constexpr int kLists = 3;
    static constexpr int kCombatList = 3;
    static constexpr int kSavedWords = 9;

    int32_t currentIndex = -1; // the track picked last, in its list
    int32_t currentList = 0;   // 1, 2 or 3; 0 before a pick
    int32_t nextPositions[kLists] = {-1, -1, -1};
    int32_t repeatCount = 0; // 1 after a combat pick
    int32_t combatFlag = 0;  // a unit was hit since the last check
    int32_t lastCombatTick = -1;
    int32_t countdown = -1; // calls left until the next check
    // Not saved: the list of the track now playing, 0 when none.
    int32_t playingList = 0;
    // Calm list 1, calm list 2, the combat list: track file names.
    CStringArray lists[kLists];

    // The nine saved words back to their start (the lists stay).
    void ResetWords();
    void NoteCombat(int32_t tick)
    {
        combatFlag = 1;
        lastCombatTick = tick;
    }
    // The saved words in their order.
    template <class Walk>
    void WalkSavedWords(Walk& walk)
    {
        walk.Word(currentIndex);
        walk.Word(currentList);
        for (int32_t& position : nextPositions)
            walk.Word(position);
        walk.Word(repeatCount);
        walk.Word(combatFlag);
        walk.Word(lastCombatTick);
        walk.Word(countdown);
    }
};

// What the front-end and results music read of the races and the music folder; the program binds
// its own in its context at start-up. The default knows no race.
class IMusicPacks {
public:
    virtual ~IMusicPacks() = default;
    // The lowest race index with a race, -1 when there is none.
    virtual int32_t FirstRace() { return -1; }
    virtual bool HasRace(int32_t /*race*/) { return false; }
    // Name `index` (0 to 27) of the race's music pack; null when absent.
    virtual const char* PackName(int32_t /*race*/, int /*index*/) { return nullptr; }
    // Appends the track files that a pack name expands to, in the file system's order.
    virtual void AppendTracks(const char* /*name*/, CStringArray& /*list*/) {}
};

class CMusicControl {
public:
    // Calls between two checks of the game music.
    static constexpr int32_t kCheckPeriod = 60;
    // Whole seconds of game time after a hit during which a pick is a combat track.
    static constexpr int32_t kCombatSeconds = 20;

    // The engine the tracks play on; null: the program's (SoundEngine()).
    explicit CMusicControl(CSoundEngine* engine = nullptr);

    // Switches the music on (nonzero) or off.
    void SetPlayMusic(int32_t on);
    int32_t IsMusicOn() const { return m_switch; }
    // The playlist of the running game (null: none runs).
    void SetGameState(SMusicPlayState* state) { m_game = state; }
    SMusicPlayState* GameState() const { return m_game; }

    // The per-tick step of the game music: tick is the game tick, gameRate the ticks per second.
    void Tick(SMusicPlayState& state, uint32_t tick, uint32_t gameRate);
    // Starts the next track of list 1, 2 or 3; an empty list changes nothing.
    void Play(SMusicPlayState& state, int list);

    // The front end's music of a race: a random track of the race's pack, looping; nothing new
    // while that race's music already loops.
    void PlayMenuMusic(int32_t race);
    // The results screen's music of a race after a mission with that end result.
    void PlayResultsMusic(int32_t race, int32_t endResult);
    // The race whose front-end music plays; -1 for none (also after results music).
    int32_t GetFrontEndRace() const { return m_frontEndRace; }
    // Seeds the picks of the front-end and results music (the clock seeds them otherwise).
    void SeedPicks(uint32_t seed) { m_pickSeed = seed; }

private:
    CSoundEngine* Engine() const;
    // The races' music packs bound in the program's context, else the default (no race).
    IMusicPacks& Packs() const;
    // Plays a random track of the pattern, looping, in the interface class.
    void PlayRandomTrack(const char* pattern);
    uint32_t NextPick();

    CSoundEngine* m_engine;
    int32_t m_switch = 1;
    SMusicPlayState* m_game = nullptr;
    int32_t m_frontEndRace = -1;
    uint32_t m_pickSeed;
};

// The program's music control.
CMusicControl& MusicControl();
// Registers "Sound.PlayMusic" (the program's control); 1 when it was added.
int RegisterMusicCommand(CConsole& console);
