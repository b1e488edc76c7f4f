#pragma once
// CSoundEngine: the sound output of the game. It owns a sound device (platform/sound), a table
// of at most 32 voices and a mixer thread that wakes every 5 ms. Every sound is a voice: a
// counted sample (audio/samples) with a left and a right volume, a play position and a few
// flags; the music is the one voice whose sample is a stereo music stream (audio/music).
//
// The engine mixes one of two ways, decided when it starts:
// - software mixing (the normal case): the mixer thread sums the voices with the mixing routines
//   (audio/mixing) into one looping device buffer, a fixed distance ahead of its play cursor;
// - hardware mixing: every voice has a device buffer of its own and the device sums them; the
//   engine sets volume and pan, keeps the music's buffer fed and removes finished voices.
//
// One lock, the sound lock, guards the voice table, the mixing inputs, the gains and the music
// request: the mixer thread holds it for a whole pass, every operation below takes it (never
// twice), and nothing waits longer than one pass. The ready and running flags are read without
// it.
//
// The program makes one engine and reaches it through SoundEngine(); tests make their own, on
// the memory driver, and may run the passes themselves instead of the thread (mixerThread), so
// that what is mixed does not depend on timing.

#include "audio/engine/sound_voice.h"
#include "audio/mixing/mix_kernels.h"
#include "platform/cpu/cpu_info.h"
#include "platform/sound/sound_device.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CConsole;
class CFileSystem;
class CMusicStream;
class COwnedMemoryStream;
class CSampleCache;
class CSettings;

struct SSoundEngineSetup {
    ISoundDriver* driver = nullptr;  // required
    CSampleCache* samples = nullptr; // required: the ambient samples and "Sound.test" come from it
    CSettings* settings = nullptr;   // the "Sound" settings; null: the program's
    CFileSystem* files = nullptr;    // music files; null: the program's
    SCpuInfo processor = CpuInfo();
    // False: no thread; the device opens in StartSoundEngine and RunMixerPass runs the passes.
    bool mixerThread = true;
};

// The console values of the sound (registered by RegisterSoundVariables) and the volumes of the
// options. Plain words: written by the console or the options, read under the sound lock.
struct SSoundVariables {
    int32_t trackVolume = 102;
    int32_t movieVolume = 127;
    int32_t interfaceVolume = 102;
    int32_t trackLoop = 0;
    int32_t talks = 1;
    int32_t fx = 1;
    int32_t allUnitsAudible = 0;
    uint32_t calcAhead = 0; // bytes the software mixer keeps ahead; set when the engine starts
    // The volumes of the options (0 to 255): the general volume scales the others.
    int32_t generalVolume = 128;
    int32_t fxVolume = 204;
    int32_t unitsVolume = 127;
    int32_t buildingsVolume = 127;
    int32_t interfaceSoundVolume = 127;
    int32_t briefingsVolume = 204;
    int32_t environmentVolume = 127;
    // The stereo pan factor's sign: positive swaps the channels. The EAX switch and the switch
    // that silences the "unit ready" speech of production, as the options set them.
    float panFactor = -1.0f;
    int32_t useEax = 0;
    int32_t noProductionSpeech = 0;
};

// What the music control reads of the music request (under the sound lock, copied out).
struct SMusicStatus {
    int32_t volumeClass = 0;
    bool playing = false;
    bool stopRequested = false;
    bool newRequest = false;
    bool hasPending = false; // a track name or a read track waits
};

// Music volume classes.
enum EMusicClass : int32_t {
    eMusicGameTrack = 0,
    eMusicVideoTrack = 1,
    eMusicInterface = 2,
};

// The pending music request and the playing track's state, under the sound lock.
struct SMusicRequest {
    std::string pendingName; // kept after the track started, for "Sound.Track.Loop"
    std::unique_ptr<COwnedMemoryStream> pendingMemory;
    int32_t volumeClass = eMusicGameTrack;
    int32_t newRequest = 0;
    int32_t stopRequested = 0;
    int32_t stopAtOnce = 0;
    int32_t playing = 0;
    int32_t level = 25; // 0 to 127

    SMusicRequest();
    ~SMusicRequest();
};

class CSoundEngine {
public:
    static constexpr int kMaxVoices = 32;

    explicit CSoundEngine(const SSoundEngineSetup& setup);
    // Stops the engine when it runs.
    ~CSoundEngine();
    CSoundEngine(const CSoundEngine&) = delete;
    CSoundEngine& operator=(const CSoundEngine&) = delete;

    // Mode 0: hardware mixing when the device allows it, else software; 1: software; 2:
    // hardware or nothing; other values as 0. Only 22050 and 44100 Hz. 1 when the engine runs.
    // It starts once: a failed start leaves it stopped for good.
    int StartSoundEngine(uint32_t frequency, uint32_t mode, uint32_t hardwareChannels, uint32_t softwareChannels);
    void StopSoundEngine();
    bool IsReady() const { return m_ready.load(std::memory_order_acquire); }
    bool IsHardwareMixing() const { return m_hardware; }
    int32_t GetSampleRate() const { return m_rate; }
    int32_t GetVoiceLimit() const { return m_voiceLimit; }

    // Voices. A one-shot voice (mode other than 1) has no owner; a looping one (mode 1) belongs
    // to the owner, an opaque key (an object's address, 1 for rain, 2 for wind, 0 for music).
    int StartVoice(uintptr_t owner, CSoundSample* sample, int32_t left, int32_t right, int32_t mode);
    // Refreshes the looping voice of that sample for this sound update, or starts it.
    int PlayOwnedSound(uintptr_t owner, CSoundSample* sample, int32_t left, int32_t right);
    // The per-tick sound update; a looping voice that its owner does not refresh in between ends
    // at its next loop point (software) or at once (hardware).
    void BeginSoundUpdate(int flag);
    void EndSoundUpdate();
    // Ends every voice but the music.
    void StopSampleVoices();
    uint32_t GetSoundPassCount() const { return m_soundPasses.load(std::memory_order_relaxed); }
    CSoundSample* GetRainSample() const { return m_rain; }
    CSoundSample* GetWindSample() const { return m_wind; }

