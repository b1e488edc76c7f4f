#include "audio/play/sound_play.h"

#include "audio/engine/sound_engine.h"

int32_t CategoryLevel(const CSoundEngine& engine, int category)
{
    const SSoundVariables& v = engine.Variables();
    const auto scaled = [&](int32_t volume) { return volume * v.generalVolume / 255 / 2; };
    switch (category) {
    case 1:
        return scaled(v.trackVolume);
    case 2:
        return v.movieVolume * 128 / 255 / 2;
    case 3:
        return v.interfaceVolume * 128 / 255 / 2;
    case 4:
        return scaled(v.fxVolume);
    case 5:
        return scaled(v.unitsVolume);
    case 6:
        return scaled(v.buildingsVolume);
    case 7:
        return scaled(v.interfaceSoundVolume);
    case 8:
        return scaled(v.briefingsVolume);
    case 9:
        return scaled(v.environmentVolume);
    default:
        return 0;
    }
}

int PlaySampleInCategory(CSoundEngine& engine, CSoundSample* sample, int category)
{
    const int32_t level = CategoryLevel(engine, category);
    return engine.StartVoice(0, sample, level, level, 0);
}

int PlayInterfaceSound(CSoundEngine& engine, CSoundSample* sample)
{
    return engine.IsReady() ? PlaySampleInCategory(engine, sample, 7) : 0;
}

int PlayBriefingSound(CSoundEngine& engine, CSoundSample* sample)
{
    return engine.IsReady() ? PlaySampleInCategory(engine, sample, 8) : 0;
}
