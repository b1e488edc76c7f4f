#pragma once
// A small technology tree in the program's parameter database for the technology tests: race 1
// with chassis, weapons, equipment, buildings and research, plus race-0 ammunition and shields and
// types of other races that must never become available. K(t, v) is version v of table t.

#include "objects/parameters/parameter_files.h"
#include "players/player.h"
#include "players/tech/player_tech.h"
#include "tests/objects/parameters/parameter_fixture.h"
#include "tests/players/players_fixture.h"

#include <map>

namespace techtest {

constexpr int32_t K(int32_t table, int32_t version) { return (table << 16) | version; }

// Research indices.
enum Research : int32_t { Optics, Engines, Armour, Plating, Alien, Hidden };
// Tables.
enum Table : int32_t { Rover, Hover, Gun, Radar, Shell, Shields, Depot, Neutral, Walker, Lab, Laser };

constexpr uint32_t kChassisClass = 0x300101;
constexpr uint32_t kMilitaryChassisClass = 0x1300101;
constexpr uint32_t kWeaponClass = 0x102;
constexpr uint32_t kEquipmentClass = 0x202;

// A record of 64 numbers: the class id in value 0, the given values, research links.
inline SParameterRecord Rec(const char* name, uint32_t classId, std::map<int, int32_t> values,
                            std::vector<const char*> links = {})
{
    std::vector<partest::Value> numbers(64, partest::Value(int32_t{0}));
    numbers[0] = int32_t(classId);
    for (auto [index, value] : values)
        numbers[size_t(index)] = value;
    return partest::Record(name, numbers, links);
}

// A chassis: price, time, hit points 16, armour 18, flag word 21, shield table 27 (Shields),
// highest shield level 28, mount masks 29-32, movement word 43.
inline SParameterRecord Chassis(const char* name, int32_t price, std::vector<const char*> links = {},
                                uint32_t classId = kChassisClass, int32_t movement = 0x08)
{
    return Rec(name, classId,
               {{6, price},
                {7, price / 10},
                {16, 500},
                {18, 20},
                {21, 2},
                {27, K(Shields, 0)},
                {28, 1},
                {29, 0x3},
                {30, 0x5},
                {31, 0},
                {32, 0},
                {43, movement},
                {59, 7}},
               links);
}

inline SParameterFile TechFile()
{
    using partest::Table;
    SParameterFile f;
    auto entry = [&](int32_t race, const char* name, std::vector<const char*> needs) {
        SResearchRecord e;
        e.race = race;
        e.name = name;
        for (const char* n : needs)
            e.requiredNames.push_back(std::string(n));
        f.research.push_back(e);
    };
    entry(1, "Optics", {});
    entry(0, "Engines", {});
    entry(1, "Armour", {"Optics"});
    entry(1, "Plating", {"Armour", "Engines"});
    entry(2, "Alien", {});
    entry(1, "Hidden", {"Optics"});

    f.tables.push_back(Table(
        1, 1, {Chassis("Rover", 100), Chassis("RoverMk2", 150, {"Armour"}), Chassis("RoverMk3", 200, {"Plating"})}));
    f.tables.push_back(Table(1, 1, {Chassis("Hover", 300, {"Engines"}, kChassisClass, 0x10)}));
    // Weapons: mount mask 18, ammunition 28, weapon kind 29, target bits 30, range bonus 31.
    f.tables.push_back(Table(
        1, 2,
        {Rec("Gun", kWeaponClass, {{6, 20}, {7, 2}, {18, 0x3}, {28, K(Shell, 0)}, {29, 1}, {30, 1}, {31, 2}, {39, 4}}),
         Rec("GunMk2", kWeaponClass,
             {{6, 30}, {7, 3}, {18, 0x3}, {28, K(Shell, 0)}, {29, 1}, {30, 3}, {31, 2}, {39, 4}}, {"Optics"})}));
    f.tables.push_back(Table(1, 6, {Rec("Radar", kEquipmentClass, {{6, 5}, {7, 1}, {18, 0x5}})}));
    // Ammunition: interval 30, range 31, HP damage 35, EL damage 36.
    f.tables.push_back(Table(0, 3,
                             {Rec("Shell", 0x10401, {{30, 10}, {31, 8}, {35, 40}, {36, 5}}),
                              Rec("ShellMk2", 0x10401, {{30, 10}, {31, 9}, {35, 60}, {36, 5}}, {"Optics"})}));
    // Shield generators: price first.
    f.tables.push_back(Table(0, 7,
                             {partest::Record("Shield0", {50, 100, 10, 0, 0}),
                              partest::Record("Shield1", {80, 200, 10, 0, 0}, {"Armour"}),
                              partest::Record("Shield2", {120, 300, 10, 0, 0}, {"Plating"})}));
    f.tables.push_back(
        Table(1, 4, {Rec("Depot", 0x10101, {{6, 900}}), Rec("DepotMk2", 0x10101, {{6, 950}}, {"Optics"})}));
    f.tables.push_back(Table(0, 1, {Chassis("Neutral", 10)}));
    f.tables.push_back(Table(2, 1, {Chassis("Walker", 10)}));
    f.tables.push_back(Table(1, 4, {Rec("Lab", 0x10101, {{6, 700}}, {"Optics"})}));
    f.tables.push_back(Table(1, 2, {Rec("Laser", kWeaponClass, {{6, 60}, {18, 0x3}, {29, 1}}, {"Hidden"})}));
    return f;
}

// Loads a parameter file into the program's database and makes it the objects' template source.
inline void LoadProgramDatabase(const SParameterFile& file)
{
    StartParameterDatabase();
    partest::CBytesStream stream(partest::Write(file));
    ParameterDatabase().ReadParameterFile(stream);
    ParameterDatabase().FinishLoad();
}

// The player tests' worlds and players, with the technology tree as the program's database.
class TechTest : public playertest::PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        LoadProgramDatabase(TechFile());
        tech.BuildAvailableTypes(nullptr, 1);
    }
    void TearDown() override
    {
        CPlayerTech::SetDesignNamer(nullptr);
        StopParameterDatabase();
        PlayersTest::TearDown();
    }

    CPlayerTech tech;
};

} // namespace techtest
