// The saved form of projectiles: the order and widths of its 25 items, round trips that fly on
// exactly as the original, a blast wave that resumes after a load, and damaged saves.
#include <cstring>

#include "core/containers/array_stream.h"
#include "objects/system/class_registry.h"
#include "objects_special/targeted_effect.h"
#include "tests/objects/object_round_trip.h"
#include "tests/support/fuzz.h"
#include "tests/support/owned_stream.h"
#include "tests/weapons/projectile_fixture.h"

namespace projectile_save_test {

using namespace projtest;

// A dummy target that saved games can hold (registered under a class id of its own).
class CSavedDummy : public CDummyTarget {
public:
    static constexpr CTypeMask kClassId = 0x70300101;
    CSavedDummy() { classId = kClassId; }
};

TClassRegistration<CSavedDummy> s_savedDummyRegistration;

// The projectile's own part: 4+4+4+1+1+16 +8 (empty victim list) +4+6 +4+1+4+4+4+1 +88 +6+4+2+4+4
// +4+4+4+1 bytes with null references.
constexpr size_t kOwnPart = 187;

class ProjectileSaveTest : public ProjectileTest {
protected:
    void SetUp() override
    {
        ProjectileTest::SetUp();
        ShotRecord(2).numbers[ProjectileValue::TrailType] = kSmoke;
    }
    void TearDown() override
    {
        SetObjectStreamClassIo(WriteObjectClassId, ReadObjectWithClassId);
        ProjectileTest::TearDown();
    }
    CSavedDummy* SavedDummy(SMapPosition at)
    {
        auto* d = new CSavedDummy;
        EXPECT_EQ(d->InitFromTemplate(kDummy), 1);
        d->SetFlagBits(ObjectFlag::Alive);
        d->SetHitPoints(1000);
        d->SetPosition(at, {}, 1);
        return d;
    }
    template <class T>
    static T Read(const std::vector<uint8_t>& bytes, size_t at)
    {
        T value{};
        std::memcpy(&value, bytes.data() + at, sizeof(T));
        return value;
    }
};

TEST_F(ProjectileSaveTest, SavedItemsFollowTheMapEffectPartInOrder)
{
    ShotRecord(2).numbers[ProjectileValue::TrailType] = -1;
    ShotRecord(2).numbers[ProjectileValue::Auto] = 0x55;
    CProjectile* p = Make(2, {1000, 1100, kGround + 300}, {0, 20, 0}, 70, 12);
    p->Start({5000, 1100, kGround});
    p->Tick(0);
    const std::vector<uint8_t> bytes = objecttest::SaveObject(p);
    ASSERT_GT(bytes.size(), kOwnPart);
    const size_t o = bytes.size() - kOwnPart;
    EXPECT_EQ(Read<int32_t>(bytes, o), 2);          // kind
    EXPECT_EQ(Read<int32_t>(bytes, o + 4), 0x55);   // sub-mode
    EXPECT_EQ(Read<uint8_t>(bytes, o + 12), 0);     // follow-up flag
    EXPECT_EQ(Read<int32_t>(bytes, o + 30), 0);     // victim count
    EXPECT_EQ(Read<uint16_t>(bytes, o + 42), 5000); // target point x
    EXPECT_EQ(Read<uint16_t>(bytes, o + 46), kGround);
    EXPECT_EQ(Read<uint8_t>(bytes, o + 52), 255); // target part
    EXPECT_EQ(Read<uint8_t>(bytes, o + 65), 255); // mount index
    EXPECT_EQ(Read<int32_t>(bytes, o + 70), p->GetPitchFixed());
    EXPECT_EQ(Read<int32_t>(bytes, o + 74), p->GetTurnRate());
    EXPECT_EQ(Read<int32_t>(bytes, o + 106), p->GetHorizontalSpeed());
    EXPECT_EQ(Read<int32_t>(bytes, o + 130), p->GetRemaining());
    EXPECT_EQ(Read<int32_t>(bytes, o + 138), 70); // damage
    EXPECT_EQ(Read<int32_t>(bytes, o + 146), 12); // range
    EXPECT_EQ(Read<int32_t>(bytes, o + 150), 1);  // replan flag
    EXPECT_EQ(Read<int32_t>(bytes, o + 170), 0);  // test flag after a free test
    Drop(p);
}

TEST_F(ProjectileSaveTest, LoadedShellSavesTheSameBytesAndFliesOnAlike)
{
    CSavedDummy* shooter = SavedDummy({900, 3000, kGround});
    CSavedDummy* target = SavedDummy({1000 + 4000, 3000, kGround});
    CProjectile* p = Make(2, {1000, 3000, kGround + 100}, {0, 35, 0}, 40, 20, shooter);
    p->SetTarget(target, 1);
    for (int i = 0; i < 5; ++i)
        p->Tick(0);
    ASSERT_NE(p->GetTrail(), nullptr);
    const std::vector<uint8_t> bytes = objecttest::SaveObject(p);
    auto* copy = dynamic_cast<CProjectile*>(objecttest::LoadObject(bytes));
    ASSERT_NE(copy, nullptr);
    // The same bytes but for the reference counts of the objects held.
    EXPECT_EQ(objecttest::SaveObject(copy).size(), bytes.size());
    ASSERT_NE(copy->GetTarget(), nullptr);
    ASSERT_NE(copy->GetTrail(), nullptr);
    EXPECT_EQ(copy->GetTargetPart(), 1);
    for (int i = 0; i < 8; ++i) {
        p->Tick(0);
        copy->Tick(0);
        EXPECT_EQ(copy->GetPosition(), p->GetPosition()) << "tick " << i;
        EXPECT_EQ(copy->GetDirection(), p->GetDirection());
    }
    copy->DropObjectLinks();
    copy->Release();
    Drop(p);
    Drop(shooter);
    Drop(target);
}

TEST_F(ProjectileSaveTest, LoadedBlastWaveResumesTheBlast)
{
    const SMapPosition at{3000, 3000, kGround};
    CSavedDummy* victim = SavedDummy({3000 + 300, 3000, kGround});
    ShotRecord(10).numbers[ProjectileValue::MulHit] = 1;
    ShotRecord(10).numbers[ProjectileValue::BlastRadius] = 2;
    CProjectile* p = Make(10, at, {}, 100);
    p->Blast(nullptr, at);
    p->Tick(0);
    const std::vector<uint8_t> bytes = objecttest::SaveObject(p);
    Drop(p);
    auto* copy = dynamic_cast<CProjectile*>(objecttest::LoadObject(bytes));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetFlightKind(), ProjectileKind::BlastWave);
    ASSERT_EQ(copy->GetVictims().GetCount(), 1);
    auto* loadedVictim = dynamic_cast<CSavedDummy*>(copy->GetVictims()[0].object);
    ASSERT_NE(loadedVictim, nullptr);
    loadedVictim->AddRef(); // the wave lets go of the victims it has hit
    EXPECT_EQ(copy->GetDamage(), 100);
    EXPECT_EQ(copy->GetVictims()[0].distance, 300);
    EXPECT_EQ(copy->GetBlastFront(), 64);
    for (int i = 0; i < 4; ++i)
        copy->Tick(0);
    ASSERT_EQ(loadedVictim->hits.size(), 1u) << "the loaded wave reaches its victim on its fifth tick";
    EXPECT_EQ(loadedVictim->hits[0].damage, (512 - 300) * 100 / 512);
    EXPECT_EQ(copy->GetVictims().GetCount(), 0);
    loadedVictim->Release();
    copy->DropObjectLinks();
    copy->Release();
    Drop(victim);
}

