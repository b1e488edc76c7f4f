// The exchange equipment that swaps the part in a unit's mount slot: its phases against the mesh's
// frames and the exchange time, what each mode leaves in the slot, what the slot shows while the
// exchange runs, where the held part sits, and the saved form (round trip and damaged saves).
#include "objects_special/equipment_exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "objects/active/active.h"
#include "tests/objects/active/active_fakes.h"
#include "tests/objects/object_round_trip.h"
#include "tests/support/fuzz.h"

namespace equipment_exchange_test {
namespace {

using objtest::FakeRecord;

constexpr int32_t kUnit = 0x10000;
constexpr int32_t kExchange = 0x20000;
// The upper 16 bits are the table and the lower ones the entry. Both guns share table 7 and so
// take the same ammunition, which is what lets an old sub-part stay on a new gun.
constexpr int32_t kGun = 0x70000;
constexpr int32_t kBetterGun = 0x70001;
constexpr int32_t kAmmo = 0x80000; // the guns' family takes ammunition of table 8
constexpr int32_t kBetterAmmo = 0x80001;
constexpr int32_t kOddAmmo = 0x90000; // a family no gun takes
// Not 0, so that slot 0 is left as one without a mount point for the test of a refused exchange.
constexpr int kSlot = 1;

// Drives an exchange from start to end without a game: MakeUnit builds a unit with its old parts,
// Begin offers the fake world the objects it will hand out and starts the exchange, and RunToEnd
// ticks it until it is gone. The parts then found in the slot are compared by template.
class EquipmentExchangeTest : public ::testing::Test {
protected:
    objtest::FakeServices services;
    objtest::FakeWorld world;
    objtest::FakeActiveWorld active;
    objtest::FakePlayer red;
    int liveBefore = 0;

    void SetUp() override
    {
        // Taken before anything is made. TearDown compares with it, so every test must release its
        // units and also any offers that were not used.
        liveBefore = CGameObject::GetLiveObjectCount();
        // This offset is what a part in the slot reports as its mount point, and what the held
        // part must report during an exchange.
        services.AddMesh("hull").slots[kSlot] = {100, 200, 30};
        services.AddMesh("frame").frames = 6;
        services.AddMesh("part");
        FakeRecord& unit = services.AddRecord(kUnit, "Unit", "hull", int32_t(ClassId::Active));
        unit.numbers[TemplateValue::MaxHitPoints] = 100;
        unit.numbers[ActiveValue::VoiceSet] = -1;
        unit.numbers[ActiveValue::ShieldType] = -1;
        unit.numbers[ActiveValue::MountPoint0 + kSlot] = 1; // only this slot takes a part
        services.AddRecord(kExchange, "Exchange", "frame", int32_t(ClassId::ReEquipment));
        for (int32_t ref : {kGun, kBetterGun, kAmmo, kBetterAmmo, kOddAmmo})
            services.AddRecord(ref, "Part" + std::to_string(ref), "part", int32_t(ClassId::Equipment));
        red.number = 1;
    }
    void TearDown() override { EXPECT_EQ(CGameObject::GetLiveObjectCount(), liveBefore) << "nothing left behind"; }

