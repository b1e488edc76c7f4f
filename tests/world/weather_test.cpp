#include "world/weather.h"

#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "objects/system/random_streams.h"
#include "world/world_fixture.h"

#include <cstdlib>
#include <string>

namespace {

using worldtest::WorldTest;

struct SLaunch {
    bool meteor;
    SWeatherPoint start;
    SWeatherPoint target;
    int32_t templateRef;
};

class CRecordingProjectiles : public IWeatherProjectiles {
public:
    void LaunchLightning(const SWeatherPoint& p, int32_t ref, CWorldPlayer*) override
    {
        launches.push_back({false, p, p, ref});
    }
    void LaunchMeteor(const SWeatherPoint& s, const SWeatherPoint& t, int32_t ref, CWorldPlayer*) override
    {
        launches.push_back({true, s, t, ref});
    }
    std::vector<SLaunch> launches;
};

constexpr int32_t kLightningType = 0x00070000;
constexpr int32_t kMeteorType = 0x00090000;

class WeatherTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        world = std::make_unique<CWorld>();
        ASSERT_TRUE(world->SetRect({0, 0, 128, 128}));
        weather = dynamic_cast<CWeather*>(world->weather.get());
        ASSERT_NE(weather, nullptr); // every world gets the real weather
        weather->SetProjectileTypes(kLightningType, 11, kMeteorType, 6);
        saved = ProgramContext().Bind<IWeatherProjectiles>(&projectiles);
    }
    void TearDown() override
    {
        ProgramContext().Bind<IWeatherProjectiles>(saved);
        world.reset();
        WorldTest::TearDown();
    }
    void Run(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            weather->Tick(0);
    }
    static uint8_t Cloud(int cx, int cy) { return Planes().weather[CellIndex(cx, cy)]; }
    const SWeatherEffect& Effect(size_t i) const { return weather->Effects().at(i); }

    std::unique_ptr<CWorld> world;
    CWeather* weather = nullptr;
    CRecordingProjectiles projectiles;
    IWeatherProjectiles* saved = nullptr;
};

TEST_F(WeatherTest, AddedEffectsAreClampedIntoTheirRanges)
{
    struct SCase {
        int radius;
        int level;
        int cells; // radius in cells
        int intensity;
    };
    const SCase cases[] = {{2, 5, 1, 127}, {200, 10, 31, 255}, {127, 0, 31, 25}, {-5, 99, 1, 255}, {40, 3, 10, 76}};
    for (const SCase& c : cases) {
        weather->AddRain(64, 40, c.radius, 0, 0, 0, c.level, -1);
        const SWeatherEffect& e = weather->Effects().back();
        EXPECT_EQ(e.radius, c.cells) << c.radius;
        EXPECT_EQ(e.intensity, c.intensity) << c.level;
        EXPECT_EQ(e.x, 16);
        EXPECT_EQ(e.y, 10);
        EXPECT_EQ(e.rise + e.full + e.fall, 3); // zero phases last one tick
        EXPECT_EQ(e.end, 3);
    }

    weather->AddStorm(10, 20, 0, 5, 5, 5, 4, 0, 30, nullptr);
    const size_t n = weather->Effects().size();
    const SWeatherEffect& rain = Effect(n - 2);
    const SWeatherEffect& lightning = Effect(n - 1);
    EXPECT_EQ(rain.id, lightning.id);
    EXPECT_EQ(lightning.kind, 2);
    EXPECT_EQ(lightning.radius, 1);
    EXPECT_EQ(lightning.intensity, 1);
    EXPECT_EQ(lightning.power, 10);
    EXPECT_EQ(rain.radius, 1);

    weather->AddMeteorRain(10, 20, 5, 1, 1, 1, 3, 3, 300, 10, nullptr);
    EXPECT_EQ(weather->Effects().back().direction, 300 & 0xff);
    EXPECT_EQ(weather->Effects().back().elevation, 48);
    weather->AddMeteorRain(10, 20, 5, 1, 1, 1, 3, 3, -1, -1, nullptr);
    EXPECT_GE(weather->Effects().back().elevation, 48);
    EXPECT_LE(weather->Effects().back().elevation, 64);

    // A meteor rain's radius divides its strike interval: below 1 it becomes 1.
    for (int radius : {0, -7}) {
        weather->AddMeteorRain(10, 20, radius, 1, 1, 1, 3, 3, 0, 50, nullptr);
        EXPECT_EQ(weather->Effects().back().radius, 1);
    }

    EXPECT_EQ(weather->AddWind(1, 1, 1, 0, 0x1ff), 1);
    EXPECT_EQ(weather->AddWind(1, 1, 1, 20, 7), 2);
    EXPECT_EQ(weather->Effects().back().intensity, 10);
    EXPECT_EQ(Effect(weather->Effects().size() - 2).direction, 0xff);
}

