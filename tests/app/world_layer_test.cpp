// The program's world layer started headless on the sample data: the script runtime it makes
// loads modules through the program's file system and runs them with the program's built-ins.
#include <gtest/gtest.h>

#include <string>

#include "core/containers/tables.h"
#include "core/io/files/file_system.h"
#include "objects/designs/unit_script_source.h"
#include "objects/game_object.h"
#include "platform/x86/guest_machine.h"
#include "script/script_instance.h"
#include "script/script_machine.h"
#include "script/modules/script_module.h"
#include "script/modules/script_module_map.h"
#include "script/script_type.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/game/game_session.h"
#include "world/game/program_world_layer.h"

namespace {

// Runs a built-in as a script does: its thunk called with the words on the guest stack.
uint32_t RunBuiltin(CGuestMachine& machine, uint32_t index, std::vector<uint32_t> words)
{
    uint32_t result = 0;
    EXPECT_TRUE(machine.Call(machine.BuiltinAddress(index), words, result)) << index;
    return result;
}

TEST(WorldLayer, StartsTheScriptRuntimeAndRunsTheSampleModules)
{
    FileSystem().MountDataPath((std::string(TORVANE_BUILD_DIR) + "/data/>").c_str());
    {
        CProgramWorldLayer layer{CurrentGameSession()};
        layer.InitHashTables();
        layer.InitWorld();

        CGuestMachine* machine = GetScriptMachine();
        ASSERT_NE(machine, nullptr);
        EXPECT_EQ(machine, layer.Scripts().Machine());
        EXPECT_NE(GetScriptType(EScriptType::Object), nullptr);
        EXPECT_FALSE(ScriptTypeList().empty());
        ASSERT_NE(UnitScriptSource::Get(), nullptr);
        EXPECT_TRUE(UnitScriptSource::Get()->IsModuleFile("Scripts\\Campaigns\\Training.qso"));

        CScriptModule* module = LoadScriptModule("Scripts\\Campaigns\\Training.qso");
        ASSERT_NE(module, nullptr);
        CScriptInstance* campaign = CreateScriptInstance(module, nullptr);
        module->Release();
        ASSERT_NE(campaign, nullptr);
        EXPECT_EQ(CallScriptCommand(campaign, 3), 1u);
        EXPECT_EQ(CallScriptCommand1(campaign, 4, 2), 1u);
        EXPECT_EQ(CallScriptEvent1(campaign, 0, 1), 1u);
        EXPECT_EQ(campaign->GetVariableWord(3), 1u) << "the mission it started";
        DestroyScriptInstance(campaign);

        // The root built-ins see the game record's player slots and real objects.
        EXPECT_EQ(int32_t(RunBuiltin(*machine, 1, {})), -1);
        GameRecord().players[5] = new CPlayer;
        EXPECT_EQ(RunBuiltin(*machine, 1, {}), 5u);
        delete GameRecord().players[5];
        GameRecord().players[5] = nullptr;

        auto* object = new CGameObject;
        object->SetPosition(SMapPosition{0x0A80, 0x1340, uint16_t(3 << 13 | 77)}, SDirection{}, 0);
        const uint32_t handle = layer.Scripts().Handles().HandleOf(static_cast<CRefPersistent*>(object));
        EXPECT_EQ(RunBuiltin(*machine, 4, {handle}), 0x0Au);
        EXPECT_EQ(RunBuiltin(*machine, 3, {handle}), 0x13u);
        EXPECT_EQ(RunBuiltin(*machine, 2, {handle}), 3u);
        EXPECT_EQ(RunBuiltin(*machine, 4, {handle + 1}), 0u) << "an unknown handle";
        RunBuiltin(*machine, 14, {handle});
        EXPECT_EQ(object->m_flags & 0x100, 0x100u);
        RunBuiltin(*machine, 16, {handle});
        EXPECT_EQ(object->GetRefCount(), 2);
        RunBuiltin(*machine, 17, {handle});
        RunBuiltin(*machine, 17, {handle}); // the last reference: the object goes, and its handle
        EXPECT_EQ(layer.Scripts().Handles().ObjectOf(handle), nullptr);

        // ScriptRandom draws from the game stream that a new game resets.
        RandomStates() = SRandomStates();
        EXPECT_EQ(RunBuiltin(*machine, 5, {100}), 41u);
        EXPECT_NE(RandomStates().state[0], 1u);
        RandomStates() = SRandomStates();

        layer.ShutdownWorld();
        EXPECT_EQ(GetScriptMachine(), nullptr);
        EXPECT_EQ(UnitScriptSource::Get(), nullptr);
        EXPECT_TRUE(ScriptTypeList().empty());
        EXPECT_EQ(ScriptModuleCache().Count(), 0);
    }
    ResetGameServices();
}

} // namespace
