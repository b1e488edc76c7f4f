/*
 * Passes script sound requests to the engine, ignoring a null track name and a sample that fails
 * to load.
 */
#include "interface/campaign_sounds.h"

#include "audio/engine/sound_engine.h"
#include "audio/play/sound_play.h"
#include "audio/samples/sample_cache.h"

void CEngineCampaignSounds::PlayMusic(const char* file)
{
    if (file != nullptr)
        m_engine.PlayMusic(file, 0, 0, 0);
}

void CEngineCampaignSounds::PlaySample(const char* name, int soundClass)
{
    CSoundSample* sample = m_engine.GetSamples()->LoadWave(name, 1);
    if (sample == nullptr)
        return;
    // Class 0 also takes the category path; only negative classes play as interface sounds.
    if (soundClass < 0)
        PlayInterfaceSound(m_engine, sample);
    else
        PlaySampleInCategory(m_engine, sample, soundClass);
    // The voice keeps its own reference.
    sample->Release();
}