// A lone rain is painted every 40 ticks at its strength of the moment and ends on time.
TEST_F(WeatherTest, ARainRisesHoldsFadesAndEndsClearingTheClouds)
{
    weather->AddRain(64, 64, 40, 100, 200, 100, 10, -1); // centre cell (16, 16), radius 10
    EXPECT_TRUE(weather->HasRain());
    EXPECT_EQ(world->HasWeatherEffect(), 1);
    struct SStep {
        int tick;
        int strength;
    };
    const SStep steps[] = {{39, 0}, {40, 102}, {80, 204}, {120, 255}, {280, 255}, {320, 204}, {360, 102}};
    int done = 0;
    for (const SStep& s : steps) {
        Run(s.tick - done);
        done = s.tick;
        EXPECT_EQ(Effect(0).strength, s.strength) << s.tick;
        EXPECT_EQ(Cloud(16, 16), s.strength) << s.tick;
        // The rim of the disc carries half, the ring inside it three quarters.
        EXPECT_EQ(Cloud(16 + 9, 16), s.strength * 75 / 100) << s.tick;
        EXPECT_EQ(Cloud(16 + 10, 16), s.strength * 50 / 100) << s.tick;
        EXPECT_EQ(Cloud(16 + 11, 16), 0) << s.tick;
        EXPECT_EQ(world->IsTileWeathered(64, 64, 0), s.strength >= 204 ? 1 : 0) << s.tick;
    }
    Run(399 - done);
    EXPECT_EQ(weather->Effects().size(), 1u);
    Run(1);
    EXPECT_TRUE(weather->Effects().empty());
    EXPECT_FALSE(weather->HasRain());
    EXPECT_EQ(Cloud(16, 16), 0);

    // A rain shorter than its first update never lays any cloud.
    weather->AddRain(64, 64, 40, 10, 20, 10, 10, -1);
    for (int i = 0; i < 40; ++i) {
        weather->Tick(0);
        ASSERT_EQ(Cloud(16, 16), 0);
    }
    EXPECT_TRUE(weather->Effects().empty());
}

TEST_F(WeatherTest, OverlappingCloudsAreRepaintedTogetherAndOnceMoreAfterParting)
{
    weather->AddRain(40, 64, 20, 1, 500, 1, 10, -1); // cell (10, 16), radius 5
    weather->AddSnow(64, 64, 20, 1, 100, 1, 10);     // cell (16, 16), radius 5
    EXPECT_TRUE(weather->Overlap());
    EXPECT_EQ(Effect(0).overlaps, 1);
    Run(40);
    EXPECT_EQ(Cloud(13, 16), 0);
    Run(1); // refreshes come every 41st tick: the countdown fires when it was already 0
    // Between the centres both discs add up, clamped to 255.
    EXPECT_EQ(Cloud(13, 16), 255);
    EXPECT_EQ(Cloud(10, 16), 255);
    EXPECT_EQ(world->HasSecondWeatherEffect(), 1);
    Run(123 - 41);
    ASSERT_EQ(weather->Effects().size(), 1u); // the snow ended on the third refresh
    EXPECT_FALSE(weather->Overlap());
    // Taking the snow's disc away wiped the rain where they overlapped ...
    EXPECT_EQ(Cloud(13, 16), 0);
    // ... so one more full refresh paints the rain alone.
    Run(41);
    EXPECT_EQ(Cloud(13, 16), 255);
    EXPECT_EQ(Cloud(16, 16), 0);
}

