// One sound update's pass over the world's sounds: 2,000 map objects in the 12 x 12 cells around
// the camera, every one with a sound set, seen by the local player; a tenth of them keep a
// continuous sound going (an engine's drone), and each update 20 of them raise a one-shot sound
// (a shot). Rain and wind play. The engine runs on the memory driver without its thread, so the
// figure is the pass's own cost (the goal: well under 1 ms). A second case times loading a pack
// of eight entries (file, entries, their waves from the sample cache).
#include "audio/engine/sound_engine.h"
#include "audio/packs/sound_set.h"
#include "audio/packs/wave_pack.h"
#include "audio/samples/sample_cache.h"
#include "audio/samples/wave_file.h"
#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "interface/ambient_sound_pass.h"
#include "objects/map_object.h"
#include "platform/cpu/clock.h"
#include "platform/settings/settings.h"
#include "platform/sound/memory_sound_driver.h"
#include "render/camera/views.h"
#include "tests/objects/object_fakes.h"
#include "world/services/object_world_service.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kObjects = 2000;
constexpr int32_t kSetRef = 0x40001;

// Writes a mono file, so one sample makes one frame: 2205 frames at 22050 Hz last 0.1 s, and 22050
// frames last 1 s. Every sample has the same value because only the cost of handling the sound
// matters here.
void PutWave(CFileSystem& files, const char* name, int16_t value, uint32_t frames)
{
    std::vector<int16_t> pcm(frames, value);
    CFileStream out(name, kStreamWrite, &files);
    WriteWaveFile(out, 22050, 1, pcm.data(), frames);
}

void PutPack(CFileSystem& files, const char* name, const std::vector<std::string>& waves)
{
    SWavePackFile pack;
    // All waves go into the first group, so its size has to match the number of entries appended
    // below.
    pack.groupSizes[0] = static_cast<int32_t>(waves.size());
    for (const std::string& w : waves)
        pack.entries.push_back({100, w});
    CFileStream out((std::string("sounds\\") + name + ".wpk").c_str(), kStreamWrite, &files);
    WriteWavePackFile(out, pack);
}

class CBenchRecords final : public ISoundPackRecords {
public:
    // Answers the same five names for any id. The filled positions line up with the state bits the
    // benchmark raises: index 0 with 0x01 and index 4 with 0x10 (1 << 4).
    bool GetPackNames(uint32_t, std::vector<std::string>* names) override
    {
        *names = {"Shot", "", "", "", "Drone"};
        return true;
    }
};

// Stands in for the object services but takes sound sets from the real cache, so the pass works on
// sets loaded from files. It keeps only a reference, so the cache must outlive it.
class CBenchSounds final : public objtest::FakeServices {
public:
    explicit CBenchSounds(CSoundSetCache& sets) : m_sets(sets) {}
    CSoundSet* AcquireSoundSet(int32_t id) override { return m_sets.AcquireSoundSet(uint32_t(id)); }

private:
    CSoundSetCache& m_sets;
};

class CBenchObject final : public CMapObject {
public:
    CBenchObject(int x, int y)
    {
        // The record for kSetRef must already be registered, which is why the fixture fills its
        // services before it creates objects.
        InitFromTemplate(kSetRef);
        m_position = SMapPosition{uint16_t(x), uint16_t(y), 0};
        SetSingleTile(1);
        SetSeenMask(0xFFFF);
    }
};

// Member order matters: destruction runs in reverse, so the engine goes before the settings,
// driver and caches whose addresses it was given.
struct SBenchSounds {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "torvane_bench_ambient";
    CFileSystem files;
    std::unique_ptr<CSampleCache> cache;
    std::unique_ptr<CWavePackCache> packs;
    CBenchRecords records;
    std::unique_ptr<CSoundSetCache> sets;
    std::unique_ptr<CBenchSounds> services;
    CMemorySoundDriver driver;
    CSettings settings;
    std::unique_ptr<CSoundEngine> engine;
    CWorldObjectService objectWorld;
    CCameraSystem cameras{SystemClock()};
    std::vector<CBenchObject*> objects;
    // The view keeps a bare pointer into this vector, so it must not be resized while the view is
    // in use.
    std::vector<uint8_t> precipitation = std::vector<uint8_t>(kCellCount, 128);
    SAmbientView view;

