// The built-in table as the program binds it at start-up, checked from guest code: every index of
// the table (but the class built-ins still being built) is bound to a real handler that removes
// exactly its descriptor's words and keeps the registers a module relies on, and the indices
// that share a handler share the program's.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ai/ai_services.h"
#include "buildings/building_services.h"
#include "core/io/files/file_system.h"
#include "players/mission/world_mission.h"
#include "players/player_services.h"
#include "script/builtins/native_table.h"
#include "tests/script/builtin_frame_probe.h"
#include "tests/script/script_test_fakes.h"
#include "units/unit_services.h"
#include "weapons/weapon_object_services.h"
#include "weapons/weapon_services.h"
#include "world/game/game_services.h"
#include "world/game/game_session.h"
#include "world/game/program_world_layer.h"

namespace {

// The world layer as the program starts it, with the players, missions, units and buildings.
class ProgramBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileSystem().MountDataPath((std::string(TORVANE_BUILD_DIR) + "/data/>").c_str());
        BindPlayerServices(true);
        BindMissionScripts(true);
        m_layer.InitHashTables();
        BindUnitServices(&m_layer.Scripts().Handles());
        BindWeaponClassServices();
        BindBuildingServices(true);
        BindComputerPlayers(true);
        m_layer.InitWorld();
    }
    void TearDown() override
    {
        m_layer.ShutdownWorld();
        BindComputerPlayers(false);
        BindBuildingServices(false);
        BindWeaponServices(false);
        BindUnitServices(nullptr);
        BindMissionScripts(false);
        BindPlayerServices(false);
        ResetGameServices();
    }

    CProgramWorldLayer m_layer{CurrentGameSession()};
};

TEST_F(ProgramBuiltins, EveryIndexOfTheRangesIsBoundAndKeepsTheFrame)
{
    CGuestMachine* machine = m_layer.Scripts().Machine();
    ASSERT_NE(machine, nullptr);
    testsupport::CBuiltinFrameProbe probe(*machine);
    ASSERT_TRUE(probe.IsValid());
    CRecordingPrinter printer;
    // The serialisers run only while an instance is saved or loaded: without a stream they end
    // the call with a report.
    const std::set<int> endWithoutStream = {8, 15, 163, 166, 169, 193, 196, 220, 249, 275, 299, 320, 325, 328, 409,
                                            1251, 2397, 2512};
    for (int index = 0; index < kBuiltinCount; ++index) {
        EXPECT_TRUE(IsBuiltinBound(index)) << index << " " << GetBuiltinDescriptor(index).name;
        uint32_t balanced = 0, eax = 0;
        const bool returned = probe.Probe(index, balanced, eax);
        if (endWithoutStream.count(index) != 0) {
            EXPECT_FALSE(returned) << index;
            continue;
        }
        ASSERT_TRUE(returned) << index << " " << GetBuiltinDescriptor(index).name << ": " << printer.m_text;
        EXPECT_EQ(balanced, 1u) << index << " " << GetBuiltinDescriptor(index).name;
    }
    EXPECT_EQ(machine->Depth(), 0);
}

TEST_F(ProgramBuiltins, SharedIndicesShareTheProgramsHandler)
{
    // The unit type's order built-ins and the unit-commands type's.
    for (int n = 2252; n <= 2363; ++n)
        EXPECT_EQ(NativeTableEntry(n), NativeTableEntry(n + 148)) << n;
    // The commandable built-ins that the platoon type registers again.
    const std::pair<int, int> pairs[] = {{143, 406}, {366, 407}};
    for (auto [a, b] : pairs)
        EXPECT_EQ(NativeTableEntry(a), NativeTableEntry(b)) << a << "/" << b;
    // The ability tests: the unit answers for itself, the platoon for its members, each with a
    // handler of its own although the table groups them.
    for (auto [a, b] : {std::pair{36, 387}, {37, 388}, {38, 389}, {40, 390}})
        EXPECT_NE(NativeTableEntry(a), NativeTableEntry(b)) << a << "/" << b;
    for (int n = 125; n <= 136; ++n)
        EXPECT_EQ(NativeTableEntry(n), NativeTableEntry(n + 267)) << n;
    // The shared no-op handlers.
    for (int n : {13, 1252, 1253, 2211, 2251})
        EXPECT_EQ(NativeTableEntry(n), NativeTableEntry(11)) << n;
    // The campaign's camera built-ins with and without a view are handlers of their own.
    EXPECT_NE(NativeTableEntry(433), NativeTableEntry(432));
}

} // namespace