TEST_F(WeatherTest, WindsAddUpToTheWorldWindAndGustsNudgeIt)
{
    weather->AddWind(1, 1000, 1, 10, 0);
    weather->AddWind(1, 1000, 1, 10, 64);
    Run(91); // the wind countdown fires when it was already 0
    EXPECT_EQ(world->wind[0], 10);
    EXPECT_EQ(world->wind[1], -10);
    EXPECT_EQ(world->wind[2], 15);
    // Gusts keep the current wind within four of the base on each axis, whatever the draws.
    bool gusted = false;
    for (int i = 0; i < 800; ++i) {
        Run(1);
        ASSERT_LE(std::abs(weather->GustX()), 4);
        ASSERT_LE(std::abs(weather->GustY()), 4);
        ASSERT_LE(std::abs(world->wind[3] - world->wind[0]), 4);
        ASSERT_LE(std::abs(world->wind[4] - world->wind[1]), 4);
        gusted = gusted || world->wind[3] != world->wind[0];
    }
    EXPECT_TRUE(gusted);
}

TEST_F(WeatherTest, CloudsDriftWithTheWind)
{
    weather->AddWind(1, 5000, 1, 10, 64); // east
    weather->AddRain(40, 64, 20, 1, 5000, 1, 10, -1);
    const int startX = Effect(1).x;
    Run(2000);
    EXPECT_GT(Effect(1).x, startX);
    EXPECT_EQ(Effect(1).y, 16);
    EXPECT_EQ(Cloud(Effect(1).x, 16), 255);
}

TEST_F(WeatherTest, StormsStrikeInsideTheWorldAtIntervalsOfTheirStrength)
{
    weather->AddStorm(64, 64, 10, 1, 2000, 1, 5, 10, 10, nullptr);
    Run(20);
    const SWeatherEffect& l = Effect(1);
    // Radius 10 at strength 10: 400 / 100 = 4, so the next strike comes 2 to 5 ticks later.
    EXPECT_GE(l.nextUpdate - l.elapsed, 2);
    EXPECT_LE(l.nextUpdate - l.elapsed, 5);
    Run(1000);
    ASSERT_GT(projectiles.launches.size(), 100u);
    for (const SLaunch& s : projectiles.launches) {
        EXPECT_FALSE(s.meteor);
        EXPECT_EQ(s.start.x % 256, 128);
        EXPECT_LT(std::abs(s.start.x / 256 - 64), 10 + 9); // the disc plus the search square
        EXPECT_GE(s.templateRef, kLightningType);
        EXPECT_LE(s.templateRef, kLightningType + 10);
    }

    projectiles.launches.clear();
    weather->AddMeteorRain(120, 4, 20, 1, 2000, 1, 10, 10, 64, 64, nullptr);
    Run(600);
    ASSERT_FALSE(projectiles.launches.empty());
    for (const SLaunch& s : projectiles.launches) {
        if (!s.meteor)
            continue;
        // Starts are clamped into the world: the last tile's start at most.
        EXPECT_LE(s.start.x, 127 * 256);
        EXPECT_GE(s.start.y, 0);
        EXPECT_GT(s.start.z, s.target.z);
        EXPECT_LE(s.templateRef, kMeteorType + 5);
    }

    // Single strikes outside the world or with a negative power launch nothing.
    projectiles.launches.clear();
    weather->StrikeLightning(500, 3, 5);
    weather->DropMeteor(-1, 3, 5);
    weather->DropMeteor(3, 3, -2);
    EXPECT_TRUE(projectiles.launches.empty());
    weather->StrikeLightning(3, 3, 50);
    weather->DropMeteor(3, 3, 5);
    ASSERT_EQ(projectiles.launches.size(), 2u);
    EXPECT_EQ(projectiles.launches[0].templateRef, kLightningType + 10);
    EXPECT_EQ(projectiles.launches[1].templateRef, kMeteorType + 2);
    EXPECT_EQ(projectiles.launches[1].start.x, projectiles.launches[1].target.x);
}

