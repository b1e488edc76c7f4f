// Golden trajectories: every kind flown tick by tick over a small world with a hill and a lake,
// each tick's position, pose and kind compared with a checked-in table (one for the unguided
// kinds, one for the steering kinds). Any change of
// the fixed-point, rounding or ordering rules shows here as the first line that differs. After a
// deliberate change, run the test once with TORVANE_WRITE_FIXTURES=1 to write the table anew and
// check the difference in.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/weapons/projectile_fixture.h"
#include "weapons/projectiles/flight_geometry.h"

namespace projectile_trajectory_test {

using namespace projtest;

// The path points into the source tree, so a table that ExpectTable writes replaces the checked-in
// file itself.
std::filesystem::path TablePath(const char* name)
{
    return std::filesystem::path(TORVANE_SOURCE_DIR) / "tests/weapons/data" / name;
}

class ProjectileTrajectoryTest : public ProjectileTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, because everything below writes into the map planes and shot
        // records it provides.
        ProjectileTest::SetUp();
        // A hill rising toward the middle and a lake in the south-east.
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // The distance is counted along the axes, so the hill is a pyramid: 600 above
                // kGround at tile (24, 24), 200 at ten tiles and 0 from fifteen tiles on. The max
                // keeps the far tiles from sinking below kGround.
                const int d = std::abs(x - 24) + std::abs(y - 24);
                SetGround(x, y, uint16_t(kGround + std::max(0, 600 - 40 * d)));
            }
        }
        for (int y = 40; y < 50; ++y) {
            for (int x = 40; x < 50; ++x) {
                uint32_t& word = Planes().tileWord[TileIndex(x, y)];
                // Just the class bits are replaced; the other bits of the tile word stay. The hill
                // ends well before these tiles, so the ground is still kGround and the water
                // stands 120 above it.
                word = (word & ~TileWord::kClassMask) | TileWord::kClassDeep;
                Planes().waterHeight[TileIndex(x, y)] = kGround + 120;
            }
        }
        ShotRecord(7).numbers[ProjectileValue::Speed] = 96;
        ShotRecord(10).numbers[ProjectileValue::Speed] = 200;
        ShotRecord(8).numbers[ProjectileValue::Speed] = 37;
        ShotRecord(4).numbers[ProjectileValue::Speed] = 150;
    }
    // Flies the projectile out, a line per tick.
    static void Record(std::ostringstream& out, const char* name, CProjectile* p)
    {
        // The limit of 400 ends a flight that does not leave the world by itself. State is read
        // after the tick, so the tick that takes the projectile out of the world still gets its
        // line, ending in 0. The projectile is dropped at the end and the caller must not use it
        // again.
        for (int tick = 0; tick < 400 && InWorld(p); ++tick) {
            p->Tick(0);
            const SMapPosition& at = p->GetPosition();
            const SDirection& pose = p->GetDirection();
            // The int() makes the angles print as numbers even where their type is a
            // character-sized one.
            out << name << ' ' << tick << ' ' << at.x << ' ' << at.y << ' ' << at.z << ' ' << int(pose.heading) << ' '
                << int(pose.tilt) << ' ' << p->GetFlightKind() << ' ' << (InWorld(p) ? 1 : 0) << '\n';
        }
        Drop(p);
    }
    // Compares the flights with the checked-in table (written anew with TORVANE_WRITE_FIXTURES=1).
    static void ExpectTable(const std::string& table, const char* name)
    {
        // A writing run does not stop here: it goes on to read the new file back and compare, so
        // the length check at the end applies to it too.
        if (const char* write = std::getenv("TORVANE_WRITE_FIXTURES"); write != nullptr && write[0] == '1') {
            std::filesystem::create_directories(TablePath(name).parent_path());
            // The stream is a temporary that closes at the end of this statement, so the whole
            // table is on disk before it is opened for reading.
            std::ofstream(TablePath(name)) << table;
        }
        std::ifstream in(TablePath(name));
        ASSERT_TRUE(in.good()) << TablePath(name);
        std::istringstream got(table);
        std::string expected;
        std::string actual;
        int line = 0;
        while (std::getline(in, expected)) {
            ++line;
            // The assertions leave at the first difference, since the lines after it mostly follow
            // from it.
            ASSERT_TRUE(std::getline(got, actual)) << "the flights end early at line " << line << ": " << expected;
            ASSERT_EQ(actual, expected) << "line " << line;
        }
        // The loop follows the table, so extra flight lines show up here. The count of lines keeps
        // an empty or cut-off table from passing.
        EXPECT_FALSE(std::getline(got, actual)) << "the flights go on past the table: " << actual;
        EXPECT_GT(line, 100);
    }
};

