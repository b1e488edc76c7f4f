#pragma once
// The campaign and global built-ins' sounds (ICampaignSounds) on the program's sound engine: a
// music track a script asks for is streamed as a game track; a named wave is loaded through the
// sample cache and played at the interface volume (class -1) or at the volume of a sound class
// (0 silent, 1 to 9). The program binds one at start-up.

#include "players/campaign/campaign_front.h"

class CSoundEngine;

class CEngineCampaignSounds final : public ICampaignSounds {
public:
    explicit CEngineCampaignSounds(CSoundEngine& engine) : m_engine(engine) {}
    void PlayMusic(const char* file) override;
    void PlaySample(const char* name, int soundClass) override;

private:
    CSoundEngine& m_engine;
};
