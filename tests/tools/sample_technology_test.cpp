// The sample race's technology from the sample parameter file: what a player of race 1 has at
// the start, what research brings, and a few designs built from it.
#include "build_config.h"
#include "core/io/files/file_system.h"
#include "objects/parameters/parameter_files.h"
#include "players/tech/player_tech.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SampleTechnologyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.MountPattern(TORVANE_DEFAULT_DATA_DIR, ">");
        StartParameterDatabase();
        ASSERT_EQ(OpenParameterFile(nullptr, &files), 1);
        tech.BuildAvailableTypes(nullptr, 1);
    }
    void TearDown() override { StopParameterDatabase(); }

    static int32_t Ref(const char* name) { return ParameterDatabase().FindRecordByName(name); }
    static int32_t Research(const char* name) { return ParameterDatabase().FindDataByName(name); }
    static std::vector<std::string> Names(const CSortedIntList& list)
    {
        std::vector<std::string> names;
        for (int32_t key : list) {
            const CTemplateRecord* record = ParameterDatabase().GetRecord(key);
            names.push_back(record && record->GetName() ? record->GetName() : "?");
        }
        return names;
    }
    using Names_ = std::vector<std::string>;

    CFileSystem files;
    CPlayerTech tech;
};

TEST_F(SampleTechnologyTest, TheRaceStartsWithItsBaseTypesAndResearchBringsTheRest)
{
    EXPECT_EQ(Names(tech.chassisTypes), (Names_{"ScoutRover", "GunTank", "Builder"}));
    EXPECT_EQ(Names(tech.weaponTypes), (Names_{"LightCannon", "FlareLauncher"}));
    EXPECT_EQ(Names(tech.ammunitionTypes), (Names_{"CannonShell"}));
    EXPECT_EQ(Names(tech.shieldTypes), (Names_{"LightShield"}));
    // The race's buildings; the copulas belong to every race and are no player's to order.
    EXPECT_EQ(Names(tech.buildingTypes),
              (Names_{"Headquarters", "Barracks", "Factory", "PowerPlant", "Extractor", "Accumulator", "Gate",
                      "GunTower", "FieldRadar", "LandingZone", "Airport", "Recycler"}));
    // Only the root of the research graph is open at the start; it opens flight control.
    EXPECT_TRUE(tech.availableResearch.Contains(Research("Engineering")));
    EXPECT_FALSE(tech.availableResearch.Contains(Research("FlightControl")));
    EXPECT_FALSE(tech.availableResearch.Contains(Research("HeavyCannonResearch")));

    // Three designs: a scout, a tank with a cannon and its shield, and a gunship the player must
    // research first.
    CUnitDesign scout;
    scout.templateRef = Ref("ScoutRover");
    CUnitDesign tank;
    tank.templateRef = Ref("GunTank");
    tank.parts[0][0] = Ref("LightCannon");
    tank.shieldIndex = 0;
    CUnitDesign gunship;
    gunship.templateRef = Ref("Gunship");
    gunship.parts[0][0] = Ref("FlareLauncher");
    int32_t ids[3];
    EXPECT_EQ(tech.AddDesign(scout, &ids[0]), 1);
    EXPECT_EQ(tech.AddDesign(tank, &ids[1]), 1);
    EXPECT_EQ(tech.AddDesign(gunship, &ids[2]), 0);
    EXPECT_EQ(tech.FindDesign(ids[0])->flags, 0x21u) << "a civil ground unit";
    EXPECT_EQ(tech.FindDesign(ids[1])->flags, 0x111u) << "armed, delivered at a landing zone";
    EXPECT_EQ(tech.FindDesign(ids[1])->price, 900u + 150 + 300);

    tech.CompleteResearch(Research("Engineering"));
    EXPECT_TRUE(tech.availableResearch.Contains(Research("FlightControl")));
    EXPECT_TRUE(tech.availableResearch.Contains(Research("ArmourPlating")));
    tech.CompleteResearch(Research("FlightControl"));
    EXPECT_EQ(Names(tech.chassisTypes),
              (Names_{"ScoutRover", "GunTank", "Gunship", "Builder", "SupplyCarrier", "Repairer", "Minelayer", "Lifter"}));
    EXPECT_EQ(Names(tech.weaponTypes), (Names_{"LightCannon", "FlareLauncher", "RepairArm", "LiftHook"}));
    EXPECT_EQ(Names(tech.shieldTypes), (Names_{"HeavyShield"}));
    // Flight control also brings the long-range strikes: the silo's missile and the bomb.
    EXPECT_EQ(Names(tech.ammunitionTypes), (Names_{"CannonShell", "Missile", "Bomb"}));
    EXPECT_TRUE(tech.buildingTypes.Contains(Ref("BombingControl")));
    ASSERT_NE(tech.FindDesign(ids[2]), nullptr) << "the gunship is registered once it can be built";
    EXPECT_EQ(tech.FindDesign(ids[2])->flags & 7u, 4u) << "a flying unit";
    EXPECT_EQ(tech.FindDesign(ids[1])->shieldIndex, 1);

    EXPECT_TRUE(tech.availableResearch.Contains(Research("HeavyCannonResearch")));
    tech.CompleteResearch(Research("HeavyCannonResearch"));
    EXPECT_EQ(tech.FindDesign(ids[1])->templateRef, Ref("GunTankMk2"));
    EXPECT_EQ(tech.FindDesign(ids[1])->parts[0][0], Ref("HeavyCannon"));
    EXPECT_EQ(tech.FindDesign(ids[1])->price, 1100u + 400 + 700);

    SDesignFigures figures;
    tech.GetDesignFigures(*tech.FindDesign(ids[1]), &figures);
    EXPECT_EQ(figures.hitPoints, 3000);
    EXPECT_EQ(figures.groundFlag, 1);
    EXPECT_EQ(figures.groundHpDamage, 75); // 150 a shot, a shot every 20 + 20 ticks
    EXPECT_EQ(figures.groundRange, 8);
    EXPECT_EQ(figures.airFlag, 0);
}

} // namespace