    // The new part comes with one reference, which the caller releases after mounting or leaves to
    // the list of offers.
    static CEquipment* MakePart(int32_t ref)
    {
        auto* part = new CEquipment;
        EXPECT_EQ(part->InitFromTemplate(ref), 1);
        return part;
    }
    // The next creation of the template hands out a fresh object of the class.
    void Offer(int32_t ref)
    {
        // -1 stands for no part, so Begin can pass its arguments on without looking at the mode.
        if (ref == -1)
            return;
        if (ref == kExchange) {
            auto* exchange = new CEquipmentExchange;
            EXPECT_EQ(exchange->InitFromTemplate(ref), 1);
            world.creations[ref] = exchange;
        } else {
            // There is one entry per reference, holding a plain pointer. An earlier offer must
            // have been taken or dropped before the same reference is offered again, or it would
            // be overwritten without being released.
            world.creations[ref] = MakePart(ref);
        }
    }
    // A unit whose slot holds a part with a sub-part mounted on it (either -1 for none).
    CActive* MakeUnit(int32_t part, int32_t sub)
    {
        auto* unit = new CActive;
        EXPECT_EQ(unit->InitFromTemplate(kUnit), 1);
        unit->SetOwner(red.AsOwner());
        if (part != -1) {
            CEquipment* made = MakePart(part);
            EXPECT_EQ(unit->MountObject(made, kSlot, 0), 1);
            if (sub != -1) {
                CEquipment* second = MakePart(sub);
                // Mounting takes a reference of its own, so the one from MakePart is given up
                // right after, here and for the part below.
                made->MountObject(second, -1, 0);
                second->Release();
            }
            made->Release();
        }
        return unit;
    }
    static CEquipmentExchange* ExchangeOf(CActive* unit)
    {
        // Null both for an empty slot and for one that holds an ordinary part, so the result also
        // tells whether an exchange is running.
        return dynamic_cast<CEquipmentExchange*>(unit->GetMountedObject(kSlot, 0));
    }
    static int32_t TemplateOf(CGameObject* object) { return object != nullptr ? object->GetTemplateRef() : -1; }
    // Starts an exchange through the re-equipping entry and offers the parts it will make.
    CEquipmentExchange* Begin(CActive* unit, int mode, int32_t equipment, int32_t subEquipment)
    {
        // Offers come first, because the exchange object is created within the call. The parts are
        // taken only at the swap, so their offers remain if a test stops earlier.
        Offer(kExchange);
        Offer(equipment);
        Offer(subEquipment);
        EXPECT_TRUE(CEquipmentExchange::Begin(kExchange, unit, mode, kSlot, equipment, subEquipment));
        return ExchangeOf(unit);
    }
    // Ticks the slot's exchange until it is gone; the number of ticks, 0 when it never ends.
    static int RunToEnd(CActive* unit)
    {
        // The exchange is looked up afresh on each turn and not touched after Tick returns 0,
        // since it has then left the slot. The limit turns an exchange that never ends into a
        // failed check and not a hang.
        for (int tick = 1; tick <= 1000; ++tick) {
            CEquipmentExchange* exchange = ExchangeOf(unit);
            if (exchange == nullptr)
                return 0;
            if (exchange->Tick(0) == 0)
                return tick;
        }
        return 0;
    }
    // Whatever the world still holds for creation goes.
    void DropOffers()
    {
        // The list owns one reference to each object not yet handed out; without this they would
        // count as left behind in TearDown.
        for (auto& [ref, object] : world.creations)
            object->Release();
        world.creations.clear();
    }
};

TEST_F(EquipmentExchangeTest, EachModeLeavesTheSlotHoldingWhatItAsksFor)
{
    // The first group of fields sets up the exchange; part and sub are the templates expected
    // afterwards, with -1 for none. The two flags ask for the very same object, not just one of
    // the same template.
    struct Case {
        const char* name;
        int mode;
        int32_t oldSub;
        int32_t equipment, subEquipment;
        int32_t part, sub;
        bool keepsOldPart, keepsOldSub;
    };
    // In these rows the mode reads as two bits: 1 brings a new part, 2 a new sub-part, 3 both and
    // 0 neither. A sub-part that is not replaced stays if the new gun takes its table: ammunition
    // of table 8 is kept, that of table 9 is dropped.
    const Case cases[] = {
        {"new part and sub-part", 3, kAmmo, kBetterGun, kBetterAmmo, kBetterGun, kBetterAmmo, false, false},
        {"new part keeps a sub-part it takes", 1, kAmmo, kBetterGun, -1, kBetterGun, kAmmo, false, true},
        {"new part drops a sub-part it does not take", 1, kOddAmmo, kBetterGun, -1, kBetterGun, -1, false, false},
        {"new sub-part on the old part", 2, kAmmo, -1, kBetterAmmo, kGun, kBetterAmmo, true, false},
        {"neither empties the slot", 0, kAmmo, -1, -1, -1, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so a notice logged by the case before would otherwise
        // satisfy the checks below.
        active.log.clear();
        CActive* unit = MakeUnit(kGun, c.oldSub);
        // These pointers hold no reference and may be stale once the exchange has ended. They are
        // compared afterwards only in the rows that say the object is kept.
        CGameObject* oldPart = unit->GetMountedObject(kSlot, 0);
        CGameObject* oldSub = oldPart->GetMountedObject(0, 0);
        CEquipmentExchange* exchange = Begin(unit, c.mode, c.equipment, c.subEquipment);
        ASSERT_NE(exchange, nullptr);
        // While the exchange runs, the slot holds the exchange and the old part hangs on it, so
        // the part's carrier changes twice: to the exchange now and, if it is kept, back to the
        // unit at the end.
        EXPECT_EQ(exchange->GetMountedObject(0, 0), oldPart) << "the exchange holds the old part";
        EXPECT_EQ(oldPart->GetCarrier(), exchange);
        EXPECT_EQ(unit->IsReEquipping(), 1);
        EXPECT_TRUE(active.Logged("notice 1"));

        EXPECT_GT(RunToEnd(unit), 0);
        CGameObject* part = unit->GetMountedObject(kSlot, 0);
        CGameObject* sub = part != nullptr ? part->GetMountedObject(0, 0) : nullptr;
        EXPECT_EQ(TemplateOf(part), c.part);
        EXPECT_EQ(TemplateOf(sub), c.sub);
        if (c.keepsOldPart) {
            EXPECT_EQ(part, oldPart);
        }
        if (c.keepsOldSub) {
            EXPECT_EQ(sub, oldSub);
        }
        if (part != nullptr) {
            EXPECT_EQ(part->GetCarrier(), unit) << "the part sits on the unit again";
        }
        EXPECT_EQ(unit->IsReEquipping(), 0);
        EXPECT_TRUE(unit->HasFlags(ObjectFlag::ReEquipped));
        EXPECT_TRUE(active.Logged("notice 2"));
        EXPECT_TRUE(world.creations.empty()) << "every offered part was made";
        // Does nothing when the check above holds; after a failure it keeps unused offers from
        // disturbing the next case.
        DropOffers();
        unit->Release();
    }
}

TEST_F(EquipmentExchangeTest, PhasesFollowTheFramesAndTheExchangeTime)
{
    struct Case {
        const char* name;
        int frames;
        int32_t gunTime, ammoTime;
        int swapTick, endTick;
    };
    // The last two numbers are the ticks of the swap and of the end, counted from 1. Both exchange
    // times add up, so the first row waits 3 + 2 = 5 ticks.
    const Case cases[] = {
        // Opens over frames 1 to 3, passes 3 > 6 / 2 on tick 4, waits 5 ticks, swaps on tick 10,
        // closes over frames 4 and 5 and ends on tick 13.
        {"six frames and five ticks", 6, 3, 2, 10, 13},
        {"one frame, no exchange time", 1, 0, 0, 2, 3},
        {"no frames count as one", 0, 0, 0, 2, 3},
        // Frame 1 on tick 1, half-way on tick 2, one tick of waiting, swapped on tick 4.
        {"two frames", 2, 1, 0, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Mesh and records are shared by all cases, so each sets all three values anew. The times
        // must be in place before Begin, because the countdown is checked against their sum
        // straight afterwards.
        services.meshes["frame"]->frames = c.frames;
        services.records[kBetterGun].numbers[ExchangeValue::ExchangeTime] = c.gunTime;
        services.records[kBetterAmmo].numbers[ExchangeValue::ExchangeTime] = c.ammoTime;
        CActive* unit = MakeUnit(kGun, kAmmo);
        CEquipmentExchange* exchange = Begin(unit, 3, kBetterGun, kBetterAmmo);
        ASSERT_NE(exchange, nullptr);
        EXPECT_EQ(exchange->GetPhase(), ExchangePhase::Opening);
        EXPECT_EQ(exchange->GetCountdown(), c.gunTime + c.ammoTime);
        EXPECT_EQ(exchange->GetAnimationCounter(), 0);
        int swapTick = 0;
        int endTick = 0;
        int lastFrame = 0;
        for (int tick = 1; tick <= 100 && endTick == 0; ++tick) {
            // The swap is recognised by the change from Exchanging to Closing within one tick, so
            // the phase is noted before the tick.
            const int32_t before = exchange->GetPhase();
            // On 0 the exchange is over and must not be read any more, hence the break ahead of
            // the checks. If this never happens, endTick stays 0 and fails against the table.
            if (exchange->Tick(0) == 0) {
                endTick = tick;
                break;
            }
            // The last frame is one less than the number of frames, 5 for six. The lower bound of
            // 0 covers the mesh without frames, which would otherwise give -1.
            EXPECT_LE(exchange->GetAnimationCounter(), std::max(c.frames - 1, 0)) << "tick " << tick;
            EXPECT_GE(exchange->GetAnimationCounter(), lastFrame) << "the frame never goes back";
            lastFrame = exchange->GetAnimationCounter();
            if (before == ExchangePhase::Exchanging && exchange->GetPhase() == ExchangePhase::Closing) {
                swapTick = tick;
                EXPECT_EQ(TemplateOf(exchange->GetMountedObject(0, 0)), kBetterGun) << "swapped on this tick";
                EXPECT_NE(exchange->GetStateByte() & 4, 0);
            }
        }
        EXPECT_EQ(swapTick, c.swapTick);
        EXPECT_EQ(endTick, c.endTick);
        EXPECT_EQ(TemplateOf(unit->GetMountedObject(kSlot, 0)), kBetterGun);
        unit->Release();
    }
}

TEST_F(EquipmentExchangeTest, TheSlotShowsWhatItWillHold)
{
    struct Case {
        const char* name;
        int mode;
        int32_t oldSub;
        int32_t equipment, subEquipment;
        int32_t typeBefore, designBefore;
    };
    // Expected before the swap, when the exchange still holds the old parts: the slot already
    // answers with the coming ones. A part that stays is shown as it is, and -1 means none.
    const Case cases[] = {
        {"both new", 3, kAmmo, kBetterGun, kBetterAmmo, kBetterGun, kBetterAmmo},
        {"new part, the old sub-part fits", 1, kAmmo, kBetterGun, -1, kBetterGun, kAmmo},
        {"new part, the old sub-part does not fit", 1, kOddAmmo, kBetterGun, -1, kBetterGun, -1},
        {"new sub-part", 2, kAmmo, -1, kBetterAmmo, kGun, kBetterAmmo},
        {"nothing new", 0, kAmmo, -1, -1, -1, -1},
    };
    CExchangeDesignRules rules;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CActive* unit = MakeUnit(kGun, c.oldSub);
        CEquipmentExchange* exchange = Begin(unit, c.mode, c.equipment, c.subEquipment);
        ASSERT_NE(exchange, nullptr);
        // 0 is none of the expected values, so a result that was never written cannot pass.
        int32_t type = 0, design = 0;
        rules.GetCombinedPart(exchange, &type, &design);
        EXPECT_EQ(type, c.typeBefore);
        EXPECT_EQ(design, c.designBefore);
        // Once swapped, the slot shows the parts the exchange holds.
        while (exchange->GetPhase() != ExchangePhase::Closing)
            exchange->Tick(0);
        // The loop stops as soon as the closing phase begins, so the exchange still exists and
        // holds the new parts. With mode 0 it holds nothing, and both answers must be -1.
        CGameObject* held = exchange->GetMountedObject(0, 0);
        EXPECT_EQ(exchange->GetSlotTypeId(), TemplateOf(held));
        EXPECT_EQ(exchange->GetSlotDesignId(), held != nullptr ? TemplateOf(held->GetMountedObject(0, 0)) : -1);
        DropOffers();
        unit->Release();
    }
}

TEST_F(EquipmentExchangeTest, TheHeldPartSitsWhereThePartOfTheSlotWould)
{
    CActive* unit = MakeUnit(kGun, -1);
    CGameObject* gun = unit->GetMountedObject(kSlot, 0);
    SMapOffset onUnit{};
    // Measured on the unit first, to show that the offset comes from the hull's slot before the
    // exchange is held to it.
    unit->GetMountPoint(gun, &onUnit);
    ASSERT_EQ(onUnit.x, 100);
    CEquipmentExchange* exchange = Begin(unit, 1, kBetterGun, -1);
    ASSERT_NE(exchange, nullptr);
    SMapOffset held{};
    // The same gun is asked for, but its carrier is now the exchange. The answer must not change,
    // or the part would jump when the exchange starts.
    exchange->GetMountPoint(gun, &held);
    EXPECT_EQ(held.x, 100);
    EXPECT_EQ(held.y, 200);
    EXPECT_EQ(held.z, 30);
    EXPECT_EQ(exchange->CountAmmunition(), 0);
    EXPECT_EQ(exchange->CountMaxAmmunition(), 0);
    // The exchange was never ticked, so the new gun is still on offer and has to be dropped.
    DropOffers();
    unit->Release();
}

TEST_F(EquipmentExchangeTest, AnExchangeThatCannotStandInTheSlotChangesNothing)
{
    CActive* unit = MakeUnit(kGun, kAmmo);
    CGameObject* gun = unit->GetMountedObject(kSlot, 0);
    // The slot without a mount point, and an exchange template that makes nothing.
    Offer(kExchange);
    // Only one exchange is on offer. The first call fails for want of a mount point and uses the
    // offer up, which is why the second, for a proper slot, finds nothing to create. No offers are
    // dropped here, so TearDown also shows that the refused exchange was released.
    EXPECT_FALSE(CEquipmentExchange::Begin(kExchange, unit, 3, 0, kBetterGun, kBetterAmmo));
    EXPECT_FALSE(CEquipmentExchange::Begin(kExchange, unit, 3, kSlot, kBetterGun, kBetterAmmo));
    EXPECT_EQ(unit->GetMountedObject(kSlot, 0), gun);
    EXPECT_EQ(gun->GetCarrier(), unit);
    EXPECT_EQ(unit->GetMountedObject(0, 0), nullptr);
    // A start is announced with notice 1, so its absence shows that neither call got that far.
    EXPECT_FALSE(active.Logged("notice 1"));
    unit->Release();
}

TEST_F(EquipmentExchangeTest, AnEmptySlotIsFilledByTheNewPart)
{
    // With no old part the exchange starts empty-handed, so every step that deals with the held
    // part must cope with null.
    CActive* unit = MakeUnit(-1, -1);
    ASSERT_NE(Begin(unit, 3, kBetterGun, kBetterAmmo), nullptr);
    EXPECT_GT(RunToEnd(unit), 0);
    CGameObject* part = unit->GetMountedObject(kSlot, 0);
    EXPECT_EQ(TemplateOf(part), kBetterGun);
    EXPECT_EQ(TemplateOf(part != nullptr ? part->GetMountedObject(0, 0) : nullptr), kBetterAmmo);
    unit->Release();
}

TEST_F(EquipmentExchangeTest, AHalfDoneExchangeSavesLoadsAndFinishesAlike)
{
    // The other time stays at its default of 0, so the wait is four ticks. Against the row of six
    // frames and five ticks, the swap moves from tick 10 to 9 and the end from 13 to 12; after the
    // six ticks below, the countdown is partly used and six ticks remain.
    services.records[kBetterGun].numbers[ExchangeValue::ExchangeTime] = 4;
    CActive* unit = MakeUnit(kGun, kAmmo);
    CEquipmentExchange* exchange = Begin(unit, 3, kBetterGun, kBetterAmmo);
    ASSERT_NE(exchange, nullptr);
    for (int tick = 0; tick < 6; ++tick) // into the waiting phase
        exchange->Tick(0);
    ASSERT_EQ(exchange->GetPhase(), ExchangePhase::Exchanging);
    // The unit is saved, not the exchange alone, so the link between slot, exchange and old part
    // goes through the save as well.
    const std::vector<uint8_t> saved = objecttest::SaveObject(unit);
    auto* loaded = dynamic_cast<CActive*>(objecttest::LoadObject(saved));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(objecttest::SaveObject(loaded), saved) << "saving the loaded unit gives the same bytes";
    CEquipmentExchange* copy = ExchangeOf(loaded);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPhase(), exchange->GetPhase());
    EXPECT_EQ(copy->GetSlot(), kSlot);
    EXPECT_EQ(copy->GetMode(), 3);
    EXPECT_EQ(copy->GetFirstTemplate(), kBetterGun);
    EXPECT_EQ(copy->GetSecondTemplate(), kBetterAmmo);
    EXPECT_EQ(copy->GetCountdown(), exchange->GetCountdown());
    EXPECT_EQ(TemplateOf(copy->GetMountedObject(0, 0)), kGun);

    // Both finish on the same tick with the same parts (the copy's parts are offered anew).
    const int original = RunToEnd(unit);
    // Offered only after the original has finished: its swap used up the first pair, and the two
    // units must not share parts.
    Offer(kBetterGun);
    Offer(kBetterAmmo);
    EXPECT_EQ(RunToEnd(loaded), original);
    CGameObject* part = loaded->GetMountedObject(kSlot, 0);
    EXPECT_EQ(TemplateOf(part), kBetterGun);
    EXPECT_EQ(TemplateOf(part != nullptr ? part->GetMountedObject(0, 0) : nullptr), kBetterAmmo);
    DropOffers();
    unit->Release();
    loaded->Release();
}

TEST_F(EquipmentExchangeTest, DamagedSavesOfAnExchangeLoadWholeOrNotAtAll)
{
    std::vector<testsupport::Bytes> seeds;
    // One exchange still opening, one closing over its swapped parts.
    for (auto [mode, ticks] : {std::pair{1, 2}, std::pair{3, 6}}) {
        CActive* unit = MakeUnit(kGun, kAmmo);
        CEquipmentExchange* exchange = Begin(unit, mode, kBetterGun, kBetterAmmo);
        ASSERT_NE(exchange, nullptr);
        // With no exchange time and six frames, the swap falls on tick 5 and the end on tick 8.
        // Two ticks therefore leave the first exchange opening and six leave the second closing.
        // Each tick must return 1, since an exchange that had ended could not be saved.
        for (int tick = 0; tick < ticks; ++tick)
            ASSERT_EQ(exchange->Tick(0), 1);
        seeds.push_back(objecttest::SaveObject(unit));
        // The first exchange never reaches its swap, so its offers are still there and must go
        // before the next turn offers the same references.
        DropOffers();
        unit->Release();
    }
    int goodLoads = 0;
    int exchangesLoaded = 0;
    testsupport::FuzzReader(seeds, 3000, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 2);
        goodLoads += load.good;
        // Only good loads are looked into. Mutation may have turned the exchange into something
        // else or removed it, so objects of other classes are passed over.
        if (load.good) {
            for (CRefPersistent* object : load.made) {
                auto* exchange = dynamic_cast<CEquipmentExchange*>(object);
                if (exchange == nullptr)
                    continue;
                ++exchangesLoaded;
                // A loaded exchange stands for a slot the unit can have, in a phase it knows.
                EXPECT_TRUE(CActive::IsMountIndex(exchange->GetSlot()));
                // The phase comes from the damaged bytes and could hold any number there, so a
                // load that counts as good must have refused values outside this range.
                EXPECT_GE(exchange->GetPhase(), ExchangePhase::Idle);
                EXPECT_LE(exchange->GetPhase(), ExchangePhase::Closing);
            }
        }
        objecttest::ReleaseRecordedLoad(load);
        // The units behind the seeds are already released, so the count must be back at its
        // starting value after each load.
        ASSERT_EQ(CGameObject::GetLiveObjectCount(), liveBefore);
    });
    EXPECT_GT(goodLoads, 0);
    // Good loads without an exchange would skip the checks on slot and phase, so at least one must
    // have been seen.
    EXPECT_GT(exchangesLoaded, 0);
}

} // namespace
} // namespace equipment_exchange_test
