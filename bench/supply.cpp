// Supply: one loading pass of a supply center over 100 requests, each a unit with four guns short
// of rounds, into a carrier large enough for all of them (the orders handed back between passes,
// untimed); and the greedy route plan of a carrier over 100 recipients scattered over the map.

#include "bench/loaded_terrain.h"
#include "buildings/building.h"
#include "buildings/building_services.h"
#include "objects/active/active_services.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "units/supply/supply_carrier.h"
#include "weapons/weapon.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"
#include "world/services/object_world_service.h"
#include "world/world.h"
#include "world/world_services.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace {

// Made-up record keys. They only have to differ from each other and match the cases in
// CSupplyTemplates::GetRecord.
constexpr int32_t kCenter = 0x10000;
constexpr int32_t kTurret = 0x20000;
constexpr int32_t kGun = 0x30000;
constexpr int32_t kShell = 0x40000;
constexpr int32_t kCarrier = 0x50000;

// Counting references does nothing because the mesh is a member of CSupplyTemplates and lives
// exactly as long as that object; a Release that deleted it would free memory that was never
// allocated alone.
class CSupplyMesh : public IObjectMesh {
public:
    void AddRef() override {}
    void Release() override {}
    int GetFrameCount() const override { return 1; }
    int GetHeight() const override { return 64; }
    bool GetSlotPositionAt(int, int, SMapOffset*) const override { return false; }
};

// A record made of sparse values: an index that was never set reads as 0. A field that must read
// as -1 therefore has to be stored explicitly.
class CSupplyRecord : public CTemplateRecord {
public:
    const char* GetName() const override { return "Supply"; }
    int GetValueCount() const override { return 96; }
    int32_t GetValue(int index) const override
    {
        auto it = values.find(index);
        return it == values.end() ? 0 : it->second;
    }
    const char* GetText(int index) const override { return index == 1 ? "Supply" : nullptr; }
    std::map<int, int32_t> values;
};

CSupplyRecord BuildingRecord(int32_t kind)
{
    CSupplyRecord r;
    r.values[0] = int32_t(ClassId::Building);
    // Left out, these fields would read as 0 rather than -1.
    for (int i : {9, 11, 13, 15, BuildingValue::LevelType, BuildingValue::CopulaTemplate,
                  BuildingValue::ConversionCopula, BuildingValue::CarriedTemplate, BuildingValue::TunnelTexture,
                  BuildingValue::SlotEffect, BuildingValue::ExtensionTemplate, BuildingValue::MissileTemplate,
                  ActiveValue::VoiceSet, ActiveValue::ShieldType})
        r.values[i] = -1;
    // The equipment entries lie two indexes apart, so slot 3 is at Equipment0 + 6. Mount points
    // get 1 to 4, which keeps them distinct from the 0 of an unset value; the base later mounts a
    // gun in each of the four slots.
    for (int slot = 0; slot < 4; ++slot) {
        r.values[BuildingValue::Equipment0 + 2 * slot] = -1;
        r.values[ActiveValue::MountPoint0 + slot] = slot + 1;
    }
    r.values[TemplateValue::MaxHitPoints] = 500;
    r.values[BuildingValue::BuildingFlags] = 0x10;
    r.values[BuildingValue::Kind] = kind;
    return r;
}