// The victim list refuses a stored grow step past the shared cap before the list takes it.
TEST_F(ProjectileSaveTest, TheVictimListRefusesAGrowStepPastTheCap)
{
    for (int32_t growStep : {kMaxStoredGrowStep + 1, 0x7FFFFFFF}) {
        std::string bytes;
        auto put = [&](int32_t value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
        put(0);
        put(growStep);
        auto stream = testsupport::MakeOwnedStream(bytes);
        CProjectileVictimList victims;
        EXPECT_FALSE(victims.LoadList(stream.get())) << growStep;
        EXPECT_EQ(stream->GetError(), kStreamRefused);
        EXPECT_EQ(victims.GetGrowStep(), 0);
    }
}

TEST_F(ProjectileSaveTest, DamagedSavesLoadWholeOrNotAtAll)
{
    const int before = CGameObject::GetLiveObjectCount();
    std::vector<testsupport::Bytes> seeds;
    {
        CSavedDummy* shooter = SavedDummy({900, 3000, kGround});
        CSavedDummy* target = SavedDummy({5000, 3000, kGround});
        CProjectile* shell = Make(2, {1000, 3000, kGround + 100}, {0, 35, 0}, 40, 20, shooter);
        shell->SetTarget(target, 1);
        shell->Tick(0);
        seeds.push_back(objecttest::SaveObject(shell));

        ShotRecord(10).numbers[ProjectileValue::MulHit] = 1;
        ShotRecord(10).numbers[ProjectileValue::BlastRadius] = 3;
        CProjectile* blast = Make(10, {5000, 3000, kGround + 10});
        blast->Blast(target, blast->GetPosition());
        seeds.push_back(objecttest::SaveObject(blast));

        CProjectile* missile = Make(4, {2000, 2000, kGround}, {0, 50, 0}, 40, 60);
        missile->Start({12000, 2000, kGround});
        while (missile->GetPhase() == 4)
            missile->Tick(0);
        seeds.push_back(objecttest::SaveObject(missile));

        // A homing missile: its mutations reach the steering kinds (3, 5, 6, 11, 12).
        ShotRecord(3).numbers[ProjectileValue::Auto] = 2;
        CProjectile* homing = Make(3, {1000, 6000, kGround + 500}, {64, 0, 0}, 40, 40, shooter);
        homing->SetTarget(target, -1);
        homing->Tick(0);
        seeds.push_back(objecttest::SaveObject(homing));
        for (CGameObject* object : std::initializer_list<CGameObject*>{shell, blast, missile, homing, shooter, target})
            Drop(object);
        for (CGameObject* trail : Listed(ClassId::TargetedEffect))
            trail->OnStage(0);
        DeleteAllCellLists();
    }
    ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);
    int goodLoads = 0;
    testsupport::FuzzReader(seeds, 3000, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 3);
        goodLoads += load.good;
        // A good load flies on: one tick of each projectile read must not fail. The objects made
        // are held meanwhile, as an impact lets go of what the projectile held.
        objecttest::HoldMade(load);
        if (load.good) {
            for (CRefPersistent* object : load.read)
                if (auto* projectile = dynamic_cast<CProjectile*>(object)) {
                    projectile->Tick(0);
                    // One still in flight has entered the cells: it leaves them with the load.
                    if (projectile->HasFlags(ObjectFlag::Placed))
                        projectile->OnStage(0);
                }
        }
        objecttest::ReleaseRecordedLoad(load);
        objecttest::LetGoOfMade(load);
        // A trail of a good load that the tick placed stays in the cells, which hold it, as a
        // trail stays behind its projectile; the world ticks it there.
        for (CGameObject* trail : Listed(ClassId::TargetedEffect))
            trail->OnStage(0);
        ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);
    });
    EXPECT_GT(goodLoads, 0);
}

} // namespace projectile_save_test
