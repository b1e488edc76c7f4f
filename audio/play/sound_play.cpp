/*
 * Works out voice levels from the volume settings and hands samples to the engine at those levels.
 * Interface and briefing sounds take the level of their category from CategoryLevel, while talk
 * and object sounds first let a pack choose an entry and scale by its percentage too. The
 * functions here neither add nor release references on samples, packs or sets.
 */
#include "audio/play/sound_play.h"

#include "audio/engine/sound_engine.h"
#include "audio/packs/sound_set.h"
#include "audio/packs/wave_pack.h"

int32_t CategoryLevel(const CSoundEngine& engine, int category)
{
    const SSoundVariables& v = engine.Variables();
    // Multiplied before dividing, so that little is lost to rounding: a volume of 200 at general
    // volume 128 gives 25600 / 255 = 100, halved to 50.
    const auto scaled = [&](int32_t volume) { return volume * v.generalVolume / 255 / 2; };
    switch (category) {
    case 1:
        return scaled(v.trackVolume);
    case 2:
        // A fixed 128 takes the place of the general volume, which therefore has no effect on
        // categories 2 and 3; a volume of 255 gives 64.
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

namespace {

// One talk of a pack of the set: 1 without a sound when talk is off or silent.
int PlayTalk(CSoundEngine& engine, CSoundSet* talkSet, int message, int group, int32_t volume)
{
    if (!engine.IsReady())
        return 0;
    const SSoundVariables& v = engine.Variables();
    if (v.talks == 0)
        return 1;
    // Tested before a pack is asked, so a silent talk does not move the pack's last pick.
    const int32_t scaled = volume * v.generalVolume / 255;
    if (scaled == 0)
        return 1;
    CWavePack* pack = talkSet != nullptr ? talkSet->GetPack(message) : nullptr;
    if (pack == nullptr)
        return 0;
    uint32_t percent = 0;
    CSoundSample* sample = pack->ChooseEntry(&percent, group);
    // Dividing by 200 applies the percentage and the same halving as CategoryLevel: 50 percent of
    // a scaled volume of 200 gives 50.
    const int32_t level = static_cast<int32_t>(percent * static_cast<uint32_t>(scaled) / 200);
    return engine.StartVoice(0, sample, level, level, 0);
}

} // namespace

int PlayUnitTalkSound(CSoundEngine& engine, CSoundSet* talkSet, int message, int group)
{
    return PlayTalk(engine, talkSet, message, group, engine.Variables().unitsVolume);
}

int PlayTalkSound(CSoundEngine& engine, CSoundSet* talkSet, int message)
{
    return PlayTalk(engine, talkSet, message, 0, engine.Variables().buildingsVolume);
}

int PlayObjectSounds(CSoundEngine& engine, uintptr_t owner, CSoundSet* sounds, uint32_t flags, uint32_t left,
                     uint32_t right)
{
    const SSoundVariables& v = engine.Variables();
    if (v.fx == 0 || sounds == nullptr)
        return 0;
    const uint32_t volume = static_cast<uint32_t>(v.fxVolume * v.generalVolume / 255);
    int result = 0;
    for (int slot = 0; slot < 8; ++slot) {
        // Bit k asks for slot k, so flags of 0x12 play slots 1 and 4. Packs of other slots keep
        // their last pick.
        if ((flags & (1u << slot)) == 0)
            continue;
        CWavePack* pack = sounds->GetPack(slot);
        if (pack == nullptr)
            continue;
        uint32_t percent = 0;
        CSoundSample* sample = pack->ChooseEntry(&percent, 0);
        // One division at the end keeps the precision: volume 255, 100 percent and left 256 give
        // 6528000 / 51200 = 127.
        const auto l = static_cast<int32_t>(volume * percent * left / 51200);
        const auto r = static_cast<int32_t>(volume * percent * right / 51200);
        // Slots 0 to 3 start voices without an owner, while 4 to 7 pass the owner on. A later slot
        // overwrites the result of an earlier one, so the caller gets that of the last slot
        // played, or 0 if there was none.
        result = slot < 4 ? engine.StartVoice(0, sample, l, r, 0) : engine.PlayOwnedSound(owner, sample, l, r);
    }
    return result;
}
