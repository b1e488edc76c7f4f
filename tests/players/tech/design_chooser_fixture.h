#pragma once
// A computer player of race 1 in one world, with a small technology tree for the design chooser
// tests: two combat chassis, a builder, a carrier and a mine layer, a ground and an air weapon,
// one ammunition type with a researched version, ability and repair equipment, and researches
// for costs, cycles and plans. A fake computer player answers the chooser's questions.

#include "objects/parameters/parameter_files.h"
#include "objects/system/random_streams.h"
#include "players/player.h"
#include "players/production/production_values.h"
#include "players/tech/computer_player_view.h"
#include "players/tech/design_chooser.h"
#include "players/tech/player_tech.h"
#include "tests/players/tech/tech_fixture.h"
#include "world/world_list.h"

#include <map>
#include <string>

namespace choosertest {

using techtest::K;
using techtest::Rec;

// Research indices.
enum Research : int32_t {
    Basics, Optics, Alien, Locked, Behind, CycleA, CycleB, Shared, Left, Right, Top, Self,
    Plan1, Plan2, Answer, Threat, Plan3
};
// Tables.
enum Table : int32_t {
    Tank, Walker, Cannon, Flak, Shell, Scanner, Repair, Builder, Carrier, Layer, Depot, Shields, AlienTank,
    NeutralChassis
};

constexpr uint32_t kUnitClass = 0x300101;

// A chassis: hit points 16, armour 18, flag word 21 (bit 0: design flag 0x100), mount masks 29
// and 30, movement word 43; ticks per tile in the production word 4, world values in word 17.
constexpr int32_t kBothWorldValues = ProductionValue::WorldValue0.Encode(1) | ProductionValue::WorldValue1.Encode(1);
inline SParameterRecord ChassisRecord(const char* name, uint32_t classId, std::map<int, int32_t> values,
                                      std::vector<const char*> links = {})
{
    std::map<int, int32_t> all = {{6, 100}, {7, 10}, {16, 1000}, {18, 20}, {21, 1}, {27, -1},
                                  {29, 0x3}, {43, 0x08}, {ProductionValue::ProductionWord, ProductionValue::TileTime.Encode(5)},
                                  {ProductionValue::WorldWord, kBothWorldValues}};
    for (auto [index, value] : values)
        all[index] = value;
    return Rec(name, classId, all, links);
}

// A weapon: mount mask 18, sub-part mask 19, barrels 26, ammunition 28, kind 29, target bits 30,
// range bonus 31, HP and EL bonus 33 and 34, fire mode 35, interval 36, hold flag 37, reload 38,
// magazine 39.
inline SParameterRecord WeaponRecord(const char* name, std::map<int, int32_t> values)
{
    std::map<int, int32_t> all = {{6, 20}, {7, 2}, {18, 0x3}, {26, 1}, {28, K(Shell, 0)}, {29, 1}, {30, 1},
                                  {31, 2}, {33, 5}, {34, 1}, {36, 9}, {38, 20}, {39, 4}};
    for (auto [index, value] : values)
        all[index] = value;
    return Rec(name, 0x102, all);
}

inline SParameterFile ChooserFile()
{
    using partest::Table;
    SParameterFile f;
    auto entry = [&](int32_t race, const char* name, int32_t cost, std::vector<const char*> needs) {
        SResearchRecord e;
        e.race = race;
        e.name = name;
        e.cost = e.campaignCost = cost;
        e.time = e.campaignTime = 1;
        for (const char* n : needs)
            e.requiredNames.push_back(std::string(n));
        f.research.push_back(e);
    };
    entry(0, "Basics", 100, {});
    entry(1, "Optics", 200, {"Basics"});
    entry(2, "Alien", 50, {});
    entry(1, "Locked", 10, {});
    entry(1, "Behind", 30, {"Locked"});
    entry(1, "CycleA", 100, {"CycleB"});
    entry(1, "CycleB", 100, {"CycleA"});
    entry(1, "Shared", 40, {});
    entry(1, "Left", 5, {"Shared"});
    entry(1, "Right", 6, {"Shared"});
    entry(1, "Top", 7, {"Left", "Right"});
    entry(1, "Self", 1, {"Self"});
    entry(1, "Plan1", 1, {});
    entry(1, "Plan2", 1, {});
    entry(1, "Answer", 1, {});
    entry(1, "Threat", 1, {});
    entry(1, "Plan3", 1, {"Locked"});

    f.tables.push_back(Table(1, 1,
                             {ChassisRecord("Tank", kUnitClass, {}),
                              ChassisRecord("TankMk2", kUnitClass, {{16, 1500}}, {"Optics"})}));
    f.tables.push_back(Table(1, 1, {ChassisRecord("Walker", kUnitClass,
                                                  {{16, 600},
                                                   {18, 10},
                                                   {30, 0x3},
                                                   {ProductionValue::WorldWord, ProductionValue::WorldValue0.Encode(1)},
                                                   {ProductionValue::ProductionWord, 0}})}));
    f.tables.push_back(Table(1, 2, {WeaponRecord("Cannon", {})}));
    f.tables.push_back(Table(1, 2, {WeaponRecord("Flak", {{30, 2}, {35, 1}, {26, 2}, {36, 4}, {38, 0}, {39, 8}})}));
    f.tables.push_back(Table(0, 3,
                             {Rec("Shell", 0x10401, {{23, 1}, {31, 8}, {35, 40}, {36, 5}}),
                              Rec("ShellMk2", 0x10401, {{23, 1}, {31, 9}, {35, 60}, {36, 5}}, {"Optics"})}));
    f.tables.push_back(Table(1, 6, {Rec("Scanner", 0x402, {{6, 5}, {18, 0x3}, {22, 4}})}));
    f.tables.push_back(Table(1, 6, {Rec("Repair", 0x202, {{6, 5}, {18, 0x3}, {22, 1}})}));
    f.tables.push_back(Table(1, 1, {ChassisRecord("Builder", 0xb00101, {{29, 0}})}));
    f.tables.push_back(Table(1, 1, {ChassisRecord("Carrier", 0x700101, {{29, 0}})}));
    f.tables.push_back(Table(1, 1, {ChassisRecord("Layer", 0x1300101, {{29, 0}})}));
    f.tables.push_back(Table(1, 4, {Rec("Depot", 0x10101, {{6, 900}})}));
    f.tables.push_back(Table(0, 7, {partest::Record("Shield0", {50, 100, 10, 0, 0})}));
    f.tables.push_back(Table(2, 1, {ChassisRecord("AlienTank", kUnitClass, {})}));
    f.tables.push_back(Table(0, 1, {ChassisRecord("NeutralChassis", kUnitClass, {})}));
    return f;
}

// A computer player whose answers the tests set.
class FakeComputer : public CRefPersistent, public CComputerPlayerView {
public:
    uint32_t GetClassId() const override { return 0; }
    int AcceptsAlliances() override { return accepts; }
    uint32_t GetSecondFeatureWord() override { return features; }
    CWorldPlayer* GetEnemyWorldPlayer() override { return enemy; }
    int ClassifyDesign(int32_t designId) override
    {
        const auto found = categories.find(designId);
        return found != categories.end() ? found->second : -1;
    }
    void CountEnemyUnits(int32_t* flying, int32_t* other) override
    {
        *flying = enemyFlying;
        *other = 0;
    }
    void CountGroundUnitsByTargets(int32_t* airOnly, int32_t* groundOnly, int32_t* both) override
    {
        *airOnly = ownAirOnly;
        *groundOnly = ownGroundOnly;
        *both = 0;
    }
    int32_t CountUnitsInLists4And7() override { return lists4And7; }