TEST_F(WeatherTest, RemoveCloudShortensTheLongestEffectAndItsStormPartner)
{
    weather->AddRain(64, 64, 40, 10, 100, 50, 5, -1);
    weather->AddStorm(64, 64, 20, 10, 300, 50, 5, 5, 5, nullptr);
    Run(50);
    EXPECT_EQ(weather->RemoveCloud(0, 0), 0);
    EXPECT_EQ(weather->RemoveCloud(66, 62), 1);
    // The storm's rain (most time left) and its lightning jump to the start of their fade.
    EXPECT_EQ(Effect(0).elapsed, 50);
    EXPECT_EQ(Effect(1).elapsed, 310);
    EXPECT_EQ(Effect(2).elapsed, 310);
    EXPECT_EQ(Effect(2).nextUpdate, 311);
    // Now the first rain has the most time left; once it fades, half of what is left goes.
    EXPECT_EQ(weather->RemoveCloud(66, 62), 1);
    EXPECT_EQ(Effect(0).elapsed, 110);
    EXPECT_EQ(weather->RemoveCloud(66, 62), 1);
    EXPECT_EQ(Effect(0).elapsed, 110 + 25);
    EXPECT_EQ(Effect(1).elapsed, 310);
}

// The weather of a given seed, as a text trace of its effects, clouds and wind.
std::string Trace(CWeather& weather, CWorld& world, int ticks)
{
    std::string out;
    for (int t = 0; t < ticks; ++t) {
        weather.Tick(0);
        for (const SWeatherEffect& e : weather.Effects())
            out += std::to_string(e.kind) + ":" + std::to_string(e.x) + "," + std::to_string(e.y) + "," +
                   std::to_string(e.strength) + "," + std::to_string(e.nextUpdate) + ";";
        uint32_t sum = 0;
        for (int c = 0; c < kCellCount; ++c)
            sum = sum * 31 + Planes().weather[c];
        out += std::to_string(sum) + "|" + std::to_string(world.wind[3]) + "," + std::to_string(world.wind[4]) + "\n";
    }
    return out;
}

void StartMixedWeather(CWeather& w)
{
    w.AddRain(30, 30, 30, 50, 400, 80, 7, -1);
    w.AddSnow(90, 90, 50, 30, 600, 60, 9);
    w.AddStorm(60, 40, 30, 20, 500, 40, 6, 7, 8, nullptr);
    w.AddMeteorRain(100, 20, 15, 10, 700, 20, 5, 6, -1, -1, nullptr);
    w.AddWind(30, 800, 40, 7, 100);
    w.AddWind(10, 300, 10, 4, 10);
}

TEST_F(WeatherTest, AThousandTicksRepeatExactlyForASeed)
{
    StartMixedWeather(*weather);
    const std::string first = Trace(*weather, *world, 1000);
    const size_t firstLaunches = projectiles.launches.size();

    world = std::make_unique<CWorld>();
    ASSERT_TRUE(world->SetRect({0, 0, 128, 128}));
    weather = dynamic_cast<CWeather*>(world->weather.get());
    weather->SetProjectileTypes(kLightningType, 11, kMeteorType, 6);
    std::memset(Planes().weather, 0, sizeof Planes().weather);
    RandomStates() = SRandomStates();
    StartMixedWeather(*weather);
    EXPECT_EQ(Trace(*weather, *world, 1000), first);
    EXPECT_EQ(projectiles.launches.size(), 2 * firstLaunches);
    EXPECT_GT(firstLaunches, 0u);
}

struct SBlock {
    void* data = nullptr;
    int length = 0;
    ~SBlock() { std::free(data); }
};