// One object answers for both the templates and the meshes, and is bound under both interfaces by
// SSupplyBase.
class CSupplyTemplates : public CTemplateSource, public CMeshLibrary {
public:
    CSupplyTemplates()
    {
        center = BuildingRecord(eBuildingSupplyCenter);
        turret = BuildingRecord(eBuildingInert);
        gun.values[0] = int32_t(ClassId::Weapon);
        gun.values[WeaponValue::DefaultAmmo] = kShell;
        gun.values[WeaponValue::MagazineSize] = 10;
        gun.values[WeaponValue::Resupplied] = 1;
        gun.values[WeaponValue::FireEffect] = -1;
        gun.values[TemplateValue::SoundSet] = -1;
        shell.values[0] = int32_t(ClassId::Projectile);
        shell.values[AmmoValue::RoundType] = -1;
        shell.values[TemplateValue::SoundSet] = -1;
        shell.values[25] = 1; // room per round
        shell.values[6] = 5;  // price per round
        carrier.values[0] = int32_t(CSupplyCarrier::kClassId);
        // Far more than the units can ask for. Their guns hold 0, 1, 2 and 3 rounds of 10, so a
        // unit lacks 34 and all hundred lack 3400, at a room of 1 each.
        carrier.values[CarrierValue::Capacity] = 100000;
        carrier.values[ActiveValue::VoiceSet] = -1;
        carrier.values[ActiveValue::ShieldType] = -1;
    }
    // Returns the addresses of members, so this object must outlive everything created from its
    // records. Unknown keys, -1 among them, give null.
    const CTemplateRecord* GetRecord(int32_t ref) const override
    {
        switch (ref) {
        case kCenter: return &center;
        case kTurret: return &turret;
        case kGun: return &gun;
        case kShell: return &shell;
        case kCarrier: return &carrier;
        default: return nullptr;
        }
    }
    int32_t FindRecordByName(const char*) const override { return -1; }
    IObjectMesh* GetMesh(const char*, int) override { return &mesh; }
    CSupplyRecord center, turret, gun, shell, carrier;
    CSupplyMesh mesh;
};

// Money without end and every type available.
class CRichPlayers : public CActiveWorld {
public:
    // 1 << 30 is the largest power of two that fits a signed 32-bit number.
    int32_t GetMoney(CWorldPlayer*) override { return 1 << 30; }
    int32_t FindTypeOfKind(CWorldPlayer*, int32_t ref) override { return ref; }
};

// Builds a small world in the program's shared context and takes it down again. The context is
// given the addresses of members, so the object must not be moved or copied, and only one may
// exist at a time.
struct SSupplyBase {
    CSupplyTemplates templates;
    CWorldObjectService worldService;
    CRichPlayers players;
    CWorld* world = nullptr;
    CWorldPlayer* owner = nullptr;
    CBuilding* center = nullptr;
    CSupplyCarrier* carrier = nullptr;
    std::vector<CBuilding*> units;

    SSupplyBase()
    {
        MarkTerrainSetLoaded();
        // Bound before any object is created, since InitFromTemplate needs the records to start
        // from.
        ProgramContext().Bind<CTemplateSource>(&templates);
        ProgramContext().Bind<CMeshLibrary>(&templates);
        ProgramContext().Bind<CObjectWorld>(&worldService);
        world = new CWorld();
        world->NewLand(128, 128, 0, 0);
        AddWorld(world, 0, 0);
        BindPlayerServices(true);
        BindBuildingServices(true); // the carrier hands its units back to the center between passes
        owner = CreatePlayerObject(0, 0, 0, 1, 1, 1, nullptr)->GetWorldPlayer(0);
        world->RebuildGrids(CWorld::kRebuildFull | CWorld::kRebuildQuiet, 0);
        // Bound after BindPlayerServices, so that whatever that call may bind, these answers are
        // the ones in force during the passes.
        ProgramContext().Bind<CActiveWorld>(&players);
        center = Place(kCenter, 10, 10);
        units.pop_back(); // the center is not one of the units it serves
        for (int i = 0; i < 100; ++i) {
            // A grid of ten by ten, three cells apart: unit 37 stands at 41, 29 and the last one
            // at 47, 47.
            CBuilding* unit = Place(kTurret, 20 + 3 * (i % 10), 20 + 3 * (i / 10));
            for (int slot = 0; slot < 4; ++slot) {
                auto* gun = new CWeapon;
                if (!gun->InitFromTemplate(kGun))
                    std::abort(); // a record the weapon cannot start from measures nothing
                unit->MountObject(gun, slot, 0);
                gun->AfterCreate(-1);
                gun->LoadAmmo(kShell, 0);
                // Set after LoadAmmo so that this count is the one that stays. The slot number
                // serves as the count, which leaves each gun short by a different amount.
                gun->SetRoundCount(slot);
                // Drops the creator's reference now that the gun is mounted; the pointer is not
                // used again.
                gun->Release();
            }
            center->FindOrAddAssignedUnit(unit, i, 0);
        }
        // Unlike the buildings, the carrier gets no position and no Placed flag, because it is
        // handed to the center directly.
        carrier = new CSupplyCarrier;
        carrier->InitFromTemplate(kCarrier);
        carrier->SetOwner(owner);
        carrier->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
    }
    ~SSupplyBase()
    {
        // The carrier goes first because it can still refer to the center and the units. The
        // services and templates are unbound only after the objects are released, as their
        // teardown may still ask for them.
        carrier->DropObjectLinks();
        carrier->Release();
        center->DropObjectLinks();
        center->OnStage(0);
        center->Release();
        // All units leave the stage before the first is released, so none is taken off while
        // another is already gone.
        for (CBuilding* b : units)
            b->OnStage(0);
        for (CBuilding* b : units)
            b->Release();
        ProgramContext().Bind<CActiveWorld>(nullptr);
        owner->ReleaseLists();
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        BindBuildingServices(false);
        BindPlayerServices(false);
        // The record is shared by the whole program. Resetting it lets the next SSupplyBase start
        // from default values.
        GameRecord() = SGameRecord{};
        ResetWorldServices();
        ProgramContext().Bind<CObjectWorld>(nullptr);
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ProgramContext().Bind<CTemplateSource>(nullptr);
    }
    // Creates a building for the owner and appends it to units, whose entries are released in the
    // destructor. The constructor takes the center out again, as it is released separately.
    CBuilding* Place(int32_t ref, int x, int y)
    {
        auto* b = new CBuilding();
        b->InitFromTemplate(ref);
        b->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        b->SetOwner(owner);
        b->SetCellPosition(x, y, 0, 0, 1);
        // Placed is set only once the building has its cell position.
        b->SetFlagBits(ObjectFlag::Alive | ObjectFlag::Placed);
        b->Data().working = 1;
        units.push_back(b);
        return b;
    }
};

