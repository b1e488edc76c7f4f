// Weapons: the firing-solution evaluation against targets 5, 10 and 20 tiles away while the
// target moves every few checks (with the share of answers the cache gave), and one game tick of
// 200 weapons at fire at will searching for targets.
#include "objects/active/active.h"
#include "tests/objects/active/active_fakes.h"
#include "tests/objects/object_fakes.h"
#include "weapons/weapon.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace objtest;

constexpr int32_t kGun = 0x20000;
constexpr int32_t kShell = 0x30000;
constexpr int32_t kHull = 0x10000;

class Carrier : public CActive {
public:
    // Both pointers are borrowed: the scene that placed this carrier keeps the player and the
    // enemy alive for as long as they are set here.
    CWorldPlayer* owner = nullptr;
    CGameObject* nearest = nullptr;
    CWorldPlayer* GetOwner() override { return owner; }
    void GetMountPoint(CGameObject*, SMapOffset* out) override { *out = {0, 0, 100}; }
    void GetMountPointAngles(CGameObject*, int8_t* c, uint8_t* w) override
    {
        *c = 0;
        *w = 128;
    }
    // The search arguments are ignored. The answer carries one reference added for the caller;
    // null means no enemy and adds none.
    CGameObject* FindNearestEnemy(uint32_t, int) override
    {
        if (nearest != nullptr)
            nearest->AddRef(); // as the real search does
        return nearest;
    }
};

// The services, worlds and players are members, so they are still alive while the destructor body
// lets go of the objects and the land that use them. The constructor registers all templates
// before Place or Arm asks for one by reference.
struct SWeaponsScene {
    FakeServices services;
    FakeWorld world;
    FakeActiveWorld players;
    FakePlayer red;
    FakePlayer blue;
    std::vector<Carrier*> objects;
    CWorld* land = nullptr;

    SWeaponsScene()
    {
        // A flat 128 x 128-tile land the lines of fire march over.
        std::memset(Planes().terrainKey, 0x11, sizeof Planes().terrainKey); // no terrain files needed
        land = new CWorld();
        land->NewLand(128, 128, 0, 0);
        SetWorldSlot(0, land);
        SetCurrentWorld(land);
        blue.number = 1;
        // Only red is given an enemy: blue's bit goes into red's mask, while blue's own mask stays
        // as it was.
        red.enemies = blue.Bit();
        // The table is indexed by the upper half of a template reference: 0x30000 >> 16 is 3, so
        // entry 3 names the shell.
        red.best[kShell >> 16] = kShell;
        services.AddMesh("gun").slots[0] = {0, -100, 40};
        services.AddMesh("hull").height = 200;
        services.AddRecord(kHull, "Hull", "hull", ClassId::Unit);
        FakeRecord& gun = services.AddRecord(kGun, "Gun", "gun", ClassId::Weapon);
        gun.numbers[WeaponValue::ScanRange] = 24;
        gun.numbers[EquipmentValue::TurnSpeed] = 8;
        gun.numbers[EquipmentValue::PitchSpeed] = 4;
        gun.numbers[WeaponValue::ElevationTolerance] = 12;
        gun.numbers[WeaponValue::BarrelCount] = 1;
        gun.numbers[WeaponValue::DefaultAmmo] = kShell;
        gun.numbers[WeaponValue::Kind] = 1;
        gun.numbers[WeaponValue::TargetClasses] = 1;
        gun.numbers[WeaponValue::Range] = 20;
        gun.numbers[WeaponValue::ReloadTime] = 20;
        gun.numbers[WeaponValue::MagazineSize] = 10;
        gun.numbers[WeaponValue::FireEffect] = -1;
        gun.numbers[WeaponValue::PitchLimit] = 40;
        FakeRecord& shell = services.AddRecord(kShell, "Shell", "", ClassId::Projectile);
        shell.numbers[AmmoValue::RoundType] = -1;
        shell.numbers[AmmoValue::Fire] = 4;
        shell.numbers[AmmoValue::HPHit] = 60;
    }
    // Links are cut before the scene drops its own reference, because carriers, weapons and
    // targets can hold one another and would otherwise keep each other alive.
    ~SWeaponsScene()
    {
        for (Carrier* object : objects) {
            object->ReleaseLinks(0);
            object->Release();
        }
        // Both global pointers are cleared before the land is deleted, so neither is left pointing
        // at freed memory.
        SetCurrentWorld(nullptr);
        SetWorldSlot(0, nullptr);
        delete land;
        DeleteAllCellLists();
    }
    // Takes map units, 256 to a tile: 0x2080 is 32 * 256 + 128, the middle of tile 32. The casts
    // to 16 bits wrap from 65536 on. The scene keeps the reference from new, so the returned
    // pointer is borrowed and must not be released by the caller.
    Carrier* Place(FakePlayer& player, int x, int y)
    {
        auto* object = new Carrier;
        object->InitFromTemplate(kHull);
        object->owner = player.AsOwner();
        object->SetPosition({uint16_t(x), uint16_t(y), 2048}, {}, 0);
        object->SetFlagBits(ObjectFlag::Alive | ObjectFlag::Placed);
        objects.push_back(object);
        return object;
    }
    // Once mounted, the weapon is held by the carrier's mount, so the reference from new is given
    // back here. The returned pointer stays good only while the carrier keeps the weapon.
    CWeapon* Arm(Carrier* carrier)
    {
        auto* weapon = new CWeapon;
        weapon->InitFromTemplate(kGun);
        carrier->MountObject(weapon, 0, 0);
        weapon->AfterCreate(-1);
        weapon->Release();
        return weapon;
    }
};

