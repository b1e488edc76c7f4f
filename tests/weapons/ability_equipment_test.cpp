// Ability equipment: the pulse every 21 ticks to the carrier alone or to the players' objects
// in the cells around it (who gets which notice, the carrier's layer only, cells the owner has
// not explored left out), the steady turn, and the saved form.
#include "weapons/ability_equipment.h"

#include <cstring>
#include <string>
#include <vector>

#include "objects/active/active.h"
#include "objects/sight/fog_planes.h"
#include "tests/objects/active/active_fakes.h"
#include "tests/objects/object_round_trip.h"
#include "tests/objects_special/effect_fixture.h"
#include "tests/support/fuzz.h"
#include "weapons/weapon_object_services.h"

namespace ability_equipment_test {
namespace {

using objtest::FakePlayer;

// Drives CAbilityEquipment by hand and compares what it tells the objects near it. A test writes
// mask, radius and spin into the fake record, has the fixture mount the equipment on a carrier,
// places more receivers and then calls Tick; each receiver keeps the notices it got as strings.
// Services, players and records have to exist before an object is made from them, and objects
// leave the map before the world binding is dropped. The saved-form test skips the mounting and
// works on the bytes of a lone equipment, first edited in place and then fuzzed.
constexpr int32_t kAura = 0x000B0000;
constexpr int32_t kBody = 0x00050000;

// An object on the map that writes down the notices it receives.
class Receiver : public CActive {
public:
    // Kept in order of arrival, so comparing the whole list checks which notices came, their
    // values, their order and any repeats.
    std::vector<std::string> notices;

    void SetAuraExperience(int levels) override { notices.push_back("level " + std::to_string(levels)); }
    void MarkSeenOnce(uint16_t mask) override { notices.push_back("visible " + std::to_string(mask)); }
    void SetAuraBlockableEffect() override { notices.push_back("mark A"); }
    void MarkHidden(uint16_t mask) override { notices.push_back("hidden " + std::to_string(mask)); }
    void SetAuraRegeneration(int value) override { notices.push_back("bonus B " + std::to_string(value)); }
    void SetAuraShield(int value) override { notices.push_back("bonus C " + std::to_string(value)); }
    void SetAuraBlock() override { notices.push_back("mark B"); }
    void MarkMask(uint16_t mask) override { notices.push_back("mark C " + std::to_string(mask)); }
};

using Notices = std::vector<std::string>;

class AbilityEquipmentTest : public effecttest::EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        BindWeaponClassServices();
        ProgramContext().Bind<CActiveWorld>(&fakes);
        me.number = 0;
        // Players are bits by number: 0x0003 is players 0 and 1, and the enemy mask 0x0004 is
        // player 2. Player 3 is in neither mask, which makes it the neutral one.
        me.sight[0] = 0x0003; // the owner and its ally
        me.enemies = 0x0004;
        ally.number = 1;
        foe.number = 2;
        other.number = 3; // neither friend nor enemy
        Record(kBody, "body", ClassId::Unit);
        objtest::FakeRecord& aura = Record(kAura, "aura", ClassId::AbilityEquipment);
        // The three values differ, so a notice that carried the wrong one would show in its text.
        aura.numbers[AbilityValue::LevelBonus] = 3;
        aura.numbers[AbilityValue::BonusB] = 5;
        aura.numbers[AbilityValue::BonusC] = 7;
        // The owner has explored every cell of the surface and the tunnels.
        for (int layer = 0; layer < 2; ++layer)
            for (int i = 0; i < kFogCellCount; ++i)
                FogPlane(layer)[i] = 0;
    }
    void TearDown() override
    {
        // A test that has released its equipment must set the pointer to null, or it would be
        // released twice here. A test that keeps one must also have set the carrier, which is used
        // without a check.
        if (equipment != nullptr) {
            carrier->UnmountIndex(0, 0);
            equipment->Release();
        }
        for (Receiver* r : placed) {
            // The object is taken off the map first, while the world is still bound, and only then
            // is the test's reference given up.
            r->OnStage(0);
            r->Release();
        }
        ProgramContext().Bind<CActiveWorld>(nullptr);
        EffectTest::TearDown();
    }
    Receiver* Place(FakePlayer* owner, int x, int y, int layer = 0)
    {
        auto* r = new Receiver;
        EXPECT_EQ(r->InitFromTemplate(kBody), 1);
        if (owner != nullptr)
            r->SetOwner(owner->AsOwner());
        // The layer sits in the high bits of z, above the height: layer 0 gives plain 2048, and
        // layer 1 adds 1 << kLayerShift to it.
        r->SetPosition({uint16_t(x), uint16_t(y), uint16_t(layer << kLayerShift | 2048)}, {}, 1);
        placed.push_back(r);
        return r;
    }
    // The carrier (the owner's) at (2000, 2000) with the equipment mounted.
    void Mount(int32_t mask, int32_t radius, int32_t spin = 0)
    {
        // The record is filled in before InitFromTemplate, so that the new equipment is made from
        // this test's values.
        objtest::FakeRecord& aura = services.records[kAura];
        aura.numbers[AbilityValue::Mask] = mask;
        aura.numbers[AbilityValue::Radius] = radius;
        aura.numbers[AbilityValue::Spin] = spin;
        carrier = Place(&me, 2000, 2000);
        equipment = new CAbilityEquipment;
        ASSERT_EQ(equipment->InitFromTemplate(kAura), 1);
        ASSERT_EQ(carrier->MountObject(equipment, 0, 0), 1);
        equipment->AfterCreate(-1);
    }
    // Ticks until the first pulse (21 ticks).
    void ToFirstPulse()
    {
        for (int i = 0; i < CAbilityEquipment::kPulseInterval; ++i)
            equipment->Tick(0);
    }