std::string Save(CWeather& w, SBlock& block)
{
    CObjectStream out(std::make_unique<CMemoryStream>(&block.data, &block.length, kStreamWrite));
    EXPECT_EQ(w.Save(out), 1);
    EXPECT_EQ(out.Detach(), 1);
    return std::string(static_cast<const char*>(block.data), static_cast<size_t>(block.length));
}

TEST_F(WeatherTest, SavedWeatherLoadsAndRunsOnAsIfNeverStopped)
{
    StartMixedWeather(*weather);
    Run(150);
    SBlock block;
    const std::string bytes = Save(*weather, block);
    const uint32_t seed = RandomStates().state[RandomStream::Game];
    int32_t wind[6];
    std::copy(world->wind, world->wind + 6, wind);
    const std::string ahead = Trace(*weather, *world, 500);

    // A world loaded from the save: the clouds come back from the effects alone.
    world = std::make_unique<CWorld>();
    ASSERT_TRUE(world->SetRect({0, 0, 128, 128}));
    weather = dynamic_cast<CWeather*>(world->weather.get());
    weather->SetProjectileTypes(kLightningType, 11, kMeteorType, 6);
    std::memset(Planes().weather, 0, sizeof Planes().weather);
    {
        CObjectStream in(std::make_unique<CMemoryStream>(&block.data, &block.length, kStreamRead));
        ASSERT_EQ(weather->Load(in), 1);
    }
    std::copy(wind, wind + 6, world->wind);
    weather->RestoreClouds();
    SBlock again;
    EXPECT_EQ(Save(*weather, again), bytes);
    RandomStates().state[RandomStream::Game] = seed;
    EXPECT_EQ(Trace(*weather, *world, 500), ahead);
}

TEST_F(WeatherTest, ADamagedRecordIsRefusedAndTheWeatherKept)
{
    StartMixedWeather(*weather);
    SBlock block;
    const std::string bytes = Save(*weather, block);
    struct SCase {
        size_t offset;
        int32_t value;
    };
    // Offsets: the effect count (after base and owner), the first record's kind byte and its
    // full phase, the second record's radius.
    const SCase cases[] = {{8, 255}, {8, 0x7f000000}, {8, -1}, {16, 9}, {37, 0}, {16 + 86 + 13, 500}};
    for (const SCase& c : cases) {
        SBlock damaged;
        std::string b = bytes;
        std::memcpy(b.data() + c.offset, &c.value, c.offset == 16 ? 1 : 4);
        damaged.data = std::malloc(b.size());
        std::memcpy(damaged.data, b.data(), b.size());
        damaged.length = static_cast<int>(b.size());
        CWorld other;
        ASSERT_TRUE(other.SetRect({0, 0, 128, 128}));
        auto& target = dynamic_cast<CWeather&>(*other.weather);
        target.AddWind(1, 1, 1, 1, 1);
        CObjectStream in(std::make_unique<CMemoryStream>(&damaged.data, &damaged.length, kStreamRead));
        EXPECT_EQ(target.Load(in), 0) << c.offset;
        EXPECT_EQ(in.GetError(), kStreamRefused) << c.offset;
        EXPECT_EQ(target.Effects().size(), 1u) << c.offset;
    }
    // Cut short anywhere: refused as well.
    for (size_t cut : {size_t(3), size_t(20), bytes.size() - 4}) {
        SBlock damaged;
        damaged.data = std::malloc(cut);
        std::memcpy(damaged.data, bytes.data(), cut);
        damaged.length = static_cast<int>(cut);
        CWorld other;
        ASSERT_TRUE(other.SetRect({0, 0, 128, 128}));
        CObjectStream in(std::make_unique<CMemoryStream>(&damaged.data, &damaged.length, kStreamRead));
        EXPECT_EQ(other.weather->Load(in), 0) << cut;
        EXPECT_TRUE(dynamic_cast<CWeather&>(*other.weather).Effects().empty());
    }
}

} // namespace