// One evaluation per engagement check; the target moves by a quarter tile every third check.
void BM_EvaluateSolution(benchmark::State& state)
{
    SWeaponsScene scene;
    const int tiles = int(state.range(0));
    Carrier* carrier = scene.Place(scene.red, 0x2080, 0x2080);
    CWeapon* weapon = scene.Arm(carrier);
    Carrier* target = scene.Place(scene.blue, 0x2080 + tiles * 256, 0x2080);
    SMapPosition origin;
    int heading = 0;
    // Taken once, outside the timed loop: the carrier does not move in this benchmark, so the
    // origin and heading hold for all checks.
    weapon->GetFireOrigin(&origin, &heading);
    // The counters are static and run on across benchmark runs, so their starting values are noted
    // here and subtracted at the end.
    const uint64_t hits = CWeapon::s_solutionCacheHits;
    const uint64_t calls = CWeapon::s_solutionEvaluations;
    int check = 0;
    for (auto _ : state) {
        if (++check % 3 == 0) {
            SMapPosition p = target->GetPosition();
            // The offset goes up in steps of 64 and starts over after eight: check 3 gives 64,
            // check 21 gives 448, check 24 gives 0 again. Between two moves three checks in a row
            // see the same position.
            p.y = uint16_t(0x2080 + ((check / 3) % 8) * 64);
            target->SetPosition(p, {}, 0);
        }
        benchmark::DoNotOptimize(weapon->TestFireAt(target, origin, heading));
    }
    const double evaluated = double(CWeapon::s_solutionEvaluations - calls);
    // With no evaluation counted the rate is reported as 0 instead of dividing by zero.
    state.counters["cache_hit_rate"] = evaluated > 0 ? double(CWeapon::s_solutionCacheHits - hits) / evaluated : 0.0;
}
BENCHMARK(BM_EvaluateSolution)->Arg(5)->Arg(10)->Arg(20);

// One tick of 200 weapons at fire at will whose carriers each offer an enemy 12 tiles away; the
// searches are spread over the 41-tick pace as a running game spreads them.
void BM_SearchTarget(benchmark::State& state)
{
    SWeaponsScene scene;
    std::vector<CWeapon*> weapons;
    Carrier* enemy = scene.Place(scene.blue, 0x8080, 0x8080);
    for (int i = 0; i < 200; ++i) {
        // Twenty carriers to a row, 16 units apart, and ten rows 64 units apart. The first column
        // stands 12 tiles off in x, the last one 19 * 16 = 304 units nearer.
        Carrier* carrier = scene.Place(scene.red, 0x8080 - 12 * 256 + (i % 20) * 16, 0x8080 + (i / 20) * 64);
        carrier->nearest = enemy;
        CWeapon* weapon = scene.Arm(carrier);
        weapon->SetFireMode(1);
        // Weapon i is run i % 41 ticks ahead: weapon 40 by 40 ticks, weapon 41 by none. With 200
        // weapons each of the 41 phases holds four or five of them, so no timed tick has all the
        // searches at once.
        for (int t = 0; t < i % 41; ++t)
            weapon->Tick(0);
        weapons.push_back(weapon);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Untimed: a weapon that holds a target is switched out of mode 1 and back in, so that the
        // timed ticks go on measuring weapons that search. Weapons without a target are left
        // untouched.
        for (CWeapon* weapon : weapons)
            if (weapon->GetTarget() != nullptr)
                weapon->SetFireMode(0), weapon->SetFireMode(1);
        state.ResumeTiming();
        for (CWeapon* weapon : weapons)
            weapon->Tick(0);
    }
}
BENCHMARK(BM_SearchTarget)->Unit(benchmark::kMicrosecond);

} // namespace
