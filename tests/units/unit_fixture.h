#pragma once
// What the units' tests share: a script machine with the built test unit script installed as the
// default script of unarmed ground units (and two more scripts under other keys), unit templates,
// a flat patch of free tiles, and objects made and placed on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/io/files/file_system.h"
#include "objects/commands/command.h"
#include "objects/commands/command_info.h"
#include "objects/designs/unit_script_source.h"
#include "objects/designs/unit_scripts.h"
#include "objects/object_fakes.h"
#include "objects/sight/sight_world.h"
#include "platform/x86/guest_handles.h"
#include "script/modules/file_system_module_files.h"
#include "script/script_instance.h"
#include "script/modules/script_module.h"
#include "script/modules/script_module_map.h"
#include "script/modules/unit_script_modules.h"
#include "script/script_runtime_fakes.h"
#include "support/temp_dir.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "world/tiles/tile_planes.h"

namespace unittest {

// Variable words of the test unit script (tests/units/modules/unit_calls.c).
namespace Var {
constexpr int Reply = 2;
constexpr int Last = 3;
constexpr int Args = 4;
constexpr int Calls = 10;
constexpr int Starts = 11;
constexpr int Drops = 12;
constexpr int OwnerEvents = 13;
constexpr int Leave = 14;
constexpr int Steps = 15;
constexpr int Owner = 16;
constexpr int MoveOption = 17;
constexpr int FlyOption = 18;
constexpr int RangeOption = 19;
} // namespace Var
constexpr uint32_t kUnsetArgument = 0x5a5a;

// Template references.
constexpr int32_t kRover = 0x10000;
constexpr int32_t kFlyer = 0x10001;
constexpr int32_t kAmphibian = 0x10002;

// A unit of the template with its default script, the reference for the caller. Units without a
// default script of their own (the tests have none for flying ones) run the ground units' one.
inline CUnit* NewUnit(int32_t templateRef = kRover)
{
    auto* unit = new CUnit;
    EXPECT_EQ(unit->InitFromTemplate(templateRef), 1);
    SKey16 key{};
    GetDefaultScriptKeyForObject(unit, &key, 0);
    CScriptModule* module = ScriptUnitModules().LoadModuleByKey(key);
    if (module == nullptr)
        module = ScriptUnitModules().LoadModuleByKey(MakeUnitScriptKey(1, 1));
    if (module != nullptr) {
        unit->SetScriptModule(module);
        module->Release();
    }
    return unit;
}

// The world the units stand in: the 16 x 16 tiles of the prepared patch (four by four cells),
// whoever owns the unit.
class PatchWorld : public CSightWorld {
public:
    bool GetWorldCells(CWorldPlayer*, SCellRect* out) override
    {
        *out = {0, 0, 4, 4};
        return true;
    }
};

class UnitTest : public ::testing::Test {
protected:
    UnitTest()
    {
        BuildCommandInfoTable();
        for (const char* name : {"unit_calls", "unit_calls_first", "unit_calls_other", "unit_calls_armed"}) {
            const auto built =
                std::filesystem::path(TORVANE_BUILD_DIR) / "tests/modules" / (std::string(name) + ".qso");
            std::ifstream in(built, std::ios::binary);
            m_dir.Write(std::string(name) + ".qso", std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}});
            FileSystem().RegisterPath(m_dir.Path().string().c_str(), (std::string(name) + ".qso").c_str());
        }
        m_previousFiles = ProgramContext().Bind<IScriptModuleFiles>(&m_files);
        ProgramContext().Bind<CUnitScriptSource>(&ScriptUnitModules());
        BindUnitServices(&handles);
        ProgramContext().Bind<CSightWorld>(&m_world);
        m_services.AddMesh("m");
        AddUnitTemplate(kRover, 0x01);       // ground, class 0
        AddUnitTemplate(kFlyer, 0x1B);       // air class 3
        AddUnitTemplate(kAmphibian, 0x1001); // passable everywhere, but no word for water
        PrepareTiles();
    }
    ~UnitTest() override
    {
        for (CUnit* unit : m_units)
            unit->Release();
        ScriptModuleCache().Free();
        BindUnitServices(nullptr);
        ProgramContext().Bind<CSightWorld>(nullptr);
        ProgramContext().Bind<CUnitScriptSource>(nullptr);
        ProgramContext().Bind<IScriptModuleFiles>(m_previousFiles);
        for (const char* name : {"unit_calls", "unit_calls_first", "unit_calls_other", "unit_calls_armed"})
            FileSystem().Unregister((std::string(name) + ".qso").c_str());
        ClearTiles();
    }

    void AddUnitTemplate(int32_t ref, int32_t movement)
    {
        objtest::FakeRecord& r = m_services.AddRecord(ref, "Unit", "m", int32_t(ClassId::Unit));
        r.numbers[UnitValue::StandHeight] = 24;
        for (int c = 0; c < 4; ++c)
            r.numbers[UnitValue::Passability0 + c] = 10;
        r.numbers[UnitValue::Movement] = movement;
    }

    static void ClearTiles()
    {
        SWorldPlanes& p = Planes();
        std::fill(std::begin(p.tileWord), std::end(p.tileWord), 0u);
        std::fill(std::begin(p.groundHeight), std::end(p.groundHeight), uint16_t(0));
        std::fill(std::begin(p.waterHeight), std::end(p.waterHeight), uint16_t(0));
        std::fill(std::begin(p.tileFlags), std::end(p.tileFlags), uint8_t(0));
        std::fill(&p.topHeight[0][0], &p.topHeight[0][0] + kWorldLayers * kPlaneTiles, uint16_t(0));
        std::fill(std::begin(p.flightMask), std::end(p.flightMask), uint16_t(0));
        std::fill(std::begin(p.heightClass), std::end(p.heightClass), uint8_t(0));
    }
    // A flat free patch of 16 x 16 tiles at height 2048, with a tunnel layer under it.
    static void PrepareTiles()
    {
        ClearTiles();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                Planes().tileWord[TileIndex(x, y)] = TileWord::kTunnel;
                Planes().groundHeight[TileIndex(x, y)] = kFlatGround;
                Planes().waterHeight[TileIndex(x, y)] = kWaterSurface;
            }
    }
    // The water surface of the patch, which only its water tiles show.
    static constexpr uint16_t kWaterSurface = kFlatGround + 40;
    static uint32_t& Tile(int x, int y) { return Planes().tileWord[TileIndex(x, y)]; }
    static int Mark(int x, int y, int layer = 0) { return int(TileWord::Occupant(Tile(x, y), layer)); }

    // A unit of the template with the default script (one reference kept by the fixture).
    CUnit* MakeUnit(int32_t templateRef = kRover)
    {
        CUnit* unit = NewUnit(templateRef);
        m_units.push_back(unit);
        return unit;
    }
    static uint32_t ScriptWord(CCommandable* object, int index) { return object->GetScript()->GetVariableWord(index); }

    // A pooled command with parameter bytes.
    static CCommand* Command(uint16_t number, std::initializer_list<uint8_t> bytes = {})
    {
        auto* command = new CCommand(number);
        int i = 0;
        for (uint8_t b : bytes)
            command->m_bytes[i++] = b;
        return command;
    }

    CGuestHandles handles;
    scripttest::SScriptMachine m_script;
    objtest::FakeServices m_services;

private:
    PatchWorld m_world;
    testsupport::TempDir m_dir;
    CFileSystemModuleFiles m_files;
    IScriptModuleFiles* m_previousFiles = nullptr;
    std::vector<CUnit*> m_units;
};

} // namespace unittest
