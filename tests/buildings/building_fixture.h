#pragma once
// What the buildings' tests share: a 64 x 64 world with real cells (the effects' fixture),
// building records with every optional reference empty, and buildings made from them that the
// fixture lets go of at the end (their links to each other broken first).

#include <vector>

#include "buildings/building.h"
#include "buildings/building_services.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "tests/objects_special/effect_fixture.h"

namespace buildingtest {

constexpr int32_t kPlant = 0x10000;
constexpr int32_t kCenter = 0x10001;
constexpr int32_t kRocket = 0x20000;
constexpr int32_t kGun = 0x30000;
constexpr int32_t kWreck = 0x40000;
constexpr int32_t kCollapse = 0x50000;
constexpr int32_t kTank = 0x60000;

class BuildingTest : public effecttest::EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        BuildingRecord(kPlant, "Plant", eBuildingPowerPlant);
        BuildingRecord(kCenter, "Center", eBuildingSupplyCenter);
        Record(kRocket, "Rocket", ClassId::Projectile);
        Record(kGun, "Gun", ClassId::Equipment);
        Record(kTank, "Tank", ClassId::Active).numbers[TemplateValue::MaxHitPoints] = 50;
        Record(kWreck, "Ruin", ClassId::Passive).numbers[TemplateValue::MaxHitPoints] = 100;
    }
    void TearDown() override
    {
        for (CBuilding* building : m_made)
            building->AddRef();
        for (CBuilding* building : m_made)
            building->DropObjectLinks();
        for (CBuilding* building : m_made)
            building->Release();
        for (CBuilding* building : m_made)
            building->Release();
        m_made.clear();
        EffectTest::TearDown();
    }

    // Empties the game's player slots and binds the players' services (and, with
    // `buildingServices`, the buildings' own) as the program does, so that a test makes its
    // players on a clean record.
    void BindPlayers(bool buildingServices)
    {
        for (CPlayer*& slot : GameRecord().players)
            slot = nullptr;
        BindPlayerServices(true);
        if (buildingServices)
            BindBuildingServices(true);
    }

    // A building record of a kind: 500 hit points, no voice, shields, equipment, extensions,
    // death effect or wreck, four mount points.
    objtest::FakeRecord& BuildingRecord(int32_t ref, const char* name, int32_t kind)
    {
        objtest::FakeRecord& r = Record(ref, name, ClassId::Building);
        r.numbers[TemplateValue::MaxHitPoints] = 500;
        r.numbers[ActiveValue::VoiceSet] = -1;
        r.numbers[ActiveValue::ShieldType] = -1;
        for (int slot = 0; slot < 4; ++slot) {
            r.numbers[ActiveValue::MountPoint0 + slot] = slot + 1;
            r.numbers[BuildingValue::Equipment0 + 2 * slot] = -1;
        }
        r.numbers[BuildingValue::Kind] = kind;
        for (int value : {BuildingValue::MissileTemplate, BuildingValue::ExtensionTemplate, BuildingValue::SlotEffect,
                          BuildingValue::CopulaTemplate, BuildingValue::CarriedTemplate})
            r.numbers[value] = -1;
        return r;
    }

    // A building of the template (the fixture keeps one reference and releases it at the end).
    CBuilding* Make(int32_t ref)
    {
        auto* building = new CBuilding;
        EXPECT_EQ(building->InitFromTemplate(ref), 1);
        m_made.push_back(building);
        return building;
    }
    // The same, placed on a tile of the world.
    CBuilding* Place(int32_t ref, int tileX, int tileY)
    {
        CBuilding* building = Make(ref);
        building->SetCellPosition(tileX, tileY, 0, 0, 1);
        return building;
    }

private:
    std::vector<CBuilding*> m_made;
};

} // namespace buildingtest