    int accepts = 0;
    uint32_t features = 0;
    CWorldPlayer* enemy = nullptr;
    std::map<int32_t, int> categories;
    int32_t enemyFlying = 0;
    int32_t ownAirOnly = 0;
    int32_t ownGroundOnly = 0;
    int32_t lists4And7 = 0;
};

class ChooserTest : public playertest::PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        techtest::LoadProgramDatabase(ChooserFile());
        world = EnterWorld(0, 0, 0, 64, 64);
        SetCurrentWorld(world);
        me = MakeRacePlayer(1, 1);
        chooser = me->GetDesignChooser();
        here = me->GetWorldPlayer(0);
    }
    void TearDown() override
    {
        SetCurrentWorld(nullptr);
        StopParameterDatabase();
        PlayersTest::TearDown();
    }

    // A computer player of the race in the slot of its index, with the technology of its race.
    CPlayer* MakeRacePlayer(int index, int32_t race)
    {
        CPlayer* player = EnterPlayer(index);
        player->race = race;
        player->tech->BuildAvailableTypes(player, race);
        return player;
    }
    // A player of race 1 outside the worlds, as the saved-form tests save it (the caller's
    // reference).
    static CPlayer* SavedPlayer()
    {
        auto* player = new CPlayer;
        player->race = 1;
        player->playerType = CPlayer::kComputerPlayerType;
        player->tech->BuildAvailableTypes(player, 1);
        return player;
    }
    // Gives the world player a fake computer player (the world player holds it).
    FakeComputer* Steer(CWorldPlayer* worldPlayer)
    {
        auto* computer = new FakeComputer;
        worldPlayer->aiPlayer = computer;
        return computer;
    }
    // Sets the shared seed; Draws(n) is the value of the n-th draw after it, by the generator's
    // own formula.
    void Seed(uint32_t seed)
    {
        RandomStates().state[RandomStream::Game] = seed;
        seedValue = seed;
    }
    uint32_t SeedAfter(int draws) const
    {
        uint32_t s = seedValue;
        for (int i = 0; i < draws; ++i)
            s = s * 214013u + 2531011u;
        return s;
    }
    uint32_t Draw(int n) const { return (SeedAfter(n) >> 16) & 0x7FFF; }
    uint32_t SeedNow() const { return RandomStates().state[RandomStream::Game]; }

    const CUnitDesign* Design(int32_t id) const { return me->tech->FindDesign(id); }

    CWorld* world = nullptr;
    CPlayer* me = nullptr;
    CDesignChooser* chooser = nullptr;
    CWorldPlayer* here = nullptr;
    uint32_t seedValue = 0;
};

} // namespace choosertest