void BM_SupplyCenterLoadingPass(benchmark::State& state)
{
    SSupplyBase base;
    base.carrier->SetSupplyCenter(base.center);
    int64_t orders = 0;
    for (auto _ : state) {
        base.center->LoadCarrier(base.carrier);
        // Without this check a broken set-up would time an empty pass and report it as a very fast
        // one.
        if (base.carrier->Orders().GetCount() == 0) {
            state.SkipWithError("the center planned no order: the set-up is not what it measures");
            break;
        }
        orders += base.carrier->Orders().GetCount();
        // Handing the orders back restores the requests, so the next pass meets the same work as
        // the first; the pause keeps this out of the time.
        state.PauseTiming();
        // As a carrier that docked at the center and gave its orders up: the units wait there again.
        for (CSupplyOrder& order : base.carrier->Orders())
            base.center->ReturnServedUnit(base.carrier, order.recipient, order.requestTick);
        // The list is emptied only after the loop over it has ended, and must be empty before the
        // next LoadCarrier or the orders would be counted again.
        base.carrier->Orders().RemoveAll();
        state.ResumeTiming();
    }
    state.counters["orders"] = double(orders) / double(state.iterations());
}
BENCHMARK(BM_SupplyCenterLoadingPass)->Unit(benchmark::kMicrosecond);

void BM_CarrierRoutePlan(benchmark::State& state)
{
    SSupplyBase base;
    int32_t free = 0;
    for (size_t i = 0; i < base.units.size(); ++i) {
        // Scattered: every 37th unit of the grid in turn.
        CSupplyOrder order;
        // 37 shares no factor with 100, so the steps 0, 37, 74, 11, 48 and so on reach each unit
        // exactly once before repeating.
        order.SetRecipient(base.units[(i * 37) % base.units.size()]);
        // Priorities cycle through 0, 1 and 2, giving 34 orders of the first and 33 of each other.
        order.priority = int32_t(i % 3);
        base.carrier->AddOrder(order, 1, &free);
        // The local order lets go of its recipient before it goes out of scope; the carrier has
        // its own entry by then.
        order.SetRecipient(nullptr);
    }
    for (auto _ : state) {
        // The orders are not shuffled again between iterations, so from the second on the plan
        // starts from the list as the previous call left it.
        base.carrier->PlanRoute();
        benchmark::DoNotOptimize(base.carrier->Orders()[0].recipient);
    }
    state.counters["orders"] = double(base.carrier->Orders().GetCount());
    // Empties the list while the recipients still exist, before the base's destructor releases
    // them.
    base.carrier->Orders().RemoveAll();
}
BENCHMARK(BM_CarrierRoutePlan)->Unit(benchmark::kMicrosecond);

} // namespace
