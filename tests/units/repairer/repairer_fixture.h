#pragma once
// What the repairer's and minelayer's tests share: the 64 x 64 world of the effects' fixture,
// two real world players on opposite sides (the first one's side also holds an ally), the owner
// questions answered from tables the tests set, and units made and placed for them.

#include <map>

#include "objects/sight/sight_world.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "tests/objects_special/effect_fixture.h"
#include "units/unit.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/world_slots.h"

namespace repairertest {

// Sides by world player: player bits, friendly (sight) masks, enemies and neutrals.
class Sides : public effecttest::CFakePlayers {
public:
    uint16_t GetPlayerBit(CWorldPlayer* p) override { return bits.count(p) ? bits[p] : 0; }
    uint16_t GetSightMask(CWorldPlayer* p, int which) override { return which == 0 && friends.count(p) ? friends[p] : 0; }
    uint16_t GetEnemyMask(CWorldPlayer* p) override { return enemies.count(p) ? enemies[p] : 0; }
    uint16_t GetNeutralMask(CWorldPlayer* p) override { return neutrals.count(p) ? neutrals[p] : 0; }
    int32_t FindEquipmentTypeOfKind(CWorldPlayer*, int32_t ref) override { return best.count(ref) ? best[ref] : -1; }
    void AssignUnitToBuilding(CWorldPlayer*, CActive*, int value) override { assigned.push_back(value); }
    int GetPlayerNumber(CWorldPlayer* p) override { return numbers.count(p) ? numbers[p] : -1; }
    std::map<CWorldPlayer*, uint16_t> bits, friends, enemies, neutrals;
    std::map<CWorldPlayer*, int> numbers;
    std::map<int32_t, int32_t> best;
    std::vector<int> assigned;
};

// The world's cells as every owner sees them: the 64 x 64 tiles of the fixture's world.
class WorldCells : public CSightWorld {
public:
    bool GetWorldCells(CWorldPlayer*, SCellRect* out) override
    {
        *out = {0, 0, 16, 16};
        return true;
    }
};

class SidesTest : public effecttest::EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        for (CPlayer*& slot : GameRecord().players)
            slot = nullptr;
        BindPlayerServices(true);
        for (int i = 0; i < 2; ++i) {
            players[i] = CreatePlayerObject(i, i, 0, 16, 0, 0, nullptr);
            ASSERT_NE(players[i], nullptr);
        }
        own = players[0]->GetWorldPlayer(0);
        foe = players[1]->GetWorldPlayer(0);
        ProgramContext().Bind<CActiveWorld>(&sides);
        ProgramContext().Bind<CSightWorld>(&cells);
        sides.bits = {{own, 0x1}, {foe, 0x2}};
        sides.friends = {{own, 0x1}, {foe, 0x2}};
        sides.enemies = {{own, 0x2}, {foe, 0x1}};
        GameRecord().tickCount = 1000;
    }
    void TearDown() override
    {
        for (CUnit* unit : made)
            unit->AddRef();
        for (CUnit* unit : made)
            unit->DropObjectLinks();
        for (CUnit* unit : made)
            unit->Release();
        for (CUnit* unit : made)
            unit->Release();
        made.clear();
        ProgramContext().Bind<CSightWorld>(nullptr);
        ProgramContext().Bind<CActiveWorld>(nullptr);
        for (CWorldPlayer* p : {own, foe})
            p->ReleaseLists();
        RemovePlayer(nullptr);
        BindPlayerServices(false);
        ResetGameServices();
        EffectTest::TearDown();
    }

    // A unit record that may stand on every terrain class, with a mount point in slot 0.
    objtest::FakeRecord& UnitRecord(int32_t ref, const char* name, CTypeMask classId, int32_t movement = 0x01)
    {
        objtest::FakeRecord& r = Record(ref, name, classId);
        r.numbers[TemplateValue::MaxHitPoints] = 100;
        r.numbers[ActiveValue::VoiceSet] = -1;
        r.numbers[ActiveValue::ShieldType] = -1;
        r.numbers[ActiveValue::MountPoint0] = 1;
        for (int terrainClass = 0; terrainClass < 6; ++terrainClass)
            r.numbers[UnitValue::Passability0 + terrainClass] = 10;
        r.numbers[UnitValue::Movement] = movement;
        return r;
    }
    // A unit of type T made from the record, owned, alive and standing on the tile; the fixture
    // keeps one reference.
    template <class T>
    T* Place(int32_t ref, CWorldPlayer* owner, int x, int y)
    {
        auto* unit = new T;
        EXPECT_EQ(unit->InitFromTemplate(ref), 1);
        unit->SetOwner(owner);
        unit->SetFlagBits(ObjectFlag::Alive | ObjectFlag::Initialised);
        EXPECT_EQ(unit->SetCellPosition(x, y, 0, 0, 1), 1);
        made.push_back(unit);
        return unit;
    }

    Sides sides;
    WorldCells cells;
    CPlayer* players[2] = {};
    CWorldPlayer* own = nullptr;
    CWorldPlayer* foe = nullptr;
    std::vector<CUnit*> made;
};

} // namespace repairertest
