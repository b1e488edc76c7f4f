#pragma once
// The per-update pass that keeps the world's sounds going: the sounds that objects around the
// camera ask for, the rain and the wind. It runs inside each sound update, between the engine's
// BeginSoundUpdate and EndSoundUpdate; the layers that know the world and the camera bind it.
// The default plays nothing.

#include "core/app/program_context.h"

class CSoundEngine;

class IAmbientSoundPass {
public:
    virtual ~IAmbientSoundPass() = default;
    virtual void PlayAmbientSounds(CSoundEngine& /*engine*/) {}
};

namespace AmbientSounds {
// The pass bound in the program's context (ProgramContext().Bind<IAmbientSoundPass>), or the
// default.
IAmbientSoundPass& Pass();
} // namespace AmbientSounds
