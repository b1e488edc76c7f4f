#pragma once
// A 64 x 64-tile world with real cells (flat ground at 2048), projectile records of every kind
// and dummy targets that record the hits they take, for the projectile tests.

#include <string>
#include <vector>

#include "objects/active/active.h"
#include "objects_special/animated_effect.h"
#include "tests/objects_special/effect_fixture.h"
#include "weapons/projectiles/flight_tests.h"
#include "weapons/projectiles/projectile.h"

namespace projtest {

// An active object of a chosen class that records the hits it takes and dies when its hit
// points run out.
class CDummyTarget : public CActive {
public:
    struct SHit {
        CGameObject* source;
        int part;
        int damage;
        int electric;
        int report;
    };
    CTypeMask classId = ClassId::Unit;
    bool flying = false;
    int shieldOnElectric = 0;
    int offerAnswer = 0;
    int offers = 0;
    std::vector<SHit> hits;

    uint32_t GetClassId() const override { return classId; }
    int IsAircraft() override { return flying ? 1 : 0; }
    int Hit(CGameObject* source, const SMapPosition&, int part, int damage, int electric, uint32_t, int* shieldHit,
            int report) override
    {
        hits.push_back({source, part, damage, electric, report});
        if (shieldHit)
            *shieldHit = electric > 0 ? shieldOnElectric : 0;
        const int left = GetHitPoints() - damage;
        SetHitPoints(left < 0 ? 0 : left);
        if (left <= 0 && HasFlags(ObjectFlag::Alive)) {
            ClearFlagBits(ObjectFlag::Alive);
            return 1;
        }
        return 0;
    }
    int OfferIncoming(CGameObject*, int) override
    {
        ++offers;
        return offerAnswer;
    }
};

constexpr int32_t kDummy = 0x00050000;
constexpr int32_t kBoom = 0x00060000; // animated impact effects: records 0..4 are the variants
constexpr int32_t kSmoke = 0x00070000;
// Projectile records: one per kind, record index = kind.
constexpr int32_t kShots = 0x00080000;
constexpr uint16_t kGround = 2048;

class ProjectileTest : public effecttest::EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        objtest::FakeRecord& dummy = Record(kDummy, "dummy", ClassId::Unit);
        dummy.numbers[TemplateValue::MaxHitPoints] = 100;
        dummy.numbers[25] = -1;
        dummy.numbers[27] = -1;
        for (int variant = 0; variant <= 4; ++variant) {
            objtest::FakeRecord& boom = Record(kBoom + variant, ("boom" + std::to_string(variant)).c_str(),
                                               variant == 4 ? ClassId::FollowingEffect : ClassId::AnimatedEffect);
            boom.numbers[EffectValue::Life] = 6;
            boom.numbers[EffectValue::Flags] = 0;
        }
        Record(kSmoke, "smoke", ClassId::TargetedEffect);
        for (int kind = 0; kind < ProjectileKind::Count; ++kind)
            Shot(kind);
    }

    // The record of a kind: speed 128, no trail, no impact effect, no blast.
    objtest::FakeRecord& Shot(int kind)
    {
        objtest::FakeRecord& r = Record(kShots + kind, ("shot" + std::to_string(kind)).c_str(), ClassId::Projectile);
        r.numbers[ProjectileValue::Type] = kind;
        r.numbers[ProjectileValue::Auto] = 1;
        r.numbers[ProjectileValue::Speed] = 128;
        r.numbers[ProjectileValue::TrailType] = -1;
        r.numbers[ProjectileValue::ImpactEffect] = -1;
        return r;
    }
    objtest::FakeRecord& ShotRecord(int kind) { return services.records[kShots + kind]; }

    // A projectile of a kind set up, launched (damage, range in tiles) and placed at `at` with
    // the pose angles; the test holds the creation reference.
    CProjectile* Make(int kind, SMapPosition at, SDirection pose = {}, int damage = 50, int range = 20,
                      CGameObject* shooter = nullptr)
    {
        auto* p = new CProjectile;
        EXPECT_EQ(p->InitFromTemplate(kShots + kind), 1);
        p->Launch(damage, 0, range, shooter, shooter ? 0 : CProjectile::kNoMount, 0);
        p->PlaceAt(at, pose);
        p->SetPosition(at, pose, 1);
        return p;
    }
    CDummyTarget* Dummy(SMapPosition at, CWorldPlayer* owner = nullptr)
    {
        auto* d = new CDummyTarget;
        EXPECT_EQ(d->InitFromTemplate(kDummy), 1);
        d->SetFlagBits(ObjectFlag::Alive);
        if (owner)
            d->SetOwner(owner);
        d->SetPosition(at, {}, 1);
        return d;
    }
    // Whether the projectile still stands in the world's cells.
    static bool InWorld(const CProjectile* p) { return p->HasFlags(ObjectFlag::Placed); }
    // Ticks until the projectile leaves the world (at most `limit`); the ticks taken.
    static int FlyOut(CProjectile* p, int limit = 1000)
    {
        int ticks = 0;
        while (InWorld(p) && ticks < limit) {
            p->Tick(0);
            ++ticks;
        }
        return ticks;
    }
    static void Drop(CGameObject* object)
    {
        if (object->HasFlags(ObjectFlag::Placed))
            object->OnStage(0);
        object->Release();
    }
    // Sets the surface height of a tile (both the layer height and the ground height).
    static void SetGround(int x, int y, uint16_t height)
    {
        Planes().topHeight[0][TileIndex(x, y)] = height;
        Planes().groundHeight[TileIndex(x, y)] = height;
    }
};

} // namespace projtest