    objtest::FakeActiveWorld fakes;
    FakePlayer me, ally, foe, other;
    std::vector<Receiver*> placed;
    Receiver* carrier = nullptr;
    CAbilityEquipment* equipment = nullptr;
};

TEST_F(AbilityEquipmentTest, CarrierOnlyPulses)
{
    struct SCase {
        int32_t mask;
        Notices expected;
    };
    // The first case holds abilities that give the carrier nothing in this mode, so its list stays
    // empty. LevelBonus and CarrierLevel each produce the same single notice.
    const SCase cases[] = {
        {Ability::AddVisibility | Ability::MarkA | Ability::MarkC, {}},
        {Ability::LevelBonus, {"level 3"}},
        {Ability::CarrierLevel, {"level 3"}},
        {Ability::AddDetection, {"hidden " + std::to_string(uint16_t(~0x0003))}},
        {Ability::BonusB | Ability::BonusC | Ability::MarkB, {"bonus B 5", "bonus C 7", "mark B"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mask);
        Mount(c.mask, CAbilityEquipment::kCarrierOnly);
        // Only 100 units away and a friend, so nothing but the carrier-only radius can keep the
        // notices from it.
        Receiver* friendNearby = Place(&ally, 2100, 2000);
        ToFirstPulse();
        EXPECT_EQ(carrier->notices, c.expected);
        EXPECT_TRUE(friendNearby->notices.empty());
        // The next case mounts a new carrier, so this equipment has to go first. The old receivers
        // stay on the map until TearDown, but only the new pair is compared.
        carrier->UnmountIndex(0, 0);
        equipment->Release();
        equipment = nullptr;
    }
}

TEST_F(AbilityEquipmentTest, AreaPulseReachesEachPlayerWithItsNotices)
{
    // 0x1FF sets the lowest nine mask bits together, so the differences between the lists below
    // come from who owns each receiver and where it stands.
    Mount(0x1FF, 2);
    Receiver* friendly = Place(&ally, 2000 + 1024, 2000);
    // Cells are 1024 units wide. The carrier is in cell (1, 1) and this enemy, at y = 4048, in
    // cell (1, 3): exactly two cells away, so radius 2 includes its edge.
    Receiver* enemy = Place(&foe, 2000, 2000 + 2048);
    Receiver* neutral = Place(&other, 2000 - 1024, 2000 + 1024);
    Receiver* ownerless = Place(nullptr, 2000, 2000);
    Receiver* farEnemy = Place(&foe, 2000 + 4 * 1024, 2000);
    ToFirstPulse();
    const std::string friends = std::to_string(0x0003);
    const std::string hidden = "hidden " + std::to_string(uint16_t(~0x0003));
    EXPECT_EQ(carrier->notices, (Notices{"level 3", "level 3", hidden, "bonus B 5", "bonus C 7", "mark B"}))
        << "the carrier's own bonus, then the friends' notices";
    EXPECT_EQ(friendly->notices, (Notices{"level 3", "visible " + friends, hidden, "bonus B 5", "bonus C 7", "mark B",
                                          "mark C " + friends}))
        << "an ally is a friend and one of the others";
    // Of these receivers only the enemy gets "mark A". It shares the visibility and "mark C"
    // notices with the neutral player and gets none of the bonuses.
    EXPECT_EQ(enemy->notices, (Notices{"visible " + friends, "mark A", "mark C " + friends}));
    EXPECT_EQ(neutral->notices, (Notices{"visible " + friends, "mark C " + friends}));
    EXPECT_TRUE(ownerless->notices.empty());
    EXPECT_TRUE(farEnemy->notices.empty()) << "four cells away, beyond radius 2";
}

TEST_F(AbilityEquipmentTest, OtherLayersAndUnexploredCellsAreLeftOut)
{
    Mount(Ability::MarkB, 3);
    Receiver* below = Place(&ally, 2100, 2000, 1);
    Receiver* unexplored = Place(&ally, 2000 + 2 * 1024, 2000);
    // A set bit means that this player has not explored the cell. x = 4048 falls in cell 3, so the
    // receiver at cell (3, 1) is covered for the owner.
    FogPlane(0)[CellIndex((2000 + 2 * 1024) >> 10, 2000 >> 10)] = me.Bit();
    // Also two cells from the carrier, so distance cannot explain why this one is reached and the
    // unexplored one is not.
    Receiver* seen = Place(&ally, 2000, 2000 + 2 * 1024);
    ToFirstPulse();
    EXPECT_TRUE(below->notices.empty()) << "the tunnel layer";
    EXPECT_TRUE(unexplored->notices.empty()) << "a cell the owner has not explored";
    EXPECT_EQ(seen->notices, Notices{"mark B"});
}

TEST_F(AbilityEquipmentTest, TurnsByItsSpinAndPulsesEveryTwentyFirstTick)
{
    Mount(Ability::BonusB, CAbilityEquipment::kCarrierOnly, 4);
    for (int tick = 1; tick <= 64; ++tick) {
        equipment->Tick(0);
        // BonusB alone sends one notice per pulse, so the list's size counts pulses: 0 up to tick
        // 20, 1 from tick 21, 2 from 42 and 3 from 63.
        EXPECT_EQ(carrier->notices.size(), size_t(tick / 21)) << tick;
    }
    // 64 ticks of 4 make 256, where the heading wraps to 0; the tick after it shows that the turn
    // goes on.
    EXPECT_EQ(equipment->GetDirection().heading, 0) << "a full circle in 64 ticks";
    equipment->Tick(0);
    EXPECT_EQ(equipment->GetDirection().heading, 4);
}

TEST_F(AbilityEquipmentTest, SavedFormRoundTripsAndDamagedSavesAreRefused)
{
    // Unmounted: the equipment's saved form holds its bearer, which is no saveable class here.
    services.records[kAura].numbers[AbilityValue::Mask] = Ability::BonusB;
    services.records[kAura].numbers[AbilityValue::Spin] = -3;
    equipment = new CAbilityEquipment;
    ASSERT_EQ(equipment->InitFromTemplate(kAura), 1);
    carrier = Place(&me, 2000, 2000);
    // Five ticks take the countdown from 21 to 16, so the saved value differs from a fresh one and
    // a load that merely reset it would fail.
    for (int i = 0; i < 5; ++i)
        equipment->Tick(0);
    const std::vector<uint8_t> bytes = objecttest::SaveObject(equipment);
    auto* loaded = dynamic_cast<CAbilityEquipment*>(objecttest::LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(effecttest::SameSavedForm(objecttest::SaveObject(loaded), bytes));
    EXPECT_EQ(loaded->GetCountdown(), 16);
    EXPECT_EQ(loaded->GetAbilityMask(), Ability::BonusB);
    EXPECT_EQ(loaded->GetSpin(), -3);
    loaded->Release();

    // A stored countdown of 1 or less, down to the least number, pulses at the next tick.
    for (int32_t stored : {1, 0, INT32_MIN}) {
        std::vector<uint8_t> changed = bytes;
        // The last 12 bytes are three 4-byte values, so the countdown starts 12 from the end. A
        // new field saved after them would shift this offset.
        std::memcpy(changed.data() + changed.size() - 12, &stored, 4); // countdown, mask, spin end it
        auto* odd = dynamic_cast<CAbilityEquipment*>(objecttest::LoadObject(changed));
        ASSERT_NE(odd, nullptr);
        ASSERT_EQ(odd->GetCountdown(), stored);
        odd->Tick(0);
        // The least number is the hard case: taking 1 from INT32_MIN overflows, which is undefined
        // for a signed integer.
        EXPECT_EQ(odd->GetCountdown(), CAbilityEquipment::kPulseInterval) << stored;
        odd->Release();
    }

    // Counted while the fixture's carrier and equipment are alive, so every input must bring the
    // total back to this number, not to zero.
    const int before = CGameObject::GetLiveObjectCount();
    int good = 0;
    testsupport::FuzzReader({bytes}, 2000, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 2);
        good += load.good;
        // Loads that succeed are also run. With the seed's countdown of 16, 22 ticks go past a
        // pulse, here without a carrier.
        if (load.good)
            for (CRefPersistent* object : load.read)
                if (auto* aura = dynamic_cast<CAbilityEquipment*>(object))
                    for (int tick = 0; tick < 22; ++tick)
                        aura->Tick(0);
        objecttest::ReleaseRecordedLoad(load);
        ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);
    });
    // Without one accepted input the ticking above would never have run, and the test would prove
    // only refusals.
    EXPECT_GT(good, 0);
}

} // namespace
} // namespace ability_equipment_test
