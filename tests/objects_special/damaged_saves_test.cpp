// Damaged saves of the effect and passive kinds: a following effect with its target, a fragment
// with its trail, a construction site with its finished object, a collapsing tower and an owned
// artefact are written by the game's writers, mutated and read back. Each load ends good or is
// taken back whole: nothing freed twice or used after it was freed (the sanitizers), no game
// object left behind.
#include "objects_passive/construction_site.h"
#include "objects_special/animated_effect.h"
#include "objects_special/artefact.h"
#include "players/player.h"
#include "objects_special/ballistic_fragment.h"
#include "objects_special/collapsible_passive.h"
#include "objects_special/following_effect.h"

#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "objects/system/class_registry.h"
#include "tests/objects/object_round_trip.h"
#include "tests/objects_special/effect_fixture.h"
#include "tests/support/fuzz.h"

namespace {

// Adds to the effect world what damaged saves need: a way to make objects from templates, and a
// teardown that puts shared state back even when an assertion ends the test early.
class DamagedSavesTest : public effecttest::EffectTest {
protected:
    void TearDown() override
    {
        // The pair of class functions belongs to the stream code, not to this fixture, so it is
        // set again here and whatever was in force during the test does not reach the next one.
        SetObjectStreamClassIo(WriteObjectClassId, ReadObjectWithClassId);
        // The game record outlives the fixture, so a player put there must be deleted by hand. The
        // loop takes the pointers by reference so that the null reaches the record. This runs
        // before the base teardown, while the world still exists.
        for (CPlayer*& player : GameRecord().players) {
            delete player;
            player = nullptr;
        }
        EffectTest::TearDown();
    }
    template <class T>
    T* Make(int32_t ref)
    {
        // The caller gets the reference that comes with new and must release it. The check is an
        // EXPECT because an ASSERT cannot be used in a function that returns a value.
        auto* object = new T;
        EXPECT_EQ(object->InitFromTemplate(ref), 1);
        return object;
    }
};

TEST_F(DamagedSavesTest, DamagedEffectsAndPassiveKindsLoadWholeOrNotAtAll)
{
    Record(0x10000, "unit", ClassId::MapObject).numbers[TemplateValue::MaxHitPoints] = 10;
    Record(0x20000, "glow", ClassId::FollowingEffect).numbers[EffectValue::Life] = 50;
    Record(0x30000, "trail", ClassId::TargetedEffect);
    objtest::FakeRecord& shard = Record(0x40000, "shard", ClassId::BallisticFragment);
    // Links go by template reference, so this value must match the trail record above, just as the
    // tower's destruction effect must match the collapse record below.
    shard.numbers[FragmentValue::Trail] = 0x30000;
    shard.numbers[FragmentValue::Life] = 50;
    shard.numbers[FragmentValue::Elevation] = 20;
    shard.numbers[FragmentValue::Range] = 2;
    Record(0x50000, "site", CConstructionSite::kClassId);
    Record(0x60000, "wall", ClassId::Passive).numbers[SiteValue::Price] = 100;
    objtest::FakeRecord& tower = Record(0x70000, "tower", CCollapsiblePassive::kClassId);
    tower.numbers[TemplateValue::DestructionEffect] = 0x80000;
    tower.numbers[CollapseValue::AttachedEffects] = -1;
    objtest::FakeRecord& collapse = Record(0x80000, "collapse", ClassId::SpawnSequence);
    collapse.numbers[CollapseValue::Enabled] = 1;
    collapse.numbers[CollapseValue::StandTime] = 9;
    Record(0x90000, "crate", CArtefact::kClassId).numbers[ArtefactValue::RespawnDelay] = -1;
    auto* player = new CPlayer;
    player->playerIndex = 3;
    // Index and bit describe the same player and must agree: index 3 gives bit value 8.
    player->playerBit = 1 << 3;
    GameRecord().players[3] = player;
    player->CreateWorldPlayer(world, 0);

    // Taken once the records, the player and the world stand, so a later difference can only come
    // from objects made by the block below or by a load.
    const int before = CGameObject::GetLiveObjectCount();
    testsupport::Bytes seed;
    {
        auto* unit = Make<CMapObject>(0x10000);
        unit->SetPosition({3000, 3000, 2048}, {}, 1);
        auto* glow = Make<CFollowingEffect>(0x20000);
        glow->SetPosition({3100, 3000, 2048}, {}, 1);
        glow->SetTarget(unit, 1);
        auto* fragment = Make<CBallisticFragment>(0x40000);
        fragment->Launch({5000, 5000, 2048}, {10, 0, 0});
        auto* site = Make<CConstructionSite>(0x50000);
        auto* wall = Make<CPassive>(0x60000);
        site->Start(wall);
        site->SetCellPosition(20, 20, 0, 0, 1);
        auto* towerObject = Make<CCollapsiblePassive>(0x70000);
        towerObject->SetCellPosition(25, 25, 0, 0, 1);
        // The tower is destroyed after it is placed and before the save, so the bytes hold a
        // collapse under way and not an intact tower.
        towerObject->Destroyed(5, 1);
        CArtefact* crate = CreateArtefactFromTemplate(0x90000, 30, 30, 0, 7, 3);
        ASSERT_NE(crate, nullptr);
        void* data = nullptr;
        int length = 0;
        {
            // The inner block ends the writer's life before the buffer and its length are used.
            CObjectStream writer(std::make_unique<CMemoryStream>(&data, &length, kStreamWrite));
            for (CRefPersistent* object :
                 std::initializer_list<CRefPersistent*>{glow, fragment, site, towerObject, crate})
                writer.WriteReference(object);
            EXPECT_EQ(writer.Detach(), 1);
        }
        // The seed is a copy, so the stream's buffer can be freed at once and the fuzzing no
        // longer depends on it.
        seed.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
        std::free(data);
        // Placed objects first leave the stage, then the references held here go. The wall is
        // missing from this list because only its site was placed, and the crate is missing from
        // the next because this code holds no reference of its own to it.
        for (CMapObject* object : std::initializer_list<CMapObject*>{glow, fragment, site, towerObject, crate, unit})
            object->OnStage(0);
        for (CGameObject* object : std::initializer_list<CGameObject*>{glow, fragment, site, towerObject, wall, unit})
            object->Release();
        DeleteAllCellLists();
    }
    // Were something left over from building the seed, each load below would be blamed for it, so
    // the test stops here.
    ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);

    int goodLoads = 0;
    testsupport::FuzzReader({seed}, 3000, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 5);
        goodLoads += load.good;
        // The objects of a load go before the count is compared, whether the load was good or not.
        // The ASSERT after it returns from the lambda only, not from the test.
        objecttest::ReleaseRecordedLoad(load);
        ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);
    });
    // If no mutated save loaded, the count would only have been checked for refused loads.
    EXPECT_GT(goodLoads, 0);
}

} // namespace
