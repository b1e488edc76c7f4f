#pragma once
// A world of 64 x 64 tiles with real cells, the object class services bound and fake meshes,
// records and players, for the tests of effects, fragments, collapsible passives and artefacts.

#include <algorithm>
#include <vector>

#include "core/containers/tables.h"
#include "objects/active/active_services.h"
#include "objects/system/random_streams.h"
#include "objects_special/object_class_services.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/game/game_record.h"
#include "world/services/object_world_service.h"
#include "world/world_list.h"
#include "tests/objects/object_fakes.h"
#include "tests/objects/object_round_trip.h"
#include "tests/world/world_fixture.h"

namespace effecttest {

// Money, talk and notices of world players, which stand for themselves by address.
class CFakePlayers : public CActiveWorld {
public:
    int32_t GetMoney(CWorldPlayer*) override { return money; }
    void AddMoney(CWorldPlayer*, int32_t amount) override { money += amount; }
    void AddIncome(CWorldPlayer*, int32_t amount) override { income += amount; }
    void AddSpending(CWorldPlayer*, bool, int32_t amount) override { spent += amount; }
    void PlayTalk(CWorldPlayer*, int talk, int) override { talks.push_back(talk); }
    void PlayTalkEvent(CWorldPlayer* player, int kind, const SMapPosition*, int) override
    {
        events.push_back({player, kind});
    }
    uint16_t GetSightMask(CWorldPlayer*, int which) override { return which == 0 ? 0x0001 : 0x0004; }
    uint16_t GetLocalPlayerBit() override { return 0x0001; }
    int GetPlayerNumber(CWorldPlayer*) override { return -1; }

    int32_t money = 0;
    int32_t income = 0;
    int32_t spent = 0;
    std::vector<int> talks;
    std::vector<std::pair<CWorldPlayer*, int>> events;
};

// Whether two saved forms of one object agree, but for its reference count (bytes 12-15), which
// differs between an object in the world and its loaded copy.
inline bool SameSavedForm(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.size() < 16)
        return false;
    std::copy(b.begin() + 12, b.begin() + 16, a.begin() + 12);
    return a == b;
}

class EffectTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        BindObjectClassServices();
        ProgramContext().Bind<CObjectWorld>(&service);
        ProgramContext().Bind<CActiveWorld>(&players);
        services.AddMesh("blob");
        world = new CWorld();
        ASSERT_EQ(world->NewLand(64, 64, 0, 0), 1);
        SetWorldSlot(0, world);
        SetCurrentWorld(world);
    }
    void TearDown() override
    {
        SetCurrentWorld(nullptr);
        SetWorldSlot(0, nullptr);
        delete world;
        ProgramContext().Bind<CActiveWorld>(nullptr);
        ProgramContext().Bind<CObjectWorld>(nullptr);
        WorldTest::TearDown();
    }
    // A record of a class with mesh "blob" and no links.
    objtest::FakeRecord& Record(int32_t ref, const char* name, CTypeMask classId)
    {
        return services.AddRecord(ref, name, "blob", classId);
    }
    objtest::FakeMesh& Blob() { return *services.meshes["blob"]; }
    // The live objects of a class in the cells, also those outside the world's rectangle (a
    // damaged save can place one there, and the world's tick reaches it as any other).
    std::vector<CGameObject*> Listed(CTypeMask classId)
    {
        std::vector<CGameObject*> found;
        constexpr int kGridTiles = kCellGridSize * 4;
        ForEachLiveInRect(STileRect{0, 0, kGridTiles, kGridTiles}, [&](CGameObject& object) {
            if (IsKind(object.GetClassId(), classId) && object.HasFlags(ObjectFlag::Placed))
                found.push_back(&object);
        });
        return found;
    }
    // Makes the next draw of the map-effect stream give r (0..32767).
    static void SetNextEffectDraw(int r)
    {
        // state' = state * 214013 + 2531011 must have r in bits 16-30; solve for state.
        const uint32_t wanted = uint32_t(r) << 16;
        uint32_t inverse = 1;
        for (int i = 0; i < 5; ++i)
            inverse *= 2 - 214013u * inverse; // Newton's step for the inverse modulo 2^32
        RandomStates().state[RandomStream::Effects] = (wanted - 2531011u) * inverse;
    }

    objtest::FakeServices services;
    CWorldObjectService service;
    CFakePlayers players;
    CWorld* world = nullptr;
};

} // namespace effecttest
