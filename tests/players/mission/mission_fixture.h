#pragma once
// Worlds whose mission objects run the test mission script (tests/tools/modules/mission_calls.c)
// in a real script machine, with the mission objects and built-ins bound as the program binds
// them and the screen text recorded.

#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "core/text/screen_print.h"
#include "platform/x86/guest_handles.h"
#include "players/mission/mission_script.h"
#include "players/mission/world_mission.h"
#include "script/modules/script_module_map.h"
#include "support/fuzz.h"
#include "tests/players/players_fixture.h"
#include "tests/script/script_runtime_fakes.h"
#include "world/missions/mission_manager.h"
#include "world/world.h"

#include <string>
#include <vector>

namespace missiontest {

// The test script's variable words.
enum EMissionVariable {
    kReply = 2,
    kSteps = 3,
    kCount = 4,
    kOwner = 5,
    kEvents = 6,
    kFirst = 30,
    kSecond = 54,
};

class CRecordedScreenText : public IScreenTextPrinter {
public:
    int Print(std::string_view text) override
    {
        texts.emplace_back(text);
        return 0;
    }
    std::vector<std::string> texts;
};

class MissionTest : public playertest::PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        m_previousPrinter = ProgramContext().Bind<IScreenTextPrinter>(&screen);
        ProgramContext().Bind<CGuestHandles>(&handles);
        BindMissionScripts(true);
        files.AddBuilt("Scripts\\Campaigns\\Mission.qso", "mission_calls");
    }
    void TearDown() override
    {
        RemoveWorld(nullptr, 1);
        if (m_module != nullptr)
            m_module->Release();
        ScriptModuleCache().Free();
        BindMissionScripts(false);
        ProgramContext().Bind<CGuestHandles>(nullptr);
        ProgramContext().Bind<IScreenTextPrinter>(m_previousPrinter);
        PlayersTest::TearDown();
    }

    CScriptModule* Module()
    {
        if (m_module == nullptr)
            m_module = LoadScriptModule("Scripts\\Campaigns\\Mission.qso");
        EXPECT_NE(m_module, nullptr);
        return m_module;
    }
    // A world in the slot whose mission runs the test script (or none).
    CWorld* EnterMissionWorld(int slot, bool script = true, int left = 0, int top = 0)
    {
        auto* world = new CWorld(nullptr, script ? Module() : nullptr);
        EXPECT_EQ(world->NewLand(16, 16, left, top), 1);
        EXPECT_EQ(AddWorld(world, slot, 0), 1);
        return world;
    }
    static CMissionScript& MissionOf(CWorld* world)
    {
        return static_cast<CWorldMission&>(*world->missionScript).Mission();
    }
    static uint32_t Variable(CMissionScript& mission, int word)
    {
        return mission.GetInstance()->GetVariableWord(word);
    }
    // The events the script noted, in order.
    static std::vector<int> Events(CMissionScript& mission)
    {
        std::vector<int> events;
        for (uint32_t i = 0; i < Variable(mission, kCount) && i < 24; ++i)
            events.push_back(int(Variable(mission, kEvents + int(i))));
        return events;
    }
    static int32_t First(CMissionScript& mission, int i) { return int32_t(Variable(mission, kFirst + i)); }
    static int32_t Second(CMissionScript& mission, int i) { return int32_t(Variable(mission, kSecond + i)); }

    scripttest::SScriptMachine script;
    scripttest::CFakeModuleFiles files;
    CGuestHandles handles;
    CRecordedScreenText screen;

private:
    CScriptModule* m_module = nullptr;
    IScreenTextPrinter* m_previousPrinter = nullptr;
};

// The bytes of an object stream holding the one object.
inline testsupport::Bytes WriteObject(CRefPersistent* object)
{
    void* block = nullptr;
    int length = 0;
    {
        CObjectStream out(std::make_unique<CMemoryStream>(&block, &length, kStreamWrite));
        out.WriteReference(object);
        EXPECT_EQ(out.Detach(), 1);
    }
    testsupport::Bytes bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    std::free(block);
    return bytes;
}

// The object read back from such bytes (one reference for the caller), or null; `good` tells
// whether the load ended good.
inline CRefPersistent* ReadObject(const uint8_t* data, size_t size, bool* good = nullptr)
{
    void* block = const_cast<uint8_t*>(data);
    int length = int(size);
    CRefPersistent* object = nullptr;
    CObjectStream in(std::make_unique<CMemoryStream>(&block, &length, kStreamRead));
    in.ReadReference(&object);
    const int ended = in.EndLoad();
    if (good != nullptr)
        *good = ended == 1;
    return object;
}

} // namespace missiontest
