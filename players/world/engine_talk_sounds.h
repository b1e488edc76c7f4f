#pragma once
// The talk messages' sounds (ITalkSounds) on a sound engine: a player's talk message plays a
// sample of the race's talk set at the buildings volume, a unit's reply a sample of its voice set
// at the units volume, from group 0 or, for a badly damaged unit, group 1 of the message's pack;
// the "NoProductionSpeech" option is the engine's. The program binds one at start-up.

#include "players/world/talk_sounds.h"

class CSoundEngine;

class CEngineTalkSounds final : public ITalkSounds {
public:
    explicit CEngineTalkSounds(CSoundEngine& engine) : m_engine(engine) {}
    void PlayTalkSample(CSoundSet* soundSet, int index) override;
    void PlayObjectSound(CGameObject* object, CSoundSet* soundSet, int index, int argument) override;
    int NoProductionSpeech() override;

private:
    CSoundEngine& m_engine;
};
