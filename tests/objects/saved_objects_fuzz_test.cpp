// Damaged saves of every registered object class: a graph written by the game's own writers
// (an active object with a mounted gun, the gun's sub-object, queued commands aimed at a map
// object whose cell entry is an effect, a research variant) is mutated and read back. Each
// load ends good or is taken back whole: nothing freed twice or used after it was freed (the
// sanitizers), nothing left behind (counted here for game objects, by the leak checker for the
// rest).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/designs/research_variant.h"
#include "objects/equipment.h"
#include "objects/map_object.h"
#include "objects/system/class_registry.h"
#include "objects/system/random_streams.h"
#include "support/fuzz.h"
#include "tests/objects/object_round_trip.h"
#include "tests/objects/active/active_fakes.h"

using namespace objtest;

namespace {

constexpr int32_t kTankRef = 0x10001;
constexpr int32_t kGunRef = 0x20001;
constexpr int32_t kRockRef = 0x30001;
constexpr int32_t kSparkRef = 0x40001;

class SavedObjectsFuzzTest : public ::testing::Test {
protected:
    FakeServices services;
    FakeWorld world;
    FakeActiveWorld active;

    void SetUp() override
    {
        services.AddMesh("tank");
        services.AddMesh("gun");
        FakeRecord& tank = services.AddRecord(kTankRef, "Tank", "tank", int32_t(ClassId::Active));
        tank.numbers[16] = 100; // hit points
        tank.numbers[25] = -1;  // no voice set
        tank.numbers[27] = -1;  // no shields
        tank.numbers[30] = 5;   // mount points for slots 1 and 2
        tank.numbers[31] = 6;
        services.AddRecord(kGunRef, "Gun", "gun", int32_t(ClassId::Equipment));
        services.AddRecord(kRockRef, "Rock", "tank", int32_t(ClassId::MapObject)).numbers[16] = 50;
        services.AddRecord(kSparkRef, "Spark", "gun", int32_t(ClassId::MapEffect));
    }

    template <class T>
    T* Make(int32_t templateRef)
    {
        auto* object = new T;
        EXPECT_EQ(object->InitFromTemplate(templateRef), 1);
        return object;
    }

    // The seed: what the game's writers make of a small scene, `commands` orders deep.
    testsupport::Bytes WriteScene(int commands)
    {
        auto* unit = Make<CActive>(kTankRef);
        auto* gun = Make<CEquipment>(kGunRef);
        auto* rock = Make<CMapObject>(kRockRef);
        auto* spark = Make<CMapEffect>(kSparkRef);
        auto* shell = Make<CMapObject>(kRockRef);
        EXPECT_EQ(unit->MountObject(gun, 1, 0), 1);
        EXPECT_EQ(gun->MountSubObject(shell, 2), 1);
        rock->SetCellEntry(0, spark);
        for (int i = 0; i < commands; ++i) {
            auto* command = new CCommand(uint16_t(10 + i));
            command->SetTarget(i % 2 ? static_cast<CGameObject*>(rock) : spark);
            unit->ReceiveCommand(command);
            command->Release();
        }
        auto* slot = new CResearchVariant;
        slot->SetGroup(1);

        void* data = nullptr;
        int length = 0;
        {
            CObjectStream writer(std::make_unique<CMemoryStream>(&data, &length, kStreamWrite));
            writer.WriteReference(unit).WriteReference(rock).WriteReference(slot);
            EXPECT_EQ(writer.Detach(), 1);
        }
        testsupport::Bytes bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
        std::free(data);
        for (CRefPersistent* object : std::initializer_list<CRefPersistent*>{gun, shell, spark, slot})
            object->Release();
        unit->Release();
        rock->Release();
        return bytes;
    }
};

} // namespace

TEST_F(SavedObjectsFuzzTest, DamagedScenesLoadWholeOrNotAtAll)
{
    const int before = CGameObject::GetLiveObjectCount();
    const std::vector<testsupport::Bytes> seeds = {WriteScene(0), WriteScene(3)};
    ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);

    int goodLoads = 0;
    testsupport::FuzzReader(seeds, 2500, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 3);
        goodLoads += load.good;
        objecttest::ReleaseRecordedLoad(load);
        ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);
    });
    EXPECT_GT(goodLoads, 0);
}
