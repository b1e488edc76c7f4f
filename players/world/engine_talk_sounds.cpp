/*
 * Forwards talk messages to the sound engine given at construction, which must outlive this object
 * because only a reference is held.
 */
#include "players/world/engine_talk_sounds.h"

#include "audio/engine/sound_engine.h"
#include "audio/play/sound_play.h"

void CEngineTalkSounds::PlayTalkSample(CSoundSet* soundSet, int index) { PlayTalkSound(m_engine, soundSet, index); }

void CEngineTalkSounds::PlayObjectSound(CGameObject* /*object*/, CSoundSet* soundSet, int index, int argument)
{
    // Any nonzero argument becomes 1.
    PlayUnitTalkSound(m_engine, soundSet, index, argument != 0 ? 1 : 0);
}

int CEngineTalkSounds::NoProductionSpeech() { return m_engine.Variables().noProductionSpeech; }