TEST_F(ProjectileTrajectoryTest, EveryUnguidedKindFliesItsGoldenPath)
{
    // The blocks run in the order of the table's lines, and each projectile is dropped before the
    // next is made. Moving a block moves its lines in the table.
    std::ostringstream out;
    {
        CProjectile* p = Make(2, {1000, 1200, kGround + 300}, {0, 45, 0}, 50, 40);
        p->Start({9000, 7000, kGround + 400});
        Record(out, "arc-raised", p);
    }
    {
        const SMapPosition from{2000, 12000, kGround + 500};
        const SMapPosition to{12000, 12500, kGround};
        // The tilt is worked out from the way to the target, 10000 by 500 across and 500 down, so
        // the launch pose already points along the straight line.
        CProjectile* p = Make(2, from, {0, uint8_t(ElevationOf(-500, Dist2(10000, 500))), 0}, 50, 60);
        p->Start(to);
        Record(out, "arc-straight", p);
    }
    {
        CProjectile* p = Make(7, {15000, 2000, kGround + 50}, {0, 25, 0}, 50, 50);
        p->Start({3000, 9000, kGround});
        Record(out, "lobbed", p);
    }
    {
        CProjectile* p = Make(10, {500, 6200, kGround + 900}, {}, 50, 60);
        p->Start({14000, 6400, kGround + 100});
        Record(out, "straight", p);
    }
    {
        // This one gets no Start and falls from where it was made. The point lies over tile (23,
        // 24), one tile from the hilltop, where the ground is 560 above kGround.
        CProjectile* p = Make(8, {6100, 6150, kGround + 1500});
        Record(out, "falling", p);
    }
    {
        CProjectile* p = Make(4, {1500, 14000, kGround}, {0, 48, 0}, 50, 80);
        // The target lies in lake tile (44, 44), at the height of the water surface.
        p->Start({11500, 11500, kGround + 120});
        Record(out, "vertical", p);
    }
    {
        // These values stay in the record for the rest of the test, so this block must come after
        // the vertical flight, which uses the same record.
        ShotRecord(4).numbers[ProjectileValue::MulHit] = 1;
        ShotRecord(4).numbers[ProjectileValue::BlastRadius] = 3;
        auto* p = new CProjectile;
        ASSERT_EQ(p->InitFromTemplate(kShots + 4), 1);
        p->LaunchDive({3000, 3000, kGround + 3000}, {6200, 6100, kGround}, nullptr, 0);
        Record(out, "dive-blast", p);
    }
    ExpectTable(out.str(), "projectile_trajectories.txt");
}

TEST_F(ProjectileTrajectoryTest, EverySteeringKindFliesItsGoldenPath)
{
    std::ostringstream out;
    // The speeds go into the records before any projectile of these kinds is made.
    ShotRecord(3).numbers[ProjectileValue::Speed] = 110;
    ShotRecord(5).numbers[ProjectileValue::Speed] = 90;
    ShotRecord(6).numbers[ProjectileValue::Speed] = 70;
    {
        CProjectile* p = Make(3, {1500, 1500, kGround + 700}, {200, 12, 0}, 50, 50);
        p->Start({11000, 9000, kGround + 100});
        Record(out, "guided-point", p);
    }
    {
        // Record 3 is changed for this flight alone; the value 1 set at the end of the block is
        // what the decoyed flight below runs with.
        ShotRecord(3).numbers[ProjectileValue::Auto] = 3;
        CDummyTarget* target = Dummy({12000, 3000, kGround + 900});
        target->flying = true;
        target->SetHitPoints(1000);
        Planes().flightMask[TileIndex(12000 >> 8, 3000 >> 8)] = 1;
        CProjectile* p = Make(3, {2000, 9000, kGround + 300}, {0, 20, 0}, 50, 60);
        p->SetTarget(target, -1);
        Record(out, "homing", p);
        // The target is dropped after its projectile, which was handed a pointer to it.
        Drop(target);
        ShotRecord(3).numbers[ProjectileValue::Auto] = 1;
    }
    {
        CDummyTarget* target = Dummy({9000, 14000, kGround + 600});
        target->flying = true;
        target->SetHitPoints(1000);
        Planes().flightMask[TileIndex(9000 >> 8, 14000 >> 8)] = 1;
        CProjectile* p = Make(5, {3000, 6000, kGround + 600}, {96, 0, 0}, 50, 60);
        p->SetTarget(target, -1);
        // The target is gone after 30 ticks: the rest of the way the missile coasts.
        for (int tick = 0; tick < 30 && InWorld(p); ++tick) {
            p->Tick(0);
            const SMapPosition& at = p->GetPosition();
            out << "tracking " << tick << ' ' << at.x << ' ' << at.y << ' ' << at.z << ' '
                << int(p->GetDirection().heading) << ' ' << int(p->GetDirection().tilt) << ' ' << p->GetFlightKind()
                << '\n';
        }
        // Clearing the flag leaves the object itself in place until the missile is dropped. The
        // coasting lines count their ticks from 0 again.
        target->ClearFlagBits(ObjectFlag::Alive);
        Record(out, "coasting", p);
        Drop(target);
    }
    {
        // A fixed state of the random stream makes the numbers drawn from it the same in every
        // run.
        RandomStates().state[RandomStream::Game] = 12345;
        CProjectile* p = Make(6, {7000, 7000, kGround + 1200}, {30, 20, 0}, 0, 30);
        p->Start({});
        Record(out, "decoy", p);
    }
    {
        RandomStates().state[RandomStream::Game] = 777;
        CProjectile* missile = Make(3, {1000, 12000, kGround + 900}, {64, 0, 0}, 50, 60);
        missile->Start({15000, 12000, kGround + 900});
        missile->Tick(0);
        CProjectile* decoy = Make(6, {5000, 12500, kGround + 900}, {160, 10, 0}, 0, 30);
        decoy->SetTarget(missile, -1);
        // The missile moves before the decoy in each round, and the table depends on that order.
        // The decoy may leave first; the missile then flies on alone.
        for (int tick = 0; tick < 400 && InWorld(missile); ++tick) {
            missile->Tick(0);
            if (InWorld(decoy))
                decoy->Tick(0);
            const SMapPosition& at = missile->GetPosition();
            out << "decoyed " << tick << ' ' << at.x << ' ' << at.y << ' ' << at.z << ' '
                << int(missile->GetDirection().heading) << ' ' << int(missile->GetDirection().tilt) << ' '
                << missile->GetFlightKind() << ' ' << (InWorld(missile) ? 1 : 0) << '\n';
        }
        Drop(missile);
        Drop(decoy);
    }
    ExpectTable(out.str(), "projectile_guided_trajectories.txt");
}

} // namespace projectile_trajectory_test
