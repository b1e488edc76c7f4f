// The console entries of the sound engine.
#include "audio/engine/sound_engine.h"

#include "core/console/console.h"

namespace {

void StopTrackCommand()
{
    // Without a CSoundEngineScope in force there is no engine, and the command does nothing.
    if (CSoundEngine* engine = SoundEngine())
        engine->StopMusic();
}

int32_t SoundTest(const char* wave)
{
    CSoundEngine* engine = SoundEngine();
    // A 0 can mean that there is no engine or that the engine did not start the wave.
    return engine != nullptr ? engine->SoundTestCommand(wave) : 0;
}

} // namespace

int RegisterSoundVariables(CConsole& console, CSoundEngine& engine)
{
    // The entries get the addresses of this engine's own values, so the engine must outlive their
    // use.
    SSoundVariables& v = engine.Variables();
    // The name goes in as an argument of "%s", so a percent sign in it is not read as a format.
    const auto flag = [](int32_t* target, const char* name) {
        return CConsoleEntry().MakeIntVariable(target, "%s", name).SetRange(0, 1);
    };
    const auto volume = [](int32_t* target, const char* name) {
        return CConsoleEntry().MakeIntVariable(target, "%s", name).SetRange(0, 255);
    };
    // The commands act on the program's engine (SoundEngine()).
    const CConsoleEntry entries[] = {
        CConsoleEntry().MakeCommand(&StopTrackCommand, "Sound.Track.Stop"),
        volume(&v.trackVolume, "Sound.Track.Volume"),
        volume(&v.movieVolume, "Sound.Track.MovieVolume"),
        volume(&v.interfaceVolume, "Sound.Track.InterfaceVolume"),
        flag(&v.trackLoop, "Sound.Track.Loop"),
        flag(&v.talks, "Sound.Talks"),
        flag(&v.fx, "Sound.FX"),
        CConsoleEntry().MakeIntCommandString(&SoundTest, "Sound.test"),
        flag(&v.allUnitsAudible, "Sound.AllUnitsAudible"),
        CConsoleEntry().MakeDwordVariable(&v.calcAhead, "Sound.CalcAhead").SetRangeDword(0, 536870911),
    };
    // Entries registered before the one that fails stay in the console; nothing here removes them.
    for (const CConsoleEntry& entry : entries)
        if (entry.Register(console) == 0)
            return 0;
    return 1;
}
