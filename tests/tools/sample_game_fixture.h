// The sample world bound as the program binds it for a game: object classes, meshes, the object
// model, the units' script runtime with the root built-ins' view of the game, and the buildings. Tests that play the
// sample level derive from it and add what they need (the program's active world, the weapons' classes).
#pragma once

#include <gtest/gtest.h>

#include "buildings/building_services.h"
#include "objects/parameters/parameter_files.h"
#include "objects/system/object_services.h"
#include "objects_special/object_class_services.h"
#include "scene/mesh/mesh_cache.h"
#include "script/modules/file_system_module_files.h"
#include "script/modules/script_module_files.h"
#include "script/modules/script_module_map.h"
#include "script/script_runtime.h"
#include "tests/tools/sample_world_fixture.h"
#include "units/unit_services.h"
#include "world/game/game_services.h"
#include "world/game/game_state.h"
#include "world/services/object_model_services.h"
#include "world/services/script_world_services.h"

namespace sampletest {

class SampleGameTest : public SampleWorldTest {
protected:
    // The object classes the world makes; the program's own binding by default.
    virtual void BindClasses() { BindObjectClassServices(); }
    void BindMore() override
    {
        BindClasses();
        ProgramContext().Bind<CMeshLibrary>(&SceneMeshLibrary());
        GameServices().objects = &objectModel;
        InitHashTables();
        ProgramContext().Bind<IScriptModuleFiles>(&moduleFiles);
        ASSERT_TRUE(scripts.Start(&scriptServices));
        BindUnitServices(&scripts.Handles());
        BindBuildingServices(true);
    }
    void TearDown() override
    {
        SampleWorldTest::TearDown();
        BindBuildingServices(false);
        BindUnitServices(nullptr);
        ScriptModuleCache().Free();
        scripts.Stop();
        ProgramContext().Bind<IScriptModuleFiles>(nullptr);
        StopParameterDatabase();
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ReleaseAllMeshes();
    }

    CObjectModelServices objectModel;
    CFileSystemModuleFiles moduleFiles;
    CScriptRuntime scripts;
    CScriptWorldServices scriptServices{scripts.Handles()};
};

} // namespace sampletest
