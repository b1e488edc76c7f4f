/*
 * Builds the sound engine over its driver and sample cache, and binds a video track that plays
 * through it. An ambient update runs between the engine's begin and end calls.
 */
#include "audio/sound_system.h"

#include "audio/play/ambient_sounds.h"

CSoundSystem::CSoundSystem(std::unique_ptr<ISoundDriver> driver)
    : m_driver(driver != nullptr ? std::move(driver) : CreateSdlSoundDriver())
{
    SSoundEngineSetup setup;
    setup.driver = m_driver.get();
    setup.samples = &m_samples;
    m_engine = std::make_unique<CSoundEngine>(setup);
    m_scope = std::make_unique<CSoundEngineScope>(*m_engine);
    m_videoTrack = std::make_unique<CVideoTrack>(*m_engine);
    // Bind gives back the track bound before, which the destructor puts back.
    m_previousVideoTrack = ProgramContext().Bind<IVideoSoundTrack>(m_videoTrack.get());
}

CSoundSystem::~CSoundSystem()
{
    ProgramContext().Bind<IVideoSoundTrack>(m_previousVideoTrack);
    // Stopped while the caches and the driver still exist; as members declared before the engine,
    // they are destroyed after it.
    m_engine->StopSoundEngine();
    m_scope.reset();
}

void CSoundSystem::StartSoundEngine(uint32_t frequency, uint32_t device, uint32_t hardwareChannels,
                                    uint32_t softwareChannels)
{
    m_samples.SetBucketCount(CSampleCache::kStartBuckets);
    m_packs.SetBucketCount(CWavePackCache::kStartBuckets);
    m_sets.SetBucketCount(CSoundSetCache::kStartBuckets);
    m_engine->StartSoundEngine(frequency, device, hardwareChannels, softwareChannels);
}

void CSoundSystem::StopSoundEngine() { m_engine->StopSoundEngine(); }

void CSoundSystem::UpdateAmbientSounds()
{
    m_engine->BeginSoundUpdate(0);
    AmbientSounds::Pass().PlayAmbientSounds(*m_engine);
    m_engine->EndSoundUpdate();
}