    // Music requests (music_requests.cpp). PlayMusic: 0 when the engine is not ready, else 1;
    // readWhole reads the file into memory first (a video's sound track); the class is the video
    // track's with movie, else interface music with interfaceMusic, else a game track.
    int PlayMusic(const char* file, int readWhole, int movie, int interfaceMusic);
    void StopMusic();
    // "Sound.test": plays the wave looping over the fixed loop; 0 when not started.
    int SoundTestCommand(const char* wave);
    int32_t GetMusicLevel();
    bool IsMusicPlaying();
    SMusicStatus GetMusicStatus();
    // The track's level follows the volumes again when the playing track is of that class.
    void RefreshMusicLevel(int32_t volumeClass);
    // The music level of a class from the volumes.
    int32_t MusicLevelOf(int32_t volumeClass) const;

    SSoundVariables& Variables() { return m_vars; }
    const SSoundVariables& Variables() const { return m_vars; }
    // The cache the engine's samples come from.
    CSampleCache* GetSamples() const { return m_setup.samples; }
    // Loads every cached sample again (with the default wave as fallback), each under the sound
    // lock so that no voice reads a block being replaced.
    void ReloadAllSamples();

    // One mixer pass (the music request, then the software or hardware pass), for engines
    // without a thread. 0 when the engine is not ready.
    int RunMixerPass();
    // A copy of what voice i holds, for tests; the voices in use are 0 to GetVoiceCount() - 1.
    int GetVoiceCount();
    SVoiceView GetVoice(int index);
    // The byte sizes of the software mixer: mix buffer, gap and the first mix-ahead.
    uint32_t GetMixBufferSize() const { return m_mixBufferSize; }
    uint32_t GetMixGap() const { return m_mixGap; }
    // The mix-ahead in force: "Sound.CalcAhead" kept below the buffer size with a gap's margin.
    uint32_t EffectiveMixAhead() const;

private:
    using Lock = std::unique_lock<std::mutex>;

    // Start-up and the mixer thread (sound_engine.cpp).
    bool ProbeDevice(uint32_t mode, uint32_t hardwareChannels, uint32_t softwareChannels);
    bool OpenMixerDevice();
    void CloseMixerDevice();
    void ReleaseDevice();
    void MixerThreadMain();
    uint32_t ReadSoundDword(const char* name, uint32_t defaultValue);

    // Voices (voices.cpp).
    int FindMusicVoice(bool last) const;
    void RemoveVoice(int index);
    void ReleaseVoice(SSoundVoice& voice);
    void ApplyVoiceGains();

    // Software mixing (software_mixer.cpp).
    int MixSoftware();
    void ReapSoftwareVoices(uint32_t framesPlayed);
    void MixRegion(int16_t* output, uint32_t frames);
    void SortVoices();

    // Hardware voices (hardware_voices.cpp).
    std::unique_ptr<ISoundBuffer> CreateVoiceBuffer(CSoundSample* sample, uint32_t* bufferSize);
    void ApplyHardwareGains(SSoundVoice& voice, int32_t left, int32_t right);
    int UpdateHardwareVoices();
    void ReapHardwareVoices();
    void StopHardwareBuffers();
    void StopHardwareSampleVoices();

    // Music (music_requests.cpp).
    void ServiceMusicRequest(Lock& lock);
    void MusicFadeStep();

    SSoundEngineSetup m_setup;
    SSoundVariables m_vars;

    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_running{false};
    bool m_started = false;
    bool m_hardware = false;
    int32_t m_rate = 0;
    uint32_t m_bytesPerSecond = 0;
    uint32_t m_mixBufferSize = 0;
    uint32_t m_mixGap = 0;
    int32_t m_voiceLimit = 0;

    // The sound lock and what it guards.
    std::mutex m_lock;
    SSoundVoice m_voices[kMaxVoices];
    int32_t m_voiceCount = 0;
    SMusicRequest m_music;
    CMixRoutineTable m_routines;
    SMixInputs m_inputs;
    uint32_t m_playCursor = 0;
    uint32_t m_previousPlayCursor = 0;
    int64_t m_writePosition = -1;

    std::atomic<uint32_t> m_soundPasses{0};
    CSoundSample* m_rain = nullptr;
    CSoundSample* m_wind = nullptr;

    // The device, the primary buffer and the mix buffer (software mixing); the mixer thread's.
    std::unique_ptr<ISoundDevice> m_device;
    std::unique_ptr<ISoundBuffer> m_primary;
    std::unique_ptr<ISoundBuffer> m_mixBuffer;

    // The mixer thread, and the wait between its passes and for its start.
    std::thread m_thread;
    std::mutex m_threadMutex;
    std::condition_variable m_threadSignal;
    bool m_threadEnded = false;
};

// The program's engine (set by CSoundEngineScope); null when there is none.
CSoundEngine* SoundEngine();

class CSoundEngineScope {
public:
    explicit CSoundEngineScope(CSoundEngine& engine);
    ~CSoundEngineScope();
    CSoundEngineScope(const CSoundEngineScope&) = delete;
    CSoundEngineScope& operator=(const CSoundEngineScope&) = delete;

private:
    CSoundEngine* m_previous;
};

// Registers the "Sound." entries of the engine in the console, in their order; stops at the
// first name that is taken. 1 when all were added.
int RegisterSoundVariables(CConsole& console, CSoundEngine& engine);
