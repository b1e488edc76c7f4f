// The weather of one world: a plain tick and a full cloud refresh with eight overlapping clouds
// of the largest radius on a 256 x 256 world.

#include "objects/system/random_streams.h"
#include "world/tiles/tile_planes.h"
#include "world/weather.h"
#include "world/world.h"

#include <benchmark/benchmark.h>

namespace {

struct SWeatherWorld {
    CWorld world;
    CWeather* weather = nullptr;
    SWeatherWorld()
    {
        world.SetRect({0, 0, 256, 256});
        weather = static_cast<CWeather*>(world.weather.get());
        RandomStates() = SRandomStates();
        for (int i = 0; i < 8; ++i)
            weather->AddRain(40 + 20 * i, 60 + 15 * i, 127, 10, 1000000, 10, 8, -1);
        weather->AddWind(1, 1000000, 1, 7, 90);
    }
};

void BM_WeatherTick(benchmark::State& state)
{
    SWeatherWorld w;
    for (auto _ : state)
        w.weather->Tick(0);
    benchmark::DoNotOptimize(Planes().weather[0]);
}
BENCHMARK(BM_WeatherTick);

// Every tick a refresh tick: the countdown is run down before each timed tick.
void BM_WeatherRefreshTick(benchmark::State& state)
{
    SWeatherWorld w;
    for (auto _ : state) {
        state.PauseTiming();
        while (!w.weather->RefreshDue())
            w.weather->Tick(0);
        state.ResumeTiming();
        w.weather->Tick(0);
    }
    benchmark::DoNotOptimize(Planes().weather[0]);
}
BENCHMARK(BM_WeatherRefreshTick);

} // namespace
