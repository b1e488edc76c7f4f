#pragma once
// The live settings the options store moves a block into and out of, made for one test: a sound
// engine on the memory driver (the program's while the test runs), an input with its mouse
// settings, a game pacing that records the rates it is given, and the program's console with the
// option command, reading its console files from a temporary output folder of the program's file
// system. The program-wide settings an applied block writes (gamma, tunnel light, the details
// presets, autosave, the selection type) are put back as the test found them, so that no test
// sees what an earlier one applied.

#include "audio/engine_rig.h"
#include "core/console/console.h"
#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "interface/controller/options/interface_options.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "render/render_state.h"
#include "scene/mesh/mesh_cache.h"
#include "scene/scene_graphics.h"
#include "scene/terrain/terrain_scene.h"
#include "screens/options/option_command.h"
#include "screens/options/options_store.h"
#include "support/temp_dir.h"
#include "ui/input.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace optionstest {

class CRecordingPacing : public IGamePacingService {
public:
    uint32_t GameRate() override { return rate; }
    void SetGameRate(uint32_t r) override
    {
        rate = r;
        rates.push_back(r);
    }
    uint32_t rate = 20;
    std::vector<uint32_t> rates;
};

// The program-wide values ApplyOptions and ResetOptionsToDefaults write outside the test's own
// objects.
struct SLiveSettings {
    SRenderState render = RenderState();
    SSceneEnvironment environment = TerrainScene().environment;
    STerrainSettings terrain = TerrainScene().settings;
    int32_t fogMode = TerrainScene().GetFogMode();
    SSceneGraphics graphics = SceneGraphics();
    int32_t meshSnow = MeshSettings().snow;
    SOptionsState options = OptionsState();
    SAutoSaveSettings autoSave = AutoSaveSettings();
    int32_t selectionType = GetSelectionType();

    void Restore() const
    {
        RenderState() = render;
        TerrainScene().environment = environment;
        TerrainScene().settings = terrain;
        TerrainScene().SetFogMode(fogMode);
        SceneGraphics() = graphics;
        MeshSettings().snow = meshSnow;
        OptionsState() = options;
        AutoSaveSettings() = autoSave;
        SetSelectionType(selectionType);
    }
};

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(rig.Start(), 1);
        engineScope = std::make_unique<CSoundEngineScope>(*rig.engine);
        ProgramContext().Bind<CInput>(&input);
        stateScope = std::make_unique<CInterfaceStateScope>(state);
        previousPacing = GameServices().pacing;
        GameServices().pacing = &pacing;
        RegisterSetOptionCommand(Console());
        FileSystem().Reset();
        FileSystem().SetOutputPath(dir.Path().string().c_str());
        KeyBindings() = DefaultKeyBindings();
    }
    void TearDown() override
    {
        FileSystem().Reset();
        GameServices().pacing = previousPacing;
        stateScope.reset();
        ProgramContext().Bind<CInput>(nullptr);
        engineScope.reset();
        KeyBindings() = DefaultKeyBindings();
        GameRecord().state = eGameStarting;
        live.Restore();
    }
    SSoundVariables& Sound() { return rig.engine->Variables(); }
    // A console file in the output folder.
    void PutFile(const char* name, const std::string& text)
    {
        CFileStream out(name, kStreamWrite, &FileSystem());
        out.Write(text.data(), static_cast<int>(text.size()));
        ASSERT_EQ(out.Close(), 1);
    }

    audiotest::SEngineRig rig;
    std::unique_ptr<CSoundEngineScope> engineScope;
    CInputDevices devices;
    CInput input{devices, [](const SInputMessage&) {}};
    SInterfaceState state;
    std::unique_ptr<CInterfaceStateScope> stateScope;
    CRecordingPacing pacing;
    IGamePacingService* previousPacing = nullptr;
    testsupport::TempDir dir;
    SLiveSettings live;
};

} // namespace optionstest