    SBenchSounds()
    {
        std::filesystem::create_directories(dir / "Wave22KH" / "special");
        std::filesystem::create_directories(dir / "sounds");
        files.SetOutputPath(dir.string().c_str());
        PutWave(files, "Wave22KH\\special\\rain.wav", 100, 22050);
        PutWave(files, "Wave22KH\\special\\wind.wav", 100, 22050);
        PutWave(files, "Wave22KH\\Shot.wav", 200, 2205);
        PutWave(files, "Wave22KH\\Drone.wav", 50, 22050);
        PutPack(files, "Shot", {"Shot.wav"});
        PutPack(files, "Drone", {"Drone.wav"});
        // Built from the bottom up, as each layer refers to the one before: samples, packs, sound
        // sets, then the services that hand the sets out.
        cache = std::make_unique<CSampleCache>(&files);
        cache->SetOutputRate(22050);
        packs = std::make_unique<CWavePackCache>(*cache);
        sets = std::make_unique<CSoundSetCache>(*packs, &records);
        services = std::make_unique<CBenchSounds>(*sets);
        services->AddMesh("box");
        services->AddRecord(kSetRef, "Sounding", "box").numbers[9] = kSetRef;
        driver.caps.freeHardwareStaticBuffers = 0;
        SSoundEngineSetup setup;
        setup.driver = &driver;
        setup.samples = cache.get();
        setup.settings = &settings;
        setup.files = &files;
        // Without the thread nothing runs the mixer in the background, so the benchmark loop calls
        // RunMixerPass itself.
        setup.mixerThread = false;
        setup.processor.hasMMX = true;
        settings.Section("Sound").User().SetDword("MixerType", 1);
        engine = std::make_unique<CSoundEngine>(setup);
        engine->StartSoundEngine(22050, 1, 32, 32);

        // The cell lists are shared by the whole program, so whatever an earlier benchmark left is
        // dropped before this world's objects go in.
        DeleteAllCellLists();
        ProgramContext().Bind<CObjectWorld>(&objectWorld);
        InitVisitCounters();
        cameras.current.x = cameras.current.y = 128;
        view.cameraX = view.cameraY = 128.5f;
        view.worldRect = STileRect{0, 0, 256, 256};
        // A single bit, which the objects' seen mask of 0xFFFF contains, so visibility rules none
        // of them out.
        view.visibilityMask = 0x0002;
        view.rain = true;
        view.windStrength = 7;
        view.precipitation = precipitation.data();
        // Inside the covered tiles: 108 to 151 (cells 27 to 37).
        std::mt19937 random(11);
        // Positions have 256 steps to a tile. The added 255 takes in the whole last tile: 151 *
        // 256 + 255 = 38911, and 38911 / 256 is still 151.
        std::uniform_int_distribution<int> inside(108 * 256, 151 * 256 + 255);
        for (int i = 0; i < kObjects; ++i) {
            auto* o = new CBenchObject(inside(random), inside(random));
            CWorld::AddToCell(o, -1, -1);
            if (i % 10 == 0)
                o->SetStateFlags(0x10);
            objects.push_back(o);
        }
    }
    ~SBenchSounds()
    {
        // The lists go first, so no cell still refers to an object when it is released below.
        DeleteAllCellLists();
        for (CGameObject* o : objects)
            o->Release();
        ProgramContext().Bind<CObjectWorld>(nullptr);
        engine->StopSoundEngine();
        services.reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_UpdateAmbientSounds(benchmark::State& state)
{
    SBenchSounds b;
    // Runs on across iterations: with 20 shots an update, the 2,000 objects take turns and each
    // one fires again after 100 updates.
    size_t next = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i)
            b.objects[next++ % b.objects.size()]->MarkStateFlags(0x01);
        b.engine->BeginSoundUpdate(0);
        PlayAmbientSounds(*b.engine, b.view, b.cameras);
        b.engine->EndSoundUpdate();
        // The mixer's share: ended one-shot voices leave the table.
        b.engine->RunMixerPass();
        // Time moves on after the mixer pass, so a voice that ends in this step stays in the table
        // at least until the next iteration.
        b.driver.Advance(110);
    }
    state.counters["objects"] = kObjects;
    // Read once after the loop, so it is the count left by the last update and not an average.
    state.counters["voices"] = b.engine->GetVoiceCount();
}
BENCHMARK(BM_UpdateAmbientSounds)->Unit(benchmark::kMicrosecond);

void BM_LoadWavePack(benchmark::State& state)
{
    SBenchSounds b;
    // Seven entries share two waves, four times the shot and three times the drone. No file is
    // written for the eighth, so the load also covers an entry whose wave cannot be found.
    PutPack(b.files, "Eight", {"Shot.wav", "Drone.wav", "Shot.wav", "Drone.wav", "Shot.wav", "Drone.wav",
                               "Missing.wav", "Shot.wav"});
    for (auto _ : state) {
        CWavePack* pack = b.packs->AcquireWavePack("Eight");
        benchmark::DoNotOptimize(pack);
        // Gives back the reference from this round's acquire, so the iterations do not pile up
        // references to the pack.
        pack->Release();
    }
}
BENCHMARK(BM_LoadWavePack)->Unit(benchmark::kMicrosecond);

} // namespace
