#pragma once
// What talk messages need of the sound engine: playing a sample of the race's talk sound set,
// playing a sample of an object's own voice as a sound of that object, and the sound option that
// silences the "unit ready" report. The sound engine installs its implementation at start-up;
// until then (and in tests that install none) nothing is heard and the option is off.

#include "core/app/program_context.h"

#include <cstdint>

class CGameObject;
class CSoundSet;

class ITalkSounds {
public:
    virtual ~ITalkSounds() = default;
    virtual void PlayTalkSample(CSoundSet* /*soundSet*/, int /*index*/) {}
    virtual void PlayObjectSound(CGameObject* /*object*/, CSoundSet* /*soundSet*/, int /*index*/, int /*argument*/) {}
    // The "NoProductionSpeech" option: nonzero silences talk message 5 (a unit is ready).
    virtual int NoProductionSpeech() { return 0; }
};

// The installed service (a do-nothing default when none is); null restores the default.
ITalkSounds& TalkSounds();
