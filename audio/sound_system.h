#pragma once
// Sound, music and video: the header to open first.
//
// What the subsystem holds (each folder's headers say more):
// - samples/: the wave files the game plays (CSoundSample) and their cache, shared by name;
// - packs/: the wave packs (named lists of samples to pick from) and the sound sets of records;
// - engine/: the sound engine, its voices, the mixer thread, software and hardware mixing, the
//   console's "Sound." entries;
// - mixing/: the mixing routines (plain, and the MMX-exact and 3DNow!-exact sets) the software
//   mixer chooses from by the processor record;
// - music/: the MPEG-1 Layer II decoder, the music streams and the music requests;
// - play/: the single plays at the volumes of the options, and the seam of the per-update pass
//   over the world's sounds;
// - video/: the video decoder.
// It stands on the application core and the platform's sound device (platform/sound); the game
// reaches it through the engine (SoundEngine()) and the program's shell through CSoundSystem.
//
// CSoundSystem is the program's sound: the system's sound driver, the caches of samples, wave
// packs and sound sets, and the engine, made once by the program, which binds it as the shell's
// sound engine and hands its sound sets to the game objects (the records' pack names come from
// the parameter database, objects/system/parameter_sound_library.h). While it lives its engine
// and its packs are the program's (SoundEngine(), WavePacks()), and its music player plays the
// sound tracks of the videos (VideoSoundTrack()).

#include "audio/engine/sound_engine.h"
#include "audio/packs/sound_set.h"
#include "audio/packs/wave_pack.h"
#include "audio/samples/sample_cache.h"
#include "audio/video/video_sound_track.h"
#include "core/app/app_services.h"

#include <memory>

class CSoundSystem final : public ISoundEngine {
public:
    // The SDL driver unless another is given; settings and files are the program's.
    explicit CSoundSystem(std::unique_ptr<ISoundDriver> driver = nullptr);
    ~CSoundSystem() override;

    void StartSoundEngine(uint32_t frequency, uint32_t device, uint32_t hardwareChannels,
                          uint32_t softwareChannels) override;
    void StopSoundEngine() override;
    // One sound update: the owned voices that are asked for again go on, the others end.
    void UpdateAmbientSounds() override;

    CSoundEngine& Engine() { return *m_engine; }
    CSampleCache& Samples() { return m_samples; }
    CWavePackCache& WavePackCache() { return m_packs; }
    CSoundSetCache& SoundSets() { return m_sets; }

private:
    // A video's sound track is read whole and played as the video's music.
    class CVideoTrack final : public IVideoSoundTrack {
    public:
        explicit CVideoTrack(CSoundEngine& engine) : m_engine(engine) {}
        void PlayVideoSound(const char* name) override { m_engine.PlayMusic(name, 1, 1, 0); }
        void StopMusic() override { m_engine.StopMusic(); }

    private:
        CSoundEngine& m_engine;
    };

    std::unique_ptr<ISoundDriver> m_driver;
    CSampleCache m_samples;
    CWavePackCache m_packs{m_samples};
    CSoundSetCache m_sets{m_packs, nullptr};
    CWavePackScope m_packScope{m_packs};
    std::unique_ptr<CSoundEngine> m_engine;
    std::unique_ptr<CSoundEngineScope> m_scope;
    std::unique_ptr<CVideoTrack> m_videoTrack;
    IVideoSoundTrack* m_previousVideoTrack = nullptr;
};
