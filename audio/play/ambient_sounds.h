#pragma once
// The per-update pass that keeps the world's sounds going: the sounds that objects around the
// camera ask for, the rain and the wind. It runs inside each sound update, between the engine's
// BeginSoundUpdate and EndSoundUpdate; the layers that know the world and the camera bind it.
// The default plays nothing.

class CSoundEngine;

class IAmbientSoundPass {
public:
    virtual ~IAmbientSoundPass() = default;
    virtual void PlayAmbientSounds(CSoundEngine& /*engine*/) {}
};

namespace AmbientSounds {
// Installs the pass (null restores the default); the program owns it.
void SetPass(IAmbientSoundPass* pass);
IAmbientSoundPass& Pass();
} // namespace AmbientSounds
