#pragma once
// A game with worlds and players for the player tests: the world test planes, empty world and
// player slots, the fog planes covered, and active objects that record the commands they receive.

#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects/sight/fog_planes.h"
#include "players/player.h"
#include "players/player_active_world.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "tests/objects/object_fakes.h"
#include "tests/world/world_fixture.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/world_slots.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace playertest {

// An active object that records the numbers of the commands it receives; it can be made to
// throw, as a failing operation would.
class RecordingActive : public CActive {
public:
    int ReceiveCommand(CCommand* command) override
    {
        if (throwOnReceive)
            throw std::runtime_error("receive failed");
        received.push_back(command->GetNumber());
        return 1;
    }
    std::vector<int> received;
    bool throwOnReceive = false;
};

class PlayersTest : public worldtest::WorldTest {
public:
    // The template of every object the tests make, and the research table's size.
    static constexpr int32_t kUnitTemplate = 0x00050001;
    static constexpr int kResearchCount = 3;

protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        services.AddMesh("unit");
        objtest::FakeRecord& unit = services.AddRecord(kUnitTemplate, "Unit", "unit", int32_t(ClassId::Active));
        unit.numbers[16] = 100; // hit points
        unit.numbers[25] = -1;  // no voice set
        unit.numbers[27] = -1;  // no shields
        services.research = {"Armour", "Engines", "Optics"};
        ResetGameServices();
        for (CPlayer*& slot : GameRecord().players)
            slot = nullptr;
        BindPlayerServices(true);
    }
    void TearDown() override
    {
        for (CActive* object : m_objects) {
            object->ClearFlagBits(ObjectFlag::Alive);
            object->Release();
        }
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        BindPlayerServices(false);
        ResetGameServices();
        WorldTest::TearDown();
    }

    CWorld* EnterWorld(int slot, int left, int top, int width, int height)
    {
        auto* world = new CWorld();
        EXPECT_EQ(world->NewLand(width, height, left, top), 1);
        EXPECT_EQ(AddWorld(world, slot, 0), 1);
        return world;
    }
    // A computer player in the slot of its index.
    CPlayer* EnterPlayer(int index)
    {
        CPlayer* player = CreatePlayerObject(index, index, 0, 16, 0, 0, nullptr);
        EXPECT_NE(player, nullptr);
        return player;
    }
    // A live active object on the map of the world player (the fixture keeps one reference).
    template <class T = RecordingActive>
    T* MakeObject(CWorldPlayer* owner)
    {
        auto* object = new T();
        EXPECT_EQ(object->InitFromTemplate(kUnitTemplate), 1);
        object->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed);
        object->SetOwner(owner);
        m_objects.push_back(object);
        return object;
    }
    static CCommand* MakeCommand(uint16_t number) { return new CCommand(number); }

    objtest::FakeServices services;

private:
    std::vector<CActive*> m_objects;
};

} // namespace playertest
